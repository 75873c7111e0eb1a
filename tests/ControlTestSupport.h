#pragma once

// Mouse events made by hand and a host stand-in that counts what a host would be told, for
// driving the editor's controls headless.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "PluginProcessor.h"

namespace juce
{
// Defined by juce_events (one step of its message loop); declared there only inside the module.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace marrowfen::test
{
// A real processor whose parameter state the controls under test bind to.
struct ParameterStateFixture : ::testing::Test
{
    MarrowfenTemplateAudioProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.getValueTreeState();

    juce::RangedAudioParameter& param (const juce::String& id) { return *state.getParameter (id); }
};

// A mouse event on `component` at (x, y) in its own coordinates.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                    int numberOfClicks = 1, bool wasDragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component, &component, now, position, now, numberOfClicks, wasDragged);
}

inline juce::ModifierKeys pressed (int extraModifiers = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extraModifiers);
}

// Counts the calls a host receives from the processor: value changes and gesture brackets.
struct HostCounter : juce::AudioProcessorListener
{
    explicit HostCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    juce::AudioProcessor& processor;
    int changes = 0;
    int begins = 0;
    int ends = 0;
};

// Lets queued asynchronous updates reach the message thread (the test thread) for a while.
// The plug-in is built without modal loops, so MessageManager::runDispatchLoopUntil does not
// exist; this is the same loop, on the framework's own dispatch step.
inline void deliverAsyncUpdates (int milliseconds = 50)
{
    const auto end = juce::Time::currentTimeMillis() + milliseconds;

    while (juce::Time::currentTimeMillis() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace marrowfen::test
