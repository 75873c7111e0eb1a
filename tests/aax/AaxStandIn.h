#pragma once

// A stand-in for the description side of an AAX host, written for Tovel's tests: the AAX SDK is
// not available here, so this layer plays its part when the plug-in describes itself. It
// records everything the plug-in hands over (effect, names, category, components with their
// fields and property maps) so that a test can read it back. Only the constants the plug-in's
// description relies on are given their AAX values; everything else is this layer's own.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace aaxstandin
{
using Result = int32_t;
constexpr Result kSuccess = 0;
constexpr Result kErrorNullObject = -20004;

constexpr uint32_t fourCC (const char (&code)[5])
{
    return (static_cast<uint32_t> (static_cast<unsigned char> (code[0])) << 24)
           | (static_cast<uint32_t> (static_cast<unsigned char> (code[1])) << 16)
           | (static_cast<uint32_t> (static_cast<unsigned char> (code[2])) << 8)
           | static_cast<uint32_t> (static_cast<unsigned char> (code[3]));
}

// Property numbers of a component's property map.
enum Property : int32_t
{
    manufacturerId = 11,
    productId = 12,
    plugInIdNative = 13,
    plugInIdAudioSuite = 14,
    inputStemFormat = 51,
    outputStemFormat = 52,
    canBypass = 60,
    multiMonoSupport = 304,
    observesTransportState = 309
};

constexpr uint32_t kCategoryDelay = 0x10;
// The chunk in which an AAX host keeps a JUCE plug-in's state.
constexpr uint32_t kJuceChunkType = fourCC ("juce");

//==============================================================================
// Stem formats: a number (the format's index in this layer's numbering, in the upper 16 bits)
// and the channel count (lower 16 bits), with the JUCE channel set each one stands for. Mono
// and stereo come first; a host that says nothing about a format is taken to support the first
// thirteen.
struct StemFormat
{
    uint32_t code;
    juce::AudioChannelSet channels;
};

constexpr uint32_t stemFormatCode (int index, int channelCount)
{
    return (static_cast<uint32_t> (index) << 16) | static_cast<uint32_t> (channelCount);
}
constexpr int stemFormatIndex (uint32_t code) { return static_cast<int> (code >> 16); }

const std::vector<StemFormat>& stemFormats(); // the 34 formats a description goes through
constexpr uint32_t kStemMono = stemFormatCode (0, 1);
constexpr uint32_t kStemStereo = stemFormatCode (1, 2);
constexpr int kLastFormatSupportedByDefault = 12;

//==============================================================================
class PropertyMap
{
public:
    void addProperty (int32_t id, int64_t value) { entries.emplace_back (id, value); }
    std::optional<int64_t> get (int32_t id) const;

    std::vector<std::pair<int32_t, int64_t>> entries; // in the order they were added
};

enum class FieldKind
{
    audioIn,
    audioOut,
    audioBufferLength,
    dataInPort,
    privateData,
    meters,
    sideChainIn,
    midiNode,
    auxOutputStem
};

struct Field
{
    FieldKind kind;
    int32_t id;
    int32_t size; // bytes, where the kind has a size; 0 otherwise
};

using ProcessCallback = void (*)();

class ComponentDescriptor
{
public:
    Result addAudioIn (int32_t id) { return add ({ FieldKind::audioIn, id, 0 }); }
    Result addAudioOut (int32_t id) { return add ({ FieldKind::audioOut, id, 0 }); }
    Result addAudioBufferLength (int32_t id) { return add ({ FieldKind::audioBufferLength, id, 0 }); }
    Result addDataInPort (int32_t id, int32_t size) { return add ({ FieldKind::dataInPort, id, size }); }
    Result addPrivateData (int32_t id, int32_t size) { return add ({ FieldKind::privateData, id, size }); }
    Result addMeters (int32_t id, int32_t count) { return add ({ FieldKind::meters, id, count }); }
    Result addSideChainIn (int32_t id) { return add ({ FieldKind::sideChainIn, id, 0 }); }
    Result addMidiNode (int32_t id) { return add ({ FieldKind::midiNode, id, 0 }); }
    Result addAuxOutputStem (int32_t id, uint32_t) { return add ({ FieldKind::auxOutputStem, id, 0 }); }

    PropertyMap* newPropertyMap();
    Result addProcessProcNative (ProcessCallback callback, PropertyMap* properties);

    std::vector<Field> fields;
    std::vector<std::unique_ptr<PropertyMap>> propertyMaps;
    ProcessCallback processCallback = nullptr;
    const PropertyMap* processProperties = nullptr; // the map the process callback came with

private:
    Result add (Field field)
    {
        fields.push_back (field);
        return kSuccess;
    }
};

enum class ProcPtrKind
{
    createEffectGui,
    createEffectParameters
};

class EffectDescriptor
{
public:
    Result addName (const char* name)
    {
        names.emplace_back (name);
        return kSuccess;
    }
    Result addCategory (uint32_t category)
    {
        categories.push_back (category);
        return kSuccess;
    }
    Result addProcPtr (void* function, ProcPtrKind kind)
    {
        procPtrs.emplace_back (kind, function);
        return kSuccess;
    }
    Result addResourceInfo (const char* file)
    {
        resources.emplace_back (file);
        return kSuccess;
    }
    Result addMeterDescription (uint32_t id, const char* name)
    {
        meters.emplace_back (id, name);
        return kSuccess;
    }
    ComponentDescriptor* newComponentDescriptor();
    Result addComponent (ComponentDescriptor* component);

    std::vector<std::string> names;
    std::vector<uint32_t> categories;
    std::vector<std::pair<ProcPtrKind, void*>> procPtrs;
    std::vector<std::string> resources;
    std::vector<std::pair<uint32_t, std::string>> meters;
    std::vector<const ComponentDescriptor*> components; // in the order they were added

private:
    std::vector<std::unique_ptr<ComponentDescriptor>> made;
};

//==============================================================================
// What a host says about its stem-format support: a level per format it names.
enum class SupportLevel
{
    unsupported,
    supported
};

class FeatureInfo
{
public:
    std::optional<SupportLevel> supportLevelFor (uint32_t stemFormat) const;

    std::map<uint32_t, SupportLevel> levels;
};

class DescriptionHost
{
public:
    // The stem-format feature information, or nothing when the host offers none. The caller
    // owns the result.
    std::unique_ptr<FeatureInfo> acquireStemFormatFeatureInfo() const;

    std::optional<FeatureInfo> stemFormatFeatureInfo;
};

class Collection
{
public:
    // The host's description services, or none.
    const DescriptionHost* descriptionHost() const { return host.has_value() ? &*host : nullptr; }
    // A new effect descriptor owned by the collection, or none when the host refuses one.
    EffectDescriptor* newDescriptor();

    Result addEffect (const char* effectId, EffectDescriptor* descriptor);
    Result setManufacturerName (const char* name)
    {
        manufacturerName = name;
        return kSuccess;
    }
    Result addPackageName (const char* name)
    {
        packageNames.emplace_back (name);
        return kSuccess;
    }
    Result setPackageVersion (uint32_t version)
    {
        packageVersion = version;
        return kSuccess;
    }

    // Set up by the test: the host side.
    std::optional<DescriptionHost> host;
    bool refusesDescriptors = false;

    // Read back by the test: what the plug-in registered.
    std::vector<std::pair<std::string, const EffectDescriptor*>> effects;
    std::optional<std::string> manufacturerName;
    std::vector<std::string> packageNames;
    std::optional<uint32_t> packageVersion;
    int descriptorsMade = 0;

private:
    std::vector<std::unique_ptr<EffectDescriptor>> made;
};

// A saved state as an AAX host keeps it.
struct Chunk
{
    uint32_t type = 0;
    juce::MemoryBlock data;
};
} // namespace aaxstandin
