#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace marrowfen
{
// Per-user settings shared by every instance under one account (today only "EditorScale").
// Construction touches no file: the settings files are opened on first use.
class PreferenceManager
{
public:
    PreferenceManager();
    // The same, with the user's file and the all-users file at the given places instead of the
    // framework's (a test points them into its own folder).
    PreferenceManager (juce::File userFile, juce::File allUsersFile);
    ~PreferenceManager();

    double getPreference (juce::String key, double defaultValue);
    void setPreference (juce::String key, double value);

private:
    void openFiles();
    juce::PropertiesFile* usableUserSettings();

    juce::String companyName;
    juce::String productName;
    juce::PropertiesFile::Options options;
    juce::File userFile, allUsersFile;
    // Each file is judged on its own before the framework reads it: the all-users file only
    // supplies values the user's file lacks, so refusing it leaves the user's file in use.
    bool filesOpened = false;
    std::unique_ptr<juce::PropertiesFile> allUsersSettings;
    std::unique_ptr<juce::PropertiesFile> userSettings; // falls back on allUsersSettings

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferenceManager)
};
} // namespace marrowfen
