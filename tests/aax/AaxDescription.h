#pragma once

#include "AaxStandIn.h"

#include <juce_audio_processors/juce_audio_processors.h>

// How the AAX module describes Tovel to a host, run against the stand-in host layer: the same
// steps as the AAX wrapper's description entry, with the plug-in's real creation function and
// the identity settings of the build (its JucePlugin_* settings).
namespace tovel::aax
{
// The description entry a host calls when it registers the module.
aaxstandin::Result getEffectDescriptions (aaxstandin::Collection& collection);

// The processor made for a description, or for an AAX instance: created with the AAX wrapper
// type, as the AAX wrapper makes it.
std::unique_ptr<juce::AudioProcessor> createProcessorForAax();

// The saved state in an AAX host: one chunk of type 'juce' holding the processor's state.
aaxstandin::Chunk writeStateChunk (juce::AudioProcessor& processor);
void readStateChunk (juce::AudioProcessor& processor, const aaxstandin::Chunk& chunk);

// The identity settings of the build, as the description uses them.
struct Identity
{
    std::string effectId;
    std::string manufacturer;
    std::string description;
    std::string name;
    uint32_t versionCode;
    uint32_t category;
    uint32_t manufacturerCode;
    uint32_t productCode;
    bool bypassAllowed;
    bool multiMonoAllowed;
    bool audioSuiteAllowed;
};
Identity buildIdentity();
} // namespace tovel::aax
