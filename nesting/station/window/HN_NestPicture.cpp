#include "HN_NestPicture.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"

HN_NestPicture::~HN_NestPicture()
{
    Free();
}

void HN_NestPicture::Free()
{
    if (mem_) {
        SelectObject(mem_, oldBitmap_);
        DeleteDC(mem_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
    mem_ = nullptr;
    bitmap_ = nullptr;
    oldBitmap_ = nullptr;
    width_ = height_ = 0;
    valid_ = false;
}

bool HN_NestPicture::Fit(HDC dc, int width, int height)
{
    if (mem_ && width == width_ && height == height_)
        return true;
    Free();
    if (width <= 0 || height <= 0)
        return false;
    mem_ = CreateCompatibleDC(dc);
    bitmap_ = mem_ ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!bitmap_) {
        Free();
        return false;
    }
    oldBitmap_ = SelectObject(mem_, bitmap_);
    width_ = width;
    height_ = height;
    return true;
}

void HN_NestPicture::Show(HN_NestSession& s, HN_NestView& v, HDC dc, HWND window, const RECT& area)
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    const HBRUSH background = reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND));
    // The open calibration grid changes with every node the operator moves: drawn as it stands.
    if (HN_CalibIsGridAllocated(s.calib) || !Fit(dc, client.right, client.bottom)) {
        Free();
        FillRect(dc, &area, background);
        v.Paint(s, dc, window);
        return;
    }
    const uint64_t key = HN_PaintKey(s, v, client.right, client.bottom, background);
    if (!valid_ || key != key_) {
        FillRect(mem_, &client, background);
        v.Paint(s, mem_, nullptr);
        key_ = key;
        valid_ = true;
        ++redraws_;
    }
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, mem_, area.left, area.top,
           SRCCOPY);
    if (s.pieceMenu && s.pieceMenu->cursor)
        s.pieceMenu->cursor->Draw(2, window);
}
