/*
 * Tests for the tag registry. A fixture builds a small tree of containers, tags, an enumeration
 * and converters through the server's node stack. Each test checks one area against that tree:
 * lookup by name, id, path or id list; node ids and paths; formatting, display and creation of
 * values; aliases; the builder stack; registry lifetime; and the walker. CTestIntVar is a minimal
 * integer value that shows which value the registry creates, parses and displays, and the free
 * converter functions give outputs a test can recognize. Each fixture test gets a fresh server
 * from SetUp, and TearDown destroys it and clears the value recorded by ParseDoubled.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "imilib/imivarfactory_tag.h"
#include "imilib/tagsregistryserver.h"
#include "imilib/tagsregnode.h"

using namespace IMILib;

namespace {

// A small integer value: enough to see which value the registry makes, parses and shows.
class CTestIntVar : public CImiVar {
    IMI_DECLARE_RUNTIME_CLASS(CTestIntVar, CImiVar)
public:
    // A negative or zero count gives an empty value with no elements; otherwise every element
    // starts at 0. For example, a count of -3 gives zero elements and a count of 2 gives {0, 0}.
    // The type code is only wrapped, so GetType().GetCode() returns it unchanged.
    CTestIntVar(ImiTypeCode code, int count) : CImiVar(CImiType(code)), m_elements(count > 0 ? count : 0, 0)
    {}

    bool IsValid() const override { return true; }
    // The implicit copy constructor copies the element vector, so a clone never shares elements
    // with its source.
    CImiRef<CImiVar> Clone() const override { return new CTestIntVar(*this); }
    void CopyTo(CImiRef<CImiVar>& target) const override { target = Clone(); }
    int GetCount() const override { return static_cast<int>(m_elements.size()); }
    int GetSize() const override { return GetCount() * 4; }
    // Only the very same object compares equal; two values with equal elements still compare as
    // different.
    int Compare(const CImiVar* other) const override { return other == this ? 0 : 1; }
    bool GetElement(int* value, int index) const override
    {
        // An out-of-range index, including any index on an empty value, returns false and leaves
        // *value as it was. The enumeration display test relies on this failure for a value with
        // no elements.
        if (index < 0 || index >= GetCount())
            return false;
        *value = m_elements[index];
        return true;
    }
    bool SetElement(int value, int index) override
    {
        if (index < 0 || index >= GetCount())
            return false;
        m_elements[index] = value;
        return true;
    }
    // Raw byte access is not supported: both directions always fail.
    bool SetRaw(const std::uint8_t*, int, int, ImiByteOrder) override { return false; }
    bool GetRaw(std::uint8_t*, int, ImiByteOrder) const override { return false; }
    // Joins the elements with single spaces and ignores the second argument. For example, {7, 0}
    // gives "7 0" and an empty value gives "". It always succeeds.
    bool ToString(std::string& text, int) const override
    {
        std::string out;
        for (int v : m_elements)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
            out += (out.empty() ? "" : " ") + std::to_string(v);
#pragma GCC diagnostic pop
        text = out;
        return true;
    }
    // The whole text must be one decimal int: "42" is accepted, while "42x" and "" are refused.
    // Only element 0 is set, and a value with no elements grows to one element.
    bool FromString(const std::string& text, int) override
    {
        int v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size())
            return false;
        if (m_elements.empty())
            m_elements.push_back(v);
        else
            m_elements[0] = v;
        return true;
    }
    // The "display:" prefix lets a test tell the display path from plain formatting, so {7, 0}
    // shows as "display:7 0". The result of ToString is ignored because it always succeeds.
    bool ToDisplayString(std::string& text) const override
    {
        ToString(text, 0);
        text = "display:" + text;
        return true;
    }

private:
    std::vector<int> m_elements;
};

} // namespace

namespace {

// Make, 0x10F; octal and decimal neighbours 8 and 10 of "/Exif/Image/010".
constexpr int kMake = 0x10F;

// Shows only element 0 in brackets, so 7 becomes "[7]". It fails on a value with no elements and
// leaves the text untouched. The fixture installs it as both formatter and display converter of
// FocalLength.
bool FormatBrackets(CImiRef<CImiVar> value, std::string& text)
{
    int v = 0;
    if (!value->GetElement(&v, 0))
        return false;
    text = "[" + std::to_string(v) + "]";
    return true;
}

// Reports only the element count and never looks at the elements. It is installed as the display
// converter of Orientation, where it shows whether the enumeration falls back to the plain display
// path.
bool FormatCount(CImiRef<CImiVar> value, std::string& text)
{
    text = "count=" + std::to_string(value->GetCount());
    return true;
}

// Writes into the text and still reports failure. FormatAndDisplay checks that the caller's text
// stays "untouched" anyway, so the registry must not pass a failed converter's output on.
bool FormatFails(CImiRef<CImiVar>, std::string& text)
{
    text = "garbage";
    return false;
}

// Holds the last value ParseDoubled was given, so a test can compare it by identity with what
// CreateValue leaves in the holder. TearDown releases it.
CImiRef<CImiVar> g_parsedValue;
// Unlike CTestIntVar::FromString, this accepts trailing characters after the leading decimal
// number. It stores twice the number into element 0, so "50" gives 100. Text such as "x" fails
// before the value is touched. SetElement also fails if the value has no element 0.
bool ParseDoubled(CImiRef<CImiVar>& value, const std::string& text)
{
    g_parsedValue = value;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc())
        return false;
    return value->SetElement(2 * v, 0);
}

// Holds one registry server whose tree every test below measures against. Ids in the assertions
// pack the family into the top byte, the group into the next byte and the tag into the low 16
// bits. For example, family 2, group 1 and tag 0x10F give 0x0201010F.
class TagsRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the finished tree needs to be seen by the tests. The build itself depends on call
        // order: PushNode makes a new container current, AddTag adds to the current node, and each
        // PopNode returns to the parent. A missing PopNode would put every later family inside the
        // wrong container.
        m_server = std::make_unique<CTagsRegistryServer>();
        CTagsRegistryServer& s = *m_server;
        // After the build the stack holds the root alone, as BuilderStack expects. Relative paths
        // in the tests therefore start at the root.
        s.SetCurrentNode(s.FindNodeByPath("/"));
        s.PushNode(s.AddContainer(1, "File", "File"));
        s.PushNode(s.AddContainer(1, "Main", "File main info"));
        // The arguments after the type are flags, minimum count and maximum count, followed by an
        // optional description. ObjectName below reads back as (0, 64) through GetMinCount and
        // GetMaxCount.
        s.AddTag(1, "FilePath", IMI_TYPE_ASCII, IMI_TAG_READONLY, 0, 0);
        s.AddTag(5, "FileSize", IMI_TYPE_ULONG, IMI_TAG_READONLY, 1, 1);
        s.PopNode();
        s.PopNode();

        s.PushNode(s.AddContainer(2, "Exif"));
        s.PushNode(s.AddContainer(1, "Image", "IFD0"));
        s.AddTag(kMake, "Make", IMI_TYPE_ASCII, 0, 0, 0, "Manufacturer");
        // Ids 8 and 10 let the path tests tell an octal token ("010" is 8) from decimal and
        // hexadecimal ones ("10" and "0xA" are 10).
        s.AddTag(8, "Eight", IMI_TYPE_USHORT, 0, 1, 1);
        s.AddTag(10, "Ten", IMI_TYPE_USHORT, 0, 1, 1);
        // An enumeration is a tag with a list of value texts. Orientation is the only one, as
        // WalkerOrder checks.
        auto orientation = s.AddEnum(0x112, "Orientation", IMI_TYPE_USHORT, 0, 1, 1);
        orientation->AddValue(1, "top, left");
        orientation->AddValue(3, "bottom, right");
        s.PopNode();
        s.PushNode(s.AddContainer(2, "Photo"));
        // The converter order is formatter, parser, display converter. FocalLength formats and
        // displays through FormatBrackets, and ISOSpeedRatings only parses.
        s.AddTag(0x920A, "FocalLength", IMI_TYPE_URATIONAL, 0, 1, 1)
            ->SetConverters(FormatBrackets, nullptr, FormatBrackets);
        // A minimum count of 2 gives the parser a two-element value in CreateValue.
        s.AddTag(0x8827, "ISOSpeedRatings", IMI_TYPE_USHORT, 0, 2, 2)
            ->SetConverters(nullptr, ParseDoubled, nullptr);
        s.AddTag(0x9999, "Odd", static_cast<ImiTypeCode>(6), 0, 0, 0); // a code of no kind
        s.PopNode();
        s.PushNode(s.AddContainer(3, "Gps"));
        // Tag id 0 checks that a zero tag number still gives a node and the id 0x02030000.
        s.AddTag(0, "GPSVersionID", IMI_TYPE_BYTE, 0, 4, 4);
        s.PopNode();
        s.PopNode();

        s.PushNode(s.AddContainer(3, "Iptc"));
        s.PushNode(s.AddContainer(2, "Application"));
        s.AddTag(5, "ObjectName", IMI_TYPE_ASCII, IMI_TAG_REPEATABLE | IMI_TAG_MANDATORY, 0, 64);
        s.PopNode();
        s.PopNode();

        s.PushNode(s.AddContainer(4, "Xmp"));
        // The name Iptc exists both as family 3 and as group 14 of Xmp, so a lookup must go by
        // path and not by name alone.
        s.PushNode(s.AddContainer(14, "Iptc"));
        // Both names contain '/', and one is a prefix of the other. The path tests use them to
        // check that a separator inside a tag name is matched against the name.
        s.AddTag(4, "Contact Info-State/Province", IMI_TYPE_XMPTEXT, 0, 0, 0);
        s.AddTag(5, "Contact Info-State", IMI_TYPE_XMPTEXT, 0, 0, 0);
        s.PopNode();
        // A container with no children, for empty iteration and empty walks.
        s.PushNode(s.AddContainer(15, "Empty"));
        s.PopNode();
        s.PopNode();
    }

    void TearDown() override
    {
        // The registry is destroyed before the recorded value is dropped, so a test never leaks a
        // server into the next one.
        m_server.reset();
        g_parsedValue.Reset();
    }

    CTagsRegistryServer& S() { return *m_server; }
    CImiRef<CTagsRegNode> N(const char* path) { return S().FindNodeByPath(path); }

    // Kept behind a pointer so that CreateVarForTag can destroy the registry in the middle of a
    // test.
    std::unique_ptr<CTagsRegistryServer> m_server;
};

// ---- Nodes --------------------------------------------------------------------------

TEST_F(TagsRegistryTest, ClassDescriptorsAndFields)
{
    EXPECT_STREQ(IMI_RUNTIME_CLASS(CTagsRegNode)->name, "IMILib::CTagsRegNode");
    EXPECT_STREQ(IMI_RUNTIME_CLASS(CTagsRegNodeAlias)->name, "IMILib::CTagsRegNodeAlias");
    EXPECT_STREQ(IMI_RUNTIME_CLASS(CTagsRegNodeContainer)->name, "IMILib::CTagsRegNodeContainer");
    EXPECT_STREQ(IMI_RUNTIME_CLASS(CTagsRegNodeTag)->name, "IMILib::CTagsRegNodeTag");
    EXPECT_STREQ(IMI_RUNTIME_CLASS(CTagsRegNodeEnum)->name, "IMILib::CTagsRegNodeEnum");
    // An enumeration derives from a plain tag, so IsClass on the tag class also matches it.
    EXPECT_EQ(IMI_RUNTIME_CLASS(CTagsRegNodeEnum)->base, IMI_RUNTIME_CLASS(CTagsRegNodeTag));
    EXPECT_EQ(IMI_RUNTIME_CLASS(CTagsRegNode)->base, IMI_RUNTIME_CLASS(CImiRefCounted));

    auto root = S().GetRoot();
    // The root is the only node with id -1 and no parent.
    EXPECT_EQ(root->GetId(), -1);
    EXPECT_EQ(root->GetName(), "dbroot");
    EXPECT_TRUE(root->GetParent().IsEmpty());

    auto make = S().FindTag("/Exif/Image/Make");
    ASSERT_TRUE(make);
    EXPECT_EQ(make->GetDescription(), "Manufacturer");
    // A tag has an empty title until one is set, even though it has a description.
    EXPECT_EQ(make->GetTitle(), "");
    EXPECT_EQ(make->GetParent().Get(), N("/Exif/Image").Get());
    make->SetTitle("Camera make");
    make->SetDescription("");
    EXPECT_EQ(make->GetTitle(), "Camera make");
    EXPECT_EQ(make->GetDescription(), "");
    EXPECT_EQ(N("/Exif")->GetDescription(), ""); // none given

    auto name = S().FindTag("/Iptc/Application/ObjectName");
    EXPECT_EQ(name->GetType(), IMI_TYPE_ASCII);
    EXPECT_EQ(name->GetFlags(), IMI_TAG_REPEATABLE | IMI_TAG_MANDATORY);
    EXPECT_EQ(name->GetMinCount(), 0);
    EXPECT_EQ(name->GetMaxCount(), 64);
    EXPECT_TRUE(S().FindTag("/Exif/Image/Orientation")->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeEnum)));
    EXPECT_FALSE(S().FindTag("/Exif/Image")); // a container is no tag
}

// Each set flag adds "|Name" in the fixed order Mandatory, Repeatable, ReadOnly, System, whatever
// order the caller combined them in. The value 15 yields all four names, and an unknown bit such
// as 0x10 is dropped.
TEST_F(TagsRegistryTest, FlagTexts)
{
    EXPECT_EQ(TagFlagsToText(0), "");
    EXPECT_EQ(TagFlagsToText(IMI_TAG_MANDATORY | IMI_TAG_REPEATABLE), "|Mandatory|Repeatable");
    EXPECT_EQ(TagFlagsToText(15), "|Mandatory|Repeatable|ReadOnly|System");
    EXPECT_EQ(TagFlagsToText(IMI_TAG_SYSTEM | 0x10), "|System");
}

// With duplicate names or ids among siblings, both name and id lookup return the child added last.
// The child list still keeps every child in insertion order.
TEST_F(TagsRegistryTest, LaterChildWinsAndListKeepsBoth)
{
    S().SetCurrentNode(N("/Exif/Image"));
    auto first = S().AddTag(0x500, "Twin", IMI_TYPE_USHORT, 0, 0, 0);
    auto second = S().AddTag(0x501, "Twin", IMI_TYPE_ULONG, 0, 0, 0);
    auto sameId = S().AddTag(0x500, "Other", IMI_TYPE_BYTE, 0, 0, 0);
    S().SetCurrentNode(S().GetRoot());

    auto* image = static_cast<CTagsRegNodeContainer*>(N("/Exif/Image").Get());
    EXPECT_EQ(image->FindChildByName("Twin").Get(), second.Get());
    EXPECT_EQ(image->FindChildById(0x500).Get(), sameId.Get());
    EXPECT_EQ(image->FindChildById(0x501).Get(), second.Get());
    EXPECT_EQ(N("/Exif/Image/Twin").Get(), second.Get());
    EXPECT_EQ(S().GetIdByPath("/Exif/Image/Twin"), 0x02010501u);
    EXPECT_EQ(S().FindNodeByIds({2, 1, 0x500}).Get(), sameId.Get());

    std::vector<CTagsRegNode*> order;
    // GetNextChild returns the child at pos and then advances pos. After the last child, pos
    // becomes TAGSREG_NO_POSITION.
    for (auto pos = image->GetFirstChildPosition(); pos != TAGSREG_NO_POSITION;)
        order.push_back(image->GetNextChild(pos).Get());
    // The four children from SetUp come first, so the three added here are at positions 4 to 6.
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[4], first.Get());
    EXPECT_EQ(order[5], second.Get());
    EXPECT_EQ(order[6], sameId.Get());
}

// "." names the node itself and ".." its parent, and the root has no parent. Names are
// case-sensitive, and the empty name finds nothing.
TEST_F(TagsRegistryTest, ChildLookupEdges)
{
    auto root = S().GetRoot();
    EXPECT_EQ(root->FindChildByName(".").Get(), root.Get());
    EXPECT_TRUE(root->FindChildByName("..").IsEmpty());
    auto* image = static_cast<CTagsRegNodeContainer*>(N("/Exif/Image").Get());
    EXPECT_EQ(image->FindChildByName("..").Get(), N("/Exif").Get());
    EXPECT_TRUE(image->FindChildByName("make").IsEmpty());
    EXPECT_TRUE(image->FindChildByName("").IsEmpty());
    EXPECT_TRUE(image->FindChildById(0x9999).IsEmpty());

    // Positions are zero-based indexes. With four children, GetChildAt(4) and
    // GetChildAt(TAGSREG_NO_POSITION) give empty references.
    EXPECT_EQ(image->GetChildCount(), 4u);
    EXPECT_EQ(image->GetChildAt(0)->GetName(), "Make");
    EXPECT_TRUE(image->GetChildAt(4).IsEmpty());
    EXPECT_TRUE(image->GetChildAt(TAGSREG_NO_POSITION).IsEmpty());
    TagsRegPosition pos = 3;
    // Position 3 is the last child, so reading it ends the walk. Calling again with the ended
    // position returns nothing and keeps it ended.
    EXPECT_EQ(image->GetNextChild(pos)->GetName(), "Orientation");
    EXPECT_EQ(pos, TAGSREG_NO_POSITION);
    EXPECT_TRUE(image->GetNextChild(pos).IsEmpty());
    EXPECT_EQ(pos, TAGSREG_NO_POSITION);

    auto* empty = static_cast<CTagsRegNodeContainer*>(N("/Xmp/Empty").Get());
    EXPECT_EQ(empty->GetFirstChildPosition(), TAGSREG_NO_POSITION);
}

TEST_F(TagsRegistryTest, EnumValues)
{
    auto node = S().FindTag("/Exif/Image/Orientation");
    auto* e = static_cast<CTagsRegNodeEnum*>(node.Get());
    // Adding a value that is already listed keeps both entries. A lookup then finds the later
    // text.
    e->AddValue(3, "rotated");

    std::string text = "keep";
    EXPECT_TRUE(e->FindValueText(3, text));
    EXPECT_EQ(text, "rotated");
    text = "keep";
    // A value that is not listed returns false and leaves the caller's text as it was.
    EXPECT_FALSE(e->FindValueText(2, text));
    EXPECT_EQ(text, "keep");

    std::vector<std::pair<int, std::string>> pairs;
    for (auto pos = e->GetFirstValuePosition(); pos != TAGSREG_NO_POSITION;) {
        const auto& p = e->GetNextValue(pos);
        pairs.emplace_back(p.value, p.text);
    }
    const std::vector<std::pair<int, std::string>> expected{
        {1, "top, left"}, {3, "bottom, right"}, {3, "rotated"}};
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(e->GetValueAt(1), 3);
    EXPECT_EQ(e->GetValueTextAt(1), "bottom, right");
    // An out-of-range position gives 0 from GetValueAt and "" from GetValueTextAt.
    EXPECT_EQ(e->GetValueAt(9), 0);
    EXPECT_EQ(e->GetValueTextAt(TAGSREG_NO_POSITION), "");
    TagsRegPosition bad = 17;
    // An invalid position returns an entry with empty text and sets the position to the end.
    EXPECT_EQ(e->GetNextValue(bad).text, "");
    EXPECT_EQ(bad, TAGSREG_NO_POSITION);
}

TEST_F(TagsRegistryTest, EnumDisplayText)
{
    auto node = S().FindTag("/Exif/Image/Orientation");
    static_cast<CTagsRegNodeEnum*>(node.Get())->AddValue(3, "rotated");
    node->SetConverters(nullptr, nullptr, FormatCount); // consulted only for a value without elements

    struct Case {
        int elements;
        int value;
        bool ok;
        const char* text;
    };
    // Each case sets element 0 only when elements is non-zero. With no elements the lookup of
    // element 0 fails, and the display converter is used instead.
    const Case cases[] = {
        {1, 1, true, "top, left"},
        {1, 3, true, "rotated"},    // the later text of a value added twice
        {1, 2, false, "untouched"}, // not listed: no fall-back to the number
        {0, 0, true, "count=0"},    // no element 0: the plain tag's display text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A fresh value per case, so no case sees another case's element.
        CImiRef<CImiVar> v(new CTestIntVar(IMI_TYPE_USHORT, c.elements));
        if (c.elements)
            v->SetElement(c.value, 0);
        std::string text = "untouched";
        EXPECT_EQ(node->GetDisplayText(v, text), c.ok);
        EXPECT_EQ(text, c.text);
    }
    // Exports carry the number, not the text.
    CImiRef<CImiVar> v(new CTestIntVar(IMI_TYPE_USHORT, 1));
    v->SetElement(3, 0);
    std::string text;
    // Formatting an enumeration gives the plain number even where a text for that value is listed.
    EXPECT_TRUE(node->FormatValue(v, text));
    EXPECT_EQ(text, "3");
}

TEST_F(TagsRegistryTest, FormatAndDisplay)
{
    // Two elements {7, 0}, so FormatBrackets ("[7]") is easy to tell from the value's own string
    // ("7 0").
    CImiRef<CImiVar> v(new CTestIntVar(IMI_TYPE_USHORT, 2));
    v->SetElement(7, 0);
    auto plain = S().FindTag("/Exif/Image/Eight");
    auto withConverters = S().FindTag("/Exif/Photo/FocalLength");
    struct Case {
        CTagsRegNodeTag* node;
        bool display;
        const char* text;
    };
    // Without converters the tag uses the value's ToString and ToDisplayString. With converters,
    // FormatBrackets serves both formatting and display.
    const Case cases[] = {
        {plain, false, "7 0"},
        {plain, true, "display:7 0"},
        {withConverters, false, "[7]"},
        {withConverters, true, "[7]"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_TRUE(c.display ? c.node->GetDisplayText(v, text) : c.node->FormatValue(v, text));
        EXPECT_EQ(text, c.text);
    }

    // An empty value, or a formatter that fails, leaves the output alone.
    auto e = S().FindTag("/Exif/Image/Orientation");
    // A null value fails for the plain tag, the tag with converters and the enumeration alike, and
    // the text is never written.
    for (CTagsRegNodeTag* node : {plain.Get(), withConverters.Get(), e.Get()}) {
        std::string text = "untouched";
        EXPECT_FALSE(node->FormatValue(nullptr, text));
        EXPECT_FALSE(node->GetDisplayText(nullptr, text));
        EXPECT_EQ(text, "untouched");
    }
    // Once converters that fail are installed, both calls fail, and the text written by
    // FormatFails does not reach the caller.
    plain->SetConverters(FormatFails, nullptr, FormatFails);
    std::string text = "untouched";
    EXPECT_FALSE(plain->FormatValue(v, text));
    EXPECT_FALSE(plain->GetDisplayText(v, text));
    EXPECT_EQ(text, "untouched");
}

TEST_F(TagsRegistryTest, CreateValue)
{
    // Without a parser the fresh value reads the text itself.
    auto eight = S().FindTag("/Exif/Image/Eight");
    CImiRef<CImiVar> holder;
    // Without a parser, the value created for the tag's type reads the text itself.
    ASSERT_TRUE(eight->CreateValue(holder, "42"));
    EXPECT_EQ(holder->GetType().GetCode(), IMI_TYPE_USHORT);
    std::string text;
    ASSERT_TRUE(holder->ToString(text, 0));
    EXPECT_EQ(text, "42");

    // A parser gets the fresh value made for the tag (type and minimum count).
    auto iso = S().FindTag("/Exif/Photo/ISOSpeedRatings");
    // A five-element ULONG value in the holder, so the test can see by pointer, type and count
    // whether CreateValue replaced it.
    CImiRef<CImiVar> old(new CTestIntVar(IMI_TYPE_ULONG, 5));
    holder = old;
    // The holder gets a new USHORT value with ISO's minimum count of 2. ParseDoubled then turns
    // "50" into 100 in element 0.
    ASSERT_TRUE(iso->CreateValue(holder, "50"));
    EXPECT_EQ(holder.Get(), g_parsedValue.Get());
    EXPECT_NE(holder.Get(), old.Get());
    EXPECT_EQ(holder->GetType().GetCode(), IMI_TYPE_USHORT);
    EXPECT_EQ(holder->GetCount(), 2);
    int v = 0;
    EXPECT_TRUE(holder->GetElement(&v, 0));
    EXPECT_EQ(v, 100);

    // The parser's failure is the result; the holder keeps the fresh value.
    holder = old;
    // When the parser fails, the call fails, but the holder still keeps the new value.
    EXPECT_FALSE(iso->CreateValue(holder, "x"));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder.Get(), g_parsedValue.Get());
    EXPECT_EQ(holder->GetCount(), 2);

    // No value kind for the tag's type: nothing to parse into.
    holder = old;
    // No value kind exists for the Odd tag's type code. The call fails and the holder is left
    // empty, not holding the old value.
    EXPECT_FALSE(S().FindTag("/Exif/Photo/Odd")->CreateValue(holder, "1"));
    EXPECT_TRUE(holder.IsEmpty());
}

TEST_F(TagsRegistryTest, CreateVarForTag)
{
    // Goes through the registry instance that is current, not an explicit server. GPSVersionID has
    // a minimum count of 4, so the value starts with four elements.
    auto gps = CreateVarForTag(MakeTagId(2, 3, 0));
    ASSERT_TRUE(gps);
    EXPECT_EQ(gps->GetType().GetCode(), IMI_TYPE_BYTE);
    EXPECT_EQ(gps->GetCount(), 4);
    auto e = CreateVarForTag(MakeTagId(2, 1, 0x112));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetType().GetCode(), IMI_TYPE_USHORT);

    // A group-level id such as 0x0201 names a container and gives no value.
    EXPECT_FALSE(CreateVarForTag(0x0201));                  // group level
    EXPECT_FALSE(CreateVarForTag(MakeTagId(2, 1, 0x1234))); // no node
    EXPECT_FALSE(CreateVarForTag(MakeTagId(2, 3, 0x9999))); // no node
    S().SetCurrentNode(N("/Exif/Image"));
    // A container at tag level under Image, so a full three-level id can name something that is
    // not a tag.
    S().AddContainer(0x77, "Nested");
    S().SetCurrentNode(S().GetRoot());
    EXPECT_FALSE(CreateVarForTag(MakeTagId(2, 1, 0x77))); // a container
    m_server.reset();
    // With the registry destroyed there is no instance to ask, and the call gives an empty
    // reference.
    EXPECT_FALSE(CreateVarForTag(MakeTagId(2, 3, 0))); // no registry
}

// ---- Paths and ids ------------------------------------------------------------------

TEST_F(TagsRegistryTest, PathsResolve)
{
    struct Case {
        std::string path;
        const char* node; // canonical path of the expected node, null for none
        ImiTagId id;
    };
    // Numeric tokens are read as C literals: a 0x or 0X prefix is hexadecimal, a leading 0 is
    // octal, anything else is decimal. Reading stops at the first character that does not fit, so
    // "271abc" is 271 and "08" is 0. Values beyond 32 bits are refused rather than cut down, while
    // any number of leading zeros is fine. Tokens after a tag are ignored, and a failed lookup
    // gives id 0.
    const Case cases[] = {
        {"/", "/", 0xFFFFFFFFu},
        {"/Exif", "/Exif", 2},
        {"/Exif/Image", "/Exif/Image", 0x0201},
        {"/Exif/Image/Make", "/Exif/Image/Make", 0x0201010F},
        {"/2/1/271", "/Exif/Image/Make", 0x0201010F},
        {"/2/1/0x10f", "/Exif/Image/Make", 0x0201010F},
        {"/2/1/0X10F", "/Exif/Image/Make", 0x0201010F},
        {"/2/1/0x0000010f", "/Exif/Image/Make", 0x0201010F},
        {"/2/1/271abc", "/Exif/Image/Make", 0x0201010F},
        {"/0x2/01/0417", "/Exif/Image/Make", 0x0201010F},
        {"/Exif/Image/010", "/Exif/Image/Eight", 0x02010008},
        {"/Exif/Image/10", "/Exif/Image/Ten", 0x0201000A},
        {"/Exif/Image/0xA", "/Exif/Image/Ten", 0x0201000A},
        {"/Exif/Image/08", nullptr, 0}, // octal stops at 8: id 0
        {"/Exif/3/0", "/Exif/Gps/GPSVersionID", 0x02030000},
        {"/Exif/Gps/0x", "/Exif/Gps/GPSVersionID", 0x02030000},
        {"Exif/Image", "/Exif/Image", 0x0201},
        {"/Exif//Image/", "/Exif/Image", 0x0201},
        {"//Exif///Image//Make//", "/Exif/Image/Make", 0x0201010F},
        {"/Exif/./Image/.", "/Exif/Image", 0x0201},
        {"/Exif/Image/..", "/Exif", 2},
        {"/Exif/Image/../Photo/FocalLength", "/Exif/Photo/FocalLength", 0x0202920A},
        {"/Exif/Image/../..", "/", 0xFFFFFFFFu},
        {"/Exif/Image/Make/..", "/Exif/Image/Make", 0x0201010F}, // tokens after a tag do nothing
        {"/Exif/Image/Make/x/y", "/Exif/Image/Make", 0x0201010F},
        {"/Xmp/Iptc/Contact Info-State/Province", "/Xmp/Iptc/Contact Info-State/Province", 0x040E0004},
        {"/Xmp/Iptc/Contact Info-State", "/Xmp/Iptc/Contact Info-State", 0x040E0005},
        {"/Xmp/Iptc/Contact Info-State/Province/", "/Xmp/Iptc/Contact Info-State/Province", 0x040E0004},
        {"/Xmp/Iptc/Contact Info-State//Province", "/Xmp/Iptc/Contact Info-State", 0x040E0005},
        {"/Xmp/Iptc/Contact Info-State/Province/x", "/Xmp/Iptc/Contact Info-State/Province", 0x040E0004},
        {"/Xmp/Iptc/4", "/Xmp/Iptc/Contact Info-State/Province", 0x040E0004},
        {"/Xmp/Iptc/./Contact Info-State/Province", "/Xmp/Iptc/Contact Info-State/Province", 0x040E0004},
        {"/Xmp/Iptc/Contact Info", nullptr, 0},
        {"/..", nullptr, 0},
        {"/exif", nullptr, 0},
        {"/Exif/Image/make", nullptr, 0},
        {"", nullptr, 0},
        {"/Exif/Nope/Make", nullptr, 0},
        {"/9", nullptr, 0},
        {"/2/1/2147483647", nullptr, 0},
        {"/2/1/2147483648", nullptr, 0}, // beyond a 32-bit id
        {"/2/1/99999999999999999999271", nullptr, 0},
        {"/2/1/0x10000010f", nullptr, 0},
        {"/2/1/0" + std::string(40, '0') + "417", "/Exif/Image/Make", 0x0201010F},
    };
    // Each path goes through both lookups. GetNodePath gives the canonical path of the node found,
    // and GetIdByPath gives 0xFFFFFFFF for the root and 0 where no node is found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CImiRef<CTagsRegNode> node = S().FindNodeByPath(c.path);
        if (c.node) {
            ASSERT_TRUE(node);
            EXPECT_EQ(S().GetNodePath(node), c.node);
        } else {
            EXPECT_FALSE(node);
        }
        EXPECT_EQ(S().GetIdByPath(c.path), c.id);
    }
}

TEST_F(TagsRegistryTest, LongPathsAndTokens)
{
    // Consecutive separators pad a path without changing what it names.
    const std::string tail = "/Image/Make";
    // Padding is 259 - 5 - 11 = 243 slashes, so "/Exif", the slashes and "/Image/Make" add up to
    // exactly 259 characters. This path resolves, while one more leading slash (260) gives id 0,
    // so the length limit lies between them.
    const std::string at259 = "/Exif" + std::string(259 - 5 - tail.size(), '/') + tail;
    ASSERT_EQ(at259.size(), 259u);
    EXPECT_EQ(S().GetIdByPath(at259), 0x0201010Fu);
    const std::string at260 = "/" + at259;
    EXPECT_EQ(S().GetIdByPath(at260), 0u);
    EXPECT_FALSE(S().FindNodeByPath(std::string(5000, 'a')));

    S().SetCurrentNode(N("/Exif/Image"));
    // A name of 255 characters can still be matched, and one of 256 cannot, because a token is
    // limited to 255 characters.
    S().AddTag(0x600, std::string(255, 'n'), IMI_TYPE_BYTE, 0, 0, 0);
    S().AddTag(0x601, std::string(256, 'n'), IMI_TYPE_BYTE, 0, 0, 0);
    // Relative paths, so that the path stays below its own limit.
    EXPECT_EQ(S().GetIdByPath(std::string(255, 'n')), 0x02010600u);
    EXPECT_EQ(S().GetIdByPath(std::string(256, 'n')), 0u);
    // Even with a token at its limit, the tokens after the tag are still ignored.
    EXPECT_EQ(S().GetIdByPath("./" + std::string(255, 'n') + "/x"), 0x02010600u);
    S().SetCurrentNode(S().GetRoot());
    // A zero byte is a character of the token, not the path's end.
    EXPECT_EQ(S().GetIdByPath(std::string("/Exif/Image/Make\0", 17)), 0u);
    EXPECT_EQ(S().GetIdByPath(std::string("/Exif\0/Image", 12)), 0u);
}

TEST_F(TagsRegistryTest, RelativePathsFollowCurrentNode)
{
    // PushNode makes /Exif current, so relative paths start there while absolute paths still start
    // at the root.
    S().PushNode(N("/Exif"));
    EXPECT_EQ(S().GetIdByPath("Image/Make"), 0x0201010Fu);
    EXPECT_EQ(S().GetIdByPath("../Iptc/Application"), 0x0302u);
    EXPECT_EQ(S().GetIdByPath("."), 2u);
    EXPECT_EQ(S().GetIdByPath("/File/Main/FileSize"), 0x01010005u);
    S().PushNode(N("/Exif/Image"));
    EXPECT_EQ(S().GetIdByPath("Make"), 0x0201010Fu); // the node's own id, whatever the start
    EXPECT_EQ(S().GetIdByPath("271"), 0x0201010Fu);
    // PopNode returns the node it removes, last pushed first. After both pops, relative paths
    // start at the root again.
    EXPECT_EQ(S().PopNode().Get(), N("/Exif/Image").Get());
    EXPECT_EQ(S().PopNode().Get(), N("/Exif").Get());
    EXPECT_EQ(S().GetIdByPath("Exif/Image"), 0x0201u);
}

TEST_F(TagsRegistryTest, IdListOfAPath)
{
    struct Case {
        const char* path;
        std::vector<int> ids;
    };
    // The out list gets one id per step, starting with the root's -1. A token after a tag repeats
    // the tag's id, ".." adds the parent's id, and a failed step ends the list at the last node
    // found, as in {-1, 2} for "/Exif/Nope".
    const Case cases[] = {
        {"/", {-1}},
        {"/Exif/Image/Make", {-1, 2, 1, kMake}},
        {"/Exif/Image/Make/x/y", {-1, 2, 1, kMake, kMake, kMake}},
        {"/Exif/Image/..", {-1, 2, 1, 2}},
        {"/Exif/Nope", {-1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<int> ids;
        S().FindNodeByPath(c.path, &ids);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(TagsRegistryTest, EveryNodePathGivesItsId)
{
    int count = 0;
    // The walk yields every node below the root but not the root itself. The root is checked
    // separately after the loop.
    for (CTagsRegNodeIterator it(S().GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNode)); it.IsValid();
         it.MoveNext()) {
        CImiRef<CTagsRegNode> node = it.GetCurrent();
        const std::string path = S().GetNodePath(node);
        SCOPED_TRACE(path);
        EXPECT_EQ(S().FindNodeByPath(path).Get(), node.Get());
        EXPECT_EQ(S().GetIdByPath(path), S().GetNodeId(node));
        ++count;
    }
    // 24 nodes: 11 containers and 13 tags, the enumeration counted among the tags.
    EXPECT_EQ(count, 24);
    EXPECT_EQ(S().GetNodePath(S().GetRoot()), "/");
    EXPECT_EQ(S().GetIdByPath(S().GetNodePath(S().GetRoot())), S().GetNodeId(S().GetRoot()));
    // A null node gives id 0 and an empty path.
    EXPECT_EQ(S().GetNodeId(nullptr), 0u);
    EXPECT_EQ(S().GetNodePath(nullptr), "");
}

TEST_F(TagsRegistryTest, FindByIds)
{
    struct Case {
        std::vector<int> ids;
        const char* node;
    };
    // The ids start below the root and never include its -1, so {-1} finds nothing and an empty
    // list gives the root. Ids left over after a tag is reached are ignored.
    const Case cases[] = {
        {{}, "/"},
        {{2}, "/Exif"},
        {{2, 1}, "/Exif/Image"},
        {{2, 1, kMake}, "/Exif/Image/Make"},
        {{2, 1, kMake, 7, 7}, "/Exif/Image/Make"}, // a tag met early is the answer
        {{2, 3, 0}, "/Exif/Gps/GPSVersionID"},
        {{1, 1, 5}, "/File/Main/FileSize"},
        {{2, 1, 0x9999}, nullptr},
        {{5}, nullptr},
        {{-1}, nullptr},
    };
    for (const auto& c : cases) {
        CImiRef<CTagsRegNode> node = S().FindNodeByIdArray(c.ids);
        if (c.node) {
            ASSERT_TRUE(node) << c.node;
            EXPECT_EQ(S().GetNodePath(node), c.node);
        } else {
            EXPECT_FALSE(node);
        }
    }
    EXPECT_EQ(S().FindNodeByIds({2, 1, kMake}).Get(), N("/Exif/Image/Make").Get());
    EXPECT_EQ(S().FindNodeByIds({3, 2}).Get(), N("/Iptc/Application").Get());
    EXPECT_EQ(S().FindNodeByIds({}).Get(), S().GetRoot().Get());
    // FindNodeByIdArray reads only the first count ids. A count of 2 stops at Image, a negative
    // count acts as an empty list and gives the root, and a null array gives nothing.
    const int make[] = {2, 1, kMake};
    EXPECT_EQ(S().FindNodeByIdArray(3, make).Get(), N("/Exif/Image/Make").Get());
    EXPECT_EQ(S().FindNodeByIdArray(2, make).Get(), N("/Exif/Image").Get());
    EXPECT_EQ(S().FindNodeByIdArray(-4, make).Get(), S().GetRoot().Get());
    EXPECT_FALSE(S().FindNodeByIdArray(3, nullptr));
}

TEST_F(TagsRegistryTest, NodeIds)
{
    EXPECT_EQ(S().GetNodeId(S().GetRoot()), 0xFFFFFFFFu);
    EXPECT_EQ(S().GetNodeId(N("/Iptc")), 3u);
    // A group id is the family shifted one byte left plus the group: 4 and 14 give 0x040E.
    EXPECT_EQ(S().GetNodeId(N("/Xmp/Iptc")), 0x040Eu);
    EXPECT_EQ(S().GetNodeId(N("/Exif/Gps/GPSVersionID")), 0x02030000u); // tag 0 is fine
    // Deeper nodes are described by their three lowest levels.
    S().SetCurrentNode(N("/Exif/Image"));
    S().PushNode(S().AddContainer(0x20, "Sub"));
    auto deep = S().AddTag(0x30, "Deep", IMI_TYPE_BYTE, 0, 0, 0);
    S().PopNode();
    S().SetCurrentNode(S().GetRoot());
    // Four levels (Exif, Image, Sub, Deep) do not fit, so the family drops out: 0x01, 0x20 and
    // 0x0030 give 0x01200030. The path from GetNodePath also starts at Image.
    EXPECT_EQ(S().GetNodeId(deep), 0x01200030u);
    EXPECT_EQ(S().GetNodePath(deep), "/Image/Sub/Deep");
    EXPECT_EQ(S().GetIdByPath("/Exif/Image/Sub/Deep"), 0x01200030u);
}

TEST_F(TagsRegistryTest, Aliases)
{
    S().SetCurrentNode(N("/Exif"));
    // An alias takes its own id and name, a target node and an optional description. A null target
    // is still accepted and gives a node.
    auto alias = S().AddAlias(9, "Img", N("/Exif/Image"), "Another name");
    auto tagAlias = S().AddAlias(10, "MakeAlias", N("/Exif/Image/Make"));
    auto broken = S().AddAlias(11, "Broken", nullptr);
    S().SetCurrentNode(S().GetRoot());
    ASSERT_TRUE(alias && tagAlias && broken);
    EXPECT_EQ(alias->GetTarget().Get(), N("/Exif/Image").Get());
    EXPECT_EQ(alias->GetDescription(), "Another name");

    // A path through an alias goes on in the target's children. A path that ends at the alias
    // returns the alias itself, and its id uses the alias's own id 9 (0x0209).
    EXPECT_EQ(N("/Exif/Img/Make").Get(), N("/Exif/Image/Make").Get());
    EXPECT_EQ(N("/Exif/Img/..").Get(), N("/Exif").Get());
    EXPECT_EQ(N("/Exif/Img").Get(), alias.Get()); // a path ending at an alias gives the alias
    EXPECT_EQ(S().GetIdByPath("/Exif/Img"), 0x0209u);
    EXPECT_EQ(N("/Exif/MakeAlias/x").Get(), N("/Exif/Image/Make").Get());
    EXPECT_EQ(N("/Exif/Broken").Get(), broken.Get());
    // A null target ends the path: the alias itself is found, but nothing below it.
    EXPECT_FALSE(N("/Exif/Broken/x"));

    std::vector<int> ids;
    S().FindNodeByPath("/Exif/Img/Make", &ids);
    // The id list records the alias's own id 9, not the target's group id 1.
    EXPECT_EQ(ids, (std::vector<int>{-1, 2, 9, kMake}));

    EXPECT_EQ(S().FindNodeByIds({2, 9, kMake}).Get(), N("/Exif/Image/Make").Get());
    EXPECT_EQ(S().FindNodeByIds({2, 9}).Get(), alias.Get());
    // FindNodeByIds follows an alias the same way, and fails through the alias whose target is
    // null.
    EXPECT_FALSE(S().FindNodeByIds({2, 11, 1}));
}

// ---- Builder stack and lifetime ------------------------------------------------------------

TEST_F(TagsRegistryTest, BuilderStack)
{
    auto root = S().GetRoot();
    // Popping the only entry empties the stack. After that AddTag fails, and relative paths fail
    // because they have no node to start from.
    EXPECT_EQ(S().GetCurrentNode().Get(), root.Get()); // the tables leave the root alone on the stack
    EXPECT_EQ(S().PopNode().Get(), root.Get());
    EXPECT_TRUE(S().GetCurrentNode().IsEmpty());
    EXPECT_TRUE(S().PopNode().IsEmpty());
    EXPECT_FALSE(S().AddTag(1, "Nowhere", IMI_TYPE_BYTE, 0, 0, 0));
    EXPECT_FALSE(N("Exif")); // a relative path has no start
    EXPECT_TRUE(N("/Exif"));

    // On an empty stack, SetCurrentNode pushes. Later it replaces the top: after
    // SetCurrentNode(root), a single PopNode empties the stack again.
    S().SetCurrentNode(N("/Exif/Image/Make")); // pushes onto the empty stack
    EXPECT_EQ(S().GetCurrentNode().Get(), N("/Exif/Image/Make").Get());
    // A tag cannot hold children.
    EXPECT_FALSE(S().AddContainer(1, "Child"));
    EXPECT_FALSE(S().AddEnum(1, "Child", IMI_TYPE_BYTE, 0, 0, 0));
    EXPECT_FALSE(S().AddAlias(1, "Child", root));
    S().SetCurrentNode(root);
    EXPECT_EQ(S().GetCurrentNode().Get(), root.Get());
    EXPECT_EQ(S().PopNode().Get(), root.Get());
    EXPECT_TRUE(S().GetCurrentNode().IsEmpty());
}

TEST(TagsRegistryServerTest, SingletonAndLifetime)
{
    // The server makes itself the instance when constructed and clears it when destroyed. Outside
    // that scope there is none.
    EXPECT_EQ(CTagsRegistryServer::GetInstance(), nullptr);
    CImiRef<CTagsRegNodeTag> kept;
    {
        CTagsRegistryServer server;
        EXPECT_EQ(CTagsRegistryServer::GetInstance(), &server);
        // A fresh server already has the root as its current node, since AddContainer succeeds
        // here without a prior SetCurrentNode.
        server.PushNode(server.AddContainer(2, "Exif"));
        server.PushNode(server.AddContainer(1, "Image"));
        kept = server.AddTag(kMake, "Make", IMI_TYPE_ASCII, 0, 0, 0);
        server.AddTag(0x110, "Model", IMI_TYPE_ASCII, 0, 0, 0);
        // The alias points back at the root, so the tree holds a cycle. Destroying the server must
        // still free it.
        server.AddAlias(3, "Loop", server.GetRoot()); // a cycle through an alias
    }
    EXPECT_EQ(CTagsRegistryServer::GetInstance(), nullptr);
    // A node someone holds outlives the registry, its ancestors with it.
    ASSERT_TRUE(kept);
    // Only kept holds the tag once the server is gone. The tag's own reference to its parent keeps
    // Image and Exif alive.
    EXPECT_EQ(kept->GetRefCount(), 1);
    ASSERT_TRUE(kept->GetParent());
    EXPECT_EQ(kept->GetParent()->GetName(), "Image");
    EXPECT_EQ(kept->GetParent()->GetParent()->GetName(), "Exif");
    kept.Reset(); // everything else is freed here; the leak checker would say otherwise
}

// ---- Walker -------------------------------------------------------------------------------

TEST_F(TagsRegistryTest, WalkerOrder)
{
    // Walks from start and returns the names the iterator yields. After the end, it also checks
    // that the walk stays ended.
    auto walk = [](CImiRef<CTagsRegNodeContainer> start, const CImiRuntimeClass* wanted) {
        std::vector<std::string> names;
        CTagsRegNodeIterator it(start, wanted);
        for (; it.IsValid(); it.MoveNext())
            names.push_back(it.GetCurrent()->GetName());
        EXPECT_TRUE(it.GetCurrent().IsEmpty());
        EXPECT_TRUE(it.MoveNext().IsEmpty()); // an ended walk stays ended
        EXPECT_FALSE(it.IsValid());
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(
        walk(S().GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNodeContainer)),
        (V{"File", "Main", "Exif", "Image", "Photo", "Gps", "Iptc", "Application", "Xmp", "Iptc", "Empty"}));
    // Wanting the tag class also yields Orientation, because IsClass matches subclasses.
    EXPECT_EQ(
        walk(S().GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNodeTag)),
        (V{"FilePath", "FileSize", "Make", "Eight", "Ten", "Orientation", "FocalLength", "ISOSpeedRatings",
           "Odd", "GPSVersionID", "ObjectName", "Contact Info-State/Province", "Contact Info-State"}));
    EXPECT_EQ(walk(S().GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNodeEnum)), (V{"Orientation"}));
    EXPECT_EQ(walk(S().GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNode)).size(), 24u);
    // A null class means every node, the same 24 as asking for the base node class.
    EXPECT_EQ(walk(S().GetRoot(), nullptr).size(), 24u);
    auto exif = CImiRef<CTagsRegNodeContainer>(static_cast<CTagsRegNodeContainer*>(N("/Exif").Get()));
    // Order is pre-order, depth first, and the start container itself is not yielded.
    EXPECT_EQ(walk(exif, IMI_RUNTIME_CLASS(CTagsRegNode)),
              (V{"Image", "Make", "Eight", "Ten", "Orientation", "Photo", "FocalLength", "ISOSpeedRatings",
                 "Odd", "Gps", "GPSVersionID"}));
    auto empty = CImiRef<CTagsRegNodeContainer>(static_cast<CTagsRegNodeContainer*>(N("/Xmp/Empty").Get()));
    EXPECT_TRUE(walk(empty, IMI_RUNTIME_CLASS(CTagsRegNode)).empty());
    // A null start yields nothing at all.
    EXPECT_TRUE(walk(nullptr, IMI_RUNTIME_CLASS(CTagsRegNode)).empty());

    // Aliases are yielded, never followed; containers are entered even when they are not wanted.
    S().SetCurrentNode(N("/Xmp/Empty"));
    // An alias inside Empty pointing at /Exif. Walking Empty yields only the alias, so aliases are
    // not followed into their targets.
    S().AddAlias(1, "ToExif", N("/Exif"));
    S().SetCurrentNode(S().GetRoot());
    EXPECT_EQ(walk(empty, IMI_RUNTIME_CLASS(CTagsRegNode)), (V{"ToExif"}));
    EXPECT_EQ(walk(S().GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNodeAlias)), (V{"ToExif"}));
}

} // namespace
