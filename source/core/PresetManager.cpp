#include "PresetManager.h"

#include "ProductConstants.h"

namespace marrowfen
{
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterState)
    : parameters (parameterState), presetPath (kDefaultPresetPath)
{
}

PresetManager::~PresetManager() = default;

void PresetManager::setPresetPath (const juce::String& newPath)
{
    presetPath = newPath;
    sendChangeMessage();
}

juce::String PresetManager::getPresetPath() const
{
    return presetPath;
}

juce::String PresetManager::getPresetName() const
{
    return juce::File (presetPath).getFileNameWithoutExtension();
}

// TODO(presets): list, load, step, save, alert and state XML arrive with the preset work.
juce::Array<juce::File> PresetManager::getPresetList() const { return {}; }
void PresetManager::loadPreset (juce::File) {}
void PresetManager::loadNextPreset() {}
void PresetManager::loadPreviousPreset() {}
void PresetManager::savePreset (juce::File) {}
void PresetManager::showAlertForPreset (const juce::String&) {}
juce::XmlElement PresetManager::getStateXml() { return juce::XmlElement (kManufacturer); }
void PresetManager::setStateXml (const juce::XmlElement*) {}
} // namespace marrowfen
