// Units the operator chooses and the units the code works in: lengths (through micrometres),
// areas (through square inches) and times (through minutes); and a quarter-turn sine table.
#pragma once

#include "common/SvExport.h"
#include <cstdint>

// Lengths. The inch is 25400.31 micrometres, not 25400: stored files were written with it.
class CLS_API MTH_Units
{
public:
    enum UNITS : int32_t {
        MM_1000 = -1,  // the base unit, micrometres
        MM_100 = 0,
        MM_40 = 1,
        MM = 2,
        CM = 3,
        METER = 4,
        MILS = 5,
        INCH_100 = 6,
        INCH = 7,
        FRACTION_INCH = 8,  // converts like INCH, shown as fractions
        FOOT = 9,
        YARD = 10,
        DM = 11,
    };

    // A code outside the table falls back to mm/100 (and is logged): a bad setting must not
    // turn every length into 0.
    MTH_Units(UNITS u = MM_100);
    ~MTH_Units() {}

    // A source or target code outside the table gives 0.0 (logged).
    float FromUnit(UNITS c, float v) const;
    float ToUnit(UNITS c, float v) const;
    float Convert(UNITS a, UNITS b, float v) const;
    static const char* GetName(UNITS c);       // "" outside the table
    static const char* GetShortName(UNITS c);  // "" outside the table

private:
    UNITS m_unit;
};

// Areas.
class CLS_API MTH_Units2
{
public:
    enum UNITS : int32_t {
        IN2 = 0,  // the base unit
        FT2 = 1,
        YD2 = 2,
        QV = 3,
        CM2 = 4,
        DM2 = 5,
        M2 = 6,
    };

    MTH_Units2(UNITS u = IN2);
    ~MTH_Units2() {}

    float FromUnit(UNITS c, float v) const;
    float ToUnit(UNITS c, float v) const;
    float Convert(UNITS a, UNITS b, float v) const;
    double FromUnit(UNITS c, double v) const;
    double ToUnit(UNITS c, double v) const;
    double Convert(UNITS a, UNITS b, double v) const;
    static const char* GetName(UNITS c);
    static const char* GetShortName(UNITS c);

private:
    UNITS m_unit;
};

// Times.
class CLS_API MTH_TimeUnits
{
public:
    enum UNITS : int32_t {
        MINUTE = 0,  // the base unit
        SECOND = 1,
        HOUR = 2,
        HOUR_100 = 3,  // hours shown in decimal (hundredths), converts like HOUR
    };

    MTH_TimeUnits(UNITS u = MINUTE);
    ~MTH_TimeUnits() {}

    float FromUnit(UNITS c, float v) const;
    float ToUnit(UNITS c, float v) const;
    float Convert(UNITS a, UNITS b, float v) const;
    double FromUnit(UNITS c, double v) const;
    double ToUnit(UNITS c, double v) const;
    double Convert(UNITS a, UNITS b, double v) const;
    static const char* GetName(UNITS c);
    static const char* GetShortName(UNITS c);

private:
    UNITS m_unit;
};

// Sine and cosine by index from a table of one quarter turn in n steps.
class CLS_API MTH_Gonio
{
public:
    explicit MTH_Gonio(uint32_t n);  // n = 0 is taken as one step
    ~MTH_Gonio();
    MTH_Gonio(const MTH_Gonio&) = delete;
    MTH_Gonio& operator=(const MTH_Gonio&) = delete;

    double Sin(uint32_t i) const;  // sin(i * 90 / n) degrees; 0.0 for i above n
    double Cos(uint32_t i) const;  // cos(i * 90 / n) degrees; 0.0 for i above n

private:
    uint32_t m_n;
    double* m_table;
};
