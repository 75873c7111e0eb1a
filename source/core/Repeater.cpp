#include "Repeater.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
// One draw from the process-wide generator, scaled to 0 ... 1 (1 itself included). The engine
// never seeds it.
float draw()
{
    return static_cast<float> (std::rand()) / static_cast<float> (RAND_MAX);
}
} // namespace

Repeater::~Repeater()
{
    releaseHistories();
}

void Repeater::releaseHistories()
{
    delete[] bufL;
    delete[] bufR;
    bufL = nullptr;
    bufR = nullptr;
}

void Repeater::clearHistories()
{
    if (bufL == nullptr || bufR == nullptr)
        return;
    std::fill (bufL, bufL + bufferSize, 0.0f);
    std::fill (bufR, bufR + bufferSize, 0.0f);
}

void Repeater::prepare (float rate)
{
    // A rate no host uses (below 1 Hz, above 8 MHz, or not a number) would make the sample
    // counts below overflow; such an engine gets no history, like a failed allocation.
    const bool usableRate = rate >= 1.0f && rate <= 8.0e6f;
    sampleRate = usableRate ? static_cast<int32_t> (rate) : 0;
    bufferSize = static_cast<int32_t> (static_cast<float> (sampleRate) * 30.0f);

    releaseHistories();
    if (bufferSize > 0)
    {
        bufL = new (std::nothrow) float[static_cast<size_t> (bufferSize)];
        bufR = new (std::nothrow) float[static_cast<size_t> (bufferSize)];
    }
    if (bufL == nullptr || bufR == nullptr)
    {
        // Out of memory (or an unusable rate): stay without history, which processBlock
        // treats as silence.
        releaseHistories();
        bufferSize = 0;
    }

    pos = 0;
    sliceLen = 0;
    repeatIndex = 0;
    numRepeats = 0;
    direction = 0;
    gain = 0.0f;
    clearHistories();
}

void Repeater::reset()
{
    pos = 0;
    repeatIndex = 0;
    direction = 0;
    gain = 0.0f;
    clearHistories();
}

void Repeater::startEvent (float size, float envMin, float repeats, int32_t newDirection, float probability)
{
    const float r1 = draw();
    sliceSeconds = (size + 0.041666f) * 0.48f * r1 + (0.01f + size * 0.08f);

    fadeLen = static_cast<int32_t> (static_cast<float> (sampleRate) * std::min (0.5f * sliceSeconds, envMin));
    fadeStep = 1.0f / static_cast<float> (fadeLen);

    const float r2 = draw();
    repeatsDrawn = static_cast<int32_t> ((repeats + 0.1f) * 40.0f * r2 + (1.0f + repeats * 5.0f));

    direction = newDirection;

    const float r3 = draw();
    if (probability > r3)
    {
        sliceLen = static_cast<int32_t> (static_cast<float> (sampleRate) * sliceSeconds);
        numRepeats = repeatsDrawn;
        gain = 1.0f;
    }
    else
    {
        sliceLen = static_cast<int32_t> (static_cast<float> (sampleRate) * sliceSeconds * static_cast<float> (repeatsDrawn));
        sliceSeconds = 0.5f;
        numRepeats = 1;
        gain = 0.0f;
    }

    if (sliceLen >= bufferSize)
        sliceLen = bufferSize - 1;
}

float Repeater::window (int32_t k) const
{
    if (fadeLen > k)
        return static_cast<float> (k) * fadeStep;
    if (k > sliceLen - fadeLen)
        return static_cast<float> (sliceLen - k) * fadeStep;
    return 1.0f;
}

void Repeater::processBlock (const float* inL, const float* inR,
                             float size, float envelope, float repeats, int32_t newDirection, float probability,
                             float* outL, float* outR, float* outGain, int32_t numSamples)
{
    if (numSamples <= 0)
        return;

    const bool stereo = inR != nullptr && outR != nullptr;

    if (bufL == nullptr || bufR == nullptr || bufferSize < 2)
    {
        // Never prepared, or the histories could not be allocated: nothing to record into.
        std::fill (outL, outL + numSamples, 0.0f);
        if (stereo)
            std::fill (outR, outR + numSamples, 0.0f);
        std::fill (outGain, outGain + numSamples, 0.0f);
        return;
    }

    const float envMin = std::max (0.001f, envelope);

    for (int32_t j = 0; j < numSamples; ++j)
    {
        if (pos == 0 && repeatIndex == 0)
            startEvent (size, envMin, repeats, newDirection, probability);

        pos += 1;
        if (pos >= sliceLen)
        {
            pos = 0;
            repeatIndex += 1;
        }
        if (repeatIndex >= numRepeats)
        {
            pos = 0;
            repeatIndex = 0;
        }

        int32_t k = pos;
        if (repeatIndex == 0)
        {
            bufL[pos] = inL[j];
            if (stereo)
                bufR[pos] = inR[j];
        }
        else if (direction == 1 || (direction == 2 && (repeatIndex & 1) != 0))
        {
            k = sliceLen - pos;
        }

        const float w = gain * window (k);
        outL[j] = w * bufL[k];
        if (stereo)
            outR[j] = w * bufR[k];
        outGain[j] = gain;
    }
}
