// A running frame over a folder of test images: its rows by file name, the
// selection, the batches and their progress log, with message boxes and open
// dialogs answered by the test.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/filelistview.h"
#include "app/foldertreeitem.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "app/openfiledialog.h"
#include "app/progressdialog.h"
#include "imilib/tagsregistry.h"
#include "tests/support/app_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"
#include "tests/support/settings_testutil.h"

namespace frametest {

// The batch's progress window as the user sees it: null when none is shown
// (a closed one hides at once and goes a moment later).
inline QDialog* ProgressWindow(const QWidget* frame)
{
    for (QDialog* window : frame->findChildren<QDialog*>(QStringLiteral("CProgressDialog")))
        if (window->isVisible())
            return window;
    return nullptr;
}

// A control of the shown progress window by its id; null without a window.
template <class T>
T* ProgressControl(const QWidget* frame, int id)
{
    const QDialog* window = ProgressWindow(frame);
    return window ? window->findChild<T*>(QStringLiteral("idc_%1").arg(id)) : nullptr;
}

inline std::string ProgressLog(const QWidget* frame)
{
    const auto* log = ProgressControl<QPlainTextEdit>(frame, CProgressDialog::kLogId);
    return log ? log->toPlainText().toStdString() : std::string();
}

// What the line of a text export of corpus Reagan.jpg adds to " ... OK.":
// its two values with line breaks, which a line of the file cannot hold.
inline const char* const kReaganTextLeftOut =
    " (tags left out, as a line of the text file cannot hold a value with a line break: "
    "/Exif/Image/Description, /Iptc/Application/Caption)";

// The user's click on the progress window's Close; nothing without a window.
inline void CloseProgress(const QWidget* frame)
{
    if (auto* close = ProgressControl<QPushButton>(frame, CProgressDialog::kCloseId))
        close->click();
}

// A row's step is under way: the status line names its file and the log ends
// with that name, the step's outcome not written after it yet.
inline bool StepUnderWay(const QWidget* frame)
{
    const auto* status = ProgressControl<QLabel>(frame, CProgressDialog::kStatusId);
    return status && !status->text().isEmpty() && ProgressLog(frame).ends_with(status->text().toStdString());
}

class FrameFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        photos = dirs.Dir().MakeFolder("home/photos");
        oldBox = SetMessageBoxHook([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return boxAnswer;
        });
        oldDialog = SetOpenFileDialogHook([this](const OpenFileDialogRequest& r) {
            dialogs.push_back(r);
            return QString::fromStdString(chosenFile);
        });
    }
    void TearDown() override
    {
        frame.reset();
        SetMessageBoxHook(oldBox);
        SetOpenFileDialogHook(oldDialog);
    }

    std::string Path(const std::string& name) const { return photos + "/" + name; }

    // A frame showing the photos folder, rows sorted by name, on options an
    // earlier run stored.
    void StartFrame(bool toTrash = false, bool createThumbnail = false)
    {
        AppOptions options;
        options.MoveToRecycleBin = toTrash ? 1 : 0;
        options.CreateExifThumbnail = createThumbnail ? 1 : 0;
        settingstest::StoreOptions(options);
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->CreateFrameWindow());
        ASSERT_TRUE(WaitUntil([&] { return MainFrameTestAccess::IsSettled(*frame); }));
        FolderTreeItem record;
        ASSERT_TRUE(MakeFolderTreeItem(photos, record));
        frame->OpenFolder(&record);
        ASSERT_TRUE(WaitUntil([&] {
            return !MainFrameTestAccess::FolderReader(*frame).IsRunning() &&
                   FileListOf(*frame)->GetModel()->GetPendingCount() == 0;
        }));
        FileListOf(*frame)->GetListCtrl()->SortByHeaderClick(0);
    }

    int Row(const std::string& name) const
    {
        CFileListModel* model = FileListOf(*frame)->GetModel();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->data(model->index(r, 0)).toString().toStdString() == name)
                return r;
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    // Selects the files' rows; the first one has the focus and is shown in the panes.
    void Select(const std::vector<std::string>& names)
    {
        CFileListViewCtrl* list = FileListOf(*frame)->GetListCtrl();
        QItemSelectionModel* selection = list->selectionModel();
        selection->clearSelection();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QModelIndex index = list->GetModel()->index(Row(names[i]), 0);
            if (i == 0)
                selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    std::vector<std::string> SelectedNames() const
    {
        CFileListViewCtrl* list = FileListOf(*frame)->GetListCtrl();
        std::vector<std::string> names;
        for (const QModelIndex& index : list->selectionModel()->selectedRows())
            names.push_back(list->GetModel()->data(index).toString().toStdString());
        return names;
    }

    void WaitForBatch()
    {
        ASSERT_TRUE(WaitUntil([&] { return !MainFrameTestAccess::BatchWorker(*frame).IsRunning(); }));
        QCoreApplication::processEvents();
    }
    void Command(int id)
    {
        EXPECT_TRUE(frame->OnCommand(id, 0));
        WaitForBatch();
    }
    std::string Log() const { return ProgressLog(frame.get()); }
    IMILib::ImiTagId Id(const char* path) const
    {
        return IMILib::CTagsRegistry::GetInstance()->GetIdByPath(path);
    }

    IsolatedUserDirs dirs;
    std::string photos;
    std::unique_ptr<CMainFrame> frame;
    std::vector<MessageBoxRequest> boxes;
    int boxAnswer = IDYES;
    std::vector<OpenFileDialogRequest> dialogs;
    std::string chosenFile;
    MessageBoxHook oldBox;
    OpenFileDialogHook oldDialog;
};

} // namespace frametest
