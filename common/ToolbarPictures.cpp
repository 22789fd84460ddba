#include "common/ToolbarPictures.h"
#include "common/WinProc.h"

#include <cstdint>
#include <cstring>

namespace sv {

namespace {

// Not a colour of any picture: the background the pictures are drawn on, made transparent again.
const COLORREF Key = RGB(255, 0, 255);
const UINT_PTR SubclassId = 0x5647;  // "GV": the greyed list's keeper
const char* const ListProperty = "SvGreyedPictures";

LRESULT CALLBACK KeeperProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR list)
{
    try {
        if (msg == WM_NCDESTROY) {
            RemoveWindowSubclass(bar, KeeperProc, id);
            RemovePropA(bar, ListProperty);
            if (HIMAGELIST(SendMessageA(bar, TB_GETDISABLEDIMAGELIST, 0, 0)) == HIMAGELIST(list))
                SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, 0);
            ImageList_Destroy(HIMAGELIST(list));
        }
    } catch (...) {
        ReportCurrentException("toolbar picture keeper");
    }
    return DefSubclassProc(bar, msg, wParam, lParam);
}

}  // namespace

COLORREF GreyedPixel(COLORREF c)
{
    if (c == Key)
        return c;
    const int luma = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
    // Lighter and flatter: 128..255.
    const int g = 128 + luma / 2;
    return RGB(g, g, g);
}

bool SetGreyedPictures(HWND toolbar)
{
    HIMAGELIST normal = HIMAGELIST(SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
    const int count = normal ? ImageList_GetImageCount(normal) : 0;
    int cx = 0, cy = 0;
    if (count < 1 || !ImageList_GetIconSize(normal, &cx, &cy) || cx < 1 || cy < 1)
        return false;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx * count;
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!strip || !bits) {
        if (strip)
            DeleteObject(strip);
        return false;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, strip);
    HBRUSH key = CreateSolidBrush(Key);
    const RECT all = {0, 0, cx * count, cy};
    FillRect(dc, &all, key);
    DeleteObject(key);
    for (int i = 0; i < count; ++i)
        ImageList_Draw(normal, i, dc, i * cx, 0, ILD_TRANSPARENT);
    GdiFlush();
    auto* px = static_cast<uint32_t*>(bits);
    for (int i = 0; i < cx * count * cy; ++i) {
        // 0x00RRGGBB in the section; COLORREF is 0x00BBGGRR.
        const uint32_t p = px[i] & 0xFFFFFFu;
        const COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        const COLORREF g = GreyedPixel(c);
        px[i] = (uint32_t(GetRValue(g)) << 16) | (uint32_t(GetGValue(g)) << 8) | GetBValue(g);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    HIMAGELIST greyed = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, count, 0);
    const bool added = greyed && ImageList_AddMasked(greyed, strip, Key) >= 0;
    DeleteObject(strip);
    // A second call replaces the first call's list.
    const auto earlier = DWORD_PTR(GetPropA(toolbar, ListProperty));
    if (!added || !SetWindowSubclass(toolbar, KeeperProc, SubclassId, DWORD_PTR(greyed))) {
        if (greyed)
            ImageList_Destroy(greyed);
        return false;
    }
    SetPropA(toolbar, ListProperty, HANDLE(greyed));
    HIMAGELIST before = HIMAGELIST(SendMessageA(toolbar, TB_SETDISABLEDIMAGELIST, 0, LPARAM(greyed)));
    // The toolbar's own or its maker's is not ours to destroy; an earlier greyed list is.
    if (earlier && HIMAGELIST(earlier) == before)
        ImageList_Destroy(before);
    InvalidateRect(toolbar, nullptr, TRUE);
    return true;
}

}  // namespace sv
