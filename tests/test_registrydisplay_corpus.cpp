// The registry's display texts over every camera file of the corpus, beside
// the interpreted values of the exiv2 command-line tool: where our tables do
// not define their own form, the texts should be Exiv2's; where they do, the
// text must be one of our forms. The shares that agree are printed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "imilib/exifgroups.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/tagsregistry.h"
#include "imilib/tagtables/tagtabledata.h"
#include "tests/support/tools_testutil.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = ORVELLA_CORPUS_DIR;

std::string Trim(std::string s)
{
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// exiv2 -pt of a file: key -> interpreted values in file order. A value that
// runs over several lines is joined with line feeds.
std::map<std::string, std::vector<std::string>> Exiv2Listing(const fs::path& file)
{
    std::map<std::string, std::vector<std::string>> listing;
    const QByteArray out =
        testutil::RunTool("exiv2", {QStringLiteral("-pt"), QStringLiteral("--"), testutil::Q(file)});
    std::string* last = nullptr;
    for (const QByteArray& raw : out.split('\n')) {
        const std::string line = raw.toStdString();
        // "key type count  value": a key is one token with at least two dots.
        const std::size_t keyEnd = line.find(' ');
        const std::string key = line.substr(0, keyEnd);
        const bool record = (key.rfind("Exif.", 0) == 0 || key.rfind("Iptc.", 0) == 0) &&
                            std::count(key.begin(), key.end(), '.') >= 2 && keyEnd != std::string::npos;
        std::size_t pos = record ? line.find_first_not_of(' ', keyEnd) : std::string::npos; // type
        if (pos != std::string::npos)
            pos = line.find(' ', pos); // after the type
        if (pos != std::string::npos)
            pos = line.find_first_not_of(' ', pos); // the count
        const bool counted = pos != std::string::npos && std::isdigit(static_cast<unsigned char>(line[pos]));
        if (!record || !counted) {
            if (last)
                *last += "\n" + line;
            continue;
        }
        pos = line.find(' ', pos); // after the count
        std::string value =
            pos == std::string::npos || pos + 2 > line.size() ? std::string() : line.substr(pos + 2);
        auto& values = listing[key];
        values.push_back(value);
        last = &values.back();
    }
    return listing;
}

// Whether our tables give the tag a form of their own (a display formatter, or
// value texts of their own), so that Exiv2's text is no reference for it.
bool HasOwnForm(ImiTagId id)
{
    const TagTables::TagRow* row = TagTables::FindTagRow(id);
    return row &&
           (row->display != TagTables::ConverterId::None || row->format != TagTables::ConverterId::None ||
            row->valueSource == TagTables::ValueSource::OwnValues);
}

// The forms our own rows give: one of the listed value texts, or for a
// formatter any text but the empty one.
bool IsOneOfOurForms(ImiTagId id, const std::string& text)
{
    const TagTables::TagRow* row = TagTables::FindTagRow(id);
    if (!row)
        return false;
    if (row->valueSource == TagTables::ValueSource::OwnValues &&
        row->display == TagTables::ConverterId::None) {
        if (text == "<undefined>")
            return true;
        for (const TagTables::EnumValue& v : row->valueTexts)
            if (text == v.text)
                return true;
        return false;
    }
    return !text.empty() && text != "<undefined>";
}

struct Tally {
    int agree = 0;
    int total = 0;
    double Share() const { return total ? 100.0 * agree / total : 100.0; }
};

TEST(RegistryDisplayCorpusTest, DisplayTextsBesideExiv2)
{
    if (!fs::exists(kCorpus / "MANIFEST.tsv") || !testutil::HasTool("exiv2"))
        GTEST_SKIP() << "no corpus or no exiv2";
    ImiLibInitialize();
    CTagsRegistry registry;

    Tally plain, printer, own, unknown;
    std::map<std::string, int> disagreements; // "key: ours | exiv2" -> how often
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        if (!entry.is_regular_file())
            continue;
        CImiRef<CImiImage> image = registry.OpenImage(entry.path().string());
        if (!image || Failed(image->ReadMetadata()) || image->GetMetadata()->GetCount(IMI_FAMILY_EXIF) == 0)
            continue;
        ++files;
        const auto listing = Exiv2Listing(entry.path());
        std::map<std::string, std::size_t> seen;
        for (const CImiMetadataItem& item : image->GetMetadata()->GetItems()) {
            const int family = GetTagIdFamily(item.GetId());
            if ((family != IMI_FAMILY_EXIF && family != IMI_FAMILY_IPTC) || !item.HasValue())
                continue;
            std::string key;
            if (family == IMI_FAMILY_EXIF) {
                const std::unique_ptr<Exiv2::ExifKey> k = CImiImage::MakeExifKey(item);
                if (!k)
                    continue;
                key = k->key();
            } else {
                try {
                    key = Exiv2::IptcKey(static_cast<std::uint16_t>(GetTagIdTag(item.GetId())),
                                         static_cast<std::uint16_t>(GetTagIdGroup(item.GetId())))
                              .key();
                } catch (const std::exception&) {
                    continue;
                }
            }
            const std::size_t k = seen[key]++;
            const auto it = listing.find(key);
            if (it == listing.end() || k >= it->second.size())
                continue; // a derived entry (Aperture), or one exiv2 lists under another key
            const std::string exiv2 = Trim(it->second[k]);
            const std::string ours = Trim(registry.GetValueText(item.GetId(), item.GetValue()));
            Tally* tally = &plain;
            if (!registry.FindNodeById(item.GetId()))
                tally = &unknown;
            else if (HasOwnForm(item.GetId()))
                tally = &own;
            else if (const TagTables::TagRow* row = TagTables::FindTagRow(item.GetId());
                     row && row->valueSource == TagTables::ValueSource::Exiv2Printer)
                tally = &printer;
            ++tally->total;
            const bool agrees = ours == exiv2 || (tally == &own && IsOneOfOurForms(item.GetId(), ours));
            if (agrees) {
                ++tally->agree;
            } else {
                std::string shortOurs = ours.substr(0, 40), shortExiv2 = exiv2.substr(0, 40);
                const char* kind = tally == &plain     ? "plain"
                                   : tally == &printer ? "exiv2 tables"
                                   : tally == &unknown ? "no node"
                                                       : "own";
                ++disagreements[std::string("(") + kind + ") " + key + ": \"" + shortOurs + "\" | \"" +
                                shortExiv2 + "\""];
            }
        }
    }
    ASSERT_GT(files, 10);
    std::printf("[ display  ] %d files; texts that agree with exiv2 -pt:\n", files);
    std::printf("[ display  ]   plain tags of our tables      %5d of %5d (%.1f%%)\n", plain.agree,
                plain.total, plain.Share());
    std::printf("[ display  ]   tags printed by Exiv2's tables %5d of %5d (%.1f%%)\n", printer.agree,
                printer.total, printer.Share());
    std::printf("[ display  ]   tags without a registry node   %5d of %5d (%.1f%%)\n", unknown.agree,
                unknown.total, unknown.Share());
    std::printf("[ display  ]   tags of our own form, in it    %5d of %5d (%.1f%%)\n", own.agree, own.total,
                own.Share());
    const Tally all{plain.agree + printer.agree + unknown.agree + own.agree,
                    plain.total + printer.total + unknown.total + own.total};
    std::printf("[ display  ]   all                            %5d of %5d (%.1f%%)\n", all.agree, all.total,
                all.Share());
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& [text, n] : disagreements)
        sorted.emplace_back(n, text);
    std::sort(sorted.rbegin(), sorted.rend());
    for (std::size_t i = 0; i < sorted.size() && i < 60; ++i)
        std::printf("[ display  ]   %3dx %s\n", sorted[i].first, sorted[i].second.c_str());

    // Our own forms always hold. Where Exiv2 prints, the differences are the
    // printer called without the rest of the EXIF data (lens names, Canon file
    // numbers), and enumerated values Exiv2 names only in parentheses or
    // beyond the values probed (model ids): few. The plain tags show the value
    // kinds' own forms (dates in the user's form, fractions, bytes in
    // hexadecimal), which differ from Exiv2's by design; their share is printed.
    EXPECT_EQ(own.agree, own.total);
    EXPECT_GE(unknown.Share(), 95.0);
    EXPECT_GE(printer.Share(), 80.0);
}

} // namespace
