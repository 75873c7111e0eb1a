#include "Repeater.h"

#include <algorithm>
#include <cstdlib>

#if defined(_WIN32)
    #ifndef WIN32_LEAN_AND_MEAN
        #define WIN32_LEAN_AND_MEAN
    #endif
    #ifndef NOMINMAX
        #define NOMINMAX
    #endif
    #include <windows.h>
#else
    #include <sys/mman.h>
#endif

namespace
{
// Zero-filled memory straight from the system, page by page on first touch: an untouched page
// is not resident. (A heap's calloc does not promise this: it clears a reused block in full.)
float* mapZeroed (size_t bytes)
{
#if defined(_WIN32)
    return static_cast<float*> (VirtualAlloc (nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
#else
    void* block = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
  #ifdef MADV_NOHUGEPAGE
    // Where the system backs anonymous memory with huge pages, the first write would make 2 MB
    // resident where a few kilobytes are used.
    madvise (block, bytes, MADV_NOHUGEPAGE);
  #endif
    return static_cast<float*> (block);
#endif
}

void unmap (float* block, size_t bytes)
{
    if (block == nullptr)
        return;
#if defined(_WIN32)
    (void) bytes;
    VirtualFree (block, 0, MEM_RELEASE);
#else
    munmap (block, bytes);
#endif
}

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
    unmap (bufL, historyBytes);
    unmap (bufR, historyBytes);
    bufL = nullptr;
    bufR = nullptr;
    historyBytes = 0;
}

void Repeater::cleanUpTo (float* history, int32_t& cleanThrough, int32_t index)
{
    if (index <= cleanThrough)
        return;
    std::fill (history + cleanThrough + 1, history + index + 1, 0.0f);
    cleanThrough = index;
}

void Repeater::prepare (float rate)
{
    // An unusable rate would make the sample counts below overflow; such an engine gets no
    // history, like a failed allocation.
    sampleRate = isUsableRate (rate) ? static_cast<int32_t> (rate) : 0;
    bufferSize = static_cast<int32_t> (static_cast<float> (sampleRate) * 30.0f);

    releaseHistories();
    if (bufferSize > 0)
    {
        historyBytes = static_cast<size_t> (bufferSize) * sizeof (float);
        bufL = mapZeroed (historyBytes);
        bufR = mapZeroed (historyBytes);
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
    // Fresh pages read as zero throughout.
    cleanThroughL = bufferSize - 1;
    cleanThroughR = bufferSize - 1;

    // Every use records into the left history from its start: map that first page in here, off
    // the audio thread, rather than in the first block (the fault would cost it ten times an
    // ordinary block). The cell already holds zero; the store only makes the page resident.
    if (bufL != nullptr)
        bufL[0] = 0.0f;
}

void Repeater::reset()
{
    pos = 0;
    repeatIndex = 0;
    direction = 0;
    gain = 0.0f;
    cleanThroughL = -1;
    cleanThroughR = -1;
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

void Repeater::record (float* history, int32_t& cleanThrough, const float* input, int32_t from, int32_t count)
{
    cleanUpTo (history, cleanThrough, from - 1);
    std::copy (input, input + count, history + from);
    cleanThrough = std::max (cleanThrough, from + count - 1);
}

namespace
{
enum class Slope { rising, flat, falling };

// One stretch of a pass over which the window is a single linear piece: sample i reads
// source[i] (source[-i] when reversed) at history index k = first + i (first - i), and
// out[i] = (gain * weight (k)) * that sample. No iteration depends on another.
template <Slope slope, bool reversed>
void windowed (const float* source, int32_t first, int32_t count, float gain, float fadeStep, int32_t sliceLen, float* out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t k = reversed ? first - i : first + i;
        float weight = 1.0f;
        if constexpr (slope == Slope::rising)
            weight = static_cast<float> (k) * fadeStep;
        else if constexpr (slope == Slope::falling)
            weight = static_cast<float> (sliceLen - k) * fadeStep;
        const float w = gain * weight;
        out[i] = w * source[reversed ? -i : i];
    }
}
} // namespace

void Repeater::readRun (const float* source, int32_t first, int32_t count, bool reversed, float* out) const
{
    // The window's pieces as index ranges: rising below fadeLen, falling from fallStart on, flat
    // between. The rising test comes first, as in window().
    const int32_t fallStart = std::max (fadeLen, sliceLen - fadeLen + 1);
    int32_t k = first;
    int32_t done = 0;
    if (! reversed)
    {
        const int32_t end = first + count;
        int32_t stop = std::min (end, std::max (k, fadeLen));
        windowed<Slope::rising, false> (source, k, stop - k, gain, fadeStep, sliceLen, out);
        done += stop - k;
        k = stop;
        stop = std::min (end, std::max (k, fallStart));
        windowed<Slope::flat, false> (source + done, k, stop - k, gain, fadeStep, sliceLen, out + done);
        done += stop - k;
        k = stop;
        windowed<Slope::falling, false> (source + done, k, end - k, gain, fadeStep, sliceLen, out + done);
    }
    else
    {
        const int32_t end = first - count;
        int32_t stop = std::max (end, std::min (k, fallStart - 1));
        windowed<Slope::falling, true> (source, k, k - stop, gain, fadeStep, sliceLen, out);
        done += k - stop;
        k = stop;
        stop = std::max (end, std::min (k, fadeLen - 1));
        windowed<Slope::flat, true> (source - done, k, k - stop, gain, fadeStep, sliceLen, out + done);
        done += k - stop;
        k = stop;
        windowed<Slope::rising, true> (source - done, k, k - end, gain, fadeStep, sliceLen, out + done);
    }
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

    // The block in runs: each run is a stretch of one pass that the block holds, so the event
    // and pass boundaries are tested once per run rather than per sample. Within a run every
    // sample is computed as the plain per-sample form would: w = gain * window (k), then
    // out = w * history[k].
    int32_t j = 0;
    while (j < numSamples)
    {
        if (pos == 0 && repeatIndex == 0)
            startEvent (size, envMin, repeats, newDirection, probability);

        const int32_t available = numSamples - j;
        const bool staysInPass = pos + 1 < sliceLen && repeatIndex < numRepeats;
        const int32_t nextPass = pos + 1 < sliceLen ? repeatIndex : repeatIndex + 1;

        if (! staysInPass && nextPass >= numRepeats)
        {
            // The event's last sample records position 0 and leaves the engine idle.
            pos = 0;
            repeatIndex = 0;
            bufL[0] = inL[j];
            cleanThroughL = std::max (cleanThroughL, 0);
            const float w = gain * window (0);
            outL[j] = w * bufL[0];
            if (stereo)
            {
                bufR[0] = inR[j];
                cleanThroughR = std::max (cleanThroughR, 0);
                outR[j] = w * bufR[0];
            }
            outGain[j] = gain;
            ++j;
            continue;
        }

        // First position of the run; a pass covers positions up to max (sliceLen, 1) - 1.
        const int32_t from = staysInPass ? pos + 1 : 0;
        repeatIndex = nextPass;
        const int32_t count = std::min (std::max (sliceLen, 1) - from, available);

        if (repeatIndex == 0)
        {
            // Recording: the live input goes into the history and, windowed, to the output.
            record (bufL, cleanThroughL, inL + j, from, count);
            readRun (inL + j, from, count, false, outL + j);
            if (stereo)
            {
                record (bufR, cleanThroughR, inR + j, from, count);
                readRun (inR + j, from, count, false, outR + j);
            }
        }
        else
        {
            const bool reversed = direction == 1 || (direction == 2 && (repeatIndex & 1) != 0);
            const int32_t first = reversed ? sliceLen - from : from;
            const int32_t highest = reversed ? first : from + count - 1;
            cleanUpTo (bufL, cleanThroughL, highest);
            readRun (bufL + first, first, count, reversed, outL + j);
            if (stereo)
            {
                cleanUpTo (bufR, cleanThroughR, highest);
                readRun (bufR + first, first, count, reversed, outR + j);
            }
        }
        std::fill (outGain + j, outGain + j + count, gain);
        pos = from + count - 1;
        j += count;
    }
}
