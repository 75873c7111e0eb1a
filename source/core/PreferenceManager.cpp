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
    if (! std::isfinite (value) || text.getDoubleValue() == value)
        return text;

    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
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

double PreferenceManager::getPreference (juce::String key, double defaultValue)
{
    auto* settings = properties.getUserSettings();

    // A file that exists but could not be read is someone else's: never trust its values.
    if (settings == nullptr || ! settings->isValidFile())
        return defaultValue;

    return settings->getDoubleValue (key, defaultValue);
}

void PreferenceManager::setPreference (juce::String key, double value)
{
    auto* settings = properties.getUserSettings();

    // Storing into an unreadable file would overwrite it with our one key on the next save.
    if (settings == nullptr || ! settings->isValidFile())
        return;

    settings->setValue (key, exactTextOf (value));
    // Written at once, not after the framework's delay: a host may be closed (or crash) before
    // the delayed save would run.
    settings->saveIfNeeded();
}
} // namespace marrowfen
