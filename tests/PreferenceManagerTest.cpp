// The per-user settings file: where it lives, when it is touched, and that a file which is not
// ours is never overwritten.

#include "StateTestSupport.h"
#include "Reader.h"

#include <optional>
#include <tuple>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace marrowfen;
using namespace marrowfen::test;

namespace
{
struct PreferenceFixture : ::testing::Test
{
    TempHome home;

    juce::File settingsFile() const { return home.settingsFile(); }

    static juce::String propertiesFile (const juce::String& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n";
    }

    // The "val" text stored for a key, or nothing when the key is absent.
    juce::String storedText (const juce::String& key) const
    {
        const auto xml = juce::parseXML (settingsFile());
        if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
            return "<not a properties file>";
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            if (e->getStringAttribute ("name") == key)
                return e->getStringAttribute ("val");
        return {};
    }
};
} // namespace

TEST_F (PreferenceFixture, WithoutAFileReadsGiveTheDefaultAndWriteNothing)
{
    {
        PreferenceManager prefs;
        EXPECT_EQ (prefs.getPreference ("EditorScale", 1.0), 1.0);
        EXPECT_EQ (prefs.getPreference ("EditorScale", 1.6), 1.6);
    }
    EXPECT_TRUE (home.contents().isEmpty()) << home.contents().joinIntoString (", ");
}

// The file is written the moment the scale changes, not seconds later or when the window closes.
TEST_F (PreferenceFixture, FirstWriteCreatesTheFoldersAndTheFileAtOnce)
{
    PreferenceManager prefs;
    prefs.setPreference ("EditorScale", (double) 1.2f);

    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (home.contents(), juce::StringArray ({ "Marrowfen", "Marrowfen/Tovel v2", "Marrowfen/Tovel v2/Tovel v2.settings" }));
    // The single-precision scale widened to double, in the framework's full text of a double.
    EXPECT_EQ (storedText ("EditorScale"), juce::String ("1.2000000476837158"));
    EXPECT_EQ (prefs.getPreference ("EditorScale", 1.0), (double) 1.2f);

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 1);

    PreferenceManager another;
    EXPECT_EQ (another.getPreference ("EditorScale", 1.0), (double) 1.2f);
}

TEST_F (PreferenceFixture, EveryWriteReplacesTheStoredValue)
{
    PreferenceManager prefs;
    for (const float scale : { 1.4f, 2.0f, 0.8f, 0.8f })
    {
        prefs.setPreference ("EditorScale", (double) scale);
        PreferenceManager reader;
        EXPECT_EQ (reader.getPreference ("EditorScale", 1.0), (double) scale);
    }
}

namespace
{
struct ReadCase
{
    const char* name;
    juce::String content;
    double expected; // with the caller's default 1.0
};
} // namespace

TEST_F (PreferenceFixture, ReadsFollowTheFileAsItWasAtFirstUse)
{
    const ReadCase cases[] = {
        { "stored value", propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.6\"/>"), 1.6 },
        { "key in lower case", propertiesFile ("<VALUE name=\"editorscale\" val=\"1.6\"/>"), 1.0 },
        { "key in upper case", propertiesFile ("<VALUE name=\"EDITORSCALE\" val=\"1.6\"/>"), 1.0 },
        { "no such key", propertiesFile ("<VALUE name=\"Other\" val=\"1.6\"/>"), 1.0 },
        { "text that is no number", propertiesFile ("<VALUE name=\"EditorScale\" val=\"big\"/>"), 0.0 },
        { "number with a tail", propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.4x\"/>"), 1.4 },
        { "foreign text", "this is somebody else's file\n", 1.0 },
        { "foreign XML", "<?xml version=\"1.0\"?><SETTINGS><VALUE name=\"EditorScale\" val=\"1.6\"/></SETTINGS>", 1.0 },
        { "tags in other letter case", "<properties><value name=\"EditorScale\" val=\"1.6\"/></properties>", 1.6 },
        { "instruction before text", propertiesFile ("<?x?>y<VALUE name=\"EditorScale\" val=\"1.6\"/>"), 1.6 },
        // The DTD is not read, so the entity it would declare stays text.
        { "a DOCTYPE naming another file",
          "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES SYSTEM \"scale.dtd\"><PROPERTIES><VALUE name=\"EditorScale\" val=\"&s;\"/></PROPERTIES>", 0.0 },
        { "huge exponent", propertiesFile ("<VALUE name=\"EditorScale\" val=\"1e9999999999\"/>"), std::numeric_limits<double>::infinity() },
        { "tiny exponent", propertiesFile ("<VALUE name=\"EditorScale\" val=\"-1e-9999999999\"/>"), -0.0 },
        { "given twice: the last counts", propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.6\"/><VALUE name=\"EditorScale\" val=\"1.2\"/>"), 1.2 },
    };

    ASSERT_TRUE (writeText (settingsFile().getSiblingFile ("scale.dtd"), "<!ENTITY s \"1.7\">"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Made before the file is written: construction reads nothing, the first use does.
        PreferenceManager prefs;
        ASSERT_TRUE (writeText (settingsFile(), c.content));
        EXPECT_EQ (prefs.getPreference ("EditorScale", 1.0), c.expected);

        // Read once on first use: a later change on disk is not seen by this instance.
        ASSERT_TRUE (writeText (settingsFile(), propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.8\"/>")));
        EXPECT_EQ (prefs.getPreference ("EditorScale", 1.0), c.expected);
    }
}

// A file that exists but cannot be read as settings belongs to someone else (or was damaged):
// writes are refused, also by the destructor, and the file keeps every byte. Some of these the
// framework's reader would not survive (it would read past the text's end, never return, or read
// the file a DOCTYPE names), so they are refused before the framework opens the file.
TEST_F (PreferenceFixture, AFileThatIsNotOursIsNeverOverwritten)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    const std::string valid = propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.6\"/>").toStdString();

    const std::pair<const char*, std::string> foreign[] = {
        { "plain text", "this is somebody else's file\n" },
        { "other XML", "<?xml version=\"1.0\"?><SETTINGS><VALUE name=\"EditorScale\" val=\"1.6\"/></SETTINGS>" },
        { "not UTF-8", std::string (valid).insert (60, "\xe9") },
        { "ends inside a UTF-8 sequence", valid.substr (0, valid.size() - 16) + "\xf0" },
        { "a character in a longer form than needed", std::string (valid).insert (60, "\xc1\x84") },
        { "cut off", valid.substr (0, valid.size() - 20) },
        { "over the size cap", propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.6\"/><!--" + std::string (64 << 10, 'x') + "-->").toStdString() },
        { "binary properties", std::string ("PROP\x01\x00\x00\x00", 8) + std::string ("\x0b\x00\x00\x00" "EditorScale" "\x03\x00\x00\x00" "1.6", 22) },
    };
    for (const auto& [name, content] : foreign)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (settingsFile().replaceWithData (content.data(), content.size()));
        {
            PreferenceManager prefs;
            prefs.setPreference ("EditorScale", 1.4);
            EXPECT_EQ (prefs.getPreference ("EditorScale", 1.0), 1.0);
        }
        juce::MemoryBlock after;
        ASSERT_TRUE (settingsFile().loadFileAsData (after));
        EXPECT_EQ (after.getSize(), content.size());
        EXPECT_TRUE (after.matches (content.data(), content.size()));
    }
}

#if ! JUCE_WINDOWS
namespace
{
// Reads the scale and then stores another, as opening an editor and clicking a scale button do,
// on a worker against a deadline: a settings file that blocks the reader fails the test.
struct ScaleRun
{
    double read = -1.0, readAfterClick = -1.0;
};

std::optional<ScaleRun> openAndClick (const juce::File& user, const juce::File& allUsers, double clicked)
{
    auto run = std::make_shared<ScaleRun>();
    if (! finishesWithin (std::chrono::seconds (2), [run, user, allUsers, clicked] {
            PreferenceManager prefs (user, allUsers);
            run->read = prefs.getPreference ("EditorScale", 1.0);
            prefs.setPreference ("EditorScale", clicked);
            run->readAfterClick = prefs.getPreference ("EditorScale", 1.0);
        }))
        return {};
    return *run;
}
} // namespace

// Each settings file is judged on its own: an all-users file that cannot be read only supplies
// nothing, and the user's own file stays in use for reading and writing.
TEST_F (PreferenceFixture, ARefusedAllUsersFileLeavesTheUsersFileInUse)
{
    const auto allUsers = home.path().getChildFile ("all-users/Marrowfen/Tovel v2/Tovel v2.settings");
    enum class Kind { text, fifo, folder };
    const std::tuple<const char*, Kind, std::string> refused[] = {
        { "foreign text", Kind::text, "not a settings file" },
        { "not UTF-8", Kind::text, propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.9\xe9\"/>").toStdString() },
        { "over the size cap", Kind::text, propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.9\"/>" + juce::String::repeatedString (" ", 64 << 10)).toStdString() },
        { "FIFO", Kind::fifo, {} },
        { "folder", Kind::folder, {} },
    };
    for (const auto& [name, kind, content] : refused)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (writeText (settingsFile(), propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.4\"/>")));
        allUsers.getParentDirectory().deleteRecursively();
        ASSERT_TRUE (allUsers.getParentDirectory().createDirectory());
        if (kind == Kind::text)
            ASSERT_TRUE (allUsers.replaceWithData (content.data(), content.size()));
        else
            ASSERT_TRUE (kind == Kind::fifo ? mkfifo (allUsers.getFullPathName().toRawUTF8(), 0600) == 0 : allUsers.createDirectory());

        const auto run = openAndClick (settingsFile(), allUsers, 1.6);
        ASSERT_TRUE (run.has_value());
        EXPECT_EQ (run->read, 1.4);
        EXPECT_EQ (run->readAfterClick, 1.6);
        EXPECT_EQ (storedText ("EditorScale"), juce::String ("1.6"));
        if (kind == Kind::text)
        {
            EXPECT_EQ (allUsers.loadFileAsString().toStdString(), content);
        }
    }

    // A readable all-users file supplies what the user's file lacks; a user's file that cannot be
    // read (here a FIFO) gives the default whatever the all-users file holds, and stays as it is.
    ASSERT_TRUE (allUsers.getParentDirectory().deleteRecursively() && writeText (allUsers, propertiesFile ("<VALUE name=\"EditorScale\" val=\"1.8\"/>")));
    ASSERT_TRUE (writeText (settingsFile(), propertiesFile ("<VALUE name=\"Other\" val=\"1\"/>")));
    auto run = openAndClick (settingsFile(), allUsers, 1.2);
    ASSERT_TRUE (run.has_value());
    EXPECT_EQ (run->read, 1.8);

    ASSERT_TRUE (settingsFile().deleteFile() && mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600) == 0);
    run = openAndClick (settingsFile(), allUsers, 1.2);
    ASSERT_TRUE (run.has_value());
    EXPECT_EQ (run->read, 1.0);
    EXPECT_EQ (run->readAfterClick, 1.0);
    EXPECT_FALSE (settingsFile().existsAsFile() && isRegularFile (settingsFile()));
}
#endif

TEST_F (PreferenceFixture, OtherKeysInTheFileSurviveAWrite)
{
    ASSERT_TRUE (writeText (settingsFile(), propertiesFile ("<VALUE name=\"editorscale\" val=\"1.6\"/><VALUE name=\"Other\" val=\"abc\"/>")));
    PreferenceManager prefs;
    prefs.setPreference ("EditorScale", 1.4);
    EXPECT_EQ (storedText ("EditorScale"), juce::String ("1.4"));
    EXPECT_EQ (storedText ("editorscale"), juce::String ("1.6"));
    EXPECT_EQ (storedText ("Other"), juce::String ("abc"));
}

// A write that fails stays pending: the next write and the destructor try again.
TEST_F (PreferenceFixture, AFailedWriteIsRetriedByTheDestructor)
{
    const auto blocker = home.path().getChildFile ("Marrowfen");
    ASSERT_TRUE (writeText (blocker, "a file where the folder should be"));
    {
        PreferenceManager prefs;
        prefs.setPreference ("EditorScale", 1.6);
        EXPECT_EQ (prefs.getPreference ("EditorScale", 1.0), 1.6);
        EXPECT_FALSE (settingsFile().exists());

        ASSERT_TRUE (blocker.deleteFile());
        EXPECT_FALSE (settingsFile().exists());
    }
    EXPECT_EQ (storedText ("EditorScale"), juce::String ("1.6"));
}

// Hosts create many instances (and short-lived ones to describe the plug-in) without an editor:
// none of that may touch the user's disk.
TEST_F (PreferenceFixture, AProcessorWithoutAnEditorLeavesTheDiskUntouched)
{
    {
        MarrowfenTemplateAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; i < 20; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < 256; ++s)
                    buffer.setSample (ch, s, std::sin ((float) (i * 256 + s) * 0.01f));
            processor.processBlock (buffer, midi);
        }
        setAsHost (processor, nonDefaultValues());
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        MarrowfenTemplateAudioProcessor copy;
        copy.setStateInformation (state.getData(), (int) state.getSize());
        processor.releaseResources();
    }
    EXPECT_TRUE (home.contents().isEmpty()) << home.contents().joinIntoString (", ");
}
