#include "XmlGuard.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <limits>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace marrowfen
{
namespace
{
using Chars = juce::String::CharPointerType;
using juce::CharPointer_ASCII;

// Far deeper than any document we read (a preset nests three levels), and shallow enough for the
// framework's recursive parser (and the element's recursive destructor) on a small thread stack.
constexpr int maxNesting = 256;

// Walks the text along exactly the paths the framework's XmlDocument takes through it, with the
// same character steps, and stops where that parser would spin, step past the end or recurse
// too deep. It builds nothing: only the reading position and the parser's "out of data" flag
// steer the parser, so only those are kept.
class ParserWalk
{
public:
    ParserWalk (Chars text, bool parsedFromFile) : input (text), fromFile (parsedFromFile) {}

    // Mirrors XmlDocument::parseDocumentElement.
    bool survives (bool onlyOuterElement)
    {
        if (input.isEmpty() || ! parseHeader() || ! parseDtd())
            return ! harmful;
        readNextElement (! onlyOuterElement);
        return ! harmful;
    }

private:
    static bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
        if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
            return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static Chars findEndOfToken (Chars p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;
        return p;
    }

    juce::juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --input;
        }
        return c;
    }

    bool parseHeader()
    {
        skipNextWhiteSpace();
        if (juce::CharacterFunctions::compareUpTo (input, CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find (input, CharPointer_ASCII ("?>"));
            if (headerEnd.isEmpty())
                return false;
            input = headerEnd + 2;
            skipNextWhiteSpace();
        }
        return true;
    }

    bool parseDtd()
    {
        if (juce::CharacterFunctions::compareUpTo (input, CharPointer_ASCII ("<!DOCTYPE"), 9) != 0)
            return true;

        input += 9;
        const auto dtdStart = input;
        for (int n = 1; n > 0;)
        {
            const auto c = readNextChar();
            if (outOfData)
                return false;
            if (c == '<')
                ++n;
            else if (c == '>')
                --n;
        }

        // Entities declared here are expanded by a loop that can grow its text without end. Without
        // a declaration every entity stands for its own name, which the walk follows below. When
        // the parser reads a file itself, it also reads the file a DTD names, even a device.
        const juce::String dtd (dtdStart, input);
        if (dtd.containsIgnoreCase ("<!entity") || (fromFile && dtd.containsIgnoreCase ("system")))
            harmful = true;
        return ! harmful;
    }

    // At a "<": whether a comment opens here.
    bool atComment() const noexcept { return input[1] == '!' && input[2] == '-' && input[3] == '-'; }

    // Steps over the `openLength` characters that open a comment or an instruction and past the
    // `close` that ends it; without one the parser runs out of data, and so does the walk.
    bool skipPast (int openLength, const char* close)
    {
        input += openLength;
        const auto closeAt = input.indexOf (CharPointer_ASCII (close));
        if (closeAt < 0)
        {
            outOfData = true;
            return false;
        }
        input += closeAt + (int) std::strlen (close);
        return true;
    }

    // Returns whether it stepped over a processing instruction.
    bool skipNextWhiteSpace()
    {
        bool skippedInstruction = false;
        for (;;)
        {
            input.incrementToEndOfWhitespace();
            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }
            if (*input == '<')
            {
                if (atComment())
                {
                    if (! skipPast (4, "-->"))
                        break;
                    continue;
                }
                if (input[1] == '?')
                {
                    if (! skipPast (2, "?>"))
                        break;
                    skippedInstruction = true;
                    continue;
                }
            }
            break;
        }
        return skippedInstruction;
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();
        while (! outOfData && ! harmful)
        {
            const auto c = readNextChar();
            if (c == quote)
                break;
            --input;

            if (c == '&')
            {
                readEntity();
                continue;
            }
            for (;;)
            {
                const auto character = *input;
                if (character == quote)
                {
                    ++input;
                    return;
                }
                if (character == '&')
                    break;
                if (character == 0)
                {
                    outOfData = true;
                    break;
                }
                ++input;
            }
        }
    }

    // Returns whether the parser made an element.
    bool readNextElement (bool alsoParseSubElements)
    {
        skipNextWhiteSpace();
        if (outOfData || *input != '<')
            return false;

        ++input;
        auto endOfToken = findEndOfToken (input);
        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken (input);
            if (endOfToken == input)
                return false;
        }
        input = endOfToken;

        while (! harmful)
        {
            skipNextWhiteSpace();
            const auto c = *input;
            if (c == '/' && input[1] == '>')
            {
                input += 2;
                break;
            }
            if (c == '>')
            {
                ++input;
                if (alsoParseSubElements)
                    readChildElements();
                break;
            }
            if (! isIdentifierChar (c))
                break;

            const auto attNameEnd = findEndOfToken (input);
            input = attNameEnd;
            skipNextWhiteSpace();
            if (readNextChar() != '=')
                break;
            skipNextWhiteSpace();
            if (*input != '"' && *input != '\'')
                break;
            readQuotedString();
        }
        return true;
    }

    void readChildElements()
    {
        if (++nesting > maxNesting)
        {
            harmful = true;
            return;
        }

        while (! harmful)
        {
            const auto preWhitespaceInput = input;
            const bool skippedInstruction = skipNextWhiteSpace();
            if (outOfData)
                break;

            if (*input == '<')
            {
                const auto c1 = input[1];
                if (c1 == '/')
                {
                    const auto closeTag = input.indexOf ((juce::juce_wchar) '>');
                    if (closeTag >= 0)
                        input += closeTag + 1;
                    break;
                }
                if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;
                    for (;;)
                    {
                        const auto c0 = *input;
                        if (c0 == 0)
                        {
                            outOfData = true;
                            break;
                        }
                        if (c0 == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }
                        ++input;
                    }
                }
                else if (! readNextElement (true))
                {
                    break;
                }
                continue;
            }

            // Text follows. The parser steps back to where its skip began and reads text up to the
            // next "<" that does not open a comment; when the skip passed a processing
            // instruction, it stops at that instruction at once, and so again, for ever.
            if (skippedInstruction)
            {
                harmful = true;
                break;
            }
            input = preWhitespaceInput;
            if (! readText())
                break;
        }
        --nesting;
    }

    // One block of text inside an element; false when the parser leaves the element's children.
    bool readText()
    {
        while (! harmful)
        {
            const auto c = *input;
            if (c == '<')
            {
                if (! atComment())
                    return true;
                if (! skipPast (4, "-->"))
                    return false;
                continue;
            }
            if (c == 0)
            {
                outOfData = true;
                return false;
            }

            if (c == '&')
            {
                const auto entity = readEntity();
                // An entity that stands for markup is parsed as elements, from its own text.
                if (entity.startsWithChar ('<') && entity[1] != 0)
                {
                    const auto oldInput = input;
                    const auto oldOutOfData = outOfData;
                    input = entity.getCharPointer();
                    outOfData = false;
                    while (! harmful && readNextElement (true))
                    {
                    }
                    input = oldInput;
                    outOfData = oldOutOfData;
                }
                continue;
            }

            for (;; ++input)
            {
                auto nextChar = *input;
                if (nextChar == '\r')
                {
                    nextChar = '\n';
                    if (input[1] == '\n')
                        continue;
                }
                if (nextChar == '<' || nextChar == '&')
                    break;
                if (nextChar == 0)
                {
                    outOfData = true;
                    return false;
                }
            }
        }
        return false;
    }

    // Returns what the entity stands for as far as the parser's path depends on it: the text of
    // a name (no DTD declares one, so a name stands for itself), else one character or none.
    juce::String readEntity()
    {
        ++input;
        static const std::pair<const char*, char> known[] = { { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' },
                                                              { "lt;", '<' }, { "gt;", '>' } };
        for (const auto& [name, character] : known)
        {
            const auto length = (int) std::strlen (name);
            if (input.compareIgnoreCaseUpTo (CharPointer_ASCII (name), length) == 0)
            {
                input += length;
                return juce::String::charToString ((juce::juce_wchar) character);
            }
        }

        if (*input == '#')
        {
            ++input;
            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;
                while (input[0] != ';')
                {
                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                        break;
                    ++input;
                }
                // The parser steps over the character that ended the digits, even the text's end.
                if (*input == 0)
                {
                    harmful = true;
                    return {};
                }
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;
                for (;;)
                {
                    const auto firstChar = input[0];
                    if (firstChar == 0)
                        return {};
                    if (firstChar == ';' || ++numChars > 12)
                        break;
                    ++input;
                }
                ++input;
            }
            else
            {
                return "&";
            }
            return "#";
        }

        const auto entityNameStart = input;
        const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');
        if (closingSemiColon < 0)
        {
            outOfData = true;
            return "&";
        }
        input += closingSemiColon + 1;
        return juce::String (entityNameStart, (size_t) closingSemiColon);
    }

    Chars input;
    const bool fromFile;
    bool outOfData = false;
    bool harmful = false;
    int nesting = 0;
};

bool isValidUtf8 (const char* text, size_t numBytes)
{
    return numBytes <= (size_t) std::numeric_limits<int>::max()
           && juce::CharPointer_UTF8::isValidString (text, (int) numBytes);
}

// The text as the parser gets it: up to the first zero byte, and only when it is valid UTF-8 in
// its shortest form.
std::optional<juce::String> utf8Text (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return {};
    numBytes = (size_t) (std::find (text, text + numBytes, '\0') - text);
    if (numBytes == 0)
        return juce::String(); // (the framework's range constructor would read the byte after it)
    if (! isValidUtf8 (text, numBytes))
        return {};
    // A character in a longer form than it needs (0xc1 0x84 for "D") passes the parser, but the
    // framework's writer counts the short form and so cuts such text off mid-character.
    juce::String result (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + numBytes));
    if (result.getNumBytesAsUTF8() != numBytes)
        return {};
    return result;
}

bool survives (const juce::String& text, bool fromFile, bool onlyOuterElement)
{
    return ParserWalk (text.getCharPointer(), fromFile).survives (onlyOuterElement);
}

// The framework's element for text that it survives; nothing for no text or text it does not.
std::unique_ptr<juce::XmlElement> parseSurvivable (const std::optional<juce::String>& text)
{
    if (! text.has_value() || ! survives (*text, false, false))
        return {};
    return juce::parseXML (*text);
}

bool hasUtf16ByteOrderMark (const juce::uint8* bytes, size_t numBytes)
{
    return numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
}

bool hasUtf8ByteOrderMark (const juce::uint8* bytes, size_t numBytes)
{
    return numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf;
}

// A file's text in the form the framework parses it: UTF-16 converted (unit by unit, as the
// framework converts it), UTF-8 as it is after its mark.
std::optional<juce::String> fileText (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (data == nullptr || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};
    if (hasUtf16ByteOrderMark (bytes, numBytes))
        return juce::String::createStringFromData (data, (int) numBytes);
    const size_t skip = hasUtf8ByteOrderMark (bytes, numBytes) ? 3 : 0;
    return utf8Text (reinterpret_cast<const char*> (bytes + skip), numBytes - skip);
}
} // namespace

bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info;
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes)
{
#if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxBytes)
        return {};
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    if (data.getSize() > maxBytes)
        return {};
    return data;
#else
    // Opened without waiting (a FIFO would wait for a writer), then judged by what was opened,
    // so that nothing can be swapped in between.
    const int fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};

    std::optional<juce::MemoryBlock> result;
    struct stat info;
    if (fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (juce::uint64) info.st_size <= maxBytes)
    {
        juce::MemoryBlock data (maxBytes + 1);
        size_t filled = 0;
        for (;;)
        {
            const auto n = read (fd, static_cast<char*> (data.getData()) + filled, data.getSize() - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                if (n == 0 && filled <= maxBytes)
                {
                    data.setSize (filled);
                    result = std::move (data);
                }
                break;
            }
            filled += (size_t) n;
            if (filled > maxBytes)
                break; // grew while being read
        }
    }
    close (fd);
    return result;
#endif
}

bool isSafeXmlText (const char* utf8, size_t numBytes)
{
    const auto text = utf8Text (utf8, numBytes);
    return text.has_value() && survives (*text, false, false);
}

std::unique_ptr<juce::XmlElement> parseXmlText (const char* utf8, size_t numBytes)
{
    return parseSurvivable (utf8Text (utf8, numBytes));
}

std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t numBytes)
{
    return parseSurvivable (fileText (data, numBytes));
}

bool isSafeXmlFileForFramework (const void* data, size_t numBytes)
{
    // The framework first parses only the outer element from the first 8 KB (with a zero byte
    // after them), then everything; it takes three bytes or more as text, less as no document.
    constexpr size_t firstRead = 8192;
    for (const bool onlyOuterElement : { true, false })
    {
        const auto size = onlyOuterElement ? juce::jmin (numBytes, firstRead) : numBytes;
        if (size <= 2)
            continue;
        juce::MemoryBlock read (data, size);
        read.append ("", 1);
        const auto text = fileText (read.getData(), read.getSize());
        if (! text.has_value() || ! survives (*text, true, onlyOuterElement))
            return false;
    }
    return true;
}
} // namespace marrowfen
