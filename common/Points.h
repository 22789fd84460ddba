// Geometry value types shared by every module: the point attribute, attributed outline points,
// plain points and rectangles. y points upwards: a rectangle's top is its larger y.
// Every type is packed and its size fixed, because outlines cross module boundaries and files
// as contiguous arrays of them.
#pragma once

#include "common/SvExport.h"
#include "common/SameXY.h"
#include <windows.h>

#include <cfloat>
#include <cstdint>

#pragma pack(push, 1)

// The attribute of an outline point: pen word (layer * 7 + pen type), point type, flag bits.
struct CLS_API ATR
{
    uint16_t pen;
    uint8_t type;
    uint16_t flags;

    enum : uint16_t {
        FL_PEN = 1u << 0,     // pen down: the segment ending here is drawn or cut
        FL_TURN = 1u << 1,    // corner
        FL_SM = 1u << 2,
        FL_ST = 1u << 3,
        FL_DRILL = 1u << 4,
        FL_NOTCH = 1u << 5,
        FL_SNOTCH = 1u << 6,
        FL_WNOTCH = 1u << 7,
        FL_ARC = 1u << 8,
        FL_TEMP = 1u << 15,
    };
    static const uint16_t PEN_LIMIT = 32700;  // larger pen words store 0

    ATR() : pen(0), type(0), flags(0) {}
    ATR(const ATR&) = default;
    ATR& operator=(const ATR&) = default;

    void ClearAtr() { pen = 0; type = 0; flags = 0; }
    uint16_t GetAtr() const { return flags; }
    void SetAtr(uint16_t f) { flags = f; }
    uint16_t GetTypPenAll() const { return pen; }
    void SetPenAll(uint16_t p) { pen = p; }
    uint16_t GetTypPen() const { return static_cast<uint16_t>(pen % 7); }
    uint16_t GetLayer() const { return static_cast<uint16_t>(pen / 7); }
    void SetPen(uint16_t p, int down)
    {
        pen = p <= PEN_LIMIT ? p : 0;
        SetUpDown(down);
    }
    // A pen type of 7 or more carries into the layer (signed division, as for t < 0).
    void SetTypPen(int t) { pen = static_cast<uint16_t>((GetLayer() + t / 7) * 7 + t % 7); }
    void SetLayer(int l) { pen = static_cast<uint16_t>(l * 7 + GetTypPen()); }
    uint8_t GetTypPoint() const { return type; }
    void SetTypPoint(uint8_t t) { type = t; }

    int IsText() const { return type == 3 || type == 7 || type == 8 || type == 9 || type == 23; }
    int IsAxis() const { return type == 13; }
    int IsAnnotation() const { return type == 17; }

    int IsPen() const { return Bit(FL_PEN); }
    int IsTurn() const { return Bit(FL_TURN); }
    int IsSm() const { return Bit(FL_SM); }
    int IsSt() const { return Bit(FL_ST); }
    int IsDrill() const { return Bit(FL_DRILL); }
    int IsNotch() const { return Bit(FL_NOTCH); }
    int IsSNotch() const { return Bit(FL_SNOTCH); }
    int IsWNotch() const { return Bit(FL_WNOTCH); }
    int IsArc() const { return Bit(FL_ARC); }
    int IsTemp() const { return Bit(FL_TEMP); }

    void SetUpDown(int v) { Put(FL_PEN, v); }
    void SetTurn(int v) { Put(FL_TURN, v); }
    void SetSm(int v) { Put(FL_SM, v); }
    void SetSt(int v) { Put(FL_ST, v); }
    void SetDrill(int v) { Put(FL_DRILL, v); }
    void SetNotch(int v) { Put(FL_NOTCH, v); }
    void SetSNotch(int v) { Put(FL_SNOTCH, v); }
    void SetWNotch(int v) { Put(FL_WNOTCH, v); }
    void SetArc(int v) { Put(FL_ARC, v); }
    void SetTemp(int v) { Put(FL_TEMP, v); }

private:
    int Bit(uint16_t mask) const { return (flags & mask) ? 1 : 0; }
    // Only the lowest bit of the argument counts.
    void Put(uint16_t mask, int v) { flags = static_cast<uint16_t>((v & 1) ? (flags | mask) : (flags & ~mask)); }
};

struct tagLPOINT;

struct CLS_API tagFPOINT
{
    float x;
    float y;

    tagFPOINT() : x(0.0f), y(0.0f) {}
    tagFPOINT(float x_, float y_) : x(x_), y(y_) {}
    tagFPOINT(const tagFPOINT&) = default;
    tagFPOINT(const tagLPOINT& p);
    tagFPOINT& operator=(const tagFPOINT&) = default;

    bool operator==(const tagFPOINT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const tagFPOINT& o) const { return !(*this == o); }
};

struct CLS_API tagLPOINT
{
    int32_t x;
    int32_t y;

    tagLPOINT() : x(0), y(0) {}
    tagLPOINT(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    tagLPOINT(const tagLPOINT&) = default;
    tagLPOINT(const tagFPOINT& p);  // each coordinate truncated toward zero
    tagLPOINT& operator=(const tagLPOINT&) = default;
};

// The element of every outline array of the system.
struct CLS_API tagAPOINT
{
    float x;
    float y;
    ATR atr;

    tagAPOINT() : x(0.0f), y(0.0f), atr() {}
    tagAPOINT(float x_, float y_, ATR a) : x(x_), y(y_), atr(a) {}
    tagAPOINT(const tagAPOINT&) = default;
    tagAPOINT& operator=(const tagAPOINT&) = default;
};

struct FRECT;

// Integer rectangle in the order of a Win32 RECT, y upwards (bottom <= top when normal).
struct CLS_API LRECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    LRECT() : left(0), top(0), right(0), bottom(0) {}
    LRECT(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    LRECT(const LRECT&) = default;
    LRECT(const FRECT& r);  // each field truncated toward zero
    LRECT& operator=(const LRECT&) = default;

    void Set(int32_t l, int32_t t, int32_t r, int32_t b) { left = l; top = t; right = r; bottom = b; }
    void Set(LRECT r) { *this = r; }
    void Set(tagLPOINT a, tagLPOINT b);
    void Move(int32_t dx, int32_t dy);
    void Move(tagLPOINT d) { Move(d.x, d.y); }
    // The empty start of a bounds computation by minimum and maximum tests.
    void SetMax() { left = bottom = 2147483647; top = right = -2147483647; }
    // Widths wrap to 32 bits instead of overflowing (SetMax rectangles are that wide).
    int32_t dX() const { return static_cast<int32_t>(static_cast<uint32_t>(right) - static_cast<uint32_t>(left)); }
    int32_t dY() const { return static_cast<int32_t>(static_cast<uint32_t>(top) - static_cast<uint32_t>(bottom)); }
    operator struct tagRECT() const;
    void InflatePercent(uint32_t p);
    int IsPointIn(int32_t x, int32_t y) const { return left <= x && x <= right && bottom <= y && y <= top; }
    int IsRectIn(LRECT r) const
    {
        return left <= r.left && r.right <= right && bottom <= r.bottom && r.top <= top;
    }
    int Union(const LRECT& r);
    tagLPOINT Center() const;
};

CLS_API bool operator==(const LRECT& a, const LRECT& b);
CLS_API bool operator!=(const LRECT& a, const LRECT& b);

// Float rectangle, same field order and orientation as LRECT.
struct CLS_API FRECT
{
    float left;
    float top;
    float right;
    float bottom;

    FRECT() : left(0.0f), top(0.0f), right(0.0f), bottom(0.0f) {}
    FRECT(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    FRECT(int l, int t, int r, int b) { SetInt(l, t, r, b); }
    FRECT(double l, double t, double r, double b) { SetF(l, t, r, b); }
    FRECT(const FRECT&) = default;
    FRECT(const LRECT& r) { SetInt(r); }
    FRECT(tagAPOINT a, tagAPOINT b) { SetCorners(a.x, a.y, b.x, b.y); }
    FRECT(tagLPOINT a, tagLPOINT b) { SetCorners(float(a.x), float(a.y), float(b.x), float(b.y)); }
    FRECT(tagFPOINT a, tagFPOINT b) { SetCorners(a.x, a.y, b.x, b.y); }
    FRECT& operator=(const FRECT&) = default;

    void SetF(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }
    void SetF(double l, double t, double r, double b) { SetF(float(l), float(t), float(r), float(b)); }
    void SetInt(int l, int t, int r, int b) { SetF(float(l), float(t), float(r), float(b)); }
    void SetInt(LRECT r) { SetInt(r.left, r.top, r.right, r.bottom); }
    void Assign(FRECT r) { *this = r; }
    void SetMax() { left = bottom = FLT_MAX; top = right = -FLT_MAX; }
    void Move(float dx, float dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void MovePoint(tagAPOINT d) { Move(d.x, d.y); }
    float dX() const { return right - left; }
    float dY() const { return top - bottom; }
    operator struct tagRECT() const;
    void InflatePercent(uint32_t p);
    int ContainsPoint(tagAPOINT p) const { return left <= p.x && p.x <= right && bottom <= p.y && p.y <= top; }
    int Contains(FRECT r) const { return r.right <= right && left <= r.left && r.top <= top && bottom <= r.bottom; }
    int Union(const FRECT& r);
    int Intersect(const FRECT& r, FRECT& out) const;
    int Overlaps(const FRECT& r) const;
    tagAPOINT Center() const;

private:
    void SetCorners(float ax, float ay, float bx, float by);
};

CLS_API bool operator==(const FRECT& a, const FRECT& b);
CLS_API bool operator!=(const FRECT& a, const FRECT& b);
CLS_API int IsSmaller(const FRECT& a, const FRECT& b);
CLS_API int IsSmallerOrEqual(const FRECT& a, const FRECT& b);
CLS_API int IsNotSmaller(const FRECT& a, const FRECT& b);
CLS_API int IsLargerOrEqual(const FRECT& a, const FRECT& b);

#pragma pack(pop)

static_assert(sizeof(ATR) == 5, "ATR is a 5-byte record");
static_assert(sizeof(tagAPOINT) == 13, "outline points are 13-byte records");
static_assert(sizeof(tagFPOINT) == 8 && sizeof(tagLPOINT) == 8, "points are 8-byte records");
static_assert(sizeof(LRECT) == 16 && sizeof(FRECT) == 16, "rectangles are 16-byte records");
