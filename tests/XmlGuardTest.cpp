// The guard in front of the framework's XML parser: it refuses exactly the texts that parser does
// not survive and lets everything else through to it.

#include "StateTestSupport.h"
#include "XmlGuard.h"

using namespace marrowfen;
using namespace marrowfen::test;

namespace
{
struct GuardCase
{
    const char* name;
    std::string text;
    bool safe;
};

std::string nested (int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s;
}
} // namespace

TEST (XmlGuard, RefusesWhatTheParserCannotSurviveAndNothingElse)
{
    const GuardCase cases[] = {
        // Never returns: an instruction inside an element followed by text.
        { "instruction before text", "<r><?p?>text</r>", false },
        { "instruction, blanks, comment, text", "<r> <?p?> <!-- c --> text</r>", false },
        { "instruction before an entity", "<r><?p?>&amp;</r>", false },
        { "text, instruction, text", "<r>a<?p?>b</r>", false },
        { "deeper down", "<r><s><t><?p?>x</t></s></r>", false },
        { "inside markup an entity stands for", "<r>&<s><?p?>x</s>;</r>", false },
        // Steps past the end of the text.
        { "hex reference at the end of an attribute", "<r a=\"&#x41", false },
        { "hex reference at the end of text", "<r>&#x4", false },
        { "hex reference at the end of an entity's markup", "<r>&<s a=\"&#x41;</r>", false },
        { "not UTF-8", "<r a=\"\xe9\"/>", false },
        { "ends inside a UTF-8 sequence", "<r a=\"\xe2\x82", false },
        { "a character in a longer form than needed", "<\xc1\x84\r", false },
        // Grows without end, or overflows the stack.
        { "DTD declaring an entity", "<!DOCTYPE r [<!ENTITY e \"ab;c&\">]><r>&e;</r>", false },
        { "nesting far too deep", nested (300), false },
        // All of these the parser survives.
        { "instruction before an element", "<r><?p?><s/></r>", true },
        { "instruction before the end tag", "<r>text<?p?></r>", true },
        { "instructions outside the root", "<?a?><?b?><r/><?c?>x", true },
        { "<? inside a comment", "<r><!-- <?p?> -->text</r>", true },
        { "<? inside CDATA", "<r><![CDATA[<?p?> x]]></r>", true },
        { "<? inside an attribute", "<r a=\"<?p?> x\">text</r>", true },
        { "unterminated instruction inside an element", "<r><?p text", true },
        { "hex reference ended by another character", "<r a=\"&#x41\"/>", true },
        { "character references", "<r a=\"&#65;&#x42;&#xFFFFFFFF;&#0;\">&#x1F3B5;</r>", true },
        { "an entity standing for markup", "<r>&<s a=\"1\"/>;</r>", true },
        { "DTD without entities", "<!DOCTYPE r SYSTEM \"/dev/zero\"><r>&e;</r>", true },
        { "nesting within bounds", nested (200), true },
        { "zero byte before a hazard", std::string ("<r/>\0<r><?p?>x", 14), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (isSafeXmlText (c.text.data(), c.text.size()), c.safe);
        const auto copy = std::make_shared<std::string> (c.text);
        if (c.safe) // whatever passes must reach the parser and come back
            EXPECT_TRUE (finishesWithin (std::chrono::seconds (2), [copy] { parseXmlText (copy->data(), copy->size()); }));
        else
            EXPECT_EQ (parseXmlText (c.text.data(), c.text.size()), nullptr);
    }
}

// The same text in every encoding a preset file may have gives the same element.
TEST (XmlGuard, ReadsEveryEncodingOfAFile)
{
    const std::string utf8 ("<?xml version=\"1.0\"?>\n<r a=\"\xc3\xa9 &#x1F3B5;\"><s/></r>");
    const auto text = juce::String::fromUTF8 (utf8.c_str());
    const juce::MemoryBlock encodings[] = { bytesOf (utf8), bytesOf ("\xef\xbb\xbf" + utf8), utf16 (text, false), utf16 (text, true) };
    for (const auto& bytes : encodings)
    {
        const auto xml = parseXmlBytes (bytes.getData(), bytes.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9 \xf0\x9f\x8e\xb5"));
        EXPECT_NE (xml->getChildByName ("s"), nullptr);
    }
    // Nothing but a byte order mark is no document (and nothing is read after it).
    const auto onlyMark = bytesOf ("\xef\xbb\xbf");
    EXPECT_EQ (parseXmlBytes (onlyMark.getData(), onlyMark.getSize()), nullptr);
    const auto hazard = utf16 ("<r><?p?>x</r>", false);
    EXPECT_EQ (parseXmlBytes (hazard.getData(), hazard.getSize()), nullptr);
}

// A file the framework reads itself: it also reads what a DTD names, and first parses the outer
// element from the first 8 KB alone.
TEST (XmlGuard, FilesTheFrameworkReadsItself)
{
    auto judge = [] (const std::string& s) { return isSafeXmlFileForFramework (s.data(), s.size()); };
    EXPECT_TRUE (judge ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>"));
    EXPECT_FALSE (judge ("<!DOCTYPE P SYSTEM \"/dev/zero\"><PROPERTIES>&e;</PROPERTIES>"));

    // An "é" cut in two by the 8 KB boundary inside the outer element's attribute.
    const std::string cut = "<PROPERTIES a=\"" + std::string (8192 - 16, 'x') + "\xc3\xa9\"/>";
    EXPECT_FALSE (judge (cut));
    EXPECT_TRUE (judge ("<PROPERTIES a=\"" + std::string (8192 - 17, 'x') + "\xc3\xa9\"/>"));
    EXPECT_TRUE (isSafeXmlText (cut.data(), cut.size()));
}
