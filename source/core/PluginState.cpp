// The host's saved state: the parameter state and the current preset path in one block.
#include "PluginProcessor.h"
#include "XmlGuard.h"

void MarrowfenTemplateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (presetManager.getStateXml(), destData);
}

// Reads the block the framework's copyXmlToBinary writes (magic number, text length, text), by the
// framework's own rules, but parses the text through parseXmlText: the framework's reader hands
// any bytes to an XML parser that some texts make read past their end or never return.
void MarrowfenTemplateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    std::unique_ptr<juce::XmlElement> xml;

    if (data != nullptr && sizeInBytes > 8 && juce::ByteOrder::littleEndianInt (data) == magic)
    {
        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (length > 0)
            xml = marrowfen::parseXmlText (static_cast<const char*> (data) + 8,
                                           (size_t) juce::jmin (sizeInBytes - 8, length));
    }

    presetManager.setStateXml (xml.get());
}
