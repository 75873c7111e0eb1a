#pragma once

#include <juce_core/juce_core.h>

// Product vocabulary. Internal linkage, as for the parameter ids: each unit builds its own copies
// from its own earlier constants, and building them touches no file or folder.
namespace marrowfen
{
namespace productText
{
constexpr const char manufacturer[] = "Marrowfen";
constexpr const char productName[] = "Tovel v2";
constexpr const char productVersion[] = "2.0.3";

constexpr bool same (const char* a, const char* b) { return *a == *b && (*a == 0 || same (a + 1, b + 1)); }

// The build settings name the plug-in to the hosts and files; these texts name it to the
// presets, alerts and the title. One without the other would be two plug-ins.
static_assert (same (manufacturer, JucePlugin_Manufacturer), "the build's company name differs");
static_assert (same (productName, JucePlugin_Name), "the build's plug-in name differs");
static_assert (same (productVersion, JucePlugin_VersionString), "the build's version differs");
} // namespace productText

const juce::String kManufacturer (productText::manufacturer);
const juce::String kProductName (productText::productName);
const juce::String kProductVersion (productText::productVersion);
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
