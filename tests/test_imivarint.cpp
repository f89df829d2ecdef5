/*
 * Tests the integer-valued vars (Short, Long, SLong, Byte and Undefined) through the same CImiVar
 * interface. Raw bytes are decoded and written back in either byte order, and short, null or
 * negative-sized input fails without changes. Display text is checked with and without a count
 * limit, including the cut mark, and FromString with its delimiters, partial reads, truncation to
 * the element width and hex for byte kinds. Undefined values keep their byte count when text is
 * parsed into them. Element access is checked against bounds, and CopyTo and Clone are checked for
 * how they treat existing objects held through CImiRef.
 */
#include <gtest/gtest.h>

#include <functional>

#include "imilib/imivars.h"
#include "tests/support/imivar_testutil.h"

using namespace IMILib;
using namespace ImiVarTest;

namespace {

// Builds a fresh var of kind V so a case table can hold its factory as a std::function.
template <class V>
CImiRef<CImiVar> New()
{
    return CImiRef<CImiVar>(new V);
}

TEST(ImiVarIntTest, RawInBothByteOrders)
{
    struct Case {
        const char* what;
        std::function<CImiRef<CImiVar>()> make;
        Bytes raw;
        int count;
        ImiByteOrder order;
        std::vector<long long> elements;
    };
    // Examples: the short bytes 01 02 read as 0x0201 little-endian and 0x0102 big-endian. For
    // "longer buffer than count" only count × 2 = 4 of the 5 bytes are read, and count 0 gives an
    // empty value.
    const Case cases[] = {
        {"short le", New<CImiVarShort>, B({1, 2}), 1, IMI_LITTLE_ENDIAN, {0x0201}},
        {"short be", New<CImiVarShort>, B({1, 2}), 1, IMI_BIG_ENDIAN, {0x0102}},
        {"long le",
         New<CImiVarLong>,
         B({1, 2, 3, 4, 5, 6, 7, 8}),
         2,
         IMI_LITTLE_ENDIAN,
         {0x04030201, 0x08070605}},
        {"long be", New<CImiVarLong>, B({1, 2, 3, 4}), 1, IMI_BIG_ENDIAN, {0x01020304}},
        {"slong be", New<CImiVarSLong>, B({0xFF, 0xFF, 0xFF, 0xFE}), 1, IMI_BIG_ENDIAN, {-2}},
        {"slong le", New<CImiVarSLong>, B({0xFE, 0xFF, 0xFF, 0xFF}), 1, IMI_LITTLE_ENDIAN, {-2}},
        {"byte", New<CImiVarByte>, B({0, 0x7F, 0xFF}), 3, IMI_BIG_ENDIAN, {0, 0x7F, 0xFF}},
        {"undefined", New<CImiVarUndefined>, B({9, 8}), 2, IMI_LITTLE_ENDIAN, {9, 8}},
        {"longer buffer than count", New<CImiVarShort>, B({1, 0, 2, 0, 3}), 2, IMI_LITTLE_ENDIAN, {1, 2}},
        {"count 0", New<CImiVarShort>, B({1, 0}), 0, IMI_LITTLE_ENDIAN, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImiRef<CImiVar> v = c.make();
        ASSERT_TRUE(SetRaw(*v, c.raw, c.count, c.order));
        ASSERT_EQ(v->GetCount(), static_cast<int>(c.elements.size()));
        std::vector<long long> got;
        std::int64_t e0 = 0;
        // Only the first element is read back generically, and it is compared only when the case
        // expects any elements.
        if (ImiGetIntegerElement0(v, e0))
            got.push_back(e0);
        if (!c.elements.empty()) {
            EXPECT_EQ(got.front(), c.elements.front());
        }
        // GetSize is the number of bytes the value used, so writing it back must reproduce exactly
        // that prefix of the input. In the longer-buffer case that is 4 of the 5 bytes.
        const Bytes expected(c.raw.begin(), c.raw.begin() + v->GetSize());
        EXPECT_EQ(Raw(*v, c.order), expected);
    }
    // The elements themselves for one multi-element case.
    CImiVarLong l;
    ASSERT_TRUE(SetRaw(l, B({1, 2, 3, 4, 5, 6, 7, 8}), 2, IMI_BIG_ENDIAN));
    EXPECT_EQ(l.GetValues(), (std::vector<std::uint32_t>{0x01020304, 0x05060708}));
}

TEST(ImiVarIntTest, ShortOrMissingRawInputFailsAndChangesNothing)
{
    // Two elements, each 7. Every call below fails: 3 bytes are fewer than 2 × 2, the buffer is
    // null, the count is negative, or the size is negative.
    CImiVarShort v(2, 7);
    const Bytes three = B({1, 2, 3});
    EXPECT_FALSE(v.SetRaw(three.data(), 3, 2, IMI_LITTLE_ENDIAN));
    EXPECT_FALSE(v.SetRaw(nullptr, 4, 2, IMI_LITTLE_ENDIAN));
    EXPECT_FALSE(v.SetRaw(three.data(), 3, -1, IMI_LITTLE_ENDIAN));
    EXPECT_FALSE(v.SetRaw(three.data(), -3, 1, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(v.GetValues(), (std::vector<std::uint16_t>{7, 7}));

    Bytes buffer(4, 0xEE);
    // Writing raw output needs 4 bytes for two shorts. A smaller or null buffer fails and writes
    // nothing.
    EXPECT_FALSE(v.GetRaw(buffer.data(), 3, IMI_LITTLE_ENDIAN));
    EXPECT_FALSE(v.GetRaw(nullptr, 4, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(buffer, Bytes(4, 0xEE));
}

TEST(ImiVarIntTest, ToStringWithCuts)
{
    struct Case {
        const char* what;
        CImiRef<CImiVar> value;
        int maxCount;
        const char* text;
    };
    // Bytes print as hex, right-aligned in two characters. A nonzero maxCount below the count cuts
    // the list and appends "  ...", and a maxCount of 0 means no limit. An empty var produces no
    // text, which Text reports as "<unchanged>".
    const Case cases[] = {
        {"bytes in hex", new CImiVarByte(B({10, 255}).data(), 2), 0, " A FF"},
        {"bytes cut", new CImiVarByte(B({10, 255}).data(), 2), 1, " A  ..."},
        {"undefined in hex", new CImiVarUndefined(B({0, 0xAB}).data(), 2), 0, " 0 AB"},
        {"longs cut",
         [] {
             auto* l = new CImiVarLong;
             l->SetValues({1, 2, 3});
             return CImiRef<CImiVar>(l);
         }(),
         2, "1 2  ..."},
        {"max count not below count", new CImiVarLong(3, 4), 3, "4 4 4"},
        {"signed", new CImiVarSLong(1, -5), 0, "-5"},
        {"big unsigned", new CImiVarLong(1, 4294967295u), 0, "4294967295"},
        {"short", new CImiVarShort(2, 65535), 16, "65535 65535"},
        {"empty leaves text", new CImiVarShort, 0, "<unchanged>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(*c.value, c.maxCount), c.text);
    }
    std::string shown;
    // Twenty zero bytes.
    CImiVarByte many(nullptr, 20);
    ASSERT_TRUE(many.ToDisplayString(shown));
    EXPECT_EQ(shown.substr(shown.size() - 7), " 0  ...");
    // Without a limit the display still cuts at 16 elements: 16 entries of two characters, 15
    // separating spaces and the five-character cut mark make 47 + 5 = 52.
    EXPECT_EQ(shown.size(), 16u * 3 + 4);
}

TEST(ImiVarIntTest, FromStringCases)
{
    struct Case {
        const char* what;
        CImiRef<CImiVar> value;
        std::string text;
        int maxCount;
        bool result;
        const char* after;
    };
    auto longs = [](std::vector<std::uint32_t> v) {
        auto* l = new CImiVarLong;
        l->SetValues(std::move(v));
        return CImiRef<CImiVar>(l);
    };
    // Values are truncated to the element width: 65537 becomes 1 for a short, and the hex 100
    // becomes 0 for a byte. A token is read up to its first non-digit, so "0x10" gives 0 for a
    // short. A parse that reads nothing fails only when the var is empty.
    const Case cases[] = {
        {"delimiters", new CImiVarLong, "1, 2\t3", 0, true, "1 2 3"},
        {"newline and runs", new CImiVarLong, " 1,,\n2 ", 0, true, "1 2"},
        {"overwrites first, keeps rest", longs({1, 2, 3}), "7", 0, true, "7 2 3"},
        {"nothing readable on empty", new CImiVarLong, "x", 0, false, "<unchanged>"},
        {"nothing readable keeps elements", longs({1, 2}), "x", 0, true, "1 2"},
        {"stops at bad token", new CImiVarLong, "1 x 3", 0, true, "1"},
        {"max count", new CImiVarLong, "1 2 3", 2, true, "1 2"},
        {"minus wraps for unsigned", new CImiVarLong, "-1", 0, true, "4294967295"},
        {"rest of token ignored", new CImiVarLong, "12abc", 0, true, "12"},
        {"short cut to 16 bits", new CImiVarShort, "65537", 0, true, "1"},
        {"signed", new CImiVarSLong, "-5", 0, true, "-5"},
        {"signed reads decimal, not octal", new CImiVarSLong, "010", 0, true, "10"},
        {"no hex for short", new CImiVarShort, "0x10 1A", 0, true, "0 1"},
        {"overflowing 64 bits stops", new CImiVarLong, "99999999999999999999", 0, false, "<unchanged>"},
        {"bytes read their hex text", new CImiVarByte, " A FF", 0, true, " A FF"},
        {"bytes: lower case and 0x", new CImiVarByte, "ff 0x1b 7", 0, true, "FF 1B  7"},
        {"bytes cut to 8 bits", new CImiVarByte, "100", 0, true, " 0"},
        {"bytes: cut mark ends the list", new CImiVarByte, " 1  2  ...", 0, true, " 1  2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value->FromString(c.text, c.maxCount), c.result);
        EXPECT_EQ(Text(*c.value), c.after);
    }
}

TEST(ImiVarIntTest, UndefinedKeepsItsByteCount)
{
    // Byte text is hex, so "A B" overwrites the first two bytes with 10 and 11 and keeps 3 and 4.
    // Values beyond the existing four bytes are dropped.
    CImiVarUndefined four(B({1, 2, 3, 4}).data(), 4);
    EXPECT_TRUE(four.FromString("A B", 0));
    EXPECT_EQ(four.GetValues(), (std::vector<std::uint8_t>{10, 11, 3, 4}));
    EXPECT_TRUE(four.FromString("5 6 7 8 9", 0));
    EXPECT_EQ(four.GetCount(), 4);

    // A limit below the count is a failure and, unlike before, changes nothing.
    CImiVarUndefined limited(B({1, 2, 3, 4}).data(), 4);
    EXPECT_FALSE(limited.FromString("9 9", 2));
    EXPECT_EQ(limited.GetValues(), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    CImiVarUndefined empty;
    // An empty undefined value stays empty, yet the parse still reports success.
    EXPECT_TRUE(empty.FromString("5", 0));
    EXPECT_EQ(empty.GetCount(), 0);

    // A null source gives three zero bytes.
    empty.SetData(nullptr, 3);
    EXPECT_EQ(empty.GetValues(), (std::vector<std::uint8_t>{0, 0, 0}));
    empty.SetData(B("0220").data(), 4);
    EXPECT_EQ(Raw(empty), B("0220"));
}

TEST(ImiVarIntTest, ElementAccessIsBounded)
{
    // Two elements of 0xFFFFFFFF. Reading an index outside 0..1 or into a null pointer fails and
    // leaves `v` alone.
    CImiVarLong l(2, 0xFFFFFFFFu);
    int v = 42;
    EXPECT_FALSE(l.GetElement(&v, -1));
    EXPECT_FALSE(l.GetElement(&v, 2));
    EXPECT_FALSE(l.GetElement(nullptr, 0));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(l.GetElement(&v, 1));
    // The unsigned 0xFFFFFFFF reads into an int as -1.
    EXPECT_EQ(v, -1);
    // The arguments are value first, then index, so indexes -1 and 2 are refused.
    EXPECT_FALSE(l.SetElement(1, -1));
    EXPECT_FALSE(l.SetElement(1, 2));

    CImiVarByte b(1, 0);
    // Only the low 8 bits are kept: 0x1FF is stored as 0xFF.
    EXPECT_TRUE(b.SetElement(0x1FF, 0));
    EXPECT_TRUE(b.GetElement(&v, 0));
    EXPECT_EQ(v, 0xFF);
    std::uint8_t e = 7;
    EXPECT_FALSE(b.GetAt(1, e));
    EXPECT_EQ(e, 7);
    EXPECT_FALSE(b.SetAt(-1, 3));
}

TEST(ImiVarIntTest, CloneAndCopyTo)
{
    CImiRef<CImiVar> a(new CImiVarShort(2, 5));
    CImiRef<CImiVar> target(new CImiVarShort(1, 1));
    CImiRef<CImiVar> otherHolder = target;
    // Same kind, so the elements are copied into the existing object and `otherHolder` sees the
    // change.
    a->CopyTo(target);
    // Copied in place: every holder of the target sees the new elements.
    EXPECT_EQ(target.Get(), otherHolder.Get());
    EXPECT_EQ(Text(*otherHolder), "5 5");

    CImiRef<CImiVar> wrongKind(new CImiVarLong(1, 1));
    CImiVar* old = wrongKind;
    // A target of a different kind is replaced by a new object of the source's kind.
    a->CopyTo(wrongKind);
    EXPECT_NE(wrongKind.Get(), old);
    EXPECT_TRUE(wrongKind->IsClass(IMI_RUNTIME_CLASS(CImiVarShort)));

    CImiRef<CImiVar> empty;
    // An empty reference receives a new copy.
    a->CopyTo(empty);
    ASSERT_TRUE(empty);
    EXPECT_EQ(Text(*empty), "5 5");
    // Copying onto itself leaves the value intact.
    a->CopyTo(a);
    EXPECT_EQ(Text(*a), "5 5");

    CImiRef<CImiVar> clone = a->Clone();
    EXPECT_NE(clone.Get(), a.Get());
    EXPECT_EQ(clone->Compare(a), 0);
    EXPECT_TRUE(clone->IsClass(IMI_RUNTIME_CLASS(CImiVarShort)));
}

} // namespace
