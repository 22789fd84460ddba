// One line of a piece outline: an ordered array of outline points with its kind, closed and
// direction flags, the pen word of its first point and its bounding rectangle.
#pragma once

#include "common/Points.h"
#include "common/SvExport.h"

#include <cstdint>

#pragma pack(push, 1)

struct YRDLL_API CLS_LK
{
    enum TLine : int32_t {
        LINE_UNUSED = -1,  // no points could be had, or emptied by a caller
        LINE_OUTLINE = 0,  // the piece's outer boundary
        LINE_INNER = 1,
        LINE_PARAM2 = 2,   // kinds that carry a line parameter
        LINE_PARAM3 = 3,
    };
    enum TSLine : int32_t {
        SUB_FROM_POINT = -2,  // only as an argument: take the subtype from the first point
        SUB_PLAIN = -1,
        SUB_NOTCH = 0,
        SUB_DRILL = 1,
        SUB_ARC = 2,
        SUB_AXIS = 3,
        SUB_ANNOTATION = 6,
        SUB_TEXT = 7,
    };

    uint8_t direct;    // 1 when the points run clockwise
    uint8_t closed;
    TLine type;
    TSLine subtype;
    int32_t param;     // compared only for the kinds 2 and 3
    int32_t pen;       // whole pen word of the first point
    int32_t capacity;  // the array holds at least capacity - 1 points
    int32_t count;
    FRECT rect;
    tagAPOINT* points; // process heap

    // An empty line (no points, everything 0).
    CLS_LK();
    // Copies are deep: each line owns its own point array.
    CLS_LK(const CLS_LK& o);
    CLS_LK& operator=(const CLS_LK& o);
    ~CLS_LK();

    int operator==(const CLS_LK& o) const;
    int operator!=(const CLS_LK& o) const;

    int IsReady(int i) const;
    int HasNotch() const;
    int HasDrill() const;
    int ChangeDirect();
    int InsertPointsBefore(int i, tagAPOINT* pts, int n);
    int InsertPointsAfter(int i, tagAPOINT* pts, int n);
    int InsertPointBefore(int i, tagAPOINT& point);
    int InsertPointAfter(int i, tagAPOINT& point);
    int AppendPoints(tagAPOINT* pts, int n);
    int DeletePoint(int i);
    int DeletePoints(int first, int last);
    void ComputeRect();
    int SearcheNearPointIndex(tagAPOINT& p) const;
    int SearcheNearVectorIndex(tagAPOINT& p) const;
    int ComputePlumbNear(tagAPOINT& p, tagAPOINT* foot, int* segment) const;
    int ComputePlumbFar(tagAPOINT& p, tagAPOINT* foot, int* segment) const;
    float ComputeDistance(tagAPOINT& p) const;
    float ComputeDistancePoint(int i, tagAPOINT& p) const;
    bool IsPointIn(tagAPOINT& p) const;

private:
    friend struct CLS_LineKus;
    // Releases the point array; count and capacity 0.
    void FreePoints();
    // Replaces the points by a copy of n points (capacity n + 1); 0 when memory runs out.
    int SetPoints(const tagAPOINT* pts, int n);
    int Grow(int added);
    void CopyFrom(const CLS_LK& o);
};

#pragma pack(pop)

static_assert(sizeof(CLS_LK) == 50, "CLS_LK is a packed 50-byte record");
