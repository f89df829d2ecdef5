// The image reader over every file of the corpus of real camera files: each
// file reads, or fails cleanly, and what we read agrees with what Exiv2 itself
// and the exiv2 command-line tool list for the file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <exiv2/exiv2.hpp>

#include "imilib/exifgroups.h"
#include "imilib/imiconvert.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imivars.h"
#include "imilib/xmppropertymap.h"
#include "tests/support/registry_testutil.h"
#include "tests/support/tools_testutil.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = ORVELLA_CORPUS_DIR;

struct ManifestRow {
    std::string file;
    int exiv2Rc = 0;
};

std::vector<ManifestRow> ReadManifest()
{
    std::vector<ManifestRow> rows;
    std::ifstream in(kCorpus / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t'))
            cells.push_back(cell);
        if (cells.size() > 5)
            rows.push_back({cells[0], std::atoi(cells[5].c_str())});
    }
    return rows;
}

using Bytes = std::vector<std::uint8_t>;

Bytes RawOf(const CImiVar& value)
{
    Bytes raw(static_cast<std::size_t>(std::max(0, value.GetSize())));
    if (!value.GetRaw(raw.data(), static_cast<int>(raw.size()), IMI_LITTLE_ENDIAN))
        raw.clear();
    return raw;
}

// Text kinds hold their text up to the first zero byte; Exiv2 counts the
// terminating zero (and any padding) as part of the value.
Bytes UpToZero(Bytes b)
{
    auto zero = std::find(b.begin(), b.end(), 0);
    b.erase(zero, b.end());
    return b;
}

bool IsTextKind(const CImiVar& value)
{
    return value.IsClass(IMI_RUNTIME_CLASS(CImiVarAscii)) ||
           value.IsClass(IMI_RUNTIME_CLASS(CImiVarExifDateTime));
}

// How one file compares. A datum is "listed" when an entry of ours names the
// same key and holds the same value; it is "dropped" when we have no entry
// for it, and "differs" when the entry's value is not the datum's.
struct Agreement {
    int exiv2 = 0;
    int listed = 0;
    int dropped = 0;
    int differs = 0;
    int unexplained = 0; // drops that are none of the documented kinds
    std::vector<std::string> droppedKeys;
    std::vector<std::string> notes;
};

// Our EXIF entry agrees with the datum: same directory, tag and raw value.
bool SameExif(const CImiMetadataItem& item, const Exiv2::Exifdatum& datum, std::string& why)
{
    if (item.GetExiv2Group() != datum.groupName() || GetTagIdTag(item.GetId()) != datum.tag() ||
        GetTagIdGroup(item.GetId()) != ExifGroupFromExiv2(datum.groupName())) {
        why = "key";
        return false;
    }
    Bytes expected(static_cast<std::size_t>(datum.size()));
    datum.copy(expected.data(), Exiv2::littleEndian);
    Bytes ours = RawOf(*item.GetValue());
    if (IsTextKind(*item.GetValue())) {
        expected = UpToZero(expected);
        ours = UpToZero(ours);
    } else if (item.GetValue()->IsClass(IMI_RUNTIME_CLASS(CImiVarExifGpsCoord))) {
        // The coordinate kind keeps its fractions reduced (5938/100 as 2969/50).
        std::vector<CImiRational> fractions;
        ImiReadRationals(expected.data(), static_cast<int>(expected.size() / 8), IMI_LITTLE_ENDIAN,
                         fractions);
        for (CImiRational& r : fractions)
            r.Reduce();
        ImiWriteRationals(expected.data(), fractions, IMI_LITTLE_ENDIAN);
    } else if (item.GetValue()->IsClass(IMI_RUNTIME_CLASS(CImiVarExifComment)) && expected.size() >= 8 &&
               std::equal(expected.begin(), expected.begin() + 5, "ASCII")) {
        // A comment in ASCII is its text: the padding after it is not kept.
        Bytes text = UpToZero(Bytes(expected.begin() + 8, expected.end()));
        expected.resize(8);
        expected.insert(expected.end(), text.begin(), text.end());
    }
    if (ours != expected) {
        why = "value";
        return false;
    }
    return true;
}

// declared: the block names its character set (1:90); without it, texts
// that are not UTF-8 are read as Windows-1252.
bool SameIptc(const CImiMetadataItem& item, const Exiv2::Iptcdatum& datum, bool declared, std::string& why)
{
    if (GetTagIdGroup(item.GetId()) != datum.record() || GetTagIdTag(item.GetId()) != datum.tag()) {
        why = "key";
        return false;
    }
    Bytes expected(static_cast<std::size_t>(datum.size()));
    datum.copy(expected.data(), Exiv2::littleEndian);
    Bytes ours = RawOf(*item.GetValue());
    if (IsTextKind(*item.GetValue())) {
        expected = UpToZero(expected);
        ours = UpToZero(ours);
        if (!declared && item.GetValue()->IsClass(IMI_RUNTIME_CLASS(CImiVarAscii))) {
            const std::string text = ToValidUtf8(std::string(expected.begin(), expected.end()));
            expected.assign(text.begin(), text.end());
        }
    }
    if (ours != expected) {
        why = "value";
        return false;
    }
    return true;
}

bool SameXmp(const CImiMetadataItem& item, const Exiv2::Xmpdatum& datum, std::string& why)
{
    const int schema = FindXmpSchema(datum.groupName());
    const ImiTagId id = item.GetId();
    if (item.GetName() != datum.tagName() ||
        (schema == 0 ? id != 0 : (GetTagIdFamily(id) != IMI_FAMILY_XMP || GetTagIdGroup(id) != schema))) {
        why = "key";
        return false;
    }
    const CImiVar& value = *item.GetValue();
    if (const auto* array = ImiDynamicCast<const CImiVarXmpArray>(&value)) {
        // Items by the stored form: an array's items, a language
        // alternative's texts, or one item holding a simple text whole.
        std::vector<std::string> expected;
        const Exiv2::TypeId type = datum.typeId();
        if (type == Exiv2::xmpBag || type == Exiv2::xmpSeq || type == Exiv2::xmpAlt) {
            for (long i = 0; i < static_cast<long>(datum.count()); ++i)
                expected.push_back(datum.value().toString(i));
        } else if (type == Exiv2::langAlt) {
            for (const auto& [language, text] : static_cast<const Exiv2::LangAltValue&>(datum.value()).value_)
                expected.push_back(language == "x-default" ? text : "lang=\"" + language + "\" " + text);
        } else {
            expected.push_back(datum.toString());
        }
        if (array->GetItems() != expected) {
            why = "array";
            return false;
        }
        return true;
    }
    std::string text;
    value.ToString(text, 0);
    std::string expected = datum.toString();
    expected = expected.substr(0, expected.find('\0'));
    if (text != expected) {
        why = "text";
        return false;
    }
    return true;
}

// Why we may leave a datum out: its Exiv2 type has no value kind of ours
// (signed bytes and shorts, floats, directory pointers), or it is an IPTC
// dataset the registry does not know.
bool DropIsExpected(const Exiv2::Exifdatum& datum)
{
    ImiTypeCode code = {};
    return !CImiType::TypeCodeFromExiv2(datum.typeId(), code) || !CreateVarForType(CImiType(code));
}

bool DropIsExpected(const Exiv2::Iptcdatum& datum)
{
    return !CTagsRegistryServer::GetInstance()->FindNodeByIds({3, datum.record(), datum.tag()});
}

bool DropIsExpected(const Exiv2::Xmpdatum&)
{
    return false;
}

// Walks Exiv2's datums of one family in order beside our entries of that
// family, which must be the same datums in the same order, some left out.
template <class Data, class Same>
void Compare(const Data& data, const CImiMetadata& metadata, std::uint16_t family, Same same,
             const char* label, Agreement& a)
{
    std::vector<const CImiMetadataItem*> ours;
    for (const CImiMetadataItem& item : metadata.GetItems())
        // XMP properties of schemas we do not number have id 0.
        if (item.MatchesFilter(family) || (family == IMI_FAMILY_XMP && item.GetId() == 0))
            ours.push_back(&item);
    // The derived Aperture is ours alone.
    std::erase_if(ours, [&](const CImiMetadataItem* i) {
        return i->GetId() == IMI_TAG_EXIF_APERTURE && i->IsModified();
    });
    std::size_t k = 0;
    for (const auto& datum : data) {
        ++a.exiv2;
        std::string why;
        if (k < ours.size() && same(*ours[k], datum, why)) {
            ++a.listed;
            ++k;
            continue;
        }
        if (why == "value" || why == "text" || why == "array") {
            ++a.differs;
            ++k;
            a.notes.push_back(std::string(label) + " " + datum.key() + ": " + why + " differs");
            continue;
        }
        ++a.dropped;
        a.droppedKeys.push_back(datum.key());
        if (!DropIsExpected(datum)) {
            ++a.unexplained;
            a.notes.push_back(std::string(label) + " " + datum.key() + " (" + datum.typeName() + ", size " +
                              std::to_string(datum.size()) + "): not listed");
        }
    }
    if (k != ours.size()) {
        a.unexplained += static_cast<int>(ours.size() - k);
        a.notes.push_back(std::string(label) + ": " + std::to_string(ours.size() - k) +
                          " entries of ours unmatched");
    }
}

// The keys that `exiv2 -Pkycvt` printed for a file, in its order: the lines
// that start with a key, a type name and a count (values may span lines).
// The keys the exiv2 tool lists for a corpus file: the stored listing, made
// with Exiv2 0.27; another release names and reads some maker-note tags
// differently, so there the installed tool is asked.
std::vector<std::string> CliKeys(const std::string& file)
{
    std::vector<std::string> keys;
    std::istringstream in;
    if (Exiv2::testVersion(0, 28, 0)) {
        bool ran = false;
        const QByteArray listing = testutil::RunTool("exiv2",
                                                     {QStringLiteral("-Pkycvt"), QStringLiteral("--"),
                                                      QString::fromStdString((kCorpus / file).string())},
                                                     &ran);
        EXPECT_TRUE(ran) << "the exiv2 tool is not installed";
        in.str(listing.toStdString());
    } else {
        std::ifstream stored(kCorpus / "expected" / (file + ".exiv2-Pkycvt.txt"));
        in.str(std::string(std::istreambuf_iterator<char>(stored), {}));
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Exif.", 0) != 0 && line.rfind("Iptc.", 0) != 0 && line.rfind("Xmp.", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string key, type, count;
        if (fields >> key >> type >> count && count.find_first_not_of("0123456789") == std::string::npos)
            keys.push_back(key);
    }
    return keys;
}

// The Exiv2 key of one of our entries; for an XMP entry of a schema we do not
// number, "Xmp.*." and its name.
std::string KeyOf(const CImiMetadataItem& item)
{
    const ImiTagId id = item.GetId();
    switch (GetTagIdFamily(id)) {
    case IMI_FAMILY_EXIF:
        return Exiv2::ExifKey(static_cast<std::uint16_t>(GetTagIdTag(id)), item.GetExiv2Group()).key();
    case IMI_FAMILY_IPTC:
        return Exiv2::IptcKey(static_cast<std::uint16_t>(GetTagIdTag(id)),
                              static_cast<std::uint16_t>(GetTagIdGroup(id)))
            .key();
    case IMI_FAMILY_XMP: {
        const std::string prefix = GetXmpSchemaPrefix(GetTagIdGroup(id));
        return "Xmp." + (prefix == "MicrosoftPhoto_1_" ? std::string("MicrosoftPhoto") : prefix) + "." +
               item.GetName();
    }
    default:
        return id == 0 && !item.GetName().empty() ? "Xmp.*." + item.GetName() : std::string();
    }
}

bool KeysMatch(const std::string& ours, const std::string& cli)
{
    if (ours.rfind("Xmp.*.", 0) != 0)
        return ours == cli;
    const std::string name = ours.substr(6);
    return cli.rfind("Xmp.", 0) == 0 && cli.size() > name.size() + 5 &&
           cli.compare(cli.size() - name.size(), name.size(), name) == 0 &&
           cli[cli.size() - name.size() - 1] == '.';
}

class ImageCorpusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ImiLibInitialize();
        s_registry = testutil::BuildTableRegistry();
    }
    static void TearDownTestSuite() { s_registry.reset(); }

    void SetUp() override
    {
        if (!fs::exists(kCorpus / "MANIFEST.tsv"))
            GTEST_SKIP() << "no corpus at " << kCorpus;
    }

    static std::unique_ptr<CTagsRegistryServer> s_registry;
};

std::unique_ptr<CTagsRegistryServer> ImageCorpusTest::s_registry;

TEST_F(ImageCorpusTest, EveryFileReadsOrFailsCleanlyAndAgreesWithExiv2)
{
    const auto rows = ReadManifest();
    ASSERT_GT(rows.size(), 30u);
    std::printf("%-42s %-9s %7s %7s %7s %7s\n", "file", "result", "exiv2", "listed", "dropped", "differs");
    for (const ManifestRow& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = (kCorpus / row.file).string();
        CImiRef<CImiImage> image(new CImiImage());
        const HRESULT openHr = image->Open(path);
        HRESULT readHr = openHr;
        if (Succeeded(openHr))
            readHr = image->ReadMetadata();
        if (row.exiv2Rc != 0) {
            // Exiv2 refuses the file: so do we, without a crash.
            EXPECT_TRUE(Failed(readHr));
            std::printf("%-42s %-9s\n", row.file.c_str(), Failed(openHr) ? "no open" : "no read");
            if (Failed(openHr) || readHr == IMI_E_READ_FAILED) {
                image->Close();
                continue;
            }
        }
        ASSERT_EQ(readHr, S_OK);
        const CImiRef<CImiMetadata> md = image->GetMetadata();
        ASSERT_TRUE(md);
        EXPECT_EQ(md->GetCount(IMI_FAMILY_FILE), 8);

        // A reading of our own through Exiv2, straight from the path.
        auto reference = Exiv2::ImageFactory::open(path);
        reference->readMetadata();
        Agreement a;
        Compare(reference->exifData(), *md, IMI_FAMILY_EXIF, SameExif, "exif", a);
        const Exiv2::IptcData& iptc = reference->iptcData();
        const bool declared = iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet")) != iptc.end();
        Compare(
            iptc, *md, IMI_FAMILY_IPTC,
            [declared](const CImiMetadataItem& item, const Exiv2::Iptcdatum& datum, std::string& why) {
                return SameIptc(item, datum, declared, why);
            },
            "iptc", a);
        Compare(reference->xmpData(), *md, IMI_FAMILY_XMP, SameXmp, "xmp", a);
        std::printf("%-42s %-9s %7d %7d %7d %7d\n", row.file.c_str(), "read", a.exiv2, a.listed, a.dropped,
                    a.differs);
        for (const std::string& note : a.notes)
            std::printf("    %s\n", note.c_str());
        EXPECT_EQ(a.differs, 0);
        EXPECT_EQ(a.unexplained, 0);

        // The command-line tool's listing, less the datums we leave out, is
        // our listing, key by key and in order. The tool leaves out the tags
        // Exiv2 has no name for ("Exif.NikonLd2.0x0013").
        std::vector<std::string> cli = CliKeys(row.file);
        const auto unnamed = [](const std::string& key) { return key.find(".0x") != std::string::npos; };
        for (const std::string& key : a.droppedKeys)
            if (auto it = std::find(cli.begin(), cli.end(), key); it != cli.end())
                cli.erase(it);
        std::vector<std::string> ours;
        for (const CImiMetadataItem& item : md->GetItems())
            if (GetTagIdFamily(item.GetId()) != IMI_FAMILY_FILE &&
                !(item.GetId() == IMI_TAG_EXIF_APERTURE && item.IsModified()))
                if (std::string key = KeyOf(item); !unnamed(key))
                    ours.push_back(key);
        std::erase_if(cli, unnamed);
        ASSERT_EQ(ours.size(), cli.size());
        for (std::size_t i = 0; i < ours.size(); ++i)
            EXPECT_TRUE(KeysMatch(ours[i], cli[i])) << ours[i] << " / " << cli[i];
        image->Close();
    }
}

} // namespace
