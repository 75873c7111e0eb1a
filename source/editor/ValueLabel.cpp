#include "ValueLabel.h"

namespace marrowfen
{
Marrowfen_Label::Marrowfen_Label (juce::AudioProcessorValueTreeState& state, juce::String parameterId)
    : juce::Label ({}, {}),
      attachment (state, parameterId)
{
    setFont (Fonts::label);
    setColour (juce::Label::textColourId, Colours::white);
    setJustificationType (juce::Justification::centred);
    attachment.setListener (this);
}

Marrowfen_Label::~Marrowfen_Label()
{
    attachment.setListener (nullptr);
}

void Marrowfen_Label::parameterChanged (juce::RangedAudioParameter* parameter, float newValue)
{
    const float normalised = parameter->convertTo0to1 (newValue);
    setText (parameter->getText (normalised, 100), juce::dontSendNotification);
}

// A value label is display only: swallowing the release keeps juce::Label from ever starting
// a text editor.
void Marrowfen_Label::mouseUp (const juce::MouseEvent&) {}
} // namespace marrowfen
