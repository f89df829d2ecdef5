// What the corpus tests of Clear and the four copies share. Each operation
// runs over copies of every corpus file and of files made here (TIFFs of
// three and six pages; a JPEG whose IPTC also sits in a FotoStation trailer
// after the picture), from the menu as a user runs it. Each file is refused
// with its reason and left byte for byte, left as it is when the result would
// be the same file, or rewritten; then readers that are not ours find every
// picture as it was (ImageMagick per frame, dcraw for raw data), exiftool
// finds every block but the target as it was, and the target holds what the
// source said, as the Metadata Working Group maps it, dates in the clock time
// they state. Rows and panes show each file as it is afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "app/batchoperation.h"
#include "app/dotnetbuttontabctrl.h"
#include "app/filelistview.h"
#include "app/mainframe.h"
#include "app/propertydockview.h"
#include "imilib/imiimage.h"
#include "imilib/tagsregistry.h"
#include "res/resource.h"
#include "tests/support/app_testutil.h"
#include "tests/support/corpusflow_testutil.h"
#include "tests/support/files_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"
#include "tests/support/tools_testutil.h"

namespace blockops {

using namespace IMILib;
using namespace corpusflow;
using testutil::ReadBytes;

// The blocks an operation may change. Keys are exiftool's with both group
// names (-G0:1): "EXIF:IFD0:Artist", "XMP:XMP-dc:Creator", "IPTC:Keywords"
// (one name where both are the same).
enum Block { kOther = 0, kExif = 1, kIptc = 2, kXmp = 4 };

inline std::vector<std::string> PartsOf(const std::string& key)
{
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t colon = key.find(':', from);
        parts.push_back(key.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos)
            return parts;
        from = colon + 1;
    }
}

// The family-1 group: where in the file ("IFD0", "XMP-dc", "IPTC2").
inline std::string GroupOf(const std::string& key)
{
    const std::vector<std::string> parts = PartsOf(key);
    return parts.size() > 2 ? parts[1] : parts[0];
}

inline std::string NameOf(const std::string& key)
{
    return PartsOf(key).back();
}

// By the family-0 group: what the tag is (a trailer's own data, a
// Photoshop resource, a maker's private IPTC record are none of the three).
inline int BlockOf(const std::string& key)
{
    const std::string family = PartsOf(key).front();
    if (family == "EXIF" || family == "MakerNotes" || family == "PrintIM")
        return kExif;
    if (family == "IPTC")
        return kIptc;
    if (family == "XMP")
        return kXmp;
    return kOther;
}

// Tags that describe or hold a picture: in a TIFF-based file they stay
// whatever the operation.
inline bool IsPictureTag(const std::string& name)
{
    static const std::set<std::string> names = {
        "ImageWidth",
        "ImageHeight",
        "BitsPerSample",
        "Compression",
        "PhotometricInterpretation",
        "SamplesPerPixel",
        "RowsPerStrip",
        "StripByteCounts",
        "PlanarConfiguration",
        "TileWidth",
        "TileLength",
        "TileByteCounts",
        "CFAPattern",
        "CFARepeatPatternDim",
        "CFAPattern2",
        "SubfileType",
        "ThumbnailImage",
        "PreviewImage",
        "JpgFromRaw",
        "OtherImage",
        "DNGVersion",
        "BlackLevel",
        "WhiteLevel",
        "ColorMatrix1",
        "ColorMatrix2",
        "AsShotNeutral",
        "ActiveArea",
        "DefaultCropSize",
        "DefaultCropOrigin",
        "CR2CFAPattern",
    };
    return names.count(name) != 0;
}

inline bool IsImageDirectory(const std::string& group)
{
    return (group.rfind("IFD", 0) == 0 && group.find_first_not_of("0123456789", 3) == std::string::npos) ||
           group.rfind("SubIFD", 0) == 0;
}

inline std::string Extension(const std::string& name)
{
    return Lower(fs::path(name).extension().string());
}

inline bool IsTiffBased(const std::string& name)
{
    static const std::set<std::string> tiff = {".tif", ".tiff", ".dng", ".nef", ".cr2", ".pef", ".orf"};
    return tiff.count(Extension(name)) != 0;
}

inline bool IsRaw(const std::string& name)
{
    return IsTiffBased(name) && Extension(name) != ".tif" && Extension(name) != ".tiff";
}

inline std::string Value(const Tags& tags, const std::string& key)
{
    const auto it = tags.find(key);
    return it == tags.end() ? std::string("<none>") : it->second;
}

// A list as exiftool gives it (a JSON array, or one value) joined with separator.
inline std::string Joined(const std::string& value, const char* separator)
{
    if (value.empty() || value.front() != '[')
        return value;
    const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(value)).array();
    QStringList items;
    for (const QJsonValue& v : array)
        items << (v.isString() ? v.toString() : QString::number(v.toDouble()));
    return items.join(QString::fromUtf8(separator)).toStdString();
}

// An XMP date as exiftool prints it ("2016:09:13 11:58:16+01:00") as the
// EXIF clock time it states.
inline std::string ClockTime(const std::string& xmp)
{
    if (xmp.size() >= 19 && xmp[10] == ' ')
        return xmp.substr(0, 19);
    if (xmp.size() == 10)
        return xmp + " 00:00:00";
    return "<none>";
}

// A source of a copied value: exiftool's key, and Exiv2's, which says
// whether the copy can see it (exiftool also reads names written in the
// wrong case).
struct Source {
    const char* exiftool;
    const char* exiv2;
};

// One tag a copy fills: from the first source the file has, or, for a date,
// from the other where the first has no time but the same day.
struct Mapping {
    const char* target;
    std::vector<Source> sources;
    bool date = false;
    const char* separator = ", "; // between the items of a list
};

inline std::string Expected(const Mapping& m, const Tags& before, const std::set<std::string>& exiv2Keys)
{
    std::vector<std::string> values;
    for (const Source& source : m.sources) {
        const std::string v = exiv2Keys.count(source.exiv2) ? Value(before, source.exiftool) : "<none>";
        values.push_back(v == "<none>" ? v : m.date ? ClockTime(v) : Joined(v, m.separator));
    }
    if (values.size() < 2)
        return values.front();
    const std::string& first = values[0];
    const std::string& second = values[1];
    if (first == "<none>" ||
        (first.compare(11, 8, "00:00:00") == 0 && second != "<none>" &&
         second.compare(0, 10, first, 0, 10) == 0 && second.compare(11, 8, "00:00:00") != 0))
        return second;
    return first;
}

// What the target holds, in the form Expected gives: a date's clock time
// (a copy into XMP adds the EXIF subseconds), a list's items joined.
inline std::string Actual(const Mapping& m, const Tags& after)
{
    const std::string v = Value(after, m.target);
    return v == "<none>" ? v : m.date ? ClockTime(v) : Joined(v, m.separator);
}

inline const std::vector<Mapping>& MappingsOf(BatchOperation operation)
{
    static const std::vector<Mapping> none;
    static const std::vector<Mapping> xmpToExif = {
        {"EXIF:ExifIFD:DateTimeOriginal",
         {{"XMP:XMP-photoshop:DateCreated", "Xmp.photoshop.DateCreated"},
          {"XMP:XMP-exif:DateTimeOriginal", "Xmp.exif.DateTimeOriginal"}},
         true},
        {"EXIF:ExifIFD:CreateDate",
         {{"XMP:XMP-xmp:CreateDate", "Xmp.xmp.CreateDate"},
          {"XMP:XMP-exif:DateTimeDigitized", "Xmp.exif.DateTimeDigitized"}},
         true},
        {"EXIF:IFD0:ModifyDate",
         {{"XMP:XMP-xmp:ModifyDate", "Xmp.xmp.ModifyDate"}, {"XMP:XMP-tiff:DateTime", "Xmp.tiff.DateTime"}},
         true},
        {"EXIF:IFD0:Artist", {{"XMP:XMP-dc:Creator", "Xmp.dc.creator"}}, false, "; "},
        {"EXIF:IFD0:Copyright", {{"XMP:XMP-dc:Rights", "Xmp.dc.rights"}}},
        {"EXIF:IFD0:ImageDescription", {{"XMP:XMP-dc:Description", "Xmp.dc.description"}}},
        // Nothing derived from the block it replaces.
        {"EXIF:ExifIFD:ApertureValue", {{"XMP:XMP-exif:ApertureValue", "Xmp.exif.ApertureValue"}}},
        {"EXIF:GPS:GPSVersionID", {{"XMP:XMP-exif:GPSVersionID", "Xmp.exif.GPSVersionID"}}},
        {"EXIF:GPS:GPSMapDatum", {{"XMP:XMP-exif:GPSMapDatum", "Xmp.exif.GPSMapDatum"}}},
    };
    static const std::vector<Mapping> xmpToIptc = {
        {"IPTC:Keywords", {{"XMP:XMP-dc:Subject", "Xmp.dc.subject"}}},
        {"IPTC:By-line", {{"XMP:XMP-dc:Creator", "Xmp.dc.creator"}}},
        {"IPTC:Caption-Abstract", {{"XMP:XMP-dc:Description", "Xmp.dc.description"}}},
        {"IPTC:ObjectName", {{"XMP:XMP-dc:Title", "Xmp.dc.title"}}},
        {"IPTC:CopyrightNotice", {{"XMP:XMP-dc:Rights", "Xmp.dc.rights"}}},
        {"IPTC:City", {{"XMP:XMP-photoshop:City", "Xmp.photoshop.City"}}},
    };
    static const std::vector<Mapping> exifToXmp = {
        {"XMP:XMP-tiff:Make", {{"EXIF:IFD0:Make", "Exif.Image.Make"}}},
        {"XMP:XMP-tiff:Model", {{"EXIF:IFD0:Model", "Exif.Image.Model"}}},
        {"XMP:XMP-photoshop:DateCreated",
         {{"EXIF:ExifIFD:DateTimeOriginal", "Exif.Photo.DateTimeOriginal"}},
         true},
        {"XMP:XMP-xmp:CreateDate", {{"EXIF:ExifIFD:CreateDate", "Exif.Photo.DateTimeDigitized"}}, true},
        // "first; second" in EXIF is two creators.
        {"XMP:XMP-dc:Creator", {{"EXIF:IFD0:Artist", "Exif.Image.Artist"}}, false, "; "},
        {"XMP:XMP-dc:Rights", {{"EXIF:IFD0:Copyright", "Exif.Image.Copyright"}}},
        {"XMP:XMP-dc:Description", {{"EXIF:IFD0:ImageDescription", "Exif.Image.ImageDescription"}}},
    };
    static const std::vector<Mapping> iptcToXmp = {
        {"XMP:XMP-dc:Subject", {{"IPTC:Keywords", "Iptc.Application2.Keywords"}}},
        {"XMP:XMP-dc:Creator", {{"IPTC:By-line", "Iptc.Application2.Byline"}}},
        {"XMP:XMP-dc:Description", {{"IPTC:Caption-Abstract", "Iptc.Application2.Caption"}}},
        {"XMP:XMP-dc:Title", {{"IPTC:ObjectName", "Iptc.Application2.ObjectName"}}},
        {"XMP:XMP-photoshop:City", {{"IPTC:City", "Iptc.Application2.City"}}},
    };
    switch (operation) {
    case BATCH_OP_COPY_XMP_TO_EXIF:
        return xmpToExif;
    case BATCH_OP_COPY_XMP_TO_IPTC:
        return xmpToIptc;
    case BATCH_OP_COPY_EXIF_TO_XMP:
        return exifToXmp;
    case BATCH_OP_COPY_IPTC_TO_XMP:
        return iptcToXmp;
    default:
        return none;
    }
}

struct OperationCase {
    std::string prefix;
    int command;
    BatchOperation operation;
    int target; // the blocks it changes
};

inline const OperationCase kOperations[] = {
    {"clear-", ID_CLEAR_EXIF, BATCH_OP_CLEAR, kExif | kIptc | kXmp},
    {"e2x-", ID_COPY_EXIF_TO_XMP, BATCH_OP_COPY_EXIF_TO_XMP, kXmp},
    {"x2e-", ID_COPY_XMP_TO_EXIF, BATCH_OP_COPY_XMP_TO_EXIF, kExif},
    {"i2x-", ID_COPY_IPTC_TO_XMP, BATCH_OP_COPY_IPTC_TO_XMP, kXmp},
    {"x2i-", ID_COPY_XMP_TO_IPTC, BATCH_OP_COPY_XMP_TO_IPTC, kIptc},
};

// What a reader that is not ours makes of a file's pictures: ImageMagick's
// signature of every frame, dcraw's identification and raw data. Empty when
// neither can read it.
inline std::string PictureSignature(const std::string& path)
{
    if (IsRaw(path)) {
        bool ok = false;
        int status = 0;
        QByteArray info = testutil::RunTool(
            "dcraw", {QStringLiteral("-i"), QStringLiteral("-v"), testutil::Q(path)}, &ok, &status);
        if (!ok || status != 0)
            return std::string();
        // What dcraw says of the picture; not the file's name, nor the
        // camera settings it reads from the metadata.
        std::string picture;
        for (const QByteArray& line : info.split('\n'))
            for (const char* prefix :
                 {"Camera:", "DNG Version:", "Thumb size:", "Full size:", "Image size:", "Output size:",
                  "Raw colors:", "Filter pattern:", "Number of raw images:", "Pixel Aspect Ratio:",
                  "Embedded ICC profile:"})
                if (line.startsWith(prefix))
                    picture += line.toStdString() + "\n";
        const QByteArray raw = testutil::RunTool(
            "dcraw", {QStringLiteral("-4"), QStringLiteral("-D"), QStringLiteral("-c"), testutil::Q(path)},
            &ok);
        return picture + QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex().toStdString();
    }
    bool ok = false;
    int status = 0;
    const QByteArray frames = testutil::RunTool(
        "identify", {QStringLiteral("-format"), QStringLiteral("%#\\n"), testutil::Q(path)}, &ok, &status);
    return ok && status == 0 ? frames.toStdString() : std::string();
}

class CorpusBlockOpsTest : public CorpusFlowTest {
protected:
    void SetUp() override
    {
        CorpusFlowTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* tool : {"identify", "convert", "dcraw", "exiv2"})
            if (!testutil::HasTool(tool))
                GTEST_SKIP() << tool << " is not installed";
    }

    // The files made here, in a folder of their own: the originals of their copies.
    void MakeFixtures()
    {
        fixtures = dirs.Dir().MakeFolder("fixtures");
        // Three pages of two sizes, with metadata of every block.
        const std::string pages = fixtures + "/pages.tif";
        bool ok = false;
        testutil::RunTool("convert",
                          {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("xc:red"),
                           QStringLiteral("xc:green"), QStringLiteral("-size"), QStringLiteral("32x32"),
                           QStringLiteral("xc:blue"), QStringLiteral("-compress"), QStringLiteral("none"),
                           testutil::Q(pages)},
                          &ok);
        ASSERT_TRUE(ok);
        testutil::RunTool(
            "exiftool",
            {QStringLiteral("-overwrite_original"), QStringLiteral("-IFD0:Artist=Someone"),
             QStringLiteral("-XMP-dc:Creator=Someone Else"), QStringLiteral("-IPTC:Keywords=page"),
             QStringLiteral("-XMP-xmp:CreateDate=2016:09:13 11:58:16+01:00"), testutil::Q(pages)},
            &ok);
        ASSERT_TRUE(ok);
        // More pages than Exiv2 follows: it must not drop the last ones.
        testutil::RunTool("convert",
                          {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:red"),
                           QStringLiteral("xc:green"), QStringLiteral("xc:blue"), QStringLiteral("xc:white"),
                           QStringLiteral("xc:black"), QStringLiteral("xc:gray"), QStringLiteral("-compress"),
                           QStringLiteral("none"), testutil::Q(fixtures + "/pages6.tif")},
                          &ok);
        ASSERT_TRUE(ok);
        testutil::RunTool("exiftool",
                          {QStringLiteral("-overwrite_original"), QStringLiteral("-IFD0:Artist=Someone"),
                           QStringLiteral("-XMP-dc:Creator=Someone Else"),
                           testutil::Q(fixtures + "/pages6.tif")},
                          &ok);
        ASSERT_TRUE(ok);
        // FotoStation keeps a copy of the IPTC in records after the picture's end.
        const std::string iptc = std::string("\x1c\x02\x00\x00\x02\x00\x04", 7) + "\x1c\x02\x78\x00\x05hello";
        std::string record = iptc;
        const std::size_t size = iptc.size() + 10;
        record += std::string("\x00\x01", 2);
        for (int shift : {24, 16, 8, 0})
            record += static_cast<char>((size >> shift) & 0xff);
        record += "\xa1\xb2\xc3\xd4";
        ASSERT_TRUE(testutil::WriteBytes(fixtures + "/trailer.jpg",
                                         ReadBytes((kCorpus / "FurnaceCreekInn2.jpg").string()) + record));
    }

    void CopyAll(const std::string& prefix)
    {
        CopyCorpus(prefix);
        for (const char* name : {"pages.tif", "pages6.tif", "trailer.jpg"}) {
            ASSERT_TRUE(fs::copy_file(fixtures + "/" + name, Path(prefix + name)));
            originalOf[prefix + name] = fixtures + "/" + name;
        }
    }

    std::string Original(const std::string& name) const
    {
        const auto it = originalOf.find(name);
        return it != originalOf.end() ? it->second : (kCorpus / corpusOf.at(name)).string();
    }

    // Runs each of the operations from the menu over copies of every file
    // and checks what it made of them; at least minWritten files are rewritten.
    void RunAndCheck(const std::set<BatchOperation>& operations, std::size_t minWritten);

    std::string fixtures;
    std::map<std::string, std::string> originalOf; // copies of the fixtures
};

inline void CorpusBlockOpsTest::RunAndCheck(const std::set<BatchOperation>& operations,
                                            std::size_t minWritten)
{
    MakeFixtures();
    for (const OperationCase& c : kOperations)
        if (operations.count(c.operation))
            CopyAll(c.prefix);
    StartFrame();
    const CTagsRegistry& registry = *CTagsRegistry::GetInstance();
    CFileListModel* model = FileListOf(*frame)->GetModel();
    // What a file's metadata shows: every entry's tag and text.
    const auto shown = [&](const CImiImage* image) {
        std::vector<std::string> texts;
        if (image && image->GetMetadata())
            for (const CImiMetadataItem& item : image->GetMetadata()->GetItems())
                texts.push_back(registry.GetTagName(item.GetId()) + "=" +
                                registry.GetValueText(item.GetId(), item.GetValue()));
        return texts;
    };

    std::vector<std::string> written;
    std::map<std::string, BatchOperation> operationOf;
    int refused = 0, unchanged = 0;
    for (const OperationCase& c : kOperations) {
        if (!operations.count(c.operation))
            continue;
        SCOPED_TRACE(c.prefix);
        std::vector<std::string> names = Listed(c.prefix);
        ASSERT_GT(names.size(), 30u);
        // Each operation has another file in the panes.
        const auto turn = static_cast<std::size_t>(&c - kOperations);
        std::rotate(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(turn % names.size()),
                    names.end());
        Select(names);
        EXPECT_TRUE(frame->OnCommand(c.command, 0));
        RunBatches(names, c.operation);

        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const std::string outcome = Outcome(name);
            // Refused or nothing to change: the file is as it was, and a refusal says why.
            if (outcome.rfind(kFail, 0) == 0 || outcome == kUnchanged) {
                EXPECT_EQ(ReadBytes(Path(name)) == ReadBytes(Original(name)), true);
                if (outcome != kUnchanged) {
                    EXPECT_GT(outcome.size(), std::strlen(kFail) + 4) << "no reason";
                    ExpectPlainReason(outcome);
                    std::cout << "[ refused  ] " << name << outcome.substr(std::strlen(kFail)) << "\n";
                    ++refused;
                } else {
                    ++unchanged;
                }
                continue;
            }
            ASSERT_EQ(outcome, kOk);
            written.push_back(name);
            operationOf[name] = c.operation;
            // The row's cells are those of the file as it is now.
            const FileListItem* record = model->GetItem(model->GetPosition(Row(name)));
            ASSERT_TRUE(record);
            const CImiRef<CImiImage> now = frame->OpenImage(Path(name));
            ASSERT_TRUE(now);
            FileListItem fresh;
            for (std::size_t i = 0; i < record->values.size(); ++i)
                fresh.values.push_back(now->GetMetadata() ? now->GetMetadata()->GetValue(
                                                                model->GetColumnTag(static_cast<int>(i)))
                                                          : CImiRef<CImiVar>());
            for (int column = 0; column < model->columnCount(); ++column)
                EXPECT_EQ(model->GetCellText(column, *record), model->GetCellText(column, fresh)) << column;
        }
        // The pane shows the focused file as it is now.
        CFileListView* view = FileListOf(*frame);
        const int focusedRow = model->FindRow(view->GetFocusedPosition());
        ASSERT_GE(focusedRow, 0);
        const CImiRef<CImiImage> focused =
            frame->OpenImage(Path(model->data(model->index(focusedRow, 0)).toString().toStdString()));
        EXPECT_EQ(shown(MainFrameTestAccess::CurrentImage(*frame).Get()), shown(focused.Get()));
    }
    std::cout << "[ counted  ] " << written.size() << " written, " << unchanged << " left as they were, "
              << refused << " refused\n";
    EXPECT_GT(written.size(), minWritten);

    // exiftool's reading of every original and every written copy, binary
    // values included; Exiv2's keys of the originals (what a copy can see).
    std::vector<fs::path> files, originalFiles;
    std::set<std::string> originals;
    for (const std::string& name : written) {
        files.push_back(Path(name));
        if (originals.insert(Original(name)).second)
            originalFiles.push_back(Original(name));
    }
    files.insert(files.end(), originalFiles.begin(), originalFiles.end());
    const auto tags = testutil::ExiftoolTagsOf(files, {QStringLiteral("-b")}, QStringLiteral("-G0:1"));
    std::map<std::string, std::set<std::string>> exiv2Keys;
    for (const auto& [file, entries] : testutil::Exiv2ListingOf(originalFiles))
        for (const auto& [key, value] : entries)
            exiv2Keys[file].insert(key);
    std::map<std::string, std::string> signatures;
    for (const fs::path& f : files)
        signatures[f.string()] = PictureSignature(f.string());

    for (const std::string& name : written) {
        SCOPED_TRACE(name);
        const BatchOperation operation = operationOf[name];
        const int target =
            std::find_if(std::begin(kOperations), std::end(kOperations), [&](const OperationCase& c) {
                return c.operation == operation;
            })->target;
        const Tags& before = tags.at(Original(name));
        const Tags& after = tags.at(Path(name));

        // (a) Every picture as it was.
        EXPECT_EQ(signatures[Path(name)], signatures[Original(name)]);

        // (b) Every block but the target as it was; a clear only removes.
        std::set<std::string> keys;
        for (const auto& [key, v] : before)
            keys.insert(key);
        for (const auto& [key, v] : after)
            keys.insert(key);
        for (const std::string& key : keys) {
            const std::string was = Value(before, key), now = Value(after, key);
            // Warnings are about the reading, and exiftool gives one of several.
            if (was == now || IsLayout(key, was, now) || GroupOf(key) == "Composite" ||
                key == "ExifTool:Warning")
                continue;
            const int block = BlockOf(key);
            // A TIFF-based file's pictures are described in its directories: that stays.
            const bool picture =
                IsTiffBased(name) && IsImageDirectory(GroupOf(key)) && IsPictureTag(NameOf(key));
            // Photoshop's digest of the IPTC block follows it.
            const bool digest = NameOf(key) == "CurrentIPTCDigest" || NameOf(key) == "IPTCDigest";
            if (picture || (!(block & target) && !(digest && (target & kIptc))))
                ADD_FAILURE() << key << ": " << was << " -> " << now;
            else if (operation == BATCH_OP_CLEAR && now != "<none>" && !digest)
                ADD_FAILURE() << key << " was cleared to " << now;
        }
        if (operation == BATCH_OP_CLEAR) {
            // What stays: a TIFF-based file's pictures; a raw file's camera and maker note.
            static const std::set<std::string> descriptive = {
                "Artist",           "Copyright",    "ModifyDate", "ImageDescription", "Software",
                "DocumentName",     "HostComputer", "PageName",   "XPTitle",          "XPComment",
                "XPAuthor",         "XPKeywords",   "XPSubject",  "Rating",           "RatingPercent",
                "DateTimeOriginal", "Make",         "Model",      "DNGLensInfo",      "OriginalRawFileName",
            };
            for (const auto& [key, v] : after) {
                const std::string group = GroupOf(key);
                const bool camera = IsRaw(name) && (NameOf(key) == "Make" || NameOf(key) == "Model");
                const bool makerNote = IsRaw(name) && PartsOf(key).front() == "MakerNotes";
                // A phone's own trailer after the picture, which exiftool lists with the maker notes.
                const bool trailer = !IsTiffBased(name) && group == "Samsung";
                const bool picture =
                    IsTiffBased(name) && IsImageDirectory(group) && !descriptive.count(NameOf(key));
                if (BlockOf(key) != kOther && !camera && !makerNote && !picture && !trailer)
                    ADD_FAILURE() << key << " = " << v << " outlived the clear";
            }
        }

        // (c) The target holds the source's values; a copy empties no value
        // and leaves none of the old IPTC anywhere.
        for (const Mapping& m : MappingsOf(operation))
            EXPECT_EQ(Actual(m, after), Expected(m, before, exiv2Keys[Original(name)])) << m.target;
        for (const auto& [key, v] : after) {
            if (operation == BATCH_OP_COPY_XMP_TO_EXIF && BlockOf(key) == kExif && v.empty())
                ADD_FAILURE() << key << " is empty";
            if (operation == BATCH_OP_COPY_XMP_TO_IPTC && BlockOf(key) == kIptc && GroupOf(key) != "IPTC")
                ADD_FAILURE() << key << " = " << v << " is left of the old IPTC";
        }
    }
}

} // namespace blockops
