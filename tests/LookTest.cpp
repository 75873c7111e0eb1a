/*
 * Pins the look's colours, colour ids and fonts to literal values, so a change to any value listed
 * here has to be made in both places. The font tests follow one chain: the embedded bytes match
 * the font in the resources folder, the typeface parsed from them is a single shared object, and
 * the font constants are sized from it. The last test builds labels on two processors and destroys
 * one pair, to show that the shared typeface does not depend on the first of them.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "Knob.h"
#include "Look.h"
#include "ParameterIds.h"
#include "PixelTestSupport.h"
#include "PluginProcessor.h"
#include "ValueLabel.h"

#include <cstring>

using namespace marrowfen;

TEST (Look, PaletteValues)
{
    // The accents named dark repeat the RGB of their bright partner with alpha 0x20, which is 32
    // of 255. They tint what lies beneath them, while Colours::dark itself is an opaque grey.
    struct Case { juce::Colour colour; juce::uint32 argb; };
    const Case cases[] = { { Colours::background, 0xFF2A2A2A }, { Colours::white, 0xFFDCDCDC },
                           { Colours::grey, 0xFF808080 },       { Colours::dark, 0xFF404040 },
                           { Colours::black, 0xFF000000 },      { Colours::red, 0xFFE65758 },
                           { Colours::darkRed, 0x20E65758 },    { Colours::orange, 0xFFF4824B },
                           { Colours::darkOrange, 0x20F4824B }, { Colours::yellow, 0xFFD9E360 },
                           { Colours::darkYellow, 0x20D9E360 }, { Colours::green, 0xFF7FEE48 },
                           { Colours::darkGreen, 0x207FEE48 },  { Colours::blue, 0xFF52B4EB },
                           { Colours::darkBlue, 0x2052B4EB } };

    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << std::hex << c.argb;

    EXPECT_EQ ((int) buttonNormalColourId, 0x2000100);
    EXPECT_EQ ((int) buttonDownColourId, 0x2000101);
    EXPECT_EQ ((int) knobBackgroundColourId, 0x2000300);
    EXPECT_EQ ((int) knobForegroundColourId, 0x2000301);
    EXPECT_EQ ((int) graphicsColourId, 0x2000400);
}

TEST (Look, EmbeddedDataIsTheCommittedStaticCffFont)
{
    const auto file = juce::File (TOVEL_SOURCE_DIR).getChildFile ("resources/Cantarell-Regular.otf");
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (file.loadFileAsData (onDisk));

    // The sizes must match before the bytes are compared: memcmp reads onDisk.getSize() bytes from
    // both blocks and would run past a shorter embedded array.
    ASSERT_EQ ((size_t) BinaryData::CantarellRegular_otfSize, onDisk.getSize());
    EXPECT_EQ (std::memcmp (BinaryData::CantarellRegular_otf, onDisk.getData(), onDisk.getSize()), 0);
    EXPECT_EQ (std::memcmp (BinaryData::CantarellRegular_otf, "OTTO", 4), 0); // CFF outlines

    // The table directory: a variable font would carry an 'fvar' table.
    const auto* bytes = reinterpret_cast<const unsigned char*> (BinaryData::CantarellRegular_otf);
    // OpenType stores the table count as a big-endian 16-bit number at offset 4, so bytes 0x00
    // 0x0D would mean 13 tables on any machine.
    const int numTables = (bytes[4] << 8) | bytes[5];
    bool hasCff = false, hasFvar = false;
    for (int i = 0; i < numTables; ++i)
    {
        // The directory starts after a 12-byte header and has 16 bytes per table, the tag first.
        // Table 2 has its tag at 12 + 32 = 44.
        const auto* tag = reinterpret_cast<const char*> (bytes + 12 + 16 * i);
        hasCff = hasCff || std::memcmp (tag, "CFF ", 4) == 0;
        hasFvar = hasFvar || std::memcmp (tag, "fvar", 4) == 0;
    }
    EXPECT_TRUE (hasCff);
    EXPECT_FALSE (hasFvar);
}

TEST (Look, FontsAreSizedFromOneEmbeddedTypeface)
{
    auto* face = Fonts::base->getTypefacePtr().get();
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face, getEmbeddedTypeface().get());
    EXPECT_EQ (face->getName(), "Cantarell"); // parsed from the embedded data, not a system font
    EXPECT_EQ (Fonts::base->getHeight(), 14.0f);
    EXPECT_EQ (Fonts::base->getHorizontalScale(), 1.0f);

    // The font is held by reference, so the loop looks at the constants themselves and not at
    // copies of them.
    struct Case { const LookFont& font; float points; const char* name; };
    const Case cases[] = { { Fonts::bigger, 12.0f, "bigger" }, { Fonts::label, 10.0f, "label" },
                           { Fonts::toggle, 13.0f, "toggle" }, { Fonts::title, 13.0f, "title" },
                           { Fonts::time, 14.0f, "time" },     { Fonts::group, 16.0f, "group" } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font->getTypefacePtr().get(), face) << c.name;
        EXPECT_FLOAT_EQ (c.font->getHeightInPoints(), c.points) << c.name;
        // Points are height times the face's factor, so the height is found by dividing. With a
        // factor of 0.8, 12 points would need a height of 15.
        EXPECT_FLOAT_EQ (c.font->getHeight(), c.points / face->getHeightToPointsFactor()) << c.name;
    }
}

TEST (Look, ToggleAndTitleAreTwoConstantsOfOneSizeAndTimeIsNotBase)
{
    EXPECT_NE (&Fonts::toggle.get(), &Fonts::title.get());
    EXPECT_EQ (Fonts::toggle->getHeight(), Fonts::title->getHeight());
    EXPECT_TRUE (Fonts::toggle.get() == Fonts::title.get());

    // 14 points through the face's own factor is not JUCE's 14 height units.
    EXPECT_NE (Fonts::time->getHeight(), Fonts::base->getHeight());
    // The half-unit margin rules out a difference that is mere float rounding.
    EXPECT_GT (std::abs (Fonts::time->getHeight() - Fonts::base->getHeight()), 0.5f);

    // Every use hands out the same font objects.
    EXPECT_EQ (&Fonts::label.get(), &Fonts::label.get());
}

TEST (Look, TwoEditorsShareTheOneTypefaceAndOutliveEachOther)
{
    // Two plug-in instances, each with a control that takes its font from the look.
    auto first = std::make_unique<MarrowfenTemplateAudioProcessor>();
    auto second = std::make_unique<MarrowfenTemplateAudioProcessor>();
    // Held by pointer so that the test can destroy this label and its processor while the second
    // pair lives on.
    auto firstLabel = std::make_unique<Marrowfen_Label> (first->getValueTreeState(), kParameter_Size);
    Marrowfen_Label secondLabel (second->getValueTreeState(), kParameter_Size);

    auto* face = getEmbeddedTypeface().get();
    EXPECT_EQ (firstLabel->getFont().getTypefacePtr().get(), face);
    EXPECT_EQ (secondLabel.getFont().getTypefacePtr().get(), face);

    // The label goes before its processor because it was built on that processor's parameter
    // state.
    firstLabel.reset();
    first.reset();

    // The other editor's text still draws in the embedded face.
    secondLabel.setBounds (0, 0, 66, 20);
    const auto image = test::paintComponent (secondLabel, Colours::background);
    EXPECT_GT (test::ink (image, image.getBounds(), Colours::background, Colours::white), 10.0f);
    EXPECT_EQ (secondLabel.getFont().getTypefacePtr().get(), face);
    EXPECT_EQ (face->getName(), "Cantarell");
}
