// The preset bar: the name it shows, previous and next, the load and save dialogs (what they are
// asked to show for every kind of press, and what their results do), the real dialogs a person
// gets (JUCE's own when no desktop helper is installed, the helper's otherwise), and the
// file-manager press that must never run a folder's name as a command.

#include "WindowTestSupport.h"

#include "PluginProcessor.h"
#include "PresetController.h"
#include "ProductConstants.h"

#include <cstdlib>

using namespace marrowfen;
using test::TempHome;
using Request = PresetController::FileDialogRequest;

namespace
{
constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

// A preset file as the plug-in writes them, setting Size to `size` milliseconds.
void writePreset (const juce::File& file, float size, const juce::String& root = "Marrowfen")
{
    juce::XmlElement xml (root);
    xml.setAttribute ("product", "Tovel v2");
    xml.setAttribute ("version", "2.0.3");
    auto* parameter = xml.createNewChildElement ("Parameters")->createNewChildElement ("PARAM");
    parameter->setAttribute ("id", "Size");
    parameter->setAttribute ("value", size);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (xml.writeTo (file));
}

// The bar on a panel-sized component of its own, over a real processor.
class PresetBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setSize (392, 393);
        bar = std::make_unique<PresetController> (panel, presets(), 392);
    }

    void TearDown() override { bar.reset(); }

    PresetManager& presets() { return processor.getPresetManager(); }
    float sizeMs() { return processor.getValueTreeState().getRawParameterValue ("Size")->load(); }

    Marrowfen_TextButton& nameButton() { return *dynamic_cast<Marrowfen_TextButton*> (panel.getChildComponent (0)); }
    juce::Button& previousButton() { return *dynamic_cast<juce::Button*> (panel.getChildComponent (1)); }
    juce::Button& nextButton() { return *dynamic_cast<juce::Button*> (panel.getChildComponent (2)); }
    juce::Button& loadButton() { return *dynamic_cast<juce::Button*> (panel.getChildComponent (3)); }
    juce::Button& saveButton() { return *dynamic_cast<juce::Button*> (panel.getChildComponent (4)); }

    // Dialogs are recorded instead of opened; their `finish` is the result a person would choose.
    void recordDialogs()
    {
        bar->setFileDialogOpener ([this] (const Request& r) { requests.push_back (r); });
        bar->setProgramStarter ([this] (const juce::StringArray& command)
        {
            started.push_back (command);
            return true;
        });
    }

    TempHome home; // before the processor: the preset root and the settings file live in it
    MarrowfenTemplateAudioProcessor processor;
    juce::Component panel;
    std::unique_ptr<PresetController> bar;
    std::vector<Request> requests;
    std::vector<juce::StringArray> started;
};

// PATH for one test, pointing at a folder of stand-in programs only (with `which`, through which
// JUCE looks for the desktop's dialog helpers, and `sleep` for a helper that takes its time).
// Each stand-in writes what it was asked into one log.
class FakePrograms
{
public:
    explicit FakePrograms (const juce::File& folder) : bin (folder.getChildFile ("bin"))
    {
        bin.createDirectory();
        for (const char* tool : { "which", "sleep" })
            juce::File ("/usr/bin").getChildFile (tool).createSymbolicLink (bin.getChildFile (tool), true);
        log = folder.getChildFile ("programs.log");

        if (const char* old = std::getenv ("PATH"))
            previousPath = old;

        setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
        setenv ("FAKE_LOG", log.getFullPathName().toRawUTF8(), 1);
        unsetenv ("KDE_FULL_SESSION");
    }

    ~FakePrograms()
    {
        setenv ("PATH", previousPath.toRawUTF8(), 1);
        unsetenv ("FAKE_DIALOG_ACTION");
        unsetenv ("FAKE_DIALOG_DELAY");
    }

    // zenity as the bar meets it: --version answers (or fails, as it does without a display);
    // a file dialog does what dialogWill() said.
    void addDialogHelper (bool answersVersion)
    {
        write ("zenity",
               juce::String ("if [ \"$1\" = --version ]; then echo version >> \"$FAKE_LOG\"; ")
                   + (answersVersion ? "echo 3.44.0; exit 0; fi\n" : "echo 'cannot open display' >&2; exit 1; fi\n")
                   + "{ echo \"cwd=$PWD\"; for a in \"$@\"; do echo \"arg=$a\"; done; } >> \"$FAKE_LOG\"\n"
                     "sleep \"${FAKE_DIALOG_DELAY:-0}\"\n"
                     "case \"$FAKE_DIALOG_ACTION\" in\n"
                     "  choose:*) echo \"done\" >> \"$FAKE_LOG\"; printf '%s\\n' \"${FAKE_DIALOG_ACTION#choose:}\"; exit 0;;\n"
                     "  fail) echo \"done\" >> \"$FAKE_LOG\"; echo 'cannot open display' >&2; exit 255;;\n"
                     "  *) echo \"done\" >> \"$FAKE_LOG\"; exit 1;;\n"
                     "esac\n");
    }

    // A folder opener: records its name and the count of its arguments, then each argument.
    void addOpener (const char* name, bool executable = true)
    {
        write (name, "{ echo \"opener ${0##*/} $#\"; for a in \"$@\"; do echo \"arg=$a\"; done; } >> \"$FAKE_LOG\"\n", executable);
    }

    juce::String program (const char* name) const { return bin.getChildFile (name).getFullPathName(); }
    const juce::File& folder() const { return bin; }

    static void dialogWill (const juce::String& action, const char* delaySeconds = "0")
    {
        setenv ("FAKE_DIALOG_ACTION", action.toRawUTF8(), 1);
        setenv ("FAKE_DIALOG_DELAY", delaySeconds, 1);
    }

    juce::StringArray lines() const
    {
        const auto text = log.loadFileAsString().trimEnd();
        return text.isEmpty() ? juce::StringArray() : juce::StringArray::fromLines (text);
    }
    int count (const juce::String& line) const
    {
        int n = 0;
        for (const auto& l : lines())
            n += l == line ? 1 : 0;
        return n;
    }

private:
    void write (const char* name, const juce::String& body, bool executable = true)
    {
        auto file = bin.getChildFile (name);
        file.replaceWithText ("#!/bin/sh\n" + body, false, false, "\n");
        file.setExecutePermission (executable);
    }

    juce::File bin, log;
    juce::String previousPath;
};

// Buttons the dialog box of JUCE's own file chooser holds.
juce::Button* buttonNamed (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == text)
                return button;

        if (auto* found = buttonNamed (*child, text))
            return found;
    }

    return nullptr;
}

std::vector<juce::FileChooserDialogBox*> ownDialogs() { return test::openWindows<juce::FileChooserDialogBox>(); }
} // namespace

TEST_F (PresetBar, FiveButtonsAndTheNameOfAFreshInstance)
{
    ASSERT_EQ (panel.getNumChildComponents(), 5);
    EXPECT_EQ (nameButton().getText(), "Default");
    EXPECT_EQ (dynamic_cast<Marrowfen_ShapeButton&> (previousButton()).getShape(), 2);
    EXPECT_EQ (dynamic_cast<Marrowfen_ShapeButton&> (nextButton()).getShape(), 3);
    EXPECT_EQ (dynamic_cast<Marrowfen_ShapeButton&> (loadButton()).getShape(), 5);
    EXPECT_EQ (dynamic_cast<Marrowfen_ShapeButton&> (saveButton()).getShape(), 4);
    EXPECT_FALSE (home.presetRoot().exists()) << "the bar creates no folder";
}

// Next and previous replace the parameters at once; the name follows the change message.
TEST_F (PresetBar, NextAndPreviousStepThroughTheFolder)
{
    TOVEL_NEEDS_DISPLAY();
    const auto factory = home.presetRoot().getChildFile ("Factory");
    writePreset (factory.getChildFile ("A.mf"), 100.0f);
    writePreset (factory.getChildFile ("B.mf"), 200.0f);
    writePreset (factory.getChildFile ("C.mf"), 300.0f);
    presets().loadPreset (factory.getChildFile ("A.mf"));
    test::pump (20);
    ASSERT_EQ (nameButton().getText(), "A");

    test::OnDesktop desktop (panel);

    struct Step
    {
        bool next;
        float size;
        const char* name;
    };

    for (const auto& step : { Step { true, 200.0f, "B" }, Step { true, 300.0f, "C" }, Step { true, 100.0f, "A" },
                              Step { false, 300.0f, "C" }, Step { false, 200.0f, "B" } })
    {
        const auto before = nameButton().getText();
        desktop.click (step.next ? nextButton() : previousButton());
        EXPECT_FLOAT_EQ (sizeMs(), step.size) << step.name;
        EXPECT_EQ (nameButton().getText(), before) << "the name waits for the change message";
        test::pump (20);
        EXPECT_EQ (nameButton().getText(), step.name);
    }

    // A name set by any change message, whoever sent it (a restored state, say).
    presets().setPresetPath ("/somewhere/else/Restored.mf");
    test::pump (20);
    EXPECT_EQ (nameButton().getText(), "Restored");
}

// Between the good presets lie files that do not load: cut off, over the size cap, of the wrong
// kind, and of the right kind without parameters. Next and previous pass over each (the
// wrong-kind one after its alert) and reach every good preset in both directions, wrapping.
TEST_F (PresetBar, NextAndPreviousStepOverPresetsThatDoNotLoad)
{
    TOVEL_NEEDS_DISPLAY();
    const auto folder = home.presetRoot().getChildFile ("User");
    writePreset (folder.getChildFile ("A.mf"), 100.0f);
    writePreset (folder.getChildFile ("D.mf"), 200.0f);
    writePreset (folder.getChildFile ("G.mf"), 300.0f);
    writePreset (folder.getChildFile ("E.mf"), 400.0f, "Other");
    juce::MemoryBlock good;
    ASSERT_TRUE (folder.getChildFile ("A.mf").loadFileAsData (good));
    ASSERT_TRUE (folder.getChildFile ("B.mf").replaceWithData (good.getData(), good.getSize() - 30));
    ASSERT_TRUE (folder.getChildFile ("C.mf").replaceWithText (good.toString().replace ("<Parameters>", "<Parameters><!--"
                                                               + juce::String::repeatedString ("x", 1 << 20) + "-->")));
    ASSERT_TRUE (folder.getChildFile ("F.mf").replaceWithText ("<Marrowfen product=\"Tovel v2\"/>"));
    std::vector<juce::String> alerts;
    presets().setAlertPresenter ([&] (const juce::MessageBoxOptions& o) { alerts.push_back (o.getMessage()); });

    presets().loadPreset (folder.getChildFile ("A.mf"));
    test::OnDesktop desktop (panel);
    struct Step
    {
        bool next;
        float size;
        const char* name;
        size_t alertsSoFar;
    };
    for (const auto& step : { Step { true, 200.0f, "D", 0 }, Step { true, 300.0f, "G", 1 }, Step { true, 100.0f, "A", 1 },
                              Step { false, 300.0f, "G", 1 }, Step { false, 200.0f, "D", 2 }, Step { false, 100.0f, "A", 2 } })
    {
        desktop.click (step.next ? nextButton() : previousButton());
        test::pump (20);
        EXPECT_FLOAT_EQ (sizeMs(), step.size) << step.name;
        EXPECT_EQ (nameButton().getText(), step.name);
        EXPECT_EQ (alerts.size(), step.alertsSoFar) << step.name;
    }
    ASSERT_EQ (alerts.size(), 2u);
    EXPECT_EQ (alerts[0], makeIncompatiblePresetAlert ("E").getMessage());

    // With no other preset that loads, the current one is loaded again; with none at all (the
    // current one spoilt since), nothing changes.
    for (const auto* name : { "D.mf", "G.mf" })
        ASSERT_TRUE (folder.getChildFile (name).deleteFile());
    processor.getValueTreeState().getParameter ("Size")->setValueNotifyingHost (0.9f);
    desktop.click (nextButton());
    EXPECT_FLOAT_EQ (sizeMs(), 100.0f);
    ASSERT_TRUE (folder.getChildFile ("A.mf").replaceWithText ("spoilt"));
    processor.getValueTreeState().getParameter ("Size")->setValueNotifyingHost (0.9f);
    const auto held = sizeMs();
    desktop.click (previousButton());
    test::pump (20);
    EXPECT_EQ (sizeMs(), held);
    EXPECT_EQ (nameButton().getText(), "A");
}

// What each press asks the dialog to show: title, pattern, flags and start file.
TEST_F (PresetBar, DialogTitlesPatternsAndStartFiles)
{
    TOVEL_NEEDS_DISPLAY();
    FakePrograms programs (home.path());
    programs.addOpener ("xdg-open");
    recordDialogs();
    test::OnDesktop desktop (panel);
    const auto root = home.presetRoot();

    const auto expectLast = [&] (const char* title, int flags, const juce::File& start, const char* what)
    {
        ASSERT_FALSE (requests.empty()) << what;
        EXPECT_EQ (requests.back().title, title) << what;
        EXPECT_EQ (requests.back().pattern, "*.mf") << what;
        EXPECT_EQ (requests.back().flags, flags) << what;
        EXPECT_EQ (requests.back().startFile, start) << what;
    };

    using M = juce::ModifierKeys;
    const auto centre = nameButton().getLocalBounds().toFloat().getCentre();

    desktop.press (nameButton(), centre);
    desktop.release();
    expectLast ("Load Preset", openFlags, root.getChildFile ("Factory/Default.mf"), "plain press: the current preset");

    desktop.press (nameButton(), centre, 0, M::rightButtonModifier);
    desktop.release();
    expectLast ("Load Preset", openFlags, root.getChildFile ("Factory/Default.mf"), "right button: as the left");

    desktop.press (nameButton(), centre, M::altModifier);
    desktop.release();
    expectLast ("Load Preset", openFlags, root, "Alt-press: the preset root");

    desktop.click (loadButton());
    expectLast ("Load Preset", openFlags, root, "load button: the preset root");

    desktop.click (saveButton());
    expectLast ("Save Preset", saveFlags, root.getChildFile ("User/Default.mf"), "save from the factory folder");

    presets().setPresetPath (root.getChildFile ("User/Mine.mf").getFullPathName());
    desktop.click (saveButton());
    expectLast ("Save Preset", saveFlags, root.getChildFile ("User/Mine.mf"), "save from the user folder");

    presets().setPresetPath ("/tmp/a/Factory/b/Factory/c.mf");
    desktop.click (saveButton());
    expectLast ("Save Preset", saveFlags, juce::File ("/tmp/a/User/b/User/c.mf"), "Factory twice");

    presets().setPresetPath ("/tmp/elsewhere/factory/d.mf");
    desktop.click (saveButton());
    expectLast ("Save Preset", saveFlags, juce::File ("/tmp/elsewhere/factory/d.mf"), "the replacement keeps letter case");

    // Ctrl (with or without Alt) shows the folder instead, and opens no dialog.
    const auto dialogs = requests.size();
    presets().setPresetPath (home.path().getChildFile ("x.mf").getFullPathName());
    desktop.press (nameButton(), centre, M::ctrlModifier);
    desktop.release();
    desktop.press (nameButton(), centre, M::ctrlModifier | M::altModifier);
    desktop.release();
    EXPECT_EQ (requests.size(), dialogs);
    ASSERT_EQ (started.size(), 2u);
    EXPECT_EQ (started[0], juce::StringArray (programs.program ("xdg-open"), home.path().getFullPathName()));
    EXPECT_EQ (started[1], started[0]);

    // Nothing of this changed the preset.
    EXPECT_EQ (presets().getPresetPath(), home.path().getChildFile ("x.mf").getFullPathName());
}

// The same rules for a Windows path, whose separators become backslashes first: a fresh
// instance's save dialog opens in the user folder there too.
TEST (PresetBarRules, SaveStartPathOnBothPlatforms)
{
    struct Case
    {
        const char* path;
        bool windows;
        const char* start;
    };

    const Case cases[] = {
        { "~/.local/share/Marrowfen/Tovel v2/Presets/Factory/Default.mf", false, "~/.local/share/Marrowfen/Tovel v2/Presets/User/Default.mf" },
        { "/a/Factory/b/Factory/c.mf", false, "/a/User/b/User/c.mf" },
        { "/a/User/c.mf", false, "/a/User/c.mf" },
        { "/a/FactoryPresets/c.mf", false, "/a/FactoryPresets/c.mf" },
        { "C:/Program Files/Common Files/Marrowfen/Tovel v2/Presets/Factory/Default.mf", true,
          "C:\\Program Files\\Common Files\\Marrowfen\\Tovel v2\\Presets\\User\\Default.mf" },
        { "C:\\Presets\\Factory\\x.mf", true, "C:\\Presets\\User\\x.mf" },
        { "C:/Presets/factory/x.mf", true, "C:\\Presets\\factory\\x.mf" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetController::saveStartPath (c.path, c.windows), c.start) << c.path;

    EXPECT_EQ (PresetController::saveStartPath (kDefaultPresetPath, false), kProductPresetPath + "/User/Default.mf");
}

// The dialogs' results: a chosen file loads (or saves) and the name follows; a cancelled dialog
// does nothing at all; a file of the wrong kind brings the warning and keeps the name.
TEST_F (PresetBar, DialogResults)
{
    TOVEL_NEEDS_DISPLAY();
    recordDialogs();
    test::OnDesktop desktop (panel);

    const auto good = home.path().getChildFile ("Chosen.mf");
    writePreset (good, 420.0f);

    // Cancelled load and save: nothing happens.
    desktop.click (loadButton());
    desktop.click (saveButton());
    ASSERT_EQ (requests.size(), 2u);
    requests[0].finish (juce::File());
    requests[1].finish (juce::File());
    test::pump (30);
    EXPECT_FLOAT_EQ (sizeMs(), 150.0f);
    EXPECT_EQ (presets().getPresetPath(), kDefaultPresetPath);
    EXPECT_EQ (nameButton().getText(), "Default");
    EXPECT_FALSE (home.presetRoot().exists());

    // A chosen file loads.
    desktop.click (loadButton());
    requests.back().finish (good);
    EXPECT_FLOAT_EQ (sizeMs(), 420.0f);
    test::pump (30);
    EXPECT_EQ (nameButton().getText(), "Chosen");

    // A file of the wrong kind: the warning, and everything stays.
    const auto foreign = home.path().getChildFile ("Foreign.mf");
    writePreset (foreign, 77.0f, "Someone");
    desktop.click (loadButton());
    requests.back().finish (foreign);
    ASSERT_TRUE (test::pumpUntil ([] { return ! test::openWindows<juce::AlertWindow>().empty(); }));
    auto* alert = test::openWindows<juce::AlertWindow>().back();
    EXPECT_EQ (alert->getName(), "Marrowfen Tovel v2");
    bool messageShown = false;
    for (auto* label : test::childrenOfType<juce::Label> (*alert))
        messageShown = messageShown || label->getText().contains ("Unable to read data from preset \"Foreign\"");
    EXPECT_TRUE (messageShown);
    test::pump (30);
    EXPECT_EQ (nameButton().getText(), "Chosen");
    EXPECT_FLOAT_EQ (sizeMs(), 420.0f);
    alert->exitModalState (0);
    test::pump (30);

    // A chosen save file is written under exactly that name and becomes the current preset.
    const auto saved = home.path().getChildFile ("User/Written");
    saved.getParentDirectory().createDirectory();
    desktop.click (saveButton());
    requests.back().finish (saved);
    EXPECT_TRUE (saved.existsAsFile());
    test::pump (30);
    EXPECT_EQ (nameButton().getText(), "Written");
}

// With no desktop helper on PATH, or one that cannot run (it fails --version, as without a
// display), a press brings up JUCE's own dialog with the same title; a person cancels it and
// nothing changes. The helper is asked once whether it runs, and never for a dialog.
TEST_F (PresetBar, JuceOwnDialogWithoutARunnableDesktopHelper)
{
    TOVEL_NEEDS_DISPLAY();
    test::OnDesktop desktop (panel);

    for (const bool helperInstalled : { false, true })
    {
        SCOPED_TRACE (helperInstalled ? "a helper that cannot run" : "no helper on PATH");
        const auto folder = home.path().getChildFile (helperInstalled ? "broken" : "none");
        FakePrograms programs (folder);

        if (helperInstalled)
            programs.addDialogHelper (false);

        for (auto* button : { &loadButton(), &saveButton() })
        {
            const auto title = button == &loadButton() ? "Load Preset" : "Save Preset";
            desktop.click (*button);
            ASSERT_TRUE (test::pumpUntil ([] { return ownDialogs().size() == 1; })) << title;
            auto* dialog = ownDialogs().front();
            EXPECT_EQ (dialog->getName(), title);

            auto* cancel = buttonNamed (*dialog, "Cancel");
            ASSERT_NE (cancel, nullptr);
            cancel->triggerClick();
            ASSERT_TRUE (test::pumpUntil ([] { return ownDialogs().empty(); }));
            test::pump (30);
            EXPECT_EQ (presets().getPresetPath(), kDefaultPresetPath);
            EXPECT_EQ (nameButton().getText(), "Default");
            EXPECT_FLOAT_EQ (sizeMs(), 150.0f);
        }

        EXPECT_EQ (programs.count ("version"), helperInstalled ? 1 : 0);
        EXPECT_FALSE (programs.lines().contains ("arg=--file-selection"));
    }

    // Closing the editor while JUCE's dialog is open closes it without a callback.
    desktop.click (loadButton());
    ASSERT_TRUE (test::pumpUntil ([] { return ownDialogs().size() == 1; }));
    bar.reset();
    ASSERT_TRUE (test::pumpUntil ([] { return ownDialogs().empty(); }));
}

// With a desktop helper that runs: it is asked for the title, the pattern and the start file; its
// choice loads; a cancel does nothing, however quick, and brings no second dialog, nor does a
// helper that fails; a new dialog ends the one still open without its result. Whether the
// helper runs is asked once.
TEST_F (PresetBar, DesktopHelperDialog)
{
    TOVEL_NEEDS_DISPLAY();
    FakePrograms programs (home.path());
    programs.addDialogHelper (true);

    if (! juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the dialog helper was looked for earlier in this process; run this test on its own";

    test::OnDesktop desktop (panel);
    const auto chosen = home.path().getChildFile ("Picked.mf");
    writePreset (chosen, 333.0f);

    // The helper's choice is loaded.
    FakePrograms::dialogWill ("choose:" + chosen.getFullPathName());
    desktop.click (nameButton());
    ASSERT_TRUE (test::pumpUntil ([&] { return nameButton().getText() == "Picked"; }));
    EXPECT_FLOAT_EQ (sizeMs(), 333.0f);
    const auto asked = programs.lines();
    EXPECT_TRUE (asked.contains ("arg=--file-selection"));
    EXPECT_TRUE (asked.contains ("arg=--title=Load Preset"));
    EXPECT_TRUE (asked.contains ("arg=--file-filter=*.mf"));
    EXPECT_TRUE (asked.contains ("arg=--filename=Default.mf")) << "starts at the current preset";
    EXPECT_FALSE (asked.contains ("arg=--save"));

    // A person's cancel (after a while): nothing, and no second dialog.
    FakePrograms::dialogWill ("cancel", "1");
    const int doneBefore = programs.count ("done");
    desktop.click (saveButton());
    ASSERT_TRUE (test::pumpUntil ([&] { return programs.count ("done") > doneBefore; }));
    test::pump (400);
    EXPECT_TRUE (ownDialogs().empty());
    EXPECT_TRUE (programs.lines().contains ("arg=--save"));
    EXPECT_TRUE (programs.lines().contains ("arg=--title=Save Preset"));
    EXPECT_EQ (nameButton().getText(), "Picked");

    // A cancel at once, or a helper that ends with an error: the dialog ends there.
    for (const char* action : { "cancel", "fail" })
    {
        FakePrograms::dialogWill (action);
        const int doneBeforeThis = programs.count ("done");
        desktop.click (loadButton());
        ASSERT_TRUE (test::pumpUntil ([&] { return programs.count ("done") > doneBeforeThis; })) << action;
        test::pump (600);
        EXPECT_TRUE (ownDialogs().empty()) << action << ": no second dialog";
        EXPECT_EQ (programs.count ("done"), doneBeforeThis + 1) << action << ": the helper is not asked again";
        EXPECT_EQ (nameButton().getText(), "Picked");
    }

    // A new dialog while the first is still open: the first ends and its choice never loads.
    const auto other = home.path().getChildFile ("Other.mf");
    writePreset (other, 44.0f);
    FakePrograms::dialogWill ("choose:" + other.getFullPathName(), "2");
    const int launchedBefore = programs.count ("arg=--file-selection");
    desktop.click (loadButton());
    ASSERT_TRUE (test::pumpUntil ([&] { return programs.count ("arg=--file-selection") > launchedBefore; }));
    FakePrograms::dialogWill ("cancel", "1");
    const int doneNow = programs.count ("done");
    desktop.click (saveButton());
    ASSERT_TRUE (test::pumpUntil ([&] { return programs.count ("done") > doneNow; }, 10000));
    test::pump (1500); // past the moment the first helper would have answered
    EXPECT_EQ (programs.count ("done"), doneNow + 1) << "the first helper was ended";
    EXPECT_EQ (nameButton().getText(), "Picked");
    EXPECT_FLOAT_EQ (sizeMs(), 333.0f);
    EXPECT_TRUE (ownDialogs().empty());
    EXPECT_EQ (programs.count ("version"), 1);
}

// Ctrl-press: the folder opens through the desktop's opener with the path as one argument and
// no shell in between, so a folder name holding $(...) or backticks stays a name.
TEST_F (PresetBar, FolderOpensWithoutAShell)
{
    TOVEL_NEEDS_DISPLAY();
    FakePrograms programs (home.path());
    programs.addOpener ("xdg-open");
    const auto folder = home.path().getChildFile ("Presets $(touch marker) `touch marker2`");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    home.path().setAsCurrentWorkingDirectory();
    test::OnDesktop desktop (panel);

    presets().setPresetPath (folder.getChildFile ("Gift.mf").getFullPathName()); // a restored project's path
    desktop.press (nameButton(), { 46.0f, 10.0f }, juce::ModifierKeys::ctrlModifier);
    desktop.release();

    ASSERT_TRUE (test::pumpUntil ([&] { return programs.lines().contains ("opener xdg-open 1"); }));
    test::pump (100);
    EXPECT_EQ (programs.lines(), juce::StringArray ("opener xdg-open 1", "arg=" + folder.getFullPathName()));
    EXPECT_FALSE (home.path().getChildFile ("marker").exists());
    EXPECT_FALSE (home.path().getChildFile ("marker2").exists());
    EXPECT_FALSE (folder.getChildFile ("marker").exists());
    EXPECT_EQ (bar->getChooser(), nullptr) << "no dialog";
}

// Which folder a Ctrl-press shows: the path itself when it is a folder, else its folder when
// that exists, else none; never a file.
TEST_F (PresetBar, FolderFallbacks)
{
    TOVEL_NEEDS_DISPLAY();
    FakePrograms programs (home.path());
    programs.addOpener ("xdg-open");
    recordDialogs();
    test::OnDesktop desktop (panel);
    const auto folder = home.path().getChildFile ("Presets");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Some.mf");
    file.replaceWithText ("x");

    struct Case
    {
        juce::String path;
        juce::String opened; // empty: nothing is opened
    };

    const Case cases[] = {
        { folder.getFullPathName(), folder.getFullPathName() },
        { file.getFullPathName(), folder.getFullPathName() },
        { folder.getChildFile ("Missing.mf").getFullPathName(), folder.getFullPathName() },
        { home.path().getChildFile ("Gone/Missing.mf").getFullPathName(), {} },
        { file.getChildFile ("Inside.mf").getFullPathName(), {} }, // its "folder" is a file
    };

    for (const auto& c : cases)
    {
        started.clear();
        presets().setPresetPath (c.path);
        desktop.press (nameButton(), { 46.0f, 10.0f }, juce::ModifierKeys::ctrlModifier);
        desktop.release();

        if (c.opened.isEmpty())
        {
            EXPECT_TRUE (started.empty()) << c.path;
        }
        else
        {
            ASSERT_EQ (started.size(), 1u) << c.path;
            EXPECT_EQ (started[0], juce::StringArray (programs.program ("xdg-open"), c.opened)) << c.path;
        }
    }

    EXPECT_TRUE (requests.empty());
}

// Which opener a Ctrl-press starts: the first of xdg-open, gio (with "open") and kde-open that
// PATH holds as an executable file, the folder as one argument; none, and nothing happens. An
// empty PATH finds nothing, also where the current folder holds an opener.
TEST_F (PresetBar, FolderOpenerComesFromPath)
{
    TOVEL_NEEDS_DISPLAY();
    test::OnDesktop desktop (panel);
    const auto presetFolder = home.path().getChildFile ("My Presets");
    ASSERT_TRUE (presetFolder.createDirectory().wasOk());
    presets().setPresetPath (presetFolder.getChildFile ("Some.mf").getFullPathName());
    const auto arg = "arg=" + presetFolder.getFullPathName();

    struct Case
    {
        const char* why;
        std::vector<const char*> installed;
        juce::StringArray expected; // the opener's log; empty: nothing ran
        bool emptyPath = false;
    };

    const Case cases[] = {
        { "gio alone", { "gio" }, { "opener gio 2", "arg=open", arg } },
        { "all three", { "kde-open", "gio", "xdg-open" }, { "opener xdg-open 1", arg } },
        { "gio before kde-open", { "kde-open", "gio" }, { "opener gio 2", "arg=open", arg } },
        { "kde-open alone", { "kde-open" }, { "opener kde-open 1", arg } },
        { "an xdg-open that cannot run", { "-xdg-open", "kde-open" }, { "opener kde-open 1", arg } },
        { "none", {}, {} },
        { "empty PATH, opener in the current folder", { "xdg-open", "gio" }, {}, true },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        FakePrograms programs (home.path().getChildFile ("case" + juce::String (n++)));

        for (const juce::String name : c.installed)
            programs.addOpener (name.trimCharactersAtStart ("-").toRawUTF8(), ! name.startsWith ("-"));

        if (c.emptyPath)
        {
            programs.folder().setAsCurrentWorkingDirectory();
            setenv ("PATH", "", 1);
        }

        desktop.press (nameButton(), { 46.0f, 10.0f }, juce::ModifierKeys::ctrlModifier);
        desktop.release();

        if (! c.expected.isEmpty())
        {
            ASSERT_TRUE (test::pumpUntil ([&] { return programs.lines().size() >= c.expected.size(); }));
        }
        test::pump (200); // time for a wrong or second program to show up
        EXPECT_EQ (programs.lines(), c.expected);
        EXPECT_EQ (bar->getChooser(), nullptr) << "no dialog";
    }
}
