#include "PresetManager.h"

#include "ProductConstants.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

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

// An element may carry one attribute name twice. The tree keeps both, its lookups see the first
// and its XML writer keeps the last, so a save would write another parameter (or value) than the
// one in use. Keep the first of each name, as the lookups do.
void keepFirstOfEachProperty (juce::ValueTree node)
{
    juce::NamedValueSet kept;
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        if (! kept.contains (name))
            kept.set (name, node.getProperty (name));
    }
    if (kept.size() != node.getNumProperties())
    {
        node.removeAllProperties (nullptr);
        for (const auto& p : kept)
            node.setProperty (p.name, p.value, nullptr);
    }
    for (auto child : node)
        keepFirstOfEachProperty (child);
}

// The parameter tree of a preset or a restored state. A value that is not a number would pass
// the framework's range limits unchanged and reach the audio path as NaN: it counts as missing,
// so that parameter returns to its default like any other missing value.
juce::ValueTree parameterTreeFrom (const juce::XmlElement& xml)
{
    static const juce::Identifier valueProperty ("value");
    auto tree = juce::ValueTree::fromXml (xml);
    keepFirstOfEachProperty (tree);
    for (auto child : tree)
        if (child.hasProperty (valueProperty) && std::isnan ((float) child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);
    return tree;
}

// True when "<?" occurs only as the document's leading declaration.
bool hasNoLaterProcessingInstruction (std::string_view text)
{
    text = text.substr (0, text.find ('\0')); // the parser stops at the first zero byte
    auto start = text.find_first_not_of (" \t\r\n");
    if (start != std::string_view::npos && text.compare (start, 2, "<?") == 0)
    {
        const auto close = text.find ("?>", start + 2);
        if (close == std::string_view::npos)
            return true; // an unterminated declaration parses to nothing
        start = close + 2;
    }
    else
    {
        start = 0;
    }
    return text.find ("<?", start) == std::string_view::npos;
}

// A preset is a few hundred bytes; anything far larger (or endless, such as a device) is not one.
constexpr size_t maxPresetFileBytes = 1 << 20;

// Parses the file's text, not the file itself: a document parsed from a file may name external
// files in its DTD (even "/dev/zero"), which the framework's parser would then read in full.
std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxPresetFileBytes + 1);
    if (data.getSize() > maxPresetFileBytes)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto size = data.getSize();
    // UTF-16 text (marked by its byte order mark) is converted character by character, safely.
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return juce::parseXML (juce::String::createStringFromData (bytes, (int) size));

    const size_t skip = (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf) ? 3 : 0;
    return parseXmlText (reinterpret_cast<const char*> (bytes + skip), size - skip);
}
} // namespace

bool isSafeXmlText (const char* utf8, size_t numBytes)
{
    const auto length = (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max());
    return utf8 != nullptr && juce::CharPointer_UTF8::isValidString (utf8, length)
           && hasNoLaterProcessingInstruction (std::string_view (utf8, (size_t) length));
}

std::unique_ptr<juce::XmlElement> parseXmlText (const char* utf8, size_t numBytes)
{
    if (! isSafeXmlText (utf8, numBytes))
        return {};
    return juce::parseXML (juce::String::fromUTF8 (utf8, (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max())));
}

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
    // and equality there keep their case: "x.MF" is not a preset file.
    files.removeIf ([] (const juce::File& f) {
        return ! f.getFileName().matchesWildcard (kPresetExtension, ! juce::File::areFileNamesCaseSensitive());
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

    parameters.replaceState (parameterTreeFrom (*child));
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

    if (root.writeTo (file, juce::XmlElement::TextFormat()))
        setPresetPath (file.getFullPathName());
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
        parameters.replaceState (parameterTreeFrom (*child));

    const auto restoredPath = xml->getStringAttribute ("presetPath");
    if (restoredPath.isNotEmpty())
        setPresetPath (restoredPath);
}
} // namespace marrowfen
