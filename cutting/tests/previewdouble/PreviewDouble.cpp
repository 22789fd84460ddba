// A stand-in for Preview.dll with the entries of preview/Preview.h: every call is recorded for
// the test program that loaded it, which reads the record through DoubleCalls. Built twice,
// complete and (SV_DOUBLE_PARTIAL) without PreviewWriteArcDirect.
#include "preview/Preview.h"

#include <cstdio>
#include <string>

namespace {
// Holds one line per recorded call, in call order. DoubleReset empties it but leaves the used
// slots and the last error as they are.
std::string g_calls;
// The handle is the index, 0 to 19. A slot is taken by PreviewAlloc and given back by PreviewFree
// or DoubleCloseWindow; PreviewClose leaves it taken.
bool g_used[20];
// The last failure's code; a call that succeeds does not clear it, so it says something only after
// a call has failed.
int32_t g_error;

void Log(const std::string& s)
{
    g_calls += s;
    g_calls += '\n';
}

// "%g" keeps six significant digits and drops trailing zeros: 2.50 is recorded as "2.5" and
// 1234567 as "1.23457e+06", so expected texts must be written that way.
std::string F(float v)
{
    char s[32];
    snprintf(s, sizeof(s), "%g", static_cast<double>(v));
    return s;
}

std::string H(int32_t h)
{
    return std::to_string(h);
}

// The range is tested before the array is read, so the -1 of a failed PreviewAlloc is refused
// without indexing g_used.
bool Valid(int32_t h)
{
    if (h < 0 || h >= 20 || !g_used[h]) {
        g_error = PREVIEW_BAD_HANDLE;
        return false;
    }
    return true;
}

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// An empty child dialog as the page's template: style, extended style, no items, position
// and size, then no menu, the default class and no title.
alignas(4) WORD g_template[] = {LOWORD(WS_CHILD | DS_CONTROL), HIWORD(WS_CHILD | DS_CONTROL), 0, 0, 0, 0, 0, 200,
                                120, 0, 0, 0};
// Static, because the caller keeps using the returned pointer. Each sheet has its own element, so
// both can be held at once.
PROPSHEETPAGEA g_pages[2];

// Refills the element on every call and stores the title as a pointer, so the title must outlive
// the page; the callers here pass literals.
PROPSHEETPAGEA* Page(int i, const char* title)
{
    PROPSHEETPAGEA& p = g_pages[i];
    p = PROPSHEETPAGEA();
    p.dwSize = sizeof(p);
    p.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    p.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(g_template);
    p.pfnDlgProc = &PageProc;
    p.pszTitle = title;
    return &p;
}
}  // namespace

extern "C" {
// The pointer leads into g_calls and may dangle after the next recorded call or DoubleReset, so
// the text has to be read or copied before then.
__declspec(dllexport) const char* DoubleCalls()
{
    return g_calls.c_str();
}

__declspec(dllexport) void DoubleReset()
{
    g_calls.clear();
}

// What the operator's closing of the preview window does to the slot.
__declspec(dllexport) void DoubleCloseWindow(int32_t h)
{
    // Writes no record and sets no error; the test sees the closing only when a later call with
    // this handle fails in Valid.
    if (h >= 0 && h < 20)
        g_used[h] = false;
}

int32_t PreviewAlloc(const char* rootKey, const char* appKey, float left, float top, float right, float bottom)
{
    Log(std::string("Alloc ") + rootKey + " " + appKey + " " + F(left) + " " + F(top) + " " + F(right) + " " +
        F(bottom));
    // The lowest free slot wins: with 0 to 5 taken and 3 freed, the next handle is 3 again. With
    // all 20 taken the result is -1.
    for (int32_t h = 0; h < 20; ++h)
        if (!g_used[h]) {
            g_used[h] = true;
            return h;
        }
    g_error = PREVIEW_NO_MEMORY;
    return -1;
}

void PreviewFree(int32_t h)
{
    // Recorded before the handle is checked, as in the other entries, so a refused call still
    // shows up. A second free of one handle is logged and sets PREVIEW_BAD_HANDLE.
    Log("Free " + H(h));
    if (Valid(h))
        g_used[h] = false;
}

// Makes no window: the result depends on the slot alone, and the parent window is not part of the
// record.
bool PreviewOpen(int32_t h, HWND, uint8_t modal, uint32_t flag, uint8_t writeFlag, float stepsPerMm)
{
    Log("Open " + H(h) + " " + std::to_string(modal) + " " + std::to_string(flag) + " " + std::to_string(writeFlag) +
        " " + F(stepsPerMm));
    return Valid(h);
}

bool PreviewSetTitle(int32_t h, const char* text)
{
    Log("Title " + H(h) + " [" + text + "]");
    return Valid(h);
}

bool PreviewClose(int32_t h)
{
    Log("Close " + H(h));
    return Valid(h);
}

bool UpdateWriteParams(int32_t h, int32_t writeFlag, float stepsPerMm)
{
    Log("Params " + H(h) + " " + std::to_string(writeFlag) + " " + F(stepsPerMm));
    return Valid(h);
}

bool UpdateTable(int32_t h, float left, float top, float right, float bottom)
{
    Log("Table " + H(h) + " " + F(left) + " " + F(top) + " " + F(right) + " " + F(bottom));
    return Valid(h);
}

bool PreviewStartData(int32_t h)
{
    Log("StartData " + H(h));
    return Valid(h);
}

bool PreviewEndData(int32_t h)
{
    Log("EndData " + H(h));
    return Valid(h);
}

bool PreviewWritePoint(int32_t h, float x, float y, uint8_t penDown, int32_t pen)
{
    // The drawing entries leave the handle out of their lines, so the points of two previews
    // cannot be told apart in the record.
    Log("Point " + F(x) + " " + F(y) + " " + std::to_string(penDown) + " " + std::to_string(pen));
    return Valid(h);
}

bool PreviewWriteNewPage(int32_t h)
{
    Log("NewPage");
    return Valid(h);
}

bool PreviewWriteText(int32_t h, float x, float y, const char* text, int16_t, int16_t, float, int32_t)
{
    Log("Text " + F(x) + " " + F(y) + " " + text);
    return Valid(h);
}

bool PreviewWriteArcBeg(int32_t h, float x, float y, uint8_t penDown, int32_t pen)
{
    Log("ArcBeg " + F(x) + " " + F(y) + " " + std::to_string(penDown) + " " + std::to_string(pen));
    return Valid(h);
}

bool PreviewWriteArcCenter(int32_t h, float x, float y)
{
    Log("ArcCenter " + F(x) + " " + F(y));
    return Valid(h);
}

bool PreviewWriteArcEnd(int32_t h, float x, float y)
{
    Log("ArcEnd " + F(x) + " " + F(y));
    return Valid(h);
}

#ifndef SV_DOUBLE_PARTIAL
bool PreviewWriteArcDirect(int32_t h, int16_t direction)
{
    Log("ArcDirect " + std::to_string(direction));
    return Valid(h);
}
#endif

// Takes any handle and is not recorded, so asking for the error does not disturb the calls under
// test.
int32_t PreviewGetError(int32_t)
{
    return g_error;
}

bool PreviewSetLanguage(int32_t h, uint16_t language)
{
    Log("Language " + H(h) + " " + std::to_string(language));
    return Valid(h);
}

PROPSHEETPAGEA* PreviewGetSheet(int32_t h)
{
    Log("GetSheet " + H(h));
    return Valid(h) ? Page(0, "Preview") : nullptr;
}

PROPSHEETPAGEA* PreviewGetColorSheet(int32_t h)
{
    Log("GetColorSheet " + H(h));
    return Valid(h) ? Page(1, "Preview colours") : nullptr;
}

bool PreviewProperties(int32_t h, HWND)
{
    Log("Properties " + H(h));
    return Valid(h);
}

bool PreviewStoreSheets(int32_t h)
{
    Log("StoreSheets " + H(h));
    return Valid(h);
}
}

// The range is tested at full width before the cast; 4294967296 would otherwise narrow to 0 and
// could pass. A free slot within the range also sets g_error through Valid.
bool IsValidHandle(intptr_t h)
{
    return h >= 0 && h < 20 && Valid(static_cast<int32_t>(h));
}
