// Audio through the built bundle: tovel_host loads it as a host does (JUCE's VST3 hosting, in a
// process of its own), renders a WAV with a seeded generator, and the result is compared with the
// processor run here in the test program, prepared and fed the way JUCE's VST3 wrapper drives it:
// prepareToPlay (rate, block) on activation, no reset before the first block, the parameters set
// before that block, the generator seeded right before it, and blocks of the given size with a
// shorter last one.

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "ParameterIds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace marrowfen::test;
using namespace marrowfen;

namespace
{
using Texts = std::vector<std::pair<juce::String, juce::String>>; // parameter name, text

struct Render
{
    double rate;
    Layout layout;
    int block;
    unsigned seed;
    Texts settings;
};

juce::String describe (const Render& r)
{
    juce::String text;
    text << r.rate << " Hz, " << layoutName (r.layout) << ", block " << r.block << ", seed " << (int) r.seed << ":";
    for (const auto& [name, value] : r.settings)
        text << " " << name << "=" << value;
    return text;
}

int inputChannels (Layout layout) { return layout == Layout::stereo ? 2 : 1; }
int outputChannels (Layout layout) { return layout == Layout::mono ? 1 : 2; }

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

// What the host does with "--set Name=Text": the parameter's own text conversion, then a
// normalised value that reaches the plug-in with the first block.
void applyTexts (juce::AudioProcessor& processor, const Texts& settings)
{
    for (const auto& [name, text] : settings)
    {
        auto* parameter = parameterNamed (processor, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }
}

// `prepared`: the largest block promised at set-up, when it is not the block size itself.
juce::AudioBuffer<float> renderInProcess (const Render& r, const juce::AudioBuffer<float>& input, int prepared = 0)
{
    MarrowfenTemplateAudioProcessor processor;
    setLayout (processor, r.layout);
    const int ins = processor.getTotalNumInputChannels(), outs = processor.getTotalNumOutputChannels();
    processor.prepareToPlay (r.rate, prepared > 0 ? prepared : r.block);
    applyTexts (processor, r.settings);

    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (outs, length);
    juce::AudioBuffer<float> work (std::max (ins, outs), r.block);
    juce::MidiBuffer midi;
    std::srand (r.seed);
    for (int start = 0; start < length; start += r.block)
    {
        const int n = std::min (r.block, length - start);
        work.setSize (work.getNumChannels(), n, false, false, true);
        work.clear();
        for (int c = 0; c < ins; ++c)
            work.copyFrom (c, 0, input, std::min (c, input.getNumChannels() - 1), start, n);
        processor.processBlock (work, midi);
        for (int c = 0; c < outs; ++c)
            output.copyFrom (c, start, work, c, 0, n);
    }
    return output;
}

// Noise under a slow sine, so that slices differ from each other and from their neighbours.
juce::AudioBuffer<float> testSignal (int channels, int length, double rate)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (99);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 0.6f * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 110.0 * (c + 1) * i / rate))
                                        + 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

class BundleRender : public ::testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        clearDraws();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tovel_render_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE (folder.getChildFile ("home").createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    static void writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double rate)
    {
        target.deleteFile();
        auto stream = target.createOutputStream();
        ASSERT_NE (stream, nullptr);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    static juce::AudioBuffer<float> readWav (const juce::File& source, double& rate, bool& isFloat)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (source.createInputStream().release(), true));
        juce::AudioBuffer<float> audio;
        if (reader == nullptr)
            return audio;
        rate = reader->sampleRate;
        isFloat = reader->usesFloatingPointData;
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
        return audio;
    }

    // Renders `input` through the bundle with tovel_host; an empty buffer when that failed.
    juce::AudioBuffer<float> renderThroughBundle (const Render& r, const juce::AudioBuffer<float>& input, juce::String& log,
                                                  int prepared = 0)
    {
        const auto in = folder.getChildFile ("in.wav"), out = folder.getChildFile ("out.wav");
        writeWav (in, input, r.rate);
        out.deleteFile();

        // HOME in the test folder: nothing the plug-in or JUCE might write per user escapes it.
        juce::StringArray args { "/usr/bin/env", "HOME=" + folder.getChildFile ("home").getFullPathName(),
                                 TOVEL_HOST_TOOL, "render", TOVEL_VST3_BUNDLE, in.getFullPathName(), out.getFullPathName(),
                                 "--block", juce::String (r.block), "--seed", juce::String ((int) r.seed),
                                 "--layout", layoutName (r.layout) };
        for (const auto& [name, text] : r.settings)
            args.addArray ({ "--set", name + "=" + text });
        if (prepared > 0)
            args.addArray ({ "--prepare", juce::String (prepared) });

        juce::ChildProcess tool;
        if (! tool.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            log = "could not start " + args.joinIntoString (" ");
            return {};
        }
        log = tool.readAllProcessOutput();
        tool.waitForProcessToFinish (60000);
        if (tool.getExitCode() != 0)
        {
            log = "exit " + juce::String (tool.getExitCode()) + ": " + log;
            return {};
        }

        double rate = 0.0;
        bool isFloat = false;
        auto audio = readWav (out, rate, isFloat);
        if (rate != r.rate || ! isFloat)
            log += "\nthe output is not a float WAV at the input's rate";
        return audio;
    }

    juce::File folder;
};

void expectSameAudio (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, const juce::String& what)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels()) << what;
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples()) << what;
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << what << "\nchannel " << c << " sample " << i;
}
} // namespace

// Every Direction, Stereo and Mode at this rate, spread over the three layouts so that each Stereo
// choice meets each layout: the bundle's output equals the in-process processor's, sample for
// sample, and the effect really changed the signal.
TEST_P (BundleRender, EveryDirectionStereoAndModeMatchesTheProcessorSampleForSample)
{
    const double rate = GetParam();
    const Layout layouts[] = { Layout::mono, Layout::monoToStereo, Layout::stereo };
    const char* directions[] = { "Forward", "Reverse", "Alternate" };
    const char* stereoChoices[] = { "Separate", "Link" };
    const char* modes[] = { "Sum", "Gate" };
    const int block = rate == 44100.0 ? 512 : rate == 48000.0 ? 480 : 1000;
    const int length = static_cast<int> (rate * 1.2) + 123; // a short last block

    int index = 0;
    for (int d = 0; d < 3; ++d)
        for (int s = 0; s < 2; ++s)
            for (int m = 0; m < 2; ++m, ++index)
            {
                Render r { rate, layouts[index % 3], block, 1000u + (unsigned) index,
                           { { "Size", "45" }, { "Repeats", "9" }, { "Probability", "75" }, { "Direction", directions[d] },
                             { "Envelope", "2" }, { "Stereo", stereoChoices[s] }, { "Mode", modes[m] }, { "Mix", "85" } } };
                const auto what = describe (r);
                SCOPED_TRACE (what);

                const auto input = testSignal (inputChannels (r.layout), length, rate);
                juce::String log;
                const auto fromBundle = renderThroughBundle (r, input, log);
                ASSERT_GT (fromBundle.getNumSamples(), 0) << log;
                ASSERT_EQ (fromBundle.getNumChannels(), outputChannels (r.layout));
                const auto fromProcessor = renderInProcess (r, input);
                expectSameAudio (fromBundle, fromProcessor, what);

                int changed = 0;
                for (int i = 0; i < length; ++i)
                    changed += fromBundle.getSample (0, i) != input.getSample (0, i) ? 1 : 0;
                EXPECT_GT (changed, length / 2) << "the output should be mostly repeats, not the input";
            }
}

// A property no wrong engine has, checked without the in-process processor: with Probability 100
// and a seed whose first event draws one pass, that event's output is the live input under the
// linear window, mixed in by the Mix glide that starts at 0 (the wrapper calls no reset before
// the first block). The slice and fade lengths come from the draws read back through the engine's
// formulas at this rate.
TEST_P (BundleRender, SinglePassEventIsTheWindowedInput)
{
    const double rate = GetParam();

    // The raw values the plug-in will see for these texts, through its own parameters.
    const Texts settings { { "Size", "100" }, { "Repeats", "5" }, { "Probability", "100" }, { "Direction", "Forward" },
                           { "Envelope", "3" }, { "Stereo", "Separate" }, { "Mode", "Gate" }, { "Mix", "100" } };
    float sizeValue = 0.0f, envelopeValue = 0.0f;
    {
        MarrowfenTemplateAudioProcessor probe;
        applyTexts (probe, settings);
        sizeValue = rawParameter (probe, kParameter_Size);
        envelopeValue = rawParameter (probe, kParameter_Envelope);
        ASSERT_EQ (rawParameter (probe, kParameter_Repeats), 5.0f);
        ASSERT_EQ (rawParameter (probe, kParameter_Mix), 100.0f);
    }
    const float size = (sizeValue - 30.0f) / 570.0f;
    const float envelope = envelopeValue * 0.01f;

    // A seed whose first event has one pass (second draw below 0.25) and repeats.
    unsigned seed = 0;
    float r1 = 0.0f;
    for (unsigned candidate = 1; seed == 0; ++candidate)
    {
        std::srand (candidate);
        const float first = drawValue (std::rand());
        const float second = drawValue (std::rand());
        const float third = drawValue (std::rand());
        if (passCount (0.0f, second) == 1 && third < 1.0f)
        {
            seed = candidate;
            r1 = first;
        }
    }

    const int rateInt = static_cast<int> (static_cast<float> (rate));
    const float seconds = sliceSeconds (size, r1);
    const int sliceLen = static_cast<int> (static_cast<float> (rateInt) * seconds);
    const int fadeLen = fadeLength (rateInt, seconds, std::max (0.001f, envelope));
    ASSERT_GT (fadeLen, 1);

    Render r { rate, Layout::mono, 256, seed, settings };
    SCOPED_TRACE (describe (r));
    const auto input = testSignal (1, sliceLen + 1000, rate);
    juce::String log;
    const auto out = renderThroughBundle (r, input, log);
    ASSERT_EQ (out.getNumSamples(), input.getNumSamples()) << log;

    const float coef = mixCoefficient (rate);
    float mix = 0.0f;
    for (int j = 0; j < sliceLen; ++j)
    {
        mix += (1.0f - mix) * coef;
        // Positions 1 ... sliceLen - 1, then position 0 (weight 0) on the event's last sample.
        const int k = j + 1 < sliceLen ? j + 1 : 0;
        const float w = fadeWindow (k, fadeLen, sliceLen);
        const float x = input.getSample (0, j);
        const float expected = (1.0f - mix) * x + mix * (w * x);
        ASSERT_EQ (out.getSample (0, j), expected) << "sample " << j << " of " << sliceLen;
    }
}

// A host that set the module up for blocks of at most 256 samples and then hands it 1024-sample
// blocks (a buffer-size change without a new set-up, an offline render): the module processes
// each long block as the promised-size blocks it holds, so the output is, bit for bit, what
// 256-sample blocks give, for every layout; the file's end makes a last block longer than the
// maximum but not a whole multiple of it. Blocks at the maximum and shorter ones give what the
// processor gives here, fed the same way. Separate engines draw a whole block each, one after
// the other, so any other division of the long blocks would draw other events.
class BundleRenderLongBlocks : public BundleRender
{
};

TEST_F (BundleRenderLongBlocks, BlocksLongerThanPromisedSoundAsThePromisedOnes)
{
    constexpr int promised = 256;
    const int length = 130 * 1024 + 600; // about three seconds
    const Texts settings { { "Size", "45" }, { "Repeats", "9" }, { "Probability", "75" }, { "Direction", "Alternate" },
                           { "Envelope", "2" }, { "Stereo", "Separate" }, { "Mode", "Sum" }, { "Mix", "85" } };

    for (const auto layout : { Layout::mono, Layout::monoToStereo, Layout::stereo })
    {
        const auto input = testSignal (inputChannels (layout), length, 44100.0);
        juce::AudioBuffer<float> atTheMaximum;

        for (const int block : { promised, 100, 1024 })
        {
            const Render r { 44100.0, layout, block, 77u, settings };
            const auto what = describe (r) + " after a set-up for " + juce::String (promised);
            SCOPED_TRACE (what);
            juce::String log;
            const auto fromBundle = renderThroughBundle (r, input, log, promised);
            ASSERT_EQ (fromBundle.getNumSamples(), length) << log;

            if (block > promised)
            {
                expectSameAudio (fromBundle, atTheMaximum, what);
                continue;
            }

            expectSameAudio (fromBundle, renderInProcess (r, input, promised), what);

            if (block == promised)
                atTheMaximum = fromBundle;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, BundleRender, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const ::testing::TestParamInfo<double>& rateInfo)
                          { return "at" + std::to_string (static_cast<int> (rateInfo.param)); });
