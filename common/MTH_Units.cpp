/*
 * Converts lengths, areas and times between units, names those units and tabulates sines over a
 * quarter turn. Each family has a table of factors to one base unit, and the conversions of all
 * three classes run through ConvertBy, which scales a value up to the base and down to the target.
 * An object holds one unit, checked against the table on construction; FromUnit converts into it,
 * ToUnit out of it, and Convert chains the two. MTH_Gonio stands apart: its constructor fills a
 * table that Sin and Cos then only read.
 */
#include "common/MTH_Units.h"
#include "common/SvHeap.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

namespace {

// One family of units: a table of factors to the base unit, indexed from the first code.
template <class T>
struct UnitTable
{
    const char* family;
    int first;
    int last;
    int base;  // the base unit is neither multiplied nor divided
    // Holds last - first + 1 entries, the factor of code c at index c - first; the table only
    // points at the array.
    const T* factors;
};

// The common class library has no log of its own; the debugger output reaches a developer.
void Report(const char* family, const char* what, int code)
{
    char msg[128];
    // snprintf cuts a longer message to the buffer and still ends it with a zero.
    snprintf(msg, sizeof msg, "%s: %s unit code %d is not known\n", family, what, code);
    OutputDebugStringA(msg);
}

template <class T>
bool Known(const UnitTable<T>& t, int c)
{
    // Both ends are valid codes; this check is what keeps the index c - first inside the factor
    // array.
    return c >= t.first && c <= t.last;
}

// Multiplies by the source factor, then divides by the target factor, in T's precision.
template <class T>
T ConvertBy(const UnitTable<T>& t, int from, int to, T v)
{
    if (!Known(t, from) || !Known(t, to)) {
        // Names the source code when both are unknown. The caller gets 0, which looks the same as
        // a converted zero.
        Report(t.family, "conversion with", Known(t, from) ? to : from);
        return T(0);
    }
    // Two inches (code 7) to millimetres (code 2): 2 * 25400.31 = 50800.62, then / 1000 =
    // 50.80062.
    T r = v;
    if (from != t.base)
        r = r * t.factors[from - t.first];
    if (to != t.base)
        r = r / t.factors[to - t.first];
    return r;
}

// Lets a constructor store only a code the table knows: an unknown one is reported and replaced by
// the fallback.
template <class T, class U>
U Checked(const UnitTable<T>& t, U u, U fallback)
{
    if (Known(t, u))
        return u;
    Report(t.family, "falling back from", u);
    return fallback;
}

// An unknown code yields an empty string, not null, and is not reported.
const char* Name(const char* const* names, int first, int last, int c)
{
    return c >= first && c <= last ? names[c - first] : "";
}

// Lengths, micrometres per unit.
const float kLengthF[] = {1.0f, 10.0f, 25.0f, 1000.0f, 10000.0f, 1000000.0f, 25.40031f, 254.0031f,
                          25400.31f, 25400.31f, 304803.72f, 914411.2f, 100000.0f};
// Codes start at -1, so code -1 sits at index 0 and code 11 at index 12. A new unit needs an entry
// in the factors and both name arrays, and a higher last code here and in the two name getters.
const UnitTable<float> kLength = {"MTH_Units", -1, 11, -1, kLengthF};
const char* const kLengthNames[] = {"mm / 1000", "mm / 100", "mm / 40", "millimeter", "centimeter",
                                    "meter", "inch / 1000", "inch / 100", "inch", "fraction inch",
                                    "foot", "yard", "decimeter"};
const char* const kLengthShort[] = {"mm/1000", "mm/100", "mm/40", "mm", "cm", "m", "mils",
                                    "inch/100", "inch", "fr. inch", "ft", "yd", "dm"};

// Areas, square inches per unit.
const float kAreaF[] = {1.0f, 144.0f, 1296.0f, 155.0003f, 0.15500031f, 15.500031f, 1550.003f};
const double kAreaD[] = {1.0, 144.0, 1296.0, 155.00031000062, 0.15500031000062, 15.500031000062,
                         1550.0031000062};
const UnitTable<float> kAreaTableF = {"MTH_Units2", 0, 6, 0, kAreaF};
// Same codes as the float table; the argument's type picks the overload and with it the precision
// of the factors.
const UnitTable<double> kAreaTableD = {"MTH_Units2", 0, 6, 0, kAreaD};
const char* const kAreaNames[] = {"square inch", "square foot", "square yard", "kvadrat",
                                  "square centimeter", "square decimeter", "square meter"};
const char* const kAreaShort[] = {"in2", "ft2", "yd2", "qv", "cm2", "dm2", "m2"};

// Times, minutes per unit.
const float kTimeF[] = {1.0f, 1.0f / 60.0f, 60.0f, 60.0f};
const double kTimeD[] = {1.0, 1.0 / 60.0, 60.0, 60.0};
const UnitTable<float> kTimeTableF = {"MTH_TimeUnits", 0, 3, 0, kTimeF};
const UnitTable<double> kTimeTableD = {"MTH_TimeUnits", 0, 3, 0, kTimeD};
const char* const kTimeNames[] = {"minute", "second", "hour", "hour/100"};
const char* const kTimeShort[] = {"min", "sec", "hour", "hour/100"};

} // namespace

// ---- lengths ----------------------------------------------------------------------------------

MTH_Units::MTH_Units(UNITS u) : m_unit(Checked(kLength, u, MM_100)) {}

float MTH_Units::FromUnit(UNITS c, float v) const { return ConvertBy(kLength, c, m_unit, v); }
float MTH_Units::ToUnit(UNITS c, float v) const { return ConvertBy(kLength, m_unit, c, v); }
// Goes by way of the object's own unit: with millimetres held, 1 inch becomes 25.40031, then
// 2.540031 centimetres. An unknown code on either side gives 0.
float MTH_Units::Convert(UNITS a, UNITS b, float v) const { return ToUnit(b, FromUnit(a, v)); }
const char* MTH_Units::GetName(UNITS c) { return Name(kLengthNames, -1, 11, c); }
const char* MTH_Units::GetShortName(UNITS c) { return Name(kLengthShort, -1, 11, c); }

// ---- areas ------------------------------------------------------------------------------------

MTH_Units2::MTH_Units2(UNITS u) : m_unit(Checked(kAreaTableF, u, IN2)) {}

float MTH_Units2::FromUnit(UNITS c, float v) const { return ConvertBy(kAreaTableF, c, m_unit, v); }
float MTH_Units2::ToUnit(UNITS c, float v) const { return ConvertBy(kAreaTableF, m_unit, c, v); }
float MTH_Units2::Convert(UNITS a, UNITS b, float v) const { return ToUnit(b, FromUnit(a, v)); }
double MTH_Units2::FromUnit(UNITS c, double v) const { return ConvertBy(kAreaTableD, c, m_unit, v); }
double MTH_Units2::ToUnit(UNITS c, double v) const { return ConvertBy(kAreaTableD, m_unit, c, v); }
double MTH_Units2::Convert(UNITS a, UNITS b, double v) const { return ToUnit(b, FromUnit(a, v)); }
const char* MTH_Units2::GetName(UNITS c) { return Name(kAreaNames, 0, 6, c); }
const char* MTH_Units2::GetShortName(UNITS c) { return Name(kAreaShort, 0, 6, c); }

// ---- times ------------------------------------------------------------------------------------

MTH_TimeUnits::MTH_TimeUnits(UNITS u) : m_unit(Checked(kTimeTableF, u, MINUTE)) {}

float MTH_TimeUnits::FromUnit(UNITS c, float v) const { return ConvertBy(kTimeTableF, c, m_unit, v); }
float MTH_TimeUnits::ToUnit(UNITS c, float v) const { return ConvertBy(kTimeTableF, m_unit, c, v); }
float MTH_TimeUnits::Convert(UNITS a, UNITS b, float v) const { return ToUnit(b, FromUnit(a, v)); }
double MTH_TimeUnits::FromUnit(UNITS c, double v) const { return ConvertBy(kTimeTableD, c, m_unit, v); }
double MTH_TimeUnits::ToUnit(UNITS c, double v) const { return ConvertBy(kTimeTableD, m_unit, c, v); }
double MTH_TimeUnits::Convert(UNITS a, UNITS b, double v) const { return ToUnit(b, FromUnit(a, v)); }
const char* MTH_TimeUnits::GetName(UNITS c) { return Name(kTimeNames, 0, 3, c); }
const char* MTH_TimeUnits::GetShortName(UNITS c) { return Name(kTimeShort, 0, 3, c); }

// ---- quarter-turn table -----------------------------------------------------------------------

MTH_Gonio::MTH_Gonio(uint32_t n) : m_n(n ? n : 1), m_table(nullptr)
{
    // Widened to 64 bits before adding 1, so that the largest count cannot wrap to 0. On this
    // return the table stays null and Sin and Cos answer 0.
    if (uint64_t(m_n) + 1 > SIZE_MAX / sizeof(double))
        return;
    m_table = SvHeapAllocArray<double>(size_t(m_n) + 1);
    if (!m_table)
        return;
    // With n = 90 a step is about 0.01745 radians, one degree, so entry 30 holds about 0.5.
    const double step = 1.5707963 / m_n;  // this constant, not a more precise quarter turn
    for (uint32_t i = 0; i <= m_n; ++i)
        m_table[i] = std::sin(i * step);
}

MTH_Gonio::~MTH_Gonio()
{
    SvHeapFree(m_table);
}

double MTH_Gonio::Sin(uint32_t i) const
{
    return m_table && i <= m_n ? m_table[i] : 0.0;
}

// Reads the sine table backwards, as cos(x) is the sine of the quarter turn less x: with n = 90,
// Cos(60) takes entry 30. The range check also keeps m_n - i from wrapping.
double MTH_Gonio::Cos(uint32_t i) const
{
    return m_table && i <= m_n ? m_table[m_n - i] : 0.0;
}
