#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "PreferenceManager.h"
#include "PresetManager.h"
#include "Repeater.h"
#include "Smoothers.h"

#include <atomic>
#include <cstdint>

class MarrowfenTemplateAudioProcessor : public juce::AudioProcessor
{
public:
    MarrowfenTemplateAudioProcessor();
    ~MarrowfenTemplateAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState& getValueTreeState();
    marrowfen::PresetManager& getPresetManager();
    marrowfen::PreferenceManager& getPreferenceManager();

    // Written only by the audio thread (sequentially consistent stores), read by the editor.
    std::atomic<int32_t> displayChannelCount { 0 };
    std::atomic<float> displaySliceLengthLeft { 0.5f };
    std::atomic<float> displaySliceLengthRight { 0.5f };

private:
    // Indices into `blocks`, the engines' output per channel. There are no dry or mixed copies:
    // the engines read the host's channels and the mix writes them.
    enum BlockIndex { wetL, wetR, numBlocks };

    void releaseBlocks();
    void processPiece (float* ch0, float* ch1, int ins, int outs, int n,
                       float size, float repeats, float probability, int32_t direction,
                       float envelope, int32_t stereo, int32_t mode, float mix);

    juce::AudioProcessorValueTreeState parameters;
    marrowfen::PresetManager presetManager;
    marrowfen::PreferenceManager preferenceManager;

    // The eight raw values in the host's order (Size, Repeats, Probability, Direction, Envelope,
    // Stereo, Mode, Mix), taken once at construction so that a block looks nothing up by name,
    // and each parameter's default as a raw value, which stands in for a value that is not a number.
    static constexpr int numParameters = 8;
    std::atomic<float>* rawValues[numParameters] {};
    float rawDefaults[numParameters] {};

    float* blocks[numBlocks];
    int32_t lastStereo;
    float* gainL;
    float* gainR;
    float* mixBuffer;
    int blockCapacity = 0; // samples per array, from the last prepareToPlay

    ValueSmoother mixSmoother;
    SignalSmoother gainSmootherL;
    SignalSmoother gainSmootherR;
    Repeater repeaterL;
    Repeater repeaterR;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarrowfenTemplateAudioProcessor)
};
