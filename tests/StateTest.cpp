// The state a host stores in its project: the block's bytes, a faithful restore, and refusal of
// every block that is not ours, whatever its bytes.

#include "StateTestSupport.h"

#include <atomic>
#include <cstring>
#include <optional>

using namespace marrowfen;
using namespace marrowfen::test;

namespace
{
// Hand-builds state blocks, gives them to a processor the way a host does, and checks which
// values, preset path and change messages result. A text from stateText is wrapped by blockAround
// into the binary layout, StateFixture restores it, and the tests compare the outcome with
// heldStateValues or with a snapshot taken beforehand. Two tables drive the bulk of this:
// rejectedBlocks, which must leave the processor untouched, and acceptedBlocks, which say
// separately whether parameters and path are replaced. Tests that look for unchanged or reset
// settings call makeDistinct first, since a fresh instance already holds the defaults and would
// hide a difference.
uint32_t readLE32 (const juce::MemoryBlock& b, size_t offset)
{
    // There is no bounds check here: offset + 4 must not exceed the block's size.
    const auto* d = static_cast<const uint8_t*> (b.getData()) + offset;
    // Each byte is widened to uint32_t before its shift; a byte of 0x80 or more shifted by 24 as a
    // plain int would run into the sign bit.
    return (uint32_t) d[0] | ((uint32_t) d[1] << 8) | ((uint32_t) d[2] << 16) | ((uint32_t) d[3] << 24);
}

// Stores the lowest byte first, so 0x21324356 lands in memory as 56 43 32 21, the order
// FreshBlockHasTheHostLayout expects. The four bytes must already exist, because the block is not
// grown.
void writeLE32 (juce::MemoryBlock& b, size_t offset, uint32_t v)
{
    auto* d = static_cast<uint8_t*> (b.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        d[i] = (uint8_t) (v >> (8 * i));
}

// A block in the host format around any text: magic, length (the text's, unless given), text and
// (unless left out) the closing zero byte.
juce::MemoryBlock blockAroundBytes (const std::string& text, std::optional<uint32_t> length = {}, bool closingZero = true)
{
    // A text of 10 bytes gives a block of 19: 4 of magic, 4 of length, 10 of text and 1 zero.
    // setSize clears the new bytes, so the closing zero needs no write of its own.
    juce::MemoryBlock b;
    b.setSize (8 + text.size() + (closingZero ? 1 : 0), true);
    writeLE32 (b, 0, 0x21324356);
    // The length field is independent of the block's real size, which lets a test claim more or
    // fewer bytes than are there.
    writeLE32 (b, 4, length.value_or ((uint32_t) text.size()));
    std::memcpy (static_cast<char*> (b.getData()) + 8, text.data(), text.size());
    return b;
}

// Goes through juce::String and so yields UTF-8 text. Cases that need broken byte sequences must
// call blockAroundBytes directly with a std::string.
juce::MemoryBlock blockAround (const juce::String& text, std::optional<uint32_t> length = {}, bool closingZero = true)
{
    return blockAroundBytes (text.toStdString(), length, closingZero);
}

// The entries stand in host order and match statePlainValues one for one. Each value differs from
// its counterpart in nonDefaultValues, so a parameter that a restore skips after makeDistinct
// shows up in the comparison.
const juce::String stateParameters ("<Parameters><PARAM id=\"Size\" value=\"480.0\"/><PARAM id=\"Repeats\" value=\"7.0\"/>"
                                    "<PARAM id=\"Probability\" value=\"10.0\"/><PARAM id=\"Direction\" value=\"1.0\"/>"
                                    "<PARAM id=\"Envelope\" value=\"20.0\"/><PARAM id=\"Stereo\" value=\"0.0\"/>"
                                    "<PARAM id=\"Mode\" value=\"1.0\"/><PARAM id=\"Mix\" value=\"80.0\"/></Parameters>");
// Paired by index with allParameterIds, so a parameter added or moved there has to be added or
// moved here and in stateParameters as well.
const std::vector<float> statePlainValues { 480.0f, 7.0f, 10.0f, 1.0f, 20.0f, 0.0f, 1.0f, 80.0f };

// Pastes its arguments in unescaped: attributes must bring their own leading space, and quotes or
// ampersands inside a value must already be escaped. The declaration and root are parted by one
// space and no line break, like the text the plug-in saves.
juce::String stateText (const juce::String& rootTag, const juce::String& attributes, const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + rootTag + attributes + ">" + body + "</" + rootTag + ">";
}

const juce::String restoredPath ("/home/someone/Presets/User/Restored.mf");
// Built from restoredPath and stateParameters during static initialisation, which runs from top to
// bottom within a file, so both must stay above this line.
const juce::String goodState = stateText ("Marrowfen", " presetPath=\"" + restoredPath + "\"", stateParameters);

// Passes each plain value through heldValue, which applies the same range mapping as a restore.
// That is why the tests can compare floats for exact equality.
std::vector<float> heldStateValues()
{
    std::vector<float> held;
    for (size_t i = 0; i < statePlainValues.size(); ++i)
        held.push_back (heldValue (allParameterIds()[i], statePlainValues[i]));
    return held;
}

// The member order matters. Members are built from top to bottom and destroyed in reverse, so HOME
// is redirected before any processor exists, and the counter leaves the broadcaster before the
// processor that owns it goes away.
struct StateFixture : ::testing::Test
{
    TempHome home;
    MarrowfenTemplateAudioProcessor processor;
    PresetManager& presets = processor.getPresetManager();
    ChangeCounter changes { presets };
    // heldStateValues builds a temporary processor for each value, so this too must come after
    // home.
    const std::vector<float> stateValues = heldStateValues();

    // Puts the processor in a state that matches neither the defaults nor goodState, so that kept,
    // reset and restored settings can be told apart.
    void makeDistinct()
    {
        setAsHost (processor, nonDefaultValues());
        presets.setPresetPath ("/before/Before.mf");
        // Drains the message caused by setPresetPath; otherwise the next deliver would count it as
        // the restore's.
        changes.deliver();
    }

    void restore (const juce::MemoryBlock& b)
    {
        processor.setStateInformation (b.getData(), (int) b.getSize());
    }
};
} // namespace

TEST_F (StateFixture, FreshBlockHasTheHostLayout)
{
    const auto block = stateOf (processor);
    // Nine bytes are the frame alone: magic, length and closing zero. This is an ASSERT because
    // the checks below index into the block and subtract 9 from its size.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field counts the text only, neither the 8 header bytes nor the closing zero.
    EXPECT_EQ (readLE32 (block, 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) block.getSize() - 9);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Marrowfen presetPath=\""
                                  + kDefaultPresetPath + "\"><Parameters><PARAM id=\""))
        << text;
    EXPECT_TRUE (text.endsWith ("</Parameters></Marrowfen>")) << text;
    // The path is saved with its literal tilde rather than the expanded home folder, and no other
    // tilde comes before it.
    EXPECT_EQ (text.indexOf ("~/.local/share/Marrowfen/Tovel v2/Presets/Factory/Default.mf"), text.indexOf ("~"));
    // "<Parameters>" is 12 characters long, so the first PARAM must follow it directly. The search
    // is case-sensitive, so "<PARAM" does not match "<Parameters>" itself.
    EXPECT_EQ (text.indexOf ("<PARAM"), text.lastIndexOf ("<Parameters>") + 12);
    int params = 0;
    // Searching again from i + 1 steps past the current match, and indexOf returns -1 after the
    // last one, which ends the loop.
    for (int i = text.indexOf ("<PARAM "); i >= 0; i = text.indexOf (i + 1, "<PARAM "))
        ++params;
    EXPECT_EQ (params, 8);
}

// Host automation a moment before the host saves its project, with no message loop run since:
// the new instance must come back with every value and the preset path.
TEST_F (StateFixture, RestoreIntoANewInstanceGivesBackEverything)
{
    setAsHost (processor, nonDefaultValues());
    presets.setPresetPath ("/home/someone/Presets/User/Mine.mf");
    const auto block = stateOf (processor);

    MarrowfenTemplateAudioProcessor restored;
    // Attached before the restore so that its message is seen. Change messages still pending are
    // merged into one callback, so a count of 1 means at least one was sent.
    ChangeCounter restoredChanges (restored.getPresetManager());
    restored.setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& [id, expected] : nonDefaultValues())
        EXPECT_EQ (value (restored, id), heldValue (id, expected)) << id;
    EXPECT_EQ (restored.getPresetManager().getPresetPath(), juce::String ("/home/someone/Presets/User/Mine.mf"));
    EXPECT_EQ (restored.getPresetManager().getPresetName(), juce::String ("Mine"));
    EXPECT_EQ (restoredChanges.deliver(), 1);

    // ...and the restored instance saves the same block again.
    EXPECT_EQ (stateOf (restored), block);
}

// Whatever a restore accepts, the next save writes in the plug-in's own form: a new instance
// restoring it gets the same settings and saves the same block. Here a second block, without a
// preset path, brings entries of every wrong shape into the restored tree.
TEST_F (StateFixture, WhatARestoreAcceptsIsWrittenBackInAFormThatRestoresTheSame)
{
    // Supplies the path that must outlast the two restores below, neither of which carries a
    // usable one.
    restore (blockAround (goodState));
    // Of these entries only the direct PARAM children with a known id count, and the first of a
    // repeated id wins: Size becomes 300 despite its extra attribute and nested child, and Mix
    // becomes 40, not 41 and not the 5 of the misspelt tag. Repeats is absent and falls back to
    // 15.
    restore (blockAround (stateText ("Marrowfen", "", "<Parameters id=\"x\">junk<PARAM id=\"Size\" value=\"300\" extra=\"1\"><PARAM id=\"Mix\"/></PARAM>"
                                                     "<PARM id=\"Mix\" value=\"5\"/><PARAM id=\"Mix\" value=\"40\"/><PARAM id=\"Mix\" value=\"41\"/>"
                                                     "<PARAM id=\"Nope\" value=\"1\"/><PARAM id=\"&#xFFFFFFFF;\" value=\"1\"/></Parameters>")));
    // The character reference lies beyond the Unicode range, so this path is not taken. With no
    // Parameters child either, the block leaves the values of the previous restore standing.
    restore (blockAround (stateText ("Marrowfen", " presetPath=\"&#xFFFFFFFF;.mf\"", "")));
    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 300.0f));
    EXPECT_EQ (value (processor, kParameter_Mix), heldValue (kParameter_Mix, 40.0f));
    EXPECT_EQ (value (processor, kParameter_Repeats), 15.0f);
    EXPECT_EQ (presets.getPresetPath(), restoredPath);

    const auto block = stateOf (processor);
    MarrowfenTemplateAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (restored), allValues (processor));
    EXPECT_EQ (restored.getPresetManager().getPresetPath(), restoredPath);
    EXPECT_EQ (stateOf (restored), block);

    // The framework's own reader of this block format returns null if it cannot parse the block,
    // hence the ASSERT before xml is used.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("Parameters"), nullptr);
    // Eight entries with two attributes each show that the duplicate, the unknown ids, the nested
    // child and the extra attribute did not reach the saved block.
    EXPECT_EQ (xml->getChildByName ("Parameters")->getNumChildElements(), 8);
    for (const auto* entry : xml->getChildByName ("Parameters")->getChildIterator())
        EXPECT_EQ (entry->getNumAttributes(), 2) << entry->toString();
}

// A host may restore on its own thread, too.
TEST_F (StateFixture, RestoreOnAHostThreadSetsEveryValue)
{
    const auto block = blockAround (goodState);
    std::thread host ([&] { restore (block); });
    // The join makes the host thread's writes visible here, so the reads below need no further
    // synchronisation.
    host.join();
    EXPECT_EQ (allValues (processor), stateValues);
    EXPECT_EQ (presets.getPresetPath(), restoredPath);
    EXPECT_EQ (changes.deliver(), 1);
}

// The path must come back in its tilde form, not as a folder resolved on the machine that saved
// it.
TEST_F (StateFixture, FreshInstanceRoundTripKeepsTheDefaultPathInItsConstantForm)
{
    const auto block = stateOf (processor);
    MarrowfenTemplateAudioProcessor restored;
    // Moves the new instance off the default path first; without this the path check would pass
    // even if the restore ignored the path.
    restored.getPresetManager().setPresetPath ("/x/Other.mf");
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.getPresetManager().getPresetPath(), kDefaultPresetPath);
    EXPECT_EQ (allValues (restored), defaultValues());
}

namespace
{
struct RejectCase
{
    const char* name;
    juce::MemoryBlock block;
};

// The header cases each copy a good block and alter one field, so a refusal can only be due to
// that field.
std::vector<RejectCase> rejectedBlocks()
{
    const auto good = blockAround (goodState);
    auto prefix = [&] (size_t n) { return juce::MemoryBlock (good.getData(), n); };
    auto withMagic = [&] (uint32_t magic) { auto b = good; writeLE32 (b, 0, magic); return b; };
    // The text itself stays whole. A length of 40 covers the 38-character declaration, one space
    // and a lone "<". The two lengths with the top bit set are negative as signed numbers and must
    // be refused, unlike the overlong positive ones in acceptedBlocks.
    auto withLength = [&] (uint32_t length) { auto b = good; writeLE32 (b, 4, length); return b; };

    // Positions in the byte cases: declaration and space take 39 bytes and "<Marrowfen" 10 more,
    // so an insertion at 60 falls right after the attribute name presetPath, and a cut at 70 right
    // after the path's closing quote.
    return {
        { "empty", {} },
        { "one byte", prefix (1) },
        { "magic only", prefix (4) },
        { "eight bytes", prefix (8) },
        { "wrong magic", withMagic (0x21324357) },
        { "magic byte-swapped", withMagic (0x56433221) },
        { "zero magic", withMagic (0) },
        { "nine bytes, wrong magic", [] { juce::MemoryBlock b (9, true); return b; }() },
        { "length 0", withLength (0) },
        { "length -1", withLength (0xffffffffu) },
        { "length most negative", withLength (0x80000000u) },
        { "length cuts the XML", withLength (40) },
        { "not XML", blockAround ("Size=400;Mix=3") },
        { "only a declaration", blockAround ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") },
        { "root in lower case", blockAround (stateText ("marrowfen", " presetPath=\"/x/Y.mf\"", stateParameters)) },
        { "root in upper case", blockAround (stateText ("MARROWFEN", " presetPath=\"/x/Y.mf\"", stateParameters)) },
        { "another root", blockAround (stateText ("Other", " presetPath=\"/x/Y.mf\"", stateParameters)) },
        { "a preset file's text", blockAround ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Marrowfen product=\"Tovel v2\">")},
        // Text that is not UTF-8: the framework's parser would read past the end of the first.
        { "text ending inside a UTF-8 sequence",
          blockAroundBytes (stateText ("Marrowfen", " presetPath=\"/x/Y.mf\"", stateParameters).dropLastCharacters (4).toStdString() + "\xf7") },
        { "UTF-8 lead byte without its continuation",
          blockAroundBytes (stateText ("Marrowfen", " presetPath=\"/x/Y.mf\"", stateParameters).toStdString().insert (60, "\xe2(")) },
        { "hex character reference at the end", blockAroundBytes (stateText ("Marrowfen", " presetPath=\"/x/Y.mf\"", stateParameters).toStdString().substr (0, 70) + "&#x4") },
        { "Latin-1 text", blockAroundBytes (stateText ("Marrowfen", " presetPath=\"/x/Y.mf\"", stateParameters).toStdString().insert (60, "\xe9")) },
        { "binary junk", [] { juce::MemoryBlock b (64); for (size_t i = 0; i < 64; ++i) b[i] = (char) (i * 37 + 11); return b; }() },
    };
}
} // namespace

TEST_F (StateFixture, BlocksThatAreNotOursChangeNothing)
{
    for (const auto& c : rejectedBlocks())
    {
        SCOPED_TRACE (c.name);
        // Runs again for each case, so a block that was wrongly applied cannot distort the cases
        // after it.
        makeDistinct();
        const auto before = allValues (processor);
        restore (c.block);
        EXPECT_EQ (allValues (processor), before);
        EXPECT_EQ (presets.getPresetPath(), juce::String ("/before/Before.mf"));
        // A refused block must not even send a message, since listeners would refresh for nothing.
        EXPECT_EQ (changes.deliver(), 0);
    }

    // Null data of any claimed size is no block either.
    makeDistinct();
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (presets.getPresetPath(), juce::String ("/before/Before.mf"));
}

namespace
{
// The two flags are independent because a block may hold parameters, a path, both or neither, and
// whatever it lacks keeps its earlier setting.
struct AcceptCase
{
    const char* name;
    juce::MemoryBlock block;
    bool parametersReplaced;
    // Also decides the expected number of change messages, 1 or 0.
    bool pathReplaced;
};

std::vector<AcceptCase> acceptedBlocks()
{
    // The length field counts UTF-8 bytes, not characters; getNumBytesAsUTF8 leaves out the
    // terminating zero.
    const auto bytes = (uint32_t) goodState.getNumBytesAsUTF8();
    // The rubbish is an unclosed tag after the root, and it lies outside the stated length, so the
    // reader has to stop at the length rather than at the end of the data.
    auto withTrailer = blockAround (goodState + "<trailing rubbish that the length leaves out", bytes);
    // The Parameters tag is matched with its exact case, so the lower-case form counts as absent
    // while the path still applies. An empty presetPath is treated like a missing one.
    return {
        { "as written", blockAround (goodState), true, true },
        { "no closing zero byte", blockAround (goodState, {}, false), true, true },
        { "length beyond the data", blockAround (goodState, bytes + 1000), true, true },
        { "length beyond, no zero", blockAround (goodState, 0x7fffffffu, false), true, true },
        { "rubbish after the length", withTrailer, true, true },
        { "no Parameters child", blockAround (stateText ("Marrowfen", " presetPath=\"" + restoredPath + "\"", "<Other/>")), false, true },
        { "Parameters in lower case", blockAround (stateText ("Marrowfen", " presetPath=\"" + restoredPath + "\"",
                                                              stateParameters.replace ("Parameters", "parameters"))), false, true },
        { "no XML declaration", blockAround ("<Marrowfen presetPath=\"" + restoredPath + "\">" + stateParameters + "</Marrowfen>"), true, true },
        { "declaration after blanks", blockAround (" \r\n" + stateText ("Marrowfen", " presetPath=\"" + restoredPath + "\"", stateParameters)), true, true },
        { "instruction before an element", blockAround (stateText ("Marrowfen", " presetPath=\"" + restoredPath + "\"", "<?p q?>" + stateParameters)), true, true },
        { "<? in a comment and in CDATA", blockAround (stateText ("Marrowfen", " presetPath=\"" + restoredPath + "\"",
                                                                  "<!-- <?p?> -->y<![CDATA[<?q?>]]>" + stateParameters)), true, true },
        { "instruction before text", blockAround (stateText ("Marrowfen", " presetPath=\"" + restoredPath + "\"", "<?p?>text" + stateParameters)), true, true },
        { "instruction in Parameters", blockAround (stateText ("Marrowfen", " presetPath=\"" + restoredPath + "\"",
                                                              stateParameters.replace ("<Parameters>", "<Parameters><?x y?>z"))), true, true },
        { "comment and text inside", blockAround (stateText ("Marrowfen", " presetPath=\"" + restoredPath + "\"", "<!-- x -->y" + stateParameters)), true, true },
        { "no presetPath", blockAround (stateText ("Marrowfen", "", stateParameters)), true, false },
        { "empty presetPath", blockAround (stateText ("Marrowfen", " presetPath=\"\"", stateParameters)), true, false },
        { "nothing inside", blockAround (stateText ("Marrowfen", "", "")), false, false },
        { "product and version are ignored",
          blockAround (stateText ("Marrowfen", " product=\"Else\" version=\"9\" presetPath=\"" + restoredPath + "\"", stateParameters)), true, true },
    };
}
} // namespace

TEST_F (StateFixture, BlocksOfOursApplyWhatTheyHold)
{
    for (const auto& c : acceptedBlocks())
    {
        SCOPED_TRACE (c.name);
        makeDistinct();
        const auto before = allValues (processor);
        restore (c.block);
        EXPECT_EQ (allValues (processor), c.parametersReplaced ? stateValues : before);
        EXPECT_EQ (presets.getPresetPath(), c.pathReplaced ? restoredPath : juce::String ("/before/Before.mf"));
        // Messages come from the path alone: replacing the parameters without a path, as in "no
        // presetPath", must give none.
        EXPECT_EQ (changes.deliver(), c.pathReplaced ? 1 : 0);
    }
}

TEST_F (StateFixture, PathsInAnyScriptComeBackUnaltered)
{
    // Mixes two-, three- and four-byte UTF-8 sequences with characters that XML has to escape.
    // When editing, note that a hex escape swallows any hex digit that follows it, so a letter
    // from a to f right after one needs a split literal.
    const juce::String path (juce::CharPointer_UTF8 ("/home/\xc3\xa9l\xc3\xa8ve/\xe6\x97\xa5\xe6\x9c\xac/R\xc3\xa9gl\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xb5 & <x> \"q\".mf"));
    presets.setPresetPath (path);
    const auto block = stateOf (processor);

    MarrowfenTemplateAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.getPresetManager().getPresetPath(), path);
    EXPECT_EQ (restored.getPresetManager().getPresetName(),
               juce::String (juce::CharPointer_UTF8 ("R\xc3\xa9gl\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xb5 & <x> \"q\"")));
}

TEST_F (StateFixture, StateLackingAParameterResetsItToItsDefault)
{
    makeDistinct();
    // makeDistinct left Repeats at 42, so reading 15 proves a reset to the default rather than an
    // old value kept.
    restore (blockAround (stateText ("Marrowfen", "", stateParameters.replace ("<PARAM id=\"Repeats\" value=\"7.0\"/>", ""))));
    EXPECT_EQ (value (processor, kParameter_Repeats), 15.0f);
    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 480.0f));
}

// The restored path is only remembered: not checked against the disk, not loaded.
TEST_F (StateFixture, RestoredPathToAMissingFileIsKeptAndStepsFallBackToTheDefault)
{
    const juce::String missing ("/nowhere/at/all/Gone Preset.mf");
    restore (blockAround (stateText ("Marrowfen", " presetPath=\"" + missing + "\"", stateParameters)));
    EXPECT_EQ (presets.getPresetPath(), missing);
    EXPECT_EQ (presets.getPresetName(), juce::String ("Gone Preset"));
    EXPECT_EQ (allValues (processor), stateValues);

    // juce::File expands the tilde through HOME, so this preset is written inside the fixture's
    // temporary home.
    const juce::File defaultPreset (kDefaultPresetPath);
    ASSERT_TRUE (writeText (defaultPreset, "<?xml version=\"1.0\"?><Marrowfen product=\"Tovel v2\"><Parameters>"
                                           "<PARAM id=\"Size\" value=\"99\"/></Parameters></Marrowfen>"));
    // The remembered file does not exist, so stepping on from it loads the default preset. Its
    // Size of 99 differs from the restored 480, which shows that the file was really read.
    presets.loadNextPreset();
    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 99.0f));
    EXPECT_EQ (presets.getPresetName(), juce::String ("Default"));
}

// A state restore writes the preset path on the host's thread while the preset bar reads it on
// the message thread. Run under ThreadSanitizer this shows any unguarded access; on its own it
// checks that every read gives one whole path that was really written.
TEST (PresetPathGuard, RestoreOnHostThreadWhileMessageThreadReads)
{
    MarrowfenTemplateAudioProcessor processor;
    auto& presets = processor.getPresetManager();

    std::vector<juce::MemoryBlock> blocks;
    juce::StringArray paths;
    for (int i = 0; i < 8; ++i)
    {
        // Paths of different lengths, so a torn read could not pass for a whole one.
        paths.add ("/presets/" + juce::String::repeatedString ("p", 1 + 13 * i) + "/Preset " + juce::String (i) + ".mf");
        // These blocks carry a path and no parameters, so the restores contend over the path
        // alone.
        blocks.push_back (blockAround (stateText ("Marrowfen", " presetPath=\"" + paths[i] + "\"", "")));
    }
    // The reader may look before the first restore lands, when the path is still the default.
    paths.add (kDefaultPresetPath);
    // Path and name are read one after the other, and a restore may land between the two reads:
    // each must be whole, not the pair matching.
    juce::StringArray names;
    for (const auto& path : paths)
        names.add (juce::File (path).getFileNameWithoutExtension());

    std::atomic<bool> done { false };
    std::thread host ([&] {
        // 400 rounds of 8 blocks make 3200 restores. Each round ends with the block for paths[7],
        // which is why that path must be left at the end.
        for (int round = 0; round < 400; ++round)
            for (const auto& b : blocks)
                processor.setStateInformation (b.getData(), (int) b.getSize());
        done = true;
    });

    int reads = 0;
    bool allWhole = true;
    while (! done.load())
    {
        const auto path = presets.getPresetPath();
        const auto name = presets.getPresetName();
        // Once false it stays false, so a single bad read among thousands fails the test after the
        // loop.
        allWhole = allWhole && paths.contains (path) && names.contains (name);
        juce::MemoryBlock saved;
        // Saving reads the path as well, so it runs against the restores too; its output is not
        // checked.
        processor.getStateInformation (saved);
        ++reads;
    }
    // The thread uses processor, blocks and done by reference, so it must be joined before they go
    // out of scope and before the final path is read.
    host.join();
    presets.dispatchPendingMessages();

    EXPECT_TRUE (allWhole);
    // Guards against an empty pass: with no reads, allWhole would be true without having checked
    // anything.
    EXPECT_GT (reads, 0);
    EXPECT_EQ (presets.getPresetPath(), paths[7]);
}

// Out-of-range values are limited to the range; a value that is no finite number (or no number
// at all) counts as missing and gives the default.
TEST_F (StateFixture, ValuesOutsideTheRangeAreLimitedAndNaNGivesTheDefault)
{
    struct Case { const char* text; float expectedSize; };
    // The range is 30 to 600 and the default 150. "1e9999999999" overflows to infinity and so
    // gives the default, while "1e300" is still finite as a double and is limited to 600.
    // "1e-9999999999" shrinks to zero and is raised to 30. A number followed by letters counts up
    // to the letters.
    const Case cases[] = { { "nan", 150.0f }, { "-nan", 150.0f }, { "inf", 150.0f }, { "-inf", 150.0f },
                           { "1e9999999999", 150.0f }, { "-1e9999999999", 150.0f }, { "1e-9999999999", 30.0f },
                           { "1e300", 600.0f }, { "-5", 30.0f }, { "9999", 600.0f }, { " +480", 480.0f },
                           { "480.0abc", 480.0f }, { "", 150.0f }, { "abc", 150.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        makeDistinct();
        // The search text includes the quotes and occurs only in the Size entry, so the other
        // seven parameters keep their good values.
        restore (blockAround (stateText ("Marrowfen", "", stateParameters.replace ("\"480.0\"", "\"" + juce::String (c.text) + "\""))));
        EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, c.expectedSize));
        // An unusable Size must not stop the other entries from being applied; Mix was 50 before
        // the restore.
        EXPECT_EQ (value (processor, kParameter_Mix), heldValue (kParameter_Mix, 80.0f));
    }
}
