#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Look.h"
#include "ParameterBinding.h"

namespace marrowfen
{
// The rotary control: a disc with a pointer dot turned by the normalised value, or only a ring
// around a choice icon. Vertical drags change the parameter; a double click or an Alt click
// resets it to its default.
class Marrowfen_Knob : public juce::Component,
                       public Marrowfen_ParameterListener
{
public:
    Marrowfen_Knob (juce::AudioProcessorValueTreeState& state, juce::String parameterId);
    ~Marrowfen_Knob() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) override;

    // Set while the panel builds the knob, before it is first shown; neither repaints.
    void setOutlineOnly();
    void setStepped();

    // The normalised value shown, 0 … 1 (for tests; the panel never reads it).
    float getValue() const noexcept { return value; }

private:
    Marrowfen_ParameterAttachment attachment;
    bool outlineOnly = false;
    bool stepped = false;
    float value = 0.0f;
    float lastDragY = 0.0f;
    float resetLatch = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Marrowfen_Knob)
};
} // namespace marrowfen
