/*
 * Checks the XMP property maps that give each schema's property names 16-bit positions and build
 * tag ids from them. Schemas are numbered 1 to XMP_SCHEMA_COUNT and found by prefix. Each map
 * keeps a fixed list of names whose order sets their positions, and GetPosition gives unlisted
 * names new positions above that list. The maps are shared by the whole test run.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "imilib/xmppropertymap.h"

using namespace IMILib;

namespace {

TEST(XmpPropertyMapTest, ListedPositions)
{
    FillXmpPropertyMaps();
    struct Case {
        const char* prefix;
        const char* name;
        int position;
        ImiTagId id;
    };
    // Each id holds the schema number in its second byte and the position in its low 16 bits. For
    // example, dc is schema 1 and title is at 13, giving 0x0401000D, and exif is schema 12, so
    // GPSLatitude at 41 gives 0x040C0029. The prefixes MicrosoftPhoto and MicrosoftPhoto_1_ both
    // lead to schema 16.
    const Case cases[] = {
        {"dc", "title", 13, 0x0401000D},
        {"dc", "contributor", 0, 0x04010000},
        {"exif", "GPSLatitude", 41, 0x040C0029},
        {"exif", "WhiteBalance", 77, 0x040C004D},
        {"tiff", "Make", 8, 0x040B0008},
        {"xmpRights", "WebStatement", 4, 0x04030004},
        {"xmp", "Thumbnails", 10, 0x0402000A},
        {"xmpDM", "videoPixelDepth", 56, 0x04070038},
        {"crs", "CropTop", 12, 0x040A000C},
        {"MicrosoftPhoto_1_", "Rating", 8, 0x04100008},
        {"MicrosoftPhoto", "LensModel", 7, 0x04100007},
        {"digiKam", "TagsList", 0, 0x040F0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + ":" + c.name);
        const int schema = FindXmpSchema(c.prefix);
        ASSERT_NE(schema, 0);
        XmpPropertyIndexMap* map = GetXmpPropertyMap(schema);
        ASSERT_NE(map, nullptr);
        // Starts away from every expected position, so a FindPosition that returned true without
        // writing would fail the next check.
        std::uint16_t position = 0xAAAA;
        ASSERT_TRUE(map->FindPosition(c.name, position));
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(map->GetPosition(c.name), c.position);
        EXPECT_TRUE(map->IsListedPosition(position));
        EXPECT_EQ(GetXmpPropertyTagId(schema, c.name), c.id);
        EXPECT_TRUE(IsStorableXmpTagId(c.id));
    }
}

// The lists are a stored format: their lengths, ends and uniqueness.
TEST(XmpPropertyMapTest, SchemaTable)
{
    struct Schema {
        const char* prefix;
        const char* group;
        std::size_t count;
        const char* last;
    };
    // Entry i is schema i + 1, and count is the number of listed names, so the last listed name is
    // at position count - 1.
    const Schema schemas[XMP_SCHEMA_COUNT] = {
        {"dc", "Dublin Core Schema", 15, "type"},
        {"xmp", "Xmp", 11, "Thumbnails"},
        {"xmpRights", "Rights Management", 5, "WebStatement"},
        {"xmpMM", "Media Management", 16, "Versions"},
        {"xmpBJ", "Job Information", 1, "JobRef"},
        {"xmpTPg", "Text Appearing", 5, "PlateNames"},
        {"xmpDM", "Adobe Dynamic Media Group", 57, "videoPixelDepth"},
        {"pdf", "Adobe PDF documents", 3, "Producer"},
        {"photoshop", "Adobe Photoshop", 14, "Urgency"},
        {"crs", "Camera Raw Schema", 41, "WhiteBalance"},
        {"tiff", "Tiff", 25, "YResolution"},
        {"exif", "Exif", 78, "WhiteBalance"},
        {"aux", "Additional Exif Properties", 2, "SerialNumber"},
        {"iptc", "Iptc", 14, "SubjectCode"},
        {"digiKam", "DigiKam Photo Management", 1, "TagsList"},
        {"MicrosoftPhoto_1_", "Microsoft Photo", 9, "Rating"},
    };
    for (int schema = 1; schema <= XMP_SCHEMA_COUNT; ++schema) {
        const Schema& s = schemas[schema - 1];
        SCOPED_TRACE(s.prefix);
        EXPECT_EQ(FindXmpSchema(s.prefix), schema);
        EXPECT_STREQ(GetXmpSchemaPrefix(schema), s.prefix);
        EXPECT_STREQ(GetXmpSchemaGroupName(schema), s.group);
        const XmpPropertyIndexMap* map = GetXmpPropertyMap(schema);
        ASSERT_NE(map, nullptr);
        auto names = map->GetListedNames();
        ASSERT_EQ(names.size(), s.count);
        EXPECT_STREQ(names.back(), s.last);
        std::set<std::string> unique(names.begin(), names.end());
        EXPECT_EQ(unique.size(), names.size());
        // Checks both directions, name to position and position to name, for every listed name, so
        // list order is position order.
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::uint16_t position = 0;
            ASSERT_TRUE(map->FindPosition(names[i], position));
            EXPECT_EQ(position, i);
            std::string name;
            ASSERT_TRUE(map->GetName(position, name));
            EXPECT_EQ(name, names[i]);
        }
    }
    // Prefix lookup needs an exact match: a change of case, a missing trailing underscore or an
    // extra trailing space all give 0.
    for (const char* prefix : {"", "DC", "microsoftphoto", "MicrosoftPhoto_1", "Iptc4xmpCore", "dc "})
        EXPECT_EQ(FindXmpSchema(prefix), 0) << prefix;
    // Schemas 0 and 17, just outside the table, give no map and empty strings.
    EXPECT_EQ(GetXmpPropertyMap(0), nullptr);
    EXPECT_EQ(GetXmpPropertyMap(17), nullptr);
    EXPECT_STREQ(GetXmpSchemaPrefix(17), "");
    EXPECT_STREQ(GetXmpSchemaGroupName(0), "");
}

TEST(XmpPropertyMapTest, UnlistedNamesGetStablePositionsAboveTheList)
{
    XmpPropertyIndexMap* dc = GetXmpPropertyMap(1);
    std::uint16_t position = 0;
    // A name no other test hands out: the maps belong to the whole run.
    EXPECT_FALSE(dc->FindPosition("TITLE", position)); // names differ by case
    // dc lists 15 names, so the first added name is at position 15 or higher if other tests added
    // names first.
    const std::uint16_t first = dc->GetPosition("TITLE");
    EXPECT_GE(first, 15);
    EXPECT_FALSE(dc->IsListedPosition(first));
    EXPECT_EQ(dc->GetPosition("TITLE"), first);
    const std::uint16_t second = dc->GetPosition("unlisted-test-name");
    // New names take consecutive positions, while listed names keep theirs.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(dc->GetPosition("title"), 13);

    std::string name;
    ASSERT_TRUE(dc->GetName(first, name));
    EXPECT_EQ(name, "TITLE");
    // A position past the last one handed out has no name.
    EXPECT_FALSE(dc->GetName(second + 1, name));

    // Filling again keeps what the run has handed out.
    FillXmpPropertyMaps();
    EXPECT_EQ(dc->GetPosition("TITLE"), first);

    const ImiTagId id = GetXmpPropertyTagId(1, "TITLE");
    EXPECT_EQ(id, MakeTagId(IMI_FAMILY_XMP, 1, first));
    // An id whose position is past the list, or whose schema has no map, is not storable, while an
    // EXIF-family id and the short group id are storable.
    EXPECT_FALSE(IsStorableXmpTagId(id));
    EXPECT_FALSE(IsStorableXmpTagId(MakeTagId(IMI_FAMILY_XMP, 17, 0)));
    EXPECT_TRUE(IsStorableXmpTagId(MakeTagId(IMI_FAMILY_EXIF, 1, 0x10F)));
    EXPECT_TRUE(IsStorableXmpTagId(0x0401)); // a group, not a property
    // Schemas without a map give position 0.
    EXPECT_EQ(GetXmpPropertyTagId(0, "title"), MakeTagId(IMI_FAMILY_XMP, 0, 0));
    EXPECT_EQ(GetXmpPropertyTagId(17, "title"), MakeTagId(IMI_FAMILY_XMP, 17, 0));
}

TEST(XmpPropertyMapTest, FullMapNeverWrapsOntoListedNames)
{
    static constexpr const char* kListed[] = {"a", "b", "c"};
    XmpPropertyIndexMap map(kListed);
    // Fills positions 3 through XMP_POSITION_OVERFLOW - 1, so the last name, n65534, goes to
    // 0xFFFE and the count becomes 0xFFFF.
    for (int i = 3; i < XMP_POSITION_OVERFLOW; ++i)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
        ASSERT_EQ(map.GetPosition("n" + std::to_string(i)), i);
#pragma GCC diagnostic pop
    EXPECT_EQ(map.GetCount(), 0xFFFFu);
    // Once the map is full, a new name gets XMP_POSITION_OVERFLOW and is not stored, so the count
    // stays the same and FindPosition still fails. Existing names such as n3 and c keep their
    // positions.
    EXPECT_EQ(map.GetPosition("one-too-many"), XMP_POSITION_OVERFLOW);
    EXPECT_EQ(map.GetPosition("another"), XMP_POSITION_OVERFLOW);
    EXPECT_EQ(map.GetCount(), 0xFFFFu);
    std::uint16_t position = 0;
    EXPECT_FALSE(map.FindPosition("one-too-many", position));
    EXPECT_EQ(map.GetPosition("n3"), 3);
    EXPECT_EQ(map.GetPosition("c"), 2);
    std::string name;
    EXPECT_FALSE(map.GetName(XMP_POSITION_OVERFLOW, name));
    ASSERT_TRUE(map.GetName(0xFFFE, name));
    EXPECT_EQ(name, "n65534");
}

} // namespace
