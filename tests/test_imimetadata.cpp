// The metadata container: entries, filters, positions, the set and copy
// operations and the registry-checked value setters.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imilib/imimetadata.h"
#include "imilib/imivars.h"
#include "imilib/tagsregistryserver.h"

using namespace IMILib;

namespace {

// Each id packs family, group and tag number in the way SetUp registers them: for example kMake
// 0x0201010F is container 2 (Exif), group 1 (Image), tag 0x10F, and the tests' filters compare its
// top byte or its top two bytes.
constexpr ImiTagId kMake = 0x0201010F;       // Exif/Image/Make, ascii
constexpr ImiTagId kModel = 0x02010110;      // Exif/Image/Model, ascii
constexpr ImiTagId kDateTime = 0x02010132;   // Exif/Image/DateTime
constexpr ImiTagId kFNumber = 0x0202829D;    // Exif/Photo/FNumber, rational
constexpr ImiTagId kIso = 0x02028827;        // Exif/Photo/ISOSpeedRatings, ushort, picky parser
constexpr ImiTagId kGpsVersion = 0x02030000; // Exif/Gps/GPSVersionID, byte
constexpr ImiTagId kObjectName = 0x03020005; // Iptc/Application/ObjectName, ascii
constexpr ImiTagId kKeywords = 0x03020019;   // Iptc/Application/Keywords, ascii, repeatable
constexpr ImiTagId kFileSize = 0x01010005;   // File/Main/FileSize
// Family 2 and group 1 are registered, but no tag 0x1234 is added under them, so the setters that
// check the registry refuse this id.
constexpr ImiTagId kUnknown = 0x02011234;    // no tag

// Accepts decimal numbers only, and says so in brackets when formatting.
bool ParseDigits(CImiRef<CImiVar>& value, const std::string& text)
{
    // An empty string or any character outside 0-9 is refused before conversion, so "fast" and
    // "-1" both fail for the ISO tag in the string-setter test.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The digits are handed to the variant's own FromString with flag 0, and its result becomes
    // the parser's result.
    return value->FromString(text, 0);
}

// Registered as Make's formatter. It wraps the variant's plain text so a test can tell that the
// formatter ran: "Canon" becomes "[Canon]". It never reports failure.
bool FormatBrackets(CImiRef<CImiVar> value, std::string& text)
{
    std::string inner;
    value->ToString(inner, 0);
    text = "[" + inner + "]";
    return true;
}

// Each call makes a new variant object, so tests can compare object identity to tell sharing from
// cloning.
CImiRef<CImiVar> Ascii(const char* text)
{
    return CImiRef<CImiVar>(new CImiVarAscii(text, 0));
}

CImiRef<CImiVar> Short(int v)
{
    // The int is cast to 16 bits and stored as a single short.
    return CImiRef<CImiVar>(new CImiVarShort(1, static_cast<std::uint16_t>(v)));
}

std::string Text(const CImiRef<CImiVar>& value)
{
    std::string text;
    if (!value)
        return "<none>";
    value->ToString(text, 0);
    return text;
}

std::vector<ImiTagId> Ids(const CImiMetadata& md, std::uint16_t filter = 0)
{
    std::vector<ImiTagId> ids;
    // GetNextPosition moves pos in place to the next entry that matches the same filter;
    // IMI_NO_POSITION ends the walk. Ids are therefore collected in container order.
    for (ImiMetadataPosition pos = md.GetFirstPosition(filter); pos != IMI_NO_POSITION;
         md.GetNextPosition(pos, filter))
        ids.push_back(md.GetAt(pos)->GetId());
    return ids;
}

// Every test gets a freshly built registry, so tags and converters registered here are the only
// ones the container's checks can find.
class MetadataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<CTagsRegistryServer>();
        CTagsRegistryServer& s = *m_server;
        // The walk starts at the root. Each PushNode makes the new container current, so what
        // follows nests under it until the matching PopNode. The number given to AddContainer
        // becomes the family or group byte of the ids.
        s.SetCurrentNode(s.FindNodeByPath("/"));
        s.PushNode(s.AddContainer(1, "File"));
        s.PushNode(s.AddContainer(1, "Main"));
        // FileSize yields id 0x01010005, the only family-1 tag, which the filter tests use for
        // filter 1.
        s.AddTag(5, "FileSize", IMI_TYPE_ULONG, IMI_TAG_READONLY, 1, 1);
        s.PopNode();
        s.PopNode();
        s.PushNode(s.AddContainer(2, "Exif"));
        s.PushNode(s.AddContainer(1, "Image"));
        // Make gets only the formatter in the first slot; ISO below gets only the parser in the
        // second. The tests depend on that split: Make formats with brackets, while ISO parses
        // digits and formats plainly.
        s.AddTag(0x10F, "Make", IMI_TYPE_ASCII, 0, 0, 0)->SetConverters(FormatBrackets, nullptr, nullptr);
        s.AddTag(0x110, "Model", IMI_TYPE_ASCII, 0, 0, 0);
        s.AddTag(0x132, "DateTime", IMI_TYPE_ASCII, 0, 20, 20);
        s.PopNode();
        s.PushNode(s.AddContainer(2, "Photo"));
        s.AddTag(0x829D, "FNumber", IMI_TYPE_URATIONAL, 0, 1, 1);
        s.AddTag(0x8827, "ISOSpeedRatings", IMI_TYPE_USHORT, 0, 1, 1)
            ->SetConverters(nullptr, ParseDigits, nullptr);
        s.PopNode();
        s.PushNode(s.AddContainer(3, "Gps"));
        // Tag number 0 still gives the non-zero id 0x02030000, because of the family and group
        // bytes, unlike the bare id 0 in the filter cases.
        s.AddTag(0, "GPSVersionID", IMI_TYPE_BYTE, 0, 4, 4);
        s.PopNode();
        // Two pops leave both Gps and Exif, so Iptc is added at the root as family 3.
        s.PopNode();
        s.PushNode(s.AddContainer(3, "Iptc"));
        s.PushNode(s.AddContainer(2, "Application"));
        // ObjectName is repeatable, which is why the duplicate tests use it.
        s.AddTag(5, "ObjectName", IMI_TYPE_ASCII, IMI_TAG_REPEATABLE, 0, 64);
        s.PopNode();
        s.PopNode();
    }

    std::unique_ptr<CTagsRegistryServer> m_server;
};

// ---- Entries ------------------------------------------------------------------------------------

TEST_F(MetadataTest, EntryOperationsShareCloneAndMark)
{
    CImiRef<CImiVar> v = Ascii("Canon");
    // The constructor shares the reference passed in and leaves the entry unmodified.
    CImiMetadataItem item(kMake, v);
    EXPECT_FALSE(item.IsModified());
    EXPECT_EQ(item.GetValue().Get(), v.Get()); // shared
    EXPECT_TRUE(item.HasValue());

    // The name is set so the test can show that Assign does not carry it over.
    item.SetName("title");
    CImiMetadataItem other;
    // Assign takes the id, clones the value, marks the target modified and drops the name.
    other.Assign(item);
    EXPECT_EQ(other.GetId(), kMake);
    EXPECT_NE(other.GetValue().Get(), v.Get()); // cloned
    EXPECT_EQ(Text(other.GetValue()), "Canon");
    EXPECT_TRUE(other.IsModified());
    EXPECT_TRUE(other.GetName().empty());

    // SetCopy with a null value changes the id and leaves no value.
    other.SetCopy(kModel, CImiRef<CImiVar>());
    EXPECT_EQ(other.GetId(), kModel);
    EXPECT_FALSE(other.GetValue());
    EXPECT_FALSE(other.HasValue());

    // With id 0, HasValue is false even though a value is held.
    CImiMetadataItem zero(0, v);
    EXPECT_FALSE(zero.HasValue()); // id 0 never has a value

    // SetValue copies into the entry's own object when the kinds agree.
    CImiRef<CImiVar> own = Ascii("old");
    CImiMetadataItem target(kMake, own);
    // Both values are ascii, so the new text is copied into the existing object, and "own" now
    // reads "new".
    target.SetValue(Ascii("new"));
    EXPECT_EQ(target.GetValue().Get(), own.Get());
    EXPECT_EQ(Text(own), "new");
    // A short cannot be copied into the ascii object, so the entry's reference is replaced by a
    // clone and "own" is no longer used.
    target.SetValue(Short(7)); // another kind: a clone replaces it
    EXPECT_NE(target.GetValue().Get(), own.Get());
    EXPECT_EQ(Text(target.GetValue()), "7");
    // A null value clears the value but keeps the id, and the entry stays modified.
    target.SetValue(CImiRef<CImiVar>());
    EXPECT_FALSE(target.GetValue());
    EXPECT_TRUE(target.IsModified());
    EXPECT_EQ(target.GetId(), kMake);
}

TEST_F(MetadataTest, MatchesFilterByFamilyAndGroup)
{
    // A filter below 0x100 compares only the family byte; a larger filter compares family and
    // group. For example, kMake passes 0x201 but not 0x202. Filter 0 passes every id, including 0,
    // while id 0 fails any non-zero filter.
    struct Case {
        ImiTagId id;
        std::uint16_t filter;
        bool matches;
    } cases[] = {
        {kMake, 0, true},
        {kMake, 2, true},
        {kMake, 3, false},
        {kMake, 0x201, true},
        {kMake, 0x202, false},
        {kFNumber, 0x202, true},
        {kObjectName, 3, true},
        {kObjectName, 0x302, true},
        {kObjectName, 0x202, false},
        {0, 0, true},
        {0, 4, false},
        {kFileSize, 1, true},
    };
    for (const Case& c : cases) {
        CImiMetadataItem item(c.id, Ascii("x"));
        EXPECT_EQ(item.MatchesFilter(c.filter), c.matches) << std::hex << c.id << " " << c.filter;
    }
    // The group id is the top 16 bits: 0x0202829D gives 0x0202.
    EXPECT_EQ(CImiMetadataItem(kFNumber, {}).GetGroupId(), 0x0202);
}

TEST_F(MetadataTest, Exiv2GroupStaysWithItsTag)
{
    CImiMetadataItem read(kMake, Ascii("a"));
    read.SetExiv2Group("Image");
    // An edit made from the id alone does not know the group: the one read stays.
    CImiMetadataItem edit(kMake, Ascii("b"));
    // Assigning from an entry whose group is empty keeps the group that was read; a non-empty
    // group, as with the sibling below, replaces it.
    read.Assign(edit);
    EXPECT_EQ(read.GetExiv2Group(), "Image");
    CImiMetadataItem sibling(kMake, Ascii("c"));
    sibling.SetExiv2Group("Image2");
    read.Assign(sibling);
    EXPECT_EQ(read.GetExiv2Group(), "Image2");
    // Another tag: the group no longer applies.
    read.Set(kModel, Ascii("d"));
    EXPECT_TRUE(read.GetExiv2Group().empty());
}

// ---- Container ------------------------------------------------------------------------------------

TEST_F(MetadataTest, DuplicatesAddAndSetReplacesFirstAndRemovesOthers)
{
    CImiRef<CImiMetadata> md;
    // CreateInstance allocates the container behind a counted reference.
    md.CreateInstance();
    // AddItem always appends, even for an id already present, and each added entry starts
    // modified.
    md->AddItem(kObjectName, Ascii("first"));
    md->AddItem(kMake, Ascii("Nikon"));
    md->AddItem(kObjectName, Ascii("second"));
    md->AddItem(kObjectName, Ascii("third"));
    EXPECT_EQ(md->GetCount(), 4);
    // GetValue reads the first occurrence.
    EXPECT_EQ(Text(md->GetValue(kObjectName)), "first");
    EXPECT_TRUE(md->GetAt(md->FindItem(kObjectName))->IsModified());

    const ImiMetadataPosition makePos = md->FindItem(kMake);
    // SetValue writes into the first occurrence and removes every later one: the four entries
    // become two, in their original order.
    ASSERT_TRUE(md->SetValue(kObjectName, Ascii("only")));
    EXPECT_EQ(Ids(*md), (std::vector<ImiTagId>{kObjectName, kMake}));
    EXPECT_EQ(Text(md->GetValue(kObjectName)), "only");
    // The remaining entries keep their positions.
    EXPECT_EQ(md->FindItem(kMake), makePos);
    EXPECT_EQ(md->GetAt(makePos)->GetId(), kMake);
}

TEST_F(MetadataTest, SetItemWithALaterDuplicateOfItself)
{
    CImiMetadata md;
    md.AddItem(kMake, Ascii("a"));
    md.AddItem(kMake, Ascii("b"));
    // FindItem with a start position searches only after it, so this finds the second Make.
    const ImiMetadataPosition second = md.FindItem(kMake, md.FindItem(kMake));
    // The entry passed in is one of those the operation removes.
    CImiMetadataItem& stored = md.SetItem(*md.GetAt(second));
    EXPECT_EQ(md.GetCount(), 1);
    EXPECT_EQ(Text(stored.GetValue()), "b");
    EXPECT_EQ(md.GetAt(second), nullptr);
}

TEST_F(MetadataTest, SetValueChecksTheRegisteredType)
{
    CImiMetadata md;
    md.AddItem(kMake, Ascii("Canon"));
    // All flags are cleared so the test can show that refused setters leave the entry unmodified.
    md.SetAllModified(false);

    // Three refusals: a short for an ascii tag, an unregistered tag, and a group-level id. None of
    // them changes the value, the flag or the count.
    EXPECT_FALSE(md.SetValue(kMake, Short(5)));      // ascii registered
    EXPECT_FALSE(md.SetValue(kUnknown, Ascii("x"))); // no tag
    EXPECT_FALSE(md.SetValue(0x0201, Ascii("x")));   // a group, not a tag
    EXPECT_EQ(Text(md.GetValue(kMake)), "Canon");
    EXPECT_FALSE(md.GetAt(md.FindItem(kMake))->IsModified());
    EXPECT_EQ(md.GetCount(), 1);

    // An EXIF date-time is ascii as far as the type goes.
    EXPECT_TRUE(md.SetValue(kDateTime, CImiRef<CImiVar>(new CImiVarExifDateTime())));

    CImiRef<CImiVar> value = Ascii("Nikon");
    ASSERT_TRUE(md.SetValue(kMake, value));
    EXPECT_NE(md.GetValue(kMake).Get(), value.Get()); // the container keeps a clone
    EXPECT_TRUE(md.GetAt(md.FindItem(kMake))->IsModified());

    // An empty value leaves one empty, modified entry: the tag goes on the next write.
    md.AddItem(kMake, Ascii("again"));
    ASSERT_TRUE(md.SetValue(kMake, CImiRef<CImiVar>()));
    EXPECT_EQ(md.GetCount(0x201), 2); // Make and DateTime
    const CImiMetadataItem* make = md.GetAt(md.FindItem(kMake));
    EXPECT_FALSE(make->GetValue());
    EXPECT_TRUE(make->IsModified());
    // No Make follows the emptied entry, which confirms the duplicate is gone.
    EXPECT_EQ(md.FindItem(kMake, make->GetPosition()), IMI_NO_POSITION);
}

TEST_F(MetadataTest, SetValueFromStringAndGetValueString)
{
    CImiMetadata md;
    // SetValueFromString runs the tag's parser. A refusal, or an unknown tag, adds no entry at
    // all, so the count stays 0.
    EXPECT_FALSE(md.SetValueFromString(kIso, "fast"));  // the tag's parser refuses
    EXPECT_FALSE(md.SetValueFromString(kUnknown, "1")); // no tag
    EXPECT_EQ(md.GetCount(), 0);

    ASSERT_TRUE(md.SetValueFromString(kIso, "400"));
    EXPECT_EQ(Text(md.GetValue(kIso)), "400");
    EXPECT_TRUE(md.GetAt(md.FindItem(kIso))->IsModified());
    // The "-" makes ParseDigits refuse, so the stored 400 stays.
    EXPECT_FALSE(md.SetValueFromString(kIso, "-1"));
    EXPECT_EQ(Text(md.GetValue(kIso)), "400");

    std::string text = "untouched";
    // In each failing case below, GetValueString returns false and leaves the output string as it
    // was.
    EXPECT_FALSE(md.GetValueString(kMake, text)); // no entry
    md.GetOrCreateItem(kMake);
    EXPECT_FALSE(md.GetValueString(kMake, text)); // an entry without value
    md.AddItem(kUnknown, Ascii("x"));
    EXPECT_FALSE(md.GetValueString(kUnknown, text)); // no tag
    EXPECT_EQ(text, "untouched");
    md.GetOrCreateItem(kMake).SetValue(Ascii("Canon"));
    ASSERT_TRUE(md.GetValueString(kMake, text));
    // Make's formatter adds brackets; ISO has no formatter, so its text is plain.
    EXPECT_EQ(text, "[Canon]"); // the tag's formatter
    ASSERT_TRUE(md.GetValueString(kIso, text));
    EXPECT_EQ(text, "400");
}

TEST_F(MetadataTest, CountsAndWalksWithFilters)
{
    CImiMetadata md;
    md.AddItem(kFileSize, Short(1));
    md.AddItem(kMake, Ascii("a"));
    // Entries without a value still count and still take part in filtered walks, as FNumber and
    // GPSVersionID show.
    md.AddItem(kFNumber, {});
    md.AddItem(kObjectName, Ascii("b"));
    md.AddItem(kGpsVersion, {});
    md.AddItem(kModel, Ascii("c"));

    struct Case {
        std::uint16_t filter;
        std::vector<ImiTagId> ids;
    } cases[] = {
        {0, {kFileSize, kMake, kFNumber, kObjectName, kGpsVersion, kModel}},
        {1, {kFileSize}},
        {2, {kMake, kFNumber, kGpsVersion, kModel}},
        {0x201, {kMake, kModel}},
        {0x203, {kGpsVersion}},
        {3, {kObjectName}},
        {4, {}},
        {0x204, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(md.GetCount(c.filter), static_cast<int>(c.ids.size())) << c.filter;
        EXPECT_EQ(Ids(md, c.filter), c.ids) << c.filter;
    }
}

TEST_F(MetadataTest, PositionsStayValidAcrossRemovalsAndAreNeverReused)
{
    CImiMetadata md;
    std::vector<ImiMetadataPosition> pos;
    // Six entries are added, with Make at indexes 0, 3 and 5, and their positions are kept for the
    // checks below.
    for (ImiTagId id : {kMake, kModel, kObjectName, kMake, kFNumber, kMake})
        pos.push_back(md.AddItem(id, Ascii("v")).GetPosition());

    // Walk and remove the entry under the walk: the walk goes on from the next one.
    ImiMetadataPosition p = md.GetFirstPosition();
    ImiMetadataPosition next = p;
    // The next position is taken before the removal so the walk can go on after the current entry
    // is gone.
    md.GetNextPosition(next);
    ASSERT_TRUE(md.RemoveAt(p));
    EXPECT_EQ(md.GetAt(p), nullptr);
    // A second removal of the same position fails.
    EXPECT_FALSE(md.RemoveAt(p));
    ImiMetadataPosition stale = p;
    md.GetNextPosition(stale);
    EXPECT_EQ(stale, IMI_NO_POSITION); // a removed position leads nowhere
    EXPECT_EQ(md.FindItem(kMake, p), IMI_NO_POSITION);
    EXPECT_EQ(md.GetAt(next)->GetId(), kModel);

    // Remove the Make entries after the Model entry: the others keep their positions.
    md.RemoveItems(kMake, pos[1]);
    EXPECT_EQ(md.GetAt(pos[3]), nullptr);
    EXPECT_EQ(md.GetAt(pos[5]), nullptr);
    for (int i : {1, 2, 4})
        EXPECT_EQ(md.GetAt(pos[static_cast<std::size_t>(i)])->GetPosition(),
                  pos[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Ids(md), (std::vector<ImiTagId>{kModel, kObjectName, kFNumber}));

    // New entries get new positions; the removed ones stay dead.
    const ImiMetadataPosition fresh = md.AddItem(kMake, Ascii("n")).GetPosition();
    for (ImiMetadataPosition old : pos)
        EXPECT_NE(fresh, old);
    EXPECT_EQ(md.GetAt(pos[0]), nullptr);

    // Positions of one container name nothing in another.
    CImiMetadata other;
    other.AddItem(kMake, Ascii("o"));
    // A position from one container finds nothing in another, even one holding the same tag.
    EXPECT_EQ(other.GetAt(pos[1]), nullptr);
    EXPECT_EQ(md.GetAt(IMI_NO_POSITION), nullptr);

    // Without a start position, RemoveItems removes every Model. RemoveAll then empties the
    // container and kills the fresh position too.
    md.RemoveItems(kModel);
    md.RemoveAll();
    EXPECT_EQ(md.GetCount(), 0);
    EXPECT_EQ(md.GetFirstPosition(), IMI_NO_POSITION);
    EXPECT_EQ(md.GetAt(fresh), nullptr);
}

TEST_F(MetadataTest, GetOrCreateItemAppendsOnceWithoutValue)
{
    CImiMetadata md;
    md.AddItem(kMake, Ascii("a"));
    // A missing id is appended with no value and unmodified; later calls return the existing first
    // occurrence rather than adding another.
    CImiMetadataItem& created = md.GetOrCreateItem(kModel);
    EXPECT_FALSE(created.GetValue());
    EXPECT_FALSE(created.IsModified());
    const ImiMetadataPosition pos = created.GetPosition();
    EXPECT_EQ(md.GetOrCreateItem(kModel).GetPosition(), pos);
    EXPECT_EQ(md.GetOrCreateItem(kMake).GetPosition(), md.GetFirstPosition());
    EXPECT_EQ(md.GetCount(), 2);
}

TEST_F(MetadataTest, ApplyChangesCopiesModifiedEntriesOnly)
{
    CImiMetadata image;
    CImiRef<CImiVar> imageMake = Ascii("Canon");
    image.AddItem(kMake, imageMake);
    image.AddItem(kModel, Ascii("EOS"));
    image.AddItem(kObjectName, Ascii("keep"));
    image.SetAllModified(false);

    CImiMetadata edit(image);
    edit.SetAllModified(false);
    // Only modified entries of the edit are applied, and the return value counts the entries whose
    // value changed. A copy with all flags cleared changes nothing.
    EXPECT_EQ(image.ApplyChanges(edit), 0); // nothing modified: nothing changes
    EXPECT_EQ(Ids(image), (std::vector<ImiTagId>{kMake, kModel, kObjectName}));
    for (const CImiMetadataItem& item : image.GetItems())
        EXPECT_FALSE(item.IsModified());

    // Four edit entries become modified, yet only Make and Model count. FNumber, missing from the
    // image, gets an empty modified entry that is not counted, and ObjectName's equal value is not
    // a change.
    edit.GetAt(edit.FindItem(kMake))->SetValue(Ascii("Nikon"));
    edit.GetAt(edit.FindItem(kModel))->SetValue(CImiRef<CImiVar>()); // remove Model
    edit.GetOrCreateItem(kFNumber).SetValue(CImiRef<CImiVar>());     // remove a tag the image lacks
    edit.GetAt(edit.FindItem(kObjectName))->SetValue(Ascii("keep")); // the value it has
    EXPECT_EQ(image.ApplyChanges(edit), 2);                          // Make and Model changed

    // The new text is copied into the image's existing object, so the caller's imageMake reads
    // "Nikon".
    EXPECT_EQ(image.GetValue(kMake).Get(), imageMake.Get()); // copied into the image's own object
    EXPECT_EQ(Text(imageMake), "Nikon");
    const CImiMetadataItem* model = image.GetAt(image.FindItem(kModel));
    EXPECT_FALSE(model->GetValue());
    EXPECT_TRUE(model->IsModified());
    const CImiMetadataItem* fnumber = image.GetAt(image.FindItem(kFNumber));
    ASSERT_NE(fnumber, nullptr);
    EXPECT_FALSE(fnumber->GetValue());
    EXPECT_TRUE(fnumber->IsModified());
    EXPECT_EQ(Text(image.GetValue(kObjectName)), "keep");
}

TEST_F(MetadataTest, ApplyChangesKeepsEachOccurrenceOfARepeatedTagInItsPlace)
{
    CImiMetadata image;
    for (const char* word : {"alpha", "beta", "gamma"})
        image.AddItem(kKeywords, Ascii(word));
    image.AddItem(kMake, Ascii("Canon"));
    image.SetAllModified(false);
    auto words = [](const CImiMetadata& md) {
        std::vector<std::string> out;
        for (ImiMetadataPosition p = md.FindItem(kKeywords); p != IMI_NO_POSITION;
             p = md.FindItem(kKeywords, p))
            out.push_back(Text(md.GetAt(p)->GetValue()) + (md.GetAt(p)->IsModified() ? "*" : ""));
        return out;
    };

    // The edit is a copy of the image with only its second keyword changed.
    CImiMetadata edit(image);
    ImiMetadataPosition second = edit.FindItem(kKeywords, edit.FindItem(kKeywords));
    edit.GetAt(second)->SetValue(Ascii("BETA"));
    // Occurrences are matched by order: the edit's second keyword updates only the image's second
    // keyword, and Make stays unmodified.
    EXPECT_EQ(image.ApplyChanges(edit), 1);
    EXPECT_EQ(words(image), (std::vector<std::string>{"alpha", "BETA*", "gamma"}));
    EXPECT_FALSE(image.GetAt(image.FindItem(kMake))->IsModified());

    // A fourth keyword of the edit is appended; a removal empties its own occurrence.
    image.SetAllModified(false);
    CImiMetadata more(image);
    // The copy has all flags cleared, so only the added fourth keyword and the emptied first one
    // are modified. That gives 2 changes: the first occurrence is emptied in place and "delta" is
    // appended.
    more.AddItem(kKeywords, Ascii("delta"));
    more.GetAt(more.FindItem(kKeywords))->SetValue(CImiRef<CImiVar>());
    EXPECT_EQ(image.ApplyChanges(more), 2);
    EXPECT_EQ(words(image), (std::vector<std::string>{"<none>*", "BETA", "gamma", "delta*"}));
}

TEST_F(MetadataTest, ApplyChangesShiftsEachImagesOwnDate)
{
    auto date = [](int day) {
        CImiRef<CImiVarExifDateTime> v(new CImiVarExifDateTime());
        v->SetDateTime(CImiDateTime(2020, 5, day, 10, 0, 0));
        return CImiRef<CImiVar>(v);
    };
    CImiMetadata first;
    first.AddItem(kDateTime, date(1));
    CImiMetadata second;
    second.AddItem(kDateTime, date(20));

    CImiRef<CImiVarExifDateTime> shift(new CImiVarExifDateTime());
    // A shift value with sign '+' and a span of 1 day and 2 hours, per the expected results below.
    shift->SetShift('+', CImiDateTimeSpan(1, 2, 0, 0));
    CImiMetadata edit;
    edit.AddItem(kDateTime, CImiRef<CImiVar>(shift));
    // Applying a shift adds it to each image's own date instead of copying one date: day 1 at
    // 10:00 becomes day 2 at 12:00, and day 20 becomes day 21 at 12:00.
    EXPECT_EQ(first.ApplyChanges(edit), 1);
    EXPECT_EQ(second.ApplyChanges(edit), 1);
    // An image without the date has nothing to shift.
    CImiMetadata none;
    none.AddItem(kMake, Ascii("Canon"));
    // Unlike a modified empty entry, a shift finds no date to change here, so no entry is added
    // and 0 is returned.
    EXPECT_EQ(none.ApplyChanges(edit), 0);
    EXPECT_EQ(Ids(none), std::vector<ImiTagId>{kMake});
    auto dateOf = [](const CImiMetadata& md) {
        return static_cast<const CImiVarExifDateTime&>(*md.GetValue(kDateTime)).GetDateTime();
    };
    EXPECT_EQ(dateOf(first), CImiDateTime(2020, 5, 2, 12, 0, 0));
    EXPECT_EQ(dateOf(second), CImiDateTime(2020, 5, 21, 12, 0, 0));
}

TEST_F(MetadataTest, CopiesAreClonesWithTheirModifiedFlagsAndWithoutNames)
{
    CImiMetadata md;
    CImiRef<CImiVar> v = Ascii("a");
    md.AddItem(kMake, v).SetName("xmpname");
    md.AddItem(kModel, {});
    md.SetAllModified(false);
    md.GetAt(md.FindItem(kModel))->SetModified(true);

    // Both the copy constructor and assignment clone the values, keep the modified flags and drop
    // the names. Assignment also discards the FNumber entry that was there before.
    const CImiMetadata copy(md);
    CImiMetadata assigned;
    assigned.AddItem(kFNumber, Short(1));
    assigned = md;
    for (const CImiMetadata* c : std::vector<const CImiMetadata*>{&copy, &assigned}) {
        EXPECT_EQ(Ids(*c), (std::vector<ImiTagId>{kMake, kModel}));
        // A copy is no change: only the entry that was modified is.
        for (const CImiMetadataItem& item : c->GetItems()) {
            EXPECT_EQ(item.IsModified(), item.GetId() == kModel);
            EXPECT_TRUE(item.GetName().empty());
        }
        EXPECT_NE(c->GetValue(kMake).Get(), v.Get());
        EXPECT_EQ(Text(c->GetValue(kMake)), "a");
        EXPECT_FALSE(c->GetValue(kModel));
        // Containers on the stack have a reference count of 0.
        EXPECT_EQ(c->GetRefCount(), 0);
    }

    // Assigning a container to itself keeps its entries.
    CImiMetadata& self = assigned;
    // Self-assignment leaves the two entries in place.
    assigned = self;
    EXPECT_EQ(assigned.GetCount(), 2);
    // Copying a container's entries into itself doubles them once.
    assigned.CopyItems(assigned);
    EXPECT_EQ(Ids(assigned), (std::vector<ImiTagId>{kMake, kModel, kMake, kModel}));
}

TEST_F(MetadataTest, IsAReferenceCountedLibraryObject)
{
    CImiRef<CImiMetadata> md;
    // The instance from CreateInstance is held once, giving a count of 1. The runtime class
    // reports the container's own class, a kind of CImiRefCounted, by its qualified name.
    md.CreateInstance();
    EXPECT_TRUE(md->IsClass(IMI_RUNTIME_CLASS(CImiMetadata)));
    EXPECT_TRUE(md->IsKindOf(IMI_RUNTIME_CLASS(CImiRefCounted)));
    EXPECT_STREQ(md->GetRuntimeClass()->name, "IMILib::CImiMetadata");
    EXPECT_EQ(md->GetRefCount(), 1);
}

} // namespace
