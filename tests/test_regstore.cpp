/*
 * Tests the registry-style settings store: CRegKey handles opened or created on a shared CRegStore
 * read and write typed values, and the store saves them to a text file in the REGEDIT4 format and
 * reads them back. Each fixture test builds its store over one file in a temporary folder, so a
 * store made later re-reads what an earlier one wrote. The tests cover round trips of every value
 * type, the exact file text, value and key order, and the size rules of the queries. They also
 * cover key paths and deletion, access rights, damaged and variant files, writing only on change,
 * a failed save and the default per-user file.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/platform/regstore.h"
#include "tests/support/files_testutil.h"

using namespace Platform;
using testutil::ReadBytes;
using testutil::WriteBytes;

namespace {

// Key path below the user root used by most tests; its three components also appear as the nested
// sections in FileFormat's expected text.
constexpr const char* kAppKey = "SOFTWARE\\Vantorne\\Orvella";

// A literal with every byte, zeros included.
#define LIT(text) std::string(text, sizeof(text) - 1)

// Turns test bytes into the buffer type QueryValue fills, so the two compare with EXPECT_EQ, zero
// bytes included.
std::vector<std::uint8_t> Bytes(std::string_view s)
{
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Each test gets its own temporary folder; m_path names a settings file inside it that does not
// exist until a store saves.
class RegStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Orvella.reg"));
    }
    std::string PathStd() const { return m_path.toStdString(); }
    // A new store on every call reads the file as it is now, so a store made after a save shows
    // what was written, not what an earlier store still holds in memory.
    std::shared_ptr<CRegStore> NewStore() const { return std::make_shared<CRegStore>(m_path); }

    QTemporaryDir m_dir;
    QString m_path;
};

// One value to store: its name, its registry type and the raw bytes exactly as passed to SetValue.
struct ValueCase {
    const char* name;
    DWORD type;
    std::string data;
};

// Covers each value type the file must carry and the awkward cases: zero bytes inside data, empty
// data, a 300-byte binary long enough to wrap, quotes and backslashes in both a name and a text,
// line breaks, bytes above 0x7F, a string without its terminating zero, a two-byte DWORD, a bare
// type number, and the default value, whose name is empty.
const ValueCase kEveryType[] = {
    {"ver", REG_DWORD, LIT("\x01\x04\x00\x00")},
    {"max", REG_DWORD, LIT("\xFF\xFF\xFF\xFF")},
    {"zeros", REG_BINARY, LIT("\x00\x01\x00\xFF\x00")},
    {"empty binary", REG_BINARY, std::string()},
    {"long binary", REG_BINARY, std::string(300, '\x7A')},
    {"plain", REG_SZ, LIT("/home/user/Pictures\0")},
    {"empty string", REG_SZ, LIT("\0")},
    {"quotes \"and\" \\slashes\\", REG_SZ, LIT("say \"hi\" C:\\dir\\ \\\"\0")},
    {"lines", REG_SZ, LIT("one\ntwo\r\nthree\0")},
    {"Gr\xC3\xBC\xC3\x9F"
     "e",
     REG_SZ, LIT("M\xC3\xBCller \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7\0")},
    {"not utf-8", REG_SZ, LIT("caf\xE9\0")},
    {"unterminated", REG_SZ, LIT("abc")},
    {"inner zero", REG_SZ, LIT("a\0b\0")},
    {"expand", REG_EXPAND_SZ, LIT("%HOME%/x\0")},
    {"", REG_SZ, LIT("the default value\0")},
    {"short dword", REG_DWORD, LIT("\x01\x02")},
    {"qword", 11, LIT("\x01\x02\x03\x04\x05\x06\x07\x08")},
    {"none", REG_NONE, std::string()},
};

// Writes every case, closes the key so the store saves, then reads the file through a second store
// and expects the same type and bytes for each name.
TEST_F(RegStoreTest, EveryTypeSurvivesTheFile)
{
    {
        CRegKey key;
        ASSERT_EQ(key.Create(NewStore(), kAppKey), ERROR_SUCCESS);
        for (const ValueCase& c : kEveryType)
            ASSERT_EQ(key.SetValue(c.name, c.type, c.data.data(), static_cast<ULONG>(c.data.size())),
                      ERROR_SUCCESS)
                << c.name;
        ASSERT_EQ(key.Close(), ERROR_SUCCESS);
    }
    const std::string text = ReadBytes(PathStd());
    // rfind at position 0 checks that the file starts with the header.
    ASSERT_EQ(text.rfind("REGEDIT4\n", 0), 0u);

    auto store = NewStore();
    EXPECT_FALSE(store->IsDamaged());
    CRegKey key;
    ASSERT_EQ(key.Open(store, kAppKey, KEY_READ), ERROR_SUCCESS);
    for (const ValueCase& c : kEveryType) {
        SCOPED_TRACE(c.name);
        // type and the 0xCC padding start with values no case uses, so a query that leaves them
        // unset or writes past the data shows up as a mismatch.
        DWORD type = 99;
        std::vector<std::uint8_t> buf(c.data.size() + 4, 0xCC);
        ULONG size = static_cast<ULONG>(buf.size());
        ASSERT_EQ(key.QueryValue(c.name, &type, buf.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        // size now holds the byte count the query reported; trimming to it drops the unused
        // padding.
        buf.resize(size);
        EXPECT_EQ(buf, Bytes(c.data));
    }
    // Reading the file again gives the same file.
    EXPECT_EQ(store->Serialize(), text);
}

// Pins down the exact text written. Every ancestor of the key gets its own empty section, and a
// DWORD is eight hex digits (1025 is 00000401, 1920 is 00000780). Quotes and backslashes in a
// string are escaped, a string holding a line feed is written as hex(1) bytes with its terminating
// 00, an expandable string as hex(2), and the empty name as @.
TEST_F(RegStoreTest, FileFormat)
{
    {
        CRegKey key;
        ASSERT_EQ(key.Create(NewStore(), kAppKey), ERROR_SUCCESS);
        key.SetDWORDValue("ver", 1025);
        const std::uint8_t options[8] = {1, 0, 0, 0, 0xFF, 0, 0, 0};
        key.SetBinaryValue("Set1", options, sizeof options);
        key.SetStringValue("Set4", "Say \"cheese\" \\o/");
        key.SetStringValue("cwd", "two\nlines");
        key.SetStringValue("", "default", REG_EXPAND_SZ);
        CRegKey general;
        ASSERT_EQ(general.Create(key, "General"), ERROR_SUCCESS);
        // No Close or Flush here: the file must hold these values once the block has ended and the
        // handles are gone.
        general.SetDWORDValue("SM_CXSCREEN", 1920);
    }
    EXPECT_EQ(ReadBytes(PathStd()), "REGEDIT4\n"
                                    "\n"
                                    "[HKEY_CURRENT_USER\\SOFTWARE]\n"
                                    "\n"
                                    "[HKEY_CURRENT_USER\\SOFTWARE\\Vantorne]\n"
                                    "\n"
                                    "[HKEY_CURRENT_USER\\SOFTWARE\\Vantorne\\Orvella]\n"
                                    "\"ver\"=dword:00000401\n"
                                    "\"Set1\"=hex:01,00,00,00,ff,00,00,00\n"
                                    "\"Set4\"=\"Say \\\"cheese\\\" \\\\o/\"\n"
                                    "\"cwd\"=hex(1):74,77,6f,0a,6c,69,6e,65,73,00\n"
                                    "@=hex(2):64,65,66,61,75,6c,74,00\n"
                                    "\n"
                                    "[HKEY_CURRENT_USER\\SOFTWARE\\Vantorne\\Orvella\\General]\n"
                                    "\"SM_CXSCREEN\"=dword:00000780\n");

    // Long binary values go over several lines as regedit writes them, and are
    // read back whole.
    const std::string wrapped =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n"
        "\"b\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
        "  17\n";
    // The first line holds the 23 bytes 00 to 16 and ends in a backslash; the indented line adds
    // 17, so the value is 24 bytes, each equal to its index.
    ASSERT_TRUE(WriteBytes(PathStd(), wrapped));
    auto store = NewStore();
    CRegKey key;
    ASSERT_EQ(key.Open(store, "K", KEY_READ), ERROR_SUCCESS);
    std::uint8_t buf[64];
    ULONG size = sizeof buf;
    ASSERT_EQ(key.QueryBinaryValue("b", buf, &size), ERROR_SUCCESS);
    ASSERT_EQ(size, 24u);
    for (ULONG i = 0; i < size; ++i)
        EXPECT_EQ(buf[i], i);
    // Serializing the unchanged store reproduces the wrapped layout byte for byte.
    EXPECT_EQ(store->Serialize(), wrapped);
}

// Values enumerate in the order they were first set, not sorted: Set2, saved after Set5, must stay
// there both before and after the file round trip.
TEST_F(RegStoreTest, ValueOrderIsKept)
{
    auto names = [](const CRegKey& key) {
        std::vector<std::string> out;
        std::string n;
        // EnumValue answers something other than ERROR_SUCCESS past the last index, which ends the
        // loop.
        for (DWORD i = 0; key.EnumValue(i, n) == ERROR_SUCCESS; ++i)
            out.push_back(n);
        return out;
    };
    const std::vector<std::string> saved = {"ver", "Set0", "Set1", "Set3", "Set4", "Set5", "Set2", "cwd"};
    {
        CRegKey key;
        ASSERT_EQ(key.Create(NewStore(), kAppKey), ERROR_SUCCESS);
        for (const std::string& n : saved)
            key.SetDWORDValue(n, 1);
        EXPECT_EQ(names(key), saved);
    }
    auto store = NewStore();
    CRegKey key;
    ASSERT_EQ(key.Open(store, kAppKey), ERROR_SUCCESS);
    EXPECT_EQ(names(key), saved);

    // Rewriting keeps a value's place (names compare without letter case);
    // a deleted and re-added value goes last.
    key.SetStringValue("SET1", "now a string");
    key.DeleteValue("ver");
    key.SetDWORDValue("ver", 2);
    // SET1 replaces Set1 in its slot and the listed name stays Set1, though the type is now a
    // string; ver, deleted and set again, moves from first to last.
    EXPECT_EQ(names(key),
              (std::vector<std::string>{"Set0", "Set1", "Set3", "Set4", "Set5", "Set2", "cwd", "ver"}));
    std::string n;
    // Eight values sit at indices 0 to 7, so index 8 is past the end.
    EXPECT_EQ(key.EnumValue(8, n), ERROR_NO_MORE_ITEMS);
}

// Checks the buffer rules of the typed queries: which error each mismatch of type or size gives,
// what the size argument reports, and that a failed query leaves the caller's buffer alone.
TEST_F(RegStoreTest, QueryResults)
{
    CRegKey key;
    ASSERT_EQ(key.Create(NewStore(), kAppKey), ERROR_SUCCESS);
    const std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    key.SetBinaryValue("bin", eight, 8);
    key.SetDWORDValue("dw", 0x12345678);
    key.SetStringValue("sz", "text");
    key.SetStringValue("exp", "$HOME", REG_EXPAND_SZ);
    // Stored without a terminating zero, so the string queries below reject it as invalid data.
    key.SetValue("raw", REG_SZ, "abc", 3); // no terminating zero
    key.SetValue("bin4", REG_BINARY, eight, 4);

    // DWORD: only a four-byte REG_DWORD; the value is untouched otherwise.
    DWORD dw = 7;
    EXPECT_EQ(key.QueryDWORDValue("dw", dw), ERROR_SUCCESS);
    EXPECT_EQ(dw, 0x12345678u);
    dw = 7;
    // bin4 is four bytes but REG_BINARY, so the type mismatch gives ERROR_INVALID_DATA; the
    // eight-byte bin answers ERROR_MORE_DATA instead.
    EXPECT_EQ(key.QueryDWORDValue("bin4", dw), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryDWORDValue("bin", dw), ERROR_MORE_DATA);
    EXPECT_EQ(key.QueryDWORDValue("missing", dw), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.QueryDWORDValue("DW", dw), ERROR_SUCCESS); // names ignore letter case
    EXPECT_EQ(dw, 0x12345678u);

    // Binary: the size first, then the bytes; too small a buffer is left alone.
    ULONG size = 0;
    // A null buffer asks only for the size, 8 for bin.
    EXPECT_EQ(key.QueryBinaryValue("bin", nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    std::uint8_t buf[8] = {};
    size = 4;
    // Room for 4 of the 8 bytes fails, sets size to the 8 needed and writes nothing, so buf[0]
    // stays 0.
    EXPECT_EQ(key.QueryBinaryValue("bin", buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(buf[0], 0);
    size = 8;
    EXPECT_EQ(key.QueryBinaryValue("bin", buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(buf, eight, 8), 0);
    size = 123;
    // A type mismatch leaves size at the caller's 123.
    EXPECT_EQ(key.QueryBinaryValue("sz", nullptr, &size), ERROR_INVALID_DATA);
    EXPECT_EQ(size, 123u);
    // REG_DWORD data is not read as binary either.
    EXPECT_EQ(key.QueryBinaryValue("dw", buf, &size), ERROR_INVALID_DATA);

    // Strings: the count includes the terminating zero.
    char text[16] = "untouched";
    ULONG chars = sizeof text;
    EXPECT_EQ(key.QueryStringValue("sz", text, &chars), ERROR_SUCCESS);
    EXPECT_STREQ(text, "text");
    // "text" counts 5: four characters plus the terminating zero.
    EXPECT_EQ(chars, 5u);
    chars = 0;
    EXPECT_EQ(key.QueryStringValue("sz", nullptr, &chars), ERROR_SUCCESS);
    EXPECT_EQ(chars, 5u);
    chars = 4;
    std::strcpy(text, "untouched");
    // Room for 4 characters is one short: the needed 5 comes back and text keeps its old contents.
    EXPECT_EQ(key.QueryStringValue("sz", text, &chars), ERROR_MORE_DATA);
    EXPECT_EQ(chars, 5u);
    EXPECT_STREQ(text, "untouched");
    chars = sizeof text;
    // An REG_EXPAND_SZ value reads back as stored, with $HOME not replaced.
    EXPECT_EQ(key.QueryStringValue("exp", text, &chars), ERROR_SUCCESS);
    EXPECT_STREQ(text, "$HOME");
    chars = sizeof text;
    EXPECT_EQ(key.QueryStringValue("raw", text, &chars), ERROR_INVALID_DATA);
    chars = sizeof text;
    EXPECT_EQ(key.QueryStringValue("bin", text, &chars), ERROR_INVALID_DATA);
    chars = sizeof text;
    EXPECT_EQ(key.QueryStringValue("missing", text, &chars), ERROR_FILE_NOT_FOUND);
    std::string s;
    // The std::string overload follows the same rules and leaves the terminating zero out of the
    // result.
    EXPECT_EQ(key.QueryStringValue("sz", s), ERROR_SUCCESS);
    EXPECT_EQ(s, "text");
    EXPECT_EQ(key.QueryStringValue("raw", s), ERROR_INVALID_DATA);

    // The comment's buffer of 264 bytes: 263 characters fit, 264 do not.
    std::vector<char> comment(264);
    // 263 characters plus the terminator exactly fill 264 chars; one character more needs 265 and
    // fails with ERROR_MORE_DATA.
    key.SetStringValue("Set4", std::string(263, 'c'));
    chars = 264;
    EXPECT_EQ(key.QueryStringValue("Set4", comment.data(), &chars), ERROR_SUCCESS);
    EXPECT_EQ(std::strlen(comment.data()), 263u);
    key.SetStringValue("Set4", std::string(264, 'c'));
    chars = 264;
    EXPECT_EQ(key.QueryStringValue("Set4", comment.data(), &chars), ERROR_MORE_DATA);

    // A text stops at its first zero.
    key.SetStringValue("z", std::string_view("ab\0cd", 5));
    // "ab\0cd" set as a string keeps only "ab" and a terminator, 3 bytes; QueryValue with a null
    // type and buffer just reports the size.
    EXPECT_EQ(key.QueryValue("z", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    // SetStringValue takes only string types, so REG_BINARY is refused.
    EXPECT_EQ(key.SetStringValue("z", "x", REG_BINARY), ERROR_INVALID_PARAMETER);
}

// Covers creating, finding, listing and removing keys, the rules for paths, and what happens to
// handles whose key is deleted.
TEST_F(RegStoreTest, KeysAndDeletion)
{
    auto store = NewStore();
    CRegKey app;
    DWORD disposition = 0;
    // disposition tells a new key from an existing one; the second Create uses other letter case
    // and still finds the same key.
    ASSERT_EQ(app.Create(store, kAppKey, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    CRegKey again;
    ASSERT_EQ(again.Create(store, "software\\VANTORNE\\orvella", KEY_READ, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    CRegKey window, pane;
    ASSERT_EQ(window.Create(app, "Main Window"), ERROR_SUCCESS);
    // A name that looks like a number is an ordinary key name and value name.
    ASSERT_EQ(pane.Create(window, "0xffffffff"), ERROR_SUCCESS);
    ASSERT_EQ(pane.SetBinaryValue("0xffffffff", "x", 1), ERROR_SUCCESS);
    CRegKey general;
    ASSERT_EQ(general.Create(app, "General"), ERROR_SUCCESS);

    std::string name;
    std::vector<std::string> subKeys;
    for (DWORD i = 0; app.EnumKey(i, name) == ERROR_SUCCESS; ++i)
        subKeys.push_back(name);
    // Sub-keys enumerate in creation order, not sorted.
    EXPECT_EQ(subKeys, (std::vector<std::string>{"Main Window", "General"}));
    // nValues starts at 9 so the check shows QueryInfo writes 0 rather than leaving it.
    DWORD nKeys = 0, nValues = 9;
    EXPECT_EQ(app.QueryInfo(&nKeys, &nValues), ERROR_SUCCESS);
    EXPECT_EQ(nKeys, 2u);
    EXPECT_EQ(nValues, 0u);

    CRegKey missing;
    // A failed Open leaves the handle closed, and calls on a closed handle answer
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(missing.Open(store, "SOFTWARE\\Nobody"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.SetDWORDValue("x", 1), ERROR_INVALID_HANDLE);

    // A leading or trailing backslash, or an empty component between two, is a malformed path. An
    // over-long component, a line feed in a key or value name, and a path of 70 components are
    // refused as invalid parameters.
    for (const char* bad : {"\\SOFTWARE", "SOFTWARE\\", "A\\\\B"})
        EXPECT_EQ(missing.Create(store, bad), ERROR_BAD_PATHNAME) << bad;
    EXPECT_EQ(missing.Create(store, std::string(256, 'k')), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(missing.Create(store, "line\nbreak"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(app.SetDWORDValue("bad\nname", 1), ERROR_INVALID_PARAMETER);
    std::string deep;
    // Builds k\k\...\k with 70 components.
    for (int i = 0; i < 70; ++i)
        deep += (i ? "\\k" : "k");
    EXPECT_EQ(missing.Create(store, deep), ERROR_INVALID_PARAMETER);

    // A key with sub-keys goes only with RecurseDeleteKey; open handles below
    // it then answer ERROR_KEY_DELETED.
    EXPECT_EQ(app.DeleteSubKey("Main Window"), ERROR_ACCESS_DENIED);
    // General has no sub-keys, so plain DeleteSubKey removes it; Main Window, which holds one, was
    // refused just above.
    EXPECT_EQ(app.DeleteSubKey("General"), ERROR_SUCCESS);
    // general still refers to the removed key and now answers ERROR_KEY_DELETED.
    EXPECT_EQ(general.SetDWORDValue("SM_CXSCREEN", 1), ERROR_KEY_DELETED);
    // The name matches without letter case; pane, two levels down, is invalidated too.
    EXPECT_EQ(app.RecurseDeleteKey("main window"), ERROR_SUCCESS);
    DWORD dw = 0;
    EXPECT_EQ(pane.QueryDWORDValue("0xffffffff", dw), ERROR_KEY_DELETED);
    // A second delete finds nothing, and app is left without sub-keys.
    EXPECT_EQ(app.RecurseDeleteKey("Main Window"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(app.EnumKey(0, name), ERROR_NO_MORE_ITEMS);
    // A deleted key cannot serve as the parent of a new one.
    EXPECT_EQ(pane.Create(window, "new"), ERROR_KEY_DELETED);

    // Re-creating the key makes a new, empty one.
    CRegKey recreated;
    // Creating both levels through one path makes fresh keys, so the old pane's value is gone.
    ASSERT_EQ(recreated.Create(app, "Main Window\\0xffffffff"), ERROR_SUCCESS);
    EXPECT_EQ(recreated.QueryDWORDValue("0xffffffff", dw), ERROR_FILE_NOT_FOUND);

    // The key opened with this very object as its parent.
    CRegKey walk;
    ASSERT_EQ(walk.Open(store, "SOFTWARE"), ERROR_SUCCESS);
    // walk is both the parent and the handle being opened, and the call still succeeds.
    ASSERT_EQ(walk.Open(walk, "Vantorne\\Orvella"), ERROR_SUCCESS);
    EXPECT_EQ(walk.EnumKey(0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Main Window");
}

// A handle's rights come from the mask given to Open or Create: KEY_READ alone can query but not
// set, delete or create below, and KEY_SET_VALUE alone can set but not query.
TEST_F(RegStoreTest, AccessRights)
{
    auto store = NewStore();
    CRegKey writer;
    ASSERT_EQ(writer.Create(store, kAppKey), ERROR_SUCCESS);
    writer.SetDWORDValue("ver", 1025);

    CRegKey reader;
    ASSERT_EQ(reader.Open(store, kAppKey, KEY_READ), ERROR_SUCCESS);
    DWORD dw = 0;
    EXPECT_EQ(reader.QueryDWORDValue("ver", dw), ERROR_SUCCESS);
    EXPECT_EQ(reader.SetDWORDValue("ver", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reader.DeleteValue("ver"), ERROR_ACCESS_DENIED);
    CRegKey sub;
    EXPECT_EQ(sub.Create(reader, "General"), ERROR_ACCESS_DENIED);

    // The settings' save opens the key for reading, making sub-keys and values.
    CRegKey saver;
    // The mask the settings' save uses combines reading, creating sub-keys and setting values,
    // which allows all three.
    ASSERT_EQ(saver.Create(store, kAppKey, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE), ERROR_SUCCESS);
    EXPECT_EQ(saver.SetDWORDValue("ver", 1025), ERROR_SUCCESS);
    EXPECT_EQ(sub.Create(saver, "General"), ERROR_SUCCESS);
    CRegKey setOnly;
    ASSERT_EQ(setOnly.Open(store, kAppKey, KEY_SET_VALUE), ERROR_SUCCESS);
    EXPECT_EQ(setOnly.QueryDWORDValue("ver", dw), ERROR_ACCESS_DENIED);
}

TEST_F(RegStoreTest, DamagedFileIsReadAsEmptyAndKeptUntilSaved)
{
    // Each text is malformed somewhere: a wrong or missing header, a value before any key, another
    // root, or a bad section. Others hold short or bad hex, stray separators or continuations, an
    // unknown hex type, bad quoting or escapes, a deletion entry, an unquoted name, or one name
    // twice in other case. Bytes above 0x7F, a zero inside a string or non-text bytes complete the
    // list, and each case must make the whole store empty and damaged.
    const std::string damaged[] = {
        "",
        "REGEDIT5\n\n[HKEY_CURRENT_USER\\K]\n",
        "Windows Registry Editor Version 5.00\n",
        "REGEDIT4\n\"v\"=dword:00000001\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\\\K]\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=dword:1\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=dword:0000000g\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex:0,1\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex:00,01,\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex:00, 01\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex:00,\\\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex(zz):00\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"unterminated\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"bad \\n escape\"\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"text\" trailing\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=-\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\nv=dword:00000001\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=dword:00000001\n\"V\"=dword:00000002\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"caf\xE9\"\n",
        "REGEDIT4\n[-HKEY_CURRENT_USER\\K]\n",
        LIT("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"a\0b\"\n"),
        LIT("\x7F"
            "ELF\x02\x01\x01\0\0\0"),
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(WriteBytes(PathStd(), text));
        // Removed before each case so the check below sees only what this case might have written.
        QFile::remove(m_path + QStringLiteral(".damaged"));
        {
            auto store = NewStore();
            EXPECT_TRUE(store->IsDamaged());
            CRegKey key;
            EXPECT_EQ(key.Open(store, "K"), ERROR_FILE_NOT_FOUND);
            CRegKey root;
            // The root opens even in a damaged store, and it has no sub-keys.
            ASSERT_EQ(root.Open(store, ""), ERROR_SUCCESS);
            std::string name;
            EXPECT_EQ(root.EnumKey(0, name), ERROR_NO_MORE_ITEMS);
        }
        // Reading alone never writes.
        EXPECT_EQ(ReadBytes(PathStd()), text);
        // Loading a damaged file leaves both the file and the backup name untouched; only a save
        // writes.
        EXPECT_FALSE(QFile::exists(m_path + QStringLiteral(".damaged")));
    }

    // A file beyond the size limit is not read at all.
    const std::string huge = "REGEDIT4\n;" + std::string(REG_MAX_FILE_SIZE, 'x') + "\n";
    // The comment line alone is longer than REG_MAX_FILE_SIZE, so the file counts as damaged.
    ASSERT_TRUE(WriteBytes(PathStd(), huge));
    EXPECT_TRUE(NewStore()->IsDamaged());
    // The last damaged text is put back so the save below has old bytes to keep.
    ASSERT_TRUE(WriteBytes(PathStd(), damaged[std::size(damaged) - 1]));

    // The first save replaces the file and keeps the old bytes beside it.
    auto store = NewStore();
    CRegKey key;
    ASSERT_EQ(key.Create(store, kAppKey), ERROR_SUCCESS);
    key.SetDWORDValue("ver", 1025);
    ASSERT_EQ(key.Close(), ERROR_SUCCESS);
    // A successful save clears the damaged state, the old bytes move to the .damaged file beside
    // it, and a new store reads the saved file cleanly.
    EXPECT_FALSE(store->IsDamaged());
    EXPECT_EQ(ReadBytes((m_path + QStringLiteral(".damaged")).toStdString()),
              damaged[std::size(damaged) - 1]);
    auto reread = NewStore();
    EXPECT_FALSE(reread->IsDamaged());
    DWORD dw = 0;
    ASSERT_EQ(key.Open(reread, kAppKey), ERROR_SUCCESS);
    EXPECT_EQ(key.QueryDWORDValue("ver", dw), ERROR_SUCCESS);
    EXPECT_EQ(dw, 1025u);
}

// [HKEY_CURRENT_USER\K] and [HKEY_CURRENT_USER\k] name one key, so their values merge, whereas one
// value name given twice in a section counts as damage in the previous test.
TEST_F(RegStoreTest, AcceptedVariations)
{
    // What people and regedit also write: a byte-order mark, CR LF, comments,
    // blank lines, upper-case hex, a key given twice, values on the root.
    const std::string text = "\xEF\xBB\xBFREGEDIT4\r\n"
                             "; a comment\r\n"
                             "\r\n"
                             "[HKEY_CURRENT_USER]\r\n"
                             "\"top\"=dword:0000000A\r\n"
                             "[HKEY_CURRENT_USER\\K]\r\n"
                             "\"a\"=hex:FF,0a\r\n"
                             "   \r\n"
                             "[HKEY_CURRENT_USER\\k]\r\n"
                             "\"b\"=\"\"\r\n";
    ASSERT_TRUE(WriteBytes(PathStd(), text));
    auto store = NewStore();
    EXPECT_FALSE(store->IsDamaged());
    CRegKey root, key;
    ASSERT_EQ(root.Open(store, ""), ERROR_SUCCESS);
    DWORD dw = 0;
    // A value under the bare root section belongs to the root key; 0000000A reads as 10.
    EXPECT_EQ(root.QueryDWORDValue("top", dw), ERROR_SUCCESS);
    EXPECT_EQ(dw, 10u);
    ASSERT_EQ(key.Open(store, "K"), ERROR_SUCCESS);
    std::string s = "x";
    // An empty quoted string reads back as an empty string, not as a missing value.
    EXPECT_EQ(key.QueryStringValue("b", s), ERROR_SUCCESS);
    EXPECT_EQ(s, "");
    ULONG size = 0;
    EXPECT_EQ(key.QueryBinaryValue("a", nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
}

// The file is written only when a save has real changes, and the dirty flag tracks whether the
// store differs from the file.
TEST_F(RegStoreTest, WritesOnlyWhenChanged)
{
    {
        CRegKey key;
        // Opening a missing key in a missing file must not create the file.
        ASSERT_EQ(key.Open(NewStore(), kAppKey), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_FALSE(QFile::exists(m_path));

    auto store = NewStore();
    CRegKey key;
    ASSERT_EQ(key.Create(store, kAppKey), ERROR_SUCCESS);
    // Creating the key already counts as a change.
    EXPECT_TRUE(store->IsDirty());
    key.SetDWORDValue("ver", 1025);
    ASSERT_EQ(key.Flush(), ERROR_SUCCESS);
    EXPECT_FALSE(store->IsDirty());
    ASSERT_TRUE(QFile::exists(m_path));

    // The same value again changes nothing; another one does.
    key.SetDWORDValue("ver", 1025);
    // Setting ver to the value it already holds leaves the store clean; 1024 makes it dirty.
    EXPECT_FALSE(store->IsDirty());
    key.SetDWORDValue("ver", 1024);
    EXPECT_TRUE(store->IsDirty());
    // Reload drops the unsaved 1024 and reads the file again: handles opened before it answer
    // ERROR_KEY_DELETED, and a new one sees the 1025 from the file.
    store->Reload();
    EXPECT_FALSE(store->IsDirty());
    EXPECT_EQ(key.SetDWORDValue("ver", 1), ERROR_KEY_DELETED);
    CRegKey again;
    DWORD dw = 0;
    ASSERT_EQ(again.Open(store, kAppKey), ERROR_SUCCESS);
    EXPECT_EQ(again.QueryDWORDValue("ver", dw), ERROR_SUCCESS);
    EXPECT_EQ(dw, 1025u);
}

// Saving into a folder without write permission must fail, leave the store dirty so the change is
// not lost, keep the old file as it was and leave no other file behind.
TEST_F(RegStoreTest, FailedSaveIsReportedAndKeepsTheOldFile)
{
    const QString folder = m_dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Orvella.reg");
    const std::string old = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"v\"=dword:00000001\n";
    ASSERT_TRUE(WriteBytes(path.toStdString(), old));
    // The parent gets 0755 and ro gets 0555, so ro can be entered and read but no file in it can
    // be created, renamed or removed.
    ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
    // The result tells which step went wrong: 2 if the key cannot be opened or set, 3 if Flush
    // succeeds or the store is no longer dirty, 4 if Close succeeds, and 0 only when every save
    // fails as expected.
    const int result = testutil::RunUnprivileged([&] {
        auto store = std::make_shared<CRegStore>(path);
        CRegKey key;
        if (key.Open(store, "K") != ERROR_SUCCESS || key.SetDWORDValue("v", 2) != ERROR_SUCCESS)
            return 2;
        if (key.Flush() == ERROR_SUCCESS || !store->IsDirty())
            return 3;
        return key.Close() == ERROR_SUCCESS ? 4 : 0;
    });
    ::chmod(folder.toLocal8Bit().constData(), 0755);
    // Permissions were restored just above, before any check can stop the test, so the temporary
    // folder can still be removed.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(path.toStdString()), old);
    // Only the original file remains, with no partial or backup file from the failed save.
    EXPECT_EQ(testutil::FolderEntries(folder), QStringList{QStringLiteral("Orvella.reg")});
}

// HKEY_CURRENT_USER maps to a default store whose file lies under XDG_CONFIG_HOME; the test points
// that variable at a temporary folder and restores it at the end.
TEST(RegStoreDefaultTest, UserStoreLivesInXdgConfigHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool hadSaved = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    // ResetDefault drops the default store, so the next use takes its path from the changed
    // environment.
    CRegStore::ResetDefault();

    const QString expected = dir.path() + QStringLiteral("/Vantorne/Orvella.reg");
    EXPECT_EQ(CRegStore::DefaultFilePath(), expected);
    {
        CRegKey key;
        // Open does not create the key in a fresh file; Create with the save mask does.
        EXPECT_EQ(key.Open(HKEY_CURRENT_USER, kAppKey, KEY_READ), ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kAppKey, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE),
                  ERROR_SUCCESS);
        key.SetDWORDValue("ver", 1025);
        // Only HKEY_CURRENT_USER has a store behind it; another root handle is refused.
        EXPECT_EQ(key.Create(HKEY(0x80000002u), "SOFTWARE"), ERROR_INVALID_HANDLE);
    }
    // The key was closed at the end of the block, and the file must now exist and hold the value.
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_NE(ReadBytes(expected.toStdString())
                  .find("[HKEY_CURRENT_USER\\SOFTWARE\\Vantorne\\Orvella]\n"
                        "\"ver\"=dword:00000401\n"),
              std::string::npos);

    // A fresh start reads it back.
    CRegStore::ResetDefault();
    // After another reset, the default store is read anew from the file.
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kAppKey, KEY_READ), ERROR_SUCCESS);
    DWORD dw = 0;
    EXPECT_EQ(key.QueryDWORDValue("ver", dw), ERROR_SUCCESS);
    EXPECT_EQ(dw, 1025u);
    key.Close();

    if (hadSaved)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // Resets once more so later tests get a default store for the restored environment.
    CRegStore::ResetDefault();
}

} // namespace
