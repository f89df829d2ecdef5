// The XML metadata exchange file: an export imported into the image it came
// from changes no value (texts with "&", "<", non-ASCII letters and repeated
// keywords included), checked with exiftool after a write; what xmllint says
// of the files we write; hostile and broken files; the sections, templates
// and the rules of the import.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "imilib/imiconvert.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imivars.h"
#include "imilib/imixml.h"
#include "imilib/tagsregistry.h"
#include "tests/support/exiv2_testutil.h"
#include "tests/support/files_testutil.h"
#include "tests/support/imagebytes_testutil.h"
#include "tests/support/tools_testutil.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

using testutil::Exiv2Modify;

// Folder of sample images, set at build time; tests that need it, or one file in it, skip when it
// is absent instead of failing.
const fs::path kCorpus = ORVELLA_CORPUS_DIR;

// Tag ids as the registry numbers them, shared by the tests below. The ImportRules cases write two
// more ids inline.
constexpr ImiTagId kMake = 0x0201010F;
constexpr ImiTagId kImageDescription = 0x0201010E;
constexpr ImiTagId kExposureTime = 0x0202829A;
constexpr ImiTagId kStripOffsets = 0x02010111;
constexpr ImiTagId kKeywords = 0x03020019;
constexpr ImiTagId kHeadline = 0x03020069;
constexpr ImiTagId kCity = 0x0302005A;
constexpr ImiTagId kGpsVersionId = 0x02030000;

std::string Text(const CImiRef<CImiVar>& value)
{
    std::string text;
    if (!value)
        return "<none>";
    value->ToString(text, 0);
    return text;
}

// Builds a text value. Tests use it to seed entries that an import should keep or overwrite.
CImiRef<CImiVar> Ascii(const char* text)
{
    return CImiRef<CImiVar>(new CImiVarAscii(text, 0));
}

// The values of every entry with the id, in order.
std::vector<std::string> Values(const CImiMetadata& m, ImiTagId id)
{
    // FindItem(id) finds the first entry and FindItem(id, p) the next one after p, until
    // IMI_NO_POSITION. Repeated datasets such as keywords therefore come back in container order,
    // which the order checks rely on.
    std::vector<std::string> values;
    for (ImiMetadataPosition p = m.FindItem(id); p != IMI_NO_POSITION; p = m.FindItem(id, p))
        values.push_back(Text(m.GetAt(p)->GetValue()));
    return values;
}

class ImageXmlTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder and registry. m_registry answers the tag name, flag
    // and lookup questions the checks ask.
    void SetUp() override
    {
        // Start-up may be called more than once (see the start-up test), so every test calls it
        // before anything is opened.
        ImiLibInitialize();
        m_registry = std::make_unique<CTagsRegistry>();
        // Every helper writes into this folder, so a folder that could not be made stops the test
        // here.
        ASSERT_TRUE(m_dir.isValid());
    }

    fs::path Path(const std::string& name) const { return fs::path(m_dir.path().toStdString()) / name; }

    fs::path MakeJpeg(const std::string& name)
    {
        const fs::path path = Path(name);
        EXPECT_TRUE(testutil::WriteBytes(path.string(), testutil::PlainJpeg()));
        return path;
    }

    static CImiRef<CImiImage> Read(const fs::path& path)
    {
        // Opens through the registry's shared instance and reads the metadata. Failures count as
        // test failures, but the image, possibly null, is still returned to the caller.
        CImiRef<CImiImage> image = CTagsRegistry::GetInstance()->OpenImage(path.string());
        EXPECT_TRUE(image) << path;
        if (image) {
            EXPECT_EQ(image->ReadMetadata(), S_OK);
        }
        return image;
    }

    // An image whose container holds only what a test puts in.
    CImiRef<CImiImage> Bare()
    {
        // The JPEG is written once per test folder and then reused. Giving it an empty container
        // drops whatever the reader found, so a test sees only the entries it adds.
        if (!fs::exists(Path("bare.jpg")))
            MakeJpeg("bare.jpg");
        CImiRef<CImiImage> image = Read(Path("bare.jpg"));
        image->SetMetadata(CImiRef<CImiMetadata>(new CImiMetadata()));
        return image;
    }

    // Imports a document given as text.
    HRESULT Import(CImiImage& image, const std::string& xml)
    {
        // Every call overwrites the same import.xml, so the cases in a loop share one file.
        const fs::path path = Path("import.xml");
        EXPECT_TRUE(testutil::WriteBytes(path.string(), xml));
        return image.ImportXml(path.string());
    }

    static std::string Document(const std::string& exif, const std::string& iptc = std::string(),
                                const std::string& file = std::string())
    {
        // Sections always come in the order FileInfo, ExifInfo, IptcInfo, and empty arguments give
        // empty sections. For example, Document(make) holds one Make property in ExifInfo, with
        // FileInfo and IptcInfo empty.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ExifExport ver=\"2.0\"><FileInfo>" + file +
               "</FileInfo><ExifInfo>" + exif + "</ExifInfo><IptcInfo>" + iptc + "</IptcInfo></ExifExport>\n";
    }

    static std::string Property(const std::string& tag, const std::string& type, const std::string& count,
                                const std::string& value)
    {
        // The value is pasted in unescaped, so a case can put CDATA, references or markup into it.
        // Property("/Exif/Image/Make", "ascii", "5", "Canon") gives one Property element with type
        // ascii, count 5 and Value Canon.
        return "<Property Tag=\"" + tag + "\"><type>" + type + "</type><count>" + count + "</count><Value>" +
               value + "</Value></Property>";
    }

    std::unique_ptr<CTagsRegistry> m_registry;
    QTemporaryDir m_dir;
};

// ---- Round trip -----------------------------------------------------------------------------------------

TEST_F(ImageXmlTest, ExportThenImportChangesNoValue)
{
    if (!fs::exists(kCorpus / "Reagan.jpg") || !testutil::HasTool("exiv2") || !testutil::HasTool("exiftool"))
        GTEST_SKIP() << "no corpus or no exiv2/exiftool";
    const fs::path original = Path("Reagan.jpg");
    fs::copy_file(kCorpus / "Reagan.jpg", original);
    // Texts with &, <, >, quotes and non-ASCII letters, which the export must escape and the
    // import must turn back into the same characters.
    Exiv2Modify(original, {QStringLiteral("set Iptc.Application2.Headline Fish & <Chips>"),
                           QStringLiteral("add Iptc.Application2.Keywords K1"),
                           QStringLiteral("add Iptc.Application2.Keywords Smith & Sons"),
                           QStringLiteral("add Iptc.Application2.Keywords a<b>c"),
                           QStringLiteral("add Iptc.Application2.Keywords Ünïcödé ✓"),
                           QStringLiteral("set Exif.Image.ImageDescription Café & <Bar> \"quoted\"")});
    const CImiRef<CImiImage> source = Read(original);
    const fs::path xml = Path("Reagan.jpg.xml");
    ASSERT_EQ(source->ExportXml(xml.string()), S_OK);
    bool skipped = false;
    QString lint;
    // lint carries the tool's messages into the failure output.
    EXPECT_TRUE(testutil::XmllintAccepts(xml.string(), skipped, &lint)) << lint.toStdString();
    const std::string text = testutil::ReadBytes(xml.string());
    // In the raw file, & must be written as &amp; and < > as &lt; &gt;. Non-ASCII letters must
    // stay as UTF-8 characters rather than character references.
    EXPECT_NE(text.find("<Value>Smith &amp; Sons</Value>"), std::string::npos);
    EXPECT_NE(text.find("<Value>a&lt;b&gt;c</Value>"), std::string::npos);
    EXPECT_NE(text.find("Ünïcödé ✓"), std::string::npos);

    // Into the image it came from: every value stays and nothing is marked,
    // so that nothing would be written.
    const CImiRef<CImiImage> target = Read(original);
    // These are the marks the reader itself set. The check after the import requires that the
    // import added none.
    std::vector<ImiTagId> markedBefore;
    for (const CImiMetadataItem& item : target->GetMetadata()->GetItems())
        if (item.IsModified())
            markedBefore.push_back(item.GetId());
    // S_FALSE means no value changed (see ImportRules). That is the only right result for an
    // export brought back into the image it came from.
    ASSERT_EQ(target->ImportXml(xml.string()), S_FALSE);
    const CImiMetadata& before = *source->GetMetadata();
    const CImiMetadata& after = *target->GetMetadata();
    int compared = 0;
    for (const CImiMetadataItem& item : before.GetItems()) {
        const int family = GetTagIdFamily(item.GetId());
        const std::uint16_t flags = m_registry->GetTagFlags(item.GetId());
        // Only EXIF and IPTC entries are compared, and only those the registry knows, that are not
        // System or ReadOnly, and that have a value. The import ignores the File section, unknown
        // tags, System tags and ReadOnly tags, and the export leaves out entries without a value.
        if ((family != IMI_FAMILY_EXIF && family != IMI_FAMILY_IPTC) ||
            !m_registry->FindNodeById(item.GetId()) || (flags & (IMI_TAG_SYSTEM | IMI_TAG_READONLY)) ||
            !item.HasValue())
            continue;
        EXPECT_EQ(Values(after, item.GetId()), Values(before, item.GetId()))
            << m_registry->GetTagName(item.GetId());
        ++compared;
    }
    // Requiring over 50 compared values keeps the filter above from passing on an almost empty
    // set.
    EXPECT_GT(compared, 50);
    std::vector<ImiTagId> markedAfter;
    for (const CImiMetadataItem& item : after.GetItems())
        if (item.IsModified())
            markedAfter.push_back(item.GetId());
    EXPECT_EQ(markedAfter, markedBefore); // what the reader marked (the File tags, the aperture)
    // Keywords added by the edit come after any the file already held, so the last four carry the
    // order and exact text to check.
    const std::vector<std::string> keywords = Values(before, kKeywords);
    ASSERT_GE(keywords.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(keywords.end() - 4, keywords.end()),
              (std::vector<std::string>{"K1", "Smith & Sons", "a<b>c", "Ünïcödé ✓"}));
    EXPECT_EQ(Values(after, kKeywords), keywords);

    // Into an image without those entries: the same values, keywords in order.
    const CImiRef<CImiImage> fresh = Bare();
    // The bare image holds none of these entries, so the import changes values and returns S_OK
    // instead of S_FALSE.
    ASSERT_EQ(fresh->ImportXml(xml.string()), S_OK);
    EXPECT_EQ(Values(*fresh->GetMetadata(), kKeywords), Values(before, kKeywords));
    EXPECT_EQ(Values(*fresh->GetMetadata(), kHeadline), (std::vector<std::string>{"Fish & <Chips>"}));
    EXPECT_EQ(Values(*fresh->GetMetadata(), kImageDescription),
              (std::vector<std::string>{"Café & <Bar> \"quoted\""}));
    // A tag whose formatter has no parser ("2.2.0.0") is exported in a form it reads back.
    EXPECT_EQ(Values(*fresh->GetMetadata(), kGpsVersionId), Values(before, kGpsVersionId));
    // There is exactly one GPS version entry, so the comparison above cannot pass on two empty
    // lists.
    EXPECT_EQ(Values(before, kGpsVersionId).size(), 1u);

    // Written back, with every entry stored again, the file reads as before.
    target->GetMetadata()->SetAllModified(true);
    ASSERT_EQ(target->WriteMetadata(Path("out.jpg").string()), S_OK);
    const auto tagsBefore = testutil::ExiftoolTags(original);
    const auto tagsAfter = testutil::ExiftoolTags(Path("out.jpg"));
    for (const auto& [key, value] : tagsBefore) {
        if (key == "IFD0:PhotometricInterpretation" || key.find("Offset") != std::string::npos ||
            key.find("Digest") != std::string::npos || key == "ExifTool:Warning")
            continue; // what any rewrite of this JPEG changes (see the write tests)
        EXPECT_EQ(tagsAfter.count(key) ? tagsAfter.at(key) : "<none>", value) << key;
    }
    // Joining both lists with '|' makes one comparison that checks keyword count, order and text
    // after the write.
    QStringList expected;
    for (const std::string& k : keywords)
        expected << QString::fromStdString(k);
    EXPECT_EQ(testutil::ExiftoolList(Path("out.jpg"), "Keywords").join(QLatin1Char('|')).toStdString(),
              expected.join(QLatin1Char('|')).toStdString());
}

// The limits that refuse hostile import files (size, attributes per element,
// elements) never refuse the program's own export of a real photo: every
// corpus file's export imports back, into a copy of its image, whole.
TEST_F(ImageXmlTest, TheExportOfEveryCorpusFileImportsBack)
{
    if (!fs::is_directory(kCorpus))
        GTEST_SKIP() << "no corpus";
    int exported = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
        const std::string name = entry.path().filename().string();
        // Non-image files are skipped, and so is any file the reader cannot open or read. Neither
        // counts as a failure.
        if (!entry.is_regular_file() || name == "README.md" || name == "MANIFEST.tsv")
            continue;
        SCOPED_TRACE(name);
        const CImiRef<CImiImage> image = CTagsRegistry::GetInstance()->OpenImage(entry.path().string());
        if (!image || Failed(image->ReadMetadata()) || !image->GetMetadata())
            continue;
        const fs::path xml = Path(name + ".xml");
        ASSERT_EQ(image->ExportXml(xml.string()), S_OK);
        std::vector<ImiXmlProperty> properties;
        // Starting from Malformed proves the reader itself set the refusal to None.
        ImiXmlRefusal refusal = ImiXmlRefusal::Malformed;
        ASSERT_EQ(ImiReadXmlImport(xml.string(), properties, &refusal), S_OK) << static_cast<int>(refusal);
        EXPECT_EQ(refusal, ImiXmlRefusal::None);
        // Every EXIF and IPTC property the export wrote with a value is read.
        const std::string text = testutil::ReadBytes(xml.string());
        // The search starts at "<ExifInfo", so FileInfo values are not counted. The first hit adds
        // 0 because it is "<ExifInfo"; each later "<Value" adds 1. With two values after ExifInfo
        // the count is 0 + 1 + 1 = 2.
        std::size_t withValue = 0;
        for (std::size_t at = text.find("<ExifInfo"); at != std::string::npos;
             at = text.find("<Value", at + 1))
            withValue += text.compare(at, 6, "<Value") == 0;
        EXPECT_EQ(properties.size(), withValue);
        const CImiRef<CImiImage> fresh = Bare();
        // This overload takes the parsed properties directly, so the file is not parsed a second
        // time.
        EXPECT_TRUE(Succeeded(fresh->ImportXml(properties)));
        ++exported;
    }
    // Requiring more than 25 exports keeps the loop from passing on a nearly empty corpus.
    EXPECT_GT(exported, 25);
}

// IPTC texts in Windows-1252 (a block without a declared character set)
// are read as text and come back into the file byte for byte.
TEST_F(ImageXmlTest, RoundTripKeepsTheBytesOfOtherCharacterSets)
{
    if (!fs::exists(kCorpus / "exiv2-bug501.jpg"))
        GTEST_SKIP() << "no corpus";
    const fs::path original = Path("latin1.jpg");
    fs::copy_file(kCorpus / "exiv2-bug501.jpg", original);
    // These are the raw bytes of each IPTC dataset as stored in the file. The final check compares
    // them with the bytes written after the import.
    const std::vector<std::string> before = testutil::IptcDatumBytes(original);
    // The file does hold such texts.
    EXPECT_TRUE(
        std::any_of(before.begin(), before.end(), [](const std::string& b) { return !IsValidUtf8(b); }));

    const CImiRef<CImiImage> source = Read(original);
    // The stored city reads as the UTF-8 text given here.
    EXPECT_EQ(Values(*source->GetMetadata(), kCity), std::vector<std::string>{"G\xC3\xB6teborg"});
    ASSERT_EQ(source->ExportXml(Path("latin1.xml").string()), S_OK);
    const CImiRef<CImiImage> target = Read(original);
    ASSERT_EQ(target->ImportXml(Path("latin1.xml").string()), S_FALSE); // no value changes
    for (const CImiMetadataItem& item : source->GetMetadata()->GetItems()) {
        if (GetTagIdFamily(item.GetId()) == IMI_FAMILY_IPTC && item.HasValue()) {
            EXPECT_EQ(Values(*target->GetMetadata(), item.GetId()),
                      Values(*source->GetMetadata(), item.GetId()));
        }
    }
    // The import changed nothing, yet every IPTC dataset must be written back with its original
    // bytes, in the original character set and not as UTF-8.
    ASSERT_TRUE(Succeeded(target->WriteMetadata(Path("out.jpg").string())));
    EXPECT_EQ(testutil::IptcDatumBytes(Path("out.jpg")), before);
}

// ---- What the reader refuses ---------------------------------------------------------------------------

TEST_F(ImageXmlTest, HostileAndBrokenFilesAreRefusedQuickly)
{
    // Each level repeats the one below ten times: lol2 is 10 copies of "lol", lol3 is 100, and
    // lol9 is 10^8, about 300 MB of text if expanded.
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\n"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">\n"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">\n"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">\n"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">\n"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">\n"
        "]>\n<ExifExport><ExifInfo>" +
        Property("/Exif/Image/Make", "ascii", "1", "&lol9;") + "</ExifInfo></ExifExport>\n";
    // A valid document; the truncated case keeps its first half.
    const std::string whole = Document(Property("/Exif/Image/Make", "ascii", "5", "Canon"));
    struct Case {
        const char* name;
        std::string text;
        HRESULT expected;
    };
    // Every case must fail as a parse error. Entities are neither expanded nor fetched, and input
    // that is cut short, empty or not XML at all is refused.
    const Case cases[] = {
        {"entity amplification", laughs, IMI_E_XML_PARSE},
        {"external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE ExifExport [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n"
         "<ExifExport><ExifInfo>" +
             Property("/Exif/Image/Make", "ascii", "1", "&e;") + "</ExifInfo></ExifExport>\n",
         IMI_E_XML_PARSE},
        {"truncated", whole.substr(0, whole.size() / 2), IMI_E_XML_PARSE},
        {"empty", "", IMI_E_XML_PARSE},
        {"not XML", "Make=Canon\n", IMI_E_XML_PARSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImiRef<CImiImage> image = Bare();
        // The seeded Make lets each case check that a refused file left the existing value
        // untouched.
        image->GetMetadata()->AddItem(kMake, Ascii("Nikon"));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Import(*image, c.text), c.expected);
        // Ten seconds is far beyond a refusal. Expanding or fetching the entities would exceed it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(Values(*image->GetMetadata(), kMake), (std::vector<std::string>{"Nikon"}));
    }
    const CImiRef<CImiImage> image = Bare();
    // A file that is not there gives the Win32 not-found code rather than a parse error.
    EXPECT_EQ(image->ImportXml(Path("missing.xml").string()), HResultFromWin32(ERROR_FILE_NOT_FOUND));
}

// ---- Sections and templates -------------------------------------------------------------------------------

TEST_F(ImageXmlTest, SectionsHoldTheirFamilies)
{
    const CImiRef<CImiImage> image = Bare();
    CImiMetadata& m = *image->GetMetadata();
    m.AddItem(kMake, Ascii("Canon"));
    // Make has a value, ImageDescription has none, StripOffsets is a System tag, and ExposureTime
    // holds a rational. Only Make and ExposureTime may appear in the file.
    m.AddItem(kImageDescription, CImiRef<CImiVar>());                  // no value: left out
    m.AddItem(kStripOffsets, CImiRef<CImiVar>(new CImiVarLong(1, 8))); // System: left out
    m.AddItem(kExposureTime, CImiRef<CImiVar>(new CImiVarRational(1, 1, 60)));
    ASSERT_EQ(image->ExportXml(Path("a.xml").string()), S_OK);
    const std::string text = testutil::ReadBytes(Path("a.xml").string());
    EXPECT_NE(
        text.find("<ExifExport ver=\"2.0\" program=\"Orvella\" ProgramVersion=\"2.0\" Firm=\"Vantorne\">"),
        std::string::npos);
    EXPECT_NE(text.find("<FileInfo/>"), std::string::npos);
    EXPECT_NE(text.find("<IptcInfo/>"), std::string::npos);
    // Children of a Property are indented six spaces, and Make's count for "Canon" is 5.
    EXPECT_NE(
        text.find("<Property Tag=\"/Exif/Image/Make\">\n      <type>ascii</type>\n      <count>5</count>\n"
                  "      <Value>Canon</Value>"),
        std::string::npos)
        << text;
    // Unsigned rationals are written with the type name "urational".
    EXPECT_NE(text.find("<Property Tag=\"/Exif/Photo/ExposureTime\">\n      <type>urational</type>"),
              std::string::npos);
    EXPECT_EQ(text.find("ImageDescription"), std::string::npos);
    EXPECT_EQ(text.find("StripOffsets"), std::string::npos);

    // Without a container: three empty sections.
    image->SetMetadata(CImiRef<CImiMetadata>());
    ASSERT_EQ(image->ExportXml(Path("b.xml").string()), S_OK);
    const std::string empty = testutil::ReadBytes(Path("b.xml").string());
    EXPECT_NE(empty.find("<FileInfo/>\n  <ExifInfo/>\n  <IptcInfo/>"), std::string::npos) << empty;

    // A save that fails is reported.
    EXPECT_EQ(image->ExportXml(Path("no/such/folder/c.xml").string()),
              HResultFromWin32(ERROR_FILE_NOT_FOUND));
}

TEST_F(ImageXmlTest, TemplatesListTheirTagsInOrderEvenWhenMissing)
{
    const CImiRef<CImiImage> image = Bare();
    image->GetMetadata()->AddItem(kHeadline, Ascii("Headline"));
    image->GetMetadata()->AddItem(kMake, Ascii("Canon"));
    // This count lets the end of the first part prove the template export added no entry.
    const int before = image->GetMetadata()->GetCount();
    // ExposureTime is missing from the image, so it gets count 0 and an empty Value. StripOffsets
    // is System and is left out. Headline comes first in the template but ends up after the EXIF
    // tags.
    ASSERT_EQ(
        image->ExportXmlTemplate(Path("t.xml").string(), {kHeadline, kExposureTime, kMake, kStripOffsets}),
        S_OK);
    const std::string text = testutil::ReadBytes(Path("t.xml").string());
    const auto exposure =
        text.find("<Property Tag=\"/Exif/Photo/ExposureTime\">\n      <type>urational</type>\n"
                  "      <count>0</count>\n      <Value/>");
    const auto make = text.find("<Property Tag=\"/Exif/Image/Make\">");
    const auto headline = text.find("<Property Tag=\"/Iptc/Application/Headline\">");
    ASSERT_NE(exposure, std::string::npos) << text;
    ASSERT_NE(make, std::string::npos);
    ASSERT_NE(headline, std::string::npos);
    EXPECT_LT(exposure, make); // the template's order within the section
    EXPECT_LT(make, headline); // EXIF before IPTC whatever the template's order
    EXPECT_EQ(text.find("StripOffsets"), std::string::npos);
    EXPECT_EQ(image->GetMetadata()->GetCount(), before); // the export adds nothing to the image

    // Each occurrence of a repeated dataset comes back in order.
    image->GetMetadata()->AddItem(kKeywords, Ascii("K1"));
    image->GetMetadata()->AddItem(kKeywords, Ascii("K2"));
    ASSERT_EQ(image->ExportXmlTemplate(Path("k.xml").string(), {kKeywords}), S_OK);
    const CImiRef<CImiImage> other = Bare();
    ASSERT_EQ(other->ImportXml(Path("k.xml").string()), S_OK);
    EXPECT_EQ(Values(*other->GetMetadata(), kKeywords), (std::vector<std::string>{"K1", "K2"}));
}

// ---- Import rules
// ---------------------------------------------------------------------------------------------

TEST_F(ImageXmlTest, ImportRules)
{
    struct Case {
        const char* name;
        std::string exif, iptc, file;
        ImiTagId id;
        // The exif, iptc and file texts fill the three sections. expected lists the values of id
        // afterwards.
        std::vector<std::string> expected; // the entries with the id afterwards
    };
    const std::string make = Property("/Exif/Image/Make", "ascii", "5", "Canon");
    // Path separators and the count are loose: a missing leading '/' is accepted, and a count that
    // differs from the value still imports. The type name must match in case, and the count must
    // be present and numeric. Where values compete, the last Value element and the last property
    // for a tag win. ReadOnly tags, System tags and the File section never create entries. CDATA
    // text is taken as written, a character reference is decoded, and a comment is dropped.
    const Case cases[] = {
        {"absolute path", make, "", "", kMake, {"Canon"}},
        {"path without leading separator",
         Property("Exif/Image/Make", "ascii", "5", "Canon"),
         "",
         "",
         kMake,
         {"Canon"}},
        {"upper-case type name",
         Property("/Exif/Image/Make", "ASCII", "5", "Canon"),
         "",
         "",
         kMake,
         {"Nikon"}},
        {"count not a number",
         Property("/Exif/Image/Make", "ascii", "abc", "Canon"),
         "",
         "",
         kMake,
         {"Nikon"}},
        {"missing count",
         "<Property Tag=\"/Exif/Image/Make\"><type>ascii</type><Value>Canon</Value></Property>",
         "",
         "",
         kMake,
         {"Nikon"}},
        {"count is only a check",
         Property("/Exif/Image/Make", "ascii", "3", "Canon"),
         "",
         "",
         kMake,
         {"Canon"}},
        {"the last of two Value elements",
         "<Property "
         "Tag=\"/Exif/Image/Make\"><type>ascii</type><count>1</count><Value>A</Value><Value>B</Value>"
         "</Property>",
         "",
         "",
         kMake,
         {"B"}},
        {"unknown tag", Property("/Exif/Image/NoSuchTag", "ascii", "1", "x"), "", "", kMake, {"Nikon"}},
        {"ReadOnly tag", Property("/Exif/Image/SamplesPerPixel", "ushort", "1", "3"), "", "", 0x02010115, {}},
        {"System tag", Property("/Exif/Image/StripOffsets", "ulong", "1", "8"), "", "", kStripOffsets, {}},
        {"File section ignored",
         "",
         "",
         Property("/File/Main/FileName", "ascii", "5", "x.jpg"),
         0x01010002,
         {}},
        {"a tag once, written twice: the later wins",
         make + Property("/Exif/Image/Make", "ascii", "5", "Sigma"),
         "",
         "",
         kMake,
         {"Sigma"}},
        {"CDATA and character references",
         "<Property Tag=\"/Exif/Image/Make\"><type>ascii</type><count>1</count><Value><![CDATA[a&b]]>&#x3c;"
         "<!-- not text --></Value></Property>",
         "",
         "",
         kMake,
         {"a&b<"}},
        {"keywords in order",
         "",
         Property("/Iptc/Application/Keywords", "ascii", "2", "K1") +
             Property("/Iptc/Application/Keywords", "ascii", "2", "K2") +
             Property("/Iptc/Application/Keywords", "ascii", "2", "K3"),
         "",
         kKeywords,
         {"K1", "K2", "K3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImiRef<CImiImage> image = Bare();
        // Every case starts with Make "Nikon" unmarked, so a refused property leaves exactly
        // {"Nikon"}.
        image->GetMetadata()->AddItem(kMake, Ascii("Nikon")).SetModified(false);
        // S_FALSE: the file changed no value.
        const std::vector<std::string> before = Values(*image->GetMetadata(), c.id);
        // The expected return follows from the values. "absolute path" goes from {"Nikon"} to
        // {"Canon"}, so S_OK. "upper-case type name" keeps {"Nikon"}, so S_FALSE. "ReadOnly tag"
        // stays {}, so S_FALSE.
        ASSERT_EQ(Import(*image, Document(c.exif, c.iptc, c.file)), before == c.expected ? S_FALSE : S_OK);
        EXPECT_EQ(Values(*image->GetMetadata(), c.id), c.expected);
    }

    // An existing entry takes the value; a new one is appended at the end; both are modified.
    const CImiRef<CImiImage> image = Bare();
    CImiMetadata& m = *image->GetMetadata();
    m.AddItem(kMake, Ascii("Nikon")).SetModified(false);
    m.AddItem(kKeywords, Ascii("old")).SetModified(false);
    m.AddItem(kHeadline, Ascii("Headline")).SetModified(false);
    // Into Make, Keywords "old" and Headline go a new Make, a new ExposureTime and two keywords.
    ASSERT_EQ(Import(*image, Document(make + Property("/Exif/Photo/ExposureTime", "urational", "1", "1/60"),
                                      Property("/Iptc/Application/Keywords", "ascii", "1", "K1") +
                                          Property("/Iptc/Application/Keywords", "ascii", "1", "K2"))),
              S_OK);
    std::vector<std::pair<ImiTagId, bool>> order;
    for (const CImiMetadataItem& item : m.GetItems())
        order.emplace_back(item.GetId(), item.IsModified());
    // Make and the first keyword are updated where they stand. Headline stays unmarked.
    // ExposureTime and the second keyword, for which no existing occurrence is left, are appended
    // in file order.
    EXPECT_EQ(
        order,
        (std::vector<std::pair<ImiTagId, bool>>{
            {kMake, true}, {kKeywords, true}, {kHeadline, false}, {kExposureTime, true}, {kKeywords, true}}));
    EXPECT_EQ(Values(m, kKeywords), (std::vector<std::string>{"K1", "K2"}));

    // An image without container gets one.
    image->SetMetadata(CImiRef<CImiMetadata>());
    ASSERT_EQ(Import(*image, Document(make)), S_OK);
    ASSERT_TRUE(image->GetMetadata());
    EXPECT_EQ(Values(*image->GetMetadata(), kMake), (std::vector<std::string>{"Canon"}));
}

} // namespace
