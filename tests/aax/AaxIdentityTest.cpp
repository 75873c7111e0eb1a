// What an AAX host learns when it registers the module: the effect description built from the
// real processor and the build's identity settings, read back from the stand-in host layer.

#include <gtest/gtest.h>

#include "AaxDescription.h"
#include "PluginProcessor.h"

#include <set>

using namespace aaxstandin;

namespace
{
// Spells the low 32 bits as four characters, highest byte first, so 0x6A756365 becomes "juce". A
// missing property, read as 0, becomes four zero bytes and matches none of the expected codes.
std::string code (int64_t value)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char> ((value >> shift) & 0xFF);
    return s;
}

struct Registration
{
    Collection collection;
    Result result = 1;

    // at (0) throws if no effect was registered, where [0] would be undefined. The tests keep the
    // Registration alive for as long as they use the reference.
    const EffectDescriptor& effect() const { return *collection.effects.at (0).second; }
};

// Covers three kinds of host: no description host at all (the feature information is then
// ignored), a description host without feature information (nullopt), and one that gives the
// information passed in. The result is stored rather than checked here, so that a test can judge
// it.
std::unique_ptr<Registration> registerWith (std::optional<FeatureInfo> featureInfo, bool hasDescriptionHost = true)
{
    auto registration = std::make_unique<Registration>();
    if (hasDescriptionHost)
        registration->collection.host = DescriptionHost { std::move (featureInfo) };
    registration->result = tovel::aax::getEffectDescriptions (registration->collection);
    return registration;
}

struct ExpectedComponent
{
    uint32_t in, out;
    const char* native;
    const char* audioSuite;
};

// In these codes the second letter separates native (c) from AudioSuite (y), and the last two
// stand for input and output, b for mono and c for stereo. Mono to stereo is therefore "jcbc" and
// "jybc".
const ExpectedComponent monoToMono { kStemMono, kStemMono, "jcbb", "jybb" };
const ExpectedComponent monoToStereo { kStemMono, kStemStereo, "jcbc", "jybc" };
const ExpectedComponent stereoToStereo { kStemStereo, kStemStereo, "jccc", "jycc" };

// Compares by position, so the order counts too. It follows the nested loops of the description,
// with the input format outside and the output format inside: mono to mono, mono to stereo, stereo
// to stereo.
void expectComponents (const EffectDescriptor& effect, const std::vector<ExpectedComponent>& expected)
{
    // Guards the indexing below. A failed ASSERT leaves this helper but not the test that called
    // it.
    ASSERT_EQ (effect.components.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("component " + std::to_string (i + 1));
        const auto& properties = *effect.components[i]->processProperties;
        EXPECT_EQ (properties.get (inputStemFormat), expected[i].in);
        EXPECT_EQ (properties.get (outputStemFormat), expected[i].out);
        EXPECT_EQ (code (properties.get (plugInIdNative).value_or (0)), expected[i].native);
        EXPECT_EQ (code (properties.get (plugInIdAudioSuite).value_or (0)), expected[i].audioSuite);
    }
}

// Formats left out of the list stay unmentioned, which is not the same as unsupported: for them
// the description falls back to its default rule.
FeatureInfo hostSaying (std::initializer_list<std::pair<uint32_t, SupportLevel>> levels)
{
    FeatureInfo info;
    for (const auto& [format, level] : levels)
        info.levels[format] = level;
    return info;
}
} // namespace

TEST (AaxStandIn, StemFormatsAreDistinctWithMonoAndStereoFirst)
{
    const auto& formats = stemFormats();
    ASSERT_EQ (formats.size(), 34u);
    EXPECT_EQ (formats[0].code, kStemMono);
    EXPECT_EQ (formats[0].channels, juce::AudioChannelSet::mono());
    EXPECT_EQ (formats[1].code, kStemStereo);
    EXPECT_EQ (formats[1].channels, juce::AudioChannelSet::stereo());
    // A set drops duplicates, so if it ends up as large as the table, no two formats share a code.
    std::set<uint32_t> codes;
    for (size_t i = 0; i < formats.size(); ++i)
    {
        codes.insert (formats[i].code);
        // The low 16 bits of a code hold its channel count, so the stereo code has 2 there.
        EXPECT_EQ (static_cast<int> (formats[i].code & 0xFFFF), formats[i].channels.size()) << i;
        // Compares each pair of formats once. Two entries with equal channels would hide the later
        // one, because the lookup from channels to code returns the first match.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE (formats[i].channels, formats[j].channels) << i << " " << j;
    }
    EXPECT_EQ (codes.size(), formats.size());
}

TEST (AaxIdentity, CollectionCarriesTheProductIdentity)
{
    const auto r = registerWith (std::nullopt);
    EXPECT_EQ (r->result, kSuccess);
    ASSERT_EQ (r->collection.effects.size(), 1u);
    EXPECT_EQ (r->collection.effects[0].first, "example.marrowfen.tovel2");
    EXPECT_EQ (r->collection.manufacturerName, std::optional<std::string> ("Marrowfen"));
    // The order matters: the description is added before the name.
    EXPECT_EQ (r->collection.packageNames, (std::vector<std::string> { "MarrowfenTovel2", "Tovel v2" }));
    EXPECT_EQ (r->collection.packageVersion, std::optional<uint32_t> (0x20003u));
}

TEST (AaxIdentity, EffectHasOneNameTheDelayCategoryAndBothCreators)
{
    const auto r = registerWith (std::nullopt);
    ASSERT_EQ (r->collection.effects.size(), 1u);
    const auto& effect = r->effect();
    // The plug-in name and the processor's name are both "Tovel v2": one name.
    EXPECT_EQ (effect.names, std::vector<std::string> { "Tovel v2" });
    EXPECT_EQ (effect.categories, std::vector<uint32_t> { kCategoryDelay });
    EXPECT_TRUE (effect.meters.empty());
    EXPECT_TRUE (effect.resources.empty()); // no page table
    // The size must be right before the entries are indexed, and the second one is called as a
    // function further down.
    ASSERT_EQ (effect.procPtrs.size(), 2u);
    EXPECT_EQ (effect.procPtrs[0].first, ProcPtrKind::createEffectGui);
    EXPECT_EQ (effect.procPtrs[1].first, ProcPtrKind::createEffectParameters);

    // The parameters creator makes the real processor, as an AAX instance.
    const juce::ScopedJuceInitialiser_GUI juce;
    // Called through its own type (void* ()), as a host calls a registered creator.
    std::unique_ptr<juce::AudioProcessor> processor (
        static_cast<juce::AudioProcessor*> (reinterpret_cast<void* (*)()> (effect.procPtrs[1].second)()));
    // The creator has handed over ownership, so the unique_ptr deletes the processor. It is
    // declared after the JUCE initialiser and is therefore destroyed before JUCE shuts down.
    ASSERT_NE (dynamic_cast<MarrowfenTemplateAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_AAX);
    EXPECT_EQ (processor->getName(), "Tovel v2");
    // No bypass of its own: the wrapper adds the host's "Master Bypass".
    EXPECT_EQ (processor->getBypassParameter(), nullptr);
}

TEST (AaxIdentity, EveryComponentHasTheFieldsAndPropertiesOfTheProduct)
{
    const auto r = registerWith (std::nullopt);
    const auto& components = r->effect().components;
    ASSERT_EQ (components.size(), 3u);
    // The position in this list is the field number. Entries 6 and 7 are private data because the
    // product has no meters and no side chain, so pointer-sized fillers take those numbers. The
    // 8-byte sizes hold for a 64-bit build.
    const std::vector<std::pair<FieldKind, int32_t>> fieldKinds {
        { FieldKind::audioIn, 0 }, { FieldKind::audioOut, 0 }, { FieldKind::audioBufferLength, 0 },
        { FieldKind::dataInPort, 4 }, { FieldKind::privateData, 8 }, { FieldKind::privateData, 4 },
        { FieldKind::privateData, 8 }, { FieldKind::privateData, 8 }
    };
    for (size_t c = 0; c < components.size(); ++c)
    {
        SCOPED_TRACE ("component " + std::to_string (c + 1));
        const auto& component = *components[c];
        ASSERT_EQ (component.fields.size(), fieldKinds.size());
        for (size_t f = 0; f < fieldKinds.size(); ++f)
        {
            // Comparing the id with the position proves that the numbers start at 0 and have no
            // gaps.
            EXPECT_EQ (component.fields[f].id, static_cast<int32_t> (f)) << "field " << f;
            EXPECT_EQ (component.fields[f].kind, fieldKinds[f].first) << "field " << f;
            EXPECT_EQ (component.fields[f].size, fieldKinds[f].second) << "field " << f;
        }

        ASSERT_NE (component.processCallback, nullptr);
        ASSERT_EQ (component.propertyMaps.size(), 1u);
        // Compares addresses: the map handed over with the callback must be the one map this
        // component made, not another with equal contents.
        ASSERT_EQ (component.processProperties, component.propertyMaps[0].get());
        const auto& entries = component.processProperties->entries;
        // Exactly these, in this order: nothing switches off dynamic processing, default
        // settings chunks or save and restore, and there is no side chain or MIDI.
        const std::vector<int32_t> order { manufacturerId, productId, canBypass, inputStemFormat, outputStemFormat,
                                           plugInIdNative, plugInIdAudioSuite, multiMonoSupport, observesTransportState };
        // Stops here on a wrong count, as the loop and the fixed positions below index into the
        // entries.
        ASSERT_EQ (entries.size(), order.size());
        for (size_t p = 0; p < order.size(); ++p)
            EXPECT_EQ (entries[p].first, order[p]) << "property " << p;
        // Positions follow the order list above. The stem formats and plug-in ids at 3 to 6 differ
        // between components and are checked in other tests.
        EXPECT_EQ (code (entries[0].second), "MRWF");
        EXPECT_EQ (code (entries[1].second), "tov2");
        EXPECT_EQ (entries[2].second, 1); // can bypass
        EXPECT_EQ (entries[7].second, 1); // multi-mono
        EXPECT_EQ (entries[8].second, 1); // observes the transport
    }
}

TEST (AaxIdentity, ComponentsFollowTheHostsStemFormatSupport)
{
    struct Case
    {
        const char* name;
        std::optional<FeatureInfo> featureInfo;
        bool hasDescriptionHost;
        std::vector<ExpectedComponent> expected;
    };
    // The first three rows reach the default rule in different ways: no host to ask, a host
    // without information, and information that is empty. The rows that rule out one format lose
    // the pairs using it on either side, so without stereo the mono to stereo component goes as
    // well.
    const std::vector<Case> cases {
        { "no description host", std::nullopt, false, { monoToMono, monoToStereo, stereoToStereo } },
        { "no feature information", std::nullopt, true, { monoToMono, monoToStereo, stereoToStereo } },
        { "feature information naming no format", FeatureInfo {}, true, { monoToMono, monoToStereo, stereoToStereo } },
        { "mono and stereo supported", hostSaying ({ { kStemMono, SupportLevel::supported }, { kStemStereo, SupportLevel::supported } }),
          true, { monoToMono, monoToStereo, stereoToStereo } },
        { "no stereo", hostSaying ({ { kStemStereo, SupportLevel::unsupported } }), true, { monoToMono } },
        { "no mono", hostSaying ({ { kStemMono, SupportLevel::unsupported } }), true, { stereoToStereo } },
        // Surround formats the host supports add nothing: the processor refuses them.
        { "every format supported", [] { FeatureInfo all; for (const auto& f : stemFormats()) all.levels[f.code] = SupportLevel::supported; return all; }(),
          true, { monoToMono, monoToStereo, stereoToStereo } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = registerWith (c.featureInfo, c.hasDescriptionHost);
        EXPECT_EQ (r->result, kSuccess);
        // The helper below reads effect 0, so a missing effect ends the test here.
        ASSERT_EQ (r->collection.effects.size(), 1u);
        // A mismatch inside the helper returns to this loop, so the remaining cases still run.
        expectComponents (r->effect(), c.expected);
    }
}

TEST (AaxIdentity, PlugInIdsAreExactlyTheSixCodes)
{
    const auto r = registerWith (std::nullopt);
    std::set<std::string> ids;
    // Three components with two ids each make six insertions. Finding six different codes in the
    // set shows that no id is used twice, which a check of single components would not reveal.
    for (const auto* component : r->effect().components)
        for (const auto property : { plugInIdNative, plugInIdAudioSuite })
            ids.insert (code (component->processProperties->get (property).value_or (0)));
    EXPECT_EQ (ids, (std::set<std::string> { "jcbb", "jcbc", "jccc", "jybb", "jybc", "jycc" }));
}

TEST (AaxIdentity, NoDescriptorGivesNullObjectAndAddsNothing)
{
    Registration r;
    r.collection.host = DescriptionHost {};
    // Makes the collection hand out no descriptor, which leads to the early return in
    // getEffectDescriptions.
    r.collection.refusesDescriptors = true;
    // Written as a number and not as the named constant, so a change to the constant's value fails
    // here.
    EXPECT_EQ (tovel::aax::getEffectDescriptions (r.collection), -20004);
    // The error must come before the first write: no effect, manufacturer, package name or version
    // may be left behind.
    EXPECT_TRUE (r.collection.effects.empty());
    EXPECT_FALSE (r.collection.manufacturerName.has_value());
    EXPECT_TRUE (r.collection.packageNames.empty());
    EXPECT_FALSE (r.collection.packageVersion.has_value());
    EXPECT_EQ (r.collection.descriptorsMade, 0);
}

TEST (AaxIdentity, DescribingTouchesNoFile)
{
    // The description makes a short-lived processor: HOME stays empty.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tovel-aax-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    // Without the directory the count at the end would prove nothing, so the test stops before it
    // changes the environment.
    ASSERT_TRUE (home.createDirectory());
    // Both variables have to be set before the registration, because that is where the processor
    // is made. The last argument replaces a value that is already there.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    const auto r = registerWith (std::nullopt);
    EXPECT_EQ (r->result, kSuccess);
    // By now the temporary processor has been destroyed as well, so the count also covers files
    // written on its way out.
    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0); // hidden ones included
    home.deleteRecursively();
}

TEST (AaxIdentity, StateTravelsAsOneJuceChunkHoldingTheStateBlock)
{
    // Declared first and so destroyed last, after both processors.
    const juce::ScopedJuceInitialiser_GUI juce;
    // Pins the number itself, since it is stored with saved sessions as the chunk's type.
    EXPECT_EQ (kJuceChunkType, 0x6A756365u);

    auto saved = tovel::aax::createProcessorForAax();
    // setValueNotifyingHost takes a value from 0 to 1, so 0.25 is valid whatever the parameter's
    // own range is.
    for (auto* parameter : saved->getParameters())
        parameter->setValueNotifyingHost (0.25f);
    const auto chunk = tovel::aax::writeStateChunk (*saved);
    EXPECT_EQ (chunk.type, kJuceChunkType);
    juce::MemoryBlock state;
    // Asks for the state a second time, so the comparison also requires that saving twice without
    // a change gives the same bytes.
    saved->getStateInformation (state);
    EXPECT_EQ (chunk.data, state); // the chunk is exactly the processor's state block

    // Restored into a new instance, the state gives back the same chunk.
    auto restored = tovel::aax::createProcessorForAax();
    // The restored processor is compared by saving it again: equal bytes mean that what the state
    // holds survived the trip, without naming single parameters here.
    tovel::aax::readStateChunk (*restored, chunk);
    EXPECT_EQ (tovel::aax::writeStateChunk (*restored).data, chunk.data);
}
