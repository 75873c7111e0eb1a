#pragma once

// The tests' private home folder: the framework resolves "~" from HOME, so while a TempHome lives
// the plug-in's settings file and preset root land inside a fresh temporary folder.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>

namespace marrowfen::test
{
// A fresh folder under the system's temporary folder, removed again at the end.
struct TempFolder
{
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("tovel-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    juce::File folder;
};

// A TempFolder that is HOME while the object lives; HOME is restored (or unset) afterwards.
class TempHome
{
public:
    TempHome()
    {
        if (const char* old = std::getenv ("HOME"))
        {
            hadHome = true;
            previous = old;
        }
        setenv ("HOME", path().getFullPathName().toRawUTF8(), 1);
    }

    ~TempHome()
    {
        if (hadHome)
            setenv ("HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

    const juce::File& path() const { return temp.folder; }

    juce::File settingsFile() const { return path().getChildFile ("Marrowfen/Tovel v2/Tovel v2.settings"); }
    juce::File presetRoot() const { return path().getChildFile (".local/share/Marrowfen/Tovel v2/Presets"); }

    // Every file and folder below the home folder, as sorted relative paths.
    juce::StringArray contents() const
    {
        juce::StringArray names;
        for (const auto& f : path().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (f.getRelativePathFrom (path()));
        names.sort (false);
        return names;
    }

    // Writes the settings file in JUCE's XML properties form with one EditorScale entry.
    void storeScale (const juce::String& text) const
    {
        juce::XmlElement root ("PROPERTIES");
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", "EditorScale");
        value->setAttribute ("val", text);
        settingsFile().getParentDirectory().createDirectory();
        root.writeTo (settingsFile());
    }

    // The raw text stored for EditorScale, or "<none>".
    juce::String storedScale() const
    {
        if (auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == "EditorScale")
                    return value->getStringAttribute ("val");

        return "<none>";
    }

private:
    TempFolder temp;
    bool hadHome = false;
    juce::String previous;
};
} // namespace marrowfen::test
