// The point list every geometry call becomes and every driver reads: integer 3-D points in
// micrometres, one attribute per point and one line type for the whole list.
#pragma once

#include "common/Points.h"
#include "runtime/Geometry.h"

#include <cstddef>
#include <cstdint>

class DRV_O_PointList
{
public:
    DRV_O_PointList();
    // Fill forms. A count below 1, or one whose arrays would not fit in memory, leaves the
    // list without arrays: IsValid() then says so.
    DRV_O_PointList(const tagLPOINT* points, const ATR* atrs, int n, int32_t lineType);
    DRV_O_PointList(const tagL3POINT* points, const ATR* atrs, int n, int32_t lineType);
    DRV_O_PointList(const tagA3POINT* points, int n, int32_t lineType);
    DRV_O_PointList(const tagAPOINT* points, int n, int32_t lineType);
    DRV_O_PointList(const DRV_O_PointList& other);
    DRV_O_PointList& operator=(const DRV_O_PointList&) = delete;
    ~DRV_O_PointList();

    void Clear();
    // 1 when a fill constructor got its arrays (an empty default list is valid too).
    int IsValid() const { return m_valid; }
    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    void GetPoint(tagL3POINT& out, int i) const { out = m_points[i]; }
    void GetAtr(ATR& out, int i) const { out = m_atrs[i]; }
    const tagL3POINT& Point(int i) const { return m_points[i]; }
    const ATR& Atr(int i) const { return m_atrs[i]; }
    int SetPoint(int32_t x, int32_t y, int32_t z, int i);
    int SetAtr(const ATR& atr, int i);
    int Append(const tagL3POINT& point, const ATR& atr);
    int Append(const tagA3POINT& point);
    int SetLineType(int32_t t)
    {
        m_lineType = t;
        return 1;
    }
    int32_t GetLineType() const { return m_lineType; }
    // Pre-sizes the arrays for n points (count unchanged); 0 when memory is short.
    int Reserve(size_t n);

private:
    static tagL3POINT ToPoint(const tagLPOINT& p);
    static tagL3POINT ToPoint(const tagL3POINT& p);
    static tagL3POINT ToPoint(const tagA3POINT& p);
    static tagL3POINT ToPoint(const tagAPOINT& p);
    static void Put(tagL3POINT& out, const tagLPOINT& p);
    static void Put(tagL3POINT& out, const tagL3POINT& p);
    static void Put(tagL3POINT& out, const tagA3POINT& p);
    static void Put(tagL3POINT& out, const tagAPOINT& p);
    // The attribute a point brings, as bytes; points without one bring a cleared attribute.
    static const void* OwnAtrBytes(const tagLPOINT&) { return NoAtr(); }
    static const void* OwnAtrBytes(const tagL3POINT&) { return NoAtr(); }
    static const void* OwnAtrBytes(const tagA3POINT& p) { return &p.atr; }
    static const void* OwnAtrBytes(const tagAPOINT& p) { return &p.atr; }
    static const void* NoAtr()
    {
        alignas(ATR) static const unsigned char none[sizeof(ATR)] = {};
        return none;
    }
    // Points with a separate attribute array, or with their own (atrs null).
    template <class P> void Fill(const P* points, const ATR* atrs, int n, int32_t lineType);
    static bool CapacityFits(size_t n);
    int Allocate(size_t capacity);
    int Grow(size_t capacity);
    bool IsInline() const { return m_points != nullptr && m_points == InlinePoints(); }
    tagL3POINT* InlinePoints() const { return reinterpret_cast<tagL3POINT*>(const_cast<unsigned char*>(m_inlinePoints)); }
    ATR* InlineAtrs() const { return reinterpret_cast<ATR*>(const_cast<unsigned char*>(m_inlineAtrs)); }

    // A list of a few points (a single point or a mark, the bulk of a plot, or an arc's four
    // points with the two spare ones a filled list gets) keeps them in the object itself: no
    // heap block, and so no heap lock, per call.
    static const int kInline = 6;

    int32_t m_count;
    int32_t m_capacity;
    tagL3POINT* m_points;
    ATR* m_atrs;
    int32_t m_lineType;
    int m_valid;
    // Raw room, filled as the heap's blocks are (the point types construct out of line).
    alignas(tagL3POINT) unsigned char m_inlinePoints[kInline * sizeof(tagL3POINT)];
    alignas(ATR) unsigned char m_inlineAtrs[kInline * sizeof(ATR)];
};
