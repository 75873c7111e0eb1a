#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Reader.h"

#include <functional>

namespace marrowfen
{
// The warning shown for a preset file of the wrong kind. Kept apart from the showing so that the
// exact texts can be checked without opening a window.
juce::MessageBoxOptions makeIncompatiblePresetAlert (const juce::String& presetName);

// The warning shown when a preset could not be written, in the same look.
juce::MessageBoxOptions makeUnsavedPresetAlert (const juce::String& presetName);

// The value a parameter holds for a value read from a file or a state: the default when the
// value is not a finite number, else limited to the range, a choice or whole number snapped, and
// rounded to the float the parameter keeps, settled so that setting the parameter to it gives
// it back unchanged. What is saved is this value, so it reads back bit for bit.
float ownValueOf (const juce::RangedAudioParameter& parameter, double value);

// Keeps the current preset: its path, the preset files of its folder, loading, stepping,
// saving, and the state XML that travels with the host's project.
class PresetManager : public juce::ChangeBroadcaster
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameterState);
    ~PresetManager() override;

    // Any thread: a state restore calls it on the host's thread.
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
    // Applies a state as the reader gives it; null for a block that was not one.
    void setStateXml (const PluginDocument* state);

    // Replaces the way the warning reaches the screen (a test records it instead of opening a
    // window). An empty function restores the native asynchronous message box.
    using AlertPresenter = std::function<void (const juce::MessageBoxOptions&)>;
    void setAlertPresenter (AlertPresenter presenter);

private:
    bool tryLoadPreset (const juce::File& file);
    void stepThroughFolder (int direction);
    void showAlert (const juce::MessageBoxOptions& options);
    juce::ValueTree parameterTreeFrom (const std::vector<ParameterEntry>& entries) const;
    juce::XmlElement makeRootWithParameters();

    juce::AudioProcessorValueTreeState& parameters;
    juce::String presetPath;
    // The host may restore a state on its own thread while the preset bar reads the path on the
    // message thread. Held only for a reference-count swap or copy, never by the audio thread.
    mutable juce::SpinLock presetPathLock;
    AlertPresenter alertPresenter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace marrowfen
