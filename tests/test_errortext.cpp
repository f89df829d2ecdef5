/*
 * Tests how numeric error codes become one-line message texts and the small path helpers that sit
 * beside them. The Codes table feeds plain numbers, result-code forms and unknown values through
 * GetErrorText. The library-codes test checks that each listed code has words of its own. FindChar
 * gives a byte index rather than a character index, the separator cases fix how
 * RemoveTrailingSlash and AddTrailingBackslash treat '/', '\\' and the root, and MakePath is run
 * against a real temporary folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <set>

#include "app/platform/errortext.h"
#include "imilib/imifilereplace.h"
#include "imilib/imitypes.h"
#include "tests/support/app_testutil.h"

using namespace IMILib;

namespace {

// True only when stat succeeds and the entry is a directory, so a missing path and a plain file
// both give false.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(ErrorTextTest, Codes)
{
    struct Case {
        std::uint32_t code;
        std::string text;
    };
    // Windows error 5 and its 0x80070005 form must give the same words, and a code that nothing
    // maps falls back to "Unknown error: " plus eight lowercase hex digits, so 0xABCD reads
    // "0000abcd".
    const Case cases[] = {
        {0, "The operation completed successfully."},
        {5, std::strerror(EACCES)},           // a plain Windows error number
        {0x80070005u, std::strerror(EACCES)}, // the same in result-code form
        {0x80070002u, std::strerror(ENOENT)},
        {static_cast<std::uint32_t>(HResultFromErrno(ENOSPC)), std::strerror(ENOSPC)},
        {static_cast<std::uint32_t>(HResultFromErrno(ELOOP)),
         std::strerror(ELOOP)}, // errno without a Windows twin
        {static_cast<std::uint32_t>(E_INVALIDARG), std::strerror(EINVAL)},
        {static_cast<std::uint32_t>(E_FAIL), "Unspecified error"},
        {static_cast<std::uint32_t>(E_OUTOFMEMORY), "Not enough memory"},
        {0x80040272u, "The metadata cannot be written into the file; the file is left as it is"},
        {0x80040999u, "Unknown error: 80040999"}, // a code nothing makes
        {0x0000ABCDu, "Unknown error: 0000abcd"},
    };
    for (const Case& c : cases) {
        const std::string text = GetErrorText(c.code);
        EXPECT_EQ(text, c.text) << std::hex << c.code;
        // Every text must be a single line, with no CR or LF left over from a system message.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    }
}

TEST(ErrorTextTest, EveryCodeOfTheLibraryHasWordsOfItsOwn)
{
    const HRESULT codes[] = {E_FAIL,
                             E_ABORT,
                             E_INVALIDARG,
                             IMI_E_IO_OUTOFRANGE,
                             IMI_E_OPEN_FAILED,
                             IMI_E_ALREADY_OPEN,
                             IMI_E_NO_BUFFER,
                             IMI_E_WRITE_NOT_SUPPORTED,
                             IMI_E_NO_IMAGE,
                             IMI_E_READ_FAILED,
                             IMI_E_WRITE_FAILED,
                             IMI_E_TARGET_CHANGED,
                             IMI_E_NO_DATA,
                             IMI_E_DECODE_FAILED,
                             IMI_E_XML_PARSE};
    std::set<std::string> texts;
    for (const HRESULT code : codes) {
        const std::string text = GetErrorText(static_cast<std::uint32_t>(code));
        EXPECT_EQ(text.find("Unknown error"), std::string::npos) << std::hex << code;
        EXPECT_FALSE(text.empty()) << std::hex << code;
        texts.insert(text);
    }
    // The set only reaches the array's size when no two codes share a text, so 15 codes must give
    // 15 distinct strings.
    EXPECT_EQ(texts.size(), std::size(codes)); // each its own
}

// The line end that cuts a system's message, found by byte position past
// characters of several bytes.
TEST(ErrorTextTest, FindCharGivesTheFirstPlace)
{
    // "Access denied." is 14 bytes long, so the '\r' sits at index 14.
    EXPECT_EQ(FindChar("Access denied.\r\n", '\r'), 14);
    // "Zugriff verweigert " is 19 bytes and the two-byte umlaut takes 19 and 20, so the first '\r'
    // is at 21, not the later one at 23.
    EXPECT_EQ(FindChar("Zugriff verweigert \xC3\xA4\r\n\r\n", '\r'), 21);
    EXPECT_EQ(FindChar("no line end", '\r'), -1);
    EXPECT_EQ(FindChar("", '\r'), -1);
}

TEST(ErrorTextTest, TrailingSeparator)
{
    struct Case {
        std::string in;
        std::string removed;
        std::string added;
    };
    // Only '/' is treated as a separator: one trailing '/' is removed ("/" becomes ""), and '/' is
    // appended only when it is missing, so "a\\" still gets one.
    const Case cases[] = {
        {"/tmp/photos", "/tmp/photos", "/tmp/photos/"},
        {"/tmp/photos/", "/tmp/photos", "/tmp/photos/"},
        {"/", "", "/"},
        {"", "", "/"},
        {"a\\", "a\\", "a\\/"}, // a backslash is part of the name here
    };
    for (const Case& c : cases) {
        std::string removed = c.in;
        RemoveTrailingSlash(removed);
        EXPECT_EQ(removed, c.removed) << c.in;
        std::string added = c.in;
        AddTrailingBackslash(added);
        EXPECT_EQ(added, c.added) << c.in;
    }
}

TEST(ErrorTextTest, MakePath)
{
    TestDir dir;
    ASSERT_TRUE(dir.IsValid());

    // Names may hold '\' and ':'; only '/' separates.
    const std::string file = dir.Sub("Data/A\\B/c:d/efl.xml");
    // With true, the last component is taken as a file name, so only the folders above it are
    // made.
    EXPECT_TRUE(MakePath(file, true));
    EXPECT_TRUE(IsFolder(dir.Sub("Data")));
    EXPECT_TRUE(IsFolder(dir.Sub("Data/A\\B")));
    EXPECT_TRUE(IsFolder(dir.Sub("Data/A\\B/c:d")));
    struct stat st {};
    EXPECT_NE(::stat(file.c_str(), &st), 0); // the file itself is not made

    // Again: everything exists already.
    EXPECT_TRUE(MakePath(file, true));

    // With false, every component is a folder, including the last.
    EXPECT_TRUE(MakePath(dir.Sub("x/y/z"), false));
    EXPECT_TRUE(IsFolder(dir.Sub("x/y/z")));

    // A file in the way: the folder cannot be made.
    dir.MakeFile("plain");
    // A regular file where a folder must go makes the call fail, whether it sits in the middle or
    // at the end.
    EXPECT_FALSE(MakePath(dir.Sub("plain/sub/file.xml"), true));
    EXPECT_FALSE(MakePath(dir.Sub("plain"), false));

    // Long paths are made whole.
    std::string deep = dir.Path();
    // Appends 26-character components until the path is at least 400 characters, so one call must
    // create a long chain of nested folders.
    while (deep.size() < 400)
        deep += "/a-rather-long-folder-name";
    EXPECT_TRUE(MakePath(deep + "/file.xml", true));
    EXPECT_TRUE(IsFolder(deep));
}

} // namespace
