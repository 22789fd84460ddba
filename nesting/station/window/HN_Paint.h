// Painting of a nest view (HN_Paint.cpp): the whole nest window, the magnifier's picture and
// one nested piece, and the key of what a paint of the window shows.
#pragma once
#include "common/Points.h"
#include "nesting/station/model/HN_NestView.h"
#include <windows.h>
#include <cstdint>
#include <vector>

struct HN_NestKus;
struct HN_NestSession;

// The fills of the nested pieces kept between paints: per view index the outline last painted
// and, once it was painted twice unchanged, its region (making the region at every paint cost
// about a third of drawing the pieces). Painting owns and frees the regions.
class HN_PieceFills : public HN_PaintCache {
public:
    struct Fill {
        std::vector<POINT> window;  // the window points `points` were reduced from
        std::vector<POINT> points;  // the outline points the region was made from
        int mode = 0;               // its fill mode
        HRGN region = nullptr;
        RECT box = {0, 0, 0, 0};    // the region's box
    };
    HN_PieceFills() = default;
    HN_PieceFills(const HN_PieceFills&) = delete;
    HN_PieceFills& operator=(const HN_PieceFills&) = delete;
    ~HN_PieceFills() override { Keep(0); }
    // Keeps the fills of the first n view indices, frees the others.
    void Keep(size_t n)
    {
        for (size_t i = n; i < fills.size(); ++i)
            if (fills[i].region)
                DeleteObject(fills[i].region);
        if (n < fills.size())
            fills.resize(n);
    }
    std::vector<Fill> fills;
};

// The fills kept for the view (made at its first paint).
HN_PieceFills& HN_PieceFillsOf(HN_NestView& view);

// The whole window into the paint context (the view's context while it paints); the piece on
// the cursor draws itself on the window when one is given.
void HN_PaintNest(HN_NestView& view, HN_NestSession& session, HDC dc, HWND window);
// The magnifier's picture of the visible rectangle: nest points through the calibration
// divided by the divisor.
void HN_PaintMagnified(HN_NestView& view, HN_NestSession& session, HDC dc, const LRECT& visible, unsigned divisor);
// One nested piece from its window points into the view's context (number 1 or more shown on
// it; 0 or less shows the piece description when that is switched on).
void HN_DrawNestKus(const HN_NestView& view, HN_NestSession& session, const HN_NestKus& piece, const int32_t* points,
                    const ATR* atrs, int selected, int number);
// What painting the view into a window of the given client size would draw, as a key: equal
// keys, equal pictures (the cursor left out). The pieces' window points count by the view's
// screenRevision, not by their contents.
uint64_t HN_PaintKey(HN_NestSession& session, HN_NestView& view, int width, int height, HBRUSH background);
