#include "PreferenceManager.h"

#include <charconv>
#include <cmath>

namespace marrowfen
{
namespace
{
// The framework writes a double with at most 15 decimals, which for a widened float such as 1.2f
// reads back as another double. Keep its text where it is exact, else the shortest exact text.
juce::String exactTextOf (double value)
{
    const auto text = juce::var (value).toString();
    if (readLeadingNumber (text) == std::optional<double> (value))
        return text;

    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

const juce::String* find (const SettingsValues& values, const juce::String& key)
{
    for (const auto& [name, value] : values)
        if (name == key)
            return &value;
    return nullptr;
}
} // namespace

PreferenceManager::PreferenceManager()
    : PreferenceManager (juce::File(), juce::File())
{
}

PreferenceManager::PreferenceManager (juce::File user, juce::File allUsers)
    : companyName ("Marrowfen"), productName ("Tovel v2"), userFile (std::move (user)), allUsersFile (std::move (allUsers))
{
    // Only the options are set here (they give the files' places): the files are read on the
    // first get or set, so the short-lived processors that merely describe the plug-in never
    // touch the disk.
    options.applicationName = productName;
    options.filenameSuffix = ".settings";
    options.folderName = companyName + "/" + productName + "/";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
}

PreferenceManager::~PreferenceManager()
{
    // The all-users settings are never changed, so only the user's can have anything to write.
    if (unsaved)
        save();
}

void PreferenceManager::openFiles()
{
    filesOpened = true;
    auto allUsersOptions = options;
    allUsersOptions.commonToAllUsers = true;
    if (userFile == juce::File())
        userFile = options.getDefaultFile();
    if (allUsersFile == juce::File())
        allUsersFile = allUsersOptions.getDefaultFile();

    auto user = readSettingsFile (userFile);
    userFileUsable = user.result != FileReadResult::refused;
    userValues = std::move (user.values);

    auto allUsers = readSettingsFile (allUsersFile);
    if (allUsers.result == FileReadResult::read)
        allUsersValues = std::move (allUsers.values);
}

double PreferenceManager::getPreference (juce::String key, double defaultValue)
{
    if (! filesOpened)
        openFiles();
    if (! userFileUsable)
        return defaultValue;

    const auto* text = find (userValues, key);
    if (text == nullptr)
        text = find (allUsersValues, key);
    if (text == nullptr)
        return defaultValue;

    // A text that does not begin with a number reads as 0; one too large for a double as
    // infinite. The editor limits what it reads.
    return readLeadingNumber (*text).value_or (0.0);
}

void PreferenceManager::setPreference (juce::String key, double value)
{
    if (! filesOpened)
        openFiles();
    if (! userFileUsable || ! std::isfinite (value))
        return;

    const auto text = exactTextOf (value);
    bool found = false;
    for (auto& [name, stored] : userValues)
        if (name == key)
        {
            found = true;
            unsaved = unsaved || stored != text;
            stored = text;
            break;
        }
    if (! found)
    {
        userValues.emplace_back (key, text);
        unsaved = true;
    }

    // Written at once, not after a delay: a host may be closed (or crash) before a delayed save.
    if (unsaved)
        save();
}

// The whole file in the framework's properties form, written to a temporary file in the same
// folder and renamed over the old one, so that a crash during the write leaves the old file.
// A write that fails stays pending for the next write and the destructor.
bool PreferenceManager::save()
{
    if (userFile == juce::File() || userFile.isDirectory() || ! userFile.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement root ("PROPERTIES");
    for (const auto& [name, value] : userValues)
    {
        auto* entry = root.createNewChildElement ("VALUE");
        entry->setAttribute ("name", name);
        entry->setAttribute ("val", value);
    }

    // Escaping can make a file that was just within the cap larger than it: such a file would
    // not be read again, so it is not written (the change stays pending, as for a failed write).
    juce::MemoryOutputStream text;
    root.writeTo (text, {});
    if (text.getDataSize() > kMaxSettingsBytes)
        return false;

    juce::TemporaryFile temporary (userFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        out.write (text.getData(), text.getDataSize());
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    if (! temporary.getFile().replaceFileIn (userFile))
        return false;

    unsaved = false;
    return true;
}
} // namespace marrowfen
