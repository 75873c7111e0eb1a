#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "Knob.h"
#include "ParameterIds.h"
#include "PixelTestSupport.h"
#include "PluginProcessor.h"

#include <cmath>
#include <thread>

using namespace marrowfen;

namespace
{
struct KnobFixture : marrowfen::test::ParameterStateFixture
{
    // Builds the knob as the panel does: 66 × 66.
    std::unique_ptr<Marrowfen_Knob> makeKnob (const juce::String& id, bool outlineOnly = false, bool stepped = false)
    {
        auto knob = std::make_unique<Marrowfen_Knob> (state, id);
        if (outlineOnly)
            knob->setOutlineOnly();
        if (stepped)
            knob->setStepped();
        knob->setBounds (0, 0, 66, 66);
        return knob;
    }

    // Mouse helpers; y is in the knob's own coordinates.
    static void press (Marrowfen_Knob& k, float y, int mods = 0, int clicks = 1)
    {
        k.mouseDown (test::mouseEvent (k, { 33.0f, y }, test::pressed (mods), clicks));
    }
    static void drag (Marrowfen_Knob& k, float y, int mods = 0)
    {
        k.mouseDrag (test::mouseEvent (k, { 33.0f, y }, test::pressed (mods), 1, true));
    }
    static void release (Marrowfen_Knob& k, float y = 0.0f)
    {
        k.mouseUp (test::mouseEvent (k, { 33.0f, y }, juce::ModifierKeys()));
    }
};

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
} // namespace

TEST_F (KnobFixture, HundredUnitsMoveAContinuousKnobByPointThreeOrPointZeroThreeWithShift)
{
    struct Case { const char* id; int mods; float delta; };
    const Case cases[] = { { "Size", 0, 0.3f },        { "Size", shift, 0.03f },
                           { "Probability", 0, 0.3f }, { "Envelope", shift, 0.03f },
                           { "Mix", 0, 0.3f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.mods != 0 ? " with Shift" : ""));
        auto& p = param (c.id);
        p.setValueNotifyingHost (0.5f);
        auto knob = makeKnob (c.id);
        ASSERT_NEAR (knob->getValue(), 0.5f, 1e-6f);

        press (*knob, 200.0f, c.mods);
        drag (*knob, 150.0f, c.mods);
        drag (*knob, 100.0f, c.mods); // 100 units up in two steps
        EXPECT_NEAR (knob->getValue(), 0.5f + c.delta, 1e-5f);
        EXPECT_NEAR (p.getValue(), 0.5f + c.delta, 1e-5f); // what the host sees

        drag (*knob, 200.0f, c.mods); // and back down again
        EXPECT_NEAR (knob->getValue(), 0.5f, 1e-5f);
        EXPECT_NEAR (p.getValue(), 0.5f, 1e-5f);
        release (*knob);
    }
}

TEST_F (KnobFixture, DirectionKnobChangesChoiceEveryThirtyOneAndAQuarterUnitsShiftOrNot)
{
    for (int mods : { 0, shift })
    {
        SCOPED_TRACE (mods != 0 ? "with Shift" : "without Shift");
        auto& direction = param (kParameter_Direction);
        direction.setValueNotifyingHost (0.0f);
        auto knob = makeKnob (kParameter_Direction, true, true);

        press (*knob, 100.0f, mods);
        drag (*knob, 100.0f - 31.2f, mods);
        EXPECT_EQ (direction.getCurrentValueAsText(), "Forward");
        EXPECT_NEAR (knob->getValue(), 0.2496f, 1e-5f); // the unsnapped sum is kept

        drag (*knob, 100.0f - 31.3f, mods);
        EXPECT_EQ (direction.getCurrentValueAsText(), "Reverse");
        EXPECT_EQ (knob->getValue(), 0.5f); // jumps to the choice

        drag (*knob, 100.0f - 31.3f - 31.2f, mods);
        EXPECT_EQ (direction.getCurrentValueAsText(), "Reverse");
        drag (*knob, 100.0f - 31.3f - 31.3f, mods);
        EXPECT_EQ (direction.getCurrentValueAsText(), "Alternate");
        EXPECT_EQ (knob->getValue(), 1.0f);
        release (*knob);
    }
}

TEST_F (KnobFixture, OvershootPastEitherEndIsNotRemembered)
{
    auto& size = param (kParameter_Size);
    size.setValueNotifyingHost (0.9f);
    auto knob = makeKnob (kParameter_Size);

    press (*knob, 300.0f);
    drag (*knob, 100.0f); // 0.6 past the top
    EXPECT_EQ (knob->getValue(), 1.0f);
    drag (*knob, 110.0f); // the first step back moves at once
    EXPECT_NEAR (knob->getValue(), 0.97f, 1e-5f);

    drag (*knob, 600.0f); // far past the bottom
    EXPECT_EQ (knob->getValue(), 0.0f);
    EXPECT_EQ (size.getValue(), 0.0f);
    drag (*knob, 590.0f);
    EXPECT_NEAR (knob->getValue(), 0.03f, 1e-5f);
    release (*knob);

    // Already at an end, the parameter does not move, so nothing comes back to hide an
    // unlimited sum: the knob itself must hold the end.
    for (float end : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (end);
        size.setValueNotifyingHost (end);
        test::HostCounter host (processor);
        const float away = end == 1.0f ? -1.0f : 1.0f; // upward is negative y

        press (*knob, 300.0f);
        drag (*knob, 300.0f + away * 200.0f); // 0.6 past the end
        EXPECT_EQ (knob->getValue(), end);
        EXPECT_EQ (host.changes, 0);
        drag (*knob, 300.0f + away * 190.0f); // 10 units back
        EXPECT_NEAR (knob->getValue(), end == 1.0f ? 0.97f : 0.03f, 1e-5f);
        EXPECT_NEAR (size.getValue(), end == 1.0f ? 0.97f : 0.03f, 1e-5f);
        release (*knob);
    }
}

TEST_F (KnobFixture, DoubleClickAndAltClickResetAndIgnoreDragsUntilRelease)
{
    struct Case { const char* what; int clicks; int mods; };
    const Case cases[] = { { "double click", 2, 0 }, { "Alt click", 1, alt } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& size = param (kParameter_Size);
        size.setValueNotifyingHost (0.9f);
        auto knob = makeKnob (kParameter_Size);
        test::HostCounter host (processor);

        if (c.clicks == 2) // the first press of the double click is an ordinary press
        {
            press (*knob, 100.0f);
            release (*knob);
        }

        press (*knob, 100.0f, c.mods, c.clicks);
        EXPECT_EQ (size.getValue(), size.getDefaultValue());
        EXPECT_EQ (knob->getValue(), size.getDefaultValue());

        drag (*knob, 50.0f, c.mods); // ignored while the button stays down
        EXPECT_EQ (size.getValue(), size.getDefaultValue());
        release (*knob);
        EXPECT_EQ (host.begins, c.clicks);
        EXPECT_EQ (host.ends, c.clicks);
        EXPECT_EQ (host.changes, 1);

        press (*knob, 100.0f); // the release cleared the latch
        drag (*knob, 0.0f);
        EXPECT_NEAR (size.getValue(), size.getDefaultValue() + 0.3f, 1e-5f);
        release (*knob);
    }
}

TEST_F (KnobFixture, ResetAtTheDefaultSendsNothingButStillBracketsOneGesture)
{
    auto knob = makeKnob (kParameter_Mode, true, true);
    test::HostCounter host (processor);

    press (*knob, 10.0f, alt);
    release (*knob);
    press (*knob, 10.0f); // a press without any drag also opens and closes a gesture
    release (*knob);

    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (host.ends, 2);
    EXPECT_EQ (param (kParameter_Mode).getCurrentValueAsText(), "Gate");
}

TEST_F (KnobFixture, SidewaysMovementWhilePressedTellsTheHostNothing)
{
    // The knob holds the value it was told, which went through the parameter's mapping; moving
    // the mouse only sideways writes that value back, and it must not count as a change.
    for (const char* id : { "Size", "Envelope", "Probability", "Mix" })
    {
        SCOPED_TRACE (id);
        auto& p = param (id);
        auto knob = makeKnob (id);
        int notified = 0;

        for (int i = 0; i <= 1000; ++i)
        {
            p.setValueNotifyingHost ((float) i / 1000.0f);
            test::HostCounter host (processor);
            knob->mouseDown (test::mouseEvent (*knob, { 33.0f, 10.0f }));
            knob->mouseDrag (test::mouseEvent (*knob, { 50.0f, 10.0f }, test::pressed(), 1, true));
            release (*knob, 10.0f);
            notified += host.changes;
        }

        EXPECT_EQ (notified, 0);
    }
}

TEST_F (KnobFixture, HostChangeTurnsThePointerWithoutTheMouse)
{
    auto knob = makeKnob (kParameter_Probability);
    param (kParameter_Probability).setValueNotifyingHost (0.25f);
    EXPECT_FLOAT_EQ (knob->getValue(), 0.25f);

    std::thread automation ([this] { param (kParameter_Probability).setValueNotifyingHost (0.75f); });
    automation.join();
    test::deliverAsyncUpdates();
    EXPECT_FLOAT_EQ (knob->getValue(), 0.75f);
}

//==============================================================================
// What the knob looks like.

namespace
{
// Where the pointer dot's centre should be for a drawn value v on a 66 × 66 knob: the
// unrotated dot (16, 42, 8, 8) turned by v × 4.7 rad clockwise about (33, 33).
juce::Point<float> expectedDotCentre (float v)
{
    const float a = v * 4.7f;
    const float dx = 20.0f - 33.0f, dy = 46.0f - 33.0f;
    return { 33.0f + dx * std::cos (a) - dy * std::sin (a), 33.0f + dx * std::sin (a) + dy * std::cos (a) };
}

const juce::Colour backdrop = Colours::background;

// Centre of whatever inside the disc is not disc-coloured.
juce::Point<float> dotCentre (const juce::Image& image, juce::Colour disc, juce::Colour dot)
{
    float total = 0.0f;
    auto c = test::centroid (image, disc, dot, [] (int x, int y)
    {
        return juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom ({ 33.0f, 33.0f }) < 24.5f;
    }, &total);
    EXPECT_NEAR (total, juce::MathConstants<float>::pi * 16.0f, 2.0f); // one dot of 8 × 8
    return c;
}

// The dot's turn (radians, clockwise from its unrotated place) and its distance from the centre.
void expectDotTurnedBy (const juce::Image& image, float v, juce::Colour disc, juce::Colour dot)
{
    const auto c = dotCentre (image, disc, dot) - juce::Point<float> (33.0f, 33.0f);
    const auto unrotated = juce::Point<float> (20.0f, 46.0f) - juce::Point<float> (33.0f, 33.0f);
    float turn = std::atan2 (c.y, c.x) - std::atan2 (unrotated.y, unrotated.x);
    if (turn < -0.5f)
        turn += juce::MathConstants<float>::twoPi;

    EXPECT_NEAR (turn, v * 4.7f, 0.002f) << "drawn value " << v;
    EXPECT_NEAR (c.getDistanceFromOrigin(), unrotated.getDistanceFromOrigin(), 0.1f);
}
} // namespace

TEST_F (KnobFixture, DiscAndPointerDotAtZeroHalfAndOne)
{
    auto knob = makeKnob (kParameter_Size); // default colours: white disc, grey dot

    for (float v : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (v);
        param (kParameter_Size).setValueNotifyingHost (v);
        const auto image = test::paintComponent (*knob, backdrop);

        EXPECT_EQ (test::pixel (image, 33, 33), Colours::white); // disc centre
        EXPECT_EQ (test::pixel (image, 33, 8), juce::Colour (Colours::white)) ; // inside the top edge
        EXPECT_EQ (test::pixel (image, 3, 3), backdrop);                       // outside the disc
        EXPECT_EQ (test::pixel (image, 62, 62), backdrop);
        EXPECT_GT (test::mix (test::pixel (image, 9, 53), backdrop, Colours::white), 0.5f); // start dot
        EXPECT_GT (test::mix (test::pixel (image, 56, 53), backdrop, Colours::white), 0.5f); // end dot

        const auto centre = dotCentre (image, Colours::white, Colours::grey);
        const auto expected = expectedDotCentre (v);
        EXPECT_NEAR (centre.x, expected.x, 0.2f);
        EXPECT_NEAR (centre.y, expected.y, 0.2f);
        expectDotTurnedBy (image, v, Colours::white, Colours::grey);
    }

    // A person sees: lower left at 0, top at 0.5, lower right at 1.
    EXPECT_LT (expectedDotCentre (0.0f).x, 25.0f);
    EXPECT_LT (expectedDotCentre (0.5f).y, 20.0f);
    EXPECT_GT (expectedDotCentre (1.0f).x, 41.0f);
}

TEST_F (KnobFixture, PanelColoursPaintABlueDiscWithADotOfTheBackground)
{
    auto knob = makeKnob (kParameter_Mix);
    knob->setColour (knobForegroundColourId, Colours::red);
    knob->setColour (knobBackgroundColourId, Colours::background);
    param (kParameter_Mix).setValueNotifyingHost (0.5f);

    const auto image = test::paintComponent (*knob, Colours::background);
    EXPECT_EQ (test::pixel (image, 33, 33), Colours::red);
    EXPECT_EQ (test::pixel (image, 33, 15), Colours::background); // the dot at the top
}

TEST_F (KnobFixture, OutlineOnlyKnobDrawsTheSameRingWhateverItsValue)
{
    auto knob = makeKnob (kParameter_Direction, true, true);
    const auto atForward = test::paintComponent (*knob, backdrop);

    EXPECT_EQ (test::pixel (atForward, 33, 33), backdrop);  // no disc
    EXPECT_EQ (test::pixel (atForward, 20, 46), backdrop);  // no dot
    EXPECT_EQ (test::pixel (atForward, 10, 54), backdrop);  // no end dots
    EXPECT_GT (test::mix (test::pixel (atForward, 33, 6), backdrop, Colours::white), 0.9f); // ring top
    EXPECT_GT (test::mix (test::pixel (atForward, 6, 33), backdrop, Colours::white), 0.9f); // ring left

    param (kParameter_Direction).setValueNotifyingHost (1.0f);
    EXPECT_TRUE (test::sameImage (atForward, test::paintComponent (*knob, backdrop)));
}

TEST_F (KnobFixture, SteppedRepeatsDrawsAHalfAtTwentyThreeFortyFifths)
{
    // A drawn value of exactly 0.5 lies halfway between steps 22 and 23 of 45; halves go up.
    auto& repeats = param (kParameter_Repeats);
    repeats.setValueNotifyingHost (repeats.convertTo0to1 (28.0f)); // step 23 of 45
    auto knob = makeKnob (kParameter_Repeats, false, true);
    const auto atStep23 = test::paintComponent (*knob, backdrop);

    // Drag down a little: 0.5 still writes 28 repeats, so the knob keeps the unsnapped 0.5.
    // Find the travel whose float sum lands on 0.5 exactly (the knob adds 0.003 × dy).
    const float start = knob->getValue();
    float dy = (0.5f - start) / 0.003f;
    for (int i = 0; i < 1000 && start + 0.003f * dy != 0.5f; ++i)
        dy = std::nextafter (dy, start + 0.003f * dy > 0.5f ? -1.0e6f : 1.0e6f);

    press (*knob, 0.0f);
    drag (*knob, -dy);
    ASSERT_EQ (knob->getValue(), 0.5f);
    ASSERT_EQ (repeats.getCurrentValueAsText(), "28");

    EXPECT_TRUE (test::sameImage (atStep23, test::paintComponent (*knob, backdrop)));
    const auto centre = dotCentre (atStep23, Colours::white, Colours::grey);
    EXPECT_NEAR (centre.x, expectedDotCentre (23.0f / 45.0f).x, 0.2f);
    EXPECT_NEAR (centre.y, expectedDotCentre (23.0f / 45.0f).y, 0.2f);
    expectDotTurnedBy (atStep23, 23.0f / 45.0f, Colours::white, Colours::grey);
    release (*knob);

    repeats.setValueNotifyingHost (repeats.convertTo0to1 (27.0f)); // step 22 looks different
    EXPECT_FALSE (test::sameImage (atStep23, test::paintComponent (*knob, backdrop)));
}

TEST_F (KnobFixture, SteppedKnobWithoutStepsDrawsItsValueUnstepped)
{
    // Bound to nothing: no steps to snap to, and drags move only the drawn pointer.
    auto stepped = makeKnob ("NoSuchParameter", false, true);
    auto plain = makeKnob ("NoSuchParameter");
    test::HostCounter host (processor);

    for (auto* k : { stepped.get(), plain.get() })
    {
        press (*k, 100.0f);
        drag (*k, 0.0f);
        release (*k);
        EXPECT_NEAR (k->getValue(), 0.3f, 1e-6f);
    }

    const auto image = test::paintComponent (*stepped, backdrop);
    EXPECT_TRUE (test::sameImage (image, test::paintComponent (*plain, backdrop)));
    const auto centre = dotCentre (image, Colours::white, Colours::grey);
    EXPECT_NEAR (centre.x, expectedDotCentre (0.3f).x, 0.2f);
    EXPECT_NEAR (centre.y, expectedDotCentre (0.3f).y, 0.2f);
    expectDotTurnedBy (image, 0.3f, Colours::white, Colours::grey);
    EXPECT_EQ (host.changes + host.begins + host.ends, 0);
}
