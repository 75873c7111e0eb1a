#include "PresetManager.h"

#include "ProductConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marrowfen
{
namespace
{
// The tree's type is the processor's ("Parameters"), named here rather than read from the
// state: a restore on the host's thread replaces the state while a save may read it.
const juce::Identifier treeType ("Parameters"), entryType ("PARAM"), idProperty ("id"), valueProperty ("value");

// The parameters that the parameter state holds, in the order a fresh state's tree has them
// (by id). The trees the plug-in makes keep that order, so what it saves does not depend on
// the order a file or an earlier state had.
std::vector<juce::RangedAudioParameter*> parametersInTreeOrder (const juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<juce::RangedAudioParameter*> list;
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (parameters.getParameter (ranged->paramID) == ranged)
                list.push_back (ranged);
    std::sort (list.begin(), list.end(), [] (auto* a, auto* b) { return a->paramID.compare (b->paramID) < 0; });
    return list;
}

// The tree the plug-in keeps and saves: an entry for every parameter, in tree order, holding the
// parameter's own value of what valueOf gives for it.
template <typename ValueOf>
juce::ValueTree parameterTree (const juce::AudioProcessorValueTreeState& parameters, ValueOf valueOf)
{
    juce::ValueTree tree (treeType);
    for (auto* p : parametersInTreeOrder (parameters))
        tree.appendChild (juce::ValueTree (entryType, { { idProperty, p->paramID },
                                                        { valueProperty, (double) ownValueOf (*p, valueOf (*p)) } }),
                          nullptr);
    return tree;
}

// The topmost folder of the file's path that does not exist yet, or no file when its folder is there.
juce::File firstMissingFolder (const juce::File& file)
{
    juce::File missing;
    for (auto folder = file.getParentDirectory(); ! folder.exists() && folder != folder.getParentDirectory();
         folder = folder.getParentDirectory())
        missing = folder;
    return missing;
}

juce::MessageBoxOptions presetAlert (const juce::String& message)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle (kManufacturer + " " + kProductName)
        .withMessage (message)
        .withButton ("OK");
}
} // namespace

float ownValueOf (const juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();
    // Limited while still a double: narrowing a double beyond the float range is undefined.
    auto held = std::isfinite (value) ? (float) juce::jlimit ((double) range.start, (double) range.end, value)
                                      : parameter.convertFrom0to1 (parameter.getDefaultValue());
    // A parameter keeps its value normalised and gives it back through its mapping, which may
    // move it by a rounding step, once or a few times before it stays put.
    for (int step = 0; step < 64; ++step)
    {
        const auto next = parameter.convertFrom0to1 (parameter.convertTo0to1 (held));
        if (next == held || ! std::isfinite (next))
            break;
        held = next;
    }
    return held;
}

juce::MessageBoxOptions makeIncompatiblePresetAlert (const juce::String& presetName)
{
    return presetAlert ("Unable to read data from preset \"" + presetName
                        + "\": incompatible format. Please remove this file from the preset folder.");
}

juce::MessageBoxOptions makeUnsavedPresetAlert (const juce::String& presetName)
{
    return presetAlert ("Unable to write preset \"" + presetName
                        + "\": the file could not be written. The preset was not saved.");
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterState)
    : parameters (parameterState), presetPath (kDefaultPresetPath)
{
}

PresetManager::~PresetManager() = default;

void PresetManager::setPresetPath (const juce::String& newPath)
{
    // Swap under the lock so that the old text is released outside it.
    juce::String incoming (newPath);
    {
        const juce::SpinLock::ScopedLockType lock (presetPathLock);
        presetPath.swapWith (incoming);
    }
    sendChangeMessage();
}

juce::String PresetManager::getPresetPath() const
{
    const juce::SpinLock::ScopedLockType lock (presetPathLock);
    return presetPath;
}

juce::String PresetManager::getPresetName() const
{
    return juce::File (getPresetPath()).getFileNameWithoutExtension();
}

juce::Array<juce::File> PresetManager::getPresetList() const
{
    // The folder is listed directly rather than through a search path: a search path splits its
    // text at ";" and trims blanks and quotes, which would list the wrong folder (or none) for a
    // folder whose name holds such characters.
    const auto folder = juce::File (getPresetPath()).getParentDirectory();
    auto files = folder.findChildFiles (juce::File::findFiles, false, kPresetExtension);

    // The directory listing on Linux matches the pattern ignoring case, while file names, sorting
    // and equality there keep their case: "x.MF" is not a preset file. Only regular files are
    // presets: the listing counts a FIFO or a device as a file, and reading one may never end.
    files.removeIf ([] (const juce::File& f) {
        return ! f.getFileName().matchesWildcard (kPresetExtension, ! juce::File::areFileNamesCaseSensitive())
               || ! isRegularFile (f);
    });
    return files;
}

void PresetManager::loadPreset (juce::File file)
{
    tryLoadPreset (file);
}

// Whether the file was loaded: false for a file that cannot be read or parsed, one of the wrong
// kind (after its alert) and one without parameters.
bool PresetManager::tryLoadPreset (const juce::File& file)
{
    const auto preset = readPresetFile (file);
    if (! preset.has_value())
        return false;

    if (preset->rootTag != kManufacturer || preset->product != std::optional<juce::String> (kProductName))
    {
        showAlertForPreset (file.getFileNameWithoutExtension());
        return false;
    }

    if (! preset->hasParameters)
        return false;

    parameters.replaceState (parameterTreeFrom (preset->parameters));
    setPresetPath (file.getFullPathName());
    return true;
}

// Steps over every file that does not load to the next one that does, wrapping around; the
// current file itself comes last, so a folder with no other loadable preset loads it again.
void PresetManager::stepThroughFolder (int direction)
{
    auto presets = getPresetList();
    presets.sort();

    const auto index = presets.indexOf (juce::File (getPresetPath()));
    if (index < 0)
    {
        loadPreset (juce::File (kDefaultPresetPath));
        return;
    }

    const auto size = presets.size();
    for (int step = 1; step <= size; ++step)
        if (tryLoadPreset (presets.getReference (((index + direction * step) % size + size) % size)))
            return;
}

void PresetManager::loadNextPreset()
{
    stepThroughFolder (1);
}

void PresetManager::loadPreviousPreset()
{
    stepThroughFolder (-1);
}

// The tree of the parameters' own values for the first entry of each id; a parameter without
// one, or whose entry is no finite number, gets its default. Entries of other ids change nothing.
juce::ValueTree PresetManager::parameterTreeFrom (const std::vector<ParameterEntry>& entries) const
{
    return parameterTree (parameters, [&entries] (const juce::RangedAudioParameter& p)
    {
        const auto entry = std::find_if (entries.begin(), entries.end(), [&p] (const auto& e) { return e.id == p.paramID; });
        return entry != entries.end() ? entry->value : std::numeric_limits<double>::quiet_NaN();
    });
}

// The parameters' latest values as their own values, not the tree: the tree catches up with
// host automation or a knob move only on a message-thread timer, and a value a host set that is
// no number must not be written (the default goes in its place).
juce::XmlElement PresetManager::makeRootWithParameters()
{
    juce::XmlElement root (kManufacturer);
    const auto tree = parameterTree (parameters, [this] (const juce::RangedAudioParameter& p)
    {
        return (double) parameters.getRawParameterValue (p.paramID)->load();
    });
    if (auto xml = tree.createXml())
        root.addChildElement (xml.release());
    return root;
}

void PresetManager::savePreset (juce::File file)
{
    auto root = makeRootWithParameters();
    root.setAttribute ("product", kProductName);
    root.setAttribute ("version", kProductVersion);

    // The user's folder does not exist before the first save into it. Folders made here are
    // removed again when the file cannot be written, so that a failed save leaves nothing behind.
    const auto createdFrom = firstMissingFolder (file);
    if (createdFrom != juce::File())
        file.getParentDirectory().createDirectory();

    if (root.writeTo (file, juce::XmlElement::TextFormat()))
    {
        setPresetPath (file.getFullPathName());
        return;
    }

    if (createdFrom != juce::File())
        for (auto folder = file.getParentDirectory(); folder.deleteFile(); folder = folder.getParentDirectory())
            if (folder == createdFrom)
                break;

    // The user chose a name and expects a file: a save that wrote nothing says so.
    showAlert (makeUnsavedPresetAlert (file.getFileNameWithoutExtension()));
}

void PresetManager::showAlertForPreset (const juce::String& presetName)
{
    showAlert (makeIncompatiblePresetAlert (presetName));
}

void PresetManager::showAlert (const juce::MessageBoxOptions& options)
{
    if (alertPresenter)
    {
        alertPresenter (options);
        return;
    }

    // This framework release's native box takes the parts one by one; its single button is the
    // framework's default "OK".
    juce::NativeMessageBox::showMessageBoxAsync (options.getIconType(), options.getTitle(),
                                                 options.getMessage(), nullptr, nullptr);
}

void PresetManager::setAlertPresenter (AlertPresenter presenter)
{
    alertPresenter = std::move (presenter);
}

juce::XmlElement PresetManager::getStateXml()
{
    auto root = makeRootWithParameters();
    root.setAttribute ("presetPath", getPresetPath());
    return root;
}

void PresetManager::setStateXml (const PluginDocument* state)
{
    if (state == nullptr || state->rootTag != kManufacturer)
        return;

    if (state->hasParameters)
        parameters.replaceState (parameterTreeFrom (state->parameters));

    if (state->presetPath.isNotEmpty())
        setPresetPath (state->presetPath);
}
} // namespace marrowfen
