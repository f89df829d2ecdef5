// The command-line readers the tests use as independent oracles: exiftool and
// exiv2 (Debian packages), run on a file, their output parsed.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testutil {

inline bool HasTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromUtf8(name)).isEmpty();
}

// stdout of a tool; empty (ok false) when it is missing, fails to start or
// does not finish in time. The exit code is not checked (exiftool answers 1 for
// files it only warns about).
// perl with Spreadsheet::ParseExcel, a reader of workbooks independent of
// ours; empty when either is missing.
inline QString PerlWithParseExcel()
{
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    if (perl.isEmpty())
        return {};
    QProcess check;
    check.start(perl, {QStringLiteral("-MSpreadsheet::ParseExcel"), QStringLiteral("-e1")});
    return check.waitForFinished(30000) && check.exitCode() == 0 ? perl : QString();
}

inline QByteArray RunTool(const char* name, const QStringList& args, bool* ok = nullptr,
                          int* exitCode = nullptr)
{
    if (ok)
        *ok = false;
    const QString tool = QStandardPaths::findExecutable(QString::fromUtf8(name));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    if (ok)
        *ok = true;
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

inline QString Q(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

// Runs exiv2 with modify commands ("set Exif.Image.Make Orvella") on a file.
inline void Exiv2Modify(const std::filesystem::path& file, const QStringList& commands)
{
    QStringList args;
    for (const QString& c : commands)
        args << QStringLiteral("-M") + c;
    args << Q(file);
    int code = -1;
    bool ok = false;
    RunTool("exiv2", args, &ok, &code);
    ASSERT_TRUE(ok && code == 0) << "exiv2 could not modify " << file;
}

// The tags of one file in exiftool's JSON form: tag -> value text.
inline std::map<std::string, std::string> ExiftoolObjectTags(const QJsonObject& object)
{
    std::map<std::string, std::string> tags;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("SourceFile"))
            continue;
        const QJsonValue v = it.value();
        QString text;
        if (v.isString())
            text = v.toString();
        else if (v.isDouble())
            text = QString::number(v.toDouble(), 'g', 17);
        else if (v.isBool())
            text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else if (v.isArray())
            text = QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        else if (v.isObject())
            text = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        tags[key.toStdString()] = text.toStdString();
    }
    return tags;
}

// exiftool -j -G1 -a of several files in one run, without the file-system
// group: file (as given) -> tag -> value text (duplicates are kept apart by
// exiftool's "-a" names, e.g. "IFD0:Make"; with "-b" in extra, binary values
// come as "base64:...").
inline std::map<std::string, std::map<std::string, std::string>>
ExiftoolTagsOf(const std::vector<std::filesystem::path>& files, const QStringList& extra = {},
               const QString& groups = QStringLiteral("-G1"))
{
    std::map<std::string, std::map<std::string, std::string>> result;
    if (files.empty())
        return result;
    QStringList args{QStringLiteral("-j"),       groups,
                     QStringLiteral("-a"),       QStringLiteral("--System:all"),
                     QStringLiteral("-charset"), QStringLiteral("UTF8")};
    args << extra << QStringLiteral("--");
    for (const std::filesystem::path& f : files) {
        args << Q(f);
        result[f.string()];
    }
    const QJsonDocument doc = QJsonDocument::fromJson(RunTool("exiftool", args));
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject object = v.toObject();
        result[object.value(QStringLiteral("SourceFile")).toString().toStdString()] =
            ExiftoolObjectTags(object);
    }
    return result;
}

inline std::map<std::string, std::string> ExiftoolTags(const std::filesystem::path& file,
                                                       const QStringList& extra = {})
{
    auto all = ExiftoolTagsOf({file}, extra);
    return all.empty() ? std::map<std::string, std::string>() : all.begin()->second;
}

// exiftool 13 writes a warning met N times once, followed by " [xN]"; older
// releases write it once without a count. The text and the count.
inline std::pair<std::string, int> SplitWarningCount(const std::string& warning)
{
    const std::size_t open = warning.rfind(" [x");
    if (open == std::string::npos || warning.back() != ']')
        return {warning, 1};
    int count = 0;
    const char* first = warning.data() + open + 3;
    const char* last = warning.data() + warning.size() - 1;
    const auto [end, ec] = std::from_chars(first, last, count);
    if (ec != std::errc() || end != last || count < 1)
        return {warning, 1};
    return {warning.substr(0, open), count};
}

// The warnings of exiftool -validate -warning -a for several files in one
// run, each once per occurrence (the JSON form keeps only one of several).
inline std::map<std::string, std::multiset<std::string>>
ExiftoolWarningsOf(const std::vector<std::filesystem::path>& files)
{
    std::map<std::string, std::multiset<std::string>> warnings;
    if (files.empty())
        return warnings;
    QStringList args{QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"),
                     QStringLiteral("-s"), QStringLiteral("--")};
    for (const std::filesystem::path& f : files) {
        args << Q(f);
        warnings[f.string()];
    }
    const QByteArray out = RunTool("exiftool", args);
    // Several files come each after a "======== path" line; one alone has none.
    std::string current = files.front().string();
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("======== ")) {
            current = line.mid(9).trimmed().toStdString();
            continue;
        }
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == "Warning") {
            const auto [text, count] = SplitWarningCount(line.mid(colon + 1).trimmed().toStdString());
            for (int i = 0; i < count; ++i)
                warnings[current].insert(text);
        }
    }
    return warnings;
}

inline std::multiset<std::string> ExiftoolWarnings(const std::filesystem::path& file)
{
    return ExiftoolWarningsOf({file})[file.string()];
}

// exiv2 -pa -u -b of several files in one run: file (as given) -> every
// datum as (key, "type count value"), in exiv2's order; a value over several
// lines stays one.
inline std::map<std::string, std::vector<std::pair<std::string, std::string>>>
Exiv2ListingOf(const std::vector<std::filesystem::path>& files)
{
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> result;
    if (files.empty())
        return result;
    QStringList args{QStringLiteral("-pa"), QStringLiteral("-u"), QStringLiteral("-b")};
    for (const std::filesystem::path& f : files) {
        args << Q(f);
        result[f.string()];
    }
    const QString out = QString::fromUtf8(RunTool("exiv2", args));
    std::vector<std::pair<std::string, std::string>>* entries = nullptr;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        // exiv2 puts the file's path and two spaces before each datum when
        // it lists several files.
        QString rest = line;
        bool start = false;
        for (const std::filesystem::path& f : files) {
            const QString prefix = Q(f) + QStringLiteral("  ");
            if (files.size() > 1 && line.startsWith(prefix)) {
                entries = &result[f.string()];
                rest = line.mid(prefix.size());
                start = true;
                break;
            }
        }
        if (files.size() == 1) {
            entries = &result[files.front().string()];
            start = rest.startsWith(QLatin1String("Exif.")) || rest.startsWith(QLatin1String("Iptc.")) ||
                    rest.startsWith(QLatin1String("Xmp."));
        }
        if (start) {
            const int space = rest.indexOf(QLatin1Char(' '));
            entries->emplace_back(rest.left(space).toStdString(), rest.mid(space).simplified().toStdString());
        } else if (entries && !entries->empty()) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
            entries->back().second += "\n" + line.toStdString();
#pragma GCC diagnostic pop
        }
    }
    return result;
}

// Every value of one tag in file order (exiftool -a -s3 -b separates nothing,
// so -j with one tag is used): for repeated IPTC datasets such as Keywords.
inline QStringList ExiftoolList(const std::filesystem::path& file, const char* tag)
{
    const QJsonDocument doc = QJsonDocument::fromJson(
        RunTool("exiftool", {QStringLiteral("-j"), QStringLiteral("-charset"), QStringLiteral("iptc=UTF8"),
                             QStringLiteral("-") + QString::fromUtf8(tag), QStringLiteral("--"), Q(file)}));
    const QJsonValue v = doc.array().first().toObject().value(QString::fromUtf8(tag));
    QStringList list;
    if (v.isArray()) {
        for (const QJsonValue& item : v.toArray())
            list << (item.isString() ? item.toString() : QString::number(item.toDouble()));
    } else if (v.isString()) {
        list << v.toString();
    } else if (v.isDouble()) {
        list << QString::number(v.toDouble());
    }
    return list;
}

} // namespace testutil
