/*
 * Builds the plug-in's JUCE parameters together with their value curves and display texts. A
 * factory turns the unit into a formatter and, for continuous parameters, the mapping into a pair
 * of functions, then hands both to the JUCE object, which calls them later. A normalised value
 * passes through the map function to become a real value, the unmap function takes it back, and
 * the formatter receives the real value. The functions share no state, but each pair has to stay
 * inverse and every formatter and remap has to keep the common signature.
 */
#include "ParameterHelpers.h"

#include <cmath>

namespace marrowfen
{
namespace
{
// Limits x to the range and normalises it to 0 ... 1.
float normaliseInRange (float rangeStart, float rangeEnd, float x)
{
    const float limited = x < rangeStart ? rangeStart : (x > rangeEnd ? rangeEnd : x);
    // The range needs a length: with equal ends this would be 0 / 0, which is not a number.
    return (limited - rangeStart) / (rangeEnd - rangeStart);
}

// Fixed notation with a full stop whatever the locale (juce::String's own conversion).
juce::String withDecimals (float value, int decimals)
{
    return juce::String (static_cast<double> (value), decimals);
}

// The sign is set apart by a space, so -6 reads "- 6.0 dB". It is taken from the value before
// rounding, so 0.04 reads "+ 0.0 dB", and only zero goes without one.
juce::String signedMagnitude (float value, const char* suffix)
{
    const juce::String magnitude = withDecimals (std::abs (value), 1);
    if (value < 0.0f)
        return "- " + magnitude + suffix;
    if (value > 0.0f)
        return "+ " + magnitude + suffix;
    return magnitude + suffix;
}

using Formatter = juce::String (*) (float, int);
using Remap = float (*) (float, float, float);

Formatter formatterFor (ParameterUnit unit)
{
    // Without a default label, a compiler that checks enum switches can report a unit added
    // without a formatter.
    switch (unit)
    {
        case ParameterUnit::Text:           return createTextValue;
        case ParameterUnit::Decibel:        return createDecibelValue;
        case ParameterUnit::Degree:         return createDegreeValue;
        case ParameterUnit::Hz:             return createHzValue;
        case ParameterUnit::Millisecond:    return createMillisecondValue;
        case ParameterUnit::Percent:        return createPercentValue;
        case ParameterUnit::BipolarPercent: return createBipolarPercentValue;
        case ParameterUnit::Speed:          return createSpeedValue;
        case ParameterUnit::Interpolation:  return createInterpolationValue;
    }
    return createTextValue; // an out-of-range unit shows the plain number
}

// Both directions are set together: if unmap did not undo map, a value would change on its way to
// the normalised form and back.
void remapsFor (ParameterMapping mapping, Remap& map, Remap& unmap)
{
    switch (mapping)
    {
        case ParameterMapping::Quadratic:
            map = marrowfenQuadraticMapFunction;
            unmap = marrowfenQuadraticUnMapFunction;
            return;
        case ParameterMapping::Cubic:
            map = marrowfenCubicMapFunction;
            unmap = marrowfenCubicUnMapFunction;
            return;
        case ParameterMapping::Linear:
            break;
    }
    map = marrowfenLinearMapFunction; // also for an out-of-range mapping
    unmap = marrowfenLinearUnMapFunction;
}
} // namespace

float marrowfenLinearMapFunction (float rangeStart, float rangeEnd, float value)
{
    const float t = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return rangeStart + (rangeEnd - rangeStart) * t;
}

float marrowfenQuadraticMapFunction (float rangeStart, float rangeEnd, float value)
{
    // A square is never negative, so only the upper limit needs a test. In a range of 0 to 100,
    // 0.5 gives 0.25 and so 25.
    const float t = value * value;
    const float d = rangeEnd - rangeStart;
    return t > 1.0f ? rangeStart + d : rangeStart + d * t;
}

float marrowfenCubicMapFunction (float rangeStart, float rangeEnd, float value)
{
    // The cube keeps the sign of its input, hence the lower limit as well. In a range of 0 to 100,
    // 0.5 gives 0.125 and so 12.5.
    const float t = std::pow (value, 3.0f);
    const float d = rangeEnd - rangeStart;
    if (t < 0.0f)
        return rangeStart;
    // The top is written as start plus d, the same sum the formula gives at t = 1, so rounding
    // makes no step there.
    return t > 1.0f ? rangeStart + d : rangeStart + d * t;
}

float marrowfenLinearUnMapFunction (float rangeStart, float rangeEnd, float value)
{
    return normaliseInRange (rangeStart, rangeEnd, value);
}

float marrowfenQuadraticUnMapFunction (float rangeStart, float rangeEnd, float value)
{
    // Limiting comes before the root, because a negative base with a fractional exponent gives
    // NaN. In a range of 0 to 100, 25 becomes 0.25 and then 0.5.
    return std::pow (normaliseInRange (rangeStart, rangeEnd, value), 0.5f);
}

float marrowfenCubicUnMapFunction (float rangeStart, float rangeEnd, float value)
{
    // The float nearest one third, as the inverse of the power 3.
    return std::pow (normaliseInRange (rangeStart, rangeEnd, value), 0.33333334f);
}

// The unnamed second argument is the maximum length JUCE passes on. The formatters ignore it but
// must accept it to fit Formatter.
juce::String createTextValue (float value, int)
{
    return juce::String (static_cast<int> (value)); // truncated toward zero, not rounded
}

juce::String createDecibelValue (float value, int)
{
    return signedMagnitude (value, " dB");
}

juce::String createDegreeValue (float value, int)
{
    // The sign is dropped: -45 and 45 both read "45.0 deg".
    return withDecimals (std::abs (value), 1) + " deg";
}

juce::String createHzValue (float value, int)
{
    // The limits test the unrounded value: 1500 reads "1.50 kHz", 440 "440.0 Hz", 9.5 "9.50 Hz",
    // and 999.97 still "1000.0 Hz".
    if (value >= 1000.0f)
        return withDecimals (value * 0.001f, 2) + " kHz";
    return withDecimals (value, value < 10.0f ? 2 : 1) + " Hz";
}

juce::String createMillisecondValue (float value, int)
{
    juce::String text = withDecimals (value, 1);
    // Cuts the point and one digit, so it depends on the single decimal asked for above: 250.7
    // reads "250 ms". A value of 99.96 is below the limit and reads "100.0 ms".
    if (value >= 100.0f)
        text = text.dropLastCharacters (2); // no decimal from 100 ms up
    return text + " ms";
}

juce::String createPercentValue (float value, int)
{
    // The value is already in percent and is not scaled: 50 reads "50.0 %".
    return withDecimals (value, 1) + " %";
}

juce::String createBipolarPercentValue (float value, int)
{
    return signedMagnitude (value, " %");
}

juce::String createSpeedValue (float value, int)
{
    // The direction is told by the word, not by a sign: -0.5 reads "0.50 rev".
    const juce::String magnitude = withDecimals (std::abs (value), 2);
    if (value < 0.0f)
        return magnitude + " rev";
    if (value > 0.0f)
        return magnitude + " fwd";
    return "stop";
}

juce::String createInterpolationValue (float value, int)
{
    // Exact comparison works because small whole numbers are exact in a float. A value between or
    // beyond the three gives an empty text.
    if (value == 0.0f)
        return "Lo-Fi";
    if (value == 1.0f)
        return "Vintage";
    if (value == 2.0f)
        return "Modern";
    return {};
}

std::unique_ptr<juce::AudioParameterFloat> createContinuousParameter (juce::String id,
                                                                      juce::String name,
                                                                      juce::Range<float> range,
                                                                      float defaultValue,
                                                                      ParameterUnit unit,
                                                                      ParameterMapping mapping)
{
    Remap map = nullptr;
    Remap unmap = nullptr;
    remapsFor (mapping, map, unmap);

    // JUCE expects the function from 0 ... 1 first and its inverse second. Both have the same
    // type, so a swap would still compile. No interval is given, so values are not snapped to
    // steps.
    juce::NormalisableRange<float> normalisable (range.getStart(), range.getEnd(), map, unmap);
    const Formatter format = formatterFor (unit);

    // The label stays empty because the formatter already writes the unit. The lambda copies the
    // function pointer, since it outlives this call.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 0 },
        name,
        normalisable,
        defaultValue,
        juce::AudioParameterFloatAttributes()
            .withLabel ({})
            .withCategory (juce::AudioProcessorParameter::genericParameter)
            .withStringFromValueFunction ([format] (float v, int maximumLength) { return format (v, maximumLength); }));
}

std::unique_ptr<juce::AudioParameterInt> createIntegerParameter (juce::String id,
                                                                 juce::String name,
                                                                 juce::Range<int> range,
                                                                 int defaultValue,
                                                                 ParameterUnit unit)
{
    const Formatter format = formatterFor (unit);

    // The end of the range is itself a legal value here: 0 to 3 gives four settings.
    return std::make_unique<juce::AudioParameterInt> (
        juce::ParameterID { id, 0 },
        name,
        range.getStart(),
        range.getEnd(),
        defaultValue,
        juce::AudioParameterIntAttributes()
            .withLabel ({})
            .withStringFromValueFunction ([format] (int v, int maximumLength) { return format (static_cast<float> (v), maximumLength); }));
}

std::unique_ptr<juce::AudioParameterChoice> createChoiceParameter (juce::String id,
                                                                   juce::String name,
                                                                   juce::StringArray choices,
                                                                   int defaultIndex)
{
    // The value is a position in `choices`, so reordering the list changes what an existing index
    // selects.
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex);
}
} // namespace marrowfen
