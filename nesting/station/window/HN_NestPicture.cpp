#include "nesting/station/window/HN_NestPicture.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/window/HN_Paint.h"

void HN_NestPicture::Show(HN_NestSession& s, HN_NestView& v, HDC dc, HWND window, const RECT& area)
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    const HBRUSH background = reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND));
    auto straight = [&] {
        FillRect(dc, &area, background);
        HN_PaintNest(v, s, dc, window);
        ++straight_;
    };
    // The open calibration grid changes with every node the operator moves: drawn as it stands.
    if (HN_CalibIsGridAllocated(s.calib)) {
        picture_.Free();
        valid_ = shown_ = false;
        straight();
        return;
    }
    // A bitmap made at a new size is blank.
    if (!picture_.Held() || picture_.Width() != client.right || picture_.Height() != client.bottom)
        valid_ = false;
    const uint64_t key = HN_PaintKey(s, v, client.right, client.bottom, background);
    if (!valid_ || key != key_) {
        // A changed nest over most of the window goes into the picture and is copied: drawing
        // into a memory bitmap costs less than into the window by more than the copy. Over a
        // smaller part (counting only what the context does not clip off, as on a window partly
        // off the screen) it is painted straight, the pieces outside it clipped off at little
        // cost; the same nest shown again is then worth keeping.
        RECT shown = area, clip;
        if (GetClipBox(dc, &clip) != ERROR && !IntersectRect(&shown, &area, &clip))
            SetRectEmpty(&shown);
        const long shownPixels = long(shown.right - shown.left) * long(shown.bottom - shown.top);
        const bool most = !straightNext_ && 4 * shownPixels >= 3 * long(client.right) * long(client.bottom);
        straightNext_ = false;
        if ((!most && (!shown_ || key != shownKey_)) || !picture_.Fit(dc, client.right, client.bottom)) {
            shownKey_ = key;
            shown_ = true;
            straight();
            return;
        }
        FillRect(picture_.Dc(), &client, background);
        HN_PaintNest(v, s, picture_.Dc(), nullptr);
        key_ = key;
        valid_ = true;
        ++redraws_;
    }
    picture_.CopyTo(dc, area);
    if (s.pieceMenu && s.pieceMenu->cursor)
        s.pieceMenu->cursor->Draw(2, window);
}
