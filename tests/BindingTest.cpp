#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ParameterBinding.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <thread>
#include <vector>

using namespace marrowfen;

namespace
{
// A control stand-in that records every value it is told.
struct Recorder : Marrowfen_ParameterListener
{
    void parameterChanged (juce::RangedAudioParameter* p, float v) override
    {
        parameters.push_back (p);
        values.push_back (v);
    }

    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<float> values;
};

using Binding = marrowfen::test::ParameterStateFixture;
} // namespace

TEST_F (Binding, ListenerIsToldTheCurrentValueAtOnceInTheParametersOwnRange)
{
    param (kParameter_Size).setValueNotifyingHost (param (kParameter_Size).convertTo0to1 (300.0f));
    param (kParameter_Direction).setValueNotifyingHost (1.0f); // third choice

    struct Case { juce::String id; float expected; };
    const Case cases[] = { { kParameter_Size, 300.0f },   { kParameter_Repeats, 15.0f },
                           { kParameter_Direction, 2.0f }, { kParameter_Mode, 1.0f },
                           { kParameter_Mix, 100.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        Marrowfen_ParameterAttachment attachment (state, c.id);
        Recorder recorder;
        attachment.setListener (&recorder); // no message loop runs after this

        ASSERT_EQ (recorder.values.size(), 1u);
        EXPECT_NEAR (recorder.values[0], c.expected, 1e-3f);
        EXPECT_EQ (recorder.parameters[0], &param (c.id));
    }
}

TEST_F (Binding, MessageThreadWriteComesBackSnappedBeforeTheWriteReturns)
{
    Marrowfen_ParameterAttachment attachment (state, kParameter_Repeats);
    Recorder recorder;
    attachment.setListener (&recorder);
    recorder.values.clear();

    attachment.beginGesture();
    attachment.setNormalisedValue (0.5f); // 27.5 repeats snaps to 28
    ASSERT_EQ (recorder.values.size(), 1u);
    EXPECT_EQ (recorder.values[0], 28.0f);

    attachment.setNormalisedValue (1.7f); // limited to the top of the range
    ASSERT_EQ (recorder.values.size(), 2u);
    EXPECT_EQ (recorder.values[1], 50.0f);
    attachment.endGesture();

    EXPECT_EQ (param (kParameter_Repeats).getValue(), 1.0f);
}

TEST_F (Binding, BurstFromAnotherThreadArrivesAsOneCallWithTheLatestValue)
{
    Marrowfen_ParameterAttachment attachment (state, kParameter_Size);
    Recorder recorder;
    attachment.setListener (&recorder);
    recorder.values.clear();

    auto& size = param (kParameter_Size);
    std::thread automation ([&size]
    {
        for (int i = 1; i <= 200; ++i)
            size.setValueNotifyingHost ((float) i / 250.0f);
    });
    automation.join();

    EXPECT_TRUE (recorder.values.empty()); // nothing until the message thread runs
    test::deliverAsyncUpdates();

    ASSERT_EQ (recorder.values.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.values[0], size.convertFrom0to1 (0.8f));
}

TEST_F (Binding, WritingTheCurrentValueTellsNeitherControlNorHost)
{
    Marrowfen_ParameterAttachment attachment (state, kParameter_Mix);
    Recorder recorder;
    attachment.setListener (&recorder);
    recorder.values.clear();
    test::HostCounter host (processor);

    attachment.beginGesture();
    attachment.setNormalisedValue (param (kParameter_Mix).getValue());
    attachment.endGesture();

    EXPECT_TRUE (recorder.values.empty());
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
}

TEST_F (Binding, ResetGivesTheDefaultOnceAndNothingWhenAlreadyThere)
{
    Marrowfen_ParameterAttachment attachment (state, kParameter_Mode);
    Recorder recorder;
    attachment.setListener (&recorder);
    recorder.values.clear();

    param (kParameter_Mode).setValueNotifyingHost (0.0f); // "Sum"
    recorder.values.clear();

    test::HostCounter host (processor);
    attachment.beginGesture();
    attachment.resetToDefaultValue();
    attachment.endGesture();
    ASSERT_EQ (recorder.values.size(), 1u);
    EXPECT_EQ (recorder.values[0], 1.0f); // "Gate"
    EXPECT_EQ (host.changes, 1);

    attachment.beginGesture();
    attachment.resetToDefaultValue();
    attachment.endGesture();
    EXPECT_EQ (recorder.values.size(), 1u);
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (host.ends, 2);
}

TEST_F (Binding, StepCountsOfTheSteppedParameters)
{
    struct Case { juce::String id; int steps; };
    const Case cases[] = { { kParameter_Repeats, 46 }, { kParameter_Direction, 3 },
                           { kParameter_Stereo, 2 },   { kParameter_Mode, 2 } };

    for (const auto& c : cases)
    {
        Marrowfen_ParameterAttachment attachment (state, c.id);
        EXPECT_EQ (attachment.getNumSteps(), c.steps) << c.id;
    }
}

TEST_F (Binding, UnknownIdIsHarmlessAndWritesNothing)
{
    test::HostCounter host (processor);
    Marrowfen_ParameterAttachment attachment (state, "Sizes");
    Recorder recorder;
    attachment.setListener (&recorder);

    attachment.beginGesture();
    attachment.setNormalisedValue (0.9f);
    attachment.resetToDefaultValue();
    attachment.endGesture();
    test::deliverAsyncUpdates (10);

    EXPECT_EQ (attachment.getNumSteps(), 0);
    EXPECT_TRUE (recorder.values.empty());
    EXPECT_EQ (host.changes + host.begins + host.ends, 0);

    for (auto* p : processor.getParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (20);
}

namespace
{
// A control whose destructor starts as the controls' do, then sees a parameter change.
struct DyingControl : Marrowfen_ParameterListener
{
    DyingControl (juce::AudioProcessorValueTreeState& s, int& c) : attachment (s, kParameter_Size), calls (c)
    {
        attachment.setListener (this);
    }

    ~DyingControl() override
    {
        attachment.setListener (nullptr);
        attachment.setNormalisedValue (0.25f); // a change while the control is going away
    }

    void parameterChanged (juce::RangedAudioParameter*, float) override { ++calls; }

    Marrowfen_ParameterAttachment attachment;
    int& calls;
};
} // namespace

TEST_F (Binding, NoCallOnceTheControlStartsToGo)
{
    int calls = 0;
    {
        DyingControl control (state, calls);
        EXPECT_EQ (calls, 1); // the initial update
    }
    EXPECT_EQ (calls, 1);
    EXPECT_FLOAT_EQ (param (kParameter_Size).getValue(), 0.25f); // the write itself went through

    // A change from another thread still queued when the control goes is never delivered.
    {
        DyingControl control (state, calls);
        std::thread automation ([this] { param (kParameter_Size).setValueNotifyingHost (0.75f); });
        automation.join();
    }
    test::deliverAsyncUpdates();
    EXPECT_EQ (calls, 2);
}
