// libFuzzer target: any bytes through the plug-in's reader alone, in memory and without a
// plug-in around it, so that it runs many inputs a second: as a preset file, as the text of a
// state block and as a settings file. Whatever it accepts, the framework's writer writes again (as
// the plug-in saves it), and the reader must read that back to the same texts.

#include "Reader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
void fail (const char* what)
{
    std::fprintf (stderr, "tovel fuzz check failed: %s\n", what);
    std::abort();
}

juce::MemoryBlock stateBlockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace marrowfen;

    // As a host's block too: magic and length around the bytes.
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) size);
    block.write (data, size);
    const auto asState = readStateBlock (block.getData(), (int) block.getDataSize());

    for (const auto& doc : { parsePluginDocument (data, size), asState })
    {
        if (! doc.has_value())
            continue;

        // The parts the plug-in keeps, written by the framework in the state's single-line form.
        juce::XmlElement root (doc->rootTag);
        if (doc->product.has_value())
            root.setAttribute ("product", *doc->product);
        if (doc->presetPath.isNotEmpty())
            root.setAttribute ("presetPath", doc->presetPath);
        if (doc->hasParameters)
        {
            auto* parameters = root.createNewChildElement ("Parameters");
            for (const auto& entry : doc->parameters)
            {
                auto* e = parameters->createNewChildElement ("PARAM");
                e->setAttribute ("id", entry.id);
                e->setAttribute ("value", std::isfinite (entry.value) ? juce::String (entry.value) : juce::String ("none"));
            }
        }
        const auto written = stateBlockOf (root);
        const auto again = readStateBlock (written.getData(), (int) written.getSize());
        if (! again.has_value())
            fail ("the framework's text of an accepted document is refused");
        if (again->rootTag != doc->rootTag || again->product != doc->product || again->presetPath != doc->presetPath
            || again->hasParameters != doc->hasParameters || again->parameters.size() != doc->parameters.size())
            fail ("the framework's text of an accepted document reads back otherwise");
        for (size_t i = 0; i < doc->parameters.size(); ++i)
            if (again->parameters[i].id != doc->parameters[i].id
                || std::isfinite (again->parameters[i].value) != std::isfinite (doc->parameters[i].value))
                fail ("a parameter entry reads back otherwise");
    }

    parseSettings (data, size);
    return 0;
}
