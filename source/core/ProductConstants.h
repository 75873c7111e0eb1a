#pragma once

#include <juce_core/juce_core.h>

// Product vocabulary. Internal linkage, as for the parameter ids: each unit builds its own copies
// from its own earlier constants, and building them touches no file or folder.
namespace marrowfen
{
const juce::String kManufacturer ("Marrowfen");
const juce::String kProductName ("Tovel v2");
const juce::String kProductVersion ("2.0.3");
const juce::String kPresetExtension ("*.mf"); // a wildcard pattern, not a bare extension

#if JUCE_WINDOWS
// A fixed folder, not looked up from the system; forward slashes on purpose.
const juce::String kProductPresetPath = juce::String ("C:/Program Files/Common Files/") + kManufacturer + "/" + kProductName + "/Presets";
#else
// juce::File expands the leading "~" to the user's home folder where the path is used.
const juce::String kProductPresetPath = juce::String ("~/.local/share/") + kManufacturer + "/" + kProductName + "/Presets";
#endif

const juce::String kDefaultPresetPath = kProductPresetPath + "/Factory/Default.mf";
} // namespace marrowfen
