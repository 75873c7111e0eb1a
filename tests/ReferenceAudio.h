#pragma once

// A plain, slow copy of the engine and the audio path, written the straightforward way: one sample
// at a time, every history cleared in full on every restart, every buffer copied as the signal flow
// reads. The product's engine and audio path are optimised (restarts in constant time, histories
// that stay unresident until written, events processed in runs); the differential tests hold them
// to this copy bit for bit. Change it only when the intended behaviour changes.

#include <juce_audio_basics/juce_audio_basics.h>

#include "ReferenceFormulas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace marrowfen::test::reference
{
class Repeater
{
public:
    void prepare (float rate)
    {
        const bool usableRate = rate >= 1.0f && rate <= 8.0e6f;
        sampleRate = usableRate ? static_cast<int32_t> (rate) : 0;
        bufferSize = static_cast<int32_t> (static_cast<float> (sampleRate) * 30.0f);
        bufL.assign (static_cast<size_t> (std::max (bufferSize, 0)), 0.0f);
        bufR.assign (static_cast<size_t> (std::max (bufferSize, 0)), 0.0f);
        pos = 0;
        sliceLen = 0;
        repeatIndex = 0;
        numRepeats = 0;
        direction = 0;
        gain = 0.0f;
    }

    void reset()
    {
        pos = 0;
        repeatIndex = 0;
        direction = 0;
        gain = 0.0f;
        std::fill (bufL.begin(), bufL.end(), 0.0f);
        std::fill (bufR.begin(), bufR.end(), 0.0f);
    }

    void processBlock (const float* inL, const float* inR,
                       float size, float envelope, float repeats, int32_t newDirection, float probability,
                       float* outL, float* outR, float* outGain, int32_t numSamples)
    {
        if (numSamples <= 0)
            return;
        const bool stereo = inR != nullptr && outR != nullptr;
        if (bufferSize < 2)
        {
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
                bufL[(size_t) pos] = inL[j];
                if (stereo)
                    bufR[(size_t) pos] = inR[j];
            }
            else if (direction == 1 || (direction == 2 && (repeatIndex & 1) != 0))
            {
                k = sliceLen - pos;
            }

            const float w = gain * window (k);
            outL[j] = w * bufL[(size_t) k];
            if (stereo)
                outR[j] = w * bufR[(size_t) k];
            outGain[j] = gain;
        }
    }

    std::vector<float> bufL, bufR;
    int32_t bufferSize = 0, sampleRate = 0, pos = 0, sliceLen = 0, repeatIndex = 0, numRepeats = 0;
    float sliceSeconds = 0.0f;
    int32_t repeatsDrawn = 0, direction = 0;
    float gain = 0.0f;
    int32_t fadeLen = 0;
    float fadeStep = 0.0f;

private:
    static float draw() { return static_cast<float> (std::rand()) / static_cast<float> (RAND_MAX); }

    void startEvent (float size, float envMin, float repeats, int32_t newDirection, float probability)
    {
        const float r1 = draw();
        sliceSeconds = reference::sliceSeconds (size, r1);
        fadeLen = fadeLength (sampleRate, sliceSeconds, envMin);
        fadeStep = 1.0f / static_cast<float> (fadeLen);
        const float r2 = draw();
        repeatsDrawn = passCount (repeats, r2);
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

    float window (int32_t k) const { return fadeWindow (k, fadeLen, sliceLen); }
};

struct ValueSmoother
{
    float coef = 0.0f, value = 0.0f;
    int32_t snapFlag = -1;

    void process (float target, float* output, int numSamples)
    {
        if (snapFlag != -1)
        {
            snapFlag = -1;
            value = target;
        }
        if (value == target)
        {
            std::fill (output, output + numSamples, target);
            return;
        }
        for (int i = 0; i < numSamples; ++i)
        {
            const float next = value + (target - value) * coef;
            value = next == value ? target : next;
            output[i] = value;
        }
    }
};

struct SignalSmoother
{
    float coef = 0.0f, sampleRate = 44100.0f, stage1 = 0.0f, stage2 = 0.0f;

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

// The processor's prepareToPlay, reset and processBlock over plain channel arrays. The eight raw
// parameter values come in the host's order (Size, Repeats, Probability, Direction, Envelope,
// Stereo, Mode, Mix); a value that is not finite counts as that parameter's default, which the
// caller supplies as the processor's parameters compute it.
class AudioPath
{
public:
    explicit AudioPath (const float (&parameterDefaults)[8]) { std::copy (parameterDefaults, parameterDefaults + 8, defaults); }

    void prepare (double sampleRate, int samplesPerBlock)
    {
        capacity = std::max (samplesPerBlock, 1);
        for (auto* array : { &dryL, &dryR, &wetL, &wetR, &outL, &outR, &gainL, &gainR, &mixBuffer })
            array->assign ((size_t) capacity, 0.0f);
        const float rate = static_cast<float> (sampleRate);
        mixSmoother.coef = mixCoefficient (static_cast<double> (rate));
        for (auto* smoother : { &gainSmootherL, &gainSmootherR })
        {
            smoother->sampleRate = rate;
            smoother->coef = gainCoefficient (smoother->sampleRate);
        }
        repeaterL.prepare (rate);
        repeaterR.prepare (rate);
    }

    void reset()
    {
        mixSmoother.snapFlag = 0;
        repeaterL.reset();
        repeaterR.reset();
    }

    // ch1 may be null when the buffer has one channel; channels beyond the inputs are cleared.
    void process (float* ch0, float* ch1, int ins, int outs, int n, const float (&rawValues)[8])
    {
        juce::ScopedNoDenormals noDenormals;
        if (ch1 != nullptr && ins < 2 && outs > 1)
            std::fill (ch1, ch1 + n, 0.0f);
        if (capacity <= 0)
        {
            // Unprepared: the dry signal, a mono input on both sides of a stereo output.
            if (ch1 != nullptr && ins == 1 && outs > 1)
                std::copy (ch0, ch0 + n, ch1);
            return;
        }

        float v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = std::isfinite (rawValues[i]) ? rawValues[i] : defaults[i];
        const float size = (v[0] - 30.0f) / 570.0f;
        const float repeats = (v[1] - 5.0f) / 45.0f;
        const float probability = v[2] * 0.01f;
        const auto direction = static_cast<int32_t> (v[3]);
        const float envelope = v[4] * 0.01f;
        const auto stereo = static_cast<int32_t> (v[5]);
        const auto mode = static_cast<int32_t> (v[6]);
        const float mix = v[7] * 0.01f;

        if (stereo != lastStereo)
        {
            repeaterL.reset();
            repeaterR.reset();
            lastStereo = stereo;
        }

        int done = 0;
        do
        {
            const int piece = std::min (capacity, n - done);
            processPiece (ch0 + done, ch1 != nullptr ? ch1 + done : nullptr, ins, outs, piece,
                          size, repeats, probability, direction, envelope, stereo, mode, mix);
            done += piece;
        } while (done < n);
    }

    Repeater repeaterL, repeaterR;
    int32_t displayChannelCount = 0;
    float displaySliceLengthLeft = 0.5f, displaySliceLengthRight = 0.5f;

private:
    void processPiece (float* ch0, float* ch1, int ins, int outs, int n, float size, float repeats, float probability,
                       int32_t direction, float envelope, int32_t stereo, int32_t mode, float mix)
    {
        std::copy (ch0, ch0 + n, dryL.data());
        if (ins > 1 && ch1 != nullptr)
            std::copy (ch1, ch1 + n, dryR.data());
        else if (outs > 1)
            std::copy (dryL.data(), dryL.data() + n, dryR.data());

        mixSmoother.process (mix, mixBuffer.data(), n);

        if (outs <= 1)
        {
            displayChannelCount = 1;
            repeaterL.processBlock (dryL.data(), nullptr, size, envelope, repeats, direction, probability,
                                    wetL.data(), nullptr, gainL.data(), n);
            gainSmootherL.process (gainL.data(), gainL.data(), n);
            displaySliceLengthLeft = repeaterL.sliceSeconds;
        }
        else
        {
            displayChannelCount = 2;
            if (stereo != 0)
            {
                repeaterL.processBlock (dryL.data(), dryR.data(), size, envelope, repeats, direction, probability,
                                        wetL.data(), wetR.data(), gainL.data(), n);
                gainSmootherL.process (gainL.data(), gainL.data(), n);
                std::copy (gainL.data(), gainL.data() + n, gainR.data());
                displaySliceLengthLeft = displaySliceLengthRight = repeaterL.sliceSeconds;
            }
            else
            {
                repeaterL.processBlock (dryL.data(), nullptr, size, envelope, repeats, direction, probability,
                                        wetL.data(), nullptr, gainL.data(), n);
                repeaterR.processBlock (dryR.data(), nullptr, size, envelope, repeats, direction, probability,
                                        wetR.data(), nullptr, gainR.data(), n);
                gainSmootherL.process (gainL.data(), gainL.data(), n);
                gainSmootherR.process (gainR.data(), gainR.data(), n);
                displaySliceLengthLeft = repeaterL.sliceSeconds;
                displaySliceLengthRight = repeaterR.sliceSeconds;
            }
        }

        auto mixChannel = [this, mode, n] (const float* dry, float* wet, const float* g, float* out)
        {
            for (int i = 0; i < n; ++i)
            {
                if (mode == 0)
                    wet[i] = (1.0f - g[i]) * dry[i] + wet[i];
                const float m = mixBuffer[(size_t) i];
                out[i] = (1.0f - m) * dry[i] + m * wet[i];
            }
        };
        mixChannel (dryL.data(), wetL.data(), gainL.data(), outL.data());
        if (outs > 1)
            mixChannel (dryR.data(), wetR.data(), gainR.data(), outR.data());

        std::copy (outL.data(), outL.data() + n, ch0);
        if (outs > 1 && ch1 != nullptr)
            std::copy (outR.data(), outR.data() + n, ch1);
    }

    float defaults[8] {};
    int capacity = 0;
    int32_t lastStereo = -1;
    std::vector<float> dryL, dryR, wetL, wetR, outL, outR, gainL, gainR, mixBuffer;
    ValueSmoother mixSmoother;
    SignalSmoother gainSmootherL, gainSmootherR;
};
// --- What the differential tests share ------------------------------------------------------------
// Equal as bits, the sign of zero included. NaN is the exception: which of two NaN operands an
// addition or product passes on, and so its sign, is the compiler's choice (it may swap the operands
// of a commutative operation), so any NaN matches any NaN.
inline bool sameSample (float a, float b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    uint32_t bitsA, bitsB;
    std::memcpy (&bitsA, &a, 4);
    std::memcpy (&bitsB, &b, 4);
    return bitsA == bitsB;
}

// Noise in -1 ... 1 with, once in `spread` samples each, NaN, both infinities, -0, subnormals of
// either sign and a huge negative value, so that history cells can hold any of them.
inline float hostileSample (juce::Random& random, int spread)
{
    switch (random.nextInt (spread))
    {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return -0.0f;
        case 4: return std::numeric_limits<float>::denorm_min() * static_cast<float> (1 + random.nextInt (1000));
        case 5: return -std::numeric_limits<float>::denorm_min();
        case 6: return -1.0e30f;
        default: return random.nextFloat() * 2.0f - 1.0f;
    }
}
} // namespace marrowfen::test::reference
