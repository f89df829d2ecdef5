// The tag-description file: written from the registry, edited by hand, read back.
#include <gtest/gtest.h>

#include <string>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "imilib/tagsfile.h"
#include "imilib/tagsregistry.h"
#include "tests/support/files_testutil.h"

using namespace IMILib;

namespace {

constexpr ImiTagId kMake = 0x0201010f;
constexpr ImiTagId kKeywords = 0x03020019;

class TagsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("orvella.tags")).toStdString();
    }

    std::string Xpath(const std::string& expression) const
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (tool.isEmpty())
            return "<no xmllint>";
        QProcess p;
        p.start(tool, {QStringLiteral("--xpath"), QString::fromStdString(expression),
                       QString::fromStdString(m_path)});
        p.waitForFinished(60000);
        std::string out = p.readAllStandardOutput().toStdString();
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // Writes a file of the given entries inside a "tags" root.
    void WriteEntries(const std::string& entries)
    {
        ASSERT_TRUE(testutil::WriteBytes(m_path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tags>\n" +
                                                     entries + "</tags>\n"));
    }

    QTemporaryDir m_dir;
    std::string m_path;
    CTagsRegistry m_registry;
};

TEST_F(TagsFileTest, WrittenFileListsEveryNode)
{
    ASSERT_TRUE(m_registry.SaveTagsFile(m_path));
    bool skipped = false;
    EXPECT_TRUE(testutil::XmllintAccepts(m_path, skipped));
    if (skipped)
        GTEST_SKIP() << "xmllint is not installed";

    int nodes = 0, plainTags = 0;
    for (CTagsRegNodeIterator it(m_registry.GetRoot(), nullptr); it.IsValid(); it.MoveNext()) {
        ++nodes;
        plainTags += it.GetCurrent()->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeTag));
    }
    EXPECT_EQ(Xpath("count(/tags/tag)"), std::to_string(nodes));
    EXPECT_EQ(Xpath("count(/tags/tag/flag)"), std::to_string(plainTags));
    // Pre-order: the File family, its group, its first tag.
    EXPECT_EQ(Xpath("string(/tags/tag[1]/@id)"), "0x00000001");
    EXPECT_EQ(Xpath("string(/tags/tag[1]/name)"), "/File");
    EXPECT_EQ(Xpath("string(/tags/tag[2]/@id)"), "0x00000101");
    EXPECT_EQ(Xpath("string(/tags/tag[3]/name)"), "/File/Main/FilePath");
    EXPECT_EQ(Xpath("string(/tags/tag[3]/flag)"), "|ReadOnly");
    EXPECT_EQ(Xpath("string(/tags/tag[@id='0x0201010f']/name)"), "/Exif/Image/Make");
    EXPECT_EQ(Xpath("string(/tags/tag[@id='0x0201010f']/description)"), m_registry.GetTagDescription(kMake));
    EXPECT_EQ(Xpath("string(/tags/tag[@id='0x03020019']/flag)"), "|Repeatable");
    EXPECT_EQ(Xpath("string(/tags/tag[@id='0x03010000']/flag)"), "|Mandatory");
    // Containers and enumerations carry no flag element.
    EXPECT_EQ(Xpath("count(/tags/tag[@id='0x00000201']/flag)"), "0");
    EXPECT_EQ(Xpath("count(/tags/tag[@id='0x02010112']/flag)"), "0");
    EXPECT_EQ(Xpath("count(/tags/tag[@id='0x02010112']/title)"), "1");
}

TEST_F(TagsFileTest, HandEditedTitleWinsAndSurvivesTheNextSave)
{
    ASSERT_TRUE(m_registry.SaveTagsFile(m_path));
    std::string bytes = testutil::ReadBytes(m_path);
    const std::string entry = "<tag id=\"0x0201010f\">";
    const auto at = bytes.find(entry);
    ASSERT_NE(at, std::string::npos);
    const auto title = bytes.find("<title/>", at);
    ASSERT_NE(title, std::string::npos);
    bytes.replace(title, 8, "<title>Maker &amp; model &lt;camera&gt; \xc3\xa9</title>");
    ASSERT_TRUE(testutil::WriteBytes(m_path, bytes));

    {
        CTagsRegistry fresh;
        const std::string description = fresh.GetTagDescription(kMake);
        ASSERT_TRUE(fresh.LoadTagsFile(m_path));
        EXPECT_EQ(fresh.GetTagTitle(kMake), "Maker & model <camera> \xc3\xa9");
        EXPECT_EQ(fresh.GetTagDescription(kMake), description);
        // A file written by a registry without titles changes nothing else.
        EXPECT_EQ(fresh.GetTagTitle(kKeywords), "Keywords");
        fresh.FindNodeById(kKeywords)->SetDescription("Words & <more>");
        fresh.FindNodeById(kKeywords)->SetTitle("Key words");
        ASSERT_TRUE(fresh.SaveTagsFile(m_path));
    }
    CTagsRegistry again;
    ASSERT_TRUE(again.LoadTagsFile(m_path));
    EXPECT_EQ(again.GetTagTitle(kMake), "Maker & model <camera> \xc3\xa9");
    EXPECT_EQ(again.GetTagTitle(kKeywords), "Key words");
    EXPECT_EQ(again.GetTagDescription(kKeywords), "Words & <more>");
}

TEST_F(TagsFileTest, WhatTheReaderTakes)
{
    const std::string fNumberDescription = m_registry.GetTagDescription(0x0202829d);
    const std::string isoDescription = m_registry.GetTagDescription(0x02028827);
    WriteEntries(
        // Upper-case X: skipped.
        "<tag id=\"0X0201010F\"><title>Upper</title><description>d</description></tag>\n"
        // No id, an id without digits, an id that is not hexadecimal: skipped.
        "<tag><title>No id</title></tag>\n"
        "<tag id=\"0x\"><title>Empty id</title></tag>\n"
        "<tag id=\"model\"><title>Name id</title></tag>\n"
        // A title without description: the description becomes empty.
        "<tag id=\"0x02010110\"><name>/Exif/Image/Model</name><title>Camera model</title></tag>\n"
        // An empty title: nothing changes, description included.
        "<tag id=\"0x0202829d\"><title></title><description>ignored</description></tag>\n"
        // A group entry: nothing changes.
        "<tag id=\"0x00000201\"><title>Group</title><description>g</description></tag>\n"
        // Two titles: the second counts; CDATA is text.
        "<tag id=\"0x02028827\"><title>First</title><title><![CDATA[ISO & co]]></title>"
        "<description>Speed</description></tag>\n"
        // Other elements and ids without nodes are passed over.
        "<other id=\"0x0201010f\"><title>Other</title></other>\n"
        "<tag id=\"0x02011234\"><title>Nobody</title></tag>\n");
    ASSERT_TRUE(m_registry.LoadTagsFile(m_path));
    EXPECT_EQ(m_registry.GetTagTitle(kMake), "Make");
    EXPECT_EQ(m_registry.GetTagTitle(0x02010110), "Camera model");
    EXPECT_EQ(m_registry.GetTagDescription(0x02010110), "");
    EXPECT_EQ(m_registry.GetTagTitle(0x0202829d), "FNumber");
    EXPECT_EQ(m_registry.GetTagDescription(0x0202829d), fNumberDescription);
    EXPECT_EQ(m_registry.FindNodeById(0x0201)->GetTitle(), "");
    EXPECT_EQ(m_registry.GetTagTitle(0x02028827), "ISO & co");
    EXPECT_EQ(m_registry.GetTagDescription(0x02028827), "Speed");
    EXPECT_NE(isoDescription, "Speed");
}

TEST_F(TagsFileTest, OtherRootChangesNothingAndIsKept)
{
    const std::string bytes = "<tag><tag id=\"0x0201010f\"><title>T</title></tag></tag>\n";
    ASSERT_TRUE(testutil::WriteBytes(m_path, bytes));
    EXPECT_TRUE(m_registry.LoadTagsFile(m_path));
    EXPECT_EQ(m_registry.GetTagTitle(kMake), "Make");
    EXPECT_FALSE(m_registry.SaveTagsFile(m_path));
    EXPECT_EQ(testutil::ReadBytes(m_path), bytes);
}

TEST_F(TagsFileTest, MalformedFileIsNeverOverwritten)
{
    const std::string bytes = "<tags><tag id=\"0x0201010f\"><title>Hand typed</title></tag>\n";
    ASSERT_TRUE(testutil::WriteBytes(m_path, bytes));
    EXPECT_FALSE(m_registry.LoadTagsFile(m_path));
    EXPECT_EQ(m_registry.GetTagTitle(kMake), "Make");
    EXPECT_FALSE(m_registry.SaveTagsFile(m_path));
    EXPECT_EQ(testutil::ReadBytes(m_path), bytes);
    // Another spelling of the same path is the same file; another path is written as usual.
    const std::string other = m_dir.filePath(QStringLiteral("x/../orvella.tags")).toStdString();
    EXPECT_FALSE(m_registry.SaveTagsFile(other));
    EXPECT_EQ(testutil::ReadBytes(m_path), bytes);
    EXPECT_TRUE(m_registry.SaveTagsFile(m_path + ".new"));
    // Once mended by hand and read again, the file is written as usual.
    ASSERT_TRUE(testutil::WriteBytes(m_path, bytes + "</tags>\n"));
    EXPECT_TRUE(m_registry.LoadTagsFile(m_path));
    EXPECT_EQ(m_registry.GetTagTitle(kMake), "Hand typed");
    EXPECT_TRUE(m_registry.SaveTagsFile(m_path));
}

TEST_F(TagsFileTest, EntitiesAreRefused)
{
    WriteEntries("");
    ASSERT_TRUE(testutil::WriteBytes(
        m_path, "<?xml version=\"1.0\"?>\n<!DOCTYPE tags [<!ENTITY t \"Entity title\">]>\n"
                "<tags><tag id=\"0x0201010f\"><title>&t;</title></tag></tags>\n"));
    EXPECT_FALSE(m_registry.LoadTagsFile(m_path));
    EXPECT_EQ(m_registry.GetTagTitle(kMake), "Make");
}

TEST_F(TagsFileTest, MissingFileFailsAndCanBeWritten)
{
    EXPECT_FALSE(m_registry.LoadTagsFile(m_path));
    EXPECT_TRUE(m_registry.SaveTagsFile(m_path));
    // A folder that does not exist yet is made.
    const std::string nested = m_dir.filePath(QStringLiteral("a/b/orvella.tags")).toStdString();
    EXPECT_TRUE(m_registry.SaveTagsFile(nested));
    EXPECT_TRUE(m_registry.LoadTagsFile(nested));
}

class TagsFileLocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        m_exe = m_dir.filePath(QStringLiteral("bin/orvella")).toStdString();
        m_user = m_dir.filePath(QStringLiteral("data/Vantorne/Orvella/orvella.tags")).toStdString();
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("bin"))));
    }
    void TearDown() override
    {
        if (m_oldDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    std::string m_exe;
    std::string m_user;
};

// Whoever runs the program and wherever it lies, the user's changes go to the
// user's data folder: never beside the program, never into the install tree.
TEST_F(TagsFileLocationTest, TheUsersChangesGoToTheUsersDataFolderOnly)
{
    TagsFileLocation loc = GetTagsFileLocation(m_exe);
    EXPECT_EQ(loc.loadPath, m_user);
    EXPECT_EQ(loc.savePath, m_user);

    // A writable program folder with a file beside the program (a build tree,
    // or a file an earlier version wrote there): read, not written.
    ASSERT_TRUE(testutil::WriteBytes(m_exe + ".tags", "<tags/>"));
    loc = GetTagsFileLocation(m_exe);
    EXPECT_EQ(loc.loadPath, m_exe + ".tags");
    EXPECT_EQ(loc.savePath, m_user);

    // Once the user has a file, it alone counts.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data/Vantorne/Orvella"))));
    ASSERT_TRUE(testutil::WriteBytes(m_user, "<tags/>"));
    loc = GetTagsFileLocation(m_exe);
    EXPECT_EQ(loc.loadPath, m_user);
    EXPECT_EQ(loc.savePath, m_user);
}

TEST_F(TagsFileLocationTest, AFileShippedInTheDataFolderIsReadUntilTheUserHasOne)
{
    const std::string share = m_dir.filePath(QStringLiteral("share/orvella")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(share)));
    ASSERT_TRUE(testutil::WriteBytes(share + "/orvella.tags", "<tags/>"));
    TagsFileLocation loc = GetTagsFileLocation(m_exe, share);
    EXPECT_EQ(loc.loadPath, share + "/orvella.tags");
    EXPECT_EQ(loc.savePath, m_user);
    // The shipped file comes before one beside the program.
    ASSERT_TRUE(testutil::WriteBytes(m_exe + ".tags", "<tags/>"));
    loc = GetTagsFileLocation(m_exe, share);
    EXPECT_EQ(loc.loadPath, share + "/orvella.tags");
    EXPECT_EQ(loc.savePath, m_user);

    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data/Vantorne/Orvella"))));
    ASSERT_TRUE(testutil::WriteBytes(m_user, "<tags/>"));
    loc = GetTagsFileLocation(m_exe, share);
    EXPECT_EQ(loc.loadPath, m_user);
    EXPECT_EQ(loc.savePath, m_user);
}

} // namespace
