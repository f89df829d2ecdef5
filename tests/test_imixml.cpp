/*
 * Tests for the libxml2 wrapper. Documents reach ImiXmlReadFile or ImiXmlReadMemory, which either
 * fill a CImiXmlDoc or leave it empty, and return an HRESULT plus, through an optional pointer,
 * the kind of refusal. Reads are checked for declared entities, size caps, and attribute and
 * element limits in every encoding, and for a stop flag that aborts them midway. The walking
 * helpers take names, attributes and text from a parsed tree. The writing helpers build a
 * document, clean its text and save it as indented UTF-8, keeping the old file when a save fails
 * and keeping links and mode when it succeeds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>

#include <QTemporaryDir>

#include <iconv.h>
#include <sys/stat.h>

#include "imilib/imixml.h"
#include "tests/support/files_testutil.h"
#include "tests/support/xmllog_testutil.h"

using namespace IMILib;
using testutil::ReadBytes;
using testutil::WriteBytes;

namespace {

// Gives each test its own temporary folder; Path names a file in it and Folder is the folder
// itself, so a test can hand a directory where a file is expected.
class XmlTest : public ::testing::Test {
protected:
    // If QTemporaryDir could not create its folder, every file-based step would write nowhere, so
    // the test stops at once.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)).toStdString(); }
    std::string Folder() const { return m_dir.path().toStdString(); }

    // Writes text to in.xml and reads it back from disk, so the file reader and its size cap are
    // exercised rather than the in-memory one; each call overwrites the same file.
    HRESULT ReadText(std::string_view text, CImiXmlDoc& doc, std::size_t cap = IMI_XML_DEFAULT_MAX_BYTES)
    {
        const std::string path = Path("in.xml");
        EXPECT_TRUE(WriteBytes(path, text));
        return ImiXmlReadFile(path, doc, cap);
    }

    QTemporaryDir m_dir;
};

// Builds nine nested entity levels, each referring ten times to the one below. lol1 holds 10
// copies of "lol" and lol2 holds 100, so lol9, used once in the root, would expand to 10^9 copies,
// about three billion characters.
std::string BillionLaughs()
{
    std::string s = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        s += " <!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            s += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        s += "\">\n";
    }
    s += "]>\n<lolz>&lol9;</lolz>\n";
    return s;
}

// A document type that declares count attributes of e, each with a default.
std::string DeclaredDefaults(std::size_t count)
{
    // For count 2 the result is "<!DOCTYPE r [<!ATTLIST e d0 CDATA 'x' d1 CDATA 'x'>]>" and a
    // newline; the numbered names keep every declared attribute distinct.
    std::string text = "<!DOCTYPE r [<!ATTLIST e";
    for (std::size_t i = 0; i < count; ++i)
        text += " d" + std::to_string(i) + " CDATA 'x'";
    return text + ">]>\n";
}

// UTF-8 text in another encoding, as iconv writes it.
std::string Encode(std::string_view utf8, const char* encoding)
{
    // iconv_open returns (iconv_t)-1 for a pair it does not know; the test is then marked failed
    // and an empty string comes back, which callers catch with their own non-empty asserts.
    const iconv_t cd = ::iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Each input byte yields at most one character, and no target used here takes more than four
    // bytes per character, so four bytes per input byte plus slack bound the output.
    std::string out(utf8.size() * 4 + 16, '\0');
    // iconv takes a non-const input pointer, though it does not write through it.
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    EXPECT_NE(::iconv(cd, &in, &inLeft, &to, &toLeft), static_cast<std::size_t>(-1)) << encoding;
    ::iconv_close(cd);
    // Example: 10 ASCII bytes into UTF-16LE get a 56-byte buffer; 20 bytes are written, leaving
    // toLeft at 36, and the string is cut to 20.
    out.resize(out.size() - toLeft);
    return out;
}

TEST_F(XmlTest, RefusesDocumentsThatDeclareEntities)
{
    const std::string secretPath = Path("secret.txt");
    ASSERT_TRUE(WriteBytes(secretPath, "TOP-SECRET-CONTENT"));
    const std::string url = "file://" + secretPath;

    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"billion laughs", BillionLaughs()},
        {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "\">]>\n<r><maker>&x;</maker></r>"},
        {"external parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]>\n<r/>"},
        {"unparsed entity", "<!DOCTYPE r [<!NOTATION png SYSTEM \"image/png\"><!ENTITY pic SYSTEM \"" + url +
                                "\" NDATA png>]>\n<r/>"},
        {"one harmless entity", "<!DOCTYPE r [<!ENTITY a \"b\">]>\n<r>&a;</r>"},
        {"declared but never used", "<!DOCTYPE r [<!ENTITY a \"b\">]>\n<r>plain</r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so the "entity" message checked is the one this document
        // produced.
        testutil::CLogCapture log("orvella.xml");
        CImiXmlDoc doc;
        // Every case is refused, down to a single harmless entity or one declared and never used:
        // the declaration alone is enough.
        EXPECT_EQ(ReadText(c.text, doc), IMI_E_XML_PARSE);
        EXPECT_TRUE(doc.IsEmpty());
        EXPECT_TRUE(log.Contains(QStringLiteral("entity"))) << log.Messages().join('\n').toStdString();
        EXPECT_FALSE(log.Contains(QStringLiteral("TOP-SECRET")));

        // Refused for its entities, not as a document that is not well-formed.
        CImiXmlDoc fromMemory;
        // Starts at None so that only the reader writing Entities can make the check pass.
        ImiXmlRefusal refusal = ImiXmlRefusal::None;
        EXPECT_EQ(ImiXmlReadMemory(c.text, fromMemory, "memory", &refusal), IMI_E_XML_PARSE);
        EXPECT_EQ(refusal, ImiXmlRefusal::Entities);
    }
}

TEST_F(XmlTest, AcceptsDoctypesWithoutEntities)
{
    // Neither an internal subset without entities nor an external DTD (which
    // is never fetched) stops a document.
    const char* docs[] = {
        "<!DOCTYPE efls [<!ELEMENT efls ANY>]>\n<efls><eflitem/></efls>",
        "<!DOCTYPE efls SYSTEM \"http://example.invalid/efls.dtd\">\n<efls><eflitem/></efls>",
        "<!DOCTYPE efls SYSTEM \"no-such-file.dtd\">\n<efls><eflitem/></efls>",
    };
    // All three documents are read, because an external DTD is never fetched: an unreachable
    // address and a missing file both still give S_OK and the tree below.
    for (const char* text : docs) {
        SCOPED_TRACE(text);
        CImiXmlDoc doc;
        ASSERT_EQ(ReadText(text, doc), S_OK);
        EXPECT_EQ(ImiXmlGetName(doc.GetRoot()), "efls");
        EXPECT_NE(ImiXmlFirstChildElement(doc.GetRoot(), "eflitem"), nullptr);
    }
}

TEST_F(XmlTest, RefusesBrokenDocuments)
{
    const std::string whole = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<efls>\n  <eflitem>\n"
                              "    <maker>Canon</maker>\n  </eflitem>\n</efls>\n";
    CImiXmlDoc doc;
    // Reading succeeds first, so the empty document checked after each failure shows that a failed
    // read also discards what doc held.
    ASSERT_EQ(ReadText(whole, doc), S_OK);

    // Covers truncation, empty and blank input, plain text, an undeclared entity, two roots,
    // mismatched tags, and a control character or NUL that XML does not allow.
    const std::string broken[] = {
        whole.substr(0, whole.size() - 8), // cut inside the closing tag
        whole.substr(0, whole.find("Canon") + 2),
        "",
        "   \n",
        "not xml at all",
        "<r>&undeclared;</r>",
        "<r/><second/>",
        "<r><a></r>",
        std::string("<r>\x01</r>"),
        std::string("<r>a\0b</r>", 9),
    };
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadText(text, doc), IMI_E_XML_PARSE);
        EXPECT_TRUE(doc.IsEmpty());
    }
}

TEST_F(XmlTest, DocumentsBeyondTheLimitsAreRefusedBeforeTheyAreParsed)
{
    // For 2 this gives <e a0='x="y' a1='x="y'/>, so the attribute count differs from the count of
    // '=' or '"' characters.
    const auto element = [](std::size_t attributes) {
        std::string text = "<e";
        for (std::size_t i = 0; i < attributes; ++i)
            text += " a" + std::to_string(i) + "='x=\"y'"; // '=' and '"' inside quotes count for nothing
        return text + "/>";
    };
    std::string many = "<r>";
    for (std::size_t i = 0; i < IMI_XML_MAX_ELEMENTS; ++i)
        many += "<e/>";
    struct Case {
        const char* what;
        std::string doc;
        ImiXmlRefusal refusal;
    };
    const Case cases[] = {
        {"attributes up to the limit", "<r>" + element(IMI_XML_MAX_ATTRIBUTES) + "</r>", ImiXmlRefusal::None},
        {"one attribute more", "<r>" + element(IMI_XML_MAX_ATTRIBUTES + 1) + "</r>",
         ImiXmlRefusal::TooManyAttributes},
        {"50,000 attributes", "<r>" + element(50000) + "</r>", ImiXmlRefusal::TooManyAttributes},
        {"'=' in comments, CDATA and text count for nothing",
         "<r><!-- " + std::string(1000, '=') + " --><![CDATA[" + std::string(1000, '=') + "]]>" +
             std::string(1000, '=') + "</r>",
         ImiXmlRefusal::None},
        {"elements up to the limit", many + "</r>", ImiXmlRefusal::TooManyElements}, // the root is one more
        {"not well-formed", "<r>", ImiXmlRefusal::Malformed},
        // Attributes the DTD declares with a default are added to the element
        // by libxml2, each checked against the others.
        {"declared defaults up to the limit", DeclaredDefaults(IMI_XML_MAX_ATTRIBUTES) + "<r><e/></r>",
         ImiXmlRefusal::None},
        {"declared defaults beyond the limit", DeclaredDefaults(20000) + "<r><e/></r>",
         ImiXmlRefusal::TooManyAttributes},
        {"declared defaults and the element's own beyond the limit",
         DeclaredDefaults(200) + "<r>" + element(60) + "</r>", ImiXmlRefusal::TooManyAttributes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImiXmlDoc doc;
        // Starts at Malformed, a value no passing case expects, so a reader that failed to write
        // the refusal would fail the None cases.
        ImiXmlRefusal refusal = ImiXmlRefusal::Malformed;
        const HRESULT hr = ImiXmlReadMemory(c.doc, doc, "test", &refusal);
        EXPECT_EQ(refusal, c.refusal);
        // The HRESULT and the emptiness of doc both follow from the refusal: S_OK and a filled
        // tree only with None.
        EXPECT_EQ(hr, c.refusal == ImiXmlRefusal::None ? S_OK : IMI_E_XML_PARSE);
        EXPECT_EQ(doc.IsEmpty(), c.refusal != ImiXmlRefusal::None);
    }
}

// libxml2 decodes UTF-16, EBCDIC, Latin-1 and whatever iconv knows: the
// limits count the characters it reads, whatever bytes carry them, and every
// document in such an encoding reads as it would in UTF-8.
TEST_F(XmlTest, TheLimitsCountTheCharactersOfEveryEncoding)
{
    // The oversized bodies are built once and encoded per case; their byte counts change with the
    // encoding, but their counts of attributes and elements do not.
    std::string attributes = "<r><e";
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    attributes += "/></r>";
    std::string elements = "<r>";
    for (int i = 0; i < 600000; ++i)
        elements += "<e/>";
    elements += "</r>";
    const auto declared = [](const char* encoding, const std::string& body) {
        return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n" + body;
    };
    // These byte order marks are prepended by hand, because iconv writes none when the byte order
    // is named explicitly.
    const std::string bomLE = "\xFF\xFE";
    const std::string bomBE = "\xFE\xFF";
    const std::string text = "<r><v a=\"Caf\xC3\xA9\">Z\xC3\xBCrich \xE2\x82\xAC 5</v></r>";
    // This is text without its one three-byte character; it is the form used with the single-byte
    // encodings ISO-8859-1 and IBM037.
    const std::string latin1 = "<r><v a=\"Caf\xC3\xA9\">Z\xC3\xBCrich 5</v></r>";
    const std::string japanese = "<r><v a=\"\xE6\x97\xA5\">\xE6\x97\xA5\xE6\x9C\xAC</v></r>";
    struct Case {
        const char* what;
        std::string bytes;
        ImiXmlRefusal refusal;
        std::string same; // read: the document in UTF-8 it reads as
    };
    const Case cases[] = {
        {"100,000 attributes in IBM037",
         Encode(declared("IBM037", attributes), "IBM037"),
         ImiXmlRefusal::TooManyAttributes,
         {}},
        {"100,000 attributes in EBCDIC without encoding declaration",
         Encode("<?xml version='1.0'?>" + attributes, "IBM037"),
         ImiXmlRefusal::TooManyAttributes,
         {}},
        {"100,000 attributes in UTF-16LE",
         bomLE + Encode(declared("UTF-16", attributes), "UTF-16LE"),
         ImiXmlRefusal::TooManyAttributes,
         {}},
        {"100,000 attributes in UTF-16BE",
         bomBE + Encode(declared("UTF-16", attributes), "UTF-16BE"),
         ImiXmlRefusal::TooManyAttributes,
         {}},
        {"100,000 attributes in UTF-16 without byte order mark",
         Encode(declared("UTF-16", attributes), "UTF-16LE"),
         ImiXmlRefusal::TooManyAttributes,
         {}},
        {"100,000 attributes in UCS-4",
         Encode(declared("UCS-4", attributes), "UCS-4BE"),
         ImiXmlRefusal::TooManyAttributes,
         {}},
        {"600,000 elements in UTF-16",
         bomLE + Encode(declared("UTF-16", elements), "UTF-16LE"),
         ImiXmlRefusal::TooManyElements,
         {}},
        {"600,000 elements in IBM037",
         Encode(declared("IBM037", elements), "IBM037"),
         ImiXmlRefusal::TooManyElements,
         {}},
        {"ISO-8859-1", Encode(declared("ISO-8859-1", latin1), "ISO-8859-1"), ImiXmlRefusal::None, latin1},
        {"windows-1252", Encode(declared("windows-1252", text), "CP1252"), ImiXmlRefusal::None, text},
        {"UTF-16LE", bomLE + Encode(declared("UTF-16", text), "UTF-16LE"), ImiXmlRefusal::None, text},
        {"UTF-16BE", bomBE + Encode(declared("UTF-16", text), "UTF-16BE"), ImiXmlRefusal::None, text},
        {"UTF-16 without declaration", bomLE + Encode(text, "UTF-16LE"), ImiXmlRefusal::None, text},
        {"UTF-8 with byte order mark", "\xEF\xBB\xBF" + declared("UTF-8", text), ImiXmlRefusal::None, text},
        {"UTF-8 labelled UTF-16", declared("UTF-16", text), ImiXmlRefusal::None, text},
        {"IBM037", Encode(declared("IBM037", latin1), "IBM037"), ImiXmlRefusal::None, latin1},
        {"Shift_JIS", Encode(declared("Shift_JIS", japanese), "SHIFT_JIS"), ImiXmlRefusal::None, japanese},
        {"a lone surrogate in UTF-16",
         bomLE + Encode("<r>x</r>", "UTF-16LE").replace(6, 2, std::string("\x00\xD8", 2)),
         ImiXmlRefusal::Malformed,
         {}},
        {"UTF-16 cut inside a character",
         bomLE + Encode("<r>x</r>", "UTF-16LE") + " ",
         ImiXmlRefusal::Malformed,
         {}},
        {"an encoding nobody knows", declared("x-no-such", text), ImiXmlRefusal::Malformed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty string would mean Encode failed, which could let a refusal case pass for the
        // wrong reason.
        ASSERT_FALSE(c.bytes.empty());
        CImiXmlDoc doc;
        ImiXmlRefusal refusal = ImiXmlRefusal::Malformed;
        const HRESULT hr = ImiXmlReadMemory(c.bytes, doc, "test", &refusal);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(hr, c.refusal == ImiXmlRefusal::None ? S_OK : IMI_E_XML_PARSE);
        if (c.refusal != ImiXmlRefusal::None) {
            EXPECT_TRUE(doc.IsEmpty());
            continue;
        }
        // A passing case is compared with the UTF-8 document it stands for: attribute a and the
        // text of v must come out byte for byte the same.
        CImiXmlDoc same;
        ASSERT_EQ(ImiXmlReadMemory(c.same, same), S_OK);
        std::string value;
        std::string expected;
        const xmlNodePtr v = ImiXmlFirstChildElement(doc.GetRoot(), "v");
        EXPECT_TRUE(ImiXmlGetAttribute(v, "a", value));
        ImiXmlGetAttribute(ImiXmlFirstChildElement(same.GetRoot(), "v"), "a", expected);
        EXPECT_EQ(value, expected);
        EXPECT_EQ(ImiXmlGetText(v), ImiXmlGetText(ImiXmlFirstChildElement(same.GetRoot(), "v")));
    }
}

// Documents built to put a check before the parse out of step with libxml2,
// so that it takes one start tag with a huge number of attributes: each is
// refused at once, in whatever encoding it comes.
TEST_F(XmlTest, NoDocumentWalksAroundTheAttributeLimit)
{
    // Builds an open start tag <e with n attributes and no slash; the documents below add </e>
    // where they need to close it.
    const auto crowded = [](std::size_t attributes) {
        std::string text = "<e";
        for (std::size_t i = 0; i < attributes; ++i)
            text += " a" + std::to_string(i) + "='1'";
        return text + ">";
    };
    // Each byte of text as one character, in UTF-8.
    const auto asCharacters = [](std::string_view bytes) {
        std::string text;
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x80) {
                text += c;
            } else {
                // Example: byte 0xFF becomes 0xC3 0xBF and 0x41 stays 0x41. UTF-16 bytes and their
                // byte order mark thus travel as ordinary characters of a UTF-8 document.
                text += static_cast<char>(0xC0 | (u >> 6));
                text += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        return text;
    };
    // The document in an encoding, with the declaration libxml2 reads it by.
    const auto encoded = [](const char* encoding, const std::string& body) {
        // UTF-8 is used as it is, UTF-16 gets a little-endian byte order mark, and any other name
        // goes straight to iconv.
        const std::string declared = std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
        if (std::string_view(encoding) == "UTF-8")
            return declared + body;
        if (std::string_view(encoding) == "UTF-16")
            return "\xFF\xFE" + Encode(declared + body, "UTF-16LE");
        return Encode(declared + body, encoding);
    };
    // Two sizes, each tried in 9 hiding places and 3 encodings: 54 reads, every one of which must
    // be refused.
    for (const std::size_t attributes : {std::size_t{100000}, std::size_t{300000}}) {
        const std::string tag = crowded(attributes);
        const struct {
            const char* what;
            std::string body;
        } documents[] = {
            {"behind \"<!x [\" before the root", "<!x [" + tag + "]><r/>"},
            {"behind \"<!x [\" in the root", "<r><!x [" + tag + "</e>]></r>"},
            {"a '<' in an attribute value", "<r><a v=\"" + tag + "\"/></r>"},
            {"a '<' in a value that a '>' closes", "<r><a v=\"<\" w=\">\"/>" + tag + "</e></r>"},
            {"a document type's literal holding '['", "<!DOCTYPE r SYSTEM \"[\"><r>" + tag + "</e>]</r>"},
            {"an internal subset with ']' in a literal",
             "<!DOCTYPE r [<!ATTLIST r x CDATA \"]\"><!ATTLIST r y CDATA \"[\">]><r>" + tag + "</e>]</r>"},
            {"UTF-16 inside",
             asCharacters(
                 "\xFF\xFE" +
                 Encode("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + tag + "</e></r>", "UTF-16LE"))},
            {"UTF-16 inside without byte order mark",
             asCharacters(
                 Encode("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + tag + "</e></r>", "UTF-16LE"))},
            {"in a plain root", "<r>" + tag + "</e></r>"},
        };
        for (const auto& d : documents) {
            for (const char* encoding : {"UTF-8", "UTF-16", "IBM037"}) {
                SCOPED_TRACE(std::to_string(attributes) + " attributes " + d.what + " in " + encoding);
                const std::string bytes = encoded(encoding, d.body);
                ASSERT_FALSE(bytes.empty());
                CImiXmlDoc doc;
                ImiXmlRefusal refusal = ImiXmlRefusal::None;
                // Each read is timed: a check that let the tag through to libxml2, or scanned it
                // slowly, would show here even when the result is right.
                const auto start = std::chrono::steady_clock::now();
                EXPECT_EQ(ImiXmlReadMemory(bytes, doc, "hostile.xml", &refusal), IMI_E_XML_PARSE);
                const auto took = std::chrono::steady_clock::now() - start;
                // Any kind of refusal counts, since some of these documents are also not
                // well-formed.
                EXPECT_NE(refusal, ImiXmlRefusal::None);
                EXPECT_TRUE(doc.IsEmpty());
                EXPECT_LT(took, std::chrono::seconds(1))
                    << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
            }
        }
    }
}

// Markup with many '=' where libxml2 never takes it for a start tag is read
// as any document: in comments, processing instructions and CDATA sections,
// before and after '<', in any chunk of the text.
TEST_F(XmlTest, ManyEqualSignsOutsideStartTagsAreRead)
{
    // inner holds 2000 attribute-like pairs in places that are not a start tag; padding is 100,000
    // spaces that push inner past the start of the text into later chunks.
    std::string inner = "<x";
    for (int i = 0; i < 2000; ++i)
        inner += " b" + std::to_string(i) + "='1'";
    inner += " ";
    const std::string padding(100000, ' ');
    const struct {
        const char* what;
        std::string doc;
    } cases[] = {
        {"in a comment", "<r><!-- " + inner + " -->" + "<v a='1'>t</v></r>"},
        {"in a comment that a '>' ends", "<r><!-- " + inner + "> --><v a='1'>t</v></r>"},
        {"in a processing instruction", "<r><?p " + inner + "?><v a='1'>t</v></r>"},
        {"in a CDATA section", "<r><![CDATA[" + inner + "]]><v a='1'>t</v></r>"},
        {"in a CDATA section that a '>' ends", "<r><![CDATA[" + padding + inner + ">]]><v a='1'>t</v></r>"},
        {"far into a long CDATA section",
         "<r><![CDATA[" + padding + padding + inner + padding + ">]]><v a='1'>t</v></r>"},
        {"in a comment before the root", "<!-- " + inner + " --><r><v a='1'>t</v></r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CImiXmlDoc doc;
        ImiXmlRefusal refusal = ImiXmlRefusal::Malformed;
        // Each document must parse with no refusal, and the attribute of v proves that the content
        // after the crowded text was read.
        ASSERT_EQ(ImiXmlReadMemory(c.doc, doc, "fine.xml", &refusal), S_OK);
        EXPECT_EQ(refusal, ImiXmlRefusal::None);
        std::string value;
        EXPECT_TRUE(ImiXmlGetAttribute(ImiXmlFirstChildElement(doc.GetRoot(), "v"), "a", value));
        EXPECT_EQ(value, "1");
    }
}

// A stop asked for while a long document is parsed ends the parse there; one
// asked for before the read begins, at once.
TEST_F(XmlTest, AStopEndsTheReadWhereItIs)
{
    // Far from the limits, and long: a namespace warning halfway through is
    // where the stop comes.
    std::string text = "<r>";
    // 200,000 elements, with the namespace declaration at index 1000.
    for (int i = 0; i < 200000; ++i)
        text += i == 1000 ? "<w xmlns='relative'/>" : "<e/>";
    text += "</r>";
    {
        CImiXmlDoc doc;
        // Reads the same text first without a stop, showing it passes by itself, so the E_ABORT
        // below can only come from the stop.
        ASSERT_EQ(ImiXmlReadMemory(text, doc, "long.xml"), S_OK);
    }

    // The flag is passed by pointer, and the message hook sets it when the warning naming
    // "relative" arrives.
    std::atomic<bool> stop = false;
    QStringList messages;
    {
        const CXmlMessageHook hook([&](const QString& message) {
            messages.append(message);
            if (message.contains(QStringLiteral("relative")))
                stop = true;
        });
        CImiXmlDoc doc;
        ImiXmlRefusal refusal = ImiXmlRefusal::Malformed;
        EXPECT_EQ(ImiXmlReadMemory(text, doc, "long.xml", &refusal, &stop), E_ABORT);
        EXPECT_EQ(refusal, ImiXmlRefusal::None);
        EXPECT_TRUE(doc.IsEmpty());
    }
    ASSERT_TRUE(stop);
    // Exactly two messages are expected: the warning that raised the stop and the reader's note
    // containing "stopped".
    EXPECT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.back().contains(QStringLiteral("stopped")));

    // Asked for before: neither the file's bytes nor a conversion are begun.
    const std::string path = Path("long.xml");
    ASSERT_TRUE(WriteBytes(path, text));
    CImiXmlDoc doc;
    ImiXmlRefusal refusal = ImiXmlRefusal::Malformed;
    // stop is still true from the parse above, so the file read returns E_ABORT and leaves refusal
    // at None.
    EXPECT_EQ(ImiXmlReadFile(path, doc, IMI_XML_DEFAULT_MAX_BYTES, &refusal, &stop), E_ABORT);
    EXPECT_EQ(refusal, ImiXmlRefusal::None);
    refusal = ImiXmlRefusal::Malformed;
    EXPECT_EQ(ImiXmlReadMemory("\xFF\xFE" + Encode(text, "UTF-16LE"), doc, "long.xml", &refusal, &stop),
              E_ABORT);
    EXPECT_EQ(refusal, ImiXmlRefusal::None);
    // doc was reused by both aborted reads and must still be empty.
    EXPECT_TRUE(doc.IsEmpty());
}

TEST_F(XmlTest, SizeCap)
{
    // The text is 3 + 1000 + 4 = 1007 bytes: a cap of 1007 reads it and a cap of 1006 refuses it.
    const std::string text = "<r>" + std::string(1000, 'x') + "</r>";
    CImiXmlDoc doc;
    EXPECT_EQ(ReadText(text, doc, text.size()), S_OK);
    EXPECT_EQ(ReadText(text, doc, text.size() - 1), IMI_E_XML_PARSE);
    EXPECT_TRUE(doc.IsEmpty());

    // The default cap: a well-formed file of 9 MB is refused unread.
    const std::string big = "<r>" + std::string(9u << 20, 'x') + "</r>";
    // With no cap given, ReadText passes IMI_XML_DEFAULT_MAX_BYTES; big is 9 MiB of text plus 7
    // bytes of tags.
    EXPECT_EQ(ReadText(big, doc), IMI_E_XML_PARSE);
}

TEST_F(XmlTest, FilesThatCannotBeRead)
{
    CImiXmlDoc doc;
    EXPECT_EQ(ImiXmlReadFile(Path("missing.xml"), doc), HResultFromWin32(ERROR_FILE_NOT_FOUND));
    // An empty path is reported as a missing file and a folder as EISDIR; /dev/null only has to
    // fail, with any code.
    EXPECT_EQ(ImiXmlReadFile("", doc), HResultFromWin32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ImiXmlReadFile(Folder(), doc), HResultFromErrno(EISDIR));
    EXPECT_TRUE(Failed(ImiXmlReadFile("/dev/null", doc)));
    // None of the four failed reads leaves anything in doc.
    EXPECT_TRUE(doc.IsEmpty());
}

TEST_F(XmlTest, WalksElementsAndTakesTextFromTextAndCdataOnly)
{
    const char* text = "<r a=\"x &amp; y\" b='&lt;&#233;'>\n"
                       "  <i n=\"1\">one<!--comment--><![CDATA[ & <two>]]><b>nested</b><?pi x?>&#x263A;</i>\n"
                       "  <j/>\n"
                       "  tail\n"
                       "  <i n=\"2\"/>\n"
                       "</r>";
    CImiXmlDoc doc;
    ASSERT_EQ(ImiXmlReadMemory(text, doc, "walk"), S_OK);
    const xmlNodePtr root = doc.GetRoot();

    std::string v;
    EXPECT_TRUE(ImiXmlGetAttribute(root, "a", v));
    EXPECT_EQ(v, "x & y");
    EXPECT_TRUE(ImiXmlGetAttribute(root, "b", v));
    EXPECT_EQ(v, "<\xC3\xA9");
    // A missing attribute clears the output string, so a stale value is never taken for one that
    // was read.
    v = "stale";
    EXPECT_FALSE(ImiXmlGetAttribute(root, "c", v));
    EXPECT_EQ(v, "");

    std::vector<std::string> names, ns;
    // Only elements count as children: the text "tail" between j and the second i is skipped.
    for (xmlNodePtr e : ImiXmlChildElements(root))
        names.push_back(ImiXmlGetName(e));
    EXPECT_EQ(names, (std::vector<std::string>{"i", "j", "i"}));
    // Given a name, only the children with that name are visited, in document order.
    for (xmlNodePtr e : ImiXmlChildElements(root, "i")) {
        ASSERT_TRUE(ImiXmlGetAttribute(e, "n", v));
        ns.push_back(v);
    }
    EXPECT_EQ(ns, (std::vector<std::string>{"1", "2"}));

    const xmlNodePtr first = ImiXmlFirstChildElement(root, "i");
    // The text joins the text nodes, the CDATA section taken literally, and the character
    // reference, in order; the comment, the processing instruction and the nested b with "nested"
    // are left out.
    EXPECT_EQ(ImiXmlGetText(first), "one & <two>\xE2\x98\xBA");
    // An empty element gives "", as does a null node below; FirstChildElement gives null for no
    // match and for a null parent.
    EXPECT_EQ(ImiXmlGetText(ImiXmlFirstChildElement(root, "j")), "");
    EXPECT_EQ(ImiXmlFirstChildElement(root, "none"), nullptr);
    EXPECT_EQ(ImiXmlFirstChildElement(nullptr), nullptr);
    EXPECT_EQ(ImiXmlGetText(nullptr), "");
}

TEST_F(XmlTest, OtherEncodingsArriveAsUtf8)
{
    // The declared encoding is ISO-8859-1 and 0xE9 is a single byte in it; the same text must come
    // back as two UTF-8 bytes.
    const std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>Caf\xE9</r>";
    CImiXmlDoc doc;
    ASSERT_EQ(ReadText(text, doc), S_OK);
    EXPECT_EQ(ImiXmlGetText(doc.GetRoot()), "Caf\xC3\xA9");
}

TEST_F(XmlTest, TextSurvivesWriteAndRead)
{
    // Each string tests escaping: markup characters, the CDATA terminator, an entity written out
    // that must stay literal, both quotes, multibyte characters, CR LF and tabs, and spaces at
    // either end or alone.
    const std::string texts[] = {
        "Smith & Sons",
        "<",
        "a < b && c > d",
        "]]>",
        "&amp; stays literal",
        "\"double\" and 'single'",
        "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7",
        "tab\there\nnew line\r\ncarriage return",
        "  leading and trailing  ",
        " ",
    };
    CImiXmlDoc doc;
    ASSERT_EQ(ImiXmlNewDocument(doc, "root"), S_OK);
    for (const std::string& t : texts) {
        // Each string is stored both as element text and as an attribute, so both paths are
        // checked on the way back.
        const xmlNodePtr e = ImiXmlAddTextElement(doc.GetRoot(), "text", t);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(ImiXmlSetAttribute(e, "value", t));
    }
    const std::string path = Path("round.xml");
    ASSERT_EQ(ImiXmlSaveFile(doc, path), S_OK);

    bool skipped = false;
    QString lint;
    // The saved file must also pass xmllint, a separate parser, not only the reader below.
    EXPECT_TRUE(testutil::XmllintAccepts(path, skipped, &lint)) << lint.toStdString();

    CImiXmlDoc back;
    ASSERT_EQ(ImiXmlReadFile(path, back), S_OK);
    std::size_t i = 0;
    for (xmlNodePtr e : ImiXmlChildElements(back.GetRoot(), "text")) {
        ASSERT_LT(i, std::size(texts));
        EXPECT_EQ(ImiXmlGetText(e), texts[i]);
        std::string attr;
        EXPECT_TRUE(ImiXmlGetAttribute(e, "value", attr));
        EXPECT_EQ(attr, texts[i]);
        ++i;
    }
    // The final count catches elements lost on the way, which the loop alone would not notice.
    EXPECT_EQ(i, std::size(texts));
}

TEST_F(XmlTest, CleansTextThatXmlCannotCarry)
{
    struct Case {
        std::string in, out;
    };
    // Tab, newline and CR pass unchanged; NUL, the other C0 controls and the two noncharacters
    // each become one replacement character; a replacement character already present, 0x7F and
    // 0x85 are kept.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xE9", "caf\xC3\xA9"},         // Windows-1252
        {"\x80 sign", "\xE2\x82\xAC sign"}, // Windows-1252 euro
        {"a\x01\x0B\x0C\x1F!", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
        {std::string("nul\0here", 8), "nul\xEF\xBF\xBDhere"},
        {"\t\n\r", "\t\n\r"},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "x\xEF\xBF\xBDy\xEF\xBF\xBDz"}, // U+FFFE, U+FFFF
        {"\xEF\xBF\xBD kept", "\xEF\xBF\xBD kept"},
        {"\x7F and \xC2\x85 are allowed", "\x7F and \xC2\x85 are allowed"},
    };
    CImiXmlDoc doc;
    ASSERT_EQ(ImiXmlNewDocument(doc, "root"), S_OK);
    for (const Case& c : cases) {
        EXPECT_EQ(ImiXmlCleanText(c.in), c.out);
        // The raw input, not the cleaned text, is stored, so saving must clean it too for the file
        // to pass xmllint and read back as out.
        ImiXmlSetAttribute(ImiXmlAddTextElement(doc.GetRoot(), "t", c.in), "a", c.in);
    }
    const std::string path = Path("clean.xml");
    ASSERT_EQ(ImiXmlSaveFile(doc, path), S_OK);
    bool skipped = false;
    QString lint;
    EXPECT_TRUE(testutil::XmllintAccepts(path, skipped, &lint)) << lint.toStdString();

    CImiXmlDoc back;
    ASSERT_EQ(ImiXmlReadFile(path, back), S_OK);
    std::size_t i = 0;
    for (xmlNodePtr e : ImiXmlChildElements(back.GetRoot(), "t")) {
        ASSERT_LT(i, std::size(cases));
        EXPECT_EQ(ImiXmlGetText(e), cases[i].out);
        std::string attr;
        ImiXmlGetAttribute(e, "a", attr);
        EXPECT_EQ(attr, cases[i].out);
        ++i;
    }
}

TEST_F(XmlTest, SavesIndentedUtf8)
{
    CImiXmlDoc doc;
    ASSERT_EQ(ImiXmlNewDocument(doc, "efls"), S_OK);
    const xmlNodePtr item = ImiXmlAddElement(doc.GetRoot(), "eflitem");
    ImiXmlAddTextElement(item, "maker", "M\xC3\xBCller");
    // An empty string gives the self-closed <model/> that the expected bytes show.
    ImiXmlAddTextElement(item, "model", "");
    std::string bytes;
    ASSERT_EQ(ImiXmlSaveToString(doc, bytes), S_OK);
    // Declaration first, two-space indentation, and a newline after the closing root tag.
    EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<efls>\n"
                     "  <eflitem>\n"
                     "    <maker>M\xC3\xBCller</maker>\n"
                     "    <model/>\n"
                     "  </eflitem>\n"
                     "</efls>\n");

    const std::string path = Path("saved.xml");
    ASSERT_EQ(ImiXmlSaveFile(doc, path), S_OK);
    EXPECT_EQ(ReadBytes(path), bytes);
    // Only saved.xml is in the folder afterwards, so saving leaves no other file behind.
    EXPECT_EQ(testutil::FolderEntries(m_dir.path()), QStringList{QStringLiteral("saved.xml")});

    CImiXmlDoc empty;
    // A document with no root cannot be saved.
    EXPECT_TRUE(Failed(ImiXmlSaveFile(empty, Path("none.xml"))));
}

TEST_F(XmlTest, FailedSaveKeepsTheOldFile)
{
    CImiXmlDoc doc;
    ASSERT_EQ(ImiXmlNewDocument(doc, "new"), S_OK);

    // A read-only folder.
    const QString ro = m_dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(ro));
    const std::string target = (ro + QStringLiteral("/table.xml")).toStdString();
    ASSERT_TRUE(WriteBytes(target, "<old/>"));
    // The parent gets 0755 so an unprivileged run can still reach ro; ro gets 0555, so nothing can
    // be created or renamed inside it.
    ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(ro.toLocal8Bit().constData(), 0555), 0);
    // Runs without privilege, since a privileged process passes permission checks; the child
    // returns 0 only for ERROR_ACCESS_DENIED. The mode of ro is restored afterwards so the
    // temporary folder can be removed.
    const int result = testutil::RunUnprivileged([&] {
        const HRESULT hr = ImiXmlSaveFile(doc, target);
        return hr == HResultFromWin32(ERROR_ACCESS_DENIED) ? 0 : 1;
    });
    ::chmod(ro.toLocal8Bit().constData(), 0755);
    EXPECT_EQ(result, 0);
    // The old contents and the folder's single entry show that the failed save changed nothing.
    EXPECT_EQ(ReadBytes(target), "<old/>");
    EXPECT_EQ(testutil::FolderEntries(ro), QStringList{QStringLiteral("table.xml")});

    // A folder that does not exist, and a folder in the target's place.
    EXPECT_EQ(ImiXmlSaveFile(doc, Path("no/such/folder.xml")), HResultFromWin32(ERROR_FILE_NOT_FOUND));
    // ro is a folder, so saving to its path gives EISDIR and must leave table.xml inside it
    // untouched.
    EXPECT_EQ(ImiXmlSaveFile(doc, ro.toStdString()), HResultFromErrno(EISDIR));
    EXPECT_EQ(ReadBytes(target), "<old/>");
}

TEST_F(XmlTest, SaveKeepsModeAndLinks)
{
    CImiXmlDoc doc;
    ASSERT_EQ(ImiXmlNewDocument(doc, "new"), S_OK);
    const std::string real = Path("real.xml");
    ASSERT_TRUE(WriteBytes(real, "<old/>"));
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const std::string link = Path("link.xml");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

    // Saving through the link must write the file it points to: the link stays a link, the real
    // file keeps mode 0640 and holds the new root.
    ASSERT_EQ(ImiXmlSaveFile(doc, link), S_OK);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    CImiXmlDoc back;
    ASSERT_EQ(ImiXmlReadFile(real, back), S_OK);
    EXPECT_EQ(ImiXmlGetName(back.GetRoot()), "new");
}

TEST_F(XmlTest, LibraryMessagesGoToTheLogCategory)
{
    testutil::CLogCapture log("orvella.xml");
    CImiXmlDoc doc;
    EXPECT_EQ(ImiXmlReadMemory("<r><a></r>", doc, "mismatch.xml"), IMI_E_XML_PARSE);
    ASSERT_FALSE(log.Messages().isEmpty());
    // Messages carry the name given to the reader and the line number, "mismatch.xml:1: ".
    EXPECT_TRUE(log.Messages().front().startsWith(QStringLiteral("mismatch.xml:1: ")))
        << log.Messages().front().toStdString();

    // An unknown encoding is reported by libxml2 without a parser context.
    const std::size_t before = static_cast<std::size_t>(log.Messages().size());
    EXPECT_EQ(ImiXmlReadMemory("<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><r/>", doc, "enc.xml"),
              IMI_E_XML_PARSE);
    // Only that some message arrived is checked, not its prefix.
    EXPECT_GT(static_cast<std::size_t>(log.Messages().size()), before);
}

} // namespace
