/*
 * Makes the embedded typeface and the seven fonts on first use and keeps them in function-local
 * statics. A LookFont handle reaches its font through fontSet, which in turn needs the typeface.
 */
#include "Look.h"

#include "BinaryData.h"

namespace marrowfen
{
const juce::Typeface::Ptr& getEmbeddedTypeface()
{
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::CantarellRegular_otf,
                                                 (size_t) BinaryData::CantarellRegular_otfSize);
    return typeface;
}

namespace
{
FontSet makeFontSet()
{
    // The list below is positional and must keep FontSet's member order, otherwise a handle would
    // return another font's size.
    const juce::Font base { getEmbeddedTypeface() };

    // Each size from `base` itself, so the heights follow the face's own points factor.
    return { base,
             base.withPointHeight (12.0f),
             base.withPointHeight (10.0f),
             base.withPointHeight (13.0f),
             base.withPointHeight (13.0f),
             base.withPointHeight (14.0f),
             base.withPointHeight (16.0f) };
}

const FontSet& fontSet()
{
    static const FontSet fonts = makeFontSet();
    return fonts;
}
} // namespace

const juce::Font& LookFont::get() const
{
    return fontSet().*member;
}
} // namespace marrowfen
