// What the construction drawings of both stations need of a view: where a table point, already
// moved through the projector calibration, lands in the window. The nesting view maps through
// its origin and the CLS_Kuk mapping; the digitizing view scales as well.
#pragma once
#include <windows.h>

class HN_ViewMap {
public:
    virtual POINT MapToDevice(float x, float y) const = 0;

protected:
    HN_ViewMap() = default;
    HN_ViewMap(const HN_ViewMap&) = default;
    HN_ViewMap& operator=(const HN_ViewMap&) = default;
    ~HN_ViewMap() = default;
};
