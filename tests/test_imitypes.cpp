/*
 * Checks the helpers that split and build tag ids, the table of type codes with their sizes, names
 * and Exiv2 equivalents, and the mapping from errno values to result codes. Each test walks a
 * table of expected values, so a new case is usually just a new row. SCOPED_TRACE puts the failing
 * input into the failure message.
 */
#include <gtest/gtest.h>

#include "imilib/imitypes.h"

using namespace IMILib;

namespace {

// One row per id: which of the three levels it is and the parts it yields, with -1 for a part that
// level does not have.
struct IdCase {
    ImiTagId id;
    bool tag, group, family;
    int fam, grp, tg;
};

TEST(TagIdTest, LevelsAndParts)
{
    // The rows fit an id with the family in the top byte, the group in the next byte and the tag
    // in the low 16 bits: 0x02010132 gives family 2, group 1, tag 0x0132. 0x00010000 is still tag
    // level though its family byte is 0, and 0 is family level with family 0.
    const IdCase cases[] = {
        {0x02010132, true, false, false, 2, 1, 0x0132},
        {0x0201, false, true, false, 2, 1, -1},
        {2, false, false, true, 2, -1, -1},
        {0, false, false, true, 0, -1, -1},
        {0xFFFFFFFF, true, false, false, 255, 255, 0xFFFF},
        {0x0401000D, true, false, false, 4, 1, 0x0D},
        {0x00010000, true, false, false, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        EXPECT_EQ(IsTagIdTagLevel(c.id), c.tag);
        EXPECT_EQ(IsTagIdGroupLevel(c.id), c.group);
        EXPECT_EQ(IsTagIdFamilyLevel(c.id), c.family);
        // Exactly one of the three level predicates must hold for every id.
        EXPECT_EQ(int(IsTagIdTagLevel(c.id)) + IsTagIdGroupLevel(c.id) + IsTagIdFamilyLevel(c.id), 1);
        EXPECT_EQ(GetTagIdFamily(c.id), c.fam);
        EXPECT_EQ(GetTagIdGroup(c.id), c.grp);
        EXPECT_EQ(GetTagIdTag(c.id), c.tg);
    }
    EXPECT_EQ(MakeTagId(2, 1, 0x132), 0x02010132u);
    EXPECT_EQ(MakeGroupId(2, 1), 0x0201u);
}

TEST(TypeCodeTest, Table)
{
    // Indexed by type code. A code counts as valid exactly when its size here is above zero, so
    // code 6, with size 0, is invalid yet still has the name invalid6.
    const int sizes[] = {0, 1, 1, 2, 4, 8, 0, 1, 0, 4, 8, 8, 11, 8, 0, 0, 0, 0};
    for (unsigned code = 0; code < std::size(sizes); ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CImiType::GetSize(code), sizes[code]);
        EXPECT_EQ(CImiType::IsValidCode(code), sizes[code] > 0);
    }
    EXPECT_STREQ(CImiType(static_cast<ImiTypeCode>(6)).GetName(), "invalid6");
    EXPECT_STREQ(CImiType(IMI_TYPE_SYSDATETIME).GetName(), "sysdatetime");
    EXPECT_STREQ(CImiType(IMI_TYPE_XMPTEXT).GetName(), "");
    EXPECT_FALSE(CImiType(IMI_TYPE_XMPARRAY).IsValid());
    EXPECT_EQ(CImiType(IMI_TYPE_IPTCTIME).GetSize(), 11);
}

TEST(TypeCodeTest, FromName)
{
    // Seeded with 99 so the first check can see that a failed lookup leaves the output untouched.
    // The capitalised "Byte" is refused, while the names of invalid codes are still found.
    auto code = static_cast<ImiTypeCode>(99);
    EXPECT_FALSE(CImiType::TypeCodeFromName("Byte", code));
    EXPECT_EQ(code, 99);
    ASSERT_TRUE(CImiType::TypeCodeFromName("invalid0", code));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(CImiType::TypeCodeFromName("invalid6", code));
    EXPECT_EQ(code, 6);
    ASSERT_TRUE(CImiType::TypeCodeFromName("iptctime", code));
    EXPECT_EQ(code, 12);
    EXPECT_FALSE(CImiType::TypeCodeFromName("", code));
}

TEST(TypeCodeTest, Exiv2Translation)
{
    ImiTypeCode code = {};
    ASSERT_TRUE(CImiType::TypeCodeFromExiv2(Exiv2::date, code));
    EXPECT_EQ(code, 11);
    ASSERT_TRUE(CImiType::TypeCodeFromExiv2(Exiv2::invalidTypeId, code));
    EXPECT_EQ(code, 0);
    // Exiv2 ids 1 to 10 map to the same numbers. Every id in the loop below has no mapping at all.
    for (int t = 1; t <= 10; ++t) {
        ASSERT_TRUE(CImiType::TypeCodeFromExiv2(static_cast<Exiv2::TypeId>(t), code));
        EXPECT_EQ(code, t);
    }
    // Exiv2's TIFF float, double and IFD types share numbers with our date codes.
    for (auto t : {Exiv2::tiffFloat, Exiv2::tiffDouble, Exiv2::tiffIfd, Exiv2::unsignedLongLong,
                   Exiv2::signedLongLong, Exiv2::tiffIfd8, Exiv2::string, Exiv2::comment, Exiv2::xmpText})
        EXPECT_FALSE(CImiType::TypeCodeFromExiv2(t, code)) << t;

    // The IPTC time and date codes map back to Exiv2. The system date-time and the two XMP codes
    // have no Exiv2 counterpart, so the lookup fails for them.
    Exiv2::TypeId id = Exiv2::invalidTypeId;
    ASSERT_TRUE(CImiType::TypeCodeToExiv2(IMI_TYPE_IPTCTIME, id));
    EXPECT_EQ(id, Exiv2::time);
    ASSERT_TRUE(CImiType::TypeCodeToExiv2(IMI_TYPE_IPTCDATE, id));
    EXPECT_EQ(id, Exiv2::date);
    EXPECT_FALSE(CImiType::TypeCodeToExiv2(IMI_TYPE_SYSDATETIME, id));
    EXPECT_FALSE(CImiType::TypeCodeToExiv2(IMI_TYPE_XMPTEXT, id));
    EXPECT_FALSE(CImiType::TypeCodeToExiv2(IMI_TYPE_XMPARRAY, id));
}

TEST(ResultCodeTest, ErrnoMapping)
{
    EXPECT_EQ(HResultFromErrno(ENOENT), MakeHResult(0x80070002));
    EXPECT_EQ(HResultFromErrno(EACCES), MakeHResult(0x80070005));
    EXPECT_EQ(HResultFromErrno(EBUSY), MakeHResult(0x80070020));
    EXPECT_EQ(HResultFromErrno(ETXTBSY), MakeHResult(0x80070020));
    EXPECT_EQ(HResultFromErrno(ENOSPC), MakeHResult(0x80070070));
    EXPECT_TRUE(Failed(IMI_E_OPEN_FAILED));
    EXPECT_TRUE(Succeeded(S_OK));
    // Converting an errno value to a Win32 error and back must give the original value, shown here
    // for ELOOP.
    EXPECT_EQ(ErrnoFromWin32(Win32ErrorFromErrno(ELOOP)), ELOOP);
}

} // namespace
