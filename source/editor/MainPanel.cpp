/*
 * Builds the plug-in panel and keeps its slice display current. The constructor binds one knob and
 * one value label to each parameter by slot, then lays them out from a table in screen order.
 * Knobs and icons follow their parameters through their own attachments, so the timer only carries
 * the processor's display values to the canvas. The two corner buttons change the editor scale and
 * store it as a preference.
 */
#include "MainPanel.h"

#include "Look.h"
#include "ParameterIds.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ProductConstants.h"

#include <utility>

namespace marrowfen
{
namespace
{
// Indices into the knob, name and value arrays (their member order).
enum Slot { sizeSlot, repeatsSlot, probabilitySlot, directionSlot, envelopeSlot, modeSlot, stereoSlot, mixSlot };

// One bound control per slot, each built in place on its parameter.
template <typename Control, size_t... slot>
std::array<Control, sizeof... (slot)> makeBound (juce::AudioProcessorValueTreeState& state, std::index_sequence<slot...>)
{
    // Must stay in the order of Slot: probabilitySlot is 2 and ids[2] is kParameter_Probability.
    // If the two orders differ, a knob moves another parameter than the one its name label shows.
    const juce::String ids[] = { kParameter_Size, kParameter_Repeats, kParameter_Probability, kParameter_Direction,
                                 kParameter_Envelope, kParameter_Mode, kParameter_Stereo, kParameter_Mix };
    // The pack expands to one temporary per slot, which initialises its array element directly.
    // Marrowfen_Knob cannot be copied, so filling the array afterwards by assignment would not
    // compile.
    return { Control (state, ids[slot])... };
}
} // namespace

// Members are initialised in the order the class declares them, whatever the order of this list,
// so parameters has to be declared ahead of the knobs, labels and icons built from it.
Marrowfen_Editor::Marrowfen_Editor (MarrowfenTemplateAudioProcessor& p, Marrowfen_EditorInfo& editorInfo)
    : parameters (p.getValueTreeState()),
      preferenceManager (p.getPreferenceManager()),
      processor (p),
      info (editorInfo),
      presetController (*this, p.getPresetManager(), editorInfo.width),
      knobs (makeBound<Marrowfen_Knob> (parameters, std::make_index_sequence<8>())),
      valueLabels (makeBound<Marrowfen_Label> (parameters, std::make_index_sequence<8>())),
      directionIcon (parameters, kParameter_Direction),
      modeIcon (parameters, kParameter_Mode),
      stereoIcon (parameters, kParameter_Stereo)
{
    const int W = info.width;
    const int H = info.height;

    scaleDownButton.setBounds (0, 0, 20, 20);
    scaleDownButton.setShape (0);
    // Reverses the button's default pair: grey at rest, and the lighter colour while pressed.
    scaleDownButton.setColour (buttonNormalColourId, Colours::grey);
    scaleDownButton.setColour (buttonDownColourId, Colours::white);
    scaleDownButton.addListener (this);
    addAndMakeVisible (scaleDownButton);

    scaleUpButton.setBounds (W - 20, H - 20, 20, 20);
    scaleUpButton.setShape (1);
    scaleUpButton.setColour (buttonNormalColourId, Colours::grey);
    scaleUpButton.setColour (buttonDownColourId, Colours::white);
    scaleUpButton.addListener (this);
    addAndMakeVisible (scaleUpButton);

    titleLabel.setText ("Tovel " + kProductVersion, juce::dontSendNotification);
    titleLabel.setFont (Fonts::title);
    titleLabel.setBounds (15, 15, 150, 20);
    titleLabel.setJustificationType (juce::Justification::left);
    titleLabel.setColour (juce::Label::textColourId, Colours::grey);
    addAndMakeVisible (titleLabel);

    // Reaches 2 units past the panel on both sides, from x = -2 to W + 2.
    canvas.setBounds (-2, 60, W + 4, 124);
    canvas.setColour (graphicsColourId, Colours::blue);
    addAndMakeVisible (canvas);

    // One control group: a knob, its name and its value, plus an icon for choices. The slot picks
    // the array elements, so table order is free to differ from slot order: stereo comes before
    // mode here, although its slot is the higher one. Without an icon, iconBounds and iconType are
    // not used.
    struct Group
    {
        Slot slot;
        const char* name;
        int x, y;
        bool choice;  // outline-only and stepped, with an icon under the ring
        bool stepped;
        juce::Colour colour;
        Marrowfen_Waveform* icon;
        juce::Rectangle<int> iconBounds;
        int iconType;
    };

    // Screen order: left to right, top row first.
    const Group groups[] = {
        { sizeSlot, "Size", 31, 184, false, false, Colours::blue, nullptr, {}, 0 },
        { repeatsSlot, "Repeats", 119, 184, false, true, Colours::blue, nullptr, {}, 0 },
        { probabilitySlot, "Probability", 207, 184, false, false, Colours::blue, nullptr, {}, 0 },
        { directionSlot, "Direction", 295, 184, true, true, Colours::blue, &directionIcon, { 310, 199, 36, 36 }, 0 },
        { envelopeSlot, "Envelope", 31, 278, false, false, Colours::blue, nullptr, {}, 0 },
        { stereoSlot, "Stereo", 119, 278, true, true, Colours::blue, &stereoIcon, { 135, 294, 34, 34 }, 1 },
        { modeSlot, "Mode", 207, 278, true, true, Colours::red, &modeIcon, { 223, 294, 34, 34 }, 2 },
        { mixSlot, "Mix", 295, 278, false, false, Colours::red, nullptr, {}, 0 },
    };

    for (const auto& group : groups)
    {
        // The icon is added before its knob so that the knob lies in front and gets the mouse,
        // while the outline-only ring lets the icon show through. Both share a centre: the
        // direction knob's is 295 + 33 = 328 and its icon's is 310 + 18 = 328.
        if (group.icon != nullptr)
        {
            group.icon->setBounds (group.iconBounds);
            group.icon->setType (group.iconType);
            group.icon->setColour (graphicsColourId, group.colour);
            addAndMakeVisible (*group.icon);
        }

        auto& knob = knobs[group.slot];
        knob.setBounds (group.x, group.y, 66, 66);
        if (group.choice)
            knob.setOutlineOnly();
        if (group.stepped)
            knob.setStepped();
        knob.setColour (knobForegroundColourId, group.colour);
        // Marrowfen_Knob paints its pointer dot with this colour, not the area behind the disc.
        knob.setColour (knobBackgroundColourId, Colours::background);
        addAndMakeVisible (knob);

        auto& name = nameLabels[group.slot];
        name.setText (group.name, juce::dontSendNotification);
        name.setFont (Fonts::bigger);
        name.setBounds (group.x, group.y + 61, 66, 20);
        name.setJustificationType (juce::Justification::centred);
        name.setColour (juce::Label::textColourId, group.colour);
        addAndMakeVisible (name);

        auto& value = valueLabels[group.slot];
        // The label boxes overlap: in the top row, where y is 184, the name covers 245 to 265 and
        // the value 259 to 279. Both centre their text, so the lines sit 14 apart.
        value.setBounds (group.x, group.y + 75, 66, 20);
        value.setJustificationType (juce::Justification::centred);
        value.setColour (juce::Label::textColourId, group.colour);
        addAndMakeVisible (value);
    }

    // Until the first tick the canvas keeps its initial channel count of 0 and draws no rows.
    startTimer (kTimerMilliseconds);
}

Marrowfen_Editor::~Marrowfen_Editor()
{
    // No tick may run into a half-destroyed panel.
    stopTimer();
    scaleUpButton.removeListener (this);
    scaleDownButton.removeListener (this);
}

void Marrowfen_Editor::timerCallback()
{
    // Three separate loads: a tick may mix values of two blocks; the next tick catches up.
    canvas.displayChannelCount = processor.displayChannelCount.load();
    canvas.displaySliceLengthLeft = processor.displaySliceLengthLeft.load();
    canvas.displaySliceLengthRight = processor.displaySliceLengthRight.load();
    // The canvas fields are plain values that notify nobody, so each tick has to request the
    // repaint itself.
    canvas.repaint();
}

void Marrowfen_Editor::buttonClicked (juce::Button* button)
{
    // The preference is written on every click, also when the scale is already at its limit.
    if (button == &scaleDownButton)
    {
        // The next line reads info.scale again, so the preference holds what setScale left there
        // rather than the value asked for.
        info.setScale (info.scale - info.scaleStep);
        preferenceManager.setPreference ("EditorScale", (double) info.scale);
    }

    if (button == &scaleUpButton)
    {
        info.setScale (info.scale + info.scaleStep);
        // Both buttons write the same key, so the last click on either one decides the stored
        // scale.
        preferenceManager.setPreference ("EditorScale", (double) info.scale);
    }
}
} // namespace marrowfen
