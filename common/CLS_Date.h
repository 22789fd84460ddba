// Calendar dates as Julian day numbers and moments as seconds since 1 January 1901 00:00 UTC.
// Both are one 32-bit word, stored as such in history and nest-information files.
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>

class CLS_String;
class CLS_Time;

class CLS_API CLS_Date {
public:
    // Day number of 1 January 1901, the first day a CLS_Time can express.
    static constexpr uint32_t FirstJulian = 2415386;
    // 5 February 2037: the last day whose local moments all fit the 32-bit seconds.
    static constexpr uint32_t LastJulian = FirstJulian + 49709;

    CLS_Date() : m_julian(0) {}
    CLS_Date(int day, int month, int year);
    CLS_Date(int day, const char* monthName, int year);
    // Year 0: days counted from 1 January 1901 (day 0); otherwise day 1 is 1 January of year.
    CLS_Date(int dayOfYear, int year);
    CLS_Date(const SYSTEMTIME& st);
    CLS_Date& operator=(const SYSTEMTIME& st);
    // The local date of a moment; invalid for an invalid moment.
    explicit CLS_Date(const CLS_Time& t);

    CLS_Date Today();

    uint32_t Julian() const { return m_julian; }
    void SetJulian(uint32_t j) { m_julian = j; }
    int Day() const;
    int Month() const;
    int Year() const;
    int DayOfYear() const;
    int WeekDay() const;  // 1 Monday ... 7 Sunday
    const char* NameOfDay() const;
    const char* NameOfMonth() const;
    int FirstDayOfMonth(int month) const;
    int FirstDayOfMonth() const;
    bool Leap() const;
    bool IsValid() const { return m_julian > 0; }
    CLS_Date Previous(int weekday) const;
    CLS_Date Previous(const char* dayName) const;
    uint32_t WeekOf(CLS_Date other) const;
    // This date is taken as 1 January of d's year; when d belongs to the last week of the
    // previous year this date becomes 1 January of that year.
    int WeekOfYear(CLS_Date d);
    bool Between(const CLS_Date& a, const CLS_Date& b) const { return a <= *this && *this <= b; }
    int Compare(const CLS_Date& other) const;
    CLS_String AsString() const;

    CLS_Date& operator+=(int32_t days) { m_julian += days; return *this; }
    CLS_Date& operator-=(int32_t days) { m_julian -= days; return *this; }
    CLS_Date& operator++() { ++m_julian; return *this; }
    CLS_Date& operator--() { --m_julian; return *this; }
    CLS_Date operator++(int) { CLS_Date d = *this; ++m_julian; return d; }
    CLS_Date operator--(int) { CLS_Date d = *this; --m_julian; return d; }

    friend bool operator==(const CLS_Date& a, const CLS_Date& b) { return a.m_julian == b.m_julian; }
    friend bool operator!=(const CLS_Date& a, const CLS_Date& b) { return a.m_julian != b.m_julian; }
    friend bool operator<(const CLS_Date& a, const CLS_Date& b) { return a.m_julian < b.m_julian; }
    friend bool operator<=(const CLS_Date& a, const CLS_Date& b) { return a.m_julian <= b.m_julian; }
    friend bool operator>(const CLS_Date& a, const CLS_Date& b) { return a.m_julian > b.m_julian; }
    friend bool operator>=(const CLS_Date& a, const CLS_Date& b) { return a.m_julian >= b.m_julian; }

    // Day number of a calendar date; 0 when it does not exist. Two-digit years as an operator
    // types them: below 70 means 20xx, otherwise 19xx.
    static uint32_t Jday(int month, int day, int year);
    static void Mdy(uint32_t julian, int& month, int& day, int& year);
    static bool LeapYear(int year);
    static int DaysInYear(int year) { return LeapYear(year) ? 366 : 365; }
    static bool DayWithinMonth(int month, int day, int year);
    static bool IsValidMonth(int month) { return month >= 1 && month <= 12; }
    static bool IsValidDayOfWeek(int weekday) { return weekday >= 1 && weekday <= 7; }
    static const char* NameOfMonth(int month);
    static const char* NameOfDay(int weekday);
    // Names are matched without regard to case over the given text's length, from December
    // (Sunday) back, so "J" is July and "MA" is May; 0 when nothing matches.
    static int IndexOfMonth(const char* name);
    static int DayOfWeek(const char* name);
    static int SetPrintOption(int format);
    static int GetPrintOption();

    // The date in a given text format (see SetPrintOption); empty for an unknown format.
    void Format(int format, char* out, size_t size) const;

private:
    uint32_t m_julian;
};

CLS_API CLS_Date operator+(const CLS_Date& d, int32_t days);
CLS_API CLS_Date operator+(int32_t days, const CLS_Date& d);
CLS_API CLS_Date operator-(const CLS_Date& d, int32_t days);
CLS_API int32_t operator-(const CLS_Date& a, const CLS_Date& b);
CLS_API CLS_Date max(const CLS_Date& a, const CLS_Date& b);
CLS_API CLS_Date min(const CLS_Date& a, const CLS_Date& b);

class CLS_API CLS_Time {
public:
    // Now.
    CLS_Time();
    // Today at that local time.
    CLS_Time(int hour, int minute, int second);
    // A local moment; invalid (0) when the date is invalid or outside InRange, or when the
    // local time does not exist (the hour skipped when daylight saving begins).
    CLS_Time(const CLS_Date& date, int hour, int minute, int second);
    explicit CLS_Time(uint32_t seconds) : m_seconds(seconds) {}
    // A file time (UTC); invalid when it lies outside the range of the 32-bit seconds.
    explicit CLS_Time(const FILETIME* ft);

    // 1, or 0 for an invalid time (out is then zero).
    int ToFileTime(FILETIME* out) const;
    uint32_t Seconds() const { return m_seconds; }
    int Hour() const;
    int Minute() const;
    int HourGMT() const { return int(m_seconds / 3600 % 24); }
    int MinuteGMT() const { return int(m_seconds / 60 % 60); }
    int Second() const { return int(m_seconds % 60); }
    // Seconds since 1 January 1901 00:00 local time (0 when that lies before it).
    uint32_t LocalSeconds() const;
    bool IsDST() const;
    bool IsValid() const { return m_seconds > 0; }
    bool Between(const CLS_Time& a, const CLS_Time& b) const { return a <= *this && *this <= b; }
    CLS_String AsString() const;

    // Arithmetic that would leave the 32-bit range gives the invalid time.
    CLS_Time& operator+=(int64_t seconds);
    CLS_Time& operator-=(int64_t seconds) { return *this += -seconds; }
    CLS_Time& operator++() { return *this += 1; }
    CLS_Time& operator--() { return *this += -1; }
    CLS_Time operator++(int) { CLS_Time t = *this; *this += 1; return t; }
    CLS_Time operator--(int) { CLS_Time t = *this; *this += -1; return t; }

    friend bool operator==(const CLS_Time& a, const CLS_Time& b) { return a.m_seconds == b.m_seconds; }
    friend bool operator!=(const CLS_Time& a, const CLS_Time& b) { return a.m_seconds != b.m_seconds; }
    friend bool operator<(const CLS_Time& a, const CLS_Time& b) { return a.m_seconds < b.m_seconds; }
    friend bool operator<=(const CLS_Time& a, const CLS_Time& b) { return a.m_seconds <= b.m_seconds; }
    friend bool operator>(const CLS_Time& a, const CLS_Time& b) { return a.m_seconds > b.m_seconds; }
    friend bool operator>=(const CLS_Time& a, const CLS_Time& b) { return a.m_seconds >= b.m_seconds; }

    static int SetPrintOption(int format);
    static int SetPrintDate(int format);
    static bool InRange(const CLS_Date& d);

    // Local seconds since 1901 as a signed value (may lie before 1901 for early moments).
    int64_t LocalSeconds64() const;

private:
    uint32_t m_seconds;
};

CLS_API CLS_Time operator+(const CLS_Time& t, int64_t seconds);
CLS_API CLS_Time operator+(int64_t seconds, const CLS_Time& t);
CLS_API CLS_Time operator-(const CLS_Time& t, int64_t seconds);
CLS_API CLS_Time max(const CLS_Time& a, const CLS_Time& b);
CLS_API CLS_Time min(const CLS_Time& a, const CLS_Time& b);
