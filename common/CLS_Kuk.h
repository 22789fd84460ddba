// The mapping of a world rectangle (drawing coordinates, y up) onto a rectangle of device
// pixels (y down), and drawing through it on a device context with an optional mark at every
// point. The caller fills m_World, m_Device and m_hDC before converting or drawing.
#pragma once
#include "common/Points.h"
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>

class CLS_API CLS_Kuk {
public:
    // Mark kinds; a mark is drawn only for a half size from 1 to 1999 pixels.
    enum : int32_t { MARK_NONE = 0, MARK_CIRCLE = 1, MARK_DIAGONAL = 2, MARK_CROSS = 3,
                     MARK_SQUARE = 4, MARK_DIAMOND = 5, MARK_STAR = 6 };

    CLS_Kuk();
    ~CLS_Kuk();
    CLS_Kuk(const CLS_Kuk&) = default;
    CLS_Kuk& operator=(const CLS_Kuk&) = default;

    void SetPointType(int type) { m_PointType = type; }
    int GetPointType(int = 0) const { return m_PointType; }
    void SetPointWidth(int width) { m_PointWidth = width; }
    int GetPointWidth() const { return m_PointWidth; }

    // Integer forms in 64-bit arithmetic, each division truncated toward zero. A rectangle of
    // zero width or height maps everything onto its left or bottom edge.
    long ToDeviceX(long x) const;
    long ToDeviceY(long y) const;
    long ToWorldX(long px) const;
    long ToWorldY(long py) const;
    // A float toward zero, held inside the 32-bit range (NaN gives 0).
    static long Truncate(float v);
    // Float forms in single precision, the pixel truncated toward zero.
    long ToDeviceXF(float x) const;
    long ToDeviceYF(float y) const;
    float ToWorldXF(long px) const;
    float ToWorldYF(long py) const;

    // The point of a mouse message (both halves of lParam sign-extended).
    void LParamToWorld(tagLPOINT* out, LPARAM lp) const;
    void LParamToWorldF(tagFPOINT* out, LPARAM lp) const;
    void DeviceToWorld(tagLPOINT* out, long px, long py) const;
    void DeviceToWorldF(tagFPOINT* out, long px, long py) const;
    void WorldToDevice(POINT* out, long x, long y) const;
    void WorldToDeviceF(POINT* out, float x, float y) const;
    void WorldToPoints(POINTS* out, long x, long y) const;
    void WorldToPointsF(POINTS* out, float x, float y) const;
    void DeviceRectToWorld(LRECT* out, long l, long t, long r, long b) const;
    void DeviceRectToWorldF(FRECT* out, long l, long t, long r, long b) const;
    void WorldRectToDevice(RECT* out, long l, long t, long r, long b) const;
    void WorldRectToDeviceF(RECT* out, float l, float t, float r, float b) const;

    // Normal rectangles of two corners: world ones y up, device ones y down.
    static LRECT NormRectWorld(long x1, long y1, long x2, long y2);
    static LRECT NormRectWorld(tagLPOINT a, tagLPOINT b);
    static LRECT NormRectDevice(long x1, long y1, long x2, long y2);
    static LRECT NormRectDevice(tagLPOINT a, tagLPOINT b);
    static FRECT NormFRectWorld(float x1, float y1, float x2, float y2);
    static FRECT NormFRectDevice(float x1, float y1, float x2, float y2);

    // Move or draw to a world point, then mark it.
    void MoveTo(long x, long y);
    void LineTo(long x, long y);
    void MoveToF(float x, float y);
    void LineToF(float x, float y);
    // Move or draw without a mark.
    void MoveToPoint(const tagLPOINT* p);
    void LineToPoint(const tagLPOINT* p);
    void MoveToFPoint(const tagFPOINT* p);
    void LineToFPoint(const tagFPOINT* p);
    // The mark at a device point / at the device point of a world point; the current position
    // is left at the point.
    void DrawMark(long px, long py);
    void DrawMarkF(const tagFPOINT* p);
    // The outline of a world rectangle with a mark at each corner.
    void Rectangle(float l, float t, float r, float b);
    // Widens the world rectangle, centred, to the aspect of the device rectangle.
    void KeepAspect();

    int32_t m_PointType;
    int32_t m_PointWidth;
    LRECT m_World;
    RECT m_Device;
    HDC m_hDC;
};
