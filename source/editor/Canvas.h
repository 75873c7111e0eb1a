#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Look.h"

namespace marrowfen
{
// The slice display: one or two rows of rounded blocks whose pitch follows the current slice
// length, the full width standing for half a second. The owner writes the three values and
// calls repaint(); the canvas never reads the processor itself.
class Marrowfen_Canvas : public juce::Component
{
public:
    Marrowfen_Canvas();
    ~Marrowfen_Canvas() override;

    void paint (juce::Graphics& g) override;

    int displayChannelCount = 0;          // 1: one row, 2: two rows, anything else: nothing
    float displaySliceLengthLeft = 0.5f;  // seconds; the only row, or the upper one
    float displaySliceLengthRight = 0.5f; // seconds; the lower row of two

private:
    void paintRow (juce::Graphics& g, float sliceSeconds, float top) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Marrowfen_Canvas)
};
} // namespace marrowfen
