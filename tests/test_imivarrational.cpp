/*
 * Tests the unsigned and signed rational pairs and the vars that hold lists of them. Reduction,
 * conversion to double and float, and building a fraction from a float or from a double with a
 * chosen number of decimals are covered case by case, including every refused input. For the vars,
 * text shows each fraction reduced and marks zero denominators as "<infinite>", while the stored
 * fractions stay as set. Parsing requires an explicit slash. Raw bytes are checked in both orders
 * with size bounds, and comparison is checked to order values exactly and to rank different kinds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "imilib/imiconvert.h"
#include "imilib/imivars.h"
#include "tests/support/imivar_testutil.h"

using namespace IMILib;
using namespace ImiVarTest;

namespace {

TEST(ImiRationalTest, Reduce)
{
    struct U {
        CImiRational in, out;
    };
    // Reduction divides numerator and denominator by their common divisor. Any zero denominator,
    // including 0/0, is left untouched, and 0/5 becomes 0/1.
    for (const U& c : {U{{10, 4}, {5, 2}}, U{{0, 5}, {0, 1}}, U{{7, 0}, {7, 0}}, U{{0, 0}, {0, 0}},
                       U{{4294967295u, 4294967295u}, {1, 1}}, U{{3, 9}, {1, 3}}}) {
        CImiRational r = c.in;
        r.Reduce();
        EXPECT_EQ(r, c.out) << c.in.numerator << "/" << c.in.denominator;
    }
    struct S {
        CImiSRational in, out;
    };
    // The sign is not moved: 6/-4 stays with a negative denominator as 3/-2, and INT_MIN/INT_MIN
    // becomes -1/-1 rather than 1/1.
    for (const S& c :
         {S{{-4, 2}, {-2, 1}}, S{{6, -4}, {3, -2}}, S{{-1, 3}, {-1, 3}}, S{{INT_MIN, INT_MIN}, {-1, -1}},
          S{{INT_MIN, 2}, {INT_MIN / 2, 1}}, S{{5, 0}, {5, 0}}}) {
        CImiSRational r = c.in;
        r.Reduce();
        EXPECT_EQ(r, c.out) << c.in.numerator << "/" << c.in.denominator;
    }
}

TEST(ImiRationalTest, ToDouble)
{
    // 0/0 converts to 0, while any other fraction over 0 converts to infinity.
    EXPECT_EQ(CImiRational(0, 0).ToDouble(), 0.0);
    EXPECT_EQ(CImiRational(1, 4).ToDouble(), 0.25);
    EXPECT_TRUE(std::isinf(CImiRational(1, 0).ToDouble()));
    EXPECT_EQ(CImiRational(4294967295u, 1).ToDouble(), 4294967295.0);
    EXPECT_EQ(CImiSRational(-1, 4).ToDouble(), -0.25);
    EXPECT_FLOAT_EQ(CImiSRational(1, -3).ToFloat(), -1.0f / 3);
}

TEST(ImiRationalTest, SetFromFloat)
{
    struct Case {
        float x;
        CImiRational expected;
    };
    // Examples of the decimal scaling: 2.8f gives 28/10, reduced to 14/5, and 1.0f/3 gives
    // 33333334/10^8, reduced to 16666667/50000000. A negative value wraps the numerator, so -0.5f
    // is stored as (uint32)-5 over 10. Values too small for the scale give 0/1.
    const Case cases[] = {
        {0.5f, {1, 2}},
        {2.25f, {9, 4}},
        {0.1f, {1, 10}},
        {1.1f, {11, 10}},
        {0.0000001f, {0, 1}},
        {2.8f, {14, 5}},
        {0.0f, {0, 1}},
        {1.0f / 3, {16666667, 50000000}},
        {-0.5f, {static_cast<std::uint32_t>(-5), 10}},
        {99999999.9f, {100000000, 1}},
    };
    for (const Case& c : cases) {
        CImiRational r(7, 7);
        EXPECT_TRUE(r.SetFromFloat(c.x)) << c.x;
        EXPECT_EQ(r, c.expected) << c.x;
    }
    // Not finite or beyond 32 bits: refused, fraction untouched.
    for (float x :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 5e9f, -5e9f}) {
        // The starting 7/3 shows that refused inputs leave the fraction untouched.
        CImiRational r(7, 3);
        EXPECT_FALSE(r.SetFromFloat(x)) << x;
        EXPECT_EQ(r, CImiRational(7, 3));
    }
    // Many significant digits at a small magnitude: the scale stops at 10^9.
    CImiRational r;
    ASSERT_TRUE(r.SetFromFloat(1.2345678e-5f));
    EXPECT_GT(r.denominator, 0u);
    EXPECT_LE(r.denominator, 1000000000u);
    EXPECT_NEAR(r.ToDouble(), 1.2345678e-5, 1e-8);
}

TEST(ImiRationalTest, DoubleToRational)
{
    struct Case {
        double x;
        int decimals;
        bool ok;
        CImiRational expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ties round to the even value: 2.5 gives 2 and -1.5 gives -2. The decimal count sets an
    // unreduced power-of-ten denominator, so 1.5 with 3 decimals gives 1500/1000. The two LogBase
    // results are refused like NaN and infinity.
    const Case cases[] = {
        {2.5, 0, true, {2, 1}},
        {2.51, 0, true, {3, 1}},
        {1.5, 3, true, {1500, 1000}},
        {-1.5, 0, true, {static_cast<std::uint32_t>(-2), 1}},
        {24.12, 3, true, {24120, 1000}},
        {1.5, 12, true, {1500000000, 1000000000}}, // decimals taken at most 9
        {0.25, -3, true, {0, 1}},
        {nan, 2, false, {0, 1}},
        {std::numeric_limits<double>::infinity(), 0, false, {0, 1}},
        {1e10, 0, false, {0, 1}},
        {4294967295.4, 0, true, {4294967295u, 1}},
        {4294967295.6, 0, false, {0, 1}}, // rounding would wrap to 0
        {2 * LogBase(2, 0), 1, false, {0, 1}},
        {2 * LogBase(2, -4), 1, false, {0, 1}},
    };
    for (const Case& c : cases) {
        CImiRational r(9, 9);
        EXPECT_EQ(DoubleToRational(c.x, c.decimals, r), c.ok) << c.x;
        if (c.ok) {
            EXPECT_EQ(r, c.expected) << c.x;
        } else {
            EXPECT_EQ(r, CImiRational(9, 9));
        }
        // The returning overload gives the result, or 0/1 whenever the reference overload fails.
        EXPECT_EQ(DoubleToRational(c.x, c.decimals), c.expected) << c.x;
    }
}

TEST(ImiVarRationalTest, TextShowsReducedFractions)
{
    CImiVarRational v;
    // Display text is reduced (10/4 shows as 5/2) and 3/0 shows as "<infinite>".
    v.SetValues({{10, 4}, {3, 0}});
    EXPECT_EQ(Text(v), "5/2 <infinite>");
    EXPECT_EQ(v.GetRational(0), CImiRational(10, 4)); // the stored fraction is not reduced

    // One element, -4/2, shown reduced as -2/1.
    CImiVarSRational s(1, -4, 2);
    EXPECT_EQ(Text(s), "-2/1");
    s.SetValues({{-1, 3}, {6, -4}, {0, 0}});
    EXPECT_EQ(Text(s), "-1/3 3/-2 <infinite>");
    EXPECT_EQ(Text(s, 1), "-1/3  ...");
    EXPECT_EQ(Text(CImiVarRational()), "<unchanged>");
}

TEST(ImiVarRationalTest, FromString)
{
    struct Case {
        const char* text;
        int maxCount;
        bool ok;
        std::vector<CImiRational> after;
    };
    // Each element needs a slash with no spaces around it, and parsing stops at the first bad
    // token. "<infinite>" reads back as 0/0 and "-1/2" wraps the numerator. "7/8/9" stops after
    // 7/8.
    const Case cases[] = {
        {"1/2,3/4", 0, true, {{1, 2}, {3, 4}}},
        {"1/2 x 3/4", 0, true, {{1, 2}}},
        {"5", 0, false, {}},
        {"3 / 4", 0, false, {}},
        {"5/2 <infinite>", 0, true, {{5, 2}, {0, 0}}},
        {"1/0", 0, true, {{1, 0}}},
        {"-1/2", 0, true, {{4294967295u, 2}}},
        {"1/2 3/4 5/6", 2, true, {{1, 2}, {3, 4}}},
        {"7/8/9", 0, true, {{7, 8}}},
    };
    for (const Case& c : cases) {
        CImiVarRational v;
        EXPECT_EQ(v.FromString(c.text, c.maxCount), c.ok) << c.text;
        EXPECT_EQ(v.GetValues(), c.after) << c.text;
    }
    CImiVarRational kept(3, 1, 1);
    // Only the first element is replaced; the other two 1/1 elements remain.
    EXPECT_TRUE(kept.FromString("2/3", 0));
    EXPECT_EQ(Text(kept), "2/3 1/1 1/1");

    CImiVarSRational s;
    EXPECT_TRUE(s.FromString("-3/4 5/-6", 0));
    EXPECT_EQ(s.GetValues(), (std::vector<CImiSRational>{{-3, 4}, {5, -6}}));
}

TEST(ImiVarRationalTest, RawBothOrdersAndBounds)
{
    // The second fraction is 0xFFFFFFFF over 0. The unsigned var reads it as 4294967295/0 and the
    // signed var as -1/0. Both write the same bytes back because zero denominators are not
    // reduced.
    const Bytes le = B({1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    const Bytes be = B({0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    for (auto [bytes, order] : {std::pair{le, IMI_LITTLE_ENDIAN}, std::pair{be, IMI_BIG_ENDIAN}}) {
        CImiVarRational v;
        ASSERT_TRUE(SetRaw(v, bytes, 2, order));
        EXPECT_EQ(v.GetValues(), (std::vector<CImiRational>{{1, 2}, {4294967295u, 0}}));
        EXPECT_EQ(Raw(v, order), bytes);
        CImiVarSRational s;
        ASSERT_TRUE(SetRaw(s, bytes, 2, order));
        EXPECT_EQ(s.GetRational(1), CImiSRational(-1, 0));
        EXPECT_EQ(Raw(s, order), bytes);
    }
    CImiVarRational v(1, 3, 4);
    // Two rationals need 16 bytes, so 15 bytes fail, as does a null buffer.
    EXPECT_FALSE(v.SetRaw(le.data(), 15, 2, IMI_LITTLE_ENDIAN));
    EXPECT_FALSE(v.SetRaw(nullptr, 16, 2, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(v.GetValues(), (std::vector<CImiRational>{{3, 4}}));
    Bytes small(7, 0xEE);
    EXPECT_FALSE(v.GetRaw(small.data(), 7, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(small, Bytes(7, 0xEE));

    CImiRational r(5, 5);
    EXPECT_FALSE(v.GetRational(1, r));
    EXPECT_FALSE(v.GetRational(-1, r));
    EXPECT_EQ(r, CImiRational(5, 5));
    // An index outside the single element gives 0/1. Integer element access is refused for
    // rationals.
    EXPECT_EQ(v.GetRational(3), CImiRational(0, 1));
    EXPECT_FALSE(v.SetRational({1, 1}, 1));
    int e = 0;
    EXPECT_FALSE(v.GetElement(&e, 0));
    EXPECT_FALSE(v.SetElement(1, 0));
    // Fill replaces the contents with two copies of 1/3.
    v.Fill(2, {1, 3});
    EXPECT_EQ(Text(v), "1/3 1/3");
}

TEST(ImiVarRationalTest, Compare)
{
    // Each case gives the expected sign of a compared to b. All fractions with a zero denominator,
    // 0/0 included, compare equal to each other and after every number, so 0/0 sorts above 0/1.
    // Unsigned values rank after signed ones.
    auto u = [](std::uint32_t n, std::uint32_t d) { return CImiRef<CImiVar>(new CImiVarRational(1, n, d)); };
    auto s = [](std::int32_t n, std::int32_t d) { return CImiRef<CImiVar>(new CImiVarSRational(1, n, d)); };
    struct Case {
        CImiRef<CImiVar> a, b;
        int sign;
    };
    const Case cases[] = {
        {u(1, 2), u(3, 4), -1},
        {u(2, 4), u(1, 2), 0},
        {u(4294967295u, 4294967294u), u(4294967294u, 4294967293u), -1}, // exact, where single precision ties
        {u(1, 0), u(4294967295u, 1), 1}, // zero denominators sort after every number
        {u(1, 0), u(5, 0), 0},
        {u(0, 0), u(7, 0), 0},
        {u(0, 0), u(0, 1), 1},
        {s(-1, 2), s(1, -3), -1},
        {s(1, -2), s(-1, 2), 0},
        {s(-5, 0), s(INT_MAX, 1), 1},
        {u(1, 2), s(1, 2), 1}, // different kinds: by rank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(c.a->Compare(c.b)), c.sign) << Text(*c.a) << " vs " << Text(*c.b);
        // The reverse comparison must give the opposite sign.
        EXPECT_EQ(Sign(c.b->Compare(c.a)), -c.sign) << Text(*c.b) << " vs " << Text(*c.a);
    }
}

} // namespace
