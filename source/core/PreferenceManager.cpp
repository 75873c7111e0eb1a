#include "PreferenceManager.h"

namespace marrowfen
{
PreferenceManager::PreferenceManager()
    : companyName ("Marrowfen"), productName ("Tovel v2")
{
}

PreferenceManager::~PreferenceManager() = default;

// TODO(preferences): storage options, first-use opening and the immediate save arrive with the
// preference work.
double PreferenceManager::getPreference (juce::String, double defaultValue) { return defaultValue; }
void PreferenceManager::setPreference (juce::String, double) {}
} // namespace marrowfen
