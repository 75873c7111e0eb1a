#include "PluginProcessor.h"

// Until the plug-in's own window exists, hosts get JUCE's generic parameter editor.
juce::AudioProcessorEditor* MarrowfenTemplateAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
