/*
 * Decodes a binary file made of a 388-byte header followed by 132-byte records, one per gender
 * number. Open keeps the header in memory and sets `ok`; the width, backup, unit, drill and paper
 * getters then work from that buffer and give a failure value while `ok` is 0. GetGender goes back
 * to the file by the remembered name and does not depend on `ok`. Both name lists come from the
 * same helper as null-ended arrays, and FreeNames relies on that ending.
 */
#include "drivers/dxf/DRV_PVXOption.h"

#include "common/SvHeap.h"

#include <cstring>

namespace {

// A new heap text of at most `limit` characters of a field that may lack its terminator.
char* FieldCopy(const uint8_t* field, size_t limit)
{
    size_t n = 0;
    while (n < limit && field[n])
        ++n;
    // No terminator is written after the copy, so the string's end relies on the block arriving
    // zero-filled.
    char* s = static_cast<char*>(SvHeapAlloc(n + 1));
    if (s)
        std::memcpy(s, field, n);
    return s;
}

char** NameArray(const uint8_t* base, int count, size_t stride, size_t limit)
{
    // The extra slot stays null and ends the list.
    char** names = SvHeapAllocArray<char*>(size_t(count) + 1);
    if (!names)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        names[i] = FieldCopy(base + size_t(i) * stride, limit);
        if (!names[i]) {
            // The slot that failed is null, so FreeNames releases exactly the names made before
            // it.
            DRV_PVXOption::FreeNames(names);
            return nullptr;
        }
    }
    return names;
}

}  // namespace

DRV_PVXOption::DRV_PVXOption()
    : fileName(nullptr), gender(-1), ok(0),
      header(static_cast<uint8_t*>(SvHeapAlloc(HeaderSize))),
      record(static_cast<uint8_t*>(SvHeapAlloc(GenderSize)))
{
}

DRV_PVXOption::DRV_PVXOption(const char* file) : DRV_PVXOption()
{
    Open(file);
}

// Delegating first gives the copy its own buffers and a null name, which the assignment can then
// free or overwrite.
DRV_PVXOption::DRV_PVXOption(const DRV_PVXOption& other) : DRV_PVXOption()
{
    *this = other;
}

DRV_PVXOption& DRV_PVXOption::operator=(const DRV_PVXOption& other)
{
    if (this == &other)
        return *this;
    char* name = other.fileName ? SvHeapStrDup(other.fileName) : nullptr;
    if (other.fileName && !name)
        return *this;  // nothing changes when the copy cannot be made
    SvHeapFree(fileName);
    fileName = name;
    gender = other.gender;
    ok = other.ok;
    // `ok` must imply a loaded header, because the getters test `ok` and not the pointer.
    if (header && other.header)
        std::memcpy(header, other.header, HeaderSize);
    else
        ok = 0;
    if (record && other.record)
        std::memcpy(record, other.record, GenderSize);
    return *this;
}

DRV_PVXOption::~DRV_PVXOption()
{
    SvHeapFree(fileName);
    SvHeapFree(header);
    SvHeapFree(record);
}

int DRV_PVXOption::OpenForRead()
{
    if (IsOpen())
        Close();
    return CLS_File::Open(fileName, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          FILE_ATTRIBUTE_NORMAL);
}

int DRV_PVXOption::Open(const char* file)
{
    // Cleared first, so a failure below leaves the getters refusing rather than decoding a partly
    // overwritten header.
    ok = 0;
    // A null `file` reads the remembered name again; a new name is kept even if opening it fails.
    if (file) {
        char* name = SvHeapStrDup(file);
        if (!name)
            return -3;
        SvHeapFree(fileName);
        fileName = name;
    }
    if (!header || !record)
        return -3;
    if (!fileName)
        return -2;
    if (!OpenForRead())
        return -1;
    const bool read = Seek(0, FILE_BEGIN) == 0 && Read(header, HeaderSize) == int32_t(HeaderSize);
    Close();
    if (!read)
        return -1;
    ok = 1;
    return 1;
}

char** DRV_PVXOption::GetGender(int g)
{
    if (!fileName || !record || g < 1 || g > MaxGender)
        return nullptr;
    if (!OpenForRead())
        return nullptr;
    // A local buffer keeps `record` and `gender` unchanged when the read or the number check
    // fails.
    uint8_t buf[GenderSize];
    // Records are numbered from 1: gender 3 starts at 388 + 132 * 2 = 652.
    const uint32_t pos = HeaderSize + GenderSize * uint32_t(g - 1);
    const bool read = Seek(int32_t(pos), FILE_BEGIN) == pos && Read(buf, GenderSize) == int32_t(GenderSize);
    Close();
    if (!read)
        return nullptr;
    int16_t number;
    std::memcpy(&number, buf, sizeof number);
    if (number != g)
        return nullptr;
    std::memcpy(record, buf, GenderSize);
    // After the two-byte number, 26 slots of 5 bytes fill the record exactly: 2 + 130 = 132.
    char** names = NameArray(record + 2, SizeNames, 5, 4);
    if (names)
        gender = g;
    return names;
}

char** DRV_PVXOption::GetWidth() const
{
    if (!ok)
        return nullptr;
    return NameArray(header + 3, WidthNames, 5, 5);
}

void DRV_PVXOption::FreeNames(char** names)
{
    if (!names)
        return;
    for (char** p = names; *p; ++p)
        SvHeapFree(*p);
    SvHeapFree(names);
}

int DRV_PVXOption::GetBackup() const
{
    return ok ? ((header[67] >> 1) & 1) : -1;
}

MTH_Units::UNITS DRV_PVXOption::GetMeasure() const
{
    if (!ok)
        return MTH_Units::UNITS(-2);
    return header[0] == 'C' ? MTH_Units::MM : MTH_Units::MILS;
}

DRV_PVXOption::DrillTyp DRV_PVXOption::GetTypeDrill() const
{
    return ok ? DrillTyp(header[69]) : DrillTyp(-1);
}

float DRV_PVXOption::PaperValue(uint32_t base, int which, PapSize s, MTH_Units::UNITS units) const
{
    if (!ok)
        return -1.0f;
    // A size number outside the header would read past it.
    const int64_t off = int64_t(base) + 8 * int64_t(s) + (which == 1 ? 4 : 0);
    // The 64-bit sum cannot wrap for a huge `s`, so this test holds for any input. With base 84, s
    // = 2 and which = 1 the float is read at 84 + 16 + 4 = 104.
    if (s < 0 || off + 4 > int64_t(HeaderSize))
        return -1.0f;
    float v;
    std::memcpy(&v, header + off, sizeof v);
    // Paper sizes of a file that is not metric are in inches, although GetMeasure answers MILS for
    // it.
    const MTH_Units::UNITS from = GetMeasure() == MTH_Units::MM ? MTH_Units::MM : MTH_Units::INCH;
    // The file's own unit comes back as stored, without a round trip through micrometres.
    return from == units ? v : MTH_Units().Convert(from, units, v);
}

float DRV_PVXOption::GetPlotPaper(int which, PapSize s, MTH_Units::UNITS units) const
{
    return PaperValue(60, which, s, units);
}

float DRV_PVXOption::GetCutPaper(int which, PapSize s, MTH_Units::UNITS units) const
{
    return PaperValue(84, which, s, units);
}
