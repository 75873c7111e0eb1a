// Everything the plug-in reads from outside, as a host, a user or an attacker hands it over:
// accepted states and presets come back bit for bit and are saved again byte for byte, files
// written by the earlier build load to the values they had, and hostile inputs of every shape,
// through the real entry points, neither hang nor change what they must not.

#include "StateTestSupport.h"

#include "Reader.h"

#include <cstring>
#include <random>

#if ! JUCE_WINDOWS
 #include <cstdio>
 #include <sys/stat.h>
#endif

using namespace marrowfen;
using namespace marrowfen::test;

namespace
{
// A block in the host format around any bytes: magic, their length, the bytes, a zero byte.
juce::MemoryBlock blockAround (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::string stateWith (const std::string& parameters, const std::string& path = "/x/State.mf")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Marrowfen presetPath=\"" + path + "\"><Parameters>" + parameters
           + "</Parameters></Marrowfen>";
}

std::string presetWith (const std::string& parameters, const std::string& rootAttributes = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Marrowfen product=\"Tovel v2\"" + rootAttributes + "><Parameters>"
           + parameters + "</Parameters></Marrowfen>\n";
}

std::string param (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// The eight values as their bits: equal means equal to the last bit (and NaN would show).
std::vector<uint32_t> bitsOf (MarrowfenTemplateAudioProcessor& p)
{
    std::vector<uint32_t> bits;
    for (const auto v : allValues (p))
    {
        uint32_t b;
        std::memcpy (&b, &v, sizeof b);
        bits.push_back (b);
    }
    return bits;
}

void restore (MarrowfenTemplateAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// The values the parameter tree holds, which is what the next save would start from.
std::vector<float> treeValues (MarrowfenTemplateAudioProcessor& p)
{
    std::vector<float> values;
    for (const auto& id : allParameterIds())
        values.push_back ((float) (double) p.getValueTreeState().state.getChildWithProperty ("id", id).getProperty ("value"));
    return values;
}

// An accepted block, restored into an instance that did something before, then saved, restored
// into a fresh instance and saved again: the same bits and the same bytes, whatever came before.
void expectReadBackExactly (const juce::MemoryBlock& block)
{
    MarrowfenTemplateAudioProcessor first;
    setAsHost (first, nonDefaultValues());
    restore (first, block);
    EXPECT_EQ (treeValues (first), allValues (first));
    const auto saved = stateOf (first);

    MarrowfenTemplateAudioProcessor second;
    restore (second, saved);
    EXPECT_EQ (bitsOf (second), bitsOf (first));
    EXPECT_EQ (stateOf (second), saved);

    MarrowfenTemplateAudioProcessor withoutHistory;
    restore (withoutHistory, block);
    EXPECT_EQ (bitsOf (withoutHistory), bitsOf (first));
    EXPECT_EQ (stateOf (withoutHistory), saved);
}
} // namespace

TEST (ReadBack, AcceptedStatesComeBackBitForBitAndAreSavedByteForByte)
{
    const std::pair<const char*, std::string> cases[] = {
        { "near float rounding midpoints", param ("Size", "153.6825637817383") + param ("Envelope", "21.027770996093751")
                                               + param ("Mix", "33.333333333333336") + param ("Probability", "0.1") },
        { "outside the ranges", param ("Size", "9999") + param ("Mix", "-3") + param ("Probability", "1e300")
                                    + param ("Envelope", "-1e9999999999") + param ("Repeats", "51") },
        { "values the parameters snap", param ("Direction", "0.01") + param ("Mode", "2") + param ("Stereo", "0.6")
                                            + param ("Repeats", "7.4") + param ("Direction", "2") },
        { "a partial state", param ("Size", "200.5") },
        { "no numbers", param ("Size", "nan") + param ("Mix", "abc") + param ("Envelope", "inf") },
        { "many digits", param ("Probability", "12.3456789012345678901234567890123456789") },
        { "blanks and signs", param ("Size", " +480") + param ("Mix", "\t-0") },
    };
    for (const auto& [name, parameters] : cases)
    {
        SCOPED_TRACE (name);
        expectReadBackExactly (blockAround (stateWith (parameters)));
    }
}

// Values anywhere in (and a little beyond) each range, with every number of digits.
TEST (ReadBack, RandomValuesComeBackBitForBit)
{
    std::mt19937 random (20261230);
    MarrowfenTemplateAudioProcessor first, second;
    for (int round = 0; round < 300; ++round)
    {
        std::string parameters;
        for (const auto& id : allParameterIds())
        {
            const auto& range = parameter (first, id).getNormalisableRange();
            const auto span = (double) (range.end - range.start);
            const auto value = std::uniform_real_distribution<double> ((double) range.start - 0.1 * span, (double) range.end + 0.1 * span) (random);
            char text[64];
            std::snprintf (text, sizeof text, "%.*g", 1 + round % 17, value);
            parameters += param (id.toStdString(), text);
        }
        SCOPED_TRACE (parameters);
        restore (first, blockAround (stateWith (parameters)));
        const auto saved = stateOf (first);
        restore (second, saved);
        ASSERT_EQ (bitsOf (second), bitsOf (first));
        ASSERT_EQ (stateOf (second), saved);
    }
}

// The same for presets: a preset loaded, saved, loaded elsewhere and saved again is the same file.
TEST (ReadBack, APresetSavedAfterALoadIsTheSameFileAgain)
{
    const TempFolder temp;
    const auto source = temp.folder.getChildFile ("Source.mf");
    ASSERT_TRUE (writeText (source, presetWith (param ("Size", "153.6825637817383") + param ("Mode", "2") + param ("Direction", "0.7")
                                                + param ("Envelope", "1e9999999999"))));
    MarrowfenTemplateAudioProcessor first, second;
    setAsHost (first, nonDefaultValues());
    first.getPresetManager().loadPreset (source);
    const auto once = temp.folder.getChildFile ("Once.mf"), twice = temp.folder.getChildFile ("Twice.mf");
    first.getPresetManager().savePreset (once);
    second.getPresetManager().loadPreset (once);
    second.getPresetManager().savePreset (twice);
    EXPECT_EQ (bitsOf (second), bitsOf (first));
    EXPECT_EQ (once.loadFileAsString(), twice.loadFileAsString());
    EXPECT_EQ (value (first, kParameter_Mode), 1.0f);
    EXPECT_EQ (value (first, kParameter_Direction), 1.0f);
    EXPECT_EQ (value (first, kParameter_Envelope), 5.0f);
}

// A host's automation point (or a controller call) that is no number never reaches a saved
// state or preset: the parameter's default is written, and what is saved reads back.
TEST (ReadBack, AValueThatIsNoNumberIsSavedAsTheDefault)
{
    const TempFolder temp;
    MarrowfenTemplateAudioProcessor first;
    setAsHost (first, nonDefaultValues());
    for (const auto& id : { kParameter_Size, kParameter_Mode, kParameter_Mix })
        parameter (first, id).setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    const auto saved = stateOf (first);
    EXPECT_FALSE (saved.toString().containsIgnoreCase ("nan"));
    const auto preset = temp.folder.getChildFile ("P.mf");
    first.getPresetManager().savePreset (preset);
    EXPECT_FALSE (preset.loadFileAsString().containsIgnoreCase ("nan"));

    // Size and Mix hold no number (a choice takes it as its first entry) and come back as
    // their defaults; the rest as they were.
    auto expected = allValues (first);
    expected[0] = defaultValues()[0];
    expected[7] = defaultValues()[7];
    MarrowfenTemplateAudioProcessor restored, loaded;
    restore (restored, saved);
    EXPECT_EQ (allValues (restored), expected);
    EXPECT_EQ (stateOf (restored), saved);
    loaded.getPresetManager().loadPreset (preset);
    EXPECT_EQ (allValues (loaded), expected);
}

// Files written by the build before this reader (tests/data), and the state a host kept of the
// module under its earlier file name: each loads to the values that build read from it, and a
// state saved again is the same block.
TEST (EarlierFiles, LoadToTheValuesTheyHadWhenWritten)
{
    const TempHome home;
    const juce::File data (TOVEL_SOURCE_DIR "/tests/data");
    const std::vector<float> written { 127.554192f, 37.0f, 33.2999992f, 1.0f, 23.0886993f, 1.0f, 0.0f, 61.8033905f };

    juce::MemoryBlock state;
    ASSERT_TRUE (data.getChildFile ("state-written-by-2.0.3.bin").loadFileAsData (state));
    MarrowfenTemplateAudioProcessor restored;
    restore (restored, state);
    EXPECT_EQ (allValues (restored), written);
    EXPECT_EQ (restored.getPresetManager().getPresetPath(),
               juce::String (juce::CharPointer_UTF8 ("/home/user/Presets/User/R\xc3\x83\xc2\xa9gl\xc3\x83\xc2\xa9 & <x>.mf")));
    EXPECT_EQ (stateOf (restored), state);

    MarrowfenTemplateAudioProcessor loaded;
    loaded.getPresetManager().loadPreset (data.getChildFile ("preset-written-by-2.0.3.mf"));
    EXPECT_EQ (allValues (loaded), written);

    // The host's own record of the module holds the component state as the framework's wrapper
    // wrote it: the plug-in's block, then the wrapper's private data.
    juce::MemoryBlock hostRecord, earlier;
    ASSERT_TRUE (data.getChildFile ("host-state-of-the-earlier-module-file.bin").loadFileAsData (hostRecord));
    const auto record = juce::AudioProcessor::getXmlFromBinary (hostRecord.getData(), (int) hostRecord.getSize());
    ASSERT_NE (record, nullptr);
    ASSERT_TRUE (earlier.fromBase64Encoding (record->getChildElementAllSubText ("IComponent", {})));
    MarrowfenTemplateAudioProcessor fromEarlier;
    restore (fromEarlier, earlier);
    EXPECT_EQ (allValues (fromEarlier), (std::vector<float> { 300.0f, 20.0f, 50.0f, 1.0f, 9.99999905f, 1.0f, 0.0f, 75.0f }));

    const auto settings = home.settingsFile();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (data.getChildFile ("settings-written-by-2.0.3.settings").copyFileTo (settings));
    {
        PreferenceManager prefs;
        EXPECT_EQ (prefs.getPreference ("EditorScale", 1.0), (double) 1.4f);
        prefs.setPreference ("EditorScale", (double) 1.2f);
    }
    // What the plug-in writes now, the earlier build wrote too, in the same form.
    EXPECT_EQ (settings.loadFileAsString(), data.getChildFile ("settings-written-by-2.0.3.settings").loadFileAsString()
                                                .replace ("1.399999976158142", "1.2000000476837158"));
}

namespace
{
enum class Kind
{
    preset,
    state,
    settings
};

const char* nameOf (Kind kind)
{
    return kind == Kind::preset ? "preset" : kind == Kind::state ? "state" : "settings";
}

// The document of each kind around a body, with a marker value inside (Size 400 for presets and
// states, EditorScale 1.6 for settings) that shows whether it was read.
std::string documentAround (Kind kind, const std::string& insideRoot, const std::string& rootAttributes = {})
{
    switch (kind)
    {
        case Kind::preset: return "<Marrowfen product=\"Tovel v2\"" + rootAttributes + "><Parameters>" + param ("Size", "400") + "</Parameters>" + insideRoot + "</Marrowfen>";
        case Kind::state: return "<Marrowfen presetPath=\"/x/Hostile.mf\"" + rootAttributes + "><Parameters>" + param ("Size", "400") + "</Parameters>" + insideRoot + "</Marrowfen>";
        case Kind::settings: return "<PROPERTIES" + rootAttributes + "><VALUE name=\"EditorScale\" val=\"1.6\"/>" + insideRoot + "</PROPERTIES>";
    }
    return {};
}

size_t capOf (Kind kind)
{
    return kind == Kind::settings ? kMaxSettingsBytes : kMaxPresetBytes;
}

struct Hostile
{
    std::string name;
    Kind kind;
    std::string bytes;
    bool read; // the marker value is taken
};

// Inputs of each shape, as large as each kind's cap allows, and one beyond it.
std::vector<Hostile> hostileInputs()
{
    std::vector<Hostile> cases;
    for (const auto kind : { Kind::preset, Kind::state, Kind::settings })
    {
        const auto room = capOf (kind) - 200;
        const auto nesting = room / 7;
        std::string open, close;
        for (size_t i = 0; i < nesting; ++i)
        {
            open += "<a>";
            close += "</a>";
        }
        const auto hugeExponent = kind == Kind::settings
                                      ? "<PROPERTIES><VALUE name=\"EditorScale\" val=\"1e9999999999\"/></PROPERTIES>"
                                      : documentAround (kind, {}).replace (documentAround (kind, {}).find ("400"), 3, "1e9999999999");
        const std::vector<std::pair<std::string, std::pair<std::string, bool>>> shapes {
            { "ampersands in an attribute", { documentAround (kind, {}, " note=\"" + std::string (room, '&') + "\""), true } },
            { "ampersands as text", { documentAround (kind, std::string (room, '&')), true } },
            { "ampersands alone", { std::string (room, '&'), false } },
            { "less-than signs", { std::string (room, '<'), false } },
            { "less-than signs inside", { documentAround (kind, std::string (room, '<')), false } },
            { "deep nesting, closed", { documentAround (kind, open + close), true } },
            { "deep nesting, never closed", { documentAround (kind, open), false } },
            { "one long attribute", { documentAround (kind, {}, " x=\"" + std::string (room, 'x') + "\""), true } },
            { "hexadecimal references cut off", { documentAround (kind, {}, " x=\"" + std::string (room / 4, 'x')) + "&#x4", false } },
            { "over the cap", { documentAround (kind, "<!--" + std::string (capOf (kind), 'x') + "-->"), false } },
            // Read, but as no number: the default (Size 150, the caller's scale).
            { "a huge exponent", { hugeExponent, kind != Kind::settings } },
        };
        for (const auto& [shape, content] : shapes)
            cases.push_back ({ std::string (nameOf (kind)) + ": " + shape, kind, content.first, content.second });
    }

    // The settings loader of the framework crashed on the first and read past its text on the second.
    cases.push_back ({ "settings: VALUE holding elements with text", Kind::settings,
                       "<PROPERTIES><VALUE name=\"EditorScale\" val=\"1.6\"><a>text<b>more</b>tail</a>x</VALUE></PROPERTIES>", true });
    {
        // UTF-16 just over 8 KB, with a character reference across the 8 KB mark.
        const auto head = juce::String ("<PROPERTIES><VALUE name=\"Other\" val=\"");
        const auto fill = juce::String::repeatedString ("y", (8192 / 2) - 1 - head.length() - 2);
        const auto text = head + fill + "&#x41;\"/><VALUE name=\"EditorScale\" val=\"1.6\"/></PROPERTIES>";
        const auto utf = utf16 (text, false);
        cases.push_back ({ "settings: UTF-16 with a reference across the first 8 KB", Kind::settings,
                           std::string (static_cast<const char*> (utf.getData()), utf.getSize()), true });
    }
    return cases;
}

// What a person or host would see after the input went in through its entry point: for presets,
// loading it and stepping onto it from a good neighbour; for states, a restore; for settings,
// the editor's read of its scale.
struct Outcome
{
    bool read = false;
    bool steppedOver = false; // presets: next from A lands on C when B does not load, on B when it does
    float size = 0.0f;        // presets and states: Size afterwards
};

Outcome feed (const Hostile& c)
{
    Outcome outcome;
    switch (c.kind)
    {
        case Kind::preset:
        {
            const TempFolder temp;
            writeText (temp.folder.getChildFile ("A.mf"), presetWith (param ("Size", "310")));
            writeText (temp.folder.getChildFile ("C.mf"), presetWith (param ("Size", "330")));
            const auto b = temp.folder.getChildFile ("B.mf");
            b.replaceWithData (c.bytes.data(), c.bytes.size());
            MarrowfenTemplateAudioProcessor p;
            AlertRecorder alerts (p.getPresetManager());
            p.getPresetManager().loadPreset (b);
            outcome.read = p.getPresetManager().getPresetPath() == b.getFullPathName();
            outcome.size = value (p, kParameter_Size);
            p.getPresetManager().loadPreset (temp.folder.getChildFile ("A.mf"));
            p.getPresetManager().loadNextPreset();
            outcome.steppedOver = p.getPresetManager().getPresetName() == (outcome.read ? "B" : "C");
            p.getPresetManager().loadPreviousPreset();
            outcome.steppedOver = outcome.steppedOver && p.getPresetManager().getPresetName() == "A";
            break;
        }
        case Kind::state:
        {
            MarrowfenTemplateAudioProcessor p;
            restore (p, blockAround (c.bytes));
            outcome.read = p.getPresetManager().getPresetPath() == "/x/Hostile.mf";
            outcome.size = value (p, kParameter_Size);
            if (outcome.read)
            {
                const auto saved = stateOf (p);
                MarrowfenTemplateAudioProcessor again;
                restore (again, saved);
                outcome.read = bitsOf (again) == bitsOf (p) && stateOf (again) == saved;
            }
            break;
        }
        case Kind::settings:
        {
            const TempFolder temp;
            const auto file = temp.folder.getChildFile ("Tovel v2.settings");
            file.replaceWithData (c.bytes.data(), c.bytes.size());
            PreferenceManager prefs (file, temp.folder.getChildFile ("none.settings"));
            outcome.read = prefs.getPreference ("EditorScale", 1.0) == 1.6;
            break;
        }
    }
    return outcome;
}
} // namespace

// Each input on a worker with a deadline, which only a hang would miss.
TEST (HostileInputs, NeitherHangNorReadWhatTheyMustNot)
{
    const TempHome home;
    for (const auto& c : hostileInputs())
    {
        SCOPED_TRACE (c.name);
        auto input = std::make_shared<Hostile> (c);
        auto outcome = std::make_shared<Outcome>();
        ASSERT_TRUE (finishesWithin (std::chrono::seconds (60), [input, outcome] { *outcome = feed (*input); }));
        EXPECT_EQ (outcome->read, c.read);
        if (c.kind == Kind::preset)
        {
            EXPECT_TRUE (outcome->steppedOver);
        }
        if (c.kind != Kind::settings && c.read)
        {
            EXPECT_EQ (outcome->size, c.name.find ("exponent") != std::string::npos ? 150.0f : heldValue (kParameter_Size, 400.0f));
        }
    }
}

#if ! JUCE_WINDOWS
// The settings file swapped between a regular file and a FIFO while editors open: every open
// returns, with the stored scale or the default.
TEST (HostileInputs, ASettingsFileSwappedForAFifoNeverBlocks)
{
    struct Files
    {
        TempFolder temp;
        juce::File settings = temp.folder.getChildFile ("Tovel v2.settings");
        juce::File regular = temp.folder.getChildFile ("regular"), fifo = temp.folder.getChildFile ("fifo");
        std::atomic<bool> stop { false };
    };
    auto files = std::make_shared<Files>();
    ASSERT_TRUE (writeText (files->regular, "<PROPERTIES><VALUE name=\"EditorScale\" val=\"1.6\"/></PROPERTIES>"));
    ASSERT_EQ (mkfifo (files->fifo.getFullPathName().toRawUTF8(), 0600), 0);

    std::thread swapper ([files] {
        const auto path = files->settings.getFullPathName().toStdString();
        while (! files->stop)
            for (const auto* spare : { &files->regular, &files->fifo })
            {
                std::rename (spare->getFullPathName().toRawUTF8(), path.c_str());
                std::rename (path.c_str(), spare->getFullPathName().toRawUTF8());
            }
    });
    auto seen = std::make_shared<std::vector<double>>();
    const bool finished = finishesWithin (std::chrono::seconds (60), [files, seen] {
        for (int open = 0; open < 2000; ++open)
        {
            PreferenceManager prefs (files->settings, files->temp.folder.getChildFile ("none"));
            seen->push_back (prefs.getPreference ("EditorScale", 1.0));
        }
    });
    files->stop = true;
    swapper.join();
    ASSERT_TRUE (finished);
    for (const auto scale : *seen)
        ASSERT_TRUE (scale == 1.6 || scale == 1.0) << scale;
}
#endif

// The number reader: the leading number in the C locale, never undefined for any exponent.
TEST (Numbers, LeadingNumbersWhateverTheirSize)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        { "1.5", 1.5 }, { " 2", 2.0 }, { "+3", 3.0 }, { "-4.25e1", -42.5 }, { "5x", 5.0 }, { ".5", 0.5 },
        { "1e9999999999", std::numeric_limits<double>::infinity() }, { "-1e99999", -std::numeric_limits<double>::infinity() },
        { "1e-9999999999", 0.0 },
        { "", std::nullopt }, { "abc", std::nullopt }, { "+-1", std::nullopt }, { "0x10", 0.0 },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (readLeadingNumber (text), expected) << text;
    // Out of range by their digits rather than their exponent.
    EXPECT_EQ (readLeadingNumber ("0." + juce::String::repeatedString ("0", 400) + "1e5"), 0.0);
    EXPECT_EQ (readLeadingNumber ("1" + juce::String::repeatedString ("0", 400) + "e-5"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (*readLeadingNumber ("nan")));
}
