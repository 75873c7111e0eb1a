#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Look.h"
#include "ParameterBinding.h"

namespace marrowfen
{
// A small picture of a choice parameter's current choice: type 0 direction (chevrons), type 1
// stereo (two circles), type 2 mode (a plus or a gate pulse). It only draws; the knob above it
// takes the mouse.
class Marrowfen_Waveform : public juce::Component,
                           public Marrowfen_ParameterListener
{
public:
    Marrowfen_Waveform (juce::AudioProcessorValueTreeState& state, juce::String parameterId);
    ~Marrowfen_Waveform() override;

    void paint (juce::Graphics& g) override;
    void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) override;

    // Set while the panel builds the icon, before it is first shown; does not repaint.
    void setType (int newType);

private:
    Marrowfen_ParameterAttachment attachment;
    int type = 0;
    int index = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Marrowfen_Waveform)
};
} // namespace marrowfen
