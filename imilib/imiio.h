// IO objects: a bounded memory reader/writer, a whole file mapped into memory
// and a file written through a descriptor.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imilib/imifilereplace.h"
#include "imilib/imitypes.h"

namespace IMILib {

// Open modes; only the write bit is tested.
constexpr int IMI_IO_READ = 1;
constexpr int IMI_IO_WRITE = 2;

// Seek origins.
constexpr int IMI_SEEK_BEGIN = 0;
constexpr int IMI_SEEK_CURRENT = 1;
constexpr int IMI_SEEK_END = 2;

// "The current position" as an offset, "up to the end" as a length (OpenSubIo).
constexpr std::int64_t IMI_IO_WHOLE = -1;

// A file time counted as Windows counts it: 100-ns intervals since
// 1601-01-01 00:00 UTC. 0 means "unknown" (the query failed, or the file
// system does not record that time).
struct ImiFileTime {
    std::uint64_t ticks = 0;

    static constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    // Seconds from 1601-01-01 to 1970-01-01.
    static constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;

    bool IsZero() const { return ticks == 0; }
    // A time before 1601, or one too far ahead to count, gives the zero time.
    static ImiFileTime FromUnix(std::int64_t seconds, std::uint32_t nanoseconds);
    // False for the zero time.
    bool ToUnix(std::int64_t& seconds, std::uint32_t& nanoseconds) const;

    auto operator<=>(const ImiFileTime&) const = default;
};

// ---- Interface --------------------------------------------------------------------

class CImiBaseIo {
public:
    CImiBaseIo() = default;
    CImiBaseIo(const CImiBaseIo&) = delete;
    CImiBaseIo& operator=(const CImiBaseIo&) = delete;
    virtual ~CImiBaseIo() = default;

    virtual HRESULT Open(int mode) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

// ---- Memory ----------------------------------------------------------------------------

// Bounded reads and writes over a buffer that belongs to the caller. Every
// access is checked against the buffer first; a refused access changes
// neither the buffer, the output nor the position.
class CImiMemIo : public CImiBaseIo {
public:
    CImiMemIo(void* data = nullptr, std::uint64_t size = 0);
    ~CImiMemIo() override;

    HRESULT Open(int mode) override;
    // Forgets the buffer; the mode stays.
    void Close() override;
    bool IsOpen() const override { return m_open; }

    std::uint64_t GetSize() const { return m_size; }
    std::uint64_t GetPosition() const { return m_position; }
    int GetMode() const { return m_mode; }
    // Start of the buffer (null when there is none).
    virtual std::uint8_t* GetData() const { return m_data; }

    HRESULT SetPosition(std::uint64_t offset);
    // The target may equal the size. A negative offset moves backwards; an
    // unknown origin goes to the start.
    HRESULT Seek(std::int64_t offset, int origin);
    // Whether a block of length bytes, starting at the origin, ends within the buffer.
    bool CanAccess(std::uint64_t length, int origin) const;

    // Reads and writes at the current position; advance moves the position past
    // the bytes. Byte order 2 is big-endian, anything else little-endian.
    HRESULT ReadByte(std::uint8_t& value, bool advance = true);
    HRESULT ReadUShort(std::uint16_t& value, int order, bool advance = true);
    HRESULT ReadULong(std::uint32_t& value, int order, bool advance = true);
    HRESULT ReadBytes(void* destination, std::uint64_t length, bool advance = true);
    // Writes need the IO open with the write bit: a buffer opened for reading
    // may be read-only memory.
    HRESULT WriteByte(std::uint8_t value, bool advance = true);
    HRESULT WriteUShort(std::uint16_t value, int order, bool advance = true);
    HRESULT WriteULong(std::uint32_t value, int order, bool advance = true);
    HRESULT WriteBytes(const void* source, std::uint64_t length, bool advance = true);

    // The buffer at the current position when length bytes are there, else null.
    std::uint8_t* GetPointer(std::uint64_t length, bool advance = false);

    // Opens other (which must be closed) over part of this buffer with this IO's
    // mode. Offset IMI_IO_WHOLE is the current position, length IMI_IO_WHOLE the
    // rest of the buffer. The part shares this memory and must not outlive it.
    HRESULT OpenSubIo(CImiMemIo& other, std::int64_t offset, std::int64_t length) const;

protected:
    void SetBuffer(void* data, std::uint64_t size);
    // Called before the bytes of a range are read or written, or handed out:
    // a buffer that is filled as it is used fills that range here. The range
    // lies within the buffer.
    virtual HRESULT PrepareRange(std::uint64_t /*offset*/, std::uint64_t /*length*/) const { return S_OK; }

private:
    HRESULT CheckRead(std::uint64_t length) const;
    HRESULT CheckWrite(std::uint64_t length) const;

    std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
    int m_mode = 0;
    bool m_open = false;
};

// ---- File read into memory ------------------------------------------------------------------

// The bytes of an open file in memory of our own, read in from the file when
// first needed (the whole file is never mapped: a file that another program
// cuts short would otherwise end ours with SIGBUS on the next access). A file
// that changes size or write time after it was opened is no longer read: the
// loads answer IMI_E_FILE_CHANGED. One thread at a time.
class CImiFileBytes {
public:
    // Bytes are read in blocks of this size, or all at once up to it.
    static constexpr std::size_t kBlockSize = 64u << 10;

    // Takes the open descriptor of a regular file and what fstat said of it.
    CImiFileBytes(int fd, std::uint64_t size, std::int64_t writeSeconds, std::int64_t writeNanoseconds);
    ~CImiFileBytes();
    CImiFileBytes(const CImiFileBytes&) = delete;
    CImiFileBytes& operator=(const CImiFileBytes&) = delete;

    // Makes the memory; false when there is not enough.
    bool Allocate();

    int GetDescriptor() const { return m_fd; }
    std::uint64_t GetSize() const { return m_size; }
    std::uint8_t* GetBuffer() const { return m_bytes.get(); }
    // The file's bytes from offset on are in the buffer; 0, IMI_E_IO_OUTOFRANGE
    // beyond the file, IMI_E_FILE_CHANGED, or the read's error.
    HRESULT Load(std::uint64_t offset, std::uint64_t length)
    {
        if (offset <= m_size && length <= m_size - offset && offset + length <= m_prefix)
            return S_OK;
        return LoadSlow(offset, length);
    }
    HRESULT LoadAll() { return Load(0, m_size); }
    // How many of the file's bytes are in memory.
    std::uint64_t GetLoadedBytes() const { return m_loadedBytes; }
    // The file still has the size and write time it had when it was opened;
    // once it had not, it never has again.
    bool IsUnchanged();
    bool HasChanged() const { return m_changed; }

private:
    HRESULT LoadSlow(std::uint64_t offset, std::uint64_t length);

    int m_fd;
    std::uint64_t m_size;
    std::int64_t m_writeSeconds;
    std::int64_t m_writeNanoseconds;
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::vector<bool> m_loaded; // per block
    std::uint64_t m_prefix = 0; // the bytes below this are all loaded
    std::uint64_t m_loadedBytes = 0;
    bool m_changed = false;
};

// A whole file as one buffer: our own copy of its bytes, read from the file
// as they are first needed (CImiFileBytes). The buffer can be written (Exiv2
// rewrites TIFF-based files in place in the buffer it is given), but nothing
// written ever reaches the file. An empty file cannot be opened.
class CImiMemFileIo : public CImiMemIo {
public:
    explicit CImiMemFileIo(const std::string& path = std::string());
    // Takes over the other IO with its open file; the other is left closed, without a path.
    CImiMemFileIo(CImiMemFileIo&& other) noexcept;
    CImiMemFileIo& operator=(CImiMemFileIo&& other) noexcept;
    ~CImiMemFileIo() override;

    // Opens the file for reading (nothing is read yet): the write bit only
    // allows the memory IO's writes, and nothing ever reaches the file.
    HRESULT Open(int mode) override;
    void Close() override;
    // Closes as Close does, but hands the file's bytes (and with them the
    // descriptor) over instead of freeing them, to be freed elsewhere.
    void Close(std::unique_ptr<CImiFileBytes>& bytes);

    // The whole file, read in first where it is not yet; null when that fails
    // (the file changed since it was opened, or cannot be read).
    std::uint8_t* GetData() const override;
    // Reads the whole file in; 0, IMI_E_FILE_CHANGED or the read's error.
    HRESULT LoadAll() const;
    // The file is still the one that was opened: same size, same write time.
    // False when closed.
    bool IsUnchanged() const;
    // The open file's bytes; null while closed.
    CImiFileBytes* GetFileBytes() const { return m_bytes.get(); }

    // A bare file name is taken to be in the current directory.
    void SetPath(const std::string& path);
    const std::string& GetPath() const { return m_path; }
    // Up to and including the last '/'; empty when there is none.
    std::string GetFolder() const;
    std::string GetFileName() const;
    // Without the dot; empty when the file name has none.
    std::string GetExtension() const;

    // UTC times of the open file; zero when closed, when the query fails, and
    // for a creation time the file system does not keep.
    ImiFileTime GetCreationTime() const;
    ImiFileTime GetLastAccessTime() const;
    ImiFileTime GetLastWriteTime() const;
    // The three at once, with one question to the system.
    void GetFileTimes(ImiFileTime& creation, ImiFileTime& lastAccess, ImiFileTime& lastWrite) const;

    // Identity of the open file, so that nobody writes over it while it is
    // open, and what it was when it was opened (size and modification time).
    const ImiFileIdentity& GetIdentity() const { return m_identity; }
    // True when path names the file that is open now (links included).
    bool IsSameFile(const std::string& path) const;

protected:
    HRESULT PrepareRange(std::uint64_t offset, std::uint64_t length) const override;

private:
    enum class TimeKind { Birth, Access, Write };
    ImiFileTime QueryTime(TimeKind kind) const;
    void QueryTimes(ImiFileTime (&times)[3]) const;
    void Release();

    std::string m_path;
    std::unique_ptr<CImiFileBytes> m_bytes; // owns the descriptor; stays where it is when the IO moves
    ImiFileIdentity m_identity;
};

// ---- Stream file -------------------------------------------------------------------------

// Writes a new file through its own descriptor. The write mode only ever
// creates: it never truncates or writes into an existing file. A finished
// file is flushed and closed with Commit; Discard removes a file that this IO
// created (after a failed write, say), but only if the path still names it.
//
// A temporary file is locked (flock, exclusive) from its creation until
// Discard or the end of this IO, also after Commit and in a process the
// descriptor is handed to: a file of the temporary pattern whose lock can be
// taken was left behind by a program that no longer runs.
class CImiStreamFileIo : public CImiBaseIo {
public:
    explicit CImiStreamFileIo(const std::string& path = std::string());
    ~CImiStreamFileIo() override;

    // Write bit: creates the file, failing when it exists (0x80070050).
    // Otherwise opens an existing file for reading.
    HRESULT Open(int mode) override;
    // Creates a new file with a unique name folder/prefixXXXXXXsuffix (mode
    // 0600, X a letter or digit), locked as said above, and opens it for
    // writing; GetPath then names it.
    HRESULT OpenTemporary(const std::string& folder, const std::string& prefix,
                          const std::string& suffix = std::string());
    // Closes without flushing; errors are not reported (see Commit).
    void Close() override;
    bool IsOpen() const override { return m_fd >= 0; }

    // Writes all the bytes at the file's position (short writes and
    // interruptions are carried on); 0 or the error in 0x8007xxxx form.
    HRESULT WriteBytes(const void* source, std::uint64_t length);
    HRESULT WriteByte(std::uint8_t value);
    HRESULT WriteUShort(std::uint16_t value, int order);
    HRESULT WriteULong(std::uint32_t value, int order);

    // Permission bits of the file being written (say, the original's).
    HRESULT SetPermissions(unsigned mode);
    // Flushes the data to the disk and closes, every step checked. The handle
    // is closed whatever the answer.
    HRESULT Commit();
    // Closes and removes the file this IO created (then gives up a temporary
    // file's lock); 0 when there is nothing to remove.
    HRESULT Discard();

    const std::string& GetPath() const { return m_path; }
    // The open file's descriptor, for handing the file to another process; -1 when closed.
    int GetDescriptor() const { return m_fd; }

private:
    HRESULT Created(int fd);
    void ReleaseLock();

    std::string m_path;
    int m_fd = -1;
    int m_lockFd = -1; // a temporary file's lock, held until Discard or the end
    int m_mode = 0;
    bool m_created = false;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
};

// ---- Scope guards -------------------------------------------------------------------------

// Puts a memory IO back at the position it had when the guard was made.
class CImiIoStateSaver {
public:
    explicit CImiIoStateSaver(CImiMemIo* io);
    CImiIoStateSaver(const CImiIoStateSaver&) = delete;
    CImiIoStateSaver& operator=(const CImiIoStateSaver&) = delete;
    virtual ~CImiIoStateSaver();

private:
    CImiMemIo* m_io;
    std::uint64_t m_position;
};

// Closes an IO that is still open when the guard goes.
class CImiIoCloser {
public:
    explicit CImiIoCloser(CImiBaseIo* io) : m_io(io) {}
    CImiIoCloser(const CImiIoCloser&) = delete;
    CImiIoCloser& operator=(const CImiIoCloser&) = delete;
    virtual ~CImiIoCloser();

private:
    CImiBaseIo* m_io;
};

} // namespace IMILib
