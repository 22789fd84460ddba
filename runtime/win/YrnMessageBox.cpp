#include "runtime/win/YrnMessageBox.h"
#include "common/WinProc.h"
#include "common/ScopedWin.h"
#include "common/OnScreen.h"
#include "common/CLS_Language.h"
#include "runtime/Log.h"
#include "runtime/win/WIN_DlgTemplate.h"
#include <algorithm>
#include <string>

namespace {

const int kTextId = 59999;
const int kIconId = 60000;

struct Button {
    int id;
    uint16_t text;
};

struct ButtonSet {
    int count;
    Button buttons[3];
    bool hasCancel;
};

const ButtonSet kButtonSets[6] = {
    {1, {{IDOK, 28}}, false},
    {2, {{IDOK, 28}, {IDCANCEL, 25}}, true},
    {3, {{IDABORT, 22}, {IDRETRY, 23}, {IDIGNORE, 24}}, false},
    {3, {{IDYES, 26}, {IDNO, 27}, {IDCANCEL, 25}}, true},
    {2, {{IDYES, 26}, {IDNO, 27}}, false},
    {2, {{IDRETRY, 23}, {IDCANCEL, 25}}, true},
};

// What the dialog procedure needs of the call.
struct BoxParams {
    const void* placement;
    UINT flags;
    UINT type;
    int defaultId;
};

// Pixel size of a text drawn with font (explicit line breaks; with a width, lines broken
// between words at that width as well).
SIZE Measure(HDC dc, HFONT font, const char* text, int width = 0)
{
    RECT r = {0, 0, width, 0};
    HGDIOBJ previous = SelectObject(dc, font);
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_LEFT | DT_NOCLIP | (width > 0 ? DT_WORDBREAK : 0));
    SelectObject(dc, previous);
    SIZE s = {r.right - r.left, r.bottom - r.top};
    return s;
}

// A button text of the library's language; the English one when no table holds it.
std::string Language(uint16_t id)
{
    static const char* const english[] = {"&Abort", "&Retry", "&Ignore", "&Cancel", "&Yes", "&No", "&Ok"};
    const LangString text(id);
    if (text == nullptr && id >= 22 && id <= 28)
        return english[id - 22];
    return text != nullptr ? std::string(text) : std::string();
}

int Half(int v) { return v / 2; }  // truncates toward zero, as the placement rules say

// Centre of [from, to] for a size, by the record rule.
int SpanPosition(int record, int lowEdge, int highEdge, int size)
{
    if (record == 0)
        return lowEdge + Half(highEdge - lowEdge - size);
    if (record > 0)
        return Half(highEdge - record - size) + record;
    int limit = -record;
    return Half(limit - lowEdge - size) + lowEdge;
}

// Position of the box by the placement flags; false when the box keeps its template position.
bool PlaceBox(const BoxParams& p, const RECT& box, HWND dialog, int& x, int& y)
{
    int w = box.right - box.left, h = box.bottom - box.top;
    x = box.left;
    y = box.top;
    UINT f = p.flags;
    if (f & YRNMB_CENTER_DESKTOP) {
        RECT d;
        GetWindowRect(GetDesktopWindow(), &d);
        x = Half(d.right - d.left - w);
        y = Half(d.bottom - d.top - h);
        return true;
    }
    if (f & (YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y)) {
        RECT r;
        if (!GetWindowRect(static_cast<HWND>(const_cast<void*>(p.placement)), &r))
            return false;
        if (f & YRNMB_CENTER_WINDOW_X)
            x = r.left + Half(r.right - r.left - w);
        if (f & YRNMB_CENTER_WINDOW_Y)
            y = r.top + Half(r.bottom - r.top - h);
        return true;
    }
    if (f & (YRNMB_CENTER_POINT_X | YRNMB_CENTER_POINT_Y)) {
        const POINT* pt = static_cast<const POINT*>(p.placement);
        if (f & YRNMB_CENTER_POINT_X)
            x = pt->x - Half(w);
        if (f & YRNMB_CENTER_POINT_Y)
            y = pt->y - Half(h);
        return true;
    }
    if (f & (YRNMB_AT_POINT_X | YRNMB_AT_POINT_Y)) {
        const POINT* pt = static_cast<const POINT*>(p.placement);
        if (f & YRNMB_AT_POINT_X)
            x = pt->x;
        if (f & YRNMB_AT_POINT_Y)
            y = pt->y;
        return true;
    }
    if (f & (YRNMB_SPAN_X | YRNMB_SPAN_Y)) {
        // Without a record the box centres on its owner (or the desktop without one).
        YrnMsgBoxPlacement none = {0, 0, GetParent(dialog)};
        if (none.window == nullptr)
            none.window = GetDesktopWindow();
        const YrnMsgBoxPlacement* rec =
            p.placement != nullptr ? static_cast<const YrnMsgBoxPlacement*>(p.placement) : &none;
        RECT r;
        if (!GetWindowRect(rec->window, &r))
            return false;
        if (f & YRNMB_SPAN_X)
            x = SpanPosition(rec->x, r.left, r.right, w);
        if (f & YRNMB_SPAN_Y)
            y = SpanPosition(rec->y, r.top, r.bottom, h);
        return true;
    }
    RECT r;
    if (!GetWindowRect(static_cast<HWND>(const_cast<void*>(p.placement)), &r))
        return false;
    x = box.left + r.left;
    y = box.top + r.top;
    return true;
}

bool HasButton(const ButtonSet& set, int id)
{
    for (int i = 0; i < set.count; ++i)
        if (set.buttons[i].id == id)
            return true;
    return false;
}

// Escape and the close box of a box without a Cancel button: "OK" alone answers IDOK; other
// sets cannot be dismissed without choosing (as the system message box does).
void Dismiss(HWND dialog, const BoxParams& p)
{
    const ButtonSet& set = kButtonSets[p.type & 0x0F];
    if (set.hasCancel)
        EndDialog(dialog, IDCANCEL);
    else if (set.count == 1)
        EndDialog(dialog, IDOK);
}

// The box over its parameters.
class MessageBoxDialog : public sv::DialogObject {
public:
    explicit MessageBoxDialog(BoxParams* params) : m_params(params) {}

protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        BoxParams* p = m_params;
        const ButtonSet& set = kButtonSets[p->type & 0x0F];
        if (!set.hasCancel && set.count > 1)
            EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        RECT box;
        GetWindowRect(dialog, &box);
        int x, y;
        if (PlaceBox(*p, box, dialog, x, y)) {
            MoveWindow(dialog, x, y, box.right - box.left, box.bottom - box.top, TRUE);
            UpdateWindow(dialog);
        }
        // A placement off the screen (a shift meant for another monitor) would leave a question
        // no one can see or answer.
        sv::KeepInWorkArea(dialog);
        UINT icon = p->type & 0xF0;
        MessageBeep(icon != 0 ? icon : MB_OK);
        HWND def = GetDlgItem(dialog, p->defaultId);
        if (def != nullptr) {
            SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(p->defaultId), 0);
            SetFocus(def);
            return FALSE;  // focus set here
        }
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        BoxParams* p = m_params;
        if (p == nullptr || id < IDOK || id > IDNO)
            return FALSE;
        if (id == IDCANCEL && !HasButton(kButtonSets[p->type & 0x0F], IDCANCEL))
            Dismiss(m_hDlg, *p);
        else
            EndDialog(m_hDlg, id);
        return TRUE;
    }

    bool OnSysCommand(UINT command, LPARAM) override
    {
        if (command != SC_CLOSE || m_params == nullptr)
            return false;
        Dismiss(m_hDlg, *m_params);
        SetWindowLongPtrA(m_hDlg, DWLP_MSGRESULT, 0);
        return true;
    }

private:
    BoxParams* m_params;
};

// The box's texts measured in pixels, with the base units that turn pixels into dialog units.
struct BoxMeasures {
    SIZE textSize = {}, captionSize = {}, buttonSize = {};
    int baseX = 0, baseY = 0;
};

bool MeasureBox(const char* text, const char* caption, BoxMeasures& m)
{
    // Nine characters of the Cancel text, blanks behind a shorter one.
    std::string nine = Language(25);
    nine.resize(9, ' ');
    SIZE& textSize = m.textSize;
    SIZE& captionSize = m.captionSize;
    SIZE& buttonSize = m.buttonSize;
    // Pixels to dialog units of the box's own font, which the dialog draws its text in: a text
    // measured in another font would make the box wider or narrower than it is meant to be.
    int& baseX = m.baseX;
    int& baseY = m.baseY;
    {
        HWND desktop = GetDesktopWindow();
        HDC dc = GetDCEx(desktop, nullptr, DCX_WINDOW | DCX_CACHE);
        if (dc == nullptr)
            return false;
        sv::ScopedFont font(CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                        DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif"));
        {
            static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
            HGDIOBJ previous = SelectObject(dc, font.Get());
            SIZE all = {};
            TEXTMETRICA tm = {};
            GetTextExtentPoint32A(dc, letters, int(sizeof letters - 1), &all);
            GetTextMetricsA(dc, &tm);
            SelectObject(dc, previous);
            baseX = (all.cx / 26 + 1) / 2;
            baseY = tm.tmHeight;
        }
        textSize = Measure(dc, font.Get(), text);
        // A long text is broken between words to stay on the screen (the static control breaks
        // it the same way), as wide as five eighths of the screen at most.
        const int widest = GetSystemMetrics(SM_CXSCREEN) * 5 / 8;
        if (widest > 0 && textSize.cx > widest)
            textSize = Measure(dc, font.Get(), text, widest);
        captionSize = Measure(dc, font.Get(), caption);
        buttonSize = Measure(dc, font.Get(), nine.c_str());
        ReleaseDC(desktop, dc);
    }
    if (baseX <= 0 || baseY <= 0) {
        baseX = LOWORD(GetDialogBaseUnits());
        baseY = HIWORD(GetDialogBaseUnits());
    }
    return true;
}

LPCSTR BoxIcon(UINT icon)
{
    if (icon == MB_ICONQUESTION)
        return IDI_QUESTION;
    if (icon == MB_ICONEXCLAMATION)
        return IDI_EXCLAMATION;
    if (icon == MB_ICONASTERISK)
        return IDI_ASTERISK;
    return IDI_HAND;
}

int ShowBox(HWND owner, const char* text, const char* caption, UINT type, HINSTANCE instance, const void* placement,
            UINT flags)
{
    if ((flags & 0xFF) != 0 && placement == nullptr && (flags & YRNMB_CENTER_DESKTOP) == 0)
        return -1;
    const UINT set = type & 0x0F;
    if (set > 5)
        return -1;
    if (text == nullptr)
        text = "";
    if (caption == nullptr)
        caption = "";

    WIN_DlgTemplate dlg;
    dlg.SetDlgFont(8, "MS Sans Serif");

    BoxMeasures m;
    if (!MeasureBox(text, caption, m))
        return -1;
    const SIZE& textSize = m.textSize;
    const SIZE& captionSize = m.captionSize;
    const SIZE& buttonSize = m.buttonSize;
    const int baseX = m.baseX, baseY = m.baseY;
    const auto dlgX = [&](int px) { return MulDiv(px, 4, baseX); };
    const auto dlgY = [&](int py) { return MulDiv(py, 8, baseY); };
    const int tw = dlgX(textSize.cx) + 8;
    const int th = dlgY(textSize.cy) + 8;
    const int cw = dlgX(captionSize.cx);
    const int ch = captionSize.cy;
    const int bw = dlgX(buttonSize.cx) + 3;
    const int bh = dlgY(buttonSize.cy) + 6;

    const ButtonSet& buttons = kButtonSets[set];
    const int rw = buttons.count * bw + (buttons.count - 1) * 4;
    const UINT icon = type & 0xF0;
    const int io = icon != 0 ? 26 : 7;
    int W;
    if (cw < rw && tw + io < rw)
        W = rw + 14;
    else
        W = std::max(cw, std::max(rw, tw + io));
    const int H = dlgY(ch) + bh + std::max(th, 20) + 21;

    if (dlg.CreateHeader(10, 10, W, H,
                         WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | DS_ABSALIGN | DS_3DLOOK |
                             DS_SETFONT | DS_MODALFRAME | DS_NOIDLEMSG | DS_SETFOREGROUND,
                         WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME, caption) < 0)
        return -1;
    if (icon != 0) {
        LPCSTR which = BoxIcon(icon);
        dlg.CreateIcon(kIconId, static_cast<int>(reinterpret_cast<ULONG_PTR>(which)), 3, 7, 20, 20);
    }
    // The caller's default button (MB_DEFBUTTON2/3), the first one otherwise.
    int defaultIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
    if (defaultIndex >= buttons.count)
        defaultIndex = 0;
    int bx = (W - rw) / 2;
    const int by = H - bh - 7;
    for (int i = 0; i < buttons.count; ++i) {
        std::string label = Language(buttons.buttons[i].text);
        LONG style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        dlg.CreateButton(buttons.buttons[i].id, bx, by, bw, bh, style, 0, label.c_str());
        bx += bw + 4;
    }
    dlg.CreateStatic(kTextId, io, 7, tw, th, WS_CHILD | WS_VISIBLE, 0, text);

    DLGTEMPLATE* tpl = dlg.GetDlgTemplate();
    if (tpl == nullptr)
        return -1;
    BoxParams params = {placement, flags, type, buttons.buttons[defaultIndex].id};
    MessageBoxDialog box(&params);
    INT_PTR result =
        DialogBoxIndirectParamA(instance, tpl, owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&box));
    return result == 0 ? -1 : static_cast<int>(result);
}

}  // namespace

extern "C" int YrnMessageBox(HWND owner, const char* text, const char* caption, UINT type, HINSTANCE instance,
                             const void* placement, UINT flags)
{
    try {
        return ShowBox(owner, text, caption, type, instance, placement, flags);
    } catch (...) {
        log_error("YrnMessageBox: the box could not be built\n");
        return -1;
    }
}
