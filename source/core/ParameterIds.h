#pragma once

#include <juce_core/juce_core.h>

// Parameter ids. Each id is also the parameter's display name and the key under which its value
// is stored in saved states and preset files, so these texts must never change.
// Namespace-scope const objects have internal linkage: every unit that includes this header has
// its own copy, initialised by that unit, so no unit depends on another's start-up order.
namespace marrowfen
{
const juce::String kParameter_Size ("Size");
const juce::String kParameter_Repeats ("Repeats");
const juce::String kParameter_Probability ("Probability");
const juce::String kParameter_Direction ("Direction");
const juce::String kParameter_Envelope ("Envelope");
const juce::String kParameter_Stereo ("Stereo");
const juce::String kParameter_Mode ("Mode");
const juce::String kParameter_Mix ("Mix");
} // namespace marrowfen
