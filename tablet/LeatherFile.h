// The leather file (.LTH): a digitized hide's outline, an 88-byte header and 6-byte points in
// tenths of a millimetre about the centre of the outline's box.
#pragma once
#include "common/SvExport.h"
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct LeatherHeader
{
    char fileName[20];     // name and extension of the file's own path
    char leatherName[50];  // the operator's name for the hide
    int16_t reserved1;
    int16_t reserved2;
    int32_t area;          // square point units, not negative
    int16_t halfWidth;     // point units
    int16_t halfHeight;
    int16_t count;         // points that follow
    int32_t reserved3;
};
struct LeatherPoint
{
    int16_t type;  // 0 outline; 65 or more ends the outline for the area sum
    int16_t x;
    int16_t y;
};
#pragma pack(pop)
static_assert(sizeof(LeatherHeader) == 88, "the leather header is 88 bytes");
static_assert(sizeof(LeatherPoint) == 6, "a leather point is 6 bytes");

class DIGITISE_API LeatherFile {
public:
    static constexpr double UNITS = 3.937;  // thousandths of an inch per point unit
    static const char* const DEFAULT_NAME;

    // newFile: nothing is read (Write makes the file); otherwise the file is read when present.
    LeatherFile(const char* path, bool newFile);
    ~LeatherFile();

    // points: n (x, y) pairs in thousandths of an inch. 1 written; -1 points null, -2 n below 1,
    // -3 out of memory, -4 the file could not be saved, 0 a point or the area does not fit the
    // format. The file is replaced whole.
    int Write(const int32_t* points, int n, const int32_t* types, const char* leatherName, double scale);
    // The points in thousandths of an inch, with one more entry repeating the first.
    std::vector<int32_t> GetPoints(int* count) const;
    double GetAreaSqInch() const;
    double GetWidth() const;
    double GetHeight() const;
    bool HasData() const { return !points_.empty(); }
    const LeatherHeader& Header() const { return header_; }
    const std::vector<LeatherPoint>& Points() const { return points_; }
    double Area() const { return area_; }

    // The area of a closed outline of the given points (thousandths of an inch), in square
    // thousandths of an inch, sums in 64 bits.
    static double OutlineArea(const int32_t* points, int n);

private:
    void Read();

    std::string path_;
    LeatherHeader header_;
    std::vector<LeatherPoint> points_;
    double area_ = 0.0;
};
