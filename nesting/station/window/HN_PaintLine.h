// One polyline of the nest drawings: nest points collected one by one, each moved through the
// projector calibration and then onto the device (the view's mapping for the nesting window,
// a plain division by the magnifier's divisor for the magnifier), thinned to the pixel and
// drawn with one Polyline call.
#pragma once
#include "nesting/station/model/HN_NestView.h"
#include "common/PixelRun.h"
#include <windows.h>

class HN_PaintLine {
public:
    HN_PaintLine(const HN_NestView& view, const MirrCalib* calib, unsigned divisor)
        : view_(view), calib_(calib), divisor_(divisor)
    {
    }

    // A vertex through the calibration.
    void Add(float x, float y)
    {
        if (calib_)
            HN_CalibMap(calib_, &x, &y, 0);
        AddMapped(x, y);
    }
    // A vertex that only bends the line through the calibration: without one it lies on the
    // straight line anyway and is left out.
    void AddInner(float x, float y)
    {
        if (calib_)
            Add(x, y);
    }
    // A vertex already in calibrated nest coordinates.
    void AddMapped(float x, float y) { run_.Add(Device(x, y)); }

    POINT Device(float x, float y) const
    {
        if (divisor_ == 0)
            return {view_.WorldToDevX(x), view_.WorldToDevY(y)};
        const float d = float(divisor_);
        return {long(x / d), long(y / d)};
    }

    size_t Size() const { return run_.Size(); }
    // Draws what was collected (two vertices at least) and starts a new line.
    void Draw(HDC dc) { run_.DrawAndClear(dc); }

private:
    const HN_NestView& view_;
    const MirrCalib* calib_;
    unsigned divisor_;
    sv::PixelRun run_;
};

// Window points of a piece are int32 x, y pairs: the layout of POINT.
static_assert(sizeof(POINT) == 2 * sizeof(int32_t), "window points are POINT pairs");
