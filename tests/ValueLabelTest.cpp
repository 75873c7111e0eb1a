/*
 * Checks the text a Marrowfen_Label shows for a parameter: when it is built, after the value
 * changes, under mouse clicks, and for an id that is no parameter. The fixture supplies the
 * processor, its state and lookup by id; a test builds a label on that state, changes the value
 * through the host-facing setter and reads the text back. A change made on the test thread must
 * show at once, while one made on another thread shows after the message loop has run.
 */
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "ValueLabel.h"

#include <thread>

using namespace marrowfen;

namespace
{
struct ValueLabels : marrowfen::test::ParameterStateFixture
{
    // Takes a plain value such as milliseconds or a choice index and converts it first, because
    // setValueNotifyingHost expects a value from 0 to 1.
    void set (const juce::String& id, float plain) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (plain)); }
};
} // namespace

TEST_F (ValueLabels, DefaultTextsOfAllEightParameters)
{
    struct Case { juce::String id; const char* text; };
    const Case cases[] = { { kParameter_Size, "150 ms" },      { kParameter_Repeats, "15" },
                           { kParameter_Probability, "100.0 %" }, { kParameter_Direction, "Forward" },
                           { kParameter_Envelope, "5.0 ms" },  { kParameter_Stereo, "Separate" },
                           { kParameter_Mode, "Gate" },        { kParameter_Mix, "100.0 %" } };

    for (const auto& c : cases)
    {
        // No value is set beforehand, so the text has to come from the parameter's default.
        Marrowfen_Label label (state, c.id);
        EXPECT_EQ (label.getText(), juce::String (c.text)) << c.id;
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), Colours::white);
        EXPECT_EQ (label.getFont(), Fonts::label.get());
    }
}

TEST_F (ValueLabels, ChoiceParametersShowTheirChoiceNames)
{
    struct Case { juce::String id; float index; const char* text; };
    const Case cases[] = { { kParameter_Direction, 0, "Forward" }, { kParameter_Direction, 1, "Reverse" },
                           { kParameter_Direction, 2, "Alternate" }, { kParameter_Stereo, 0, "Separate" },
                           { kParameter_Stereo, 1, "Link" },       { kParameter_Mode, 0, "Sum" },
                           { kParameter_Mode, 1, "Gate" } };

    for (const auto& c : cases)
    {
        Marrowfen_Label label (state, c.id);
        set (c.id, c.index); // the label follows without any click
        EXPECT_EQ (label.getText(), juce::String (c.text)) << c.id << " " << c.index;
    }
}

TEST_F (ValueLabels, MillisecondsShowOneDecimalBelowAHundredAndNoneFromAHundred)
{
    struct Case { float ms; const char* text; };
    const Case cases[] = { { 30.0f, "30.0 ms" }, { 99.9f, "99.9 ms" }, { 100.0f, "100 ms" },
                           { 250.0f, "250 ms" }, { 600.0f, "600 ms" } };

    Marrowfen_Label label (state, kParameter_Size);
    for (const auto& c : cases)
    {
        // One label serves the whole table, so its format has to switch with the value: from the
        // default "150 ms" to "30.0 ms", and back to no decimals at 100.
        set (kParameter_Size, c.ms);
        EXPECT_EQ (label.getText(), juce::String (c.text)) << c.ms;
    }
}

TEST_F (ValueLabels, TextFollowsChangesFromAnotherThreadOnceDelivered)
{
    Marrowfen_Label label (state, kParameter_Repeats);
    std::thread automation ([this] { set (kParameter_Repeats, 42.0f); });
    // Joining first means the change is complete before the loop runs, so the delivery below
    // cannot miss it.
    automation.join();
    test::deliverAsyncUpdates();
    EXPECT_EQ (label.getText(), "42");
}

TEST_F (ValueLabels, ClicksStartNoEditorAndChangeNothing)
{
    Marrowfen_Label label (state, kParameter_Mix);
    label.setBounds (0, 0, 66, 20);
    test::HostCounter host (processor);

    const juce::Point<float> at { 33.0f, 10.0f };
    label.mouseDown (test::mouseEvent (label, at));
    label.mouseUp (test::mouseEvent (label, at, juce::ModifierKeys()));
    label.mouseDown (test::mouseEvent (label, at, test::pressed(), 2));
    label.mouseUp (test::mouseEvent (label, at, juce::ModifierKeys(), 2));
    // Called through Component, where the method is public; virtual dispatch still reaches the
    // label's override.
    static_cast<juce::Component&> (label).mouseDoubleClick (test::mouseEvent (label, at, juce::ModifierKeys(), 2));
    // Gives an editor or a change that was started asynchronously time to appear before the
    // checks.
    test::deliverAsyncUpdates (20);

    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (label.getText(), "100.0 %");
    EXPECT_EQ (host.changes + host.begins + host.ends, 0);
    EXPECT_EQ (param (kParameter_Mix).getValue(), 1.0f);
}

TEST_F (ValueLabels, UnknownIdLeavesTheTextEmpty)
{
    Marrowfen_Label label (state, "Gain");
    EXPECT_TRUE (label.getText().isEmpty());
}
