/*
 * Builds the station's four toolbars from constant button tables and supplies their tooltips, the
 * piece offset box and the state the buttons depend on. Each creator hands its table to
 * MakeToolbar, which makes a hidden bar and fits its pictures; the creator then adjusts and shows
 * it. On the main bar a self-deleting hook forwards keys and offset box notifications to the
 * parent windows. The command numbers tie the parts together: they stand in the button tables, in
 * the tip tables and in the code that shortens the main bar.
 */
#include "nesting/station/window/HN_Toolbar.h"
#include "nesting/station/model/HN_Nestomat.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/ToolbarPictures.h"
#include "common/WinProc.h"
#include "runtime/Log.h"

#include <cstdio>
#include <new>

// In millimetres, ascending. The box lists them in this order, so an index here is also the index
// of the box's entry; the length 15 is repeated in ShowOffsetValue.
const float HN_PieceOffsets[15] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f,
                                   4.0f, 4.5f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f};

namespace {

// WS_VISIBLE is left out, so a bar stays hidden until its creator has finished with it and calls
// ShowWindow.
const DWORD ToolbarStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                           CCS_ADJUSTABLE;
static_assert(ToolbarStyle == 0x46000920, "the toolbars' style word");

// One record of a button table: image, command, state; a command of 0 is a separator.
struct Button {
    int image;
    int command;
    // Toolbar state bits: 4 is enabled, 5 enabled and checked, 0x24 enabled with a line wrap after
    // the button, 0 disabled.
    BYTE state;
    // 0 is an ordinary push button; TBSTYLE_CHECKGROUP makes neighbouring buttons exclude each
    // other.
    BYTE style;
};
const Button Sep = {0, 0, 0, TBSTYLE_SEP};

// The order counts beyond the looks: the short form of the main bar drops command 509 and
// everything after it, so a button placed behind 509 is missing there.
const Button MainButtons[] = {
    {0, 502, 4, 0},     {8, 453, 4, 0},     {18, 512, 4, 0},    {30, 487, 4, 0},    {31, 488, 4, 0},
    Sep,                {13, 504, 4, 0},    {2, 457, 4, 0},     {19, 513, 4, 0},    {4, 456, 4, 0},
    {11, 458, 5, 0},    {25, 482, 4, 0},    {6, 503, 4, 0},     {32, 489, 4, 0},    {17, 461, 4, 0},
    {23, 511, 4, 0},    {28, 485, 0x24, 0}, {34, 491, 0x24, 0}, {29, 486, 0x24, 0}, Sep,
    {26, 483, 0x24, 0}, {33, 490, 0x24, 0}, {20, 509, 0x24, 0}, {21, 1234, 0x24, 0}, {5, 506, 0x24, 0},
    {15, 459, 4, 0},    {16, 460, 4, 0},    {24, 481, 4, 0},    {27, 484, 4, 0},    Sep,
};
static_assert(sizeof MainButtons / sizeof MainButtons[0] == 30, "30 records in the main toolbar");

// 472 and 473 form a pair of which one is down, 472 at the start. 474 and 475 begin disabled, with
// state 0.
const Button CalibButtons[] = {
    {0, 464, 4, 0}, {2, 465, 4, 0}, Sep, {8, 472, 5, TBSTYLE_CHECKGROUP}, {7, 473, 4, TBSTYLE_CHECKGROUP},
    Sep,            {1, 466, 4, 0}, {3, 467, 4, 0}, {4, 468, 4, 0}, {5, 469, 4, 0}, {6, 470, 4, 0},
    Sep,            {9, 474, 0, 0}, {10, 475, 0, 0},
};
static_assert(sizeof CalibButtons / sizeof CalibButtons[0] == 14, "14 records in the calibration toolbar");

const Button VacuumButtons[] = {
    {0, 1003, 4, 0}, {1, 1013, 4, 0}, {2, 1014, 4, 0}, {8, 1004, 4, 0}, {7, 1012, 4, 0}, Sep, {3, 1009, 4, 0},
    {4, 1010, 4, 0}, {9, 1011, 4, 0}, Sep,             {5, 1006, 4, 0}, {6, 1007, 4, 0}, {10, 1008, 4, 0}, Sep,
};
static_assert(sizeof VacuumButtons / sizeof VacuumButtons[0] == 14, "14 records in the vacuum toolbar");

// The piece menu's bar: the main bar's style without customising.
const Button MenuButtons[] = {
    {3, 507, 4, 0},     {30, 487, 4, 0},    {31, 488, 4, 0},    Sep,                {0, 502, 4, 0},
    {18, 512, 4, 0},    Sep,                {13, 504, 4, 0},    {2, 457, 4, 0},     {19, 513, 4, 0},
    {4, 456, 4, 0},     {11, 458, 5, 0},    {25, 482, 4, 0},    {6, 503, 4, 0},     {32, 489, 4, 0},
    {17, 461, 4, 0},    {23, 511, 4, 0},    {28, 485, 0x24, 0}, {33, 491, 0x24, 0}, {29, 486, 0x24, 0},
    Sep,                {5, 506, 4, 0},     {14, 501, 4, 0},    {20, 509, 4, 0},    {26, 483, 4, 0},
    {34, 490, 4, 0},    {15, 459, 4, 0},    {21, 1234, 4, 0},   {16, 460, 4, 0},    {24, 481, 4, 0},
    Sep,                {12, 508, 4, 0},    {7, 510, 4, 0},     {27, 484, 4, 0},    {22, 462, 4, 0},
};
static_assert(sizeof MenuButtons / sizeof MenuButtons[0] == 35, "35 records in the piece menu's toolbar");

// Tooltip strings by control id.
struct Tip {
    int id;
    // Number of the translated text, looked up first.
    uint16_t string;
    // Shown when the translation is missing or empty.
    const char* text;
};
// Serves the main, piece menu and calibration bars together, so an id must mean the same on all of
// them. A new button on one of these bars needs a record here to get a tip.
const Tip MainTips[] = {
    {104, 1543, "Piece offset"},
    {453, 1540, "Open piece menu"},
    {456, 1536, "Enable/disable group"},
    {457, 1539, "Copy selected"},
    {458, 1537, "Bump with shift"},
    {459, 1538, "Properties"},
    {460, 1541, "Calibration"},
    {461, 1542, "Clear screen"},
    {462, 1544, "Real Piece Size"},
    {464, 1548, "Quit Calibration"},
    {465, 1549, "Calibration options"},
    {466, 1550, "Cut calibration"},
    {467, 1551, "Reset calibration"},
    {468, 1552, "Save calibration"},
    {469, 1553, "Calibration - select row"},
    {470, 1554, "Calibration - select column"},
    {472, 1559, "Mirror/Nest calibration"},
    {473, 1559, "Mirror/Nest calibration"},
    {474, 1560, "Scaling X"},
    {475, 1561, "Scaling Y"},
    {481, 1545, "Redraw Nest area"},
    {482, 1546, "Sort order of pieces to cut"},
    {483, 1547, "Save actual state of nest area"},
    {484, 1555, "Magnify ON/OFF"},
    {485, 1517, "Automatic nesting with bumping"},
    {486, 1518, "Nestomat on synthetic material"},
    {487, 1556, "Load Material"},
    {488, 1557, "Clear Material from Nesting"},
    {489, 1558, "Manual Vacuum"},
    {490, 1562, "Load  actual state of nest area"},
    {491, 1563, "Rectangular Nestomat"},
    {501, 7, "Tools in nesting area"},
    {502, 10, "Return to main menu"},
    {503, 443, "Cutting"},
    {504, 11, "Free cursor"},
    {506, 8, "Piece information in nesting area"},
    {507, 9, "Close window"},
    {508, 34, "Style select"},
    {509, 1534, "Change color palette"},
    {510, 35, "Material select"},
    {511, 5000, "Select badly cut pieces"},
    {512, 1533, "Switch Nesting Areas"},
    {513, 1532, "Select ALL pieces"},
    {1234, 1535, "Piece description"},
};
// The vacuum bar has its own table and its own handler, VacuumToolbarTooltipText.
const Tip VacuumTips[] = {
    {1003, 10, "Return to main menu"},
    {1004, 19500, "Redraw"},
    {1006, 19504, "Select and clear vacuum row  "},
    {1007, 19505, "Select and clear vacuum colum  "},
    {1008, 19502, "Clear all Vacuum zones"},
    {1009, 19506, "Select and set vacuum row  "},
    {1010, 19507, "Select and set vacuum colum  "},
    {1011, 19503, "Set all Vacuum zones"},
    {1012, 19501, "Abort selected function"},
    {1013, 19509, "Vacuum pump on"},
    {1014, 19508, "Vacuum pump off"},
};

// N is taken from the table itself, so the number of records passed on cannot differ from it. A
// height of 0 means the same as the width, which gives square buttons and pictures.
template <size_t N> HWND MakeToolbar(HWND parent, uint16_t id, int images, int bitmap, const Button (&table)[N],
                                     int button, int image, DWORD style = ToolbarStyle, int buttonHeight = 0,
                                     int imageHeight = 0)
{
    TBBUTTON records[N] = {};
    for (size_t i = 0; i < N; ++i) {
        // For a separator this field is its width in pixels and not a picture number; 0 leaves the
        // default width.
        records[i].iBitmap = table[i].style == TBSTYLE_SEP ? 0 : table[i].image;
        records[i].idCommand = table[i].command;
        records[i].fsState = table[i].state;
        records[i].fsStyle = table[i].style;
    }
    HWND bar = CreateToolbarEx(parent, style, id, images, HN_ModuleInstance(), UINT_PTR(bitmap), records, int(N),
                               button, buttonHeight ? buttonHeight : button, image, imageHeight ? imageHeight : image,
                               sizeof(TBBUTTON));
    // When creation failed, the null handle is passed back and the callers test it.
    if (bar) {
        // Each button its own whole picture, where buttons are wider than pictures too; disabled
        // buttons show theirs greyed.
        sv::SetPicturesOfTheirSize(bar, HN_ModuleInstance(), UINT(bitmap), image, imageHeight ? imageHeight : image);
        sv::SetGreyedPictures(bar);
    }
    return bar;
}

// The main toolbar's hook: keys typed on it go on to its Tools window; with the offset box, the
// box's notifications also reach the frame, which owns the gap. Made with the toolbar, gone with it.
class ToolbarHook : public sv::SubclassObject {
public:
    // Switched on only for the full bar, which has the box; otherwise commands are not forwarded.
    void WithOffsetBox() { m_offsetBox = true; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // A combo box notifies its parent, here the toolbar, so the frame two levels up would not
        // hear of it. The message is sent on with the toolbar as lParam in place of the box, and
        // then still reaches the toolbar's default handling.
        if (m_offsetBox && msg == WM_COMMAND && LOWORD(wParam) == HN_OFFSET_BOX)
            if (HWND tools = GetParent(m_hWnd))
                if (HWND frame = GetParent(tools))
                    SendMessageA(frame, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(m_hWnd));
        if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) {
            // Posted to the Tools window and answered with 0, so the toolbar itself does nothing
            // with the key.
            PostMessageA(GetParent(m_hWnd), msg, wParam, lParam);
            return 0;
        }
        return Default(msg, wParam, lParam);
    }
    // The hook owns itself once attached; a pointer to it must not be kept beyond the life of the
    // toolbar window.
    void OnFinalMessage() override { delete this; }

private:
    bool m_offsetBox = false;
};

// The hook of bar; null when it cannot be made.
ToolbarHook* Hook(HWND bar)
{
    auto* hook = new (std::nothrow) ToolbarHook;
    // Deleted here only because a hook that failed to attach gets no final message. The toolbar
    // goes on without it.
    if (hook && !hook->Attach(bar)) {
        delete hook;
        hook = nullptr;
    }
    return hook;
}

const char* TipText(const Tip* tips, size_t n, UINT_PTR id)
{
    for (size_t i = 0; i < n; ++i)
        if (UINT_PTR(tips[i].id) == id) {
            // One buffer for all tips: the returned pointer holds until the next lookup, which
            // overwrites the text.
            static LangString text;  // the tip reads it after its message returns
            text = LangString(tips[i].string);
            return text && *text ? text : tips[i].text;
        }
    // An unknown id gives null, and the handlers then leave the tip's text as it was.
    return nullptr;
}

}  // namespace

HWND CreateAppToolbarPieceMenuILC(HWND parent, uint16_t id)
{
    log_debug("Toolbar->CreateAppToolbarPieceMenuILC, start");
    const DWORD style = ToolbarStyle & ~DWORD(CCS_ADJUSTABLE);
    HWND bar = MakeToolbar(parent, id, 35, 125, MenuButtons, 20, 15, style, 22, 18);
    if (!bar)
        return nullptr;
    RECT r{};
    // Asks for one row, with TRUE allowing more if they are needed. The control writes its
    // resulting bounds to r, which are kept in the active session's windows.
    SendMessageA(bar, TB_SETROWS, MAKEWPARAM(1, TRUE), reinterpret_cast<LPARAM>(&r));
    if (HN_NestSession* s = g_NestSessions.GetActive())
        s->windows->menuToolbarRect = r;
    ShowWindow(bar, SW_SHOW);
    log_debug("Toolbar->CreateAppToolbarPieceMenuILC, stop");
    return bar;
}

HWND CreateAppToolbarILC(HWND parent, uint16_t id, int full)
{
    log_debug("Toolbar->CreateAppToolbarILC, start");
    HWND bar = MakeToolbar(parent, id, 38, 103, MainButtons, 26, 26);
    if (!bar)
        return nullptr;
    // The Tools window is a palette that never takes the activation from its frame: its tips
    // show while the frame (or the piece menu) is the active window.
    if (HWND tip = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0)))
        SetWindowLongPtrA(tip, GWL_STYLE, GetWindowLongPtrA(tip, GWL_STYLE) | TTS_ALWAYSTIP);
    // Can be null; without it the bar still works, but keys and box notifications are not
    // forwarded.
    ToolbarHook* hook = Hook(bar);
    if (full) {
        // For a combo box the height of 250 includes the list that drops down, not just the
        // visible field.
        HWND box = CreateWindowExA(WS_EX_CLIENTEDGE, "COMBOBOX", "",
                                   CBS_DROPDOWN | CBS_HASSTRINGS | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 0,
                                   0, 100, 250, bar, HMENU(INT_PTR(HN_OFFSET_BOX)), HN_ModuleInstance(), nullptr);
        if (box) {
            // The bar can be made with no active session: the box is then disabled, in
            // millimetres, with a gap of 0.
            const HN_NestSession* s = g_NestSessions.GetActive();
            const Options* o = s ? s->options : nullptr;
            EnableWindow(box, o && o->bump.offset_acept ? TRUE : FALSE);
            const int unit = o ? o->BaseUnit : MTH_Units::MM;
            // Filling empties the box first, so the current value has to be shown after it.
            FillOffsetBox(box, unit);
            const float gap = s && s->pieceMenu ? s->pieceMenu->gap : 0.0f;
            // The gap is held in MILS and converted to the unit of the list before it is shown.
            ShowOffsetValue(box, MTH_Units().Convert(MTH_Units::MILS, MTH_Units::UNITS(unit), gap));
        }
        if (hook)
            hook->WithOffsetBox();
    } else {
        const int n = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            TBBUTTON b{};
            SendMessageA(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
            // With all 30 records in place, 509 is button 22, so buttons 29 down to 22 go and 22
            // stay.
            if (b.idCommand == 509) {
                // From the back, so that the indexes still to be deleted do not shift.
                for (int k = n - 1; k >= i; --k)
                    SendMessageA(bar, TB_DELETEBUTTON, k, 0);
                // n no longer matches the bar after the deletions, so the search must stop here.
                break;
            }
        }
    }
    ShowWindow(bar, SW_SHOW);
    log_debug("Toolbar->CreateAppToolbarILC, stop");
    return bar;
}

namespace {

// A toolbar of 23 images and 26-pixel buttons, logged under its name.
template <size_t N>
HWND ShownToolbar(const char* name, HWND parent, uint16_t id, int bitmap, const Button (&table)[N])
{
    // Both log lines are written even when the bar could not be made; the caller then gets null.
    log_debug("Toolbar->%s, start", name);
    HWND bar = MakeToolbar(parent, id, 23, bitmap, table, 26, 26);
    if (bar)
        ShowWindow(bar, SW_SHOW);
    log_debug("Toolbar->%s, stop", name);
    return bar;
}

}  // namespace

HWND CreateAppToolbarILCCal(HWND parent, uint16_t id)
{
    return ShownToolbar("CreateAppToolbarILCCal", parent, id, 105, CalibButtons);
}

HWND CreateAppToolbarVacuum(HWND parent, uint16_t id)
{
    return ShownToolbar("CreateAppToolbarVacuum", parent, id, 106, VacuumButtons);
}

LRESULT ToolbarTooltipText(HWND, NMTTDISPINFOA* info)
{
    // For a toolbar button hdr.idFrom is its command number, the key of the tip tables. The cast
    // only satisfies the field's type.
    if (info)
        if (const char* text = TipText(MainTips, sizeof MainTips / sizeof MainTips[0], info->hdr.idFrom))
            info->lpszText = const_cast<char*>(text);
    return 0;
}

LRESULT VacuumToolbarTooltipText(HWND, NMTTDISPINFOA* info)
{
    if (info)
        if (const char* text = TipText(VacuumTips, sizeof VacuumTips / sizeof VacuumTips[0], info->hdr.idFrom))
            info->lpszText = const_cast<char*>(text);
    return 0;
}

void FillOffsetBox(HWND combo, int unit)
{
    // Emptied first, so the box can be filled again for another unit without doubling the entries.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const MTH_Units units;
    const auto u = MTH_Units::UNITS(unit);
    for (float mm : HN_PieceOffsets) {
        char text[64];
        // The table stays in millimetres and only the text is converted, with two decimals: 0.5 in
        // MM reads 0.50 and then the unit's short name.
        snprintf(text, sizeof text, "%.2f %s", double(units.Convert(MTH_Units::MM, u, mm)), MTH_Units::GetShortName(u));
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

void ShowOffsetValue(HWND combo, float value)
{
    // -1 stands for no value of its own and selects the first entry.
    if (value == -1.0f) {
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        return;
    }
    for (int i = 0; i < 15; ++i)
        if (HN_PieceOffsets[i] == value) {
            SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
            return;
        }
    char text[64];
    snprintf(text, sizeof text, "%.2f ", double(value));
    SetWindowTextA(combo, text);
}

bool HN_NestomatPresent()
{
    return IsNestomatPresent();
}

// A snapshot in plain numbers of what the buttons depend on. Without a view the save, load and
// pieces flags are 0; hasCutSequence falls back to 0 once PickSequencePiece has placed the last
// piece and cleared the list.
ToolbarState ToolbarState::Take(const HN_NestSession& s)
{
    const HN_NestView* v = s.View();
    ToolbarState t{};
    t.hasCutSequence = s.cutSequence ? 1 : 0;
    t.hasSaveFn = v && v->saveNestFn ? 1 : 0;
    t.hasLoadFn = v && v->loadNestFn ? 1 : 0;
    t.hasPieces = v && v->count ? 1 : 0;
    t.activeIdle = IsActiveAndIdle(s.key) ? 1 : 0;
    t.materialLoaded = s.hasMaterial ? 1 : 0;
    t.nestomatPresent = HN_NestomatPresent() ? 1 : 0;
    // Copied as it is, unlike the flags around it, which are reduced to 0 or 1.
    t.wholeNest = s.wholeNestMode;
    t.materialValue = int32_t(s.hasMaterial);
    t.menuOpen = s.pieceMenu && s.pieceMenu->menuWindow ? 1 : 0;
    t.badCut = int32_t(s.badCutMode);
    return t;
}
