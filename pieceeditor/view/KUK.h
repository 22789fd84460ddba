// The world-to-window mapping of a drawing area: a rectangle of integer world coordinates (y up)
// shown on a device rectangle (client pixels, y down), the device-context set-ups that draw it
// and the point marks. Compiled into every deliverable that shows such a drawing.
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/Points.h"

class KUK {
public:
    KUK();
    KUK(const KUK&) = default;
    KUK& operator=(const KUK&) = default;

    // Stores the device rectangle and fits the world rectangle to it: the scale is computed when
    // it is 0; centre keeps the centre of the world rectangle, else its top-left corner stays.
    // A zero right or bottom edge only stores the device rectangle.
    virtual void SetDeviceRect(int left, int top, int right, int bottom, int centre);

    // The world rectangle, refitted to the current device rectangle (top-left corner kept).
    void SetWorldRect(int left, int top, int right, int bottom);
    void SetWorldRect(LRECT rect) { SetWorldRect(rect.left, rect.top, rect.right, rect.bottom); }
    LRECT GetWorldRect() const { return world; }
    double GetScale() const { return scale; }
    RECT GetDeviceRect() const { return device; }
    HWND GetWindow() const { return window; }

    // Takes the window (its object binds it) and fits to its client rectangle.
    void Attach(HWND hwnd);

    int WorldToDevX(int x) const;
    int WorldToDevY(int y) const;
    int DevToWorldX(int x) const;
    int DevToWorldY(int y) const;
    void DevToWorld(tagLPOINT* out, int x, int y) const;
    void DevToWorldF(tagFPOINT* out, int x, int y) const;
    // Corner by corner; the device rectangle comes out as the corners map (top above bottom).
    void WorldRectToDevice(RECT* out, int left, int top, int right, int bottom) const;
    void DeviceRectToWorld(LRECT* out, int left, int top, int right, int bottom) const;

    // Point marks: 0 none, 1 square, 2 circle, 3 upright cross, 4 diagonal cross; half size in
    // pixels. A hollow profile draws squares and circles without filling them.
    void SetPointStyle(int type, int width);
    int GetPointType() const { return markType; }
    int GetPointWidth() const { return markWidth; }
    // Draws at the device point of (x, y): the context must map logical units onto pixels one
    // to one (a plain client context, or one set up by PrepareDC).
    void DrawPointMark(HDC dc, int x, int y);

    // Logical units one to one onto pixels in any mapping mode; RestoreDC undoes it.
    void PrepareDC(HDC dc);
    void RestoreDC(HDC dc);
    // World coordinates drawn y-up onto the device rectangle; world values drawn into the
    // context are divided by the divisor returned (1 unless the platform has 16-bit graphics
    // coordinates).
    unsigned SetIsotropicMapping(HDC dc, const LRECT* range);
    // n pixels in the logical units of a context mapped by SetIsotropicMapping.
    int PixelsToLogical(HDC dc, int n) const;

    // Squares and circles hollow (the null brush selected for the mark).
    void SetHollowMarks(bool hollow) { hollowMarks = hollow; }

protected:
    // World width and height, never below 1 (a point or a straight line still maps).
    int64_t WorldDX() const;
    int64_t WorldDY() const;

    HWND window;
    LRECT world;
    double scale;  // world units per device pixel; 0: the next fit computes it
    RECT device;
    int32_t markType;
    int32_t markWidth;
    int32_t savedDC;
    bool hollowMarks;
};

// Values of a double saturated into int32 (NaN gives 0), truncated toward zero.
int32_t KUKSaturate(double v);
