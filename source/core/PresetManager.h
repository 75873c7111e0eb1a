#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace marrowfen
{
// Keeps the current preset: its path, the preset files of its folder, loading, stepping,
// saving, and the state XML that travels with the host's project.
class PresetManager : public juce::ChangeBroadcaster
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameterState);
    ~PresetManager() override;

    void setPresetPath (const juce::String& newPath);
    juce::String getPresetPath() const;
    juce::String getPresetName() const;

    juce::Array<juce::File> getPresetList() const;
    void loadPreset (juce::File file);
    void loadNextPreset();
    void loadPreviousPreset();
    void savePreset (juce::File file);
    void showAlertForPreset (const juce::String& presetName);

    juce::XmlElement getStateXml();
    void setStateXml (const juce::XmlElement* xml);

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::String presetPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace marrowfen
