#include "app/efltable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>

#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include "app/imagereplace.h"
#include "app/platform/errortext.h"
#include "app/tempfiles.h"
#include "imilib/imifd.h"
#include "imilib/imifilereplace.h"
#include "imilib/imixml.h"

using namespace IMILib;

Q_LOGGING_CATEGORY(lcEflTable, "orvella.settings")

namespace {

// The form in which the file carries a text, and so the form the table keeps.
std::string Normalize(const std::string& text)
{
    return ImiXmlCleanText(text);
}

// The first row of this camera; null when there is none.
const EflEntry* FindRow(const EflEntryArray& rows, const EflEntry& camera)
{
    for (const EflEntry& row : rows)
        if (row.maker == camera.maker && row.model == camera.model)
            return &row;
    return nullptr;
}

// This window's changes to the rows it read (base, now ours) applied to the
// rows the file holds now (theirs): their rows in their order less those
// deleted here, with the factors set here, then the rows new here that the
// file lacks. A factor set here wins over one set there.
EflEntryArray MergeRows(const EflEntryArray& base, const EflEntryArray& ours, const EflEntryArray& theirs)
{
    EflEntryArray merged;
    for (const EflEntry& row : theirs) {
        const EflEntry* was = FindRow(base, row);
        const EflEntry* now = FindRow(ours, row);
        if (was && !now)
            continue;
        EflEntry kept = row;
        // A factor changed here, or given here to a camera met there too.
        if (now && (was ? now->factor != was->factor : now->factor != 0))
            kept.factor = now->factor;
        merged.Add(std::move(kept));
    }
    for (const EflEntry& row : ours) {
        const EflEntry* was = FindRow(base, row);
        // A row the file lacks: new here, or deleted there after its factor
        // was changed here; one deleted there and unchanged here stays gone.
        if (!FindRow(merged, row) && (!was || was->factor != row.factor))
            merged.Add(row);
    }
    return merged;
}

// What the file at path is now (the file a link leads to): a file written
// since is another inode, size or modification time; invalid when there is none.
ImiFileIdentity FileIdentity(const std::string& path)
{
    return path.empty() ? ImiFileIdentity() : ImiGetFileIdentity(ImiResolveReplaceTarget(path));
}

// Held around one save of the file: two windows closing at the same moment
// save one after the other, the second merging into what the first wrote. The
// lock is the folder's own (flock), so no lock file is ever left behind; one
// not had within a few seconds (a window stopped in its save) is given up.
class CSaveLock {
public:
    explicit CSaveLock(const std::string& path) : m_fd(LockFolder(GetReplaceFolder(path), LOCK_EX, kAttempts))
    {}

private:
    static constexpr int kAttempts = 500; // 5 s in all
    CImiFd m_fd;
};

} // namespace

bool EflEntryArray::RemoveAt(std::size_t index)
{
    if (index >= m_rows.size())
        return false;
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

std::string CEflTable::DefaultFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty())
        return std::string();
    return QFile::encodeName(folder + QStringLiteral("/Vantorne/Orvella/") + QLatin1String(kFileName))
        .toStdString();
}

void CEflTable::SetCamera(const std::string& maker, const std::string& model)
{
    m_maker = maker;
    m_model = model;
}

bool CEflTable::AddItem(const std::string& maker, const std::string& model, double factor)
{
    if (!std::isfinite(factor))
        return false;
    m_items.Add(EflEntry{Normalize(maker), Normalize(model), factor, {}});
    return true;
}

bool CEflTable::Add(const EflEntry& row)
{
    if (!AddItem(row.maker, row.model, row.factor))
        return false;
    m_items.GetAt(m_items.GetCount() - 1)->other = row.other;
    return true;
}

bool CEflTable::SetFactor(std::size_t index, double factor)
{
    EflEntry* row = m_items.GetAt(index);
    if (!row || !std::isfinite(factor))
        return false;
    row->factor = factor;
    return true;
}

int CEflTable::FindItem(const std::string& maker, const std::string& model) const
{
    const std::string m = Normalize(maker);
    const std::string n = Normalize(model);
    int index = 0;
    for (const EflEntry& row : m_items) {
        if (row.maker == m && row.model == n)
            return index;
        ++index;
    }
    return -1;
}

const EflEntry* CEflTable::RecordCamera(const std::string& maker, const std::string& model)
{
    SetCamera(maker, model);
    if (maker.empty() || model.empty())
        return nullptr;
    const int index = FindItem(maker, model);
    if (index < 0) {
        AddItem(maker, model, 0);
        return nullptr;
    }
    return m_items.GetAt(static_cast<std::size_t>(index));
}

std::string FormatEflFactor(double factor)
{
    // A factor that is not finite never gets into the table; should one ever
    // come here, the file still gets a number.
    if (!std::isfinite(factor))
        factor = 0;
    char buf[400]; // the largest double has 309 digits before the point
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, factor, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return "0.000000";
    return std::string(buf, end);
}

bool ParseEflFactor(const std::string& text, double& factor)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no sign of its own beyond '-', and none before "inf".
    if (p == end || *p == '+' || *p == '-')
        return false;
    // A decimal comma right after the digits stands for the point: "1,7" is
    // 1.7 as the user meant it, not 1.
    std::string number(p, end);
    const std::size_t digits = number.find_first_not_of("0123456789");
    if (digits != std::string::npos && digits > 0 && number[digits] == ',' && digits + 1 < number.size() &&
        number[digits + 1] >= '0' && number[digits + 1] <= '9')
        number[digits] = '.';
    p = number.c_str();
    end = p + number.size();
    double v = 0;
    const auto [next, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ec != std::errc() || next == p || !std::isfinite(v))
        return false;
    factor = negative ? -v : v;
    return true;
}

int CEflTable::LoadXml(const std::string& path, std::string* rootName)
{
    m_items.RemoveAll();
    m_other.clear();
    if (rootName)
        rootName->clear();
    CImiXmlDoc doc;
    if (Failed(ImiXmlReadFile(path, doc)))
        return 0;
    const xmlNodePtr root = doc.GetRoot();
    if (!root)
        return 1;
    if (rootName)
        *rootName = ImiXmlGetName(root);
    // The root's own name is not looked at: files of other names load too.
    for (xmlNodePtr item : ImiXmlChildElements(root)) {
        if (!ImiXmlIsElement(item, "eflitem")) {
            m_other.push_back(ImiXmlElementToText(item));
            continue;
        }
        EflEntry row;
        bool hasModel = false;
        for (xmlNodePtr field : ImiXmlChildElements(item)) {
            // A field that occurs twice: the later one counts.
            if (ImiXmlIsElement(field, "maker")) {
                row.maker = ImiXmlGetText(field);
            } else if (ImiXmlIsElement(field, "model")) {
                row.model = ImiXmlGetText(field);
                hasModel = true;
            } else if (ImiXmlIsElement(field, "factor")) {
                ParseEflFactor(ImiXmlGetText(field), row.factor);
            } else {
                row.other.push_back(ImiXmlElementToText(field));
            }
        }
        // Some cameras write no model: their row is the user's all the same.
        if (!row.maker.empty() && hasModel)
            Add(row);
    }
    return 1;
}

bool CEflTable::SaveXml(const std::string& path, std::string* problem) const
{
    CImiXmlDoc doc;
    HRESULT hr = ImiXmlNewDocument(doc, kRootElement);
    const xmlNodePtr root = doc.GetRoot();
    for (auto row = m_items.begin(); Succeeded(hr) && row != m_items.end(); ++row) {
        const xmlNodePtr item = ImiXmlAddElement(root, "eflitem");
        if (!item || !ImiXmlAddTextElement(item, "maker", row->maker) ||
            !ImiXmlAddTextElement(item, "model", row->model) ||
            !ImiXmlAddTextElement(item, "factor", FormatEflFactor(row->factor)))
            hr = E_OUTOFMEMORY;
        for (const std::string& other : row->other)
            (void)ImiXmlAddElementFromText(item, other);
    }
    for (auto other = m_other.begin(); Succeeded(hr) && other != m_other.end(); ++other)
        (void)ImiXmlAddElementFromText(root, *other);
    if (Succeeded(hr))
        hr = ImiXmlSaveFile(doc, path);
    if (Failed(hr) && problem)
        *problem = GetErrorText(static_cast<std::uint32_t>(hr));
    return Succeeded(hr);
}

void CEflTableFile::Load(CEflTable& table, const std::string& path)
{
    m_state = State::Missing;
    m_userChanged = false;
    m_imported = false;
    // Taken before the file is read: a change in between is seen at the save.
    m_identity = FileIdentity(path);
    table.GetItems().RemoveAll();
    struct stat st {};
    if (!path.empty() && (::stat(path.c_str(), &st) == 0 || errno != ENOENT)) {
        if (table.LoadXml(path)) {
            m_state = State::Read;
        } else {
            m_state = State::Unreadable;
            qCWarning(lcEflTable).noquote() << QFile::decodeName(path.c_str()) +
                                                   QStringLiteral(": cannot be read; the 35 mm table starts "
                                                                  "empty and the file is left as it is");
        }
    }
    m_saved = table.GetItems();
}

void CEflTableFile::NoteUserChange(const EflEntryArray& before, const CEflTable& table, bool imported)
{
    if (table.GetItems() != before || imported)
        m_userChanged = true;
    if (imported)
        m_imported = true;
}

bool CEflTableFile::NeedsSave(const CEflTable& table) const
{
    // Cameras met while the file could not be read are no reason to write
    // over it; the user's own changes are.
    return (table.GetItems() != m_saved || m_imported) && (m_state != State::Unreadable || m_userChanged);
}

bool CEflTableFile::Save(CEflTable& table, const std::string& path, std::string* problem)
{
    if (!NeedsSave(table))
        return true;
    if (path.empty())
        return false;
    const QString file = QFile::decodeName(path.c_str());
    const CSaveLock lock(path);
    CEflTable written;
    written.GetItems() = table.GetItems();
    written.SetOtherElements(table.GetOtherElements());
    const ImiFileIdentity now = FileIdentity(path);
    if (!m_imported && now.valid && now != m_identity) {
        // Another window wrote the file since it was read: this window's
        // changes go into what it holds now.
        CEflTable current;
        if (current.LoadXml(path)) {
            written.GetItems() = MergeRows(m_saved, table.GetItems(), current.GetItems());
            written.SetOtherElements(current.GetOtherElements());
            m_state = State::Read;
        } else {
            m_state = State::Unreadable;
            if (!m_userChanged) {
                qCWarning(lcEflTable).noquote()
                    << file +
                           QStringLiteral(": changed by another program and cannot be read; it is left as it "
                                          "is, and the cameras met are not saved");
                return true;
            }
        }
    }
    if (m_state == State::Unreadable && QFile::exists(file)) {
        // The file we could not read may still matter to the user: a copy
        // stays, or nothing is written.
        const QString copy = QFile::decodeName(DamagedPath(path).c_str());
        QFile::remove(copy);
        if (!QFile::copy(file, copy)) {
            qCWarning(lcEflTable).noquote() << file + QStringLiteral(": cannot be kept as")
                                            << copy + QStringLiteral("; the 35 mm table is not saved");
            if (problem)
                *problem =
                    "the file there cannot be read, and a copy of it cannot be kept as " + DamagedPath(path);
            return false;
        }
        qCWarning(lcEflTable).noquote() << file + QStringLiteral(": the unreadable file is kept as") << copy;
    }
    if (!written.SaveXml(path, problem))
        return false;
    m_state = State::Read;
    m_saved = written.GetItems();
    m_identity = FileIdentity(path);
    m_userChanged = false;
    m_imported = false;
    table.GetItems() = m_saved;
    return true;
}
