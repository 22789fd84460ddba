// Tables of registry-backed members: one row per value, giving the member, its registry name and
// its default. Each option class reads, writes and defaults its members from its tables, so the
// constructor, the loads and the Default buttons of the option pages share one default.
#pragma once
#include "common/OPT_RegOptions.h"
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace hn_opt {

const uint32_t Hive = 1;  // current user

// How a member is stored: a 4-byte DWORD, a 1-byte binary (0 or 1), an 8-byte binary double.
enum class Reg { Int, Bool, Double };

template <class C, class T, Reg K> struct Field {
    T C::*member;
    const char* name;
    T def;
};
template <class C> using IntField = Field<C, int32_t, Reg::Int>;
template <class C> using FlagField = Field<C, int32_t, Reg::Bool>;  // i32 flag
template <class C> using ByteField = Field<C, uint8_t, Reg::Bool>;  // u8 flag
template <class C> using RealField = Field<C, float, Reg::Double>;

template <class T> T ReadValue(const OPT_RegOptions& reg, Reg kind, const char* name, T current)
{
    switch (kind) {
    case Reg::Int:
        return T(reg.GetInt(name, int(current), Hive));
    case Reg::Bool:
        return T(reg.GetBool(name, int(current), Hive));
    default: {
        // A stored number that is none (NaN), infinite or beyond the member's range leaves the
        // member as it was: a scale of infinity would place every point nowhere.
        const double v = reg.GetDouble(name, double(current), Hive);
        return std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<T>::max()) ? T(v) : current;
    }
    }
}

template <class T> void WriteValue(const OPT_RegOptions& reg, Reg kind, const char* name, T value)
{
    switch (kind) {
    case Reg::Int:
        reg.WriteInt(name, int(value), Hive);
        break;
    case Reg::Bool:
        reg.WriteBool(name, int(value), Hive);
        break;
    default:
        reg.WriteDouble(name, double(value), Hive);
        break;
    }
}

template <class C, class T, Reg K, size_t N> void Defaults(C& obj, const Field<C, T, K> (&t)[N])
{
    for (const auto& f : t)
        obj.*f.member = f.def;
}

// Reads each value with the member's current value as the default.
template <class C, class T, Reg K, size_t N>
void Read(C& obj, const OPT_RegOptions& reg, const Field<C, T, K> (&t)[N])
{
    for (const auto& f : t)
        obj.*f.member = ReadValue(reg, K, f.name, obj.*f.member);
}

template <class C, class T, Reg K, size_t N>
void Write(const C& obj, const OPT_RegOptions& reg, const Field<C, T, K> (&t)[N])
{
    for (const auto& f : t)
        WriteValue(reg, K, f.name, obj.*f.member);
}

// The default of the member at `address` of obj into target; 1 when the table holds it.
template <class C, class T, Reg K, size_t N>
int FindDefault(const C& obj, const T* address, T& target, const Field<C, T, K> (&t)[N])
{
    for (const auto& f : t)
        if (&(obj.*f.member) == address) {
            target = f.def;
            return 1;
        }
    return 0;
}

// The default from the first of the tables that holds the member at `address`.
template <class C, class T, class... Tables>
int FindDefaultIn(const C& obj, const T* address, T& target, const Tables&... tables)
{
    return (FindDefault(obj, address, target, tables) || ...);
}

}  // namespace hn_opt
