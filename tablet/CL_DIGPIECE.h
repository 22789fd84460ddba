// The piece being digitized on the tablet: its points in tablet counts grouped into lines, up
// to five axis lines and five grade points, and the view mapping it draws itself through.
#pragma once
#include "common/CLS_Kuk.h"
#include "common/Points.h"
#include "common/SvExport.h"
#include "tablet/DigPoint.h"
#include <windows.h>
#include <cstdint>
#include <vector>

class DIGITISE_API CL_DIGPIECE {
public:
    static const int MAX_LINES = 500;
    static const int MAX_AXES = 5;
    static const int MAX_GRADES = 5;
    static const uint16_t NO_LINE_NUMBER = 0xFFFF;
    // Marker colours.
    static const COLORREF DRILL_COLOUR[5];  // by layer, index 0 for a layer outside 1-4
    static const COLORREF POINT_COLOUR = RGB(0, 255, 0);
    static const COLORREF AXIS_COLOUR = RGB(255, 0, 255);

    CL_DIGPIECE();
    ~CL_DIGPIECE();
    CL_DIGPIECE(const CL_DIGPIECE&) = delete;
    CL_DIGPIECE& operator=(const CL_DIGPIECE&) = delete;

    void SetTabletSize(int width, int height);
    // The view becomes the client area below the window's toolbar.
    void SetWindow(HWND window);
    void Resize(HWND window);
    CLS_Kuk& View() { return view_; }
    const CLS_Kuk& View() const { return view_; }

    int GetPointCount() const { return int(points_.size()); }
    int GetAxisCount() const { return axisCount_; }
    int GetGradeCount() const { return gradeCount_; }
    int GetLineCount() const { return lineCount_; }
    int GetCurveStart() const { return curveStart_; }
    uint16_t GetLastFlags() const;
    bool GetLastPoint(int32_t* x, int32_t* y) const;
    tagLPOINT GetGradePoint(int i) const;
    // Axis line n counted from 1; which 0 first point, 1 second.
    const DIGPOINT* GetAxisPoint(int n, int which) const;
    // The first point of line k counted from 1 (0 for a line not recorded).
    int LineStart(int k) const;
    const DIGPOINT& Point(int i) const { return points_[size_t(i)]; }
    tagLPOINT GetCurrentPosition() const { return current_; }
    int GetTabletWidth() const { return width_; }
    int GetTabletHeight() const { return height_; }

    uint16_t lineNumber = NO_LINE_NUMBER;  // given to points whose flags are set
    uint32_t axesHidden = 0;

    // Appends a point with the flags of the current point modes; 0 when it cannot be stored.
    int AddPoint(tagLPOINT p, int smoothingPoints);
    // AddPoint without smoothing when p lies at least `space` from the last point; 0 when not.
    int AddTracePoint(tagLPOINT p, float space);
    // Counts a new line and records its first point (the next to come); the count, or -1 (with
    // a beep) for a line beyond the 500th.
    int NewLine();
    // The newest line starts at the next point after all (points were added since NewLine).
    void RestartLastLine()
    {
        if (lineCount_ > 0)
            lineStarts_[size_t(lineCount_ - 1)] = GetPointCount();
    }
    void MarkCurveStart() { curveStart_ = GetPointCount(); }
    void SetCurrentPosition(tagLPOINT p) { current_ = p; }
    int SetLastFlag(uint16_t bits);
    int SetPointFlag(uint16_t bits, int index);
    int SetLastPen(uint16_t pen);
    int SetPointPen(uint16_t pen, int index);
    int ClearLastFlags();
    int DeleteLast(HWND window);
    void Clear();
    int EndLine(HWND window, int smoothingPoints);
    // Counts one more axis line before its first point; 0 (nothing counted) beyond the fifth.
    int BeginAxisLine();
    int AddAxisPoint(HWND window, int which, tagLPOINT p);
    int AddGradePoint(HWND window, tagLPOINT p);
    // Window positions in client pixels: hit-tested against the mapped points.
    void ToggleSelect(HWND window, int px, int py);
    bool MoveSelected(HWND window, int phase, int px, int py);
    int CopyOut(LRECT* out, bool translate);
    bool GetCopyPoint(int index, DIGPOINT* out) const;
    // Inserts the spline points of the current curve run; 1 when done.
    int Smooth(int n);

    // Drawing, each call with a device context of its own (Paint may be given one).
    POINT ToDevice(int32_t x, int32_t y) const;
    void Marker(HWND window, const DIGPOINT& p, COLORREF colour, bool erase, HDC dc = nullptr) const;
    int DrawLastMarker(HWND window) const;
    int EraseLastMarker(HWND window) const;
    void Cross(HWND window, const DIGPOINT& p) const;
    int DrawLastCross(HWND window) const;
    int EraseLastCross(HWND window) const;
    int DrawLastSegment(HWND window) const;
    void GradeMarker(HWND window, tagLPOINT p, bool erase, HDC dc = nullptr) const;
    void AxisDrawing(HWND window, bool complete, const DIGPOINT& first, const DIGPOINT& second) const;
    int Paint(HWND window, bool erase, HDC dc = nullptr) const;
    // Drawn last by Paint: the window's cursor cross.
    void (*afterPaint)(HWND window, HDC dc) = nullptr;
    static COLORREF DrillColour(uint16_t layer);

private:
    int AppendRaw(const DIGPOINT& p);
    int CurrentLineStart() const;
    void EraseSegment(HWND window, const DIGPOINT& a, const DIGPOINT& b) const;
    bool IsLineStart(int index) const;  // the first point of a line after the first

    HWND window_ = nullptr;  // repainted after smoothing
    tagLPOINT current_;
    int32_t curveStart_ = 1;
    int32_t axisCount_ = 0;
    int32_t gradeCount_ = 0;
    std::vector<DIGPOINT> points_;
    std::vector<DIGPOINT> copy_;
    DIGPOINT axes_[MAX_AXES][2];
    tagLPOINT grades_[MAX_GRADES];
    int32_t width_ = 18000;
    int32_t height_ = 12000;
    tagLPOINT axisWork_[2];
    CLS_Kuk view_;
    int32_t lineCount_ = 0;
    std::vector<int32_t> lineStarts_;
    // Dragging selected points.
    bool dragging_ = false;
    POINT dragStart_ = {0, 0};
    POINT dragLast_ = {0, 0};
};
