#include "app/platform/privatefolder.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr mode_t kPrivateMode = 0700;

// Opens path as a folder without following a link at its last component and
// checks that it is ours; a folder we just made gets exactly mode 0700 (the
// umask may have taken bits away), one found must have it already.
int OpenChecked(const std::string& path, bool madeByUs)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    bool good = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (good && madeByUs)
        good = ::fchmod(fd, kPrivateMode) == 0;
    else if (good)
        good = (st.st_mode & 07777) == kPrivateMode;
    if (!good) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool OpenPrivateFolder(const std::string& base, const std::string& name, PrivateFolder& out)
{
    ClosePrivateFolder(out);
    std::string root = base;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty() || root.front() != '/')
        root = "/tmp";
    const std::string prefix = root == "/" ? root : root + "/";

    const std::string fixed = prefix + name;
    bool made = ::mkdir(fixed.c_str(), kPrivateMode) == 0;
    if (made || errno == EEXIST) {
        const int fd = OpenChecked(fixed, made);
        if (fd >= 0) {
            out.fd = fd;
            out.path = fixed;
            return true;
        }
    }

    // Someone else's folder, a link, or the wrong mode: leave it alone.
    std::string pattern = prefix + name + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr)
        return false;
    const std::string fresh(buf.data());
    const int fd = OpenChecked(fresh, true);
    if (fd < 0)
        return false;
    out.fd = fd;
    out.path = fresh;
    return true;
}

void ClosePrivateFolder(PrivateFolder& folder)
{
    if (folder.fd >= 0)
        ::close(folder.fd);
    folder.fd = -1;
    folder.path.clear();
}

} // namespace Platform
