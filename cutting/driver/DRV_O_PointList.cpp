#include "cutting/driver/DRV_O_PointList.h"

#include "common/SvHeap.h"

#include <climits>
#include <cstring>

// Points and attributes of one list must both fit; a list never holds more than INT_MAX - 2.
bool DRV_O_PointList::CapacityFits(size_t n)
{
    return n >= 1 && n <= static_cast<size_t>(INT_MAX) - 2 && n + 2 <= SIZE_MAX / sizeof(tagL3POINT);
}
namespace {
int32_t Trunc(float v)
{
    // Truncation toward zero of an in-range float; out-of-range values saturate.
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483520.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
}  // namespace

DRV_O_PointList::DRV_O_PointList()
    : m_count(0), m_capacity(0), m_points(nullptr), m_atrs(nullptr), m_lineType(1), m_valid(1)
{
}

int DRV_O_PointList::Allocate(size_t capacity)
{
    Clear();
    if (capacity <= static_cast<size_t>(kInline)) {
        // Zero-filled, as the heap's blocks are.
        memset(m_inlinePoints, 0, sizeof m_inlinePoints);
        memset(m_inlineAtrs, 0, sizeof m_inlineAtrs);
        m_points = InlinePoints();
        m_atrs = InlineAtrs();
        // The capacity asked for, as a heap block would have it (the room may be larger).
        m_capacity = static_cast<int32_t>(capacity);
        return 1;
    }
    m_points = SvHeapAllocArray<tagL3POINT>(capacity);
    if (!m_points)
        return 0;
    m_atrs = SvHeapAllocArray<ATR>(capacity);
    if (!m_atrs) {
        SvHeapFree(m_points);
        m_points = nullptr;
        return 0;
    }
    m_capacity = static_cast<int32_t>(capacity);
    return 1;
}

void DRV_O_PointList::Put(tagL3POINT& out, const tagLPOINT& p)
{
    out.x = p.x;
    out.y = p.y;
    out.z = 0;
}
void DRV_O_PointList::Put(tagL3POINT& out, const tagL3POINT& p)
{
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
}
void DRV_O_PointList::Put(tagL3POINT& out, const tagA3POINT& p)
{
    out.x = Trunc(p.x);
    out.y = Trunc(p.y);
    out.z = Trunc(p.z);
}
void DRV_O_PointList::Put(tagL3POINT& out, const tagAPOINT& p)
{
    out.x = Trunc(p.x);
    out.y = Trunc(p.y);
    out.z = 0;
}

tagL3POINT DRV_O_PointList::ToPoint(const tagLPOINT& p)
{
    return tagL3POINT(p.x, p.y, 0);
}
tagL3POINT DRV_O_PointList::ToPoint(const tagL3POINT& p)
{
    return p;
}
tagL3POINT DRV_O_PointList::ToPoint(const tagA3POINT& p)
{
    return tagL3POINT(Trunc(p.x), Trunc(p.y), Trunc(p.z));
}
tagL3POINT DRV_O_PointList::ToPoint(const tagAPOINT& p)
{
    return tagL3POINT(Trunc(p.x), Trunc(p.y), 0);
}

template <class P> void DRV_O_PointList::Fill(const P* points, const ATR* atrs, int n, int32_t lineType)
{
    m_lineType = lineType;
    m_valid = 0;
    if (!points || n < 1 || !CapacityFits(static_cast<size_t>(n)) || !Allocate(static_cast<size_t>(n) + 2))
        return;
    // Field by field and byte-wise: the point and attribute types copy out of line, a call per
    // point of a plot.
    for (int i = 0; i < n; ++i) {
        Put(m_points[i], points[i]);
        if (atrs)
            memcpy(static_cast<void*>(&m_atrs[i]), &atrs[i], sizeof(ATR));
        else
            memcpy(static_cast<void*>(&m_atrs[i]), OwnAtrBytes(points[i]), sizeof(ATR));
    }
    m_count = n;
    m_valid = 1;
}

DRV_O_PointList::DRV_O_PointList(const tagLPOINT* points, const ATR* atrs, int n, int32_t lineType)
    : DRV_O_PointList()
{
    if (atrs)
        Fill(points, atrs, n, lineType);
    else
        m_valid = 0;
}

DRV_O_PointList::DRV_O_PointList(const tagL3POINT* points, const ATR* atrs, int n, int32_t lineType)
    : DRV_O_PointList()
{
    if (atrs)
        Fill(points, atrs, n, lineType);
    else
        m_valid = 0;
}

DRV_O_PointList::DRV_O_PointList(const tagA3POINT* points, int n, int32_t lineType) : DRV_O_PointList()
{
    Fill(points, nullptr, n, lineType);
}

DRV_O_PointList::DRV_O_PointList(const tagAPOINT* points, int n, int32_t lineType) : DRV_O_PointList()
{
    Fill(points, nullptr, n, lineType);
}

DRV_O_PointList::DRV_O_PointList(const DRV_O_PointList& other) : DRV_O_PointList()
{
    m_lineType = other.m_lineType;
    if (other.m_count < 1)
        return;
    m_valid = 0;
    if (!Allocate(static_cast<size_t>(other.m_count) + 2))
        return;
    memcpy(static_cast<void*>(m_points), other.m_points, sizeof(tagL3POINT) * other.m_count);
    memcpy(static_cast<void*>(m_atrs), other.m_atrs, sizeof(ATR) * other.m_count);
    m_count = other.m_count;
    m_valid = 1;
}

DRV_O_PointList::~DRV_O_PointList()
{
    Clear();
}

void DRV_O_PointList::Clear()
{
    // A list in its own room, or one cleared before, has nothing on the heap.
    if (m_points && !IsInline()) {
        SvHeapFree(m_points);
        SvHeapFree(m_atrs);
    }
    m_points = nullptr;
    m_atrs = nullptr;
    m_count = 0;
    m_capacity = 0;
}

int DRV_O_PointList::SetPoint(int32_t x, int32_t y, int32_t z, int i)
{
    if (i < 0 || i >= m_count)
        return 0;
    // Field by field: the point type's construction and assignment are out of line.
    m_points[i].x = x;
    m_points[i].y = y;
    m_points[i].z = z;
    return 1;
}

int DRV_O_PointList::SetAtr(const ATR& atr, int i)
{
    if (i < 0 || i >= m_count)
        return 0;
    // Byte-wise: the attribute type's assignment is out of line, a call per point.
    memcpy(static_cast<void*>(&m_atrs[i]), &atr, sizeof(ATR));
    return 1;
}

int DRV_O_PointList::Grow(size_t capacity)
{
    if (!CapacityFits(capacity))
        return 0;
    if (IsInline()) {
        if (capacity <= static_cast<size_t>(kInline)) {
            if (capacity > static_cast<size_t>(m_capacity))
                m_capacity = static_cast<int32_t>(capacity);
            return 1;
        }
        tagL3POINT* points = SvHeapAllocArray<tagL3POINT>(capacity);
        ATR* atrs = points ? SvHeapAllocArray<ATR>(capacity) : nullptr;
        if (!atrs) {
            // The list stays as it was, in its own room.
            SvHeapFree(points);
            return 0;
        }
        memcpy(static_cast<void*>(points), m_inlinePoints, sizeof(tagL3POINT) * static_cast<size_t>(m_count));
        memcpy(static_cast<void*>(atrs), m_inlineAtrs, sizeof(ATR) * static_cast<size_t>(m_count));
        m_points = points;
        m_atrs = atrs;
        m_capacity = static_cast<int32_t>(capacity);
        return 1;
    }
    void* p = SvHeapRealloc(m_points, capacity * sizeof(tagL3POINT));
    if (!p)
        return 0;
    m_points = static_cast<tagL3POINT*>(p);
    void* a = SvHeapRealloc(m_atrs, capacity * sizeof(ATR));
    if (!a) {
        // The attribute array could not follow: the list is left empty rather than uneven.
        SvHeapFree(m_points);
        SvHeapFree(m_atrs);
        m_points = nullptr;
        m_atrs = nullptr;
        m_capacity = 0;
        m_count = 0;
        return 0;
    }
    m_atrs = static_cast<ATR*>(a);
    m_capacity = static_cast<int32_t>(capacity);
    return 1;
}

int DRV_O_PointList::Reserve(size_t n)
{
    if (n <= static_cast<size_t>(m_capacity))
        return 1;
    if (m_count == 0)
        return CapacityFits(n) ? Allocate(n) : 0;
    return Grow(n);
}

int DRV_O_PointList::Append(const tagL3POINT& point, const ATR& atr)
{
    if (m_count == 0 && m_capacity == 0) {
        if (!Allocate(10))
            return 0;
    } else if (m_capacity <= m_count + 1) {
        if (!Grow(static_cast<size_t>(m_capacity) + 10))
            return 0;
    }
    Put(m_points[m_count], point);
    memcpy(static_cast<void*>(&m_atrs[m_count]), &atr, sizeof(ATR));
    ++m_count;
    return 1;
}

int DRV_O_PointList::Append(const tagA3POINT& point)
{
    return Append(ToPoint(point), point.atr);
}
