// Preset files as a user meets them: saving, loading, refusing files of the wrong kind, and
// stepping through a folder with next and previous.

#include "StateTestSupport.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace marrowfen;
using namespace marrowfen::test;

namespace
{
// Builds the file text by plain joining: nothing is escaped and no blank is inserted, so
// rootAttributes has to bring its own leading blank when it is not empty. presetFile ("Other", "",
// "") gives the declaration line followed by "<Other></Other>".
juce::String presetFile (const juce::String& rootTag, const juce::String& rootAttributes, const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + rootAttributes + ">" + body + "</" + rootTag + ">\n";
}

// Size comes first and Mix last, and the values between them are fixed. Several tests edit this
// text by searching for exact pieces such as "<Parameters>", "value=\"20\"" or "value=\"60\"", so
// a change of spelling or spacing here would make those replacements find nothing and leave the
// preset unaltered. The same goes for using 20 or 60 a second time.
juce::String parametersElement (float size)
{
    return "<Parameters><PARAM id=\"Size\" value=\"" + juce::String (size) + "\"/>"
           "<PARAM id=\"Repeats\" value=\"20\"/><PARAM id=\"Probability\" value=\"75\"/>"
           "<PARAM id=\"Direction\" value=\"1\"/><PARAM id=\"Envelope\" value=\"10\"/>"
           "<PARAM id=\"Stereo\" value=\"1\"/><PARAM id=\"Mode\" value=\"0\"/>"
           "<PARAM id=\"Mix\" value=\"60\"/></Parameters>";
}

// A preset of the right kind whose Size tells which file was loaded.
juce::String goodPreset (float size)
{
    return presetFile ("Marrowfen", " product=\"Tovel v2\" version=\"2.0.3\"", parametersElement (size));
}

// One plug-in instance with its preset manager, in a private home folder.
struct PresetFixture : ::testing::Test
{
    // Members are built in this order and destroyed in reverse, so the private home folder is in
    // place before the processor exists and is still there while the processor is torn down.
    TempHome home;
    TempFolder temp;
    MarrowfenTemplateAudioProcessor processor;
    // Refers into the processor, which must therefore be declared above it. The two observers
    // below take this reference and are destroyed before the manager they watch.
    PresetManager& presets = processor.getPresetManager();
    // The tests call deliver() once before a step to use up messages that are already waiting, and
    // again after it to count those the step caused.
    ChangeCounter changes { presets };
    // Alerts pile up in "shown" for as long as the fixture lives, which is one whole test. A test
    // that loops over cases has to clear the list itself.
    AlertRecorder alerts { presets };

    // kDefaultPresetPath starts with "~", which juce::File expands to the home folder. A path
    // comparison therefore has to choose its form: a fresh instance reports the unexpanded text,
    // while a loaded default preset reports the full path name.
    juce::File defaultPreset() const { return juce::File (kDefaultPresetPath); }

    // Moves the instance away from every default so that "nothing changed" is visible.
    void makeDistinct()
    {
        setAsHost (processor, nonDefaultValues());
        // Only names a preset, without loading one. No test creates this file, so finding the same
        // path afterwards shows that the operation in between left the path alone.
        presets.setPresetPath ("/somewhere/Earlier.mf");
        // Uses up the message that setting the path may have queued, so that the next deliver()
        // counts only what the test does.
        changes.deliver();
    }
};
} // namespace

// Building an instance must leave no trace on disk: the path already names a preset, yet the home
// folder stays empty and the parameters have their built-in defaults.
TEST_F (PresetFixture, FreshInstanceNamesTheDefaultPresetAndReadsNothing)
{
    EXPECT_EQ (presets.getPresetName(), juce::String ("Default"));
    EXPECT_EQ (presets.getPresetPath(), kDefaultPresetPath);
    EXPECT_TRUE (presets.getPresetPath().startsWith ("~/.local/share/Marrowfen/Tovel v2/Presets/Factory/"));
    EXPECT_EQ (allValues (processor), defaultValues());
    EXPECT_TRUE (home.contents().isEmpty());
    EXPECT_EQ (changes.deliver(), 0);
}

// Values set by host automation a moment before the save must be in the file, even though the
// message thread (which normally brings the parameter tree up to date) never ran in between.
TEST_F (PresetFixture, SavedPresetLoadsIntoAnotherInstanceWithEveryValue)
{
    setAsHost (processor, nonDefaultValues());
    const auto file = temp.folder.getChildFile ("Mine.mf");
    presets.savePreset (file);

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (presets.getPresetPath(), file.getFullPathName());
    EXPECT_EQ (presets.getPresetName(), juce::String ("Mine"));
    // No deliver() comes before the save, so this single message also shows that setting values as
    // a host does not count as a change of preset.
    EXPECT_EQ (changes.deliver(), 1);

    // A second processor has its own parameters, so the values can only reach it through the file.
    MarrowfenTemplateAudioProcessor other;
    ChangeCounter otherChanges (other.getPresetManager());
    other.getPresetManager().loadPreset (file);

    // The values are compared directly, without heldValue(), so those in nonDefaultValues() have
    // to survive the way into text and back unchanged.
    for (const auto& [id, expected] : nonDefaultValues())
        EXPECT_EQ (value (other, id), expected) << id;
    EXPECT_EQ (other.getPresetManager().getPresetPath(), file.getFullPathName());
    EXPECT_EQ (otherChanges.deliver(), 1);
}

// The file layout, written out line by line from the format's rules.
TEST_F (PresetFixture, SavedFileMatchesTheLayoutByteForByte)
{
    // The expected text below spells out these values by hand, for example Size 300 as "300.0" and
    // Mix 50 as "50.0". Changing nonDefaultValues() means changing that text too.
    setAsHost (processor, nonDefaultValues());
    const auto file = temp.folder.getChildFile ("Layout.mf");
    presets.savePreset (file);

    // Lines end in CR LF on every platform, so the test must not use the platform's own line
    // ending.
    const juce::String crlf ("\r\n");
    juce::String expected;
    expected << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << crlf
             << crlf
             << "<Marrowfen product=\"Tovel v2\" version=\"2.0.3\">" << crlf
             << "  <Parameters>" << crlf
             // The framework keeps a new instance's parameters ordered by id.
             << "    <PARAM id=\"Direction\" value=\"2.0\"/>" << crlf
             << "    <PARAM id=\"Envelope\" value=\"100.0\"/>" << crlf
             << "    <PARAM id=\"Mix\" value=\"50.0\"/>" << crlf
             << "    <PARAM id=\"Mode\" value=\"0.0\"/>" << crlf
             << "    <PARAM id=\"Probability\" value=\"25.0\"/>" << crlf
             << "    <PARAM id=\"Repeats\" value=\"42.0\"/>" << crlf
             << "    <PARAM id=\"Size\" value=\"300.0\"/>" << crlf
             << "    <PARAM id=\"Stereo\" value=\"1.0\"/>" << crlf
             << "  </Parameters>" << crlf
             << "</Marrowfen>" << crlf;

    // Reads raw bytes, because loading the file as a string could hide a byte order mark. The size
    // is compared as well, since a string comparison alone would not show bytes that follow a
    // terminating zero.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);
    EXPECT_EQ (bytes.getSize(), expected.getNumBytesAsUTF8());
}

// What the plug-in writes back after a load is its own form only: one entry per parameter with
// its id and value, whatever else the file held, and that form loads with the same settings.
TEST_F (PresetFixture, ASavedPresetHoldsOnlyTheParametersOwnEntries)
{
    const auto file = temp.folder.getChildFile ("Cluttered.mf");
    // Each oddity has one expected outcome. Of the two Size entries the first counts, giving 410
    // and not 590. Gain is no parameter and the entry without an id names none, so both are passed
    // over. Mix is 12 because the 7 sits in an element that is not a PARAM. Mode has no value and
    // Repeats has "nan", so they fall back to their defaults, 1 and 15.
    ASSERT_TRUE (writeText (file, presetFile ("Marrowfen", " product=\"Tovel v2\"",
                                              "<Parameters kind=\"x\">text<PARAM id=\"Size\" value=\"410\" extra=\"1\"><Inner/></PARAM>"
                                              "<PARAM id=\"Size\" value=\"590\"/><PARAM id=\"Gain\" value=\"3\"/>"
                                              "<Other id=\"Mix\" value=\"7\"/><PARAM value=\"4\"/><PARAM id=\"Mode\"/>"
                                              "<PARAM id=\"Repeats\" value=\"nan\"/><![CDATA[more]]>"
                                              "<PARAM id=\"Mix\" value=\"12\"/></Parameters>")));
    presets.loadPreset (file);
    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 410.0f));
    EXPECT_EQ (value (processor, kParameter_Mix), heldValue (kParameter_Mix, 12.0f));
    EXPECT_EQ (value (processor, kParameter_Repeats), 15.0f);
    EXPECT_EQ (value (processor, kParameter_Mode), 1.0f);

    // Saved under another name so that the cluttered source cannot be mistaken for the result.
    const auto copy = temp.folder.getChildFile ("Copy.mf");
    presets.savePreset (copy);
    const auto xml = juce::parseXML (copy);
    ASSERT_NE (xml, nullptr);
    const auto* params = xml->getChildByName ("Parameters");
    ASSERT_NE (params, nullptr);
    // The attribute "kind" on the loaded <Parameters> must not be carried over.
    EXPECT_EQ (params->getNumAttributes(), 0);
    juce::StringArray ids;
    for (const auto* entry : params->getChildIterator())
    {
        EXPECT_EQ (entry->getTagName(), juce::String ("PARAM"));
        // Exactly two attributes means that "extra" from the loaded Size entry is gone; the check
        // below does the same for its <Inner/> child.
        EXPECT_EQ (entry->getNumAttributes(), 2);
        EXPECT_EQ (entry->getNumChildElements(), 0);
        ids.add (entry->getStringAttribute ("id"));
    }
    // Both lists are sorted because the order of the entries does not matter here. Comparing whole
    // lists still catches a missing id, a foreign one such as Gain, and a second Size.
    ids.sort (false);
    juce::StringArray expected;
    for (const auto& id : allParameterIds())
        expected.add (id);
    expected.sort (false);
    EXPECT_EQ (ids, expected);

    // Closes the circle: the tidied copy must give a new instance the same settings as the
    // cluttered file gave the first one, including the two that fell back to defaults.
    MarrowfenTemplateAudioProcessor other;
    other.getPresetManager().loadPreset (copy);
    EXPECT_EQ (allValues (other), allValues (processor));
}

namespace
{
enum class Expect
{
    nothing, // parameters, path and messages untouched, no alert
    alert,   // the same, but the user is warned
    loaded   // parameters from the file, path is the file, one change message
};

// One row of the table for LoadAcceptsOnlyPresetsOfThisProduct. The rows share one folder, so each
// needs its own fileName; "Missing.mf" in particular must not be written by another row.
struct LoadCase
{
    const char* name;
    const char* fileName;
    juce::String content; // written as is; empty means "no file"
    Expect expect;
};

std::vector<LoadCase> loadCases()
{
    // The test looks for Size 400 and Mix 60 after a successful load, so these figures belong
    // together with its expectations.
    const auto params = parametersElement (400.0f);
    // Starts with a blank because it is pasted straight behind the tag name, and leaves room for
    // another attribute to be added at its end.
    const juce::String good (" product=\"Tovel v2\" version=\"2.0.3\"");
    // Three outcomes are kept apart. Text that does not parse is ignored silently, well-formed XML
    // whose root or product does not match exactly raises the alert, and a matching root without
    // <Parameters> is silent again. The "empty file" row holds a line break because empty content
    // means that no file is written. Cutting 30 characters from a good preset removes the line
    // break, both closing tags and the end of the Mix entry, leaving it open at value="6.
    return {
        { "missing file", "Missing.mf", {}, Expect::nothing },
        { "empty file", "Empty.mf", "\n", Expect::nothing },
        { "not XML", "Text.mf", "Size=400\n", Expect::nothing },
        { "cut-off XML", "Cut.mf", goodPreset (400.0f).dropLastCharacters (30), Expect::nothing },
        { "other root", "Other.mf", presetFile ("Other", good, params), Expect::alert },
        { "root in lower case", "Lower.mf", presetFile ("marrowfen", good, params), Expect::alert },
        { "root in upper case", "Upper.mf", presetFile ("MARROWFEN", good, params), Expect::alert },
        { "no product", "NoProduct.mf", presetFile ("Marrowfen", " version=\"2.0.3\"", params), Expect::alert },
        { "product with trailing blank", "Blank.mf", presetFile ("Marrowfen", " product=\"Tovel v2 \"", params), Expect::alert },
        { "product in other case", "Case.mf", presetFile ("Marrowfen", " product=\"tovel v2\"", params), Expect::alert },
        { "another product", "Another.mf", presetFile ("Marrowfen", " product=\"Tovel\"", params), Expect::alert },
        { "saved host state", "State.mf", presetFile ("Marrowfen", " presetPath=\"/x/Y.mf\"", params), Expect::alert },
        { "right kind, no Parameters", "Empty2.mf", presetFile ("Marrowfen", good, "<Other/>"), Expect::nothing },
        { "right kind, parameters in lower case", "Lower2.mf",
          presetFile ("Marrowfen", good, params.replace ("Parameters", "parameters")), Expect::nothing },
        { "another version", "Version.mf", presetFile ("Marrowfen", " product=\"Tovel v2\" version=\"0.1\"", params), Expect::loaded },
        { "no version", "NoVersion.mf", presetFile ("Marrowfen", " product=\"Tovel v2\"", params), Expect::loaded },
        // "<?" where the parser does not take it for an instruction, or an instruction it steps over.
        { "comment holding <?", "Comment.mf", presetFile ("Marrowfen", good, params.replace ("<Parameters>", "<Parameters><!-- <?x y?> -->z")), Expect::loaded },
        { "CDATA holding <?", "Cdata.mf", presetFile ("Marrowfen", good, params.replace ("<Parameters>", "<Parameters><![CDATA[<?x y?> z]]>")), Expect::loaded },
        { "attribute holding <?", "Attribute.mf", presetFile ("Marrowfen", good + " note=\"<?x?> y\"", params), Expect::loaded },
        { "instruction before an element", "Before.mf", presetFile ("Marrowfen", good, params.replace ("<PARAM id=\"Mix\"", "<?x y?> <PARAM id=\"Mix\"")), Expect::loaded },
        { "instructions outside the root", "Outside.mf", "<?a?>" + goodPreset (400.0f) + "<?b?>tail", Expect::loaded },
        { "instruction before text", "Text1.mf", presetFile ("Marrowfen", good, params.replace ("<Parameters>", "<Parameters><?x y?>z")), Expect::loaded },
        { "instruction, comment, text", "Text2.mf", presetFile ("Marrowfen", good, "<?x?> <!-- c --> z" + params), Expect::loaded },
        // Numbers the framework's own reader overflowed on count as no number: the default.
        { "huge exponent", "Huge.mf", presetFile ("Marrowfen", good, params.replace ("value=\"20\"", "value=\"1e9999999999\"")), Expect::loaded },
        { "unknown entries", "Unknown.mf",
          presetFile ("Marrowfen", good, params.replace ("</Parameters>", "<PARAM id=\"Gain\" value=\"3\"/><Other/></Parameters>")),
          Expect::loaded },
    };
}
} // namespace

TEST_F (PresetFixture, LoadAcceptsOnlyPresetsOfThisProduct)
{
    for (const auto& c : loadCases())
    {
        SCOPED_TRACE (c.name);
        // Repeated for every row, since a row that loads leaves its own values and path behind.
        // Without this, a later row that should change nothing could not be told from one that
        // loaded the same 400 again.
        makeDistinct();
        const auto before = allValues (processor);
        // The fixture is shared by all rows, so an alert from an earlier one would otherwise be
        // counted here.
        alerts.shown.clear();

        const auto file = temp.folder.getChildFile (c.fileName);
        if (c.content.isNotEmpty())
        {
            ASSERT_TRUE (writeText (file, c.content));
        }

        presets.loadPreset (file);

        if (c.expect == Expect::loaded)
        {
            // Size and Mix are the first and last entries of the element, so the pair shows that
            // reading did not stop part of the way, for instance at an instruction or comment
            // placed between them.
            EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 400.0f));
            EXPECT_EQ (value (processor, kParameter_Mix), heldValue (kParameter_Mix, 60.0f));
            EXPECT_EQ (presets.getPresetPath(), file.getFullPathName());
            EXPECT_EQ (changes.deliver(), 1);
        }
        else
        {
            EXPECT_EQ (allValues (processor), before);
            EXPECT_EQ (presets.getPresetPath(), juce::String ("/somewhere/Earlier.mf"));
            // A refused preset must not even announce a change, because listeners would then
            // refresh for nothing.
            EXPECT_EQ (changes.deliver(), 0);
        }

        // Has to be an ASSERT, which leaves the test on failure: the check below indexes shown[0],
        // which does not exist when the list is empty.
        ASSERT_EQ (alerts.shown.size(), c.expect == Expect::alert ? 1u : 0u);
        if (c.expect == Expect::alert)
        {
            EXPECT_TRUE (alerts.shown[0].getMessage().contains ("\"" + file.getFileNameWithoutExtension() + "\""));
        }
    }
}

TEST (PresetAlert, WarnsWithTheProductTitleAndTheExactText)
{
    // The name is handed over without ".mf" and appears in the message unchanged, so taking off
    // the extension is left to the caller.
    const auto options = makeIncompatiblePresetAlert ("Foo.bar");
    EXPECT_EQ (options.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (options.getTitle(), juce::String ("Marrowfen Tovel v2"));
    EXPECT_EQ (options.getMessage(),
               juce::String ("Unable to read data from preset \"Foo.bar\": incompatible format. "
                             "Please remove this file from the preset folder."));
    // Stops the test before button 0 is asked for when there is none.
    ASSERT_EQ (options.getNumButtons(), 1);
    EXPECT_EQ (options.getButtonText (0), juce::String ("OK"));
    EXPECT_EQ (options.getAssociatedComponent(), nullptr);
}

TEST_F (PresetFixture, AlertNamesThePresetUpToItsLastDot)
{
    // Only the last extension is taken off: "Foo.bar.mf" becomes "Foo.bar", not "Foo". An unknown
    // root element is enough to raise the alert, so the file needs no content.
    const auto file = temp.folder.getChildFile ("Foo.bar.mf");
    ASSERT_TRUE (writeText (file, presetFile ("Other", "", "")));
    presets.loadPreset (file);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].getMessage(), makeIncompatiblePresetAlert ("Foo.bar").getMessage());
    EXPECT_EQ (alerts.shown[0].getTitle(), juce::String ("Marrowfen Tovel v2"));
}

TEST_F (PresetFixture, PresetLackingAParameterResetsItToItsDefault)
{
    // Sets Mix to 50 first. After the load 100 can then only be the default, while a preset that
    // merely skipped missing entries would leave 50.
    makeDistinct();
    const auto file = temp.folder.getChildFile ("NoMix.mf");
    // The entry to be removed is matched as a whole, so it must be spelled exactly as
    // parametersElement() writes it.
    ASSERT_TRUE (writeText (file, presetFile ("Marrowfen", " product=\"Tovel v2\"",
                                              parametersElement (400.0f).replace ("<PARAM id=\"Mix\" value=\"60\"/>", ""))));
    presets.loadPreset (file);
    EXPECT_EQ (value (processor, kParameter_Mix), heldValue (kParameter_Mix, 100.0f));
    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 400.0f));
    EXPECT_EQ (value (processor, kParameter_Repeats), heldValue (kParameter_Repeats, 20.0f));
}

namespace
{
// One step: load "current", go to the next preset (or to the previous one when "next" is false),
// and arrive at "expected".
struct StepCase
{
    const char* current;
    bool next;
    const char* expected;
};
} // namespace

TEST_F (PresetFixture, NextAndPreviousWrapAroundTheSortedFolder)
{
    // Written out of order, so that only a sort gives A, B, C.
    const std::vector<std::pair<const char*, float>> files { { "C.mf", 330.0f }, { "A.mf", 310.0f }, { "B.mf", 320.0f } };
    for (const auto& [name, size] : files)
        ASSERT_TRUE (writeText (temp.folder.getChildFile (name), goodPreset (size)));

    // The keys are juce::String so that at() compares the text of the names. With const char* keys
    // the map would compare addresses.
    const std::map<juce::String, float> sizeOf { { "A.mf", 310.0f }, { "B.mf", 320.0f }, { "C.mf", 330.0f } };
    // Three files times two directions cover each possible step. C to A and A to C are the two
    // that wrap around an end of the list.
    const StepCase cases[] = {
        { "C.mf", true, "A.mf" }, { "A.mf", false, "C.mf" }, { "B.mf", true, "C.mf" },
        { "B.mf", false, "A.mf" }, { "A.mf", true, "B.mf" }, { "C.mf", false, "B.mf" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.current) + (c.next ? " next" : " previous"));
        // Loading the starting file also sets the current path, and that path tells the manager
        // which folder to list and where in it the step begins.
        presets.loadPreset (temp.folder.getChildFile (c.current));
        // Uses up the message of the load above, so that the count at the end of the round belongs
        // to the step alone.
        changes.deliver();

        c.next ? presets.loadNextPreset() : presets.loadPreviousPreset();

        const auto expected = temp.folder.getChildFile (c.expected);
        EXPECT_EQ (presets.getPresetPath(), expected.getFullPathName());
        // The path alone could change without the file being read. Size proves the content
        // arrived, since it differs from file to file: 310, 320 and 330.
        EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, sizeOf.at (c.expected)));
        EXPECT_EQ (changes.deliver(), 1);
    }
    EXPECT_TRUE (alerts.shown.empty());
}

TEST_F (PresetFixture, ALoneFileIsLoadedAgain)
{
    const auto only = temp.folder.getChildFile ("Only.mf");
    ASSERT_TRUE (writeText (only, goodPreset (350.0f)));

    for (const bool next : { true, false })
    {
        presets.loadPreset (only);
        // In a folder with one file both directions lead back to that file. Moving Size from 350
        // to 500 makes the reload visible; without it the test would also pass if the step did
        // nothing.
        setAsHost (processor, { { kParameter_Size, 500.0f } });
        changes.deliver();

        next ? presets.loadNextPreset() : presets.loadPreviousPreset();

        EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 350.0f));
        EXPECT_EQ (presets.getPresetPath(), only.getFullPathName());
        // The path is the same as before, yet the reload has to be announced because the
        // parameters did change.
        EXPECT_EQ (changes.deliver(), 1);
    }
}

// Whenever the current preset is not found in its folder, stepping falls back to the default
// preset; without that file too, nothing happens at all.
TEST_F (PresetFixture, StepsFallBackToTheDefaultPreset)
{
    // Four ways for the current preset to be absent from its folder's list. With both directions,
    // and with and without a default preset, this makes 16 rounds.
    enum class Place { deletedFile, emptyFolder, missingFolder, fileWithoutExtension };
    for (const bool defaultExists : { true, false })
        for (const auto place : { Place::deletedFile, Place::emptyFolder, Place::missingFolder, Place::fileWithoutExtension })
            for (const bool next : { true, false })
            {
                SCOPED_TRACE (juce::String ("default exists ") + (defaultExists ? "yes" : "no")
                              + ", case " + juce::String ((int) place) + (next ? ", next" : ", previous"));
                // A new folder for every round, so that "Other.mf" from one round cannot turn up
                // in the list of another that expects an empty folder.
                TempFolder folder;
                // The default preset lives in the fixture's home folder and so outlasts a round.
                // The second half of the rounds must delete it and not just leave out writing it.
                if (defaultExists)
                    ASSERT_TRUE (writeText (defaultPreset(), goodPreset (222.0f)));
                else
                    defaultPreset().deleteFile();

                juce::File current;
                switch (place)
                {
                    // The file is loaded and then removed, as when it is deleted behind the
                    // plug-in's back. "Other.mf" stays in the folder as a bait: its Size of 445
                    // would show if a step took a neighbour instead of falling back.
                    case Place::deletedFile:
                        current = folder.folder.getChildFile ("Gone.mf");
                        ASSERT_TRUE (writeText (current, goodPreset (444.0f)));
                        ASSERT_TRUE (writeText (folder.folder.getChildFile ("Other.mf"), goodPreset (445.0f)));
                        presets.loadPreset (current);
                        current.deleteFile();
                        break;
                    // Nothing is written here; the path set below is all that makes this file
                    // current.
                    case Place::emptyFolder:
                        current = folder.folder.getChildFile ("Never.mf");
                        break;
                    case Place::missingFolder:
                        current = folder.folder.getChildFile ("missing/Never.mf");
                        break;
                    case Place::fileWithoutExtension:
                        // Saved under a name without ".mf": current, but not in its own list.
                        current = folder.folder.getChildFile ("NoExtension");
                        // savePreset() must not add an extension, otherwise the file would be in
                        // the list and the round would test an ordinary step.
                        presets.savePreset (current);
                        ASSERT_TRUE (current.existsAsFile());
                        ASSERT_TRUE (writeText (folder.folder.getChildFile ("Other.mf"), goodPreset (445.0f)));
                        break;
                }
                // Brings all four cases to the same state. Two of them have not touched the
                // manager so far, and for the other two this repeats the path they already have.
                presets.setPresetPath (current.getFullPathName());
                // 500 matches none of the files (222, 444 and 445), so the value afterwards shows
                // whether something was loaded and which file it was.
                setAsHost (processor, { { kParameter_Size, 500.0f } });
                // Loading, saving and setting the path may all have queued messages by now; none
                // of them may count towards the step.
                changes.deliver();

                next ? presets.loadNextPreset() : presets.loadPreviousPreset();

                if (defaultExists)
                {
                    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 222.0f));
                    EXPECT_EQ (presets.getPresetPath(), defaultPreset().getFullPathName());
                    EXPECT_EQ (presets.getPresetName(), juce::String ("Default"));
                    EXPECT_EQ (changes.deliver(), 1);
                }
                else
                {
                    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 500.0f));
                    // Without a default preset the path must stay on the file that could not be
                    // found, and must not move on to a default that is not there.
                    EXPECT_EQ (presets.getPresetPath(), current.getFullPathName());
                    EXPECT_EQ (changes.deliver(), 0);
                }
                EXPECT_TRUE (alerts.shown.empty());
            }
}

TEST_F (PresetFixture, FreshInstanceStepsFromTheDefaultPresetsFolder)
{
    // The home folder starts out empty and nothing creates the Factory folder here, so this relies
    // on writeText() to make the missing folders.
    ASSERT_TRUE (writeText (defaultPreset(), goodPreset (222.0f)));
    ASSERT_TRUE (writeText (defaultPreset().getSiblingFile ("Zed.mf"), goodPreset (233.0f)));

    // The path is still the unexpanded one starting with "~", and nothing has been loaded. The
    // step must nevertheless find the folder, recognise "Default.mf" in it and go on to "Zed.mf";
    // the second step wraps back.
    presets.loadNextPreset();
    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 233.0f));
    EXPECT_EQ (presets.getPresetName(), juce::String ("Zed"));
    presets.loadNextPreset();
    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 222.0f));
    EXPECT_EQ (presets.getPresetName(), juce::String ("Default"));
}

#if JUCE_LINUX
// Linux file names keep their letter case: the pattern is "*.mf" exactly and the sort is by
// character code, so capitals come first.
TEST_F (PresetFixture, LinuxListsAndSortsByExactCase)
{
    // Only "a.mf" and "B.mf" fit. "x.MF" and "y.Mf" differ in case, "mf" has no dot, and
    // "c.mf.bak" has the extension in the middle of its name.
    for (const auto* name : { "a.mf", "B.mf", "x.MF", "y.Mf", "notes.txt", "mf", "c.mf.bak" })
        ASSERT_TRUE (writeText (temp.folder.getChildFile (name), goodPreset (300.0f)));
    // A folder whose name fits the pattern is no preset, and the file put inside it shows that the
    // listing does not go down into subfolders.
    ASSERT_TRUE (temp.folder.getChildFile ("folder.mf").createDirectory());
    ASSERT_TRUE (writeText (temp.folder.getChildFile ("folder.mf/inner.mf"), goodPreset (300.0f)));

    // Enough to choose the folder to be listed: getPresetList() works from the current path, and
    // no preset has to be loaded.
    presets.setPresetPath (temp.folder.getChildFile ("a.mf").getFullPathName());
    juce::StringArray listed;
    for (const auto& f : presets.getPresetList())
        listed.add (f.getFileName());
    // Makes the check independent of the order in which the list arrives. Sorting by character
    // code puts "B" (66) before "a" (97).
    listed.sort (false);
    EXPECT_EQ (listed, juce::StringArray ({ "B.mf", "a.mf" }));

    presets.loadPreset (temp.folder.getChildFile ("B.mf"));
    presets.loadNextPreset();
    EXPECT_EQ (presets.getPresetName(), juce::String ("a"));
    presets.loadNextPreset();
    EXPECT_EQ (presets.getPresetName(), juce::String ("B"));
    presets.loadPreviousPreset();
    EXPECT_EQ (presets.getPresetName(), juce::String ("a"));
}
#endif

// A folder name holding ";" or surrounding blanks is still one folder.
TEST_F (PresetFixture, FolderNamesWithSeparatorsAndBlanksAreListed)
{
    // Where a list of folders is given as one string, ";" separates entries and surrounding blanks
    // or quotes may be dropped. With such handling "My;Presets" would be looked up as "My" and
    // "Presets", and neither of them exists here.
    for (const auto* folderName : { "My;Presets", " padded ", "\"quoted\"" })
    {
        SCOPED_TRACE (folderName);
        const auto folder = temp.folder.getChildFile (folderName);
        ASSERT_TRUE (writeText (folder.getChildFile ("One.mf"), goodPreset (301.0f)));
        ASSERT_TRUE (writeText (folder.getChildFile ("Two.mf"), goodPreset (302.0f)));

        presets.loadPreset (folder.getChildFile ("One.mf"));
        // Checked before the step so that a folder listed wrongly shows up as such, and not merely
        // as a step to some other preset.
        EXPECT_EQ (presets.getPresetList().size(), 2);
        presets.loadNextPreset();
        EXPECT_EQ (presets.getPresetName(), juce::String ("Two"));
        EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 302.0f));
    }
}

TEST_F (PresetFixture, SaveWritesTheExactNameAndReplacesAnExistingFile)
{
    const auto noExtension = temp.folder.getChildFile ("Plain");
    presets.savePreset (noExtension);
    EXPECT_TRUE (noExtension.existsAsFile());
    EXPECT_FALSE (noExtension.withFileExtension ("mf").exists());
    EXPECT_EQ (presets.getPresetPath(), noExtension.getFullPathName());
    EXPECT_EQ (presets.getPresetName(), juce::String ("Plain"));
    // The saved file is the only one in the folder and lacks ".mf", so the list is empty although
    // a preset has just been written there.
    EXPECT_TRUE (presets.getPresetList().isEmpty());
    EXPECT_EQ (changes.deliver(), 1);

    const auto existing = temp.folder.getChildFile ("Old.mf");
    // The old content is over 2000 characters long, far more than a preset. If the save wrote over
    // the start of the file without replacing it, the rest would remain and break the XML.
    ASSERT_TRUE (writeText (existing, "something else entirely, and longer than a preset would ever be. "
                                      + juce::String::repeatedString ("x", 2000)));
    setAsHost (processor, { { kParameter_Size, 555.0f } });
    presets.savePreset (existing);

    MarrowfenTemplateAudioProcessor other;
    other.getPresetManager().loadPreset (existing);
    EXPECT_EQ (value (other, kParameter_Size), heldValue (kParameter_Size, 555.0f));
    EXPECT_FALSE (existing.loadFileAsString().contains ("something else"));
    // Counts the second save only, since the first one's message was used up above.
    EXPECT_EQ (changes.deliver(), 1);
}

// On a fresh install the user's folder does not exist yet: the first save creates it.
TEST_F (PresetFixture, SavingIntoAMissingFolderCreatesIt)
{
    setAsHost (processor, nonDefaultValues());
    // Two levels are missing, "Presets" and "User", so creating just the last folder would not be
    // enough.
    const auto target = temp.folder.getChildFile ("Presets/User/Mine.mf");
    presets.savePreset (target);
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (presets.getPresetPath(), target.getFullPathName());
    EXPECT_EQ (changes.deliver(), 1);

    MarrowfenTemplateAudioProcessor other;
    other.getPresetManager().loadPreset (target);
    EXPECT_EQ (allValues (other), allValues (processor));
}

// Places that cannot be written: a path through a file, and folders nobody may create files
// in (under /proc even a process running as root may not; a read-only folder stops others).
// Nothing changes, and the user is told that the preset, by its name, was not saved.
TEST_F (PresetFixture, SaveThatCannotBeWrittenChangesNothing)
{
    // An ordinary file used as if it were a folder. Nothing can be created below it, whatever
    // rights the process has.
    const auto blocker = temp.folder.getChildFile ("IAmAFile");
    ASSERT_TRUE (writeText (blocker, "x"));
    const auto readOnly = temp.folder.getChildFile ("ReadOnly");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_TRUE (readOnly.setReadOnly (true));
    std::vector<juce::File> targets { blocker.getChildFile ("P.mf"), blocker.getChildFile ("User/P.mf"),
                                      juce::File ("/proc/tovel-preset-test.mf"), juce::File ("/proc/tovel-preset-test/User/P.mf") };
    // Read-only permissions do not stop a process running as root. These two targets are therefore
    // added only where the folder really refuses writing; elsewhere the saves would succeed and
    // the test would fail for no reason.
    if (! readOnly.hasWriteAccess())
    {
        targets.push_back (readOnly.getChildFile ("P.mf"));
        targets.push_back (readOnly.getChildFile ("User/P.mf"));
    }

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());
        // Each target starts again from the same path with no message waiting, so a failed save
        // that did change something is noticed in its own round.
        makeDistinct();
        alerts.shown.clear();
        presets.savePreset (target);
        // Nothing may remain under the target's name, not even an empty or half-written file.
        EXPECT_FALSE (target.exists());
        EXPECT_EQ (presets.getPresetPath(), juce::String ("/somewhere/Earlier.mf"));
        EXPECT_EQ (changes.deliver(), 0);
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].getMessage(), juce::String ("Unable to write preset \"" + target.getFileNameWithoutExtension()
                                                               + "\": the file could not be written. The preset was not saved."));
        EXPECT_EQ (alerts.shown[0].getTitle(), juce::String ("Marrowfen Tovel v2"));
        EXPECT_EQ (alerts.shown[0].getIconType(), juce::MessageBoxIconType::WarningIcon);
    }
    // The two are "IAmAFile" and "ReadOnly" themselves. The count would also reveal a temporary
    // file or a new folder left behind by a failed save.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_EQ (readOnly.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (blocker.loadFileAsString(), juce::String ("x"));
    // Gives the right to write back, so that the temporary folder can be cleared away when the
    // test ends.
    readOnly.setReadOnly (false);
}

// A preset's DTD may name other files; they are never read (a DTD naming "/dev/zero" would
// otherwise be read until memory runs out). Here the named file would supply the product name.
TEST_F (PresetFixture, APresetNeverReadsTheFilesItsDtdNames)
{
    makeDistinct();
    const auto before = allValues (processor);
    const auto dtd = temp.folder.getChildFile ("product.dtd");
    // Defines the entity "name" as the one product name that would be accepted, so reading this
    // file would turn the refusal into a successful load.
    ASSERT_TRUE (writeText (dtd, "<!ENTITY name \"Tovel v2\">"));
    const auto file = temp.folder.getChildFile ("Sneaky.mf");
    // The product is given only as &name;. With the DTD left unread it cannot become "Tovel v2",
    // so the root matches but the product does not.
    ASSERT_TRUE (writeText (file, "<?xml version=\"1.0\"?><!DOCTYPE Marrowfen SYSTEM \"product.dtd\">"
                                  "<Marrowfen product=\"&name;\">" + parametersElement (400.0f) + "</Marrowfen>"));

    presets.loadPreset (file);
    EXPECT_EQ (allValues (processor), before);
    EXPECT_EQ (presets.getPresetPath(), juce::String ("/somewhere/Earlier.mf"));
    // The file is refused as a preset of the wrong kind, with an alert, and not silently as text
    // that does not parse.
    EXPECT_EQ (alerts.shown.size(), 1u);
}

// Only a bounded amount is read: an endless device or a huge file is no preset.
TEST_F (PresetFixture, EndlessOrHugeFilesAreNoPresets)
{
    makeDistinct();
    const auto before = allValues (processor);
    const auto huge = temp.folder.getChildFile ("Huge.mf");
    // Apart from its size this is a good preset: the filling, 2 << 20 or 2,097,152 characters,
    // sits in a comment, which would otherwise load normally. Only the limit on reading can turn
    // it away.
    ASSERT_TRUE (writeText (huge, goodPreset (400.0f).replace ("<Parameters>", "<!--" + juce::String::repeatedString ("x", 2 << 20) + "--><Parameters>")));

    for (const auto& file : { juce::File ("/dev/zero"), huge })
    {
        SCOPED_TRACE (file.getFullPathName());
        presets.loadPreset (file);
        EXPECT_EQ (allValues (processor), before);
        EXPECT_EQ (presets.getPresetPath(), juce::String ("/somewhere/Earlier.mf"));
        EXPECT_EQ (changes.deliver(), 0);
    }
    // Too much data is treated like text that is not XML, so the user gets no warning.
    EXPECT_TRUE (alerts.shown.empty());
}

// "nan" passes the parameters' range limits, so it would reach the audio path as NaN: a preset
// value that is not a number counts as missing, like a state value (see the state tests).
TEST_F (PresetFixture, AValueThatIsNotANumberGivesTheDefault)
{
    // Puts Mix at 50, so that 100 after the load is the default and not a value left over from
    // before.
    makeDistinct();
    const auto file = temp.folder.getChildFile ("NaN.mf");
    // Only Mix has the value 60 in the generated text, so no other entry is touched.
    ASSERT_TRUE (writeText (file, goodPreset (400.0f).replace ("value=\"60\"", "value=\"nan\"")));
    presets.loadPreset (file);
    EXPECT_EQ (value (processor, kParameter_Mix), 100.0f);
    EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 400.0f));
    // One unusable value does not spoil the rest: the file counts as loaded and becomes the
    // current preset.
    EXPECT_EQ (presets.getPresetPath(), file.getFullPathName());
}

// Preset files written by other editors: with a byte order mark (UTF-8 or UTF-16) they load;
// bytes that are not UTF-8 are no XML and change nothing (the framework's parser would read
// past the end of the text for the first of them).
TEST_F (PresetFixture, EncodingsOfPresetFiles)
{
    // The declaration is changed to match, because utf16() turns this text into real UTF-16 bytes.
    // Its second argument selects big-endian order.
    const auto text = goodPreset (400.0f).replace ("UTF-8", "UTF-16");
    struct Case { const char* name; juce::MemoryBlock bytes; bool loads; };
    // A std::string, because the last two cases put in single bytes that are not valid UTF-8, and
    // juce::String holds characters, not raw bytes.
    const auto plain = goodPreset (400.0f).toStdString();
    // Taking 20 characters off the end leaves the text at "</Para"; the byte F7 added there
    // announces three more bytes that never come. In the last case position 50 is just before
    // "product" in the root tag: E9 is a letter in Latin-1, but in UTF-8 it must be followed by
    // continuation bytes, and a "p" is not one.
    const Case cases[] = {
        { "UTF-8 with byte order mark", bytesOf ("\xef\xbb\xbf" + plain), true },
        { "UTF-16 little-endian with byte order mark", utf16 (text, false), true },
        { "UTF-16 big-endian with byte order mark", utf16 (text, true), true },
        { "ends inside a UTF-8 sequence", bytesOf (plain.substr (0, plain.size() - 20) + "\xf7"), false },
        { "Latin-1 letter", bytesOf (std::string (plain).insert (50, "\xe9")), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeDistinct();
        const auto before = allValues (processor);
        const auto file = temp.folder.getChildFile ("Encoded.mf");
        // Written as raw data so that the bytes reach the file exactly as given. The name is the
        // same in every round, and each round replaces the whole content.
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        presets.loadPreset (file);
        if (c.loads)
        {
            EXPECT_EQ (value (processor, kParameter_Size), heldValue (kParameter_Size, 400.0f));
            EXPECT_EQ (presets.getPresetPath(), file.getFullPathName());
        }
        else
        {
            EXPECT_EQ (allValues (processor), before);
            EXPECT_EQ (presets.getPresetPath(), juce::String ("/somewhere/Earlier.mf"));
        }
    }
    // Even the two files that are refused raise no alert, as they count as text that is not XML
    // and not as presets of another kind.
    EXPECT_TRUE (alerts.shown.empty());
}

// An attribute given twice: the first counts, and a save writes what is in use, so the preset
// saved from it loads elsewhere with the same settings.
TEST_F (PresetFixture, DoubledAttributesSaveWhatIsInUse)
{
    const auto file = temp.folder.getChildFile ("Doubled.mf");
    // The first "product" matches, so the file is accepted. The first entry belongs to Direction,
    // whose range holds 33 to 2, and leaves Repeats without an entry, so that one takes its
    // default of 15. Mix is 40, not 90.
    ASSERT_TRUE (writeText (file, presetFile ("Marrowfen", " product=\"Tovel v2\" product=\"Other\"",
                                              "<Parameters><PARAM id=\"Direction\" id=\"Repeats\" value=\"33.0\"/>"
                                              "<PARAM id=\"Mix\" value=\"40\" value=\"90\"/></Parameters>")));
    presets.loadPreset (file);
    EXPECT_TRUE (alerts.shown.empty());
    EXPECT_EQ (value (processor, kParameter_Direction), 2.0f);
    EXPECT_EQ (value (processor, kParameter_Repeats), 15.0f);
    EXPECT_EQ (value (processor, kParameter_Mix), heldValue (kParameter_Mix, 40.0f));

    const auto copy = temp.folder.getChildFile ("Copy.mf");
    presets.savePreset (copy);
    MarrowfenTemplateAudioProcessor other;
    // Were the doubled attributes copied into the new file, or the second one chosen on saving,
    // this instance could end up with other settings than the first.
    other.getPresetManager().loadPreset (copy);
    EXPECT_EQ (allValues (other), allValues (processor));
}

#if ! JUCE_WINDOWS
namespace
{
// The first four are regular files with the same broken text in different encodings. The other
// three are things in the folder that are no ordinary files although their name ends in ".mf".
enum class Hostile { utf16LittleEndian, utf16BigEndian, utf8WithMark, utf8, fifo, folder, linkToDevice };

// Makes "B.mf" between two good presets; true when it is a regular file (and so listed). Its
// text ends in a hexadecimal character reference, which the framework's parser stepped past.
bool makeHostile (Hostile kind, const juce::File& b)
{
    // The first 120 characters of a good preset end at value= in the Size entry, so the text
    // breaks off inside a tag, and the character reference added there has no closing semicolon.
    const auto text = goodPreset (400.0f).substring (0, 120) + "&#x4";
    // Every branch returns whether making the file, pipe, folder or link worked, and the caller
    // asserts it. Otherwise a missing "B.mf" would let the steps pass without testing anything.
    switch (kind)
    {
        // Each utf16() call makes its own temporary block. The one supplying the data lives until
        // the end of the statement, so its pointer stays valid while the file is written.
        case Hostile::utf16LittleEndian: return b.replaceWithData (utf16 (text, false).getData(), utf16 (text, false).getSize());
        case Hostile::utf16BigEndian: return b.replaceWithData (utf16 (text, true).getData(), utf16 (text, true).getSize());
        // The extra 3 bytes are the byte order mark, which is not part of the text whose length is
        // taken.
        case Hostile::utf8WithMark: return b.replaceWithData (bytesOf ("\xef\xbb\xbf" + text.toStdString()).getData(), (size_t) text.getNumBytesAsUTF8() + 3);
        case Hostile::utf8: return b.replaceWithText (text);
        // Opening a FIFO for reading normally waits until someone opens it for writing, which
        // nobody does here. Mode 0600 gives the owner both rights, so missing permission is not
        // what stops the load.
        case Hostile::fifo: return mkfifo (b.getFullPathName().toRawUTF8(), 0600) == 0;
        case Hostile::folder: return b.createDirectory();
        case Hostile::linkToDevice: return juce::File ("/dev/zero").createSymbolicLink (b, true);
    }
    // Reached only by a value outside the enumeration, as every named kind returns above.
    return false;
}
} // namespace

// Files that would freeze the message thread or read past the text (a read that waits for a
// writer or never ends), loaded directly and reached by next and previous. Each step runs
// against a deadline; loading one changes nothing, and stepping passes over it to the next good one.
TEST (HostilePresets, NeitherLoadingNorSteppingFreezes)
{
    // Each kind gets its own folder and processor below, so one that leaves something behind does
    // not affect those after it.
    const std::pair<Hostile, const char*> cases[] = {
        { Hostile::utf16LittleEndian, "UTF-16 little-endian, instruction inside an element" },
        { Hostile::utf16BigEndian, "UTF-16 big-endian, instruction inside an element" },
        { Hostile::utf8WithMark, "UTF-8 with byte order mark, instruction inside an element" },
        { Hostile::utf8, "UTF-8, instruction inside an element" },
        { Hostile::fifo, "FIFO" },
        { Hostile::folder, "folder named like a preset" },
        { Hostile::linkToDevice, "link to /dev/zero" },
    };
    // Declared outside the loop, so that it outlives the test's own share of every processor made
    // inside.
    const TempHome home;
    for (const auto& [kind, name] : cases)
    {
        SCOPED_TRACE (name);
        // Owned by the work, so that a stuck load never touches freed memory.
        struct Subject
        {
            TempFolder temp;
            MarrowfenTemplateAudioProcessor processor;
            juce::File file (const char* n) const { return temp.folder.getChildFile (n); }
        };
        // The step's lambda holds a share of its own. If the test gives up on a stuck step, the
        // processor and folder stay alive until the work lets go of them.
        auto subject = std::make_shared<Subject>();
        ASSERT_TRUE (writeText (subject->file ("A.mf"), goodPreset (310.0f)));
        ASSERT_TRUE (writeText (subject->file ("C.mf"), goodPreset (330.0f)));
        ASSERT_TRUE (makeHostile (kind, subject->file ("B.mf")));
        auto& presets = subject->processor.getPresetManager();
        AlertRecorder alerts (presets);

        struct Step { const char* from; int direction; const char* landsOn; };
        // "B.mf" sorts between the two good files, so a step from either side meets it first.
        // Going on from A must end at C (Size 330) and going back from C must end at A (Size 310).
        const Step steps[] = { { "A.mf", 0, "A.mf" }, // load B directly: nothing happens
                               { "A.mf", 1, "C.mf" },
                               { "C.mf", -1, "A.mf" } };
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.direction);
            // Starts from a known good preset outside the deadline, so that the time measured
            // belongs to the step alone.
            presets.loadPreset (subject->file (step.from));
            const auto before = allValues (subject->processor);
            // An ASSERT, because after a timeout the work may still be using the processor and the
            // test must not go on with it. The direction is copied into the lambda, since a
            // reference to the loop's "step" could outlive it.
            ASSERT_TRUE (finishesWithin (std::chrono::seconds (1), [subject, direction = step.direction] {
                auto& pm = subject->processor.getPresetManager();
                direction == 0 ? pm.loadPreset (subject->file ("B.mf"))
                               : direction > 0 ? pm.loadNextPreset() : pm.loadPreviousPreset();
            }));
            EXPECT_EQ (presets.getPresetPath(), subject->file (step.landsOn).getFullPathName());
            // The landing place equals the start only for the direct load of B, where all values
            // must be as before. juce::String is used so that the texts are compared and not two
            // pointers.
            if (juce::String (step.landsOn) == step.from)
                EXPECT_EQ (allValues (subject->processor), before);
            else
                EXPECT_EQ (value (subject->processor, kParameter_Size),
                           heldValue (kParameter_Size, juce::String (step.landsOn) == "C.mf" ? 330.0f : 310.0f));
        }
        EXPECT_TRUE (alerts.shown.empty());
    }
}

// tools/install.sh lays out the preset root: the default preset in Factory and an empty User
// folder, and keeps what a user changed there. It runs here with its build steps stubbed out and
// this build's default-preset writer and bundle standing in for the ones it would make.
TEST (Install, LaysOutThePresetRootAndKeepsTheUsersFiles)
{
    const TempHome home;
    const TempFolder project;
    const auto tools = project.folder.getChildFile ("tools");
    ASSERT_TRUE (tools.createDirectory());
    // The script is run as a copy inside a temporary project, where it finds the stubs below
    // beside it in place of the real setup and build steps.
    ASSERT_TRUE (juce::File (TOVEL_SOURCE_DIR "/tools/install.sh").copyFileTo (tools.getChildFile ("install.sh")));
    for (const auto* stub : { "setup-deps.sh", "build.sh" })
    {
        // Does nothing and reports success, so the script carries on as if the step had been done.
        ASSERT_TRUE (writeText (tools.getChildFile (stub), "#!/bin/sh\nexit 0\n"));
        // A newly written text file is not executable, and the script could not run it as a
        // command.
        ASSERT_TRUE (tools.getChildFile (stub).setExecutePermission (true));
    }
    const auto built = project.folder.getChildFile ("build-install");
    ASSERT_TRUE (built.createDirectory());
    // A link, so that the tool of the current build is run without being copied.
    ASSERT_TRUE (juce::File (TOVEL_DEFAULT_PRESET_TOOL).createSymbolicLink (built.getChildFile ("tovel_default_preset"), true));
    // The single quotes keep a path containing blanks in one piece when a shell reads this line.
    ASSERT_TRUE (writeText (built.getChildFile ("tovel-module.env"), "TOVEL_VST3_BUNDLE='" TOVEL_VST3_BUNDLE "'\n"));

    // Returns false only when the shell could not be started. Failures of the script itself are
    // reported by EXPECT, because ASSERT needs a function returning void and cannot be used in
    // this lambda.
    auto install = [&] {
        juce::ChildProcess run;
        if (! run.start (juce::StringArray { "/bin/bash", tools.getChildFile ("install.sh").getFullPathName() }))
            return false;
        // The output is read before waiting for the end. A script that filled the pipe with nobody
        // reading would block, and the wait would run into its limit of 60000 ms.
        const auto output = run.readAllProcessOutput();
        EXPECT_TRUE (run.waitForProcessToFinish (60000));
        EXPECT_EQ (run.getExitCode(), 0u) << output;
        return true;
    };
    const auto root = juce::File (kProductPresetPath);
    const auto defaultPreset = root.getChildFile ("Factory/Default.mf");

    ASSERT_TRUE (install());
    ASSERT_TRUE (defaultPreset.existsAsFile());
    EXPECT_EQ (defaultPreset.getFullPathName(), juce::File (kDefaultPresetPath).getFullPathName());
    ASSERT_TRUE (root.getChildFile ("User").isDirectory());
    EXPECT_EQ (root.getChildFile ("User").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    MarrowfenTemplateAudioProcessor processor;
    // Moves the values away from the defaults first. Otherwise the comparison below would hold
    // even if the load did nothing.
    setAsHost (processor, nonDefaultValues());
    processor.getPresetManager().loadPreset (defaultPreset);
    EXPECT_EQ (allValues (processor), defaultValues());
    EXPECT_EQ (processor.getPresetManager().getPresetPath(), defaultPreset.getFullPathName());

    // The same bytes a user's save of the defaults writes.
    MarrowfenTemplateAudioProcessor fresh;
    // Saved outside the preset root, so that the installed layout stays as the script left it.
    const auto saved = home.path().getChildFile ("saved.mf");
    fresh.getPresetManager().savePreset (saved);
    EXPECT_EQ (defaultPreset.loadFileAsString(), saved.loadFileAsString());

    // Stands for a default preset the user has changed. Size 444 tells it apart from the installed
    // one, so a second run that overwrote it would be noticed.
    const auto edited = goodPreset (444.0f);
    ASSERT_TRUE (writeText (defaultPreset, edited));
    ASSERT_TRUE (writeText (root.getChildFile ("User/Mine.mf"), goodPreset (333.0f)));
    // The second run finds the folders and both files already there. It has to succeed as well as
    // keep them, which the two checks below compare as whole texts.
    ASSERT_TRUE (install());
    EXPECT_EQ (defaultPreset.loadFileAsString(), edited);
    EXPECT_EQ (root.getChildFile ("User/Mine.mf").loadFileAsString(), goodPreset (333.0f));
}
#endif
