#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

// One-pole smoother of a control value (Mix), with a request to jump straight to the target.
struct ValueSmoother
{
    float coef = 0.0f;
    float value = 0.0f;
    int32_t snapFlag = -1; // -1: no jump pending; anything else: the next fill jumps

    // Takes a pending jump; true when the value already equals the target, so that a whole
    // block of values would be the target itself.
    bool holds (float target)
    {
        if (snapFlag != -1)
        {
            snapFlag = -1;
            value = target;
        }
        return value == target;
    }

    void process (float target, float* output, int numSamples)
    {
        if (holds (target))
        {
            std::fill (output, output + numSamples, target);
            return;
        }
        for (int i = 0; i < numSamples; ++i)
        {
            const float next = value + (target - value) * coef;
            // Close to the target a step rounds away to nothing and the glide would stall just
            // short of it for good (Mix 100 would keep a trace of the dry signal): land on it.
            value = next == value ? target : next;
            output[i] = value;
        }
    }
};

// Two one-pole low-pass stages in series (an engine's gain flag); works in place.
//
// The input is a flag that stays 0 or 1 for thousands of samples. Once a step over such a run
// leaves both stages exactly as they were (every increment rounds to nothing, or the stages sit on
// the input), no later step of that run can change them: the same state and the same input give
// the same result. The rest of the run is then the second stage's value, written without
// iterating; elsewhere the stages step sample by sample as always.
struct SignalSmoother
{
    float coef = 0.0f;
    float sampleRate = 44100.0f;
    float stage1 = 0.0f;
    float stage2 = 0.0f;

    void process (const float* input, float* output, int numSamples) { run<true> (input, output, numSamples); }

    // The same steps without an output, for a block in which nothing reads the smoothed flag.
    void advance (const float* input, int numSamples) { run<false> (input, nullptr, numSamples); }

private:
    static uint32_t bitsOf (float x)
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    // The end of the run of samples from `start` on that are `x` to the bit.
    static int runEnd (const float* input, int start, int numSamples, uint32_t x)
    {
        int i = start + 1;
#if defined(__SSE2__)
        // Sixteen at a time while they all match.
        const __m128i wanted = _mm_set1_epi32 (static_cast<int> (x));
        auto matches = [input, wanted] (int at)
        {
            return _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (input + at)), wanted);
        };
        for (; i + 16 <= numSamples; i += 16)
        {
            const __m128i all = _mm_and_si128 (_mm_and_si128 (matches (i), matches (i + 4)),
                                               _mm_and_si128 (matches (i + 8), matches (i + 12)));
            if (_mm_movemask_epi8 (all) != 0xFFFF)
                break;
        }
#endif
        while (i < numSamples && bitsOf (input[i]) == x)
            ++i;
        return i;
    }

    template <bool write>
    void run (const float* input, float* output, int numSamples)
    {
        // Steps between two checks for a standstill: a check costs about as much as a step.
        constexpr int stepsPerCheck = 16;
        float s1 = stage1;
        float s2 = stage2;
        const float c = coef;
        int i = 0;
        while (i < numSamples)
        {
            const float x = input[i];
            const int end = runEnd (input, i, numSamples, bitsOf (x));
            while (i < end)
            {
                const float next1 = s1 + (x - s1) * c;
                const float next2 = s2 + (next1 - s2) * c;
                if (bitsOf (next1) == bitsOf (s1) && bitsOf (next2) == bitsOf (s2))
                {
                    if constexpr (write)
                        std::fill (output + i, output + end, s2);
                    i = end;
                    break;
                }
                s1 = next1;
                s2 = next2;
                if constexpr (write)
                    output[i] = s2;
                ++i;
                for (const int stop = std::min (end, i + stepsPerCheck - 1); i < stop; ++i)
                {
                    s1 += (x - s1) * c;
                    s2 += (s1 - s2) * c;
                    if constexpr (write)
                        output[i] = s2;
                }
            }
        }
        stage1 = s1;
        stage2 = s2;
    }
};
