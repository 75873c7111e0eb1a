// The engine against the plain reference copy (ReferenceAudio.h), bit for bit, over long random
// runs: restarts in the middle of events, new preparations, 0-sample and odd-length blocks, every
// Direction, controls at their extremes, input holding NaN, infinities, negative and subnormal
// values (so that stale history cells hold them), and rates at which a fade is zero samples long.

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "ReferenceAudio.h"
#include "Repeater.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

using namespace marrowfen::test;

namespace
{
struct Step
{
    enum Kind { block, reset, prepare } kind = block;
    float rate = 0.0f;        // prepare
    bool stereo = false;      // block: a linked pair or one channel
    int samples = 0;          // block
    float size = 0.0f, envelope = 0.0f, repeats = 0.0f, probability = 0.0f;
    int32_t direction = 0;
    std::vector<float> inL, inR;
};

struct Case
{
    const char* name;
    std::vector<float> rates; // each preparation picks one
    int maxBlock;
    int totalSamples;
    bool stereoAtAnyBlock;    // the processor changes channel use only at a restart; the engine must not care
};

void PrintTo (const Case& c, std::ostream* out) { *out << c.name; }

// A control at either end of its range now and then, otherwise anywhere inside.
float control (juce::Random& random, float low, float high)
{
    const int roll = random.nextInt (6);
    return roll == 0 ? low : roll == 1 ? high : low + (high - low) * random.nextFloat();
}

std::vector<Step> makeScript (const Case& c, int64_t seed)
{
    juce::Random random (seed);
    std::vector<Step> script;
    bool stereo = random.nextBool();
    Step step;
    int produced = 0;
    auto prepare = [&]
    {
        Step p;
        p.kind = Step::prepare;
        p.rate = c.rates[(size_t) random.nextInt ((int) c.rates.size())];
        script.push_back (p);
        stereo = random.nextBool();
    };
    prepare();
    while (produced < c.totalSamples)
    {
        const int roll = random.nextInt (100);
        if (roll < 6)
        {
            Step r;
            r.kind = Step::reset;
            script.push_back (std::move (r));
            if (random.nextBool())
                stereo = ! stereo; // a Stereo change restarts the engines and swaps the left one's channel use
            continue;
        }
        if (roll < 7)
        {
            prepare();
            continue;
        }

        // The controls change now and then, mostly in the processor's ranges; an unknown
        // Direction replays forward. Between changes the blocks keep them, so events run long.
        if (random.nextInt (8) == 0 || script.size() == 1)
        {
            step.size = control (random, 0.0f, 1.0f);
            step.envelope = random.nextInt (8) == 0 ? 0.0f : control (random, 0.01f, 3.0f);
            step.repeats = control (random, 0.0f, 1.0f);
            step.probability = random.nextInt (3) == 0 ? (float) random.nextInt (2) : random.nextFloat();
            step.direction = random.nextInt (10) == 0 ? 7 : random.nextInt (3);
        }
        if (c.stereoAtAnyBlock && random.nextInt (10) == 0)
            stereo = ! stereo;

        const int shape = random.nextInt (12);
        Step b = step;
        b.kind = Step::block;
        b.stereo = stereo;
        b.samples = shape == 0 ? 0 : shape < 4 ? c.maxBlock : 1 + random.nextInt (c.maxBlock);
        b.inL.resize ((size_t) b.samples);
        for (auto& x : b.inL)
            x = reference::hostileSample (random, 24);
        if (stereo)
        {
            b.inR.resize ((size_t) b.samples);
            for (auto& x : b.inR)
                x = reference::hostileSample (random, 24);
        }
        produced += b.samples;
        script.push_back (std::move (b));
    }
    return script;
}

constexpr float kUntouched = -12345.0f; // what an output the engine must not write keeps

struct BlockResult
{
    std::vector<float> left, right, gain;
    std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, float, float, int32_t, float> fields;
};

template <typename Engine>
std::vector<BlockResult> runScript (Engine& engine, const std::vector<Step>& script, unsigned seed)
{
    juce::ScopedNoDenormals noDenormals; // as the processor runs it
    std::srand (seed);
    std::vector<BlockResult> results;
    for (const auto& step : script)
    {
        if (step.kind == Step::prepare)
            engine.prepare (step.rate);
        else if (step.kind == Step::reset)
            engine.reset();
        else
        {
            const auto n = (size_t) step.samples;
            BlockResult r { std::vector<float> (n + 1, kUntouched), std::vector<float> (n + 1, kUntouched),
                            std::vector<float> (n + 1, kUntouched), {} };
            engine.processBlock (step.inL.data(), step.stereo ? step.inR.data() : nullptr, step.size, step.envelope,
                                 step.repeats, step.direction, step.probability, r.left.data(),
                                 step.stereo ? r.right.data() : nullptr, r.gain.data(), step.samples);
            r.fields = std::make_tuple (engine.bufferSize, engine.sampleRate, engine.pos, engine.sliceLen, engine.repeatIndex,
                                        engine.numRepeats, engine.repeatsDrawn, engine.sliceSeconds, engine.gain,
                                        engine.fadeLen, engine.fadeStep);
            results.push_back (std::move (r));
        }
    }
    return results;
}

class RepeaterDifferentialTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { clearDraws(); }
};

TEST_P (RepeaterDifferentialTest, EngineMatchesTheReferenceBitForBit)
{
    const Case& c = GetParam();
    const auto seed = static_cast<unsigned> (c.totalSamples * 13 + c.maxBlock * 7 + (c.stereoAtAnyBlock ? 1 : 0));
    const auto script = makeScript (c, seed);

    Repeater engine;
    const auto actual = runScript (engine, script, seed);
    marrowfen::test::reference::Repeater reference;
    const auto expected = runScript (reference, script, seed);

    ASSERT_EQ (actual.size(), expected.size());
    size_t b = 0;
    for (const auto& step : script)
    {
        if (step.kind != Step::block)
            continue;
        const auto& a = actual[b];
        const auto& e = expected[b];
        for (size_t i = 0; i < a.left.size(); ++i)
        {
            ASSERT_TRUE (reference::sameSample (a.left[i], e.left[i])) << "block " << b << " left " << i << ": " << a.left[i] << " against " << e.left[i];
            ASSERT_TRUE (reference::sameSample (a.right[i], e.right[i])) << "block " << b << " right " << i << ": " << a.right[i] << " against " << e.right[i];
            ASSERT_TRUE (reference::sameSample (a.gain[i], e.gain[i])) << "block " << b << " gain " << i;
        }
        ASSERT_EQ (a.left.back(), kUntouched) << "block " << b << ": wrote past its end";
        if (! step.stereo)
        {
            ASSERT_EQ (a.right.front(), kUntouched) << "block " << b << ": a mono block wrote the right output";
        }
        // The slice seconds as bits, and the state that decides the next events.
        ASSERT_TRUE (reference::sameSample (std::get<7> (a.fields), std::get<7> (e.fields))) << "block " << b;
        ASSERT_TRUE (a.fields == e.fields) << "block " << b;
        ++b;
    }
}

std::string caseName (const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// The low rates give slices of a few samples (or none) and fades of zero samples, at full weight
// where the common rates have weight 0; the common rates run long events with restarts inside
// them; 192 kHz has the longest histories.
INSTANTIATE_TEST_SUITE_P (
    Runs, RepeaterDifferentialTest,
    ::testing::Values (Case { "common_rates", { 44100.0f, 48000.0f, 96000.0f }, 512, 3000000, false },
                       Case { "common_rates_odd_blocks", { 44100.0f, 48000.0f }, 67, 1000000, false },
                       Case { "high_rate", { 192000.0f, 176400.0f }, 1024, 2000000, false },
                       Case { "zero_length_fades", { 50.0f, 60.0f, 100.0f, 150.0f, 300.0f }, 9, 400000, false },
                       Case { "low_and_common_rates", { 1.0f, 50.0f, 300.0f, 1000.0f, 48000.0f }, 33, 1000000, false },
                       Case { "channel_use_at_any_block", { 60.0f, 300.0f, 48000.0f }, 129, 1000000, true }),
    caseName);
} // namespace
