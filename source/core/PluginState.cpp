// The host's saved state: the parameter state and the current preset path in one block.
#include "PluginProcessor.h"

void MarrowfenTemplateAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (presetManager.getStateXml(), destData);
}

void MarrowfenTemplateAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    presetManager.setStateXml (xml.get());
}
