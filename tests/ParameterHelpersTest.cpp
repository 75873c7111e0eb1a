/*
 * Checks parameter texts, value mappings and parameter construction against fixed expected
 * results. Two tables drive the first tests: a row pairs a function pointer with its input and
 * expected result, and a loop calls it, so a new case needs just a new row. A round trip then
 * feeds map results into the matching unmap. The last tests build parameters through the create
 * functions and read them back through the parameter object, which shows that mapping and text are
 * wired in.
 */
#include <gtest/gtest.h>

#include "ParameterHelpers.h"

#include <string>

using namespace marrowfen;

namespace
{
struct FormatCase
{
    const char* name;
    juce::String (*format) (float, int);
    float value;
    const char* text;
};

const FormatCase formatCases[] = {
    { "Text", createTextValue, 15.0f, "15" },
    { "Text", createTextValue, 15.9f, "15" },
    { "Text", createTextValue, -2.7f, "-2" },
    { "Decibel", createDecibelValue, -6.0f, "- 6.0 dB" },
    { "Decibel", createDecibelValue, 6.0f, "+ 6.0 dB" },
    { "Decibel", createDecibelValue, 0.0f, "0.0 dB" },
    { "Decibel", createDecibelValue, -0.04f, "- 0.0 dB" },
    { "Decibel", createDecibelValue, -120.0f, "- 120.0 dB" },
    { "Degree", createDegreeValue, -45.0f, "45.0 deg" },
    { "Hz", createHzValue, 4.5f, "4.50 Hz" },
    { "Hz", createHzValue, 9.996f, "10.00 Hz" },
    { "Hz", createHzValue, 440.0f, "440.0 Hz" },
    { "Hz", createHzValue, 999.96f, "1000.0 Hz" },
    { "Hz", createHzValue, 1000.0f, "1.00 kHz" },
    { "Hz", createHzValue, 1500.0f, "1.50 kHz" },
    { "Millisecond", createMillisecondValue, 5.0f, "5.0 ms" },
    { "Millisecond", createMillisecondValue, 99.96f, "100.0 ms" },
    { "Millisecond", createMillisecondValue, 100.0f, "100 ms" },
    { "Millisecond", createMillisecondValue, 150.0f, "150 ms" },
    { "Millisecond", createMillisecondValue, 150.96f, "151 ms" },
    { "Percent", createPercentValue, 100.0f, "100.0 %" },
    { "Percent", createPercentValue, 12.34f, "12.3 %" },
    { "Percent", createPercentValue, -5.0f, "-5.0 %" },
    { "BipolarPercent", createBipolarPercentValue, -25.0f, "- 25.0 %" },
    { "BipolarPercent", createBipolarPercentValue, 25.0f, "+ 25.0 %" },
    { "BipolarPercent", createBipolarPercentValue, 0.0f, "0.0 %" },
    { "Speed", createSpeedValue, -0.25f, "0.25 rev" },
    { "Speed", createSpeedValue, 1.5f, "1.50 fwd" },
    { "Speed", createSpeedValue, 0.0f, "stop" },
    { "Speed", createSpeedValue, -0.001f, "0.00 rev" },
    { "Interpolation", createInterpolationValue, 0.0f, "Lo-Fi" },
    { "Interpolation", createInterpolationValue, 1.0f, "Vintage" },
    { "Interpolation", createInterpolationValue, 2.0f, "Modern" },
    { "Interpolation", createInterpolationValue, 1.5f, "" },
};
} // namespace

TEST (ParameterText, FormattersGiveTheWholeTextWhateverTheLengthAsked)
{
    for (const auto& c : formatCases)
    {
        // Names repeat between rows, so the value is needed to tell which one failed; EXPECT lets
        // the loop carry on after a failure.
        SCOPED_TRACE (std::string (c.name) + " " + std::to_string (c.value));
        EXPECT_EQ (c.format (c.value, 100).toStdString(), c.text);
        // "- 120.0 dB" has ten characters, so a formatter that cut its text to the length asked
        // would fail here and at 0.
        EXPECT_EQ (c.format (c.value, 4).toStdString(), c.text);
        EXPECT_EQ (c.format (c.value, 0).toStdString(), c.text);
    }
}

namespace
{
// For a map, input is a position and expected a value between start and end; for an unmap the two
// swap roles.
struct MapCase
{
    const char* name;
    float (*function) (float, float, float);
    float start, end, input, expected;
};

// Quadratic at 0.5 is 30 + 570 * 0.25 = 172.5, and the unmap of 150 is sqrt (120 / 570) = 0.4588.
// Squaring loses the sign, so -0.5 also gives 172.5, while the cubic keeps it and stops at the
// start of the range.
const MapCase mapCases[] = {
    // Size: quadratic on 30 ... 600
    { "quadratic map", marrowfenQuadraticMapFunction, 30.0f, 600.0f, 0.5f, 172.5f },
    { "quadratic map", marrowfenQuadraticMapFunction, 30.0f, 600.0f, 1.0f, 600.0f },
    { "quadratic map", marrowfenQuadraticMapFunction, 30.0f, 600.0f, 1.2f, 600.0f },
    { "quadratic map", marrowfenQuadraticMapFunction, 30.0f, 600.0f, -0.5f, 172.5f },
    { "quadratic unmap", marrowfenQuadraticUnMapFunction, 30.0f, 600.0f, 150.0f, 0.45883146f },
    { "quadratic unmap", marrowfenQuadraticUnMapFunction, 30.0f, 600.0f, 700.0f, 1.0f },
    { "quadratic unmap", marrowfenQuadraticUnMapFunction, 30.0f, 600.0f, 10.0f, 0.0f },
    // Envelope: quadratic on 1 ... 300
    { "quadratic map", marrowfenQuadraticMapFunction, 1.0f, 300.0f, 0.5f, 75.75f },
    { "quadratic unmap", marrowfenQuadraticUnMapFunction, 1.0f, 300.0f, 5.0f, 0.11566298f },
    // Cubic on 0 ... 100
    { "cubic map", marrowfenCubicMapFunction, 0.0f, 100.0f, 0.5f, 12.5f },
    { "cubic map", marrowfenCubicMapFunction, 0.0f, 100.0f, -0.5f, 0.0f },
    { "cubic map", marrowfenCubicMapFunction, 0.0f, 100.0f, 1.5f, 100.0f },
    { "cubic unmap", marrowfenCubicUnMapFunction, 0.0f, 100.0f, 12.5f, 0.5f },
    // Linear on 0 ... 100
    { "linear map", marrowfenLinearMapFunction, 0.0f, 100.0f, -1.0f, 0.0f },
    { "linear map", marrowfenLinearMapFunction, 0.0f, 100.0f, 2.0f, 100.0f },
    { "linear unmap", marrowfenLinearUnMapFunction, 0.0f, 100.0f, 25.0f, 0.25f },
    { "linear unmap", marrowfenLinearUnMapFunction, 0.0f, 100.0f, -3.0f, 0.0f },
};
} // namespace

TEST (ParameterMapping, MapAndUnmapTable)
{
    for (const auto& c : mapCases)
    {
        SCOPED_TRACE (std::string (c.name) + " " + std::to_string (c.input));
        EXPECT_FLOAT_EQ (c.function (c.start, c.end, c.input), c.expected);
    }
}

// Positions outside 0 to 1 are left out because clamped results cannot be traced back to their
// input.
TEST (ParameterMapping, UnmapInvertsMapInsideTheRange)
{
    const struct
    {
        float (*map) (float, float, float);
        float (*unmap) (float, float, float);
    } pairs[] = { { marrowfenLinearMapFunction, marrowfenLinearUnMapFunction },
                  { marrowfenQuadraticMapFunction, marrowfenQuadraticUnMapFunction },
                  { marrowfenCubicMapFunction, marrowfenCubicUnMapFunction } };

    // A step of 0.125 is exact in binary, so the loop reaches 1.0 itself; the tolerance covers
    // float rounding in the roots.
    for (const auto& pair : pairs)
        for (float position = 0.0f; position <= 1.0f; position += 0.125f)
            EXPECT_NEAR (pair.unmap (30.0f, 600.0f, pair.map (30.0f, 600.0f, position)), position, 1.0e-5f);
}

TEST (ParameterMakers, ContinuousParameterUsesItsMappingAndText)
{
    auto size = createContinuousParameter ("Size", "Size", { 30.0f, 600.0f }, 150.0f,
                                           ParameterUnit::Millisecond, ParameterMapping::Quadratic);
    EXPECT_EQ (size->getParameterID(), "Size");
    EXPECT_EQ (size->getVersionHint(), 0);
    // The unit is already in the text, so a label would show it twice in a host that appends one.
    EXPECT_EQ (size->getLabel(), "");
    EXPECT_FLOAT_EQ (size->convertFrom0to1 (0.5f), 172.5f);
    juce::RangedAudioParameter& host = *size; // what a host calls
    // Defaults are reported as positions, so 150 ms appears as its unmapped value.
    EXPECT_FLOAT_EQ (host.getDefaultValue(), 0.45883146f);
    EXPECT_EQ (size->getCurrentValueAsText(), "150 ms");
    // No text-to-value function of its own: the number at the start of the text.
    EXPECT_FLOAT_EQ (size->convertFrom0to1 (host.getValueForText ("250 ms")), 250.0f);
}

TEST (ParameterMakers, IntegerParameterShowsAWholeNumber)
{
    auto repeats = createIntegerParameter ("Repeats", "Repeats", { 5, 50 }, 15, ParameterUnit::Text);
    EXPECT_EQ (repeats->getCurrentValueAsText(), "15");
    *repeats = 50;
    EXPECT_EQ (repeats->getCurrentValueAsText(), "50");
    // Both ends count: 50 - 5 + 1 = 46.
    EXPECT_EQ (static_cast<juce::RangedAudioParameter&> (*repeats).getNumSteps(), 46);
    EXPECT_EQ (repeats->getVersionHint(), 0);
}

TEST (ParameterMakers, ChoiceParameterShowsItsChoiceName)
{
    auto mode = createChoiceParameter ("Mode", "Mode", { "Sum", "Gate" }, 1);
    EXPECT_EQ (mode->getCurrentValueAsText(), "Gate");
    EXPECT_EQ (mode->getIndex(), 1);
    // The result is a position, not an index; with two choices, "Sum" is 0.0 and "Gate" 1.0.
    EXPECT_FLOAT_EQ (static_cast<juce::RangedAudioParameter&> (*mode).getValueForText ("Sum"), 0.0f);
    EXPECT_EQ (mode->getVersionHint(), 0);
}
