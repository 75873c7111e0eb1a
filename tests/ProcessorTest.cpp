/*
 * These tests pin down what a host sees of the processor and what its product constants spell out.
 * Most build a fresh processor and query it directly, with no audio running, so they read the
 * state left by construction. Parameters are reached both through the host's indexed list and by
 * id through the value tree state, and the two routes have to agree on ids, ranges and defaults.
 * The tests share no state; those that touch the disk work in a temporary folder or home.
 */
#include <gtest/gtest.h>

#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "ProductConstants.h"
#include "TempHome.h"

#include <cstdlib>

using namespace marrowfen;

TEST (ProductConstants, ParameterIdsAreTheDisplayNames)
{
    const juce::StringArray ids { kParameter_Size, kParameter_Repeats, kParameter_Probability, kParameter_Direction,
                                  kParameter_Envelope, kParameter_Stereo, kParameter_Mode, kParameter_Mix };
    // One joined string checks spelling and order together. The ids are also what saved states and
    // presets store in each PARAM element, so a renamed id would no longer match the documents
    // already written.
    EXPECT_EQ (ids.joinIntoString (","), "Size,Repeats,Probability,Direction,Envelope,Stereo,Mode,Mix");
}

TEST (ProductConstants, PresetPaths)
{
    EXPECT_EQ (kManufacturer, "Marrowfen");
    EXPECT_EQ (kProductName, "Tovel v2");
    EXPECT_EQ (kProductVersion, JucePlugin_VersionString); // the version the build is given
    EXPECT_EQ (kPresetExtension, "*.mf");
#if JUCE_WINDOWS
    EXPECT_EQ (kProductPresetPath, "C:/Program Files/Common Files/Marrowfen/Tovel v2/Presets");
#else
    EXPECT_EQ (kProductPresetPath, "~/.local/share/Marrowfen/Tovel v2/Presets");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // juce::File expands a leading "~" to the user's home, so the constant can stay a plain string
    // and still resolve to an absolute path.
    EXPECT_EQ (juce::File (kProductPresetPath).getFullPathName(),
               home.getChildFile (".local/share/Marrowfen/Tovel v2/Presets").getFullPathName());
#endif
    EXPECT_EQ (kDefaultPresetPath, kProductPresetPath + "/Factory/Default.mf");
}

TEST (ProductConstants, PresetPatternFindsEveryMfFile)
{
    // createTempFile only picks an unused name, so the directory has to be created before files
    // can go into it.
    const auto folder = juce::File::createTempFile ("patterns");
    ASSERT_TRUE (folder.createDirectory());
    for (auto name : { "a.mf", "Long name.v2.mf", "b.txt", "c.mf.bak" })
        folder.getChildFile (name).create();

    juce::StringArray found;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, kPresetExtension))
        found.add (f.getFileName());
    // The order in which a directory is listed is not guaranteed, hence the sort. It is
    // case-sensitive, which puts "Long name.v2.mf" before "a.mf", since capital L sorts before
    // small a.
    found.sort (false);
    EXPECT_EQ (found.joinIntoString ("|"), "Long name.v2.mf|a.mf");
    folder.deleteRecursively();
}


TEST (Processor, ParametersInHostOrderWithTheirDefaultTexts)
{
    MarrowfenTemplateAudioProcessor p;
    const auto& params = p.getParameters();
    // An ASSERT rather than an EXPECT, because the loop below indexes eight entries.
    ASSERT_EQ (params.size(), 8);

    const char* expected[][2] = { { "Size", "150 ms" },       { "Repeats", "15" },        { "Probability", "100.0 %" },
                                  { "Direction", "Forward" }, { "Envelope", "5.0 ms" },   { "Stereo", "Separate" },
                                  { "Mode", "Gate" },         { "Mix", "100.0 %" } };
    for (int i = 0; i < 8; ++i)
    {
        // The host's list holds the base parameter type, which has no parameter id; the cast also
        // proves that each entry is a ranged parameter.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), expected[i][0]);
        EXPECT_EQ (param->getName (100), expected[i][0]);
        EXPECT_EQ (param->getVersionHint(), 0);
        EXPECT_EQ (param->getCurrentValueAsText(), expected[i][1]);
        // The text made from the default position has to equal the text of the current value, so a
        // new instance starts on its defaults.
        EXPECT_EQ (param->getText (param->getDefaultValue(), 100), expected[i][1]);
        EXPECT_TRUE (param->isAutomatable());
    }
}

// Ranges are checked at normalised positions 0 and 1, which give the ends whatever the curve
// between them. Size follows a square: 30 + 570 * p * p, so 150 sits at sqrt(120 / 570) = 0.4588,
// where a linear range would put it at 0.2105.
TEST (Processor, RangesAndChoices)
{
    MarrowfenTemplateAudioProcessor p;
    auto& state = p.getValueTreeState();
    const struct { const char* id; float start, end; } ranges[] = {
        { "Size", 30.0f, 600.0f }, { "Repeats", 5.0f, 50.0f }, { "Probability", 0.0f, 100.0f },
        { "Envelope", 1.0f, 300.0f }, { "Mix", 0.0f, 100.0f } };
    for (const auto& r : ranges)
    {
        auto* param = state.getParameter (r.id);
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (0.0f), r.start) << r.id;
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (1.0f), r.end) << r.id;
    }

    auto choices = [&] (const char* id) { return dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id)); };
    EXPECT_EQ (choices ("Direction")->choices.joinIntoString (","), "Forward,Reverse,Alternate");
    EXPECT_EQ (choices ("Stereo")->choices.joinIntoString (","), "Separate,Link");
    EXPECT_EQ (choices ("Mode")->choices.joinIntoString (","), "Sum,Gate");
    EXPECT_EQ (choices ("Direction")->getIndex(), 0);
    EXPECT_EQ (choices ("Stereo")->getIndex(), 0);
    EXPECT_EQ (choices ("Mode")->getIndex(), 1);

    // Size's default position is the quadratic unmap of 150, not a linear one.
    EXPECT_FLOAT_EQ (state.getParameter ("Size")->getDefaultValue(), 0.45883146f);
}

TEST (Processor, RepeatsTakesOnlyWholeValues)
{
    MarrowfenTemplateAudioProcessor p;
    auto* repeats = p.getValueTreeState().getParameter ("Repeats");
    // Positions that fall between whole values: 0.123 maps to 5 + 45 * 0.123 = 10.535 and has to
    // be held as 11, while 0.01 and 0.999 land next to the ends, at 5.45 and 49.955.
    for (float position : { 0.5f, 0.123f, 0.999f, 0.01f })
    {
        repeats->setValueNotifyingHost (position);
        const float raw = p.getValueTreeState().getRawParameterValue ("Repeats")->load();
        EXPECT_EQ (raw, std::round (raw)) << position;
        EXPECT_GE (raw, 5.0f);
        EXPECT_LE (raw, 50.0f);
    }
    repeats->setValueNotifyingHost (0.5f);
    EXPECT_EQ (p.getValueTreeState().getRawParameterValue ("Repeats")->load(), 28.0f); // 27.5 rounds up
}

TEST (Processor, TreeTypeIsParameters)
{
    MarrowfenTemplateAudioProcessor p;
    EXPECT_EQ (p.getValueTreeState().state.getType().toString(), "Parameters");
}

TEST (Processor, BusLayouts)
{
    MarrowfenTemplateAudioProcessor p;
    using Set = juce::AudioChannelSet;
    auto layout = [] (std::initializer_list<Set> ins, std::initializer_list<Set> outs)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.addArray (ins);
        l.outputBuses.addArray (outs);
        return l;
    };

    // Only the first bus on each side decides: mono or stereo in, mono or stereo out, but never
    // stereo down to mono. The channel set counts and not just its size, so two discrete channels
    // are refused although stereo also has two.
    const struct { const char* name; juce::AudioProcessor::BusesLayout layout; bool accepted; } cases[] = {
        { "mono to mono", layout ({ Set::mono() }, { Set::mono() }), true },
        { "mono to stereo", layout ({ Set::mono() }, { Set::stereo() }), true },
        { "stereo to stereo", layout ({ Set::stereo() }, { Set::stereo() }), true },
        { "stereo to mono", layout ({ Set::stereo() }, { Set::mono() }), false },
        { "disabled input", layout ({ Set::disabled() }, { Set::stereo() }), false },
        { "disabled output", layout ({ Set::stereo() }, { Set::disabled() }), false },
        { "no input bus", layout ({}, { Set::stereo() }), false },
        { "no output bus", layout ({ Set::mono() }, {}), false },
        { "two discrete channels", layout ({ Set::discreteChannels (2) }, { Set::discreteChannels (2) }), false },
        { "5.1", layout ({ Set::create5point1() }, { Set::create5point1() }), false },
        { "stereo to 5.1", layout ({ Set::stereo() }, { Set::create5point1() }), false },
        { "extra buses ignored", layout ({ Set::stereo(), Set::create5point1() }, { Set::stereo(), Set::mono() }), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (c.layout), c.accepted) << c.name;

    // Asking about layouts applies none of them, so the instance still has its default single
    // stereo bus each way.
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);
}

TEST (Processor, FixedAnswers)
{
    MarrowfenTemplateAudioProcessor p;
    EXPECT_EQ (p.getName(), "Tovel v2");
    EXPECT_EQ (p.getTailLengthSeconds(), 300.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getLatencySamples(), 0);

    // There is always exactly one program. Selecting index 3 or -1 leaves it at 0, renaming has no
    // effect, and the name is empty even for indices out of range.
    EXPECT_EQ (p.getNumPrograms(), 1);
    p.setCurrentProgram (3);
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.changeProgramName (0, "Renamed");
    for (int index : { -1, 0, 1, 99 })
        EXPECT_EQ (p.getProgramName (index), "");
}

TEST (Processor, ConstructionTouchesNoFile)
{
    // Declared before the processor, so that the processor's whole life falls within the temporary
    // home.
    test::TempHome home;
    {
        std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
        ASSERT_NE (dynamic_cast<MarrowfenTemplateAudioProcessor*> (p.get()), nullptr);
        p->getStateInformation (*std::make_unique<juce::MemoryBlock>());
    }
    EXPECT_EQ (home.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);
    // Unlike the count above, this search goes into subfolders and includes hidden entries, so
    // something like a new .local folder would show.
    EXPECT_TRUE (home.path().findChildFiles (juce::File::findFilesAndDirectories, true, "*").isEmpty());
}

TEST (Processor, DisplayValuesBeforeAudio)
{
    MarrowfenTemplateAudioProcessor p;
    EXPECT_EQ (p.displayChannelCount.load(), 0);
    EXPECT_EQ (p.displaySliceLengthLeft.load(), 0.5f);
    EXPECT_EQ (p.displaySliceLengthRight.load(), 0.5f);
}
