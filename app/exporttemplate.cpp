#include "app/exporttemplate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include <QFile>
#include <QFileInfo>

#include "imilib/imiconvert.h"
#include "imilib/imifilereplace.h"
#include "imilib/tagsregistry.h"

using namespace IMILib;

namespace {

// The comment with every line break written as CR LF.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Reads a whole regular file of at most kMaxExportTemplateFileSize bytes. A
// FIFO or a device chosen in the file dialog is refused rather than waited on.
bool ReadTemplateBytes(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxExportTemplateFileSize;
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        if (n == 0)
            break;
        // The file may grow while it is read: the limit holds all the same.
        if (bytes.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxExportTemplateFileSize))
            ok = false;
        else
            bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

// The byte offset after the first count characters (UTF-8 sequences) of text.
std::size_t SkipCharacters(const std::string& text, int count)
{
    std::size_t pos = 0;
    for (int i = 0; i < count && pos < text.size(); ++i) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return pos;
}

} // namespace

bool SaveExportTemplateFile(const QString& path, const std::string& comment,
                            const std::vector<std::uint32_t>& ids, const CTagsRegistry& registry)
{
    std::string text = "//" + WithCrLf(comment) + "\r\n";
    for (std::uint32_t id : ids) {
        const CImiRef<CTagsRegNode> node = registry.FindNodeById(id);
        if (!node)
            continue;
        text += registry.GetNodePath(node.Get());
        text += "\r\n";
    }
    // A template the user made read-only stays as it is.
    if (path.isEmpty() || (QFileInfo::exists(path) && !QFileInfo(path).isWritable()))
        return false;
    return ImiReplaceFileContents(QFile::encodeName(path).toStdString(), text) == 0;
}

bool LoadExportTemplateFile(const QString& path, const CTagsRegistry& registry,
                            ExportTemplateFileContent& content)
{
    content = ExportTemplateFileContent();
    std::string bytes;
    if (path.isEmpty() || !ReadTemplateBytes(QFile::encodeName(path).toStdString(), bytes))
        return false;
    // A text file in UTF-8 (or Windows-1252), perhaps with a byte-order mark.
    if (bytes.find('\0') != std::string::npos)
        return false;
    std::string_view view(bytes);
    if (view.substr(0, 3) == "\xEF\xBB\xBF")
        view.remove_prefix(3);
    const std::string text = ToValidUtf8(view);

    bool first = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        if (first) {
            // Save writes "//" before the comment: two characters, not two
            // bytes, so that the comment stays valid text.
            content.comment = line.substr(SkipCharacters(line, 2));
            first = false;
            continue;
        }
        // Only tags: a group's or family's path names no value to export.
        const ImiTagId id = registry.FindTag(line) ? registry.GetIdByPath(line) : 0;
        if (id != 0)
            content.ids.push_back(id);
        else
            content.skipped.push_back(line);
    }
    return true;
}
