/*
 * Draws a small picture chosen by two numbers: the type, which the owner sets once, and the index,
 * which follows the parameter. The attachment reports a change to parameterChanged, which stores
 * the index and requests a repaint. Pairs of type and index without a picture draw nothing.
 */
#include "ChoiceIcon.h"

namespace marrowfen
{
Marrowfen_Waveform::Marrowfen_Waveform (juce::AudioProcessorValueTreeState& state, juce::String parameterId)
    : attachment (state, parameterId)
{
    setColour (graphicsColourId, Colours::grey);
    attachment.setListener (this);
}

Marrowfen_Waveform::~Marrowfen_Waveform()
{
    // The attachment is a member and is destroyed only after this body, so it has to let go of the
    // listener first.
    attachment.setListener (nullptr);
}

void Marrowfen_Waveform::setType (int newType) { type = newType; }

void Marrowfen_Waveform::parameterChanged (juce::RangedAudioParameter*, float newValue)
{
    index = (int) newValue; // choices arrive as 0.0, 1.0, 2.0
    repaint();
}

namespace
{
// One chevron of the direction picture: 2 wide, 8 tall, pointing right for d > 0.
void addChevron (juce::Path& path, float x0, float cy, float d)
{
    path.startNewSubPath (x0, cy - 4.0f);
    path.lineTo (x0 + d, cy);
    path.lineTo (x0, cy + 4.0f);
}
} // namespace

void Marrowfen_Waveform::paint (juce::Graphics& g)
{
    // W and H leave out a border of 1 on each side, and the centre adds it back: a width of 36
    // gives W = 34 and cx = 18, the true middle.
    const auto W = (float) (getWidth() - 2);
    const auto H = (float) (getHeight() - 2);
    const float cx = 0.5f * W + 1.0f;
    const float cy = 0.5f * H + 1.0f;

    g.setColour (findColour (graphicsColourId));
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The index range also guards the lookup in the table, which has three rows.
    if (type == 0 && index >= 0 && index <= 2)
    {
        // Pointing of the four chevrons, left to right: forward, reverse, alternate.
        static constexpr float directions[3][4] = { { 2.0f, 2.0f, 2.0f, 2.0f },
                                                    { 2.0f, -2.0f, -2.0f, -2.0f },
                                                    { 2.0f, -2.0f, 2.0f, -2.0f } };
        const float columns[4] = { cx - 14.0f, cx - 5.0f, cx + 5.0f, cx + 14.0f };

        juce::Path path;
        for (int i = 0; i < 4; ++i)
            addChevron (path, columns[i], cy, directions[index][i]);

        g.strokePath (path, stroke);
    }
    else if (type == 1 && (index == 0 || index == 1))
    {
        // Apart for separate channels, overlapping for linked ones.
        const float offset = index == 0 ? 9.0f : 3.0f;
        // In an icon 34 wide cx is 17. Offset 9 centres the circles at 8 and 26, leaving a gap of
        // 6; offset 3 centres them at 14 and 20, so they overlap.
        g.drawEllipse (cx - 6.0f - offset, cy - 6.0f, 12.0f, 12.0f, 2.0f);
        g.drawEllipse (cx - 6.0f + offset, cy - 6.0f, 12.0f, 12.0f, 2.0f);
    }
    else if (type == 2 && index == 0)
    {
        juce::Path plus;
        plus.startNewSubPath (cx, 10.0f);
        plus.lineTo (cx, H - 8.0f);
        plus.startNewSubPath (10.0f, cy);
        plus.lineTo (W - 8.0f, cy);
        g.strokePath (plus, stroke);
    }
    else if (type == 2 && index == 1)
    {
        // y grows downwards, so yl is the lower level. At 34 by 34 the line starts at y 14, drops
        // to 22 for the middle third and returns to 14.
        const float yb = 0.5f * H - 2.0f;
        const float yl = 0.75f * H - 2.0f;
        const float x1 = 0.333f * W + 1.0f;
        const float x2 = 0.666f * W + 1.0f;

        juce::Path gate;
        gate.startNewSubPath (4.0f, yb);
        gate.lineTo (x1, yb);
        gate.lineTo (x1, yl);
        gate.lineTo (x2, yl);
        gate.lineTo (x2, yb);
        gate.lineTo (W - 2.0f, yb);
        g.strokePath (gate, stroke);
    }
}
} // namespace marrowfen
