/*
 * Checks the library's byte IO classes against files made and read with plain standard and POSIX
 * calls. An in-memory IO over a caller's buffer is tested for its open state, seeks and range
 * checks that never wrap, both byte orders, the write mode, parts that share the memory, and scope
 * guards. File times convert between Unix time and 100-ns ticks. A file IO reads a file's bytes a
 * block at a time, keeps its own copy, and stops reading once the file changes. A stream IO writes
 * only new files or locked temporary files, and Discard removes only the file it made.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "imilib/imiio.h"
#include "tests/support/files_testutil.h"

using namespace IMILib;

namespace {

// The HRESULTs the IO classes return for these system errors, spelled out so the tests compare
// exact codes.
constexpr HRESULT kFileNotFound = MakeHResult(0x80070002);
constexpr HRESULT kAccessDenied = MakeHResult(0x80070005);
constexpr HRESULT kFileExists = MakeHResult(0x80070050);
constexpr HRESULT kDiskFull = MakeHResult(0x80070070);

// Turns int literals into bytes, so values like 0xFF need no casts.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// Reads the whole file in binary; a missing file gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// lstat, so a symbolic link counts as present even when its target is gone.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class TempDir {
public:
    // Path joins with '/'. Names includes hidden entries, so leftover temporary files starting
    // with '.' are seen.
    std::string Path(const std::string& name) const { return (m_dir.path() + '/').toStdString() + name; }
    std::string Root() const { return m_dir.path().toStdString(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const QString& n :
             QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            names.push_back(n.toStdString());
        return names;
    }

private:
    QTemporaryDir m_dir;
};

// ---- Memory IO ----------------------------------------------------------------------------

TEST(MemIoTest, OpenAndClose)
{
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    CImiMemIo io(buffer, sizeof buffer);
    EXPECT_FALSE(io.IsOpen());
    // Close forgets the buffer but keeps the mode, so a second Open finds no buffer.
    EXPECT_EQ(io.Open(IMI_IO_READ), S_OK);
    EXPECT_EQ(io.Open(IMI_IO_READ), IMI_E_ALREADY_OPEN);
    io.Close();
    EXPECT_FALSE(io.IsOpen());
    EXPECT_EQ(io.GetSize(), 0u);
    EXPECT_EQ(io.GetData(), nullptr);
    EXPECT_EQ(io.GetMode(), IMI_IO_READ); // the mode outlives Close
    EXPECT_EQ(io.Open(IMI_IO_READ), IMI_E_NO_BUFFER);

    CImiMemIo empty(buffer, 0);
    // Zero bytes of memory cannot be opened.
    EXPECT_EQ(empty.Open(IMI_IO_READ), IMI_E_NO_BUFFER);
    // A size without memory is no buffer at all.
    CImiMemIo null(nullptr, 100);
    EXPECT_EQ(null.GetSize(), 0u);
    EXPECT_EQ(null.Open(IMI_IO_READ), IMI_E_NO_BUFFER);
    std::uint8_t b = 0;
    // Reading from an IO that never opened reports out of range.
    EXPECT_EQ(null.ReadByte(b), IMI_E_IO_OUTOFRANGE);
}

TEST(MemIoTest, Seek)
{
    std::uint8_t buffer[8] = {};
    struct Case {
        std::uint64_t from;
        std::int64_t offset;
        int origin;
        HRESULT hr;
        std::uint64_t to;
    };
    // Each case starts at position 3 in 8 bytes. A target equal to the size is allowed and one
    // past it is not, and a refused seek leaves the position at 3. From 3, +5 reaches 8 but +6
    // would be 9. The INT64 extremes must not overflow into range. An unknown origin goes to 0
    // whatever the offset.
    const Case cases[] = {
        {3, 8, IMI_SEEK_BEGIN, S_OK, 8}, // exactly the size
        {3, 9, IMI_SEEK_BEGIN, IMI_E_IO_OUTOFRANGE, 3},
        {3, -1, IMI_SEEK_BEGIN, IMI_E_IO_OUTOFRANGE, 3},
        {3, 5, IMI_SEEK_CURRENT, S_OK, 8},
        {3, 6, IMI_SEEK_CURRENT, IMI_E_IO_OUTOFRANGE, 3},
        {3, -3, IMI_SEEK_CURRENT, S_OK, 0},
        {3, -4, IMI_SEEK_CURRENT, IMI_E_IO_OUTOFRANGE, 3},
        {3, INT64_MAX, IMI_SEEK_CURRENT, IMI_E_IO_OUTOFRANGE, 3},
        {3, INT64_MIN, IMI_SEEK_CURRENT, IMI_E_IO_OUTOFRANGE, 3},
        {3, 0, IMI_SEEK_END, S_OK, 8},
        {3, 1, IMI_SEEK_END, IMI_E_IO_OUTOFRANGE, 3},
        {3, -8, IMI_SEEK_END, S_OK, 0},
        {3, -9, IMI_SEEK_END, IMI_E_IO_OUTOFRANGE, 3},
        {3, 5, 7, S_OK, 0}, // an unknown origin goes to the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
        CImiMemIo io(buffer, sizeof buffer);
        ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);
        ASSERT_EQ(io.SetPosition(c.from), S_OK);
        EXPECT_EQ(io.Seek(c.offset, c.origin), c.hr);
        EXPECT_EQ(io.GetPosition(), c.to);
    }
    // Even before Open, SetPosition checks against the size given to the constructor.
    CImiMemIo io(buffer, sizeof buffer);
    EXPECT_EQ(io.SetPosition(8), S_OK);
    EXPECT_EQ(io.SetPosition(9), IMI_E_IO_OUTOFRANGE);
    EXPECT_EQ(io.GetPosition(), 8u);
}

TEST(MemIoTest, CanAccessNeverWraps)
{
    std::uint8_t buffer[8] = {};
    CImiMemIo io(buffer, sizeof buffer);
    ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);
    ASSERT_EQ(io.SetPosition(5), S_OK);
    struct Case {
        std::uint64_t length;
        int origin;
        bool ok;
    };
    // At position 5 of 8 bytes, up to 8 fit from the start, 3 from the current position and only 0
    // from the end. An unknown origin is refused here, unlike in Seek.
    const Case cases[] = {
        {8, IMI_SEEK_BEGIN, true},
        {9, IMI_SEEK_BEGIN, false},
        {3, IMI_SEEK_CURRENT, true},
        {4, IMI_SEEK_CURRENT, false},
        // position + length wraps around to 4 in 64 bits: must still be refused.
        {UINT64_MAX, IMI_SEEK_CURRENT, false},
        {UINT64_MAX - 4, IMI_SEEK_CURRENT, false},
        {0, IMI_SEEK_END, true},
        {1, IMI_SEEK_END, false},
        {UINT64_MAX, IMI_SEEK_END, false},
        {0, 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(io.CanAccess(c.length, c.origin), c.ok) << c.length << " from " << c.origin;
}

TEST(MemIoTest, ReadsBothByteOrders)
{
    auto buffer = Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
    CImiMemIo io(buffer.data(), buffer.size());
    ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);

    std::uint16_t u16 = 0;
    // The third argument false reads without moving, so the next read sees the same two bytes.
    EXPECT_EQ(io.ReadUShort(u16, IMI_BIG_ENDIAN, false), S_OK);
    EXPECT_EQ(u16, 0x0102);
    EXPECT_EQ(io.GetPosition(), 0u);
    EXPECT_EQ(io.ReadUShort(u16, IMI_LITTLE_ENDIAN), S_OK);
    EXPECT_EQ(u16, 0x0201);
    EXPECT_EQ(io.GetPosition(), 2u);

    std::uint32_t u32 = 0;
    EXPECT_EQ(io.ReadULong(u32, IMI_BIG_ENDIAN, false), S_OK);
    EXPECT_EQ(u32, 0x03040506u);
    EXPECT_EQ(io.ReadULong(u32, IMI_LITTLE_ENDIAN), S_OK);
    EXPECT_EQ(u32, 0x06050403u);

    // A long with 3 bytes left: nothing read, nothing moved.
    ASSERT_EQ(io.SetPosition(4), S_OK);
    u32 = 0xDEADBEEF;
    EXPECT_EQ(io.ReadULong(u32, IMI_LITTLE_ENDIAN), IMI_E_IO_OUTOFRANGE);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(io.GetPosition(), 4u);

    std::uint8_t out[4] = {9, 9, 9, 9};
    // A read asking for more than is left copies nothing; the three that are left then fit and end
    // at position 7.
    EXPECT_EQ(io.ReadBytes(out, 4), IMI_E_IO_OUTOFRANGE);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(io.ReadBytes(out, 3), S_OK);
    EXPECT_EQ(out[2], 0x07);
    EXPECT_EQ(io.GetPosition(), 7u);
    std::uint8_t b = 0;
    EXPECT_EQ(io.ReadByte(b), IMI_E_IO_OUTOFRANGE);
    EXPECT_EQ(io.ReadBytes(nullptr, 0), S_OK); // nothing at the very end is still in range
}

TEST(MemIoTest, WritesNeedTheWriteMode)
{
    auto buffer = Bytes({0, 0, 0, 0, 0, 0});
    const auto before = buffer;
    {
        CImiMemIo io(buffer.data(), buffer.size());
        // A write on an unopened memory IO gives access denied, and so does a write in read mode.
        EXPECT_EQ(io.WriteByte(1), kAccessDenied); // not open
        ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);
        EXPECT_EQ(io.WriteULong(1, IMI_LITTLE_ENDIAN), kAccessDenied);
        EXPECT_EQ(io.GetPosition(), 0u);
    }
    EXPECT_EQ(buffer, before);

    CImiMemIo io(buffer.data(), buffer.size());
    ASSERT_EQ(io.Open(IMI_IO_READ | IMI_IO_WRITE), S_OK);
    // 01 02 goes to 0..1. The non-moving little-endian write puts 02 01 at 2..3 without moving.
    // The long then overwrites 2..5 with A1 B2 C3 D4.
    EXPECT_EQ(io.WriteUShort(0x0102, IMI_BIG_ENDIAN), S_OK);
    EXPECT_EQ(io.WriteUShort(0x0102, IMI_LITTLE_ENDIAN, false), S_OK);
    EXPECT_EQ(io.GetPosition(), 2u);
    EXPECT_EQ(io.WriteULong(0xA1B2C3D4, IMI_BIG_ENDIAN), S_OK);
    EXPECT_EQ(buffer, Bytes({0x01, 0x02, 0xA1, 0xB2, 0xC3, 0xD4}));
    // At position 6 the buffer is full.
    EXPECT_EQ(io.WriteByte(0xFF), IMI_E_IO_OUTOFRANGE);
    ASSERT_EQ(io.SetPosition(3), S_OK);
    // From 3 only three bytes are left, so the long is refused and writes nothing, while "xyz"
    // fits exactly.
    EXPECT_EQ(io.WriteULong(0, IMI_LITTLE_ENDIAN), IMI_E_IO_OUTOFRANGE);
    EXPECT_EQ(io.WriteBytes("xyz", 3), S_OK);
    EXPECT_EQ(buffer, Bytes({0x01, 0x02, 0xA1, 'x', 'y', 'z'}));
}

TEST(MemIoTest, GetPointer)
{
    auto buffer = Bytes({1, 2, 3, 4});
    CImiMemIo io(buffer.data(), buffer.size());
    ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);
    ASSERT_EQ(io.SetPosition(1), S_OK);
    // The pointer points into the caller's buffer. The position moves only when the second
    // argument is true, and a range past the end gives null.
    EXPECT_EQ(io.GetPointer(3), buffer.data() + 1);
    EXPECT_EQ(io.GetPosition(), 1u);
    EXPECT_EQ(io.GetPointer(4), nullptr);
    EXPECT_EQ(io.GetPointer(2, true), buffer.data() + 1);
    EXPECT_EQ(io.GetPosition(), 3u);
}

TEST(MemIoTest, SubIoEdges)
{
    auto buffer = Bytes({10, 11, 12, 13, 14, 15, 16, 17});
    CImiMemIo io(buffer.data(), buffer.size());
    ASSERT_EQ(io.Open(IMI_IO_READ | IMI_IO_WRITE), S_OK);
    ASSERT_EQ(io.SetPosition(5), S_OK);

    struct Case {
        std::int64_t offset, length;
        HRESULT hr;
        std::uint64_t start, size;
    };
    // Offsets count from the buffer's start. IMI_IO_WHOLE as offset means the current position,
    // and as length means the rest. At position 5 of 8, WHOLE and WHOLE give bytes 5..7.
    // Overflowing sums, negatives and empty parts are refused.
    const Case cases[] = {
        {IMI_IO_WHOLE, IMI_IO_WHOLE, S_OK, 5, 3}, // the rest from the current position
        {0, IMI_IO_WHOLE, S_OK, 0, 8},
        {7, 1, S_OK, 7, 1},                // the last byte
        {7, 2, IMI_E_IO_OUTOFRANGE, 0, 0}, // one past the end
        {8, IMI_IO_WHOLE, IMI_E_IO_OUTOFRANGE, 0, 0},
        {0, 8, S_OK, 0, 8},
        {0, 9, IMI_E_IO_OUTOFRANGE, 0, 0},
        {2, INT64_MAX, IMI_E_IO_OUTOFRANGE, 0, 0}, // offset + length wraps
        {INT64_MAX, 1, IMI_E_IO_OUTOFRANGE, 0, 0},
        {-2, 1, IMI_E_IO_OUTOFRANGE, 0, 0},
        {1, -2, IMI_E_IO_OUTOFRANGE, 0, 0},
        {3, 0, IMI_E_NO_BUFFER, 0, 0}, // an empty part opens nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << ", " << c.length);
        CImiMemIo sub;
        EXPECT_EQ(io.OpenSubIo(sub, c.offset, c.length), c.hr);
        // A refused part stays closed; an opened one shares the parent's memory and mode.
        EXPECT_EQ(sub.IsOpen(), c.hr == S_OK);
        if (c.hr == S_OK) {
            EXPECT_EQ(sub.GetData(), buffer.data() + c.start);
            EXPECT_EQ(sub.GetSize(), c.size);
            EXPECT_EQ(sub.GetMode(), io.GetMode());
        }
    }

    // At the very end nothing is left.
    ASSERT_EQ(io.SetPosition(8), S_OK);
    CImiMemIo sub;
    EXPECT_EQ(io.OpenSubIo(sub, IMI_IO_WHOLE, IMI_IO_WHOLE), IMI_E_IO_OUTOFRANGE);

    // An open IO keeps its buffer.
    ASSERT_EQ(io.OpenSubIo(sub, 1, 2), S_OK);
    // A part already open is refused and keeps its earlier range. An IO cannot be opened as a part
    // of itself.
    EXPECT_EQ(io.OpenSubIo(sub, 4, 2), IMI_E_ALREADY_OPEN);
    EXPECT_EQ(sub.GetData(), buffer.data() + 1);
    EXPECT_EQ(io.OpenSubIo(io, 0, 1), E_INVALIDARG);
    // The part writes into the shared memory and stays inside it.
    EXPECT_EQ(sub.WriteUShort(0xAABB, IMI_BIG_ENDIAN), S_OK);
    EXPECT_EQ(sub.WriteByte(0), IMI_E_IO_OUTOFRANGE);
    EXPECT_EQ(buffer, Bytes({10, 0xAA, 0xBB, 13, 14, 15, 16, 17}));
}

TEST(MemIoTest, ScopeGuards)
{
    std::uint8_t buffer[4] = {};
    CImiMemIo io(buffer, sizeof buffer);
    ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);
    ASSERT_EQ(io.SetPosition(1), S_OK);
    {
        // The saver puts the position back to 1 at scope end. Both guards accept null and then do
        // nothing.
        CImiIoStateSaver saver(&io);
        CImiIoStateSaver none(nullptr);
        ASSERT_EQ(io.SetPosition(4), S_OK);
    }
    EXPECT_EQ(io.GetPosition(), 1u);
    {
        CImiIoCloser closer(&io);
    }
    EXPECT_FALSE(io.IsOpen());
    CImiIoCloser none(nullptr);
}

// ---- File times ---------------------------------------------------------------------------------

TEST(FileTimeTest, UnixConversion)
{
    // Ticks count 100-ns steps from 1601, so 1970 is the tick count given here. Zero means
    // unknown, so 1601 itself, earlier times, a full second of nanoseconds and overflowing seconds
    // all give 0.
    EXPECT_EQ(ImiFileTime::FromUnix(0, 0).ticks, 116444736000000000ull);
    // 2001-02-03 04:05:06.789 UTC
    EXPECT_EQ(ImiFileTime::FromUnix(981173106, 789000000).ticks, 126256467067890000ull);
    EXPECT_EQ(ImiFileTime::FromUnix(-11644473600, 0).ticks, 0u); // 1601 itself reads as unknown
    EXPECT_EQ(ImiFileTime::FromUnix(-11644473601, 0).ticks, 0u);
    EXPECT_EQ(ImiFileTime::FromUnix(0, 1000000000).ticks, 0u);
    EXPECT_EQ(ImiFileTime::FromUnix(INT64_MAX, 0).ticks, 0u);

    std::int64_t s = 0;
    std::uint32_t ns = 0;
    ASSERT_TRUE(ImiFileTime::FromUnix(981173106, 789000099).ToUnix(s, ns));
    EXPECT_EQ(s, 981173106);
    // The 99 ns below one 100-ns step are lost.
    EXPECT_EQ(ns, 789000000u); // 100-ns steps
    EXPECT_FALSE(ImiFileTime{}.ToUnix(s, ns));
}

// ---- Mapped file IO --------------------------------------------------------------------------------

TEST(MemFileIoTest, PathParts)
{
    const std::string cwd = QDir::currentPath().toStdString();
    struct Case {
        const char* given;
        std::string path, folder, name, ext;
    };
    // A bare name gets the current folder, but a path with a relative folder stays relative.
    // Folders keep their trailing '/'. The extension has no dot and keeps its case. A leading-dot
    // name has no extension.
    const Case cases[] = {
        {"photo.jpg", cwd + "/photo.jpg", cwd + "/", "photo.jpg", "jpg"},
        // Only '/' separates folders here: a drive-like prefix is part of a name.
        {"D:photo.jpg", cwd + "/D:photo.jpg", cwd + "/", "D:photo.jpg", "jpg"},
        {"sub/photo.JPG", "sub/photo.JPG", "sub/", "photo.JPG", "JPG"},
        {"/photo.jpg", "/photo.jpg", "/", "photo.jpg", "jpg"},
        // A dot in a folder name is no extension of the file.
        {"/a.b/photo", "/a.b/photo", "/a.b/", "photo", ""},
        {"/x/.hidden", "/x/.hidden", "/x/", ".hidden", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CImiMemFileIo io(c.given);
        EXPECT_EQ(io.GetPath(), c.path);
        EXPECT_EQ(io.GetFolder(), c.folder);
        EXPECT_EQ(io.GetFileName(), c.name);
        EXPECT_EQ(io.GetExtension(), c.ext);
    }
}

TEST(MemFileIoTest, OpenFailures)
{
    TempDir dir;
    CImiMemFileIo missing(dir.Path("missing.jpg"));
    EXPECT_EQ(missing.Open(IMI_IO_READ), kFileNotFound);
    EXPECT_FALSE(missing.IsOpen());

    CImiMemFileIo folder(dir.Root());
    EXPECT_EQ(folder.Open(IMI_IO_READ), kAccessDenied);

    WriteFile(dir.Path("empty.jpg"), "");
    CImiMemFileIo empty(dir.Path("empty.jpg"));
    // An empty file does not open and leaves no size or times.
    EXPECT_EQ(empty.Open(IMI_IO_READ), IMI_E_NO_BUFFER);
    EXPECT_FALSE(empty.IsOpen());
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_TRUE(empty.GetLastWriteTime().IsZero());

    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    CImiMemFileIo fifo(dir.Path("fifo")); // must not block waiting for a writer
    EXPECT_EQ(fifo.Open(IMI_IO_READ), kAccessDenied);

    WriteFile(dir.Path("a.jpg"), "abc");
    CImiMemFileIo io(dir.Path("a.jpg"));
    ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);
    // A second Open is refused. Close forgets the size but keeps the path, so the IO opens again.
    EXPECT_EQ(io.Open(IMI_IO_READ), IMI_E_ALREADY_OPEN);
    EXPECT_EQ(io.GetSize(), 3u);
    io.Close();
    EXPECT_EQ(io.GetSize(), 0u);
    EXPECT_EQ(io.GetPath(), dir.Path("a.jpg"));
    EXPECT_EQ(io.Open(IMI_IO_READ), S_OK); // opens again after Close
}

TEST(MemFileIoTest, MappedFileIsNeverWritten)
{
    TempDir dir;
    const std::string path = dir.Path("image.tif");
    const std::string content =
        std::string("II*\0", 4) + " some TIFF-ish bytes that Exiv2 may rewrite in place";
    WriteFile(path, content);
    // An old modification time: any write would move it to now.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    for (int mode : {IMI_IO_READ, IMI_IO_READ | IMI_IO_WRITE}) {
        SCOPED_TRACE(mode);
        CImiMemFileIo io(path);
        ASSERT_EQ(io.Open(mode), S_OK);
        ASSERT_EQ(io.GetSize(), content.size());
        EXPECT_EQ(std::memcmp(io.GetData(), content.data(), content.size()), 0);
        // What Exiv2 does with a TIFF-based file: write straight into the buffer.
        std::memset(io.GetData(), 'X', static_cast<size_t>(io.GetSize()));
        if (mode & IMI_IO_WRITE)
            EXPECT_EQ(io.WriteULong(0x11223344, IMI_BIG_ENDIAN), S_OK);
        else
            EXPECT_EQ(io.WriteULong(0x11223344, IMI_BIG_ENDIAN), kAccessDenied);
        // A big-endian write puts 0x11 first. In read mode the write is refused and the 'X' stays.
        EXPECT_EQ(io.GetData()[0], (mode & IMI_IO_WRITE) ? 0x11 : 'X');
        EXPECT_EQ(ReadFile(path), content); // not even while mapped
        io.Close();
    }
    EXPECT_EQ(ReadFile(path), content);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_size, before.st_size);
}

TEST(MemFileIoTest, FileTimesAndIdentity)
{
    TempDir dir;
    const std::string path = dir.Path("t.jpg");
    WriteFile(path, "data");
    // Written 2001-02-03 04:05:06.789 UTC.
    const struct timespec times[2] = {{1009843200, 500000000}, {981173106, 789000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    CImiMemFileIo io(path);
    EXPECT_TRUE(io.GetLastWriteTime().IsZero()); // closed: no handle to ask
    ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);
    EXPECT_EQ(io.GetLastWriteTime().ticks, 126256467067890000ull);
    // Mapping may itself set the access time (relatime): compare with what stat says now.
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(io.GetLastAccessTime(),
              ImiFileTime::FromUnix(now.st_atim.tv_sec, static_cast<std::uint32_t>(now.st_atim.tv_nsec)));
    EXPECT_FALSE(io.GetLastAccessTime().IsZero());
    // The birth time only where the file system keeps one; then it is now-ish.
    const ImiFileTime born = io.GetCreationTime();
    if (!born.IsZero()) {
        std::int64_t s = 0;
        std::uint32_t ns = 0;
        ASSERT_TRUE(born.ToUnix(s, ns));
        // Within an hour of now, since the file was just made.
        EXPECT_LT(std::llabs(s - static_cast<std::int64_t>(::time(nullptr))), 3600);
    }

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Identity is the device and inode. A hard link shares it; a copy with equal bytes and a
    // missing path do not.
    EXPECT_EQ(io.GetIdentity().device, static_cast<std::uint64_t>(st.st_dev));
    EXPECT_EQ(io.GetIdentity().inode, static_cast<std::uint64_t>(st.st_ino));
    ASSERT_EQ(::link(path.c_str(), dir.Path("link.jpg").c_str()), 0);
    WriteFile(dir.Path("copy.jpg"), "data");
    EXPECT_TRUE(io.IsSameFile(path));
    EXPECT_TRUE(io.IsSameFile(dir.Path("link.jpg")));
    EXPECT_FALSE(io.IsSameFile(dir.Path("copy.jpg")));
    EXPECT_FALSE(io.IsSameFile(dir.Path("none.jpg")));
    io.Close();
    // Close drops the times but keeps the identity.
    EXPECT_TRUE(io.GetCreationTime().IsZero());
    // Still recognised after Close, so that a replacement can be checked.
    EXPECT_TRUE(io.IsSameFile(path));
    // An IO that never opened has no identity to compare.
    EXPECT_FALSE(CImiMemFileIo(path).IsSameFile(path)); // never mapped
}

// The file's bytes come in as they are asked for, a block at a time.
TEST(MemFileIoTest, BytesAreReadAsTheyAreAskedFor)
{
    TempDir dir;
    const std::string path = dir.Path("photo.jpg");
    constexpr std::size_t block = CImiFileBytes::kBlockSize;
    std::string content(3 * block + 10, '\0');
    // Each byte depends on its position, so a block read from the wrong place would not match.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 251);
    WriteFile(path, content);

    CImiMemFileIo io(path);
    ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);
    ASSERT_NE(io.GetFileBytes(), nullptr);
    // Opening reads nothing.
    EXPECT_EQ(io.GetFileBytes()->GetLoadedBytes(), 0u);
    ASSERT_EQ(io.SetPosition(2 * block + 5), S_OK);
    char four[4] = {};
    ASSERT_EQ(io.ReadBytes(four, 4), S_OK);
    EXPECT_EQ(std::string(four, 4), content.substr(2 * block + 5, 4));
    // Four bytes at 2·block+5 lie in block 2 only, so exactly one block is loaded.
    EXPECT_EQ(io.GetFileBytes()->GetLoadedBytes(), block);
    // A read across two blocks brings in the one missing; the last block is short.
    ASSERT_EQ(io.SetPosition(3 * block - 2), S_OK);
    std::uint32_t value = 0;
    ASSERT_EQ(io.ReadULong(value, IMI_LITTLE_ENDIAN), S_OK);
    // Bytes 3·block−2 .. 3·block+1 span blocks 2 and 3. Block 2 is already loaded, so only the
    // last, 10-byte block is added: block + 10.
    EXPECT_EQ(io.GetFileBytes()->GetLoadedBytes(), block + 10);
    // A part of the buffer is read in before it is handed out.
    CImiMemIo sub;
    // The part covering 10..29 loads block 0 first. The pointer at block+1 then loads block 1.
    ASSERT_EQ(io.OpenSubIo(sub, 10, 20), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sub.GetData()), 20), content.substr(10, 20));
    const std::uint8_t* p = nullptr;
    ASSERT_EQ(io.SetPosition(block + 1), S_OK);
    ASSERT_NE(p = io.GetPointer(3), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 3), content.substr(block + 1, 3));
    // The whole buffer: everything read in.
    ASSERT_NE(io.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(io.GetData(), content.data(), content.size()), 0);
    EXPECT_EQ(io.GetFileBytes()->GetLoadedBytes(), content.size());
    EXPECT_TRUE(io.IsUnchanged());
}

// Another program cuts the file short or rewrites it while it is open: what
// is not read yet is never read (a mapping would end the program with SIGBUS).
TEST(MemFileIoTest, AFileThatChangesWhileOpenIsNoLongerRead)
{
    TempDir dir;
    const std::string path = dir.Path("big.tif");
    constexpr std::size_t block = CImiFileBytes::kBlockSize;
    WriteFile(path, std::string(200 * block, 'a')); // beyond the 8 MiB once read whole
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut short" : "rewritten");
        CImiMemFileIo io(path);
        ASSERT_EQ(io.Open(IMI_IO_READ), S_OK);
        std::uint8_t byte = 0;
        // This loads block 0 before the file changes.
        ASSERT_EQ(io.ReadByte(byte), S_OK);
        if (cut) {
            // Cut to 10 bytes, or rewritten at the same size with one byte changed at 3·block and
            // a later modification time (the access time left alone).
            ASSERT_EQ(::truncate(path.c_str(), 10), 0);
        } else {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, "b", 1, 3 * block), 1);
            const struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
            ASSERT_EQ(::futimens(fd, later), 0);
            ::close(fd);
        }
        ASSERT_EQ(io.SetPosition(3 * block), S_OK);
        // Block 3 was never loaded, so it is refused and the position stays. So is anything else
        // that would need unloaded bytes: the whole buffer, a pointer, a part at 5·block.
        EXPECT_EQ(io.ReadByte(byte), IMI_E_FILE_CHANGED);
        EXPECT_EQ(io.GetPosition(), 3 * block);
        EXPECT_FALSE(io.IsUnchanged());
        EXPECT_EQ(io.GetData(), nullptr);
        EXPECT_EQ(io.LoadAll(), IMI_E_FILE_CHANGED);
        EXPECT_EQ(io.GetPointer(1), nullptr);
        CImiMemIo sub;
        EXPECT_EQ(io.OpenSubIo(sub, static_cast<std::int64_t>(5 * block), 2), IMI_E_FILE_CHANGED);
        // What was read before the change stays ours.
        ASSERT_EQ(io.SetPosition(0), S_OK);
        EXPECT_EQ(io.ReadByte(byte), S_OK);
        EXPECT_EQ(byte, 'a');
        io.Close();
        // The file is written anew for the next pass.
        WriteFile(path, std::string(200 * block, 'a'));
    }
}

TEST(MemFileIoTest, SizesBeyond32Bits)
{
    TempDir dir;
    const std::string path = dir.Path("big.raw");
    // 2^32 + 3 bytes whose last three are "xyz".
    const std::uint64_t size = (std::uint64_t{1} << 32) + 3; // sparse: no disk space used
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                        ::pwrite(fd, "xyz", 3, static_cast<off_t>(size - 3)) == 3;
        ::close(fd);
        if (!ok)
            GTEST_SKIP() << "no sparse 4 GiB file here";
    }
    CImiMemFileIo io(path);
    const HRESULT hr = io.Open(IMI_IO_READ);
    // When mapping 4 GiB fails for lack of address space, the test skips.
    if (hr == HResultFromErrno(ENOMEM))
        GTEST_SKIP() << "not enough address space to map 4 GiB";
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(io.GetSize(), size);
    // -3 from the end lands at 2^32. The part from size−2 takes the rest, "yz".
    EXPECT_EQ(io.Seek(-3, IMI_SEEK_END), S_OK);
    EXPECT_EQ(io.GetPosition(), size - 3);
    char tail[3] = {};
    EXPECT_EQ(io.ReadBytes(tail, 3), S_OK);
    EXPECT_EQ(std::string(tail, 3), "xyz");
    CImiMemIo sub;
    ASSERT_EQ(io.OpenSubIo(sub, static_cast<std::int64_t>(size - 2), IMI_IO_WHOLE), S_OK);
    EXPECT_EQ(sub.GetSize(), 2u);
    EXPECT_EQ(sub.GetData()[1], 'z');
}

// ---- Stream file IO ---------------------------------------------------------------------------------

TEST(StreamFileIoTest, WritesANewFileCompletely)
{
    TempDir dir;
    const std::string path = dir.Path("out.jpg");
    CImiStreamFileIo io(path);
    // A stream IO that is not open returns this code, unlike the memory IO's access denied. Commit
    // on a closed IO returns it too.
    EXPECT_EQ(io.WriteByte(1), MakeHResult(0x80070006)); // not open
    ASSERT_EQ(io.Open(IMI_IO_WRITE), S_OK);
    EXPECT_EQ(io.Open(IMI_IO_WRITE), IMI_E_ALREADY_OPEN);
    EXPECT_EQ(io.WriteByte(0xAB), S_OK);
    EXPECT_EQ(io.WriteUShort(0x0102, IMI_BIG_ENDIAN), S_OK);
    EXPECT_EQ(io.WriteUShort(0x0102, IMI_LITTLE_ENDIAN), S_OK);
    EXPECT_EQ(io.WriteULong(0x01020304, IMI_BIG_ENDIAN), S_OK);
    EXPECT_EQ(io.WriteULong(0x01020304, IMI_LITTLE_ENDIAN), S_OK);
    // 3 MiB, written after 13 bytes in both byte orders.
    std::string big(3 << 20, 'q');
    EXPECT_EQ(io.WriteBytes(big.data(), big.size()), S_OK);
    // Commit completes the file and closes the IO.
    EXPECT_EQ(io.Commit(), S_OK);
    EXPECT_FALSE(io.IsOpen());
    EXPECT_EQ(io.Commit(), MakeHResult(0x80070006));
    // AB, then 01 02 and 02 01, then 01 02 03 04 and 04 03 02 01, then the 3 MiB.
    const std::string expected =
        std::string("\xAB\x01\x02\x02\x01\x01\x02\x03\x04\x04\x03\x02\x01", 13) + big;
    EXPECT_EQ(ReadFile(path), expected);

    // Reading mode opens the existing file and refuses to write.
    CImiStreamFileIo reader(path);
    ASSERT_EQ(reader.Open(IMI_IO_READ), S_OK);
    EXPECT_EQ(reader.WriteByte(0), kAccessDenied);
    // A reader commits without error.
    EXPECT_EQ(reader.Commit(), S_OK);
    EXPECT_EQ(CImiStreamFileIo(dir.Path("none")).Open(IMI_IO_READ), kFileNotFound);
}

TEST(StreamFileIoTest, NeverOpensAnExistingFileForWriting)
{
    TempDir dir;
    const std::string path = dir.Path("image.jpg");
    WriteFile(path, "original");
    CImiMemFileIo mapped(path);
    ASSERT_EQ(mapped.Open(IMI_IO_READ), S_OK);

    CImiStreamFileIo io(path);
    // Write mode refuses a path that exists, here a file also open in another IO. Discard after
    // that refusal leaves the file alone.
    EXPECT_EQ(io.Open(IMI_IO_WRITE), kFileExists);
    EXPECT_FALSE(io.IsOpen());
    EXPECT_EQ(io.Discard(), S_OK); // not ours: left alone
    EXPECT_EQ(ReadFile(path), "original");

    // A symbolic link at the target is not followed either.
    ASSERT_EQ(::symlink(path.c_str(), dir.Path("link.jpg").c_str()), 0);
    // A link at the target counts as existing, so its target is not written either.
    EXPECT_EQ(CImiStreamFileIo(dir.Path("link.jpg")).Open(IMI_IO_WRITE), kFileExists);
    EXPECT_EQ(ReadFile(path), "original");
}

TEST(StreamFileIoTest, TemporaryFiles)
{
    TempDir dir;
    CImiStreamFileIo a, b;
    // The folder works with or without a trailing '/'.
    ASSERT_EQ(a.OpenTemporary(dir.Root(), "IMI", ".tmp"), S_OK);
    ASSERT_EQ(b.OpenTemporary(dir.Root() + "/", "IMI"), S_OK);
    EXPECT_NE(a.GetPath(), b.GetPath());
    EXPECT_EQ(a.GetPath().rfind(dir.Path("IMI"), 0), 0u);
    // The name is the prefix, 6 characters and the suffix: "IMI" + 6 + ".tmp" makes 10 characters
    // after the folder's '/'.
    EXPECT_EQ(a.GetPath().size(), dir.Path("IMI").size() + 6 + 4);
    EXPECT_EQ(a.GetPath().substr(a.GetPath().size() - 4), ".tmp");
    struct stat st {};
    ASSERT_EQ(::stat(a.GetPath().c_str(), &st), 0);
    // Temporary files start private (0600) until SetPermissions widens them.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(a.SetPermissions(0644), S_OK);
    ASSERT_EQ(::stat(a.GetPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(a.WriteBytes("abc", 3), S_OK);
    EXPECT_EQ(a.Commit(), S_OK);
    EXPECT_EQ(ReadFile(a.GetPath()), "abc");
    EXPECT_EQ(b.Discard(), S_OK);
    EXPECT_FALSE(Exists(b.GetPath()));
    // A folder that does not exist gives not found.
    EXPECT_EQ(CImiStreamFileIo().OpenTemporary(dir.Path("missing"), "IMI"), kFileNotFound);
}

// Whether another open file of the path could take the lock now.
bool Lockable(const std::string& path)
{
    // A new descriptor is a separate open file, so flock conflicts with the IO's lock. LOCK_NB
    // fails instead of waiting, and a missing file gives false.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

TEST(StreamFileIoTest, ATemporaryFileIsLockedUntilItIsDiscarded)
{
    TempDir dir;
    std::string path;
    {
        CImiStreamFileIo io;
        // The ".IMI" prefix makes a hidden name. The lock is held while the file is written and
        // after Commit.
        ASSERT_EQ(io.OpenTemporary(dir.Root(), ".IMI"), S_OK);
        path = io.GetPath();
        EXPECT_FALSE(Lockable(path));
        ASSERT_EQ(io.WriteBytes("abc", 3), S_OK);
        ASSERT_EQ(io.Commit(), S_OK); // complete and closed: still ours
        EXPECT_FALSE(Lockable(path));
    }
    // An IO that ends without Discard leaves the file, no longer held.
    EXPECT_TRUE(Lockable(path));

    CImiStreamFileIo io;
    ASSERT_EQ(io.OpenTemporary(dir.Root(), ".IMI"), S_OK);
    const std::string second = io.GetPath();
    EXPECT_EQ(io.Discard(), S_OK);
    EXPECT_FALSE(Exists(second));
    // A file made by the plain write mode is not locked.
    CImiStreamFileIo plain(dir.Path("plain.jpg"));
    ASSERT_EQ(plain.Open(IMI_IO_WRITE), S_OK);
    // Only temporary files are locked; a file made by plain write mode is not.
    EXPECT_TRUE(Lockable(dir.Path("plain.jpg")));
}

TEST(StreamFileIoTest, DiscardOnlyRemovesItsOwnFile)
{
    TempDir dir;
    const std::string path = dir.Path("new.jpg");
    CImiStreamFileIo io(path);
    ASSERT_EQ(io.Open(IMI_IO_WRITE), S_OK);
    ASSERT_EQ(io.WriteBytes("mine", 4), S_OK);
    ASSERT_EQ(io.Commit(), S_OK);
    // Ours went to its place; another file now has our old name.
    ASSERT_EQ(::rename(path.c_str(), dir.Path("image.jpg").c_str()), 0);
    WriteFile(path, "someone else's");
    EXPECT_EQ(io.Discard(), S_OK);
    EXPECT_EQ(ReadFile(path), "someone else's");
    EXPECT_EQ(ReadFile(dir.Path("image.jpg")), "mine");
}

// RLIMIT_FSIZE makes write() fail part-way, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process. The destructor puts back the old limit and handler.
        m_signal = std::signal(SIGXFSZ, SIG_IGN); // EFBIG instead of the signal
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit limit = m_old;
        limit.rlim_cur = bytes;
        // Only the soft limit changes. Ok() reports whether the system accepted it.
        m_ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool Ok() const { return m_ok; }

private:
    struct rlimit m_old {};
    void (*m_signal)(int) = nullptr;
    bool m_ok = false;
};

TEST(StreamFileIoTest, FailedWriteLeavesNoFileWhenDiscarded)
{
    TempDir dir;
    const std::string path = dir.Path("out.jpg");
    const std::string data(100000, 'd');
    CImiStreamFileIo io(path);
    ASSERT_EQ(io.Open(IMI_IO_WRITE), S_OK);
    HRESULT hr = S_OK;
    {
        // With a 4096-byte limit, the 100000-byte write stops part-way and returns the disk-full
        // code.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Ok());
        hr = io.WriteBytes(data.data(), data.size());
    }
    EXPECT_EQ(hr, kDiskFull); // EFBIG after a short write
    // Discard closes the IO and removes the partial file, leaving the folder empty.
    EXPECT_EQ(io.Discard(), S_OK);
    EXPECT_FALSE(io.IsOpen());
    EXPECT_TRUE(dir.Names().empty());
}

TEST(StreamFileIoTest, ReadOnlyFolder)
{
    TempDir dir;
    const std::string folder = dir.Path("ro");
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    HRESULT exclusive = S_OK, temporary = S_OK;
    {
        // The guard gives up root's permission override so that the folder's 0555 mode is
        // enforced. Where that is impossible, the test skips.
        testutil::NoPermissionOverride guard;
        if (!guard.Ok())
            GTEST_SKIP() << "cannot give up root's permission override";
        exclusive = CImiStreamFileIo(folder + "/out.jpg").Open(IMI_IO_WRITE);
        temporary = CImiStreamFileIo().OpenTemporary(folder, "IMI");
    }
    // Both the plain and the temporary open are refused with access denied, and neither leaves a
    // file behind.
    EXPECT_EQ(exclusive, kAccessDenied);
    EXPECT_EQ(temporary, kAccessDenied);
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).isEmpty());
    ::chmod(folder.c_str(), 0755);
}

} // namespace
