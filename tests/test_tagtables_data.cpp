/*
 * Checks the built-in tag tables against hand-written expectations for the File, Exif, Iptc and
 * Xmp families, their groups, and each group's rows: ids, types, flags, counts, converters,
 * enumeration texts and description sources. Small helpers find a group by family and name, find a
 * row by name within a group, and tally enumerated rows and own value texts. Exif group totals are
 * compared row by row with the kExifGroups table from the test support header. Several tests
 * compare against the linked Exiv2 library, so descriptions and maker-note value texts follow the
 * installed Exiv2.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include <exiv2/exiv2.hpp>

#include "imilib/tagtables/tagtabledata.h"
#include "tests/support/exifgroups_testutil.h"

using namespace IMILib;
using namespace IMILib::TagTables;

namespace {

// Linear search of the family's groups by exact name. On a miss it records a non-fatal failure and
// returns a static default-constructed GroupRow, so the caller keeps running with an empty group
// whose Tag lookups all give nullptr and then trip the caller's own ASSERT_NE checks.
const GroupRow& Group(int family, std::string_view name)
{
    for (const GroupRow& g : FindFamilyRow(family)->groups) {
        if (name == g.name)
            return g;
    }
    ADD_FAILURE() << "no group " << name;
    static const GroupRow none;
    return none;
}

// Linear search by exact name; returns a pointer into the group's own tag storage, or nullptr when
// no row matches, as always happens for the empty group Group returns on a miss.
const TagRow* Tag(const GroupRow& g, std::string_view name)
{
    for (const TagRow& t : g.tags) {
        if (name == t.name)
            return &t;
    }
    return nullptr;
}

// IsEnumerated returns bool, so each enumerated row adds exactly one to the count.
int CountEnumerated(const GroupRow& g)
{
    int n = 0;
    for (const TagRow& t : g.tags)
        n += t.IsEnumerated();
    return n;
}

// Sums the sizes of the rows' own valueTexts arrays; texts supplied through Exiv2 are not held in
// those arrays and are not counted here.
int CountOwnValues(const GroupRow& g)
{
    int n = 0;
    for (const TagRow& t : g.tags)
        n += static_cast<int>(t.valueTexts.size());
    return n;
}

// Groups with id 12 or above are treated as maker-note groups by the counting test below, so the
// result depends on the order of ExifGroups.
bool IsMakerNoteGroup(const GroupRow& g)
{
    return g.id >= 12;
}

// Families must come back in id order 1 to 4. The data() comparisons check that each family's
// groups span points at the very array returned by the per-family accessor, identity rather than
// equal content.
TEST(TagTablesData, FamiliesInRegistryOrder)
{
    const auto families = Families();
    ASSERT_EQ(families.size(), 4u);
    const char* names[] = {"File", "Exif", "Iptc", "Xmp"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(families[i].id, i + 1);
        EXPECT_STREQ(families[i].name, names[i]);
    }
    EXPECT_STREQ(families[0].description, "File");
    EXPECT_STREQ(families[1].description, "EXIF metadata");
    // Iptc and Xmp families carry no description at all: a null pointer, not an empty string.
    EXPECT_EQ(families[2].description, nullptr);
    EXPECT_EQ(families[3].description, nullptr);
    EXPECT_EQ(families[0].groups.data(), FileGroups().data());
    EXPECT_EQ(families[1].groups.data(), ExifGroups().data());
    EXPECT_EQ(families[2].groups.data(), IptcGroups().data());
    EXPECT_EQ(families[3].groups.data(), XmpGroups().data());
}

TEST(TagTablesData, FileTable)
{
    ASSERT_EQ(FileGroups().size(), 1u);
    const GroupRow& main = FileGroups()[0];
    EXPECT_EQ(main.id, 1);
    EXPECT_STREQ(main.name, "Main");
    EXPECT_STREQ(main.description, "File main info");
    // Expected rows in table order; the loop derives each expected id from the position, so
    // FilePath is id 1 and FileOSType, the ninth, is id 9.
    const struct {
        const char* name;
        int type;
    } rows[] = {{"FilePath", 2},        {"FileName", 2},       {"FileLocation", 2},
                {"FileExtension", 2},   {"FileSize", 4},       {"DateCreation", 13},
                {"DateLastAccess", 13}, {"DateLastWrite", 13}, {"FileOSType", 2}};
    ASSERT_EQ(main.tags.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const TagRow& t = main.tags[i];
        EXPECT_EQ(t.id, i + 1);
        EXPECT_STREQ(t.name, rows[i].name);
        EXPECT_EQ(t.type, rows[i].type);
        // Every File row is read-only, unenumerated, without converters and without any
        // description.
        EXPECT_EQ(t.flags, kTagReadOnly);
        EXPECT_EQ(t.minCount, 0);
        EXPECT_EQ(t.maxCount, 0);
        EXPECT_EQ(t.descSource, DescSource::NoDesc);
        EXPECT_FALSE(t.IsEnumerated());
        EXPECT_FALSE(t.HasConverters());
    }
}

using exifgroups::kExifGroups;

// Per-group checks read kExifGroups in the same order as ExifGroups, and running totals catch rows
// moved between groups. Worked from the totals: 264 enumerated rows in all, 221 of them in
// maker-note groups, so 43 enumerated rows sit in the other groups, and each of those must hold
// its own texts.
TEST(TagTablesData, ExifGroupCounts)
{
    const auto groups = ExifGroups();
    ASSERT_EQ(groups.size(), std::size(kExifGroups));
    int rows = 0, enums = 0, converters = 0, makerEnums = 0, makerValues = 0, ownValues = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const GroupRow& g = groups[i];
        const exifgroups::GroupCounts& c = kExifGroups[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g.id, c.id);
        EXPECT_STREQ(g.name, c.name);
        EXPECT_EQ(g.description, nullptr);
        EXPECT_EQ(static_cast<int>(g.tags.size()), c.tags);
        EXPECT_EQ(CountEnumerated(g), c.enums);
        // In maker-note groups the own-value count is not compared per group; c.values is summed
        // into makerValues instead, and enumerated rows must take their texts from the Exiv2
        // printer.
        if (IsMakerNoteGroup(g)) {
            // Maker-note value texts are Exiv2's: only our own corrections are listed.
            for (const TagRow& t : g.tags) {
                if (t.IsEnumerated()) {
                    EXPECT_EQ(t.valueSource, ValueSource::Exiv2Printer) << t.name;
                }
            }
            makerEnums += c.enums;
            makerValues += c.values;
        } else {
            // Outside maker notes each enumerated row must carry its own non-empty text list and
            // take its texts from it.
            EXPECT_EQ(CountOwnValues(g), c.values);
            for (const TagRow& t : g.tags) {
                if (t.IsEnumerated()) {
                    EXPECT_EQ(t.valueSource, ValueSource::OwnValues) << t.name;
                    EXPECT_FALSE(t.valueTexts.empty()) << t.name;
                }
            }
        }
        rows += static_cast<int>(g.tags.size());
        enums += CountEnumerated(g);
        ownValues += CountOwnValues(g);
        // No row may be both enumerated and have converters, and no Exif row has an XMP property
        // name.
        for (const TagRow& t : g.tags) {
            converters += t.HasConverters();
            EXPECT_FALSE(t.IsEnumerated() && t.HasConverters()) << t.name;
            EXPECT_EQ(t.property, nullptr);
        }
    }
    EXPECT_EQ(rows, 916);
    EXPECT_EQ(enums, 264);
    EXPECT_EQ(converters, 14);
    EXPECT_EQ(makerEnums, 221);
    EXPECT_EQ(makerValues, 1609);
    // 255 values of Image, Photo, Gps and Thumbnail, plus the one Minolta lens correction.
    EXPECT_EQ(ownValues, 256);
}

TEST(TagTablesData, IdsAndNamesUniqueWithinEachGroup)
{
    for (const FamilyRow& f : Families()) {
        std::set<int> groupIds;
        std::set<std::string> groupNames;
        for (const GroupRow& g : f.groups) {
            EXPECT_TRUE(groupIds.insert(g.id).second) << f.name << "/" << g.name;
            EXPECT_TRUE(groupNames.insert(g.name).second) << f.name << "/" << g.name;
            std::set<int> ids;
            std::set<std::string> names;
            for (const TagRow& t : g.tags) {
                EXPECT_TRUE(ids.insert(t.id).second) << g.name << "/" << t.name;
                EXPECT_TRUE(names.insert(t.name).second) << g.name << "/" << t.name;
                EXPECT_NE(t.name[0], '\0');
            }
        }
    }
}

// Packed ids hold family, group and tag: 0x01010009 is family 1 (File), group 1 (Main) and tag 9,
// which the File table test shows is FileOSType. Likewise 0x03020019 is Iptc group 2, tag 25, the
// same dataset number passed to Exiv2 for Keywords at the end of the Iptc test.
TEST(TagTablesData, PackedIdExamples)
{
    const TagRow* fileOs = FindTagRow(0x01010009);
    ASSERT_NE(fileOs, nullptr);
    EXPECT_STREQ(fileOs->name, "FileOSType");
    EXPECT_EQ(fileOs->type, 2);
    EXPECT_EQ(fileOs->flags, kTagReadOnly);

    const TagRow* exposure = FindTagRow(0x0202829a);
    ASSERT_NE(exposure, nullptr);
    EXPECT_STREQ(exposure->name, "ExposureTime");
    EXPECT_EQ(exposure->type, 5);
    EXPECT_EQ(exposure->display, ConverterId::FormatExposureTime);

    const TagRow* keywords = FindTagRow(0x03020019);
    ASSERT_NE(keywords, nullptr);
    EXPECT_STREQ(keywords->name, "Keywords");
    EXPECT_EQ(keywords->type, 2);
    EXPECT_EQ(keywords->flags, kTagRepeatable);
    EXPECT_EQ(keywords->minCount, 0);
    EXPECT_EQ(keywords->maxCount, 64);

    const TagRow* title = FindTagRow(0x0401000d);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->name, "Title");
    EXPECT_STREQ(title->property, "title");
    EXPECT_EQ(title->type, 16);

    // Tag 0x1234 in family 2, group 1 is an id the test expects to be absent.
    EXPECT_EQ(FindTagRow(0x02011234), nullptr);
    EXPECT_EQ(FindTagRow(0x0201), nullptr);     // a group id is not a tag
    EXPECT_EQ(FindTagRow(0x02060001), nullptr); // Image2 has no rows
}

// Each case looks the row up by names and then checks the numeric fields, so a wrong id or type
// shows up even when the name matches. The final loop counts Exif rows with any nonzero flags,
// minCount or maxCount; the expected 46 changes if any such row is added, removed or cleared.
TEST(TagTablesData, ExifFlagsAndCounts)
{
    const struct {
        const char* group;
        const char* tag;
        int id, type, flags, min, max;
    } rows[] = {
        {"Image", "StripOffsets", 0x0111, 4, 8, 0, 0},
        {"Image", "SamplesPerPixel", 0x0115, 3, 4, 0, 0},
        {"Image", "RowsPerStrip", 0x0116, 4, 0, 8, 0},
        {"Image", "JPEGInterchangeFormatLength", 0x0202, 4, 8, 0, 0},
        {"Image", "PrintIM", 0xc4a5, 7, 8, 0, 0},
        {"Photo", "MakerNote", 0x927c, 7, 8, 0, 0},
        {"Photo", "IopIFD", 0xa005, 4, 8, 0, 0},
        {"Photo", "DigitalZoomRatio", 0xa404, 5, 0, 1, 1},
        {"Photo", "SubjectDistanceRange", 0xa40c, 3, 0, 0, 0},
        {"Gps", "VersionID", 0x0000, 1, 0, 4, 4},
        {"Gps", "LatitudeRef", 0x0001, 2, 0, 2, 2},
        {"Gps", "DateStamp", 0x001d, 2, 0, 11, 11},
        {"Gps", "Speed", 0x000d, 5, 0, 0, 0},
        {"Thumbnail", "GpsIFD", 0x8825, 4, 8, 0, 0},
        {"Thumbnail", "RowsPerStrip", 0x0116, 4, 0, 8, 0},
        {"MakerNote", "Offset", 0x0001, 4, 4, 0, 0},
        {"MakerNote", "ByteOrder", 0x0002, 2, 4, 0, 0},
    };
    // SCOPED_TRACE labels every failure below with group/tag, since the loop otherwise reports the
    // same source line for each case.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.group) + "/" + r.tag);
        const TagRow* t = Tag(Group(IMI_FAMILY_EXIF, r.group), r.tag);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, r.id);
        EXPECT_EQ(t->type, r.type);
        EXPECT_EQ(t->flags, r.flags);
        EXPECT_EQ(t->minCount, r.min);
        EXPECT_EQ(t->maxCount, r.max);
    }
    int flagged = 0;
    for (const GroupRow& g : ExifGroups()) {
        for (const TagRow& t : g.tags)
            flagged += t.flags != 0 || t.minCount != 0 || t.maxCount != 0;
    }
    EXPECT_EQ(flagged, 46);
}

// Version-byte tags have all three converters, most others only a display converter, and Gps
// VersionID has format and display but no parse.
TEST(TagTablesData, ExifConverters)
{
    using enum ConverterId;
    const struct {
        const char* group;
        const char* tag;
        ConverterId format, parse, display;
    } rows[] = {
        {"Photo", "ExposureTime", None, None, FormatExposureTime},
        {"Photo", "FNumber", None, None, FormatFNumber},
        {"Photo", "ExifVersion", FormatVersionBytes, ParseVersionBytes, FormatVersionBytes},
        {"Photo", "ComponentsConfiguration", None, None, FormatComponentsConfiguration},
        {"Photo", "ShutterSpeed", None, None, FormatShutterSpeedValue},
        {"Photo", "Aperture", None, None, FormatApertureValue},
        {"Photo", "ExposureBias", None, None, FormatExposureBias},
        {"Photo", "MaxAperture", None, None, FormatApertureValue},
        {"Photo", "FocalLength", None, None, FormatFocalLength},
        {"Photo", "FlashpixVersion", FormatVersionBytes, ParseVersionBytes, FormatVersionBytes},
        {"Iop", "InteroperabilityVersion", FormatVersionBytes, ParseVersionBytes, FormatVersionBytes},
        {"Gps", "VersionID", FormatGpsVersionId, None, FormatGpsVersionId},
        {"Gps", "Altitude", FormatGpsAltitude, ParseGpsAltitude, FormatGpsAltitude},
        {"Gps", "TimeStamp", FormatGpsTimeStamp, ParseGpsTimeStamp, FormatGpsTimeStamp},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.group) + "/" + r.tag);
        const TagRow* t = Tag(Group(IMI_FAMILY_EXIF, r.group), r.tag);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format, r.format);
        EXPECT_EQ(t->parse, r.parse);
        EXPECT_EQ(t->display, r.display);
    }
}

// Thumbnail rows must mirror Image rows field by field, even sharing the same valueTexts array,
// which the data() comparison checks as pointer identity.
TEST(TagTablesData, ThumbnailRepeatsImageRows)
{
    const GroupRow& image = Group(IMI_FAMILY_EXIF, "Image");
    const GroupRow& thumb = Group(IMI_FAMILY_EXIF, "Thumbnail");
    const TagRow* prev = nullptr;
    for (const TagRow& t : thumb.tags) {
        SCOPED_TRACE(t.name);
        const TagRow* src = Tag(image, t.name);
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(t.id, src->id);
        EXPECT_EQ(t.type, src->type);
        EXPECT_EQ(t.flags, src->flags);
        EXPECT_EQ(t.minCount, src->minCount);
        EXPECT_EQ(t.maxCount, src->maxCount);
        EXPECT_EQ(t.valueSource, src->valueSource);
        EXPECT_EQ(t.valueTexts.data(), src->valueTexts.data());
        EXPECT_EQ(t.valueTexts.size(), src->valueTexts.size());
        EXPECT_EQ(t.descSource, DescSource::NoDesc);
        // Comparing pointers into Image's tags works because Tag returns addresses inside one
        // contiguous span; a smaller address means an earlier row, so Thumbnail rows must follow
        // Image's order.
        if (prev) { // same order as in Image
            EXPECT_LT(Tag(image, prev->name), src);
        }
        prev = &t;
    }
    // Thumbnail rows have NoDesc, so their description is empty while the matching Image row's is
    // not.
    EXPECT_EQ(RowDescription(IMI_FAMILY_EXIF, thumb, *Tag(thumb, "Description")), "");
    EXPECT_NE(RowDescription(IMI_FAMILY_EXIF, image, *Tag(image, "Description")), "");
}

// Expected sizes of own valueTexts arrays; MinoltaMN LensID holds only its single own correction,
// not the Exiv2 list.
TEST(TagTablesData, OwnEnumerationValueCounts)
{
    const struct {
        const char* group;
        const char* tag;
        std::size_t values;
    } rows[] = {
        {"Image", "Compression", 27},
        {"Image", "PhotometricInterpretation", 14},
        {"Image", "Orientation", 8},
        {"Image", "PlanarConfiguration", 2},
        {"Image", "ResolutionUnit", 5},
        {"Image", "YCbCrSubSampling", 6},
        {"Image", "YCbCrPositioning", 2},
        {"Photo", "ExposureProgram", 9},
        {"Photo", "MeteringMode", 7},
        {"Photo", "LightSource", 21},
        {"Photo", "Flash", 22},
        {"Photo", "ColorSpace", 3},
        {"Photo", "FocalPlaneResolutionUnit", 5},
        {"Photo", "SensingMethod", 7},
        {"Photo", "FileSource", 1},
        {"Photo", "SceneType", 1},
        {"Photo", "CustomRendered", 2},
        {"Photo", "ExposureMode", 3},
        {"Photo", "WhiteBalance", 2},
        {"Photo", "SceneCaptureType", 4},
        {"Photo", "GainControl", 5},
        {"Photo", "Contrast", 3},
        {"Photo", "Saturation", 3},
        {"Photo", "Sharpness", 3},
        {"Gps", "LatitudeRef", 2},
        {"Gps", "SpeedRef", 3},
        {"Gps", "DestDistanceRef", 3},
        {"MinoltaMN", "LensID", 1},
    };
    for (const auto& r : rows) {
        const TagRow* t = Tag(Group(IMI_FAMILY_EXIF, r.group), r.tag);
        ASSERT_NE(t, nullptr) << r.tag;
        EXPECT_EQ(t->valueTexts.size(), r.values) << r.group << "/" << r.tag;
    }
}

// EnumValueText returns true and overwrites text on a hit; Gps references are looked up by
// character code, so 'K' is passed as its int value.
TEST(TagTablesData, EnumValueTexts)
{
    const GroupRow& photo = Group(IMI_FAMILY_EXIF, "Photo");
    const GroupRow& gps = Group(IMI_FAMILY_EXIF, "Gps");
    const GroupRow& image = Group(IMI_FAMILY_EXIF, "Image");
    std::string text = "unchanged";
    EXPECT_TRUE(EnumValueText(photo, *Tag(photo, "LightSource"), 12, text));
    EXPECT_EQ(text, "Daylight fluorescent (D 5700 - 7100K)");
    EXPECT_TRUE(EnumValueText(gps, *Tag(gps, "DestDistanceRef"), 'K', text));
    EXPECT_EQ(text, "Kilometers");
    EXPECT_TRUE(EnumValueText(gps, *Tag(gps, "Status"), 'V', text));
    EXPECT_EQ(text, "Measurement Interoperability");

    // Reset first so the final check proves both failing calls leave text untouched: 9 is not
    // among Orientation's eight values and Make is not enumerated.
    text = "unchanged";
    EXPECT_FALSE(EnumValueText(image, *Tag(image, "Orientation"), 9, text));
    EXPECT_FALSE(EnumValueText(image, *Tag(image, "Make"), 1, text)); // not enumerated
    EXPECT_EQ(text, "unchanged");
}

// Hand-built row listing value 1 twice; lookup must give the later entry, so 1 maps to "second"
// while 2 still maps to "two".
TEST(TagTablesData, LaterOfTwoEqualValuesWins)
{
    static constexpr EnumValue values[] = {{1, "first"}, {2, "two"}, {1, "second"}};
    const TagRow row{.id = 1,
                     .name = "T",
                     .type = IMI_TYPE_USHORT,
                     .valueSource = ValueSource::OwnValues,
                     .valueTexts = values};
    // An empty group is enough here because the row takes texts from its own list, not from Exiv2.
    const GroupRow group;
    std::string text;
    EXPECT_TRUE(EnumValueText(group, row, 1, text));
    EXPECT_EQ(text, "second");
    EXPECT_TRUE(EnumValueText(group, row, 2, text));
    EXPECT_EQ(text, "two");
}

// Canon values come from the installed Exiv2, so the test checks only that a real text is
// produced, not the number echoed back.
TEST(TagTablesData, MakerNoteValuesThroughExiv2)
{
    const GroupRow& cs = Group(IMI_FAMILY_EXIF, "CanonCS");
    const TagRow* macro = Tag(cs, "Macro");
    ASSERT_NE(macro, nullptr);
    std::string text;
    EXPECT_TRUE(EnumValueText(cs, *macro, 1, text));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "1");
    // A value Exiv2 does not list is not listed here either.
    text = "unchanged";
    EXPECT_FALSE(EnumValueText(cs, *macro, 12345, text));
    EXPECT_FALSE(EnumValueText(cs, *macro, 70000, text)); // does not fit the tag's type
    EXPECT_EQ(text, "unchanged");

    // Our correction of a Minolta lens text wins over Exiv2's.
    const GroupRow& minolta = Group(IMI_FAMILY_EXIF, "MinoltaMN");
    // The Minolta row's own single text for 128 must be returned in place of Exiv2's text for the
    // same value.
    EXPECT_TRUE(EnumValueText(minolta, *Tag(minolta, "LensID"), 128, text));
    EXPECT_EQ(text, "TAMRON 18-200, 28-300 | 80-300mm F3.5-6.3");
}

// Names are kept as the table spells them, spaces included, and Image has no row named
// ImageDescription.
TEST(TagTablesData, ExifNamesAsWritten)
{
    EXPECT_EQ(Group(IMI_FAMILY_EXIF, "OlimpusRd2MN").id, 33);
    EXPECT_EQ(Group(IMI_FAMILY_EXIF, "Nikon Preview").id, 27);
    EXPECT_NE(Tag(Group(IMI_FAMILY_EXIF, "PentaxMN"), "Frame number"), nullptr);
    EXPECT_EQ(Tag(Group(IMI_FAMILY_EXIF, "Image"), "ImageDescription"), nullptr);

    // Rows named after their id must match it exactly, so id 10 must be named 0x000a; the 8-byte
    // buffer holds "0x", four hex digits and the terminator.
    int hexNamed = 0;
    for (const GroupRow& g : ExifGroups()) {
        for (const TagRow& t : g.tags) {
            if (std::string_view(t.name).starts_with("0x")) {
                char expect[8];
                std::snprintf(expect, sizeof expect, "0x%04x", t.id);
                EXPECT_STREQ(t.name, expect);
                ++hexNamed;
            }
        }
    }
    EXPECT_EQ(hexNamed, 11);

    // Panasonic rows at 0x8000 and above are checked by both name and id.
    const GroupRow& pana = Group(IMI_FAMILY_EXIF, "PanasonicMN");
    const struct {
        const char* name;
        int id;
    } pan[] = {{"MakerNoteVersion", 0x8000}, {"SceneMode", 0x8001},   {"WBRedLevel", 0x8004},
               {"WBGreenLevel", 0x8005},     {"WBBlueLevel", 0x8006}, {"BabyAge2", 0x8010}};
    for (const auto& p : pan) {
        ASSERT_NE(Tag(pana, p.name), nullptr) << p.name;
        EXPECT_EQ(Tag(pana, p.name)->id, p.id) << p.name;
    }
}

// Description sources are checked three ways: CanonMN has exactly 10 rows without a description,
// LensType among them; across Exif exactly 40 rows carry their own text; and a row has a non-null
// description if and only if it is OwnDesc.
TEST(TagTablesData, ExifDescriptionSources)
{
    const GroupRow& canon = Group(IMI_FAMILY_EXIF, "CanonMN");
    int none = 0;
    for (const TagRow& t : canon.tags)
        none += t.descSource == DescSource::NoDesc;
    EXPECT_EQ(none, 10);
    EXPECT_EQ(Tag(canon, "LensType")->descSource, DescSource::NoDesc);

    int own = 0;
    for (const GroupRow& g : ExifGroups()) {
        for (const TagRow& t : g.tags) {
            own += t.descSource == DescSource::OwnDesc;
            EXPECT_EQ(t.descSource == DescSource::OwnDesc, t.description != nullptr) << t.name;
        }
    }
    EXPECT_EQ(own, 40);

    const GroupRow& pana = Group(IMI_FAMILY_EXIF, "PanasonicMN");
    // The own text is compared literally, double space included.
    EXPECT_EQ(RowDescription(IMI_FAMILY_EXIF, pana, *Tag(pana, "NoiseReduction")), "Noise  reduction");
    const GroupRow& image = Group(IMI_FAMILY_EXIF, "Image");
    EXPECT_EQ(RowDescription(IMI_FAMILY_EXIF, image, *Tag(image, "FillOrder")),
              "The logical order of bits within a byte.");
    // Texts of the installed Exiv2.
    const GroupRow& photo = Group(IMI_FAMILY_EXIF, "Photo");
    // Exiv2 descriptions are looked up by Exiv2's key, which can differ from the table's names:
    // Gps Latitude is compared with Exif.GPSInfo.GPSLatitude.
    EXPECT_EQ(RowDescription(IMI_FAMILY_EXIF, photo, *Tag(photo, "FNumber")),
              Exiv2::ExifKey("Exif.Photo.FNumber").tagDesc());
    const GroupRow& gps = Group(IMI_FAMILY_EXIF, "Gps");
    EXPECT_EQ(RowDescription(IMI_FAMILY_EXIF, gps, *Tag(gps, "Latitude")),
              Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude").tagDesc());
}

// Exiv2's group list ends with an entry whose tagList_ is null, which stops the loop; every Exif
// group must name an Exiv2 group found in that list.
TEST(TagTablesData, ExifGroupsKnownToExiv2)
{
    std::set<std::string> exiv2Groups;
    for (const Exiv2::GroupInfo* gi = Exiv2::ExifTags::groupList(); gi->tagList_; ++gi)
        exiv2Groups.insert(gi->groupName_);
    for (const GroupRow& g : ExifGroups()) {
        ASSERT_NE(g.exiv2Group, nullptr) << g.name;
        EXPECT_TRUE(exiv2Groups.count(g.exiv2Group)) << g.name << " -> " << g.exiv2Group;
    }
}

// One row of expected XMP data: group name, namespace prefix, row count and how many rows have
// array type.
struct XmpGroupCase {
    const char* name;
    const char* prefix;
    int rows, arrays;
};
// Listed in XmpGroups order; the rows column sums to 296 and the arrays column to 33.
const XmpGroupCase kXmpGroups[] = {
    {"Dublin Core Schema", "dc", 15, 12},
    {"Xmp", "xmp", 10, 2},
    {"Rights Management", "xmpRights", 5, 2},
    {"Media Management", "xmpMM", 16, 0},
    {"Job Information", "xmpBJ", 1, 0},
    {"Text Appearing", "xmpTPg", 5, 1},
    {"Adobe Dynamic Media Group", "xmpDM", 57, 0},
    {"Adobe PDF documents", "pdf", 3, 0},
    {"Adobe Photoshop", "photoshop", 14, 0},
    {"Camera Raw Schema", "crs", 41, 0},
    {"Tiff", "tiff", 25, 8},
    {"Exif", "exif", 78, 5},
    {"Additional Exif Properties", "aux", 2, 0},
    {"Iptc", "iptc", 14, 0},
    {"DigiKam Photo Management", "digiKam", 1, 1},
    {"Microsoft Photo", "MicrosoftPhoto_1_", 9, 2},
};

// Group ids are positions 1 to 16; row ids must rise strictly and may skip, so an absent property
// leaves a gap.
TEST(TagTablesData, XmpGroups)
{
    const auto groups = XmpGroups();
    ASSERT_EQ(groups.size(), std::size(kXmpGroups));
    int total = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const GroupRow& g = groups[i];
        const XmpGroupCase& c = kXmpGroups[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g.id, i + 1);
        EXPECT_STREQ(g.name, c.name);
        EXPECT_STREQ(g.xmpPrefix, c.prefix);
        EXPECT_EQ(g.description, nullptr);
        EXPECT_EQ(static_cast<int>(g.tags.size()), c.rows);
        int arrays = 0;
        int prevId = -1;
        for (const TagRow& t : g.tags) {
            arrays += t.type == IMI_TYPE_XMPARRAY;
            EXPECT_TRUE(t.type == IMI_TYPE_XMPTEXT || t.type == IMI_TYPE_XMPARRAY) << t.name;
            EXPECT_EQ(t.flags, 0);
            EXPECT_EQ(t.minCount, 0);
            EXPECT_EQ(t.maxCount, 0);
            EXPECT_FALSE(t.IsEnumerated());
            EXPECT_FALSE(t.HasConverters());
            ASSERT_NE(t.property, nullptr);
            EXPECT_EQ(t.descSource, DescSource::Exiv2Desc);
            // Rows stand in the order of their map positions.
            EXPECT_GT(static_cast<int>(t.id), prevId) << t.name;
            prevId = t.id;
        }
        EXPECT_EQ(arrays, c.arrays);
        total += static_cast<int>(g.tags.size());
    }
    EXPECT_EQ(total, 296);

    // The Xmp schema's Thumbnails (position 10) has no row.
    const GroupRow& xmp = Group(IMI_FAMILY_XMP, "Xmp");
    // The Xmp group has ten rows with strictly rising ids above -1 ending at 9, so its ids are
    // exactly 0 to 9 and nothing stands at 10.
    EXPECT_EQ(xmp.tags.back().id, 9);
    const GroupRow& rights = Group(IMI_FAMILY_XMP, "Rights Management");
    ASSERT_NE(Tag(rights, "Web Statement"), nullptr);
    // Web Statement is the fifth of five rights rows, at id 4.
    EXPECT_EQ(Tag(rights, "Web Statement")->id, 4);
    EXPECT_STREQ(Tag(rights, "Web Statement")->property, "WebStatement");
    EXPECT_NE(Tag(Group(IMI_FAMILY_XMP, "Adobe Dynamic Media Group"), "Audio Channel Type"), nullptr);
    EXPECT_NE(Tag(Group(IMI_FAMILY_XMP, "Iptc"), "Contact Info-State/Province"), nullptr);
    EXPECT_EQ(Tag(Group(IMI_FAMILY_XMP, "Exif"), "GPS Latitude")->id, 41);
    EXPECT_EQ(Tag(Group(IMI_FAMILY_XMP, "Tiff"), "Make")->id, 8);
}

TEST(TagTablesData, XmpDescriptionsFromExiv2)
{
    const GroupRow& dc = Group(IMI_FAMILY_XMP, "Dublin Core Schema");
    // The dc Title description must equal Exiv2's property description for Xmp.dc.title.
    EXPECT_EQ(RowDescription(IMI_FAMILY_XMP, dc, *Tag(dc, "Title")),
              Exiv2::XmpProperties::propertyDesc(Exiv2::XmpKey("Xmp.dc.title")));
    // Exiv2 knows the Microsoft schema under its short prefix.
    const GroupRow& ms = Group(IMI_FAMILY_XMP, "Microsoft Photo");
    // Only a non-empty description is required, since the text comes from Exiv2.
    EXPECT_NE(RowDescription(IMI_FAMILY_XMP, ms, *Tag(ms, "Lens Model")), "");
}

// Two groups, Envelope then Application, with 15 and 57 rows; Iptc flags may be 0, mandatory or
// repeatable, never combined.
TEST(TagTablesData, IptcTable)
{
    const auto groups = IptcGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, 1);
    EXPECT_STREQ(groups[0].name, "Envelope");
    EXPECT_EQ(groups[0].tags.size(), 15u);
    EXPECT_EQ(groups[1].id, 2);
    EXPECT_STREQ(groups[1].name, "Application");
    EXPECT_EQ(groups[1].tags.size(), 57u);
    for (const GroupRow& g : groups) {
        EXPECT_EQ(g.description, nullptr);
        for (const TagRow& t : g.tags) {
            EXPECT_FALSE(t.IsEnumerated()) << t.name;
            // The declared character set alone is shown by a name of its own.
            const bool characterSet = std::string_view(t.name) == "CodedCharacterSet";
            EXPECT_EQ(t.HasConverters(), characterSet) << t.name;
            EXPECT_EQ(t.display, characterSet ? ConverterId::FormatIptcCharacterSet : ConverterId::None);
            EXPECT_TRUE(t.flags == 0 || t.flags == kTagMandatory || t.flags == kTagRepeatable) << t.name;
        }
    }

    // FileName is the first Envelope row, with id 1 and an empty description.
    const TagRow& fileName = groups[0].tags[0];
    EXPECT_STREQ(fileName.name, "FileName");
    EXPECT_EQ(fileName.id, 1);
    EXPECT_EQ(RowDescription(IMI_FAMILY_IPTC, groups[0], fileName), "");

    // ModelVersion is mandatory, and equal minCount and maxCount fix its size at exactly 2.
    const TagRow* model = Tag(groups[0], "ModelVersion");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->flags, kTagMandatory);
    EXPECT_EQ(model->minCount, 2);
    EXPECT_EQ(model->maxCount, 2);
    EXPECT_EQ(Tag(groups[1], "Caption")->maxCount, 2000);
    EXPECT_EQ(Tag(groups[1], "PreviewData")->maxCount, 256000);
    EXPECT_EQ(Tag(groups[1], "RasterizedCaption")->minCount, 7360);
    EXPECT_EQ(Tag(groups[0], "DateSent")->type, IMI_TYPE_IPTCDATE);
    EXPECT_EQ(Tag(groups[0], "TimeSent")->type, IMI_TYPE_IPTCTIME);

    const TagRow* keywords = Tag(groups[1], "Keywords");
    // Exiv2 is asked for dataset 25 in record 2, matching Keywords' row id 25 in the Application
    // group with id 2.
    EXPECT_EQ(RowDescription(IMI_FAMILY_IPTC, groups[1], *keywords), Exiv2::IptcDataSets::dataSetDesc(25, 2));
}

} // namespace
