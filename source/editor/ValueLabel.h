#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Look.h"
#include "ParameterBinding.h"

namespace marrowfen
{
// Shows one parameter's value as the parameter's own text. Display only: it never opens a text
// editor and never writes to the parameter.
class Marrowfen_Label : public juce::Label,
                        public Marrowfen_ParameterListener
{
public:
    Marrowfen_Label (juce::AudioProcessorValueTreeState& state, juce::String parameterId);
    ~Marrowfen_Label() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void parameterChanged (juce::RangedAudioParameter* parameter, float newValue) override;

private:
    Marrowfen_ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Marrowfen_Label)
};
} // namespace marrowfen
