// The property sheet "Editing options". Every page works directly on the options chain it is
// given; Apply stores the page's controls and (all pages but Color) saves the chain.
#include "EdOptionsSheet.h"
#include "EdDialogsResource.h"
#include "OPT_Editor.h"
#include "common/ChooseColorDlg.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/ModulePath.h"
#include "common/WinProc.h"
#include <commctrl.h>
#include <prsht.h>
#include <string>

namespace {

enum Page { PG_EDITOR, PG_PIECE, PG_LINE, PG_POINT, PG_COLOR, PAGE_COUNT };
const char* const kTemplates[PAGE_COUNT] = {"EDITORPROP", "PIECEPROP", "LINEPROP", "POINTPROP", "COLORPROP"};
enum { COLOR_COUNT = 19 };

// Sheet state kept between showings.
int g_lastPage = 0;
int32_t g_pointType = 1;
COLORREF g_colors[COLOR_COUNT];
int g_colorEntry = 0;

const char kReady[] = "SvPageReady";

OPT_Editor* OptionsOf(HWND page)
{
    return reinterpret_cast<OPT_Editor*>(GetWindowLongPtrA(page, DWLP_USER));
}

OPT_Editor* BindPage(HWND page, LPARAM lParam, int index)
{
    auto* o = reinterpret_cast<OPT_Editor*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
    SetWindowLongPtrA(page, DWLP_USER, LONG_PTR(o));
    g_lastPage = index;
    return o;
}

// Changes made while a page fills its controls are not the operator's.
void Ready(HWND page)
{
    SetPropA(page, kReady, HANDLE(1));
}

void Changed(HWND page)
{
    if (GetPropA(page, kReady))
        PropSheet_Changed(GetParent(page), page);
}

void Check(HWND page, int id, bool on)
{
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

int32_t Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
}

// The answers every page gives to the sheet's notices; apply runs store.
template <class Store> INT_PTR Notice(HWND page, LPARAM lParam, Store store)
{
    switch (reinterpret_cast<NMHDR*>(lParam)->code) {
    case PSN_KILLACTIVE:
        SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY:
        if (OPT_Editor* o = OptionsOf(page))
            store(o);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    default:
        return FALSE;
    }
}

// What pages without a reaction of their own share: bind, fill, mark changes, store.
template <class Fill, class Store>
INT_PTR PlainPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam, int index, Fill fill, Store store)
{
    switch (msg) {
    case WM_INITDIALOG:
        fill(page, BindPage(page, lParam, index));
        Ready(page);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == CBN_SELCHANGE || HIWORD(wParam) == EN_CHANGE)
            Changed(page);
        return FALSE;
    case WM_NOTIFY:
        return Notice(page, lParam, [&](OPT_Editor* o) { store(page, o); });
    case WM_DESTROY:
        RemovePropA(page, kReady);
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK EditorPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The window-position choice alone does not enable Apply.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_OP_CHECK3)
        return FALSE;
    return PlainPage(
        page, msg, wParam, lParam, PG_EDITOR,
        [](HWND p, OPT_Editor* o) {
            Check(p, IDC_OP_CHECK1, o->infoWindow != 0);
            Check(p, IDC_OP_CHECK2, o->markPieceOk != 0);
            Check(p, IDC_OP_CHECK3, o->autoSaveWindow != 0);
            HWND units = GetDlgItem(p, IDC_OP_UNITS);
            for (int u = 0; u <= 7; ++u)
                SendMessageA(units, CB_ADDSTRING, 0, LPARAM(MTH_Units::GetName(MTH_Units::UNITS(u))));
            SendMessageA(units, CB_SETCURSEL, WPARAM(o->baseUnit), 0);
        },
        [](HWND p, OPT_Editor* o) {
            o->infoWindow = Checked(p, IDC_OP_CHECK1);
            o->markPieceOk = Checked(p, IDC_OP_CHECK2);
            o->autoSaveWindow = Checked(p, IDC_OP_CHECK3);
            const int unit = int(SendDlgItemMessageA(p, IDC_OP_UNITS, CB_GETCURSEL, 0, 0));
            if (unit >= 0)
                o->baseUnit = unit;
            o->Save(nullptr);
        });
}

INT_PTR CALLBACK PiecePage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PlainPage(
        page, msg, wParam, lParam, PG_PIECE,
        [](HWND p, OPT_Editor* o) {
            const OPT_Dilec* d = o->GetPieceOptions();
            Check(p, IDC_OP_CHECK1, d->viewLineBreaks != 0);
            Check(p, IDC_OP_CHECK2, d->viewPoints != 0);
            Check(p, IDC_OP_CHECK3, d->viewFirstPoints != 0);
            Check(p, IDC_OP_CHECK4, d->viewDoublePoints != 0);
        },
        [](HWND p, OPT_Editor* o) {
            OPT_Dilec* d = o->GetPieceOptions();
            d->viewLineBreaks = Checked(p, IDC_OP_CHECK1);
            d->viewPoints = Checked(p, IDC_OP_CHECK2);
            d->viewFirstPoints = Checked(p, IDC_OP_CHECK3);
            d->viewDoublePoints = Checked(p, IDC_OP_CHECK4);
            o->Save(nullptr);
        });
}

INT_PTR CALLBACK LinePage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PlainPage(
        page, msg, wParam, lParam, PG_LINE,
        [](HWND p, OPT_Editor* o) {
            const OPT_Line* l = o->GetPieceOptions()->GetLineOptions();
            Check(p, IDC_OP_CHECK1, l->lookDrawNumLine != 0);
            Check(p, IDC_OP_CHECK2, l->lookViewAsToolW != 0);
        },
        [](HWND p, OPT_Editor* o) {
            OPT_Line* l = o->GetPieceOptions()->GetLineOptions();
            l->lookDrawNumLine = uint8_t(Checked(p, IDC_OP_CHECK1));
            l->lookViewAsToolW = uint8_t(Checked(p, IDC_OP_CHECK2));
            o->Save(nullptr);
        });
}

// The mark type of each radio button.
const struct { int id; int32_t type; } kPointTypes[4] = {
    {IDC_OP_RECTANGLE, 1}, {IDC_OP_CIRCLE, 2}, {IDC_OP_CROSS, 4}, {IDC_OP_XCROSS, 3}};

INT_PTR CALLBACK PointPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        for (const auto& t : kPointTypes)
            if (t.id == LOWORD(wParam)) {
                for (const auto& u : kPointTypes)
                    Check(page, u.id, u.id == t.id);
                g_pointType = t.type;
            }
    return PlainPage(
        page, msg, wParam, lParam, PG_POINT,
        [](HWND p, OPT_Editor* o) {
            const OPT_Bod* b = o->GetPieceOptions()->GetLineOptions()->GetPointOptions();
            g_pointType = b->typePoint;
            for (const auto& t : kPointTypes)
                Check(p, t.id, t.type == b->typePoint);
            SetDlgItemInt(p, IDC_OP_THINLOOK, UINT(b->thinLook), TRUE);
        },
        [](HWND p, OPT_Editor* o) {
            OPT_Bod* b = o->GetPieceOptions()->GetLineOptions()->GetPointOptions();
            b->typePoint = g_pointType;
            b->thinLook = int32_t(GetDlgItemInt(p, IDC_OP_THINLOOK, nullptr, FALSE));
            o->Save(nullptr);
        });
}

// The colour entries in list order and their places in the chain.
COLORREF* ColorSlot(OPT_Editor* o, int entry)
{
    OPT_Line* l = o->GetPieceOptions()->GetLineOptions();
    OPT_Bod* b = l->GetPointOptions();
    if (entry == 0)
        return &o->background;
    if (entry <= 8)
        return &l->pen[entry - 1];
    if (entry <= 16)
        return &l->selPen[entry - 8];
    return entry == 17 ? &b->normalCol : &b->selectCol;
}

void RepaintColorBox(HWND page)
{
    InvalidateRect(GetDlgItem(page, IDC_OP_COLORBOX), nullptr, TRUE);
}

INT_PTR CALLBACK ColorPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        OPT_Editor* o = BindPage(page, lParam, PG_COLOR);
        HWND list = GetDlgItem(page, IDC_OP_OBJECTS);
        for (int i = 0; i < COLOR_COUNT; ++i) {
            const char* s = LangLoadString(uint16_t(IDS_SHEET_OBJECT_BASE + i));
            SendMessageA(list, LB_ADDSTRING, 0, LPARAM(s ? s : ""));
            g_colors[i] = *ColorSlot(o, i);
        }
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        g_colorEntry = 0;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID != IDC_OP_COLORBOX)
            return FALSE;
        HBRUSH brush = CreateSolidBrush(g_colors[g_colorEntry]);
        FillRect(item->hDC, &item->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDC_OP_OBJECTS && HIWORD(wParam) == LBN_SELCHANGE) {
            const LRESULT sel = SendDlgItemMessageA(page, IDC_OP_OBJECTS, LB_GETCURSEL, 0, 0);
            if (sel != LB_ERR && sel < COLOR_COUNT) {
                g_colorEntry = int(sel);
                RepaintColorBox(page);
            }
        } else if (id == IDC_OP_CHOOSE) {
            const COLORREF chosen = ChooseColorDlg(page, g_colors[g_colorEntry]);
            if (chosen != g_colors[g_colorEntry]) {
                g_colors[g_colorEntry] = chosen;
                PropSheet_Changed(GetParent(page), page);
                RepaintColorBox(page);
            }
        } else if (id == IDC_OP_DEFAULT) {
            RepaintColorBox(page);
        }
        return FALSE;
    }
    case WM_NOTIFY:
        return Notice(page, lParam, [](OPT_Editor* o) {
            for (int i = 0; i < COLOR_COUNT; ++i)
                *ColorSlot(o, i) = g_colors[i];
        });
    default:
        return FALSE;
    }
}

// A template of the language library when it has it, else the module's own.
HINSTANCE TemplateModule(const char* name)
{
    HINSTANCE resources = g_Language.GetResourceModule();
    if (resources && FindResourceA(resources, name, MAKEINTRESOURCEA(5)))
        return resources;
    return GetOwnModule();
}

std::string Text(UINT id)
{
    const char* s = LangLoadString(uint16_t(id));
    return s ? s : "";
}

}  // namespace

int OptionsSheetLastPage()
{
    return g_lastPage;
}

INT_PTR ShowOptionsSheet(HWND owner, int startPage, OPT_Editor* options)
{
    if (!options)
        return -1;
    const DLGPROC procs[PAGE_COUNT] = {sv::GuardedDlgProc<EditorPage>, sv::GuardedDlgProc<PiecePage>,
                                       sv::GuardedDlgProc<LinePage>, sv::GuardedDlgProc<PointPage>,
                                       sv::GuardedDlgProc<ColorPage>};
    std::string titles[PAGE_COUNT];
    PROPSHEETPAGEA pages[PAGE_COUNT] = {};
    for (int i = 0; i < PAGE_COUNT; ++i) {
        titles[i] = Text(UINT(IDS_SHEET_PAGE_BASE + i));
        pages[i].dwSize = sizeof pages[i];
        pages[i].dwFlags = PSP_USETITLE;
        pages[i].hInstance = TemplateModule(kTemplates[i]);
        pages[i].pszTemplate = kTemplates[i];
        pages[i].pfnDlgProc = procs[i];
        pages[i].pszTitle = titles[i].c_str();
        pages[i].lParam = LPARAM(options);
    }
    const std::string caption = Text(IDS_SHEET_CAPTION);
    PROPSHEETHEADERA h = {};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.hwndParent = owner;
    h.hInstance = g_Language.GetResourceModule();
    // The sheet's icon comes from the language library only.
    if (HINSTANCE resources = g_Language.GetResourceModule())
        if (HICON icon = LoadIconA(resources, "PROPERTY")) {
            h.dwFlags |= PSH_USEHICON;
            h.hIcon = icon;
        }
    h.pszCaption = caption.c_str();
    h.nPages = PAGE_COUNT;
    const int start = startPage >= 0 ? startPage : g_lastPage;
    h.nStartPage = UINT(start < PAGE_COUNT ? start : 0);
    h.ppsp = pages;
    return PropertySheetA(&h);
}
