// Writes the default preset: a fresh instance's settings, saved by the plug-in's own preset
// manager, so the file is exactly what a user's save of the defaults would write.
// Usage: tovel_default_preset <file>   (missing folders are created; an existing file is kept)

#include "PluginProcessor.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[1]));
    if (file.exists())
        return 0;

    MarrowfenTemplateAudioProcessor processor;
    processor.getPresetManager().savePreset (file);
    if (! file.existsAsFile())
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
