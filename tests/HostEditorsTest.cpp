// Two instances of the built bundle in one host process, as a host shows the plug-ins of two
// tracks: tovel_host opens both editors on the host's one run loop with audio running through
// both, closes the first editor, then removes the first instance. After each step the second
// window must still follow the host moving one of its parameters, and its slice display must
// still follow the audio. These tests read the photographs the tool took of the second window.

#include "WindowTestSupport.h"

#include "Look.h"

#include <juce_graphics/juce_graphics.h>

#include <map>

using namespace marrowfen;

namespace
{
struct Run
{
    std::map<juce::String, juce::String> facts;
    int exitCode = -1;
    juce::String output;

    juce::String operator[] (const juce::String& key) const
    {
        const auto it = facts.find (key);
        return it != facts.end() ? it->second : "<missing " + key + ">";
    }
};

// Short slices with few repeats: the events, and with them the slice lengths shown, change
// several times a second.
Run runTwoEditors (const juce::File& folder)
{
    const auto home = folder.getChildFile ("home");
    home.createDirectory();

    // The tool ends itself after a few seconds; `timeout` turns a hang into a failure.
    juce::StringArray args ("/usr/bin/timeout", "120", TOVEL_HOST_TOOL, "editors", TOVEL_VST3_BUNDLE,
                            folder.getChildFile ("photos").getFullPathName(), "--set", "Size=30", "--set", "Repeats=5",
                            "--prefs-home", home.getFullPathName());
    Run run;
    juce::ChildProcess host;

    if (! host.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    run.output = host.readAllProcessOutput();
    host.waitForProcessToFinish (10000);
    run.exitCode = (int) host.getExitCode();

    for (const auto& line : juce::StringArray::fromLines (run.output))
        run.facts[line.upToFirstOccurrenceOf (" ", false, false)] = line.fromFirstOccurrenceOf (" ", false, false);

    return run;
}

// Pixels that differ between two photographs inside an area of the panel (the window is at scale
// 1, so panel units are pixels).
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0;
    area = area.getIntersection (a.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return changed;
}

int pixelsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y) == colour ? 1 : 0;

    return count;
}

const juce::Rectangle<int> mixGroup { 295, 278, 66, 95 };   // knob, name and value label
const juce::Rectangle<int> sliceDisplay { 0, 60, 392, 124 };
constexpr int motionFrames = 6;
} // namespace

TEST (HostEditors, SecondWindowStaysLiveWhenTheFirstEditorAndInstanceGo)
{
    TOVEL_NEEDS_DISPLAY();
    test::TempHome folder;
    const auto run = runTwoEditors (folder.path());
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The host hands both views the same run loop, as a Linux host serves every plug-in window
    // of the process from its one loop.
    EXPECT_EQ (run["runloop.first"], "yes");
    EXPECT_EQ (run["runloop.shared"], "yes");

    const auto photos = folder.path().getChildFile ("photos");
    const auto load = [&] (const juce::String& name) { return juce::ImageFileFormat::loadFrom (photos.getChildFile (name + ".png")); };
    int blocksBefore = 0;

    for (const juce::String stage : { "both", "first-closed", "first-removed" })
    {
        SCOPED_TRACE (stage.toStdString());
        const auto before = load (stage + "-before"), after = load (stage + "-after");
        ASSERT_TRUE (before.isValid() && after.isValid()) << run.output;
        ASSERT_EQ (before.getWidth(), 392);
        ASSERT_EQ (before.getHeight(), 393);

        // The host moved Mix: its knob and value label show the new value.
        EXPECT_GT (changedPixels (before, after, mixGroup), 20) << "Mix moved to " << run[stage + ".mix"];

        // The slice display shows blocks and moves between the photographs: the slice lengths of
        // the events the audio draws. How many of the photographs differ depends on the drawn
        // event lengths and, with many window tests on one X server, on how soon it draws the
        // repaints; a window whose loop is no longer serviced never changes at all.
        int moves = 0;
        auto previous = load (stage + "-motion-0");

        for (int k = 1; k <= motionFrames; ++k)
        {
            const auto frame = k < motionFrames ? load (stage + "-motion-" + juce::String (k)) : before;
            ASSERT_TRUE (frame.isValid());
            EXPECT_GT (pixelsOf (frame, sliceDisplay, Colours::blue), 1000) << "frame " << k;
            moves += changedPixels (previous, frame, sliceDisplay) > 0 ? 1 : 0;
            previous = frame;
        }

        EXPECT_GE (moves, 1) << "the slice display stood still in all " << motionFrames << " frames";

        // The audio itself kept running meanwhile.
        const auto blocks = run[stage + ".blocks"].getIntValue();
        EXPECT_GT (blocks, blocksBefore);
        blocksBefore = blocks;
    }
}
