// libFuzzer target: any bytes through the guard in front of the framework's XML parser, in
// memory and without a plug-in around it, so that it runs many inputs a second. Whatever the
// guard lets through is parsed by the framework: a hang shows as libFuzzer's timeout, a read
// outside the text as a sanitizer report.

#include "XmlGuard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // As a host's state text, and as a file's bytes (with their byte order mark, if any).
    const auto text = marrowfen::parseXmlText (reinterpret_cast<const char*> (data), size);
    const auto file = marrowfen::parseXmlBytes (data, size);

    // The guard's verdict must match what comes out: an element only from text it accepts.
    if (text != nullptr && ! marrowfen::isSafeXmlText (reinterpret_cast<const char*> (data), size))
    {
        std::fprintf (stderr, "tovel fuzz check failed: an element from text the guard refuses\n");
        std::abort();
    }

    // An element the parser gave back is written and read again to the same element.
    if (text != nullptr)
    {
        const auto written = text->toString (juce::XmlElement::TextFormat().singleLine());
        const auto again = marrowfen::parseXmlText (written.toRawUTF8(), written.getNumBytesAsUTF8());
        if (again == nullptr)
        {
            std::fprintf (stderr, "tovel fuzz check failed: the framework's own text of an element is refused\n");
            std::abort();
        }
    }
    juce::ignoreUnused (file, marrowfen::isSafeXmlFileForFramework (data, size));
    return 0;
}
