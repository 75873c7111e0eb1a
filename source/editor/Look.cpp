#include "Look.h"

// TODO(look): make `base` from the embedded typeface.
namespace marrowfen::Fonts
{
const juce::Font base {};
const juce::Font bigger = base.withPointHeight (12.0f);
const juce::Font label = base.withPointHeight (10.0f);
const juce::Font toggle = base.withPointHeight (13.0f);
const juce::Font title = base.withPointHeight (13.0f);
const juce::Font time = base.withPointHeight (14.0f);
const juce::Font group = base.withPointHeight (16.0f);
} // namespace marrowfen::Fonts
