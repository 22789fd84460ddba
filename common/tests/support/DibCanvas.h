// A top-down 32-bit DIB section selected into a memory context, for drawing tests that read
// their pixels back.
#pragma once
#include <windows.h>
#include <cstdint>
#include <set>
#include <vector>

namespace svtest {

// Drawing through dc() and reads through bits_ meet in the same memory, so a test draws with GDI
// and then checks the pixels directly. GDI may batch its calls, so each method that touches bits_
// flushes first. Coordinates are not clipped: callers keep them inside the canvas.
class DibCanvas {
public:
    DibCanvas(int w, int h, COLORREF fill) : w_(w), h_(h)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height puts row 0 at the top, so y * w_ + x finds a pixel.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bmp_);
        Fill(fill);
    }
    ~DibCanvas()
    {
        // A bitmap still selected into a context cannot be deleted, so the original goes back
        // first.
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    void Fill(COLORREF c)
    {
        GdiFlush();
        // COLORREF holds red in its low byte, the section blue: RGB(255, 0, 0), 0x0000FF, is
        // stored as 0xFF0000.
        for (int i = 0; i < w_ * h_; ++i)
            bits_[i] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    COLORREF At(int x, int y) const
    {
        GdiFlush();
        // The top byte is dropped, so what drawing leaves there cannot spoil a comparison.
        const uint32_t p = bits_[size_t(y) * w_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int Count(const RECT& r, COLORREF c) const
    {
        int n = 0;
        // Right and bottom are exclusive; an empty rectangle counts 0.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += At(x, y) == c;
        return n;
    }
    int Count(COLORREF c) const { return Count(RECT{0, 0, w_, h_}, c); }
    int CountNot(const RECT& r, COLORREF c) const
    {
        return int((r.right - r.left) * (r.bottom - r.top)) - Count(r, c);
    }
    int CountNot(COLORREF c) const { return CountNot(RECT{0, 0, w_, h_}, c); }
    // The columns that hold at least one pixel of colour c.
    std::set<int> ColumnsWith(COLORREF c) const
    {
        std::set<int> out;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (At(x, y) == c)
                    out.insert(x);
        return out;
    }
    std::vector<uint32_t> Pixels() const
    {
        GdiFlush();
        // A copy, unchanged by later drawing; unlike At, it keeps the top byte.
        return std::vector<uint32_t>(bits_, bits_ + size_t(w_) * h_);
    }
    HDC dc() const { return dc_; }
    int w() const { return w_; }
    int h() const { return h_; }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
};

}  // namespace svtest
