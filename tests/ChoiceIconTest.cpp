#include <gtest/gtest.h>

#include "ChoiceIcon.h"
#include "ControlTestSupport.h"
#include "ParameterIds.h"
#include "PixelTestSupport.h"
#include "PluginProcessor.h"

#include <thread>

using namespace marrowfen;

namespace
{
const juce::Colour backdrop = Colours::background;
const juce::Colour drawing = Colours::blue;

struct Icons : marrowfen::test::ParameterStateFixture
{
    void choose (const juce::String& id, int index)
    {
        auto& p = *state.getParameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 ((float) index));
    }

    // Built as the panel builds it.
    std::unique_ptr<Marrowfen_Waveform> makeIcon (const juce::String& id, int type, int size)
    {
        auto icon = std::make_unique<Marrowfen_Waveform> (state, id);
        icon->setType (type);
        icon->setColour (graphicsColourId, drawing);
        icon->setBounds (0, 0, size, size);
        return icon;
    }

    static float inkAt (const juce::Image& image, int x, int y, int w = 1, int h = 1)
    {
        return test::ink (image, { x, y, w, h }, backdrop, drawing);
    }

    static float totalInk (const juce::Image& image) { return inkAt (image, 0, 0, image.getWidth(), image.getHeight()); }
};

// Which way the chevron at column x0 points, judged by where its tip's ink lies (tip at
// x0 ± 2 on the middle line y 18 of the 36 × 36 icon): +1 right, -1 left, 0 unclear.
int chevronPointing (const juce::Image& image, int x0)
{
    const float right = test::ink (image, { x0 + 1, 17, 2, 2 }, backdrop, drawing);
    const float left = test::ink (image, { x0 - 3, 17, 2, 2 }, backdrop, drawing);
    if (right > 1.5f && left < 0.05f) return 1;
    if (left > 1.5f && right < 0.05f) return -1;
    return 0;
}
} // namespace

TEST_F (Icons, DirectionDrawsFourChevronsPerChoice)
{
    struct Case { int index; const char* choice; int pointing[4]; };
    const Case cases[] = { { 0, "Forward", { 1, 1, 1, 1 } },
                           { 1, "Reverse", { 1, -1, -1, -1 } },
                           { 2, "Alternate", { 1, -1, 1, -1 } } };

    auto icon = makeIcon (kParameter_Direction, 0, 36);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        choose (kParameter_Direction, c.index); // redraws without any mouse
        const auto image = test::paintComponent (*icon, backdrop);

        const int columns[4] = { 4, 13, 23, 32 };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (chevronPointing (image, columns[i]), c.pointing[i]) << "chevron " << i;
            // Each chevron spans y 14 to 22 at its column.
            EXPECT_GT (inkAt (image, columns[i] - 1, 13, 2, 2), 0.5f) << "top of chevron " << i;
            EXPECT_GT (inkAt (image, columns[i] - 1, 21, 2, 2), 0.5f) << "bottom of chevron " << i;
        }

        EXPECT_LT (inkAt (image, 0, 0, 36, 11), 0.01f); // nothing above
        EXPECT_LT (inkAt (image, 0, 25, 36, 11), 0.01f); // nothing below
    }
}

TEST_F (Icons, StereoDrawsTwoCirclesApartOrOverlapping)
{
    auto icon = makeIcon (kParameter_Stereo, 1, 34);

    // Along the middle row the rings cross at their centres ± 6: centres 8 and 26 when
    // separate (18 apart), 14 and 20 when linked (6 apart).
    struct Case { int index; const char* choice; std::vector<float> crossings; float centreA, centreB; };
    const Case cases[] = { { 0, "Separate", { 2.0f, 14.0f, 20.0f, 32.0f }, 8.0f, 26.0f },
                           { 1, "Link", { 8.0f, 14.0f, 20.0f, 26.0f }, 14.0f, 20.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        choose (kParameter_Stereo, c.index);
        const auto image = test::paintComponent (*icon, backdrop);

        const auto runs = test::inkRunsInRow (image, 16, backdrop, drawing);
        ASSERT_EQ (runs.size(), c.crossings.size());
        for (size_t i = 0; i < runs.size(); ++i)
            EXPECT_NEAR (runs[i], c.crossings[i], 0.2f) << "crossing " << i;

        // The top of each ring at y 11, over its circle's centre.
        for (float centre : { c.centreA, c.centreB })
            EXPECT_GT (inkAt (image, (int) centre - 1, 10, 2, 1), 1.5f) << "ring top over " << centre;
        EXPECT_LT (inkAt (image, 0, 0, 34, 9), 0.01f);
        EXPECT_LT (inkAt (image, 0, 25, 34, 9), 0.01f);
    }
}

TEST_F (Icons, ModeDrawsAPlusForSumAndAGatePulseForGate)
{
    auto icon = makeIcon (kParameter_Mode, 2, 34);

    choose (kParameter_Mode, 0);
    const auto sum = test::paintComponent (*icon, backdrop);
    // The plus: x 17 from y 10 to 24 and y 17 from x 10 to 24, rounded ends.
    EXPECT_GT (inkAt (sum, 16, 11, 2, 1), 1.9f);
    EXPECT_GT (inkAt (sum, 16, 22, 2, 1), 1.9f);
    EXPECT_GT (inkAt (sum, 11, 16, 1, 2), 1.9f);
    EXPECT_GT (inkAt (sum, 22, 16, 1, 2), 1.9f);
    EXPECT_LT (inkAt (sum, 0, 0, 34, 8), 0.01f);  // above its top end
    EXPECT_LT (inkAt (sum, 0, 26, 34, 8), 0.01f); // below its bottom end
    EXPECT_LT (inkAt (sum, 0, 0, 8, 34), 0.01f);
    EXPECT_LT (inkAt (sum, 26, 0, 8, 34), 0.01f);
    EXPECT_LT (inkAt (sum, 10, 10, 5, 5), 0.01f); // the corners between the arms stay empty

    choose (kParameter_Mode, 1);
    const auto gate = test::paintComponent (*icon, backdrop);
    // The base line y 14 from x 4 to about 11.66 and from about 22.31 to 30; the pulse hangs
    // down to y 22 between them.
    EXPECT_GT (inkAt (gate, 6, 13, 1, 2), 1.9f);
    EXPECT_GT (inkAt (gate, 27, 13, 1, 2), 1.9f);
    EXPECT_GT (inkAt (gate, 17, 21, 1, 2), 1.9f); // bottom of the pulse
    EXPECT_GT (inkAt (gate, 11, 18, 2, 1), 1.5f); // its left edge near x 11.66
    EXPECT_GT (inkAt (gate, 21, 18, 2, 1), 1.5f); // its right edge near x 22.31
    EXPECT_LT (inkAt (gate, 15, 12, 4, 3), 0.01f); // no base line over the pulse
    EXPECT_LT (inkAt (gate, 0, 0, 34, 12), 0.01f); // nothing above the base line
    EXPECT_LT (inkAt (gate, 0, 24, 34, 10), 0.01f); // nothing below the pulse
    EXPECT_LT (inkAt (gate, 0, 0, 2, 34), 0.01f);  // starts at x 4
    EXPECT_LT (inkAt (gate, 32, 0, 2, 34), 0.01f); // ends at x 30
}

TEST_F (Icons, PairsWithoutAPictureDrawNothing)
{
    choose (kParameter_Direction, 2);

    // A stereo picture asked for a third choice, and a type that does not exist.
    auto stereoOfThird = makeIcon (kParameter_Direction, 1, 34);
    EXPECT_EQ (totalInk (test::paintComponent (*stereoOfThird, backdrop)), 0.0f);

    for (int type : { 3, 7, -1 })
    {
        auto icon = makeIcon (kParameter_Stereo, type, 34);
        EXPECT_EQ (totalInk (test::paintComponent (*icon, backdrop)), 0.0f) << type;
    }
}

TEST_F (Icons, UnboundIconShowsTheFirstChoice)
{
    choose (kParameter_Direction, 1);
    auto bound = makeIcon (kParameter_Direction, 0, 36);
    auto unbound = makeIcon ("Directions", 0, 36);
    const auto image = test::paintComponent (*unbound, backdrop);

    for (int x0 : { 4, 13, 23, 32 })
        EXPECT_EQ (chevronPointing (image, x0), 1);
    EXPECT_FALSE (test::sameImage (image, test::paintComponent (*bound, backdrop)));
}

TEST_F (Icons, DefaultColourIsGreyAndHostChangesArriveFromOtherThreads)
{
    auto icon = std::make_unique<Marrowfen_Waveform> (state, kParameter_Mode);
    icon->setType (2);
    icon->setBounds (0, 0, 34, 34);
    const auto before = test::paintComponent (*icon, backdrop);
    EXPECT_EQ (test::pixel (before, 17, 21), Colours::grey); // the gate pulse's bottom, in grey

    std::thread host ([this] { choose (kParameter_Mode, 0); });
    host.join();
    test::deliverAsyncUpdates();
    const auto after = test::paintComponent (*icon, backdrop);
    EXPECT_EQ (test::pixel (after, 17, 21), Colours::grey);  // now the plus's lower arm
    EXPECT_EQ (test::pixel (after, 6, 13), backdrop);        // and no base line
}
