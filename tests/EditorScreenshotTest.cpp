// The window as a person sees it: tovel_host loads the built bundle, opens the plug-in's editor
// in a real window (under the test run's X server) and photographs it; these tests read the
// window's size and the photograph's pixels.

#include "WindowTestSupport.h"

#include "Look.h"

#include <juce_graphics/juce_graphics.h>

#include <map>

using namespace marrowfen;

namespace
{
struct Photo
{
    std::map<juce::String, juce::String> facts;
    juce::Image image;
    int exitCode = -1;
    juce::String output;
};

// Runs `tovel_host editor` with its own HOME (holding `storedScale` as the settings file when
// given) and loads the screenshot.
Photo photograph (const juce::String& storedScale, bool processAudio)
{
    test::TempHome folder; // also keeps the test's own HOME out of it
    const auto home = folder.path().getChildFile ("home");
    home.createDirectory();

    if (storedScale.isNotEmpty())
    {
        juce::XmlElement root ("PROPERTIES");
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", "EditorScale");
        value->setAttribute ("val", storedScale);
        const auto settings = home.getChildFile ("Marrowfen/Tovel v2/Tovel v2.settings");
        settings.getParentDirectory().createDirectory();
        root.writeTo (settings);
    }

    const auto png = folder.path().getChildFile ("editor.png");
    juce::StringArray args (TOVEL_HOST_TOOL, "editor", TOVEL_VST3_BUNDLE, png.getFullPathName(), "--seconds",
                            processAudio ? "1.5" : "0.5", "--prefs-home", home.getFullPathName());

    if (processAudio)
        args.add ("--process-audio");

    Photo photo;
    juce::ChildProcess host;

    if (! host.start (args, juce::ChildProcess::wantStdOut))
        return photo;

    photo.output = host.readAllProcessOutput();
    host.waitForProcessToFinish (60000);
    photo.exitCode = (int) host.getExitCode();

    for (const auto& line : juce::StringArray::fromLines (photo.output))
        photo.facts[line.upToFirstOccurrenceOf (" ", false, false)] = line.fromFirstOccurrenceOf (" ", false, false);

    photo.image = juce::ImageFileFormat::loadFrom (png);
    return photo;
}

// The share of pixels along a row of the panel, between two x positions, that show `colour`.
float shareOf (const juce::Image& image, float scale, int panelY, int fromX, int toX, juce::Colour colour)
{
    int hits = 0, total = 0;

    for (int x = fromX; x < toX; ++x, ++total)
        hits += image.getPixelAt ((int) ((float) x * scale), (int) ((float) panelY * scale)) == colour ? 1 : 0;

    return (float) hits / (float) total;
}

// What a person sees at the panel's landmarks, for a window at `scale`.
void expectLandmarks (const Photo& photo, float scale)
{
    const auto at = [&] (int x, int y) { return photo.image.getPixelAt ((int) ((float) x * scale), (int) ((float) y * scale)); };

    EXPECT_EQ (at (200, 45), Colours::background);  // between the header and the slice display
    EXPECT_EQ (at (12, 260), Colours::background);  // left of the Size knob
    EXPECT_EQ (at (200, 380), Colours::background); // under the knobs

    // The knob discs at their centres: blue for the first six, red for Mix.
    EXPECT_EQ (at (64, 217), Colours::blue);   // Size
    EXPECT_EQ (at (152, 217), Colours::blue);  // Repeats
    EXPECT_EQ (at (64, 311), Colours::blue);   // Envelope
    EXPECT_EQ (at (328, 311), Colours::red);   // Mix
}
} // namespace

TEST (EditorScreenshot, OpensAtScaleOneInTheLoadedBundle)
{
    TOVEL_NEEDS_DISPLAY();
    const auto photo = photograph ({}, false);
    ASSERT_EQ (photo.exitCode, 0) << photo.output;
    EXPECT_EQ (photo.facts.at ("editor.open"), "yes");
    EXPECT_EQ (photo.facts.at ("window.width"), "392");
    EXPECT_EQ (photo.facts.at ("window.height"), "393");
    ASSERT_EQ (photo.image.getWidth(), 392);
    ASSERT_EQ (photo.image.getHeight(), 393);
    expectLandmarks (photo, 1.0f);

    // No audio has run: the slice display is empty.
    EXPECT_EQ (shareOf (photo.image, 1.0f, 80, 0, 392, Colours::background), 1.0f);
    EXPECT_EQ (shareOf (photo.image, 1.0f, 142, 0, 392, Colours::background), 1.0f);
}

TEST (EditorScreenshot, OpensAtTheStoredScale)
{
    TOVEL_NEEDS_DISPLAY();
    const auto photo = photograph ("1.4", false);
    ASSERT_EQ (photo.exitCode, 0) << photo.output;
    EXPECT_EQ (photo.facts.at ("window.width"), "548");
    EXPECT_EQ (photo.facts.at ("window.height"), "550");
    ASSERT_EQ (photo.image.getWidth(), 548);
    ASSERT_EQ (photo.image.getHeight(), 550);
    expectLandmarks (photo, 1.4f);
}

// Once audio has run, the slice display shows two rows of blocks (a stereo output): mostly blue
// along each row's middle, with the background between the rows.
TEST (EditorScreenshot, SliceDisplayShowsBlocksOnceAudioRuns)
{
    TOVEL_NEEDS_DISPLAY();
    const auto photo = photograph ({}, true);
    ASSERT_EQ (photo.exitCode, 0) << photo.output;
    ASSERT_EQ (photo.image.getWidth(), 392);
    EXPECT_GT (photo.facts.at ("audio.blocks").getIntValue(), 0);

    EXPECT_GT (shareOf (photo.image, 1.0f, 80, 0, 392, Colours::blue), 0.6f);   // upper row: 61 ... 98
    EXPECT_GT (shareOf (photo.image, 1.0f, 142, 0, 392, Colours::blue), 0.6f);  // lower row: 123 ... 160
    EXPECT_EQ (shareOf (photo.image, 1.0f, 110, 0, 392, Colours::background), 1.0f); // between them
    expectLandmarks (photo, 1.0f);
}
