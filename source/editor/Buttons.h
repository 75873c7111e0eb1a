#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Look.h"

namespace marrowfen
{
// A flat button that draws only one of six stroked line shapes, in buttonNormalColourId, or
// buttonDownColourId while the mouse button is held on it. It fires on mouse down.
//   0 corner bracket top left (scale down)   1 corner bracket bottom right (scale up)
//   2 chevron left (previous)                3 chevron right (next)
//   4 plus (save)                            5 small rounded box (load)
class Marrowfen_ShapeButton : public juce::TextButton
{
public:
    Marrowfen_ShapeButton();
    ~Marrowfen_ShapeButton() override;

    void paint (juce::Graphics& g) override;

    void setShape (int newShape);
    int getShape() const noexcept { return shape; }

private:
    int shape = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Marrowfen_ShapeButton)
};

// A flat button that draws only a line of text (centred, cut with an ellipsis when too wide), in
// the same two colours. The framework's own button text ("Text") is never drawn.
class Marrowfen_TextButton : public juce::TextButton
{
public:
    Marrowfen_TextButton();
    ~Marrowfen_TextButton() override;

    void paint (juce::Graphics& g) override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Marrowfen_TextButton)
};
} // namespace marrowfen
