#include "AaxDescription.h"

#include <cstdint>

namespace tovel::aax
{
namespace
{
using namespace aaxstandin;

// Field numbers of the processing context, in the order they are added.
enum FieldId : int32_t
{
    // Numbers 0 to 7 are present in every component: describeComponent fills 6 and 7 with private
    // data when there are no meters or no side chain. The MIDI numbers depend on build settings,
    // so they come after these.
    inputChannels = 0,
    outputChannels = 1,
    bufferSize = 2,
    bypass = 3,
    pluginInstance = 4,
    preparedFlag = 5,
    meterTapBuffers = 6,
    sideChainBuffers = 7,
    midiNodeIn = 8,
    midiNodeOut = 9
};

// The callbacks the description registers; a host calls them later, the description never.
void processCallback() {}
void* createEffectGui() { return nullptr; }
// Ownership goes to the caller with release(). The void* holds a juce::AudioProcessor*, so it must
// be cast back to exactly that type before use or deletion.
void* createEffectParameters() { return createProcessorForAax().release(); }

bool isMeter (juce::AudioProcessorParameter::Category category)
{
    using C = juce::AudioProcessorParameter;
    return category == C::inputMeter || category == C::outputMeter
           || category == C::compressorLimiterGainReductionMeter
           || category == C::expanderGateGainReductionMeter
           || category == C::analysisMeter || category == C::otherMeter;
}

// Ids count up from the "Metr" code: the first meter gets the code itself, the second the code
// plus 1. Parameters that are not meters use up no number. The returned count later decides what
// goes into the meterTapBuffers field.
int addMeters (juce::AudioProcessor& processor, EffectDescriptor& descriptor)
{
    int count = 0;
    for (auto* parameter : processor.getParameters())
        if (isMeter (parameter->getCategory()))
            descriptor.addMeterDescription (fourCC ("Metr") + static_cast<uint32_t> (count++),
                                            parameter->getName (1024).toRawUTF8());
    return count;
}

// Looks for an exact match of the channel set, not just of the channel count, and returns 0 when
// the table has no such set.
uint32_t stemFormatFor (const juce::AudioChannelSet& set)
{
    for (const auto& format : stemFormats())
        if (format.channels == set)
            return format.code;
    return 0;
}

bool hostSupports (uint32_t stemFormat, const FeatureInfo* featureInfo)
{
    // A level the host states for this format is final, and a level other than supported refuses
    // it. Without information, or for a format the host does not mention, the table position
    // decides below. So a host that only rules out stereo still gets mono by default.
    if (featureInfo != nullptr)
        if (const auto level = featureInfo->supportLevelFor (stemFormat))
            return *level == SupportLevel::supported;
    return stemFormatIndex (stemFormat) <= kLastFormatSupportedByDefault;
}

void describeComponent (ComponentDescriptor& component, const juce::AudioProcessor::BusesLayout& layout,
                        juce::AudioProcessor& processor, int numMeters, const Identity& identity)
{
    const auto& in = layout.getMainInputChannelSet();
    const auto& out = layout.getMainOutputChannelSet();

    component.addAudioIn (inputChannels);
    component.addAudioOut (outputChannels);
    component.addAudioBufferLength (bufferSize);
    component.addDataInPort (bypass, static_cast<int32_t> (sizeof (int32_t)));
   #if JucePlugin_WantsMidiInput || JucePlugin_IsMidiEffect
    component.addMidiNode (midiNodeIn);
   #endif
   #if JucePlugin_ProducesMidiOutput || JucePlugin_IsSynth || JucePlugin_IsMidiEffect
    component.addMidiNode (midiNodeOut);
   #endif
    // The sizes are those of the build: 8 bytes for the pointer and 4 for the flag on a 64-bit
    // platform.
    component.addPrivateData (pluginInstance, static_cast<int32_t> (sizeof (void*)));
    component.addPrivateData (preparedFlag, static_cast<int32_t> (sizeof (int32_t)));
    if (numMeters > 0)
        component.addMeters (meterTapBuffers, numMeters);
    else
        component.addPrivateData (meterTapBuffers, static_cast<int32_t> (sizeof (uintptr_t))); // no gaps allowed

    auto* properties = component.newPropertyMap();
    properties->addProperty (manufacturerId, identity.manufacturerCode);
    properties->addProperty (productId, identity.productCode);
    properties->addProperty (canBypass, identity.bypassAllowed ? 1 : 0);
    properties->addProperty (inputStemFormat, stemFormatFor (in));
    properties->addProperty (outputStemFormat, stemFormatFor (out));
    // The id depends on the main bus pair, so components get different ids; the last argument
    // selects the native id (false) or the AudioSuite one (true). For mono to mono these are
    // "jcbb" and "jybb".
    properties->addProperty (plugInIdNative, processor.getAAXPluginIDForMainBusConfig (in, out, false));
    if (identity.audioSuiteAllowed)
        properties->addProperty (plugInIdAudioSuite, processor.getAAXPluginIDForMainBusConfig (in, out, true));
    properties->addProperty (multiMonoSupport, identity.multiMonoAllowed ? 1 : 0);
    properties->addProperty (observesTransportState, 1);

    // Needs a second input bus that is exactly mono. Otherwise a pointer-sized private field takes
    // the same number, which keeps the numbering unbroken.
    if (layout.inputBuses.size() > 1 && layout.inputBuses[1] == juce::AudioChannelSet::mono())
        component.addSideChainIn (sideChainBuffers);
    else
        component.addPrivateData (sideChainBuffers, static_cast<int32_t> (sizeof (uintptr_t)));

    // Starts at 1 because bus 0 is the main output, already given as the output stem format.
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        if (! layout.outputBuses[bus].isDisabled())
            component.addAuxOutputStem (0, stemFormatFor (layout.outputBuses[bus]));

    component.addProcessProcNative (processCallback, properties);
}

void describeEffect (EffectDescriptor& descriptor, const FeatureInfo* featureInfo)
{
    const auto identity = buildIdentity();
    auto processor = createProcessorForAax();

    auto names = processor->getAlternateDisplayNames();
    names.insert (0, JucePlugin_Name);
    // The comparison is case-sensitive and the first occurrence stays, so the plug-in name
    // inserted at the front leads the list even if the processor reports it too.
    names.removeDuplicates (false);
    for (const auto& name : names)
        descriptor.addName (name.toRawUTF8());

    descriptor.addCategory (identity.category);
    // Counted before the component loop, since the components' fields depend on the number.
    const int numMeters = addMeters (*processor, descriptor);
   #ifdef JucePlugin_AAXPageTableFile
    descriptor.addResourceInfo (JucePlugin_AAXPageTableFile);
   #endif
    descriptor.addProcPtr (reinterpret_cast<void*> (createEffectGui), ProcPtrKind::createEffectGui);
    descriptor.addProcPtr (reinterpret_cast<void*> (createEffectParameters), ProcPtrKind::createEffectParameters);

    // Every (input, output) pair of formats that both the host and the processor accept, as the
    // processor's main buses, becomes one component.
    const bool hasInput = processor->getBusCount (true) > 0;
    const bool hasOutput = processor->getBusCount (false) > 0;
    for (const auto& in : stemFormats())
        for (const auto& out : stemFormats())
        {
            if (! hostSupports (in.code, featureInfo) || ! hostSupports (out.code, featureInfo))
                continue;
            // A direction without buses stays empty, because checkBusesLayoutSupported refuses a
            // layout whose bus counts differ from the processor's.
            juce::AudioProcessor::BusesLayout layout;
            if (hasInput)
                layout.inputBuses.add (in.channels);
            if (hasOutput)
                layout.outputBuses.add (out.channels);
            // With mono and stereo allowed by the host there are four pairs; the processor refuses
            // stereo to mono, which leaves three components.
            if (! processor->checkBusesLayoutSupported (layout))
                continue;
            // Without a descriptor this pair is skipped and the loop goes on with the next one.
            if (auto* component = descriptor.newComponentDescriptor())
            {
                describeComponent (*component, layout, *processor, numMeters, identity);
                descriptor.addComponent (component);
            }
        }
}
} // namespace

Identity buildIdentity()
{
    Identity identity;
    identity.effectId = JUCE_STRINGIFY (JucePlugin_AAXIdentifier);
    identity.manufacturer = JucePlugin_Manufacturer;
    identity.description = JucePlugin_Desc;
    identity.name = JucePlugin_Name;
    identity.versionCode = JucePlugin_VersionCode;
    identity.category = JucePlugin_AAXCategory;
    identity.manufacturerCode = JucePlugin_AAXManufacturerCode;
    identity.productCode = JucePlugin_AAXProductId;
    // The build settings say what is disabled and the fields say what is allowed, hence the
    // negation: a setting of 1 gives false.
    identity.bypassAllowed = ! JucePlugin_AAXDisableBypass;
    identity.multiMonoAllowed = ! JucePlugin_AAXDisableMultiMono;
   #ifdef JucePlugin_AAXDisableAudioSuite
    identity.audioSuiteAllowed = ! JucePlugin_AAXDisableAudioSuite;
   #else
    // The AudioSuite setting may be undefined; AudioSuite then counts as allowed.
    identity.audioSuiteAllowed = true;
   #endif
    return identity;
}

std::unique_ptr<juce::AudioProcessor> createProcessorForAax()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    // A JUCE processor takes its wrapperType from this setting while it is being constructed, so
    // it has to be set before createPluginFilter and reset afterwards, or a processor made later
    // would also report AAX.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

aaxstandin::Result getEffectDescriptions (aaxstandin::Collection& collection)
{
    // Lives until the function returns, so JUCE is running while the temporary processor is made
    // and destroyed.
    const juce::ScopedJuceInitialiser_GUI libraryInitialiser;

    // Stays null when there is no description host or it has no information; hostSupports then
    // uses its defaults.
    std::unique_ptr<aaxstandin::FeatureInfo> stemFormatFeatureInfo;
    if (const auto* host = collection.descriptionHost())
        stemFormatFeatureInfo = host->acquireStemFormatFeatureInfo();

    auto* descriptor = collection.newDescriptor();
    // Checked before anything is added, so a failure leaves the collection without effect, names
    // or version.
    if (descriptor == nullptr)
        return aaxstandin::kErrorNullObject;

    describeEffect (*descriptor, stemFormatFeatureInfo.get());
    const auto identity = buildIdentity();
    collection.addEffect (identity.effectId.c_str(), descriptor);
    collection.setManufacturerName (identity.manufacturer.c_str());
    collection.addPackageName (identity.description.c_str());
    collection.addPackageName (identity.name.c_str());
    collection.setPackageVersion (identity.versionCode);
    return aaxstandin::kSuccess;
}

aaxstandin::Chunk writeStateChunk (juce::AudioProcessor& processor)
{
    aaxstandin::Chunk chunk;
    chunk.type = aaxstandin::kJuceChunkType;
    processor.getStateInformation (chunk.data);
    return chunk;
}

void readStateChunk (juce::AudioProcessor& processor, const aaxstandin::Chunk& chunk)
{
    // A chunk of another type is ignored and the processor keeps its current state.
    if (chunk.type == aaxstandin::kJuceChunkType)
        processor.setStateInformation (chunk.data.getData(), static_cast<int> (chunk.data.getSize()));
}
} // namespace tovel::aax
