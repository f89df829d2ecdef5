/*
 * Keeps settings in a tree of keys and values that follows the registry calls and codes of
 * Windows, and stores it as a REGEDIT4-style text file under a single root. CRegStore owns the
 * root node: it loads the file into the tree at construction, and Flush writes the whole tree back
 * when it is dirty. CRegKey is a handle that holds shared pointers to a store and to one node,
 * together with its access mask. Each change through a handle marks the store dirty, and Close
 * flushes it. A removed node is flagged deleted, so handles still holding it answer
 * ERROR_KEY_DELETED instead of touching a detached tree.
 */
#include "app/platform/regstore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include "imilib/imiconvert.h"
#include "imilib/imifilereplace.h"

Q_LOGGING_CATEGORY(lcRegStore, "orvella.settings")

namespace Platform {

// For strings written by SetStringValue or read from a quoted value, data ends in one terminating
// zero; SetValue stores any bytes under any type.
struct RegValue {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> data;
};

// depth is 0 for the root and one more than the parent below it. Sub-keys are shared so that a
// handle keeps its node alive after removal. When that happens, deleted marks the node so those
// handles fail.
struct RegKeyNode {
    std::string name;
    std::size_t depth = 0;
    std::vector<RegValue> values;
    std::vector<std::shared_ptr<RegKeyNode>> subKeys;
    bool deleted = false;
};

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRootName = "HKEY_CURRENT_USER";

// Folds only the ASCII letters; bytes of multi-byte UTF-8 stay as they are, so names that differ
// in the case of other letters are different names.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Gives the same key for any two names that NamesEqual calls equal; the parser's maps rely on
// that.
std::string FoldedName(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

bool NamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// Counts bytes below 0x20 and DEL; tab and newline are included, and bytes of 0x80 and above are
// not, because the test is on unsigned values.
bool HasControl(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// A name has to fit on one line of the file and be readable as text.
bool IsValidKeyName(std::string_view s)
{
    // A backslash is refused because it separates the components of a key path and key names are
    // written unquoted in section lines.
    return !s.empty() && s.size() <= REG_MAX_KEY_NAME && s.find('\\') == std::string_view::npos &&
           !HasControl(s) && IMILib::IsValidUtf8(s);
}

bool IsValidValueName(std::string_view s)
{
    // Unlike a key name, a value name may be empty (the default value, written as @) and may hold
    // a backslash, because it is always written quoted.
    return s.size() <= REG_MAX_VALUE_NAME && !HasControl(s) && IMILib::IsValidUtf8(s);
}

// Linear and case-insensitive; the first match wins, although the parser and SetValue keep names
// unique per key.
RegValue* FindValue(RegKeyNode& key, std::string_view name)
{
    for (RegValue& v : key.values)
        if (NamesEqual(v.name, name))
            return &v;
    return nullptr;
}

std::shared_ptr<RegKeyNode> FindSubKey(const RegKeyNode& key, std::string_view name)
{
    for (const auto& k : key.subKeys)
        if (NamesEqual(k->name, name))
            return k;
    return nullptr;
}

// Adds without looking for an existing name, so each caller must look first: Attach calls
// FindSubKey and the parser uses its own map.
std::shared_ptr<RegKeyNode> AddSubKey(RegKeyNode& key, std::string_view name)
{
    auto node = std::make_shared<RegKeyNode>();
    node->name = std::string(name);
    node->depth = key.depth + 1;
    key.subKeys.push_back(node);
    return node;
}

// Flags the whole subtree but unlinks nothing: callers that remove a key erase it from its parent
// themselves.
void MarkDeleted(RegKeyNode& key)
{
    // Iterative: depth is bounded, but a stack of our own costs nothing.
    std::vector<RegKeyNode*> pending{&key};
    while (!pending.empty()) {
        RegKeyNode* k = pending.back();
        pending.pop_back();
        k->deleted = true;
        for (const auto& sub : k->subKeys)
            pending.push_back(sub.get());
    }
}

// Splits a '\'-separated path; false (ERROR_BAD_PATHNAME) for an empty
// component, ERROR_INVALID_PARAMETER for a name that cannot be stored.
LONG SplitPath(std::string_view path, std::vector<std::string_view>& parts)
{
    // An empty path is no error and gives no parts, meaning the starting key itself. "A\B" gives
    // "A" and "B", while "A\\B" or a trailing "A\" gives an empty part and ERROR_BAD_PATHNAME.
    parts.clear();
    if (path.empty())
        return ERROR_SUCCESS;
    std::size_t start = 0;
    for (;;) {
        const std::size_t sep = path.find('\\', start);
        const std::string_view part =
            path.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        if (!IsValidKeyName(part))
            return ERROR_INVALID_PARAMETER;
        parts.push_back(part);
        // Checked after each push, so a path of more than REG_MAX_KEY_DEPTH components fails
        // before it is all split.
        if (parts.size() > REG_MAX_KEY_DEPTH)
            return ERROR_INVALID_PARAMETER;
        if (sep == std::string_view::npos)
            return ERROR_SUCCESS;
        start = sep + 1;
    }
}

// ---- Writing the file ----------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view text)
{
    // Only backslash and quote are escaped, the two escapes ParseQuoted accepts; names and strings
    // written here have no control characters, because IsValidValueName and IsPlainString keep
    // them out.
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// A string value that the quoted form carries unchanged: one terminating zero
// at the end and no other, valid UTF-8, no control characters.
bool IsPlainString(const std::vector<std::uint8_t>& data)
{
    // A string that fails this, for example "a\0b\0" with a zero inside, is written in hex form
    // instead, so every byte survives a reload.
    if (data.empty() || data.back() != 0)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size() - 1);
    return text.find('\0') == std::string_view::npos && !HasControl(text) && IMILib::IsValidUtf8(text);
}

void AppendHex(std::string& out, std::uint32_t v, int width)
{
    char buf[16];
    // Writes lowercase hex digits with no prefix; the width only pads with zeros, so a width of 1
    // never pads and a longer number is not cut.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
    for (int pad = width - static_cast<int>(end - buf); pad > 0; --pad)
        out.push_back('0');
    out.append(buf, end);
}

void AppendValue(std::string& out, const RegValue& v)
{
    // Where this value's line starts, so that the line's width includes the name and the type
    // prefix.
    const std::size_t lineStart = out.size();
    if (v.name.empty())
        out.push_back('@');
    else
        AppendQuoted(out, v.name);
    out.push_back('=');

    if (v.type == REG_DWORD && v.data.size() == 4) {
        // The four bytes are read as little-endian, the same order SetDWORDValue and the parser
        // use.
        const std::uint32_t d = std::uint32_t(v.data[0]) | (std::uint32_t(v.data[1]) << 8) |
                                (std::uint32_t(v.data[2]) << 16) | (std::uint32_t(v.data[3]) << 24);
        out += "dword:";
        AppendHex(out, d, 8);
    } else if (v.type == REG_SZ && IsPlainString(v.data)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
    } else {
        if (v.type == REG_BINARY) {
            out += "hex:";
        } else {
            out += "hex(";
            AppendHex(out, v.type, 1);
            out += "):";
        }
        // Lines of about 80 columns, continued with a backslash, as regedit does.
        std::size_t lineLength = out.size() - lineStart;
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            AppendHex(out, v.data[i], 2);
            lineLength += 2;
            if (i + 1 < v.data.size()) {
                out.push_back(',');
                ++lineLength;
                if (lineLength >= 76) {
                    out += "\\\n  ";
                    lineLength = 2;
                }
            }
        }
    }
    out.push_back('\n');
}

void AppendKey(std::string& out, const RegKeyNode& key, const std::string& path)
{
    // The root gets no section unless it has values, but every other key is written even when
    // empty so that it exists again after a reload.
    if (key.depth > 0 || !key.values.empty()) {
        out += "\n[";
        out += path;
        out += "]\n";
        for (const RegValue& v : key.values)
            AppendValue(out, v);
    }
    // Sub-keys follow in pre-order and in insertion order, each with its full path built from the
    // names as they were first spelled.
    for (const auto& sub : key.subKeys)
        AppendKey(out, *sub, path + '\\' + sub->name);
}

// ---- Reading the file ------------------------------------------------------------------

class CRegParser {
public:
    // Keeps only a view: the text must outlive the parser.
    explicit CRegParser(std::string_view text) : m_text(text) {}

    // Fills root; false with a reason when the text is not a store.
    bool Parse(RegKeyNode& root, std::string& error)
    {
        if (m_text.size() > REG_MAX_FILE_SIZE)
            return Fail(error, "the file is too large");
        // A UTF-8 byte order mark before the header is skipped.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_text.remove_prefix(3);
        std::string_view line;
        if (!NextLine(line) || line != kHeader)
            return Fail(error, "the first line is not " + std::string(kHeader));

        RegKeyNode* key = nullptr;
        while (NextLine(line)) {
            // Blank lines, lines of only blanks and tabs, and comment lines starting with ';' are
            // skipped anywhere after the header.
            if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == ';')
                continue;
            if (line.front() == '[') {
                // A section that repeats an earlier path reopens the same node, so its values join
                // those already read, and a repeated value name is then still caught as a
                // duplicate.
                key = ParseSection(line, root);
                if (!key)
                    return Fail(error, "bad key line");
            } else {
                if (!key)
                    return Fail(error, "a value before the first key");
                // ParseValue leaves its reason in error, and Fail puts the line number in front of
                // it.
                if (!ParseValue(line, *key, error))
                    return Fail(error, error);
            }
        }
        return true;
    }

private:
    bool Fail(std::string& error, const std::string& why)
    {
        error = "line " + std::to_string(m_lineNumber) + ": " + why;
        return false;
    }

    // A last line without a newline is still returned, a final newline produces no extra empty
    // line, and one trailing CR is removed so files with CRLF line ends read the same.
    // m_lineNumber is the number of the line just returned.
    bool NextLine(std::string_view& line)
    {
        if (m_pos >= m_text.size())
            return false;
        const std::size_t end = m_text.find('\n', m_pos);
        line = m_text.substr(m_pos, end == std::string_view::npos ? std::string_view::npos : end - m_pos);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++m_lineNumber;
        return true;
    }

    RegKeyNode* ParseSection(std::string_view line, RegKeyNode& root)
    {
        if (line.size() < 2 || line.back() != ']')
            return nullptr;
        std::string_view path = line.substr(1, line.size() - 2);
        // The root name must match exactly in case, unlike key names below it:
        // "[HKEY_CURRENT_USER]" gives the root, and "[HKEY_CURRENT_USERX]" fails at the check for
        // a backslash below.
        if (path.substr(0, kRootName.size()) != kRootName)
            return nullptr;
        path.remove_prefix(kRootName.size());
        if (path.empty())
            return &root;
        if (path.front() != '\\')
            return nullptr;
        path.remove_prefix(1);
        std::vector<std::string_view> parts;
        if (SplitPath(path, parts) != ERROR_SUCCESS || parts.empty())
            return nullptr;
        RegKeyNode* key = &root;
        for (std::string_view part : parts) {
            // Looked up by folded name, so "[...\App]" and "[...\app]" reach the same node, which
            // keeps the spelling met first.
            RegKeyNode*& sub = m_subKeys[key][FoldedName(part)];
            if (!sub)
                sub = AddSubKey(*key, part).get();
            key = sub;
        }
        return key;
    }

    // A quoted text at the start of s: only \\ and \" are escapes.
    static bool ParseQuoted(std::string_view& s, std::string& text)
    {
        if (s.empty() || s.front() != '"')
            return false;
        text.clear();
        for (std::size_t i = 1; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '"') {
                s.remove_prefix(i + 1);
                return !HasControl(text) && IMILib::IsValidUtf8(text);
            }
            if (c == '\\') {
                if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                    return false;
                ++i;
                text.push_back(s[i]);
            } else {
                text.push_back(c);
            }
        }
        return false;
    }

    static bool ParseHexNumber(std::string_view s, std::size_t maxDigits, std::uint32_t& v)
    {
        // At most maxDigits digits, so 8 digits always fit in 32 bits without overflow; an empty
        // text fails.
        if (s.empty() || s.size() > maxDigits)
            return false;
        v = 0;
        for (char c : s) {
            const int d = IMILib::HexDigitValue(c);
            if (d < 0)
                return false;
            v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        return true;
    }

    // "xx,xx,...", continued over lines that end in a backslash.
    bool ParseBytes(std::string_view first, std::vector<std::uint8_t>& bytes, std::string& error)
    {
        // A line ending in a backslash continues on the next line, whose leading blanks and tabs
        // are dropped. The joined text is bounded at three characters per allowed byte ("xx,"), so
        // an endless continuation stops early.
        std::string joined(first);
        while (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            std::string_view next;
            if (!NextLine(next)) {
                error = "the file ends inside a value";
                return false;
            }
            const std::size_t start = next.find_first_not_of(" \t");
            if (start != std::string_view::npos)
                joined.append(next.substr(start));
            if (joined.size() > 3 * REG_MAX_VALUE_SIZE) {
                error = "a value is too large";
                return false;
            }
        }
        bytes.clear();
        if (joined.empty())
            return true;
        std::string_view s(joined);
        for (;;) {
            std::uint32_t b = 0;
            // Each byte must be exactly two hex digits, and bytes must be separated by single
            // commas with no blanks. A trailing comma fails through the size check on the comma.
            if (s.size() < 2 || !ParseHexNumber(s.substr(0, 2), 2, b)) {
                error = "bad hex byte";
                return false;
            }
            bytes.push_back(static_cast<std::uint8_t>(b));
            s.remove_prefix(2);
            if (s.empty())
                break;
            if (s.front() != ',' || s.size() == 1) {
                error = "bad hex list";
                return false;
            }
            s.remove_prefix(1);
        }
        if (bytes.size() > REG_MAX_VALUE_SIZE) {
            error = "a value is too large";
            return false;
        }
        return true;
    }

    bool ParseValue(std::string_view line, RegKeyNode& key, std::string& error)
    {
        RegValue v;
        // '@' names the default value, whose name stays empty.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (!ParseQuoted(line, v.name) || v.name.size() > REG_MAX_VALUE_NAME) {
            error = "bad value name";
            return false;
        }
        if (line.empty() || line.front() != '=') {
            error = "'=' expected";
            return false;
        }
        line.remove_prefix(1);
        // Duplicates are checked by folded name before the data is parsed, so "Name" and "name" in
        // one key count as the same value.
        if (!m_values[&key].insert(FoldedName(v.name)).second) {
            error = "the value \"" + v.name + "\" occurs twice";
            return false;
        }

        if (!line.empty() && line.front() == '"') {
            std::string text;
            // Nothing may follow the closing quote. The text must be shorter than
            // REG_MAX_VALUE_SIZE so that with its terminating zero it fits the limit SetValue
            // applies.
            if (!ParseQuoted(line, text) || !line.empty() || text.size() >= REG_MAX_VALUE_SIZE) {
                error = "bad string value";
                return false;
            }
            v.type = REG_SZ;
            v.data.assign(text.begin(), text.end());
            v.data.push_back(0);
        } else if (line.substr(0, 6) == "dword:") {
            std::uint32_t d = 0;
            // Exactly eight hex digits after "dword:", 6 + 8 = 14 characters: "dword:1" is refused
            // even though it would parse.
            if (line.size() != 14 || !ParseHexNumber(line.substr(6), 8, d)) {
                error = "bad dword value";
                return false;
            }
            v.type = REG_DWORD;
            v.data = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                      static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
        } else if (line.substr(0, 4) == "hex:") {
            v.type = REG_BINARY;
            if (!ParseBytes(line.substr(4), v.data, error))
                return false;
        } else if (line.substr(0, 4) == "hex(") {
            // The type is up to eight hex digits between "hex(" and the first "):"; the bytes
            // follow as for hex:.
            const std::size_t close = line.find("):");
            std::uint32_t type = 0;
            if (close == std::string_view::npos || !ParseHexNumber(line.substr(4, close - 4), 8, type)) {
                error = "bad value type";
                return false;
            }
            v.type = type;
            if (!ParseBytes(line.substr(close + 2), v.data, error))
                return false;
        } else {
            error = "unknown kind of value";
            return false;
        }
        key.values.push_back(std::move(v));
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_lineNumber = 0;
    // Names met so far, by key: the file may hold many of them, and a search
    // through a key's list for each would take quadratic time.
    std::unordered_map<const RegKeyNode*, std::unordered_map<std::string, RegKeyNode*>> m_subKeys;
    // Folded value names already met, by key, so that a name repeated in the file is refused.
    std::unordered_map<const RegKeyNode*, std::unordered_set<std::string>> m_values;
};

// The store's code for a failed save.
LONG ErrorFromErrno(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    default:
        // Any other errno counts as a write fault.
        return ERROR_WRITE_FAULT;
    }
}

// Holds the process-wide store that Default makes on first use.
std::shared_ptr<CRegStore>& DefaultSlot()
{
    static std::shared_ptr<CRegStore> store;
    return store;
}

} // namespace

// ---- CRegStore --------------------------------------------------------------------------

CRegStore::CRegStore(QString filePath) : m_filePath(std::move(filePath))
{
    Load();
}

CRegStore::~CRegStore()
{
    // Every node of the tree is flagged deleted.
    if (m_root)
        MarkDeleted(*m_root);
}

std::shared_ptr<CRegStore> CRegStore::Default()
{
    std::shared_ptr<CRegStore>& slot = DefaultSlot();
    // Made on first call from DefaultFilePath. After ResetDefault the next call loads a new store,
    // while handles still holding the old one keep it alive and go on writing through it.
    if (!slot)
        slot = std::make_shared<CRegStore>(DefaultFilePath());
    return slot;
}

void CRegStore::ResetDefault()
{
    DefaultSlot().reset();
}

QString CRegStore::DefaultFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Trailing slashes are trimmed, but a lone "/" is kept.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // Empty when Qt knows no configuration folder. The store is then in memory only, and Create on
    // HKEY_CURRENT_USER refuses to work.
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/Vantorne/Orvella.reg");
}

void CRegStore::Load()
{
    // A missing file is not damage: the store just starts empty and clean.
    m_root = std::make_shared<RegKeyNode>();
    m_damaged = false;
    m_dirty = false;
    if (m_filePath.isEmpty() || !QFileInfo::exists(m_filePath))
        return;

    QFile file(m_filePath);
    std::string error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot be read: " + file.errorString().toStdString();
    } else if (file.size() > static_cast<qint64>(REG_MAX_FILE_SIZE)) {
        error = "the file is too large";
    } else {
        // Reads one byte past the limit, so a file that grew after the size check still fails the
        // parser's own size test.
        const QByteArray bytes = file.read(static_cast<qint64>(REG_MAX_FILE_SIZE) + 1);
        // Parsed into a separate root so that a file that fails part way leaves the empty tree,
        // not the keys read before the error.
        auto root = std::make_shared<RegKeyNode>();
        if (CRegParser(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
                .Parse(*root, error))
            m_root = root;
    }
    if (!error.empty()) {
        m_damaged = true;
        qCWarning(lcRegStore).noquote()
            << m_filePath << QStringLiteral(": ignored, the settings start empty (")
            << QString::fromStdString(error) << QStringLiteral(")");
    }
}

void CRegStore::Reload()
{
    // Old nodes are flagged deleted before the new tree replaces them, so handles opened before
    // the reload answer ERROR_KEY_DELETED.
    if (m_root)
        MarkDeleted(*m_root);
    Load();
}

std::string CRegStore::Serialize() const
{
    std::string out(kHeader);
    out.push_back('\n');
    AppendKey(out, *m_root, std::string(kRootName));
    return out;
}

LONG CRegStore::Flush()
{
    // A store with no change is never written, so an unchanged file keeps its own layout and
    // comments.
    if (!m_dirty)
        return ERROR_SUCCESS;
    if (m_filePath.isEmpty()) {
        m_dirty = false; // a store in memory only
        return ERROR_SUCCESS;
    }
    const QFileInfo info(m_filePath);
    // The folder is made first; failing that gives ERROR_PATH_NOT_FOUND and the store stays dirty.
    if (!QDir().mkpath(info.absolutePath()))
        return ERROR_PATH_NOT_FOUND;

    // The file we could not read may still matter to the user: keep a copy.
    if (m_damaged && QFileInfo::exists(m_filePath)) {
        // The copy must be made before the file is replaced; an earlier .damaged copy is removed
        // first so the copy can be made.
        const QString copy = m_filePath + QStringLiteral(".damaged");
        QFile::remove(copy);
        if (QFile::copy(m_filePath, copy))
            qCWarning(lcRegStore).noquote()
                << m_filePath << QStringLiteral(": the unreadable file is kept as") << copy;
    }

    // A settings file the user made read-only stays as it is.
    if (info.exists() && !info.isWritable())
        return ERROR_ACCESS_DENIED;
    const std::string text = Serialize();
    // ImiReplaceFileContents answers 0 or an errno value. On failure m_dirty stays set, so a later
    // Flush or Close tries again.
    if (const int err = IMILib::ImiReplaceFileContents(QFile::encodeName(m_filePath).toStdString(), text)) {
        qCWarning(lcRegStore).noquote() << m_filePath << QStringLiteral(": cannot be saved:")
                                        << QString::fromLocal8Bit(std::strerror(err));
        return ErrorFromErrno(err);
    }
    m_dirty = false;
    // Once the file is written it is readable again, so no further .damaged copy is made.
    m_damaged = false;
    return ERROR_SUCCESS;
}

// ---- CRegKey --------------------------------------------------------------------------------

CRegKey::~CRegKey()
{
    // Close flushes a dirty store, but its result is lost here.
    Close();
}

CRegKey::CRegKey(CRegKey&& other) noexcept
    : m_store(std::move(other.m_store)), m_node(std::move(other.m_node)), m_sam(other.m_sam)
{
    // The moved-from handle is left closed: both pointers empty and no rights.
    other.m_sam = 0;
}

CRegKey& CRegKey::operator=(CRegKey&& other) noexcept
{
    if (this != &other) {
        // Closing first flushes the store this object held before it takes the other's key.
        Close();
        m_store = std::move(other.m_store);
        m_node = std::move(other.m_node);
        m_sam = other.m_sam;
        other.m_sam = 0;
    }
    return *this;
}

LONG CRegKey::CheckOpen(REGSAM need) const
{
    // need 0 checks only that the handle is open and its key not deleted; otherwise every bit of
    // need must be in the handle's mask.
    if (!m_node || !m_store)
        return ERROR_INVALID_HANDLE;
    if (m_node->deleted)
        return ERROR_KEY_DELETED;
    if ((m_sam & need) != need)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LONG CRegKey::Attach(const std::shared_ptr<CRegStore>& store, const std::shared_ptr<RegKeyNode>& from,
                     std::string_view keyName, REGSAM sam, bool create, DWORD* disposition)
{
    // The walk below fails only for a missing key when create is false. In that case, or on any
    // earlier error, this handle keeps the key it already held.
    if (!store || !from)
        return ERROR_INVALID_HANDLE;
    if (from->deleted)
        return ERROR_KEY_DELETED;
    std::vector<std::string_view> parts;
    if (const LONG r = SplitPath(keyName, parts); r != ERROR_SUCCESS)
        return r;
    if (from->depth + parts.size() > REG_MAX_KEY_DEPTH)
        return ERROR_INVALID_PARAMETER;

    std::shared_ptr<RegKeyNode> node = from;
    bool created = false;
    for (std::string_view part : parts) {
        std::shared_ptr<RegKeyNode> sub = FindSubKey(*node, part);
        if (!sub) {
            if (!create)
                return ERROR_FILE_NOT_FOUND;
            sub = AddSubKey(*node, part);
            created = true;
        }
        node = std::move(sub);
    }
    // Only a new key dirties the store; opening an existing path changes nothing.
    if (created)
        store->MarkDirty();

    // The key that this object held is closed only now: the parent may be
    // this very object.
    std::shared_ptr<CRegStore> keepStore = store;
    // Close may flush the store, and its result is not passed on.
    Close();
    m_store = std::move(keepStore);
    m_node = std::move(node);
    m_sam = sam;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG CRegKey::Create(HKEY parent, std::string_view keyName, REGSAM sam, DWORD* disposition)
{
    // HKEY_CURRENT_USER is the only predefined key accepted.
    if (parent != HKEY_CURRENT_USER)
        return ERROR_INVALID_HANDLE;
    std::shared_ptr<CRegStore> store = CRegStore::Default();
    // Without a configuration folder nothing could ever be saved.
    if (store->FilePath().isEmpty())
        return ERROR_PATH_NOT_FOUND;
    return Create(store, keyName, sam, disposition);
}

LONG CRegKey::Create(const CRegKey& parent, std::string_view keyName, REGSAM sam, DWORD* disposition)
{
    if (const LONG r = parent.CheckOpen(KEY_CREATE_SUB_KEY); r != ERROR_SUCCESS)
        return r;
    // Copied to locals because Attach closes this object, and parent may be this very object.
    std::shared_ptr<CRegStore> store = parent.m_store;
    std::shared_ptr<RegKeyNode> node = parent.m_node;
    return Attach(store, node, keyName, sam, true, disposition);
}

LONG CRegKey::Create(const std::shared_ptr<CRegStore>& store, std::string_view keyName, REGSAM sam,
                     DWORD* disposition)
{
    if (!store)
        return ERROR_INVALID_HANDLE;
    // A copy in case store refers to this object's own m_store, which Attach resets when it
    // closes.
    std::shared_ptr<CRegStore> keep = store;
    std::shared_ptr<RegKeyNode> root = keep->m_root;
    return Attach(keep, root, keyName, sam, true, disposition);
}

LONG CRegKey::Open(HKEY parent, std::string_view keyName, REGSAM sam)
{
    if (parent != HKEY_CURRENT_USER)
        return ERROR_INVALID_HANDLE;
    // Unlike Create, opening works on a store with no file path, which then reads as the empty
    // tree.
    return Open(CRegStore::Default(), keyName, sam);
}

LONG CRegKey::Open(const CRegKey& parent, std::string_view keyName, REGSAM sam)
{
    // Opening below a parent needs no right on the parent beyond its being open.
    if (const LONG r = parent.CheckOpen(0); r != ERROR_SUCCESS)
        return r;
    std::shared_ptr<CRegStore> store = parent.m_store;
    std::shared_ptr<RegKeyNode> node = parent.m_node;
    return Attach(store, node, keyName, sam, false, nullptr);
}

LONG CRegKey::Open(const std::shared_ptr<CRegStore>& store, std::string_view keyName, REGSAM sam)
{
    if (!store)
        return ERROR_INVALID_HANDLE;
    std::shared_ptr<CRegStore> keep = store;
    std::shared_ptr<RegKeyNode> root = keep->m_root;
    return Attach(keep, root, keyName, sam, false, nullptr);
}

LONG CRegKey::Close()
{
    LONG r = ERROR_SUCCESS;
    // Any handle's Close flushes every change to the store, including changes made through other
    // handles. Closing an already closed handle answers ERROR_SUCCESS.
    if (m_store && m_node && m_store->IsDirty())
        r = m_store->Flush();
    m_node.reset();
    m_store.reset();
    m_sam = 0;
    return r;
}

LONG CRegKey::Flush()
{
    if (const LONG r = CheckOpen(0); r != ERROR_SUCCESS)
        return r;
    return m_store->Flush();
}

LONG CRegKey::QueryValue(std::string_view valueName, DWORD* type, void* data, ULONG* bytes) const
{
    if (const LONG r = CheckOpen(KEY_QUERY_VALUE); r != ERROR_SUCCESS)
        return r;
    // With data null and bytes set, only the size is reported. If *bytes is smaller than the
    // value, for example 4 for a 10-byte value, *bytes becomes 10 and the call answers
    // ERROR_MORE_DATA. The type is written in every case.
    if (data && !bytes)
        return ERROR_INVALID_PARAMETER;
    const RegValue* v = FindValue(*m_node, valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    if (!bytes)
        return ERROR_SUCCESS;
    const auto size = static_cast<ULONG>(v->data.size());
    if (data) {
        if (*bytes < size) {
            *bytes = size;
            return ERROR_MORE_DATA;
        }
        if (size)
            std::memcpy(data, v->data.data(), size);
    }
    *bytes = size;
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryDWORDValue(std::string_view valueName, DWORD& value) const
{
    if (const LONG r = CheckOpen(KEY_QUERY_VALUE); r != ERROR_SUCCESS)
        return r;
    const RegValue* v = FindValue(*m_node, valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    // Data longer than four bytes answers ERROR_MORE_DATA whatever its type; shorter data or
    // another type answers ERROR_INVALID_DATA.
    if (v->data.size() > 4)
        return ERROR_MORE_DATA;
    if (v->type != REG_DWORD || v->data.size() != 4)
        return ERROR_INVALID_DATA;
    value =
        DWORD(v->data[0]) | (DWORD(v->data[1]) << 8) | (DWORD(v->data[2]) << 16) | (DWORD(v->data[3]) << 24);
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryBinaryValue(std::string_view valueName, void* data, ULONG* bytes) const
{
    if (const LONG r = CheckOpen(KEY_QUERY_VALUE); r != ERROR_SUCCESS)
        return r;
    if (!bytes)
        return ERROR_INVALID_PARAMETER;
    const RegValue* v = FindValue(*m_node, valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    // Only REG_BINARY is accepted; QueryValue then looks the value up again and applies the same
    // size rules.
    if (v->type != REG_BINARY)
        return ERROR_INVALID_DATA;
    return QueryValue(valueName, nullptr, data, bytes);
}

LONG CRegKey::QueryStringValue(std::string_view valueName, char* buffer, ULONG* chars) const
{
    if (const LONG r = CheckOpen(KEY_QUERY_VALUE); r != ERROR_SUCCESS)
        return r;
    if (!chars)
        return ERROR_INVALID_PARAMETER;
    // *chars counts bytes including the terminating zero, and on entry it is the buffer's
    // capacity.
    const ULONG capacity = *chars;
    const RegValue* v = FindValue(*m_node, valueName);
    if (!v) {
        *chars = 0;
        return ERROR_FILE_NOT_FOUND;
    }
    // On a type mismatch *chars is left as it was.
    if (v->type != REG_SZ && v->type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    const auto size = static_cast<ULONG>(v->data.size());
    // An empty value reads as an empty string with a count of 0.
    if (size == 0) {
        if (buffer && capacity > 0)
            buffer[0] = '\0';
        *chars = 0;
        return ERROR_SUCCESS;
    }
    if (v->data.back() != 0)
        return ERROR_INVALID_DATA;
    *chars = size;
    // With no buffer only the needed size is reported, as the overload below uses it.
    if (!buffer)
        return ERROR_SUCCESS;
    if (capacity < size)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, v->data.data(), size);
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryStringValue(std::string_view valueName, std::string& value) const
{
    ULONG chars = 0;
    // That call has already checked that the value exists and that its data ends in a zero, so v
    // below is not null.
    if (const LONG r = QueryStringValue(valueName, nullptr, &chars); r != ERROR_SUCCESS)
        return r;
    const RegValue* v = FindValue(*m_node, valueName);
    const char* text = reinterpret_cast<const char*>(v->data.data());
    // strnlen stops at the first zero, so a string with a zero inside reads as its text up to that
    // zero.
    value.assign(text, v->data.empty() ? 0 : ::strnlen(text, v->data.size()));
    return ERROR_SUCCESS;
}

LONG CRegKey::SetValue(std::string_view valueName, DWORD type, const void* data, ULONG bytes)
{
    if (const LONG r = CheckOpen(KEY_SET_VALUE); r != ERROR_SUCCESS)
        return r;
    // Zero bytes with null data is allowed and stores an empty value.
    if (!IsValidValueName(valueName) || bytes > REG_MAX_VALUE_SIZE || (!data && bytes))
        return ERROR_INVALID_PARAMETER;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> bytesCopy(p, p + bytes);
    if (RegValue* v = FindValue(*m_node, valueName)) {
        // Writing the same type and bytes again changes nothing and does not dirty the store, so
        // no save follows.
        if (v->type == type && v->data == bytesCopy)
            return ERROR_SUCCESS;
        // An existing value keeps the spelling of its name as first stored, even when valueName
        // differs in case.
        v->type = type;
        v->data = std::move(bytesCopy);
    } else {
        // New values go to the end, which is the order EnumValue and the file use.
        m_node->values.push_back(RegValue{std::string(valueName), type, std::move(bytesCopy)});
    }
    m_store->MarkDirty();
    return ERROR_SUCCESS;
}

LONG CRegKey::SetDWORDValue(std::string_view valueName, DWORD value)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16),
                               static_cast<std::uint8_t>(value >> 24)};
    return SetValue(valueName, REG_DWORD, b, 4);
}

LONG CRegKey::SetBinaryValue(std::string_view valueName, const void* data, ULONG bytes)
{
    return SetValue(valueName, REG_BINARY, data, bytes);
}

LONG CRegKey::SetStringValue(std::string_view valueName, std::string_view value, DWORD type)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_PARAMETER;
    // Text after an embedded zero is dropped: "ab\0cd" is stored as the 3 bytes "ab\0".
    const std::size_t zero = value.find('\0');
    if (zero != std::string_view::npos)
        value = value.substr(0, zero);
    // With the terminating zero appended the size stays within REG_MAX_VALUE_SIZE, the same bound
    // the parser applies to quoted strings.
    if (value.size() >= REG_MAX_VALUE_SIZE)
        return ERROR_INVALID_PARAMETER;
    std::string data(value);
    data.push_back('\0');
    return SetValue(valueName, type, data.data(), static_cast<ULONG>(data.size()));
}

LONG CRegKey::DeleteValue(std::string_view valueName)
{
    if (const LONG r = CheckOpen(KEY_SET_VALUE); r != ERROR_SUCCESS)
        return r;
    auto& values = m_node->values;
    const auto it = std::find_if(values.begin(), values.end(),
                                 [&](const RegValue& v) { return NamesEqual(v.name, valueName); });
    if (it == values.end())
        return ERROR_FILE_NOT_FOUND;
    // Erasing shifts the values after it, so EnumValue indices change.
    values.erase(it);
    m_store->MarkDirty();
    return ERROR_SUCCESS;
}

namespace {

// The parent of the key at path below from, and the key's index in it.
LONG FindForDelete(const std::shared_ptr<RegKeyNode>& from, std::string_view path,
                   std::shared_ptr<RegKeyNode>& parent, std::size_t& index)
{
    // An empty path gives ERROR_BAD_PATHNAME, so a handle cannot delete its own key this way.
    std::vector<std::string_view> parts;
    if (const LONG r = SplitPath(path, parts); r != ERROR_SUCCESS)
        return r;
    if (parts.empty())
        return ERROR_BAD_PATHNAME;
    parent = from;
    // Walks every component but the last, to the parent of the key to delete; index then points
    // into that parent's list.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = FindSubKey(*parent, parts[i]);
        if (!parent)
            return ERROR_FILE_NOT_FOUND;
    }
    auto& subs = parent->subKeys;
    for (index = 0; index < subs.size(); ++index)
        if (NamesEqual(subs[index]->name, parts.back()))
            return ERROR_SUCCESS;
    return ERROR_FILE_NOT_FOUND;
}

} // namespace

LONG CRegKey::DeleteSubKey(std::string_view keyName)
{
    if (const LONG r = CheckOpen(0); r != ERROR_SUCCESS)
        return r;
    std::shared_ptr<RegKeyNode> parent;
    std::size_t index = 0;
    if (const LONG r = FindForDelete(m_node, keyName, parent, index); r != ERROR_SUCCESS)
        return r;
    // A key with sub-keys is refused with ERROR_ACCESS_DENIED, but values do not block the delete.
    // Beyond the handle being open, no access right is checked.
    if (!parent->subKeys[index]->subKeys.empty())
        return ERROR_ACCESS_DENIED;
    // Flagged before it is erased from its parent, while the parent's pointer still keeps the node
    // alive; handles to it then answer ERROR_KEY_DELETED.
    MarkDeleted(*parent->subKeys[index]);
    parent->subKeys.erase(parent->subKeys.begin() + static_cast<std::ptrdiff_t>(index));
    m_store->MarkDirty();
    return ERROR_SUCCESS;
}

LONG CRegKey::RecurseDeleteKey(std::string_view keyName)
{
    if (const LONG r = CheckOpen(0); r != ERROR_SUCCESS)
        return r;
    std::shared_ptr<RegKeyNode> parent;
    std::size_t index = 0;
    if (const LONG r = FindForDelete(m_node, keyName, parent, index); r != ERROR_SUCCESS)
        return r;
    // The same as DeleteSubKey, but with no check for sub-keys: the whole subtree is flagged and
    // unlinked in one step.
    MarkDeleted(*parent->subKeys[index]);
    parent->subKeys.erase(parent->subKeys.begin() + static_cast<std::ptrdiff_t>(index));
    m_store->MarkDirty();
    return ERROR_SUCCESS;
}

LONG CRegKey::EnumKey(DWORD index, std::string& name) const
{
    if (const LONG r = CheckOpen(KEY_ENUMERATE_SUB_KEYS); r != ERROR_SUCCESS)
        return r;
    // Keys appear in insertion order, and indices shift after a delete.
    if (index >= m_node->subKeys.size())
        return ERROR_NO_MORE_ITEMS;
    name = m_node->subKeys[index]->name;
    return ERROR_SUCCESS;
}

LONG CRegKey::EnumValue(DWORD index, std::string& name, DWORD* type, ULONG* bytes) const
{
    if (const LONG r = CheckOpen(KEY_QUERY_VALUE); r != ERROR_SUCCESS)
        return r;
    if (index >= m_node->values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegValue& v = m_node->values[index];
    name = v.name;
    if (type)
        *type = v.type;
    // bytes receives only the size, without copying the data.
    if (bytes)
        *bytes = static_cast<ULONG>(v.data.size());
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryInfo(DWORD* subKeys, DWORD* values) const
{
    // Both counts are checked against KEY_QUERY_VALUE; KEY_ENUMERATE_SUB_KEYS is not needed for
    // the sub-key count.
    if (const LONG r = CheckOpen(KEY_QUERY_VALUE); r != ERROR_SUCCESS)
        return r;
    if (subKeys)
        *subKeys = static_cast<DWORD>(m_node->subKeys.size());
    if (values)
        *values = static_cast<DWORD>(m_node->values.size());
    return ERROR_SUCCESS;
}

} // namespace Platform
