#include "Knob.h"

#include <cmath>

namespace marrowfen
{
namespace
{
// The pointer's full sweep: a little short of three quarters of a turn.
constexpr float kSweepRadians = 4.7f;
// Drag sensitivities in normalised units per unit of vertical travel.
constexpr float kCoarseSensitivity = 0.003f;
constexpr float kFineSensitivity = 0.0003f;
constexpr float kChoiceSensitivity = 0.008f;
} // namespace

Marrowfen_Knob::Marrowfen_Knob (juce::AudioProcessorValueTreeState& state, juce::String parameterId)
    : attachment (state, parameterId)
{
    setColour (knobBackgroundColourId, Colours::grey);
    setColour (knobForegroundColourId, Colours::white);
    attachment.setListener (this);
}

Marrowfen_Knob::~Marrowfen_Knob()
{
    attachment.setListener (nullptr);
}

void Marrowfen_Knob::setOutlineOnly() { outlineOnly = true; }
void Marrowfen_Knob::setStepped() { stepped = true; }

void Marrowfen_Knob::parameterChanged (juce::RangedAudioParameter* parameter, float newValue)
{
    const float normalised = parameter->convertTo0to1 (newValue);
    value = normalised < 0.0f ? 0.0f : juce::jmin (normalised, 1.0f);
    repaint();
}

void Marrowfen_Knob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    float v = value;

    if (stepped)
    {
        // With fewer than two steps there is nothing to snap to (and n - 1 would be zero):
        // such a knob draws its value as it is.
        const int n = attachment.getNumSteps();

        if (n >= 2)
        {
            const auto last = (float) (n - 1);
            v = std::round (v * last) / last;
        }
    }

    if (outlineOnly)
    {
        g.setColour (findColour (knobForegroundColourId));
        g.drawEllipse (7.0f, 7.0f, w - 14.0f, h - 14.0f, 2.0f);
        return;
    }

    g.setColour (findColour (knobForegroundColourId));
    g.fillEllipse (7.0f, 7.0f, w - 14.0f, h - 14.0f);
    g.fillRoundedRectangle (9.0f, h - 13.0f, 2.0f, 2.0f, 1.0f);
    g.fillRoundedRectangle (w - 11.0f, h - 13.0f, 2.0f, 2.0f, 1.0f);

    g.setColour (findColour (knobBackgroundColourId));
    g.addTransform (juce::AffineTransform::rotation (v * kSweepRadians, w * 0.5f, h * 0.5f));
    g.fillEllipse (16.0f, h - 24.0f, 8.0f, 8.0f);
}

void Marrowfen_Knob::mouseDown (const juce::MouseEvent& event)
{
    lastDragY = event.position.y;
    attachment.beginGesture();

    if (event.getNumberOfClicks() > 1 || event.mods.isAltDown())
    {
        resetLatch = 1.0f;
        attachment.resetToDefaultValue();
    }
}

void Marrowfen_Knob::mouseDrag (const juce::MouseEvent& event)
{
    if (resetLatch != 0.0f)
        return;

    const float y = event.position.y;
    const float dy = lastDragY - y;
    lastDragY = y;

    float s = kCoarseSensitivity;

    if (outlineOnly)
        s = kChoiceSensitivity;
    else if (event.mods.isShiftDown())
        s = kFineSensitivity;

    value = juce::jlimit (0.0f, 1.0f, value + s * dy);
    repaint();

    // When the write moves the parameter, the snapped value comes straight back through
    // parameterChanged; when it does not, the unsnapped sum stays so small steps add up.
    attachment.setNormalisedValue (value);
}

void Marrowfen_Knob::mouseUp (const juce::MouseEvent&)
{
    resetLatch = 0.0f;
    attachment.endGesture();
}
} // namespace marrowfen
