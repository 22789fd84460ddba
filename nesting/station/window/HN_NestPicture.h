// The nest window's picture kept between repaints: everything the view paints but the piece on
// the cursor, in a memory bitmap of the window's size. A repaint whose nest has not changed
// (an expose, a repaint while the operator carries a piece) copies it to the window and lets
// the cursor draw itself; any change to what the picture shows draws it anew first. The picture
// knows a change by a key over everything painting reads (pieces and their window points,
// selection, cutting sequence, options and colours, the view's mapping and size, material,
// calibration, marks, partner pieces), so that no caller has to remember to drop it.
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/MemoryPicture.h"

struct HN_NestSession;
class HN_NestView;

// What painting the view into a window of the given client size would draw, as a key: equal
// keys, equal pictures (the cursor left out).
uint64_t HN_PaintKey(HN_NestSession& session, HN_NestView& view, int width, int height, HBRUSH background);

class HN_NestPicture {
public:
    HN_NestPicture() = default;
    HN_NestPicture(const HN_NestPicture&) = delete;
    HN_NestPicture& operator=(const HN_NestPicture&) = delete;

    // Shows the nest in part `area` of the window's paint context, background included, then
    // the piece on the cursor. Without a bitmap (the heap or GDI refused one) the view paints
    // straight into the context.
    void Show(HN_NestSession& session, HN_NestView& view, HDC dc, HWND window, const RECT& area);
    // The next Show draws the picture anew.
    void Drop() { valid_ = false; }
    // How many times the picture was drawn anew (for tests and measurements).
    long Redraws() const { return redraws_; }

private:
    sv::MemoryPicture picture_;
    uint64_t key_ = 0;
    bool valid_ = false;
    long redraws_ = 0;
};
