// The frame's settings where the program keeps them between runs: the values
// under the settings key of the user's store and the 35 mm table's file. A
// test writes what an earlier run left before it makes the frame, and reads
// what the frame's close saved.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QListWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include "app/editing/customize35mmequivdlgpage.h"
#include "app/editing/dialogdata.h"
#include "app/editing/optionspropertydlg.h"
#include "app/efltable.h"
#include "app/mainframe.h"
#include "app/platform/regstore.h"
#include "app/settingstypes.h"
#include "res/resource.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/imagebytes_testutil.h"
#include "tests/support/registry_testutil.h"

inline bool operator==(const FileListColumn& a, const FileListColumn& b)
{
    return a.tag == b.tag && a.width == b.width;
}
inline void PrintTo(const FileListColumn& c, std::ostream* os)
{
    *os << "{" << std::hex << c.tag << std::dec << ", " << c.width << "}";
}

// The options pages' lists, found by their controls' object names (FindDlgItem).
template <class T>
T* PageControl(const QWidget& page, int id)
{
    return qobject_cast<T*>(FindDlgItem(&page, id));
}
inline QComboBox* GroupList(const CCustomizeColumnsDlgPage& page)
{
    return PageControl<QComboBox>(page, IDC_COLUMNS_GROUP);
}
inline QListWidget* AvailableList(const CCustomizeColumnsDlgPage& page)
{
    return PageControl<QListWidget>(page, IDC_COLUMNS_AVAILABLE);
}
inline QComboBox* GroupList(const CCustomizeExportDlgPage& page)
{
    return PageControl<QComboBox>(page, IDC_EXPORT_GROUP);
}
inline QListWidget* AvailableList(const CCustomizeExportDlgPage& page)
{
    return PageControl<QListWidget>(page, IDC_EXPORT_AVAILABLE);
}
inline QListWidget* TemplateList(const CCustomizeExportDlgPage& page)
{
    return PageControl<QListWidget>(page, IDC_EXPORT_TAGS);
}
// The 35 mm page's table of cameras and its model.
inline QTableView* EflList(const CCustomize35mmEquivDlgPage& page)
{
    return PageControl<QTableView>(page, IDC_EFL_LIST);
}
inline const CEflTableModel* EflModel(const CCustomize35mmEquivDlgPage& page)
{
    const QTableView* list = EflList(page);
    return list ? qobject_cast<const CEflTableModel*>(list->model()) : nullptr;
}

namespace settingstest {

// Writes values under the settings key, as an earlier run left them, and
// makes the next reader take the file. The version goes first unless
// withVersion is false.
inline void Store(const std::function<void(Platform::CRegKey&)>& write, bool withVersion = true)
{
    Platform::CRegKey key;
    ASSERT_EQ(key.Create(Platform::HKEY_CURRENT_USER, CMainFrame::kSettingsKey), Platform::ERROR_SUCCESS);
    if (withVersion)
        key.SetDWORDValue("ver", CMainFrame::kSettingsVersion);
    write(key);
    ASSERT_EQ(key.Close(), Platform::ERROR_SUCCESS);
    Platform::CRegStore::ResetDefault();
}

template <class T>
void SetRecords(Platform::CRegKey& key, const char* name, const std::vector<T>& records)
{
    key.SetBinaryValue(name, records.data(), static_cast<Platform::ULONG>(records.size() * sizeof(T)));
}

// The columns of a first start: file name, focal length, exposure time,
// aperture and flash, 100 pixels wide each.
inline std::vector<FileListColumn> DefaultColumns()
{
    // The ids from the built-in tables, whether a frame lives or not.
    const std::unique_ptr<IMILib::CTagsRegistryServer> registry = testutil::BuildTableRegistry();
    std::vector<FileListColumn> columns;
    for (const char* path : {"/File/Main/FileName", "/Exif/Photo/FocalLength", "/Exif/Photo/ExposureTime",
                             "/Exif/Photo/Aperture", "/Exif/Photo/Flash"})
        columns.push_back({registry->GetIdByPath(path), 100});
    return columns;
}

// The options ("Set1") and the columns ("Set0") an earlier run left.
inline void StoreOptions(const AppOptions& options)
{
    Store([&](Platform::CRegKey& key) { key.SetBinaryValue("Set1", &options, sizeof options); });
}
inline void StoreColumns(const std::vector<FileListColumn>& columns)
{
    Store([&](Platform::CRegKey& key) { SetRecords(key, "Set0", columns); });
}

// A binary value of the settings key as records; empty when it is missing.
template <class T>
std::vector<T> StoredRecords(const char* name)
{
    Platform::CRegStore::ResetDefault(); // what the file holds
    Platform::CRegKey key;
    if (key.Open(Platform::HKEY_CURRENT_USER, CMainFrame::kSettingsKey, Platform::KEY_READ) !=
        Platform::ERROR_SUCCESS)
        return {};
    Platform::ULONG bytes = 0;
    if (key.QueryBinaryValue(name, nullptr, &bytes) != Platform::ERROR_SUCCESS)
        return {};
    std::vector<T> records(bytes / sizeof(T));
    EXPECT_EQ(bytes % sizeof(T), 0u) << name;
    bytes = static_cast<Platform::ULONG>(records.size() * sizeof(T));
    key.QueryBinaryValue(name, records.data(), &bytes);
    return records;
}

inline std::vector<FileListColumn> StoredColumns()
{
    return StoredRecords<FileListColumn>("Set0");
}
inline std::vector<CategoryState> StoredCategories()
{
    return StoredRecords<CategoryState>("Set2");
}
inline std::vector<std::uint32_t> StoredTemplateIds()
{
    return StoredRecords<std::uint32_t>("Set3");
}
// The options saved; the seven words or none.
inline std::vector<std::uint32_t> StoredOptionWords()
{
    return StoredRecords<std::uint32_t>("Set1");
}
inline AppOptions StoredOptions()
{
    const std::vector<AppOptions> options = StoredRecords<AppOptions>("Set1");
    EXPECT_EQ(options.size(), 1u);
    return options.empty() ? AppOptions{} : options[0];
}
inline bool StoredTemplateInUse()
{
    const std::vector<std::uint8_t> flag = StoredRecords<std::uint8_t>("Set5");
    EXPECT_EQ(flag.size(), 1u);
    return !flag.empty() && flag[0] != 0;
}

// A text value of the settings key; empty when it is missing.
inline std::string StoredString(const char* name)
{
    Platform::CRegStore::ResetDefault();
    Platform::CRegKey key;
    std::string text;
    if (key.Open(Platform::HKEY_CURRENT_USER, CMainFrame::kSettingsKey, Platform::KEY_READ) ==
        Platform::ERROR_SUCCESS)
        key.QueryStringValue(name, text);
    return text;
}
inline std::string StoredFolder()
{
    return StoredString("cwd");
}
inline std::string StoredTemplateComment()
{
    return StoredString("Set4");
}

// The cameras of a 35 mm table file, in its order: "maker/model" each.
inline std::vector<std::string> TableFileCameras(const std::string& path)
{
    CEflTable table;
    table.LoadXml(path);
    std::vector<std::string> cameras;
    for (const EflEntry& row : table.GetItems())
        cameras.push_back(row.maker + "/" + row.model);
    return cameras;
}

// The user's Tools > Options: the action works in the dialog, which then
// closes with OK (or Cancel).
inline void InOptions(CMainFrame& frame, const std::function<void(COptionsPropertyDlg&)>& action,
                      bool ok = true)
{
    bool ran = false;
    edittest::OnModal<COptionsPropertyDlg>(
        [&](COptionsPropertyDlg& dialog) {
            action(dialog);
            edittest::Control<QAbstractButton>(&dialog, ok ? IDOK : IDCANCEL)->click();
        },
        &ran);
    EXPECT_TRUE(frame.OnCommand(ID_TOOLS_OPTIONS, 0));
    EXPECT_TRUE(ran);
}

// A check box of the settings page (IDC_SETTINGS_*) as the user leaves it,
// and as the dialog shows it.
inline void SetOption(CMainFrame& frame, int checkBox, bool checked)
{
    InOptions(frame, [&](COptionsPropertyDlg& dialog) {
        edittest::Control<QCheckBox>(&dialog.GetSettingsPage(), checkBox)->setChecked(checked);
    });
}
inline bool OptionShown(CMainFrame& frame, int checkBox)
{
    bool checked = false;
    InOptions(
        frame,
        [&](COptionsPropertyDlg& dialog) {
            checked = edittest::Control<QCheckBox>(&dialog.GetSettingsPage(), checkBox)->isChecked();
        },
        false);
    return checked;
}

// The cameras the 35 mm page lists, "maker/model" each.
inline std::vector<std::string> TableShown(CMainFrame& frame)
{
    std::vector<std::string> cameras;
    InOptions(
        frame,
        [&](COptionsPropertyDlg& dialog) {
            const QAbstractItemModel* model = EflList(dialog.Get35mmPage())->model();
            for (int r = 0; r < model->rowCount(); ++r)
                cameras.push_back(model->index(r, 0).data().toString().toStdString() + "/" +
                                  model->index(r, 1).data().toString().toStdString());
        },
        false);
    return cameras;
}

// The user imports a 35 mm table file on the options' 35 mm page.
inline void ImportTable(CMainFrame& frame, const std::string& path)
{
    InOptions(frame, [&](COptionsPropertyDlg& dialog) {
        edittest::OnModal<QFileDialog>([&](QFileDialog& files) {
            files.selectFile(QString::fromStdString(path));
            static_cast<QDialog&>(files).accept();
        });
        dialog.Get35mmPage().OnCommand(IDC_EFL_IMPORT);
    });
}

// A JPEG whose EXIF block names its camera: the frame meets the camera when
// it opens the file.
inline std::string CameraJpeg(const std::string& maker, const std::string& model)
{
    const auto ascii = [](std::uint16_t tag, const std::string& text) {
        return testutil::Entry{tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + '\0'};
    };
    const std::string exif =
        std::string("Exif\0\0", 6) + testutil::Tiff({ascii(0x010F, maker), ascii(0x0110, model)});
    return testutil::WithSegment(testutil::PlainJpeg(), testutil::Segment(0xE1, exif));
}

} // namespace settingstest
