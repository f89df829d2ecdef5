/*
 * Tests the text kinds and what they do at their edges. CImiVarAscii turns raw bytes into text
 * that ends at the first zero, limits text without splitting a UTF-8 sequence, shows stray single
 * bytes as UTF-8 and compares without regard to case. CImiVarXmpText and CImiVarXmpArray have no
 * raw size: the array joins its items with "; ", splits them again and also takes items from Exiv2
 * values through SetRaw. CImiVarExifComment reads the 8-byte character-code prefix, turns the text
 * into UTF-8, and keeps the original bytes whenever it could not write them back the same way. The
 * helpers B, Cat, Raw, Text and SetRaw build and read the byte buffers.
 */
#include <gtest/gtest.h>

#include <exiv2/value.hpp>

#include "imilib/imivars.h"
#include "tests/support/imivar_testutil.h"

using namespace IMILib;
using namespace ImiVarTest;

namespace {

TEST(ImiVarTextTest, AsciiRawAndText)
{
    CImiVarAscii v;
    // The trailing zero ends the text and is not counted, so the count is 5 and Raw gives the five
    // letters without it. Text(v, 3) limits the shown text to three bytes.
    ASSERT_TRUE(SetRaw(v, B({'C', 'a', 'n', 'o', 'n', 0}), 6));
    EXPECT_EQ(v.GetText(), "Canon");
    EXPECT_EQ(v.GetCount(), 5);
    EXPECT_EQ(Raw(v), B("Canon"));
    EXPECT_EQ(Text(v, 3), "Can");
    EXPECT_TRUE(v.IsValid());

    // Bytes after a zero are dropped; a short buffer fails and changes nothing.
    ASSERT_TRUE(SetRaw(v, B({'a', 0, 'b'}), 3));
    EXPECT_EQ(v.GetText(), "a");
    const Bytes two = B("xy");
    // A call whose lengths do not fit the buffer fails, and so does a null buffer. Both leave the
    // text "a" unchanged.
    EXPECT_FALSE(v.SetRaw(two.data(), 2, 3, IMI_LITTLE_ENDIAN));
    EXPECT_FALSE(v.SetRaw(nullptr, 2, 1, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(v.GetText(), "a");

    // A limit never cuts a UTF-8 character in two.
    CImiVarAscii u("A\xC3\xA9z", 0);
    // The limit counts bytes. With 2, the two-byte sequence after "A" would be split, so only "A"
    // is kept. With 3, the whole sequence fits.
    EXPECT_EQ(Text(u, 2), "A");
    EXPECT_EQ(Text(u, 3), "A\xC3\xA9");
    // The input is four bytes long, and the limit of 3 keeps only the first whole two-byte
    // sequence.
    EXPECT_TRUE(u.FromString("\xC3\xA9\xC3\xA9", 3));
    EXPECT_EQ(u.GetText(), "\xC3\xA9");

    // Windows-1252 bytes from old software are shown as the characters they were.
    CImiVarAscii old;
    // The lone byte 0xE9 is not valid UTF-8. ToDisplayString shows it as a two-byte UTF-8
    // sequence, while Raw keeps the four stored bytes unchanged.
    ASSERT_TRUE(SetRaw(old, B({'c', 'a', 'f', 0xE9}), 4));
    std::string shown;
    ASSERT_TRUE(old.ToDisplayString(shown));
    EXPECT_EQ(shown, "caf\xC3\xA9");
    EXPECT_EQ(Raw(old), B({'c', 'a', 'f', 0xE9}));

    // A default value is not valid and shows as an empty text. A limit of 3 in the constructor
    // keeps "abc", and the count-and-character constructor makes two characters.
    EXPECT_FALSE(CImiVarAscii().IsValid());
    EXPECT_EQ(Text(CImiVarAscii()), "");
    EXPECT_EQ(CImiVarAscii("abcdef", 3).GetText(), "abc");
    EXPECT_EQ(CImiVarAscii(2, '\0').GetCount(), 2);
}

TEST(ImiVarTextTest, AsciiElements)
{
    // GetElement gives a byte as a signed char: 0xE9 is 233, and 233 − 256 = −23. Indexes 2 (the
    // count) and −1 are out of range.
    CImiVarAscii v("\xE9x", 0);
    int e = 0;
    EXPECT_TRUE(v.GetElement(&e, 0));
    EXPECT_EQ(e, -23);
    EXPECT_FALSE(v.GetElement(&e, 2));
    EXPECT_FALSE(v.GetElement(&e, -1));
    // Only the low byte of 0x141 is stored, which is 0x41, the letter A.
    EXPECT_TRUE(v.SetElement(0x141, 1));
    EXPECT_EQ(v.GetText(), "\xE9"
                           "A");
    // Setting the element at index 2, equal to the count, fails instead of appending a character.
    EXPECT_FALSE(v.SetElement('a', 2));
}

TEST(ImiVarTextTest, CompareIgnoresCase)
{
    // Byte order would put "Banana" first, since 'B' (0x42) is below 'a' (0x61). Ignoring case,
    // "apple" comes first.
    CImiVarAscii abc("abc", 0), ABC("ABC", 0), apple("apple", 0), banana("Banana", 0);
    EXPECT_EQ(abc.Compare(&ABC), 0);
    EXPECT_LT(apple.Compare(&banana), 0);
    EXPECT_GT(banana.Compare(&apple), 0);
    // Text after a zero character is not part of the comparison.
    CImiVarAscii withZero(std::string_view("abc\0zzz", 7).data(), 0);
    withZero.SetText(std::string("abc\0zzz", 7));
    EXPECT_EQ(withZero.Compare(&abc), 0);

    // Other kinds order by kind, never 0 both ways.
    CImiVarXmpText xmp("abc", 0);
    EXPECT_NE(abc.Compare(&xmp), 0);
    EXPECT_EQ(Sign(abc.Compare(&xmp)), -Sign(xmp.Compare(&abc)));
    // The case-blind comparison also folds case in multi-byte UTF-8 text.
    EXPECT_EQ(ImiCompareTextNoCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"), 0);
}

TEST(ImiVarTextTest, XmpText)
{
    // XmpText has no raw size. It holds text yet reports size 0 and is not valid, and GetRaw of 0
    // bytes succeeds while writing nothing, so the buffer keeps 0xEE.
    CImiVarXmpText v("hello", 0);
    EXPECT_FALSE(v.IsValid());
    EXPECT_EQ(v.GetSize(), 0);
    std::uint8_t buffer[1] = {0xEE};
    EXPECT_TRUE(v.GetRaw(buffer, 0, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(buffer[0], 0xEE);
    const Bytes b = B("abc");
    // Never reads past the given length, even though the kind has no element size.
    EXPECT_FALSE(v.SetRaw(b.data(), 3, 10, IMI_LITTLE_ENDIAN));
    EXPECT_TRUE(v.SetRaw(b.data(), 3, 3, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(v.GetText(), "abc");
}

TEST(ImiVarTextTest, XmpArray)
{
    // Three one-letter items join as "a; b; c", and GetSize then reports 12. GetItem outside 0 to
    // count − 1 gives an empty string, SetItem at index 3 (the count) fails, and GetRaw fails.
    CImiVarXmpArray v;
    EXPECT_FALSE(v.IsValid());
    EXPECT_EQ(Text(v), "");
    v.SetItems({"a", "b", "c"});
    EXPECT_EQ(Text(v), "a; b; c");
    EXPECT_EQ(v.GetSize(), 12);
    EXPECT_FALSE(v.IsValid()); // its type code has no size
    EXPECT_EQ(v.GetItem(1), "b");
    EXPECT_EQ(v.GetItem(3), "");
    EXPECT_EQ(v.GetItem(-1), "");
    EXPECT_FALSE(v.SetItem("x", 3));
    EXPECT_FALSE(v.GetRaw(nullptr, 0, IMI_LITTLE_ENDIAN));

    CImiVarXmpArray back;
    // FromString splits at "; ". With a limit of 2 it makes two items, and the rest of the text
    // goes whole into the second.
    EXPECT_TRUE(back.FromString(Text(v), 0));
    EXPECT_EQ(back.GetItems(), v.GetItems());
    EXPECT_TRUE(back.FromString("one; two; three", 2));
    EXPECT_EQ(back.GetItems(), (std::vector<std::string>{"one", "two; three"}));

    // From an Exiv2 array value, through SetRaw as the XMP reader passes it.
    Exiv2::XmpArrayValue bag(Exiv2::xmpBag);
    bag.read("red");
    bag.read("green");
    CImiVarXmpArray fromExiv2;
    fromExiv2.SetItems({"x", "y", "z"});
    ASSERT_TRUE(
        fromExiv2.SetRaw(reinterpret_cast<const std::uint8_t*>(static_cast<const Exiv2::Value*>(&bag)), 0, 2,
                         IMI_LITTLE_ENDIAN));
    EXPECT_EQ(Text(fromExiv2), "red; green; z");
    EXPECT_FALSE(fromExiv2.SetRaw(nullptr, 0, 0, IMI_LITTLE_ENDIAN));
    // A simple text is one item, though Exiv2 counts its characters.
    const Exiv2::XmpTextValue text("image/jpeg");
    CImiVarXmpArray fromText;
    ASSERT_TRUE(fromText.SetItems(text));
    EXPECT_EQ(fromText.GetItems(), (std::vector<std::string>{"image/jpeg"}));
}

// Builds the 8-byte character-code field: up to eight characters of p, padded with zeros, so an
// empty p gives eight zero bytes.
Bytes Prefix(const char* p)
{
    Bytes b(8, 0);
    for (size_t i = 0; i < 8 && p[i]; ++i)
        b[i] = static_cast<std::uint8_t>(p[i]);
    return b;
}

// Only the first five bytes "ASCII" decide that prefix. A Unicode prefix matches in any case.
// Unicode text takes its byte order from the data or a byte-order mark when these show it,
// whichever order was asked. Text that can be rewritten is written back as ASCII followed by
// UTF-8. A failed read keeps the text "before".
TEST(ImiVarTextTest, CommentPrefixes)
{
    struct Case {
        const char* what;
        Bytes raw;
        ImiByteOrder order;
        bool ok;
        std::string text;
        Bytes written; // what GetRaw gives afterwards (little-endian asked)
    };
    const Bytes ascii = Prefix("ASCII");
    const Bytes unicode = Prefix("UNICODE");
    const Bytes jis = Prefix("JIS");
    const Bytes undefined = Prefix("");
    const Case cases[] = {
        {"ascii", Cat(ascii, B({'H', 'i', 0, 'x'})), IMI_LITTLE_ENDIAN, true, "Hi", Cat(ascii, B("Hi"))},
        {"ascii, other three bytes", Cat(B({'A', 'S', 'C', 'I', 'I', 1, 2, 3}), B("ok")), IMI_LITTLE_ENDIAN,
         true, "ok", Cat(ascii, B("ok"))},
        {"unicode le", Cat(unicode, B({0x48, 0, 0x69, 0})), IMI_LITTLE_ENDIAN, true, "Hi",
         Cat(ascii, B("Hi"))},
        {"mixed-case prefix", Cat(Prefix("Unicode"), B({0x48, 0, 0x69, 0})), IMI_LITTLE_ENDIAN, true, "Hi",
         Cat(ascii, B("Hi"))},
        {"unicode be asked as be", Cat(unicode, B({0, 0x48, 0, 0x69})), IMI_BIG_ENDIAN, true, "Hi",
         Cat(ascii, B("Hi"))},
        {"unicode be though le asked", Cat(unicode, B({0, 0x48, 0, 0x69})), IMI_LITTLE_ENDIAN, true, "Hi",
         Cat(ascii, B("Hi"))},
        {"unicode with byte-order mark", Cat(unicode, B({0xFE, 0xFF, 0, 0x48})), IMI_LITTLE_ENDIAN, true, "H",
         Cat(ascii, B("H"))},
        {"unicode, zero padding", Cat(unicode, B({0x48, 0, 0x69, 0, 0, 0, 0, 0})), IMI_LITTLE_ENDIAN, true,
         "Hi", Cat(ascii, B("Hi"))},
        // Characters beyond the ending zero cannot be carried: the original stays.
        {"unicode, text after zero", Cat(unicode, B({0x48, 0, 0x69, 0, 0, 0, 0x21, 0})), IMI_LITTLE_ENDIAN,
         true, "Hi", Cat(unicode, B({0x48, 0, 0x69, 0, 0, 0, 0x21, 0}))},
        {"unicode non-Latin is lossless in UTF-8", Cat(unicode, B({0xE9, 0, 0x2C, 0x4E})), IMI_LITTLE_ENDIAN,
         true, "\xC3\xA9\xE4\xB8\xAC", Cat(ascii, B("\xC3\xA9\xE4\xB8\xAC"))},
        {"unicode lone surrogate", Cat(unicode, B({0x41, 0, 0x00, 0xD8})), IMI_LITTLE_ENDIAN, true,
         "A\xEF\xBF\xBD", Cat(unicode, B({0x41, 0, 0x00, 0xD8}))},
        {"jis", Cat(jis, B({0x1B, 0x24, 0x42, 0x30, 0x21})), IMI_LITTLE_ENDIAN, true, IMI_JIS_COMMENT_TEXT,
         Cat(jis, B({0x1B, 0x24, 0x42, 0x30, 0x21}))},
        {"ascii, count 8", ascii, IMI_LITTLE_ENDIAN, true, "", ascii},
        {"unicode, count 8", unicode, IMI_LITTLE_ENDIAN, true, "", ascii},
        {"jis, count 8", jis, IMI_LITTLE_ENDIAN, true, IMI_JIS_COMMENT_TEXT, jis},
        {"undefined code", Cat(undefined, B("text")), IMI_LITTLE_ENDIAN, false, "before", {}},
        {"unknown code", Cat(Prefix("EBCDIC"), B("text")), IMI_LITTLE_ENDIAN, false, "before", {}},
        {"shorter than a prefix", B("ASCII"), IMI_LITTLE_ENDIAN, false, "before", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImiVarExifComment v;
        v.SetText("before");
        // This SetRaw helper passes the whole buffer with the case's byte order.
        EXPECT_EQ(SetRaw(v, c.raw, static_cast<int>(c.raw.size()), c.order), c.ok);
        EXPECT_EQ(v.GetText(), c.text);
        // The value stays valid even after a refused read, because its earlier text remains.
        EXPECT_TRUE(v.IsValid());
        if (c.ok) {
            EXPECT_EQ(Raw(v), c.written);
            // The count equals the written bytes: the 8-byte prefix plus the text bytes.
            EXPECT_EQ(v.GetCount(), static_cast<int>(c.written.size()));
        }
    }
}

// The JIS bytes cannot be turned back into the placeholder text, so they are kept. Parsing that
// same placeholder changes nothing. A new text switches to the ASCII prefix: 8 + 3 = 11 bytes.
TEST(ImiVarTextTest, CommentKeepsOriginalUntilChanged)
{
    const Bytes jis = Cat(Prefix("JIS"), B({0x1B, 0x24, 0x42}));
    CImiVarExifComment v;
    ASSERT_TRUE(SetRaw(v, jis, static_cast<int>(jis.size())));
    EXPECT_TRUE(v.KeepsOriginalBytes());
    // A clone and a copy keep the original bytes too.
    CImiRef<CImiVar> clone = v.Clone();
    EXPECT_EQ(Raw(*clone), jis);
    // The same text typed again is no change.
    EXPECT_TRUE(v.FromString(IMI_JIS_COMMENT_TEXT, 0));
    EXPECT_EQ(Raw(v), jis);
    EXPECT_TRUE(v.FromString("new", 0));
    EXPECT_FALSE(v.KeepsOriginalBytes());
    EXPECT_EQ(Raw(v), Cat(Prefix("ASCII"), B("new")));
    EXPECT_EQ(v.GetCount(), 11);

    // Kept Unicode bytes follow the byte order asked for.
    const Bytes lossyBe = Cat(Prefix("UNICODE"), B({0, 0x41, 0xD8, 0x00}));
    CImiVarExifComment u;
    ASSERT_TRUE(SetRaw(u, lossyBe, static_cast<int>(lossyBe.size()), IMI_BIG_ENDIAN));
    EXPECT_EQ(Raw(u, IMI_BIG_ENDIAN), lossyBe);
    EXPECT_EQ(Raw(u, IMI_LITTLE_ENDIAN), Cat(Prefix("UNICODE"), B({0x41, 0, 0x00, 0xD8})));

    // Bounds.
    Bytes small(5, 0xEE);
    // A 5-byte buffer is smaller than the 12 stored bytes, so GetRaw fails and writes nothing. The
    // comment kind gives no elements, so GetElement fails even at index 0.
    EXPECT_FALSE(u.GetRaw(small.data(), 5, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(small, Bytes(5, 0xEE));
    EXPECT_FALSE(u.SetRaw(lossyBe.data(), 9, 12, IMI_LITTLE_ENDIAN));
    int e = 0;
    EXPECT_FALSE(u.GetElement(&e, 0));

    // Comments compare by text, ignoring case.
    CImiVarExifComment a, b;
    a.SetText("Hello");
    b.SetText("hello");
    EXPECT_EQ(a.Compare(&b), 0);
}

} // namespace
