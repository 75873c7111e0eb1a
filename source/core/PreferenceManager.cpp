#include "PreferenceManager.h"

#include "XmlGuard.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace marrowfen
{
namespace
{
// The framework writes a double with at most 15 decimals, which for a widened float such as 1.2f
// reads back as another double. Keep its text where it is exact, else the shortest exact text.
juce::String exactTextOf (double value)
{
    const auto text = juce::var (value).toString();
    if (! std::isfinite (value) || text.getDoubleValue() == value)
        return text;

    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

enum class Judgement
{
    missing,  // the framework reads nothing; the first write creates it
    readable, // the framework may read it
    refused   // exists, but is not ours to read (or to overwrite)
};

// Whether the framework may read this settings file. It opens and reads the file itself, whatever
// it is: a FIFO would block it for good, a device never end, and it hands any text to its XML
// parser, and any file starting like its binary forms to their readers. A file we wrote is small
// XML text; anything else counts as a file that cannot be read.
Judgement judge (const juce::File& file)
{
    if (! file.exists())
        return Judgement::missing;

    constexpr size_t maxBytes = 1 << 20;
    const auto data = readRegularFile (file, maxBytes);
    if (! data.has_value())
        return Judgement::refused;

    const auto* bytes = static_cast<const char*> (data->getData());
    const bool binaryForm = data->getSize() >= 4 && (std::memcmp (bytes, "PROP", 4) == 0 || std::memcmp (bytes, "CROP", 4) == 0);
    return ! binaryForm && isSafeXmlFileForFramework (bytes, data->getSize()) ? Judgement::readable : Judgement::refused;
}
} // namespace

PreferenceManager::PreferenceManager()
    : PreferenceManager (juce::File(), juce::File())
{
}

PreferenceManager::PreferenceManager (juce::File user, juce::File allUsers)
    : companyName ("Marrowfen"), productName ("Tovel v2"), userFile (std::move (user)), allUsersFile (std::move (allUsers))
{
    // Only the options are set here: the files are opened on the first get or set, so the
    // short-lived processors that merely describe the plug-in never touch the disk.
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
    if (userSettings != nullptr)
        userSettings->saveIfNeeded();
    userSettings.reset();
    allUsersSettings.reset();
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

    if (judge (userFile) != Judgement::refused)
        userSettings = std::make_unique<juce::PropertiesFile> (userFile, options);
    if (judge (allUsersFile) == Judgement::readable)
    {
        allUsersSettings = std::make_unique<juce::PropertiesFile> (allUsersFile, allUsersOptions);
        if (userSettings != nullptr)
            userSettings->setFallbackPropertySet (allUsersSettings.get());
    }
}

// The user's settings, or null when the file exists but cannot be read. Such a file is someone
// else's (or damaged): its values are not trusted, and storing into it would overwrite it with
// our one key on the next save.
juce::PropertiesFile* PreferenceManager::usableUserSettings()
{
    if (! filesOpened)
        openFiles();
    return userSettings != nullptr && userSettings->isValidFile() ? userSettings.get() : nullptr;
}

double PreferenceManager::getPreference (juce::String key, double defaultValue)
{
    auto* settings = usableUserSettings();
    return settings != nullptr ? settings->getDoubleValue (key, defaultValue) : defaultValue;
}

void PreferenceManager::setPreference (juce::String key, double value)
{
    auto* settings = usableUserSettings();
    if (settings == nullptr)
        return;

    settings->setValue (key, exactTextOf (value));
    // Written at once, not after the framework's delay: a host may be closed (or crash) before
    // the delayed save would run.
    settings->saveIfNeeded();
}
} // namespace marrowfen
