#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in window's palette, fonts and own colour ids. Made once when the module loads and
// only read afterwards, on the message thread.
namespace marrowfen
{
namespace Colours
{
const juce::Colour background (0xFF2A2A2A);
const juce::Colour white (0xFFDCDCDC); // a light grey, not pure white
const juce::Colour grey (0xFF808080);
const juce::Colour dark (0xFF404040);
const juce::Colour black (0xFF000000);
const juce::Colour red (0xFFE65758);
const juce::Colour darkRed (0x20E65758);
const juce::Colour orange (0xFFF4824B);
const juce::Colour darkOrange (0x20F4824B);
const juce::Colour yellow (0xFFD9E360);
const juce::Colour darkYellow (0x20D9E360);
const juce::Colour green (0xFF7FEE48);
const juce::Colour darkGreen (0x207FEE48);
const juce::Colour blue (0xFF52B4EB);
const juce::Colour darkBlue (0x2052B4EB);
} // namespace Colours

// Own colour ids, in the same id space as JUCE's (set with setColour, read with findColour).
enum ColourIds
{
    buttonNormalColourId = 0x2000100,
    buttonDownColourId = 0x2000101,
    knobBackgroundColourId = 0x2000300,
    knobForegroundColourId = 0x2000301,
    graphicsColourId = 0x2000400
};

// Fonts on the embedded typeface: `base` at JUCE's default height, the others made from it
// with withPointHeight.
namespace Fonts
{
extern const juce::Font base;
extern const juce::Font bigger; // 12 pt
extern const juce::Font label;  // 10 pt
extern const juce::Font toggle; // 13 pt
extern const juce::Font title;  // 13 pt
extern const juce::Font time;   // 14 pt
extern const juce::Font group;  // 16 pt
} // namespace Fonts
} // namespace marrowfen
