// Opening images and reading their metadata: the File pseudo-tags, the order
// of the entries, the derived Aperture, the thumbnail, unknown tags, failures
// of broken files, and files that stay untouched. Fixtures are small JPEGs
// made here and given their metadata by the exiv2 command-line tool.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imivars.h"
#include "imilib/xmppropertymap.h"
#include "tests/support/files_testutil.h"
#include "tests/support/registry_testutil.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = ORVELLA_CORPUS_DIR;

constexpr ImiTagId kFNumber = IMI_TAG_EXIF_FNUMBER;
constexpr ImiTagId kAperture = IMI_TAG_EXIF_APERTURE;
constexpr ImiTagId kKeywords = 0x03020019;
constexpr ImiTagId kDcTitle = 0x0401000D;

std::string Text(const CImiRef<CImiVar>& value)
{
    std::string text;
    if (!value)
        return "<none>";
    value->ToString(text, 0);
    return text;
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImiLibInitialize();
        m_registry = testutil::BuildTableRegistry();
        ASSERT_TRUE(m_dir.isValid());
    }

    std::string Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)).toStdString(); }

    // A small JPEG without metadata.
    std::string MakeJpeg(const char* name, int width = 64, int height = 48)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(qRgb(40, 120, 200));
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(ImiEncodeJpeg(picture, 80, bytes));
        const std::string path = Path(name);
        EXPECT_TRUE(testutil::WriteBytes(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        return path;
    }

    // Runs the exiv2 tool on a file; false when it is missing or fails.
    static bool Exiv2Tool(const std::string& path, const QStringList& args)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
        if (tool.isEmpty())
            return false;
        QProcess p;
        p.start(tool, QStringList(args) << QString::fromStdString(path));
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A JPEG with the metadata that the exiv2 modify commands give it.
    std::string MakeTagged(const char* name, const QStringList& commands)
    {
        const std::string path = MakeJpeg(name);
        QStringList args;
        for (const QString& c : commands)
            args << QStringLiteral("-M") + c;
        if (!Exiv2Tool(path, args))
            ADD_FAILURE() << "exiv2 could not tag " << name;
        return path;
    }

    static CImiRef<CImiImage> Read(const std::string& path)
    {
        CImiRef<CImiImage> image(new CImiImage());
        const HRESULT hr = image->Open(path);
        EXPECT_EQ(hr, S_OK) << path;
        if (Succeeded(hr)) {
            EXPECT_EQ(image->ReadMetadata(), S_OK) << path;
        }
        return image;
    }

    bool HasCorpus() const { return fs::exists(kCorpus / "MANIFEST.tsv"); }

    std::unique_ptr<CTagsRegistryServer> m_registry;
    QTemporaryDir m_dir;
};

// ---- What a read gives -------------------------------------------------------------------------

TEST_F(ImageTest, FileTagsDescribeTheFile)
{
    const std::string path = MakeJpeg("holiday.photo.jpg");
    // A known last-write time: 2021-03-04 05:06:07 UTC.
    const std::time_t written = 1614834367;
    const timespec times[2] = {{written, 0}, {written, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    CImiRef<CImiImage> image = Read(path);
    const CImiRef<CImiMetadata> md = image->GetMetadata();
    ASSERT_TRUE(md);
    std::vector<ImiTagId> ids;
    for (const CImiMetadataItem& item : md->GetItems()) {
        ids.push_back(item.GetId());
        EXPECT_TRUE(item.IsModified());
    }
    ASSERT_EQ(ids, (std::vector<ImiTagId>{0x01010001, 0x01010002, 0x01010003, 0x01010004, 0x01010005,
                                          0x01010006, 0x01010007, 0x01010008}));
    EXPECT_EQ(Text(md->GetValue(0x01010001)), path);
    EXPECT_EQ(Text(md->GetValue(0x01010002)), "holiday.photo.jpg");
    EXPECT_EQ(Text(md->GetValue(0x01010003)), m_dir.path().toStdString() + "/");
    EXPECT_EQ(Text(md->GetValue(0x01010004)), "jpg");
    EXPECT_EQ(Text(md->GetValue(0x01010005)), std::to_string(fs::file_size(path)));
    EXPECT_TRUE(md->GetValue(0x01010005)->IsClass(IMI_RUNTIME_CLASS(CImiVarLong)));

    // Times are shown as the local clock showed them.
    std::tm local{};
    ASSERT_TRUE(::localtime_r(&written, &local));
    const auto& lastWrite = static_cast<const CImiVarSysDateTime&>(*md->GetValue(0x01010008));
    EXPECT_EQ(lastWrite.GetDateTime(), CImiDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                    local.tm_hour, local.tm_min, local.tm_sec));
    EXPECT_TRUE(static_cast<const CImiVarSysDateTime&>(*md->GetValue(0x01010007)).GetDateTime().IsValid());
    // A file system without birth times gives an invalid date, never a made-up one.
    const auto& created = static_cast<const CImiVarSysDateTime&>(*md->GetValue(0x01010006));
    EXPECT_EQ(created.GetDateTime().IsValid(), !image->GetIo().GetCreationTime().IsZero());
    image->Close();
    EXPECT_FALSE(image->GetIo().IsOpen());
    EXPECT_EQ(image->GetMetadata().Get(), md.Get()); // the container outlives the file
}

TEST_F(ImageTest, EntriesComeInFamilyOrderWithTheirFlagsAndNames)
{
    const std::string path = MakeTagged(
        "all.jpg", {"set Exif.Image.Make Orvella", "set Exif.Photo.FNumber Rational 28/10",
                    "add Iptc.Application2.Keywords String one", "add Iptc.Application2.Keywords String two",
                    "set Xmp.dc.title lang=x-default Title", "reg pm http://ns.example.org/pm/1.0/",
                    "set Xmp.pm.Prefs 1:2"});
    CImiRef<CImiImage> image = Read(path);
    const CImiRef<CImiMetadata> md = image->GetMetadata();
    ASSERT_TRUE(md);

    // File, EXIF, the derived Aperture, IPTC, XMP (an unnumbered schema has id 0).
    std::vector<int> families;
    for (const CImiMetadataItem& item : md->GetItems()) {
        const int family = item.GetId() == kAperture ? -1
                           : item.GetId() == 0       ? 4
                                                     : GetTagIdFamily(item.GetId());
        if (families.empty() || families.back() != family)
            families.push_back(family);
    }
    EXPECT_EQ(families, (std::vector<int>{1, 2, -1, 3, 4}));

    for (const CImiMetadataItem& item : md->GetItems()) {
        const int family = GetTagIdFamily(item.GetId());
        EXPECT_EQ(item.IsModified(), family == IMI_FAMILY_FILE || item.GetId() == kAperture)
            << std::hex << item.GetId();
        if (family == IMI_FAMILY_EXIF && item.GetId() != kAperture) {
            EXPECT_FALSE(item.GetExiv2Group().empty());
        }
    }

    // A repeated dataset: one entry per occurrence, in file order.
    ImiMetadataPosition pos = md->FindItem(kKeywords);
    ASSERT_NE(pos, IMI_NO_POSITION);
    EXPECT_EQ(Text(md->GetAt(pos)->GetValue()), "one");
    pos = md->FindItem(kKeywords, pos);
    ASSERT_NE(pos, IMI_NO_POSITION);
    EXPECT_EQ(Text(md->GetAt(pos)->GetValue()), "two");

    const CImiMetadataItem* title = md->GetAt(md->FindItem(kDcTitle));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetName(), "title");
    EXPECT_EQ(Text(title->GetValue()), "Title");

    // A schema outside the table: id 0, an XMP text and the property's name.
    const CImiMetadataItem* prefs = md->GetAt(md->FindItem(0));
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->GetName(), "Prefs");
    EXPECT_TRUE(prefs->GetValue()->IsClass(IMI_RUNTIME_CLASS(CImiVarXmpText)));
    EXPECT_EQ(Text(prefs->GetValue()), "1:2");
    EXPECT_EQ(image->GetReadSkips().Total(), 0);
}

TEST_F(ImageTest, ApertureIsDerivedFromARealFNumberOnly)
{
    struct Case {
        const char* name;
        const char* fnumber;  // Exif.Photo.FNumber as the file holds it
        const char* aperture; // Exif.Photo.ApertureValue of the file, or null
        const char* expected; // the Aperture entry, or null when there is none
        bool derived;
    } cases[] = {
        {"f28.jpg", "28/10", nullptr, "30/10", true}, // 2 log2 2.8 = 2.9708
        {"f4.jpg", "4/1", nullptr, "40/10", true},
        {"f1.jpg", "1/1", nullptr, "0/10", true},
        {"f16.jpg", "16/1", nullptr, "80/10", true},
        {"own.jpg", "28/10", "297/100", "297/100", false}, // the file's own value stays
        // No value, or one below f/1: nothing that could be written as an APEX value.
        {"zero.jpg", "0/1", nullptr, nullptr, false},
        {"inf.jpg", "1/0", nullptr, nullptr, false},
        {"fast.jpg", "95/100", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList commands{QStringLiteral("set Exif.Photo.FNumber Rational ") + c.fnumber};
        if (c.aperture)
            commands << QStringLiteral("set Exif.Photo.ApertureValue Rational ") + c.aperture;
        CImiRef<CImiImage> image = Read(MakeTagged(c.name, commands));
        const CImiRef<CImiMetadata> md = image->GetMetadata();
        ASSERT_TRUE(md);
        const ImiMetadataPosition pos = md->FindItem(kAperture);
        if (!c.expected) {
            EXPECT_EQ(pos, IMI_NO_POSITION);
            continue;
        }
        ASSERT_NE(pos, IMI_NO_POSITION);
        const CImiMetadataItem* item = md->GetAt(pos);
        EXPECT_TRUE(item->GetValue()->IsClass(IMI_RUNTIME_CLASS(CImiVarRational)));
        const CImiRational r = static_cast<const CImiVarRational&>(*item->GetValue()).GetRational(0);
        EXPECT_EQ(std::to_string(r.numerator) + "/" + std::to_string(r.denominator), c.expected);
        EXPECT_EQ(item->IsModified(), c.derived);
        EXPECT_EQ(md->FindItem(kAperture, pos), IMI_NO_POSITION);
    }
}

// A row of the file list reads only its columns' tags: each of them must have
// exactly the entries a whole read gives it, on every file of the corpus.
TEST_F(ImageTest, AReadOfSomeTagsGivesTheirEntriesAsAWholeReadDoes)
{
    std::vector<std::string> files{
        MakeTagged("tagged.jpg", {QStringLiteral("set Exif.Photo.FNumber Rational 28/10"),
                                  QStringLiteral("set Exif.Photo.FocalLength Rational 50/1"),
                                  QStringLiteral("set Iptc.Application2.Keywords one"),
                                  QStringLiteral("add Iptc.Application2.Keywords two"),
                                  QStringLiteral("set Xmp.dc.title lang=x-default Title")})};
    if (HasCorpus()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && ext != ".tsv" && ext != ".md")
                files.push_back(entry.path().string());
        }
    }
    const auto entries = [](const CImiMetadata& md, const std::vector<ImiTagId>& ids) {
        std::vector<std::pair<ImiTagId, std::string>> list;
        for (const CImiMetadataItem& item : md.GetItems()) {
            if (std::find(ids.begin(), ids.end(), item.GetId()) != ids.end())
                list.emplace_back(item.GetId(), Text(item.GetValue()));
        }
        return list;
    };
    int compared = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        CImiRef<CImiImage> whole(new CImiImage());
        if (Failed(whole->Open(path)) || Failed(whole->ReadMetadata()) || !whole->GetMetadata())
            continue;
        std::vector<ImiTagId> present;
        const CImiMetadata& all = *whole->GetMetadata();
        for (const CImiMetadataItem& item : all.GetItems())
            present.push_back(item.GetId());
        // Every tag the file has; a few columns (two derived, a file tag, one
        // the file lacks); none.
        const std::vector<std::vector<ImiTagId>> lists{
            present,
            {kAperture, IMI_TAG_EXIF_FOCALLENGTH35MM, kKeywords, kDcTitle, 0x01010002, 0x0202FFFF},
            {}};
        for (const std::vector<ImiTagId>& only : lists) {
            CImiRef<CImiImage> part(new CImiImage());
            ASSERT_EQ(part->Open(path), S_OK);
            ASSERT_EQ(part->ReadMetadata(only), S_OK);
            ASSERT_TRUE(part->GetMetadata());
            std::vector<ImiTagId> shown = only;
            // What the derived ones come from.
            const auto asked = [&](ImiTagId id) {
                return std::find(only.begin(), only.end(), id) != only.end();
            };
            if (asked(kAperture))
                shown.push_back(kFNumber);
            if (asked(IMI_TAG_EXIF_FOCALLENGTH35MM))
                shown.push_back(IMI_TAG_EXIF_FOCALLENGTH);
            EXPECT_EQ(entries(*part->GetMetadata(), shown), entries(all, shown));
            EXPECT_EQ(entries(*part->GetMetadata(), present).size(), entries(all, shown).size())
                << "a tag not asked for was read";
            EXPECT_FALSE(part->GetThumbnail());
            // What was left out must never be lost by a write.
            EXPECT_EQ(part->WriteMetadata(Path("never.jpg")), IMI_E_READ_FAILED);
            EXPECT_FALSE(fs::exists(Path("never.jpg")));
        }
        ++compared;
    }
    EXPECT_GE(compared, HasCorpus() ? 20 : 1);
}

TEST_F(ImageTest, NoApertureFromAnFNumberOfAnotherKind)
{
    // A registry that takes FNumber as a signed fraction: the value is then
    // not exactly the unsigned kind, and nothing is derived.
    m_registry.reset();
    CTagsRegistryServer s;
    s.SetCurrentNode(s.FindNodeByPath("/"));
    s.PushNode(s.AddContainer(2, "Exif"));
    s.PushNode(s.AddContainer(2, "Photo"));
    s.AddTag(0x829D, "FNumber", IMI_TYPE_SRATIONAL, 0, 1, 1);
    CImiRef<CImiImage> image = Read(MakeTagged("signed.jpg", {"set Exif.Photo.FNumber SRational 28/10"}));
    const CImiRef<CImiMetadata> md = image->GetMetadata();
    ASSERT_TRUE(md->GetValue(kFNumber));
    EXPECT_TRUE(md->GetValue(kFNumber)->IsClass(IMI_RUNTIME_CLASS(CImiVarSRational)));
    EXPECT_EQ(md->FindItem(kAperture), IMI_NO_POSITION);
}

TEST_F(ImageTest, TagsTheRegistryLacksOrTypesOtherwise)
{
    const std::string path = MakeTagged("unknown.jpg", {"set Exif.Image.0x1234 Short 7",
                                                        "set Exif.Photo.PixelXDimension Short 640",
                                                        "set Iptc.Application2.0x00d1 String private",
                                                        "set Iptc.Application2.Headline String News"});
    CImiRef<CImiImage> image = Read(path);
    const CImiRef<CImiMetadata> md = image->GetMetadata();
    // An EXIF tag without registry tag is read with the kind of its own type.
    const CImiRef<CImiVar> unknown = md->GetValue(0x02011234);
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->IsClass(IMI_RUNTIME_CLASS(CImiVarShort)));
    EXPECT_EQ(Text(unknown), "7");
    // A tag stored with another type than the registered one keeps its value.
    const CImiRef<CImiVar> width = md->GetValue(0x0202A002);
    ASSERT_TRUE(width);
    EXPECT_EQ(Text(width), "640");
    // An IPTC dataset without registry tag is not listed.
    EXPECT_EQ(md->FindItem(0x030200D1), IMI_NO_POSITION);
    EXPECT_EQ(Text(md->GetValue(0x03020069)), "News");
    EXPECT_EQ(image->GetReadSkips().iptc, 1);
}

// XMP values are read by the form the file stores, whatever the registry
// lists: a simple text is one value (dc:format is listed as an array, and
// Exiv2 counts a text's characters), an array its items, and a property listed
// as text but stored as an array its whole text form.
TEST_F(ImageTest, XmpValuesFollowTheStoredForm)
{
    const std::string longFormat(10000, 'x');
    CImiRef<CImiImage> image = Read(
        MakeTagged("xmpforms.jpg", {QStringLiteral("set Xmp.dc.format ") + QString::fromStdString(longFormat),
                                    "set Xmp.dc.subject XmpBag red", "set Xmp.dc.subject XmpBag green",
                                    "set Xmp.dc.subject XmpBag blue", "set Xmp.dc.title lang=x-default Hello",
                                    "set Xmp.dc.title lang=de-DE Hallo",
                                    "set Xmp.photoshop.SupplementalCategories XmpBag one",
                                    "set Xmp.photoshop.SupplementalCategories XmpBag two"}));
    const CImiRef<CImiMetadata> md = image->GetMetadata();
    ASSERT_TRUE(md);
    const auto items = [&](ImiTagId id) {
        const auto* array = ImiDynamicCast<const CImiVarXmpArray>(md->GetValue(id).Get());
        return array ? array->GetItems() : std::vector<std::string>{{"<not an array>"}};
    };
    const std::vector<std::string> format = items(0x04010005);
    ASSERT_EQ(format.size(), 1u);
    EXPECT_EQ(format.front(), longFormat);
    EXPECT_EQ(items(0x0401000C), (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(items(kDcTitle), (std::vector<std::string>{"Hello", "lang=\"de-DE\" Hallo"}));
    const CImiRef<CImiVar> categories = md->GetValue(0x0409000B);
    ASSERT_TRUE(categories);
    EXPECT_TRUE(categories->IsClass(IMI_RUNTIME_CLASS(CImiVarXmpText)));
    EXPECT_EQ(Text(categories), "one, two");
}

TEST_F(ImageTest, AFileWithoutExifHasNoExifEntriesThumbnailOrAperture)
{
    CImiRef<CImiImage> image = Read(MakeTagged(
        "iptconly.jpg", {"set Iptc.Application2.Headline String News", "set Xmp.dc.format image/jpeg"}));
    const CImiRef<CImiMetadata> md = image->GetMetadata();
    EXPECT_EQ(md->GetCount(IMI_FAMILY_EXIF), 0);
    EXPECT_EQ(md->GetCount(IMI_FAMILY_IPTC), 1);
    EXPECT_EQ(md->GetCount(IMI_FAMILY_XMP), 1);
    EXPECT_FALSE(image->GetThumbnail());
}

// ---- Thumbnails ------------------------------------------------------------------------------------

TEST_F(ImageTest, ReadsTheJpegThumbnail)
{
    const std::string path = MakeTagged("thumbed.jpg", {"set Exif.Image.Make Orvella"});
    QImage small(32, 24, QImage::Format_RGB32);
    small.fill(Qt::red);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(ImiEncodeJpeg(small, 90, jpeg));
    ASSERT_TRUE(
        testutil::WriteBytes(Path("thumbed-thumb.jpg"),
                             std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
    ASSERT_TRUE(Exiv2Tool(path, {QStringLiteral("-it")}));

    CImiRef<CImiImage> image = Read(path);
    const CImiRef<CImiThumbnail> thumb = image->GetThumbnail();
    ASSERT_TRUE(thumb);
    EXPECT_TRUE(thumb->IsClass(IMI_RUNTIME_CLASS(CImiThumbnailCompressed)));
    EXPECT_TRUE(thumb->IsValid());
    EXPECT_EQ(thumb->GetWidth(), 32);
    EXPECT_EQ(thumb->GetHeight(), 24);
    EXPECT_EQ(thumb->GetOriginalBytes(), jpeg);

    // A second read keeps a thumbnail that decodes to a new object.
    ASSERT_EQ(image->ReadMetadata(), S_OK);
    ASSERT_TRUE(image->GetThumbnail());
    EXPECT_EQ(image->GetThumbnail()->GetOriginalBytes(), jpeg);
}

TEST_F(ImageTest, AThumbnailThatDoesNotDecodeKeepsItsBytes)
{
    const std::string path = MakeTagged("badthumb.jpg", {"set Exif.Image.Make Orvella"});
    const std::string garbage = "these bytes are not a JPEG picture";
    ASSERT_TRUE(testutil::WriteBytes(Path("badthumb-thumb.jpg"), garbage));
    ASSERT_TRUE(Exiv2Tool(path, {QStringLiteral("-it")}));

    CImiRef<CImiImage> image = Read(path);
    const CImiRef<CImiThumbnail> thumb = image->GetThumbnail();
    // Kept, so that writing the image does not erase the file's thumbnail.
    ASSERT_TRUE(thumb);
    EXPECT_TRUE(thumb->IsClass(IMI_RUNTIME_CLASS(CImiThumbnailCompressed)));
    EXPECT_FALSE(thumb->IsValid());
    EXPECT_EQ(std::string(thumb->GetOriginalBytes().begin(), thumb->GetOriginalBytes().end()), garbage);
    std::vector<std::uint8_t> encoded;
    ASSERT_TRUE(thumb->Encode(encoded));
    EXPECT_EQ(encoded, thumb->GetOriginalBytes());
}

// ---- Failures and the calling order -----------------------------------------------------------------

TEST_F(ImageTest, FilesThatCannotBeOpened)
{
    ASSERT_TRUE(testutil::WriteBytes(Path("empty.jpg"), ""));
    ASSERT_TRUE(testutil::WriteBytes(Path("junk.jpg"), std::string(4096, 'x')));
    ASSERT_TRUE(testutil::WriteBytes(Path("soi.jpg"), std::string("\xFF\xD8\xFF", 3)));
    struct Case {
        std::string path;
        HRESULT expected;
    } cases[] = {
        {Path("missing.jpg"), HResultFromErrno(ENOENT)},
        {m_dir.path().toStdString(), HResultFromErrno(EISDIR)},
        {Path("empty.jpg"), IMI_E_NO_BUFFER},
        {Path("junk.jpg"), IMI_E_OPEN_FAILED},
    };
    for (const Case& c : cases) {
        CImiRef<CImiImage> image(new CImiImage());
        EXPECT_EQ(image->Open(c.path), c.expected) << c.path;
        EXPECT_FALSE(image->GetExiv2Image());
    }
    // Exiv2 takes the bytes for a JPEG but cannot read them: only the File entries.
    CImiRef<CImiImage> image(new CImiImage());
    if (Succeeded(image->Open(Path("soi.jpg")))) {
        EXPECT_EQ(image->ReadMetadata(), IMI_E_READ_FAILED);
        ASSERT_TRUE(image->GetMetadata());
        EXPECT_EQ(image->GetMetadata()->GetCount(), 8);
    }
    // An image whose bytes Exiv2 refused stays mapped but has nothing to read.
    CImiRef<CImiImage> junk(new CImiImage());
    EXPECT_EQ(junk->Open(Path("junk.jpg")), IMI_E_OPEN_FAILED);
    EXPECT_TRUE(junk->IsOpen());
    EXPECT_EQ(junk->ReadMetadata(), IMI_E_READ_FAILED);
    EXPECT_EQ(junk->GetMetadata()->GetCount(), 8);
}

TEST_F(ImageTest, TruncatedFilesFailCleanly)
{
    if (!HasCorpus())
        GTEST_SKIP() << "no corpus";
    for (const char* name :
         {"exiv2-canon-eos-20d.jpg", "Reagan.tiff", "ReaganSmallPng.png", "CanonRaw.cr2"}) {
        const std::string whole = testutil::ReadBytes((kCorpus / name).string());
        const std::size_t step = whole.size() / 150 + 1;
        for (std::size_t length = 1; length < whole.size(); length += step) {
            const std::string path = Path("cut.bin");
            ASSERT_TRUE(testutil::WriteBytes(path, std::string_view(whole).substr(0, length)));
            CImiRef<CImiImage> image(new CImiImage());
            const HRESULT open = image->Open(path);
            if (Failed(open)) {
                EXPECT_TRUE(open == IMI_E_OPEN_FAILED || open == IMI_E_NO_IMAGE) << name << " " << length;
                continue;
            }
            const HRESULT read = image->ReadMetadata();
            EXPECT_TRUE(read == S_OK || read == IMI_E_READ_FAILED) << name << " " << length;
            ASSERT_TRUE(image->GetMetadata());
            EXPECT_GE(image->GetMetadata()->GetCount(IMI_FAMILY_FILE), 8);
            image->Close();
        }
    }
}

TEST_F(ImageTest, CallingOrder)
{
    const std::string path = MakeTagged("order.jpg", {"set Exif.Image.Make Orvella"});
    CImiRef<CImiImage> image(new CImiImage());
    EXPECT_EQ(image->ReadMetadata(), IMI_E_OPEN_FAILED); // never opened
    QImage picture;
    EXPECT_EQ(image->DecodeImage(picture), IMI_E_OPEN_FAILED);
    ASSERT_EQ(image->Open(path), S_OK);
    EXPECT_EQ(image->Open(Path("other.jpg")), IMI_E_ALREADY_OPEN);
    EXPECT_EQ(image->GetIo().GetPath(), path);
    ASSERT_EQ(image->ReadMetadata(), S_OK);
    const CImiRef<CImiMetadata> first = image->GetMetadata();
    ASSERT_EQ(image->ReadMetadata(), S_OK);
    EXPECT_NE(image->GetMetadata().Get(), first.Get()); // a new container each time
    EXPECT_EQ(Text(image->GetMetadata()->GetValue(0x0201010F)), "Orvella");

    image->Close();
    EXPECT_FALSE(image->GetExiv2Image());
    const CImiRef<CImiMetadata> kept = image->GetMetadata();
    EXPECT_EQ(image->ReadMetadata(), IMI_E_OPEN_FAILED);
    EXPECT_EQ(image->GetMetadata().Get(), kept.Get());
    EXPECT_EQ(image->DecodeImage(picture), IMI_E_OPEN_FAILED);
    image->SetMetadata(CImiRef<CImiMetadata>());
    EXPECT_FALSE(image->GetMetadata());
    image->Close(); // twice is harmless
}

TEST_F(ImageTest, DecodesTheWholePicture)
{
    const std::string path = MakeJpeg("picture.jpg", 300, 200);
    CImiRef<CImiImage> image(new CImiImage());
    ASSERT_EQ(image->Open(path), S_OK);
    QImage picture;
    ASSERT_EQ(image->DecodeImage(picture), S_OK);
    EXPECT_EQ(picture.size(), QSize(300, 200));
    ASSERT_EQ(image->DecodeImage(picture, QSize(150, 100)), S_OK);
    EXPECT_EQ(picture.size(), QSize(150, 100));

    // Only BMP, JPEG and TIFF are decoded.
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::green);
    ASSERT_TRUE(png.save(QString::fromStdString(Path("p.png")), "PNG"));
    CImiRef<CImiImage> other(new CImiImage());
    ASSERT_EQ(other->Open(Path("p.png")), S_OK);
    EXPECT_EQ(other->DecodeImage(picture), IMI_E_DECODE_FAILED);
    EXPECT_EQ(picture.size(), QSize(150, 100));
}

TEST_F(ImageTest, ReadingNeverChangesTheFile)
{
    if (!HasCorpus())
        GTEST_SKIP() << "no corpus";
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".tsv" ||
            entry.path().extension() == ".md")
            continue;
        const std::string name = entry.path().filename().string();
        const std::string path = Path(name.c_str());
        fs::copy_file(entry.path(), path, fs::copy_options::overwrite_existing);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const std::string bytes = testutil::ReadBytes(path);
        {
            CImiRef<CImiImage> image(new CImiImage());
            if (Succeeded(image->Open(path))) {
                image->ReadMetadata();
                QImage picture;
                image->DecodeImage(picture, QSize(16, 16));
            }
            image->Close();
        }
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(testutil::ReadBytes(path), bytes) << name;
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << name;
        EXPECT_EQ(after.st_ino, before.st_ino) << name;
    }
}

// ---- XMP numbering and library start-up ------------------------------------------------------------

TEST_F(ImageTest, XmpTagIds)
{
    EXPECT_EQ(CImiImage::GetXmpTagId(1, "title"), 0x0401000Du);
    EXPECT_EQ(CImiImage::GetXmpTagId(12, "GPSLatitude"), 0x040C0029u);
    EXPECT_EQ(CImiImage::GetXmpTagId(11, "Make"), 0x040B0008u);
    EXPECT_EQ(CImiImage::GetXmpTagId(3, "WebStatement"), 0x04030004u);
    // A name the list lacks gets a position of its own, the same every time.
    // (The name is this test's own: the maps are shared by the whole run.)
    const ImiTagId added = CImiImage::GetXmpTagId(1, "ImageTestTitle");
    EXPECT_NE(added, 0x0401000Du);
    EXPECT_GE(GetTagIdTag(added), 15);
    EXPECT_EQ(CImiImage::GetXmpTagId(1, "ImageTestTitle"), added);
    EXPECT_EQ(CImiImage::GetXmpTagId(0, "title"), 0x04000000u);
    EXPECT_EQ(CImiImage::GetXmpTagId(17, "title"), 0x04110000u);

    EXPECT_EQ(CImiImage::GetXmpSchemaNumber("dc"), 1);
    EXPECT_EQ(CImiImage::GetXmpSchemaNumber("MicrosoftPhoto_1_"), 16);
    EXPECT_EQ(CImiImage::GetXmpSchemaNumber("MicrosoftPhoto"), 16);
    EXPECT_EQ(CImiImage::GetXmpSchemaNumber("DC"), 0);
    EXPECT_EQ(CImiImage::GetXmpSchemaNumber("photomechanic"), 0);
}

TEST_F(ImageTest, Exiv2MessagesGoToTheLog)
{
    // A tag that Exiv2 reads with a warning of its own.
    const std::string path = MakeTagged("warn.jpg", {"set Iptc.Application2.TimeCreated String 1"});
    {
        // Exiv2's warnings are debug output: not shown unless asked for.
        testutil::CLogCapture log("orvella.exiv2");
        Read(path);
        EXPECT_TRUE(log.Messages().isEmpty());
    }
    const QString defaults = QString::fromLatin1(kImiDefaultLogRules);
    QLoggingCategory::setFilterRules(defaults + QStringLiteral("\norvella.exiv2.debug=true"));
    testutil::CLogCapture log("orvella.exiv2");
    CImiRef<CImiImage> image = Read(path);
    QLoggingCategory::setFilterRules(defaults);
    EXPECT_FALSE(log.Messages().isEmpty());
    // The dataset that Exiv2 could not take as a time is listed as text.
    EXPECT_EQ(Text(image->GetMetadata()->GetValue(0x0302003C)), "1");
}

TEST_F(ImageTest, IsAReferenceCountedLibraryObject)
{
    CImiRef<CImiImage> image;
    image.CreateInstance();
    EXPECT_TRUE(image->IsClass(IMI_RUNTIME_CLASS(CImiImage)));
    EXPECT_STREQ(image->GetRuntimeClass()->name, "IMILib::CImiImage");
    EXPECT_FALSE(image->IsOpen());
    EXPECT_FALSE(image->GetMetadata());
    EXPECT_FALSE(image->GetThumbnail());
}

} // namespace
