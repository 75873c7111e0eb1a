#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace marrowfen
{
// Per-user settings shared by every instance under one account (today only "EditorScale").
// Construction touches no file: the settings files are opened on first use.
class PreferenceManager
{
public:
    PreferenceManager();
    ~PreferenceManager();

    double getPreference (juce::String key, double defaultValue);
    void setPreference (juce::String key, double value);

private:
    juce::PropertiesFile* usableUserSettings();

    juce::String companyName;
    juce::String productName;
    juce::ApplicationProperties properties;
    // Settled on first use: whether the framework may open the settings files at all.
    bool filesChecked = false;
    bool filesSafeToOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferenceManager)
};
} // namespace marrowfen
