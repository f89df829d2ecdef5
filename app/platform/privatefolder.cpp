#include "app/platform/privatefolder.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/platform/safeformat.h"

namespace Platform {

namespace {

constexpr mode_t kPrivateMode = 0700;

// Opens name in baseFd as a folder without following a link and checks that
// it is ours; a folder we just made gets exactly mode 0700 (the umask may have
// taken bits away), one found must have it already.
int OpenChecked(int baseFd, const char* name, bool madeByUs)
{
    int fd;
    do {
        fd = ::openat(baseFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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

// Six characters for a fresh name, different on every call: mkdtemp's own
// are not promised to a signal handler.
void FreshSuffix(char* out, std::uint64_t seed)
{
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 6; ++i) {
        out[i] = kDigits[seed % 62];
        seed /= 62;
    }
    out[6] = '\0';
}

} // namespace

int OpenPrivateFolderAt(int baseFd, const char* name, char* madeName, std::size_t cap)
{
    const std::size_t length = SafeStrLen(name, cap);
    if (baseFd < 0 || length == 0 || length + 8 > cap)
        return -1;
    SafeStrCopy(madeName, cap, name);
    const bool made = ::mkdirat(baseFd, name, kPrivateMode) == 0;
    if (made || errno == EEXIST) {
        const int fd = OpenChecked(baseFd, name, made);
        if (fd >= 0)
            return fd;
    }

    // Someone else's folder, a link, or the wrong mode: leave it alone.
    struct timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                         (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                         (static_cast<std::uint64_t>(::getpid()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        char suffix[8];
        FreshSuffix(suffix, seed >> 16);
        SafeFormat(madeName, cap, "%s-%s", name, suffix);
        if (::mkdirat(baseFd, madeName, kPrivateMode) == 0)
            return OpenChecked(baseFd, madeName, true);
        if (errno != EEXIST)
            break;
    }
    madeName[0] = '\0';
    return -1;
}

std::string PrivateFolderBase(const std::string& base)
{
    std::string root = base;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty() || root.front() != '/')
        root = "/tmp";
    return root;
}

bool OpenPrivateFolder(const std::string& base, const std::string& name, PrivateFolder& out)
{
    ClosePrivateFolder(out);
    const std::string root = PrivateFolderBase(base);
    const int baseFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return false;
    std::vector<char> made(name.size() + 8);
    const int fd = OpenPrivateFolderAt(baseFd, name.c_str(), made.data(), made.size());
    ::close(baseFd);
    if (fd < 0)
        return false;
    out.fd = fd;
    out.path = (root == "/" ? root : root + "/") + made.data();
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
