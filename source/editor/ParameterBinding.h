#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace marrowfen
{
// What a control implements to be told its parameter's new value. The value is in the
// parameter's own range (150.0 for 150 ms, 2.0 for a third choice), never normalised, and
// always arrives on the message thread.
class Marrowfen_ParameterListener
{
public:
    virtual ~Marrowfen_ParameterListener() = default;
    virtual void parameterChanged (juce::RangedAudioParameter* parameter, float value) = 0;
};

// Binds one control to one parameter of the parameter state. Keeps no value of its own: the
// parameter is the only store, and the control shows what comes back through the listener.
// The framework's callback holds this object's address, so it is never copied or moved.
class Marrowfen_ParameterAttachment
{
public:
    Marrowfen_ParameterAttachment (juce::AudioProcessorValueTreeState& state, juce::String parameterId);
    ~Marrowfen_ParameterAttachment();

    // Sets the control to notify; a non-null listener is told the current value at once.
    void setListener (Marrowfen_ParameterListener* listener);
    void parameterChangeCallback (float value);

    void setNormalisedValue (float normalisedValue);
    void resetToDefaultValue();
    void beginGesture();
    void endGesture();

    // The parameter's number of steps; 0 when the id named no parameter.
    int getNumSteps();

private:
    bool isBound() const noexcept { return parameter != nullptr && attachment != nullptr; }

    juce::RangedAudioParameter* parameter = nullptr;
    juce::AudioProcessorValueTreeState& state;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    Marrowfen_ParameterListener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Marrowfen_ParameterAttachment)
    JUCE_DECLARE_NON_MOVEABLE (Marrowfen_ParameterAttachment)
};
} // namespace marrowfen
