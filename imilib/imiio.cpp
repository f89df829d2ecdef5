/*
 * Byte access to image data in memory and in files, plus a time counted in 100-nanosecond ticks
 * since 1601. CImiMemIo reads and writes bounds-checked fields of a borrowed buffer at a position,
 * and before it touches a range it asks PrepareRange to make those bytes present. In
 * CImiMemFileIo, PrepareRange loads them from the file. CImiFileBytes owns that file's descriptor
 * and buffer, reads blocks on demand with pread, and refuses further reads once the file's size or
 * write time differs from what was seen at open. CImiStreamFileIo writes new files or locked
 * temporary files; Commit syncs them and Discard removes them only while the name still leads to
 * them. The scope guards restore a position or close an IO when a scope ends.
 */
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
#include <sys/stat.h>
#include <unistd.h>

#include "imilib/imiconvert.h"
#include "imilib/imifilereplace.h"

namespace IMILib {

namespace {

// Win32 error code given to HResultFromWin32 when a stream IO has no open descriptor.
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
// New names tried for a temporary file whose first names a cleaner took.
constexpr int kTemporaryAttempts = 100;

// errno as an HRESULT; an errno of 0, which would read as success, becomes EIO.
HRESULT LastErrno()
{
    return HResultFromErrno(errno != 0 ? errno : EIO);
}

// Negative descriptors are ignored, so callers may pass the -1 of an unset member.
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
    // Refuses a nanosecond part of a whole second or more, and any time before 1601 (seconds below
    // -kUnixEpochSeconds); the answer is then {}.
    if (nanoseconds >= 1'000'000'000u || seconds < -kUnixEpochSeconds)
        return {};
    // Unsigned: seconds + kUnixEpochSeconds could overflow a signed sum.
    const std::uint64_t since1601 =
        static_cast<std::uint64_t>(seconds) + static_cast<std::uint64_t>(kUnixEpochSeconds);
    // This bound keeps since1601 * kTicksPerSecond at or below max - kTicksPerSecond, so adding
    // nanoseconds / 100, which is always below kTicksPerSecond, cannot overflow.
    if (since1601 > (std::numeric_limits<std::uint64_t>::max() - kTicksPerSecond) / kTicksPerSecond)
        return {};
    // A tick is 100 ns: 999'999'999 ns adds 9'999'999 ticks, and the remainder below 100 ns is
    // dropped.
    return {since1601 * kTicksPerSecond + nanoseconds / 100u};
}

bool ImiFileTime::ToUnix(std::int64_t& seconds, std::uint32_t& nanoseconds) const
{
    // FromUnix answers {} for what it cannot represent, and here that value means no time; the
    // outputs are then left untouched.
    if (IsZero())
        return false;
    // The reverse of FromUnix; nanoseconds come back as multiples of 100, so 999'999'999 ns
    // returns as 999'999'900.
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

// Borrows the memory: nothing in this class frees it, and Close only forgets it.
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
    // Open needs a buffer from the constructor or from SetBuffer, and after Close it needs a new
    // one, because Close forgets the buffer.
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
    // The position may equal m_size, just past the last byte, but may not exceed it.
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
        // An origin it does not know moves to the start and succeeds.
        return SetPosition(0);
    }
    // Compared without forming base + offset, which could wrap around.
    if (offset >= 0) {
        const auto forward = static_cast<std::uint64_t>(offset);
        // Example: with size 100 and base 90, offset 10 reaches 100 and passes, while offset 11
        // fails.
        if (base > m_size || forward > m_size - base)
            return IMI_E_IO_OUTOFRANGE;
        return SetPosition(base + forward);
    }
    // 0 - unsigned(offset) gives the distance back, and it is right even for INT64_MIN (2^63).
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
        // From the end, only an empty range fits.
        return length == 0;
    default:
        return false; // an origin we do not know grants nothing
    }
}

HRESULT CImiMemIo::CheckRead(std::uint64_t length) const
{
    if (!CanAccess(length, IMI_SEEK_CURRENT))
        return IMI_E_IO_OUTOFRANGE;
    // A non-empty range is handed to PrepareRange, which for CImiMemFileIo loads the file's bytes
    // into the buffer before they are read.
    return length == 0 ? S_OK : PrepareRange(m_position, length);
}

HRESULT CImiMemIo::CheckWrite(std::uint64_t length) const
{
    // Writing needs an open IO with IMI_IO_WRITE in its mode; bounds and loading are then checked
    // as for a read.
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
    // advance false reads without moving, to peek at a field; order chooses the byte order for
    // ReadU16.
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
    // Length 0 succeeds even with a null destination.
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

// Answers a pointer to length present bytes at the position, or null when the range is out of
// bounds or cannot be loaded; the pointer is good only while this IO keeps its buffer.
std::uint8_t* CImiMemIo::GetPointer(std::uint64_t length, bool advance)
{
    if (!m_data || !CanAccess(length, IMI_SEEK_CURRENT) || Failed(PrepareRange(m_position, length)))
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
    // As offset, IMI_IO_WHOLE means the current position; as length, it means the rest of the
    // buffer. Example: size 100, offset 40 and length IMI_IO_WHOLE give a 60-byte part.
    if (offset == IMI_IO_WHOLE)
        start = m_position;
    else if (offset < 0)
        return IMI_E_IO_OUTOFRANGE;
    else
        start = static_cast<std::uint64_t>(offset);
    // A start at the end is refused too; an explicit length of 0 passes these checks but then
    // fails in Open with IMI_E_NO_BUFFER.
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
    // The part reads this memory directly: its bytes must be there first.
    if (HRESULT hr = PrepareRange(start, count); Failed(hr))
        return hr;

    // other borrows this IO's memory, so it must be closed before this IO drops or replaces its
    // buffer; it takes this IO's mode.
    other.SetBuffer(m_data + start, count);
    // The memory part only: a mapped file IO must not map its own file here.
    return other.CImiMemIo::Open(m_mode);
}

// ---- CImiFileBytes ------------------------------------------------------------------------

CImiFileBytes::CImiFileBytes(int fd, std::uint64_t size, std::int64_t writeSeconds,
                             std::int64_t writeNanoseconds)
    : m_fd(fd), m_size(size), m_writeSeconds(writeSeconds), m_writeNanoseconds(writeNanoseconds)
{}

// Owns the descriptor given to the constructor and closes it here.
CImiFileBytes::~CImiFileBytes()
{
    CloseQuietly(m_fd);
}

bool CImiFileBytes::Allocate()
{
    // A file larger than the address space cannot be held in one buffer.
    if (m_size > std::numeric_limits<std::size_t>::max())
        return false;
    // Not filled: only the pages the file's bytes are read into take memory.
    m_bytes.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m_size)]);
    if (!m_bytes)
        return false;
    // One flag per block, rounded up, so a size of two and a half blocks gives three flags.
    m_loaded.assign(static_cast<std::size_t>((m_size + kBlockSize - 1) / kBlockSize), false);
    return true;
}

// m_changed is sticky: once a difference has been seen, the answer stays false without another
// fstat.
bool CImiFileBytes::IsUnchanged()
{
    if (m_changed)
        return false;
    struct stat st {};
    // Compared with the size and write time taken at open; a failing fstat also counts as a
    // change.
    if (::fstat(m_fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != m_size ||
        st.st_mtim.tv_sec != m_writeSeconds || st.st_mtim.tv_nsec != m_writeNanoseconds)
        m_changed = true;
    return !m_changed;
}

HRESULT CImiFileBytes::LoadSlow(std::uint64_t offset, std::uint64_t length)
{
    // The range must lie within the file, and it is tested without forming offset + length, which
    // could wrap.
    if (offset > m_size || length > m_size - offset)
        return IMI_E_IO_OUTOFRANGE;
    if (length == 0)
        return S_OK;
    if (!m_bytes)
        return HResultFromErrno(ENOMEM);
    const std::size_t first = static_cast<std::size_t>(offset / kBlockSize);
    // length is above 0 here, so offset + length - 1 is the last byte, and first..last are the
    // blocks the range covers.
    const std::size_t last = static_cast<std::size_t>((offset + length - 1) / kBlockSize);
    std::size_t block = first;
    while (block <= last) {
        if (m_loaded[block]) {
            ++block;
            continue;
        }
        // One read for each run of missing blocks.
        std::size_t end = block + 1;
        // Example: if blocks 2 to 5 are asked for and block 3 is loaded, block 2 is read alone,
        // then 4 and 5 in one read.
        while (end <= last && !m_loaded[end])
            ++end;
        // Once a change has been seen, no more bytes are read.
        if (m_changed)
            return IMI_E_FILE_CHANGED;
        const std::uint64_t from = static_cast<std::uint64_t>(block) * kBlockSize;
        // The run stops at m_size, because the last block may be short.
        const std::uint64_t to =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(end) * kBlockSize, m_size);
        std::uint64_t done = from;
        while (done < to) {
            // Each pread asks for at most 1 << 30 bytes; a short read continues where it stopped,
            // and EINTR retries the same call.
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(to - done, 1u << 30));
            const ssize_t n = ::pread(m_fd, m_bytes.get() + done, chunk, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return LastErrno();
            if (n == 0) {
                // The file ends before the size it had: it was cut short.
                m_changed = true;
                return IMI_E_FILE_CHANGED;
            }
            done += static_cast<std::uint64_t>(n);
        }
        // A file changed before or while we read it may have given us a mix of both.
        if (!IsUnchanged())
            return IMI_E_FILE_CHANGED;
        // Flags are set only after the whole run has been read and the file still checks
        // unchanged, so a run that fails with a read error is tried again by a later call.
        for (std::size_t b = block; b < end; ++b)
            m_loaded[b] = true;
        // m_loadedBytes counts the bytes read, with the short last block at its real size.
        m_loadedBytes += to - from;
        block = end;
    }
    // m_prefix grows block by block over the loaded start of the file and stops at the first
    // missing block; the short last block caps it at m_size.
    while (m_prefix < m_size && m_loaded[static_cast<std::size_t>(m_prefix / kBlockSize)])
        m_prefix = std::min<std::uint64_t>(m_prefix + kBlockSize, m_size);
    return S_OK;
}

// ---- CImiMemFileIo ------------------------------------------------------------------------

CImiMemFileIo::CImiMemFileIo(const std::string& path)
{
    SetPath(path);
}

CImiMemFileIo::CImiMemFileIo(CImiMemFileIo&& other) noexcept
{
    *this = std::move(other);
}

// Takes the path, identity and file bytes. If other was open, this IO reopens with other's mode
// and position, on the same heap buffer, which moving m_bytes leaves in place.
CImiMemFileIo& CImiMemFileIo::operator=(CImiMemFileIo&& other) noexcept
{
    if (this == &other)
        return *this;
    // Close drops any file bytes this IO held before.
    Close();
    m_path = std::exchange(other.m_path, std::string());
    m_identity = std::exchange(other.m_identity, ImiFileIdentity());
    const bool open = other.IsOpen();
    const int mode = other.GetMode();
    const std::uint64_t position = other.GetPosition();
    m_bytes = std::move(other.m_bytes);
    // Only other's base state is cleared, because its m_bytes has already moved here.
    other.CImiMemIo::Close();
    if (m_bytes) {
        SetBuffer(m_bytes->GetBuffer(), m_bytes->GetSize());
        if (open && Succeeded(CImiMemIo::Open(mode)))
            SetPosition(position);
    }
    return *this;
}

CImiMemFileIo::~CImiMemFileIo()
{
    CImiMemFileIo::Close();
}

void CImiMemFileIo::SetPath(const std::string& path)
{
    // Empty paths and paths that contain a '/' are kept as given, relative ones too.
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
    // Example: cwd "/home/u" and "a.jpg" give "/home/u/a.jpg"; cwd "/" is trimmed to "" and gives
    // "/a.jpg".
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
    // Drops the file bytes of any earlier opening before the file is read anew.
    Release();

    // Never opened for writing: the bytes are a copy, so nothing is ever
    // written back, whatever the mode. O_NONBLOCK keeps a FIFO from blocking
    // the open; it is refused below.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return LastErrno();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const HRESULT hr = LastErrno();
        CloseQuietly(fd);
        return hr;
    }
    // Only regular files are read: a directory gives EISDIR and any other kind gives EACCES.
    if (!S_ISREG(st.st_mode)) {
        CloseQuietly(fd);
        return HResultFromErrno(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    }
    // The identity is recorded before the empty-file check, so it stays set even when that check
    // refuses the file.
    m_identity = ImiGetFileIdentity(st);
    // An empty file has nothing for the memory IO.
    if (st.st_size <= 0) {
        CloseQuietly(fd);
        return IMI_E_NO_BUFFER;
    }
    // The bytes are read as they are asked for, into memory of our own: a
    // mapping of the file would end the program with SIGBUS once another
    // program cut the file short, and reading all of a big photo costs more
    // than Exiv2's parse of the few blocks it needs.
    auto bytes = std::make_unique<CImiFileBytes>(fd, static_cast<std::uint64_t>(st.st_size),
                                                 st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    // On failure, bytes, which owns fd, closes it as it goes. A size beyond size_t gives EFBIG;
    // otherwise the allocation failed and the answer is ENOMEM.
    if (!bytes->Allocate())
        return HResultFromErrno(
            static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::size_t>::max() ? EFBIG
                                                                                             : ENOMEM);
    m_bytes = std::move(bytes);
    SetBuffer(m_bytes->GetBuffer(), m_bytes->GetSize());
    const HRESULT hr = CImiMemIo::Open(mode);
    // If the base Open fails, the bytes are released, so nothing is left half open.
    if (Failed(hr))
        Release();
    return hr;
}

void CImiMemFileIo::Release()
{
    m_bytes.reset();
}

void CImiMemFileIo::Close()
{
    Release();
    CImiMemIo::Close();
}

// Hands the file bytes, with their descriptor, to the caller, who keeps them alive past this
// close; this IO then holds nothing.
void CImiMemFileIo::Close(std::unique_ptr<CImiFileBytes>& bytes)
{
    bytes = std::move(m_bytes);
    CImiMemIo::Close();
}

HRESULT CImiMemFileIo::PrepareRange(std::uint64_t offset, std::uint64_t length) const
{
    // Without file bytes the buffer is plain memory and needs no loading.
    return m_bytes ? m_bytes->Load(offset, length) : S_OK;
}

std::uint8_t* CImiMemFileIo::GetData() const
{
    // All of the file is loaded before the whole buffer is handed out; the answer is null if that
    // fails or nothing is open.
    return m_bytes && Succeeded(m_bytes->LoadAll()) ? CImiMemIo::GetData() : nullptr;
}

HRESULT CImiMemFileIo::LoadAll() const
{
    return m_bytes ? m_bytes->LoadAll() : IMI_E_NO_BUFFER;
}

bool CImiMemFileIo::IsUnchanged() const
{
    // False while no file bytes are held.
    return m_bytes && m_bytes->IsUnchanged();
}

ImiFileTime CImiMemFileIo::QueryTime(TimeKind kind) const
{
    ImiFileTime times[3];
    QueryTimes(times);
    // Each TimeKind serves as an index into the three-slot array, so its values must stay below 3.
    return times[static_cast<int>(kind)];
}

void CImiMemFileIo::GetFileTimes(ImiFileTime& creation, ImiFileTime& lastAccess, ImiFileTime& lastWrite) const
{
    ImiFileTime times[3];
    QueryTimes(times);
    creation = times[static_cast<int>(TimeKind::Birth)];
    lastAccess = times[static_cast<int>(TimeKind::Access)];
    lastWrite = times[static_cast<int>(TimeKind::Write)];
}

void CImiMemFileIo::QueryTimes(ImiFileTime (&times)[3]) const
{
    // Needs the open descriptor; without one, all three times stay as default-constructed.
    const int fd = m_bytes ? m_bytes->GetDescriptor() : -1;
    if (fd < 0)
        return;
    struct statx stx {};
    const unsigned mask = STATX_BTIME | STATX_ATIME | STATX_MTIME;
    // statx with an empty path and AT_EMPTY_PATH queries the descriptor itself. A time the
    // filesystem does not report (its bit is missing from stx_mask) becomes {}, and so does one
    // that FromUnix cannot represent.
    if (::statx(fd, "", AT_EMPTY_PATH, mask, &stx) == 0) {
        auto time = [&](unsigned bit, const struct statx_timestamp& t) {
            return (stx.stx_mask & bit) ? ImiFileTime::FromUnix(t.tv_sec, t.tv_nsec) : ImiFileTime{};
        };
        times[static_cast<int>(TimeKind::Birth)] = time(STATX_BTIME, stx.stx_btime);
        times[static_cast<int>(TimeKind::Access)] = time(STATX_ATIME, stx.stx_atime);
        times[static_cast<int>(TimeKind::Write)] = time(STATX_MTIME, stx.stx_mtime);
        return;
    }
    // Any statx error other than ENOSYS leaves every time as constructed.
    if (errno != ENOSYS)
        return;
    // Kernels or sandboxes without statx: no birth time there.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    times[static_cast<int>(TimeKind::Access)] =
        ImiFileTime::FromUnix(st.st_atim.tv_sec, static_cast<std::uint32_t>(st.st_atim.tv_nsec));
    times[static_cast<int>(TimeKind::Write)] =
        ImiFileTime::FromUnix(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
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
    // Both zero count as no recorded identity, and then nothing is compared.
    if (m_identity.device == 0 && m_identity.inode == 0)
        return false;
    struct stat st {};
    // stat follows links, so a link to the opened file counts as the same file; a path that cannot
    // be stat'ed never matches.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return static_cast<std::uint64_t>(st.st_dev) == m_identity.device &&
           static_cast<std::uint64_t>(st.st_ino) == m_identity.inode;
}

// ---- CImiStreamFileIo -----------------------------------------------------------------------

CImiStreamFileIo::CImiStreamFileIo(const std::string& path) : m_path(path) {}

CImiStreamFileIo::~CImiStreamFileIo()
{
    // The lock descriptor of a temporary file is held until here, after the data descriptor is
    // closed.
    CImiStreamFileIo::Close();
    ReleaseLock();
}

void CImiStreamFileIo::ReleaseLock()
{
    CloseQuietly(std::exchange(m_lockFd, -1));
}

// Takes a descriptor this object has just created and records its device and inode, which Discard
// compares before it removes the path.
HRESULT CImiStreamFileIo::Created(int fd)
{
    struct stat st {};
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
        // An existing path fails here with EEXIST, and the mode 0666 is narrowed by the process
        // umask.
        if (fd < 0)
            return LastErrno();
        m_mode = mode;
        return Created(fd);
    }
    // Read mode opens an existing regular file; Discard never removes such a file, because
    // m_created stays false.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return LastErrno();
    struct stat st {};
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
    // Example: folder "/tmp", prefix "img" and suffix ".jpg" give "/tmp/imgXXXXXX.jpg", and
    // mkostemps replaces its six X's.
    name += prefix + "XXXXXX" + suffix;
    if (suffix.size() > static_cast<std::size_t>(INT_MAX))
        return E_INVALIDARG;
    ReleaseLock(); // of a file made before
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        // A fresh copy for each attempt, because mkostemps overwrites the X's in place.
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        // A failure to create the file ends all attempts at once.
        if (fd < 0)
            return LastErrno();
        // A cleaner of left-over files may have found the new name before our
        // lock: it then holds the lock or has removed the name, and we take
        // another name. Where files cannot be locked, no cleaner can lock
        // them either.
        int locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR)
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        // EWOULDBLOCK means another descriptor holds the lock, so the file is left to that holder
        // and a new name is tried; any other flock error goes on without a lock.
        if (locked != 0) {
            if (errno == EWOULDBLOCK) {
                CloseQuietly(fd);
                continue;
            }
        } else {
            struct stat opened {};
            struct stat named {};
            // Even when locked, the name may already lead elsewhere if the file was removed or
            // replaced before the lock, so the file is used only while its name still leads to it.
            if (::fstat(fd, &opened) != 0 || ::lstat(buffer.data(), &named) != 0 ||
                opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
                CloseQuietly(fd);
                continue;
            }
            // The lock lives as long as one descriptor of this open file does.
            m_lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            // The duplicate shares the lock, so closing m_fd in Close or Commit keeps the file
            // locked until ReleaseLock.
            if (m_lockFd < 0) {
                const HRESULT hr = LastErrno();
                ::unlink(buffer.data());
                CloseQuietly(fd);
                return hr;
            }
        }
        m_path = buffer.data();
        m_mode = IMI_IO_WRITE;
        // On failure, Created closes and unlinks the file, and the lock goes too.
        const HRESULT hr = Created(fd);
        if (Failed(hr))
            ReleaseLock();
        return hr;
    }
    // Reached after kTemporaryAttempts names were each taken by another lock holder or lost their
    // file.
    return HResultFromErrno(EEXIST);
}

void CImiStreamFileIo::Close()
{
    // Closes only the data descriptor, with no sync; a temporary file stays on disk and stays
    // locked.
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
    // A nonzero answer from WriteAll is an errno value.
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
    // Only the permission, setuid, setgid and sticky bits of mode are applied.
    if (::fchmod(m_fd, static_cast<mode_t>(mode & 07777u)) != 0)
        return LastErrno();
    return S_OK;
}

HRESULT CImiStreamFileIo::Commit()
{
    if (m_fd < 0)
        return HResultFromWin32(ERROR_INVALID_HANDLE);
    HRESULT hr = S_OK;
    // Only a file opened for writing is synced, and fdatasync is retried on EINTR.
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
    // A close error is reported only when the sync succeeded, so the first failure wins; m_fd is
    // -1 either way, and the lock stays held.
    return hr;
}

HRESULT CImiStreamFileIo::Discard()
{
    // Works after Close or Commit too, since only the path and the identity recorded by Created
    // are needed.
    Close();
    // The lock goes after the name: nobody else ever removes our file.
    struct LockRelease {
        CImiStreamFileIo* io;
        ~LockRelease() { io->ReleaseLock(); }
    } release{this};
    // Files this object did not create are never removed; clearing m_created makes a second
    // Discard answer S_OK at once.
    if (!m_created)
        return S_OK;
    m_created = false;
    struct stat st {};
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
    // A guard made with a null IO does nothing; the answer of SetPosition is not checked.
    if (m_io)
        m_io->SetPosition(m_position);
}

CImiIoCloser::~CImiIoCloser()
{
    // Only an IO that is still open is closed.
    if (m_io && m_io->IsOpen())
        m_io->Close();
}

} // namespace IMILib
