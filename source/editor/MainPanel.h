#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Buttons.h"
#include "Canvas.h"
#include "ChoiceIcon.h"
#include "Knob.h"
#include "PreferenceManager.h"
#include "PresetController.h"
#include "ValueLabel.h"

#include <array>

class MarrowfenTemplateAudioProcessor;

namespace marrowfen
{
struct Marrowfen_EditorInfo;

// The one component inside the plug-in window: title, scale buttons, preset bar, slice display
// and the eight knob groups, laid out once on a 392 x 393 grid (the window scales the whole
// panel). Its timer feeds the slice display from the processor's display values.
class Marrowfen_Editor : public juce::Component,
                         public juce::Button::Listener,
                         public juce::Timer
{
public:
    Marrowfen_Editor (MarrowfenTemplateAudioProcessor& processor, Marrowfen_EditorInfo& info);
    ~Marrowfen_Editor() override;

    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    static constexpr int kTimerMilliseconds = 66;

private:
    juce::AudioProcessorValueTreeState& parameters;
    PreferenceManager& preferenceManager;
    MarrowfenTemplateAudioProcessor& processor;
    Marrowfen_EditorInfo& info;
    Marrowfen_Canvas canvas;
    Marrowfen_ShapeButton scaleDownButton;
    Marrowfen_ShapeButton scaleUpButton;
    juce::Label titleLabel;
    PresetController presetController;
    // Member order Size, Repeats, Probability, Direction, Envelope, Mode, Stereo, Mix: Mode comes
    // before Stereo here, while on screen Stereo stands left of Mode.
    std::array<Marrowfen_Knob, 8> knobs;
    std::array<juce::Label, 8> nameLabels;
    std::array<Marrowfen_Label, 8> valueLabels;
    Marrowfen_Waveform directionIcon;
    Marrowfen_Waveform modeIcon;
    Marrowfen_Waveform stereoIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Marrowfen_Editor)
};
} // namespace marrowfen
