#pragma once

#include <cstddef>
#include <cstdint>

// The repeat engine: over one channel or a linked pair it runs a chain of events. Each event
// draws a slice length, a pass count and whether it repeats; a repeating event passes the live
// slice through once while recording it, then replays it forward, reversed or alternating, every
// pass under a linear fade at both ends. A silent event records as usual but outputs nothing for
// as long as its repeats would have lasted.
class Repeater
{
public:
    Repeater() = default;
    ~Repeater();

    Repeater (const Repeater&) = delete;
    Repeater& operator= (const Repeater&) = delete;

    // True for a rate the engine can run at: 1 Hz to 8 MHz. Below, above (the sample counts
    // would overflow) and for a rate that is not a number, it keeps no history.
    static bool isUsableRate (float rate) { return rate >= 1.0f && rate <= 8.0e6f; }

    // Sizes and clears 30 s of history per channel for this rate; the engine becomes idle.
    // Not real-time safe: it maps memory. The histories come as demand-zero pages, so a history
    // that is never written costs address space, not memory. If the allocation fails (or the
    // rate is unusable) the engine stays without history and processBlock outputs silence with
    // gain 0.
    void prepare (float rate);

    // Returns to idle with histories that read as cleared, keeping the allocation. It costs a
    // few stores: the old samples stay in memory, and the cells that a later event could read
    // before writing them are zeroed when it gets to them (see cleanThroughL).
    void reset();

    // size, repeats, probability: 0 ... 1; envelope: fade time in seconds; direction: 0 forward,
    // 1 reverse, 2 alternate. inR/outR are used only when both are given.
    void processBlock (const float* inL, const float* inR,
                       float size, float envelope, float repeats, int32_t direction, float probability,
                       float* outL, float* outR, float* outGain, int32_t numSamples);

    float* bufL = nullptr;
    float* bufR = nullptr;
    int32_t bufferSize = 0;
    int32_t sampleRate = 0;
    int32_t pos = 0;
    int32_t sliceLen = 0;
    int32_t repeatIndex = 0;
    int32_t numRepeats = 0;
    float sliceSeconds = 0.0f;
    int32_t repeatsDrawn = 0;
    int32_t direction = 0;
    float gain = 0.0f;
    int32_t fadeLen = 0;
    float fadeStep = 0.0f;

private:
    void releaseHistories();
    static void cleanUpTo (float* history, int32_t& cleanThrough, int32_t index);
    void startEvent (float size, float envMin, float repeats, int32_t newDirection, float probability);
    float window (int32_t k) const;
    static void record (float* history, int32_t& cleanThrough, const float* input, int32_t from, int32_t count);
    void readRun (const float* source, int32_t first, int32_t count, bool reversed, float* out) const;

    // Cells 0 ... cleanThrough of each history hold exactly what they would hold had the last
    // restart cleared the whole history: each has been written or zeroed since. A cell above has
    // been neither, so a full clear would have left it at 0, and the engine zeroes it before it
    // reads it. An event records upward from position 1 and ends on position 0, so in ordinary
    // use only two cells ever need it, one store each: position 0 during the first event after a
    // restart, and position sliceLen (a reverse pass reads it first; its own event never records
    // it) when the slice is longer than any since. A write above the prefix (channel use changed
    // between blocks without a restart) zeroes the gap first.
    int32_t cleanThroughL = -1;
    int32_t cleanThroughR = -1;
    size_t historyBytes = 0; // the size of each mapping, for its release
};
