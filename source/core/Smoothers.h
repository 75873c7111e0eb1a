#pragma once

#include <cstdint>

// One-pole smoother of a control value (Mix), with a request to jump straight to the target.
struct ValueSmoother
{
    float coef = 0.0f;
    float value = 0.0f;
    int32_t snapFlag = -1; // -1: no jump pending; anything else: the next fill jumps

    void process (float target, float* output, int numSamples)
    {
        if (snapFlag != -1)
        {
            snapFlag = -1;
            value = target;
        }
        if (value == target)
        {
            for (int i = 0; i < numSamples; ++i)
                output[i] = target;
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
struct SignalSmoother
{
    float coef = 0.0f;
    float sampleRate = 44100.0f;
    float stage1 = 0.0f;
    float stage2 = 0.0f;

    void process (const float* input, float* output, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            stage1 += (input[i] - stage1) * coef;
            stage2 += (stage1 - stage2) * coef;
            output[i] = stage2;
        }
    }
};
