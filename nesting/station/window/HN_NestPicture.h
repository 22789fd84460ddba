// The nest window's picture kept between repaints: everything the view paints but the piece on
// the cursor, in a memory bitmap of the window's size. A repaint whose nest has not changed
// (an expose, a repaint while the operator carries a piece) copies it to the window and lets
// the cursor draw itself. A repaint of a changed nest paints straight into the window: drawing
// the picture and copying it would cost more than that paint, and the next change may come
// before any repaint could use it. The picture is drawn when the same nest is repainted a second
// time, for the repaints after it. A change is known by a key over everything painting reads
// (pieces and their window points, selection, cutting sequence, options and colours, the view's
// mapping and size, material, calibration, marks, partner pieces), so that no caller has to
// remember to drop it.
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
    // The next Show paints the nest anew, straight into the window; the one after it draws the
    // picture anew.
    void Drop()
    {
        valid_ = false;
        shown_ = false;
    }
    // How many times the picture was drawn anew, and how many times the nest was painted
    // straight into the window (for tests and measurements).
    long Redraws() const { return redraws_; }
    long StraightPaints() const { return straight_; }

private:
    sv::MemoryPicture picture_;
    uint64_t key_ = 0;    // of the nest in the picture, while valid_
    bool valid_ = false;
    uint64_t shownKey_ = 0;  // of the nest last painted straight into the window, while shown_
    bool shown_ = false;
    long redraws_ = 0;
    long straight_ = 0;
};
