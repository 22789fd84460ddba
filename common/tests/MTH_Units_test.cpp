/*
 * Checks unit conversion for lengths, areas and times, and a sine table over a quarter turn. A
 * unit object stands for one unit: FromUnit converts a value into it, ToUnit converts out of it,
 * and Convert takes both units as arguments. Float results are partly compared exactly, so the
 * order of multiplication and division and the precision of the factors are part of what is fixed
 * here.
 */
#include "common/MTH_Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using U = MTH_Units;

// Lets a test pass numbers that are not members of the enum, as a bad stored setting would.
U::UNITS Code(int c)
{
    return static_cast<U::UNITS>(c);
}

} // namespace

TEST(MTH_Units, LengthConversionsInSinglePrecision)
{
    // With "from" the value in is given in code and out is in the unit obj; with "to" it is the
    // other way round. For example 100 mm/100 is 1 mm, which is 40 mm/40.
    struct Case { int obj; const char* op; int code; float in; float out; };
    const Case cases[] = {
        {U::MM, "from", U::INCH, 1.0f, 25.40031f},         // the system's own inch
        {U::MM, "from", U::FRACTION_INCH, 1.0f, 25.40031f},
        {U::MILS, "to", U::CM, 1000.0f, 2.540031f},
        {U::MM_100, "from", U::MM, 1.0f, 100.0f},
        {U::MM_100, "to", U::MM_40, 100.0f, 40.0f},
        {U::MM_100, "from", U::MM_1000, 50.0f, 5.0f},
        {U::MM_1000, "from", U::METER, 1.0f, 1000000.0f},
        {U::MM_100, "from", U::INCH_100, 1.0f, 25.40031f},
        {U::INCH, "from", U::FOOT, 1.0f, 12.0f},
        {U::FOOT, "from", U::YARD, 2.0f, 6.0f},
        {U::CM, "from", U::DM, 1.5f, 15.0f},
        {U::MM, "to", U::INCH, 25.40031f, 1.0f},
    };
    for (const Case& c : cases) {
        const U u(Code(c.obj));
        const float got = strcmp(c.op, "from") == 0 ? u.FromUnit(Code(c.code), c.in) : u.ToUnit(Code(c.code), c.in);
        EXPECT_FLOAT_EQ(c.out, got) << c.obj << " " << c.op << " " << c.code;
    }
    // The factors are the single-precision constants: the inch is not 25.4 mm.
    EXPECT_NE(25.4f, U(U::MM).FromUnit(U::INCH, 1.0f));
    // Source factor first, then target: 10 inches in mm/40 exactly as that order rounds in
    // single precision (10 x 25400.31, then / 25).
    EXPECT_EQ(10160.124f, U(U::MM_40).FromUnit(U::INCH, 10.0f));
    // The unit of the object plays no part in Convert; the result equals the mils to cm row above.
    EXPECT_FLOAT_EQ(2.540031f, U(U::MM_100).Convert(U::MILS, U::CM, 1000.0f));
}

TEST(MTH_Units, UnknownCodes)
{
    // An explicit unknown code converts to 0.0.
    for (int bad : {-2, 12, 1000}) {
        EXPECT_EQ(0.0f, U(U::MM_100).Convert(U::MM, Code(bad), 5.0f)) << bad;
        EXPECT_EQ(0.0f, U(U::MM_100).FromUnit(Code(bad), 5.0f)) << bad;
        EXPECT_EQ(0.0f, U(U::MM_100).ToUnit(Code(bad), 5.0f)) << bad;
        EXPECT_STREQ("", U::GetName(Code(bad)));
        EXPECT_STREQ("", U::GetShortName(Code(bad)));
        // A unit object built from a bad setting works in mm/100 instead of giving 0 for all.
        EXPECT_FLOAT_EQ(250.0f, U(Code(bad)).FromUnit(U::MM, 2.5f)) << bad;
        // The area class falls back to square inches, 387.5 of which are 0.25 square metres, and
        // the time class below to minutes, so 120 seconds give 2.
        EXPECT_FLOAT_EQ(0.25f, MTH_Units2(static_cast<MTH_Units2::UNITS>(bad)).ToUnit(MTH_Units2::M2, 387.50075f));
        EXPECT_FLOAT_EQ(2.0f, MTH_TimeUnits(static_cast<MTH_TimeUnits::UNITS>(bad)).FromUnit(MTH_TimeUnits::SECOND, 120.0f));
    }
}

TEST(MTH_Units, Names)
{
    EXPECT_STREQ("mm / 1000", U::GetName(U::MM_1000));
    EXPECT_STREQ("mm/1000", U::GetShortName(U::MM_1000));
    EXPECT_STREQ("inch / 1000", U::GetName(U::MILS));
    EXPECT_STREQ("mils", U::GetShortName(U::MILS));
    EXPECT_STREQ("fr. inch", U::GetShortName(U::FRACTION_INCH));
    EXPECT_STREQ("decimeter", U::GetName(U::DM));
    EXPECT_STREQ("kvadrat", MTH_Units2::GetName(MTH_Units2::QV));
    EXPECT_STREQ("m2", MTH_Units2::GetShortName(MTH_Units2::M2));
    EXPECT_STREQ("", MTH_Units2::GetName(static_cast<MTH_Units2::UNITS>(7)));
    EXPECT_STREQ("hour/100", MTH_TimeUnits::GetName(MTH_TimeUnits::HOUR_100));
    EXPECT_STREQ("sec", MTH_TimeUnits::GetShortName(MTH_TimeUnits::SECOND));
    EXPECT_STREQ("", MTH_TimeUnits::GetShortName(static_cast<MTH_TimeUnits::UNITS>(-1)));
}

TEST(MTH_Units2, AreasInBothPrecisions)
{
    using A = MTH_Units2;
    EXPECT_FLOAT_EQ(1.0f, A(A::M2).FromUnit(A::CM2, 10000.0f));
    EXPECT_NEAR(1.0, A(A::M2).FromUnit(A::CM2, 10000.0), 1e-12);
    EXPECT_FLOAT_EQ(144.0f, A(A::IN2).FromUnit(A::FT2, 1.0f));
    EXPECT_FLOAT_EQ(9.0f, A(A::FT2).FromUnit(A::YD2, 1.0f));
    EXPECT_FLOAT_EQ(100.0f, A(A::CM2).FromUnit(A::DM2, 1.0f));
    EXPECT_FLOAT_EQ(1.0f, A(A::QV).FromUnit(A::CM2, 1000.0f));
    // Areas use an inch of 25.4 mm, unlike the lengths above: 1 / (2.54 x 2.54) = 0.15500031.
    EXPECT_NEAR(0.15500031000062, A(A::IN2).FromUnit(A::CM2, 1.0), 1e-15);
    EXPECT_NEAR(20000.0, A(A::FT2).Convert(A::M2, A::DM2, 200.0), 1e-8);
    // The double form keeps precision the float form loses.
    const double d = A(A::M2).FromUnit(A::IN2, 1234567.0);
    // 1234567 x 0.00064516 = 796.49324572. A float carries about seven digits and could not meet
    // this tolerance.
    EXPECT_NEAR(796.49324572, d, 1e-8);
    EXPECT_EQ(0.0, A(A::M2).FromUnit(static_cast<A::UNITS>(9), 1.0));
    EXPECT_EQ(0.0f, A(A::M2).ToUnit(static_cast<A::UNITS>(-1), 1.0f));
}

TEST(MTH_TimeUnits, Times)
{
    using T = MTH_TimeUnits;
    EXPECT_FLOAT_EQ(1.5f, T(T::MINUTE).FromUnit(T::SECOND, 90.0f));
    EXPECT_FLOAT_EQ(90.0f, T(T::HOUR_100).ToUnit(T::MINUTE, 1.5f));
    EXPECT_FLOAT_EQ(2.5f, T(T::HOUR).FromUnit(T::MINUTE, 150.0f));
    EXPECT_FLOAT_EQ(120.0f, T(T::SECOND).Convert(T::HOUR, T::MINUTE, 2.0f));
    EXPECT_DOUBLE_EQ(1.5, T(T::MINUTE).FromUnit(T::SECOND, 90.0));
    EXPECT_DOUBLE_EQ(5400.0, T(T::SECOND).FromUnit(T::HOUR, 1.5));
    EXPECT_EQ(0.0f, T().FromUnit(static_cast<T::UNITS>(4), 1.0f));
}

TEST(MTH_Gonio, QuarterTurnTable)
{
    MTH_Gonio g(90);
    EXPECT_EQ(0.0, g.Sin(0));
    // The table ends at the constant 1.5707963, not at a more exact half pi, and the comparison is
    // exact, so another constant would fail.
    EXPECT_EQ(std::sin(1.5707963), g.Sin(90));
    EXPECT_EQ(g.Sin(90), g.Cos(0));
    // Exactly 0, because the cosine is read from the sine table backwards; computing it from the
    // constant would leave about 2.7e-8.
    EXPECT_EQ(0.0, g.Cos(90));
    for (uint32_t i = 0; i <= 90; i += 15) {
        EXPECT_EQ(g.Sin(90 - i), g.Cos(i)) << i;
        // The shortened constant shifts each angle by at most about 2.7e-8, which stays within
        // 1e-7.
        EXPECT_NEAR(std::sin(i * 3.14159265358979 / 180.0), g.Sin(i), 1e-7) << i;
    }
    EXPECT_NEAR(0.5, g.Sin(30), 1e-7);
    // Past the table: no read beyond it.
    EXPECT_EQ(0.0, g.Sin(91));
    // Taking 1000000 from 90 in unsigned arithmetic would wrap to a huge index, so the range has
    // to be checked by other means than a negative result.
    EXPECT_EQ(0.0, g.Cos(1000000));
    // No steps at all: a one-step table, not a division by zero.
    MTH_Gonio none(0);
    EXPECT_EQ(0.0, none.Sin(0));
    // With a single step, entry 1 is already the full quarter turn, and the cosine of step 0 reads
    // it.
    EXPECT_EQ(std::sin(1.5707963), none.Cos(0));
    EXPECT_FALSE(std::isnan(none.Sin(1)));
}
