// The application's registry as built from the tag tables: its shape, every
// row's node, and the counts the tables are known to have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imilib/tagsregistry.h"
#include "imilib/tagtables/tagtabledata.h"
#include "imilib/xmppropertymap.h"
#include "tests/support/exifgroups_testutil.h"

using namespace IMILib;
using namespace IMILib::TagTables;

namespace {

// Collects a node's children in registry order by walking its child positions. A node that is not
// a container, such as a tag, gives an empty vector. The const_cast is there only so the pointer
// can be passed to ImiDynamicCast.
std::vector<CImiRef<CTagsRegNode>> Children(const CTagsRegNode* node)
{
    std::vector<CImiRef<CTagsRegNode>> out;
    const auto* c = ImiDynamicCast<CTagsRegNodeContainer>(const_cast<CTagsRegNode*>(node));
    if (!c)
        return out;
    // The loop has no increment step because GetNextChild both returns the child and moves pos on,
    // until it reaches TAGSREG_NO_POSITION.
    for (TagsRegPosition pos = c->GetFirstChildPosition(); pos != TAGSREG_NO_POSITION;)
        out.push_back(c->GetNextChild(pos));
    return out;
}

using exifgroups::GroupCounts;

// Families, groups and counts as the tag dictionary gives them.
const GroupCounts kFile[] = {{1, "Main", 9, 0, 0}};
// CountsPerGroup pairs these entries with the registry's groups by index, so their order must
// match the order in which the registry builds the groups.
const GroupCounts kIptc[] = {{1, "Envelope", 15, 0, 0}, {2, "Application", 57, 0, 0}};
const GroupCounts kXmp[] = {
    {1, "Dublin Core Schema", 15, 0, 0},
    {2, "Xmp", 10, 0, 0},
    {3, "Rights Management", 5, 0, 0},
    {4, "Media Management", 16, 0, 0},
    {5, "Job Information", 1, 0, 0},
    {6, "Text Appearing", 5, 0, 0},
    {7, "Adobe Dynamic Media Group", 57, 0, 0},
    {8, "Adobe PDF documents", 3, 0, 0},
    {9, "Adobe Photoshop", 14, 0, 0},
    {10, "Camera Raw Schema", 41, 0, 0},
    {11, "Tiff", 25, 0, 0},
    {12, "Exif", 78, 0, 0},
    {13, "Additional Exif Properties", 2, 0, 0},
    {14, "Iptc", 14, 0, 0},
    {15, "DigiKam Photo Management", 1, 0, 0},
    {16, "Microsoft Photo", 9, 0, 0},
};

// Holds the expected counts for one family. Its groups span points at a group table such as kIptc
// or exifgroups::kExifGroups.
struct FamilyCounts {
    int id;
    const char* name;
    const char* description;
    std::span<const GroupCounts> groups;
};
// These entries are in the order of the root's children, and both tests index the two sequences
// together. The empty descriptions for Iptc and Xmp are expected as they stand.
const FamilyCounts kFamilies[] = {
    {1, "File", "File", kFile},
    {2, "Exif", "EXIF metadata", exifgroups::kExifGroups},
    {3, "Iptc", "", kIptc},
    {4, "Xmp", "", kXmp},
};

// Exif groups from id 12 on count as maker-note groups. Their enumerated tags get value texts from
// a source instead of holding them in the node.
bool IsMakerNoteGroup(int family, int group)
{
    return family == IMI_FAMILY_EXIF && group >= 12;
}

class RegistryBuildTest : public ::testing::Test {
protected:
    // A fresh registry is built for each test. Constructing it makes it the instance returned by
    // both GetInstance calls.
    CTagsRegistry m_registry;
};

TEST_F(RegistryBuildTest, InstanceAndRootShape)
{
    EXPECT_EQ(CTagsRegistry::GetInstance(), &m_registry);
    EXPECT_EQ(CTagsRegistryServer::GetInstance(), &m_registry);
    const auto families = Children(m_registry.GetRoot());
    ASSERT_EQ(families.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(families[i]->GetId(), kFamilies[i].id);
        EXPECT_EQ(families[i]->GetName(), kFamilies[i].name);
        EXPECT_EQ(families[i]->GetDescription(), kFamilies[i].description);
    }
    // The builders leave the root alone on the stack.
    EXPECT_EQ(m_registry.GetCurrentNode().Get(), m_registry.GetRoot().Get());
    // Popping the root leaves the stack empty. This only affects this test's own fixture.
    EXPECT_EQ(m_registry.PopNode().Get(), m_registry.GetRoot().Get());
    EXPECT_TRUE(m_registry.GetCurrentNode().IsEmpty());
}

TEST_F(RegistryBuildTest, InstanceFollowsTheRegistryBuiltLast)
{
    {
        // A registry built later takes over as the instance. Once it is destroyed, the instance
        // becomes null rather than going back to m_registry, even though m_registry is still
        // alive.
        CTagsRegistry second;
        EXPECT_EQ(CTagsRegistry::GetInstance(), &second);
    }
    EXPECT_EQ(CTagsRegistry::GetInstance(), nullptr);
}

// Counts per group through the iterator, against the counts the tables are known to have.
TEST_F(RegistryBuildTest, CountsPerGroup)
{
    // makerEnums sums only the maker-note groups, so the 221 it must reach is part of the 264 in
    // totalEnums.
    int totalTags = 0, totalEnums = 0, makerEnums = 0;
    const auto families = Children(m_registry.GetRoot());
    for (std::size_t f = 0; f < std::size(kFamilies); ++f) {
        const FamilyCounts& fc = kFamilies[f];
        const auto groups = Children(families[f]);
        ASSERT_EQ(groups.size(), fc.groups.size()) << fc.name;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const GroupCounts& gc = fc.groups[g];
            SCOPED_TRACE(std::string(fc.name) + "/" + gc.name);
            EXPECT_EQ(groups[g]->GetId(), gc.id);
            EXPECT_EQ(groups[g]->GetName(), gc.name);
            // The group is cast to a container because that is what the iterator walks.
            const CImiRef<CTagsRegNodeContainer> group(
                ImiDynamicCast<CTagsRegNodeContainer>(groups[g].Get()));
            ASSERT_TRUE(group);
            int tags = 0, enums = 0, values = 0, withSource = 0;
            // Filtering by CTagsRegNodeTag also yields enum nodes. Each enum is counted both as a
            // tag and as an enum, which is why enums can be non-zero at all.
            for (CTagsRegNodeIterator it(group, IMI_RUNTIME_CLASS(CTagsRegNodeTag)); it.IsValid();
                 it.MoveNext()) {
                ++tags;
                if (auto* e = ImiDynamicCast<CTagsRegNodeEnum>(it.GetCurrent().Get())) {
                    ++enums;
                    values += static_cast<int>(e->GetValueCount());
                    // Adds the bool as 0 or 1, so withSource counts the enums that have a
                    // value-text source.
                    withSource += e->HasValueTextSource();
                }
            }
            EXPECT_EQ(tags, gc.tags);
            EXPECT_EQ(enums, gc.enums);
            if (IsMakerNoteGroup(fc.id, gc.id)) {
                // Exiv2's printer names the values; the nodes hold only our corrections.
                EXPECT_EQ(withSource, enums);
                // Group 19 is the only maker-note group whose nodes hold a value, and it holds
                // exactly one. Every other maker-note group holds none.
                EXPECT_EQ(values, gc.id == 19 ? 1 : 0);
                makerEnums += enums;
            } else {
                EXPECT_EQ(withSource, 0);
                EXPECT_EQ(values, gc.values);
            }
            totalTags += tags;
            totalEnums += enums;
        }
    }
    // File has 9 tags, Exif 916, IPTC 15+57=72, and the sixteen XMP groups sum to 296, giving 1293
    // in all.
    EXPECT_EQ(totalTags, 9 + 916 + 72 + 296);
    EXPECT_EQ(totalEnums, 264);
    EXPECT_EQ(makerEnums, 221);
}

// Every row of the tables has its node, with the row's fields, in table order.
TEST_F(RegistryBuildTest, EveryRowIsANode)
{
    for (const FamilyRow& family : Families()) {
        for (const GroupRow& group : family.groups) {
            // A two-id path reaches the group node: the family id, then the group id.
            const CImiRef<CTagsRegNode> groupNode = m_registry.FindNodeByIds({family.id, group.id});
            ASSERT_TRUE(groupNode) << group.name;
            // A null description in the table is expected to come out as an empty string.
            EXPECT_EQ(groupNode->GetDescription(), group.description ? group.description : "");
            const auto children = Children(groupNode);
            ASSERT_EQ(children.size(), group.tags.size()) << group.name;
            for (std::size_t i = 0; i < children.size(); ++i) {
                const TagRow& row = group.tags[i];
                const auto* tag = ImiDynamicCast<CTagsRegNodeTag>(children[i].Get());
                SCOPED_TRACE(std::string(group.name) + "/" + row.name);
                ASSERT_NE(tag, nullptr);
                EXPECT_EQ(tag->GetId(), row.id);
                EXPECT_EQ(tag->GetName(), row.name);
                EXPECT_EQ(tag->GetType(), row.type);
                EXPECT_EQ(tag->GetFlags(), row.flags);
                EXPECT_EQ(tag->GetMinCount(), row.minCount);
                EXPECT_EQ(tag->GetMaxCount(), row.maxCount);
                // RowDescription derives the expected text from the family, the group and the row.
                // For example, Thumbnail rows come out with no description, as TableEdgeCases
                // checks.
                EXPECT_EQ(tag->GetDescription(), RowDescription(family.id, group, row));
                EXPECT_TRUE(tag->GetTitle().empty());
                EXPECT_EQ(tag->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeEnum)), row.IsEnumerated());
                if (const auto* e = ImiDynamicCast<CTagsRegNodeEnum>(children[i].Get())) {
                    ASSERT_EQ(e->GetValueCount(), row.valueTexts.size());
                    // GetNextValue advances pos the same way GetNextChild does. The values must
                    // therefore come out in the table's order to pair with valueTexts.
                    TagsRegPosition pos = e->GetFirstValuePosition();
                    for (const EnumValue& v : row.valueTexts) {
                        const TagsRegEnumValue& pair = e->GetNextValue(pos);
                        EXPECT_EQ(pair.value, v.value);
                        EXPECT_EQ(pair.text, v.text);
                    }
                }
            }
        }
    }
}

// Packed ids of the tables' examples, by path and by id.
TEST_F(RegistryBuildTest, PackedIdExamples)
{
    // Packing examples: 0x0202829a reads as family 0x02, group 0x02 and tag 0x829a. Likewise
    // 0x0401000d is Xmp family 4, group 1, position 0x0d.
    const struct {
        const char* path;
        ImiTagId id;
        ImiTypeCode type;
        std::uint16_t flags;
    } cases[] = {
        {"/File/Main/FileOSType", 0x01010009, IMI_TYPE_ASCII, IMI_TAG_READONLY},
        {"/Exif/Photo/ExposureTime", 0x0202829a, IMI_TYPE_URATIONAL, 0},
        {"/Iptc/Application/Keywords", 0x03020019, IMI_TYPE_ASCII, IMI_TAG_REPEATABLE},
        {"/Xmp/Dublin Core Schema/Title", 0x0401000d, IMI_TYPE_XMPARRAY, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CImiRef<CTagsRegNode> byPath = m_registry.FindNodeByPath(c.path);
        ASSERT_TRUE(byPath);
        // Lookup by id, by path and back must all agree on the same node and id.
        EXPECT_EQ(m_registry.FindNodeById(c.id).Get(), byPath.Get());
        EXPECT_EQ(m_registry.GetIdByPath(c.path), c.id);
        EXPECT_EQ(m_registry.GetNodeId(byPath), c.id);
        EXPECT_EQ(m_registry.GetNodePath(byPath), c.path);
        EXPECT_EQ(m_registry.GetTagType(c.id), c.type);
        EXPECT_EQ(m_registry.GetTagFlags(c.id), c.flags);
    }
    // Names given as numbers find the same tags.
    EXPECT_EQ(m_registry.GetIdByPath("/2/2/0x829a"), 0x0202829au);
    // SonyMN is group 0x32, so tag 0x9001 packs to 0x02329001. Its node's name is the hex text
    // itself.
    EXPECT_EQ(m_registry.GetIdByPath("/Exif/SonyMN/0x9001"), 0x02329001u);
    EXPECT_EQ(m_registry.FindNodeByPath("/Exif/SonyMN/0x9001")->GetName(), "0x9001");
}

TEST_F(RegistryBuildTest, TableEdgeCases)
{
    // File and IPTC rows as the tables give them.
    const auto fileOs = m_registry.FindTag("/File/Main/FileOSType");
    ASSERT_TRUE(fileOs);
    EXPECT_EQ(fileOs->GetId(), 9);
    EXPECT_EQ(fileOs->GetDescription(), "");
    const auto modelVersion = m_registry.FindTag("/Iptc/Envelope/ModelVersion");
    ASSERT_TRUE(modelVersion);
    EXPECT_EQ(modelVersion->GetFlags(), IMI_TAG_MANDATORY);
    EXPECT_EQ(modelVersion->GetMinCount(), 2);
    // PreviewData's maxCount of 256000 is carried over from its table row unchanged.
    EXPECT_EQ(m_registry.FindTag("/Iptc/Application/PreviewData")->GetMaxCount(), 256000);
    EXPECT_EQ(m_registry.FindTag("/Iptc/Envelope/FileName")->GetId(), 1);

    // Thumbnail repeats Image's rows without descriptions.
    EXPECT_EQ(m_registry.FindTag("/Exif/Thumbnail/Description")->GetDescription(), "");
    EXPECT_NE(m_registry.FindTag("/Exif/Image/Description")->GetDescription(), "");
    // Image2 and OlympusFe9MN exist as groups but have no tags.
    EXPECT_EQ(Children(m_registry.FindNodeByPath("/Exif/Image2")).size(), 0u);
    EXPECT_EQ(Children(m_registry.FindNodeByPath("/Exif/OlympusFe9MN")).size(), 0u);
    // A group path packs to only two bytes: family 2 in the high byte and group 0x21 in the low
    // byte. The path's spelling is the group's registered name.
    EXPECT_EQ(m_registry.GetIdByPath("/Exif/OlimpusRd2MN"), 0x221u);
    // These Panasonic ids are not consecutive. Each one is checked to resolve to its own name.
    const ImiTagId panasonic[] = {0x022e8000, 0x022e8001, 0x022e8004, 0x022e8005, 0x022e8006, 0x022e8010};
    const char* panasonicNames[] = {"MakerNoteVersion", "SceneMode",   "WBRedLevel",
                                    "WBGreenLevel",     "WBBlueLevel", "BabyAge2"};
    for (std::size_t i = 0; i < std::size(panasonic); ++i)
        EXPECT_EQ(m_registry.GetTagName(panasonic[i]), panasonicNames[i]);

    // XMP: ids are the map positions; the Xmp schema's Thumbnails (position 10) has no row.
    EXPECT_EQ(m_registry.FindNodeByPath("/Xmp/Rights Management/Web Statement")->GetId(), 4);
    EXPECT_TRUE(m_registry.FindTag("/Xmp/Adobe Dynamic Media Group/Audio Channel Type"));
    EXPECT_EQ(Children(m_registry.FindNodeByPath("/Xmp/Xmp")).size(), 10u);
    // Position 10 of the Xmp schema is Thumbnails, which has no row, so no node is built for it.
    // That is also why the Xmp group has 10 children rather than 11.
    EXPECT_FALSE(m_registry.FindNodeByIds({4, 2, 10}));
    for (const GroupRow& group : XmpGroups()) {
        // Each XMP group has its own property map. The position FindPosition returns is the id
        // that the tag's node is expected to carry.
        XmpPropertyIndexMap* map = GetXmpPropertyMap(group.id);
        ASSERT_NE(map, nullptr);
        for (const TagRow& row : group.tags) {
            std::uint16_t pos = 0;
            ASSERT_TRUE(map->FindPosition(row.property, pos)) << row.property;
            const auto node = m_registry.FindNodeByIds({IMI_FAMILY_XMP, group.id, pos});
            ASSERT_TRUE(node) << row.property;
            EXPECT_EQ(node->GetName(), row.name);
        }
    }
}

} // namespace
