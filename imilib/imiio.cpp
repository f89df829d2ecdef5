#include "imilib/imiio.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imilib/imiconvert.h"
#include "imilib/imifilereplace.h"

namespace IMILib
{

namespace
{

constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
// New names tried for a temporary file whose first names a cleaner took.
constexpr int kTemporaryAttempts = 100;

HRESULT LastErrno()
{
    return HResultFromErrno(errno != 0 ? errno : EIO);
}

void CloseQuietly(int fd)
{
    // Linux releases the descriptor even when close reports EINTR: never retry.
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// ---- ImiFileTime ---------------------------------------------------------------------

ImiFileTime ImiFileTime::FromUnix(std::int64_t seconds, std::uint32_t nanoseconds)
{
    if (nanoseconds >= 1'000'000'000u || seconds < -kUnixEpochSeconds)
        return {};
    // Unsigned: seconds + kUnixEpochSeconds could overflow a signed sum.
    const std::uint64_t since1601 =
        static_cast<std::uint64_t>(seconds) + static_cast<std::uint64_t>(kUnixEpochSeconds);
    if (since1601 > (std::numeric_limits<std::uint64_t>::max() - kTicksPerSecond) / kTicksPerSecond)
        return {};
    return {since1601 * kTicksPerSecond + nanoseconds / 100u};
}

bool ImiFileTime::ToUnix(std::int64_t& seconds, std::uint32_t& nanoseconds) const
{
    if (IsZero())
        return false;
    seconds = static_cast<std::int64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds;
    nanoseconds = static_cast<std::uint32_t>(ticks % kTicksPerSecond) * 100u;
    return true;
}

// ---- CImiMemIo ---------------------------------------------------------------------------

CImiMemIo::CImiMemIo(void* data, std::uint64_t size)
{
    SetBuffer(data, size);
}

CImiMemIo::~CImiMemIo()
{
    if (m_open)
        CImiMemIo::Close();
}

void CImiMemIo::SetBuffer(void* data, std::uint64_t size)
{
    // A size without memory behind it would let the checks pass over nothing.
    m_data = static_cast<std::uint8_t*>(data);
    m_size = data ? size : 0;
    m_position = 0;
}

HRESULT CImiMemIo::Open(int mode)
{
    if (m_open)
        return IMI_E_ALREADY_OPEN;
    if (!m_data || m_size == 0)
        return IMI_E_NO_BUFFER;
    m_mode = mode;
    m_position = 0;
    m_open = true;
    return S_OK;
}

void CImiMemIo::Close()
{
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    m_open = false;
}

HRESULT CImiMemIo::SetPosition(std::uint64_t offset)
{
    if (offset > m_size)
        return IMI_E_IO_OUTOFRANGE;
    m_position = offset;
    return S_OK;
}

HRESULT CImiMemIo::Seek(std::int64_t offset, int origin)
{
    std::uint64_t base;
    switch (origin) {
    case IMI_SEEK_BEGIN:
        base = 0;
        break;
    case IMI_SEEK_CURRENT:
        base = m_position;
        break;
    case IMI_SEEK_END:
        base = m_size;
        break;
    default:
        return SetPosition(0);
    }
    // Compared without forming base + offset, which could wrap around.
    if (offset >= 0) {
        const auto forward = static_cast<std::uint64_t>(offset);
        if (base > m_size || forward > m_size - base)
            return IMI_E_IO_OUTOFRANGE;
        return SetPosition(base + forward);
    }
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(offset);
    if (back > base)
        return IMI_E_IO_OUTOFRANGE;
    return SetPosition(base - back);
}

bool CImiMemIo::CanAccess(std::uint64_t length, int origin) const
{
    // Written as "length <= room" so that no sum can wrap around.
    switch (origin) {
    case IMI_SEEK_BEGIN:
        return length <= m_size;
    case IMI_SEEK_CURRENT:
        return m_position <= m_size && length <= m_size - m_position;
    case IMI_SEEK_END:
        return length == 0;
    default:
        return false; // an origin we do not know grants nothing
    }
}

HRESULT CImiMemIo::CheckRead(std::uint64_t length) const
{
    return CanAccess(length, IMI_SEEK_CURRENT) ? S_OK : IMI_E_IO_OUTOFRANGE;
}

HRESULT CImiMemIo::CheckWrite(std::uint64_t length) const
{
    if (!m_open || !(m_mode & IMI_IO_WRITE))
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    return CheckRead(length);
}

HRESULT CImiMemIo::ReadByte(std::uint8_t& value, bool advance)
{
    return ReadBytes(&value, 1, advance);
}

HRESULT CImiMemIo::ReadUShort(std::uint16_t& value, int order, bool advance)
{
    if (HRESULT hr = CheckRead(2); Failed(hr))
        return hr;
    value = ReadU16(m_data + m_position, order);
    if (advance)
        m_position += 2;
    return S_OK;
}

HRESULT CImiMemIo::ReadULong(std::uint32_t& value, int order, bool advance)
{
    if (HRESULT hr = CheckRead(4); Failed(hr))
        return hr;
    value = ReadU32(m_data + m_position, order);
    if (advance)
        m_position += 4;
    return S_OK;
}

HRESULT CImiMemIo::ReadBytes(void* destination, std::uint64_t length, bool advance)
{
    if (HRESULT hr = CheckRead(length); Failed(hr))
        return hr;
    if (length == 0)
        return S_OK;
    if (!destination)
        return E_POINTER;
    std::memcpy(destination, m_data + m_position, static_cast<std::size_t>(length));
    if (advance)
        m_position += length;
    return S_OK;
}

HRESULT CImiMemIo::WriteByte(std::uint8_t value, bool advance)
{
    return WriteBytes(&value, 1, advance);
}

HRESULT CImiMemIo::WriteUShort(std::uint16_t value, int order, bool advance)
{
    if (HRESULT hr = CheckWrite(2); Failed(hr))
        return hr;
    WriteU16(m_data + m_position, value, order);
    if (advance)
        m_position += 2;
    return S_OK;
}

HRESULT CImiMemIo::WriteULong(std::uint32_t value, int order, bool advance)
{
    if (HRESULT hr = CheckWrite(4); Failed(hr))
        return hr;
    WriteU32(m_data + m_position, value, order);
    if (advance)
        m_position += 4;
    return S_OK;
}

HRESULT CImiMemIo::WriteBytes(const void* source, std::uint64_t length, bool advance)
{
    if (HRESULT hr = CheckWrite(length); Failed(hr))
        return hr;
    if (length == 0)
        return S_OK;
    if (!source)
        return E_POINTER;
    // memmove: the source may be a part of this same buffer.
    std::memmove(m_data + m_position, source, static_cast<std::size_t>(length));
    if (advance)
        m_position += length;
    return S_OK;
}

std::uint8_t* CImiMemIo::GetPointer(std::uint64_t length, bool advance)
{
    if (!m_data || !CanAccess(length, IMI_SEEK_CURRENT))
        return nullptr;
    std::uint8_t* p = m_data + m_position;
    if (advance)
        m_position += length;
    return p;
}

HRESULT CImiMemIo::OpenSubIo(CImiMemIo& other, std::int64_t offset, std::int64_t length) const
{
    if (&other == this)
        return E_INVALIDARG;
    // Giving an open IO another buffer would pull the memory from under its reader.
    if (other.IsOpen())
        return IMI_E_ALREADY_OPEN;

    std::uint64_t start;
    if (offset == IMI_IO_WHOLE)
        start = m_position;
    else if (offset < 0)
        return IMI_E_IO_OUTOFRANGE;
    else
        start = static_cast<std::uint64_t>(offset);
    if (start >= m_size)
        return IMI_E_IO_OUTOFRANGE;

    std::uint64_t count;
    if (length == IMI_IO_WHOLE)
        count = m_size - start;
    else if (length < 0)
        return IMI_E_IO_OUTOFRANGE;
    else
        count = static_cast<std::uint64_t>(length);
    if (count > m_size - start)
        return IMI_E_IO_OUTOFRANGE;

    other.SetBuffer(m_data + start, count);
    // The memory part only: a mapped file IO must not map its own file here.
    return other.CImiMemIo::Open(m_mode);
}

// ---- CImiMemFileIo ------------------------------------------------------------------------

CImiMemFileIo::CImiMemFileIo(const std::string& path)
{
    SetPath(path);
}

CImiMemFileIo::~CImiMemFileIo()
{
    CImiMemFileIo::Close();
}

void CImiMemFileIo::SetPath(const std::string& path)
{
    if (path.empty() || path.find('/') != std::string::npos) {
        m_path = path;
        return;
    }
    // A bare file name: make it absolute, so that the path stays right when the
    // current directory changes later.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) {
        m_path = path;
        return;
    }
    std::string folder = cwd.get();
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    m_path = folder + "/" + path;
}

std::string CImiMemFileIo::GetFolder() const
{
    return GetPathFolder(m_path);
}

std::string CImiMemFileIo::GetFileName() const
{
    return GetPathFileName(m_path);
}

std::string CImiMemFileIo::GetExtension() const
{
    return GetPathExtension(m_path);
}

HRESULT CImiMemFileIo::Open(int mode)
{
    if (IsOpen())
        return IMI_E_ALREADY_OPEN;
    Release();

    // Never opened for writing: the mapping is private, so nothing is ever
    // written back, whatever the mode. O_NONBLOCK keeps a FIFO from blocking
    // the open; it is refused below.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return LastErrno();
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        const HRESULT hr = LastErrno();
        CloseQuietly(fd);
        return hr;
    }
    if (!S_ISREG(st.st_mode)) {
        CloseQuietly(fd);
        return HResultFromErrno(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    }
    m_device = static_cast<std::uint64_t>(st.st_dev);
    m_inode = static_cast<std::uint64_t>(st.st_ino);
    // mmap cannot map 0 bytes: an empty file has nothing for the memory IO.
    if (st.st_size <= 0) {
        CloseQuietly(fd);
        return IMI_E_NO_BUFFER;
    }
    if (static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::size_t>::max()) {
        CloseQuietly(fd);
        return HResultFromErrno(EFBIG);
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // Private and writable: Exiv2 writes TIFF-based files in place into the
    // buffer it is given; a read-only view would fault, a shared one would
    // change the file. Files up to kReadWholeLimit are read into memory of our
    // own: unmapping costs far more than reading a small file (every unmap
    // interrupts each processor the program's threads ran on). Bigger files
    // (camera raws) are mapped, so that only the pages Exiv2 touches are read.
    if (size <= kReadWholeLimit) {
        std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size]);
        if (!bytes) {
            CloseQuietly(fd);
            return HResultFromErrno(ENOMEM);
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd, bytes.get() + done, size - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A file cut short while we read it is as unreadable as one we cannot read.
                const HRESULT hr = n < 0 ? LastErrno() : HResultFromErrno(EIO);
                CloseQuietly(fd);
                return hr;
            }
            done += static_cast<std::size_t>(n);
        }
        m_fd = fd;
        m_copy = std::move(bytes);
        SetBuffer(m_copy.get(), size);
        const HRESULT hr = CImiMemIo::Open(mode);
        if (Failed(hr))
            Release();
        return hr;
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        const HRESULT hr = LastErrno();
        CloseQuietly(fd);
        return hr;
    }
    ::madvise(view, size, MADV_RANDOM); // only a hint: Exiv2 jumps around the file
    m_fd = fd;
    m_view = view;
    m_viewSize = size;
    SetBuffer(view, size);
    const HRESULT hr = CImiMemIo::Open(mode);
    if (Failed(hr))
        Release();
    return hr;
}

void CImiMemFileIo::Release()
{
    if (m_view) {
        ::munmap(m_view, m_viewSize);
        m_view = nullptr;
        m_viewSize = 0;
    }
    m_copy.reset();
    CloseQuietly(std::exchange(m_fd, -1));
}

void CImiMemFileIo::Close()
{
    Release();
    CImiMemIo::Close();
}

ImiFileTime CImiMemFileIo::QueryTime(TimeKind kind) const
{
    if (m_fd < 0)
        return {};
    struct statx stx {
    };
    const unsigned mask = STATX_BTIME | STATX_ATIME | STATX_MTIME;
    if (::statx(m_fd, "", AT_EMPTY_PATH, mask, &stx) == 0) {
        const struct statx_timestamp* t = nullptr;
        switch (kind) {
        case TimeKind::Birth:
            t = (stx.stx_mask & STATX_BTIME) ? &stx.stx_btime : nullptr;
            break;
        case TimeKind::Access:
            t = (stx.stx_mask & STATX_ATIME) ? &stx.stx_atime : nullptr;
            break;
        case TimeKind::Write:
            t = (stx.stx_mask & STATX_MTIME) ? &stx.stx_mtime : nullptr;
            break;
        }
        return t ? ImiFileTime::FromUnix(t->tv_sec, t->tv_nsec) : ImiFileTime{};
    }
    if (errno != ENOSYS)
        return {};
    // Kernels or sandboxes without statx: no birth time there.
    struct stat st {
    };
    if (kind == TimeKind::Birth || ::fstat(m_fd, &st) != 0)
        return {};
    const struct timespec& ts = kind == TimeKind::Access ? st.st_atim : st.st_mtim;
    return ImiFileTime::FromUnix(ts.tv_sec, static_cast<std::uint32_t>(ts.tv_nsec));
}

ImiFileTime CImiMemFileIo::GetCreationTime() const
{
    return QueryTime(TimeKind::Birth);
}

ImiFileTime CImiMemFileIo::GetLastAccessTime() const
{
    return QueryTime(TimeKind::Access);
}

ImiFileTime CImiMemFileIo::GetLastWriteTime() const
{
    return QueryTime(TimeKind::Write);
}

bool CImiMemFileIo::IsSameFile(const std::string& path) const
{
    if (m_device == 0 && m_inode == 0)
        return false;
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return static_cast<std::uint64_t>(st.st_dev) == m_device &&
           static_cast<std::uint64_t>(st.st_ino) == m_inode;
}

// ---- CImiStreamFileIo -----------------------------------------------------------------------

CImiStreamFileIo::CImiStreamFileIo(const std::string& path) : m_path(path) {}

CImiStreamFileIo::~CImiStreamFileIo()
{
    CImiStreamFileIo::Close();
    ReleaseLock();
}

void CImiStreamFileIo::ReleaseLock()
{
    CloseQuietly(std::exchange(m_lockFd, -1));
}

HRESULT CImiStreamFileIo::Created(int fd)
{
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        const HRESULT hr = LastErrno();
        CloseQuietly(fd);
        ::unlink(m_path.c_str()); // made by us a moment ago
        return hr;
    }
    m_fd = fd;
    m_created = true;
    m_device = static_cast<std::uint64_t>(st.st_dev);
    m_inode = static_cast<std::uint64_t>(st.st_ino);
    return S_OK;
}

HRESULT CImiStreamFileIo::Open(int mode)
{
    if (IsOpen())
        return IMI_E_ALREADY_OPEN;
    if (mode & IMI_IO_WRITE) {
        // O_EXCL: an existing file, above all an image that is open or mapped,
        // is never truncated or written into.
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            return LastErrno();
        m_mode = mode;
        return Created(fd);
    }
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return LastErrno();
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const HRESULT hr = S_ISDIR(st.st_mode) ? HResultFromErrno(EISDIR) : HResultFromErrno(EACCES);
        CloseQuietly(fd);
        return hr;
    }
    m_fd = fd;
    m_mode = mode;
    m_created = false;
    return S_OK;
}

HRESULT CImiStreamFileIo::OpenTemporary(const std::string& folder, const std::string& prefix,
                                        const std::string& suffix)
{
    if (IsOpen())
        return IMI_E_ALREADY_OPEN;
    std::string name = folder;
    if (!name.empty() && name.back() != '/')
        name += '/';
    name += prefix + "XXXXXX" + suffix;
    if (suffix.size() > static_cast<std::size_t>(INT_MAX))
        return E_INVALIDARG;
    ReleaseLock(); // of a file made before
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd < 0)
            return LastErrno();
        // A cleaner of left-over files may have found the new name before our
        // lock: it then holds the lock or has removed the name, and we take
        // another name. Where files cannot be locked, no cleaner can lock
        // them either.
        int locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR)
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        if (locked != 0) {
            if (errno == EWOULDBLOCK) {
                CloseQuietly(fd);
                continue;
            }
        } else {
            struct stat opened {};
            struct stat named {};
            if (::fstat(fd, &opened) != 0 || ::lstat(buffer.data(), &named) != 0 ||
                opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
                CloseQuietly(fd);
                continue;
            }
            // The lock lives as long as one descriptor of this open file does.
            m_lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (m_lockFd < 0) {
                const HRESULT hr = LastErrno();
                ::unlink(buffer.data());
                CloseQuietly(fd);
                return hr;
            }
        }
        m_path = buffer.data();
        m_mode = IMI_IO_WRITE;
        const HRESULT hr = Created(fd);
        if (Failed(hr))
            ReleaseLock();
        return hr;
    }
    return HResultFromErrno(EEXIST);
}

void CImiStreamFileIo::Close()
{
    CloseQuietly(std::exchange(m_fd, -1));
}

HRESULT CImiStreamFileIo::WriteBytes(const void* source, std::uint64_t length)
{
    if (m_fd < 0)
        return HResultFromWin32(ERROR_INVALID_HANDLE);
    if (!(m_mode & IMI_IO_WRITE))
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    if (length == 0)
        return S_OK;
    if (!source)
        return E_POINTER;
    if (length > std::numeric_limits<std::size_t>::max())
        return E_INVALIDARG;
    if (const int err = WriteAll(m_fd, source, static_cast<std::size_t>(length)))
        return HResultFromErrno(err);
    return S_OK;
}

HRESULT CImiStreamFileIo::WriteByte(std::uint8_t value)
{
    return WriteBytes(&value, 1);
}

HRESULT CImiStreamFileIo::WriteUShort(std::uint16_t value, int order)
{
    std::uint8_t bytes[2];
    WriteU16(bytes, value, order);
    return WriteBytes(bytes, sizeof bytes);
}

HRESULT CImiStreamFileIo::WriteULong(std::uint32_t value, int order)
{
    std::uint8_t bytes[4];
    WriteU32(bytes, value, order);
    return WriteBytes(bytes, sizeof bytes);
}

HRESULT CImiStreamFileIo::SetPermissions(unsigned mode)
{
    if (m_fd < 0)
        return HResultFromWin32(ERROR_INVALID_HANDLE);
    if (::fchmod(m_fd, static_cast<mode_t>(mode & 07777u)) != 0)
        return LastErrno();
    return S_OK;
}

HRESULT CImiStreamFileIo::Commit()
{
    if (m_fd < 0)
        return HResultFromWin32(ERROR_INVALID_HANDLE);
    HRESULT hr = S_OK;
    if (m_mode & IMI_IO_WRITE) {
        while (::fdatasync(m_fd) != 0) {
            if (errno != EINTR) {
                hr = LastErrno();
                break;
            }
        }
    }
    // A delayed write error may only show at close; EINTR there leaves the
    // descriptor closed and the data already flushed above.
    if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR && Succeeded(hr))
        hr = LastErrno();
    return hr;
}

HRESULT CImiStreamFileIo::Discard()
{
    Close();
    // The lock goes after the name: nobody else ever removes our file.
    struct LockRelease {
        CImiStreamFileIo* io;
        ~LockRelease() { io->ReleaseLock(); }
    } release{this};
    if (!m_created)
        return S_OK;
    m_created = false;
    struct stat st {
    };
    if (::lstat(m_path.c_str(), &st) != 0)
        return errno == ENOENT ? S_OK : LastErrno();
    // The path may name another file by now (ours renamed away, a new one made
    // there): only ever remove our own.
    if (static_cast<std::uint64_t>(st.st_dev) != m_device || static_cast<std::uint64_t>(st.st_ino) != m_inode)
        return S_OK;
    if (::unlink(m_path.c_str()) != 0 && errno != ENOENT)
        return LastErrno();
    return S_OK;
}

// ---- Scope guards -------------------------------------------------------------------------------

CImiIoStateSaver::CImiIoStateSaver(CImiMemIo* io) : m_io(io), m_position(io ? io->GetPosition() : 0) {}

CImiIoStateSaver::~CImiIoStateSaver()
{
    if (m_io)
        m_io->SetPosition(m_position);
}

CImiIoCloser::~CImiIoCloser()
{
    if (m_io && m_io->IsOpen())
        m_io->Close();
}

} // namespace IMILib
