// The leather file.
#include "tablet/LeatherFile.h"
#include "common/SafeSave.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// Keeps a hide's outline as 16-bit points about the centre of its box and converts them from and
// to thousandths of an inch. The constructor loads an existing file and works out its area; Write
// scales, centres and checks a new outline, saves it and then takes it over as the object's own
// data. The getters work from the header, the points and the area held in memory, and UNITS links
// the two scales.
const char* const LeatherFile::DEFAULT_NAME = "Varnelsworth digitize leather";

namespace {

bool Fits16(double v)
{
    return v >= -32768.0 && v <= 32767.0;
}

}  // namespace

LeatherFile::LeatherFile(const char* path, bool newFile) : path_(path ? path : "")
{
    // A new, absent or refused file leaves this zeroed header and no points.
    std::memset(&header_, 0, sizeof header_);
    if (!newFile)
        Read();
}

LeatherFile::~LeatherFile() = default;

void LeatherFile::Read()
{
    std::string bytes;
    if (!sv::LoadWholeFile(path_, bytes, 64u << 20) || bytes.size() < sizeof header_)
        return;
    std::memcpy(&header_, bytes.data(), sizeof header_);
    const size_t left = bytes.size() - sizeof header_;
    // A count that is negative or beyond the bytes that follow gives no points.
    if (header_.count < 0 || size_t(header_.count) * sizeof(LeatherPoint) > left)
        return;
    points_.resize(size_t(header_.count));
    if (!points_.empty())
        std::memcpy(points_.data(), bytes.data() + sizeof header_, points_.size() * sizeof(LeatherPoint));
    const int n = int(points_.size());
    int64_t sum = 0;
    int i = 1;
    // The sum stops before the first point of type 65 or more, so i - 1 is the outline's last
    // point afterwards. The type of point 0 is not looked at.
    for (; i < n && points_[size_t(i)].type < 65; ++i)
        sum += (int64_t(points_[size_t(i - 1)].y) + points_[size_t(i)].y) *
               (int64_t(points_[size_t(i)].x) - points_[size_t(i - 1)].x) / 2;
    if (n > 0) {
        const LeatherPoint& last = points_[size_t(i - 1)];
        const LeatherPoint& first = points_[0];
        // An outline that does not end on its first point gets the missing closing segment here.
        if (last.x != first.x || last.y != first.y)
            sum += (int64_t(last.y) + first.y) * (int64_t(first.x) - last.x) / 2;
    }
    area_ = std::fabs(double(sum));
    // Without an area from the points, the header's value serves.
    if (!(area_ > 0.0))
        area_ = header_.area;
}

// Sums twice the signed trapezoid of each edge and halves at the end, so no half unit is lost; the
// absolute value makes the direction of the outline irrelevant.
double LeatherFile::OutlineArea(const int32_t* p, int n)
{
    if (!p || n < 3)
        return 0.0;
    int64_t twice = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;  // closed: the last point goes back to the first
        twice += (int64_t(p[2 * j]) - p[2 * i]) * (int64_t(p[2 * i + 1]) + p[2 * j + 1]);
    }
    return std::fabs(double(twice)) / 2.0;
}

int LeatherFile::Write(const int32_t* in, int n, const int32_t* types, const char* leatherName, double scale)
{
    if (!in)
        return -1;
    if (n < 1)
        return -2;
    std::vector<int64_t> pts;
    std::vector<int16_t> kinds;
    try {
        pts.assign(in, in + 2 * size_t(n));
        // One entry more than the points, for the closing point that may be added below.
        kinds.assign(size_t(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        return -3;
    }
    if (types)
        for (int i = 0; i < n; ++i)
            kinds[size_t(i)] = int16_t(types[i] & 0xFFFF);
    // The outline is closed: a copy of the first point follows a last point that differs.
    if (n > 1 && (pts[0] != pts[2 * size_t(n) - 2] || pts[1] != pts[2 * size_t(n) - 1])) {
        pts.push_back(pts[0]);
        pts.push_back(pts[1]);
        kinds[size_t(n)] = kinds[0];
        ++n;
    }
    auto box = [&](int64_t& minX, int64_t& maxX, int64_t& minY, int64_t& maxY) {
        minX = maxX = pts[0];
        minY = maxY = pts[1];
        for (int i = 0; i < n; ++i) {
            minX = std::min(minX, pts[2 * size_t(i)]);
            maxX = std::max(maxX, pts[2 * size_t(i)]);
            minY = std::min(minY, pts[2 * size_t(i) + 1]);
            maxY = std::max(maxY, pts[2 * size_t(i) + 1]);
        }
    };
    int64_t minX, maxX, minY, maxY;
    box(minX, maxX, minY, maxY);
    const double s = scale > 0.0 ? scale : 0.0;
    if (s != 1.0) {
        for (int i = 0; i < n; ++i) {
            // Points are scaled from the box's lower corner and the box is measured again, since
            // the centre below must belong to the scaled points.
            pts[2 * size_t(i)] = int64_t(double(pts[2 * size_t(i)] - minX) * s);
            pts[2 * size_t(i) + 1] = int64_t(double(pts[2 * size_t(i) + 1] - minY) * s);
        }
        box(minX, maxX, minY, maxY);
    }
    // count is 16 bits wide and includes the closing point: 32767 points of an open outline have
    // become 32768 and are refused.
    if (n > 32767)
        return 0;
    const int64_t cx = (maxX + minX) / 2, cy = (maxY + minY) / 2;
    // A width of 3937 gives 3937 / 2 / 3.937 = 500 units. Rounding to float first lifts a quotient
    // a hair below 500 back to it before the fraction is cut off.
    const double halfW = double(float(double(maxX - minX) / 2.0 / UNITS));
    const double halfH = double(float(double(maxY - minY) / 2.0 / UNITS));
    if (!Fits16(std::trunc(halfW)) || !Fits16(std::trunc(halfH)))
        return 0;
    LeatherHeader h;
    std::memset(&h, 0, sizeof h);
    h.halfWidth = int16_t(halfW);
    h.halfHeight = int16_t(halfH);
    std::vector<LeatherPoint> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = std::trunc(double(float(double(pts[2 * size_t(i)] - cx) / UNITS)));
        const double y = std::trunc(double(float(double(pts[2 * size_t(i) + 1] - cy) / UNITS)));
        if (!Fits16(x) || !Fits16(y))
            return 0;
        out[size_t(i)] = LeatherPoint{kinds[size_t(i)], int16_t(x), int16_t(y)};
    }
    h.count = int16_t(n);
    int64_t area = 0;
    for (int i = 1; i < n && out[size_t(i)].type < 65; ++i)
        area += (int64_t(out[size_t(i)].x) - out[size_t(i - 1)].x) * (int64_t(out[size_t(i - 1)].y) + out[size_t(i)].y) / 2;
    area = area < 0 ? -area : area;
    if (area > std::numeric_limits<int32_t>::max())
        return 0;
    h.area = int32_t(area);
    // The file's own name and extension, cut to 19 characters.
    const size_t slash = path_.find_last_of("\\/:");
    const std::string own = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    lstrcpynA(h.fileName, own.empty() ? "leather.lth" : own.c_str(), 20);
    lstrcpynA(h.leatherName, (leatherName && leatherName[0]) ? leatherName : DEFAULT_NAME, 49);
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    bytes.append(reinterpret_cast<const char*>(out.data()), out.size() * sizeof(LeatherPoint));
    // The header and points of the object change only after the file is saved; a failed save
    // leaves them as they were.
    if (!sv::SaveFileReplacing(path_, bytes.data(), bytes.size()))
        return -4;
    header_ = h;
    points_ = out;
    return 1;
}

std::vector<int32_t> LeatherFile::GetPoints(int* count) const
{
    std::vector<int32_t> r;
    for (const LeatherPoint& p : points_) {
        // The half width moves the centred points back to a box that begins near 0: x 100 with
        // half width 500 gives 600 * 3.937 = 2362.2, stored as 2362.
        r.push_back(int32_t((double(p.x) + header_.halfWidth) * UNITS));
        r.push_back(int32_t((double(p.y) + header_.halfHeight) * UNITS));
    }
    if (!points_.empty()) {
        r.push_back(r[0]);
        r.push_back(r[1]);
    }
    if (count)
        *count = int(points_.size());
    return r;
}

double LeatherFile::GetAreaSqInch() const
{
    // UNITS goes in twice because an area scales with the square, which gives square thousandths
    // of an inch.
    return area_ * UNITS * UNITS;
}

double LeatherFile::GetWidth() const
{
    // Twice the stored half: 500 units give 3937 thousandths of an inch.
    return header_.halfWidth * UNITS * 2;
}

double LeatherFile::GetHeight() const
{
    return header_.halfHeight * UNITS * 2;
}
