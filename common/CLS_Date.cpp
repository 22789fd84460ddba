/*
 * Turns calendar dates into day numbers and moments into seconds since 1901, and both back into
 * fields and text. Dates enter through Jday and leave through Mdy, and 0 stands for an invalid
 * date or time. CLS_Time holds UTC and asks Windows for the local view when an hour, a date or a
 * text is wanted, so those results follow the machine's zone settings. The print formats are
 * settings shared by the AsString methods, and their setters return the old value so that a caller
 * can restore it.
 */
#include "common/CLS_Date.h"
#include "common/CLS_String.h"
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Slot 0 is a filler so that a month number from 1 to 12 indexes the table directly; the tables
// below do the same.
const char* const kMonthNames[13] = {nullptr, "January", "February", "March", "April", "May",
    "June", "July", "August", "September", "October", "November", "December"};
const char* const kMonthUpper[13] = {nullptr, "JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY",
    "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kDayNames[8] = {nullptr, "Monday", "Tuesday", "Wednesday", "Thursday",
    "Friday", "Saturday", "Sunday"};
const char* const kDayUpper[8] = {nullptr, "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
    "FRIDAY", "SATURDAY", "SUNDAY"};
const int kDaysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Day of the year on which a month starts in a common year: March is 31 + 28 + 1 = 60.
const int kFirstDayOfMonth[13] = {0, 1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

int g_datePrint = 1;
int g_timePrint = 1;
int g_timeDatePrint = 6;

// Seconds between the FILETIME epoch (1601) and ours (1901).
const int64_t kEpochOffset = 9467020800LL;
const int64_t kTicksPerSecond = 10000000LL;
// Marks a failed conversion. It cannot be mistaken for a moment, because the lowest real result of
// ToSeconds is -kEpochOffset, the start of 1601.
const int64_t kNoTime = INT64_MIN;

int PivotYear(int year)
{
    // Year 0 becomes 2000, 69 becomes 2069 and 70 becomes 1970; negative years and years from 100
    // up pass unchanged.
    if (year >= 0 && year <= 99)
        return year < 70 ? 2000 + year : 1900 + year;
    return year;
}

int MatchName(const char* name, const char* const* upper, int count)
{
    if (!name || !*name)
        return 0;
    size_t n = strlen(name);
    // Only the first n characters of a table name are compared, so "tue" finds 2. The length test
    // rules out text longer than the name, such as "Mayor" against "MAY". Counting down settles
    // ties: "T" gives Thursday (4), not Tuesday (2).
    for (int i = count; i >= 1; --i)
        if (n <= strlen(upper[i]) && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE,
                name, int(n), upper[i], int(n)) == CSTR_EQUAL)
            return i;
    return 0;
}

// Seconds since 1901 of a calendar moment (in whatever frame it is given).
int64_t ToSeconds(const SYSTEMTIME& st)
{
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return kNoTime;
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    // The division drops fractions of a second. The subtraction is signed, so moments from 1601 to
    // 1900 come out negative.
    return int64_t(u.QuadPart / kTicksPerSecond) - kEpochOffset;
}

bool FromSeconds(int64_t seconds, SYSTEMTIME& st)
{
    // Without this test a moment before 1601 would wrap to a huge unsigned value below.
    if (seconds < -kEpochOffset)
        return false;
    ULARGE_INTEGER u;
    u.QuadPart = uint64_t(seconds + kEpochOffset) * kTicksPerSecond;
    FILETIME ft;
    ft.dwLowDateTime = u.LowPart;
    ft.dwHighDateTime = u.HighPart;
    return FileTimeToSystemTime(&ft, &st) != 0;
}

// The local moment of a UTC moment by the system's zone rules for that date.
int64_t UtcToLocal(int64_t utc)
{
    SYSTEMTIME st, local;
    if (!FromSeconds(utc, st) || !SystemTimeToTzSpecificLocalTime(nullptr, &st, &local))
        return kNoTime;
    return ToSeconds(local);
}

// Reverses UtcToLocal except around clock changes, where a local time can stand for two moments or
// for none; the CLS_Time constructor therefore converts the result back to check it.
int64_t LocalToUtc(int64_t local)
{
    SYSTEMTIME st, utc;
    if (!FromSeconds(local, st) || !TzSpecificLocalTimeToSystemTime(nullptr, &st, &utc))
        return kNoTime;
    return ToSeconds(utc);
}

void FormatTime(int format, int hour, int minute, int second, char* out, size_t size)
{
    const char* suffix = "";
    // Formats 0 and 1 use the 12-hour clock: 13 becomes 1 pm and 12 stays 12 pm. Formats 2 and 3
    // share the printing below with the 24-hour value and an empty suffix.
    if (format == 0 || format == 1) {
        suffix = hour < 12 ? "am" : "pm";
        if (hour > 12)
            hour -= 12;
    }
    switch (format) {
    case 0:
    case 2:
        snprintf(out, size, "%u:%02u %s", unsigned(hour), unsigned(minute), suffix);
        break;
    case 1:
    case 3:
        snprintf(out, size, "%u:%02u:%02u %s", unsigned(hour), unsigned(minute),
            unsigned(second), suffix);
        break;
    default:
        if (size)
            out[0] = 0;
    }
}

}  // namespace

// ---- CLS_Date ----

CLS_Date::CLS_Date(int day, int month, int year) : m_julian(Jday(month, day, year)) {}

// A name that matches nothing gives month 0, which Jday rejects, so the date becomes invalid.
CLS_Date::CLS_Date(int day, const char* monthName, int year)
    : m_julian(Jday(IndexOfMonth(monthName), day, year))
{
}

CLS_Date::CLS_Date(int dayOfYear, int year)
{
    // Year 0 has to be caught here, because Jday would read it as 2000.
    if (year == 0)
        m_julian = FirstJulian + dayOfYear;
    else if (uint32_t first = Jday(1, 1, year))
        m_julian = first - 1 + dayOfYear;
    else
        m_julian = 0;
}

CLS_Date::CLS_Date(const SYSTEMTIME& st) : m_julian(Jday(st.wMonth, st.wDay, st.wYear)) {}

CLS_Date& CLS_Date::operator=(const SYSTEMTIME& st)
{
    m_julian = Jday(st.wMonth, st.wDay, st.wYear);
    return *this;
}

CLS_Date::CLS_Date(const CLS_Time& t) : m_julian(0)
{
    if (!t.IsValid())
        return;
    int64_t local = t.LocalSeconds64();
    if (local == kNoTime)
        return;
    // Floor division: a moment just after 1901 UTC may fall on 31 December 1900 locally.
    int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    // The sum is signed so that days = -1 can reach 2415385, the day before FirstJulian.
    m_julian = uint32_t(int64_t(FirstJulian) + days);
}

// Changes the object it is called on as well as returning a copy of it.
CLS_Date CLS_Date::Today()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    *this = st;
    return *this;
}

int CLS_Date::Day() const
{
    int m, d, y;
    Mdy(m_julian, m, d, y);
    return d;
}

int CLS_Date::Month() const
{
    int m, d, y;
    Mdy(m_julian, m, d, y);
    return m;
}

int CLS_Date::Year() const
{
    int m, d, y;
    Mdy(m_julian, m, d, y);
    return y;
}

int CLS_Date::DayOfYear() const
{
    int m, d, y;
    Mdy(m_julian, m, d, y);
    return int(m_julian - Jday(1, 1, y)) + 1;
}

int CLS_Date::WeekDay() const
{
    // For 1 January 1901, 2415387 % 7 is 2, (2 + 6) % 7 is 1, and adding 1 gives 2, a Tuesday.
    return int(((m_julian + 1) % 7 + 6) % 7 + 1);
}

const char* CLS_Date::NameOfDay() const
{
    return NameOfDay(WeekDay());
}

const char* CLS_Date::NameOfMonth() const
{
    return NameOfMonth(Month());
}

int CLS_Date::FirstDayOfMonth(int month) const
{
    if (!IsValidMonth(month))
        return 0;
    // In a leap year March starts on day 61; January and February begin before the leap day and
    // need no shift.
    return kFirstDayOfMonth[month] + (month > 2 && Leap() ? 1 : 0);
}

int CLS_Date::FirstDayOfMonth() const
{
    return FirstDayOfMonth(Month());
}

bool CLS_Date::Leap() const
{
    return LeapYear(Year());
}

CLS_Date CLS_Date::Previous(int weekday) const
{
    CLS_Date d;
    // Steps back 0 to 6 days, so a date already on that weekday is returned itself. From a
    // Wednesday (3) to Friday (5): (3 - 5 + 7) % 7 = 5 days back.
    if (IsValidDayOfWeek(weekday) && IsValid())
        d.m_julian = m_julian - uint32_t((WeekDay() - weekday + 7) % 7);
    return d;
}

CLS_Date CLS_Date::Previous(const char* dayName) const
{
    // An unknown name becomes weekday 0, which yields an invalid date.
    return Previous(DayOfWeek(dayName));
}

uint32_t CLS_Date::WeekOf(CLS_Date other) const
{
    // Weeks start on Monday and the week holding this date is number 1. If this date is a
    // Thursday, the Sunday 3 days later gives (3 + 3) / 7 + 1 = 1 and the Monday after it gives 2.
    // The arithmetic is unsigned, so other must not lie before the Monday of this date's week.
    return ((other.m_julian - m_julian) + uint32_t(WeekDay()) - 1) / 7 + 1;
}

int CLS_Date::WeekOfYear(CLS_Date d)
{
    int year = d.Year();
    int n = int(d.m_julian) - int(m_julian) + 1;
    int w1 = WeekDay();
    int w2 = CLS_Date(31, 12, year).WeekDay();
    // A year has 53 weeks just when it begins or ends on a Thursday.
    bool has53 = w1 == 4 || w2 == 4;
    int first = 8 - w1;  // days of the first, partial week
    int diff = n - first;
    int week = diff > 0 ? (diff + 6) / 7 : -((-diff) / 7);  // ceiling
    // A partial first week counts as week 1 only if it has at least four days; otherwise its days
    // stay in week 0 and are resolved below.
    if (first >= 4)
        ++week;
    // The last days of December can belong to week 1 of the next year, as 31 December 2024 does.
    if (week > 52 && !has53)
        week = 1;
    // 3 January 2021 lands here: the year began on a Friday, so n and first are both 3. The answer
    // is the week of 31 December 2020, which is 53. The recursion goes one level deep, since a 31
    // December never gives week 0.
    if (week == 0) {
        *this = CLS_Date(1, 1, year - 1);
        return WeekOfYear(CLS_Date(31, 12, year - 1));
    }
    return week;
}

int CLS_Date::Compare(const CLS_Date& other) const
{
    return m_julian < other.m_julian ? -1 : m_julian > other.m_julian ? 1 : 0;
}

void CLS_Date::Format(int format, char* out, size_t size) const
{
    if (!size)
        return;
    out[0] = 0;
    int m, d, y;
    Mdy(m_julian, m, d, y);
    // An invalid date has month 0 and so no name, which leaves the text empty.
    const char* month = NameOfMonth(m);
    if (!month)
        return;
    SYSTEMTIME st = {};
    switch (format) {
    case 1:
        snprintf(out, size, "%s %u, %u", month, unsigned(d), unsigned(y));
        break;
    case 2:
        snprintf(out, size, "%2u-%.3s-%.2u", unsigned(d), month, unsigned(y % 100));
        break;
    case 3:
        snprintf(out, size, "%u/%u/%u", unsigned(m), unsigned(d), unsigned(y % 100));
        break;
    case 4:
        snprintf(out, size, "%u/%u/%u", unsigned(d), unsigned(m), unsigned(y % 100));
        break;
    case 5:
        snprintf(out, size, "%u %s %u", unsigned(d), month, unsigned(y));
        break;
    case 6:
    case 7:
        st.wYear = WORD(y);
        st.wMonth = WORD(m);
        st.wDay = WORD(d);
        // SYSTEMTIME counts Sunday as 0, so 7 is folded to 0.
        st.wDayOfWeek = WORD(WeekDay() % 7);
        if (!GetDateFormatA(LOCALE_USER_DEFAULT, format == 6 ? DATE_SHORTDATE : DATE_LONGDATE,
                &st, nullptr, out, int(size)))
            out[0] = 0;
        break;
    default:
        break;
    }
}

CLS_String CLS_Date::AsString() const
{
    char text[81];
    Format(g_datePrint, text, sizeof text);
    return CLS_String(text);
}

uint32_t CLS_Date::Jday(int month, int day, int year)
{
    year = PivotYear(year);
    if (year < 1 || !DayWithinMonth(month, day, year))
        return 0;
    int64_t m, y = year;
    // The year is counted from March, so that the leap day falls at its end; January and February
    // become months 10 and 11 of the year before.
    if (month < 3) {
        m = month + 9;
        --y;
    } else {
        m = month - 3;
    }
    int64_t c = y / 100;
    y -= 100 * c;
    // (153 * m + 2) / 5 is the number of days before month m: 0 for March, 31 for April, 61 for
    // May. For 1 January 1901, with m = 10, c = 19 and y = 0, the sum is 693960 + 0 + 306 + 1 +
    // 1721119 = 2415386.
    return uint32_t(146097 * c / 4 + 1461 * y / 4 + (153 * m + 2) / 5 + day + 1721119);
}

void CLS_Date::Mdy(uint32_t julian, int& month, int& day, int& year)
{
    // Covers the invalid day number 0 too; callers see zeros in the three fields.
    if (julian <= 1721119) {
        month = day = year = 0;
        return;
    }
    // Runs the steps of Jday backwards: centuries, then years, then months counted from March. For
    // 2415386 this gives j = 694267, y = 19, d = 306 and m = 10, and the last branch turns that
    // into January 1901.
    int64_t j = int64_t(julian) - 1721119;
    int64_t y = (4 * j - 1) / 146097;
    int64_t d = (4 * j - 1 - 146097 * y) / 4;
    j = (((4 * d + 3) % 1461 + 4) / 4) * 5 - 3;
    int64_t m = j / 153;
    day = int((j - 153 * m + 5) / 5);
    year = int(100 * y + (4 * d + 3) / 1461);
    if (m < 10) {
        month = int(m + 3);
    } else {
        month = int(m - 9);
        ++year;
    }
}

bool CLS_Date::LeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool CLS_Date::DayWithinMonth(int month, int day, int year)
{
    // The month is tested first because it indexes the table below.
    if (!IsValidMonth(month) || day < 1)
        return false;
    int last = kDaysInMonth[month] + (month == 2 && LeapYear(year) ? 1 : 0);
    return day <= last;
}

const char* CLS_Date::NameOfMonth(int month)
{
    return IsValidMonth(month) ? kMonthNames[month] : nullptr;
}

const char* CLS_Date::NameOfDay(int weekday)
{
    return IsValidDayOfWeek(weekday) ? kDayNames[weekday] : nullptr;
}

int CLS_Date::IndexOfMonth(const char* name)
{
    return MatchName(name, kMonthUpper, 12);
}

int CLS_Date::DayOfWeek(const char* name)
{
    return MatchName(name, kDayUpper, 7);
}

int CLS_Date::SetPrintOption(int format)
{
    int old = g_datePrint;
    // The number is stored unchecked; one that Format does not know makes AsString return empty
    // text.
    g_datePrint = format;
    return old;
}

int CLS_Date::GetPrintOption()
{
    return g_datePrint;
}

CLS_Date operator+(const CLS_Date& d, int32_t days)
{
    CLS_Date r = d;
    return r += days;
}

CLS_Date operator+(int32_t days, const CLS_Date& d)
{
    return d + days;
}

CLS_Date operator-(const CLS_Date& d, int32_t days)
{
    CLS_Date r = d;
    return r -= days;
}

int32_t operator-(const CLS_Date& a, const CLS_Date& b)
{
    // The unsigned difference turns negative in the cast when a is the earlier date.
    return int32_t(a.Julian() - b.Julian());
}

CLS_Date max(const CLS_Date& a, const CLS_Date& b)
{
    return a < b ? b : a;
}

CLS_Date min(const CLS_Date& a, const CLS_Date& b)
{
    return b < a ? b : a;
}

// ---- CLS_Time ----

CLS_Time::CLS_Time() : m_seconds(0)
{
    // Now, from the system clock in UTC: going through the local clock would be ambiguous in
    // the hour that repeats when daylight saving ends.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    *this = CLS_Time(&ft);
}

// The date is today's local date, so the given time is read in the machine's zone.
CLS_Time::CLS_Time(int hour, int minute, int second)
    : CLS_Time(CLS_Date().Today(), hour, minute, second)
{
}

CLS_Time::CLS_Time(const CLS_Date& date, int hour, int minute, int second) : m_seconds(0)
{
    if (!date.IsValid() || !InRange(date))
        return;
    // The parts are summed without range checks, so hour 24 means midnight of the next day.
    int64_t local = int64_t(date.Julian() - CLS_Date::FirstJulian) * 86400 +
        int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    int64_t utc = LocalToUtc(local);
    // InRange checks whole days only, so the moment itself is tested here: in a zone one hour
    // ahead of UTC, midnight on 1 January 1901 would be -3600.
    if (utc == kNoTime || utc <= 0 || utc > int64_t(UINT32_MAX))
        return;
    // A local time that does not come back unchanged lies in the skipped hour.
    if (UtcToLocal(utc) != local)
        return;
    m_seconds = uint32_t(utc);
}

CLS_Time::CLS_Time(const FILETIME* ft) : m_seconds(0)
{
    if (!ft)
        return;
    ULARGE_INTEGER u;
    u.LowPart = ft->dwLowDateTime;
    u.HighPart = ft->dwHighDateTime;
    int64_t s = int64_t(u.QuadPart / kTicksPerSecond) - kEpochOffset;
    // Second 0 is refused as well, because it is the mark of an invalid time.
    if (s > 0 && s <= int64_t(UINT32_MAX))
        m_seconds = uint32_t(s);
}

int CLS_Time::ToFileTime(FILETIME* out) const
{
    if (!out)
        return 0;
    ULARGE_INTEGER u;
    u.QuadPart = IsValid() ? uint64_t(int64_t(m_seconds) + kEpochOffset) * kTicksPerSecond : 0;
    out->dwLowDateTime = u.LowPart;
    out->dwHighDateTime = u.HighPart;
    return IsValid() ? 1 : 0;
}

int64_t CLS_Time::LocalSeconds64() const
{
    int64_t local = UtcToLocal(m_seconds);
    if (local == kNoTime) {
        TIME_ZONE_INFORMATION tz;
        if (GetTimeZoneInformation(&tz) == TIME_ZONE_ID_INVALID)
            return m_seconds;
        // Fallback when the date conversion fails: Bias is UTC minus local time in minutes, so -60
        // adds 3600 seconds. It leaves daylight saving out.
        return int64_t(m_seconds) - int64_t(tz.Bias) * 60;
    }
    return local;
}

uint32_t CLS_Time::LocalSeconds() const
{
    int64_t local = LocalSeconds64();
    if (local < 0)
        return 0;
    return local > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(local);
}

int CLS_Time::Hour() const
{
    int64_t local = LocalSeconds64();
    // Adding a day before the second remainder keeps moments before 1901 right: -1 becomes 86399,
    // which is hour 23.
    return int(((local % 86400) + 86400) % 86400 / 3600);
}

int CLS_Time::Minute() const
{
    int64_t local = LocalSeconds64();
    return int(((local % 3600) + 3600) % 3600 / 60);
}

bool CLS_Time::IsDST() const
{
    TIME_ZONE_INFORMATION tz;
    DWORD id = GetTimeZoneInformation(&tz);
    // The returned state describes the present, not this moment, so it serves only to detect
    // failure; a zone without a changeover month has no daylight saving.
    if (id == TIME_ZONE_ID_INVALID || tz.DaylightBias == 0 || tz.DaylightDate.wMonth == 0)
        return false;
    int64_t local = UtcToLocal(m_seconds);
    if (local == kNoTime)
        return false;
    int64_t standardOffset = -int64_t(tz.Bias + tz.StandardBias) * 60;
    // With Bias -60 and StandardBias 0 the standard offset is 3600; a moment whose local time is
    // 7200 ahead is therefore in daylight saving.
    return local - int64_t(m_seconds) != standardOffset;
}

CLS_String CLS_Time::AsString() const
{
    // Holds a date of up to 80 characters, a space and 81 bytes for the time.
    char text[168];
    text[0] = 0;
    if (g_timePrint >= 0 && g_timePrint <= 3) {
        size_t used = 0;
        // Date format 0 leaves the date out; other values go to CLS_Date::Format.
        if (g_timeDatePrint != 0) {
            CLS_Date(*this).Format(g_timeDatePrint, text, 81);
            used = strlen(text);
            text[used++] = ' ';
            text[used] = 0;
        }
        FormatTime(g_timePrint, Hour(), Minute(), Second(), text + used, 81);
    }
    return CLS_String(text);
}

CLS_Time& CLS_Time::operator+=(int64_t seconds)
{
    // The sum is made in 64 bits so that leaving the 32-bit range shows up instead of wrapping;
    // landing exactly on 0 is invalid too.
    int64_t s = int64_t(m_seconds) + seconds;
    m_seconds = s > 0 && s <= int64_t(UINT32_MAX) ? uint32_t(s) : 0;
    return *this;
}

int CLS_Time::SetPrintOption(int format)
{
    int old = g_timePrint;
    g_timePrint = format;
    return old;
}

int CLS_Time::SetPrintDate(int format)
{
    int old = g_timeDatePrint;
    g_timeDatePrint = format;
    return old;
}

bool CLS_Time::InRange(const CLS_Date& d)
{
    return d.Julian() >= CLS_Date::FirstJulian && d.Julian() <= CLS_Date::LastJulian;
}

CLS_Time operator+(const CLS_Time& t, int64_t seconds)
{
    CLS_Time r = t;
    return r += seconds;
}

CLS_Time operator+(int64_t seconds, const CLS_Time& t)
{
    return t + seconds;
}

CLS_Time operator-(const CLS_Time& t, int64_t seconds)
{
    CLS_Time r = t;
    return r -= seconds;
}

CLS_Time max(const CLS_Time& a, const CLS_Time& b)
{
    return a < b ? b : a;
}

CLS_Time min(const CLS_Time& a, const CLS_Time& b)
{
    return b < a ? b : a;
}
