#include "PluginEditor.h"

#include "Look.h"
#include "PluginProcessor.h"

#include <cmath>

namespace marrowfen
{
void Marrowfen_EditorInfo::setScale (float newScale)
{
    // A NaN passes every comparison and has no integer size; the settings file is the user's
    // and can hold anything, so such a value opens the window at its natural size.
    if (std::isnan (newScale))
        newScale = 1.0f;

    float s = newScale;
    if (newScale > maxScale)
        s = maxScale;
    else if (newScale < minScale)
        s = minScale;

    scale = s;

    if (component == nullptr)
        return;

    // Hidden while resized, so the host never shows a half-updated window.
    component->setVisible (false);
    component->setBounds (component->getX(), component->getY(),
                          (int) ((float) width * s), (int) ((float) height * s));
    component->setVisible (true);
}
} // namespace marrowfen

MarrowfenTemplateAudioProcessorEditor::MarrowfenTemplateAudioProcessorEditor (MarrowfenTemplateAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      info { this, 392, 393, 1.0f, 0.2f, 0.8f, 2.0f },
      panel (p, info)
{
    panel.setBounds (0, 0, info.width, info.height);
    addAndMakeVisible (panel);

    const double stored = processor.getPreferenceManager().getPreference ("EditorScale", 1.0);

    // Out-of-range doubles are limited before they are narrowed: a float conversion of a value
    // beyond the float range is undefined, and setScale clamps to 0.8 ... 2.0 anyway.
    const double limited = std::isnan (stored) ? 1.0 : juce::jlimit (-1.0e6, 1.0e6, stored);
    info.setScale ((float) limited);
}

MarrowfenTemplateAudioProcessorEditor::~MarrowfenTemplateAudioProcessorEditor() = default;

void MarrowfenTemplateAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (marrowfen::Colours::background);
}

void MarrowfenTemplateAudioProcessorEditor::resized()
{
    panel.setTransform (juce::AffineTransform::scale (info.scale));
}

juce::AudioProcessorEditor* MarrowfenTemplateAudioProcessor::createEditor()
{
    return new MarrowfenTemplateAudioProcessorEditor (*this);
}
