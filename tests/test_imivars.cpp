// What all value kinds share: descriptors, factories, one order, text round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "imilib/imitextscanner.h"
#include "imilib/imivars.h"
#include "tests/support/imivar_testutil.h"

using namespace IMILib;
using namespace ImiVarTest;

namespace {

// Pairs a runtime-class descriptor with the name that descriptor must report and the type code a
// default instance reports.
struct KindInfo {
    const CImiRuntimeClass* rc;
    const char* name;
    ImiTypeCode code;
};

// The order must match the template arguments given to CreateEach in SixteenKindsWithDescriptors,
// because the two are compared by index. Several kinds share a type code (the comment is
// undefined, the EXIF date is ASCII, the GPS coordinate is an unsigned rational), so a type code
// alone does not name a kind.
const KindInfo kKinds[] = {
    {IMI_RUNTIME_CLASS(CImiVarByte), "IMILib::CImiVarByte", IMI_TYPE_BYTE},
    {IMI_RUNTIME_CLASS(CImiVarShort), "IMILib::CImiVarShort", IMI_TYPE_USHORT},
    {IMI_RUNTIME_CLASS(CImiVarLong), "IMILib::CImiVarLong", IMI_TYPE_ULONG},
    {IMI_RUNTIME_CLASS(CImiVarSLong), "IMILib::CImiVarSLong", IMI_TYPE_SLONG},
    {IMI_RUNTIME_CLASS(CImiVarUndefined), "IMILib::CImiVarUndefined", IMI_TYPE_UNDEFINED},
    {IMI_RUNTIME_CLASS(CImiVarRational), "IMILib::CImiVarRational", IMI_TYPE_URATIONAL},
    {IMI_RUNTIME_CLASS(CImiVarSRational), "IMILib::CImiVarSRational", IMI_TYPE_SRATIONAL},
    {IMI_RUNTIME_CLASS(CImiVarAscii), "IMILib::CImiVarAscii", IMI_TYPE_ASCII},
    {IMI_RUNTIME_CLASS(CImiVarXmpText), "IMILib::CImiVarXmpText", IMI_TYPE_XMPTEXT},
    {IMI_RUNTIME_CLASS(CImiVarXmpArray), "IMILib::CImiVarXmpArray", IMI_TYPE_XMPARRAY},
    {IMI_RUNTIME_CLASS(CImiVarExifComment), "IMILib::CImiVarExifComment", IMI_TYPE_UNDEFINED},
    {IMI_RUNTIME_CLASS(CImiVarExifDateTime), "IMILib::CImiVarExifDateTime", IMI_TYPE_ASCII},
    {IMI_RUNTIME_CLASS(CImiVarSysDateTime), "IMILib::CImiVarSysDateTime", IMI_TYPE_SYSDATETIME},
    {IMI_RUNTIME_CLASS(CImiVarIptcDate), "IMILib::CImiVarIptcDate", IMI_TYPE_IPTCDATE},
    {IMI_RUNTIME_CLASS(CImiVarIptcTime), "IMILib::CImiVarIptcTime", IMI_TYPE_IPTCTIME},
    {IMI_RUNTIME_CLASS(CImiVarExifGpsCoord), "IMILib::CImiVarExifGpsCoord", IMI_TYPE_URATIONAL},
};

// Creates a V through CImiRef::CreateInstance and stores it as a base reference. The test expects
// a count of 1 once the local reference v has gone.
template <class V>
void AddInstance(std::vector<CImiRef<CImiVar>>& out)
{
    CImiRef<V> v;
    v.CreateInstance();
    out.push_back(CImiRef<CImiVar>(v));
}

// The comma fold calls AddInstance once for each type, left to right, so the vector keeps the
// order of the argument list.
template <class... V>
std::vector<CImiRef<CImiVar>> CreateEach()
{
    std::vector<CImiRef<CImiVar>> out;
    (AddInstance<V>(out), ...);
    return out;
}

// Checks that each descriptor's base is CImiVar itself. IsKindOf accepts that base, while IsClass
// matches only the exact class. Clone gives the same exact class with a count of its own.
TEST(ImiVarsTest, SixteenKindsWithDescriptors)
{
    const auto made = CreateEach<CImiVarByte, CImiVarShort, CImiVarLong, CImiVarSLong, CImiVarUndefined,
                                 CImiVarRational, CImiVarSRational, CImiVarAscii, CImiVarXmpText,
                                 CImiVarXmpArray, CImiVarExifComment, CImiVarExifDateTime, CImiVarSysDateTime,
                                 CImiVarIptcDate, CImiVarIptcTime, CImiVarExifGpsCoord>();
    // This guards the index into kKinds below, so a kind added to one list but not the other stops
    // the test here.
    ASSERT_EQ(made.size(), std::size(kKinds));
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(kKinds[i].name);
        EXPECT_EQ(made[i]->GetRefCount(), 1);
        EXPECT_TRUE(made[i]->IsClass(kKinds[i].rc));
        EXPECT_STREQ(kKinds[i].rc->name, kKinds[i].name);
        EXPECT_EQ(kKinds[i].rc->base, IMI_RUNTIME_CLASS(CImiVar));
        EXPECT_TRUE(made[i]->IsKindOf(IMI_RUNTIME_CLASS(CImiVar)));
        EXPECT_FALSE(made[i]->IsClass(IMI_RUNTIME_CLASS(CImiVar)));
        EXPECT_EQ(made[i]->GetType().GetCode(), kKinds[i].code);
        CImiRef<CImiVar> clone = made[i]->Clone();
        EXPECT_TRUE(clone->IsClass(kKinds[i].rc));
        EXPECT_EQ(clone->GetRefCount(), 1);
    }
}

// CreateVarForType maps each type code to the class in the table. The codes 0, 6, 8, 14, 17 and
// 0xFFFF give a null reference instead.
TEST(ImiVarsTest, CreateVarForType)
{
    struct Case {
        std::uint16_t code; // codes of no kind among them
        const CImiRuntimeClass* rc;
    };
    const Case cases[] = {
        {1, IMI_RUNTIME_CLASS(CImiVarByte)},
        {2, IMI_RUNTIME_CLASS(CImiVarAscii)},
        {3, IMI_RUNTIME_CLASS(CImiVarShort)},
        {4, IMI_RUNTIME_CLASS(CImiVarLong)},
        {5, IMI_RUNTIME_CLASS(CImiVarRational)},
        {7, IMI_RUNTIME_CLASS(CImiVarUndefined)},
        {9, IMI_RUNTIME_CLASS(CImiVarSLong)},
        {10, IMI_RUNTIME_CLASS(CImiVarSRational)},
        {11, IMI_RUNTIME_CLASS(CImiVarIptcDate)},
        {12, IMI_RUNTIME_CLASS(CImiVarIptcTime)},
        {13, IMI_RUNTIME_CLASS(CImiVarSysDateTime)},
        {15, IMI_RUNTIME_CLASS(CImiVarXmpText)},
        {16, IMI_RUNTIME_CLASS(CImiVarXmpArray)},
        {0, nullptr},
        {6, nullptr},
        {8, nullptr},
        {14, nullptr},
        {17, nullptr},
        {0xFFFF, nullptr},
    };
    for (const Case& c : cases) {
        CImiRef<CImiVar> v = CreateVarForType(CImiType(static_cast<ImiTypeCode>(c.code)));
        // A null expected class means the factory must return an empty reference, which CImiRef
        // reports as false.
        if (!c.rc) {
            EXPECT_FALSE(v) << c.code;
            continue;
        }
        ASSERT_TRUE(v) << c.code;
        EXPECT_TRUE(v->IsClass(c.rc)) << c.code;
        // Only codes below 11 must come back empty. The date and time kinds from 11 upward may be
        // made holding a value.
        EXPECT_TRUE(ImiVarIsEmpty(v) || c.code >= 11) << c.code;
    }
}

// The kind depends on the tag id as well as the type code. Code 2 gives CImiVarExifDateTime for
// three ids and plain ASCII otherwise, code 5 gives the GPS kind for four ids, and code 7 gives
// the comment kind for one id.
TEST(ImiVarsTest, CreateVarForTagType)
{
    struct Case {
        std::uint16_t code;
        ImiTagId id;
        int minCount;
        const CImiRuntimeClass* rc;
        // This is what GetCount reports after creation, which need not equal minCount. A date
        // asked for 20 gives 19, the GPS and XMP kinds give 0, and a negative minCount of -3 gives
        // 0.
        int count;
    };
    const Case cases[] = {
        {1, 0x02030000, 4, IMI_RUNTIME_CLASS(CImiVarByte), 4},
        {2, 0x02010132, 20, IMI_RUNTIME_CLASS(CImiVarExifDateTime), 19},
        {2, 0x02029003, 20, IMI_RUNTIME_CLASS(CImiVarExifDateTime), 19},
        {2, 0x02029004, 20, IMI_RUNTIME_CLASS(CImiVarExifDateTime), 19},
        {2, 0x02030001, 2, IMI_RUNTIME_CLASS(CImiVarAscii), 2},
        {3, 0x02010112, 1, IMI_RUNTIME_CLASS(CImiVarShort), 1},
        {4, 0x02010100, 0, IMI_RUNTIME_CLASS(CImiVarLong), 0},
        {5, 0x02030002, 3, IMI_RUNTIME_CLASS(CImiVarExifGpsCoord), 0},
        {5, 0x02030004, 3, IMI_RUNTIME_CLASS(CImiVarExifGpsCoord), 0},
        {5, 0x02030014, 3, IMI_RUNTIME_CLASS(CImiVarExifGpsCoord), 0},
        {5, 0x02030016, 3, IMI_RUNTIME_CLASS(CImiVarExifGpsCoord), 0},
        {5, 0x02030006, 1, IMI_RUNTIME_CLASS(CImiVarRational), 1},
        {7, 0x02029286, 8, IMI_RUNTIME_CLASS(CImiVarExifComment), 8},
        {7, 0x02029000, 4, IMI_RUNTIME_CLASS(CImiVarUndefined), 4},
        {9, 0, 2, IMI_RUNTIME_CLASS(CImiVarSLong), 2},
        {10, 0, -3, IMI_RUNTIME_CLASS(CImiVarSRational), 0},
        {11, 0x03020037, 1, IMI_RUNTIME_CLASS(CImiVarIptcDate), 1},
        {12, 0x0302003C, 1, IMI_RUNTIME_CLASS(CImiVarIptcTime), 1},
        {13, 0x01010004, 1, IMI_RUNTIME_CLASS(CImiVarSysDateTime), 1},
        {15, 0x040C0001, 1, IMI_RUNTIME_CLASS(CImiVarXmpText), 0},
        {16, 0x040C0002, 1, IMI_RUNTIME_CLASS(CImiVarXmpArray), 0},
        {6, 0x02010132, 1, nullptr, 0},
        {14, 0, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        CImiRef<CImiVar> v = CreateVarForTagType(static_cast<ImiTypeCode>(c.code), c.id, c.minCount);
        if (!c.rc) {
            EXPECT_FALSE(v);
            continue;
        }
        // std::hex makes a failure print the tag id in hexadecimal.
        ASSERT_TRUE(v) << std::hex << c.id;
        EXPECT_TRUE(v->IsClass(c.rc)) << std::hex << c.id;
        EXPECT_EQ(v->GetCount(), c.count) << std::hex << c.id;
    }
    // New elements are zero: 0/1 for fractions, zero characters for text.
    EXPECT_EQ(Text(*CreateVarForTagType(IMI_TYPE_URATIONAL, 0x02030006, 2)), "0/1 0/1");
    // A signed fraction asked for one element likewise holds the single element 0/1.
    EXPECT_EQ(Text(*CreateVarForTagType(IMI_TYPE_SRATIONAL, 0, 1)), "0/1");
    EXPECT_EQ(
        static_cast<const CImiVarAscii*>(CreateVarForTagType(IMI_TYPE_ASCII, 0x02030001, 2).Get())->GetText(),
        std::string(2, '\0'));
    // FromString replaces the two zero characters made at creation instead of keeping the
    // two-element shape, so the raw bytes afterwards are just those of "N".
    CImiRef<CImiVar> ref = CreateVarForTagType(IMI_TYPE_ASCII, 0x02030001, 2);
    ASSERT_TRUE(ref->FromString("N", 1));
    EXPECT_EQ(Raw(*ref), B("N"));
    // A new EXIF date holds the operation '=' and an OLE date of 0.0.
    CImiRef<CImiVar> date = CreateVarForTagType(IMI_TYPE_ASCII, 0x02010132, 20);
    EXPECT_EQ(static_cast<const CImiVarExifDateTime*>(date.Get())->GetOperation(), '=');
    EXPECT_EQ(static_cast<const CImiVarExifDateTime*>(date.Get())->GetDateTime().GetOleDate(), 0.0);
}

// A mixed set of values of every kind, with the awkward ones.
std::vector<CImiRef<CImiVar>> MixedValues()
{
    // The values cover extremes (0xFFFFFFFF, the lowest 32-bit int), equal fractions written
    // differently (1/2 and 2/4), zero and negative denominators, text that differs only in case,
    // UTF-8 text, text of zero characters, default empty values, an invalid date, a date that is
    // only a shift, and GPS values with one element or a zero denominator. There are 40 in all.
    std::vector<CImiRef<CImiVar>> v;
    // Each raw pointer from new is handed straight to a CImiRef.
    auto add = [&v](CImiVar* p) { v.push_back(CImiRef<CImiVar>(p)); };
    add(new CImiVarShort(1, 5));
    add(new CImiVarLong(1, 7));
    add(new CImiVarLong(1, 0xFFFFFFFFu));
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit in an int
    // literal, so -2147483648 would negate a wider type.
    add(new CImiVarSLong(1, -2147483647 - 1));
    add(new CImiVarSLong(1, 5));
    add(new CImiVarByte(1, 200));
    add(new CImiVarUndefined(1, 0));
    add(new CImiVarShort);
    add(new CImiVarLong);
    add(new CImiVarRational(1, 1, 2));
    add(new CImiVarRational(1, 2, 4));
    add(new CImiVarRational(1, 1, 0));
    add(new CImiVarRational(1, 0, 0));
    add(new CImiVarRational(1, 4294967295u, 1));
    add(new CImiVarRational);
    add(new CImiVarSRational(1, -1, 2));
    add(new CImiVarSRational(1, 1, -2));
    add(new CImiVarSRational(1, -1, 0));
    add(new CImiVarAscii("abc", 0));
    add(new CImiVarAscii("ABC", 0));
    add(new CImiVarAscii("Zebra", 0));
    add(new CImiVarAscii("\xC3\xA9t\xC3\xA9", 0));
    add(new CImiVarAscii(2, '\0'));
    add(new CImiVarAscii);
    add(new CImiVarXmpText("abc", 0));
    auto* arr = new CImiVarXmpArray;
    arr->SetItems({"a", "b"});
    add(arr);
    add(new CImiVarXmpArray);
    auto* comment = new CImiVarExifComment;
    comment->SetText("hello");
    add(comment);
    add(new CImiVarExifComment);
    auto* d1 = new CImiVarExifDateTime;
    d1->SetDateTime(CImiDateTime(2008, 7, 15, 10, 20, 30));
    add(d1);
    auto* d2 = new CImiVarExifDateTime;
    CImiDateTime invalid;
    invalid.SetStatus(CImiDateTime::invalid);
    d2->SetDateTime(invalid);
    add(d2);
    auto* d3 = new CImiVarExifDateTime;
    d3->SetShift('+', CImiDateTimeSpan(1, 0, 0, 0));
    add(d3);
    add(new CImiVarSysDateTime(CImiDateTime(2024, 1, 1, 0, 0, 0)));
    add(new CImiVarSysDateTime(CImiDateTime(2023, 1, 1, 0, 0, 0)));
    auto* idate = new CImiVarIptcDate;
    idate->SetDate(CImiDateTime(2008, 1, 1, 0, 0, 0));
    add(idate);
    add(new CImiVarIptcTime);
    auto* gps = new CImiVarExifGpsCoord;
    gps->SetDegrees(48.5);
    add(gps);
    auto* gpsShort = new CImiVarExifGpsCoord;
    gpsShort->SetValues({{48, 1}});
    add(gpsShort);
    add(new CImiVarExifGpsCoord(CImiRational(1, 0)));
    add(new CImiVarExifGpsCoord);
    return v;
}

// With 40 values the triple loop makes 64,000 checks: reflexive, antisymmetric by sign, transitive
// for "not greater", and transitive for equality. Compare can return magnitudes such as 2 or
// INT_MAX, so only signs are compared.
TEST(ImiVarsTest, CompareIsATotalOrder)
{
    const auto v = MixedValues();
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(v[i]->Compare(v[i]), 0) << i;
        for (size_t j = 0; j < n; ++j) {
            // ASSERT stops at the first broken pair instead of flooding the log with failures from
            // thousands of triples.
            const int ij = Sign(v[i]->Compare(v[j]));
            ASSERT_EQ(ij, -Sign(v[j]->Compare(v[i]))) << i << " " << j;
            for (size_t k = 0; k < n; ++k) {
                const int jk = Sign(v[j]->Compare(v[k]));
                const int ik = Sign(v[i]->Compare(v[k]));
                if (ij <= 0 && jk <= 0) {
                    ASSERT_LE(ik, 0) << i << " " << j << " " << k;
                }
                if (ij == 0 && jk == 0) {
                    ASSERT_EQ(ik, 0) << i << " " << j << " " << k;
                }
            }
        }
    }
    // A null value counts as empty.
    CImiVarShort empty;
    // A null argument counts as an empty value: an empty Short compares equal to it, and a Short
    // holding 1 compares greater.
    EXPECT_EQ(empty.Compare(nullptr), 0);
    EXPECT_EQ(CImiVarShort(1, 1).Compare(nullptr), 1);
}

// std::stable_sort needs a strict weak order. Reversing the values first means the sorted result
// cannot simply be the order in which they were built.
TEST(ImiVarsTest, StableSortGivesAConsistentOrder)
{
    auto v = MixedValues();
    std::reverse(v.begin(), v.end());
    std::stable_sort(v.begin(), v.end(),
                     [](const CImiRef<CImiVar>& a, const CImiRef<CImiVar>& b) { return a->Compare(b) < 0; });
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            ASSERT_LE(v[i]->Compare(v[j]), 0) << i << " " << j;
    // Empty values come first.
    EXPECT_TRUE(ImiVarIsEmpty(v.front()));
    EXPECT_FALSE(ImiVarIsEmpty(v.back()));
}

// The cases show that values of the integer kinds compare by number, and the result is the signed
// difference: 5 against 7 gives -2, and 200 against 100 gives 100. For 0xFFFFFFFF against the
// lowest int the difference overflows an int, so the result is clamped to INT_MAX. The reverse
// gives -INT_MAX, which keeps the two results exact negatives of each other.
TEST(ImiVarsTest, IntegerKindsCompareByValue)
{
    struct Case {
        // Each member takes ownership of the raw pointer from the new in its initializer.
        CImiRef<CImiVar> a, b;
        int result;
    };
    const Case cases[] = {
        {new CImiVarShort(1, 5), new CImiVarLong(1, 7), -2},
        {new CImiVarLong(1, 7), new CImiVarShort(1, 5), 2},
        {new CImiVarSLong(1, -1), new CImiVarLong(1, 1), -2},
        {new CImiVarLong(1, 0xFFFFFFFFu), new CImiVarSLong(1, -2147483647 - 1), INT_MAX}, // clamped
        {new CImiVarSLong(1, -2147483647 - 1), new CImiVarLong(1, 0xFFFFFFFFu), -INT_MAX},
        {new CImiVarByte(1, 200), new CImiVarUndefined(1, 100), 100},
        {new CImiVarShort, new CImiVarLong, 0}, // two empty values are equal
        {new CImiVarShort, new CImiVarLong(1, 0), -1},
        {new CImiVarShort(1, 5), new CImiVarRational(1, 5, 1), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a->Compare(c.b), c.result) << Text(*c.a) << " vs " << Text(*c.b);
}

// FromString(ToString(v)) gives v again, as the XML, Excel and CSV exchanges need.
TEST(ImiVarsTest, TextRoundTripForEveryKind)
{
    // Empty values are left out. The added values cover byte bounds (0 and 0xFF), a full 65535 in
    // several elements, negative signed longs, a JIS comment of 10 raw bytes, and a time with a
    // zone of 11 raw bytes.
    std::vector<CImiRef<CImiVar>> values;
    for (const auto& v : MixedValues())
        if (!ImiVarIsEmpty(v))
            values.push_back(v);
    values.push_back(new CImiVarByte(B({0, 9, 10, 15, 16, 99, 0xA0, 0xFF}).data(), 8));
    values.push_back(new CImiVarShort(3, 65535));
    values.push_back(new CImiVarSLong(2, -123456));
    auto* jis = new CImiVarExifComment;
    const Bytes raw = Cat(B({'J', 'I', 'S', 0, 0, 0, 0, 0}), B({0x1B, 0x24}));
    ASSERT_TRUE(SetRaw(*jis, raw, static_cast<int>(raw.size())));
    values.push_back(jis);
    auto* zoned = new CImiVarIptcTime;
    ASSERT_TRUE(SetRaw(*zoned, B("235959-0930"), 11));
    values.push_back(zoned);

    size_t checked = 0;
    for (const auto& v : values) {
        std::string text;
        // When ToString returns false there is no text to parse back.
        if (!v->ToString(text, 0))
            continue; // nothing to carry (an invalid coordinate, an unknown operation)
        SCOPED_TRACE(v->GetRuntimeClass()->name + std::string(": ") + text);
        // Into a fresh value of the same kind with as many elements as the
        // factories give for the tag (the undefined kind keeps its count).
        CImiRef<CImiVar> fresh = v->Clone();
        if (fresh->IsClass(IMI_RUNTIME_CLASS(CImiVarUndefined)) ||
            fresh->IsClass(IMI_RUNTIME_CLASS(CImiVarIptcTime)) ||
            fresh->IsClass(IMI_RUNTIME_CLASS(CImiVarExifComment))) {
            // Keep the shape (count, zone, original bytes) and overwrite the content.
        } else {
            // CreateVarForType knows only the type code, so for the EXIF date it gives plain ASCII
            // and for the GPS coordinate a plain rational. The class check catches this, and those
            // kinds are then made directly.
            CImiRef<CImiVar> blank = CreateVarForType(v->GetType());
            if (blank && blank->IsClass(v->GetRuntimeClass()))
                fresh = blank;
            else if (v->IsClass(IMI_RUNTIME_CLASS(CImiVarExifDateTime)))
                fresh = new CImiVarExifDateTime;
            else if (v->IsClass(IMI_RUNTIME_CLASS(CImiVarExifGpsCoord)))
                fresh = new CImiVarExifGpsCoord;
            else if (v->IsClass(IMI_RUNTIME_CLASS(CImiVarExifComment)))
                fresh = new CImiVarExifComment;
        }
        // The exact class is compared here, not just a kind of it.
        if (v->GetRuntimeClass() == IMI_RUNTIME_CLASS(CImiVarExifDateTime) &&
            !static_cast<const CImiVarExifDateTime*>(v.Get())->GetDateTime().IsValid())
            continue; // "Invalid DateTime" is shown, not parsed
        ASSERT_TRUE(fresh->FromString(text, 0));
        ++checked;
        // Comparing equal and printing the same text again means the parse lost nothing of the
        // value. For a fraction, 2/4 prints reduced, is parsed back as 1/2 and compares equal,
        // though its raw bytes differ.
        EXPECT_EQ(fresh->Compare(v), 0);
        EXPECT_EQ(Text(*fresh), text);
        // Fractions are shown reduced: the same number, not the same bytes.
        if (!v->IsClass(IMI_RUNTIME_CLASS(CImiVarRational)) &&
            !v->IsClass(IMI_RUNTIME_CLASS(CImiVarSRational))) {
            EXPECT_EQ(Raw(*fresh), Raw(*v));
        }
    }
    // Up to three values may drop out through the two continue statements above. Any more would
    // mean values are escaping the check.
    EXPECT_GE(checked, values.size() - 3);
}

// Stored numbers never follow the process's locale. The German locale is
// made once per run by CTest (the "german_locale" set-up in the build folder:
// localedef takes seconds); without it the test skips, except in CI.
TEST(ImiVarsTest, NumbersIgnoreAGermanLocale)
{
    // A compile-time definition gives the folder where the build makes the locale.
    const std::string folder = ORVELLA_TEST_LOCALE_DIR;
    // Only CI set to exactly "true" turns a missing locale into a failure instead of a skip.
    const bool ci = std::getenv("CI") && std::string(std::getenv("CI")) == "true";
    if (!std::filesystem::exists(folder + "/de_DE.UTF-8/LC_NUMERIC")) {
        const std::string why = "no German locale in " + folder +
                                ": run the test through ctest, which makes it (Debian package locales)";
        if (ci)
            FAIL() << why;
        GTEST_SKIP() << why;
    }

    // The old LOCPATH and locale are saved so they can be put back. The locale name is copied into
    // a string because a later setlocale call may overwrite the buffer it returned.
    const char* oldLocPath = std::getenv("LOCPATH");
    const std::string savedLocPath = oldLocPath ? oldLocPath : "";
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    // LOCPATH tells glibc's setlocale to look for compiled locales in this folder.
    setenv("LOCPATH", folder.c_str(), 1);
    const char* active = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!active) {
        // FAIL and GTEST_SKIP return from the test, so the environment is restored before either
        // one.
        oldLocPath ? setenv("LOCPATH", savedLocPath.c_str(), 1) : unsetenv("LOCPATH");
        if (ci)
            FAIL() << "de_DE.UTF-8 could not be activated from " << folder;
        GTEST_SKIP() << "de_DE.UTF-8 could not be activated from " << folder;
    }
    char probe[32];
    // A comma here proves that printf-style formatting now uses the German decimal separator.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5"); // the locale really is active

    CImiVarExifGpsCoord gps;
    EXPECT_TRUE(gps.FromString("30.45", 0));
    // The text 30.45 is read as decimal degrees: 30 degrees, then 0.45 × 60 = 27 minutes stored as
    // 27000/1000, and seconds of 0/1.
    EXPECT_EQ(gps.GetValues(), (std::vector<CImiRational>{{30, 1}, {27000, 1000}, {0, 1}}));
    // The minutes print with six decimals and a point, even though the active locale would print a
    // comma.
    EXPECT_EQ(Text(gps), "30\xC2\xB0 27.000000'");
    // Three numbers are read as degrees, minutes and seconds, and the seconds keep their fraction.
    EXPECT_TRUE(gps.FromString("10 20 30.5", 0));
    EXPECT_EQ(Text(gps), "10\xC2\xB0 20' 30.500000\"");
    EXPECT_EQ(ImiFormatFixed(30.45, 4), "30.4500");
    double d = 0;
    EXPECT_TRUE(ImiReadDouble("30.45", d));
    EXPECT_EQ(d, 30.45);
    CImiRational r;
    // With 2, as here, 30.45 becomes 3045/100.
    EXPECT_TRUE(DoubleToRational(30.45, 2, r));
    EXPECT_EQ(r, CImiRational(3045, 100));
    CImiVarSysDateTime sys(CImiDateTime(2024, 12, 13, 18, 30, 5));
    EXPECT_EQ(Text(sys), "13.12.2024 18:30:05");

    // There are no ASSERTs in the checks above, so a failed EXPECT still reaches this restore.
    std::setlocale(LC_ALL, savedLocale.c_str());
    oldLocPath ? setenv("LOCPATH", savedLocPath.c_str(), 1) : unsetenv("LOCPATH");
}

} // namespace
