#include "common/MemoryPicture.h"

namespace sv {

void MemoryPicture::Free()
{
    if (dc_) {
        SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    oldBitmap_ = nullptr;
    width_ = height_ = 0;
}

bool MemoryPicture::Fit(HDC like, int width, int height)
{
    if (dc_ && width == width_ && height == height_)
        return true;
    Free();
    if (width <= 0 || height <= 0)
        return false;
    dc_ = CreateCompatibleDC(like);
    bitmap_ = dc_ ? CreateCompatibleBitmap(like, width, height) : nullptr;
    if (!bitmap_) {
        Free();
        return false;
    }
    oldBitmap_ = SelectObject(dc_, bitmap_);
    width_ = width;
    height_ = height;
    return true;
}

void MemoryPicture::CopyTo(HDC dc, const RECT& area) const
{
    if (dc_)
        BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, dc_, area.left, area.top,
               SRCCOPY);
}

}  // namespace sv
