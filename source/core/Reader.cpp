#include "Reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_map>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace marrowfen
{
namespace
{
// ---- Encodings ----------------------------------------------------------------------------

// Well-formed UTF-8 only: no character in a longer form than it needs, no surrogate, nothing
// beyond U+10FFFF, no sequence cut short.
bool isValidUtf8 (const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        const unsigned c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t length;
        unsigned lowest, codePoint;
        if ((c & 0xe0) == 0xc0) { length = 2; lowest = 0x80; codePoint = c & 0x1f; }
        else if ((c & 0xf0) == 0xe0) { length = 3; lowest = 0x800; codePoint = c & 0x0f; }
        else if ((c & 0xf8) == 0xf0) { length = 4; lowest = 0x10000; codePoint = c & 0x07; }
        else return false;
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned next = s[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        if (codePoint < lowest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

bool isValidUtf8 (const char* text)
{
    return isValidUtf8 (reinterpret_cast<const unsigned char*> (text), std::strlen (text));
}

void appendUtf8 (std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80)
        out += (char) codePoint;
    else if (codePoint < 0x800)
    {
        out += (char) (0xc0 | (codePoint >> 6));
        out += (char) (0x80 | (codePoint & 0x3f));
    }
    else if (codePoint < 0x10000)
    {
        out += (char) (0xe0 | (codePoint >> 12));
        out += (char) (0x80 | ((codePoint >> 6) & 0x3f));
        out += (char) (0x80 | (codePoint & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (codePoint >> 18));
        out += (char) (0x80 | ((codePoint >> 12) & 0x3f));
        out += (char) (0x80 | ((codePoint >> 6) & 0x3f));
        out += (char) (0x80 | (codePoint & 0x3f));
    }
}

// UTF-16 after its byte order mark, as UTF-8, up to its first zero unit; nothing when a
// surrogate is unpaired (or a last byte is left over before the end).
std::optional<std::string> utf16ToUtf8 (const unsigned char* s, size_t n, bool bigEndian)
{
    std::string out;
    out.reserve (n);
    auto unitAt = [&] (size_t i) { return bigEndian ? (unsigned) (s[i] << 8 | s[i + 1]) : (unsigned) (s[i + 1] << 8 | s[i]); };
    size_t i = 0;
    for (; i + 1 < n; i += 2)
    {
        unsigned unit = unitAt (i);
        if (unit == 0)
            return out;
        if (unit >= 0xdc00 && unit <= 0xdfff)
            return {};
        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            if (i + 3 >= n)
                return {};
            const unsigned low = unitAt (i + 2);
            if (low < 0xdc00 || low > 0xdfff)
                return {};
            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }
        appendUtf8 (out, unit);
    }
    if (i != n)
        return {};
    return out;
}

// A file's text as UTF-8: after a UTF-16 mark converted, after a UTF-8 mark or without one as it
// is. It ends at its first zero character; nothing when it is not valid in its encoding.
std::optional<std::string> textOf (const void* data, size_t numBytes, bool byteOrderMarks)
{
    if (data == nullptr)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (byteOrderMarks && numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return utf16ToUtf8 (bytes + 2, numBytes - 2, bytes[0] == 0xfe);
    if (byteOrderMarks && numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }
    const auto length = (size_t) (std::find (bytes, bytes + numBytes, 0) - bytes);
    if (! isValidUtf8 (bytes, length))
        return {};
    return std::string (reinterpret_cast<const char*> (bytes), length);
}

// ---- XML ----------------------------------------------------------------------------------

// Elements and attributes with their character and entity references, nothing else: comments,
// instructions, CDATA, declarations and the DTD are stepped over (a DTD is never read, and
// entities it declares are not expanded). The parser is linear in its input and not recursive.
constexpr unsigned int parseOptions = pugi::parse_escapes;

struct ParsedText
{
    std::string text; // the parser works in place on this
    pugi::xml_document document;
};

std::unique_ptr<ParsedText> parse (std::optional<std::string> text)
{
    if (! text.has_value() || text->empty())
        return {};
    auto parsed = std::make_unique<ParsedText>();
    parsed->text = std::move (*text);
    const auto result = parsed->document.load_buffer_inplace (parsed->text.data(), parsed->text.size(), parseOptions, pugi::encoding_utf8);
    if (! result || parsed->document.document_element().empty())
        return {};
    return parsed;
}

juce::String stringOf (const char* utf8)
{
    return juce::String::fromUTF8 (utf8, (int) std::strlen (utf8));
}

// A character reference may name a number that is no character; such text is not taken.
std::optional<juce::String> validString (const pugi::xml_attribute& attribute)
{
    if (attribute.empty() || ! isValidUtf8 (attribute.value()))
        return {};
    return stringOf (attribute.value());
}

pugi::xml_node firstChildNamed (const pugi::xml_node& parent, const char* name)
{
    for (auto child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::strcmp (child.name(), name) == 0)
            return child;
    return {};
}

PluginDocument pluginDocumentOf (const pugi::xml_node& root)
{
    PluginDocument doc;
    doc.rootTag = stringOf (root.name());
    if (const auto product = root.attribute ("product"))
        doc.product = validString (product).value_or (juce::String());
    doc.presetPath = validString (root.attribute ("presetPath")).value_or (juce::String());

    if (const auto parameters = firstChildNamed (root, "Parameters"))
    {
        doc.hasParameters = true;
        for (auto entry = parameters.first_child(); entry; entry = entry.next_sibling())
        {
            if (entry.type() != pugi::node_element || std::strcmp (entry.name(), "PARAM") != 0)
                continue;
            const auto value = entry.attribute ("value");
            const auto id = validString (entry.attribute ("id"));
            if (value.empty() || ! id.has_value())
                continue;
            const auto number = readLeadingNumber (stringOf (value.value()));
            doc.parameters.push_back ({ *id, number.has_value() && std::isfinite (*number) ? *number
                                                                                              : std::numeric_limits<double>::quiet_NaN() });
        }
    }
    return doc;
}

// ---- Numbers ------------------------------------------------------------------------------

// Whether a decimal number that does not fit a double is too large (rather than too small):
// where its first significant digit stands, plus its exponent, read without overflowing.
bool isTooLarge (const char* begin, const char* end)
{
    long long magnitude = 0;
    bool seenNonZero = false, inFraction = false;
    const char* p = begin;
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    for (; p != end && ((*p >= '0' && *p <= '9') || *p == '.'); ++p)
    {
        if (*p == '.')
            inFraction = true;
        else if (! seenNonZero && *p == '0')
            magnitude -= inFraction ? 1 : 0;
        else
        {
            seenNonZero = true;
            if (! inFraction && magnitude < (1LL << 40))
                ++magnitude;
        }
    }
    long long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            if (exponent < (1LL << 40))
                exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent > 0;
}
} // namespace

std::optional<double> readLeadingNumber (const juce::String& text)
{
    const std::string s = text.toStdString();
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    if (p != end && *p == '+' && p + 1 != end && p[1] != '-' && p[1] != '+')
        ++p;

    double value = 0.0;
    const auto [stop, error] = std::from_chars (p, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
    {
        const bool negative = *p == '-';
        const double magnitude = isTooLarge (p, stop) ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }
    if (error != std::errc())
        return {};
    return value;
}

// ---- Files --------------------------------------------------------------------------------

bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info;
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

FileBytes readRegularFile (const juce::File& file, size_t maxBytes)
{
    FileBytes out;
    out.result = FileReadResult::refused;
    if (file == juce::File())
        return out;

    juce::MemoryBlock data (maxBytes + 1);
    size_t filled = 0;
    bool complete = false;

#if JUCE_WINDOWS
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open; a pipe or a device does, and is
    // told apart by its type. Opening never waits: a busy pipe fails at once.
    const HANDLE handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        const auto error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            out.result = FileReadResult::missing;
        return out;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileType (handle) == FILE_TYPE_DISK && GetFileInformationByHandle (handle, &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0
        && (((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow) <= maxBytes)
    {
        for (;;)
        {
            DWORD n = 0;
            const auto room = (DWORD) juce::jmin<size_t> (data.getSize() - filled, 1 << 20);
            if (room == 0 || ! ReadFile (handle, static_cast<char*> (data.getData()) + filled, room, &n, nullptr))
                break;
            if (n == 0)
            {
                complete = true;
                break;
            }
            filled += n;
        }
    }
    CloseHandle (handle);
#else
    // Opened without waiting (a FIFO would wait for a writer), then judged by what was opened,
    // so that nothing can be swapped in between.
    const int fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            out.result = FileReadResult::missing;
        return out;
    }
    struct stat info;
    if (fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (juce::uint64) info.st_size <= maxBytes)
    {
        while (filled < data.getSize())
        {
            const auto n = read (fd, static_cast<char*> (data.getData()) + filled, data.getSize() - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                complete = n == 0;
                break;
            }
            filled += (size_t) n;
        }
    }
    close (fd);
#endif

    // A file that grew while it was read past the cap is refused too.
    if (complete && filled <= maxBytes)
    {
        data.setSize (filled);
        out.bytes = std::move (data);
        out.result = FileReadResult::read;
    }
    return out;
}

// ---- Documents ----------------------------------------------------------------------------

std::optional<PluginDocument> parsePluginDocument (const void* data, size_t numBytes)
{
    const auto parsed = parse (textOf (data, numBytes, true));
    if (parsed == nullptr)
        return {};
    return pluginDocumentOf (parsed->document.document_element());
}

std::optional<PluginDocument> readPresetFile (const juce::File& file)
{
    const auto read = readRegularFile (file, kMaxPresetBytes);
    if (read.result != FileReadResult::read)
        return {};
    return parsePluginDocument (read.bytes.getData(), read.bytes.getSize());
}

std::optional<PluginDocument> readStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    const auto textBytes = (size_t) juce::jmin (sizeInBytes - 8, length);
    if (textBytes > kMaxStateBytes)
        return {};
    // The block's text is UTF-8 as the framework writes it: no byte order mark is looked for.
    const auto parsed = parse (textOf (juce::addBytesToPointer (data, 8), textBytes, false));
    if (parsed == nullptr)
        return {};
    return pluginDocumentOf (parsed->document.document_element());
}

std::optional<SettingsValues> parseSettings (const void* data, size_t numBytes)
{
    const auto parsed = parse (textOf (data, numBytes, true));
    if (parsed == nullptr)
        return {};

    // The framework's loader matched both tag names ignoring their letter case, and the
    // attribute names exactly; files it accepted are accepted here alike.
    const auto root = parsed->document.document_element();
    if (! stringOf (root.name()).equalsIgnoreCase ("PROPERTIES"))
        return {};

    SettingsValues values;
    std::unordered_map<std::string, size_t> indexOf;
    for (auto entry = root.first_child(); entry; entry = entry.next_sibling())
    {
        if (entry.type() != pugi::node_element || ! stringOf (entry.name()).equalsIgnoreCase ("VALUE"))
            continue;
        const auto name = validString (entry.attribute ("name"));
        if (! name.has_value() || name->isEmpty())
            continue;
        // Only the "val" text counts: elements inside a VALUE are no value of ours.
        const auto value = validString (entry.attribute ("val")).value_or (juce::String());
        const auto [at, added] = indexOf.try_emplace (name->toStdString(), values.size());
        if (added)
            values.emplace_back (*name, value);
        else
            values[at->second].second = value;
    }
    return values;
}

SettingsFile readSettingsFile (const juce::File& file)
{
    SettingsFile out;
    const auto bytes = readRegularFile (file, kMaxSettingsBytes);
    out.result = bytes.result;
    if (bytes.result != FileReadResult::read)
        return out;
    if (auto values = parseSettings (bytes.bytes.getData(), bytes.bytes.getSize()))
        out.values = std::move (*values);
    else
        out.result = FileReadResult::refused;
    return out;
}
} // namespace marrowfen
