/*
 * Tests CImiVarExifGpsCoord, a coordinate held as three unsigned rationals: degrees, minutes and
 * seconds. The value can be set from decimal degrees, from degrees and decimal minutes, or from
 * all three parts, each checked against inclusive limits. The tests also cover its display text
 * and the notations FromString accepts, and show that text read back gives the same angle. Raw
 * bytes are checked in both byte orders, with reduction on input and bounds on every access. A
 * final test covers malformed element counts and infinite values, and how those compare. Every
 * setter or parse that fails must leave the stored values as they were.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imilib/imivars.h"
#include "tests/support/imivar_testutil.h"

using namespace IMILib;
using namespace ImiVarTest;

namespace {

using R = CImiRational;
using Rs = std::vector<CImiRational>;

TEST(ImiVarGpsTest, SettersAndText)
{
    CImiVarExifGpsCoord v;
    ASSERT_TRUE(v.SetDegrees(48.8567));
    // Whole degrees go in the first rational and the remainder becomes minutes with three
    // decimals. Worked example: 0.8567 × 60 = 51.402, which is stored as 51402/1000 with seconds
    // 0/1.
    EXPECT_EQ(v.GetValues(), (Rs{{48, 1}, {51402, 1000}, {0, 1}}));
    // With zero seconds the text shows minutes to six decimals and leaves out the seconds part.
    EXPECT_EQ(Text(v), "48\xC2\xB0 51.402000'");

    ASSERT_TRUE(v.SetDegMinSec(48, 51, 24.12));
    // Seconds are kept to three decimals: 24.12 becomes 24120/1000.
    EXPECT_EQ(v.GetValues(), (Rs{{48, 1}, {51, 1}, {24120, 1000}}));
    EXPECT_EQ(Text(v), "48\xC2\xB0 51' 24.120000\"");
    // Degrees are computed as d + (m + s/60)/60.
    EXPECT_NEAR(v.GetDegrees(), 48 + (51 + 24.12 / 60) / 60, 1e-12);

    ASSERT_TRUE(v.SetDegMin(10, 30.5));
    EXPECT_EQ(v.GetValues(), (Rs{{10, 1}, {30500, 1000}, {0, 1}}));

    // Inclusive limits; everything outside or not finite fails and changes nothing.
    EXPECT_TRUE(v.SetDegMinSec(180, 60, 60));
    // This snapshot of the limit values lets the check at the end prove that none of the refused
    // calls below changed anything.
    const Rs limits = v.GetValues();
    EXPECT_FALSE(v.SetDegMinSec(181, 0, 0));
    EXPECT_FALSE(v.SetDegMinSec(0, 61, 0));
    // Seconds just above 60 fail, while exactly 60 passed above.
    EXPECT_FALSE(v.SetDegMinSec(0, 0, 60.001));
    EXPECT_FALSE(v.SetDegMinSec(0, 0, -0.5));
    EXPECT_FALSE(v.SetDegMinSec(0, 0, std::nan("")));
    EXPECT_FALSE(v.SetDegMin(0, INFINITY));
    EXPECT_FALSE(v.SetDegrees(-0.1));
    EXPECT_FALSE(v.SetDegrees(180.1));
    EXPECT_FALSE(v.SetDegrees(std::nan("")));
    EXPECT_EQ(v.GetValues(), limits);
}

TEST(ImiVarGpsTest, FromStringNotations)
{
    struct Case {
        const char* text;
        bool ok;
        Rs after;
    };
    // Non-default starting values make any change by a failed parse visible.
    const Rs before = {{1, 1}, {2, 1}, {3, 1}};
    // Two numbers read as degrees and minutes with seconds 0/1. Three numbers store seconds over
    // 1000, so "+48 30 0" gives 0/1000. A trailing hemisphere letter is ignored, but a leading
    // letter, any negative part, a non-finite number or empty text fails.
    const Case cases[] = {
        {"48\xC2\xB0 51' 24.12\"", true, {{48, 1}, {51, 1}, {24120, 1000}}},
        {"48\xC2\xB0"
         "51'24.12\"",
         true,
         {{48, 1}, {51, 1}, {24120, 1000}}},
        {"48.8567", true, {{48, 1}, {51402, 1000}, {0, 1}}},
        {"48 51.402", true, {{48, 1}, {51402, 1000}, {0, 1}}},
        {"48\xC2\xB0 51.402000'", true, {{48, 1}, {51402, 1000}, {0, 1}}},
        {"48\xB0 30'", true, {{48, 1}, {30000, 1000}, {0, 1}}}, // degree sign of old Windows texts
        {"+48 30 0", true, {{48, 1}, {30, 1}, {0, 1000}}},
        {"180 60 60", true, {{180, 1}, {60, 1}, {60000, 1000}}},
        {"48\xC2\xB0 51' N", true, {{48, 1}, {51000, 1000}, {0, 1}}},
        {"181", false, before},
        {"-5", false, before},
        {"10 20 -5", false, before},
        {"-1 30", false, before},
        {"nan", false, before},
        {"inf 3", false, before},
        {"N 48", false, before},
        {"", false, before},
    };
    for (const Case& c : cases) {
        CImiVarExifGpsCoord v;
        v.SetValues(before);
        EXPECT_EQ(v.FromString(c.text, 0), c.ok) << c.text;
        EXPECT_EQ(v.GetValues(), c.after) << c.text;
    }
}

TEST(ImiVarGpsTest, TextReadsBackAsTheSameCoordinate)
{
    // Each entry must survive a round trip from text back to degrees. Worked example for the
    // fifth: 488567/10000 is 48.8567 degrees, all held in the first rational. The last entry has
    // fractional minutes and nonzero seconds at the same time.
    const Rs values[] = {
        {{48, 1}, {51, 1}, {24120, 1000}},
        {{48, 1}, {51402, 1000}, {0, 1}},
        {{0, 1}, {0, 1}, {1, 1000}},
        {{180, 1}, {0, 1}, {0, 1}},
        {{488567, 10000}, {0, 1}, {0, 1}}, // fractional degrees, as some
                                           // files hold them
        {{48, 1}, {5140, 100}, {12, 1}},
    };
    for (const Rs& r : values) {
        CImiVarExifGpsCoord v;
        v.SetValues(r);
        const std::string text = Text(v);
        CImiVarExifGpsCoord back;
        ASSERT_TRUE(back.FromString(text, 0)) << text;
        EXPECT_NEAR(back.GetDegrees(), v.GetDegrees(), 1e-6) << text;
    }
    CImiVarExifGpsCoord fractional;
    fractional.SetValues({{488567, 10000}, {0, 1}, {0, 1}});
    // Fractional degrees are split into whole degrees and minutes in the text: 0.8567 × 60 gives
    // 51.402000.
    EXPECT_EQ(Text(fractional), "48\xC2\xB0 51.402000'");
}

TEST(ImiVarGpsTest, RawReducesAndIsBounded)
{
    CImiVarExifGpsCoord v;
    // The third rational is 0x0BB8/100, which is 3000/100. The check below shows that SetRaw
    // reduces it to 30/1.
    const Bytes le = B({48, 0, 0, 0, 1, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0, 0, 0xB8, 0x0B, 0, 0, 100, 0, 0, 0});
    ASSERT_TRUE(SetRaw(v, le, 3));
    EXPECT_EQ(v.GetValues(), (Rs{{48, 1}, {30, 1}, {30, 1}}));
    const Bytes be = B({0, 0, 0, 48, 0, 0, 0, 1, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0, 0, 30, 0, 0, 0, 1});
    // Big-endian output writes the reduced 30/1, not the 3000/100 that was read in.
    EXPECT_EQ(Raw(v, IMI_BIG_ENDIAN), be);
    CImiVarExifGpsCoord fromBe;
    ASSERT_TRUE(SetRaw(fromBe, be, 3, IMI_BIG_ENDIAN));
    EXPECT_EQ(fromBe.GetValues(), v.GetValues());

    // Three rationals need 3 × 8 = 24 bytes, so 23 bytes fail, as does a null buffer. The values
    // set above stay.
    EXPECT_FALSE(v.SetRaw(le.data(), 23, 3, IMI_LITTLE_ENDIAN));
    EXPECT_FALSE(v.SetRaw(nullptr, 24, 3, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(v.GetValues(), (Rs{{48, 1}, {30, 1}, {30, 1}}));

    R r(9, 9);
    // Indexes outside 0..2 fail and leave `r` as it was. The overload that returns its result
    // gives 0/1 for them instead.
    EXPECT_FALSE(v.GetRational(3, r));
    EXPECT_FALSE(v.GetRational(-1, r));
    EXPECT_EQ(r, R(9, 9));
    EXPECT_EQ(v.GetRational(5), R(0, 1));
    EXPECT_FALSE(v.SetRational(R(1, 1), 3));
}

TEST(ImiVarGpsTest, MalformedCoordinates)
{
    CImiVarExifGpsCoord two;
    two.SetValues({{48, 1}, {30, 1}});
    // A coordinate needs exactly three rationals. With two it is invalid and yields no display
    // text.
    EXPECT_FALSE(two.IsValid());
    EXPECT_EQ(Text(two), "<unchanged>");
    double d = 7;
    // On failure the reference overload leaves `d` at 7, while the returning overload gives 0.0.
    EXPECT_FALSE(two.GetDegrees(d));
    EXPECT_EQ(d, 7);
    EXPECT_EQ(two.GetDegrees(), 0.0);

    CImiVarExifGpsCoord infinite;
    // A zero denominator in the degrees makes the angle infinite, so it cannot be converted or
    // shown.
    infinite.SetValues({{48, 0}, {0, 1}, {0, 1}});
    EXPECT_FALSE(infinite.GetDegrees(d));
    EXPECT_EQ(Text(infinite), "<unchanged>");

    CImiVarExifGpsCoord a, b;
    a.SetValues({{48, 1}, {30, 1}, {0, 1}});
    b.SetValues({{48, 1}, {31, 1}, {0, 1}});
    EXPECT_EQ(a.Compare(&b), -1);
    EXPECT_EQ(b.Compare(&a), 1);
    EXPECT_EQ(a.Compare(&a), 0);
    // Values of other counts still compare, within bounds.
    EXPECT_EQ(two.Compare(&a), 0); // 48 30 is the same angle
    two.SetValues({{48, 1}});
    // A single rational of 48 is 48 degrees, which is below 48.5.
    EXPECT_EQ(two.Compare(&a), -1);
    // The infinite degrees value sorts after every finite angle.
    EXPECT_EQ(infinite.Compare(&a), 1);
    CImiVarRational rational(3, 48, 1);
    // A plain rational var holding 48/1 is a different kind, so the comparison is nonzero and has
    // opposite signs in the two directions.
    EXPECT_EQ(Sign(a.Compare(&rational)), -Sign(rational.Compare(&a)));
    EXPECT_NE(a.Compare(&rational), 0);
}

} // namespace
