#include "Look.h"

#include "BinaryData.h"

namespace marrowfen
{
namespace
{
// The one typeface of the module, parsed once from the embedded font data. A function-local
// static, because the data's pointer lives in another unit whose initialisation may not have
// run yet when the fonts below are made.
const juce::Typeface::Ptr& embeddedTypeface()
{
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::CantarellRegular_otf,
                                                 (size_t) BinaryData::CantarellRegular_otfSize);
    return typeface;
}
} // namespace

namespace Fonts
{
const juce::Font base { embeddedTypeface() };
const juce::Font bigger = base.withPointHeight (12.0f);
const juce::Font label = base.withPointHeight (10.0f);
const juce::Font toggle = base.withPointHeight (13.0f);
const juce::Font title = base.withPointHeight (13.0f);
const juce::Font time = base.withPointHeight (14.0f);
const juce::Font group = base.withPointHeight (16.0f);
} // namespace Fonts
} // namespace marrowfen
