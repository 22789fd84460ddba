// The magnifier's view classes: the world-to-window mapping of a drawing area (y upwards in
// the world) and the zoom view window built on it. No scroll bars, a zoom rectangle of its
// own per view, hollow point marks.
#pragma once
#include <windows.h>
#include "DSP_Magnify.h"
#include "common/Points.h"
#include "common/SvExport.h"

class YRDLL_API MagKUK {
public:
    MagKUK();
    virtual ~MagKUK();

    // Stores the device rectangle and fits the world rectangle to it (centred, or kept at its
    // left and top corner); the scale is computed when it is 0.
    virtual void SetDeviceRect(int left, int top, int right, int bottom, int centre);

    LRECT GetWorldRect() const { return m_world; }
    // Shows rect, refitted to the device rectangle from its left and top corner.
    void SetWorldRect(LRECT rect);
    double GetScale() const { return m_scale; }
    int DevToWorldX(int x) const;
    int DevToWorldY(int y) const;
    int WorldToDevX(int x) const;
    int WorldToDevY(int y) const;
    // The y-up mapping of the view on dc; RestoreDC undoes it.
    void PrepareDC(HDC dc);
    void RestoreDC(HDC dc);
    // 1 square, 2 circle, 3 plus cross, 4 diagonal cross; half-size in pixels.
    void SetPointStyle(int type, int halfSize);
    void DrawPointMark(HDC dc, int x, int y);

protected:
    void Fit(bool centre);

    LRECT m_world;
    double m_scale;  // world units per pixel
    RECT m_device;
    int m_pointType;
    int m_pointHalf;
    int m_savedDC;
};

typedef int (*MagPaintCallback)(HDC dc, RECT update, unsigned int flags, LONG_PTR owner);
typedef int (*MagMouseCallback)(MagnifyNS* record);

class YRDLL_API MagKUKUC : public MagKUK {
public:
    MagKUKUC(MagPaintCallback paint, MagMouseCallback mouse, LONG_PTR owner);
    ~MagKUKUC() override;
    MagKUKUC(const MagKUKUC&) = delete;
    MagKUKUC& operator=(const MagKUKUC&) = delete;

    void SetDeviceRect(int left, int top, int right, int bottom, int centre) override;
    // Marks a zoom-rectangle drag in the record and hands it to the mouse callback.
    virtual int OnMouse(MagnifyNS* record);
    // Cursor for a world point; null gives the cross.
    virtual HCURSOR GetModeCursor(int worldX, int worldY);
    virtual void PrePaint(HDC dc);
    virtual void PostPaint(HDC dc);
    // 1 when the key was handled.
    virtual int OnKeyDown(WPARAM key, LPARAM flags);
    virtual void OnCancelMode();
    virtual void OnScrolled();

    // Bit 0: set by its users before the window is made; bit 1: unhandled keys go to the parent.
    void SetStyle(WORD style) { m_style = style; }
    WORD GetStyle() const { return m_style; }
    void SetExtent(int left, int top, int right, int bottom, int marginX, int marginY, WORD flags);
    LRECT GetExtent() const { return m_extent; }
    // 1 whole extent; 5 percentage (argument); 6 the LRECT the argument points to. 0 refused.
    int Zoom(int command, LONG_PTR argument);
    // The window area of a world rectangle (grown by 2 pixels), or all of it for null.
    void InvalidateWorldRect(const LRECT* rect, BOOL erase);
    // The view has no scroll bars.
    void UpdateScrollBars() {}
    HWND GetWindow() const { return m_window; }

    // Procedure of the view window class; the view comes as the creation parameter.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window;
    MagPaintCallback m_paint;
    MagMouseCallback m_mouse;
    LONG_PTR m_owner;
    HCURSOR m_zoomCursor;
    double m_screenFactor;
    WORD m_style;
    LRECT m_extent;
    int m_marginX;
    int m_marginY;
    bool m_zoomDragging;
    tagLPOINT m_zoomStart;
};
