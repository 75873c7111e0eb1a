#pragma once

// What the benchmarks and the instruction-count driver share: a processor set up as a host sets it
// up, and a block of noise.

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <memory>

namespace tovel_bench
{
struct Case
{
    const char* name;
    bool monoOutput;
    int stereoChoice; // 0 Separate, 1 Link
};

inline constexpr Case kCases[] = {
    { "stereo-separate", false, 0 },
    { "stereo-link", false, 1 },
    { "mono", true, 0 },
};

inline juce::AudioBuffer<float> noise (int channels, int n)
{
    juce::AudioBuffer<float> buffer (channels, n);
    juce::Random random (1234);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

inline void setStereo (MarrowfenTemplateAudioProcessor& processor, int choice)
{
    auto* stereo = processor.getValueTreeState().getParameter (marrowfen::kParameter_Stereo);
    stereo->setValueNotifyingHost (stereo->convertTo0to1 (static_cast<float> (choice)));
}

// A processor as a host sets it up: layout, default parameters but Stereo, prepared and reset.
inline std::unique_ptr<MarrowfenTemplateAudioProcessor> makeProcessor (const Case& c, double rate, int block)
{
    auto processor = std::make_unique<MarrowfenTemplateAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    const auto set = c.monoOutput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    setStereo (*processor, c.stereoChoice);

    processor->prepareToPlay (rate, block);
    processor->reset();
    return processor;
}

// The restart and resident-memory cases (RestartBench.cpp).
void registerRestartBenchmarks();
} // namespace tovel_bench
