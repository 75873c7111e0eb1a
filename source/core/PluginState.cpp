// The host's saved state: the parameter state and the current preset path in one block.
#include "PluginProcessor.h"

void MarrowfenTemplateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (presetManager.getStateXml(), destData);
}

// The block the framework's copyXmlToBinary writes, read by the plug-in's own reader: the
// framework's reader would hand any bytes to its XML parser.
void MarrowfenTemplateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto state = marrowfen::readStateBlock (data, sizeInBytes);
    presetManager.setStateXml (state.has_value() ? &*state : nullptr);
}
