// The frame's settings: the values under the settings key, the 35 mm table
// file and the tag-description file, loaded once during window creation and
// saved once when the frame closes.
#include <array>
#include <cstring>

#include <QCoreApplication>
#include <QFile>

#include "app/imagereplace.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "app/platform/errortext.h"
#include "app/platform/regstore.h"
#include "app/programfiles.h"
#include "app/tempfiles.h"
#include "imilib/imifilework.h"
#include "imilib/tagsfile.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace Platform;

namespace {

// Value names, in the order they are written.
constexpr const char* kVersion = "ver";
constexpr const char* kColumnsValue = "Set0";
constexpr const char* kOptions = "Set1";
constexpr const char* kTemplateIds = "Set3";
constexpr const char* kTemplateComment = "Set4";
constexpr const char* kTemplateInUse = "Set5";
constexpr const char* kCategories = "Set2";
constexpr const char* kFolder = "cwd";
constexpr std::array kValueOrder = {kVersion,         kColumnsValue,  kOptions,    kTemplateIds,
                                    kTemplateComment, kTemplateInUse, kCategories, kFolder};

// A binary value of n records: taken only when it is binary and its size is
// a multiple of the record's (0 included).
template <class T>
bool ReadRecords(const CRegKey& key, const char* name, std::vector<T>& records)
{
    ULONG size = 0;
    if (key.QueryBinaryValue(name, nullptr, &size) != ERROR_SUCCESS || size % sizeof(T) != 0)
        return false;
    std::vector<T> read(size / sizeof(T));
    if (size > 0 && key.QueryBinaryValue(name, read.data(), &size) != ERROR_SUCCESS)
        return false;
    records = std::move(read);
    return true;
}

// A binary value of exactly the record's size.
template <class T>
bool ReadRecord(const CRegKey& key, const char* name, T& record)
{
    ULONG size = 0;
    if (key.QueryBinaryValue(name, nullptr, &size) != ERROR_SUCCESS || size != sizeof(T))
        return false;
    T read;
    if (key.QueryBinaryValue(name, &read, &size) != ERROR_SUCCESS || size != sizeof(T))
        return false;
    record = read;
    return true;
}

// A string value that fits a buffer of the given size with its terminating
// zero; a longer one is not taken, never cut.
bool ReadString(const CRegKey& key, const char* name, std::size_t bufferSize, std::string& text)
{
    std::vector<char> buffer(bufferSize, '\0');
    ULONG chars = static_cast<ULONG>(bufferSize);
    if (key.QueryStringValue(name, buffer.data(), &chars) != ERROR_SUCCESS || chars == 0 ||
        chars > bufferSize)
        return false;
    text.assign(buffer.data(), std::strlen(buffer.data()));
    return true;
}

// Where the tag-description file is read and written; empty paths when the
// program's own path cannot be had.
IMILib::TagsFileLocation GetTagsFile()
{
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        return {};
    return IMILib::GetTagsFileLocation(QFile::encodeName(program).toStdString(),
                                       QFile::encodeName(GetProgramDataFolder(program)).toStdString());
}

} // namespace

int CMainFrame::LoadSettings()
{
    const IMILib::TagsFileLocation tags = GetTagsFile();
    // What a killed run left beside the program's own files goes at the
    // start, away from the window's thread.
    const std::string folders[] = {
        GetReplaceFolder(QFile::encodeName(Platform::CRegStore::DefaultFilePath()).toStdString()),
        GetReplaceFolder(CEflTable::DefaultFilePath()), GetReplaceFolder(tags.savePath)};
    IMILib::ImiRunFileWork([&] {
        for (const std::string& folder : folders)
            if (folder != "./")
                RemoveLeftoverTemporaries(folder);
    });

    // The tag-description file, whatever the settings hold.
    if (!tags.loadPath.empty())
        m_tagsRegistry.LoadTagsFile(tags.loadPath);

    CRegKey key;
    DWORD version = 0;
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey, KEY_READ) == ERROR_SUCCESS &&
        key.QueryDWORDValue(kVersion, version) == ERROR_SUCCESS && version == kSettingsVersion) {
        ReadRecords(key, kColumnsValue, m_columns);
        ReadRecord(key, kOptions, m_options);
        ReadRecords(key, kTemplateIds, m_exportTemplate.ids);
        if (!ReadString(key, kTemplateComment, kMaxTemplateComment, m_exportTemplate.comment))
            m_exportTemplate.comment.clear();
        std::uint8_t inUse = 0;
        if (ReadRecord(key, kTemplateInUse, inUse))
            m_exportTemplate.useTemplate = inUse != 0;
        ReadRecords(key, kCategories, m_categoryStates);
        // A path too long for the folder buffer is not taken: the first root
        // opens instead of a cut path.
        ReadString(key, kFolder, kMaxFolderPath, m_currentFolderPath);
    }
    // The 35 mm table has a file of its own: a settings store that is missing
    // or damaged does not make the user's factors go.
    m_eflFile.Load(m_eflTable, CEflTable::DefaultFilePath());

    if (m_columns.empty()) {
        for (const char* path : kDefaultColumnPaths) {
            FileListColumn column; // of the default width
            column.tag = m_tagsRegistry.GetIdByPath(path);
            m_columns.push_back(column);
        }
    }
    return 0;
}

int CMainFrame::SaveSettings()
{
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, kSettingsKey, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE) !=
        ERROR_SUCCESS)
        return 0; // nothing at all is saved, the files neither

    // The values go in their fixed order, whatever order an older file held.
    for (const char* name : kValueOrder)
        key.DeleteValue(name);
    key.SetDWORDValue(kVersion, kSettingsVersion);
    key.SetBinaryValue(kColumnsValue, m_columns.data(),
                       static_cast<ULONG>(m_columns.size() * sizeof(FileListColumn)));
    key.SetBinaryValue(kOptions, &m_options, sizeof m_options);
    key.SetBinaryValue(kTemplateIds, m_exportTemplate.ids.data(),
                       static_cast<ULONG>(m_exportTemplate.ids.size() * sizeof(std::uint32_t)));
    key.SetStringValue(kTemplateComment, m_exportTemplate.comment);
    const std::uint8_t inUse = m_exportTemplate.useTemplate ? 1 : 0;
    key.SetBinaryValue(kTemplateInUse, &inUse, 1);
    key.SetBinaryValue(kCategories, m_categoryStates.data(),
                       static_cast<ULONG>(m_categoryStates.size() * sizeof(CategoryState)));
    key.SetStringValue(kFolder, m_currentFolderPath);
    key.Close();

    // Written only when there is something to save, so that a table that was
    // not read never replaces the file. A failure is told: the cameras met and
    // the factors set would otherwise go without a word.
    const std::string eflPath = CEflTable::DefaultFilePath();
    if (!eflPath.empty() && m_eflFile.NeedsSave(m_eflTable)) {
        MakePath(eflPath, true);
        std::string problem;
        if (!m_eflFile.Save(m_eflTable, eflPath, &problem))
            AppMessageBox(this, QString::fromStdString(FormatText(IDS_EFL_SAVE_FAILED, eflPath, problem)),
                          QString(), MB_ICONERROR);
    }

    if (const IMILib::TagsFileLocation tags = GetTagsFile(); !tags.savePath.empty())
        m_tagsRegistry.SaveTagsFile(tags.savePath);
    return 0;
}
