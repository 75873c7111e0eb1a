// How long the entry points take to read hostile inputs of 1 MiB (the caps of presets and
// states; settings also at their own cap, 64 KiB): a preset load, a state restore, an editor's
// first read of the settings file. Prints one line per input, the best of a few runs.
//   ./build/bench/tovel_reader_times [runs [KiB]]   (KiB: the input size, 1024 unless given)

#include "PluginProcessor.h"

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The minimum is kept because other activity on the machine can only add time to a run. With zero
// runs the work is not called and the starting value 1.0e30 is returned.
double millisecondsFor (int runs, const std::function<void()>& work)
{
    double best = 1.0e30;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min (best, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Pairs each label with a text of at most `size` bytes. `head` must end in '>', because the
// attribute shapes cut that character off, add to the opening tag and close it again. `size` must
// exceed head, tail and the 16 spare bytes, since the subtraction is unsigned.
std::vector<std::pair<std::string, std::string>> shapes (size_t size, const std::string& head, const std::string& tail)
{
    // A long attribute adds four characters before its value and two after it, less the '>' cut
    // from head, so five of the 16 spare bytes are used and the text ends 11 bytes below `size`.
    const auto room = size - head.size() - tail.size() - 16;
    std::string nesting, elements, attributes;
    // These tags are never closed, so the depth grows with the size: a room of 1048518 bytes holds
    // 349504 of them.
    while (nesting.size() + 7 < room)
        nesting += "<a>";
    while (elements.size() + 4 < room)
        elements += "<a/>";
    // The counter gives every attribute its own name, since XML forbids repeating one within a
    // tag.
    for (int i = 0; attributes.size() + 24 < room; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    return {
        { "& in an attribute", head.substr (0, head.size() - 1) + " x=\"" + std::string (room, '&') + "\">" + tail },
        { "& as text", head + std::string (room, '&') + tail },
        { "& alone", std::string (size, '&') },
        { "< alone", std::string (size, '<') },
        { "nesting", head + nesting + tail },
        { "one long attribute", head.substr (0, head.size() - 1) + " x=\"" + std::string (room, 'x') + "\">" + tail },
        { "many elements", head + elements + tail },
        { "many attributes", head.substr (0, head.size() - 1) + attributes + ">" + tail },
    };
}
} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi (argv[1]) : 3;
    const size_t size = argc > 2 ? (size_t) std::atoi (argv[2]) << 10 : size_t { 1 } << 20;
    // Declared before the processor, so it is destroyed after it.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tovel-reader-times");
    folder.createDirectory();

    MarrowfenTemplateAudioProcessor processor;
    // Alerts handed to the presenter are dropped, so none opens a box during a timing.
    processor.getPresetManager().setAlertPresenter ([] (const juce::MessageBoxOptions&) {});

    for (const auto& [shape, text] : shapes (size, "<Marrowfen product=\"Tovel v2\">", "</Marrowfen>"))
    {
        const auto file = folder.getChildFile ("p.mf");
        file.replaceWithData (text.data(), text.size());
        std::printf ("preset   %4d KiB %-19s %10.2f ms\n", (int) (size >> 10), shape.c_str(),
                     millisecondsFor (runs, [&] { processor.getPresetManager().loadPreset (file); }));
    }
    // The nine bytes are the two integers and the closing zero around the text, so the largest
    // block is exactly `size`: 1048567 + 9 = 1048576.
    for (const auto& [shape, text] : shapes (size - 9, "<Marrowfen presetPath=\"/x.mf\">", "</Marrowfen>"))
    {
        juce::MemoryOutputStream block;
        block.writeInt (0x21324356);
        // The length leaves out the closing zero byte.
        block.writeInt ((int) text.size());
        block.write (text.data(), text.size());
        block.writeByte (0);
        std::printf ("state    %4d KiB %-19s %10.2f ms\n", (int) (size >> 10), shape.c_str(),
                     millisecondsFor (runs, [&] { processor.setStateInformation (block.getData(), (int) block.getDataSize()); }));
    }
    // With the default size this gives 64 and 1024 KiB; at 64 KiB or less both passes use the same
    // size.
    for (const size_t settingsSize : { std::min (size, size_t { 64 << 10 }), size })
        for (const auto& [shape, text] : shapes (settingsSize, "<PROPERTIES>", "</PROPERTIES>"))
        {
            const auto file = folder.getChildFile ("s.settings");
            file.replaceWithData (text.data(), text.size());
            // The manager is constructed inside the timed work, so each run starts with a new
            // object.
            std::printf ("settings %4d KiB %-19s %10.2f ms\n", (int) (settingsSize >> 10), shape.c_str(), millisecondsFor (runs, [&] {
                             marrowfen::PreferenceManager prefs (file, folder.getChildFile ("none"));
                             prefs.getPreference ("EditorScale", 1.0);
                         }));
        }
    folder.deleteRecursively();
    return 0;
}
