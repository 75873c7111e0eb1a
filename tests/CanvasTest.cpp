// The slice display as a person sees it: the blocks' edges along a row, the rows' heights, the
// colour, at the panel's size of 396 x 124.

#include "WindowTestSupport.h"

#include "Canvas.h"

#include <cmath>

using namespace marrowfen;
using test::inkedRuns;
using test::Run;

namespace
{
constexpr int W = 396;
constexpr int H = 124;

juce::Image paintCanvas (int count, float left, float right = 0.5f)
{
    Marrowfen_Canvas canvas;
    canvas.setBounds (0, 0, W, H);
    canvas.setColour (graphicsColourId, Colours::blue);
    canvas.displayChannelCount = count;
    canvas.displaySliceLengthLeft = left;
    canvas.displaySliceLengthRight = right;
    return test::snapshot (canvas);
}

// The visible spans of blocks starting at x0 + j * pitch with the given width, clipped to the
// strip, as whole pixels covered at least half.
std::vector<Run> expectedRuns (double pitch, double x0, double width)
{
    std::vector<Run> runs;

    for (int j = -10; j <= 60; ++j)
    {
        const double start = std::max (0.0, x0 + j * pitch);
        const double end = std::min ((double) W, x0 + j * pitch + width);

        if (end - start > 1.0)
            runs.push_back ({ (int) std::lround (start), (int) std::lround (end) });
    }

    return runs;
}

void expectRuns (const std::vector<Run>& actual, const std::vector<Run>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;

    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR (actual[i].start, expected[i].start, 1) << what << " block " << i << " start";
        EXPECT_NEAR (actual[i].end, expected[i].end, 1) << what << " block " << i << " end";
    }
}
} // namespace

// The five slice lengths whose blocks the display has always drawn, pitch, first whole block and
// width as a person measures them. 0.1 s is the one single precision decides: 4 whole blocks
// centred (first at 41.6), not 5 from the left edge.
TEST (SliceDisplay, BlockEdgesForTheFiveSliceLengths)
{
    struct Case
    {
        float seconds;
        double pitch, firstBlockX, blockWidth;
    };

    const Case cases[] = {
        { 0.5f, 396.0, 2.0, 392.0 },
        { 0.15f, 118.8, 21.8, 114.8 },
        { 0.03f, 23.76, 9.92, 19.76 },
        { 0.1f, 79.2, 41.6, 75.2 },
        { 0.59f, 467.28, 200.0, 463.28 },
    };

    for (const auto& c : cases)
    {
        const auto image = paintCanvas (1, c.seconds);
        const int middleRow = 32 + 18; // one row: top 32, height 37.2
        const auto label = juce::String (c.seconds).toStdString();
        expectRuns (inkedRuns (image, true, middleRow), expectedRuns (c.pitch, c.firstBlockX, c.blockWidth), label.c_str());
    }

    // 0.59 s leaves a 4-unit gap at the centre (block -1 ends at 196, block 0 starts at 200).
    const auto wide = paintCanvas (1, 0.59f);
    EXPECT_EQ (wide.getPixelAt (197, 50).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (198, 50).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (194, 50), Colours::blue);
    EXPECT_EQ (wide.getPixelAt (201, 50), Colours::blue);

    // 0.1 s: where 5 blocks from the left edge would start (x 2) there is the gap instead.
    const auto tenth = paintCanvas (1, 0.1f);
    EXPECT_EQ (tenth.getPixelAt (39, 50).getAlpha(), 0);
    EXPECT_EQ (tenth.getPixelAt (79, 50), Colours::blue);
}

// One row for a mono output, two for stereo (left above right, each with its own pitch), none
// before the processor has run.
TEST (SliceDisplay, RowsFollowTheChannelCount)
{
    const int column = 100; // inside a block for 0.5 s and 0.15 s

    {
        const auto image = paintCanvas (1, 0.5f, 0.15f);
        const auto rows = inkedRuns (image, false, column);
        ASSERT_EQ (rows.size(), 1u);
        EXPECT_EQ (rows[0].start, 32);
        EXPECT_EQ (rows[0].end, 69); // 32 + 37.2

        // The right slice length plays no part with one row.
        EXPECT_TRUE (test::sameImage (image, paintCanvas (1, 0.5f, 0.03f)));
    }

    {
        const auto image = paintCanvas (2, 0.5f, 0.15f);
        const auto rows = inkedRuns (image, false, column);
        ASSERT_EQ (rows.size(), 2u);
        EXPECT_EQ (rows[0].start, 1);
        EXPECT_EQ (rows[0].end, 38);
        EXPECT_EQ (rows[1].start, 63);
        EXPECT_EQ (rows[1].end, 100);

        expectRuns (inkedRuns (image, true, 20), expectedRuns (396.0, 2.0, 392.0), "upper row, 0.5 s");
        expectRuns (inkedRuns (image, true, 80), expectedRuns (118.8, 21.8, 114.8), "lower row, 0.15 s");
        EXPECT_EQ (image.getPixelAt (column, 20), Colours::blue);
    }

    for (int count : { 0, 3, -1 })
        EXPECT_TRUE (test::isBlank (paintCanvas (count, 0.5f))) << "channel count " << count;
}

TEST (SliceDisplay, DrawsInItsOwnColourAndNothingForImpossibleLengths)
{
    Marrowfen_Canvas canvas;
    canvas.setBounds (0, 0, W, H);
    canvas.displayChannelCount = 1;
    EXPECT_EQ (test::snapshot (canvas).getPixelAt (100, 50), Colours::grey); // constructor's colour
    EXPECT_FALSE (canvas.isOpaque());

    for (float s : { 0.0f, -0.2f, std::nanf (""), 1.0e-30f })
        EXPECT_TRUE (test::isBlank (paintCanvas (1, s))) << "slice " << s;
}
