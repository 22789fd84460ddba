/*
 * Checks date and time arithmetic against the FILETIME conversions of Windows, which give an
 * independent second answer. Small helpers turn day numbers into calendar dates and back, and
 * loops walk long runs of days or half hours comparing both sides. CLS_Time counts seconds from
 * the start of 1901 in universal time in 32 bits, with 0 as the invalid value, and its plain
 * readings are local. Print options are shared by all objects, so a test that changes one puts the
 * old value back. The Berlin tests at the end depend on the TZ variable of the process.
 */
#include "common/CLS_Date.h"
#include "common/CLS_String.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Day number of 1 January 1601, the start of the system's own FILETIME count.
const uint32_t kJulian1601 = 2305814;

// The calendar date of a day number by the system's own conversion, independent of ours.
SYSTEMTIME SystemDate(uint32_t julian)
{
    ULARGE_INTEGER u;
    // FILETIME counts units of 100 ns, so a day is 86400 * 10000000 of them. Day 2415386 is 109572
    // days after 1601 began and comes out as 1 January 1901. The subtraction is unsigned: a day
    // number below kJulian1601 would wrap.
    u.QuadPart = uint64_t(julian - kJulian1601) * 86400ULL * 10000000ULL;
    FILETIME ft = {u.LowPart, u.HighPart};
    SYSTEMTIME st = {};
    FileTimeToSystemTime(&ft, &st);
    return st;
}

// The reverse of SystemDate: the time fields stay zero, so the division by one day leaves no
// remainder. A date that Windows refuses gives 0, the same value the tests expect from Jday for a
// date that does not exist.
uint32_t SystemJulian(int year, int month, int day)
{
    SYSTEMTIME st = {};
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return 0;
    ULARGE_INTEGER u = {{ft.dwLowDateTime, ft.dwHighDateTime}};
    return uint32_t(u.QuadPart / (86400ULL * 10000000ULL)) + kJulian1601;
}

// Building a std::string from a null pointer is undefined, so null becomes a visible marker. It
// also keeps null apart from an empty text, which several tests expect.
std::string Text(const CLS_String& s)
{
    return s.c_str() ? s.c_str() : "<null>";
}

// The buffer starts zeroed, so an unset variable reads as an empty name and the Berlin tests are
// skipped.
std::string ZoneName()
{
    char tz[64] = {};
    GetEnvironmentVariableA("TZ", tz, sizeof tz);
    return tz;
}

}  // namespace

TEST(CLS_Date, EveryDayOfTheRangeRoundTripsAndAgreesWithTheSystemCalendar)
{
    for (uint32_t j = CLS_Date::FirstJulian; j <= CLS_Date::LastJulian; ++j) {
        SYSTEMTIME st = SystemDate(j);
        int m, d, y;
        // Mdy and Jday take the month before the day, while the three-number constructor takes the
        // day first. Swapped arguments would still pass for dates such as 5 May.
        CLS_Date::Mdy(j, m, d, y);
        ASSERT_EQ(st.wYear, y) << j;
        ASSERT_EQ(st.wMonth, m) << j;
        ASSERT_EQ(st.wDay, d) << j;
        ASSERT_EQ(j, CLS_Date::Jday(m, d, y)) << j;
        CLS_Date date;
        date.SetJulian(j);
        // SYSTEMTIME numbers Sunday 0 and Monday 1; WeekDay runs from Monday 1 to Sunday 7, so
        // only Sunday needs translating.
        ASSERT_EQ(st.wDayOfWeek == 0 ? 7 : st.wDayOfWeek, date.WeekDay()) << j;
        // Days are counted from 1, so 1 January, at distance 0 from itself, must give 1.
        ASSERT_EQ(int(j - SystemJulian(y, 1, 1)) + 1, date.DayOfYear()) << j;
    }
}

TEST(CLS_Date, ValidAndInvalidCalendarDates)
{
    struct Case {
        int month, day, year;
        uint32_t julian;  // 0: does not exist
    } cases[] = {
        {1, 1, 1901, 2415386},
        {1, 1, 2000, 2451545},
        {2, 29, 2000, SystemJulian(2000, 2, 29)},
        {2, 29, 1900, 0},
        {2, 29, 2023, 0},
        {2, 30, 2024, 0},
        {4, 31, 2024, 0},
        {13, 1, 2024, 0},
        {0, 1, 2024, 0},
        {1, 0, 2024, 0},
        {12, 31, 2400, SystemJulian(2400, 12, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.julian, CLS_Date::Jday(c.month, c.day, c.year))
            << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(6, CLS_Date(1, 1, 2000).WeekDay());
    EXPECT_STREQ("Saturday", CLS_Date(1, 1, 2000).NameOfDay());
    // Day first here: this is 30 February, which must produce an invalid date and not roll over
    // into March.
    EXPECT_FALSE(CLS_Date(30, 2, 2024).IsValid());
}

// Years 0 to 69 belong to 2000 and later, 70 to 99 to 1900 and later, and from 100 on a year is
// taken as written. The rule has to hold for Jday and for both constructors.
TEST(CLS_Date, TwoDigitYearsPivotAtSeventy)
{
    struct Case {
        int year, full;
    } cases[] = {{15, 2015}, {0, 2000}, {69, 2069}, {70, 1970}, {99, 1999}, {100, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(CLS_Date::Jday(1, 5, c.full), CLS_Date::Jday(1, 5, c.year)) << c.year;
        if (c.year != 0) {  // year 0 counts days from 1901 in this form
            // The two-number constructor takes a day of the year and a year. Day 1 plus 59 (31 +
            // 28) is 1 March in a common year; a leap year needs one day more.
            EXPECT_EQ(CLS_Date::Jday(3, 1, c.full), CLS_Date(1, c.year).Julian() + 59 +
                (CLS_Date::LeapYear(c.full) ? 1 : 0)) << c.year;
        }
    }
    EXPECT_EQ(2015, CLS_Date(5, 1, 15).Year());
}

TEST(CLS_Date, DayOfYearConstructorAndLatestDate)
{
    EXPECT_EQ(2415386u, CLS_Date(0, 0).Julian());
    // With year 0 the first number is an offset from 1 January 1901. The 136 years to 2037 hold
    // 49640 + 34 leap days = 49674 days, and 35 more reach 5 February 2037, the last day CLS_Time
    // accepts.
    CLS_Date last(49709, 0);
    EXPECT_EQ(CLS_Date(5, 2, 2037), last);
    EXPECT_TRUE(CLS_Time::InRange(last));
    EXPECT_FALSE(CLS_Time::InRange(last + 1));
    EXPECT_FALSE(CLS_Time::InRange(CLS_Date(0, 0) - 1));
    // Day 60 is 31 + 29, so it is 29 February in a leap year; in the same way day 366 exists and
    // is 31 December.
    EXPECT_EQ(CLS_Date(29, 2, 2000), CLS_Date(60, 2000));
    EXPECT_EQ(CLS_Date(31, 12, 2000), CLS_Date(366, 2000));
}

// The search ignores case and starts at the last name, so an ambiguous prefix gets the later one:
// "ju" is July, not June, "MA" is May, "s" is September or Sunday, and "t" is Thursday. An empty
// text, an unknown one, or one longer than the name gives 0.
TEST(CLS_Date, NamesAreReadByPrefixFromTheLastBack)
{
    struct Case {
        const char* name;
        int month, weekday;
    } cases[] = {
        {"ju", 7, 0}, {"jun", 6, 0}, {"J", 7, 0}, {"MA", 5, 0}, {"march", 3, 0},
        {"December", 12, 0}, {"s", 9, 7}, {"sat", 0, 6}, {"MONDAY", 0, 1}, {"t", 0, 4},
        {"", 0, 0}, {"x", 0, 0}, {"januaryx", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.month, CLS_Date::IndexOfMonth(c.name)) << c.name;
        EXPECT_EQ(c.weekday, CLS_Date::DayOfWeek(c.name)) << c.name;
    }
    EXPECT_EQ(CLS_Date(14, 6, 2024), CLS_Date(14, "jun", 2024));
    EXPECT_STREQ("June", CLS_Date::NameOfMonth(6));
    // Numbers outside the table give a null pointer, so callers must test the result before using
    // it as text.
    EXPECT_EQ(nullptr, CLS_Date::NameOfMonth(13));
    EXPECT_EQ(nullptr, CLS_Date::NameOfDay(0));
}

TEST(CLS_Date, WeekOfYearIsTheIsoWeekOnEveryDay)
{
    for (uint32_t j = CLS_Date(1, 1, 1902).Julian(); j <= CLS_Date(31, 12, 2036).Julian(); ++j) {
        CLS_Date d;
        d.SetJulian(j);
        // ISO: the week belongs to the year of its Thursday.
        uint32_t thursday = j - uint32_t(d.WeekDay()) + 4;
        int isoYear = SystemDate(thursday).wYear;
        // Thursdays of a year fall seven days apart, so the whole weeks before this one plus 1 is
        // the week number. For Friday 1 January 2021 the Thursday is 31 December 2020, 365 days
        // into 2020: 365 / 7 + 1 = 53.
        int want = int(thursday - SystemJulian(isoYear, 1, 1)) / 7 + 1;
        // WeekOfYear can move the object it is called on to another year, so a fresh one is built
        // for every day.
        CLS_Date first(1, 1, d.Year());
        ASSERT_EQ(want, first.WeekOfYear(d)) << j;
    }
    CLS_Date first(1, 1, 2021);
    EXPECT_EQ(53, first.WeekOfYear(CLS_Date(1, 1, 2021)));
    EXPECT_EQ(CLS_Date(1, 1, 2020), first);  // moved to the year the week belongs to
}

TEST(CLS_Date, ArithmeticAndWeekdays)
{
    CLS_Date d(31, 12, 2023);
    EXPECT_EQ(CLS_Date(1, 1, 2024), d + 1);
    EXPECT_EQ(CLS_Date(1, 1, 2024), 1 + d);
    EXPECT_EQ(366, CLS_Date(1, 1, 2025) - CLS_Date(1, 1, 2024));
    EXPECT_EQ(CLS_Date(1, 3, 2024), ++CLS_Date(29, 2, 2024));
    EXPECT_EQ(-1, CLS_Date(1, 1, 2024).Compare(CLS_Date(2, 1, 2024)));
    EXPECT_EQ(CLS_Date(2, 1, 2024), max(CLS_Date(1, 1, 2024), CLS_Date(2, 1, 2024)));
    // Both ends belong to the range: a date equal to the upper limit is still between.
    EXPECT_TRUE(CLS_Date(5, 1, 2024).Between(CLS_Date(1, 1, 2024), CLS_Date(5, 1, 2024)));

    // Friday 12 January 2024: the Monday on or before, itself, the Sunday before.
    CLS_Date fri(12, 1, 2024);
    EXPECT_EQ(CLS_Date(8, 1, 2024), fri.Previous(1));
    EXPECT_EQ(fri, fri.Previous("friday"));
    EXPECT_EQ(CLS_Date(7, 1, 2024), fri.Previous(7));
    // Weekdays run from 1 to 7; another number gives an invalid date.
    EXPECT_FALSE(fri.Previous(8).IsValid());
    // Weeks counted Monday to Sunday from the week of the start.
    EXPECT_EQ(1u, fri.WeekOf(CLS_Date(14, 1, 2024)));
    // Only three days after the start, but the 15th is a Monday and so opens the second week.
    EXPECT_EQ(2u, fri.WeekOf(CLS_Date(15, 1, 2024)));

    // The result is a day of the year: 31 + 29 + 1 = 61 in leap year 2024 and 60 in 2023. A month
    // that does not exist gives 0.
    EXPECT_EQ(61, CLS_Date(1, 1, 2024).FirstDayOfMonth(3));
    EXPECT_EQ(60, CLS_Date(1, 1, 2023).FirstDayOfMonth(3));
    EXPECT_EQ(0, CLS_Date(1, 1, 2023).FirstDayOfMonth(13));
}

TEST(CLS_Date, TextFormats)
{
    struct Case {
        int format;
        const char* text;
    } cases[] = {
        {1, "January 5, 2015"}, {2, " 5-Jan-15"}, {3, "1/5/15"}, {4, "5/1/15"},
        {5, "5 January 2015"}, {6, "1/5/2015"}, {7, "Monday, January 5, 2015"}, {0, ""}, {8, ""},
    };
    CLS_Date d(5, 1, 2015);
    for (const Case& c : cases) {
        // SetPrintOption returns the value it replaces. The second call therefore restores the old
        // format and at the same time shows that the new one had been stored, even 0 and 8, which
        // print nothing.
        int old = CLS_Date::SetPrintOption(c.format);
        EXPECT_EQ(c.text, Text(d.AsString())) << c.format;
        EXPECT_EQ(c.format, CLS_Date::SetPrintOption(old));
    }
    EXPECT_EQ("", Text(CLS_Date().AsString()));
}

TEST(CLS_Time, LocalMomentsComeBackAsGiven)
{
    struct Case {
        int day, month, year, hour, minute, second;
    } cases[] = {
        {2, 1, 1901, 12, 0, 0}, {29, 2, 2000, 0, 0, 0}, {15, 7, 2024, 23, 59, 59},
        {1, 4, 1990, 12, 30, 0}, {5, 2, 2037, 12, 0, 0},
    };
    // The first and last cases lie far enough inside the range that a zone's offset from universal
    // time cannot push them out of it.
    for (const Case& c : cases) {
        CLS_Date date(c.day, c.month, c.year);
        CLS_Time t(date, c.hour, c.minute, c.second);
        ASSERT_TRUE(t.IsValid()) << c.year;
        EXPECT_EQ(date, CLS_Date(t)) << c.year;
        EXPECT_EQ(c.hour, t.Hour()) << c.year;
        EXPECT_EQ(c.minute, t.Minute()) << c.year;
        EXPECT_EQ(c.second, t.Second()) << c.year;
        FILETIME ft;
        ASSERT_EQ(1, t.ToFileTime(&ft));
        EXPECT_EQ(t, CLS_Time(&ft));
    }
}

TEST(CLS_Time, MomentsOutsideTheThirtyTwoBitRangeAreRefused)
{
    EXPECT_FALSE(CLS_Time(CLS_Date(31, 12, 1900), 12, 0, 0).IsValid());
    // Refused although the 32 bits reach 06:28:15 that day: a local date is accepted only up to 5
    // February, the last whole day.
    EXPECT_FALSE(CLS_Time(CLS_Date(6, 2, 2037), 0, 0, 0).IsValid());
    EXPECT_FALSE(CLS_Time(CLS_Date(), 12, 0, 0).IsValid());

    // The last second the 32 bits hold (6 February 2037 06:28:15 UTC), and the one after.
    FILETIME ft;
    // 4294967295 seconds are 49710 days and 23295 seconds, which is 6 February 2037 at 06:28:15.
    CLS_Time last(0xFFFFFFFFu);
    ASSERT_EQ(1, last.ToFileTime(&ft));
    SYSTEMTIME st;
    FileTimeToSystemTime(&ft, &st);
    EXPECT_EQ(2037, st.wYear);
    EXPECT_EQ(6, st.wDay);
    EXPECT_EQ(6, st.wHour);
    EXPECT_EQ(last, CLS_Time(&ft));
    ULARGE_INTEGER u = {{ft.dwLowDateTime, ft.dwHighDateTime}};
    u.QuadPart += 10000000ULL;
    FILETIME after = {u.LowPart, u.HighPart};
    EXPECT_FALSE(CLS_Time(&after).IsValid());
    FILETIME zero = {0, 0};
    EXPECT_FALSE(CLS_Time(&zero).IsValid());
    // Second 0 is the invalid value, so there is nothing to convert and the call reports 0.
    EXPECT_EQ(0, CLS_Time(0u).ToFileTime(&ft));

    // Arithmetic does not wrap.
    EXPECT_FALSE((last + 1).IsValid());
    EXPECT_FALSE((CLS_Time(10u) - 10).IsValid());
    EXPECT_EQ(CLS_Time(9u), CLS_Time(10u) - 1);
    CLS_Time t(100u);
    EXPECT_EQ(101u, (++t).Seconds());
    // The postfix form returns the value from before the step, so 101 is seen here and 100 on the
    // next line.
    EXPECT_EQ(101u, (t--).Seconds());
    EXPECT_EQ(100u, t.Seconds());
    EXPECT_EQ(CLS_Time(200u), max(t, CLS_Time(200u)));
    EXPECT_TRUE(t.Between(CLS_Time(100u), CLS_Time(101u)));
}

TEST(CLS_Time, UniversalFieldsAndTextFormats)
{
    // One full day is added so that the moment lies well clear of 0; the rest is 13:05:09 in
    // universal time.
    CLS_Time utc(uint32_t(86400 + 13 * 3600 + 5 * 60 + 9));
    EXPECT_EQ(13, utc.HourGMT());
    EXPECT_EQ(5, utc.MinuteGMT());
    EXPECT_EQ(9, utc.Second());

    struct Case {
        int hour, minute, second, format;
        const char* text;
    } cases[] = {
        {13, 5, 9, 0, "1:05 pm"}, {13, 5, 9, 1, "1:05:09 pm"}, {13, 5, 9, 2, "13:05 "},
        {13, 5, 9, 3, "13:05:09 "}, {13, 5, 9, 4, ""}, {0, 0, 0, 1, "0:00:00 am"},
        {12, 30, 0, 1, "12:30:00 pm"}, {11, 59, 59, 0, "11:59 am"},
    };
    // Without the date, AsString gives the time alone. The 12-hour forms write midnight as 0 and
    // noon as 12, and the 24-hour forms end in a space where am or pm would stand.
    int oldDate = CLS_Time::SetPrintDate(0);
    for (const Case& c : cases) {
        CLS_Time t(CLS_Date(15, 1, 2024), c.hour, c.minute, c.second);
        int old = CLS_Time::SetPrintOption(c.format);
        EXPECT_EQ(c.text, Text(t.AsString())) << c.hour << " " << c.format;
        CLS_Time::SetPrintOption(old);
    }
    CLS_Time::SetPrintDate(oldDate);

    // By default: the short local date, a space, the time with seconds; the date format of
    // plain dates stays as it was.
    CLS_Time t(CLS_Date(5, 1, 2015), 13, 5, 9);
    EXPECT_EQ("1/5/2015 1:05:09 pm", Text(t.AsString()));
    // The time was printed with the short date form while the option for plain dates is 1, the
    // long form; printing a time must leave that option untouched.
    EXPECT_EQ(1, CLS_Date::GetPrintOption());
    EXPECT_EQ("January 5, 2015", Text(CLS_Date(5, 1, 2015).AsString()));
}

TEST(CLS_Time, NowIsTodayAndTheSystemClock)
{
    SYSTEMTIME before;
    GetLocalTime(&before);
    CLS_Time now;
    CLS_Date today;
    today.Today();
    ASSERT_TRUE(now.IsValid());
    // The clock is read before and after the moment under test. If both readings give the same
    // day, the moment between them has that day too.
    if (CLS_Date(before) == today) {  // not across midnight
        EXPECT_EQ(today, CLS_Date(now));
    }
    // Given only a time of day, the constructor takes today's date.
    CLS_Time noon(12, 0, 0);
    EXPECT_EQ(12, noon.Hour());
    EXPECT_EQ(today, CLS_Date(noon));
}

// The tests below need a zone with daylight saving; ctest runs them once more with
// TZ=Europe/Berlin (Wine takes the zone from it). Elsewhere they are skipped.
class LocalTimeBerlin : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (ZoneName() != "Europe/Berlin")
            GTEST_SKIP() << "runs with TZ=Europe/Berlin";
        TIME_ZONE_INFORMATION tz;
        ASSERT_NE(TIME_ZONE_ID_INVALID, GetTimeZoneInformation(&tz));
        // Bias is in minutes and is added to local time to get universal time, so one hour east is
        // -60. It leaves out daylight saving and is the same all year. A wrong zone fails here
        // instead of skipping.
        ASSERT_EQ(-60, tz.Bias) << "Wine did not take the zone from TZ";
    }
};

TEST_F(LocalTimeBerlin, LocalTimesFollowTheZonesOwnRules)
{
    struct Case {
        int day, month, year, hour, minute, second;
        uint32_t seconds;  // from Python's zoneinfo; 0: the local time does not exist
        bool dst;
    } cases[] = {
        {31, 3, 2024, 1, 59, 59, 3889299599u, false},
        {31, 3, 2024, 2, 30, 0, 0, false},  // skipped when the clocks go forward
        {31, 3, 2024, 3, 0, 0, 3889299600u, true},
        {1, 7, 2024, 12, 0, 0, 3897280800u, true},
        {15, 1, 2024, 12, 0, 0, 3882769200u, false},
        // The first Sunday of April, when an old fixed rule would start daylight saving; in
        // this zone it had begun a week before.
        {1, 4, 1990, 2, 30, 0, 2816382600u, true},
        {1, 1, 1901, 1, 0, 1, 1u, false},
        {1, 1, 1901, 0, 0, 0, 0, false},  // before 1901 in universal time
        {5, 2, 2037, 23, 59, 59, 4294940399u, false},
    };
    // The clock jumps from 01:59:59 to 03:00:00 on 31 March, yet the two moments are one second
    // apart (3889299599 and 3889299600). In 1901 the first local time that can be held is
    // 01:00:01, because 01:00:00 would be second 0.
    for (const Case& c : cases) {
        CLS_Time t(CLS_Date(c.day, c.month, c.year), c.hour, c.minute, c.second);
        EXPECT_EQ(c.seconds, t.Seconds()) << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
        if (c.seconds) {
            EXPECT_EQ(c.dst, t.IsDST()) << c.year << "-" << c.month << "-" << c.day;
        }
    }
    // The hour that repeats when the clocks go back still reads as that local time.
    CLS_Time twice(CLS_Date(27, 10, 2024), 2, 30, 0);
    // Two moments an hour apart read 02:30 on this day; either one satisfies the test.
    ASSERT_TRUE(twice.IsValid());
    EXPECT_EQ(2, twice.Hour());
    EXPECT_EQ(30, twice.Minute());
}

TEST_F(LocalTimeBerlin, EveryHourOfAYearHasTheRightOffset)
{
    const uint32_t summerFrom = 3889299600u, summerTo = 3907443600u;  // 2024, UTC
    CLS_Time start(CLS_Date(1, 1, 2024), 0, 0, 0);
    ASSERT_TRUE(start.IsValid());
    for (uint32_t s = start.Seconds(); s < start.Seconds() + 366u * 86400u; s += 1800) {
        CLS_Time t(s);
        // The start belongs to summer and the end does not: at summerTo itself the clocks already
        // show winter time.
        bool summer = s >= summerFrom && s < summerTo;
        ASSERT_EQ(summer, t.IsDST()) << s;
        ASSERT_EQ(int64_t(s) + (summer ? 7200 : 3600), t.LocalSeconds64()) << s;
        // Back from the local reading to the same moment (the repeated hour aside).
        if (s + 3600 < summerTo || s >= summerTo + 3600) {
            // From an hour before summerTo to an hour after it the clock reads 02:00 to 02:59
            // twice, so those readings do not name a single moment and are left out.
            CLS_Time back(CLS_Date(t), t.Hour(), t.Minute(), t.Second());
            ASSERT_EQ(s, back.Seconds()) << s;
        }
    }
}
