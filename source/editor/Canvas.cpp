#include "Canvas.h"

#include <cmath>

namespace marrowfen
{
Marrowfen_Canvas::Marrowfen_Canvas()
{
    setColour (graphicsColourId, Colours::grey);
}

Marrowfen_Canvas::~Marrowfen_Canvas() = default;

// Everything stays in single precision on purpose: for 0.1 s the float quotient is 4.9999995
// and truncates to 4 blocks, which is what the display has always shown.
void Marrowfen_Canvas::paintRow (juce::Graphics& g, float sliceSeconds, float top) const
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();

    if (! (sliceSeconds > 0.0f))
        return;

    const float pitch = (W + W) * sliceSeconds;
    const float q = W / pitch;

    // A pitch too small to see (or a width of 0) would ask for an unbounded number of blocks;
    // the engine never publishes anything below 0.01 s, which gives about 50.
    if (! std::isfinite (q) || q > 10000.0f)
        return;

    const int n = (int) q;
    const float offset = (q - (float) n) * (0.5f * pitch);

    for (int j = -5; j <= n + 4; ++j)
        g.fillRoundedRectangle ((float) j * pitch + offset + 2.0f, top, pitch - 4.0f, 0.3f * H, 2.0f);
}

void Marrowfen_Canvas::paint (juce::Graphics& g)
{
    const float H = (float) getHeight();

    g.setColour (findColour (graphicsColourId));

    if (displayChannelCount == 1)
    {
        paintRow (g, displaySliceLengthLeft, 0.5f * H + 1.0f - 0.25f * H);
    }
    else if (displayChannelCount == 2)
    {
        paintRow (g, displaySliceLengthLeft, 1.0f);
        paintRow (g, displaySliceLengthRight, 0.5f * H + 1.0f);
    }
}
} // namespace marrowfen
