/*
 * Maps shell item id lists onto the POSIX file system: the desktop folder (m_desktop true, empty
 * path) lists root items built from the home folder, the desktop folder, "/" and the mount table,
 * and each other folder stands for one absolute directory. An id is a two-byte size that counts
 * the whole id, a kind byte and the name bytes, and a list ends with a zero size. Under the
 * desktop, the first id carries a root's whole path and each later id carries one component.
 * ParseDisplayName builds such lists from paths and GetPathOf turns them back; BindToObject,
 * GetAttributesOf, GetDisplayNameOf and GetUIObjectOf all go through GetPathOf before they stat
 * the result.
 */
#include "app/platform/shellfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include "app/platform/shellmenu.h"
#include "imilib/imiconvert.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

// ---- Paths -----------------------------------------------------------------------------

std::string JoinPath(const std::string& folder, std::string_view name)
{
    // A slash is added only when the folder lacks one, so "/" and "usr" give "/usr" rather than
    // "//usr", and an empty folder gives "/usr".
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

// A name accepted here can neither climb with ".." nor reach deeper through a slash, so GetPathOf
// adds exactly one level per id.
bool IsValidComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool IsValidRootPath(std::string_view path)
{
    // The zero-byte test matters because the path later goes to stat and opendir as a C string,
    // where a zero byte would cut it short.
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

// Splits a path into its components: empty ones and "." are skipped, ".." steps
// back. False when ".." would leave the start (allowLeave false) or a
// component holds a zero byte.
bool SplitPath(std::string_view path, std::vector<std::string>& parts, bool allowLeave)
{
    parts.clear();
    std::size_t pos = 0;
    // The loop also runs when pos equals the size, so a last part without a trailing slash is
    // taken; e.g. "/a/../b" yields "", "a", "..", "b", and parts ends as {"b"}.
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part.find('\0') != std::string_view::npos)
            return false;
        if (part == "..") {
            // With allowLeave true, a ".." at the start is dropped, so "/../etc" splits to
            // {"etc"}.
            if (!parts.empty())
                parts.pop_back();
            else if (!allowLeave)
                return false;
            continue;
        }
        parts.emplace_back(part);
    }
    return true;
}

// A path is the root's path or lies below it.
bool IsPathUnder(const std::string& path, const std::string& root)
{
    // Every absolute path lies under "/"; the general test below would demand a slash after the
    // first character and would fail here.
    if (root == "/")
        return !path.empty() && path.front() == '/';
    // The slash check keeps "/home/ab" from counting as under "/home/a".
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::string CleanRootPath(std::string path)
{
    // Trailing slashes go but a lone "/" stays, so "/mnt/usb//" becomes "/mnt/usb" and matches the
    // paths of the mount table.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

// Read-only as the file's mode says for us: the write bit of our class (owner,
// group or others) is clear; for the superuser, every write bit is clear.
bool IsReadOnlyMode(const struct stat& st)
{
    const uid_t uid = ::geteuid();
    // The superuser counts as able to write whenever any write bit is set.
    if (uid == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (st.st_uid == uid)
        return (st.st_mode & S_IWUSR) == 0;
    // Group membership covers the effective group and the supplementary groups; if getgroups
    // returns -1, the loop runs zero times and the file is judged by its bits for others.
    bool inGroup = st.st_gid == ::getegid();
    if (!inGroup) {
        gid_t groups[256];
        const int n = ::getgroups(static_cast<int>(std::size(groups)), groups);
        for (int i = 0; i < n && !inGroup; ++i)
            inGroup = groups[i] == st.st_gid;
    }
    return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) == 0;
}

// The folder holds a folder that an enumeration would list (hidden ones are
// not listed, so they do not count).
bool HasSubfolder(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (!found) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e)
            break;
        const std::string_view name = e->d_name;
        if (name == "." || name == ".." || IsHiddenName(name))
            continue;
        // d_type spares a stat for most entries; for an unknown type or a link, fstatat follows
        // the name relative to the open folder, so a link to a folder counts as a subfolder.
        if (e->d_type == DT_DIR) {
            found = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            found = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
    }
    ::closedir(dir);
    return found;
}

// ---- Item ids ---------------------------------------------------------------------------

// Walks the ids of a list; false at the end or on a malformed id.
struct IdCursor {
    // Points into a list that the caller owns; the cursor never copies or frees it.
    const std::uint8_t* p;

    // Both a null pointer and a zero size (the terminator) count as the end.
    bool AtEnd() const { return !p || ReadItemIdSize(p) == 0; }
    bool Read(ShellItemKind& kind, std::string_view& name) const
    {
        return ReadItemID(ItemIdFromBytes(p), kind, name);
    }
    // Steps by the size stored in the current id, which includes its own three header bytes; an id
    // named "ab" is 5 bytes long.
    void Advance() { p += ReadItemIdSize(p); }
};

LPITEMIDLIST AllocFromBytes(const std::vector<std::uint8_t>& bytes)
{
    // The list goes into ShellAlloc memory so that callers can free it like any other id list;
    // when allocation fails, null comes back.
    auto* p = static_cast<std::uint8_t*>(ShellAlloc(bytes.size()));
    if (p)
        std::memcpy(p, bytes.data(), bytes.size());
    return ItemIdFromBytes(p);
}

bool AppendItemID(std::vector<std::uint8_t>& bytes, ShellItemKind kind, std::string_view name)
{
    // Names longer than kMaxItemIdName are refused and leave the vector unchanged.
    if (name.size() > kMaxItemIdName)
        return false;
    // The id is its size (two bytes, counting itself), the kind byte and the name with no
    // terminator; a folder "src" takes 6 bytes and stores size 6.
    const auto cb = static_cast<std::uint16_t>(3 + name.size());
    const std::size_t at = bytes.size();
    bytes.resize(at + cb);
    WriteItemIdSize(bytes.data() + at, cb);
    bytes[at + 2] = kind;
    if (!name.empty())
        std::memcpy(bytes.data() + at + 3, name.data(), name.size());
    return true;
}

void AppendTerminator(std::vector<std::uint8_t>& bytes)
{
    // Two zero bytes read as size 0, which AtEnd takes as the end of the list.
    bytes.insert(bytes.end(), {0, 0});
}

int KindRank(ShellItemKind kind)
{
    // Kinds order by their numeric value, so items of different kinds never interleave by name.
    return static_cast<int>(kind);
}

int CompareItems(ShellItemKind ka, std::string_view na, ShellItemKind kb, std::string_view nb)
{
    if (ka != kb)
        return KindRank(ka) < KindRank(kb) ? -1 : 1;
    return CompareNamesNatural(na, nb);
}

// ---- Mounts ----------------------------------------------------------------------------

constexpr std::string_view kPseudoFileSystems[] = {
    "autofs",        "binfmt_misc", "bpf",        "cgroup",     "cgroup2",   "configfs",        "debugfs",
    "devfs",         "devpts",      "devtmpfs",   "efivarfs",   "fusectl",   "fuse.gvfsd-fuse", "fuse.portal",
    "fuse.snapfuse", "hugetlbfs",   "mqueue",     "nfsd",       "nsfs",      "overlay",         "proc",
    "pstore",        "ramfs",       "rpc_pipefs", "securityfs", "selinuxfs", "squashfs",        "sysfs",
    "tmpfs",         "tracefs",
};

// Folders of the system whose mounts are not volumes of the user.
constexpr std::string_view kSystemFolders[] = {"/proc", "/sys", "/dev", "/run", "/boot",
                                               "/snap", "/var", "/usr", "/etc", "/tmp"};

std::string DecodeMountField(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash followed by three octal digits, the first of them 0 to 3 so that the value
        // fits a byte, becomes that byte; "\040" gives 0*64+4*8+0 = 32, a space, and any other
        // backslash is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool IsSystemMountPoint(const std::string& path)
{
    if (path == "/")
        return true;
    // Mounts below /run/media are kept, because otherwise the /run entry of kSystemFolders would
    // drop them; only /run/media itself counts as a system path.
    if (IsPathUnder(path, "/run/media"))
        return path == "/run/media";
    for (std::string_view folder : kSystemFolders) {
        if (IsPathUnder(path, std::string(folder)))
            return true;
    }
    return false;
}

std::string ReadMountsFile()
{
    // If the file cannot be read, the text is empty and no mount points result.
    std::ifstream in("/proc/self/mounts", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LocalPath(const QString& path)
{
    // encodeName gives the local 8-bit form of a Qt path, which is the form that stat and opendir
    // take.
    return QFile::encodeName(path).toStdString();
}

} // namespace

// ---- Item ids --------------------------------------------------------------------------------

LPITEMIDLIST MakeItemIDList(ShellItemKind kind, std::string_view name)
{
    // Builds one id and the terminator in a vector, then copies both into shell memory as one
    // block.
    std::vector<std::uint8_t> bytes;
    if (!AppendItemID(bytes, kind, name))
        return nullptr;
    AppendTerminator(bytes);
    return AllocFromBytes(bytes);
}

bool ReadItemID(LPCITEMIDLIST p, ShellItemKind& kind, std::string_view& name)
{
    if (!p)
        return false;
    const std::uint8_t* b = ItemIdBytes(p);
    const std::uint16_t cb = ReadItemIdSize(b);
    // A size below 3 cannot hold the size and kind bytes, and a size of zero is the terminator.
    if (cb < 3)
        return false;
    const std::uint8_t k = b[2];
    // Only root kinds, folders and files pass, so a stray byte fails here instead of being cast to
    // an unknown kind.
    if (!IsShellRootKind(k) && k != SHELL_ITEM_FOLDER && k != SHELL_ITEM_FILE)
        return false;
    kind = static_cast<ShellItemKind>(k);
    // The name views the id's own bytes, so it stays valid only as long as the list does.
    name = std::string_view(reinterpret_cast<const char*>(b + 3), cb - 3u);
    return true;
}

int CompareNamesNatural(std::string_view a, std::string_view b)
{
    // Both names become UTF-16 strings, so case folding works on characters rather than on bytes.
    const QString sa = QString::fromStdString(ToValidUtf8(a));
    const QString sb = QString::fromStdString(ToValidUtf8(b));
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0, j = 0;
    // Take "img2" against "IMG10": i, m and g fold equal, then the digit runs "2" and "10" differ
    // in length (1 < 2), so the result is -1.
    while (i < sa.size() && j < sb.size()) {
        if (isDigit(sa[i]) && isDigit(sb[j])) {
            qsizetype ei = i, ej = j;
            while (ei < sa.size() && isDigit(sa[ei]))
                ++ei;
            while (ej < sb.size() && isDigit(sb[ej]))
                ++ej;
            // Compare the numbers without their leading zeros: first by length,
            // then digit by digit, so any length of number works.
            qsizetype zi = i, zj = j;
            // The limit ei - 1 keeps one digit, so "000" reduces to "0" and not to nothing.
            while (zi < ei - 1 && sa[zi] == QLatin1Char('0'))
                ++zi;
            while (zj < ej - 1 && sb[zj] == QLatin1Char('0'))
                ++zj;
            if (ei - zi != ej - zj)
                return ei - zi < ej - zj ? -1 : 1;
            for (; zi < ei; ++zi, ++zj) {
                if (sa[zi] != sb[zj])
                    return sa[zi] < sb[zj] ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        const char16_t ca = sa[i].toCaseFolded().unicode();
        const char16_t cb = sb[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name runs out first, the shorter name sorts first.
    if (i < sa.size() || j < sb.size())
        return i < sa.size() ? 1 : -1;
    // Names that are equal so far, such as "a01" and "a1" or "A" and "a", fall back to a byte
    // compare, so only identical names give 0.
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

// ---- Roots -----------------------------------------------------------------------------------

std::vector<std::string> ParseMountTable(std::string_view text)
{
    std::vector<std::string> points;
    std::size_t pos = 0;
    // Each line's first three whitespace-separated fields are the device, the mount point and the
    // type; lines with fewer fields are skipped.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        std::array<std::string_view, 3> fields;
        std::size_t count = 0, at = 0;
        while (count < fields.size() && at < line.size()) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            std::size_t stop = at;
            while (stop < line.size() && line[stop] != ' ' && line[stop] != '\t')
                ++stop;
            if (stop > at)
                fields[count++] = line.substr(at, stop - at);
            at = stop;
        }
        if (count < fields.size())
            continue;
        const std::string_view type = fields[2];
        // Pseudo file systems are dropped by type before the mount point is decoded.
        if (std::find(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems), type) !=
            std::end(kPseudoFileSystems))
            continue;
        const std::string point = CleanRootPath(DecodeMountField(fields[1]));
        if (!IsValidRootPath(point) || IsSystemMountPoint(point))
            continue;
        // A point that is mounted more than once is listed once, in the position of its first
        // line.
        if (std::find(points.begin(), points.end(), point) == points.end())
            points.push_back(point);
    }
    return points;
}

std::vector<ShellRoot> GetShellRoots()
{
    std::vector<ShellRoot> roots;
    // Home comes first whenever its path is absolute; unlike the desktop folder, it is not checked
    // for existence.
    const std::string home = CleanRootPath(LocalPath(QDir::homePath()));
    if (IsValidRootPath(home))
        roots.push_back({SHELL_ITEM_HOME, home});
    const std::string desktop =
        CleanRootPath(LocalPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
    // The desktop folder is added only as an existing folder apart from home; equal to home, it
    // would repeat that root.
    if (IsValidRootPath(desktop) && desktop != home && IsDirectory(desktop))
        roots.push_back({SHELL_ITEM_DESKTOP, desktop});
    roots.push_back({SHELL_ITEM_ROOT, "/"});
    // Volumes already listed as home or desktop are skipped, as are mount points that no longer
    // stat as folders.
    for (const std::string& point : ParseMountTable(ReadMountsFile())) {
        const bool known =
            std::any_of(roots.begin(), roots.end(), [&](const ShellRoot& r) { return r.path == point; });
        if (!known && IsDirectory(point))
            roots.push_back({SHELL_ITEM_VOLUME, point});
    }
    return roots;
}

// ---- Enumeration -------------------------------------------------------------------------------

CEnumIDList::~CEnumIDList()
{
    if (m_dir)
        ::closedir(m_dir);
}

HRESULT CEnumIDList::Next(LPITEMIDLIST& item)
{
    item = nullptr;
    // No open directory means the desktop's list; all its roots count as folders, so without
    // SHCONTF_FOLDERS it yields nothing.
    if (!m_dir) {
        if (!(m_flags & SHCONTF_FOLDERS))
            return S_FALSE;
        // m_nextRoot moves on before MakeItemIDList runs, so a root whose path is too long for an
        // id is skipped and not retried.
        while (m_nextRoot < m_roots.size()) {
            const ShellRoot& root = m_roots[m_nextRoot++];
            item = MakeItemIDList(root.kind, root.path);
            if (item)
                return S_OK;
        }
        return S_FALSE;
    }
    for (;;) {
        // errno is cleared so that readdir's null at the end of the folder can be told apart from
        // a read error.
        errno = 0;
        const dirent* e = ::readdir(m_dir);
        if (!e)
            return errno != 0 ? HResultFromErrno(errno) : S_FALSE;
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (IsHiddenName(name) && !(m_flags & SHCONTF_INCLUDEHIDDEN))
            continue;
        bool folder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            folder = ::fstatat(::dirfd(m_dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        // An entry whose fstatat fails counts as a file, so a link whose target is gone is listed
        // among the non-folders.
        if (!(m_flags & (folder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS)))
            continue;
        item = MakeItemIDList(folder ? SHELL_ITEM_FOLDER : SHELL_ITEM_FILE, name);
        if (item)
            return S_OK;
    }
}

// ---- Folder ------------------------------------------------------------------------------------

CShellFolder::CShellFolder(bool desktop, std::string path) : m_desktop(desktop), m_path(std::move(path)) {}

bool CShellFolder::GetPathOf(LPCITEMIDLIST pidl, std::string& path, ShellItemKind* lastKind) const
{
    if (!pidl)
        return false;
    // At the desktop m_path is empty and the first id replaces it with a root's whole path; below
    // that, each id adds one checked component.
    std::string result = m_path;
    bool atDesktop = m_desktop;
    bool any = false;
    ShellItemKind kind = SHELL_ITEM_FOLDER;
    for (IdCursor c{ItemIdBytes(pidl)}; !c.AtEnd(); c.Advance()) {
        std::string_view name;
        if (!c.Read(kind, name))
            return false;
        if (atDesktop) {
            if (!IsShellRootKind(kind) || !IsValidRootPath(name))
                return false;
            result.assign(name);
            atDesktop = false;
        } else {
            if (IsShellRootKind(kind) || !IsValidComponent(name))
                return false;
            result = JoinPath(result, name);
        }
        any = true;
    }
    // The empty list at the desktop names the desktop itself, which has no path; in a file-system
    // folder, the empty list gives the folder's own path.
    if (!any && m_desktop)
        return false;
    path = std::move(result);
    // For the empty list, lastKind receives SHELL_ITEM_FOLDER.
    if (lastKind)
        *lastKind = kind;
    return true;
}

HRESULT CShellFolder::ParseDisplayName(std::string_view name, LPITEMIDLIST& pidl,
                                       std::uint32_t* attributes) const
{
    pidl = nullptr;
    std::vector<std::string> parts;
    std::vector<std::uint8_t> bytes;
    std::string base;      // the folder the parts start from
    std::size_t first = 0; // the first part that gets an id of its own
    const ShellRoot* root = nullptr;
    std::vector<ShellRoot> roots;

    if (m_desktop) {
        // The empty name is the desktop itself, a list that holds only the terminator.
        if (name.empty()) {
            AppendTerminator(bytes);
            pidl = AllocFromBytes(bytes);
            return pidl ? S_OK : E_OUTOFMEMORY;
        }
        // Climbing above "/" is allowed here, so "/../etc" means "/etc".
        if (name.front() != '/' || !SplitPath(name, parts, true))
            return E_INVALIDARG;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
        base = "/";
#pragma GCC diagnostic pop
    } else {
        // A relative name may not climb out of the folder, and a name that reduces to nothing,
        // such as ".", is refused.
        if (name.empty() || name.front() == '/' || !SplitPath(name, parts, false) || parts.empty())
            return E_INVALIDARG;
        base = m_path;
    }

    // Every component must exist, also those of a root's own path.
    std::vector<bool> folders;
    std::string path = base;
    // Each prefix is stat'ed in turn, so the first missing component returns its errno; stat
    // follows links, so a link to a folder gets a folder id.
    for (const std::string& part : parts) {
        path = JoinPath(path, part);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return HResultFromErrno(errno);
        folders.push_back(S_ISDIR(st.st_mode));
    }

    if (m_desktop) {
        // The deepest root that holds the path is the list's first id.
        roots = GetShellRoots();
        for (const ShellRoot& r : roots) {
            // For "/mnt/usb/a" with the roots "/" and "/mnt/usb", the volume's path is longer, so
            // the list becomes [volume "/mnt/usb", file "a"].
            if (IsPathUnder(path, r.path) && (!root || r.path.size() > root->path.size()))
                root = &r;
        }
        if (!root || !AppendItemID(bytes, root->kind, root->path))
            return E_INVALIDARG;
        std::vector<std::string> rootParts;
        // The root's own components get no ids; root "/mnt/usb" has 2 components, so the ids start
        // at parts[2].
        SplitPath(root->path, rootParts, true);
        first = rootParts.size();
    }
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (!AppendItemID(bytes, folders[i] ? SHELL_ITEM_FOLDER : SHELL_ITEM_FILE, parts[i]))
            return E_INVALIDARG;
    }
    AppendTerminator(bytes);
    pidl = AllocFromBytes(bytes);
    if (!pidl)
        return E_OUTOFMEMORY;
    if (attributes) {
        // A failure of GetAttributesOf still returns S_OK with the list; only the attributes are
        // zeroed.
        if (GetAttributesOf(pidl, *attributes) < 0)
            *attributes = 0;
    }
    return S_OK;
}

HRESULT CShellFolder::EnumObjects(unsigned flags, std::unique_ptr<CEnumIDList>& items) const
{
    // The enumerator is handed out only once it is fully set up; a folder that cannot be opened
    // yields the errno's code and no list.
    items.reset();
    std::unique_ptr<CEnumIDList> list(new CEnumIDList());
    list->m_flags = flags;
    if (m_desktop) {
        list->m_roots = GetShellRoots();
    } else {
        list->m_dir = ::opendir(m_path.c_str());
        if (!list->m_dir)
            return HResultFromErrno(errno);
        list->m_path = m_path;
    }
    items = std::move(list);
    return S_OK;
}

HRESULT CShellFolder::BindToObject(LPCITEMIDLIST pidl, ShellFolderPtr& folder) const
{
    folder.reset();
    std::string path;
    if (!GetPathOf(pidl, path))
        return E_INVALIDARG;
    struct stat st {};
    // stat follows links, so binding to a link to a folder succeeds, and the new folder keeps the
    // link's path.
    if (::stat(path.c_str(), &st) != 0)
        return HResultFromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        return HResultFromErrno(ENOTDIR);
    folder = std::make_shared<CShellFolder>(false, std::move(path));
    return S_OK;
}

HRESULT CShellFolder::CompareIDs(std::intptr_t, LPCITEMIDLIST a, LPCITEMIDLIST b) const
{
    if (!a || !b)
        return E_INVALIDARG;
    IdCursor ca{ItemIdBytes(a)}, cb{ItemIdBytes(b)};
    // Both lists are walked in step and the first differing id decides by kind, then by name; a
    // list that is a prefix of the other sorts first (-1).
    for (;; ca.Advance(), cb.Advance()) {
        const bool endA = ca.AtEnd(), endB = cb.AtEnd();
        if (endA || endB)
            return MakeSuccessCode(endA == endB ? 0 : (endA ? -1 : 1));
        ShellItemKind ka, kb;
        std::string_view na, nb;
        if (!ca.Read(ka, na) || !cb.Read(kb, nb))
            return E_INVALIDARG;
        const int c = CompareItems(ka, na, kb, nb);
        if (c != 0)
            return MakeSuccessCode(c);
    }
}

HRESULT CShellFolder::GetAttributesOf(LPCITEMIDLIST pidl, std::uint32_t& attributes) const
{
    std::string path;
    if (!GetPathOf(pidl, path))
        return E_INVALIDARG;
    struct stat lst {};
    // lstat comes first so that the link flag reflects the name itself, while the remaining flags
    // come from the target.
    if (::lstat(path.c_str(), &lst) != 0)
        return HResultFromErrno(errno);
    // Only a link needs a second look, at its target (listing a folder asks
    // this of every file).
    struct stat st = lst;
    if (S_ISLNK(lst.st_mode) && ::stat(path.c_str(), &st) != 0)
        st = lst; // a link whose target is gone
    // On input, attributes is a mask of the bits asked; SFGAO_FILESYSTEM is set for every item
    // that is found.
    const std::uint32_t asked = attributes;
    std::uint32_t result = SFGAO_FILESYSTEM;
    if (S_ISDIR(st.st_mode))
        result |= SFGAO_FOLDER;
    if (S_ISLNK(lst.st_mode))
        result |= SFGAO_LINK;
    if (IsHiddenName(GetPathFileName(path)))
        result |= SFGAO_HIDDEN;
    if (IsReadOnlyMode(st))
        result |= SFGAO_READONLY;
    // Finding a subfolder opens and reads the folder, so it is done only when the bit is asked.
    if ((asked & SFGAO_HASSUBFOLDER) && S_ISDIR(st.st_mode) && HasSubfolder(path))
        result |= SFGAO_HASSUBFOLDER;
    // Only asked bits come back; asking FOLDER|READONLY for a writable folder returns FOLDER
    // alone.
    attributes = asked & result;
    return S_OK;
}

HRESULT CShellFolder::GetDisplayNameOf(LPCITEMIDLIST pidl, unsigned flags, STRRET& name) const
{
    std::string path;
    ShellItemKind kind = SHELL_ITEM_FILE;
    if (!GetPathOf(pidl, path, &kind))
        return E_INVALIDARG;
    name = STRRET();

    // Parsing names outside the folder are full paths for any kind of item.
    if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
        name.uType = STRRET_CSTR;
        name.text = std::move(path);
        return S_OK;
    }
    // single holds when the id after the first one has size zero.
    const bool single = ReadItemIdSize(ItemIdBytes(pidl) + ReadItemIdSize(ItemIdBytes(pidl))) == 0;
    // Root items show a resource string and volumes show their mount path, but the parsing name of
    // a root is its path.
    if (IsShellRootKind(kind)) {
        if (flags & SHGDN_FORPARSING) {
            name.uType = STRRET_CSTR;
            name.text = std::move(path);
            return S_OK;
        }
        std::string text;
        switch (kind) {
        case SHELL_ITEM_HOME:
            text = LoadResString(IDS_SHELL_HOME);
            break;
        case SHELL_ITEM_DESKTOP:
            text = LoadResString(IDS_SHELL_DESKTOP);
            break;
        case SHELL_ITEM_ROOT:
            text = LoadResString(IDS_SHELL_ROOT);
            break;
        default:
            text = path;
            break;
        }
        name.uType = STRRET_WSTR;
        AnsiToWide(text, name.wide);
        return S_OK;
    }
    if (single) {
        // The name lies in the id itself, behind its count and kind byte.
        name.uType = STRRET_OFFSET;
        // The name is given as an offset into the caller's id, not copied; for a file "a.txt" it
        // lies at bytes 3 to 7 of an 8-byte id.
        name.uOffset = 3;
        return S_OK;
    }
    name.uType = STRRET_CSTR;
    // Deeper lists are named by the last component of the joined path.
    name.text = GetPathFileName(path);
    return S_OK;
}

HRESULT CShellFolder::GetUIObjectOf(std::function<void(const std::string&)> report, LPCITEMIDLIST pidl,
                                    std::unique_ptr<CShellContextMenu>& menu) const
{
    menu.reset();
    std::string path;
    if (!GetPathOf(pidl, path))
        return E_INVALIDARG;
    struct stat st {};
    // lstat only checks that the name exists, so a link whose target is gone still gets a menu.
    if (::lstat(path.c_str(), &st) != 0)
        return HResultFromErrno(errno);
    menu = std::make_unique<CShellContextMenu>(std::move(path), std::move(report));
    return S_OK;
}

// ---- Entry points --------------------------------------------------------------------------------

HRESULT SHGetDesktopFolder(ShellFolderPtr& folder)
{
    // Each call makes a new desktop object; since it holds nothing but the flag and an empty path,
    // all such objects behave alike.
    folder = std::make_shared<CShellFolder>(true, std::string());
    return S_OK;
}

HRESULT SHGetSpecialFolderLocation(int csidl, LPITEMIDLIST& pidl)
{
    pidl = nullptr;
    if (csidl != CSIDL_DESKTOP)
        return E_INVALIDARG;
    // The desktop is the empty list, two bytes long.
    pidl = static_cast<LPITEMIDLIST>(ShellAlloc(2));
    return pidl ? S_OK : E_OUTOFMEMORY;
}

bool SHGetPathFromIDList(LPCITEMIDLIST pidl, std::string& path)
{
    // Lists are resolved from a desktop folder, so they must begin with a root id; the empty list
    // gives false.
    const CShellFolder desktop(true, std::string());
    return desktop.GetPathOf(pidl, path);
}

bool PathNameExists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow a final link, so a link whose target is gone still counts.
    return ::lstat(path.c_str(), &st) == 0;
}
