// The flat buttons as a person sees them: the six shapes on a 20 x 20 button, nothing else drawn,
// the pressed colour while the mouse button is held, the name cut with an ellipsis.

#include "WindowTestSupport.h"

#include "Buttons.h"

using namespace marrowfen;

namespace
{
juce::Image paintShape (int shape)
{
    Marrowfen_ShapeButton button;
    button.setBounds (0, 0, 20, 20);
    button.setShape (shape);
    return test::snapshot (button);
}

bool inked (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() >= 200; }
bool clear (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() == 0; }

struct Probe
{
    int x, y;
};

} // namespace

// Pixels on and off each shape's 2-wide strokes. The probes tell the shapes apart: the left and
// right chevrons by the tip's side, the plus by its centre at (8, 10) rather than the button's
// (10, 10), the box by its empty inside.
TEST (ShapeButton, SixShapesOnATwentyUnitButton)
{
    struct Case
    {
        int shape;
        std::vector<Probe> on, off;
    };

    const Case cases[] = {
        // (7, 12) -> (7, 7) -> (12, 7): bracket at the top left
        { 0, { { 6, 9 }, { 7, 11 }, { 9, 6 }, { 11, 7 } }, { { 9, 9 }, { 13, 13 }, { 4, 10 }, { 7, 15 }, { 15, 7 } } },
        // (8, 13) -> (13, 13) -> (13, 8): bracket at the bottom right
        { 1, { { 10, 12 }, { 9, 13 }, { 12, 10 }, { 13, 11 } }, { { 7, 7 }, { 10, 10 }, { 15, 13 }, { 13, 5 } } },
        // (12, 6) -> (8, 10) -> (12, 14): chevron pointing left
        { 2, { { 10, 7 }, { 8, 9 }, { 10, 12 } }, { { 11, 10 }, { 13, 10 }, { 5, 10 } } },
        // (8, 6) -> (12, 10) -> (8, 14): chevron pointing right
        { 3, { { 9, 7 }, { 11, 9 }, { 11, 10 }, { 9, 12 } }, { { 8, 10 }, { 6, 10 }, { 14, 10 } } },
        // (8, 6) -> (8, 14) and (4, 10) -> (12, 10): a plus centred on (8, 10)
        { 4, { { 7, 7 }, { 8, 12 }, { 5, 9 }, { 11, 10 } }, { { 10, 7 }, { 13, 9 }, { 13, 10 }, { 8, 16 }, { 2, 10 } } },
        // rounded box 5, 6, 10 x 8, stroked only
        { 5, { { 4, 10 }, { 5, 10 }, { 14, 10 }, { 15, 10 }, { 10, 5 }, { 10, 6 }, { 10, 13 }, { 10, 14 } },
          { { 10, 10 }, { 8, 9 }, { 2, 10 }, { 17, 10 }, { 10, 2 }, { 10, 17 } } },
    };

    for (const auto& c : cases)
    {
        const auto image = paintShape (c.shape);

        for (const auto& p : c.on)
            EXPECT_TRUE (inked (image, p.x, p.y)) << "shape " << c.shape << " should ink " << p.x << "," << p.y;

        for (const auto& p : c.off)
            EXPECT_TRUE (clear (image, p.x, p.y)) << "shape " << c.shape << " should leave " << p.x << "," << p.y;
    }

    // Straight strokes on whole units cover whole pixels in the normal colour, which the shape
    // button's constructor sets to the framework's white.
    EXPECT_EQ (paintShape (0).getPixelAt (6, 10), juce::Colours::white);
    EXPECT_EQ (paintShape (5).getPixelAt (15, 10), juce::Colours::white);
}

// The brackets follow the button's size, the others keep their 20 x 20 layout.
TEST (ShapeButton, BracketsFollowTheButtonSize)
{
    Marrowfen_ShapeButton button;
    button.setBounds (0, 0, 40, 30);
    button.setShape (1); // (8, 23) -> (33, 23) -> (33, 8)
    const auto image = test::snapshot (button);
    EXPECT_TRUE (inked (image, 20, 23));
    EXPECT_TRUE (inked (image, 33, 15));
    EXPECT_TRUE (clear (image, 20, 13));

    button.setShape (3);
    const auto chevron = test::snapshot (button);
    EXPECT_TRUE (inked (chevron, 11, 9));
    EXPECT_TRUE (clear (chevron, 31, 15));
}

// Out-of-range shapes draw nothing, and neither button ever draws the framework's own button
// (background, outline or its button text "Shape" / "Text").
TEST (ShapeButton, NothingButTheShape)
{
    for (int shape : { 6, -1, 1000 })
        EXPECT_TRUE (test::isBlank (paintShape (shape))) << "shape " << shape;

    Marrowfen_ShapeButton shapeButton;
    EXPECT_EQ (shapeButton.getButtonText(), "Shape");
    Marrowfen_TextButton textButton;
    EXPECT_EQ (textButton.getButtonText(), "Text");
    textButton.setBounds (0, 0, 92, 20);
    EXPECT_TRUE (test::isBlank (test::snapshot (textButton))); // empty text: nothing
}

// Held down, either button shows buttonDownColourId; hovering shows the normal colour; a shape
// button's listeners hear the click on the press, before the release.
TEST (ShapeButton, DownColourWhilePressedAndClickOnPress)
{
    TOVEL_NEEDS_DISPLAY();

    juce::Component window;
    window.setSize (120, 40);
    Marrowfen_ShapeButton shape;
    shape.setBounds (0, 0, 20, 20);
    shape.setShape (0);
    shape.setColour (buttonNormalColourId, Colours::grey);
    shape.setColour (buttonDownColourId, Colours::white);
    Marrowfen_TextButton text;
    text.setBounds (20, 0, 92, 20);
    text.setText ("Default");
    window.addAndMakeVisible (shape);
    window.addAndMakeVisible (text);

    struct Counter : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++clicks; }
        int clicks = 0;
    } counter;
    shape.addListener (&counter);

    test::OnDesktop desktop (window);
    const auto strokePixel = [&] { return test::snapshot (shape).getPixelAt (6, 10); };

    desktop.hover (shape, { 10.0f, 10.0f });
    EXPECT_EQ (strokePixel(), Colours::grey);

    desktop.press (shape, { 10.0f, 10.0f });
    EXPECT_EQ (counter.clicks, 1) << "fires on mouse down";
    EXPECT_EQ (strokePixel(), Colours::white);
    desktop.release();
    EXPECT_EQ (counter.clicks, 1);
    EXPECT_EQ (strokePixel(), Colours::grey);

    // The text button: the brightest ink of its glyphs follows the press state.
    const auto brightest = [&]
    {
        const auto image = test::snapshot (text);
        juce::Colour best;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);
        return best;
    };

    EXPECT_EQ (brightest(), Colours::white);
    desktop.press (text, { 46.0f, 10.0f });
    EXPECT_EQ (brightest(), Colours::grey);
    desktop.release();
    EXPECT_EQ (brightest(), Colours::white);
    shape.removeListener (&counter);
}

// A name wider than the button ends in an ellipsis: small dots at the baseline at the right end,
// all ink inside the button; a short name sits centred.
TEST (TextButton, LongNameIsCutWithAnEllipsis)
{
    Marrowfen_TextButton button;
    button.setBounds (0, 0, 92, 20);
    button.setText ("A rather long preset name indeed");
    const auto image = test::snapshot (button);

    // Columns holding ink, grouped into glyph-like runs.
    std::vector<test::Run> columns;
    {
        int start = -1;
        for (int x = 0; x <= 92; ++x)
        {
            bool any = false;
            for (int y = 0; x < 92 && y < 20; ++y)
                any = any || image.getPixelAt (x, y).getAlpha() >= 96;

            if (any && start < 0)
                start = x;
            else if (! any && start >= 0)
            {
                columns.push_back ({ start, x });
                start = -1;
            }
        }
    }

    ASSERT_GE (columns.size(), 6u);
    EXPECT_GT (columns.front().start, 0);
    EXPECT_LT (columns.back().end, 92);

    // The last three runs are dots: narrow, at most three rows high, and sitting on the
    // baseline of the first letter (whose lowest ink marks it).
    const auto inkRows = [&] (const test::Run& run)
    {
        int first = 20, last = -1;
        for (int x = run.start; x < run.end; ++x)
            for (int y = 0; y < 20; ++y)
                if (image.getPixelAt (x, y).getAlpha() >= 96)
                {
                    first = std::min (first, y);
                    last = std::max (last, y);
                }
        return test::Run { first, last + 1 };
    };

    const auto firstLetter = inkRows (columns.front());
    EXPECT_GE (firstLetter.end - firstLetter.start, 7) << "a capital letter is several rows high";

    for (size_t i = columns.size() - 3; i < columns.size(); ++i)
    {
        const auto rows = inkRows (columns[i]);
        EXPECT_LE (columns[i].end - columns[i].start, 3) << "dot " << i << " width";
        EXPECT_LE (rows.end - rows.start, 3) << "dot " << i << " height";
        EXPECT_NEAR (rows.end, firstLetter.end, 1) << "dot " << i << " sits on the baseline";
    }

    // A short name: ink centred in the button within a pixel or two.
    button.setText ("Default");
    const auto shortImage = test::snapshot (button);
    int left = 92, right = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 92; ++x)
            if (shortImage.getPixelAt (x, y).getAlpha() >= 96)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
    ASSERT_GE (right, left);
    EXPECT_NEAR ((left + right + 1) / 2.0, 46.0, 2.0);
    EXPECT_EQ (button.getText(), "Default");
}
