#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "Reader.h"

namespace marrowfen
{
// Per-user settings shared by every instance under one account (today only "EditorScale").
// Construction touches no file: the settings files are read on first use, by the plug-in's own
// reader, and the user's file is written by the plug-in itself in the framework's properties
// form, so files of either stay readable by both.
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
    bool save();

    juce::String companyName;
    juce::String productName;
    juce::PropertiesFile::Options options;
    juce::File userFile, allUsersFile;

    // Each file is judged on its own: the all-users file only supplies values the user's file
    // lacks, so refusing it leaves the user's file in use. A user's file that exists but cannot
    // be read is not ours to use, nor to overwrite.
    bool filesOpened = false;
    bool userFileUsable = false;
    SettingsValues userValues, allUsersValues;
    bool unsaved = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferenceManager)
};
} // namespace marrowfen
