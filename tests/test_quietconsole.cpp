// The console stays quiet while the program browses files that make the
// libraries beneath it talk (Exiv2 about odd maker notes and XMP, libtiff about
// raw files' directories, Qt's JPEG reader about damaged thumbnails): their
// messages go to logging categories that are off unless QT_LOGGING_RULES turns
// them on. libtiff writes straight to stderr unless told otherwise, so the
// browsing runs in a child process whose stderr is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "app/dotnetbuttontabctrl.h"
#include "app/filelistview.h"
#include "app/mainframe.h"
#include "app/propertydockview.h"
#include "tests/support/app_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderVariable = "ORVELLA_TEST_QUIET_FOLDER";

// Each makes one of the libraries talk while it is listed and shown.
constexpr const char* kTalkativeFiles[] = {
    "Nikon.nef",         // libtiff: unknown fields, a bogus strip size, a read error
    "CanonRaw.cr2",      // libtiff: missing tags, old-style JPEG compression
    "DNG.dng",           // libtiff, and Exiv2 about the Canon maker note
    "32-lens_data.jpeg", // Exiv2: a broken maker-note directory, a duplicate XMP node
    "exiv2-bug1247.jpg", // Qt's JPEG reader: a thumbnail with extraneous bytes
};

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ChildRun BrowseInChild(const QString& folder, const QString& loggingRules)
{
    QTemporaryDir runtime; // the child's own, so that Qt has nothing to say about a missing one
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFolderVariable), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (!loggingRules.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QuietConsoleTest.BrowsingTalkativeFilesPrintsNothing")});
    ChildRun run;
    run.finished = child.waitForFinished(300000) && child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.out = child.readAllStandardOutput();
    run.err = child.readAllStandardError();
    return run;
}

// What the child printed on stderr, less what the offscreen platform says of
// itself (it lacks window features that a desktop's platform has).
QStringList ConsoleLines(const QByteArray& err)
{
    QStringList lines;
    for (const QByteArray& line : err.split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith("This plugin does not support "))
            lines << QString::fromUtf8(line);
    }
    return lines;
}

// In the child: the real frame lists the folder and shows each file, with
// every tab of the property pane and the preview.
void BrowseFolder(const std::string& folder)
{
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->CreateFrameWindow());
    ASSERT_TRUE(WaitUntil([&] { return MainFrameTestAccess::IsSettled(*frame); }));
    FolderTreeItem record;
    ASSERT_TRUE(MakeFolderTreeItem(folder, record));
    frame->OpenFolder(&record);
    CFileListModel* model = FileListOf(*frame)->GetModel();
    ASSERT_TRUE(WaitUntil([&] {
        return !MainFrameTestAccess::FolderReader(*frame).IsRunning() && model->GetPendingCount() == 0;
    }));
    ASSERT_EQ(model->rowCount(), static_cast<int>(std::size(kTalkativeFiles)));
    CPropertyListDialog* pane =
        FindNamed<CPropertyDockView>(&*frame, "CPropertyDockViewContent")->GetDialog();
    ASSERT_NE(pane, nullptr);
    for (int row = 0; row < model->rowCount(); ++row) {
        frame->ShowItem(model->GetItem(model->GetPosition(row)));
        for (int tab = 0; tab < pane->GetTabCtrl()->GetItemCount(); ++tab) {
            pane->SelectTab(tab);
            QCoreApplication::processEvents();
        }
    }
    frame->close();
}

TEST(QuietConsoleTest, BrowsingTalkativeFilesPrintsNothing)
{
    const QByteArray childFolder = qgetenv(kFolderVariable);
    if (!childFolder.isEmpty()) {
        BrowseFolder(childFolder.toStdString());
        return;
    }

    const fs::path corpus = ORVELLA_CORPUS_DIR;
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : kTalkativeFiles)
        ASSERT_TRUE(fs::copy_file(corpus / name, fs::path(folder.path().toStdString()) / name)) << name;

    const ChildRun quiet = BrowseInChild(folder.path(), QString());
    ASSERT_TRUE(quiet.finished);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.out.toStdString() << quiet.err.toStdString();
    EXPECT_TRUE(quiet.out.contains("[  PASSED  ] 1 test")) << quiet.out.toStdString();
    EXPECT_EQ(ConsoleLines(quiet.err).join(QLatin1Char('\n')).toStdString(), "");

    // The messages are still there for whoever asks: under their categories.
    const ChildRun asked = BrowseInChild(
        folder.path(),
        QStringLiteral(
            "orvella.exiv2.debug=true;orvella.tiff.debug=true;qt.gui.imageio*=true;qt.imageformats.*=true"));
    ASSERT_TRUE(asked.finished);
    EXPECT_EQ(asked.exitCode, 0) << asked.out.toStdString() << asked.err.toStdString();
    for (const char* category : {"orvella.exiv2: Exiv2 ", "qt.gui.imageio.jpeg: "})
        EXPECT_TRUE(asked.err.contains(category)) << category << "\n" << asked.err.toStdString();
    // libtiff's messages reach its handler, or since Qt 6.8 the TIFF plugin's category.
    EXPECT_TRUE(asked.err.contains("orvella.tiff: libtiff ") || asked.err.contains("qt.imageformats.tiff: "))
        << asked.err.toStdString();
}

} // namespace
