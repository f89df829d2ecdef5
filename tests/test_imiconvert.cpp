/*
 * Tests the text and number helpers: conversion between narrow text, zero-terminated UTF-8 buffers
 * and UTF-16, UTF-8 checks and repair, Windows-1252 recovery, byte order, a logarithm and path
 * splitting. Narrow text holds UTF-8 here, and bytes that are not valid UTF-8 are read as
 * Windows-1252.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imilib/imiconvert.h"

using namespace IMILib;

namespace {

// Builds a string from byte values given as ints, so bytes above 127 need no escapes.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s.push_back(static_cast<char>(c));
    return s;
}

TEST(ConvertTest, AnsiUtf8RoundTrip)
{
    // A Windows-1252 é from old software becomes UTF-8.
    std::vector<char> buf;
    ASSERT_TRUE(AnsiToUtf8(Bytes({0xE9}), buf));
    // The lone byte 0xE9 is not valid UTF-8, so it is read as Windows-1252 and becomes two UTF-8
    // bytes, followed by the buffer's terminating zero.
    EXPECT_EQ(buf, (std::vector<char>{'\xC3', '\xA9', '\0'}));
    std::string back;
    // The length 3 counts the terminator, which does not reach the result; narrow text stays
    // UTF-8, so the é is not turned back into 0xE9.
    ASSERT_TRUE(Utf8TextToAnsi(buf.data(), 3, back));
    EXPECT_EQ(back, "\xC3\xA9");

    // Valid UTF-8 passes unchanged; the text ends at an embedded zero.
    ASSERT_TRUE(AnsiToUtf8(std::string("a\xE2\x82\xAC", 4), buf));
    EXPECT_EQ(std::string(buf.data()), "a\xE2\x82\xAC");
    // Only "ab" comes before the embedded zero: two bytes plus the terminator make size 3.
    ASSERT_TRUE(AnsiToUtf8(std::string("ab\0cd", 5), buf));
    EXPECT_EQ(buf.size(), 3u);
}

TEST(ConvertTest, WideConversions)
{
    struct Case {
        std::string ansi;
        std::u16string wide;
    };
    const Case cases[] = {
        {"", u""},
        {"Hi", u"Hi"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xF0\x9F\x93\xB7", u"\U0001F4F7"},
        {Bytes({0x80, 0x41}), u"\u20AC"
                              u"A"}, // invalid UTF-8: Windows-1252
    };
    for (const auto& c : cases) {
        std::u16string w;
        ASSERT_TRUE(AnsiToWide(c.ansi, w));
        EXPECT_EQ(w, c.wide);
        std::string a;
        ASSERT_TRUE(WideToAnsi(c.wide, a));
        // The way back yields ToValidUtf8 of the input, not the input itself, so the 0x80 0x41
        // case returns UTF-8 rather than its Windows-1252 bytes.
        EXPECT_EQ(a, ToValidUtf8(c.ansi));
    }

    // Invalid UTF-8 given as UTF-8 becomes U+FFFD.
    std::u16string w;
    const std::string bad = Bytes({'a', 0xC3, 'b', 0xED, 0xA0, 0x80, 0});
    // The size 7 counts the trailing zero, which is absent from the result; each bad byte becomes
    // its own U+FFFD, so the three-byte run after "b" gives three.
    ASSERT_TRUE(Utf8ToWide(bad.data(), static_cast<int>(bad.size()), w));
    EXPECT_EQ(w, u"a\uFFFDb\uFFFD\uFFFD\uFFFD");

    // A lone surrogate cannot become UTF-8 as it is.
    std::vector<char> buf;
    ASSERT_TRUE(WideToUtf8(std::u16string(1, char16_t(0xD800)), buf));
    EXPECT_EQ(std::string(buf.data()), "\xEF\xBF\xBD");

    std::string a;
    ASSERT_TRUE(Utf8BufferToAnsi(std::vector<char>{'o', 'k', 0, 'x'}, a));
    EXPECT_EQ(a, "ok");
    ASSERT_TRUE(Utf8BufferToWide(std::vector<char>{'o', 'k'}, w));
    EXPECT_EQ(w, u"ok");
    EXPECT_FALSE(Utf8ToWide(nullptr, 3, w));
}

TEST(ConvertTest, Utf8Validity)
{
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xC2\xA9"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));         // truncated
    // Each stray byte is taken as Windows-1252: 0xA9 grows to two UTF-8 bytes, 0x93 and 0x94 to
    // three each.
    EXPECT_EQ(ToValidUtf8(Bytes({0xA9, ' ', 0x93, 'x', 0x94})), "\xC2\xA9 \xE2\x80\x9Cx\xE2\x80\x9D");
}

// Windows-1252 back from the text ToValidUtf8 made of it, every byte
// included; a character without a byte there has no Windows-1252 form.
TEST(ConvertTest, Cp1252FromUtf8)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::string back;
    ASSERT_TRUE(Utf8ToCp1252(ToValidUtf8(all), back));
    EXPECT_EQ(back, all);
    EXPECT_TRUE(Utf8ToCp1252("M\xC3\xBCller \xE2\x82\xAC", back));
    EXPECT_EQ(back, "M\xFCller \x80");
    back = "kept";
    EXPECT_FALSE(Utf8ToCp1252("\xC5\x81\xC3\xB3\x64\xC5\xBA", back)); // Łódź
    EXPECT_FALSE(Utf8ToCp1252("\xFC", back));                         // not UTF-8
    // A failed conversion leaves the output string as it was.
    EXPECT_EQ(back, "kept");
}

TEST(ConvertTest, ByteOrder)
{
    const unsigned char b[] = {1, 2, 3, 4};
    EXPECT_EQ(ReadU32(b, IMI_BIG_ENDIAN), 0x01020304u);
    EXPECT_EQ(ReadU32(b, IMI_LITTLE_ENDIAN), 0x04030201u);
    // An order value of 0 reads little-endian.
    EXPECT_EQ(ReadU32(b, 0), 0x04030201u);
    EXPECT_EQ(ReadU16(b, IMI_BIG_ENDIAN), 0x0102);
    EXPECT_EQ(ReadU16(b + 1, IMI_LITTLE_ENDIAN), 0x0302);

    unsigned char out[5] = {};
    WriteU32(out + 1, 0x01020304u, IMI_BIG_ENDIAN); // unaligned
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[4], 4);
    WriteU16(out, 0xABCD, IMI_LITTLE_ENDIAN);
    EXPECT_EQ(out[0], 0xCD);
    EXPECT_EQ(out[1], 0xAB);

    std::uint16_t s = 0x1234;
    Swap16(s);
    EXPECT_EQ(s, 0x3412);
    std::uint32_t l = 0x12345678;
    Swap32(l);
    EXPECT_EQ(l, 0x78563412u);
    EXPECT_EQ(GetByteOf(0x11223344, 0), 0x44);
    EXPECT_EQ(GetByteOf(0x11223344, 3), 0x11);
    // Index 5 gives the byte at index 1, 0x33, so indexes past 3 wrap.
    EXPECT_EQ(GetByteOf(0x11223344, 5), 0x33);
}

TEST(ConvertTest, LogBase)
{
    EXPECT_DOUBLE_EQ(LogBase(2, 8), 3.0);
    EXPECT_DOUBLE_EQ(LogBase(10, 1000), 3.0);
    // Zero, negative, NaN and infinite arguments give NaN, and so does base 1, whose logarithm is
    // zero.
    for (double x : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_TRUE(std::isnan(LogBase(2, x))) << x;
    EXPECT_TRUE(std::isnan(LogBase(1, 5)));
}

TEST(ConvertTest, PathHelpers)
{
    // A match at position 0 counts as none: "/a" gives -1, while "/a/b" gives 2.
    EXPECT_EQ(FindLastOf("\\x", "/\\:"), -1);
    EXPECT_EQ(FindLastOf("abc", "/"), -1);
    EXPECT_EQ(FindLastOf("", "/"), -1);
    EXPECT_EQ(FindLastOf("/a/b", "/"), 2);
    EXPECT_EQ(FindLastOf("/a", "/"), -1);

    struct Case {
        const char *path, *ext, *name, *folder;
    };
    // Only '/' splits folders; backslash and colon stay in the name. A leading dot starts no
    // extension, a trailing dot gives an empty one, case is kept, and the folder keeps its closing
    // slash.
    const Case cases[] = {
        {"a.b.jpg", "jpg", "a.b.jpg", ""},    {".jpg", "", ".jpg", ""},
        {"/a.b/photo", "", "photo", "/a.b/"}, {"/x/.hidden", "", ".hidden", "/x/"},
        {"/x/y.JPG", "JPG", "y.JPG", "/x/"},  {"/x/a\\b:c.tif", "tif", "a\\b:c.tif", "/x/"},
        {"/x/name.", "", "name.", "/x/"},     {"photo", "", "photo", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetPathExtension(c.path), c.ext);
        EXPECT_EQ(GetPathFileName(c.path), c.name);
        EXPECT_EQ(GetPathFolder(c.path), c.folder);
    }
}

} // namespace
