#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Buttons.h"
#include "PresetManager.h"

#include <functional>
#include <memory>

namespace marrowfen
{
// The preset bar: the current preset's name and the previous, next, load and save buttons,
// placed on the panel it is given (it is not a component itself). The name follows every change
// message of the preset manager.
class PresetController : public juce::Button::Listener,
                         public juce::ChangeListener,
                         public juce::MouseListener
{
public:
    // A file dialog as the bar asks for it. `finish` receives the chosen file, or File() when
    // the dialog was cancelled.
    struct FileDialogRequest
    {
        juce::String title;
        juce::File startFile;
        juce::String pattern;
        int flags = 0;
        std::function<void (const juce::File&)> finish;
    };

    using FileDialogOpener = std::function<void (const FileDialogRequest&)>;
    // Starts a program with the given arguments (no shell); returns whether it started.
    using ProgramStarter = std::function<bool (const juce::StringArray&)>;

    PresetController (juce::Component& parent, PresetManager& presetManager, int width);
    ~PresetController() override;

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseDown (const juce::MouseEvent& event) override;

    void openLoadPresetDialog (bool fromCurrent);

    // Where the save dialog starts for a current preset path: the same file in the user folder
    // when it lies in a factory folder. The Windows form works on backslash separators.
    static juce::String saveStartPath (const juce::String& presetPath, bool windowsSeparators);

    // The folder a Ctrl-press shows: the preset path itself when it is a folder, else its
    // parent folder when that exists, else none (File()).
    static juce::File folderToReveal (const juce::File& preset);

    // Replace how dialogs are opened and how the folder opener is started (tests drive both by
    // hand). Without them the bar uses juce::FileChooser and starts the desktop's opener found
    // on PATH directly.
    void setFileDialogOpener (FileDialogOpener opener) { dialogOpener = std::move (opener); }
    void setProgramStarter (ProgramStarter starter) { programStarter = std::move (starter); }

    // The chooser of the dialog last opened by the bar itself (null before the first one).
    juce::FileChooser* getChooser() const noexcept { return chooser.get(); }

private:
    void openDialog (const FileDialogRequest& request, const std::function<void (const juce::FileChooser&)>& callback);
    void loadChosenFile (const juce::File& file);
    void saveChosenFile (const juce::File& file);
    void showPresetFolder();
    bool startProgram (const juce::StringArray& command);

    juce::Component& parent;
    PresetManager& presetManager;
    Marrowfen_TextButton presetNameButton;
    Marrowfen_ShapeButton previousButton;
    Marrowfen_ShapeButton nextButton;
    Marrowfen_ShapeButton saveButton;
    Marrowfen_ShapeButton loadButton;
    std::function<void (const juce::FileChooser&)> loadCallback;
    std::function<void (const juce::FileChooser&)> saveCallback;
    std::unique_ptr<juce::FileChooser> chooser;

    FileDialogOpener dialogOpener;
    ProgramStarter programStarter;
    juce::OwnedArray<juce::ChildProcess> openerProcesses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetController)
};
} // namespace marrowfen
