// libFuzzer target: any bytes a preset file may hold, loaded as the preset bar loads one.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& w = tovelfuzz::world();
    static const juce::File folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tovel-fuzz-" + juce::String::toHexString (juce::Random().nextInt64()));
        if (! f.createDirectory())
            tovelfuzz::fail ("cannot create the preset folder");
        return f;
    }();
    const auto preset = folder.getChildFile ("Fuzzed.mf");
    if (! preset.replaceWithData (data, size))
        tovelfuzz::fail ("cannot write the preset file");

    auto& presets = w.first.processor.getPresetManager();
    presets.loadPreset (preset);
    // Stepping reloads the same file, the only one in its folder (or the default preset).
    presets.loadNextPreset();
    w.first.render();

    // What was loaded must survive a save as a preset and a load elsewhere.
    const auto copy = folder.getChildFile ("Saved.mf.copy");
    presets.savePreset (copy);
    w.second.processor.getPresetManager().loadPreset (copy);
    tovelfuzz::checkSameSettings (w.first.processor, w.second.processor);
    tovelfuzz::checkSavedStateRoundTrips (w.first.processor, w.second.processor);
    return 0;
}
