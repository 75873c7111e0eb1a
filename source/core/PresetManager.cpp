#include "PresetManager.h"

#include "ProductConstants.h"
#include "XmlGuard.h"

#include <cmath>

namespace marrowfen
{
namespace
{
// The first child with exactly this tag name. The framework's own child lookup ignores letter
// case, and a tree restored under another spelling would then carry that spelling into every
// later save.
const juce::XmlElement* findChildExactly (const juce::XmlElement& parent, const juce::Identifier& tag)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName() == tag.toString())
            return child;
    return nullptr;
}

// The parameter tree as the plug-in itself writes it: one "PARAM" entry for each of our
// parameters (from the first entry with its id), holding only the id and the value as a number.
// Everything else a file or a host's block may hold (other elements and attributes, text,
// doubled entries, other ids) is dropped, so that whatever was accepted is written back in a form
// that is accepted again and gives the same settings. A value that is not a number would pass the
// framework's range limits unchanged and reach the audio path as NaN: such an entry counts as
// missing, so that parameter returns to its default like any other missing one.
juce::ValueTree parameterTreeFrom (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier entryType ("PARAM"), idProperty ("id"), valueProperty ("value");
    juce::ValueTree tree (parameters.state.getType());
    for (const auto* entry : xml.getChildIterator())
    {
        if (entry->getTagName() != entryType.toString() || ! entry->hasAttribute (valueProperty.toString()))
            continue;
        const auto id = entry->getStringAttribute (idProperty);
        const auto number = entry->getStringAttribute (valueProperty).getDoubleValue();
        if (parameters.getParameter (id) == nullptr || std::isnan (number) || tree.getChildWithProperty (idProperty, id).isValid())
            continue;
        tree.appendChild (juce::ValueTree (entryType, { { idProperty, id }, { valueProperty, number } }), nullptr);
    }
    // A parameter the file lacks returns to its default. Its entry says so, or a later save would
    // write it without a value.
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (parameters.getParameter (ranged->paramID) == ranged && ! tree.getChildWithProperty (idProperty, ranged->paramID).isValid())
                tree.appendChild (juce::ValueTree (entryType, { { idProperty, ranged->paramID },
                                                                { valueProperty, ranged->convertFrom0to1 (ranged->getDefaultValue()) } }),
                                  nullptr);
    return tree;
}

// A character reference may name a number that is no character (beyond U+10FFFF, or negative);
// the framework keeps it as bytes that are no UTF-8, and the next save would write another path.
bool isWholeText (const juce::String& text)
{
    return juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

// A preset is a few hundred bytes; anything far larger is not one.
constexpr size_t maxPresetFileBytes = 1 << 20;

// Parses the file's text, not the file itself: a document parsed from a file may name external
// files in its DTD (even "/dev/zero"), which the framework's parser would then read in full.
std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file)
{
    const auto data = readRegularFile (file, maxPresetFileBytes);
    return data.has_value() ? parseXmlBytes (data->getData(), data->getSize()) : nullptr;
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
} // namespace

juce::MessageBoxOptions makeIncompatiblePresetAlert (const juce::String& presetName)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle (kManufacturer + " " + kProductName)
        .withMessage ("Unable to read data from preset \"" + presetName
                      + "\": incompatible format. Please remove this file from the preset folder.")
        .withButton ("OK");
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
    const auto root = parsePresetFile (file);
    if (root == nullptr)
        return;

    if (root->getTagName() != kManufacturer
        || root->getStringAttribute ("product") != kProductName)
    {
        showAlertForPreset (file.getFileNameWithoutExtension());
        return;
    }

    const auto* child = findChildExactly (*root, parameters.state.getType());
    if (child == nullptr)
        return;

    parameters.replaceState (parameterTreeFrom (*child, parameters));
    setPresetPath (file.getFullPathName());
}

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
    loadPreset (presets.getReference ((index + direction + size) % size));
}

void PresetManager::loadNextPreset()
{
    stepThroughFolder (1);
}

void PresetManager::loadPreviousPreset()
{
    stepThroughFolder (-1);
}

juce::XmlElement PresetManager::makeRootWithParameters()
{
    juce::XmlElement root (kManufacturer);
    // copyState first writes the latest parameter values into the tree. The tree on its own
    // catches up only on a message-thread timer, so right after host automation or a knob move
    // (or in a host whose message thread has not run yet) it still holds older values.
    if (auto xml = parameters.copyState().createXml())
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
}

void PresetManager::showAlertForPreset (const juce::String& presetName)
{
    const auto options = makeIncompatiblePresetAlert (presetName);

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

void PresetManager::setStateXml (const juce::XmlElement* xml)
{
    if (xml == nullptr || xml->getTagName() != kManufacturer)
        return;

    if (const auto* child = findChildExactly (*xml, parameters.state.getType()))
        parameters.replaceState (parameterTreeFrom (*child, parameters));

    const auto restoredPath = xml->getStringAttribute ("presetPath");
    if (restoredPath.isNotEmpty() && isWholeText (restoredPath))
        setPresetPath (restoredPath);
}
} // namespace marrowfen
