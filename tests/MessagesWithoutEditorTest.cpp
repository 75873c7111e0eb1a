// What the plug-in posts for its window while none is open. A restored state's preset path sends
// a change message, and the preset bar is its only listener. Inside a host the module's messages
// go out from the host's run loop while a view is attached and from a thread of the module's own
// while none is, and a host is free to serve nothing in between: none of it matters, because the
// bar reads the current path when it is made and a broadcaster's messages do not pile up. Here no
// message is delivered until a test pumps the loop.

#include "WindowTestSupport.h"

#include "Buttons.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

using namespace marrowfen;
using test::TempHome;

namespace
{
// The state a host keeps of an instance whose current preset is `path`.
juce::MemoryBlock stateWithPresetPath (const juce::String& path)
{
    MarrowfenTemplateAudioProcessor source;
    source.getPresetManager().setPresetPath (path);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

struct Window
{
    explicit Window (MarrowfenTemplateAudioProcessor& p) : processor (p), editor (p.createEditorIfNeeded()) {}

    ~Window()
    {
        processor.editorBeingDeleted (editor);
        delete editor;
    }

    // The preset bar's name: the panel's first child.
    juce::String presetName() const
    {
        auto* name = dynamic_cast<Marrowfen_TextButton*> (editor->getChildComponent (0)->getChildComponent (0));
        return name != nullptr ? name->getText() : "<no name button>";
    }

    MarrowfenTemplateAudioProcessor& processor;
    juce::AudioProcessorEditor* editor;
};

struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};
} // namespace

// A project opened while the window is closed: the window opened afterwards shows the restored
// preset at once, before the message the restore sent has been delivered, and still after it.
TEST (MessagesWithoutEditor, WindowOpenedAfterARestoreShowsTheRestoredPreset)
{
    TempHome home;
    const auto state = stateWithPresetPath ("/projects/sounds/Restored Name.mf");
    MarrowfenTemplateAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());

    Window window (processor);
    EXPECT_EQ (window.presetName(), "Restored Name");
    test::pump (50);
    EXPECT_EQ (window.presetName(), "Restored Name");
}

// Restores that follow each other while nothing is delivered leave one message waiting, not one
// each: the window, once it is served, shows the last path, after one call.
TEST (MessagesWithoutEditor, RestoresWaitingForDeliveryArriveAsOneMessage)
{
    TempHome home;
    MarrowfenTemplateAudioProcessor processor;
    Window window (processor);
    test::pump (50);
    const auto before = window.presetName();

    CountingListener counter;
    processor.getPresetManager().addChangeListener (&counter);

    for (const char* path : { "/p/First.mf", "/p/Second.mf", "/p/Third.mf" })
    {
        const auto state = stateWithPresetPath (path);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    EXPECT_EQ (window.presetName(), before) << "nothing was delivered yet";
    EXPECT_EQ (counter.calls, 0);
    test::pump (50);
    EXPECT_EQ (window.presetName(), "Third");
    EXPECT_EQ (counter.calls, 1);
    processor.getPresetManager().removeChangeListener (&counter);
}
