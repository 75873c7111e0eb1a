// The repeat engine, sample by sample, with exact draws queued in front of the generator.

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "Repeater.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace marrowfen::test;

namespace
{
constexpr int kMax = RAND_MAX;
constexpr int kHalf = RAND_MAX / 2;           // draws exactly 0.5
constexpr int kJustBelowOne = 2147483520;    // the largest draw below 1 on this platform
constexpr int kRoundsToOne = 2147483584;     // not RAND_MAX, yet the draw is exactly 1

// Distinct, exactly representable input samples.
std::vector<float> ramp (int n, float start = 1.0f)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = start + static_cast<float> (i);
    return x;
}

struct Controls
{
    float size = 0.0f, envelope = 0.05f, repeats = 0.0f;
    int direction = 0;
    float probability = 1.0f;
};

struct Output
{
    std::vector<float> left, right, gain;
};

Output run (Repeater& engine, const std::vector<float>& inL, const std::vector<float>* inR, const Controls& c)
{
    const int n = static_cast<int> (inL.size());
    Output out { std::vector<float> (inL.size(), -99.0f), std::vector<float> (inL.size(), -99.0f),
                 std::vector<float> (inL.size(), -99.0f) };
    engine.processBlock (inL.data(), inR != nullptr ? inR->data() : nullptr, c.size, c.envelope, c.repeats,
                         c.direction, c.probability, out.left.data(), inR != nullptr ? out.right.data() : nullptr,
                         out.gain.data(), n);
    return out;
}

// While it lives, mapping more than `room` bytes beyond what the process has mapped now fails,
// as it does when the system is out of memory.
class AddressSpaceCap
{
public:
    explicit AddressSpaceCap (size_t room)
    {
        getrlimit (RLIMIT_AS, &saved);
        rlimit cap = saved;
        cap.rlim_cur = std::min<rlim_t> (saved.rlim_cur, mappedNow() + room);
        setrlimit (RLIMIT_AS, &cap);
    }
    ~AddressSpaceCap() { setrlimit (RLIMIT_AS, &saved); }
    AddressSpaceCap (const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator= (const AddressSpaceCap&) = delete;

private:
    static size_t mappedNow()
    {
        size_t pages = 0;
        if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%zu", &pages) != 1)
                pages = 0;
            std::fclose (statm);
        }
        return pages * static_cast<size_t> (sysconf (_SC_PAGESIZE));
    }

    rlimit saved {};
};

// The pages of a history that the system holds in memory: all, or those wholly above the cells
// before `fromCell`.
size_t residentPages (const Repeater& engine, const float* history, int32_t fromCell = 0)
{
    const auto page = static_cast<size_t> (sysconf (_SC_PAGESIZE));
    const size_t pages = (static_cast<size_t> (engine.bufferSize) * sizeof (float) + page - 1) / page;
    std::vector<unsigned char> resident (pages);
    if (mincore (const_cast<float*> (history), pages * page, resident.data()) != 0)
        return pages;
    size_t count = 0;
    for (size_t p = (static_cast<size_t> (fromCell) * sizeof (float) + page - 1) / page; p < pages; ++p)
        count += resident[p] & 1u;
    return count;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Every field of the engine except the histories.
auto fieldsOf (const Repeater& e)
{
    return std::make_tuple (e.bufL, e.bufR, e.bufferSize, e.sampleRate, e.pos, e.sliceLen, e.repeatIndex, e.numRepeats,
                            e.sliceSeconds, e.repeatsDrawn, e.direction, e.gain, e.fadeLen, e.fadeStep);
}

class RepeaterTest : public ::testing::Test
{
protected:
    void SetUp() override { clearDraws(); }
    void TearDown() override { clearDraws(); }

    Repeater engine;
};
} // namespace

// One event of three passes at 48 kHz: size 0 and a zero first draw give a 480-sample pass, the
// default Envelope gives 240-sample fades (half the pass), a half second draw gives 3 passes.
// The recording pass stores the event's first sample at position 1 and outputs it through the
// window; each replay reads the history in its direction; the last sample records position 0.
TEST_F (RepeaterTest, OneEventRecordsThenReplaysInEachDirection)
{
    struct Case { int direction; const char* name; };
    for (auto [direction, name] : { Case { 0, "forward" }, Case { 1, "reverse" }, Case { 2, "alternate" }, Case { 7, "unknown" } })
    {
        SCOPED_TRACE (name);
        engine.prepare (48000.0f);
        queueDraws ({ 0, kHalf, 0 });
        const auto start = drawCount();
        const auto x = ramp (1440);
        Controls controls;
        controls.direction = direction;
        const auto out = run (engine, x, nullptr, controls);

        ASSERT_EQ (drawCount() - start, 3);
        EXPECT_EQ (engine.sliceLen, 480);
        EXPECT_EQ (engine.fadeLen, 240);
        EXPECT_EQ (engine.numRepeats, 3);
        EXPECT_EQ (engine.sliceSeconds, 0.01f);

        // Recording pass: positions 1 ... 479, the live input under the window.
        EXPECT_EQ (out.left[0], x[0] / 240.0f);
        for (int j = 0; j < 479; ++j)
            ASSERT_EQ (out.left[(size_t) j], fadeWindow (j + 1, 240, 480) * x[(size_t) j]) << "sample " << j;

        // What the history holds at each index during the replays: position 0 still holds the
        // cleared value, position 480 (read by a reverse pass first) was never written.
        auto recorded = [&x] (int k) { return k == 0 || k == 480 ? 0.0f : x[(size_t) k - 1]; };

        for (int pass = 1; pass <= 2; ++pass)
            for (int q = 0; q < 480; ++q)
            {
                const bool reversed = direction == 1 || (direction == 2 && pass % 2 == 1);
                const int k = reversed ? 480 - q : q;
                const int j = 479 + (pass - 1) * 480 + q;
                ASSERT_EQ (out.left[(size_t) j], fadeWindow (k, 240, 480) * recorded (k))
                    << "pass " << pass << " position " << q;
            }

        // The fades meet in the middle: full weight only at 240, linear on both sides.
        const int middle = 479 + 240;
        if (direction == 0)
        {
            EXPECT_EQ (out.left[middle], x[239]);
            EXPECT_EQ (out.left[middle - 1], fadeWindow (239, 240, 480) * x[238]);
            EXPECT_EQ (out.left[middle + 1], fadeWindow (241, 240, 480) * x[240]);
            EXPECT_FLOAT_EQ (fadeWindow (241, 240, 480), 239.0f / 240.0f);
        }

        // The last sample of the event records position 0 with weight 0.
        EXPECT_EQ (out.left[1439], 0.0f);
        EXPECT_EQ (engine.bufL[0], x[1439]);
        EXPECT_EQ (engine.pos, 0);
        EXPECT_EQ (engine.repeatIndex, 0);

        for (float g : out.gain)
            ASSERT_EQ (g, 1.0f);
    }
}

// The event after the first one starts on the very next sample and, again, records at position 1;
// position 0 then holds the previous event's last input, so a forward replay reads it (weight 0).
TEST_F (RepeaterTest, NextEventStartsRightAfterTheLastPass)
{
    engine.prepare (48000.0f);
    queueDraws ({ 0, 0, 0,    // 480 samples, one pass
                  0, kHalf, 0 }); // 480 samples, three passes
    const auto start = drawCount();
    const auto x = ramp (480 + 1440);
    const auto out = run (engine, x, nullptr, {});

    EXPECT_EQ (drawCount() - start, 6);
    EXPECT_EQ (engine.bufL[0], x[479 + 1440]);
    EXPECT_EQ (out.left[480], fadeWindow (1, 240, 480) * x[480]); // second event, position 1
    EXPECT_EQ (out.left[479], 0.0f);                              // first event's last sample, position 0
    // First replay of the second event: position 0 holds the first event's last input (weight 0),
    // position 1 the second event's first sample.
    EXPECT_EQ (out.left[480 + 479], 0.0f);
    EXPECT_EQ (out.left[480 + 479 + 1], fadeWindow (1, 240, 480) * x[480]);
}

// Slice length, pass count and event length at the ends of their ranges. Event lengths are
// measured, not read: the next event's draws happen exactly at the sample after the last one.
TEST_F (RepeaterTest, DrawBoundsGiveExactSliceAndEventLengths)
{
    struct Case
    {
        const char* name;
        float rate, size, repeats;
        int r1, r2, r3;
        float probability;
        float sliceSeconds;
        int sliceLen, repeatsDrawn, numRepeats, fadeLen, eventLength;
        float gain;
    };
    const Case cases[] = {
        { "size 0, r1 0, repeats 0, r2 0", 48000, 0, 0, 0, 0, 0, 1, 0.01f, 480, 1, 1, 240, 480, 1 },
        // 0.041666 (not 1/24) and truncation: 1439, not 1440.
        { "size 0, r1 1, repeats 0, r2 1", 48000, 0, 0, kMax, kMax, 0, 1, 0.029999679f, 1439, 5, 5, 719, 7195, 1 },
        { "size 1, r1 0, repeats 1, r2 0", 48000, 1, 1, 0, 0, 0, 1, 0.0899999961f, 4320, 6, 6, 2160, 25920, 1 },
        { "size 1, r1 1, repeats 1, r2 1", 48000, 1, 1, kMax, kMax, 0, 1, 0.589999676f, 28319, 50, 50, 2400, 1415950, 1 },
        { "silent event lasts as long as its repeats", 48000, 1, 1, kMax, kMax, 0, 0, 0.5f, 1415999, 50, 1, 2400, 1415999, 0 },
        { "repeats 0, r2 below 0.25: one pass", 48000, 0, 0, 0, (int) (0.24 * kMax), 0, 1, 0.01f, 480, 1, 1, 240, 480, 1 },
        { "probability 1, r3 just below 1 repeats", 48000, 0, 0, 0, kHalf, kJustBelowOne, 1, 0.01f, 480, 3, 3, 240, 1440, 1 },
        { "probability 1, r3 exactly 1 is silent", 48000, 0, 0, 0, kHalf, kMax, 1, 0.5f, 1440, 3, 1, 240, 1440, 0 },
        { "probability 1, r3 rounds to 1 is silent", 48000, 0, 0, 0, kHalf, kRoundsToOne, 1, 0.5f, 1440, 3, 1, 240, 1440, 0 },
        { "probability 0, r3 0 is silent", 48000, 0, 0, 0, kHalf, 0, 0, 0.5f, 1440, 3, 1, 240, 1440, 0 },
        { "44.1 kHz", 44100, 0, 0, 0, kHalf, 0, 1, 0.01f, 441, 3, 3, 220, 1323, 1 },
        { "96 kHz", 96000, 0, 0, 0, kHalf, 0, 1, 0.01f, 960, 3, 3, 480, 2880, 1 },
        { "slow rate truncates 294.99998", 500, 1, 0, kMax, kHalf, 0, 1, 0.589999676f, 294, 3, 3, 25, 882, 1 },
        // Only reachable with a size beyond the processor's range: the slice stays in the history.
        { "slice longer than the history", 100, 2, 1, kMax, kMax, 0, 0, 0.5f, 2999, 50, 1, 5, 2999, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.prepare (c.rate);
        queueDraws ({ c.r1, c.r2, c.r3 });
        const auto start = drawCount();
        Controls controls { c.size, 0.05f, c.repeats, 1, c.probability };
        const std::vector<float> x (static_cast<size_t> (c.eventLength), 0.25f);
        const auto out = run (engine, x, nullptr, controls);

        EXPECT_EQ (drawCount() - start, 3);
        EXPECT_EQ (engine.sliceSeconds, c.sliceSeconds);
        EXPECT_EQ (engine.sliceLen, c.sliceLen);
        EXPECT_EQ (engine.repeatsDrawn, c.repeatsDrawn);
        EXPECT_EQ (engine.numRepeats, c.numRepeats);
        EXPECT_EQ (engine.fadeLen, c.fadeLen);
        EXPECT_EQ (engine.gain, c.gain);
        EXPECT_EQ (out.gain.front(), c.gain);
        EXPECT_EQ (out.gain.back(), c.gain);
        EXPECT_EQ (engine.pos, 0) << "the event did not end on its last sample";
        EXPECT_EQ (engine.repeatIndex, 0);

        // One more sample starts the next event.
        queueDraws ({ 0, 0, 0 });
        const std::vector<float> one (1, 0.25f);
        run (engine, one, nullptr, controls);
        EXPECT_EQ (drawCount() - start, 6);
        clearDraws();
    }
}

// Probability 0: every event is silent, yet the history records the input as usual.
TEST_F (RepeaterTest, SilentEventsOutputNothingButStillRecord)
{
    engine.prepare (48000.0f);
    std::srand (4711u);
    const auto x = ramp (48000);
    Controls controls { 0.2f, 0.05f, 0.3f, 0, 0.0f };
    const auto out = run (engine, x, nullptr, controls);

    for (size_t j = 0; j < x.size(); ++j)
    {
        ASSERT_EQ (out.left[j], 0.0f) << j;
        ASSERT_EQ (out.gain[j], 0.0f) << j;
    }
    EXPECT_EQ (engine.sliceSeconds, 0.5f);

    // The current event started at some sample s and has recorded x[s + p - 1] at position p.
    const int p = engine.pos;
    ASSERT_GT (p, 1);
    EXPECT_EQ (engine.bufL[p], x.back());
    EXPECT_EQ (engine.bufL[p - 1], x[x.size() - 2]);
}

// The same draws replayed through the formulas give the lengths of a whole seeded run: the engine
// calls rand three times per event, in the order slice, passes, probability, and nowhere else.
TEST_F (RepeaterTest, SeededRunFollowsTheDrawsInOrder)
{
    const float rate = 44100.0f;
    const Controls controls { 0.3f, 0.02f, 0.4f, 2, 0.6f };
    const unsigned seed = 99u;

    // Expected event boundaries from the draws read back.
    std::srand (seed);
    std::vector<int> boundaries;
    int total = 0;
    while (total < 200000)
    {
        const float r1 = drawValue (std::rand());
        const float r2 = drawValue (std::rand());
        const float r3 = drawValue (std::rand());
        const float seconds = sliceSeconds (controls.size, r1);
        const int passes = passCount (controls.repeats, r2);
        const int length = controls.probability > r3 ? static_cast<int> (44100.0f * seconds) * passes
                                                     : static_cast<int> (44100.0f * seconds * static_cast<float> (passes));
        total += length;
        boundaries.push_back (total);
    }

    std::srand (seed);
    engine.prepare (rate);
    const auto x = ramp (total, -100000.0f);
    const auto start = drawCount();
    std::vector<float> outL (x.size()), gain (x.size());
    // Sample by sample, so the draw count can be checked at every event start.
    size_t next = 0;
    int events = 0;
    for (int j = 0; j < total; ++j)
    {
        engine.processBlock (&x[(size_t) j], nullptr, controls.size, controls.envelope, controls.repeats,
                             controls.direction, controls.probability, &outL[(size_t) j], nullptr, &gain[(size_t) j], 1);
        if (j == 0 || (next < boundaries.size() && j == boundaries[next]))
        {
            if (j != 0)
                ++next;
            ++events;
        }
        ASSERT_EQ (drawCount() - start, 3 * events) << "sample " << j;
    }
    EXPECT_EQ (events, static_cast<int> (boundaries.size()));
}

// Window shapes: short envelopes give short fades and full weight between them; an envelope below
// 0.001 s acts as 0.001 s; a fade shorter than one sample leaves the window at 1 everywhere.
TEST_F (RepeaterTest, FadeLengthFollowsEnvelopeWithItsLimits)
{
    struct Case { const char* name; float rate, size, envelope; int r1, fadeLen, sliceLen; };
    const Case cases[] = {
        { "envelope beyond half the slice", 48000, 0, 3.0f, 0, 240, 480 },
        { "envelope 1 ms", 48000, 0, 0.001f, 0, 48, 480 },
        { "envelope 0 acts as 1 ms", 48000, 0, 0.0f, 0, 48, 480 },
        { "envelope negative acts as 1 ms", 48000, 0, -1.0f, 0, 48, 480 },
        { "fade under one sample", 500, 1, 0.0f, kMax, 0, 294 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.prepare (c.rate);
        queueDraws ({ c.r1, kHalf, 0 });
        const auto x = ramp (3 * c.sliceLen);
        const auto out = run (engine, x, nullptr, { c.size, c.envelope, 0.0f, 0, 1.0f });
        ASSERT_EQ (engine.fadeLen, c.fadeLen);
        ASSERT_EQ (engine.sliceLen, c.sliceLen);

        for (int j = 0; j < c.sliceLen - 1; ++j)
        {
            const float expected = c.fadeLen == 0 ? x[(size_t) j] : fadeWindow (j + 1, c.fadeLen, c.sliceLen) * x[(size_t) j];
            ASSERT_EQ (out.left[(size_t) j], expected) << "sample " << j;
        }
        if (c.fadeLen == 0)
        {
            // Forward replay at full weight, position 0 included (it still holds the cleared 0).
            EXPECT_EQ (out.left[(size_t) c.sliceLen - 1], 0.0f);
            EXPECT_EQ (out.left[(size_t) c.sliceLen], x[0]);
            EXPECT_EQ (out.left[(size_t) (2 * c.sliceLen - 2)], x[(size_t) c.sliceLen - 2]);
        }
        else if (c.fadeLen == 48)
        {
            EXPECT_EQ (out.left[47], x[47]);   // position 48: first sample at full weight
            EXPECT_EQ (out.left[46], fadeWindow (47, 48, 480) * x[46]);
        }
        clearDraws();
    }
}

// A linked pair: one chain of events cuts both channels alike into their own histories.
TEST_F (RepeaterTest, LinkedPairSharesEventsAndKeepsChannelsApart)
{
    engine.prepare (48000.0f);
    queueDraws ({ 0, kHalf, 0 });
    const auto x = ramp (1440);
    const auto y = ramp (1440, 5000.0f);
    const auto start = drawCount();
    const auto out = run (engine, x, &y, { 0.0f, 0.05f, 0.0f, 1, 1.0f });

    EXPECT_EQ (drawCount() - start, 3);
    for (int j = 0; j < 479; ++j)
    {
        ASSERT_EQ (out.left[(size_t) j], fadeWindow (j + 1, 240, 480) * x[(size_t) j]);
        ASSERT_EQ (out.right[(size_t) j], fadeWindow (j + 1, 240, 480) * y[(size_t) j]);
    }
    // Reverse replay: position 480 - q.
    for (int q = 1; q < 480; ++q)
    {
        ASSERT_EQ (out.left[(size_t) (479 + q)], fadeWindow (480 - q, 240, 480) * x[(size_t) (479 - q)]);
        ASSERT_EQ (out.right[(size_t) (479 + q)], fadeWindow (480 - q, 240, 480) * y[(size_t) (479 - q)]);
    }
    EXPECT_EQ (engine.bufR[1], y[0]);
}

// Half a pair given (input without output, or output without input): the engine runs in mono and
// neither the right history nor the right output is touched.
TEST_F (RepeaterTest, HalfAPairRunsMono)
{
    const auto x = ramp (600);
    const auto y = ramp (600, 9000.0f);
    for (bool inputOnly : { true, false })
    {
        SCOPED_TRACE (inputOnly ? "right input only" : "right output only");
        engine.prepare (48000.0f);
        queueDraws ({ 0, kHalf, 0 });
        std::vector<float> outL (600), outR (600, -7.0f), gain (600);
        engine.processBlock (x.data(), inputOnly ? y.data() : nullptr, 0.0f, 0.05f, 0.0f, 0, 1.0f,
                             outL.data(), inputOnly ? nullptr : outR.data(), gain.data(), 600);
        EXPECT_EQ (outL[0], x[0] / 240.0f);
        for (float v : outR)
            ASSERT_EQ (v, -7.0f);
        for (int i = 0; i < engine.bufferSize; ++i)
            ASSERT_EQ (engine.bufR[i], 0.0f);
        clearDraws();
    }
}

// No samples: nothing moves, not even the generator.
TEST_F (RepeaterTest, EmptyBlockChangesNothing)
{
    engine.prepare (48000.0f);
    queueDraws ({ 0, kHalf, 0 });
    const auto x = ramp (100);
    run (engine, x, nullptr, {});
    clearDraws();

    const auto before = fieldsOf (engine);
    const auto start = drawCount();
    float outL = -3.0f, gain = -3.0f;
    engine.processBlock (x.data(), nullptr, 1.0f, 1.0f, 1.0f, 1, 0.0f, &outL, nullptr, &gain, 0);
    engine.processBlock (x.data(), nullptr, 1.0f, 1.0f, 1.0f, 1, 0.0f, &outL, nullptr, &gain, -5);
    EXPECT_EQ (drawCount(), start);
    EXPECT_TRUE (fieldsOf (engine) == before);
    EXPECT_EQ (outL, -3.0f);
    EXPECT_EQ (gain, -3.0f);
}

// prepare at another rate in the middle of an event: idle, with histories sized for that rate and
// cleared; the next sample starts a new event at position 1.
TEST_F (RepeaterTest, PrepareReturnsToIdleWithClearedHistories)
{
    engine.prepare (48000.0f);
    queueDraws ({ kMax, kMax, 0 });
    const auto x = ramp (5000);
    const std::vector<float> y (5000, 0.5f);
    run (engine, x, &y, { 1.0f, 0.05f, 1.0f, 0, 1.0f });
    ASSERT_GT (engine.pos, 0);

    engine.prepare (96000.0f);

    EXPECT_EQ (engine.pos, 0);
    EXPECT_EQ (engine.repeatIndex, 0);
    EXPECT_EQ (engine.gain, 0.0f);
    EXPECT_EQ (engine.direction, 0);
    EXPECT_EQ (engine.bufferSize, 96000 * 30);
    for (int i = 0; i < engine.bufferSize; ++i)
    {
        ASSERT_EQ (engine.bufL[i], 0.0f) << i;
        ASSERT_EQ (engine.bufR[i], 0.0f) << i;
    }

    queueDraws ({ 0, kHalf, 0 });
    const auto start = drawCount();
    const auto out = run (engine, ramp (100), nullptr, {});
    EXPECT_EQ (drawCount() - start, 3);
    EXPECT_EQ (engine.bufL[1], x[0]);
    EXPECT_EQ (out.left[0], x[0] / 480.0f);
}

// reset in the middle of an event: idle, and everything after it sounds as if the histories had
// been cleared, although the restart leaves the old samples in memory. The samples before it are
// negative and NaN, so that a stale cell read even at weight 0 would show: a cleared cell gives
// +0 there. Alternate reads position sliceLen (beyond anything the new event records) first and
// position 0 (which only the end of an event writes) in the second replay; at a rate this low the
// fade is zero samples long, so both are read at full weight too.
TEST_F (RepeaterTest, ResetReturnsToIdleAndSoundsAsIfCleared)
{
    // The event after the reset: three passes of 480 samples, or of one sample at 150 Hz.
    struct Case { const char* name; float rate; int eventLength; };
    for (auto [name, rate, eventLength] : { Case { "48 kHz, weight 0", 48000.0f, 1440 }, Case { "150 Hz, full weight", 150.0f, 3 } })
    {
        SCOPED_TRACE (name);
        std::vector<float> stale (3000, -1.0f);
        for (size_t i = 0; i < stale.size(); i += 7)
            stale[i] = std::numeric_limits<float>::quiet_NaN();
        const auto after = ramp (eventLength);
        const Controls controls { 0.0f, 0.05f, 0.0f, 2, 1.0f };

        // One short event that ends (position 0 written), then a long one cut off by the reset.
        engine.prepare (rate);
        queueDraws ({ 0, 0, 0 });
        const std::vector<float> shortEvent (stale.begin(), stale.begin() + eventLength / 3);
        run (engine, shortEvent, &shortEvent, { 0.0f, 0.05f, 0.0f, 0, 1.0f });
        ASSERT_EQ (engine.pos, 0);
        queueDraws ({ kMax, kMax, 0 });
        run (engine, stale, &stale, { 1.0f, 0.05f, 1.0f, 0, 1.0f });
        ASSERT_GT (engine.pos, 0);
        engine.reset();

        EXPECT_EQ (engine.pos, 0);
        EXPECT_EQ (engine.repeatIndex, 0);
        EXPECT_EQ (engine.gain, 0.0f);
        EXPECT_EQ (engine.direction, 0);
        EXPECT_EQ (engine.bufferSize, static_cast<int> (rate) * 30);

        queueDraws ({ 0, kHalf, 0 });
        const auto start = drawCount();
        const auto out = run (engine, after, &after, controls);
        EXPECT_EQ (drawCount() - start, 3);
        EXPECT_EQ (engine.pos, 0) << "the event did not end on its last sample";

        Repeater fresh;
        fresh.prepare (rate);
        queueDraws ({ 0, kHalf, 0 });
        const auto cleared = run (fresh, after, &after, controls);
        ASSERT_EQ (fresh.numRepeats, 3);
        for (size_t j = 0; j < after.size(); ++j)
        {
            ASSERT_TRUE (sameBits (out.left[j], cleared.left[j])) << "sample " << j << ": " << out.left[j];
            ASSERT_TRUE (sameBits (out.right[j], cleared.right[j])) << "sample " << j << ": " << out.right[j];
        }
        clearDraws();
    }
}

// An engine without history (never prepared, an unusable rate, or out of memory in prepare)
// outputs silence with gain 0 and never touches memory it does not have.
TEST_F (RepeaterTest, EngineWithoutHistoryIsHarmless)
{
    const auto x = ramp (256);
    auto expectSilent = [&x] (Repeater& e)
    {
        std::vector<float> outL (256, 5.0f), outR (256, 5.0f), gain (256, 5.0f);
        e.processBlock (x.data(), x.data(), 0.5f, 0.05f, 0.5f, 1, 1.0f, outL.data(), outR.data(), gain.data(), 256);
        for (size_t i = 0; i < 256; ++i)
        {
            ASSERT_EQ (outL[i], 0.0f);
            ASSERT_EQ (outR[i], 0.0f);
            ASSERT_EQ (gain[i], 0.0f);
        }
        e.reset();
    };

    {
        SCOPED_TRACE ("never prepared");
        Repeater fresh;
        expectSilent (fresh);
    }
    for (float rate : { 0.0f, 0.5f, -48000.0f, 1.0e12f, std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (rate);
        Repeater odd;
        odd.prepare (rate);
        EXPECT_EQ (odd.bufL, nullptr);
        EXPECT_EQ (odd.bufferSize, 0);
        expectSilent (odd);
    }
    for (int failing : { 0, 1 })
    {
        SCOPED_TRACE (failing == 0 ? "first history refused" : "second history refused");
        Repeater starved;
        starved.prepare (44100.0f);
        // The histories are mapped straight from the system, so the way to refuse them is a cap
        // on the address space: room for half a history, or for one and a half. At this rate a
        // history takes 960 MB, which leaves anything else running room enough meanwhile.
        constexpr float hugeRate = 8.0e6f;
        const auto history = static_cast<size_t> (hugeRate * 30.0f) * sizeof (float);
        {
            AddressSpaceCap cap (failing == 0 ? history / 2 : history + history / 2);
            starved.prepare (hugeRate);
        }
        EXPECT_EQ (starved.bufL, nullptr);
        EXPECT_EQ (starved.bufR, nullptr);
        expectSilent (starved);

        // Memory back: the next prepare works again.
        starved.prepare (48000.0f);
        ASSERT_NE (starved.bufL, nullptr);
        EXPECT_EQ (starved.bufferSize, 48000 * 30);
    }
}

// Memory goes only to what is written: after 10 s of audio at the default settings with restarts
// along the way, no page of a history above the longest slice recorded is resident, and the
// histories no engine writes (the right one of a mono engine) hold no memory at all. Restarting
// touches nothing.
TEST_F (RepeaterTest, OnlyWhatIsRecordedTakesMemory)
{
    Repeater left, right, linked; // as in Separate, and as in Link
    Repeater* engines[] = { &left, &right, &linked };
    for (auto* e : engines)
    {
        e->prepare (48000.0f);
        e->reset();
    }
    const Controls defaults { 120.0f / 570.0f, 0.05f, 10.0f / 45.0f, 0, 1.0f };
    std::srand (2024u);
    std::vector<float> inL (64), inR (64), outL (64), outR (64), gain (64);
    int32_t longest[3] = {};
    // Every event at these settings lasts over 2000 samples, so each is current at the end of
    // some 64-sample block: the largest sliceLen seen there is the longest slice recorded.
    for (int block = 0; block < 48000 * 10 / 64; ++block)
    {
        for (size_t i = 0; i < 64; ++i)
        {
            inL[i] = static_cast<float> (std::rand() % 2001 - 1000) * 0.001f;
            inR[i] = -inL[i];
        }
        left.processBlock (inL.data(), nullptr, defaults.size, defaults.envelope, defaults.repeats, 0, 1.0f,
                           outL.data(), nullptr, gain.data(), 64);
        right.processBlock (inR.data(), nullptr, defaults.size, defaults.envelope, defaults.repeats, 0, 1.0f,
                            outR.data(), nullptr, gain.data(), 64);
        linked.processBlock (inL.data(), inR.data(), defaults.size, defaults.envelope, defaults.repeats, 0, 1.0f,
                             outL.data(), outR.data(), gain.data(), 64);
        for (size_t e = 0; e < 3; ++e)
            longest[e] = std::max (longest[e], engines[e]->sliceLen);
        if (block % 1000 == 999)
            for (auto* e : engines)
                e->reset();
    }

    for (size_t e = 0; e < 3; ++e)
    {
        SCOPED_TRACE (e == 0 ? "left" : e == 1 ? "right" : "linked");
        ASSERT_GT (longest[e], 1000);
        ASSERT_LT (longest[e], 48000); // so the check below is not empty
        EXPECT_GT (residentPages (*engines[e], engines[e]->bufL), 0u);
        EXPECT_EQ (residentPages (*engines[e], engines[e]->bufL, longest[e] + 1), 0u);
    }
    EXPECT_EQ (residentPages (left, left.bufR), 0u);
    EXPECT_EQ (residentPages (right, right.bufR), 0u);
    EXPECT_GT (residentPages (linked, linked.bufR), 0u);
    EXPECT_EQ (residentPages (linked, linked.bufR, longest[2] + 1), 0u);
}
