// Small helpers of the tests that write and read files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace testutil {

inline bool WriteBytes(const std::string& path, std::string_view bytes)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

inline std::string ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::string("<unreadable>");
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Names in a folder, hidden ones included.
inline QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Drops the file-permission overrides of root for this thread, so that a
// folder or file the test closes is closed for the test too. Threads this
// thread starts meanwhile (a frame's workers) start without them as well.
class NoPermissionOverride {
public:
    NoPermissionOverride()
    {
        if (::geteuid() != 0) {
            m_ok = true;
            return;
        }
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct data[2];
        std::memcpy(data, m_saved, sizeof data);
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ok = ::syscall(SYS_capset, &m_header, data) == 0;
        m_dropped = m_ok;
    }
    ~NoPermissionOverride()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;
    bool Ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
    bool m_dropped = false;
};

// Runs fn as an unprivileged user when the tests run as root, whose writes
// ignore file modes; answers fn's result (0-125), or 126/127 when the child
// could not drop its rights or did not end normally.
inline int RunUnprivileged(const std::function<int()>& fn)
{
    if (::geteuid() != 0)
        return fn();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(126);
        ::_exit(fn());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 127;
    return WEXITSTATUS(status);
}

// An extended attribute's value; "<none>" when the file has none of that name.
inline std::string GetXattr(const std::string& path, const char* name)
{
    char value[4096];
    const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(size));
}

// Sets an extended attribute; 0 or the errno (ENOTSUP/EOPNOTSUPP: the file
// system of the path keeps none of that kind).
inline int SetXattr(const std::string& path, const char* name, std::string_view value)
{
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// The "system.posix_acl_access" value of an ACL in the kernel's own order:
// owner rw-, named user 12345 r--, group r--, mask r--, others ---, the ACL of
// a file of mode 0640 that also lets user 12345 read it.
inline std::string MakeTestAcl()
{
    std::string value;
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            value.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        value.push_back(static_cast<char>(tag & 0xFF));
        value.push_back(static_cast<char>(tag >> 8));
        value.push_back(static_cast<char>(perm & 0xFF));
        value.push_back(static_cast<char>(perm >> 8));
        put32(id);
    };
    put32(2);                    // the format's version
    entry(0x01, 6, 0xFFFFFFFFu); // the owner
    entry(0x02, 4, 12345);       // a named user
    entry(0x04, 4, 0xFFFFFFFFu); // the group
    entry(0x10, 4, 0xFFFFFFFFu); // the mask
    entry(0x20, 0, 0xFFFFFFFFu); // others
    return value;
}

// Why extended attributes of the user namespace and POSIX ACLs cannot be
// tried in a folder's file system; empty when they can.
inline std::string XattrSupportProblem(const std::string& folder)
{
    const std::string probe = folder + "/.xattr-probe";
    if (!WriteBytes(probe, "probe"))
        return "cannot write " + probe;
    std::string problem;
    if (const int err = SetXattr(probe, "user.probe", "1"))
        problem = "the file system of " + folder + " keeps no user extended attributes (" +
                  std::strerror(err) + ")";
    else if (const int acl = ::chmod(probe.c_str(), 0640) != 0
                                 ? errno
                                 : SetXattr(probe, "system.posix_acl_access", MakeTestAcl()))
        problem = "the file system of " + folder + " keeps no POSIX ACLs (" + std::strerror(acl) + ")";
    ::unlink(probe.c_str());
    return problem;
}

// xmllint --noout on a file: true when it accepts it. Sets skipped when the
// tool is not installed.
inline bool XmllintAccepts(const std::string& path, bool& skipped, QString* output = nullptr)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    skipped = tool.isEmpty();
    if (skipped)
        return true;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {QStringLiteral("--noout"), QString::fromStdString(path)});
    if (!p.waitForFinished(60000))
        return false;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Collects the messages of one logging category while it lives; the others go
// on to the handler that was installed before.
class CLogCapture {
public:
    explicit CLogCapture(const char* category) : m_category(category)
    {
        Instance() = this;
        m_previous = qInstallMessageHandler(&CLogCapture::Handler);
    }
    ~CLogCapture()
    {
        qInstallMessageHandler(m_previous);
        Instance() = nullptr;
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    const QStringList& Messages() const { return m_messages; }
    bool Contains(const QString& text) const
    {
        for (const QString& m : m_messages)
            if (m.contains(text))
                return true;
        return false;
    }

private:
    static CLogCapture*& Instance()
    {
        static CLogCapture* instance = nullptr;
        return instance;
    }
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        CLogCapture* self = Instance();
        if (self && context.category && self->m_category == context.category) {
            self->m_messages.append(message);
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    std::string m_category;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace testutil
