#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "MainPanel.h"

class MarrowfenTemplateAudioProcessor;

namespace marrowfen
{
// The window's scale description. The panel is always laid out in width x height units; the
// window is that size times `scale`, a running 32-bit sum of scale steps kept in
// minScale ... maxScale.
struct Marrowfen_EditorInfo
{
    juce::Component* component = nullptr; // the window whose size follows the scale; not owned
    int32_t width = 392;
    int32_t height = 393;
    float scale = 1.0f;
    float scaleStep = 0.2f;
    float minScale = 0.8f;
    float maxScale = 2.0f;

    // Clamps the scale, stores it and gives `component` the scaled size at its current place
    // (hidden while it is resized). A scale that is not a number counts as 1.0.
    void setScale (float newScale);
};
} // namespace marrowfen

// The plug-in window: the background, and the panel scaled by a transform.
class MarrowfenTemplateAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MarrowfenTemplateAudioProcessorEditor (MarrowfenTemplateAudioProcessor& processor);
    ~MarrowfenTemplateAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // The base class keeps the same processor as a plain juce::AudioProcessor&; this one, with
    // the processor's own type, hides it on purpose.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    MarrowfenTemplateAudioProcessor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    marrowfen::Marrowfen_EditorInfo info;
    marrowfen::Marrowfen_Editor panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarrowfenTemplateAudioProcessorEditor)
};
