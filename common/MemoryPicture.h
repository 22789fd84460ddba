// A picture kept between repaints of a window: a memory device context holding a bitmap of the
// window's format, made at a size, kept while the size and the window's depth stay, freed with its
// owner. What it shows is its owner's business; it only knows whether it holds a bitmap of a size.
#pragma once
#include <windows.h>

namespace sv {

class MemoryPicture {
public:
    // The bitmap it holds: one compatible with the window's context, or, where that context is
    // of 32 bits a pixel, a top-down 32-bit DIB section (whose pixels a drawing may write
    // straight); a context of another depth gets a compatible bitmap either way.
    enum class Format { Compatible, Section32 };

    explicit MemoryPicture(Format format = Format::Compatible) : format_(format) {}
    ~MemoryPicture() { Free(); }
    MemoryPicture(const MemoryPicture&) = delete;
    MemoryPicture& operator=(const MemoryPicture&) = delete;

    // Holds a bitmap of width x height for `like` (the window's context), kept as it is when it
    // already has that size and depth; made anew, blank, otherwise. False, holding nothing,
    // when the size is empty or GDI refuses the bitmap.
    bool Fit(HDC like, int width, int height);
    void Free();

    // The memory context to draw into; null when nothing is held.
    HDC Dc() const { return dc_; }
    bool Held() const { return dc_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Copies part `area` of the picture to the same place of `dc`.
    void CopyTo(HDC dc, const RECT& area) const;

private:
    Format format_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int bits_ = 0;
};

}  // namespace sv
