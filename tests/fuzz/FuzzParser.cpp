// libFuzzer target: any bytes through the guard in front of the framework's XML parser, in
// memory and without a plug-in around it, so that it runs many inputs a second. Whatever the
// guard lets through is parsed by the framework: a hang shows as libFuzzer's timeout, a read
// outside the text as a sanitizer report.

#include "XmlGuard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // As a file's bytes (UTF-8, or UTF-16 after its byte order mark), which for text without a
    // mark is also what a host's state hands over.
    const auto xml = marrowfen::parseXmlBytes (data, size);

    // An element the parser gave back is written by the framework and read again. (Not in the
    // single-line form: there the framework's writer hands a null line end to its stream after
    // a text child; the plug-in writes no text children.)
    if (xml != nullptr)
    {
        const auto written = xml->toString();
        if (marrowfen::parseXmlText (written.toRawUTF8(), written.getNumBytesAsUTF8()) == nullptr)
        {
            std::fprintf (stderr, "tovel fuzz check failed: the framework's own text of an element is refused\n");
            std::abort();
        }
    }
    return 0;
}
