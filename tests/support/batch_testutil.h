// What the batch tests share: a running frame over copies of real camera
// files, the pending edit, the Trash, the progress log's texts, exiftool's
// reading of a file, and actions run between a batch's steps.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QDir>
#include <QStringList>

#include "app/appmessages.h"
#include "app/batchoperation.h"
#include "app/imagereplace.h"
#include "app/mainframe.h"
#include "tests/support/files_testutil.h"
#include "tests/support/frame_testutil.h"
#include "tests/support/tools_testutil.h"

namespace batchtest {

using namespace IMILib;
using testutil::ExiftoolTags;
using testutil::FolderEntries;
using testutil::ReadBytes;
using testutil::WriteBytes;

namespace fs = std::filesystem;
inline const fs::path kCorpus = ORVELLA_CORPUS_DIR;

inline bool HaveTools()
{
    return testutil::HasTool("exiftool") && testutil::HasTool("exiv2");
}

inline bool Exiftool(const QStringList& args)
{
    int code = -1;
    bool ok = false;
    testutil::RunTool("exiftool", QStringList{"-q", "-q", "-overwrite_original"} + args, &ok, &code);
    return ok && code == 0;
}

inline std::string Tag(const std::string& file, const char* key)
{
    const auto tags = ExiftoolTags(file);
    const auto it = tags.find(key);
    return it == tags.end() ? std::string("<none>") : it->second;
}

class BatchTest : public frametest::FrameFolderTest {
protected:
    void SetUp() override
    {
        if (!HaveTools())
            GTEST_SKIP() << "exiftool or exiv2 is not installed";
        if (!fs::exists(kCorpus))
            GTEST_SKIP() << "no corpus";
        FrameFolderTest::SetUp();
    }
    void TearDown() override
    {
        FrameFolderTest::TearDown();
        SetReplaceImageHook({});
        SetMessageTraceHook({});
    }

    std::string Copy(const char* corpusName, std::string as = std::string())
    {
        if (as.empty())
            as = corpusName;
        const std::string target = photos + "/" + as;
        EXPECT_TRUE(fs::copy_file(kCorpus / corpusName, target)) << corpusName;
        // The user's own photo, whatever mode the corpus keeps its files in.
        ::chmod(target.c_str(), 0644);
        return target;
    }

    // The edit dialog's OK: its edit becomes the pending edit and the edit
    // batch starts over the selection.
    void StartEdit() { MainFrameTestAccess::StartEditBatch(*frame, edit); }
    void Batch(BatchOperation operation)
    {
        if (operation == BATCH_OP_EDIT)
            StartEdit();
        else
            MainFrameTestAccess::StartBatch(*frame, operation);
        WaitForBatch();
    }
    std::string Trash() const { return dirs.Data() + "/Trash"; }

    CImiMetadata edit; // what the edit dialog ends with
    // A step has made its new file beside the photo and is writing it: a
    // stop from now on meets the wait for the write helper (one that came
    // during the step's earlier file work would end the step before it).
    bool WaitsForTheHelper() const { return frametest::StepUnderWay(frame.get()) && !Leftovers().isEmpty(); }

    QStringList Leftovers() const
    {
        // Our temporary names are hidden ones.
        return QDir(QString::fromStdString(photos))
            .entryList({QStringLiteral(".IMI*"), QStringLiteral("IMI*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

inline const char* const kWritten = "EXIF data has been written successfully.\n";
// A file the batch found nothing to change in, and the end of a batch that changed no file.
inline const char* const kUnchanged = " ... Nothing to change, left as it is.";
inline const char* const kNothingChanged = "No file needed a change: no file has been rewritten.\n";

// Runs action on the frame's thread once the step that runs now has returned,
// as the user's input does: a step that waits for the write helper keeps the
// window's events going, but no input reaches the frame before it returns.
inline void AfterStep(CMainFrame* frame, std::function<void()> action)
{
    QMetaObject::invokeMethod(
        frame,
        [frame, action] {
            if (frametest::StepUnderWay(frame))
                AfterStep(frame, action);
            else
                action();
        },
        Qt::QueuedConnection);
}

// Runs action on the frame's thread once the batch's first row is done.
inline void AtFirstRow(CMainFrame* frame, std::function<void()> action)
{
    auto done = std::make_shared<bool>(false);
    SetMessageTraceHook([frame, action, done](const MessageTrace& t) {
        if (t.message != WM_USER_BATCH_ITEM || *done)
            return;
        *done = true;
        AfterStep(frame, action);
    });
}

// An export's completion text; kind as it names the files ("XML", "MS Excel", "text").
inline std::string ExportCompleted(const std::string& kind, const std::string& extension)
{
    return "Export completed.\nEach " + kind + " file has its image's name followed by \"" + extension +
           "\".\nFor example, photo.jpg is exported to photo.jpg" + extension + ".\n\nEach " + kind +
           " file is in the folder of its image.\n";
}

} // namespace batchtest
