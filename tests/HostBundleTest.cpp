// The built bundle as a host sees it: tovel_host loads it through dlopen and JUCE's VST3
// hosting, in a process of its own, and these tests read what it reports.

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

// Runs the host tool as a child process, turns the "key value" lines it prints into a map, and
// compares the entries with expected texts. The fixture owns a temporary folder that holds the
// tool's captured output, the WAV files a test writes and whatever the tool is told to save. A
// test prepares its input, calls run(), asserts the exit code, and then reads the facts or the
// files left behind. Runs within a test share the same capture files, so they go one after
// another. The child gets this process's environment through environ, which is how it finds the X
// display.
extern char** environ;

namespace
{
// An exitCode of -1 means the process never started. Otherwise it is the tool's own exit status,
// or 128 plus the signal number if a signal ended it.
struct ToolRun
{
    int exitCode = -1;
    // A key printed twice keeps its last value. A line without a space is stored as a key with an
    // empty value.
    std::map<std::string, std::string> facts; // "key value" lines of stdout
    std::string out, err;

    // A missing key gives a placeholder that names it, so a failed comparison shows which line the
    // tool did not print. Using find rather than the map's own operator[] keeps the lookup const
    // and adds no empty entries.
    std::string operator[] (const std::string& key) const
    {
        const auto it = facts.find (key);
        return it != facts.end() ? it->second : std::string ("<missing " + key + ">");
    }

    bool has (const std::string& key) const { return facts.count (key) != 0; }
};

// One folder per test, removed afterwards; it is also HOME for the plug-in, so nothing the
// plug-in might write per user lands outside it.
class HostBundle : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so no test works in a folder that
    // could not be made. The 64-bit random name keeps test processes running side by side out of
    // each other's files.
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tovel_host_test_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile ("home").createDirectory().wasOk());
    }

    // GoogleTest calls this after a failed test too, so the evidence of a failure has to be in its
    // message: the files are gone by then.
    void TearDown() override { folder.deleteRecursively(); }

    // Runs tovel_host without a shell, so that no path needs quoting.
    ToolRun run (const std::string& command, std::vector<std::string> args, bool withBundle = true)
    {
        // The order is tool, command, bundle, the test's own arguments, then the preferences
        // folder. For example, run ("params", { "--state-in", "x" }) starts the tool with: params,
        // the bundle path, --state-in, x, --prefs-home, and the home folder.
        std::vector<std::string> argv { TOVEL_HOST_TOOL, command };

        // Without the bundle, the caller's first argument takes its place. The test of a module
        // that does not exist passes its own path that way.
        if (withBundle)
            argv.push_back (TOVEL_VST3_BUNDLE);

        argv.insert (argv.end(), args.begin(), args.end());
        argv.push_back ("--prefs-home");
        argv.push_back (folder.getChildFile ("home").getFullPathName().toStdString());

        // These names are the same for every run of a test. O_TRUNC below clears the previous
        // run's text, so facts from an earlier run cannot show up in a later one.
        const auto outFile = folder.getChildFile ("stdout.txt"), errFile = folder.getChildFile ("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The child opens these files as its descriptors 1 and 2. With files instead of pipes it
        // cannot block on a full pipe while this process sits in waitpid without reading.
        posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // posix_spawn takes an array of mutable char pointers. These point into the strings of
        // argv, so argv must not be changed or destroyed between this loop and the spawn.
        std::vector<char*> raw;

        for (auto& a : argv)
            raw.push_back (a.data());

        // The argument array has to end with a null pointer; that is how the new process finds its
        // end.
        raw.push_back (nullptr);

        ToolRun result;
        pid_t pid = 0;

        // posix_spawn returns an error number directly, with 0 for success, and does not search
        // PATH, so the tool macro has to be a path. If it fails there is no child to wait for, and
        // exitCode stays at -1.
        if (posix_spawn (&pid, argv[0].c_str(), &actions, nullptr, raw.data(), environ) == 0)
        {
            int status = 0;
            // The capture files are read after this wait, when the child has ended and its output
            // is complete.
            waitpid (pid, &status, 0);
            // This is the shell's convention: a child killed by signal 11 gives 139, so a crash is
            // told apart from the tool's own codes 0, 1 and 2.
            result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }

        posix_spawn_file_actions_destroy (&actions);

        result.out = outFile.loadFileAsString().toStdString();
        result.err = errFile.loadFileAsString().toStdString();

        for (const auto& line : juce::StringArray::fromLines (juce::String (result.out)))
        {
            // A blank line would otherwise be stored as a fact with an empty key.
            if (line.isEmpty())
                continue;

            // The split is at the first space, so values may contain spaces: "desc.0.name Tovel
            // v2" becomes the key "desc.0.name" with the value "Tovel v2".
            const auto space = line.indexOfChar (' ');
            result.facts[(space < 0 ? line : line.substring (0, space)).toStdString()]
                = space < 0 ? std::string() : line.substring (space + 1).toStdString();
        }

        return result;
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A 32-bit float WAV of noise, so that a pass-through comes back bit for bit.
    juce::AudioBuffer<float> writeNoise (const juce::File& target, int channels, int length, double rate)
    {
        // The fixed seed makes the noise repeatable: the same channel count and length give the
        // same samples in every run. nextFloat lies in 0 to 1, so samples lie between -0.5 and
        // 0.5; a draw of 0.75 becomes 0.25.
        juce::AudioBuffer<float> buffer (channels, length);
        juce::Random random (42);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

        juce::WavAudioFormat wav;
        target.deleteFile(); // a FileOutputStream appends to what is there
        auto stream = target.createOutputStream();
        // For WAV, JUCE writes 32 bits per sample as floating point, so the samples are stored
        // without rounding.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) channels, 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        // The writer deletes the stream it was given, so the unique_ptr has to let go of it or it
        // would be deleted twice.
        stream.release();
        // The file is complete once the writer is destroyed on return, since its destructor
        // finishes the header. A caller can therefore start the tool straight after this function.
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
        return buffer;
    }

    // ok stays false when the file could not be read as WAV, and the other fields then keep their
    // zero values, so tests assert ok before they look at the rest.
    struct Wav
    {
        bool ok = false, isFloat = false;
        int bits = 0;
        double rate = 0;
        juce::AudioBuffer<float> audio;
    };

    static Wav readWav (const juce::File& source)
    {
        Wav w;
        juce::WavAudioFormat wav;
        // The reader takes over the stream, and the true argument has JUCE delete it if no reader
        // can be made, so release() leaks nothing in either case.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (source.createInputStream().release(), true));

        if (reader == nullptr)
            return w;

        w.ok = true;
        w.isFloat = reader->usesFloatingPointData;
        w.bits = (int) reader->bitsPerSample;
        w.rate = reader->sampleRate;
        // The buffer needs its size before the read, which fills only the channels and samples
        // that exist in it.
        w.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&w.audio, 0, (int) reader->lengthInSamples, 0, true, true);
        return w;
    }

    juce::File folder;
};

// Meant for the message of an assertion. GoogleTest evaluates what is streamed after << only on
// failure, so passing tests do not build this text.
std::string describe (const ToolRun& r) { return "exit " + std::to_string (r.exitCode) + "\nstdout:\n" + r.out + "stderr:\n" + r.err; }

// ---------------------------------------------------------------------------------------------

TEST_F (HostBundle, FactoryAnswersAsTheModuleGivesThem)
{
    const auto r = run ("factory", {});
    ASSERT_EQ (r.exitCode, 0) << describe (r);

    for (auto* entry : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_EQ (r[std::string ("export.") + entry], "yes") << entry;

    // The files carry the deliverable's name (the description); hosts show the plug-in name.
    const juce::File bundle (TOVEL_VST3_BUNDLE);
    EXPECT_EQ (bundle.getFileName(), JucePlugin_Desc ".vst3");
    // The path is compared in full, including the architecture folder, so this expectation holds
    // for an x86-64 Linux build.
    EXPECT_EQ (r["module.path"], bundle.getChildFile ("Contents/x86_64-linux/" JucePlugin_Desc ".so").getFullPathName().toStdString());

    EXPECT_EQ (r["module.entry"], "yes");
    EXPECT_EQ (r["module.exit"], "yes");

    EXPECT_EQ (r["factory.vendor"], "Marrowfen");
    EXPECT_EQ (r["factory.flags"], "16"); // the Unicode flag alone
    EXPECT_EQ (r["factory.email"], "");
    EXPECT_NE (r["factory.url"], "");

    // JUCE 7.0.5 registers no compatibility class, so there are two; it bundles VST3 SDK 3.7.2.
    ASSERT_EQ (r["factory.class_count"], "2");

    struct Expected
    {
        const char* category;
        const char* cid;
    };

    // Entry i is compared with class i of the report, so the order in which the factory lists its
    // classes is checked too.
    const Expected classes[] = {
        { "Audio Module Class",         "AB CD EF 01 91 82 FA EB 4D 52 57 46 74 6F 76 32" },
        { "Component Controller Class", "AB CD EF 01 12 34 AB CD 4D 52 57 46 74 6F 76 32" },
    };

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE ("class " + std::to_string (i));
        const auto p = "class." + std::to_string (i) + ".";
        EXPECT_EQ (r[p + "result"], "0");
        EXPECT_EQ (r[p + "category"], classes[i].category);
        EXPECT_EQ (r[p + "cid"], classes[i].cid); // big-endian words: the Linux layout
        EXPECT_EQ (r[p + "name"], "Tovel v2");
        EXPECT_EQ (r[p + "subcategories"], "Fx|Delay");
        EXPECT_EQ (r[p + "vendor"], "Marrowfen");
        EXPECT_EQ (r[p + "version"], JucePlugin_VersionString);
        EXPECT_EQ (r[p + "sdk_version"], "VST 3.7.2");
        EXPECT_EQ (r[p + "cardinality"], "2147483647");
        EXPECT_EQ (r[p + "class_flags"], "0");
        EXPECT_EQ (r[p + "unicode_matches"], "yes");
    }

    // The processor holder's interface id follows the same scheme, and a component answers it.
    EXPECT_EQ (r["module.manufacturer_code"], "MRWF");
    EXPECT_EQ (r["module.plugin_code"], "tov2");
    EXPECT_EQ (r["private_iid"], "01 01 AB AB AB CD EF 01 4D 52 57 46 74 6F 76 32");
    EXPECT_EQ (r["private_iid.query"], "ok");
}

TEST_F (HostBundle, TwoFactoryCallsGiveTheSameAnswersAndEachCallerItsOwnReference)
{
    const auto r = run ("factory", {});
    ASSERT_EQ (r.exitCode, 0) << describe (r);
    EXPECT_EQ (r["factories.same_answers"], "yes");

    // JUCE 7.0.5 hands out one shared factory with a reference per call; a framework that makes
    // a new factory per call gives each one reference. Either way neither caller's release may
    // pull the factory from under the other.
    const auto expected = r["factories.distinct"] == "yes" ? "1" : "2";
    // If both calls returned one object, it carries both callers' references and each reads 2.
    // With two objects each reads 1. Any answer other than "yes" for factories.distinct is held to
    // the shared case.
    EXPECT_EQ (r["factories.first_refcount"], expected) << describe (r);
    EXPECT_EQ (r["factories.second_refcount"], expected) << describe (r);
}

TEST_F (HostBundle, DescriptionAndInstanceAnswers)
{
    const auto r = run ("describe", {});
    ASSERT_EQ (r.exitCode, 0) << describe (r);
    ASSERT_EQ (r["desc.count"], "1");

    // Values are compared as text, so the format counts as well: the tail must be printed with
    // nine decimals, not as "300".
    const std::pair<const char*, const char*> expected[] = {
        { "desc.0.name", "Tovel v2" },
        { "desc.0.pluginFormatName", "VST3" },
        { "desc.0.category", "Fx|Delay" },
        { "desc.0.manufacturerName", "Marrowfen" },
        { "desc.0.version", JucePlugin_VersionString },
        { "desc.0.isInstrument", "no" },
        { "desc.0.numInputChannels", "2" },
        { "desc.0.numOutputChannels", "2" },
        { "instance.name", "Tovel v2" },
        { "instance.acceptsMidi", "no" },
        { "instance.producesMidi", "no" },
        { "instance.isMidiEffect", "no" },
        { "instance.tailSeconds", "300.000000000" },
        { "instance.latencySamples", "0" },
        { "instance.hasEditor", "yes" },
        { "instance.inputBuses", "1" },
        { "instance.outputBuses", "1" },
        { "instance.input.0.name", "Input" },
        { "instance.input.0.layout", "Stereo (2 ch)" },
        { "instance.output.0.name", "Output" },
        { "instance.output.0.layout", "Stereo (2 ch)" },
    };

    for (const auto& [key, value] : expected)
        EXPECT_EQ (r[key], value) << key;
}

// A project saved while the module file was still named after the plug-in ("Tovel v2.vst3",
// the same class ids and state) opens with this module: the state a JUCE host kept of it then,
// every parameter away from its default, restores each value. Saving it again keeps them.
TEST_F (HostBundle, StateSavedWithTheEarlierModuleFileRestores)
{
    const auto fixture = juce::File (TOVEL_SOURCE_DIR).getChildFile ("tests/data/host-state-of-the-earlier-module-file.bin");
    ASSERT_TRUE (fixture.existsAsFile());
    // Results go to the temporary folder, so the fixture in the source tree is never written to.
    const auto resaved = file ("resaved.bin");

    // In parameter order. Each text differs from the default listed in the next test, so a state
    // that was ignored shows up at once: index 0 would read "150 ms" instead of "300 ms".
    const char* expected[] = { "300 ms", "20", "50.0 %", "Reverse", "10.0 ms", "Link", "Sum", "75.0 %" };

    // The order matters: the first pass loads the fixture and creates resaved.bin, and the second
    // loads that file. The second pass names it as both input and output.
    for (const auto& state : { fixture, resaved })
    {
        SCOPED_TRACE (state.getFileName().toStdString());
        const auto r = run ("params", { "--state-in", state.getFullPathName().toStdString(),
                                        "--state-out", resaved.getFullPathName().toStdString() });
        // A failed first pass ends the test here, since the second would have no dependable file
        // to load.
        ASSERT_EQ (r.exitCode, 0) << describe (r);

        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (r["param." + std::to_string (i) + ".currentText"], expected[i]) << r["param." + std::to_string (i) + ".name"];
    }
}

TEST_F (HostBundle, EightParametersInOrderWithTheirDefaultTexts)
{
    const auto r = run ("params", {});
    ASSERT_EQ (r.exitCode, 0) << describe (r);

    const std::pair<const char*, const char*> expected[] = {
        { "Size", "150 ms" },      { "Repeats", "15" }, { "Probability", "100.0 %" }, { "Direction", "Forward" },
        { "Envelope", "5.0 ms" },  { "Stereo", "Separate" }, { "Mode", "Gate" },     { "Mix", "100.0 %" },
    };

    for (int i = 0; i < 8; ++i)
    {
        const auto p = "param." + std::to_string (i) + ".";
        EXPECT_EQ (r[p + "name"], expected[i].first) << i;
        EXPECT_EQ (r[p + "defaultText"], expected[i].second) << i;
        EXPECT_EQ (r[p + "bypass"], "no") << i;
    }

    // After the plug-in's eight the framework adds the host-visible bypass, and nothing else.
    EXPECT_EQ (r["param.count"], "9");
    EXPECT_EQ (r["param.8.name"], "Bypass");
    EXPECT_EQ (r["param.8.bypass"], "yes");

    // The value texts across the range, as a host's automation lane shows them.
    const std::pair<const char*, const char*> texts[] = {
        { "param.0.text@0", "30.0 ms" },     { "param.0.text@1", "600 ms" },
        { "param.1.text@0", "5" },           { "param.1.text@0.25", "16" }, { "param.1.text@1", "50" },
        { "param.2.text@0.5", "50.0 %" },
        { "param.3.text@0.5", "Reverse" },   { "param.3.text@1", "Alternate" },
        { "param.4.text@0", "1.0 ms" },      { "param.4.text@1", "300 ms" },
        { "param.5.text@1", "Link" },        { "param.6.text@0", "Sum" },
        { "param.7.text@0", "0.0 %" },
    };

    // The number after @ is the normalised position from 0 to 1. Repeats run from 5 to 50, so 0.25
    // gives 5 + 0.25 * 45 = 16.25, shown as "16". Direction has three choices, so 0.5 is the
    // middle one.
    for (const auto& [key, value] : texts)
        EXPECT_EQ (r[key], value) << key;
}

TEST_F (HostBundle, BusLayoutsAHostAsksFor)
{
    const auto r = run ("layouts", {});
    ASSERT_EQ (r.exitCode, 0) << describe (r);

    // The channel count alone does not decide: two discrete channels are refused although stereo,
    // also two channels, is accepted. Mono may widen to stereo, but stereo may not narrow to mono.
    const std::pair<const char*, const char*> expected[] = {
        { "layout.mono_to_mono", "accepted" },
        { "layout.mono_to_stereo", "accepted" },
        { "layout.stereo_to_stereo", "accepted" },
        { "layout.stereo_to_mono", "refused" },
        { "layout.discrete2_to_discrete2", "refused" },
        { "layout.quad_to_quad", "refused" },
        { "layout.5.1_to_5.1", "refused" },
    };

    for (const auto& [key, value] : expected)
        EXPECT_EQ (r[key], value) << key;

    // Asking changes nothing: the instance keeps its default arrangement.
    EXPECT_EQ (r["layout.current"], "Stereo (2 ch) -> Stereo (2 ch)");
}

TEST_F (HostBundle, RenderWritesTheOutputBusWidthAndTheInputLength)
{
    struct Case
    {
        int fileChannels;
        const char* layout; // empty: the file's width decides
        int outputChannels;
        int block;
    };

    // 1000 samples end in a short block for every block size here.
    const Case cases[] = {
        { 1, "", 1, 512 },
        { 1, "monostereo", 2, 512 },
        { 2, "", 2, 300 },
        { 2, "mono", 1, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("layout '") + c.layout + "' from " + std::to_string (c.fileChannels) + " channels");
        const auto in = file ("in.wav"), out = file ("out.wav");
        writeNoise (in, c.fileChannels, 1000, 48000.0);

        std::vector<std::string> args { in.getFullPathName().toStdString(), out.getFullPathName().toStdString(),
                                        "--block", std::to_string (c.block) };

        // An empty layout leaves the option out altogether, so the tool's own choice from the
        // file's width is what gets tested.
        if (*c.layout != 0)
            args.insert (args.end(), { "--layout", c.layout });

        const auto r = run ("render", args);
        ASSERT_EQ (r.exitCode, 0) << describe (r);
        EXPECT_EQ (r["render.samples"], "1000");
        // Division rounded up: 1000 samples give 2 blocks of 512, 4 of 300 or 16 of 64. The last
        // block then holds 488, 100 or 40 samples.
        EXPECT_EQ (r["render.blocks"], std::to_string ((1000 + c.block - 1) / c.block));
        EXPECT_EQ (r["render.outputChannels"], std::to_string (c.outputChannels));

        const auto wav = readWav (out);
        ASSERT_TRUE (wav.ok);
        EXPECT_TRUE (wav.isFloat);
        EXPECT_EQ (wav.bits, 32);
        EXPECT_EQ (wav.rate, 48000.0);
        EXPECT_EQ (wav.audio.getNumChannels(), c.outputChannels);
        // The length is that of the input alone; the 300-second tail the plug-in reports is not
        // appended.
        EXPECT_EQ (wav.audio.getNumSamples(), 1000);
    }
}

TEST_F (HostBundle, RenderSettingsReachTheFirstBlock)
{
    // Mix 0 passes the dry input through unchanged from the very first sample (the smoothed
    // mix starts at 0), so the file must come back bit for bit: this fails if --set arrives
    // late or the tool routes channels wrongly.
    const auto in = file ("in.wav"), out = file ("out.wav");
    // The returned buffer holds the very samples written to the file and is the reference for the
    // comparison at the end. 5000 samples in blocks of 256 also end in a short block of 136.
    const auto input = writeNoise (in, 2, 5000, 44100.0);

    const auto r = run ("render", { in.getFullPathName().toStdString(), out.getFullPathName().toStdString(),
                                    "--set", "Mix=0", "--set", "Size=300", "--set", "Direction=Reverse", "--block", "256" });
    ASSERT_EQ (r.exitCode, 0) << describe (r);
    EXPECT_EQ (r["set.Mix.text"], "0.0 %");
    EXPECT_EQ (r["set.Size.text"], "300 ms");
    EXPECT_EQ (r["set.Direction.text"], "Reverse");
    // Reverse is the second of three choices, so its normalised value is 1 / 2.
    EXPECT_EQ (r["set.Direction.normalised"], "0.500000000");

    const auto wav = readWav (out);
    ASSERT_TRUE (wav.ok);
    // The loop below indexes both buffers up to these sizes, so a smaller output has to stop the
    // test before it reads out of range.
    ASSERT_EQ (wav.audio.getNumChannels(), 2);
    ASSERT_EQ (wav.audio.getNumSamples(), 5000);

    // Exact equality is intended, with no tolerance. ASSERT stops at the first difference, which
    // keeps one shifted sample from printing thousands of failures.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (wav.audio.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

TEST_F (HostBundle, SeedDecidesThePluginsRandomDraws)
{
    const auto in = file ("in.wav");
    // One second of input against slices of 30 ms leaves room for many events, so the random draws
    // have something to change in the output.
    writeNoise (in, 2, 44100, 44100.0);

    const auto render = [&] (const char* name, const char* seed)
    {
        const auto out = file (name);
        const auto r = run ("render", { in.getFullPathName().toStdString(), out.getFullPathName().toStdString(),
                                        "--seed", seed, "--set", "Size=30" });
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // lambda has to return the file's bytes.
        EXPECT_EQ (r.exitCode, 0) << describe (r);
        EXPECT_EQ (r["render.seed"], seed);
        juce::MemoryBlock data;
        out.loadFileAsData (data);
        return data;
    };

    const auto a = render ("a.wav", "7"), b = render ("b.wav", "7"), c = render ("c.wav", "8");
    // 44100 frames of two 4-byte samples make 352800 bytes, and the header comes on top. Without
    // this check two missing files would compare as equal and pass.
    ASSERT_GT (a.getSize(), 44100u * 8u);
    EXPECT_TRUE (a == b) << "the same seed must give the same output";
    EXPECT_FALSE (a == c) << "another seed must give other repeats";
}

TEST_F (HostBundle, BadInvocationsFailWithUsageCode)
{
    // The input is a valid file, so a case fails for the reason it names and not because its input
    // is bad.
    const auto in = file ("in.wav");
    writeNoise (in, 1, 100, 48000.0);
    const auto inPath = in.getFullPathName().toStdString(), outPath = file ("out.wav").getFullPathName().toStdString();

    struct Case
    {
        const char* why;
        const char* command;
        std::vector<std::string> args;
        int exitCode;
    };

    // Code 2 stands for a command line the tool cannot accept, 1 for a well-formed one whose file
    // cannot be loaded. In the "missing output file" case run() still appends --prefs-home, so the
    // tool must not take that option for the output path.
    const Case cases[] = {
        { "unknown subcommand", "bogus", {}, 2 },
        { "unknown parameter", "render", { inPath, outPath, "--set", "Colour=3" }, 2 },
        { "unknown choice", "render", { inPath, outPath, "--set", "Direction=Sideways" }, 2 },
        { "setting without =", "render", { inPath, outPath, "--set", "Size" }, 2 },
        { "block of 0", "render", { inPath, outPath, "--block", "0" }, 2 },
        { "unknown layout", "render", { inPath, outPath, "--layout", "surround" }, 2 },
        { "missing output file", "render", { inPath }, 2 },
        { "unreadable input", "render", { outPath + ".missing", outPath }, 1 },
    };

    for (const auto& c : cases)
    {
        const auto r = run (c.command, c.args);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.why << "\n" << describe (r);
        EXPECT_FALSE (r.err.empty()) << c.why << ": a failure says why on stderr";
    }

    const auto missing = run ("describe", { (folder.getChildFile ("none.vst3").getFullPathName()).toStdString() }, false);
    EXPECT_EQ (missing.exitCode, 1) << describe (missing);
    // Checked once at the end, which covers all the render cases, since those that name an output
    // share this path: a refused call must not leave a file behind.
    EXPECT_FALSE (file ("out.wav").exists());
}

TEST_F (HostBundle, EditorOpensInARealWindowAndIsPhotographed)
{
    // The skip also returns from the test, so the tool is not started without a display.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display; tools/test.sh starts Xvfb";

    const auto png = file ("editor.png");
    const auto r = run ("editor", { png.getFullPathName().toStdString(), "--seconds", "1", "--process-audio" });
    ASSERT_EQ (r.exitCode, 0) << describe (r);
    EXPECT_EQ (r["editor.open"], "yes");

    // Read from the X server, not painted by the tool: only that shows the plug-in's own window.
    const auto method = juce::String (r["capture.method"]);
    EXPECT_TRUE (method.startsWith ("x11-")) << method;
    EXPECT_GT (std::stoi (r["audio.blocks"]), 0);

    const auto width = std::stoi (r["window.width"]), height = std::stoi (r["window.height"]);
    // The editor's size is compared with that of the window around it, so a window that did not
    // follow the editor's size is caught here.
    EXPECT_EQ (r["editor.width"], r["window.width"]);
    EXPECT_EQ (r["editor.height"], r["window.height"]);

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    // The picture must have the size the tool reported, which shows that the whole window was
    // captured and not a part of it.
    EXPECT_EQ (image.getWidth(), width);
    EXPECT_EQ (image.getHeight(), height);
    EXPECT_GE (width, 100);
    EXPECT_GE (height, 100);

    // A window the plug-in never drew into is one flat colour; an editor has text and controls.
    std::set<juce::uint32> colours;

    // Every third pixel in both directions is enough: a 392 by 393 window still gives 131 * 131 =
    // 17161 samples.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());

    // A flat window gives a single colour, while the smoothed edges of text alone bring in many
    // shades, so 16 separates the two without depending on the exact design.
    EXPECT_GE (colours.size(), 16u) << "the screenshot looks empty";
}
} // namespace
