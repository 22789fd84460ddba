// Settings of a preview handle in the registry, their loading into a window, and the view and
// colour pages.
#include "PreviewSettings.h"
#include "PreviewCore.h"
#include "common/CLS_Language.h"
#include "common/CLS_String.h"
#include "common/ChooseColorDlg.h"
#include "common/DlgClassProc.h"
#include "common/OPT_RegOptions.h"
#include <commctrl.h>
#include <cstdio>
#include <new>

PreviewSettings::PreviewSettings(const char* root, const char* app)
    : appKey(new (std::nothrow) CLS_String(app ? app : "")), rootKey(new (std::nothrow) CLS_String(root ? root : ""))
{
}

PreviewSettings::~PreviewSettings()
{
    delete appKey;
    delete rootKey;
}

namespace pv {

const char kSettingsSection[] = "Preview2D";
const char kPlacementValue[] = "View_PreviewPos";
const COLORREF kDefaultLayerColours[32] = {
    RGB(0, 0, 0),       RGB(0, 0, 255),     RGB(0, 255, 0),     RGB(255, 0, 0),     RGB(0, 255, 255),
    RGB(0, 128, 0),     RGB(255, 128, 0),   RGB(255, 0, 255),   RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127)};

namespace {

struct Value {
    const char* name;
    int32_t PreviewSettings::*field;
};
const Value kValues[8] = {{"View_TypPoints", &PreviewSettings::markType},
                          {"View_DrawPoints", &PreviewSettings::displayPoints},
                          {"View_WaitSpeed", &PreviewSettings::repeatDelay},
                          {"View_NumSpeed", &PreviewSettings::stepsPerSecond},
                          {"View_DrawInst", &PreviewSettings::viewInstructions},
                          {"View_PointSize", &PreviewSettings::pointSize},
                          {"View_Unit", &PreviewSettings::unit},
                          {"View_ShowMove", &PreviewSettings::showMoves}};

bool Keys(const PreviewSettings* s)
{
    return s && s->rootKey && s->appKey;
}

}  // namespace

int ReadSettings(PreviewSettings* s, COLORREF* colours)
{
    if (!Keys(s))
        return PREVIEW_NO_MEMORY;
    OPT_RegOptions reg(s->rootKey->c_str(), s->appKey->c_str(), kSettingsSection);
    for (const Value& v : kValues)
        s->*v.field = int32_t(reg.GetDword(v.name, DWORD(s->*v.field), 1));
    if (colours) {
        for (int i = 0; i < 32; ++i) {
            char name[16];
            snprintf(name, sizeof name, "Layer%02d", i + 1);
            colours[i] = reg.GetColor(name, kDefaultLayerColours[i], 1);
        }
    }
    return 1;
}

int WriteSettings(const PreviewSettings* s, const COLORREF* colours)
{
    if (!Keys(s))
        return PREVIEW_NO_MEMORY;
    OPT_RegOptions reg(s->rootKey->c_str(), s->appKey->c_str(), kSettingsSection);
    for (const Value& v : kValues)
        reg.WriteDword(v.name, DWORD(s->*v.field), 1);
    if (colours) {
        for (int i = 0; i < 32; ++i) {
            char name[16];
            snprintf(name, sizeof name, "Layer%02d", i + 1);
            reg.WriteColor(name, colours[i], 1);
        }
    }
    return 1;
}

int LoadIntoWindow(PreviewWindow* w, HWND frame)
{
    if (!w || !w->rootKey || !w->appKey)
        return 0;
    PreviewSettings s(w->rootKey->c_str(), w->appKey->c_str());
    if (!Keys(&s))
        return 0;
    ReadSettings(&s, w->colours);
    w->markType = s.markType;
    w->displayPointsAtStart = s.displayPoints;
    w->repeatDelay = s.repeatDelay;
    w->stepsPerSecond = s.stepsPerSecond;
    w->viewInstructions = s.viewInstructions;
    w->pointSize = s.pointSize;
    w->unit = s.unit;
    w->showMoves = uint8_t(s.showMoves >= 1);
    if (frame) {
        s.position.SetKeys(s.rootKey->c_str(), s.appKey->c_str(), kSettingsSection);
        s.position.SetDefault(150, 150, 613, 385);
        s.position.Restore(kPlacementValue, frame);
    }
    return 1;
}

void SavePlacement(PreviewWindow* w, HWND frame)
{
    if (!w || !w->rootKey || !w->appKey || !frame)
        return;
    OPT_WindowPos pos(w->rootKey->c_str(), w->appKey->c_str(), kSettingsSection);
    pos.Save(kPlacementValue, frame);
}

// ---- the view page ------------------------------------------------------------------------

namespace {

struct ViewPageState {
    PreviewSettings* settings;
    int32_t type;
    int32_t unit;
};

const int kTypeButtons[4] = {1070, 1071, 1073, 1072};  // types 1 to 4
const int kUnitButtons[3] = {1082, 1083, 1084};        // units 0 to 2

void ShowTrackbarNumbers(HWND page)
{
    SetDlgItemInt(page, 1079, UINT(SendDlgItemMessageA(page, 1076, TBM_GETPOS, 0, 0)), FALSE);
    SetDlgItemInt(page, 1080, UINT(SendDlgItemMessageA(page, 1075, TBM_GETPOS, 0, 0)), FALSE);
}

void StoreViewPage(HWND page, ViewPageState& st)
{
    PreviewSettings* s = st.settings;
    s->repeatDelay = int32_t(SendDlgItemMessageA(page, 1076, TBM_GETPOS, 0, 0));
    s->stepsPerSecond = int32_t(SendDlgItemMessageA(page, 1075, TBM_GETPOS, 0, 0));
    s->markType = st.type;
    s->displayPoints = IsDlgButtonChecked(page, 1034) == BST_CHECKED;
    s->viewInstructions = IsDlgButtonChecked(page, 1035) == BST_CHECKED;
    s->showMoves = IsDlgButtonChecked(page, 1107) == BST_CHECKED;
    const LRESULT sel = SendDlgItemMessageA(page, 1081, CB_GETCURSEL, 0, 0);
    s->pointSize = sel >= 0 ? int32_t(2 * sel + 2) : 6;
    s->unit = st.unit;
}

void WinHelpOnLibrary(HWND window, UINT command, ULONG_PTR data)
{
    const std::string help = HelpFilePath();
    if (!help.empty())
        WinHelpA(window, help.c_str(), command, data);
}

LRESULT ViewPageBody(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ViewPageState* st = reinterpret_cast<ViewPageState*>(GetWindowLongPtrA(page, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        PreviewSettings* s = reinterpret_cast<PreviewSettings*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        st = new ViewPageState{s, s->markType, s->unit};
        SetWindowLongPtrA(page, DWLP_USER, LONG_PTR(st));
        for (int i = 0; i < 4; ++i)
            CheckDlgButton(page, kTypeButtons[i], s->markType == i + 1 ? BST_CHECKED : BST_UNCHECKED);
        for (int i = 0; i < 3; ++i)
            CheckDlgButton(page, kUnitButtons[i], s->unit == i ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, 1034, s->displayPoints ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, 1035, s->viewInstructions ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, 1107, s->showMoves ? BST_CHECKED : BST_UNCHECKED);
        SendDlgItemMessageA(page, 1076, TBM_SETRANGE, FALSE, MAKELPARAM(300, 3000));
        SendDlgItemMessageA(page, 1076, TBM_SETPAGESIZE, 0, 600);
        SendDlgItemMessageA(page, 1076, TBM_SETTICFREQ, 200, 0);
        SendDlgItemMessageA(page, 1076, TBM_SETPOS, TRUE, s->repeatDelay);
        SendDlgItemMessageA(page, 1075, TBM_SETRANGE, FALSE, MAKELPARAM(2, 60));
        SendDlgItemMessageA(page, 1075, TBM_SETPAGESIZE, 0, 10);
        SendDlgItemMessageA(page, 1075, TBM_SETPOS, TRUE, s->stepsPerSecond);
        ShowTrackbarNumbers(page);
        for (int n = 2; n <= 24; n += 2) {
            char text[8];
            snprintf(text, sizeof text, "%d", n);
            SendDlgItemMessageA(page, 1081, CB_ADDSTRING, 0, LPARAM(text));
        }
        SendDlgItemMessageA(page, 1081, CB_SETCURSEL, WPARAM(s->pointSize / 2 - 1), 0);
        return TRUE;
    }
    case WM_HSCROLL:
        ShowTrackbarNumbers(page);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (!st)
            return 0;
        if (HIWORD(wParam) == BN_CLICKED && IsDlgButtonChecked(page, id) == BST_CHECKED) {
            for (int i = 0; i < 4; ++i)
                if (id == kTypeButtons[i])
                    st->type = i + 1;
            for (int i = 0; i < 3; ++i)
                if (id == kUnitButtons[i])
                    st->unit = i;
        }
        if (id == IDOK)
            StoreViewPage(page, *st);
        return 0;
    }
    case WM_NOTIFY: {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        if (h->code == UINT(PSN_APPLY)) {
            SendMessageA(page, WM_COMMAND, IDOK, 0);
            return PSNRET_NOERROR;
        }
        if (h->code == UINT(PSN_KILLACTIVE))
            return FALSE;
        return sv::DlgDefProc(page, msg, wParam, lParam);
    }
    case WM_HELP: {
        static const DWORD noTopics[2] = {0, 0};
        WinHelpOnLibrary(HWND(reinterpret_cast<HELPINFO*>(lParam)->hItemHandle), HELP_WM_HELP, ULONG_PTR(noTopics));
        return TRUE;
    }
    case WM_DESTROY:
        SetWindowLongPtrA(page, DWLP_USER, 0);
        delete st;
        return 0;
    default:
        return sv::DlgDefProc(page, msg, wParam, lParam);
    }
}

// ---- the colour page ------------------------------------------------------------------------

void DrawFocusFrame(HDC dc, RECT r)
{
    InflateRect(&r, -1, -1);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

LRESULT ColourPageBody(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    COLORREF* colours = reinterpret_cast<COLORREF*>(GetWindowLongPtrA(page, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        return TRUE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const int n = int(d->CtlID) - 101;
        if (!colours || n < 0 || n >= 32)
            return FALSE;
        if (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT) || !(d->itemState & ODS_FOCUS)) {
            HBRUSH brush = CreateSolidBrush(colours[n]);
            FillRect(d->hDC, &d->rcItem, brush);
            DeleteObject(brush);
        }
        if (d->itemState & ODS_FOCUS)
            DrawFocusFrame(d->hDC, d->rcItem);
        return TRUE;
    }
    case WM_COMMAND: {
        const int n = int(LOWORD(wParam)) - 101;
        if (colours && HIWORD(wParam) == BN_CLICKED && n >= 0 && n < 32) {
            HWND sheet = GetParent(page);
            const COLORREF chosen = ChooseColorDlg(sheet, colours[n]);
            if (chosen != colours[n]) {
                colours[n] = chosen;
                InvalidateRect(GetDlgItem(page, LOWORD(wParam)), nullptr, TRUE);
                PropSheet_Changed(sheet, page);
            }
        }
        return 0;
    }
    case WM_NOTIFY: {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        if (h->code == UINT(PSN_APPLY))
            return PSNRET_NOERROR;
        if (h->code == UINT(PSN_KILLACTIVE))
            return FALSE;
        return sv::DlgDefProc(page, msg, wParam, lParam);
    }
    default:
        return sv::DlgDefProc(page, msg, wParam, lParam);
    }
}

PROPSHEETPAGEA g_viewPage;
PROPSHEETPAGEA g_colourPage;
char g_titles[2][64];

}  // namespace

namespace {

PROPSHEETPAGEA* Describe(PROPSHEETPAGEA& page, char* title, uint16_t titleId, const char* fallback,
                         const char* dialog, const char* icon, DLGPROC procedure, LPARAM parameter)
{
    const char* text = LangLoadString(titleId);
    lstrcpynA(title, text ? text : fallback, sizeof g_titles[0]);
    page = PROPSHEETPAGEA{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_USEICONID | PSP_USETITLE;
    page.hInstance = Instance();
    page.pszTemplate = dialog;
    page.pszIcon = icon;
    page.pszTitle = title;
    page.pfnDlgProc = procedure;
    page.lParam = parameter;
    return &page;
}

}  // namespace

PROPSHEETPAGEA* ViewPageDescription(PreviewSettings* settings)
{
    return Describe(g_viewPage, g_titles[0], 10000, "Preview", "_PREVIEW_DLG_TEMPLATE", "PREVIEW",
                    sv::DlgClassProc<ViewPageBody>, LPARAM(settings));
}

PROPSHEETPAGEA* ColourPageDescription(COLORREF* colours)
{
    return Describe(g_colourPage, g_titles[1], 10001, "Preview Colors", "_PREVIEW_COL_LAYERS", "COLORS",
                    sv::DlgClassProc<ColourPageBody>, LPARAM(colours));
}

}  // namespace pv
