// A file descriptor that is closed when it goes out of scope.
#pragma once

#include <unistd.h>

namespace IMILib {

class CImiFd {
public:
    explicit CImiFd(int fd = -1) : m_fd(fd) {}
    ~CImiFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CImiFd(const CImiFd&) = delete;
    CImiFd& operator=(const CImiFd&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor over to the caller, who closes it.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes and answers close's result; the descriptor is gone either way.
    int Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};

} // namespace IMILib
