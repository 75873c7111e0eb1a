/*
 * Declares the factories that build float, integer and choice parameters, with the functions that
 * scale a value and turn it into text. A caller gives the range and default in real units, plus a
 * unit and a mapping for a continuous parameter. The result comes back in a unique_ptr, which the
 * processor's constructor moves into its parameter state.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace marrowfen
{
// How a continuous parameter's value is shown.
enum class ParameterUnit
{
    // Integer parameters take a unit too: Repeats passes Text. Presets store the number and not
    // its text, so another unit leaves saved values alone.
    Text,
    Decibel,
    Degree,
    Hz,
    Millisecond,
    Percent,
    BipolarPercent,
    Speed,
    Interpolation
};

// How a continuous parameter's normalised position maps onto its range.
enum class ParameterMapping
{
    // Presets store the value in its range, while hosts automate the 0 to 1 position. Another
    // mapping therefore keeps a saved Size of 150 at about 150, but moves existing automation to
    // other values.
    Linear,
    Quadratic,
    Cubic
};

// Remap functions in the shape juce::NormalisableRange<float> expects: (start, end, value).
float marrowfenLinearMapFunction (float rangeStart, float rangeEnd, float value);
// Each map and unmap pair must undo the other: ownValueOf in PresetManager sends a value there and
// back until it stops moving, for at most 64 rounds.
float marrowfenLinearUnMapFunction (float rangeStart, float rangeEnd, float value);
float marrowfenQuadraticMapFunction (float rangeStart, float rangeEnd, float value);
float marrowfenQuadraticUnMapFunction (float rangeStart, float rangeEnd, float value);
float marrowfenCubicMapFunction (float rangeStart, float rangeEnd, float value);
float marrowfenCubicUnMapFunction (float rangeStart, float rangeEnd, float value);

// Value texts for hosts and the editor. The maximum length is ignored: the whole text is
// always returned.
juce::String createTextValue (float value, int maximumStringLength);
juce::String createDecibelValue (float value, int maximumStringLength);
juce::String createDegreeValue (float value, int maximumStringLength);
juce::String createHzValue (float value, int maximumStringLength);
juce::String createMillisecondValue (float value, int maximumStringLength);
juce::String createPercentValue (float value, int maximumStringLength);
juce::String createBipolarPercentValue (float value, int maximumStringLength);
juce::String createSpeedValue (float value, int maximumStringLength);
juce::String createInterpolationValue (float value, int maximumStringLength);

std::unique_ptr<juce::AudioParameterFloat> createContinuousParameter (juce::String id,
                                                                      juce::String name,
                                                                      juce::Range<float> range,
                                                                      float defaultValue,
                                                                      ParameterUnit unit,
                                                                      ParameterMapping mapping);

std::unique_ptr<juce::AudioParameterInt> createIntegerParameter (juce::String id,
                                                                 juce::String name,
                                                                 juce::Range<int> range,
                                                                 int defaultValue,
                                                                 ParameterUnit unit);

// defaultIndex counts from 0, so 1 in { "Sum", "Gate" } selects "Gate".
std::unique_ptr<juce::AudioParameterChoice> createChoiceParameter (juce::String id,
                                                                   juce::String name,
                                                                   juce::StringArray choices,
                                                                   int defaultIndex);
} // namespace marrowfen
