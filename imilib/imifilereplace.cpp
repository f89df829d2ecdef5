#include "imilib/imifilereplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imilib/imifd.h"

namespace IMILib {

namespace {

int CreateTempBeside(const std::string& folder, const std::string& name, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    // Keep the temporary name within NAME_MAX however long the target's is.
    const std::string stem = name.substr(0, 96);
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%x.%x%lx.tmp", static_cast<unsigned>(::getpid()),
                      counter.fetch_add(1), static_cast<unsigned long>(ts.tv_nsec));
        tempPath = folder + "/." + stem + suffix;
        // 0666 lets the umask decide, as for any new file of the user's.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::string ImiResolveReplaceTarget(const std::string& path)
{
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return path;
}

int ImiReplaceFileContents(const std::string& path, std::string_view bytes, bool* folderFlushed)
{
    if (folderFlushed)
        *folderFlushed = false;
    if (path.empty())
        return ENOENT;
    const std::string target = ImiResolveReplaceTarget(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos
                                   ? std::string(".")
                                   : (slash == 0 ? std::string("/") : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return EISDIR;

    struct stat st {};
    bool keepMode = false;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        keepMode = S_ISREG(st.st_mode);
    }

    std::string tempPath;
    CImiFd fd(CreateTempBeside(folder, name, tempPath));
    if (fd.Get() < 0)
        return errno;

    int err = 0;
    if (keepMode)
        (void)::fchmod(fd.Get(), st.st_mode & 07777); // a file system without modes keeps its own
    for (std::size_t done = 0; done < bytes.size() && !err;) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
        } else if (n == 0) {
            err = EIO;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (!err && ::fsync(fd.Get()) != 0)
        err = errno;
    if (fd.Close() != 0 && !err && errno != EINTR)
        err = errno;
    if (!err && ::rename(tempPath.c_str(), target.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(tempPath.c_str());
        return err;
    }

    // The rename itself is durable only once the folder is flushed.
    CImiFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool flushed = dir.Get() >= 0 && ::fsync(dir.Get()) == 0;
    if (folderFlushed)
        *folderFlushed = flushed;
    return 0;
}

} // namespace IMILib
