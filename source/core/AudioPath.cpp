// The real-time side of the processor: preparation, restart and the audio callback.
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace marrowfen;

void MarrowfenTemplateAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    releaseBlocks();

    const float rate = static_cast<float> (sampleRate);

    // A rate the engines cannot run at (not a number, not positive, infinite, beyond any host's)
    // counts as no preparation: without work arrays processBlock passes the dry signal. The
    // smoothers' coefficients are not computed from it: from a rate that is not a number they
    // would turn the smoothers' states, and every later output, into NaN.
    if (Repeater::isUsableRate (rate))
    {
        const int capacity = std::max (samplesPerBlock, 1);
        bool allocated = true;
        auto allocate = [&allocated, capacity]
        {
            auto* block = new (std::nothrow) float[static_cast<size_t> (capacity)];
            allocated = allocated && block != nullptr;
            return block;
        };
        for (auto& block : blocks)
            block = allocate();
        gainL = allocate();
        gainR = allocate();
        mixBuffer = allocate();

        if (allocated)
            blockCapacity = capacity;
        else
            releaseBlocks(); // processBlock then passes the input through untouched

        mixSmoother.coef = static_cast<float> (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi / (0.25 * static_cast<double> (rate))));

        for (auto* smoother : { &gainSmootherL, &gainSmootherR })
        {
            smoother->sampleRate = rate;
            smoother->coef = 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi / (0.01f * smoother->sampleRate));
        }
    }

    repeaterL.prepare (rate);
    repeaterR.prepare (rate);
}

void MarrowfenTemplateAudioProcessor::reset()
{
    mixSmoother.snapFlag = 0;
    repeaterL.reset();
    repeaterR.reset();
}

void MarrowfenTemplateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();

    const int channels = buffer.getNumChannels();
    for (int channel = ins; channel < std::min (outs, channels); ++channel)
        buffer.clear (channel, 0, n);

    if (channels < 1)
        return;

    // Not prepared (or preparing ran out of memory): there are no work arrays, so the host gets
    // the dry signal, a mono input on both channels of a stereo output as in the full path.
    if (blockCapacity <= 0)
    {
        if (ins == 1 && outs > 1 && channels > 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
        return;
    }

    float* ch0 = buffer.getWritePointer (0);
    float* ch1 = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    // A value that is not a number (a host's automation can hand one over) would become a sample
    // count or index outside the histories; such a value counts as the parameter's default.
    float value[numParameters];
    for (int i = 0; i < numParameters; ++i)
    {
        const float raw = rawValues[i]->load();
        value[i] = std::isfinite (raw) ? raw : rawDefaults[i];
    }
    const float sizeValue = value[0];
    const float repeatsValue = value[1];
    const float probabilityValue = value[2];
    const auto direction = static_cast<int32_t> (value[3]);
    const float envelopeValue = value[4];
    const auto stereo = static_cast<int32_t> (value[5]);
    const auto mode = static_cast<int32_t> (value[6]);
    const float mixValue = value[7];

    const float size = (sizeValue - 30.0f) / 570.0f;
    const float repeats = (repeatsValue - 5.0f) / 45.0f;
    const float probability = probabilityValue * 0.01f;
    const float envelope = envelopeValue * 0.01f; // a fade time in seconds, 0.01 ... 3
    const float mix = mixValue * 0.01f;

    if (stereo != lastStereo)
    {
        repeaterL.reset();
        repeaterR.reset();
        lastStereo = stereo;
    }

    // A host block longer than the prepared size is processed in pieces that fit the arrays.
    int done = 0;
    do
    {
        const int piece = std::min (blockCapacity, n - done);
        processPiece (ch0 + done, ch1 != nullptr ? ch1 + done : nullptr, ins, outs, piece,
                      size, repeats, probability, direction, envelope, stereo, mode, mix);
        done += piece;
    } while (done < n);
}

namespace
{
// One channel's mix: in Sum the dry signal first fills the wet path wherever no repeat plays
// (g near 0), then dry and wet are mixed by the smoothed Mix. `gain` is read only in Sum,
// `mixValues` only while Mix glides (otherwise every value is `mix`).
template <bool sum, bool gliding>
inline float mixSample (float dry, float wet, const float* gain, const float* mixValues, float mix, int i)
{
    if constexpr (sum)
        wet = (1.0f - gain[i]) * dry + wet;
    const float m = gliding ? mixValues[i] : mix;
    return (1.0f - m) * dry + m * wet;
}

// Into the host's channel that holds the dry signal.
template <bool sum, bool gliding>
void mixInPlace (float* __restrict channel, const float* __restrict wet, const float* __restrict gain,
                 const float* __restrict mixValues, float mix, int n)
{
    for (int i = 0; i < n; ++i)
        channel[i] = mixSample<sum, gliding> (channel[i], wet[i], gain, mixValues, mix, i);
}

// Into another channel (a mono input's dry signal feeding the right output).
template <bool sum, bool gliding>
void mixInto (float* __restrict out, const float* __restrict dry, const float* __restrict wet,
              const float* __restrict gain, const float* __restrict mixValues, float mix, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = mixSample<sum, gliding> (dry[i], wet[i], gain, mixValues, mix, i);
}

struct ChannelMix
{
    float* out;
    const float* dry; // == out: in place
    const float* wet;
    const float* gain;
};

template <bool sum, bool gliding>
void mixChannels (const ChannelMix* channels, int count, const float* mixValues, float mix, int n)
{
    for (int c = 0; c < count; ++c)
    {
        const auto& ch = channels[c];
        if (ch.out == ch.dry)
            mixInPlace<sum, gliding> (ch.out, ch.wet, ch.gain, mixValues, mix, n);
        else
            mixInto<sum, gliding> (ch.out, ch.dry, ch.wet, ch.gain, mixValues, mix, n);
    }
}
} // namespace

// The engines read the host's channels directly and write only the work arrays; the mix then
// writes the host's channels, each sample after its dry value has been read. A mono input feeding
// a stereo output is the one case where a dry channel feeds two outputs: the right one is mixed
// first, the left (in place) last.
void MarrowfenTemplateAudioProcessor::processPiece (float* ch0, float* ch1, int ins, int outs, int n,
                                                    float size, float repeats, float probability, int32_t direction,
                                                    float envelope, int32_t stereo, int32_t mode, float mix)
{
    float* const wetLeft = blocks[wetL];
    float* const wetRight = blocks[wetR];
    const float* const dryLeft = ch0;
    const float* const dryRight = ins > 1 && ch1 != nullptr ? ch1 : ch0;
    const bool sum = mode == 0; // only Sum reads the smoothed gain flags

    const bool gliding = ! mixSmoother.holds (mix);
    if (gliding)
        mixSmoother.process (mix, mixBuffer, n);

    auto smooth = [sum, n] (SignalSmoother& smoother, float* gain)
    {
        if (sum)
            smoother.process (gain, gain, n);
        else
            smoother.advance (gain, n);
    };

    const float* gainRight = gainR;
    if (outs <= 1)
    {
        displayChannelCount.store (1);
        repeaterL.processBlock (dryLeft, nullptr, size, envelope, repeats, direction, probability,
                                wetLeft, nullptr, gainL, n);
        smooth (gainSmootherL, gainL);
        displaySliceLengthLeft.store (repeaterL.sliceSeconds);
    }
    else
    {
        displayChannelCount.store (2);
        if (stereo != 0)
        {
            repeaterL.processBlock (dryLeft, dryRight, size, envelope, repeats, direction, probability,
                                    wetLeft, wetRight, gainL, n);
            smooth (gainSmootherL, gainL);
            gainRight = gainL; // one engine, one gain flag for both channels
            displaySliceLengthLeft.store (repeaterL.sliceSeconds);
            displaySliceLengthRight.store (repeaterL.sliceSeconds);
        }
        else
        {
            repeaterL.processBlock (dryLeft, nullptr, size, envelope, repeats, direction, probability,
                                    wetLeft, nullptr, gainL, n);
            repeaterR.processBlock (dryRight, nullptr, size, envelope, repeats, direction, probability,
                                    wetRight, nullptr, gainR, n);
            smooth (gainSmootherL, gainL);
            smooth (gainSmootherR, gainR);
            displaySliceLengthLeft.store (repeaterL.sliceSeconds);
            displaySliceLengthRight.store (repeaterR.sliceSeconds);
        }
    }

    ChannelMix channels[2];
    int count = 0;
    if (outs > 1 && ch1 != nullptr)
        channels[count++] = { ch1, dryRight, wetRight, gainRight };
    channels[count++] = { ch0, dryLeft, wetLeft, gainL };

    if (sum)
        gliding ? mixChannels<true, true> (channels, count, mixBuffer, mix, n)
                : mixChannels<true, false> (channels, count, mixBuffer, mix, n);
    else
        gliding ? mixChannels<false, true> (channels, count, mixBuffer, mix, n)
                : mixChannels<false, false> (channels, count, mixBuffer, mix, n);
}
