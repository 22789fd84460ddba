// Settings of a preview handle in the registry, their loading into a window, and the view and
// colour pages.
#include "preview/core/PreviewSettings.h"
#include "preview/core/PreviewCore.h"
#include "common/CLS_Language.h"
#include "common/CLS_String.h"
#include "common/ChooseColorDlg.h"
#include "common/WinProc.h"
#include "common/OPT_RegOptions.h"
#include <commctrl.h>
#include <cstdio>
#include <new>

// Moves one set of preview options between the registry, a preview window and two property pages.
// ReadSettings and WriteSettings walk one shared table of value names, with the 32 layer colours
// as an optional extra. LoadIntoWindow reads through a temporary record, copies the fields into
// the window and restores the frame's placement, which SavePlacement stores. Each page is a single
// file-level object: its description carries a pointer to the caller's record, Bind picks that
// pointer up when the dialog starts, and the handlers edit the record in place. The pages
// themselves write nothing to the registry.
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
// Entry 0 belongs to "Layer01". The first eight layers have colours of their own; from the ninth
// on they share one grey.
const COLORREF kDefaultLayerColours[32] = {
    RGB(0, 0, 0),       RGB(0, 0, 255),     RGB(0, 255, 0),     RGB(255, 0, 0),     RGB(0, 255, 255),
    RGB(0, 128, 0),     RGB(255, 128, 0),   RGB(255, 0, 255),   RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127),
    RGB(127, 127, 127), RGB(127, 127, 127)};

namespace {

// Pairs a registry name with a member pointer, so that reading and writing cannot disagree on
// which field a name belongs to.
struct Value {
    const char* name;
    int32_t PreviewSettings::*field;
};
// A new option needs a row here and a larger array size, a copy in LoadIntoWindow, and its control
// in ViewPage's OnInit and Store.
const Value kValues[8] = {{"View_TypPoints", &PreviewSettings::markType},
                          {"View_DrawPoints", &PreviewSettings::displayPoints},
                          {"View_WaitSpeed", &PreviewSettings::repeatDelay},
                          {"View_NumSpeed", &PreviewSettings::stepsPerSecond},
                          {"View_DrawInst", &PreviewSettings::viewInstructions},
                          {"View_PointSize", &PreviewSettings::pointSize},
                          {"View_Unit", &PreviewSettings::unit},
                          {"View_ShowMove", &PreviewSettings::showMoves}};

// The constructor allocates both keys with nothrow new, so a failed allocation shows up only as a
// null pointer, which is tested here before any key is used.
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
    // The field's present value goes in as the fallback, so the record should hold its defaults
    // before the call. The casts carry negative numbers through unchanged: -1 becomes 0xFFFFFFFF
    // and comes back as -1.
    for (const Value& v : kValues)
        s->*v.field = int32_t(reg.GetDword(v.name, DWORD(s->*v.field), 1));
    if (colours) {
        for (int i = 0; i < 32; ++i) {
            char name[16];
            // Names count from 1 with two digits: index 0 gives "Layer01", index 31 gives
            // "Layer32". WriteSettings has to build them the same way.
            snprintf(name, sizeof name, "Layer%02d", i + 1);
            colours[i] = reg.GetColor(name, kDefaultLayerColours[i], 1);
        }
    }
    return 1;
}

// A null colours pointer leaves the stored layer colours untouched. The result 1 tells that the
// keys were present and the writes were issued.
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
    // The window's keys were tested above, but the temporary record allocates its own, and that
    // can fail separately.
    if (!Keys(&s))
        return 0;
    // The colours go straight into the window's array, while the other options pass through the
    // record. The result can be ignored because the keys were checked just before.
    ReadSettings(&s, w->colours);
    w->markType = s.markType;
    w->displayPointsAtStart = s.displayPoints;
    w->repeatDelay = s.repeatDelay;
    w->stepsPerSecond = s.stepsPerSecond;
    w->viewInstructions = s.viewInstructions;
    w->pointSize = s.pointSize;
    w->unit = s.unit;
    // Reduced to a flag of 0 or 1: a stored 2 becomes 1, while 0 and negative numbers become 0.
    w->showMoves = uint8_t(s.showMoves >= 1);
    if (frame) {
        // Keys and default rectangle are set before Restore, which works from them. Section and
        // value name must match those in SavePlacement, or a saved placement would not be found
        // again.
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

// The position gives the type, not the id: the last two ids are swapped, so type 3 is button 1073
// and type 4 is 1072.
const int kTypeButtons[4] = {1070, 1071, 1073, 1072};  // types 1 to 4
const int kUnitButtons[3] = {1082, 1083, 1084};        // units 0 to 2

void WinHelpOnLibrary(HWND window, UINT command, ULONG_PTR data)
{
    const std::string help = HelpFilePath();
    if (!help.empty())
        WinHelpA(window, help.c_str(), command, data);
}

// A page of the library, described once and shared by every handle. A description's lParam
// names what the page edits (callers rely on it), so each page has a procedure of its own that
// binds the page's one object and hands it the record of the description the sheet was built
// from.
template <class Rec> class LibraryPage : public sv::PropertyPage {
public:
    LibraryPage(const char* dialog, const char* icon) : PropertyPage(nullptr, dialog, nullptr, icon) {}
    // Returns a pointer into the page object itself, so the caller must not free it. Another call
    // for the same page overwrites the title and the record in that same description.
    PROPSHEETPAGEA* Described(uint16_t titleId, const char* fallback, DLGPROC procedure, Rec* edited)
    {
        const LangString text(titleId);
        lstrcpynA(m_title, text ? text : fallback, sizeof m_title);
        // Assigns the whole structure, so the fields set below must come after it. The title
        // pointer stays valid because m_title lives as long as the page object.
        m_description = Describe();
        m_description.dwFlags = PSP_USEICONID | PSP_USETITLE;
        m_description.hInstance = Instance();
        m_description.pszTitle = m_title;
        m_description.pfnDlgProc = procedure;
        m_description.lParam = reinterpret_cast<LPARAM>(edited);
        return &m_description;
    }

protected:
    static INT_PTR Bind(LibraryPage& self, HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // For WM_INITDIALOG a property sheet passes the page's PROPSHEETPAGE in lParam. The record
        // is taken from it before Dispatch runs, so OnInit can already use it. Other messages,
        // including those that arrive earlier such as WM_SETFONT, go on with a null object.
        if (msg == WM_INITDIALOG) {
            const auto* described = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
            self.m_record = described ? reinterpret_cast<Rec*>(described->lParam) : nullptr;
        }
        return Dispatch(msg == WM_INITDIALOG ? &self : nullptr, page, msg, wParam, lParam);
    }
    // What the description the sheet was built from names.
    Rec* Record() const noexcept { return m_record; }

private:
    Rec* m_record = nullptr;
    PROPSHEETPAGEA m_description{};
    char m_title[64] = "";
};

// Radio choices are tracked in m_type and m_unit as they are clicked; the remaining controls are
// read only in Store. Until then the caller's record stays unchanged.
class ViewPage : public LibraryPage<PreviewSettings> {
public:
    ViewPage() : LibraryPage("_PREVIEW_DLG_TEMPLATE", "PREVIEW") {}
    static INT_PTR CALLBACK Procedure(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    BOOL OnInit() override
    {
        PreviewSettings* s = Record();
        // Seeding both members from the record lets Store write the old choice back when no radio
        // button was clicked.
        m_type = s->markType;
        m_unit = s->unit;
        for (int i = 0; i < 4; ++i)
            Check(kTypeButtons[i], s->markType == i + 1);
        for (int i = 0; i < 3; ++i)
            Check(kUnitButtons[i], s->unit == i);
        Check(1034, s->displayPoints != 0);
        Check(1035, s->viewInstructions != 0);
        Check(1107, s->showMoves != 0);
        HWND page = Hwnd();
        // The range has to be set before the position, because a trackbar clamps its position to
        // the current range. A stored delay of 5000 therefore shows as 3000, and Store would save
        // 3000.
        SendDlgItemMessageA(page, 1076, TBM_SETRANGE, FALSE, MAKELPARAM(300, 3000));
        SendDlgItemMessageA(page, 1076, TBM_SETPAGESIZE, 0, 600);
        SendDlgItemMessageA(page, 1076, TBM_SETTICFREQ, 200, 0);
        SendDlgItemMessageA(page, 1076, TBM_SETPOS, TRUE, s->repeatDelay);
        SendDlgItemMessageA(page, 1075, TBM_SETRANGE, FALSE, MAKELPARAM(2, 60));
        SendDlgItemMessageA(page, 1075, TBM_SETPAGESIZE, 0, 10);
        SendDlgItemMessageA(page, 1075, TBM_SETPOS, TRUE, s->stepsPerSecond);
        ShowTrackbarNumbers();
        for (int n = 2; n <= 24; n += 2) {
            char text[8];
            snprintf(text, sizeof text, "%d", n);
            SendDlgItemMessageA(page, 1081, CB_ADDSTRING, 0, LPARAM(text));
        }
        // Entries run 2, 4 up to 24, so size 6 selects index 6 / 2 - 1 = 2. An odd 7 also lands on
        // index 2 and shows as 6; size 0 gives -1, which clears the selection.
        SendDlgItemMessageA(page, 1081, CB_SETCURSEL, WPARAM(s->pointSize / 2 - 1), 0);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        // Only a button that is now checked counts. Check boxes pass this test too, but their ids
        // match neither list, so they change nothing here.
        if (code == BN_CLICKED && Checked(id)) {
            for (int i = 0; i < 4; ++i)
                if (id == kTypeButtons[i])
                    m_type = i + 1;
            for (int i = 0; i < 3; ++i)
                if (id == kUnitButtons[i])
                    m_unit = i;
        }
        if (id == IDOK)
            Store();
        return Result(0);
    }
    LONG_PTR OnApply() override
    {
        // SendMessage returns only after OnCommand has handled IDOK, so the record is up to date
        // before the sheet is told that applying succeeded.
        SendMessageA(Hwnd(), WM_COMMAND, IDOK, 0);
        return PSNRET_NOERROR;
    }
    bool OnHScroll(int, int, HWND) override
    {
        // Refreshes both numbers whichever trackbar moved, so the sender need not be identified.
        ShowTrackbarNumbers();
        Result(0);
        return true;
    }
    bool OnHelp(UINT msg, WPARAM, LPARAM lParam) override
    {
        if (msg != WM_HELP)
            return false;
        // HELP_WM_HELP expects pairs of control id and topic id ended by zeros; this list ends at
        // once and so assigns no topic to a control.
        static const DWORD noTopics[2] = {0, 0};
        WinHelpOnLibrary(HWND(reinterpret_cast<HELPINFO*>(lParam)->hItemHandle), HELP_WM_HELP, ULONG_PTR(noTopics));
        Result(TRUE);
        return true;
    }

private:
    void ShowTrackbarNumbers() const
    {
        SetDlgItemInt(Hwnd(), 1079, UINT(SendDlgItemMessageA(Hwnd(), 1076, TBM_GETPOS, 0, 0)), FALSE);
        SetDlgItemInt(Hwnd(), 1080, UINT(SendDlgItemMessageA(Hwnd(), 1075, TBM_GETPOS, 0, 0)), FALSE);
    }
    void Store() const
    {
        PreviewSettings* s = Record();
        s->repeatDelay = int32_t(SendDlgItemMessageA(Hwnd(), 1076, TBM_GETPOS, 0, 0));
        s->stepsPerSecond = int32_t(SendDlgItemMessageA(Hwnd(), 1075, TBM_GETPOS, 0, 0));
        s->markType = m_type;
        s->displayPoints = Checked(1034);
        s->viewInstructions = Checked(1035);
        s->showMoves = Checked(1107);
        // Reverses the mapping in OnInit: index 2 gives 2 * 2 + 2 = 6. With nothing selected the
        // result is negative and the size falls back to 6.
        const LRESULT sel = SendDlgItemMessageA(Hwnd(), 1081, CB_GETCURSEL, 0, 0);
        s->pointSize = sel >= 0 ? int32_t(2 * sel + 2) : 6;
        s->unit = m_unit;
    }

    int32_t m_type = 0;
    int32_t m_unit = 0;
};

// ---- the colour page ------------------------------------------------------------------------

void DrawFocusFrame(HDC dc, RECT r)
{
    // A pen two pixels wide straddles the rectangle's edge, so shrinking by one keeps the frame
    // inside the item. The rectangle is passed by value, so the caller's copy is unaffected.
    InflateRect(&r, -1, -1);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The hollow brush keeps Rectangle from painting over the layer colour inside the frame.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back first, since a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Buttons 101 to 132 stand for colours 0 to 31. Unlike the view page, a chosen colour goes into
// the caller's array at once, without waiting for Apply.
class ColourPage : public LibraryPage<COLORREF> {
public:
    ColourPage() : LibraryPage("_PREVIEW_COL_LAYERS", "COLORS") {}
    static INT_PTR CALLBACK Procedure(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        COLORREF* colours = Record();
        const int n = id - 101;
        if (colours && code == BN_CLICKED && n >= 0 && n < 32) {
            HWND sheet = GetParent(Hwnd());
            const COLORREF chosen = ChooseColorDlg(sheet, colours[n]);
            if (chosen != colours[n]) {
                colours[n] = chosen;
                // Makes the button repaint through OnDrawItem, which reads the new colour from the
                // array.
                InvalidateRect(Item(id), nullptr, TRUE);
                Changed();
            }
        }
        return Result(0);
    }
    bool OnDrawItem(int, const DRAWITEMSTRUCT& item) override
    {
        COLORREF* colours = Record();
        const DRAWITEMSTRUCT* d = &item;
        // The cast to int comes before the subtraction, so an id below 101 turns negative and is
        // rejected instead of wrapping to a large number.
        const int n = int(d->CtlID) - 101;
        if (!colours || n < 0 || n >= 32)
            return false;
        // Refilling an item without focus also erases an old focus frame. When an item merely
        // gains focus, the fill is skipped and the frame is drawn over the existing colour.
        if (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT) || !(d->itemState & ODS_FOCUS)) {
            HBRUSH brush = CreateSolidBrush(colours[n]);
            FillRect(d->hDC, &d->rcItem, brush);
            DeleteObject(brush);
        }
        if (d->itemState & ODS_FOCUS)
            DrawFocusFrame(d->hDC, d->rcItem);
        Result(TRUE);
        return true;
    }
};

ViewPage g_viewPage;
ColourPage g_colourPage;

// A dialog procedure receives no object pointer, so each page class has its own static one that
// names its global object.
INT_PTR CALLBACK ViewPage::Procedure(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Bind(g_viewPage, page, msg, wParam, lParam);
}

INT_PTR CALLBACK ColourPage::Procedure(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Bind(g_colourPage, page, msg, wParam, lParam);
}

}  // namespace

// The settings must not be null, as OnInit and Store use them unchecked, and must outlive the
// sheet, which edits them in place.
PROPSHEETPAGEA* ViewPageDescription(PreviewSettings* settings)
{
    return g_viewPage.Described(10000, "Preview", ViewPage::Procedure, settings);
}

// Expects an array of 32 colours that outlives the sheet. With null, clicks are ignored and
// OnDrawItem declines to paint.
PROPSHEETPAGEA* ColourPageDescription(COLORREF* colours)
{
    return g_colourPage.Described(10001, "Preview Colors", ColourPage::Procedure, colours);
}

}  // namespace pv
