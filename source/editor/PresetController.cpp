#include "PresetController.h"

#include "ProductConstants.h"

namespace marrowfen
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// A native dialog that reports "cancelled" sooner than this was never seen by anybody.
constexpr juce::uint32 kQuickExitMilliseconds = 500;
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
    ++dialogGeneration;

    if (dialogOpener != nullptr)
        dialogOpener (request);
    else
        launchChooser (request, callback, true);
}

void PresetController::launchChooser (const FileDialogRequest& request,
                                      std::function<void (const juce::FileChooser&)> callback, bool native)
{
    // Replacing the chooser closes a dialog that is still open, without its callback.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.startFile, request.pattern,
                                                   native, false, nullptr);

   #if JUCE_LINUX || JUCE_BSD
    // The native dialog is a desktop helper program (zenity or kdialog). When none is installed
    // JUCE shows its own dialog. When one is installed but cannot put up a window it ends at
    // once, which JUCE reports as a cancel: then the bar shows JUCE's own dialog instead, so
    // that a press always brings up a dialog.
    if (native && juce::FileChooser::isPlatformDialogAvailable())
    {
        const juce::WeakReference<PresetController> self (this);
        const int generation = dialogGeneration;

        chooser->launchAsync (request.flags, [self, request, callback, generation] (const juce::FileChooser& finished)
        {
            auto* controller = self.get();

            if (controller == nullptr)
                return;

            const auto elapsed = juce::Time::getMillisecondCounter() - controller->nativeDialogStarted;

            if (finished.getResult() == juce::File() && elapsed < kQuickExitMilliseconds)
            {
                // Not from inside the finishing chooser's own callback: it is replaced.
                juce::MessageManager::callAsync ([self, request, callback, generation]
                {
                    if (auto* c = self.get())
                        if (c->dialogGeneration == generation)
                            c->launchChooser (request, callback, false);
                });
                return;
            }

            callback (finished);
        });

        nativeDialogStarted = juce::Time::getMillisecondCounter();
        return;
    }
   #endif

    chooser->launchAsync (request.flags, std::move (callback));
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
    const auto folder = folderToReveal (preset);

    if (folder != juce::File())
        startProgram ({ "xdg-open", folder.getFullPathName() });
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
