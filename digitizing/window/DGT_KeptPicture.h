// A kept picture of a digitizing window: everything its paint shows except the line being
// digitized (side letters, frame, raster, placed pieces, the finished lines with their marks),
// in a memory bitmap that a repaint copies before it draws the current line over it.
#pragma once
#include <windows.h>
#include "common/MemoryPicture.h"
#include <cstdint>
#include <vector>

class DGT_View;

namespace dgt {

struct PaintState;

class KeptPicture {
public:
    KeptPicture() = default;
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    // The picture DGT_View::Paint draws into a context whose region to paint was filled with
    // `background` (the window's erase), pixel for pixel. The kept picture is made again when
    // anything it shows differs from the last time (the picture is keyed on all of it: the
    // lines by their change counts, DrawLine::revision, the view's mapping and size, the
    // calibration, the settings, the placed pieces by the view's count of their changes,
    // DGT_View::pieceRevision); lines only added after the kept ones are drawn onto it. The calibration grid's
    // own picture is not kept. window may be null: the view's device rectangle is the size.
    // The picture takes the depth of the context it is made for; when the display's depth
    // changes, its owner drops it (Drop).
    void Paint(DGT_View& view, const PaintState& state, HDC dc, HWND window, HBRUSH background);
    // Frees the picture; the next paint makes it again.
    void Drop();
    // What the last Paint did with the picture.
    enum Use { Direct, Made, Extended, Copied };
    Use LastUse() const { return lastUse_; }

private:
    // A 32-bit DIB section where the window's context is of 32 bits a pixel (the view writes its
    // point marks into such pixels straight), else a bitmap compatible with the window's context.
    sv::MemoryPicture picture_{sv::MemoryPicture::Format::Section32};
    uint64_t scene_ = 0;
    std::vector<uint64_t> lines_;  // key of each finished line in the picture
    Use lastUse_ = Direct;
};

}  // namespace dgt
