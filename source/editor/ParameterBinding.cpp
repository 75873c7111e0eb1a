#include "ParameterBinding.h"

namespace marrowfen
{
Marrowfen_ParameterAttachment::Marrowfen_ParameterAttachment (juce::AudioProcessorValueTreeState& s,
                                                              juce::String parameterId)
    : state (s)
{
    parameter = state.getParameter (parameterId);

    if (parameter != nullptr)
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float v) { parameterChangeCallback (v); }, nullptr);
}

Marrowfen_ParameterAttachment::~Marrowfen_ParameterAttachment()
{
    // Releasing the bridge stops it listening and cancels a pending asynchronous update, so no
    // callback can reach the control after this.
    attachment.reset();
    listener = nullptr;
}

void Marrowfen_ParameterAttachment::setListener (Marrowfen_ParameterListener* newListener)
{
    listener = newListener;

    if (isBound() && listener != nullptr)
        attachment->sendInitialUpdate();
}

void Marrowfen_ParameterAttachment::parameterChangeCallback (float value)
{
    if (! isBound())
        return;

    if (listener != nullptr)
        listener->parameterChanged (parameter, value);
}

void Marrowfen_ParameterAttachment::setNormalisedValue (float normalisedValue)
{
    if (! isBound())
        return;

    attachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (normalisedValue));
}

void Marrowfen_ParameterAttachment::resetToDefaultValue()
{
    if (! isBound())
        return;

    setNormalisedValue (parameter->getDefaultValue());
}

void Marrowfen_ParameterAttachment::beginGesture()
{
    if (isBound())
        attachment->beginGesture();
}

void Marrowfen_ParameterAttachment::endGesture()
{
    if (isBound())
        attachment->endGesture();
}

int Marrowfen_ParameterAttachment::getNumSteps()
{
    return isBound() ? parameter->getNumSteps() : 0;
}
} // namespace marrowfen
