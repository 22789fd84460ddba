#include "common/ToolbarPictures.h"
#include "common/WinProc.h"

#include <cstdint>
#include <cstring>

namespace sv {

namespace {

// Not a colour of any picture: the background the pictures are drawn on, made transparent again.
const COLORREF Key = RGB(255, 0, 255);

// The image lists this file gave a toolbar: they live as long as the toolbar. The keeper hooks
// the toolbar and is owned by it.
class Kept : public SubclassObject {
public:
    HIMAGELIST normal = nullptr;
    HIMAGELIST greyed = nullptr;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_NCDESTROY)
            Release();
        return Default(msg, wParam, lParam);
    }
    void OnFinalMessage() override { delete this; }

private:
    void Release()
    {
        if (greyed && HIMAGELIST(SendMessageA(m_hWnd, TB_GETDISABLEDIMAGELIST, 0, 0)) == greyed)
            SendMessageA(m_hWnd, TB_SETDISABLEDIMAGELIST, 0, 0);
        if (normal && HIMAGELIST(SendMessageA(m_hWnd, TB_GETIMAGELIST, 0, 0)) == normal)
            SendMessageA(m_hWnd, TB_SETIMAGELIST, 0, 0);
        if (greyed)
            ImageList_Destroy(greyed);
        if (normal)
            ImageList_Destroy(normal);
        greyed = normal = nullptr;
    }
};

// The keeper of the toolbar, made on first use; null when the toolbar cannot be hooked.
Kept* KeeperOf(HWND bar)
{
    if (auto* kept = SubclassObject::Find<Kept>(bar))
        return kept;
    auto* kept = new Kept;
    if (!kept->Attach(bar)) {
        delete kept;
        return nullptr;
    }
    return kept;
}

// Gives the toolbar the list by message (TB_SETIMAGELIST or TB_SETDISABLEDIMAGELIST) and keeps
// it in slot until the toolbar goes; a second call replaces the first call's list. The list is
// freed, and false given, when it was not filled or the toolbar cannot keep it.
bool HandOver(HWND toolbar, HIMAGELIST list, bool filled, UINT message, HIMAGELIST Kept::*slot)
{
    Kept* kept = filled ? KeeperOf(toolbar) : nullptr;
    if (!kept) {
        if (list)
            ImageList_Destroy(list);
        return false;
    }
    SendMessageA(toolbar, message, 0, LPARAM(list));
    if (kept->*slot)
        ImageList_Destroy(kept->*slot);
    kept->*slot = list;
    InvalidateRect(toolbar, nullptr, TRUE);
    return true;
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
    return HandOver(toolbar, greyed, added, TB_SETDISABLEDIMAGELIST, &Kept::greyed);
}

bool SetPicturesOfTheirSize(HWND toolbar, HINSTANCE module, UINT bitmap, int width, int height)
{
    HIMAGELIST made = HIMAGELIST(SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
    int cx = 0, cy = 0;
    if (made && ImageList_GetIconSize(made, &cx, &cy) && cx == width && cy == height)
        return true;
    // The strip as the toolbar maps it (its greys and black and white to the system's colours),
    // cut at the pictures' own width.
    HBITMAP strip = CreateMappedBitmap(module, INT_PTR(bitmap), 0, nullptr, 0);
    if (!strip)
        return false;
    BITMAP info = {};
    GetObjectA(strip, sizeof info, &info);
    const int count = width > 0 ? info.bmWidth / width : 0;
    HIMAGELIST list = count > 0 ? ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, count, 0) : nullptr;
    const bool added = list && ImageList_AddMasked(list, strip, GetSysColor(COLOR_BTNFACE)) >= 0;
    DeleteObject(strip);
    return HandOver(toolbar, list, added, TB_SETIMAGELIST, &Kept::normal);
}

}  // namespace sv
