// The main panel: every child where the layout puts it, in its colours and stacking order; the
// knobs' and icons' kinds as they draw; the slice display fed by the timer; all nineteen
// bindings following changes a host makes.

#include "WindowTestSupport.h"

#include "ParameterIds.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <thread>

using namespace marrowfen;
using test::TempHome;

namespace
{
// Opens an editor on a fresh processor for one test and closes it again. Members are built in the
// order they are declared, so the settings folder and the processor exist before the constructor
// asks for the editor.
struct OpenPanel
{
    OpenPanel() : editor (processor.createEditorIfNeeded()) {}

    ~OpenPanel()
    {
        // JUCE expects the processor to be told before its editor is deleted, since it keeps a
        // pointer to the active one. The destructor's body runs before the members are destroyed,
        // so the processor is still alive here.
        processor.editorBeingDeleted (editor);
        delete editor;
    }

    juce::Component& panel() const { return *editor->getChildComponent (0); }

    TempHome home; // before the processor: the editor reads the settings file
    MarrowfenTemplateAudioProcessor processor;
    // Owned by this struct and deleted in the destructor. It has to stay declared after the
    // processor that creates it.
    juce::AudioProcessorEditor* editor;
};

// The title has a kind of its own in the expected list because its font and justification differ,
// but kindOf() reports it as a nameLabel.
enum class Kind { nameButton, shapeButton, title, canvas, icon, knob, nameLabel, valueLabel, other };

const char* kindName (Kind k)
{
    switch (k)
    {
        case Kind::nameButton: return "preset name button";
        case Kind::shapeButton: return "shape button";
        case Kind::title: return "title";
        case Kind::canvas: return "slice display";
        case Kind::icon: return "choice icon";
        case Kind::knob: return "knob";
        case Kind::nameLabel: return "name label";
        case Kind::valueLabel: return "value label";
        case Kind::other: return "something else";
    }
    // Reached only by a value outside the enum. With no default case above, a compiler can warn
    // when a new kind is left out.
    return "?";
}

Kind kindOf (juce::Component* c)
{
    if (dynamic_cast<Marrowfen_TextButton*> (c) != nullptr) return Kind::nameButton;
    if (dynamic_cast<Marrowfen_ShapeButton*> (c) != nullptr) return Kind::shapeButton;
    if (dynamic_cast<Marrowfen_Canvas*> (c) != nullptr) return Kind::canvas;
    if (dynamic_cast<Marrowfen_Waveform*> (c) != nullptr) return Kind::icon;
    if (dynamic_cast<Marrowfen_Knob*> (c) != nullptr) return Kind::knob;
    // Has to come before the juce::Label test: a value label is a juce::Label too and would
    // otherwise be reported as a name label.
    if (dynamic_cast<Marrowfen_Label*> (c) != nullptr) return Kind::valueLabel;
    if (dynamic_cast<juce::Label*> (c) != nullptr) return Kind::nameLabel; // also the title
    return Kind::other;
}

// One child as the layout should have it. Which fields are compared depends on the kind: the text
// of a value label or slice display stays empty and is not checked.
struct Expected
{
    Kind kind;
    juce::Rectangle<int> bounds;
    juce::Colour colour;      // stroke/text/drawing colour (normal colour for buttons)
    juce::Colour downColour;  // buttons only
    juce::String text;        // labels: the text; shape buttons: the shape number
};

// Bottom first, as a person would list what lies over what.
std::vector<Expected> expectedChildren()
{
    using R = juce::Rectangle<int>;
    const auto white = Colours::white, grey = Colours::grey, blue = Colours::blue, red = Colours::red;

    // These nine take child indices 0 to 8, and the parameter groups follow from 9. The slice
    // display is 396 wide from x = -2, so it sticks out 2 pixels on both sides of the 392-wide
    // panel.
    std::vector<Expected> list = {
        { Kind::nameButton, R (150, 15, 92, 20), white, grey, "Default" },
        { Kind::shapeButton, R (281, 16, 20, 20), white, grey, "2" },
        { Kind::shapeButton, R (306, 16, 20, 20), white, grey, "3" },
        { Kind::shapeButton, R (331, 16, 20, 20), white, grey, "5" },
        { Kind::shapeButton, R (358, 16, 20, 20), white, grey, "4" },
        { Kind::shapeButton, R (0, 0, 20, 20), grey, white, "0" },
        { Kind::shapeButton, R (372, 373, 20, 20), grey, white, "1" },
        { Kind::title, R (15, 15, 150, 20), grey, {}, "Tovel " JucePlugin_VersionString },
        { Kind::canvas, R (-2, 60, 396, 124), blue, {}, {} },
    };

    struct Group
    {
        const char* name;
        int x, y;
        juce::Colour colour;
        // Empty for a group without an icon.
        R icon;
    };

    // The order matters, because it sets the expected child indices. The groups run left to right
    // in two rows, 88 pixels apart across and 94 down.
    const Group groups[] = {
        { "Size", 31, 184, blue, {} },
        { "Repeats", 119, 184, blue, {} },
        { "Probability", 207, 184, blue, {} },
        { "Direction", 295, 184, blue, R (310, 199, 36, 36) },
        { "Envelope", 31, 278, blue, {} },
        { "Stereo", 119, 278, blue, R (135, 294, 34, 34) },
        { "Mode", 207, 278, red, R (223, 294, 34, 34) },
        { "Mix", 295, 278, red, {} },
    };

    for (const auto& g : groups)
    {
        // An icon is listed before its knob and so lies beneath it. It stays visible because the
        // knobs of these three groups are outline only and draw nothing inside their ring.
        if (! g.icon.isEmpty())
            list.push_back ({ Kind::icon, g.icon, g.colour, {}, {} });

        list.push_back ({ Kind::knob, R (g.x, g.y, 66, 66), g.colour, {}, {} });
        // The labels overlap what comes before them. For Size at y = 184 the knob ends at 250, the
        // name label covers 245 to 265 and the value label starts at 259.
        list.push_back ({ Kind::nameLabel, R (g.x, g.y + 61, 66, 20), g.colour, {}, g.name });
        list.push_back ({ Kind::valueLabel, R (g.x, g.y + 75, 66, 20), g.colour, {}, {} });
    }

    return list;
}

// The index counts children of type T alone, in stacking order. The Direction knob is knob 3,
// although its child index is 19: nine fixed children, three groups of three and its own icon come
// first.
template <typename T>
T& nth (juce::Component& panel, size_t index)
{
    return *test::childrenOfType<T> (panel).at (index);
}
} // namespace

TEST (MainPanel, EveryChildWhereTheLayoutPutsItInStackingOrder)
{
    OpenPanel open;
    auto& panel = open.panel();
    const auto expected = expectedChildren();

    // Stops the test on a wrong count, since the loop below uses the expected index to fetch the
    // child. The total is 9 + 8 × 3 + 3 icons = 36.
    ASSERT_EQ (panel.getNumChildComponents(), (int) expected.size());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 392, 393));

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* child = panel.getChildComponent ((int) i);
        const auto& e = expected[i];
        const auto where = "child " + std::to_string (i) + " (" + kindName (e.kind) + " " + e.text.toStdString() + ")";

        EXPECT_EQ (kindOf (child), e.kind == Kind::title ? Kind::nameLabel : e.kind) << where; // both plain labels
        EXPECT_EQ (child->getBounds(), e.bounds) << where;
        EXPECT_TRUE (child->isVisible()) << where;

        switch (e.kind)
        {
            case Kind::nameButton:
                EXPECT_EQ (dynamic_cast<Marrowfen_TextButton*> (child)->getText(), e.text) << where;
                [[fallthrough]];
            case Kind::shapeButton:
                EXPECT_EQ (child->findColour (buttonNormalColourId), e.colour) << where;
                EXPECT_EQ (child->findColour (buttonDownColourId), e.downColour) << where;
                // The name button falls through to here as well. The cast gives null for it, so
                // the shape number is compared for shape buttons alone.
                if (auto* shape = dynamic_cast<Marrowfen_ShapeButton*> (child))
                {
                    EXPECT_EQ (shape->getShape(), e.text.getIntValue()) << where;
                }
                break;

            case Kind::title:
            case Kind::nameLabel:
            {
                auto* label = dynamic_cast<juce::Label*> (child);
                ASSERT_NE (label, nullptr) << where;
                EXPECT_EQ (label->getText(), e.text) << where;
                EXPECT_EQ (label->findColour (juce::Label::textColourId), e.colour) << where;
                const bool isTitle = e.kind == Kind::title;
                EXPECT_EQ (label->getFont(), isTitle ? Fonts::title.get() : Fonts::bigger.get()) << where;
                EXPECT_EQ (label->getJustificationType().getFlags(),
                           isTitle ? juce::Justification::left : juce::Justification::centred) << where;
                EXPECT_FALSE (label->isEditable()) << where;
                break;
            }

            // The text is left out here because it depends on the parameter's value.
            // AllNineteenBindingsFollowTheHost compares it.
            case Kind::valueLabel:
            {
                auto* label = dynamic_cast<juce::Label*> (child);
                EXPECT_EQ (label->findColour (juce::Label::textColourId), e.colour) << where;
                EXPECT_EQ (label->getFont(), Fonts::label.get()) << where;
                EXPECT_EQ (label->getJustificationType().getFlags(), juce::Justification::centred) << where;
                break;
            }

            case Kind::canvas:
            case Kind::icon:
                EXPECT_EQ (child->findColour (graphicsColourId), e.colour) << where;
                break;

            case Kind::knob:
                EXPECT_EQ (child->findColour (knobForegroundColourId), e.colour) << where;
                EXPECT_EQ (child->findColour (knobBackgroundColourId), Colours::background) << where;
                break;

            case Kind::other:
                break;
        }
    }

    // Where children overlap, the later one takes the mouse: the title over the left of the
    // preset name, each name label over the bottom of its knob.
    EXPECT_EQ (panel.getComponentAt (155, 25), panel.getChildComponent (7));
    // Point (64, 248) lies in both the Size knob, child 9, which reaches down to y = 250, and its
    // name label, child 10, which starts at 245.
    EXPECT_EQ (panel.getComponentAt (64, 248), panel.getChildComponent (10));
}

// What each knob and icon is, as it draws: every knob against a knob made with the operations
// the layout names (after the same one-unit drag, which tells a stepped knob from a free one), every
// icon against an icon of the layout's type.
TEST (MainPanel, KnobOperationsAndIconTypesAsTheyDraw)
{
    OpenPanel open;
    auto& panel = open.panel();

    struct KnobCase
    {
        juce::String id;
        bool outlineOnly, stepped;
        juce::Colour colour;
    };

    // Screen order of the knobs on the panel.
    const KnobCase knobs[] = {
        { kParameter_Size, false, false, Colours::blue },     { kParameter_Repeats, false, true, Colours::blue },
        { kParameter_Probability, false, false, Colours::blue }, { kParameter_Direction, true, true, Colours::blue },
        { kParameter_Envelope, false, false, Colours::blue }, { kParameter_Stereo, true, true, Colours::blue },
        { kParameter_Mode, true, true, Colours::red },        { kParameter_Mix, false, false, Colours::red },
    };

    // The knobs and icons made for comparison are bound to a second processor, so dragging them
    // leaves the parameters behind the open panel alone.
    MarrowfenTemplateAudioProcessor reference;

    // Presses and moves up by one unit but does not release, so the caller has to send mouseUp.
    // One unit adds 0.003: a free knob turns its dot by 0.003 × 4.7 = 0.014 rad, while Repeats,
    // with 45 steps of about 0.022, stays drawn on the same step.
    const auto dragOneUnit = [] (Marrowfen_Knob& knob)
    {
        knob.mouseDown (test::mouseEvent (knob, { 33.0f, 33.0f }));
        knob.mouseDrag (test::mouseEvent (knob, { 33.0f, 32.0f }, test::pressed(), 1, true));
    };

    // The two flags are passed separately from the case, so that one parameter can also be drawn
    // as a kind of knob it should not be.
    const auto made = [&] (const KnobCase& k, bool outlineOnly, bool stepped)
    {
        auto knob = std::make_unique<Marrowfen_Knob> (reference.getValueTreeState(), k.id);
        knob->setBounds (0, 0, 66, 66);
        if (outlineOnly)
            knob->setOutlineOnly();
        if (stepped)
            knob->setStepped();
        knob->setColour (knobForegroundColourId, k.colour);
        knob->setColour (knobBackgroundColourId, Colours::background);
        return knob;
    };

    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        const auto& k = knobs[i];
        auto& onPanel = nth<Marrowfen_Knob> (panel, i);
        auto like = made (k, k.outlineOnly, k.stepped);

        dragOneUnit (onPanel);
        dragOneUnit (*like);
        EXPECT_TRUE (test::sameImage (test::snapshot (onPanel), test::snapshot (*like))) << k.id;

        // The comparison does tell the kinds apart.
        if (k.id == kParameter_Repeats)
        {
            // Repeats is the case that can show this. It has a visible dot and is stepped, whereas
            // the other stepped knobs are outline only and look the same at any value.
            auto free = made (k, false, false);
            dragOneUnit (*free);
            EXPECT_FALSE (test::sameImage (test::snapshot (onPanel), test::snapshot (*free)));
        }

        // Ends the gestures that the two presses opened. The images were taken before this, with
        // both knobs in the same pressed state.
        onPanel.mouseUp (test::mouseEvent (onPanel, { 33.0f, 32.0f }));
        like->mouseUp (test::mouseEvent (*like, { 33.0f, 32.0f }));
    }

    // Outline-only knobs show a ring with nothing inside; the others a filled disc.
    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        const auto image = test::snapshot (nth<Marrowfen_Knob> (panel, i));
        // Pixel (10, 33) is about 22.5 left of the centre. That is within a filled disc and beyond
        // the reach of its dot, but inside the ring, whose left side is drawn around x = 6.
        EXPECT_EQ (image.getPixelAt (10, 33).getAlpha(), knobs[i].outlineOnly ? 0 : 255) << knobs[i].id;
    }

    struct IconCase
    {
        juce::String id;
        int type;
        juce::Colour colour;
    };

    // Stacking order of the icons: Direction, Stereo, Mode.
    const IconCase icons[] = { { kParameter_Direction, 0, Colours::blue }, { kParameter_Stereo, 1, Colours::blue },
                               { kParameter_Mode, 2, Colours::red } };

    for (size_t i = 0; i < std::size (icons); ++i)
    {
        auto& onPanel = nth<Marrowfen_Waveform> (panel, i);
        Marrowfen_Waveform like (reference.getValueTreeState(), icons[i].id);
        // Takes over the size but not the position. The size has to match for the images to be
        // comparable: the Direction icon is 36 pixels square, the other two 34.
        like.setBounds (onPanel.getLocalBounds());
        like.setType (icons[i].type);
        like.setColour (graphicsColourId, icons[i].colour);
        const auto image = test::snapshot (onPanel);
        // Two blank images would count as the same, so the comparison below proves something only
        // if the icon drew at all.
        EXPECT_FALSE (test::isBlank (image)) << icons[i].id;
        EXPECT_TRUE (test::sameImage (image, test::snapshot (like))) << icons[i].id;
    }
}

// The timer copies the processor's three display values into the slice display: nothing before
// the first block, then one row for a mono output and two for stereo.
TEST (MainPanel, TimerFeedsTheSliceDisplay)
{
    OpenPanel open;
    auto& canvas = nth<Marrowfen_Canvas> (open.panel(), 0);
    auto& p = open.processor;

    // Gives the timer time to run, so that an empty display means it copied a channel count of 0
    // and not that it never fired.
    test::pump (150);
    EXPECT_EQ (canvas.displayChannelCount, 0);
    EXPECT_TRUE (test::isBlank (test::snapshot (canvas)));

    p.displaySliceLengthLeft = 0.15f;
    p.displaySliceLengthRight = 0.5f;
    p.displayChannelCount = 2;
    ASSERT_TRUE (test::pumpUntil ([&] { return canvas.displayChannelCount == 2; }));
    // Exact equality holds because the timer copies the floats without computing anything from
    // them.
    EXPECT_EQ (canvas.displaySliceLengthLeft, 0.15f);
    EXPECT_EQ (canvas.displaySliceLengthRight, 0.5f);
    EXPECT_EQ (test::inkedRuns (test::snapshot (canvas), false, 100).size(), 2u);

    p.displayChannelCount = 1;
    p.displaySliceLengthLeft = 0.03f;
    // Waits for both values. The count alone would not show that the new length has arrived, and
    // the block count below depends on that length.
    ASSERT_TRUE (test::pumpUntil ([&] { return canvas.displayChannelCount == 1 && canvas.displaySliceLengthLeft == 0.03f; }));
    const auto oneRow = test::snapshot (canvas);
    EXPECT_EQ (test::inkedRuns (oneRow, false, 20).size(), 1u);
    EXPECT_EQ (test::inkedRuns (oneRow, true, 50).size(), 18u); // 0.03 s: 16 whole blocks, one cut at each edge

    // The lengths keep their last values here, so the display has to go blank on the channel count
    // alone.
    p.displayChannelCount = 0;
    ASSERT_TRUE (test::pumpUntil ([&] { return canvas.displayChannelCount == 0; }));
    EXPECT_TRUE (test::isBlank (test::snapshot (canvas)));
}

// A host changes each parameter on its own thread; once the message thread has run, its knob,
// its value label and (for the choices) its icon show the new value: nineteen bindings.
TEST (MainPanel, AllNineteenBindingsFollowTheHost)
{
    OpenPanel open;
    auto& panel = open.panel();
    auto& state = open.processor.getValueTreeState();
    MarrowfenTemplateAudioProcessor reference;

    // The value is in the parameter's own units, such as 300 for 300 ms, and text is what the
    // value label should then show.
    struct Case
    {
        juce::String id;
        float value;
        const char* text;
        int iconType; // -1: none
    };

    // Screen order, as the knobs and value labels stack.
    const Case cases[] = {
        { kParameter_Size, 300.0f, "300 ms", -1 },       { kParameter_Repeats, 40.0f, "40", -1 },
        { kParameter_Probability, 50.0f, "50.0 %", -1 }, { kParameter_Direction, 2.0f, "Alternate", 0 },
        { kParameter_Envelope, 20.0f, "20.0 ms", -1 },   { kParameter_Stereo, 1.0f, "Link", 1 },
        { kParameter_Mode, 0.0f, "Sum", 2 },             { kParameter_Mix, 25.0f, "25.0 %", -1 },
    };

    // Taken before the host thread starts, so the later comparison can show that the icons really
    // changed.
    std::vector<juce::Image> iconsBefore;
    for (size_t i = 0; i < 3; ++i)
        iconsBefore.push_back (test::snapshot (nth<Marrowfen_Waveform> (panel, i)));

    // The changes are made away from the message thread, so the controls have to pick them up when
    // that thread next runs. Capturing by reference is sound because the thread is joined before
    // any of the captured objects goes away.
    std::thread host ([&]
    {
        for (const auto& c : cases)
        {
            auto* parameter = state.getParameter (c.id);
            parameter->beginChangeGesture();
            // Hosts deal in values from 0 to 1, so the plain value is converted through the
            // parameter's own range first.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.value));
            parameter->endChangeGesture();
        }
    });
    // All eight changes are made before the message loop runs, so the pump that follows has the
    // complete set to deliver.
    host.join();
    test::pump (100);

    int iconIndex = 0;
    int bindings = 0;

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        auto* parameter = state.getParameter (c.id);

        EXPECT_FLOAT_EQ (nth<Marrowfen_Knob> (panel, i).getValue(), parameter->getValue()) << c.id;
        // Guards the test itself: if a value in the table were the default, a knob that never
        // followed the host would pass the check above.
        EXPECT_NE (parameter->getValue(), parameter->getDefaultValue()) << c.id;
        EXPECT_EQ (nth<Marrowfen_Label> (panel, i).getText(), c.text) << c.id;
        bindings += 2;

        if (c.iconType >= 0)
        {
            // Icons stack Direction, Stereo, Mode.
            const size_t stackIndex = c.iconType == 0 ? 0 : c.iconType == 1 ? 1 : 2;
            auto& icon = nth<Marrowfen_Waveform> (panel, stackIndex);
            auto* other = reference.getValueTreeState().getParameter (c.id);
            // Set before the icon below is built, so that the icon is created with the new choice
            // already in place.
            other->setValueNotifyingHost (other->convertTo0to1 (c.value));
            Marrowfen_Waveform like (reference.getValueTreeState(), c.id);
            like.setBounds (icon.getLocalBounds());
            like.setType (c.iconType);
            // The colour is taken from the panel's icon, so a mismatch here points to the drawn
            // choice. EveryChildWhereTheLayoutPutsItInStackingOrder checks the colours themselves.
            like.setColour (graphicsColourId, icon.findColour (graphicsColourId));

            const auto now = test::snapshot (icon);
            // Both checks are needed. This one shows that the icon moved away from its first
            // picture, the next that it arrived at the right one.
            EXPECT_FALSE (test::sameImage (now, iconsBefore[stackIndex])) << c.id << " icon changed";
            EXPECT_TRUE (test::sameImage (now, test::snapshot (like))) << c.id << " icon shows the new choice";
            ++iconIndex;
            ++bindings;
        }
    }

    EXPECT_EQ (iconIndex, 3);
    // Eight parameters with a knob and a value label give 16, and the three choice icons bring it
    // to 19. An entry dropped from the table would show up here.
    EXPECT_EQ (bindings, 19);
}
