#pragma once

// What the end-to-end fuzz targets share: one JUCE start-up for the whole run, fresh plug-in
// instances for every input, and the checks that turn a wrong result into a crash libFuzzer
// reports.

#include "PluginProcessor.h"
#include "ProductConstants.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace tovelfuzz
{
inline void fail (const char* what)
{
    std::fprintf (stderr, "tovel fuzz check failed: %s\n", what);
    std::abort();
}

struct Instance
{
    Instance()
    {
        // A wrong-kind preset would open a message box; here it only counts.
        processor.getPresetManager().setAlertPresenter ([this] (const juce::MessageBoxOptions&) { ++alerts; });
        processor.prepareToPlay (48000.0, 64);
    }

    // One block of audio through the restored settings: whatever the bytes held, the audio
    // path must stay within its buffers and give finite samples.
    void render()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, std::sin ((float) i * 0.3f + (float) ch));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    fail ("output sample is not finite");
    }

    MarrowfenTemplateAudioProcessor processor;
    int alerts = 0;
};

// The instances live for the whole run (as does JUCE: libFuzzer exits without notice), and every
// input starts from what a fresh instance holds: the fresh parameter tree, the default preset path
// and the same random seed. So no setting an input leaves behind reaches the next, and an input
// libFuzzer saves reproduces its failure when it runs alone. (Only the engines' recorded audio
// stays: clearing 30 seconds of it would cost far more than the input itself.)
struct World
{
    juce::ScopedJuceInitialiser_GUI juce;
    Instance first, second;
    const juce::ValueTree freshTree = first.processor.getValueTreeState().copyState();

    void startInput()
    {
        for (auto* instance : { &first, &second })
        {
            instance->processor.getValueTreeState().replaceState (freshTree.createCopy());
            instance->processor.getPresetManager().setPresetPath (marrowfen::kDefaultPresetPath);
            instance->alerts = 0;
        }
        std::srand (1);
    }
};

inline World& world()
{
    static auto* w = new World();
    w->startInput();
    return *w;
}

// Every parameter must be a number inside its range, and both instances must hold the same
// settings, to the last bit.
inline void checkSameSettings (MarrowfenTemplateAudioProcessor& from, MarrowfenTemplateAudioProcessor& to)
{
    auto& a = from.getValueTreeState();
    auto& b = to.getValueTreeState();
    for (auto* p : from.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const auto& id = ranged->getParameterID();
        const float va = a.getRawParameterValue (id)->load();
        const float vb = b.getRawParameterValue (id)->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (va) || va < range.start || va > range.end)
            fail ("parameter outside its range");
        if (std::memcmp (&va, &vb, sizeof va) != 0)
            fail ("the copy holds other parameter values");
    }

    if (from.getPresetManager().getPresetPath() != to.getPresetManager().getPresetPath())
        fail ("the copy holds another preset path");
}

// A saved state restored into another instance must give the same settings (what a host does
// when it copies a plug-in or reopens a project), and that instance must save the very same
// block: whatever was accepted is written back in a form that is accepted again.
inline void checkSavedStateRoundTrips (MarrowfenTemplateAudioProcessor& from, MarrowfenTemplateAudioProcessor& to)
{
    juce::MemoryBlock saved, savedAgain;
    from.getStateInformation (saved);
    to.setStateInformation (saved.getData(), (int) saved.getSize());
    checkSameSettings (from, to);
    to.getStateInformation (savedAgain);
    if (savedAgain != saved)
        fail ("the copy saves another block");
}
} // namespace tovelfuzz
