#pragma once

// The engine's and the audio path's formulas, written once for the tests: the plain copy of the
// engine (ReferenceAudio.h) computes with them, and so does every test that recomputes an
// expected value. Change them only when the intended behaviour changes.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace marrowfen::test::reference
{
// The linear fade of a pass at position k (1 ... sliceLen - 1, and 0 on the last sample).
inline float fadeWindow (int k, int fadeLen, int sliceLen)
{
    const float step = 1.0f / static_cast<float> (fadeLen);
    if (fadeLen > k)
        return static_cast<float> (k) * step;
    if (k > sliceLen - fadeLen)
        return static_cast<float> (sliceLen - k) * step;
    return 1.0f;
}

// A slice's length in seconds from the Size control (0 ... 1) and the event's first draw.
inline float sliceSeconds (float size, float r1)
{
    return (size + 0.041666f) * 0.48f * r1 + (0.01f + size * 0.08f);
}

// The number of passes from the Repeats control (0 ... 1) and the event's second draw.
inline int32_t passCount (float repeats, float r2)
{
    return static_cast<int32_t> ((repeats + 0.1f) * 40.0f * r2 + (1.0f + repeats * 5.0f));
}

// The fade's length in samples; envMin is the Envelope in seconds, at least 1 ms.
inline int32_t fadeLength (int32_t sampleRate, float seconds, float envMin)
{
    return static_cast<int32_t> (static_cast<float> (sampleRate) * std::min (0.5f * seconds, envMin));
}

// The one-pole coefficients of the smoothing: the Mix glide's corner is 4 Hz in double precision,
// the gain's two stages 100 Hz in single precision.
inline float mixCoefficient (double rate)
{
    return static_cast<float> (1.0 - std::exp (-2.0 * 3.14159265358979323846 / (0.25 * rate)));
}

inline float gainCoefficient (float rate)
{
    return 1.0f - std::exp (-2.0f * 3.14159265358979323846f / (0.01f * rate));
}
} // namespace marrowfen::test::reference
