// The nest window's picture kept between repaints: everything the view paints but the piece on
// the cursor, in a memory bitmap of the window's size. A repaint whose nest has not changed
// (an expose, a repaint while the operator carries a piece) copies it to the window and lets
// the cursor draw itself. A repaint of a changed nest over most of the window draws the picture
// and copies it: that costs less than painting into the window. One over a smaller part (or a
// window partly off the screen) paints straight into the window, the pieces outside the part
// clipped off; the picture is then drawn when the same nest is repainted a second time, for the
// repaints after it. A change is known by a key (HN_PaintKey) over everything painting reads
// (pieces, selection, cutting sequence, options and colours, the view's mapping and size,
// material, calibration, marks, partner pieces), so that no caller has to remember to drop it;
// the window points stand in it by the view's count of their changes (screenRevision), so that
// a repaint that copies the picture costs the same whatever the nest holds.
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/MemoryPicture.h"

struct HN_NestSession;
class HN_NestView;

class HN_NestPicture {
public:
    HN_NestPicture() = default;
    HN_NestPicture(const HN_NestPicture&) = delete;
    HN_NestPicture& operator=(const HN_NestPicture&) = delete;

    // Shows the nest in part `area` of the window's paint context, background included, then
    // the piece on the cursor. Without a bitmap (the heap or GDI refused one) the view paints
    // straight into the context.
    void Show(HN_NestSession& session, HN_NestView& view, HDC dc, HWND window, const RECT& area);
    // The next Show paints the nest anew (into the picture where it repaints most of the
    // window, else straight into the window; the one after that draws the picture anew).
    void Drop()
    {
        valid_ = false;
        shown_ = false;
    }
    // Drop, and the next Show paints straight into the window whatever its part (for tests and
    // measurements that compare the two ways).
    void DropStraight()
    {
        Drop();
        straightNext_ = true;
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
    bool straightNext_ = false;
    long redraws_ = 0;
    long straight_ = 0;
};
