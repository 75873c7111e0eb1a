// The subcommands that drive the plug-in through JUCE's VST3 hosting without a window.

#include "HostCommon.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace tovelhost
{
namespace
{
// Used by describe, params and layouts, which create the plug-in without processing any audio.
// Render passes the input file's own rate to loadPlugin instead.
constexpr double describeSampleRate = 48000.0;

// Resolves the first positional argument against the working directory; an absolute path is taken
// as it stands. Call it only after needPositional has confirmed that index 0 exists.
juce::File bundleArgument (const Options& options)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (options.positional[0]);
}

// The count must match exactly, so a surplus argument is refused just like a missing one. The
// bundle is included: describe needs 1, while render needs 3 (bundle, input, output).
bool needPositional (const Options& options, int count, const char* usage)
{
    if (options.positional.size() == count)
        return true;

    complain (juce::String ("usage: tovel_host ") + usage);
    return false;
}
} // namespace

// Prints two groups of facts: what the scanner found in the bundle, under "desc.", and what the
// live instance answers, under "instance.". A bundle may hold several descriptions, but loadPlugin
// instantiates only the first, so the second group belongs to desc.0.
int runDescribe (const Options& options, LoadedPlugin& loaded)
{
    if (! needPositional (options, 1, "describe <bundle>"))
        return exitUsage;

    if (! loadPlugin (bundleArgument (options), describeSampleRate, options.blockSize, loaded))
        return exitFailed;

    emit ("desc.count", loaded.descriptions.size());

    for (int i = 0; i < loaded.descriptions.size(); ++i)
    {
        const auto& d = *loaded.descriptions[i];
        // The index keeps the keys of several plug-ins apart: the first one's name is printed as
        // "desc.0.name".
        const juce::String p = "desc." + juce::String (i) + ".";
        emit (p + "name", d.name);
        emit (p + "descriptiveName", d.descriptiveName);
        emit (p + "pluginFormatName", d.pluginFormatName);
        emit (p + "category", d.category);
        emit (p + "manufacturerName", d.manufacturerName);
        emit (p + "version", d.version);
        emit (p + "fileOrIdentifier", d.fileOrIdentifier);
        emit (p + "lastFileModTime", d.lastFileModTime.toISO8601 (true));
        emit (p + "lastInfoUpdateTime", d.lastInfoUpdateTime.toISO8601 (true));
        emit (p + "deprecatedUid", juce::String::toHexString (d.deprecatedUid));
        emit (p + "uniqueId", juce::String::toHexString (d.uniqueId));
        emit (p + "isInstrument", d.isInstrument);
        emit (p + "numInputChannels", d.numInputChannels);
        emit (p + "numOutputChannels", d.numOutputChannels);
        emit (p + "hasSharedContainer", d.hasSharedContainer);
        emit (p + "hasARAExtension", d.hasARAExtension);
        emit (p + "identifierString", d.createIdentifierString());
    }

    // What the created instance answers, as a host shows it next to the description.
    auto& instance = *loaded.instance;
    emit ("instance.name", instance.getName());
    emit ("instance.acceptsMidi", instance.acceptsMidi());
    emit ("instance.producesMidi", instance.producesMidi());
    emit ("instance.isMidiEffect", instance.isMidiEffect());
    emit ("instance.tailSeconds", instance.getTailLengthSeconds());
    emit ("instance.latencySamples", instance.getLatencySamples());
    emit ("instance.hasEditor", instance.hasEditor());
    emit ("instance.numPrograms", instance.getNumPrograms());
    emit ("instance.programName0", instance.getProgramName (0));
    emit ("instance.inputBuses", instance.getBusCount (true));
    emit ("instance.outputBuses", instance.getBusCount (false));

    // Pass 0 covers the input buses and pass 1 the output buses, giving keys such as
    // "instance.input.0.layout". A direction without buses prints nothing here; its zero shows in
    // the bus counts above.
    for (int dir = 0; dir < 2; ++dir)
    {
        const bool isInput = dir == 0;

        for (int b = 0; b < instance.getBusCount (isInput); ++b)
        {
            const auto* bus = instance.getBus (isInput, b);
            const juce::String p = juce::String (isInput ? "instance.input." : "instance.output.") + juce::String (b) + ".";
            emit (p + "name", bus->getName());
            emit (p + "layout", describeChannelSet (bus->getCurrentLayout()));
            emit (p + "default", describeChannelSet (bus->getDefaultLayout()));
        }
    }

    return exitOk;
}

// The order is load, restore state, apply settings, report, save state. Settings therefore
// override what --state-in brought, and both the report and the --state-out file show the combined
// result.
int runParams (const Options& options, LoadedPlugin& loaded)
{
    if (! needPositional (options, 1, "params <bundle>"))
        return exitUsage;

    if (! loadPlugin (bundleArgument (options), describeSampleRate, options.blockSize, loaded))
        return exitFailed;

    // The state a host keeps in its project, restored as the host does when it opens one.
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (options.stateIn.isNotEmpty())
    {
        juce::MemoryBlock state;

        if (! cwd.getChildFile (options.stateIn).loadFileAsData (state))
        {
            complain ("cannot read " + options.stateIn);
            return exitFailed;
        }

        loaded.instance->setStateInformation (state.getData(), (int) state.getSize());
    }

    // An unknown name or an unusable value counts as bad usage, although the plug-in has loaded by
    // now. Settings that came before the bad one have already been applied and printed.
    if (! applySettings (*loaded.instance, options))
        return exitUsage;

    const auto& parameters = loaded.instance->getParameters();
    // May be null when the plug-in has no bypass parameter; the comparison in the loop then yields
    // "no" for each parameter.
    auto* bypass = loaded.instance->getBypassParameter();
    emit ("param.count", parameters.size());

    static constexpr float probes[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };

    for (auto* parameter : parameters)
    {
        const juce::String p = "param." + juce::String (parameter->getParameterIndex()) + ".";
        const auto defaultValue = parameter->getDefaultValue();
        emit (p + "name", parameter->getName (1024));
        emit (p + "label", parameter->getLabel());
        emit (p + "default", (double) defaultValue);
        emit (p + "defaultText", parameter->getText (defaultValue, 1024));
        emit (p + "currentText", parameter->getCurrentValueAsText());
        emit (p + "steps", parameter->getNumSteps());
        emit (p + "discrete", parameter->isDiscrete());
        emit (p + "automatable", parameter->isAutomatable());
        emit (p + "bypass", parameter == bypass);

        for (auto v : probes)
            emit (p + "text@" + juce::String (v), parameter->getText (v, 1024));
    }

    if (options.stateOut.isNotEmpty())
    {
        juce::MemoryBlock state;
        loaded.instance->getStateInformation (state);

        // The data goes to a temporary file which then replaces the target, so a failed write does
        // not leave a half-written state behind. An empty block removes the target instead.
        if (! cwd.getChildFile (options.stateOut).replaceWithData (state.getData(), state.getSize()))
        {
            complain ("cannot write " + options.stateOut);
            return exitFailed;
        }
    }

    return exitOk;
}

// Asks about a fixed list of main-bus pairs and prints one verdict for each. A refusal is a
// result, not a failure: the exit code stays exitOk however many pairs are refused.
int runLayouts (const Options& options, LoadedPlugin& loaded)
{
    if (! needPositional (options, 1, "layouts <bundle>"))
        return exitUsage;

    if (! loadPlugin (bundleArgument (options), describeSampleRate, options.blockSize, loaded))
        return exitFailed;

    using Set = juce::AudioChannelSet;
    struct Case
    {
        // Becomes the end of the output key, so it must hold no spaces.
        const char* name;
        Set in, out;
    };

    const Case cases[] = {
        { "mono_to_mono", Set::mono(), Set::mono() },
        { "mono_to_stereo", Set::mono(), Set::stereo() },
        { "stereo_to_stereo", Set::stereo(), Set::stereo() },
        { "stereo_to_mono", Set::stereo(), Set::mono() },
        { "disabled_to_stereo", Set::disabled(), Set::stereo() },
        { "stereo_to_disabled", Set::stereo(), Set::disabled() },
        { "discrete2_to_discrete2", Set::discreteChannels (2), Set::discreteChannels (2) },
        { "quad_to_quad", Set::quadraphonic(), Set::quadraphonic() },
        { "5.1_to_5.1", Set::create5point1(), Set::create5point1() },
    };

    auto& instance = *loaded.instance;
    // Taken before the first question, so that "layout.current" reports the arrangement the
    // plug-in came up with, whatever the probing does.
    const auto original = instance.getBusesLayout();

    for (const auto& c : cases)
    {
        // The host's question ("would you take this?") goes to the plug-in as VST3 bus
        // activation plus setBusArrangements, and JUCE restores the previous arrangement after.
        const auto layout = makeLayout (c.in, c.out);
        const bool accepted = instance.checkBusesLayoutSupported (layout);
        // The juce::String wrapper matters: a bare const char* converts to bool more readily than
        // to juce::String, so the bool overload of emit would be chosen and print "yes" for both
        // verdicts.
        emit (juce::String ("layout.") + c.name, juce::String (accepted ? "accepted" : "refused"));
    }

    emit ("layout.current", describeChannelSet (original.getMainInputChannelSet()) + " -> "
                                + describeChannelSet (original.getMainOutputChannelSet()));
    return exitOk;
}

// Renders offline: the whole input is read into memory, pushed through the plug-in block by block,
// and the collected output is written at the end. The file is opened before the plug-in is loaded
// because its sample rate is needed to create the instance.
int runRender (const Options& options, LoadedPlugin& loaded)
{
    if (! needPositional (options, 3, "render <bundle> <in.wav> <out.wav> [--set Name=Value]... [--block N] [--prepare N] [--seed S] [--layout mono|monostereo|stereo]"))
        return exitUsage;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto inFile = cwd.getChildFile (options.positional[1]);
    const auto outFile = cwd.getChildFile (options.positional[2]);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));

    if (reader == nullptr)
    {
        complain ("cannot read audio from " + inFile.getFullPathName());
        return exitFailed;
    }

    const auto sampleRate = reader->sampleRate;
    const auto length = (int) reader->lengthInSamples;
    const auto fileChannels = (int) reader->numChannels;

    // AudioBuffer counts samples in int while the reader counts in 64 bits. The narrowed `length`
    // is not used until this check has passed.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() || fileChannels < 1)
    {
        complain ("input file too long or without channels");
        return exitFailed;
    }

    juce::AudioBuffer<float> input (fileChannels, length);
    reader->read (&input, 0, length, 0, true, true);
    // Closes the input file. The audio is in memory from here on, so the output may go to the same
    // path.
    reader.reset();

    // Without --layout the file's own width decides: one channel runs mono, more run stereo.
    auto layoutName = options.layout;

    if (layoutName.isEmpty())
        layoutName = fileChannels == 1 ? "mono" : "stereo";

    using Set = juce::AudioChannelSet;
    // The two tests overlap on purpose: "mono" gives mono in and out, "stereo" gives stereo in and
    // out, and "monostereo" fails both tests, giving mono in and stereo out.
    const auto inSet = layoutName == "stereo" ? Set::stereo() : Set::mono();
    const auto outSet = layoutName == "mono" ? Set::mono() : Set::stereo();

    // The host promises blocks of at most `prepared` samples and hands blocks of `block`: a
    // careless host may hand longer ones than it promised.
    const int block = options.blockSize;
    // With --block 1024 --prepare 256 the plug-in is promised 256 samples and handed 1024. Without
    // --prepare both numbers are the same.
    const int prepared = options.preparedBlockSize > 0 ? options.preparedBlockSize : block;

    if (! loadPlugin (bundleArgument (options), sampleRate, prepared, loaded))
        return exitFailed;

    auto& instance = *loaded.instance;

    // The layout is settled before prepareToPlay, while the plug-in is still inactive. The channel
    // totals are read afterwards because they follow from it.
    if (! instance.setBusesLayout (makeLayout (inSet, outSet)))
    {
        complain ("the plug-in refused the layout " + layoutName);
        return exitFailed;
    }

    const int ins = instance.getTotalNumInputChannels();
    const int outs = instance.getTotalNumOutputChannels();

    instance.prepareToPlay (sampleRate, prepared);

    // Parameters are set after activation and reach the plug-in as VST3 parameter changes
    // with the first process call, as a host's automation does.
    if (! applySettings (instance, options))
    {
        // Balances prepareToPlay on this early exit, since the instance lives on in `loaded` after
        // the return.
        instance.releaseResources();
        return exitUsage;
    }

    juce::AudioBuffer<float> output (outs, length);
    // processBlock works in place, reading inputs from and writing outputs to the same channels,
    // so the buffer needs the larger of the two counts. Mono to stereo takes 2 channels, of which
    // only the first is filled with input.
    juce::AudioBuffer<float> work (juce::jmax (ins, outs), block);
    juce::MidiBuffer midi;
    int blocks = 0;

    for (int start = 0; start < length; start += block)
    {
        // The last block is as short as the file's end makes it, as at the end of a host's range.
        const int n = juce::jmin (block, length - start);
        // The final true keeps the existing allocation when the block shrinks. A file of 1000
        // samples with a block of 512 runs as 512 and then 488 samples.
        work.setSize (work.getNumChannels(), n, false, false, true);
        // The buffer still holds the previous block's output. Channels beyond the inputs are not
        // overwritten by the copy below, so without this they would hand old audio back to the
        // plug-in.
        work.clear();

        // A mono file feeds every input channel; a wider file gives its first channels.
        for (int c = 0; c < ins; ++c)
            work.copyFrom (c, 0, input, juce::jmin (c, fileChannels - 1), start, n);

        // The plug-in draws from the C library's rand, which it shares with this process.
        if (blocks == 0 && options.hasSeed)
            std::srand (options.seed);

        // The plug-in may add events of its own to this buffer, and they must not return as input
        // with the next block.
        midi.clear();
        instance.processBlock (work, midi);

        for (int c = 0; c < outs; ++c)
            output.copyFrom (c, start, work, c, 0, n);

        // Besides being reported, the count marks the first block, so the seed is set once,
        // directly before the first processBlock and after loading, preparation and settings.
        ++blocks;
    }

    instance.releaseResources();

    // A JUCE file output stream appends to an existing file, so an old render has to go first.
    outFile.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (outFile.createOutputStream());

    if (stream == nullptr)
    {
        complain ("cannot write " + outFile.getFullPathName());
        return exitFailed;
    }

    juce::WavAudioFormat wav;
    // The writer takes over the stream only if it is created. Passing the raw pointer leaves
    // `stream` as owner until then, so the null case below still frees it; after success,
    // release() prevents a double delete.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) outs, 32, {}, 0));

    if (writer == nullptr)
    {
        complain ("cannot make a 32-bit float WAV writer");
        return exitFailed;
    }

    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (output, 0, length))
    {
        complain ("writing " + outFile.getFullPathName() + " failed");
        return exitFailed;
    }

    // Destroying the writer completes and closes the WAV file, so whoever reads the
    // "render.output" line finds it finished.
    writer.reset();

    emit ("render.layout", layoutName);
    emit ("render.sampleRate", sampleRate);
    emit ("render.block", block);
    emit ("render.prepared", prepared);
    emit ("render.blocks", blocks);
    emit ("render.samples", length);
    emit ("render.inputChannels", ins);
    emit ("render.outputChannels", outs);
    // "none" tells an unseeded run from one with --seed 0.
    emit ("render.seed", options.hasSeed ? juce::String (options.seed) : juce::String ("none"));
    emit ("render.output", outFile.getFullPathName());
    return exitOk;
}
} // namespace tovelhost
