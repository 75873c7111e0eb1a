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

    const float target = parameter->convertFrom0to1 (normalisedValue);

    // JUCE 7.0.5's bridge compares the normalised values exactly. A value that went through the
    // mapping and back can land one rounding step away from the stored one, and the host would
    // be told of a change that is none; treat values equal within float rounding as equal.
    if (juce::approximatelyEqual (parameter->convertTo0to1 (target), parameter->getValue()))
        return;

    attachment->setValueAsPartOfGesture (target);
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
