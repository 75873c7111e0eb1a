#pragma once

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

    // Sizes and clears 30 s of history per channel for this rate; the engine becomes idle.
    // Not real-time safe: it allocates. If the allocation fails (or the rate is unusable) the
    // engine stays without history and processBlock outputs silence with gain 0.
    void prepare (float rate);

    // Clears the histories and returns to idle, keeping the allocation.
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
    void clearHistories();
    void startEvent (float size, float envMin, float repeats, int32_t newDirection, float probability);
    float window (int32_t k) const;
};
