/*
 * Builds the table of stem formats and keeps what a plug-in registers in memory, so that it can be
 * read back afterwards. Registration runs from the outside in: a collection makes an effect
 * descriptor, which makes component descriptors, which make property maps. Each maker owns what it
 * made and hands out a raw pointer, valid only as long as the maker lives. Making and registering
 * are separate steps: a descriptor appears in the public lists only once it is passed to the
 * matching add call.
 */
#include "AaxStandIn.h"

namespace aaxstandin
{
const std::vector<StemFormat>& stemFormats()
{
    using Set = juce::AudioChannelSet;
    // Built on the first call and kept until the program ends, so references to the table stay
    // valid.
    static const std::vector<StemFormat> formats = []
    {
        // The position in this array becomes the upper half of the code, so the order matters. 7.1
        // sits at index 12, the last one supported by default; an entry inserted before it would
        // shift the codes after it and push 7.1 past that limit.
        const Set sets[] = {
            Set::mono(), Set::stereo(), Set::createLCR(), Set::createLCRS(), Set::quadraphonic(),
            Set::create5point0(), Set::create5point1(), Set::create6point0(), Set::create6point1(),
            Set::create7point0SDDS(), Set::create7point1SDDS(), Set::create7point0(), Set::create7point1(),
            Set::create7point0point2(), Set::create7point1point2(), Set::create5point1point2(),
            Set::create5point1point4(), Set::create7point0point4(), Set::create7point1point4(),
            Set::create7point1point6(), Set::create9point1point6(),
            // Layouts without a JUCE factory function of their own, built from their channels.
            Set::channelSetWithChannels ({ Set::left, Set::right, Set::centre, Set::leftSurround, Set::rightSurround,
                                           Set::topFrontLeft, Set::topFrontRight }),
            Set::channelSetWithChannels ({ Set::left, Set::right, Set::centre, Set::leftSurround, Set::rightSurround,
                                           Set::topFrontLeft, Set::topFrontRight, Set::topRearLeft, Set::topRearRight }),
            Set::channelSetWithChannels ({ Set::left, Set::right, Set::centre, Set::leftSurroundSide, Set::rightSurroundSide,
                                           Set::leftSurroundRear, Set::rightSurroundRear, Set::topFrontLeft, Set::topFrontRight,
                                           Set::topRearLeft, Set::topRearRight, Set::topSideLeft, Set::topSideRight }),
            Set::channelSetWithChannels ({ Set::left, Set::right, Set::centre, Set::leftSurroundSide, Set::rightSurroundSide,
                                           Set::leftSurroundRear, Set::rightSurroundRear, Set::wideLeft, Set::wideRight,
                                           Set::topFrontLeft, Set::topFrontRight, Set::topRearLeft, Set::topRearRight }),
            Set::channelSetWithChannels ({ Set::left, Set::right, Set::centre, Set::LFE, Set::leftSurroundSide, Set::rightSurroundSide,
                                           Set::leftSurroundRear, Set::rightSurroundRear, Set::wideLeft, Set::wideRight,
                                           Set::topFrontLeft, Set::topFrontRight, Set::topRearLeft, Set::topRearRight }),
            Set::channelSetWithChannels ({ Set::left, Set::right, Set::centre, Set::leftSurroundSide, Set::rightSurroundSide,
                                           Set::leftSurroundRear, Set::rightSurroundRear, Set::wideLeft, Set::wideRight,
                                           Set::topFrontLeft, Set::topFrontRight, Set::topRearLeft, Set::topRearRight,
                                           Set::topSideLeft, Set::topSideRight }),
            Set::ambisonic (1), Set::ambisonic (2), Set::ambisonic (3), Set::ambisonic (4),
            Set::ambisonic (5), Set::ambisonic (6), Set::ambisonic (7),
        };
        std::vector<StemFormat> result;
        int index = 0;
        for (const auto& set : sets)
        {
            // LCRS (index 3) and quadraphonic (index 4) both have four channels, yet get the
            // distinct codes 0x00030004 and 0x00040004.
            result.push_back ({ stemFormatCode (index, set.size()), set });
            ++index;
        }
        return result;
    }();
    return formats;
}

std::optional<int64_t> PropertyMap::get (int32_t id) const
{
    // Entries are appended without a check for duplicates, so the first value added under an id is
    // the one found.
    for (const auto& [key, value] : entries)
        if (key == id)
            return value;
    // An empty result keeps a missing property apart from one stored as 0.
    return std::nullopt;
}

PropertyMap* ComponentDescriptor::newPropertyMap()
{
    // Held by pointer, so that growth of the vector does not move maps already handed out.
    propertyMaps.push_back (std::make_unique<PropertyMap>());
    return propertyMaps.back().get();
}

Result ComponentDescriptor::addProcessProcNative (ProcessCallback callback, PropertyMap* properties)
{
    // A refused call leaves an earlier callback and its properties in place; an accepted one
    // replaces both.
    if (callback == nullptr)
        return kErrorNullObject;
    processCallback = callback;
    // Not owned here, and null is accepted: the map must outlive any reading through this pointer.
    processProperties = properties;
    return kSuccess;
}

ComponentDescriptor* EffectDescriptor::newComponentDescriptor()
{
    made.push_back (std::make_unique<ComponentDescriptor>());
    return made.back().get();
}

Result EffectDescriptor::addComponent (ComponentDescriptor* component)
{
    if (component == nullptr)
        return kErrorNullObject;
    // Adding the same component twice lists it twice.
    components.push_back (component);
    return kSuccess;
}

std::optional<SupportLevel> FeatureInfo::supportLevelFor (uint32_t stemFormat) const
{
    const auto found = levels.find (stemFormat);
    // A format the host does not name gives an empty result, distinct from an explicit
    // unsupported.
    if (found == levels.end())
        return std::nullopt;
    return found->second;
}

std::unique_ptr<FeatureInfo> DescriptionHost::acquireStemFormatFeatureInfo() const
{
    if (! stemFormatFeatureInfo.has_value())
        return nullptr;
    // A copy, so changes to it do not reach the host's own levels.
    return std::make_unique<FeatureInfo> (*stemFormatFeatureInfo);
}

EffectDescriptor* Collection::newDescriptor()
{
    if (refusesDescriptors)
        return nullptr;
    // Counts only descriptors granted, registered or not; a refusal leaves it unchanged.
    ++descriptorsMade;
    made.push_back (std::make_unique<EffectDescriptor>());
    return made.back().get();
}

Result Collection::addEffect (const char* effectId, EffectDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return kErrorNullObject;
    // The id is copied into a string and must not be null; repeated ids are kept as separate
    // entries.
    effects.emplace_back (effectId, descriptor);
    return kSuccess;
}
} // namespace aaxstandin
