// The installed program: what `cmake --install` puts where, that the program
// finds its files there under any prefix, and that the desktop's validators
// take the launcher entry and the AppStream metadata.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "app/programfiles.h"

namespace {

const QString kAppId = QStringLiteral("com.vantorne.Orvella");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QString output; // stdout and stderr
};

ToolRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    ToolRun run;
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.started = true;
    run.exitCode = p.exitCode();
    run.output = QString::fromUtf8(p.readAll());
    return run;
}

// The keys of the [Desktop Entry] group, as written.
std::map<QString, QString> DesktopEntry(const QString& path)
{
    std::map<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray& raw : ReadAll(path).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inGroup && eq > 0)
            keys[line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
    }
    return keys;
}

// The texts of a metainfo file's simple elements (id, name, binary...), the
// first of each name; "launchable:<type>" for launchables.
std::map<QString, QString> MetainfoTexts(const QString& path)
{
    static const QStringList kSimple = {QStringLiteral("id"), QStringLiteral("name"),
                                        QStringLiteral("summary"), QStringLiteral("launchable"),
                                        QStringLiteral("binary")};
    std::map<QString, QString> texts;
    QXmlStreamReader xml(ReadAll(path));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || !kSimple.contains(xml.name().toString()))
            continue;
        QString key = xml.name().toString();
        if (key == QStringLiteral("launchable"))
            key += QLatin1Char(':') + xml.attributes().value(QStringLiteral("type")).toString();
        const QString text = xml.readElementText().trimmed();
        texts.emplace(key, text);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(QStringLiteral(ORVELLA_PROGRAM)))
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(m_destDir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), m_destDir.path());
        const ToolRun install = RunProgram(QStringLiteral(ORVELLA_CMAKE_COMMAND),
                                           {QStringLiteral("--install"), QStringLiteral(ORVELLA_BUILD_DIR),
                                            QStringLiteral("--prefix"), m_prefix},
                                           env);
        ASSERT_TRUE(install.started);
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
        m_root = m_destDir.path() + m_prefix;
    }

    QString Installed(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    // A prefix of no particular kind: the tree must work wherever it lands.
    const QString m_prefix = QStringLiteral("/opt/vantorne-orvella");
    QTemporaryDir m_destDir;
    QString m_root; // DESTDIR + prefix
};

TEST_F(InstallTest, ThePrefixHoldsTheProgramItsHelpAndItsDesktopFiles)
{
    const QString program = Installed(QStringLiteral("bin/orvella"));
    EXPECT_TRUE(QFileInfo(program).isExecutable());

    // The help page, found by the installed program where it looks for it.
    const QString help = Installed(QStringLiteral("share/orvella/orvella.chm"));
    EXPECT_EQ(ReadAll(help),
              ReadAll(QDir::cleanPath(QStringLiteral(ORVELLA_TEST_DATA_DIR "/../../res/help.html"))));
    EXPECT_EQ(QFileInfo(GetProgramDataFolder(program)).canonicalFilePath(),
              QFileInfo(Installed(QStringLiteral("share/orvella"))).canonicalFilePath());
    EXPECT_EQ(QFileInfo(FindProgramFile(program, QStringLiteral(".chm"))).canonicalFilePath(),
              QFileInfo(help).canonicalFilePath());

    // The theme's icons: each size a square picture of that size, and the drawing.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString path = Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + kAppId +
                                       QStringLiteral(".png"));
        const QImage icon(path);
        EXPECT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
    }
    EXPECT_TRUE(ReadAll(Installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + kAppId +
                                  QStringLiteral(".svg")))
                    .contains("<svg"));

    // The launcher: the program's own name and icon, no file argument (the
    // program reads none), a photographer's categories.
    const QString desktopFile =
        Installed(QStringLiteral("share/applications/") + kAppId + QStringLiteral(".desktop"));
    const std::map<QString, QString> entry = DesktopEntry(desktopFile);
    ASSERT_FALSE(entry.empty()) << desktopFile.toStdString();
    EXPECT_EQ(entry.at(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.at(QStringLiteral("Name")), QStringLiteral("Orvella"));
    EXPECT_EQ(entry.at(QStringLiteral("Exec")), QFileInfo(program).fileName());
    EXPECT_EQ(entry.at(QStringLiteral("Icon")), kAppId);
    EXPECT_EQ(entry.at(QStringLiteral("Categories")), QStringLiteral("Graphics;Photography;"));

    // The AppStream metadata names the same application and launcher.
    const QString metainfo =
        Installed(QStringLiteral("share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"));
    const std::map<QString, QString> texts = MetainfoTexts(metainfo);
    ASSERT_FALSE(texts.empty()) << metainfo.toStdString();
    EXPECT_EQ(texts.at(QStringLiteral("id")), kAppId);
    EXPECT_EQ(texts.at(QStringLiteral("name")), QStringLiteral("Orvella"));
    EXPECT_EQ(texts.at(QStringLiteral("launchable:desktop-id")), kAppId + QStringLiteral(".desktop"));
    EXPECT_EQ(texts.at(QStringLiteral("binary")), QFileInfo(program).fileName());
}

TEST_F(InstallTest, TheDesktopsValidatorsTakeTheLauncherAndTheMetadata)
{
    const QString desktopValidate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (desktopValidate.isEmpty() || appstream.isEmpty())
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is not installed";

    const ToolRun desktop =
        RunProgram(desktopValidate,
                   {Installed(QStringLiteral("share/applications/") + kAppId + QStringLiteral(".desktop"))});
    ASSERT_TRUE(desktop.started);
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.toStdString();
    EXPECT_TRUE(desktop.output.trimmed().isEmpty()) << desktop.output.toStdString(); // no warning either

    // As it stands, without overriding any of the validator's checks.
    const ToolRun metainfo = RunProgram(
        appstream, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                    Installed(QStringLiteral("share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"))});
    ASSERT_TRUE(metainfo.started);
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();
}

// A build tree keeps its files beside the program; an installed program finds
// them in its data folder; the build tree's file wins when both exist.
TEST(ProgramFilesTest, BesideTheProgramElseInTheInstalledDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("usr/bin/orvella"));
    const QString data =
        QDir::cleanPath(dir.filePath(QStringLiteral("usr/bin/") + QStringLiteral(ORVELLA_DATA_RELATIVE_DIR)));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
    ASSERT_TRUE(QDir().mkpath(data));
    EXPECT_EQ(GetProgramDataFolder(program), data);
    EXPECT_EQ(GetProgramDataFolder(QString()), QString());
    EXPECT_EQ(FindProgramFile(QString(), QStringLiteral(".chm")), QString());

    // Neither: the place beside the program (where a message says it is missing).
    EXPECT_EQ(FindProgramFile(program, QStringLiteral(".chm")), program + QStringLiteral(".chm"));
    QFile installed(data + QStringLiteral("/orvella.chm"));
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.close();
    EXPECT_EQ(FindProgramFile(program, QStringLiteral(".chm")), installed.fileName());
    QFile beside(program + QStringLiteral(".chm"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    EXPECT_EQ(FindProgramFile(program, QStringLiteral(".chm")), beside.fileName());
}

} // namespace
