#include "drivers/material/DRV_Material.h"

#include "common/CLS_File.h"
#include "common/IOKUS.h"
#include "common/geom/Crossing.h"
#include "drivers/cutfile/Pltcut.h"
#include "runtime/Log.h"

#include <windows.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

const float kToFile = 25.400309f;
// The farthest a stored point may lie: what a cut file holds, in stored units.
const double kStoredReach = DRV_PltCut::kReach * double(kToFile);
// The largest area a line within that reach can enclose, in square stored units.
const double kStoredArea = 4.0 * kStoredReach * kStoredReach;
const char kSignature[12] = "YR661005MT2";
const uint32_t kHeaderSize = sizeof(MAT_HEADER);
const uint32_t kLineSize = sizeof(MAT_LINE);
const uint32_t kPointSize = sizeof(MAT_POINT);

// Little-endian field writer into a record image.
class Image {
public:
    explicit Image(size_t size) : m_bytes(size, 0) {}
    template <class T> void Put(size_t offset, const T& v) { std::memcpy(&m_bytes[offset], &v, sizeof v); }
    void PutRect(size_t offset, const FRECT& r)
    {
        Put(offset, r.left);
        Put(offset + 4, r.top);
        Put(offset + 8, r.right);
        Put(offset + 12, r.bottom);
    }
    const uint8_t* data() const { return m_bytes.data(); }
    int32_t size() const { return static_cast<int32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

template <class T> T Get(const uint8_t* p, size_t offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

FRECT GetRect(const uint8_t* p, size_t offset)
{
    return FRECT(Get<float>(p, offset), Get<float>(p, offset + 4), Get<float>(p, offset + 8),
                 Get<float>(p, offset + 12));
}

// Whether a stored length or coordinate is a number within what a cut file holds.
bool InReach(double v) { return std::fabs(v) <= kStoredReach; }

// Whether a stored rectangle has its left beyond its right or its bottom above its top: the
// writers make every rectangle of the least and the largest x and y.
bool Inverted(const FRECT& r) { return r.left > r.right || r.bottom > r.top; }

Image HeaderImage(const MAT_HEADER& h)
{
    Image im(kHeaderSize);
    std::memcpy(const_cast<uint8_t*>(im.data()), h.signature, 12);
    std::memcpy(const_cast<uint8_t*>(im.data()) + 12, h.name, 50);
    std::memcpy(const_cast<uint8_t*>(im.data()) + 62, h.comment, 100);
    im.Put(162, h.allowance);
    im.Put(166, h.consolidation);
    im.Put(170, h.area);
    im.Put(178, h.halfWidth);
    im.Put(182, h.halfHeight);
    im.PutRect(186, h.rect);
    im.Put(202, h.third);
    im.Put(206, h.count);
    // 210: the table word, and the reserved bytes, stay 0.
    return im;
}

Image LineImage(const MAT_LINEDATA& l)
{
    Image im(kLineSize);
    im.Put(0, l.tag);
    im.Put(4, l.kind);
    im.PutRect(8, l.rect);
    im.Put(24, l.count);
    im.Put(32, l.area);
    // 28 and 40 to 102: address words and the offset cache of memory, 0 in the file.
    return im;
}

void FreeLines(MAT_LINEDATA* table, int count)
{
    if (!table)
        return;
    for (int i = 0; i < count; ++i) {
        delete[] table[i].points;
        delete[] table[i].offsetPoints;
    }
    delete[] table;
}

void CopyText(char* to, size_t size, const char* from)
{
    std::memset(to, 0, size);
    if (from)
        std::strncpy(to, from, size - 1);
}

}  // namespace

DRV_Material::DRV_Material()
    : m_header(nullptr), m_lineCapacity(0), m_writable(0), m_inMemory(0), m_error(0),
      m_thinAsBad(0), m_offsetWidth(0.0f), m_table(nullptr)
{
}

DRV_Material::DRV_Material(char const* name, int writable) : DRV_Material()
{
    Open(CLS_String(name), writable);
}

DRV_Material::DRV_Material(CLS_String name, int writable) : DRV_Material()
{
    Open(name, writable);
}

DRV_Material::DRV_Material(CLS_FileName* name, int writable) : DRV_Material()
{
    Open(name ? CLS_String(name->c_str()) : CLS_String(""), writable);
}

DRV_Material::~DRV_Material()
{
    m_inMemory = 0;
    m_error = 0;
    m_thinAsBad = 0;
    Discard();
    Close();
}

void DRV_Material::Raise(int code)
{
    m_error = code;
    switch (code) {
    case FailOpen: throw TEOpen();
    case FailFormat: throw TEFormat();
    case FailRead: throw TERead();
    case FailWrite: throw TEWrite();
    case FailMemory: throw TEMemory();
    default: throw TERange();
    }
}

void DRV_Material::ErrorEvent()
{
    if (m_error >= FailOpen && m_error <= FailRange)
        Raise(m_error);
}

// Frees the material held: every line's points and offset copy, the line table, the header.
void DRV_Material::Discard()
{
    FreeLines(m_table, m_header ? m_header->count : 0);
    m_table = nullptr;
    m_lineCapacity = 0;
    delete m_header;
    m_header = nullptr;
    m_inMemory = 0;
}

void DRV_Material::Open(CLS_String name, int writable)
{
    m_inMemory = 0;
    m_error = 0;
    m_writable = writable;
    Close();
    SetOption(0, FlagUnbuffered);
    const char* n = name.c_str() ? name.c_str() : "";
    CLS_BFile::Open(n, OPEN_EXISTING, writable ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
    m_fileName = name;
    Init();
}

void DRV_Material::Update()
{
    m_error = 0;
    if (m_fileName.c_str() && *m_fileName.c_str())
        Open(m_fileName, m_writable);
}

int DRV_Material::IsOK()
{
    if (m_inMemory)
        return 1;
    if (!IsOpen())
        return 0;
    SeekToBegin();
    return GetLength() > 0 ? 1 : 0;
}

namespace {
// The stored header's fields (the line count is the caller's).
void FillHeader(MAT_HEADER& h, const uint8_t* raw)
{
    std::memcpy(h.signature, raw, 12);
    std::memcpy(h.name, raw + 12, 50);
    std::memcpy(h.comment, raw + 62, 100);
    h.name[49] = h.comment[99] = 0;
    h.allowance = Get<float>(raw, 162);
    h.consolidation = Get<float>(raw, 166);
    h.area = Get<double>(raw, 170);
    h.halfWidth = Get<float>(raw, 178);
    h.halfHeight = Get<float>(raw, 182);
    h.rect = GetRect(raw, 186);
    h.third = Get<float>(raw, 202);
}
}  // namespace

int DRV_Material::Damaged(int failure, int damage, int line, double value)
{
    m_damage = damage;
    m_damagedLine = line;
    m_damagedValue = value;
    return failure;
}

// One stored line and its points; `left` is what the file holds after the read position.
int DRV_Material::ReadLine(MAT_LINEDATA& l, int index, uint32_t& left)
{
    uint8_t rec[kLineSize];
    if (Read(rec, kLineSize) != int32_t(kLineSize))
        return Damaged(FailRead, DamageEnd, index, 0);
    left -= kLineSize;
    l.tag = Get<uint32_t>(rec, 0);
    if (l.tag != LineTag)
        return Damaged(FailFormat, DamageLineTag, index, l.tag);
    l.kind = Get<uint16_t>(rec, 4);
    // A line of no kind would be neither outline nor fault: nesting would pass it by.
    if (l.kind != KindBoundary && l.kind != KindThin && l.kind != KindBad)
        return Damaged(FailFormat, DamageLineKind, index, l.kind);
    l.rect = GetRect(rec, 8);
    const int32_t n = Get<int32_t>(rec, 24);
    l.area = Get<double>(rec, 32);
    if (n < 0)
        return Damaged(FailFormat, DamageLineCount, index, n);
    // A rectangle or an area that no line within a cut file's reach can have is damage, as
    // such a point is: placement, painting and the nest's area would take it.
    for (const float v : {l.rect.left, l.rect.top, l.rect.right, l.rect.bottom})
        if (!InReach(v))
            return Damaged(FailRead, DamageLineRect, index, v);
    if (Inverted(l.rect))
        return Damaged(FailRead, DamageLineRectInverted, index, 0);
    if (!(std::fabs(l.area) <= kStoredArea))
        return Damaged(FailRead, DamageLineArea, index, l.area);
    if (uint64_t(n) * kPointSize > left)
        return Damaged(FailRead, DamageLineCount, index, n);
    l.points = new (std::nothrow) MAT_POINT[n + 1]();
    if (!l.points)
        return FailMemory;
    std::vector<uint8_t> pts(size_t(n) * kPointSize);
    if (n > 0 && Read(pts.data(), int32_t(pts.size())) != int32_t(pts.size()))
        return Damaged(FailRead, DamageEnd, index, 0);
    left -= uint32_t(pts.size());
    for (int j = 0; j < n; ++j) {
        l.points[j].x = Get<float>(pts.data(), size_t(j) * kPointSize);
        l.points[j].y = Get<float>(pts.data(), size_t(j) * kPointSize + 4);
        l.points[j].flags = 0;
        // A point at no finite place, or farther out than a cut file can
        // place a piece, is a damaged file, not a shape.
        for (const float v : {l.points[j].x, l.points[j].y})
            if (!InReach(v))
                return Damaged(FailRead, DamagePoint, index, v);
    }
    l.count = n;
    return FailNone;
}

// The table of `count` lines; `lines` counts those whose points may be allocated (zeroed
// entries past the last read are safe to free).
int DRV_Material::ReadLines(int32_t count, uint32_t left, MAT_LINEDATA*& table, int& lines)
{
    if (uint64_t(count) * kLineSize > left)  // the file cannot hold that many lines: it ends early (or lies)
        return Damaged(FailRead, DamageCount, -1, count);
    if (!(table = new (std::nothrow) MAT_LINEDATA[count + 1]()))
        return FailMemory;
    for (int i = 0; i < count; ++i) {
        lines = i + 1;
        if (const int failure = ReadLine(table[i], i, left))
            return failure;
    }
    return FailNone;
}

// Every number of the header that no hide within a cut file's reach can have: the allowance,
// consolidation and third value are lengths as a point's coordinate is, the half extents half
// the extent of a line within that reach (never below 0), the rectangle a line's, and the area
// the sum of the lines' areas. The line count is the caller's to check against the file.
int DRV_Material::CheckHeader(const MAT_HEADER& h, int32_t count)
{
    if (count < 0)
        return Damaged(FailFormat, DamageCount, -1, count);
    // In the order of the file.
    const struct {
        int damage;
        double value;
        double most;
        double least;
    } fields[] = {{DamageAllowance, h.allowance, kStoredReach, -kStoredReach},
                  {DamageConsolidation, h.consolidation, kStoredReach, -kStoredReach},
                  {DamageArea, h.area, kStoredArea * std::max(1, count), -kStoredArea * std::max(1, count)},
                  {DamageHalfWidth, h.halfWidth, kStoredReach, 0},
                  {DamageHalfHeight, h.halfHeight, kStoredReach, 0},
                  {DamageRect, h.rect.left, kStoredReach, -kStoredReach},
                  {DamageRect, h.rect.top, kStoredReach, -kStoredReach},
                  {DamageRect, h.rect.right, kStoredReach, -kStoredReach},
                  {DamageRect, h.rect.bottom, kStoredReach, -kStoredReach},
                  {DamageThird, h.third, kStoredReach, -kStoredReach}};
    for (const auto& f : fields)
        if (!(f.value >= f.least && f.value <= f.most))  // NaN too
            return Damaged(FailRead, f.damage, -1, f.value);
    if (Inverted(h.rect))
        return Damaged(FailRead, DamageRectInverted, -1, 0);
    return FailNone;
}

void DRV_Material::Init()
{
    m_error = 0;
    m_damage = DamageNone;
    m_damagedLine = -1;
    m_damagedValue = 0.0;
    Discard();
    int failure = FailNone;
    MAT_LINEDATA* table = nullptr;
    int lines = 0;  // lines whose points may be allocated
    try {
        m_header = new (std::nothrow) MAT_HEADER();
        if (!m_header) {
            failure = FailMemory;
        } else if (!IsOK()) {
            failure = FailOpen;
            // An open file of length 0 ends before its header.
            if (IsOpen())
                Damaged(FailRead, DamageEnd, -1, 0);
        } else {
            SeekToBegin();
            const uint32_t length = GetLength();
            uint8_t raw[kHeaderSize];
            if (Read(raw, kHeaderSize) != int32_t(kHeaderSize)) {
                failure = Damaged(FailRead, DamageEnd, -1, 0);
            } else if (std::memcmp(raw, kSignature, sizeof kSignature) != 0) {
                failure = Damaged(FailFormat, DamageSignature, -1, 0);
            } else {
                MAT_HEADER& h = *m_header;
                FillHeader(h, raw);
                const int32_t count = Get<int32_t>(raw, 206);
                h.count = 0;
                failure = CheckHeader(h, count);
                if (failure == FailNone)
                    failure = ReadLines(count, length - kHeaderSize, table, lines);
                if (failure == FailNone) {
                    h.count = count;
                    m_table = table;
                    m_lineCapacity = count + 1;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        failure = FailMemory;
    }
    if (failure == FailNone) {
        CLS_BFile::Close();
        m_inMemory = 1;
        return;
    }
    if (failure == FailMemory)
        Damaged(FailMemory, DamageNone, -1, 0);
    FreeLines(table, lines);
    if (m_table == table)
        m_table = nullptr;
    delete m_header;
    m_header = nullptr;
    m_lineCapacity = 0;
    if (failure == FailMemory)
        Raise(FailMemory);
    if (failure == FailFormat)
        Raise(FailFormat);
    Raise(IsOpen() ? FailRead : FailOpen);
}

void DRV_Material::CreateF(CLS_String name)
{
    CreateF2(const_cast<char*>(name.c_str() ? name.c_str() : ""));
}

void DRV_Material::CreateF2(char* name)
{
    m_error = 0;
    Close();
    m_fileName = CLS_String("");
    SetOption(0, FlagUnbuffered);
    Create(name ? name : "");
    if (!IsOpen())
        Raise(FailOpen);
    Discard();
    PutMaterialInfo(const_cast<char*>(""), const_cast<char*>(""), 0, 0, 0);
    m_fileName = CLS_String(name);
}

void DRV_Material::MakeHeader(float third)
{
    MAT_HEADER* h = new (std::nothrow) MAT_HEADER();
    if (!h)
        Raise(FailMemory);
    MAT_LINEDATA* table = new (std::nothrow) MAT_LINEDATA[50]();
    if (!table) {
        delete h;
        Raise(FailMemory);
    }
    h->third = third * kToFile;
    m_header = h;
    m_table = table;
    m_lineCapacity = 50;
}

int DRV_Material::WriteHeader()
{
    const Image im = HeaderImage(*m_header);
    if (Seek(0, FILE_BEGIN) != 0 || Write(im.data(), im.size()) != im.size())
        Raise(FailWrite);
    Flush();
    return 1;
}

int DRV_Material::PutMaterialInfo(char* name, char* comment, float allowance, float consolidation,
                                  float third)
{
    m_error = 0;
    if (!IsOpen())
        Raise(FailOpen);
    if (!m_header)
        MakeHeader(third);
    const int32_t position = GetPosition();
    MAT_HEADER& h = *m_header;
    CopyText(h.name, sizeof h.name, name);
    CopyText(h.comment, sizeof h.comment, comment);
    h.allowance = allowance * kToFile;
    h.consolidation = consolidation * kToFile;
    std::memcpy(h.signature, kSignature, sizeof kSignature);
    WriteHeader();
    if (position > 0)
        SeekToEnd();
    return 1;
}

bool DRV_Material::RealocLine()
{
    const int count = m_header ? m_header->count : 0;
    MAT_LINEDATA* grown = new (std::nothrow) MAT_LINEDATA[m_lineCapacity + 10]();
    if (!grown)
        return false;
    std::copy(m_table, m_table + count, grown);
    delete[] m_table;
    m_table = grown;
    m_lineCapacity += 10;
    return true;
}

int DRV_Material::PutLine(const tagFPOINT* points, int n, uint16_t kind)
{
    m_error = 0;
    if (!IsOpen())
        Raise(FailOpen);
    if (GetLength() == 0)
        Raise(FailFormat);
    if (!m_header) {
        MakeHeader(0);
        PutMaterialInfo(const_cast<char*>(""), const_cast<char*>(""), 0, 0, 0);
    }
    if (m_lineCapacity <= m_header->count + 1 && !RealocLine())
        Raise(FailMemory);
    if (!points || n < 3)
        Raise(FailRange);

    // The caller's points are copied; a line given without its closing point gets one appended
    // rather than losing its last vertex.
    const bool closed = points[n - 1].x == points[0].x && points[n - 1].y == points[0].y;
    const int stored = closed ? n : n + 1;
    MAT_POINT* pts = new (std::nothrow) MAT_POINT[n + 10]();
    if (!pts)
        Raise(FailMemory);
    for (int i = 0; i < n; ++i) {
        pts[i].x = points[i].x * kToFile;
        pts[i].y = points[i].y * kToFile;
    }
    if (!closed)
        pts[n] = pts[0];

    MAT_LINEDATA line;
    double area = 0.0;
    for (int i = 0; i + 1 < stored; ++i)
        area += double((pts[i].y + pts[i + 1].y) * (pts[i + 1].x - pts[i].x)) / 2;
    line.area = std::fabs(area);
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    if (kind == KindBoundary) {
        for (int i = 0; i < n; ++i) {
            minX = std::min(minX, points[i].x);
            maxX = std::max(maxX, points[i].x);
            minY = std::min(minY, points[i].y);
            maxY = std::max(maxY, points[i].y);
        }
        line.rect = FRECT(minX * kToFile, maxY * kToFile, maxX * kToFile, minY * kToFile);
    } else {
        for (int i = 0; i < stored; ++i) {
            minX = std::min(minX, pts[i].x);
            maxX = std::max(maxX, pts[i].x);
            minY = std::min(minY, pts[i].y);
            maxY = std::max(maxY, pts[i].y);
        }
        line.rect = FRECT(minX, maxY, maxX, minY);
    }
    line.tag = LineTag;
    line.kind = kind;
    line.count = stored;
    line.points = pts;

    // Record and points go out in one piece; a short write takes them back out of the file.
    const uint32_t before = GetLength();
    const Image rec = LineImage(line);
    std::vector<uint8_t> body(size_t(rec.size()) + size_t(stored) * kPointSize, 0);
    std::memcpy(body.data(), rec.data(), size_t(rec.size()));
    for (int i = 0; i < stored; ++i) {
        std::memcpy(&body[rec.size() + size_t(i) * kPointSize], &pts[i].x, 4);
        std::memcpy(&body[rec.size() + size_t(i) * kPointSize + 4], &pts[i].y, 4);
    }
    if (SeekToEnd() < 0 || Write(body.data(), int32_t(body.size())) != int32_t(body.size())) {
        delete[] pts;
        SetLength(int32_t(before));
        SeekToEnd();
        Raise(FailWrite);
    }
    Flush();

    // Only a line that reached the file counts in the header.
    MAT_HEADER& h = *m_header;
    if (kind == KindBoundary) {
        h.halfWidth = (maxX - minX) / 2 * kToFile;
        h.halfHeight = (maxY - minY) / 2 * kToFile;
        h.area += line.area;
        h.rect = line.rect;
    } else if (kind == KindBad) {
        h.area -= line.area;
    }
    m_table[h.count] = line;
    h.count += 1;
    return 1;
}

int DRV_Material::PutLine(const tagAPOINT* points, int n, uint16_t kind)
{
    if (!points || n < 3) {
        m_error = 0;
        return PutLine(static_cast<const tagFPOINT*>(nullptr), n, kind);
    }
    std::unique_ptr<tagFPOINT[]> copy(new (std::nothrow) tagFPOINT[n + 10]);
    if (!copy)
        Raise(FailMemory);
    for (int i = 0; i < n; ++i)
        copy[i] = tagFPOINT(points[i].x, points[i].y);
    return PutLine(copy.get(), n, kind);
}

int DRV_Material::PutBoundaryPoints(tagFPOINT* points, int n) { return PutLine(points, n, KindBoundary); }
int DRV_Material::PutThinPoints(tagFPOINT* points, int n) { return PutLine(points, n, KindThin); }
int DRV_Material::PutBadPoints(tagFPOINT* points, int n) { return PutLine(points, n, KindBad); }
int DRV_Material::PutBoundaryPoints(tagAPOINT* points, int n) { return PutLine(points, n, KindBoundary); }
int DRV_Material::PutThinPoints(tagAPOINT* points, int n) { return PutLine(points, n, KindThin); }
int DRV_Material::PutBadPoints(tagAPOINT* points, int n) { return PutLine(points, n, KindBad); }

int DRV_Material::PutMaterial(CLS_IOKUS* piece)
{
    m_error = 0;
    if (!piece || !piece->outline || piece->outlineBoundaryCount == 0 ||
        piece->outlineBoundaryCount > piece->outlineCount ||
        piece->outlineBoundaryCount < 3)
        Raise(FailRange);
    // The inner rings are found before anything is written, so that bad input leaves the file
    // as it was. Each line is taken as a closed line: a point that repeats the one before it
    // (the same click twice) is one point.
    struct Ring {
        std::vector<tagAPOINT> points;
        bool bad;
    };
    const auto closed = [](const tagAPOINT* p, int n) {
        std::vector<tagAPOINT> ring;
        for (int k : geom::RingPoints(p, n))
            ring.push_back(p[k]);
        if (ring.size() >= 3)
            ring.push_back(ring.front());
        return ring;
    };
    std::vector<Ring> rings;
    const int nb = int(piece->outlineBoundaryCount);
    const int total = int(piece->outlineCount);
    const tagAPOINT* pts = piece->outline;
    const auto returnAfter = [&](int s, int from) {
        int j = from;
        while (j < total && !geom::SamePoint(pts[j], pts[s]))
            ++j;
        return j;
    };
    for (int s = nb; s < total;) {
        // The ring from s ends where it comes back to point s. A first point clicked twice is
        // one point: a repeat that encloses nothing ends no ring when the points after it come
        // back to it again.
        int j = returnAfter(s, s + 1);
        if (j >= total)
            break;  // points that never return to their start are no ring
        const int further = returnAfter(s, j + 1);
        if (geom::RingPoints(pts + s, j - s + 1).size() < 3 && further < total &&
            geom::RingPoints(pts + s, further - s + 1).size() >= 3)
            j = further;
        std::vector<tagAPOINT> ring = closed(pts + s, j - s + 1);
        if (ring.size() < 4) {
            // A point and its repeat encloses nothing.
            log_error("Material %s: inner ring at point %d has only %d points apart, left out",
                      piece->name1 ? piece->name1 : "", s, int(geom::RingPoints(pts + s, j - s + 1).size()));
        } else {
            rings.push_back({std::move(ring), pts[s].atr.GetTypPen() == 2});
        }
        s = j + 1;
    }
    std::vector<tagAPOINT> outline = closed(pts, nb);
    if (outline.size() < 4)
        Raise(FailRange);
    if (!IsOpen())
        Raise(FailOpen);
    const uint32_t before = GetLength();
    try {
        PutMaterialInfo(piece->name1, piece->name4, 0, 0, 0);
        PutBoundaryPoints(outline.data(), int(outline.size()));
        for (Ring& r : rings) {
            if (r.bad)
                PutBadPoints(r.points.data(), int(r.points.size()));
            else
                PutThinPoints(r.points.data(), int(r.points.size()));
        }
        PutMaterialInfo(piece->name1, piece->name4, 0, 0, 0);
    } catch (...) {
        // No half material stays behind: the file goes back to what it held before.
        const int code = m_error;
        if (IsOpen()) {
            SetLength(int32_t(before));
            SeekToEnd();
        }
        m_error = code;
        throw;
    }
    return 1;
}

void DRV_Material::CreateDefaultRect(float width, float height)
{
    if (!m_header)
        MakeHeader(0);
    MAT_HEADER& h = *m_header;
    CopyText(h.name, sizeof h.name, "DEFRECT");
    CopyText(h.comment, sizeof h.comment, "Created Default Rectangle");
    h.allowance = h.consolidation = 0;
    std::memcpy(h.signature, kSignature, sizeof kSignature);
    if (m_lineCapacity <= h.count + 1 && !RealocLine())
        Raise(FailMemory);
    MAT_POINT* pts = new (std::nothrow) MAT_POINT[6]();
    if (!pts)
        Raise(FailMemory);
    const float w = width * kToFile, hgt = height * kToFile;
    pts[1].y = hgt;
    pts[2].x = w;
    pts[2].y = hgt;
    pts[3].x = w;
    h.halfWidth = width / 2 * kToFile;
    h.halfHeight = height / 2 * kToFile;
    MAT_LINEDATA& l = m_table[h.count];
    l = MAT_LINEDATA();
    l.area = std::fabs(double(w * hgt));
    h.area += l.area;
    h.rect = FRECT(0.0f, hgt, w, 0.0f);
    l.rect = h.rect;
    l.tag = LineTag;
    l.kind = KindBoundary;
    l.count = 5;
    l.points = pts;
    h.count += 1;
    m_inMemory = 1;
    m_fileName = CLS_String("");
}

char* DRV_Material::GetNameFile()
{
    static char empty[1] = {0};
    const char* n = m_fileName.c_str();
    return n ? const_cast<char*>(n) : empty;
}
