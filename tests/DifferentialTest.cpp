// The processor's audio path against the plain reference copy (ReferenceAudio.h), bit for bit, over
// long random runs: parameters changing at every block, every layout, Direction, Mode and Stereo,
// 0-sample, odd-length and over-long blocks, host resets and new preparations, and input holding
// NaN, infinities, negative and subnormal values.

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "ParameterIds.h"
#include "ReferenceAudio.h"

#include <cmath>
#include <cstdlib>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

using namespace marrowfen::test;
using namespace marrowfen;

namespace
{
const juce::String kIds[8] = { kParameter_Size, kParameter_Repeats, kParameter_Probability, kParameter_Direction,
                               kParameter_Envelope, kParameter_Stereo, kParameter_Mode, kParameter_Mix };

// One step of a run, drawn up front so that the processor and the reference see the same script
// while each draws its own events from the same seed of rand.
struct Step
{
    enum Kind { block, reset, prepare } kind = block;
    int samples = 0;                // block: its length; prepare: the new largest block
    float normalised[8];            // block: the parameter values the host sets before it (NaN allowed)
    std::vector<float> input;       // block: channel after channel
};

std::vector<Step> makeScript (int64_t seed, int channels, int maxBlock, int totalSamples, bool hostile)
{
    juce::Random random (seed);
    std::vector<Step> script;
    int produced = 0;
    float normalised[8];
    for (auto& value : normalised)
        value = random.nextFloat();
    while (produced < totalSamples)
    {
        Step step;
        const int roll = random.nextInt (100);
        if (roll < 3)
        {
            step.kind = Step::reset;
        }
        else if (roll < 4)
        {
            step.kind = Step::prepare;
            step.samples = 1 + random.nextInt (maxBlock);
        }
        else
        {
            // Most blocks change a few parameters; some change all, some none. Stereo flips now
            // and then (a restart), the choices are stepped, NaN comes from a careless host.
            const int changes = random.nextInt (4) == 0 ? 8 : random.nextInt (3);
            for (int c = 0; c < changes; ++c)
            {
                const int index = random.nextInt (8);
                if (index == 5 && random.nextInt (4) != 0)
                    continue; // keep restarts to about one block in twenty
                const int edge = random.nextInt (10);
                normalised[index] = edge == 0 ? 0.0f : edge == 1 ? 1.0f : random.nextFloat();
                if (hostile && random.nextInt (60) == 0)
                    normalised[index] = std::numeric_limits<float>::quiet_NaN();
            }
            std::copy (normalised, normalised + 8, step.normalised);

            const int shape = random.nextInt (20);
            step.samples = shape == 0 ? 0 : shape == 1 ? maxBlock + 1 + random.nextInt (2 * maxBlock)
                                          : shape < 5 ? maxBlock : 1 + random.nextInt (maxBlock);
            step.input.resize ((size_t) (step.samples * channels));
            for (auto& x : step.input)
                x = hostile ? reference::hostileSample (random, 40) : random.nextFloat() * 2.0f - 1.0f;
            produced += step.samples;
        }
        script.push_back (std::move (step));
    }
    return script;
}

struct BlockResult
{
    std::vector<float> output;
    int32_t channelCount;
    float sliceLeft, sliceRight;
};

struct Case
{
    Layout layout;
    double rate;
    int maxBlock;
    int seconds10; // length of the run in tenths of a second
    bool hostile;
};

void PrintTo (const Case& c, std::ostream* out)
{
    *out << layoutName (c.layout) << " at " << c.rate << " Hz, blocks up to " << c.maxBlock << (c.hostile ? ", hostile" : "");
}

class DifferentialTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { clearDraws(); }
};

TEST_P (DifferentialTest, ProcessorMatchesTheReferenceBitForBit)
{
    const Case c = GetParam();
    const int ins = c.layout == Layout::stereo ? 2 : 1;
    const int outs = c.layout == Layout::mono ? 1 : 2;
    const int channels = std::max (ins, outs);
    const auto seed = static_cast<int64_t> (c.rate) * 31 + c.maxBlock * 7 + static_cast<int> (c.layout) + (c.hostile ? 5 : 0);
    const auto script = makeScript (seed, channels, c.maxBlock, static_cast<int> (c.rate * c.seconds10 / 10.0), c.hostile);

    // The product, with the host setting each parameter through its normalised value.
    MarrowfenTemplateAudioProcessor processor;
    setLayout (processor, c.layout);
    float defaults[8];
    for (int i = 0; i < 8; ++i)
    {
        const auto* parameter = processor.getParameters()[i];
        auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        ASSERT_EQ (ranged->getParameterID(), kIds[i]);
        defaults[i] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    }

    std::vector<BlockResult> expected, actual;
    std::vector<std::array<float, 8>> rawPerBlock;

    std::srand (static_cast<unsigned> (seed));
    processor.prepareToPlay (c.rate, c.maxBlock);
    for (const auto& step : script)
    {
        if (step.kind == Step::reset)
            processor.reset();
        else if (step.kind == Step::prepare)
            processor.prepareToPlay (c.rate, step.samples);
        else
        {
            std::array<float, 8> raw {};
            for (int i = 0; i < 8; ++i)
            {
                processor.getParameters()[i]->setValueNotifyingHost (step.normalised[i]);
                raw[(size_t) i] = rawParameter (processor, kIds[i]);
            }
            rawPerBlock.push_back (raw);
            juce::AudioBuffer<float> buffer (channels, step.samples);
            for (int ch = 0; ch < channels; ++ch)
                if (step.samples > 0)
                    std::memcpy (buffer.getWritePointer (ch), step.input.data() + ch * step.samples, sizeof (float) * (size_t) step.samples);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            BlockResult result;
            for (int ch = 0; ch < channels; ++ch)
                result.output.insert (result.output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + step.samples);
            result.channelCount = processor.displayChannelCount.load();
            result.sliceLeft = processor.displaySliceLengthLeft.load();
            result.sliceRight = processor.displaySliceLengthRight.load();
            actual.push_back (std::move (result));
        }
    }

    // The reference, from the same seed and the same raw values.
    reference::AudioPath path (defaults);
    std::srand (static_cast<unsigned> (seed));
    path.prepare (c.rate, c.maxBlock);
    size_t blockIndex = 0;
    for (const auto& step : script)
    {
        if (step.kind == Step::reset)
            path.reset();
        else if (step.kind == Step::prepare)
            path.prepare (c.rate, step.samples);
        else
        {
            std::vector<float> data (step.input);
            float* ch0 = data.data();
            float* ch1 = channels > 1 ? data.data() + step.samples : nullptr;
            float raw[8];
            std::copy (rawPerBlock[blockIndex].begin(), rawPerBlock[blockIndex].end(), raw);
            path.process (ch0, ch1, ins, outs, step.samples, raw);
            expected.push_back ({ data, path.displayChannelCount, path.displaySliceLengthLeft, path.displaySliceLengthRight });
            ++blockIndex;
        }
    }

    ASSERT_EQ (actual.size(), expected.size());
    int64_t sampleIndex = 0;
    for (size_t b = 0; b < actual.size(); ++b)
    {
        const auto& a = actual[b];
        const auto& e = expected[b];
        ASSERT_EQ (a.output.size(), e.output.size());
        for (size_t i = 0; i < a.output.size(); ++i)
            ASSERT_TRUE (reference::sameSample (a.output[i], e.output[i])) << "block " << b << ", value " << i << " (" << a.output[i] << " against "
                                     << e.output[i] << "), " << sampleIndex << " samples into the run";
        sampleIndex += (int64_t) a.output.size() / channels;
        ASSERT_EQ (a.channelCount, e.channelCount) << "block " << b;
        ASSERT_TRUE (reference::sameSample (a.sliceLeft, e.sliceLeft)) << "block " << b;
        ASSERT_TRUE (reference::sameSample (a.sliceRight, e.sliceRight)) << "block " << b;
    }
}

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    const auto& c = info.param;
    return std::string (layoutName (c.layout)) + "_" + std::to_string (static_cast<int> (c.rate)) + "Hz_block"
           + std::to_string (c.maxBlock) + (c.hostile ? "_hostile" : "");
}

// Low rates make fades of zero samples and slices of a handful; the common rates run long enough
// for many events, restarts and Stereo changes; 192 kHz holds the longest histories.
INSTANTIATE_TEST_SUITE_P (
    Runs, DifferentialTest,
    ::testing::Values (Case { Layout::stereo, 48000.0, 64, 100, false },
                       Case { Layout::stereo, 44100.0, 511, 100, true },
                       Case { Layout::monoToStereo, 48000.0, 257, 60, true },
                       Case { Layout::mono, 48000.0, 128, 60, true },
                       Case { Layout::stereo, 192000.0, 1024, 30, true },
                       Case { Layout::stereo, 60.0, 7, 6000, true },
                       Case { Layout::mono, 150.0, 3, 3000, true },
                       Case { Layout::monoToStereo, 1000.0, 33, 600, true }),
    caseName);
} // namespace
