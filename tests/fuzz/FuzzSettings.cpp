// libFuzzer target: any bytes as the user's settings file, read as an editor opening reads it
// and written again as a scale button writes it. What was accepted must come back from the file
// the plug-in wrote: every name with its value, and the new scale.

#include "PreferenceManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
void fail (const char* what)
{
    std::fprintf (stderr, "tovel fuzz check failed: %s\n", what);
    std::abort();
}

// (The framework's matches hands a null pointer to memcmp for an empty block.)
bool sameBytes (const juce::MemoryBlock& block, const void* data, size_t size)
{
    return block.getSize() == size && (size == 0 || std::memcmp (block.getData(), data, size) == 0);
}

const juce::File& folder()
{
    static const juce::File f = [] {
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("tovel-fuzz-settings-" + juce::String::toHexString (juce::Random().nextInt64()));
        if (! made.createDirectory())
            fail ("cannot create the settings folder");
        return made;
    }();
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace marrowfen;
    const auto user = folder().getChildFile ("Tovel v2.settings");
    const auto allUsers = folder().getChildFile ("all-users.settings");
    // (The framework's replaceWithData deletes the file for no bytes: an empty file is made here.)
    for (const auto* file : { &user, &allUsers })
        if (! (size == 0 ? file->deleteFile() && file->create().wasOk() : file->replaceWithData (data, size)))
            fail ("cannot write the settings file");

    const auto accepted = parseSettings (data, size);
    {
        PreferenceManager prefs (user, allUsers);
        const auto scale = prefs.getPreference ("EditorScale", 1.0);
        if (! accepted.has_value() && scale != 1.0)
            fail ("a refused file gave a scale");
        prefs.setPreference ("EditorScale", 1.25);
        if (accepted.has_value() && prefs.getPreference ("EditorScale", 1.0) != 1.25)
            fail ("the scale just stored reads back otherwise");
    }

    juce::MemoryBlock after;
    if (! user.loadFileAsData (after))
        fail ("the settings file is gone");
    if (! accepted.has_value())
    {
        // Not ours: never overwritten.
        if (! sameBytes (after, data, size))
            fail ("a refused settings file was overwritten");
        return 0;
    }

    // A file that escaping would take past the size cap is left as it was (the write is pending).
    if (sameBytes (after, data, size) && size > kMaxSettingsBytes / 8)
        return 0;

    auto expected = *accepted;
    bool found = false;
    for (auto& [name, value] : expected)
        if (name == "EditorScale")
        {
            value = "1.25";
            found = true;
        }
    if (! found)
        expected.emplace_back ("EditorScale", "1.25");
    if (parseSettings (after.getData(), after.getSize()) != std::optional<SettingsValues> (expected))
        fail ("the written file reads back otherwise");
    return 0;
}
