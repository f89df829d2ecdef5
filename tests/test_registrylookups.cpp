// Questions asked of the application's registry by packed id, with the
// fallbacks to Exiv2's tag tables for ids the registry does not hold.
#include <algorithm>

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "imilib/imivars.h"
#include "imilib/tagsregistry.h"
#include "imilib/tagtables/exiv2valuetexts.h"

using namespace IMILib;

namespace {

class RegistryLookupTest : public ::testing::Test {
protected:
    CTagsRegistry m_registry;
};

TEST_F(RegistryLookupTest, NodesByLevel)
{
    EXPECT_EQ(m_registry.FindNodeById(2)->GetName(), "Exif");
    EXPECT_EQ(m_registry.FindNodeById(0x0203)->GetName(), "Gps");
    EXPECT_EQ(m_registry.FindNodeById(0x0201010f)->GetName(), "Make");
    EXPECT_FALSE(m_registry.FindNodeById(5));
    EXPECT_FALSE(m_registry.FindNodeById(0x0233));
    // Type and flags only for tag-level ids, though the group has a node.
    EXPECT_EQ(m_registry.GetTagType(0x0201), 0);
    EXPECT_EQ(m_registry.GetTagFlags(0x0201), 0);
    EXPECT_EQ(m_registry.GetTagType(0x0201010f), IMI_TYPE_ASCII);
    EXPECT_EQ(m_registry.GetTagFlags(0x02010111), IMI_TAG_SYSTEM);
    EXPECT_EQ(m_registry.GetTagType(0x02011234), 0);
}

TEST_F(RegistryLookupTest, TitlesFallBackToNames)
{
    EXPECT_EQ(m_registry.GetTagTitle(0x0201010f), "Make");
    EXPECT_EQ(m_registry.GetTagTitle(0x0201), "Image");
    m_registry.FindNodeById(0x0201010f)->SetTitle("Camera maker");
    EXPECT_EQ(m_registry.GetTagTitle(0x0201010f), "Camera maker");
    EXPECT_EQ(m_registry.GetTagName(0x0201010f), "Make");
    EXPECT_EQ(m_registry.GetTagDescription(0x0201010f),
              m_registry.FindNodeById(0x0201010f)->GetDescription());
}

struct FallbackCase {
    ImiTagId id;
    bool known;
    const char* name;
    const char* title;
    bool hasDescription;
};

TEST_F(RegistryLookupTest, IdsWithoutNodes)
{
    const FallbackCase cases[] = {
        // An EXIF tag Exiv2 does not list either.
        {0x02011234, false, "Unknown tag [02011234]", "Unknown tag [02011234]", false},
        // EXIF tags Exiv2 lists but the registry does not: Exiv2's label for name and title.
        {0x0202a430, true, "Camera Owner Name", "Camera Owner Name", true},
        {0x02028830, true, "Sensitivity Type", "Sensitivity Type", true},
        // A group Exiv2 knows that the registry lacks (Image3), one nobody knows, maker-note root.
        {0x02330112, true, "Orientation", "Orientation", true},
        {0x02c80112, false, "Unknown tag [02c80112]", "Unknown tag [02c80112]", false},
        {0x020b1234, false, "Unknown tag [020b1234]", "Unknown tag [020b1234]", false},
        // IPTC datasets Exiv2 does not list: its hexadecimal name and its fixed title.
        {0x03020077, false, "0x0077", "Unknown dataset", true},
        {0x03090005, false, "0x0005", "Unknown dataset", true},
        // XMP ids always count as known; File ids without a node never do.
        {0x04020063, true, "Unknown tag [04020063]", "XMP_UNKOWN_TAG", false},
        {0x04630001, true, "Unknown tag [04630001]", "XMP_UNKOWN_TAG", false},
        {0x0101000a, false, "Unknown tag [0101000a]", "Unknown tag [0101000a]", false},
        {0x05010001, false, "Unknown tag [05010001]", "Unknown tag [05010001]", false},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        EXPECT_EQ(m_registry.IsKnownTag(c.id), c.known);
        EXPECT_EQ(m_registry.GetTagName(c.id), c.name);
        EXPECT_EQ(m_registry.GetTagTitle(c.id), c.title);
        EXPECT_EQ(!m_registry.GetTagDescription(c.id).empty(), c.hasDescription);
        EXPECT_EQ(m_registry.GetTagType(c.id), 0);
        EXPECT_EQ(m_registry.GetTagFlags(c.id), 0);
    }
    // The descriptions are Exiv2's own.
    EXPECT_EQ(m_registry.GetTagDescription(0x0202a430),
              Exiv2::ExifKey("Exif.Photo.CameraOwnerName").tagDesc());
    EXPECT_EQ(m_registry.GetTagDescription(0x03020077), "Unknown dataset");
}

TEST_F(RegistryLookupTest, RegisteredIdsAreKnown)
{
    for (ImiTagId id : {0x01010001u, 0x0201010fu, 0x03020019u, 0x0401000du, 0x02u, 0x0201u})
        EXPECT_TRUE(m_registry.IsKnownTag(id)) << std::hex << id;
}

TEST_F(RegistryLookupTest, EmptyValueIsUndefined)
{
    for (ImiTagId id :
         {0x01010001u, 0x0201010fu, 0x02011234u, 0x0202a430u, 0x03020077u, 0x0401000du, 0u, 0xffffffffu})
        EXPECT_EQ(m_registry.GetValueText(id, CImiRef<CImiVar>()), "<undefined>") << std::hex << id;
}

CImiRef<CImiVar> Short(std::uint16_t v)
{
    return new CImiVarShort(1, v);
}

CImiRef<CImiVar> Text(const char* text)
{
    CImiRef<CImiVar> v(new CImiVarAscii());
    v->FromString(text, 0);
    return v;
}

TEST_F(RegistryLookupTest, ValueTexts)
{
    const struct {
        const char* what;
        ImiTagId id;
        CImiRef<CImiVar> value;
        const char* text;
    } cases[] = {
        // Enumerations: the listed text, or "<undefined>" for a value not listed.
        {"light source", 0x02029208, Short(12), "Daylight fluorescent (D 5700 - 7100K)"},
        {"distance ref", 0x02030019, Text("K"), "Kilometers"},
        {"orientation 9", 0x02010112, Short(9), "<undefined>"},
        {"thumbnail orientation", 0x02050112, Short(6), "Rotate 90 CW"},
        // Maker-note enumerations show what Exiv2's printer names, our corrections first.
        {"Canon macro", 0x020d0001, Short(1), "On"},
        {"Canon macro 99", 0x020d0001, Short(99), "<undefined>"},
        {"Minolta lens 128", 0x0213010c, new CImiVarLong(1, 128),
         "TAMRON 18-200, 28-300 | 80-300mm F3.5-6.3"},
        // Plain tags show the value's own text.
        {"make", 0x0201010f, Text("Canon"), "Canon"},
        {"keywords", 0x03020019, Text("sea"), "sea"},
        // EXIF tags without a node: Exiv2's printed form, or the number it prints.
        {"Image3 orientation", 0x02330112, Short(2), "top, right"},
        {"unknown tag", 0x02011234, Short(7), "7"},
        // Groups Exiv2 does not know, IPTC and XMP without a node: the value's own text.
        {"unknown group", 0x02c80112, Short(2), "2"},
        {"unknown dataset", 0x03020077, Text("x"), "x"},
        {"xmp", 0x04020063, Text("y"), "y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_registry.GetValueText(c.id, c.value), c.text) << c.what;
}

// The enumeration editor offers our own values, or what Exiv2's printer names.
TEST_F(RegistryLookupTest, OfferedValues)
{
    const auto* orientation = ImiDynamicCast<CTagsRegNodeEnum>(m_registry.FindNodeById(0x02010112).Get());
    ASSERT_NE(orientation, nullptr);
    const auto own = orientation->GetOfferedValues();
    ASSERT_EQ(own.size(), 8u);
    EXPECT_EQ(own.front().value, 1);
    EXPECT_EQ(own.front().text, "Horizontal (normal)");

    const auto* macro = ImiDynamicCast<CTagsRegNodeEnum>(m_registry.FindNodeById(0x020d0001).Get());
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->GetValueCount(), 0u);
    const auto offered = macro->GetOfferedValues();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].value, 1);
    EXPECT_EQ(offered[0].text, "On");
    EXPECT_EQ(offered[1].value, 2);
    EXPECT_EQ(offered[1].text, "Off");
}

// Lists stay short enough to choose from: a bit field (whose printer names
// every combination of its bits) and any longer list offer nothing, and the
// value still shows as the texts of its bits.
TEST_F(RegistryLookupTest, OfferedListsStayShort)
{
    std::size_t longest = 0;
    for (CTagsRegNodeIterator it(m_registry.GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNodeEnum)); it.IsValid();
         it.MoveNext()) {
        const auto* e = static_cast<const CTagsRegNodeEnum*>(it.GetCurrent().Get());
        const std::size_t count = e->GetOfferedValues().size();
        EXPECT_LE(count, TagTables::kMaxOfferedValues) << m_registry.GetNodePath(e);
        longest = std::max(longest, count);
    }
    // The lens list, a real choice of a few hundred names, is still offered.
    EXPECT_GT(longest, 100u);

    const ImiTagId flashDetails = m_registry.GetIdByPath("/Exif/CanonCS/FlashDetails");
    const auto* bits = ImiDynamicCast<CTagsRegNodeEnum>(m_registry.FindNodeById(flashDetails).Get());
    ASSERT_NE(bits, nullptr);
    EXPECT_TRUE(bits->GetOfferedValues().empty());
    EXPECT_EQ(m_registry.GetValueText(flashDetails, Short(0x4008)), "External flash, E-TTL");
}

} // namespace

namespace {

bool SourceText(const void* context, int value, std::string& text)
{
    if (value < 10 || value > 12)
        return false;
    text = std::string(static_cast<const char*>(context)) + std::to_string(value);
    return true;
}

void SourceList(const void* context, std::vector<TagsRegEnumValue>& values)
{
    for (int v = 10; v <= 12; ++v)
        values.push_back({v, std::string(static_cast<const char*>(context)) + std::to_string(v)});
}

const TagValueTextSource kSource{SourceText, SourceList};

// The engine's hook: own pairs first, then the source; the editor's list holds each value once.
TEST(RegistryEnumSource, OwnPairsFirstThenTheSource)
{
    CTagsRegistryServer server;
    server.PushNode(server.AddContainer(2, "Exif"));
    server.PushNode(server.AddContainer(1, "Image"));
    const CImiRef<CTagsRegNodeEnum> e = server.AddEnum(1, "Mode", IMI_TYPE_USHORT, 0, 1, 1);
    e->AddValue(1, "one");
    e->AddValue(11, "own eleven");
    e->AddValue(1, "uno");
    static const char kPrefix[] = "src";
    e->SetValueTextSource(&kSource, kPrefix);

    std::string text = "untouched";
    EXPECT_TRUE(e->FindValueText(11, text));
    EXPECT_EQ(text, "own eleven");
    EXPECT_TRUE(e->FindValueText(12, text));
    EXPECT_EQ(text, "src12");
    text = "untouched";
    EXPECT_FALSE(e->FindValueText(13, text));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(e->GetDisplayText(new CImiVarShort(1, 10), text));
    EXPECT_EQ(text, "src10");

    const std::vector<TagsRegEnumValue> offered = e->GetOfferedValues();
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[0].value, 11);
    EXPECT_EQ(offered[1].value, 1);
    EXPECT_EQ(offered[1].text, "uno");
    EXPECT_EQ(offered[2].text, "src10");
    EXPECT_EQ(offered[3].text, "src12");
    // The pair list itself keeps both texts of value 1.
    EXPECT_EQ(e->GetValueCount(), 3u);
}

} // namespace
