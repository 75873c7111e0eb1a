/*
 * Builds the processor around its eight parameters and answers the host's questions about buses,
 * tail length and programs. The constructor creates the parameters, registers them, attaches the
 * state tree and then caches a pointer to each live value, in that order, because a lookup by id
 * finds only a registered parameter. The object owns its sample arrays, which start as null and
 * are freed through releaseBlocks.
 */
#include "PluginProcessor.h"

#include "ParameterHelpers.h"
#include "ParameterIds.h"
#include "ProductConstants.h"

using namespace marrowfen;

// Members are initialised in the order the class declares them, so parameters must stay declared
// before presetManager, which takes a reference to it.
MarrowfenTemplateAudioProcessor::MarrowfenTemplateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr),
      presetManager (parameters)
{
    // Host-visible order: Size, Repeats, Probability, Direction, Envelope, Stereo, Mode, Mix.
    auto size = createContinuousParameter (kParameter_Size, kParameter_Size, { 30.0f, 600.0f }, 150.0f,
                                           ParameterUnit::Millisecond, ParameterMapping::Quadratic);
    // Restored values are limited to the current range: with 5 to 50, a stored 60 loads as 50.
    // Narrowing a range therefore changes old presets.
    auto repeats = createIntegerParameter (kParameter_Repeats, kParameter_Repeats, { 5, 50 }, 15, ParameterUnit::Text);
    auto probability = createContinuousParameter (kParameter_Probability, kParameter_Probability, { 0.0f, 100.0f }, 100.0f,
                                                  ParameterUnit::Percent, ParameterMapping::Linear);
    // The saved value of a choice is its index, so "Reverse" is stored as 1. Reordering these
    // texts, or inserting one before the end, gives existing presets another meaning.
    auto direction = createChoiceParameter (kParameter_Direction, kParameter_Direction, { "Forward", "Reverse", "Alternate" }, 0);
    auto envelope = createContinuousParameter (kParameter_Envelope, kParameter_Envelope, { 1.0f, 300.0f }, 5.0f,
                                               ParameterUnit::Millisecond, ParameterMapping::Quadratic);
    auto stereo = createChoiceParameter (kParameter_Stereo, kParameter_Stereo, { "Separate", "Link" }, 0);
    auto mode = createChoiceParameter (kParameter_Mode, kParameter_Mode, { "Sum", "Gate" }, 1);
    auto mix = createContinuousParameter (kParameter_Mix, kParameter_Mix, { 0.0f, 100.0f }, 100.0f,
                                          ParameterUnit::Percent, ParameterMapping::Linear);

    // Registration order, not the order of creation above, sets the host's order. Each move leaves
    // the local pointer null, so the parameters are reached through the state from here on.
    parameters.createAndAddParameter (std::move (size));
    parameters.createAndAddParameter (std::move (repeats));
    parameters.createAndAddParameter (std::move (probability));
    parameters.createAndAddParameter (std::move (direction));
    parameters.createAndAddParameter (std::move (envelope));
    parameters.createAndAddParameter (std::move (stereo));
    parameters.createAndAddParameter (std::move (mode));
    parameters.createAndAddParameter (std::move (mix));

    // The tree is attached after the last registration, since JUCE expects the parameters to exist
    // before the state becomes valid. PresetManager builds its replacement trees with the same
    // type name, "Parameters".
    parameters.state = juce::ValueTree (juce::Identifier ("Parameters"));

    // This order fixes what each index of rawValues and rawDefaults means, for example 0 for Size
    // and 7 for Mix.
    const juce::String* ids[numParameters] = { &kParameter_Size, &kParameter_Repeats, &kParameter_Probability,
                                               &kParameter_Direction, &kParameter_Envelope, &kParameter_Stereo,
                                               &kParameter_Mode, &kParameter_Mix };
    for (int i = 0; i < numParameters; ++i)
    {
        // The pointer refers to an atomic that the parameter state owns and keeps updating, so it
        // stays valid for as long as parameters lives.
        rawValues[i] = parameters.getRawParameterValue (*ids[i]);
        const auto* parameter = parameters.getParameter (*ids[i]);
        // getDefaultValue gives a 0 to 1 position, so it is converted to the raw scale: for Mix,
        // 1.0 becomes 100.
        rawDefaults[i] = parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    // These pointers have no initialiser in the class. Without the nulls, destroying a processor
    // that never allocated its arrays would delete indeterminate addresses.
    for (auto& block : blocks)
        block = nullptr;
    gainL = nullptr;
    gainR = nullptr;
    mixBuffer = nullptr;
    // The Stereo indices are 0 and 1, so -1 equals neither.
    lastStereo = -1;
}

MarrowfenTemplateAudioProcessor::~MarrowfenTemplateAudioProcessor()
{
    releaseBlocks();
}

// Works in any state, since delete[] on null does nothing. The arrays must come from new[] to
// match.
void MarrowfenTemplateAudioProcessor::releaseBlocks()
{
    for (auto& block : blocks)
    {
        delete[] block;
        // Cleared so that a second call does not free the same array again.
        block = nullptr;
    }
    delete[] gainL;
    delete[] gainR;
    delete[] mixBuffer;
    gainL = nullptr;
    gainR = nullptr;
    mixBuffer = nullptr;
    // Kept in step with the arrays: no storage means a capacity of 0.
    blockCapacity = 0;
}

const juce::String MarrowfenTemplateAudioProcessor::getName() const { return "Tovel v2"; }
// Frees nothing, so the arrays outlive this call.
void MarrowfenTemplateAudioProcessor::releaseResources() {}
// A fixed five minutes, whatever Size and Repeats are set to.
double MarrowfenTemplateAudioProcessor::getTailLengthSeconds() const { return 300.0; }
bool MarrowfenTemplateAudioProcessor::acceptsMidi() const { return false; }
bool MarrowfenTemplateAudioProcessor::producesMidi() const { return false; }
bool MarrowfenTemplateAudioProcessor::isMidiEffect() const { return false; }
bool MarrowfenTemplateAudioProcessor::hasEditor() const { return true; }
// Presets are files handled by presetManager, so the host sees one unnamed program, index 0, and
// selecting or renaming it has no effect.
int MarrowfenTemplateAudioProcessor::getNumPrograms() { return 1; }
int MarrowfenTemplateAudioProcessor::getCurrentProgram() { return 0; }
void MarrowfenTemplateAudioProcessor::setCurrentProgram (int) {}
const juce::String MarrowfenTemplateAudioProcessor::getProgramName (int) { return {}; }
void MarrowfenTemplateAudioProcessor::changeProgramName (int, const juce::String&) {}

bool MarrowfenTemplateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // Stereo into mono is refused, and so is a disabled main bus, whose empty channel set equals
    // neither mono nor stereo.
    return (in == mono && out == mono) || (in == mono && out == stereo) || (in == stereo && out == stereo);
}

juce::AudioProcessorValueTreeState& MarrowfenTemplateAudioProcessor::getValueTreeState() { return parameters; }
marrowfen::PresetManager& MarrowfenTemplateAudioProcessor::getPresetManager() { return presetManager; }
marrowfen::PreferenceManager& MarrowfenTemplateAudioProcessor::getPreferenceManager() { return preferenceManager; }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Ownership passes to the caller, which must delete the processor.
    return new MarrowfenTemplateAudioProcessor();
}
