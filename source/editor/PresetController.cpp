#include "PresetController.h"

#include "ProductConstants.h"

#if JUCE_LINUX || JUCE_BSD
 #include <unistd.h>
#endif

namespace marrowfen
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// A helper that takes longer than this to print its version is taken as unable to run.
constexpr int kHelperAnswerMilliseconds = 5000;

// The program `name` as a shell would find it: the first executable file of that name in the
// folders of PATH. Only absolute entries count: an empty or relative one would run whatever the
// host's current folder holds.
juce::File findOnPath (const char* name)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto program = juce::File (folder).getChildFile (name);

        if (program.existsAsFile() && access (program.getFullPathName().toRawUTF8(), X_OK) == 0)
            return program;
    }

    return {};
}

// The first of the desktop's folder openers found on PATH, with its arguments: the folder is
// one argument of its own. Empty when there is none.
juce::StringArray folderOpenerCommand (const juce::File& folder)
{
    struct Opener
    {
        const char* program;
        const char* verb;
    };

    for (const auto& opener : { Opener { "xdg-open", nullptr }, Opener { "gio", "open" }, Opener { "kde-open", nullptr } })
    {
        const auto program = findOnPath (opener.program);

        if (program == juce::File())
            continue;

        juce::StringArray command (program.getFullPathName());

        if (opener.verb != nullptr)
            command.add (opener.verb);

        command.add (folder.getFullPathName());
        return command;
    }

    return {};
}

// Whether the desktop helper that JUCE runs for a native dialog can run at all. JUCE picks
// kdialog in a KDE session or when zenity is missing, else zenity; the one it would pick must be
// on PATH and answer --version (a helper without a display to show on fails that). Asked once
// for each PATH the process has, at the first dialog; when the answer is no, JUCE's own dialog
// is shown, and when it is yes, whatever the helper answers ends the dialog.
bool desktopDialogHelperRuns()
{
    static juce::String checkedPath;
    static bool checked = false, runs = false;
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    if (checked && path == checkedPath)
        return runs;

    const auto kdialog = findOnPath ("kdialog"), zenity = findOnPath ("zenity");
    const bool kdeSession = juce::SystemStats::getEnvironmentVariable ("KDE_FULL_SESSION", {}).equalsIgnoreCase ("true");
    const auto helper = kdialog != juce::File() && (kdeSession || zenity == juce::File()) ? kdialog : zenity;

    runs = false;

    if (helper != juce::File())
    {
        juce::ChildProcess probe;

        if (probe.start (juce::StringArray (helper.getFullPathName(), "--version"), 0))
        {
            if (probe.waitForProcessToFinish (kHelperAnswerMilliseconds))
                runs = probe.getExitCode() == 0;
            else
                probe.kill();
        }
    }

    checked = true;
    checkedPath = path;
    return runs;
}
#endif

void placeShapeButton (juce::Component& parent, Marrowfen_ShapeButton& button, juce::Button::Listener& listener,
                       int x, int shape)
{
    button.setBounds (x, 16, 20, 20);
    button.setShape (shape);
    button.setColour (buttonNormalColourId, Colours::white);
    button.setColour (buttonDownColourId, Colours::grey);
    button.addListener (&listener);
    parent.addAndMakeVisible (button);
}
} // namespace

PresetController::PresetController (juce::Component& parentComponent, PresetManager& manager, int width)
    : parent (parentComponent), presetManager (manager)
{
    presetNameButton.setBounds (150, 15, width - 300, 20);
    presetNameButton.setText (presetManager.getPresetName());
    parent.addAndMakeVisible (presetNameButton);

    placeShapeButton (parent, previousButton, *this, width - 111, 2);
    placeShapeButton (parent, nextButton, *this, width - 86, 3);
    placeShapeButton (parent, loadButton, *this, width - 61, 5);
    placeShapeButton (parent, saveButton, *this, width - 34, 4);

    presetManager.addChangeListener (this);
    presetNameButton.addMouseListener (this, false);

    loadCallback = [this] (const juce::FileChooser& finished) { loadChosenFile (finished.getResult()); };
    saveCallback = [this] (const juce::FileChooser& finished) { saveChosenFile (finished.getResult()); };
}

PresetController::~PresetController()
{
    presetManager.removeChangeListener (this);
    presetNameButton.removeMouseListener (this);

    // A folder opener that has finished by now is reaped; one still running is left alone (it
    // may be the file manager itself, which the user keeps).
    for (auto* process : openerProcesses)
        process->isRunning();
}

void PresetController::changeListenerCallback (juce::ChangeBroadcaster*)
{
    presetNameButton.setText (presetManager.getPresetName());
}

void PresetController::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isCtrlDown())
        showPresetFolder();
    else if (event.mods.isAltDown())
        openLoadPresetDialog (false);
    else
        openLoadPresetDialog (true);
}

void PresetController::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
       #if JUCE_WINDOWS
        constexpr bool windowsSeparators = true;
       #else
        constexpr bool windowsSeparators = false;
       #endif

        FileDialogRequest request;
        request.title = "Save Preset";
        request.startFile = juce::File (saveStartPath (presetManager.getPresetPath(), windowsSeparators));
        request.pattern = kPresetExtension;
        request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
        request.finish = [this] (const juce::File& file) { saveChosenFile (file); };
        openDialog (request, saveCallback);
    }
    else if (button == &previousButton)
    {
        presetManager.loadPreviousPreset();
    }
    else if (button == &nextButton)
    {
        presetManager.loadNextPreset();
    }
    else if (button == &loadButton)
    {
        openLoadPresetDialog (false);
    }
}

void PresetController::openLoadPresetDialog (bool fromCurrent)
{
    FileDialogRequest request;
    request.title = "Load Preset";
    request.startFile = juce::File (fromCurrent ? presetManager.getPresetPath() : kProductPresetPath);
    request.pattern = kPresetExtension;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    request.finish = [this] (const juce::File& file) { loadChosenFile (file); };
    openDialog (request, loadCallback);
}

juce::String PresetController::saveStartPath (const juce::String& presetPath, bool windowsSeparators)
{
    if (windowsSeparators)
        return presetPath.replaceCharacter ('/', '\\').replace ("\\Factory\\", "\\User\\");

    return presetPath.replace ("/Factory/", "/User/");
}

juce::File PresetController::folderToReveal (const juce::File& preset)
{
    if (preset.isDirectory())
        return preset;

    // Only a folder: handing a file to the desktop's opener would open (or run) that file.
    const auto folder = preset.getParentDirectory();
    return folder.isDirectory() ? folder : juce::File();
}

void PresetController::openDialog (const FileDialogRequest& request,
                                   const std::function<void (const juce::FileChooser&)>& callback)
{
    if (dialogOpener != nullptr)
    {
        dialogOpener (request);
        return;
    }

   #if JUCE_LINUX || JUCE_BSD
    const bool native = desktopDialogHelperRuns();
   #else
    constexpr bool native = true;
   #endif

    // Replacing the chooser closes a dialog that is still open, without its callback.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.startFile, request.pattern,
                                                   native, false, nullptr);
    chooser->launchAsync (request.flags, callback);
}

void PresetController::loadChosenFile (const juce::File& file)
{
    // A cancelled dialog gives no file.
    if (file.getFullPathName().isNotEmpty())
        presetManager.loadPreset (file);
}

void PresetController::saveChosenFile (const juce::File& file)
{
    if (file.getFullPathName().isNotEmpty())
        presetManager.savePreset (file);
}

void PresetController::showPresetFolder()
{
    const juce::File preset (presetManager.getPresetPath());

   #if JUCE_WINDOWS
    preset.revealToUser();
   #else
    // The path may come from a project file someone sent. JUCE's revealToUser hands it to
    // /bin/sh inside double quotes, where $(...) and backticks would run; the opener gets it
    // as one argument instead, with no shell in between.
    // When the desktop has no opener on PATH, nothing happens, as for a folder that is gone.
    const auto folder = folderToReveal (preset);

    if (folder != juce::File())
        if (const auto command = folderOpenerCommand (folder); ! command.isEmpty())
            startProgram (command);
   #endif
}

bool PresetController::startProgram (const juce::StringArray& command)
{
    if (programStarter != nullptr)
        return programStarter (command);

    // Reap openers that have finished, so none stays behind as a zombie.
    for (int i = openerProcesses.size(); --i >= 0;)
        if (! openerProcesses.getUnchecked (i)->isRunning())
            openerProcesses.remove (i);

    auto process = std::make_unique<juce::ChildProcess>();

    if (! process->start (command, 0))
        return false;

    openerProcesses.add (process.release());
    return true;
}
} // namespace marrowfen
