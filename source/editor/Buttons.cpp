/*
 * Paints two flat buttons entirely by hand, one showing a stroked line shape and the other a line
 * of text. Both replace the framework's painting, so its hover and toggle looks never appear. The
 * setters store the new content and ask for a repaint; each paint then asks pressColour for the
 * colour of that moment.
 */
#include "Buttons.h"

namespace marrowfen
{
namespace
{
// The colour for the current press state, looked up on the button itself.
juce::Colour pressColour (const juce::Component& button)
{
    // Looked up at every paint, so a colour the owner sets after construction replaces the
    // constructor's default.
    return button.findColour (button.isMouseButtonDown() ? buttonDownColourId : buttonNormalColourId);
}
} // namespace

Marrowfen_ShapeButton::Marrowfen_ShapeButton()
    : juce::TextButton ("Shape")
{
    setTriggeredOnMouseDown (true);
    // The framework's named colours; every owner sets its own afterwards.
    setColour (buttonNormalColourId, juce::Colours::white);
    setColour (buttonDownColourId, juce::Colours::grey);
}

Marrowfen_ShapeButton::~Marrowfen_ShapeButton() = default;

void Marrowfen_ShapeButton::setShape (int newShape)
{
    if (newShape == shape)
        return;

    shape = newShape;
    repaint();
}

void Marrowfen_ShapeButton::paint (juce::Graphics& g)
{
    g.setColour (pressColour (*this));

    // The unsigned cast lets one comparison reject both ends: -1 becomes a huge number and fails
    // like 6 does. Past this check, the switch's default case can only mean shape 5.
    if ((unsigned int) shape > 5u)
        return;

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    juce::Path path;

    switch (shape)
    {
        case 0:
            // Shapes 0 and 1 follow the button's size. At 20 by 20 this one runs from (7, 12) up
            // to (7, 7) and right to (12, 7).
            path.startNewSubPath (7.0f, h - 8.0f);
            path.lineTo (7.0f, 7.0f);
            path.lineTo (w - 8.0f, 7.0f);
            break;
        case 1:
            path.startNewSubPath (8.0f, h - 7.0f);
            path.lineTo (w - 7.0f, h - 7.0f);
            path.lineTo (w - 7.0f, 8.0f);
            break;
        case 2:
            // From here on the coordinates are fixed and ignore the size; this chevron spans x 8
            // to 12 and y 6 to 14.
            path.startNewSubPath (12.0f, 6.0f);
            path.lineTo (8.0f, 10.0f);
            path.lineTo (12.0f, 14.0f);
            break;
        case 3:
            path.startNewSubPath (8.0f, 6.0f);
            path.lineTo (12.0f, 10.0f);
            path.lineTo (8.0f, 14.0f);
            break;
        case 4:
            path.startNewSubPath (8.0f, 6.0f);
            path.lineTo (8.0f, 14.0f);
            // A new sub-path lifts the pen, so no line joins the two bars.
            path.startNewSubPath (4.0f, 10.0f);
            path.lineTo (12.0f, 10.0f);
            break;
        default:
            path.addRoundedRectangle (5.0f, 6.0f, 10.0f, 8.0f, 1.5f);
            break;
    }

    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

Marrowfen_TextButton::Marrowfen_TextButton()
    : juce::TextButton ("Text")
{
    setTriggeredOnMouseDown (true);
    setColour (buttonNormalColourId, Colours::white);
    setColour (buttonDownColourId, Colours::grey);
}

Marrowfen_TextButton::~Marrowfen_TextButton() = default;

void Marrowfen_TextButton::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void Marrowfen_TextButton::paint (juce::Graphics& g)
{
    g.setColour (pressColour (*this));
    g.setFont (Fonts::title);
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) getHeight()),
                juce::Justification::centred, true);
}
} // namespace marrowfen
