#pragma once

// Every byte the plug-in takes from outside (preset files, the host's saved state, the settings
// files) is read here, and only here. A file is opened once, without waiting, judged on what was
// opened and read from that; each kind has a size cap; the text must be valid in its encoding; and
// the XML is parsed by a linear-time parser that builds nothing but what is read below. What
// comes out is the plug-in's own model of the document, never the framework's XML classes.

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace marrowfen
{
// A preset is a few hundred bytes, a state block about the same, the settings file less.
constexpr size_t kMaxPresetBytes = size_t { 1 } << 20;
constexpr size_t kMaxStateBytes = size_t { 1 } << 20;
constexpr size_t kMaxSettingsBytes = size_t { 64 } << 10;

// True for a regular file, also one reached through a link. A FIFO, a device, a socket or a
// folder is not: reading one can wait for ever or never end.
bool isRegularFile (const juce::File& file);

enum class FileReadResult
{
    missing, // nothing at that path
    read,    // a regular file of at most the cap, read whole
    refused  // anything else: not a regular file, over the cap, unreadable
};

struct FileBytes
{
    FileReadResult result = FileReadResult::missing;
    juce::MemoryBlock bytes;
};

// The whole content of a regular file of at most maxBytes. Never waits for a writer: the open
// does not block, the regular-file check is made on what was opened, and what is read is read
// from that.
FileBytes readRegularFile (const juce::File& file, size_t maxBytes);

// A value as the plug-in reads numbers from its files: the number at the start of the text
// (after blanks), in the C locale whatever the host set; empty when the text does not begin with
// one. A number too large for a double counts as infinite, one too small as zero, so a huge
// exponent is just a number out of range.
std::optional<double> readLeadingNumber (const juce::String& text);

// One "PARAM" entry of a "Parameters" element: its id, and its value, NaN when the text is no
// finite number.
struct ParameterEntry
{
    juce::String id;
    double value;
};

// What a preset file or a state holds for the plug-in.
struct PluginDocument
{
    juce::String rootTag;
    std::optional<juce::String> product;   // the root's "product", when it has one
    juce::String presetPath;               // the root's "presetPath"; empty when missing or not valid text
    bool hasParameters = false;            // a "Parameters" child (the first one counts)
    std::vector<ParameterEntry> parameters; // its "PARAM" entries with an id and a value, in order
};

// A preset file's (or any file's) bytes: UTF-8 with or without its byte order mark, or UTF-16 in
// either byte order after its mark. Nothing when the text is not valid in its encoding or is no
// well-formed XML. The text ends at its first zero character.
std::optional<PluginDocument> parsePluginDocument (const void* data, size_t numBytes);

// A preset file, read and parsed; nothing for a file that cannot be read or parsed.
std::optional<PluginDocument> readPresetFile (const juce::File& file);

// A host's state block as the framework's copyXmlToBinary writes it: magic number, text length,
// UTF-8 text. Nothing for a block that is not one, or whose text is over the cap or does not parse.
std::optional<PluginDocument> readStateBlock (const void* data, int sizeInBytes);

// The name/value pairs of a settings file in the framework's XML properties form, in file order,
// a name given twice keeping its first place and its last value.
using SettingsValues = std::vector<std::pair<juce::String, juce::String>>;

struct SettingsFile
{
    FileReadResult result = FileReadResult::missing; // refused also for a file that is no settings file
    SettingsValues values;
};

// A settings file's bytes; nothing when they are no settings file.
std::optional<SettingsValues> parseSettings (const void* data, size_t numBytes);

SettingsFile readSettingsFile (const juce::File& file);
} // namespace marrowfen
