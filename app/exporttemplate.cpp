#include "app/exporttemplate.h"

#include <QFile>
#include <QSaveFile>

#include "imilib/imiconvert.h"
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
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool LoadExportTemplateFile(const QString& path, const CTagsRegistry& registry,
                            ExportTemplateFileContent& content)
{
    content = ExportTemplateFileContent();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxExportTemplateFileSize)
        return false;
    const QByteArray bytes = file.read(kMaxExportTemplateFileSize + 1);
    if (bytes.size() > kMaxExportTemplateFileSize || file.error() != QFileDevice::NoError)
        return false;
    const std::string text =
        ToValidUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));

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
            // Save writes "//" before the comment.
            content.comment = line.size() > 2 ? line.substr(2) : std::string();
            first = false;
            continue;
        }
        const ImiTagId id = registry.GetIdByPath(line);
        if (id != 0)
            content.ids.push_back(id);
        else
            content.skipped.push_back(line);
    }
    return true;
}
