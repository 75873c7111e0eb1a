// Writes the fuzzers' seed corpus: valid state blocks and preset files as the plug-in itself
// writes them (also in the other encodings a preset file may have), plus near misses, so that
// fuzzing starts from the formats' real shapes; the parser's corpus holds all of their XML.
// Usage: tovel_fuzz_seeds <state folder> <preset folder> <settings folder> <parser folder> <samples folder>
// (the samples folder holds files written by earlier builds, tests/data).

#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "PreferenceManager.h"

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
    if (argc != 6)
    {
        std::fprintf (stderr, "usage: %s <state folder> <preset folder> <settings folder> <parser folder> <samples folder>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File stateDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File presetDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::File settingsDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
    const juce::File parserDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]));
    const juce::File samplesDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[5]));
    stateDir.createDirectory();
    presetDir.createDirectory();
    settingsDir.createDirectory();
    parserDir.createDirectory();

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

    // A preset in every encoding a file may have: UTF-8 with its byte order mark, UTF-16 in both
    // byte orders with theirs.
    const auto presetText = presetDir.getChildFile ("edited.mf").loadFileAsString();
    auto utf16 = [] (const juce::String& text, bool bigEndian) {
        juce::MemoryOutputStream out;
        out.writeByte ((char) (bigEndian ? 0xfe : 0xff));
        out.writeByte ((char) (bigEndian ? 0xff : 0xfe));
        for (auto c : text.replace ("UTF-8", "UTF-16"))
            bigEndian ? out.writeShortBigEndian ((short) c) : out.writeShort ((short) c);
        return out.getMemoryBlock();
    };
    juce::MemoryOutputStream withMark;
    withMark.write ("\xef\xbb\xbf", 3);
    withMark << presetText;
    const juce::MemoryBlock encoded[] = { withMark.getMemoryBlock(), utf16 (presetText, false), utf16 (presetText, true) };
    const char* encodedNames[] = { "utf8-bom.mf", "utf16le.mf", "utf16be.mf" };
    for (int i = 0; i < 3; ++i)
        written += presetDir.getChildFile (encodedNames[i]).replaceWithData (encoded[i].getData(), encoded[i].getSize());

    // A state whose XML carries character references and the other shapes the parser knows.
    const juce::String refs ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Marrowfen presetPath=\"/home/&#233;l&#xE8;ve/&#x1F3B5; &amp; &lt;x&gt;.mf\">"
                             "<!-- a comment <?x?> --><?pi data?><Parameters><PARAM id=\"S&#x69;ze\" value=\"&#52;00.0\"/>"
                             "<![CDATA[<?x?>]]><PARAM id=\"Mix\" value=\"12.5\"/></Parameters></Marrowfen>");
    {
        // The text as it stands, not as the framework would write it again.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) refs.getNumBytesAsUTF8());
        out << refs;
        out.writeByte (0);
        written += stateDir.getChildFile ("references.state").replaceWithData (out.getData(), out.getDataSize());
    }

    // Files written by earlier builds, as they are.
    written += samplesDir.getChildFile ("state-written-by-2.0.3.bin").copyFileTo (stateDir.getChildFile ("earlier.state"));
    written += samplesDir.getChildFile ("preset-written-by-2.0.3.mf").copyFileTo (presetDir.getChildFile ("earlier.mf"));
    written += samplesDir.getChildFile ("settings-written-by-2.0.3.settings").copyFileTo (settingsDir.getChildFile ("earlier.settings"));

    // Settings files: as the plug-in writes them (with a key of someone else's), and the shapes
    // the framework's loader also took.
    {
        const auto file = settingsDir.getChildFile ("written.settings");
        file.replaceWithText ("<PROPERTIES><VALUE name=\"Other\" val=\"a &amp; &lt;b&gt; &#233;\"/></PROPERTIES>");
        PreferenceManager prefs (file, settingsDir.getChildFile ("none"));
        prefs.setPreference ("EditorScale", (double) 1.2f);
        written += file.existsAsFile();
        settingsDir.getChildFile ("none").deleteFile();
    }
    written += settingsDir.getChildFile ("children.settings")
                   .replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"EditorScale\" val=\"1.6\"><a>text<b/></a></VALUE>"
                                     "<value name=\"x\" val=\"1e9999999999\"/></PROPERTIES>");
    written += settingsDir.getChildFile ("utf16.settings")
                   .replaceWithData (utf16 ("<PROPERTIES><VALUE name=\"EditorScale\" val=\"1.4\"/></PROPERTIES>", false).getData(),
                                     utf16 ("<PROPERTIES><VALUE name=\"EditorScale\" val=\"1.4\"/></PROPERTIES>", false).getSize());

    // The parser's corpus: every preset file and every state's XML text.
    for (const auto& f : presetDir.findChildFiles (juce::File::findFiles, false))
        written += f.copyFileTo (parserDir.getChildFile (f.getFileName()));
    for (const auto& f : stateDir.findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        if (block.getSize() > 8)
            written += parserDir.getChildFile (f.getFileNameWithoutExtension() + ".xml")
                           .replaceWithData (static_cast<const char*> (block.getData()) + 8, block.getSize() - 8);
    }

    for (const auto& f : settingsDir.findChildFiles (juce::File::findFiles, false))
        written += f.copyFileTo (parserDir.getChildFile (f.getFileName()));

    std::printf ("wrote %d seed files\n", written);
    return written == 17 + 4 + 17 + 4 ? 0 : 1; // state, preset and settings seeds, then the parser's
}
