#include "PreferenceManager.h"

#include "PresetManager.h"

#include <charconv>
#include <cmath>
#include <string_view>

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
// Whether the framework may read this settings file. It reads XML from the file itself, so a
// DOCTYPE naming another file (even "/dev/zero") would be read in full, and it parses any text it
// finds. A file we wrote is small XML text without a DOCTYPE; anything else counts as a file that
// cannot be read: defaults, and it is never overwritten.
bool isSafeToOpen (const juce::File& file)
{
    if (! file.existsAsFile())
        return true; // missing (the first write creates it), or a folder, which the framework refuses

    constexpr size_t maxBytes = 1 << 20;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return true; // unreadable: the framework finds it unreadable too
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    if (data.getSize() > maxBytes)
        return false;

    const auto* text = static_cast<const char*> (data.getData());
    const std::string_view view (text, data.getSize());
    return view.find ('\0') == std::string_view::npos // also refuses the framework's binary forms
           && view.find ("<!DOCTYPE") == std::string_view::npos
           && isSafeXmlText (text, data.getSize());
}
} // namespace

PreferenceManager::PreferenceManager()
    : companyName ("Marrowfen"), productName ("Tovel v2")
{
    // Only the options are set here: the framework opens the files on the first get or set, so
    // the short-lived processors that merely describe the plug-in never touch the disk.
    juce::PropertiesFile::Options options;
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
    properties.setStorageParameters (options);
}

PreferenceManager::~PreferenceManager()
{
    properties.saveIfNeeded();
    properties.closeFiles();
}

// The user's settings, or null when the file exists but cannot be read. Such a file is someone
// else's (or damaged): its values are not trusted, and storing into it would overwrite it with
// our one key on the next save.
juce::PropertiesFile* PreferenceManager::usableUserSettings()
{
    if (! filesChecked)
    {
        // The framework opens the user's and the all-users file together.
        filesChecked = true;
        auto options = properties.getStorageParameters();
        const auto userFile = options.getDefaultFile();
        options.commonToAllUsers = true;
        filesSafeToOpen = isSafeToOpen (userFile) && isSafeToOpen (options.getDefaultFile());
    }
    if (! filesSafeToOpen)
        return nullptr;

    auto* settings = properties.getUserSettings();
    return settings != nullptr && settings->isValidFile() ? settings : nullptr;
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
