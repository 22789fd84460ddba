/*
 * Keeps an off-screen GDI bitmap selected into its own memory context and rebuilds the pair when
 * the requested size or the colour depth changes. Fit comes before drawing: it leaves context,
 * bitmap and size set together, or releases everything through Free, so dc_ alone tells whether a
 * picture is held. CopyTo then blits the wanted part.
 */
#include "common/MemoryPicture.h"

namespace sv {

void MemoryPicture::Free()
{
    if (dc_) {
        // A bitmap cannot be deleted while a context has it selected, so the original one goes
        // back first.
        SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    oldBitmap_ = nullptr;
    width_ = height_ = bits_ = 0;
}

bool MemoryPicture::Fit(HDC like, int width, int height)
{
    const int bits = GetDeviceCaps(like, BITSPIXEL);
    if (dc_ && width == width_ && height == height_ && bits == bits_)
        return true;
    Free();
    if (width <= 0 || height <= 0)
        return false;
    dc_ = CreateCompatibleDC(like);
    if (dc_ && format_ == Format::Section32 && bits == 32) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        bitmap_ = CreateDIBSection(like, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
    } else if (dc_) {
        bitmap_ = CreateCompatibleBitmap(like, width, height);
    }
    if (!bitmap_) {
        // The context may exist although the bitmap failed; releasing it keeps dc_ from being set
        // without a bitmap.
        Free();
        return false;
    }
    oldBitmap_ = SelectObject(dc_, bitmap_);
    width_ = width;
    height_ = height;
    bits_ = bits;
    return true;
}

void MemoryPicture::CopyTo(HDC dc, const RECT& area) const
{
    if (dc_)
        BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, dc_, area.left, area.top,
               SRCCOPY);
}

}  // namespace sv
