// Reads memory of our own process that may not be readable, without faulting.
//
// The bytes pass through a pipe made in advance: the kernel copies them with
// write(2), which answers EFAULT for an address that cannot be read instead of
// raising a signal. Safe inside a signal handler; not thread-safe (the crash
// report reads from one thread only).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

class CMemoryProbe {
public:
    CMemoryProbe() = default;
    ~CMemoryProbe() { Close(); }
    CMemoryProbe(const CMemoryProbe&) = delete;
    CMemoryProbe& operator=(const CMemoryProbe&) = delete;

    // Makes the pipe (not async-signal-safe: call it at start-up).
    bool Open();
    void Close();
    bool IsOpen() const { return m_read >= 0; }

    // Copies n bytes from address to dst; false when any byte cannot be read
    // (dst then holds an unspecified part of them).
    bool Read(void* dst, std::uint64_t address, std::size_t n) const;

private:
    int m_read = -1;
    int m_write = -1;
};

} // namespace Platform
