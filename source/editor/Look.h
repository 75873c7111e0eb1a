#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in window's palette, fonts and own colour ids, shared by every editor of the module.
// The colours are constants made when the module loads; all of it is only read afterwards, on the
// message thread.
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

// A font of the look. The handle itself is a compile-time constant; the font behind it is made
// the first time any font of the look is used, together with the other six, from the one
// embedded typeface. (Making the typeface while the module loads is not safe on Linux: JUCE's
// FreeType layer then scans the system's font folders and parses fonts.conf through juce_core
// statics that may not be constructed yet, and the load crashes.)
// Use it wherever a juce::Font is wanted: label.setFont (Fonts::title), g.setFont (Fonts::label),
// Fonts::title->getHeight(), juce::Font copy = Fonts::bigger.
struct FontSet;

class LookFont
{
public:
    constexpr explicit LookFont (juce::Font FontSet::* memberToUse) noexcept : member (memberToUse) {}

    const juce::Font& get() const;
    operator const juce::Font&() const { return get(); }
    const juce::Font* operator->() const { return &get(); }

private:
    juce::Font FontSet::* member;
};

// The seven fonts on the embedded typeface: `base` at JUCE's default height 14 and the others
// made from `base` with withPointHeight.
struct FontSet
{
    juce::Font base;
    juce::Font bigger; // 12 pt
    juce::Font label;  // 10 pt
    juce::Font toggle; // 13 pt
    juce::Font title;  // 13 pt
    juce::Font time;   // 14 pt
    juce::Font group;  // 16 pt
};

namespace Fonts
{
inline constexpr LookFont base { &FontSet::base };
inline constexpr LookFont bigger { &FontSet::bigger };
inline constexpr LookFont label { &FontSet::label };
inline constexpr LookFont toggle { &FontSet::toggle };
inline constexpr LookFont title { &FontSet::title };
inline constexpr LookFont time { &FontSet::time };
inline constexpr LookFont group { &FontSet::group };
} // namespace Fonts

// The one typeface of the module, made from the embedded font data on first use.
const juce::Typeface::Ptr& getEmbeddedTypeface();
} // namespace marrowfen
