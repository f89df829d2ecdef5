/*
 * Tests CEflTable, which keeps rows of maker, model and factor read from and written to an XML
 * file, and CEflTableFile, which decides at a window's close whether and how that file is written
 * back. Most tests write XML text into a per-test temporary folder and load it. They compare the
 * rows, flattened into Row values, or compare saved files byte for byte with the expected text.
 * Later tests follow the order the frame uses: Load, then changes reported to NoteUserChange
 * together with the rows as they were before, then NeedsSave and Save. These tests cover two
 * windows sharing one file, unreadable files copied aside to DamagedPath, symbolic links, and the
 * default path under XDG_DATA_HOME.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "app/efltable.h"
#include "imilib/imixml.h"
#include "tests/support/files_testutil.h"

using IMILib::CImiXmlDoc;
using IMILib::ImiXmlChildElements;
using IMILib::ImiXmlGetName;
using IMILib::ImiXmlReadFile;
using IMILib::S_OK;
using testutil::ReadBytes;
using testutil::WriteBytes;

namespace {

// A comparable copy of one table entry without its unknown elements; the defaulted == compares
// factor with exact double equality, so expected factors must be the exact values a parse gives.
struct Row {
    std::string maker, model;
    double factor;
    bool operator==(const Row&) const = default;
};

// Found by argument-dependent lookup, so gtest prints Row values readably in failure messages
// instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{" << r.maker << ", " << r.model << ", " << r.factor << "}";
}

// Copies the items in stored order and drops each entry's other field, so comparisons made with it
// ignore unknown elements.
std::vector<Row> Rows(const CEflTable& t)
{
    std::vector<Row> out;
    for (const EflEntry& e : t.GetItems())
        out.push_back({e.maker, e.model, e.factor});
    return out;
}

// Wraps field XML in one eflitem element; Doc below adds a declaration and an efls root, with no
// indentation.
std::string Item(const std::string& inner)
{
    return "<eflitem>" + inner + "</eflitem>";
}
std::string Doc(const std::string& items)
{
    return "<?xml version=\"1.0\"?>\n<efls>" + items + "</efls>\n";
}

// XML without the white space between tags that an indented save adds.
std::vector<std::string> WithoutIndent(std::vector<std::string> elements)
{
    // Drops each run of spaces, tabs and newlines that lies between a '>' and the next '<'; for
    // example "<x>\n  <y/>\n</x>" becomes "<x><y/></x>", while "<a> b</a>" is kept because text
    // follows the spaces.
    for (std::string& xml : elements) {
        std::string out;
        for (std::size_t i = 0; i < xml.size(); ++i) {
            if (xml[i] == '>') {
                const std::size_t next = xml.find_first_not_of(" \t\n", i + 1);
                out += '>';
                // Setting i to next - 1 makes the loop's ++i land on the '<', so the skipped white
                // space is never appended.
                if (next != std::string::npos && xml[next] == '<')
                    i = next - 1;
                continue;
            }
            out += xml[i];
        }
        xml = out;
    }
    return elements;
}

// Each test gets its own temporary folder; SetUp asserts that the folder was made, because every
// path below lies inside it.
class EflTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string Path(const char* name = "efl.xml") const
    {
        return m_dir.filePath(QString::fromUtf8(name)).toStdString();
    }
    // Writes the text to the default path and returns what LoadXml answers: 1 for a read document,
    // 0 for a failure. EXPECT is used because ASSERT macros need a function returning void.
    int Load(CEflTable& t, const std::string& text)
    {
        EXPECT_TRUE(WriteBytes(Path(), text));
        return t.LoadXml(Path());
    }

    QTemporaryDir m_dir;
};

// A row needs a non-empty maker and a model element; an empty model counts, and a missing factor
// gives 0. Fields may come in any order, and a later duplicate wins unless it is a factor that is
// not a number. Only eflitem children of the root are read, whatever the root's name. Entities,
// CDATA and character references are resolved, text inside nested elements is dropped and white
// space is kept. LoadXml answers 1 even when no row results.
TEST_F(EflTableTest, LoadTakesCompleteRowsOnly)
{
    const std::string nikon = "<maker>NIKON</maker><model>D70</model>";
    struct Case {
        const char* what;
        std::string doc;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"complete", Doc(Item(nikon + "<factor>1.5</factor>")), {{"NIKON", "D70", 1.5}}},
        {"no factor", Doc(Item(nikon)), {{"NIKON", "D70", 0}}},
        {"no maker, after a complete one",
         Doc(Item(nikon + "<factor>1.5</factor>") + Item("<model>D70</model><factor>2</factor>")),
         {{"NIKON", "D70", 1.5}}},
        {"no model", Doc(Item("<maker>Canon</maker><factor>1.6</factor>")), {}},
        {"empty maker", Doc(Item("<maker></maker><model>X</model>")), {}},
        {"an empty model is a row",
         Doc(Item("<maker>Leaf</maker><model/><factor>1.3</factor>")),
         {{"Leaf", "", 1.3}}},
        {"fields in another order",
         Doc(Item("<factor>2</factor><model>E-1</model><maker>OLYMPUS</maker>")),
         {{"OLYMPUS", "E-1", 2}}},
        {"a field twice: the later counts",
         Doc(Item("<maker>A</maker><model>B</model><maker>C</maker><factor>1</factor><factor>3</factor>")),
         {{"C", "B", 3}}},
        {"a later factor that is no number keeps the earlier",
         Doc(Item(nikon + "<factor>1.5</factor><factor>abc</factor>")),
         {{"NIKON", "D70", 1.5}}},
        {"other elements are ignored",
         Doc("<note/>" + Item(nikon + "<lens>18-70</lens>") + "<eflitems>" + Item(nikon) + "</eflitems>"),
         {{"NIKON", "D70", 0}}},
        {"any root name", "<table>" + Item(nikon) + "</table>", {{"NIKON", "D70", 0}}},
        {"entities, CDATA and character references",
         Doc(Item("<maker>Smith &amp; Sons</maker><model><![CDATA[<M&1>]]>&#xE9;</model>")),
         {{"Smith & Sons", "<M&1>\xC3\xA9", 0}}},
        {"text of nested elements is not taken",
         Doc(Item("<maker>Ni<b>?</b>kon</maker><model>1</model>")),
         {{"Nikon", "1", 0}}},
        {"white space is part of the text",
         Doc(Item("<maker> Canon </maker><model>\n\tEOS\n</model>")),
         {{" Canon ", "\n\tEOS\n", 0}}},
        {"empty root", "<efls/>", {}},
    };
    // A fresh table for each case, so rows from one case cannot leak into the next; SCOPED_TRACE
    // names the failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEflTable t;
        EXPECT_EQ(Load(t, c.doc), 1);
        EXPECT_EQ(Rows(t), c.rows);
    }
}

// Leading white space is skipped and trailing text is ignored, and a comma serves as the decimal
// point: "-1,25x" gives -1.25. Text must begin with a number, so ",5" and "+-1" give 0 while ".5"
// gives 0.5. Infinite, NaN and overflowing values such as "1e999" also give 0.
TEST_F(EflTableTest, FactorTexts)
{
    struct Case {
        const char* text;
        double factor;
    };
    const Case cases[] = {
        {"1.6", 1.6},     {"1.500000", 1.5}, {"  2.5mm", 2.5}, {"+1.25", 1.25},
        {"-1", -1},       {"1e1", 10},       {".5", 0.5},      {"1,5", 1.5},
        {"abc", 0},       {"", 0},           {"nan", 0},       {"inf", 0},
        {"-infinity", 0}, {"1e999", 0},      {"+-1", 0},       {"\n 0.000001", 1e-6},
        {" 1,7", 1.7},    {"-1,25x", -1.25}, {"1,", 1},        {",5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CEflTable t;
        ASSERT_EQ(Load(t, Doc(Item(std::string("<maker>M</maker><model>N</model><factor>") + c.text +
                                   "</factor>"))),
                  1);
        ASSERT_EQ(t.GetCount(), 1u);
        EXPECT_DOUBLE_EQ(t.GetItems().GetAt(0)->factor, c.factor);
        // Whatever the text, the stored factor must be finite.
        EXPECT_TRUE(std::isfinite(t.GetItems().GetAt(0)->factor));
    }
}

// The saved bytes are fixed: a UTF-8 declaration, two spaces of indentation per level, and each
// factor with six decimals.
TEST_F(EflTableTest, SaveFormat)
{
    CEflTable t;
    ASSERT_TRUE(t.AddItem("Canon", "Canon EOS 300D DIGITAL", 1.6));
    ASSERT_TRUE(t.AddItem("NIKON CORPORATION", "NIKON D70", 0));
    ASSERT_TRUE(t.SaveXml(Path()));
    EXPECT_EQ(ReadBytes(Path()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<efls>\n"
                                 "  <eflitem>\n"
                                 "    <maker>Canon</maker>\n"
                                 "    <model>Canon EOS 300D DIGITAL</model>\n"
                                 "    <factor>1.600000</factor>\n"
                                 "  </eflitem>\n"
                                 "  <eflitem>\n"
                                 "    <maker>NIKON CORPORATION</maker>\n"
                                 "    <model>NIKON D70</model>\n"
                                 "    <factor>0.000000</factor>\n"
                                 "  </eflitem>\n"
                                 "</efls>\n");
    bool skipped = false;
    // The saved file must also pass testutil::XmllintAccepts; its skipped flag is not checked
    // here.
    EXPECT_TRUE(testutil::XmllintAccepts(Path(), skipped));

    // An empty table saves as a self-closed root. Loading that file into a table holding a row
    // leaves zero rows, so loading replaces the rows rather than adding to them.
    CEflTable empty;
    ASSERT_TRUE(empty.SaveXml(Path("empty.xml")));
    EXPECT_EQ(ReadBytes(Path("empty.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<efls/>\n");
    CEflTable back;
    back.AddItem("stale", "row", 1);
    EXPECT_EQ(back.LoadXml(Path("empty.xml")), 1);
    EXPECT_EQ(back.GetCount(), 0u);
}

// The factor is always written with six decimals in fixed notation; 1e-7 rounds to 0.000000, and
// NaN or infinity is written as 0.000000.
TEST_F(EflTableTest, FactorFormatting)
{
    struct Case {
        double factor;
        const char* text;
    };
    const Case cases[] = {
        {1.6, "1.600000"},
        {0, "0.000000"},
        {-1.5, "-1.500000"},
        {1e-7, "0.000000"},
        {2.25, "2.250000"},
        {1234567.25, "1234567.250000"},
        {std::numeric_limits<double>::quiet_NaN(), "0.000000"},
        {std::numeric_limits<double>::infinity(), "0.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatEflFactor(c.factor), c.text) << c.factor;
    // 1e300 has 301 digits before the point, plus the point and six decimals, so the text is 301 +
    // 7 = 308 characters.
    EXPECT_EQ(FormatEflFactor(1e300).size(), 301u + 7u);

    // The user's locale plays no part (where such a locale is installed).
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Tries each locale name in turn and checks only under the first one installed. These locales
    // use a comma as their decimal separator. If none is installed, nothing is checked.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            EXPECT_EQ(FormatEflFactor(1.5), "1.500000");
            double f = 0;
            EXPECT_TRUE(ParseEflFactor("1.5", f));
            EXPECT_EQ(f, 1.5);
            break;
        }
    }
    // Restores the saved locale name. It was copied into a std::string because later setlocale
    // calls may overwrite the buffer the returned pointer points into.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// Rows are neither merged nor sorted. Duplicates and makers that differ only in letter case stay
// as separate rows.
TEST_F(EflTableTest, RoundTripKeepsEveryRowInOrder)
{
    CEflTable t;
    t.SetCamera("Canon", "EOS");
    const Row rows[] = {
        {"Canon", "EOS", 1.6},
        {"Canon", "EOS", 1.3}, // duplicates stay
        {"canon", "EOS", 1.5}, // letter case makes another maker
        {"Smith & Sons", "<Model 1>", 2},
        {"M\xC3\xBCller", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7", 0.5},
        {"  spaced  ", "tab\tand\r\nbreak", -1},
        {"Canon", "EOS", 0.1234567},
    };
    for (const Row& r : rows)
        ASSERT_TRUE(t.AddItem(r.maker, r.model, r.factor));
    // Rows 0, 1 and 6 all match Canon/EOS; FindItem answers the first match. Matching is
    // case-sensitive in both fields, and -1 means no match.
    EXPECT_EQ(t.FindItem("Canon", "EOS"), 0);
    EXPECT_EQ(t.FindItem("canon", "EOS"), 2);
    EXPECT_EQ(t.FindItem("CANON", "EOS"), -1);
    EXPECT_EQ(t.FindItem("Canon", "eos"), -1);

    ASSERT_TRUE(t.SaveXml(Path()));
    CEflTable back;
    // The camera is set before loading to show that LoadXml does not touch it.
    back.SetCamera("Kept", "Camera");
    ASSERT_EQ(back.LoadXml(Path()), 1);
    std::vector<Row> expected(std::begin(rows), std::end(rows));
    // 0.1234567 is written with six decimals as 0.123457, so that is the value read back.
    expected.back().factor = 0.123457; // six decimals in the file
    EXPECT_EQ(Rows(back), expected);
    EXPECT_EQ(back.FindItem("Canon", "EOS"), 0);
    EXPECT_EQ(back.GetMaker(), "Kept"); // loading leaves the current camera
    EXPECT_EQ(back.GetModel(), "Camera");

    // Saving what was loaded gives the same file.
    const std::string first = ReadBytes(Path());
    // A load followed by a save must reproduce the file byte for byte.
    ASSERT_TRUE(back.SaveXml(Path("again.xml")));
    EXPECT_EQ(ReadBytes(Path("again.xml")), first);
}

TEST_F(EflTableTest, ElementsTheTableDoesNotKnowAreSavedBack)
{
    // Another program's additions to the rows and to the root stay, the
    // rows' own fields first.
    CEflTable t;
    // The root gets an unknown note element. The first row gets unknown lens and x elements around
    // its fields, and its factor is written with a comma.
    ASSERT_EQ(Load(t, Doc("<note lang=\"en\">mine &amp; yours</note>" +
                          Item("<lens>18-70</lens><maker>NIKON</maker><model>D70</model>"
                               "<factor>1,5</factor><x a=\"1\"><y/></x>") +
                          Item("<maker>Leaf</maker><model></model>"))),
              1);
    ASSERT_EQ(t.GetCount(), 2u);
    // Changes the second row so that the save has something of its own to write.
    ASSERT_TRUE(t.SetFactor(1, 1.3));
    ASSERT_TRUE(t.SaveXml(Path("again.xml")));

    CImiXmlDoc doc;
    ASSERT_EQ(ImiXmlReadFile(Path("again.xml"), doc), S_OK);
    std::vector<std::string> names;
    // Builds one string per root child: its name followed by its child elements' names, so the
    // order of elements in the file can be compared.
    for (xmlNodePtr item : ImiXmlChildElements(doc.GetRoot())) {
        std::string fields;
        for (xmlNodePtr field : ImiXmlChildElements(item)) {
            fields += ' ';
            fields += ImiXmlGetName(field);
        }
        names.push_back(ImiXmlGetName(item) + fields);
    }
    // Each row's own fields come first and its unknown elements after them. Unknown root elements
    // go after all rows. The comma factor is written as 1.5.
    EXPECT_EQ(names, (std::vector<std::string>{"eflitem maker model factor lens x",
                                               "eflitem maker model factor", "note"}));
    CEflTable back;
    ASSERT_EQ(back.LoadXml(Path("again.xml")), 1);
    EXPECT_EQ(Rows(back), (std::vector<Row>{{"NIKON", "D70", 1.5}, {"Leaf", "", 1.3}}));
    // The indented save may add white space between the tags; nothing else changes.
    EXPECT_EQ(WithoutIndent(back.GetItems().GetAt(0)->other), t.GetItems().GetAt(0)->other);
    // A second round gives the same file: nothing grows from save to save.
    ASSERT_TRUE(back.SaveXml(Path("third.xml")));
    EXPECT_EQ(ReadBytes(Path("third.xml")), ReadBytes(Path("again.xml")));
    // Unknown root children are kept as their XML text, entity escapes included.
    EXPECT_EQ(back.GetOtherElements(),
              (std::vector<std::string>{"<note lang=\"en\">mine &amp; yours</note>"}));
}

// RecordCamera converts texts that are not valid UTF-8 into another form before storing them, as
// the expected bytes show. After a save and a load, a RecordCamera call with the same raw texts
// still finds the row, so lookups convert the texts the same way.
TEST_F(EflTableTest, TextsThatAreNotUtf8FindTheirRowAfterTheFile)
{
    // Old cameras may write Windows-1252 into Make; the table keeps the form
    // the file can carry, and the image's own text still finds the row.
    const std::string make = "Caf\xE9";
    const std::string model = "Model\x01X";
    CEflTable t;
    // A camera not yet in the table answers nullptr and is added as a new row.
    ASSERT_EQ(t.RecordCamera(make, model), nullptr);
    ASSERT_EQ(t.GetCount(), 1u);
    EXPECT_EQ(t.GetItems().GetAt(0)->maker, "Caf\xC3\xA9");
    EXPECT_EQ(t.GetItems().GetAt(0)->model, "Model\xEF\xBF\xBDX");
    ASSERT_TRUE(t.SetFactor(0, 1.5));
    ASSERT_TRUE(t.SaveXml(Path()));

    CEflTable back;
    ASSERT_EQ(back.LoadXml(Path()), 1);
    // Finds the row read from the file instead of adding a second one, so the count stays 1.
    const EflEntry* row = back.RecordCamera(make, model);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->factor, 1.5);
    EXPECT_EQ(back.GetCount(), 1u);
}

TEST_F(EflTableTest, LoadFailuresLeaveAnEmptyTable)
{
    // Covers a document cut short after 40 bytes, an unclosed element, a document whose entity is
    // declared as an external file, and empty text.
    const std::string docs[] = {
        Doc(Item("<maker>A</maker><model>B</model>")).substr(0, 40), // truncated
        "<efls><eflitem></efls>",
        "<!DOCTYPE efls [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><efls>" +
            Item("<maker>&x;</maker><model>B</model>") + "</efls>",
        "",
    };
    for (const std::string& d : docs) {
        SCOPED_TRACE(d);
        CEflTable t;
        t.SetCamera("Canon", "EOS");
        t.AddItem("old", "row", 1);
        // Each failure answers 0 and leaves no rows, not even the old ones, while the current
        // camera stays.
        EXPECT_EQ(Load(t, d), 0);
        EXPECT_EQ(t.GetCount(), 0u);
        EXPECT_EQ(t.GetMaker(), "Canon");
    }
    CEflTable t;
    t.AddItem("old", "row", 1);
    // A file that does not exist also answers 0 and clears the rows.
    EXPECT_EQ(t.LoadXml(Path("missing.xml")), 0);
    EXPECT_EQ(t.GetCount(), 0u);
}

// Tests a save into a folder that does not exist, then a save into a folder without write
// permission.
TEST_F(EflTableTest, FailedSaveAnswersFalseAndKeepsTheOldFile)
{
    CEflTable t;
    t.AddItem("A", "B", 1);
    EXPECT_FALSE(t.SaveXml(Path("no/folder/efl.xml")));

    const QString ro = m_dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(ro));
    const std::string target = (ro + QStringLiteral("/efl.xml")).toStdString();
    ASSERT_TRUE(WriteBytes(target, "<efls/>"));
    // The parent gets 0755 and the folder 0555, so the folder can be entered but no file can be
    // made or replaced in it; the save runs through testutil::RunUnprivileged, which hands back
    // the lambda's 1 or 0.
    ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(ro.toLocal8Bit().constData(), 0555), 0);
    const int result = testutil::RunUnprivileged([&] { return t.SaveXml(target) ? 1 : 0; });
    ::chmod(ro.toLocal8Bit().constData(), 0755);
    EXPECT_EQ(result, 0);
    // The failed save must leave the old content as it was, not truncated or replaced.
    EXPECT_EQ(ReadBytes(target), "<efls/>");
}

// What the frame writes back at its close, by what the file was at its start.
TEST_F(EflTableTest, TheFileIsWrittenOnlyWhenThereIsSomethingToSave)
{
    using State = CEflTableFile::State;
    // One complete row. A case whose content is "good" is written with this text.
    const std::string good = Doc(Item("<maker>A</maker><model>B</model><factor>1.6</factor>"));
    const struct {
        const char* name;
        const char* content; // null: no file
        State state;
        bool cameraSaved; // a camera met by a folder read is written
    } cases[] = {
        {"no file", nullptr, State::Missing, true},
        {"a readable file", "good", State::Read, true},
        {"an unreadable file", "<efls><eflitem>", State::Unreadable, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file and its damaged copy, so no case sees what an earlier case left.
        QFile::remove(QString::fromStdString(Path()));
        QFile::remove(QString::fromStdString(CEflTableFile::DamagedPath(Path())));
        const std::string before =
            c.content ? (std::string(c.content) == "good" ? good : c.content) : "<none>";
        if (c.content) {
            ASSERT_TRUE(WriteBytes(Path(), before));
        }

        CEflTable table;
        CEflTableFile file;
        // Load records whether the file was missing, read or unreadable; only a read file fills
        // the table.
        file.Load(table, Path());
        EXPECT_EQ(file.GetState(), c.state);
        EXPECT_EQ(table.GetCount(), c.state == State::Read ? 1u : 0u);
        // Nothing changed: nothing is written.
        EXPECT_FALSE(file.NeedsSave(table));
        EXPECT_TRUE(file.Save(table, Path()));
        EXPECT_EQ(ReadBytes(Path()), c.content ? before : "<unreadable>");

        // The rows as they were, copied before the edit, because NoteUserChange needs both the
        // earlier and the current rows.
        const EflEntryArray opened = table.GetItems();
        // A row added without NoteUserChange counts like a camera met while reading a folder. It
        // makes a save needed unless the file was unreadable.
        ASSERT_TRUE(table.AddItem("C", "D", 0));
        EXPECT_EQ(file.NeedsSave(table), c.cameraSaved);
        // The user's change counts for every file; an unreadable one is kept aside first.
        file.NoteUserChange(opened, table);
        EXPECT_TRUE(file.NeedsSave(table));
        ASSERT_TRUE(file.Save(table, Path()));
        EXPECT_EQ(Rows(table), Rows([&] {
                      CEflTable back;
                      back.LoadXml(Path());
                      return back;
                  }()));
        // A damaged copy exists only when the file was unreadable at load, and it holds the file's
        // old bytes.
        EXPECT_EQ(ReadBytes(CEflTableFile::DamagedPath(Path())),
                  c.state == State::Unreadable ? before : "<unreadable>");
        EXPECT_FALSE(file.NeedsSave(table)); // saved now
    }
}

// Two windows of the program share the file, each saving at its own close:
// what the other one wrote meanwhile stays, and only this window's changes go
// into it.
TEST_F(EflTableTest, WhatAnotherWindowSavedMeanwhileIsKept)
{
    // The shared file at the start holds three rows; Sony is row 2 and Pentax is absent.
    const std::string start = Doc(Item("<maker>Canon</maker><model>EOS</model><factor>1.6</factor>") +
                                  Item("<maker>Nikon</maker><model>D70</model><factor>0</factor>") +
                                  Item("<maker>Sony</maker><model>A7</model><factor>1.5</factor>"));
    const auto saved = [&] {
        CEflTable back;
        EXPECT_EQ(back.LoadXml(Path()), 1);
        return Rows(back);
    };
    // The user's change in the options: before is the rows as they were.
    const auto change = [](CEflTableFile& file, CEflTable& table, const std::function<void()>& edit,
                           bool imported = false) {
        // Copies the rows, runs the edit, then reports it with the earlier rows; imported marks a
        // table replaced as a whole.
        const EflEntryArray before = table.GetItems();
        edit();
        file.NoteUserChange(before, table, imported);
    };
    // In the expected rows, Save merges this window's noted changes and met cameras into the file
    // as the other window left it. Factor edits and deletions apply to the matching rows, and met
    // cameras not yet in the file are appended. The other window's rows and factors stay, and a
    // camera both windows met appears once. An imported table replaces the file entirely.
    const struct {
        const char* what;
        bool fileAtStart;
        std::function<void(CEflTableFile&, CEflTable&)> mine;
        std::vector<Row> written;
    } cases[] = {
        {"cameras met, a factor set, a row deleted",
         true,
         [&](CEflTableFile& file, CEflTable& table) {
             table.RecordCamera("Olympus", "E-1");
             change(file, table, [&] {
                 table.SetFactor(0, 1.62);
                 // Deletes Sony, which the other window never touched, so the written file no
                 // longer has it.
                 table.GetItems().RemoveAt(2);
             });
         },
         {{"Canon", "EOS", 1.62}, {"Nikon", "D70", 1.5}, {"Pentax", "K10D", 0}, {"Olympus", "E-1", 0}}},
        {"a camera met there and given a factor here",
         true,
         [&](CEflTableFile& file, CEflTable& table) {
             table.RecordCamera("Pentax", "K10D");
             // Row 3 is this window's Pentax row. The file already has Pentax from the other
             // window, and the result keeps one row with this factor.
             change(file, table, [&] { table.SetFactor(3, 1.53); });
         },
         {{"Canon", "EOS", 1.6}, {"Nikon", "D70", 1.5}, {"Sony", "A7", 1.5}, {"Pentax", "K10D", 1.53}}},
        {"a table imported here replaces the file's",
         true,
         [&](CEflTableFile& file, CEflTable& table) {
             change(
                 file, table,
                 [&] {
                     table.GetItems().RemoveAll();
                     table.AddItem("Leica", "M8", 1.33);
                 },
                 true);
         },
         {{"Leica", "M8", 1.33}}},
        {"no file at the start, one made meanwhile",
         false,
         [&](CEflTableFile&, CEflTable& table) { table.RecordCamera("Olympus", "E-1"); },
         {{"Nikon", "D70", 1.5}, {"Pentax", "K10D", 0}, {"Olympus", "E-1", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(Path()));
        if (c.fileAtStart) {
            ASSERT_TRUE(WriteBytes(Path(), start));
        }
        CEflTable mine, theirs;
        CEflTableFile myFile, theirFile;
        myFile.Load(mine, Path());
        theirFile.Load(theirs, Path());

        // The other window sets a factor, meets a camera and closes first.
        theirs.RecordCamera("Nikon", "D70");
        // FindItem cannot answer -1 here, because RecordCamera has just found or added Nikon.
        change(theirFile, theirs,
               [&] { theirs.SetFactor(static_cast<std::size_t>(theirs.FindItem("Nikon", "D70")), 1.5); });
        theirs.RecordCamera("Pentax", "K10D");
        ASSERT_TRUE(theirFile.Save(theirs, Path()));

        c.mine(myFile, mine);
        ASSERT_TRUE(myFile.NeedsSave(mine));
        ASSERT_TRUE(myFile.Save(mine, Path()));
        EXPECT_EQ(saved(), c.written);
        // After Save, the table holds exactly what was written, so the merged rows become this
        // window's rows too.
        EXPECT_EQ(Rows(mine), c.written);
        EXPECT_FALSE(myFile.NeedsSave(mine));
    }

    // A file another program left unreadable meanwhile is not written over
    // for cameras met; a change of the user's is written once it is kept aside.
    ASSERT_TRUE(WriteBytes(Path(), start));
    CEflTable table;
    CEflTableFile file;
    file.Load(table, Path());
    // The file becomes unreadable after it was read. Saving only met cameras answers true and
    // leaves those bytes alone.
    ASSERT_TRUE(WriteBytes(Path(), "<efls><eflitem>"));
    table.RecordCamera("Olympus", "E-1");
    EXPECT_TRUE(file.Save(table, Path()));
    EXPECT_EQ(ReadBytes(Path()), "<efls><eflitem>");
    // A noted change makes Save copy the unreadable bytes to DamagedPath and then write the table.
    // Nikon keeps its factor 0 from the start file, and Olympus is appended.
    change(file, table, [&] { table.SetFactor(0, 1.7); });
    EXPECT_TRUE(file.Save(table, Path()));
    EXPECT_EQ(ReadBytes(CEflTableFile::DamagedPath(Path())), "<efls><eflitem>");
    EXPECT_EQ(saved(),
              (std::vector<Row>{
                  {"Canon", "EOS", 1.7}, {"Nikon", "D70", 0}, {"Sony", "A7", 1.5}, {"Olympus", "E-1", 0}}));
}

TEST_F(EflTableTest, AnUnreadableFileThatCannotBeKeptAsideIsNeverWrittenOver)
{
    // A folder where the file should be: it cannot be read, nor copied.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path())));
    CEflTable table;
    CEflTableFile file;
    file.Load(table, Path());
    EXPECT_EQ(file.GetState(), CEflTableFile::State::Unreadable);
    const EflEntryArray opened = table.GetItems();
    table.AddItem("A", "B", 1.5);
    file.NoteUserChange(opened, table);
    std::string problem;
    // Save answers false rather than writing over the folder; its message names the damaged path
    // it could not make.
    EXPECT_FALSE(file.Save(table, Path(), &problem));
    EXPECT_NE(problem.find(CEflTableFile::DamagedPath(Path())), std::string::npos) << problem;
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Path())).isDir());
}

// efl.xml kept in a dotfiles folder and linked from the data folder: the file
// the link leads to is written, also on the first save when it does not exist
// yet; the link stays a link.
TEST_F(EflTableTest, ALinkedFileIsWrittenWhereTheLinkLeadsAndTheLinkStays)
{
    // Each case links efl.xml, or a chain of links starting there, to a target. A save must write
    // the target and leave the link in place; targets that cannot be reached must make the save
    // fail.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("dotfiles"))));
    const std::string dotfiles = m_dir.filePath(QStringLiteral("dotfiles")).toStdString();
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name (in the folder) -> content
        const char* written; // the file that gets the table; null: the save is refused
    } cases[] = {
        {"to a file that exists", {{"efl.xml", dotfiles + "/efl.xml"}}, "dotfiles/efl.xml"},
        {"to a file not made yet", {{"efl.xml", dotfiles + "/efl.xml"}}, "dotfiles/efl.xml"},
        {"relative, through a second link",
         {{"efl.xml", "dotfiles/next.xml"}, {"dotfiles/next.xml", "efl.xml"}},
         "dotfiles/efl.xml"},
        {"into a folder that does not exist", {{"efl.xml", dotfiles + "/gone/efl.xml"}}, nullptr},
        {"to itself", {{"efl.xml", "efl.xml"}}, nullptr},
        {"in a loop", {{"efl.xml", "dotfiles/a"}, {"dotfiles/a", "b"}, {"dotfiles/b", "a"}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes every link and target a case can make, so each case starts from an empty layout.
        for (const char* name :
             {"efl.xml", "dotfiles/efl.xml", "dotfiles/next.xml", "dotfiles/a", "dotfiles/b"})
            QFile::remove(m_dir.filePath(QString::fromUtf8(name)));
        // Only this case makes the target before the save; the next case checks the first save to
        // a target that does not exist yet.
        if (std::string(c.what) == "to a file that exists") {
            ASSERT_TRUE(WriteBytes(dotfiles + "/efl.xml", "<efls/>"));
        }
        for (const auto& [name, content] : c.links)
            ASSERT_EQ(::symlink(content.c_str(), m_dir.filePath(QString::fromStdString(name)).toLocal8Bit()),
                      0);

        CEflTable table;
        table.AddItem("Canon", "EOS", 1.6);
        EXPECT_EQ(table.SaveXml(Path()), c.written != nullptr);
        struct stat st {};
        // lstat does not follow the link, so this checks that efl.xml is still a link. The zeroed
        // buffer and the size minus one are needed because readlink does not end the text with a
        // null.
        ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        char link[PATH_MAX] = {};
        ASSERT_GT(::readlink(Path().c_str(), link, sizeof link - 1), 0);
        EXPECT_EQ(std::string(link), c.links.front().second);
        if (c.written) {
            CEflTable back;
            EXPECT_EQ(back.LoadXml(m_dir.filePath(QString::fromUtf8(c.written)).toStdString()), 1);
            EXPECT_EQ(Rows(back), Rows(table));
        }
    }
}

TEST(EflTableRowsTest, RowsAndCamera)
{
    CEflTable t;
    EXPECT_EQ(t.GetMaker(), "");
    EXPECT_EQ(t.FindItem("A", "B"), -1);

    // Factors are always numbers.
    EXPECT_FALSE(t.AddItem("A", "B", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(t.AddItem("A", "B", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(t.GetCount(), 0u);
    // Add takes a whole EflEntry, whose last member is left empty here.
    EXPECT_TRUE(t.Add(EflEntry{"A", "B", 2, {}}));
    // SetFactor refuses a non-finite value and an index past the end, and the stored factor stays
    // 2.
    EXPECT_FALSE(t.SetFactor(0, -std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(t.SetFactor(1, 1));
    EXPECT_EQ(t.GetItems().GetAt(0)->factor, 2);

    // Indexes out of range answer failure instead of raising.
    EXPECT_EQ(t.GetItems().GetAt(1), nullptr);
    // Converting -1 to size_t gives the largest index, which must also answer nullptr rather than
    // wrap around.
    EXPECT_EQ(t.GetItems().GetAt(static_cast<std::size_t>(-1)), nullptr);
    EXPECT_FALSE(t.GetItems().RemoveAt(1));
    EXPECT_TRUE(t.GetItems().RemoveAt(0));
    EXPECT_TRUE(t.GetItems().IsEmpty());

    // The frame's step for an opened image.
    EXPECT_EQ(t.RecordCamera("Canon", "EOS"), nullptr); // new: a row with factor 0
    EXPECT_EQ(Rows(t), (std::vector<Row>{{"Canon", "EOS", 0}}));
    EXPECT_EQ(t.GetMaker(), "Canon");
    EXPECT_EQ(t.GetModel(), "EOS");
    const EflEntry* known = t.RecordCamera("Canon", "EOS");
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->factor, 0);
    EXPECT_EQ(t.RecordCamera("CANON", "EOS"), nullptr); // another case, another row
    EXPECT_EQ(t.GetCount(), 2u);
    // With an empty maker or model, nothing is searched or added. The current camera is still set,
    // which is why the model reads empty below.
    EXPECT_EQ(t.RecordCamera("", "EOS"), nullptr); // incomplete: not searched, not added
    EXPECT_EQ(t.RecordCamera("Canon", ""), nullptr);
    EXPECT_EQ(t.GetCount(), 2u);
    EXPECT_EQ(t.GetMaker(), "Canon");
    EXPECT_EQ(t.GetModel(), "");

    // A copy has the camera and every row.
    t.SetCamera("M", "N");
    // The copy keeps its own camera and rows; resetting the original's camera afterwards leaves
    // the copy's unchanged.
    const CEflTable copy = t;
    EXPECT_EQ(copy.GetMaker(), "M");
    EXPECT_EQ(copy.GetModel(), "N");
    EXPECT_EQ(Rows(copy), Rows(t));
    t.SetCamera("", "");
    EXPECT_EQ(t.GetMaker(), "");
    EXPECT_EQ(copy.GetMaker(), "M");
}

TEST(EflTablePathTest, FileLivesInTheDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Remembers whether XDG_DATA_HOME was set at all, so that an empty value is restored as empty
    // and an unset variable is unset again.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool hadSaved = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    // The default path is XDG_DATA_HOME followed by a fixed subfolder path and the file name
    // efl.xml.
    EXPECT_EQ(CEflTable::DefaultFilePath(), dir.path().toStdString() + "/Vantorne/Orvella/efl.xml");
    if (hadSaved)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
}

} // namespace
