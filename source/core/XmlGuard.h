#pragma once

// Bytes from outside (preset files, a host's saved state, the settings files) reach the
// framework's XML parser only through here. That parser has a few inputs it does not survive
// (it never returns, reads past the end of its text or runs out of stack); these functions find
// exactly those before it sees them, and read files without ever waiting on them.

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace marrowfen
{
// True for a regular file, also one reached through a link. A FIFO, a device, a socket or a
// folder is not: reading one can wait for ever or never end.
bool isRegularFile (const juce::File& file);

// The whole content of a regular file of at most maxBytes. Nothing for a missing or unreadable
// file, anything that is not a regular file, and a larger file. Never waits for a writer.
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes);

// True when the framework's parser, given this UTF-8 text as a string, returns. It does not
// when the text is not valid UTF-8 (it steps over the bytes a lead byte announces without looking
// at them; text with a character in a longer form than it needs is refused too, as the
// framework's writer would cut it short), when a processing instruction inside an element is
// followed by text (it never returns), when a hexadecimal character reference runs into the end
// of the text (it steps past the end), when a DTD declares entities (their expansion can grow
// without end) or when elements nest deeper than a small stack holds. The text ends at its first
// zero byte, as for the parser.
bool isSafeXmlText (const char* utf8, size_t numBytes);

// Parses UTF-8 text (a host's saved state) as a complete document; no element when the text is
// not safe or not well-formed.
std::unique_ptr<juce::XmlElement> parseXmlText (const char* utf8, size_t numBytes);

// Parses a file's bytes as a complete document: UTF-8 with or without a byte order mark, or
// UTF-16 in either byte order with its mark.
std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t numBytes);

// True when the framework may read a file holding these bytes itself, as its settings files do.
// It then reads the outer element from the first 8 KB before the whole, and also reads any file a
// DTD names, so a DTD naming one is refused too.
bool isSafeXmlFileForFramework (const void* data, size_t numBytes);
} // namespace marrowfen
