#include "app/platform/memoryprobe.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

// Never more than the pipe holds without a reader: it is emptied after every
// chunk, and 4096 bytes always fit.
constexpr std::size_t kChunk = 4096;

// Straight to the kernel: the sanitizers' wrappers of write(2) and read(2)
// would check the bytes against their own bookkeeping and report the stack's
// guard zones, which the crash report reads on purpose.
ssize_t RawWrite(int fd, const void* data, std::size_t n)
{
    return ::syscall(SYS_write, fd, data, n);
}

ssize_t RawRead(int fd, void* data, std::size_t n)
{
    return ::syscall(SYS_read, fd, data, n);
}

} // namespace

bool CMemoryProbe::Open()
{
    if (IsOpen())
        return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_read = fds[0];
    m_write = fds[1];
    return true;
}

void CMemoryProbe::Close()
{
    if (m_read >= 0)
        ::close(m_read);
    if (m_write >= 0)
        ::close(m_write);
    m_read = m_write = -1;
}

bool CMemoryProbe::Read(void* dst, std::uint64_t address, std::size_t n) const
{
    if (!IsOpen())
        return false;
    if (n == 0)
        return true;
    if (address == 0 || address + n < address)
        return false;
    char* out = static_cast<char*>(dst);
    while (n > 0) {
        const std::size_t chunk = n < kChunk ? n : kChunk;
        ssize_t written;
        do {
            written =
                RawWrite(m_write, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), chunk);
        } while (written < 0 && errno == EINTR);
        if (written <= 0)
            return false;
        // Take back what went in, also after a partial copy, so that the pipe
        // is empty for the next read.
        std::size_t got = 0;
        while (got < static_cast<std::size_t>(written)) {
            const ssize_t r = RawRead(m_read, out + got, static_cast<std::size_t>(written) - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            got += static_cast<std::size_t>(r);
        }
        if (static_cast<std::size_t>(written) != chunk)
            return false;
        out += chunk;
        address += chunk;
        n -= chunk;
    }
    return true;
}

} // namespace Platform
