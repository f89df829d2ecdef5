// A write keeps the file's own form: what Exiv2 0.27 would change of it that
// nobody asked to change goes back (a JPEG's comment segments, a PNG's eXIf
// chunk, a TIFF's IPTC-NAA tag and Photoshop resources, repeated IPTC
// datasets); the rewrite check compares what the metadata says, not how
// Exiv2 spells it; and a refused write says why in a sentence. exiftool is
// the oracle: its tags with binary values (-a -G1 -j -b) and its walk of the
// file's segments, chunks, boxes and resources (-v3).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imithumbnail.h"
#include "imilib/imivars.h"
#include "imilib/tagsregistry.h"
#include "tests/support/files_testutil.h"
#include "tests/support/imagebytes_testutil.h"
#include "tests/support/registry_testutil.h"
#include "tests/support/rewritediff_testutil.h"
#include "tests/support/tools_testutil.h"

using namespace IMILib;
namespace fs = std::filesystem;
using testutil::Entry;

namespace {

const fs::path kCorpus = ORVELLA_CORPUS_DIR;

constexpr ImiTagId kArtist = 0x0201013B;
constexpr ImiTagId kDescription = 0x0201010E;
constexpr ImiTagId kKeywords = 0x03020019;

CImiRef<CImiVar> Ascii(const char* text)
{
    return CImiRef<CImiVar>(new CImiVarAscii(text, 0));
}

// ---- The edits ---------------------------------------------------------------------------------

struct EditKind {
    const char* name;
    std::function<void(CImiMetadata&)> apply;
    std::set<std::string> changed; // exiftool's tags the edit changes
    bool iptc = false;             // the edited block
    bool exif = false;
};

// The k-th of several keywords, or a new one.
void SetKeyword(CImiMetadata& metadata, const char* keyword)
{
    const ImiMetadataPosition first = metadata.FindItem(kKeywords);
    if (first == IMI_NO_POSITION) {
        metadata.AddItem(kKeywords, Ascii(keyword));
        return;
    }
    const ImiMetadataPosition second = metadata.FindItem(kKeywords, first);
    metadata.GetAt(second != IMI_NO_POSITION ? second : first)->SetValue(Ascii(keyword));
}

const std::vector<EditKind>& EditKinds()
{
    static const std::vector<EditKind> kinds = {
        {"EXIF text",
         [](CImiMetadata& m) { m.SetValue(kArtist, Ascii("Orvella Tester")); },
         {"IFD0:Artist"},
         false,
         true},
        {"EXIF text, not ASCII",
         [](CImiMetadata& m) { m.SetValue(kDescription, Ascii("Grüße aus Köln")); },
         {"IFD0:ImageDescription"},
         false,
         true},
        {"IPTC keyword",
         [](CImiMetadata& m) { SetKeyword(m, "Orvella keyword"); },
         {"IPTC:Keywords", "File:CurrentIPTCDigest"},
         true,
         false},
        // Ł has no byte in Windows-1252: an old Latin-1 block becomes UTF-8 and says so.
        {"IPTC keyword, not ASCII",
         [](CImiMetadata& m) { SetKeyword(m, "Łódź, Ærø"); },
         {"IPTC:Keywords", "IPTC:CodedCharacterSet", "File:CurrentIPTCDigest"},
         true,
         false},
        {"no change", [](CImiMetadata&) {}, {}, false, false},
    };
    return kinds;
}

// ---- exiftool's walk of a file ------------------------------------------------------------------

// What exiftool -v3 shows of a file's form: its segments, chunks and boxes
// (a metadata block by its kind, any other part with its size, in order),
// Photoshop's resources and the formats of a TIFF's IPTC and Photoshop tags.
struct Form {
    std::vector<std::string> parts;
    std::multiset<std::string> blocks; // "JPEG APP1 EXIF", "PNG eXIf EXIF"...
    std::multiset<std::string> resources;
    std::multiset<std::string> tiffTags;
};

// The kind of metadata a directory exiftool walks holds; empty for other data.
std::string MetadataKind(const QString& directory)
{
    if (directory.contains(QLatin1String("EXIF")) || directory.startsWith(QLatin1String("IFD0")) ||
        directory == QLatin1String("TIFF"))
        return "EXIF";
    if (directory.contains(QLatin1String("IPTC")) || directory == QLatin1String("Photoshop"))
        return "IPTC";
    if (directory.contains(QLatin1String("XMP")))
        return "XMP";
    return {};
}

std::map<std::string, Form> FormsOf(const std::vector<fs::path>& files)
{
    std::map<std::string, Form> forms;
    if (files.empty())
        return forms;
    QStringList args{QStringLiteral("-v3")};
    for (const fs::path& f : files) {
        args << testutil::Q(f);
        forms[f.string()];
    }
    static const QRegularExpression kTop(QStringLiteral("^(\\w+) (\\w+) \\((.*)\\):?$"));
    static const QRegularExpression kBox(QStringLiteral("^[ |]*- Tag '(\\w{4})' \\((\\d+) bytes\\):$"));
    static const QRegularExpression kDirectory(QStringLiteral("^([ |]*)\\+ \\[(.+?) directory"));
    static const QRegularExpression kTag(
        QStringLiteral("^([ |]*)- Tag 0x([0-9a-f]{4}) \\((\\d+) bytes(?:, (\\w+)\\[)?"));
    Form* form = files.size() == 1 ? &forms.begin()->second : nullptr;
    std::string pending;     // a part whose kind the next line tells
    std::string pendingSize; // its size
    QString photoshop;       // the prefix of the resources of the Photoshop directory being read
    bool inPhotoshop = false;
    const auto settle = [&](const std::string& kind) {
        if (!form || pending.empty())
            return;
        if (kind.empty())
            form->parts.push_back(pending + " " + pendingSize);
        else
            form->blocks.insert(pending + " " + kind);
        pending.clear();
    };
    for (const QString& line :
         QString::fromUtf8(testutil::RunTool("exiftool", args)).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("======== "))) {
            settle({});
            form = &forms[line.mid(9).trimmed().toStdString()];
            inPhotoshop = false;
            continue;
        }
        if (!form)
            continue;
        QRegularExpressionMatch m = kTop.match(line);
        if (m.hasMatch() && !line.startsWith(QLatin1Char(' '))) {
            settle({});
            pending = (m.captured(1) + " " + m.captured(2)).toStdString();
            // Where a trailer lies moves with the metadata before it.
            pendingSize = m.captured(3).section(QLatin1String(" at offset"), 0, 0).toStdString();
            // exiftool reads a run of Photoshop segments as one directory, after the last.
            if (pending == "JPEG APP13")
                settle("IPTC");
            inPhotoshop = false;
            continue;
        }
        if ((m = kBox.match(line)).hasMatch()) {
            settle({});
            pending = "box " + m.captured(1).toStdString();
            pendingSize = m.captured(2).toStdString();
            continue;
        }
        if (line.trimmed().startsWith(QLatin1String("ExifByteOrder"))) {
            settle("EXIF");
            continue;
        }
        if ((m = kDirectory.match(line)).hasMatch()) {
            const QString name = m.captured(2).section(QLatin1Char(','), 0, 0);
            settle(MetadataKind(name));
            if (name == QLatin1String("Photoshop")) {
                inPhotoshop = true;
                photoshop.clear();
            } else if (inPhotoshop && m.captured(1).size() <= photoshop.size()) {
                inPhotoshop = false;
            }
            continue;
        }
        if ((m = kTag.match(line)).hasMatch()) {
            const std::string id = m.captured(2).toStdString();
            if (inPhotoshop && (photoshop.isEmpty() || m.captured(1) == photoshop)) {
                photoshop = m.captured(1);
                // The IPTC resource is the edited block's; the others keep their sizes.
                form->resources.insert(id == "0404" ? id : id + " " + m.captured(3).toStdString());
            } else if (id == "83bb" || id == "8649") {
                form->tiffTags.insert(id + " " + m.captured(4).toStdString());
            }
        }
    }
    settle({});
    return forms;
}

// What differs between two forms of a file but the blocks the edit may add.
std::vector<std::string> FormDifferences(const Form& before, const Form& after, const EditKind& kind)
{
    std::vector<std::string> differences;
    if (before.parts != after.parts) {
        std::string list;
        for (const std::string& p : after.parts)
            list += " [" + p + "]";
        differences.push_back("parts now" + list);
    }
    // A block of the edited kind may come in; the blocks there stay.
    const auto added = [&](const std::string& item, const std::multiset<std::string>& was) {
        const bool exif = item.find("EXIF") != std::string::npos || item.rfind("8", 0) == 0;
        const bool iptc =
            item.find("IPTC") != std::string::npos || item == "0404" || item.rfind("83bb", 0) == 0;
        return !was.count(item) && ((kind.exif && exif) || (kind.iptc && iptc));
    };
    const auto compare = [&](const char* what, const std::multiset<std::string>& was,
                             const std::multiset<std::string>& now) {
        for (const std::string& item : was)
            if (now.count(item) < was.count(item))
                differences.push_back(std::string(what) + " lost: " + item);
        for (const std::string& item : now)
            if (now.count(item) > was.count(item) && !added(item, was))
                differences.push_back(std::string(what) + " added: " + item);
    };
    // Exiv2 0.28 writes a PNG's EXIF only as the standard eXIf chunk: a raw
    // profile in zTXt moves there whole, which every reader that knew the
    // profile also reads.
    std::multiset<std::string> blocks = after.blocks;
    if (Exiv2::testVersion(0, 28, 0) && before.blocks.count("PNG zTXt EXIF") &&
        !blocks.count("PNG zTXt EXIF") && blocks.count("PNG eXIf EXIF") == 1) {
        blocks.erase("PNG eXIf EXIF");
        blocks.insert("PNG zTXt EXIF");
    }
    compare("block", before.blocks, blocks);
    compare("Photoshop resource", before.resources, after.resources);
    compare("TIFF tag", before.tiffTags, after.tiffTags);
    return differences;
}

// ---- Fixtures -------------------------------------------------------------------------------------

std::string Text(const std::string& text)
{
    return text + std::string(1, '\0');
}

std::uint32_t Count(const std::string& value)
{
    return static_cast<std::uint32_t>(value.size());
}

// A JPEG of our own cut into its start, its segments up to the scan, and the scan.
std::vector<std::string> JpegPieces()
{
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(qRgb(60, 140, 90));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ImiEncodeJpeg(picture, 80, bytes));
    const std::string jpeg(bytes.begin(), bytes.end());
    std::vector<std::string> pieces{jpeg.substr(0, 2)};
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos + 1]) != 0xDA) {
        const std::size_t length = ReadU16(jpeg.data() + pos + 2, IMI_BIG_ENDIAN);
        pieces.push_back(jpeg.substr(pos, 2 + length));
        pos += 2 + length;
    }
    pieces.push_back(jpeg.substr(pos));
    return pieces;
}

std::string Joined(const std::vector<std::string>& pieces)
{
    std::string bytes;
    for (const std::string& p : pieces)
        bytes += p;
    return bytes;
}

std::string ExifSegment(const std::string& tiff)
{
    return testutil::Segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

// A JPEG with an EXIF block: IFD0's entries, and a sub-directory of IFD0
// through pointer when given (its entries placed after IFD0, its offsets
// counted from the TIFF header).
std::string JpegWithExif(std::vector<Entry> ifd0, std::uint16_t pointer = 0,
                         const std::function<std::string(std::size_t at)>& directory = {})
{
    std::string tiff;
    if (pointer) {
        ifd0.push_back({pointer, 4, 1, testutil::Bytes32(0)});
        const std::size_t at = testutil::Tiff(ifd0).size();
        ifd0.back().value = testutil::Bytes32(static_cast<std::uint32_t>(at));
        tiff = testutil::Tiff(ifd0) + directory(at);
    } else {
        tiff = testutil::Tiff(ifd0);
    }
    std::vector<std::string> pieces = JpegPieces();
    pieces.insert(pieces.begin() + 2, ExifSegment(tiff));
    return Joined(pieces);
}

std::string Png()
{
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(qRgb(60, 140, 90));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(picture));
    return buffer.data().toStdString();
}

// A grey TIFF picture of 4 x 4 pixels with further IFD0 entries.
std::string GreyTiff(std::vector<Entry> more)
{
    const auto shortValue = [](std::uint16_t v) { return testutil::Bytes16(v); };
    std::vector<Entry> entries = {
        {256, 3, 1, shortValue(4)}, {257, 3, 1, shortValue(4)}, {258, 3, 1, shortValue(8)},
        {259, 3, 1, shortValue(1)}, {262, 3, 1, shortValue(1)}, {273, 4, 1, testutil::Bytes32(0)},
        {277, 3, 1, shortValue(1)}, {278, 3, 1, shortValue(4)}, {279, 4, 1, testutil::Bytes32(16)},
    };
    entries.insert(entries.end(), more.begin(), more.end());
    const std::size_t pixels = testutil::Tiff(entries).size();
    entries[5].value = testutil::Bytes32(static_cast<std::uint32_t>(pixels));
    return testutil::Tiff(entries) + std::string(16, '\x80');
}

// The written files of a run whose names begin with name.
std::vector<fs::path> Outputs(const std::vector<fs::path>& written, const std::string& name)
{
    std::vector<fs::path> out;
    for (const fs::path& p : written)
        if (p.filename().string().rfind(name + "-", 0) == 0)
            out.push_back(p);
    return out;
}

// ---- The test -----------------------------------------------------------------------------------

class WriteFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testutil::HasTool("exiftool"))
            GTEST_SKIP() << "exiftool is not installed";
        ImiLibInitialize();
        m_registry = testutil::BuildTableRegistry();
        ASSERT_TRUE(m_dir.isValid());
    }

    fs::path Path(const std::string& name) const { return fs::path(m_dir.path().toStdString()) / name; }

    fs::path Make(const std::string& name, const std::string& bytes) const
    {
        EXPECT_TRUE(testutil::WriteBytes(Path(name).string(), bytes));
        return Path(name);
    }

    static bool HasCorpus() { return fs::exists(kCorpus / "MANIFEST.tsv"); }

    struct Run {
        std::size_t writes = 0;                                            // of files that read
        std::map<std::string, std::map<std::string, std::string>> refused; // file name -> edit -> reason
        std::vector<fs::path> written;
    };

    // Each file with each edit through the library: written and compared
    // with its original by exiftool, or refused with a reason.
    Run WriteAndCompare(const std::vector<fs::path>& files)
    {
        struct Written {
            fs::path original, out;
            const EditKind* kind;
        };
        std::vector<Written> written;
        Run run;
        CTagsRegistry registry;
        for (const fs::path& file : files) {
            for (const EditKind& kind : EditKinds()) {
                CImiRef<CImiImage> image = registry.OpenImage(file.string());
                if (!image || Failed(image->ReadMetadata()) || !image->GetMetadata())
                    break; // a broken file cannot take an edit
                kind.apply(*image->GetMetadata());
                const fs::path out = Path(file.filename().string() + "-" + std::to_string(++run.writes));
                const HRESULT hr = image->WriteMetadata(out.string());
                if (Failed(hr)) {
                    EXPECT_EQ(hr, IMI_E_WRITE_NOT_SUPPORTED) << file << ", " << kind.name;
                    run.refused[file.filename().string()][kind.name] = image->GetLastWriteProblem();
                    continue;
                }
                written.push_back({file, out, &kind});
                run.written.push_back(out);
            }
        }
        std::vector<fs::path> all;
        for (const Written& w : written)
            all.insert(all.end(), {w.original, w.out});
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        const auto tags = testutil::ExiftoolTagsOf(all, {QStringLiteral("-b")});
        const auto forms = FormsOf(all);
        for (const Written& w : written) {
            SCOPED_TRACE(w.original.filename().string() + ", " + w.kind->name);
            std::map<std::string, std::string> before = tags.at(w.original.string());
            const auto& after = tags.at(w.out.string());
            std::set<std::string> changed;
            for (const std::string& tag : w.kind->changed) {
                changed.insert(tag);
                // A copy of the IPTC block (exiftool's IPTC2) follows it.
                if (tag.rfind("IPTC:", 0) == 0)
                    changed.insert("IPTC2:" + tag.substr(5));
            }
            // A new EXIF block says its byte order.
            if (w.kind->exif && !before.count("File:ExifByteOrder"))
                changed.insert("File:ExifByteOrder");
            // A block that takes a text Windows-1252 cannot hold becomes UTF-8
            // and says so: exiftool, which reads an undeclared block as
            // Latin-1, now reads as UTF-8 the texts that were stored so.
            if (w.kind->iptc && changed.count("IPTC:CodedCharacterSet") &&
                !before.count("IPTC:CodedCharacterSet")) {
                for (auto& [tag, value] : before) {
                    const QByteArray stored = QString::fromStdString(value).toLatin1();
                    if (tag.rfind("IPTC", 0) == 0 && after.count(tag) && stored.isValidUtf8() &&
                        after.at(tag) == stored.toStdString())
                        value = after.at(tag);
                }
            }
            for (const std::string& d : testutil::UnexpectedDifferences(before, after, changed))
                ADD_FAILURE() << d;
            for (const std::string& d :
                 FormDifferences(forms.at(w.original.string()), forms.at(w.out.string()), *w.kind))
                ADD_FAILURE() << d;
        }
        return run;
    }

    // A reason reads as a sentence of ours, never as Exiv2's message.
    static void ExpectSentence(const std::string& reason)
    {
        ASSERT_FALSE(reason.empty());
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(reason[0]))) << reason;
        for (const char* exiv2 :
             {"does not look like", "not supported", "Input data", "Exiv2 cannot", "would lose the "})
            EXPECT_EQ(reason.find(exiv2), std::string::npos) << reason;
    }

    std::unique_ptr<CTagsRegistryServer> m_registry;
    QTemporaryDir m_dir;
};

// GIMP, Photoshop and many scanners write a comment segment (COM); Exiv2
// 0.27 moves the first one and adds a zero byte to it. Wherever it lay, each
// stays where it was, byte for byte, on every edit.
TEST_F(WriteFormTest, AJpegCommentStaysWhereItWasByteForByte)
{
    const std::vector<std::string> p = JpegPieces(); // start, APP0, DQT..., scan
    ASSERT_GE(p.size(), 4u);
    ASSERT_EQ(p[1].substr(0, 2), "\xFF\xE0");
    const std::string comment = testutil::Segment(0xFE, "Created with GIMP");
    const std::string second = testutil::Segment(0xFE, std::string("scan\0notes", 10));
    const std::string exif = ExifSegment(testutil::Tiff({{0x010f, 2, 6, Text("Maker")}}));
    const std::vector<std::string> after(p.begin() + 2, p.end());
    const struct {
        const char* name;
        std::vector<std::string> pieces;
    } files[] = {
        {"first.jpg", {p[0], comment, p[1], exif, Joined(after)}},
        {"gimp.jpg", {p[0], p[1], comment, exif, Joined(after)}},
        {"two.jpg",
         {p[0], p[1], exif, comment, p[2], second, Joined(std::vector<std::string>(p.begin() + 3, p.end()))}},
        {"alone.jpg", {p[0], p[1], comment, Joined(after)}},
    };
    std::vector<fs::path> paths;
    for (const auto& f : files)
        paths.push_back(Make(f.name, Joined(f.pieces)));
    const Run run = WriteAndCompare(paths);
    for (const auto& [file, reasons] : run.refused)
        ADD_FAILURE() << file << " refused: " << reasons.begin()->second;
    EXPECT_EQ(run.written.size(), std::size(files) * EditKinds().size());
    // exiftool sees each comment's size and place; its bytes are checked here.
    for (const fs::path& out : run.written) {
        const std::string bytes = testutil::ReadBytes(out.string());
        EXPECT_NE(bytes.find(comment), std::string::npos) << out;
        if (out.filename().string().rfind("two.jpg", 0) == 0) {
            EXPECT_NE(bytes.find(second), std::string::npos) << out;
        }
    }
}

// A PNG's EXIF stays in its eXIf chunk, before the image data and in its own
// byte order, and EXIF first written into a PNG goes into one: readers that
// know only eXIf (browsers, most viewers) see it.
TEST_F(WriteFormTest, APngKeepsItsExifInAnExifChunkBeforeTheImageData)
{
    const std::string png = Png();
    const std::size_t idat = png.find("IDAT") - 4;
    const std::size_t iend = png.find("IEND") - 4;
    const std::string chunk = testutil::PngChunk(
        "eXIf",
        testutil::Tiff({{0x010e, 2, 17, Text("Can you read me?")}, {0x0131, 2, 8, Text("Scanner")}}, true));
    const std::vector<fs::path> paths = {
        Make("before.png", png.substr(0, idat) + chunk + png.substr(idat)),
        Make("after.png", png.substr(0, iend) + chunk + png.substr(iend)), // as some writers put it
        Make("none.png", png),
    };
    const Run run = WriteAndCompare(paths);
    for (const auto& [file, reasons] : run.refused)
        ADD_FAILURE() << file << " refused: " << reasons.begin()->second;
    const auto forms = FormsOf(run.written);
    for (const fs::path& out : run.written) {
        SCOPED_TRACE(out.filename().string());
        const std::string bytes = testutil::ReadBytes(out.string());
        if (forms.at(out.string()).blocks.count("PNG eXIf EXIF") == 0) {
            // Only an edit of IPTC or none leaves a PNG without EXIF as it was.
            EXPECT_EQ(out.filename().string().rfind("none.png", 0), 0u);
            EXPECT_EQ(bytes.find("Raw profile type exif"), std::string::npos);
            continue;
        }
        EXPECT_LT(bytes.find("eXIf"), bytes.find("IDAT"));
        EXPECT_EQ(forms.at(out.string()).blocks.count("PNG zTXt EXIF"), 0u);
    }
}

// A TIFF keeps its IPTC-NAA tag as it stored it (here 15 bytes of type
// undefined, which Exiv2 pads to 16 as unsigned longs), and its Photoshop
// resources as they were: no copy of the IPTC block added, the IPTC digest
// following the block when it was current. exiftool's validation finds
// nothing new (it would say the digest "is not current").
TEST_F(WriteFormTest, ATiffKeepsItsIptcTagAndPhotoshopResources)
{
    const std::string iptc = testutil::Dataset(2, 0, std::string("\0\4", 2)) + testutil::Dataset(2, 5, "abc");
    ASSERT_EQ(iptc.size(), 15u);
    const Entry naa{0x83bb, 7, Count(iptc), iptc};
    const auto resources = [](const std::string& bytes) { return Entry{0x8649, 7, Count(bytes), bytes}; };
    const std::vector<fs::path> paths = {
        Make("naa.tif", GreyTiff({naa})),
        Make("digest.tif",
             GreyTiff({naa, resources(testutil::PhotoshopResource(0x0425, testutil::Md5(iptc)) +
                                      testutil::PhotoshopResource(0x03ED, std::string(16, '\1')))})),
        Make("copy.tif",
             GreyTiff({naa, resources(testutil::IptcResource(iptc) +
                                      testutil::PhotoshopResource(0x0425, testutil::Md5(iptc)))})),
    };
    const Run run = WriteAndCompare(paths);
    for (const auto& [file, reasons] : run.refused)
        ADD_FAILURE() << file << " refused: " << reasons.begin()->second;
    std::vector<fs::path> all = paths;
    all.insert(all.end(), run.written.begin(), run.written.end());
    const auto warnings = testutil::ExiftoolWarningsOf(all);
    for (const fs::path& original : paths) {
        for (const fs::path& out : Outputs(run.written, original.filename().string())) {
            for (const std::string& w : warnings.at(out.string()))
                EXPECT_EQ(warnings.at(original.string()).count(w), 1u) << out << ": " << w;
        }
    }
}

// Exiv2 keeps one datum of a dataset that does not repeat: a block that
// declares its character set twice (1:90) keeps both declarations when the
// set does not change.
TEST_F(WriteFormTest, RepeatedIptcDeclarationsStay)
{
    const std::string utf8("\x1B%G", 3);
    const std::string block = testutil::Dataset(1, 90, utf8) + testutil::Dataset(1, 90, utf8) +
                              testutil::Dataset(2, 0, std::string("\0\4", 2)) +
                              testutil::Dataset(2, 25, "one") + testutil::Dataset(2, 25, "two");
    std::vector<std::string> pieces = JpegPieces();
    pieces.insert(pieces.begin() + 2, testutil::Segment(0xED, std::string("Photoshop 3.0\0", 14) +
                                                                  testutil::IptcResource(block)));
    const fs::path file = Make("twice.jpg", Joined(pieces));
    const Run run = WriteAndCompare({file});
    EXPECT_TRUE(run.refused.empty());
    for (const fs::path& out : run.written) {
        const QString sets = QString::fromUtf8(
            testutil::RunTool("exiftool", {QStringLiteral("-a"), QStringLiteral("-s3"),
                                           QStringLiteral("-IPTC:CodedCharacterSet"), testutil::Q(out)}));
        EXPECT_EQ(sets.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2) << out;
    }
}

// The check compares what the metadata says: a pointer to an empty GPS
// directory (Exiv2 writes none) points at nothing to lose, and a comment of
// no text copied into XMP (which leaves it out) is no comment either way.
TEST_F(WriteFormTest, WhatSaysNothingIsNotMissed)
{
    const std::string emptyGps = JpegWithExif({{0x010f, 2, 6, Text("Maker")}}, 0x8825, [](std::size_t) {
        return testutil::Bytes16(0) + testutil::Bytes32(0);
    });
    const Run run = WriteAndCompare({Make("gps.jpg", emptyGps)});
    for (const auto& [file, reasons] : run.refused)
        ADD_FAILURE() << file << " refused: " << reasons.begin()->second;

    const auto withComment = [](const std::string& comment) {
        return JpegWithExif({{0x010f, 2, 6, Text("Maker")}}, 0x8769, [comment](std::size_t at) {
            return testutil::Directory({{0x9286, 7, Count(comment), comment}}, at);
        });
    };
    const struct {
        const char* name;
        std::string comment;
        const char* xmp; // exiftool's XMP-exif:UserComment afterwards
    } comments[] = {
        {"blank.jpg", std::string(264, '\0'), "<none>"},
        {"ascii.jpg", std::string("ASCII\0\0\0A comment", 17), "A comment"},
    };
    std::vector<fs::path> paths;
    for (const auto& c : comments)
        paths.push_back(Make(c.name, withComment(c.comment)));
    if (HasCorpus())
        for (const char* canon : {"exiv2-bug501.jpg", "exiv2-canon-eos-20d.jpg"})
            paths.push_back(Make(canon, testutil::ReadBytes((kCorpus / canon).string())));
    CTagsRegistry registry;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].filename().string());
        CImiRef<CImiImage> image = registry.OpenImage(paths[i].string());
        ASSERT_TRUE(image && Succeeded(image->ReadMetadata()));
        image->CopyExifToXmp();
        ASSERT_TRUE(image->LastBlockOperationSucceeded());
        const fs::path out = Path("xmp-" + paths[i].filename().string());
        ASSERT_EQ(image->WriteMetadata(out.string()), S_OK) << image->GetLastWriteProblem();
        if (i < std::size(comments)) {
            const auto tags = testutil::ExiftoolTags(out);
            const auto it = tags.find("XMP-exif:UserComment");
            EXPECT_EQ(it == tags.end() ? "<none>" : it->second, comments[i].xmp);
        }
    }
}

// Exiv2 rebuilds a maker note it decoded from the tags it knows: bytes no
// tag describes are not written. A note that holds data there is refused
// with that reason; zero bytes are padding and may go.
TEST_F(WriteFormTest, MakerNoteBytesNoTagDescribesAreKeptOrTheWriteIsRefused)
{
    const auto canon = [](const std::string& after) {
        return JpegWithExif({{0x010f, 2, 6, Text("Canon")}}, 0x8769, [after](std::size_t at) {
            // The maker note follows the EXIF directory's one entry; a Canon
            // note is a directory whose offsets count from the TIFF header.
            const std::size_t note = at + 2 + 12 + 4;
            std::string mn = testutil::Directory({{0x0006, 2, 7, Text("Camera")}}, note) + after;
            return testutil::Directory({{0x927c, 7, Count(mn), mn}}, at);
        });
    };
    std::string data(2048, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('A' + i % 26);
    const fs::path padded = Make("padded.jpg", canon(std::string(2048, '\0')));
    const fs::path holding = Make("holding.jpg", canon(data));
    CTagsRegistry registry;
    for (const fs::path& file : {padded, holding}) {
        CImiRef<CImiImage> image = registry.OpenImage(file.string());
        ASSERT_TRUE(image && Succeeded(image->ReadMetadata()));
        image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
        const fs::path out = Path("out-" + file.filename().string());
        const HRESULT hr = image->WriteMetadata(out.string());
        if (file == padded) {
            EXPECT_EQ(hr, S_OK) << image->GetLastWriteProblem();
            continue;
        }
        EXPECT_EQ(hr, IMI_E_WRITE_NOT_SUPPORTED);
        const std::string reason = image->GetLastWriteProblem();
        ExpectSentence(reason);
        EXPECT_EQ(reason.rfind("data in the Canon maker note that no known tag describes would be lost (", 0),
                  0u)
            << reason;
        EXPECT_NE(reason.find("Exif.Photo.MakerNote)"), std::string::npos) << reason;
        EXPECT_FALSE(fs::exists(out));
    }
}

// A block copy the format cannot hold, and a file the library cannot write,
// say so in words, with the kind of file in parentheses.
TEST_F(WriteFormTest, ARefusedFileSaysWhatKindOfFileItIs)
{
    if (!HasCorpus())
        GTEST_SKIP() << "no corpus";
    CTagsRegistry registry;
    CImiRef<CImiImage> mrw = registry.OpenImage((kCorpus / "Minolta.mrw").string());
    ASSERT_TRUE(mrw && Succeeded(mrw->ReadMetadata()));
    mrw->CopyXmpToExif();
    EXPECT_FALSE(mrw->LastBlockOperationSucceeded());
    EXPECT_EQ(mrw->GetLastWriteProblem(),
              "metadata cannot be written into this kind of file (image/x-minolta-mrw)");
    CImiRef<CImiImage> eps = registry.OpenImage((kCorpus / "issue_ghsa_496f_x7cq_cq39_poc.jpg").string());
    ASSERT_TRUE(eps && Succeeded(eps->ReadMetadata()));
    EXPECT_EQ(eps->WriteMetadata(Path("out").string()), IMI_E_WRITE_NOT_SUPPORTED);
    EXPECT_EQ(eps->GetLastWriteProblem(),
              "metadata cannot be written into this kind of file (application/postscript)");
}

// ---- The corpus ------------------------------------------------------------------------------------

// Every corpus file that reads, with every edit: what exiftool reads and the
// file's form differ only in the edit and what every write adds, or the
// write is refused for one of the reasons the README lists, in a sentence.
// The refusal rate is printed.
TEST_F(WriteFormTest, EveryCorpusFileKeepsItsFormOrSaysWhy)
{
    if (!HasCorpus())
        GTEST_SKIP() << "no corpus";
    // Files Exiv2 0.27 cannot write, or cannot write without loss (see the README).
    const std::set<std::string> refusable = {
        "Minolta.mrw",
        "FujiFilm.raf",
        "CanonRaw.crw",
        "Olympus2.jpg",
        "32-lens_data.jpeg",
        "Nikon.nef",
        "issue_ghsa_496f_x7cq_cq39_poc.jpg",
    };
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "MANIFEST.tsv" && name != "README.md")
            files.push_back(Make(name, testutil::ReadBytes(entry.path().string())));
    }
    std::sort(files.begin(), files.end());
    const Run run = WriteAndCompare(files);
    for (const auto& [file, reasons] : run.refused) {
        for (const auto& [kind, reason] : reasons) {
            EXPECT_EQ(refusable.count(file), 1u) << file << ", " << kind << ": " << reason;
            ExpectSentence(reason);
        }
    }
    const std::size_t refusals = run.writes - run.written.size();
    std::printf("[ corpus   ] %zu of %zu writes refused (%.0f%%), %zu files x %zu edits\n", refusals,
                run.writes,
                run.writes ? 100.0 * static_cast<double>(refusals) / static_cast<double>(run.writes) : 0.0,
                files.size(), EditKinds().size());
    for (const auto& [file, reasons] : run.refused) {
        std::map<std::string, std::size_t> kinds; // reason -> edits refused for it
        for (const auto& [kind, reason] : reasons)
            ++kinds[reason];
        for (const auto& [reason, n] : kinds)
            std::printf("[ refused  ] %s, %zu of %zu edits: %s\n", file.c_str(), n, EditKinds().size(),
                        reason.c_str());
    }
}

} // namespace
