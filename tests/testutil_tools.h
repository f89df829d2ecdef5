// The command-line readers the tests use as independent oracles: exiftool and
// exiv2 (Debian packages), run on a file, their output parsed.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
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

// One file's object of exiftool's JSON: tag -> value text.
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

inline QStringList ExiftoolTagArgs(const QStringList& extra)
{
    return QStringList{QStringLiteral("-j"),           QStringLiteral("-G1"),      QStringLiteral("-a"),
                       QStringLiteral("--System:all"), QStringLiteral("-charset"), QStringLiteral("UTF8")} +
           extra;
}

// exiftool -j -G1 -a of a file without the file-system group: tag -> value
// text (duplicates are kept apart by exiftool's "-a" names, e.g. "IFD0:Make").
inline std::map<std::string, std::string> ExiftoolTags(const std::filesystem::path& file,
                                                       const QStringList& extra = {})
{
    const QJsonDocument doc = QJsonDocument::fromJson(
        RunTool("exiftool", ExiftoolTagArgs(extra) << QStringLiteral("--") << Q(file)));
    return ExiftoolObjectTags(doc.array().first().toObject());
}

// The same for many files in one run of exiftool: file path -> its tags.
inline std::map<std::string, std::map<std::string, std::string>>
ExiftoolTagsOfFiles(const std::vector<std::string>& files, const QStringList& extra = {})
{
    std::map<std::string, std::map<std::string, std::string>> result;
    if (files.empty())
        return result;
    QStringList args = ExiftoolTagArgs(extra) << QStringLiteral("--");
    for (const std::string& file : files)
        args << QString::fromStdString(file);
    const QJsonDocument doc = QJsonDocument::fromJson(RunTool("exiftool", args));
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject object = value.toObject();
        result[object.value(QLatin1String("SourceFile")).toString().toStdString()] =
            ExiftoolObjectTags(object);
    }
    return result;
}

// The warnings of exiftool -validate -warning -a for a file, each once per
// occurrence (the JSON form keeps only one of several).
inline std::multiset<std::string> ExiftoolWarnings(const std::filesystem::path& file)
{
    std::multiset<std::string> warnings;
    const QByteArray out =
        RunTool("exiftool", {QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"),
                             QStringLiteral("-s"), QStringLiteral("--"), Q(file)});
    for (const QByteArray& line : out.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == "Warning")
            warnings.insert(line.mid(colon + 1).trimmed().toStdString());
    }
    return warnings;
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
