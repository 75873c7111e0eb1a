// Writes the fuzzers' seed corpus: valid state blocks and preset files as the plug-in itself
// writes them, plus near misses, so that fuzzing starts from the formats' real shapes.
// Usage: tovel_fuzz_seeds <state folder> <preset folder>

#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <cstdio>

namespace
{
void setPlain (MarrowfenTemplateAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.getValueTreeState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <state folder> <preset folder>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File stateDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File presetDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    stateDir.createDirectory();
    presetDir.createDirectory();

    using namespace marrowfen;
    struct Setting { const char* name; std::vector<std::pair<juce::String, float>> values; juce::String path; };
    const Setting settings[] = {
        { "default", {}, {} },
        { "edited", { { kParameter_Size, 320.5f }, { kParameter_Repeats, 33.0f }, { kParameter_Probability, 12.5f },
                      { kParameter_Direction, 2.0f }, { kParameter_Envelope, 250.0f }, { kParameter_Stereo, 1.0f },
                      { kParameter_Mode, 0.0f }, { kParameter_Mix, 3.0f } }, "/home/user/Presets/User/Edited.mf" },
        { "extremes", { { kParameter_Size, 30.0f }, { kParameter_Repeats, 50.0f }, { kParameter_Probability, 0.0f },
                        { kParameter_Envelope, 300.0f }, { kParameter_Mix, 0.0f } }, "~/Odd \"name\" & <more>.mf" },
    };

    int written = 0;
    for (const auto& s : settings)
    {
        MarrowfenTemplateAudioProcessor p;
        for (const auto& [id, v] : s.values)
            setPlain (p, id, v);
        if (s.path.isNotEmpty())
            p.getPresetManager().setPresetPath (s.path);

        juce::MemoryBlock state;
        p.getStateInformation (state);
        written += stateDir.getChildFile (juce::String (s.name) + ".state").replaceWithData (state.getData(), state.getSize());

        const auto preset = presetDir.getChildFile (juce::String (s.name) + ".mf");
        p.getPresetManager().savePreset (preset);
        written += preset.existsAsFile();

        // The same state under a length that runs past the data, and without its closing zero.
        auto longer = state;
        longer.removeSection (longer.getSize() - 1, 1);
        written += stateDir.getChildFile (juce::String (s.name) + "-nozero.state").replaceWithData (longer.getData(), longer.getSize());
    }

    // A preset of the wrong kind and a state XML given as a preset.
    written += presetDir.getChildFile ("wrong-product.mf")
                   .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Marrowfen product=\"Other\" version=\"2.0.3\">\r\n"
                                     "  <Parameters>\r\n    <PARAM id=\"Size\" value=\"200.0\"/>\r\n  </Parameters>\r\n</Marrowfen>\r\n");
    written += presetDir.getChildFile ("state-as-preset.mf")
                   .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Marrowfen presetPath=\"/x/y.mf\"><Parameters>"
                                     "<PARAM id=\"Mix\" value=\"10.0\"/></Parameters></Marrowfen>");

    std::printf ("wrote %d seed files\n", written);
    return written == 11 ? 0 : 1;
}
