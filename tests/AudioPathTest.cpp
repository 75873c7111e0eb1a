// The processor's audio path: dry copy, one or two engines, gain smoothing, Sum and Gate, the
// Mix glide, the display values, and what happens around preparation.

#include <gtest/gtest.h>

#include <limits>

#include "AudioTestSupport.h"
#include "ParameterIds.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace marrowfen::test;
using namespace marrowfen;

namespace
{
constexpr int kMax = RAND_MAX;
constexpr int kHalf = RAND_MAX / 2;

int channelsFor (Layout layout)
{
    return layout == Layout::mono ? 1 : 2;
}

juce::AudioBuffer<float> noise (int channels, int n, int64_t seed)
{
    juce::AudioBuffer<float> buffer (channels, n);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

juce::AudioBuffer<float> constant (int channels, int n, float value)
{
    juce::AudioBuffer<float> buffer (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, n);
    return buffer;
}

void process (MarrowfenTemplateAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Runs a copy of `input` through the processor and returns it.
juce::AudioBuffer<float> processed (MarrowfenTemplateAudioProcessor& processor, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> buffer (input);
    process (processor, buffer);
    return buffer;
}

class AudioPathTest : public ::testing::Test
{
protected:
    void SetUp() override { clearDraws(); }
    void TearDown() override { clearDraws(); }

    // A processor on a layout, prepared, with the settings applied and (optionally) reset.
    static std::unique_ptr<MarrowfenTemplateAudioProcessor> make (Layout layout, const Settings& settings,
                                                                   bool callReset = true, double rate = 48000.0,
                                                                   int block = 512)
    {
        auto processor = std::make_unique<MarrowfenTemplateAudioProcessor>();
        setLayout (*processor, layout);
        applySettings (*processor, settings);
        processor->prepareToPlay (rate, block);
        if (callReset)
            processor->reset();
        return processor;
    }

    // The short, exactly known slices: Size 30 (size 0) and Repeats 5 (repeats 0).
    static Settings shortSlices()
    {
        Settings s;
        s.size = 30.0f;
        s.repeats = 5.0f;
        return s;
    }
};
} // namespace

// Mix 0 is the dry input, bit for bit, whatever the engines do: after reset (a jump) and straight
// after construction (the smoothed Mix starts at 0 and already equals the target).
TEST_F (AudioPathTest, MixZeroIsTheDryInput)
{
    std::srand (1u);
    for (auto layout : { Layout::mono, Layout::monoToStereo, Layout::stereo })
        for (int stereo : { 0, 1 })
            for (int mode : { 0, 1 })
                for (bool callReset : { true, false })
                {
                    SCOPED_TRACE (testing::Message() << layoutName (layout) << " stereo " << stereo << " mode " << mode
                                                     << (callReset ? " reset" : " fresh"));
                    Settings s;
                    s.mix = 0.0f;
                    s.stereo = stereo;
                    s.mode = mode;
                    s.size = 30.0f;
                    auto processor = make (layout, s, callReset, 48000.0, 256);
                    const auto input = noise (channelsFor (layout), 256, 3);
                    for (int block = 0; block < 20; ++block)
                    {
                        const auto out = processed (*processor, input);
                        for (int i = 0; i < 256; ++i)
                        {
                            ASSERT_EQ (out.getSample (0, i), input.getSample (0, i));
                            if (layout != Layout::mono)
                            {
                                ASSERT_EQ (out.getSample (1, i), input.getSample (layout == Layout::stereo ? 1 : 0, i));
                            }
                        }
                    }
                }
}

// Gate with Probability 0 and Mix 100: silence, on every layout and Stereo choice, and the display
// shows the idle slice length.
TEST_F (AudioPathTest, GateWithProbabilityZeroIsSilent)
{
    std::srand (2u);
    for (auto layout : { Layout::mono, Layout::monoToStereo, Layout::stereo })
        for (int stereo : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << layoutName (layout) << " stereo " << stereo);
            Settings s;
            s.probability = 0.0f;
            s.stereo = stereo;
            auto processor = make (layout, s);
            const auto input = noise (channelsFor (layout), 512, 4);
            for (int block = 0; block < 100; ++block)
            {
                const auto out = processed (*processor, input);
                for (int c = 0; c < out.getNumChannels(); ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (out.getSample (c, i), 0.0f);
            }
            EXPECT_EQ (processor->displaySliceLengthLeft.load(), 0.5f);
            EXPECT_EQ (processor->displaySliceLengthRight.load(), 0.5f);
            EXPECT_EQ (processor->displayChannelCount.load(), channelsFor (layout));
        }
}

// Sum with Probability 0: the dry signal takes the silent engine's place. From a fresh start the
// gain flag was never up, so the output is the input exactly; after repeats, once the smoothed
// flag has fallen back (the current event must end first), it is the input exactly again.
TEST_F (AudioPathTest, SumWithProbabilityZeroIsTheDryInputOnceTheGainSettles)
{
    std::srand (3u);
    auto s = shortSlices();
    s.mode = 0;
    s.probability = 0.0f;
    auto processor = make (Layout::stereo, s);
    const auto input = noise (2, 480, 5);
    for (int block = 0; block < 10; ++block)
    {
        const auto out = processed (*processor, input);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (out.getSample (c, i), input.getSample (c, i));
    }

    // Repeats everywhere for a second: now the output is not the input.
    setParameter (*processor, kParameter_Probability, 100.0f);
    bool differed = false;
    for (int block = 0; block < 100; ++block)
    {
        const auto out = processed (*processor, input);
        differed = differed || out.getSample (0, 100) != input.getSample (0, 100);
    }
    EXPECT_TRUE (differed);

    // Events at Size 30 and Repeats 5 last at most 0.15 s; the 100 Hz smoothing then needs well
    // under 0.1 s to bring 1 - g to exactly 1.
    setParameter (*processor, kParameter_Probability, 0.0f);
    for (int block = 0; block < 25; ++block) // 0.25 s
        processed (*processor, input);
    for (int block = 0; block < 50; ++block)
    {
        const auto out = processed (*processor, input);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (out.getSample (c, i), input.getSample (c, i)) << "block " << block << " sample " << i;
    }
}

// Sum while a repeat starts: the wet path crossfades from the dry signal to the repeat through the
// two 100 Hz stages, sample for sample. Envelope 1 ms reaches the engine as 0.01 s, so the fades
// are half the 480-sample slice (at 0.001 s they would be 48 samples).
TEST_F (AudioPathTest, SumCrossfadesThroughTheTwoStageGainSmoother)
{
    auto s = shortSlices();
    s.mode = 0;
    s.envelope = 1.0f;
    auto processor = make (Layout::mono, s);
    queueDraws ({ 0, kHalf, 0 }); // 480-sample slice, three passes
    const auto input = constant (1, 1440, 1.0f);
    const auto out = processed (*processor, input);

    const float coef = gainCoefficient (48000.0f);
    float stage1 = 0.0f, stage2 = 0.0f;
    for (int i = 0; i < 1440; ++i)
    {
        stage1 += (1.0f - stage1) * coef;
        stage2 += (stage1 - stage2) * coef;
        // Recording pass reads position i + 1; the replays read position (i - 479) % 480. Input 1.
        const int k = i < 479 ? i + 1 : (i - 479) % 480;
        const float recorded = (k == 0) ? (i < 959 ? 0.0f : 1.0f) : 1.0f;
        const float wet = (1.0f - stage2) * 1.0f + fadeWindow (k, 240, 480) * recorded;
        ASSERT_EQ (out.getSample (0, i), wet) << "sample " << i;
    }
    EXPECT_EQ (processor->displayChannelCount.load(), 1);
    EXPECT_EQ (processor->displaySliceLengthLeft.load(), 0.01f);
}

// Link: one engine, one chain of events for both channels (three draws per event, not six), the
// right gain is the smoothed left gain, and both display values are that engine's slice. With the
// right input twice the left, Sum gives a right output exactly twice the left.
TEST_F (AudioPathTest, LinkRunsOneEngineForBothChannels)
{
    auto s = shortSlices();
    s.mode = 0;
    s.stereo = 1;
    auto processor = make (Layout::stereo, s);
    queueDraws ({ 0, kHalf, 0, 0, 0, 0 });
    const auto start = drawCount();

    juce::AudioBuffer<float> input (2, 1440);
    juce::FloatVectorOperations::fill (input.getWritePointer (0), 0.75f, 1440);
    juce::FloatVectorOperations::fill (input.getWritePointer (1), 1.5f, 1440);
    const auto out = processed (*processor, input);

    EXPECT_EQ (drawCount() - start, 3);
    for (int i = 0; i < 1440; ++i)
        ASSERT_EQ (out.getSample (1, i), 2.0f * out.getSample (0, i)) << "sample " << i;
    // The crossfade really is there: the first sample is mostly dry.
    EXPECT_GT (out.getSample (0, 0), 0.74f);
    EXPECT_EQ (processor->displaySliceLengthLeft.load(), 0.01f);
    EXPECT_EQ (processor->displaySliceLengthRight.load(), 0.01f);
    EXPECT_EQ (processor->displayChannelCount.load(), 2);
}

// A mono input on a stereo output, Separate: channel 1 arrives with junk and is cleared, the right
// engine cuts a copy of the left input, and each engine draws its own events, the left engine's
// block first. Display values come from their own engines.
TEST_F (AudioPathTest, MonoInputFeedsTwoSeparateEngines)
{
    auto processor = make (Layout::monoToStereo, shortSlices());
    queueDraws ({ 0, kHalf, 0,      // left: 480 samples, 240 fades, three passes
                  kMax, 0, 0 });    // right: 1439 samples, 719 fades, one pass
    const auto start = drawCount();

    juce::AudioBuffer<float> buffer (2, 1024);
    for (int i = 0; i < 1024; ++i)
    {
        buffer.setSample (0, i, 1.0f + static_cast<float> (i));
        buffer.setSample (1, i, 12345.0f);
    }
    process (*processor, buffer);

    EXPECT_EQ (drawCount() - start, 6);
    for (int i = 0; i < 479; ++i)
        ASSERT_EQ (buffer.getSample (0, i), fadeWindow (i + 1, 240, 480) * (1.0f + static_cast<float> (i))) << i;
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (buffer.getSample (1, i), fadeWindow (i + 1, 719, 1439) * (1.0f + static_cast<float> (i))) << i;
    EXPECT_EQ (processor->displaySliceLengthLeft.load(), 0.01f);
    EXPECT_EQ (processor->displaySliceLengthRight.load(), 0.029999679f);
    EXPECT_EQ (processor->displayChannelCount.load(), 2);
}

// One output channel: the display shows one row, the right slice length keeps what it showed
// before, and nothing but channel 0 is written.
TEST_F (AudioPathTest, OneOutputChannelRunsTheLeftEngineOnly)
{
    auto processor = make (Layout::stereo, shortSlices());
    queueDraws ({ 0, 0, 0, kMax, 0, 0 });
    auto stereoBlock = noise (2, 64, 8);
    process (*processor, stereoBlock);
    ASSERT_EQ (processor->displaySliceLengthRight.load(), 0.029999679f);

    processor->releaseResources();
    setLayout (*processor, Layout::mono);
    processor->prepareToPlay (48000.0, 64);
    processor->reset();

    queueDraws ({ 0, kHalf, 0 });
    const auto start = drawCount();
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 1.0f + static_cast<float> (i));
        buffer.setSample (1, i, -4.0f);
    }
    process (*processor, buffer);

    EXPECT_EQ (drawCount() - start, 3);
    EXPECT_EQ (processor->displayChannelCount.load(), 1);
    EXPECT_EQ (processor->displaySliceLengthLeft.load(), 0.01f);
    EXPECT_EQ (processor->displaySliceLengthRight.load(), 0.029999679f);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), fadeWindow (i + 1, 240, 480) * (1.0f + static_cast<float> (i)));
        ASSERT_EQ (buffer.getSample (1, i), -4.0f);
    }
}

// Size and Repeats reach the engine scaled to 0 ... 1: Size 600 with the largest first draw gives
// the longest slice, Repeats 50 with the largest second draw 50 passes.
TEST_F (AudioPathTest, SizeAndRepeatsReachTheEngineScaled)
{
    Settings s;
    s.size = 600.0f;
    s.repeats = 50.0f;
    s.stereo = 1;
    auto processor = make (Layout::stereo, s, true, 48000.0, 4096);
    ASSERT_EQ (rawParameter (*processor, kParameter_Size), 600.0f);
    ASSERT_EQ (rawParameter (*processor, kParameter_Repeats), 50.0f);

    queueDraws ({ kMax, kMax, 0 });
    const auto start = drawCount();
    const int eventLength = 28319 * 50;
    juce::AudioBuffer<float> buffer (2, 4096);
    int done = 0;
    while (done < eventLength)
    {
        const int n = std::min (4096, eventLength - done);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        process (*processor, buffer);
        done += n;
    }
    EXPECT_EQ (drawCount() - start, 3);
    EXPECT_EQ (processor->displaySliceLengthLeft.load(), 0.589999676f);

    buffer.setSize (2, 1, false, false, true);
    process (*processor, buffer);
    EXPECT_EQ (drawCount() - start, 6) << "the 50-pass event should end exactly here";
}

// After construction the smoothed Mix starts at 0 and glides toward the target at 4 Hz; reset
// makes the next block start at the exact target. Gate with Probability 0 makes the output
// (1 - mix) times the input, so the output shows the smoothed Mix itself.
TEST_F (AudioPathTest, MixGlidesFromZeroAfterConstructionAndJumpsAfterReset)
{
    Settings s;
    s.probability = 0.0f;
    s.mix = 100.0f;
    auto processor = make (Layout::mono, s, false, 48000.0, 512);
    const auto input = constant (1, 512, 1.0f);

    const float coef = mixCoefficient (48000.0);
    float value = 0.0f;
    for (int block = 0; block < 24; ++block)
    {
        const auto out = processed (*processor, input);
        for (int i = 0; i < 512; ++i)
        {
            value += (1.0f - value) * coef;
            ASSERT_EQ (out.getSample (0, i), 1.0f - value) << "block " << block << " sample " << i;
        }
    }
    // A quarter second (12288 samples): about e^(-2 pi) of the way left to go.
    EXPECT_NEAR (1.0f - value, std::exp (-2.0 * 3.14159265358979 * 12288.0 / 12000.0), 2.0e-4);

    processor->reset();
    setParameter (*processor, kParameter_Mix, 50.0f);
    processor->reset();
    const auto jumped = processed (*processor, input);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (jumped.getSample (0, i), 0.5f) << i;

    // A new preparation keeps the smoothed value: from 0.5 it glides on toward 0.
    setParameter (*processor, kParameter_Mix, 0.0f);
    processor->prepareToPlay (44100.0, 512);
    const auto gliding = processed (*processor, input);
    EXPECT_EQ (gliding.getSample (0, 0), 1.0f - (0.5f + (0.0f - 0.5f) * mixCoefficient (44100.0)));
}

// The Mix glide ends on its target: where float rounding would leave the one-pole stuck just short
// of it, Mix 100 with silent engines is exact silence and Mix 0 the exact dry signal, without a
// host reset.
TEST_F (AudioPathTest, MixGlideLandsExactlyOnItsTarget)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Settings s;
        s.probability = 0.0f;
        s.mix = 100.0f;
        auto processor = make (Layout::mono, s, false, rate, 512);
        const auto input = constant (1, 512, 1.0f);
        const int twoSeconds = static_cast<int> (2.0 * rate / 512.0);

        juce::AudioBuffer<float> out;
        for (int block = 0; block < twoSeconds; ++block)
            out = processed (*processor, input);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << i;

        setParameter (*processor, kParameter_Mix, 0.0f);
        for (int block = 0; block < twoSeconds; ++block)
            out = processed (*processor, input);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (0, i), 1.0f) << i;
    }
}

// A host that automates a parameter with a value that is not a number gets the parameter's
// default in the audio path, never an index outside the histories.
TEST_F (AudioPathTest, ValueThatIsNotANumberCountsAsTheDefault)
{
    const juce::StringArray ids { kParameter_Size, kParameter_Repeats, kParameter_Probability, kParameter_Direction,
                                  kParameter_Envelope, kParameter_Stereo, kParameter_Mode, kParameter_Mix };
    const auto input = noise (2, 512, 9);
    for (const auto& id : ids)
        for (auto layout : { Layout::mono, Layout::stereo })
        {
            SCOPED_TRACE (id + " " + layoutName (layout));
            const unsigned seed = 7u;
            std::srand (seed);
            auto reference = make (layout, Settings {});
            std::srand (seed);
            auto processor = make (layout, Settings {});
            auto* parameter = processor->getValueTreeState().getParameter (id);
            parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
            // JUCE's snapping already turns a stepped parameter's NaN into its top value; a
            // continuous one keeps it, and the audio path must then use the default.
            const float stored = rawParameter (*processor, id);
            const bool continuous = id == kParameter_Size || id == kParameter_Probability || id == kParameter_Envelope
                                    || id == kParameter_Mix;
            EXPECT_EQ (std::isnan (stored), continuous);
            if (! std::isnan (stored))
                setParameter (*reference, id, stored);

            juce::AudioBuffer<float> in (channelsFor (layout), 512);
            for (int c = 0; c < in.getNumChannels(); ++c)
                in.copyFrom (c, 0, input, c, 0, 512);
            for (int block = 0; block < 40; ++block)
            {
                std::srand (seed + (unsigned) block);
                const auto expected = processed (*reference, in);
                std::srand (seed + (unsigned) block);
                const auto out = processed (*processor, in);
                for (int c = 0; c < out.getNumChannels(); ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i)) << "block " << block;
            }
        }
}

// A Stereo change restarts both engines at the start of the next block, whatever the channel
// count: new events are drawn on its first sample and record from position 1.
TEST_F (AudioPathTest, StereoChangeRestartsTheEngines)
{
    for (auto layout : { Layout::stereo, Layout::mono })
        for (int from : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << layoutName (layout) << " from " << from);
            clearDraws();
            Settings s;
            s.size = 600.0f;
            s.repeats = 50.0f;
            s.stereo = from;
            auto processor = make (layout, s, true, 48000.0, 256);
            queueDraws ({ kMax, kMax, 0, kMax, kMax, 0 }); // events of many seconds
            auto first = noise (channelsFor (layout), 256, 9);
            process (*processor, first);
            clearDraws();

            // Same Stereo: the long events go on, no draws.
            auto start = drawCount();
            auto more = noise (channelsFor (layout), 256, 10);
            process (*processor, more);
            EXPECT_EQ (drawCount(), start);

            const int to = 1 - from;
            setParameter (*processor, kParameter_Size, 30.0f);
            setParameter (*processor, kParameter_Repeats, 5.0f);
            setParameter (*processor, kParameter_Stereo, static_cast<float> (to));
            const bool twoEngines = layout == Layout::stereo && to == 0;
            if (twoEngines)
                queueDraws ({ 0, kHalf, 0, 0, kHalf, 0 });
            else
                queueDraws ({ 0, kHalf, 0 });
            start = drawCount();
            juce::AudioBuffer<float> input (channelsFor (layout), 256);
            for (int c = 0; c < input.getNumChannels(); ++c)
                for (int i = 0; i < 256; ++i)
                    input.setSample (c, i, static_cast<float> (c + 1) * (1.0f + static_cast<float> (i)));
            const auto out = processed (*processor, input);

            EXPECT_EQ (drawCount() - start, twoEngines ? 6 : 3);
            for (int c = 0; c < input.getNumChannels(); ++c)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (out.getSample (c, i), fadeWindow (i + 1, 240, 480) * input.getSample (c, i))
                        << "channel " << c << " sample " << i;
        }
}

// A block of 0 samples changes no audio and draws nothing, but still stores the display values.
TEST_F (AudioPathTest, EmptyBlockStoresTheDisplayValues)
{
    auto s = shortSlices();
    s.stereo = 1;
    auto processor = make (Layout::stereo, s);
    queueDraws ({ 0, kHalf, 0 });
    auto block = noise (2, 100, 11);
    process (*processor, block);
    ASSERT_EQ (processor->displaySliceLengthRight.load(), 0.01f); // Link: the left engine's slice

    // Back to Separate: the right display now comes from the right engine, which never ran.
    setParameter (*processor, kParameter_Stereo, 0.0f);
    const auto start = drawCount();
    juce::AudioBuffer<float> empty (2, 0);
    process (*processor, empty);
    EXPECT_EQ (drawCount(), start);
    EXPECT_EQ (processor->displayChannelCount.load(), 2);
    EXPECT_EQ (processor->displaySliceLengthLeft.load(), 0.01f);
    EXPECT_EQ (processor->displaySliceLengthRight.load(), 0.0f);

    MarrowfenTemplateAudioProcessor fresh;
    fresh.prepareToPlay (48000.0, 64);
    process (fresh, empty);
    EXPECT_EQ (fresh.displayChannelCount.load(), 2);
}

// A host block longer than the prepared size is processed in pieces of the prepared size: the
// result is exactly what the host would get by handing over those pieces as blocks of their own.
// With one engine (mono output or Link) that is also what one block prepared for the whole length
// gives; two Separate engines draw piece by piece, left then right, so there the events differ.
TEST_F (AudioPathTest, LongHostBlockIsProcessedInPreparedPieces)
{
    for (auto layout : { Layout::mono, Layout::monoToStereo, Layout::stereo })
        for (int stereo : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << layoutName (layout) << " stereo " << stereo);
            auto s = shortSlices();
            s.stereo = stereo;
            s.mode = 0;
            s.probability = 70.0f;
            auto small = make (layout, s, false, 48000.0, 64);
            auto pieces = make (layout, s, false, 48000.0, 64);
            auto large = make (layout, s, false, 48000.0, 4096);
            const int channels = channelsFor (layout);
            const auto input = noise (channels, 4000, 12);

            std::srand (77u);
            const auto fromSmall = processed (*small, input);

            std::srand (77u);
            juce::AudioBuffer<float> fromPieces (input);
            for (int done = 0; done < 4000; done += 64)
            {
                const int n = std::min (64, 4000 - done);
                juce::AudioBuffer<float> piece (channels, n);
                for (int c = 0; c < channels; ++c)
                    piece.copyFrom (c, 0, fromPieces, c, done, n);
                process (*pieces, piece);
                for (int c = 0; c < channels; ++c)
                    fromPieces.copyFrom (c, done, piece, c, 0, n);
            }

            std::srand (77u);
            const auto fromLarge = processed (*large, input);

            const bool oneEngine = layout == Layout::mono || stereo == 1;
            bool sameAsLarge = true;
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 4000; ++i)
                {
                    ASSERT_EQ (fromSmall.getSample (c, i), fromPieces.getSample (c, i)) << "channel " << c << " sample " << i;
                    sameAsLarge = sameAsLarge && fromSmall.getSample (c, i) == fromLarge.getSample (c, i);
                }
            EXPECT_EQ (sameAsLarge, oneEngine);
            EXPECT_EQ (small->displaySliceLengthLeft.load(), pieces->displaySliceLengthLeft.load());
            EXPECT_EQ (small->displaySliceLengthRight.load(), pieces->displaySliceLengthRight.load());
        }
}

// Before the first prepareToPlay there are no work arrays: the host gets its dry signal back (a
// mono input on both outputs) and nothing else happens.
TEST_F (AudioPathTest, ProcessingBeforePreparationGivesTheDrySignal)
{
    for (auto layout : { Layout::mono, Layout::monoToStereo, Layout::stereo })
    {
        SCOPED_TRACE (layoutName (layout));
        MarrowfenTemplateAudioProcessor processor;
        setLayout (processor, layout);
        const auto input = noise (2, 300, 13);
        const auto start = drawCount();
        const auto out = processed (processor, input);
        EXPECT_EQ (drawCount(), start);
        for (int i = 0; i < 300; ++i)
        {
            ASSERT_EQ (out.getSample (0, i), input.getSample (0, i));
            const float right = layout == Layout::monoToStereo ? input.getSample (0, i) : input.getSample (1, i);
            ASSERT_EQ (out.getSample (1, i), right);
        }
        EXPECT_EQ (processor.displayChannelCount.load(), 0);
    }
}

// A rate no engine can run at (not a number, not positive, infinite, or beyond any host's) is
// no preparation: the host gets its dry signal back, finite, whatever Mix and Mode say. The rate
// never reaches the smoothers, so the next usable preparation (48 kHz) processes exactly as a
// processor that only ever saw that one.
TEST_F (AudioPathTest, UnusableSampleRateGivesTheDrySignal)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double rate : { nan, 0.0, -48000.0, inf, -inf, 0.5, 1.0e12 })
        for (auto layout : { Layout::mono, Layout::monoToStereo, Layout::stereo })
        {
            SCOPED_TRACE (juce::String (rate) + " " + layoutName (layout));
            Settings sum;
            sum.mode = 0; // Sum reads the smoothed gain flags, Gate only the smoothed Mix
            auto processor = make (layout, sum, false, rate);
            const auto input = noise (2, 512, 15);
            for (int block = 0; block < 4; ++block)
            {
                const auto out = processed (*processor, input);
                for (int c = 0; c < channelsFor (layout); ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (out.getSample (c, i), input.getSample (layout == Layout::monoToStereo ? 0 : c, i))
                            << "block " << block << ", channel " << c << ", sample " << i;
            }

            auto reference = make (layout, sum, false);
            processor->prepareToPlay (48000.0, 512);
            std::srand (3);
            const auto expected = processed (*reference, input);
            std::srand (3);
            const auto out = processed (*processor, input);
            for (int c = 0; c < channelsFor (layout); ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
        }
}

// Out of memory in prepareToPlay. Without its work arrays (the first five allocations) the
// processor passes the dry signal; with them (failFrom 5) it works. The engines map their
// histories outside the heap, and their failure is the engine tests' (RepeaterTest). The next
// successful preparation brings the effect back.
TEST_F (AudioPathTest, PreparationOutOfMemoryIsHarmless)
{
    for (int failFrom : { 0, 2, 4, 5 })
    {
        SCOPED_TRACE (failFrom);
        const bool withoutArrays = failFrom < 5;
        Settings s;
        s.probability = 0.0f; // Gate: silent once working
        MarrowfenTemplateAudioProcessor processor;
        applySettings (processor, s);
        {
            AllocationWindow refuse (failFrom);
            processor.prepareToPlay (48000.0, 256);
        }
        processor.reset();
        const auto input = noise (2, 256, 14);
        const auto out = processed (processor, input);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (out.getSample (c, i), withoutArrays ? input.getSample (c, i) : 0.0f);

        processor.prepareToPlay (48000.0, 256);
        processor.reset();
        const auto silent = processed (processor, input);
        EXPECT_EQ (silent.getMagnitude (0, 256), 0.0f);
    }
}
