/*
 * Builds the station's two toolbars and the tool window around the first of them, and keeps their
 * buttons in step with a session. State flows one way: ToolStateOf samples the session,
 * ToolButtons turns the sample into a list of button changes, and ApplyToolButtons sends these to
 * both bars. The current line type is read back from the checked buttons, so code that rebuilds a
 * bar must read it first and set it again once the set is inserted. Clicks are not carried out
 * here but posted to the main window.
 */
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/window/DGT_Restricted.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/model/DGT_View.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_ToolsView.h"
#include "runtime/win/DSP_Magnify.h"

#include <commctrl.h>

namespace {

const DWORD ToolsStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_FLAT | TBSTYLE_WRAPABLE |
                         TBSTYLE_TOOLTIPS | CCS_ADJUSTABLE;
// Radio behaviour: among neighbouring buttons of this style, pressing one releases the others. The
// separator before the line types and the plain buttons after them bound the group.
const BYTE Check = TBSTYLE_CHECK | TBSTYLE_GROUP;

TBBUTTON B(int image, int command, BYTE state = TBSTATE_ENABLED, BYTE style = TBSTYLE_BUTTON)
{
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = command;
    b.fsState = state;
    b.fsStyle = style;
    return b;
}

TBBUTTON Sep()
{
    return B(0, 0, TBSTATE_ENABLED, TBSTYLE_SEP);
}

const BYTE Wrap = TBSTATE_ENABLED | TBSTATE_WRAP;

// The order matters: 488 stands at index 6, so ToolsSetAt is 7 and has to change if 488 moves.
// Everything from 485 at index 11 onwards is cut from the standard form.
const TBBUTTON ToolsButtons[] = {
    B(0, 487), B(1, 400), B(7, 453), B(13, 490), B(24, 501), Sep(), B(6, 488), B(19, 457), Sep(), B(12, 461), Sep(),
    B(14, 485), B(9, 486, Wrap), B(10, 459, Wrap), B(11, 460, Wrap), B(15, 481, Wrap), B(17, 484, Wrap), Sep(),
};
static_assert(sizeof ToolsButtons / sizeof ToolsButtons[0] == 18, "18 records in the tools toolbar");

const TBBUTTON MenuButtons[] = {
    B(0, 487), B(1, 400), B(3, 489), Sep(), B(13, 490), B(25, 501), Sep(), B(6, 488), B(20, 457), Sep(),
    B(12, 461), Sep(), B(9, 486), B(10, 459), B(11, 460), B(15, 481), Sep(), B(18, 484), B(19, 462),
};
static_assert(sizeof MenuButtons / sizeof MenuButtons[0] == 19, "19 records in the piece menu's toolbar");

// A line-type set: the image of each entry in the tools toolbar and in the piece menu's.
struct SetEntry
{
    int toolsImage;
    int menuImage;
    int command;
    BYTE state;
    BYTE style;
};
const int SetSize = 7;
// State 5 is TBSTATE_ENABLED (4) plus TBSTATE_CHECKED (1), so a fresh set comes up with its
// boundary line chosen. Both sets hold command 499 at offset 4, and RemoveSet depends on that to
// recognise either one.
const SetEntry MaterialSet[SetSize] = {
    {0, 0, 0, TBSTATE_ENABLED, TBSTYLE_SEP},      {5, 5, 491, 5, Check},  {23, 24, 492, TBSTATE_ENABLED, Check},
    {22, 23, 493, TBSTATE_ENABLED, Check},        {20, 21, 499, 4, 0},    {8, 8, 500, 4, 0},
    {21, 22, 494, 4, 0},
};
const SetEntry PieceSet[SetSize] = {
    {0, 0, 0, TBSTATE_ENABLED, TBSTYLE_SEP}, {5, 5, 495, 5, Check}, {22, 20, 496, TBSTATE_ENABLED, Check},
    {21, 22, 498, 4, 0},                     {20, 21, 499, 4, 0},   {8, 8, 500, 4, 0},
    {10, 10, 497, 4, 0},
};
// Where the sets go: after the button of command 488.
const int ToolsSetAt = 7;
const int MenuSetAt = 8;

void Resize(HWND toolWindow)
{
    if (toolWindow)
        SendMessageA(toolWindow, WM_SIZE, 0, 0);
}

// The piece menu fits itself again to its toolbar's buttons on one row.
void FitMenu(HWND menu)
{
    HWND strip = menu ? GetParent(menu) : nullptr;
    if (!strip)
        return;
    RECT c;
    GetClientRect(strip, &c);
    SendMessageA(strip, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
}

void InsertSet(HWND bar, const SetEntry (&set)[SetSize], int at, bool menu)
{
    if (!bar)
        return;
    for (int k = 0; k < SetSize; ++k) {
        const SetEntry& e = set[k];
        TBBUTTON b = B(e.style == TBSTYLE_SEP ? 0 : (menu ? e.menuImage : e.toolsImage), e.command, e.state, e.style);
        SendMessageA(bar, TB_INSERTBUTTONA, WPARAM(at + k), reinterpret_cast<LPARAM>(&b));
    }
}

// Serves both sets, with 499 as the mark: it must stand at 7 + 4 = 11 in the tools toolbar or 8 +
// 4 = 12 in the menu's. A bar without it answers -1, so a second removal changes nothing.
void RemoveSet(HWND bar, int at)
{
    // Only a set that is there goes: seven buttons of the bar's own would go in its place.
    if (!bar || SendMessageA(bar, TB_COMMANDTOINDEX, 499, 0) != at + 4)
        return;
    // The same position is deleted seven times, because each deletion moves the next entry of the
    // set down into it.
    for (int k = 0; k < SetSize; ++k)
        SendMessageA(bar, TB_DELETEBUTTON, WPARAM(at), 0);
}

bool Checked(HWND bar, UINT command)
{
    return bar && SendMessageA(bar, TB_ISBUTTONCHECKED, command, 0) != 0;
}

void CheckButton(HWND bar, UINT command, bool on)
{
    if (bar)
        SendMessageA(bar, TB_CHECKBUTTON, command, MAKELONG(on ? TRUE : FALSE, 0));
}

// Tooltip strings by command id.
struct Tip
{
    UINT command;
    uint16_t string;
    const char* text;
};
const Tip Tips[] = {
    {400, 9, "Return to main menu and save"},
    {453, 1540, "Open piece menu"},
    {457, 1539, "Create new Item (Piece)"},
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
    {472, 1567, "Mirror/Nest calibration"},
    {473, 1567, "Mirror/Nest calibration"},
    {474, 1568, "Scaling X"},
    {475, 1569, "Scaling Y"},
    {481, 1545, "Redraw Nest area"},
    {483, 1547, "Saving actual state of nest area"},
    {484, 1555, "Magnify ON/OFF"},
    {485, 1534, "Change color palette"},
    {486, 7, "Tools in nesting area"},
    {487, 10, "Return to main menu"},
    {488, 11, "Create new item(MATERIAL)"},
    {489, 16, "Close menu"},
    {490, 1533, "Switch Nesting Areas"},
    {491, 1556, "Material boundary line"},
    {492, 1557, "Bad material internal line(s)"},
    {493, 1558, "Thin material internal line(s)"},
    {494, 1562, "Material new line"},
    {495, 1559, "Piece Boundary line"},
    {496, 1560, "Piece internal line"},
    {497, 1561, "Piece settings point in line"},
    {498, 1563, "Piece new line"},
    {499, 1564, "Close line"},
    {500, 1565, "Delete last digitized point"},
    {501, 1566, "Manual Vacuum"},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Toolbars

HWND CreateToolsToolbar(HWND parent, uint16_t id, int extended)
{
    HWND bar = CreateToolbarEx(parent, ToolsStyle, id, 30, HN_ModuleInstance(), 103, ToolsButtons,
                               int(sizeof ToolsButtons / sizeof ToolsButtons[0]), 26, 26, 26, 26, sizeof(TBBUTTON));
    if (!bar)
        return nullptr;
    // The standard form drops everything from the palette button on: 485 is at index 11 of 18, so
    // indexes 17 down to 11 go and eleven entries stay. Deleting from the end keeps the remaining
    // indexes valid.
    if (!extended) {
        const int at = int(SendMessageA(bar, TB_COMMANDTOINDEX, dgt::CMD_PALETTE, 0));
        if (at >= 0)
            for (int k = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0)) - 1; k >= at; --k)
                SendMessageA(bar, TB_DELETEBUTTON, WPARAM(k), 0);
    }
    ShowWindow(bar, SW_SHOW);
    return bar;
}

HWND CreateMenuToolbar(HWND parent, uint16_t id, DGT_Session* session)
{
    const DWORD style = ToolsStyle & ~DWORD(CCS_ADJUSTABLE);
    HWND bar = CreateToolbarEx(parent, style, id, 30, HN_ModuleInstance(), 125, MenuButtons,
                               int(sizeof MenuButtons / sizeof MenuButtons[0]), 20, 22, 15, 18, sizeof(TBBUTTON));
    if (!bar)
        return nullptr;
    // The pictures are cut 15 x 18 from their strip: the control cut them to the button size
    // (20 x 22), so that every button showed parts of two pictures.
    static HIMAGELIST pictures = ImageList_LoadImageA(HN_ModuleInstance(), MAKEINTRESOURCEA(125), 15, 1, CLR_NONE,
                                                      IMAGE_BITMAP, LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS);
    if (pictures) {
        SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(15, 18));
        SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures));
        SendMessageA(bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(20, 22));
    }
    RECT rows{};
    // FALSE forbids more rows than the one asked for; the control writes the bounding rectangle of
    // its buttons into rows.
    SendMessageA(bar, TB_SETROWS, MAKEWPARAM(1, FALSE), reinterpret_cast<LPARAM>(&rows));
    DGT_Session* s = session ? session : dgt::ActiveSide();
    if (s)
        s->toolbarRows = rows;
    // One list of hot pictures serves every menu toolbar of the library's life: a toolbar does
    // not destroy the lists it is given.
    static HIMAGELIST hot = ImageList_LoadImageA(HN_ModuleInstance(), MAKEINTRESOURCEA(128), 20, 1, RGB(255, 0, 255),
                                                 IMAGE_BITMAP, LR_CREATEDIBSECTION);
    if (hot)
        SendMessageA(bar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot));
    // A strip made while an object is open (settings changed, its side back) holds the object's
    // line-type set as the tools toolbar does, the current line's type checked.
    if (s && s->lines && s->lines->active) {
        // The mode picks the set and with it the matching getter and setter. If the session has no
        // tools toolbar to read the type from, the getters answer boundary.
        const bool material = s->lines->materialMode != 0;
        InsertSet(bar, material ? MaterialSet : PieceSet, MenuSetAt, true);
        if (material)
            SetMaterialLineType(bar, GetMaterialLineType(s->toolsToolbar));
        else
            SetPieceLineType(bar, GetPieceLineType(s->toolsToolbar));
    }
    ShowWindow(bar, SW_SHOW);
    return bar;
}

// The window is resized only after its toolbar has grown, because its width is computed from the
// buttons then in the bar. Null bars are skipped, which lets TW_SysCommand fill the tools toolbar
// alone.
void InsertMaterialLineButtons(HWND tools, HWND menu, HWND toolWindow)
{
    InsertSet(tools, MaterialSet, ToolsSetAt, false);
    Resize(toolWindow);
    InsertSet(menu, MaterialSet, MenuSetAt, true);
    FitMenu(menu);
}

void InsertPieceLineButtons(HWND tools, HWND menu, HWND toolWindow)
{
    InsertSet(tools, PieceSet, ToolsSetAt, false);
    Resize(toolWindow);
    InsertSet(menu, PieceSet, MenuSetAt, true);
    FitMenu(menu);
}

void RemoveMaterialLineButtons(HWND tools, HWND menu, HWND toolWindow)
{
    RemoveSet(tools, ToolsSetAt);
    RemoveSet(menu, MenuSetAt);
    FitMenu(menu);
    Resize(toolWindow);
}

void RemovePieceLineButtons(HWND tools, HWND menu, HWND toolWindow)
{
    RemoveMaterialLineButtons(tools, menu, toolWindow);
}

// Button order and type numbers differ: 492, the second button, is type 2, while 493, the third,
// is type 1. With nothing checked, or a null bar, the answer is boundary.
int GetMaterialLineType(HWND bar)
{
    if (Checked(bar, dgt::CMD_MAT_BOUNDARY))
        return dgt::MAT_BOUNDARY;
    if (Checked(bar, dgt::CMD_MAT_BAD))
        return dgt::MAT_BAD;
    if (Checked(bar, dgt::CMD_MAT_THIN))
        return dgt::MAT_THIN;
    return dgt::MAT_BOUNDARY;
}

// Sends every button of the group its own state. A number outside the three types unchecks them
// all, and the getter would then answer boundary.
void SetMaterialLineType(HWND bar, int type)
{
    CheckButton(bar, dgt::CMD_MAT_BOUNDARY, type == dgt::MAT_BOUNDARY);
    CheckButton(bar, dgt::CMD_MAT_BAD, type == dgt::MAT_BAD);
    CheckButton(bar, dgt::CMD_MAT_THIN, type == dgt::MAT_THIN);
}

int GetPieceLineType(HWND bar)
{
    if (Checked(bar, dgt::CMD_PIECE_BOUNDARY))
        return dgt::PIECE_BOUNDARY;
    if (Checked(bar, dgt::CMD_PIECE_INTERNAL))
        return dgt::PIECE_INTERNAL;
    return dgt::PIECE_BOUNDARY;
}

void SetPieceLineType(HWND bar, int type)
{
    CheckButton(bar, dgt::CMD_PIECE_BOUNDARY, type == dgt::PIECE_BOUNDARY);
    CheckButton(bar, dgt::CMD_PIECE_INTERNAL, type == dgt::PIECE_INTERNAL);
}

// ---------------------------------------------------------------------------------------------
// Button states and tooltips

namespace dgt {

ToolState ToolStateOf(const DGT_Session& s)
{
    ToolState t;
    t.ready = IsDgtSessionReady(s.key) != 0;
    // A material mode of 0 means a piece, so with an object open exactly one of piece and material
    // is true, and with none open both are false.
    t.objectOpen = s.lines && s.lines->active;
    t.piece = t.objectOpen && s.lines->materialMode == 0;
    t.material = t.objectOpen && s.lines->materialMode != 0;
    const DGT_View* v = DGT_SessionView(&s);
    t.hasPieces = v && v->pieceCount > 0;
    t.cutClosed = !s.cutting || s.cutting->IsClosed();
    t.unrestricted = g_DgtRestricted == 0;
    t.hasPartner = s.partnerKey != 0 && FindSide(s.partnerKey) != nullptr;
    // Keys grow with the table position, so the later record is the right side: session 1001 with
    // partner 1000 is right, since 1000 < 1001, and session 1000 with partner 1001 is not.
    t.rightSide = t.hasPartner && s.partnerKey < s.key;
    t.magnifierShown = s.magnifier && s.magnifier->IsShow();
    t.menuOpen = PieceMenu(s) != nullptr;
    t.menuInArea = s.options && s.options->ViewMenuInNest;
    t.secondScreen = s.secondScreen != 0;
    t.projector = s.projector != 0;
    t.calibration = (s.calibFlags & DGT_Session::CALIB_SESSION) != 0;
    return t;
}

// Works from the given state alone and touches no window. Commands left out of the list keep
// whatever state their buttons have.
std::vector<ToolButton> ToolButtons(const ToolState& t)
{
    std::vector<ToolButton> b;
    // Calibration is decided first and ignores readiness: of the buttons listed here only the
    // switch between sides can be enabled, and that needs a partner.
    if (t.calibration) {
        b.push_back({CMD_SWITCH, true, false, t.hasPartner ? 1 : 0, t.hasPartner && t.rightSide ? 1 : 0});
        for (UINT c : {CMD_OPEN_MENU, CMD_TOOLS, CMD_CLEAR, CMD_SAVE_RETURN, CMD_MAGNIFY})
            b.push_back({c, true, false, 0, -1});
        for (UINT c : {CMD_SAVE_RETURN, CMD_TOOLS, CMD_PALETTE, CMD_CLEAR, CMD_MAGNIFY, CMD_CLOSE_MENU})
            b.push_back({c, false, true, 0, -1});
        b.push_back({CMD_NEW_PIECE, true, true, 0, 0});
        b.push_back({CMD_NEW_MATERIAL, true, true, 0, 0});
        return b;
    }
    const bool r = t.ready;
    // A new-item button stays enabled while its own kind of object is open, and shows as checked.
    // In a ready session with a material open, 457 gets enabled 0 and checked 0, and 488 gets 1
    // and 1. When the session is not ready, all four values are 0.
    b.push_back({CMD_NEW_PIECE, true, true, (!t.objectOpen || t.piece) && r, t.piece && r});
    b.push_back({CMD_NEW_MATERIAL, true, true, (!t.objectOpen || t.material) && r, t.material && r});
    b.push_back({CMD_MAGNIFY, true, true, r, t.magnifierShown});
    b.push_back({CMD_CALIBRATION, true, true, r && t.unrestricted, -1});
    b.push_back({CMD_RETURN, true, true, r, -1});
    b.push_back({CMD_SAVE_RETURN, true, true, r, -1});
    b.push_back({CMD_CLEAR, true, true, t.cutClosed && t.hasPieces && r, -1});
    b.push_back({CMD_SWITCH, true, false, t.hasPartner, t.rightSide});
    // With a partner, a side whose menu lies in the other side's window has no menu of its own.
    const bool noMenuHere = (!t.secondScreen && !t.projector) || t.menuInArea;
    // Take a partner, a second screen, a ready session and an open menu outside the area:
    // noMenuHere is false, so open gets 0 and close gets 1. With neither second screen nor
    // projector both get 0. A side without a partner looks only at menuOpen for the first button
    // and at menuInArea for the second.
    b.push_back({CMD_OPEN_MENU, true, false, t.hasPartner ? (noMenuHere ? 0 : (!t.menuOpen || !r)) : !t.menuOpen, -1});
    b.push_back({CMD_CLOSE_MENU, false, true, t.hasPartner ? (noMenuHere ? 0 : r) : !t.menuInArea, -1});
    return b;
}

void RefreshToolbarButtons(DGT_Session& s)
{
    ApplyToolButtons(ToolButtons(ToolStateOf(s)), s.toolsToolbar, s.menuToolbar);
}

// A command may be sent to a bar that does not have it, as 484 to a standard tools toolbar; the
// control finds no such button and nothing changes.
void ApplyToolButtons(const std::vector<ToolButton>& buttons, HWND tools, HWND menu)
{
    for (const ToolButton& b : buttons)
        for (HWND bar : {b.tools ? tools : nullptr, b.menu ? menu : nullptr}) {
            if (!bar)
                continue;
            SendMessageA(bar, TB_ENABLEBUTTON, b.command, MAKELONG(b.enabled ? TRUE : FALSE, 0));
            if (b.checked >= 0)
                CheckButton(bar, b.command, b.checked != 0);
        }
}

LRESULT ToolbarTooltipText(NMHDR* header)
{
    if (!header)
        return 0;
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    for (const Tip& t : Tips)
        if (UINT_PTR(t.command) == header->idFrom) {
            static LangString text;  // the tip reads it after this returns
            // Each request that finds a text overwrites this one buffer, so a pointer handed out
            // earlier holds only until then.
            text = LangString(t.string);
            info->lpszText = const_cast<char*>(text && *text ? text : t.text);
            break;
        }
    return 0;
}

}  // namespace dgt

// ---------------------------------------------------------------------------------------------
// The tool window

namespace dgt {
namespace {

// CreateToolWindow allocates this object, window creation attaches it, and OnFinalMessage deletes
// it, so it has to live on the heap and must not be used once its window is gone. The session is
// not owned and has to outlive the window.
class ToolWindow final : public sv::WindowObject {
public:
    explicit ToolWindow(DGT_Session* s) : s_(s) {}

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            return TW_Create() ? 0 : -1;
        case WM_SIZE:
            TW_Size();
            return Default(msg, wParam, lParam);
        case WM_NOTIFY:
            return TW_Notify(reinterpret_cast<NMHDR*>(lParam));
        case WM_COMMAND:
            TW_Command(wParam, lParam);
            return 0;
        case WM_SYSCOMMAND:
            TW_SysCommand(wParam);
            return Default(msg, wParam, lParam);
        case WM_KEYDOWN:
        case WM_KEYUP:
            // The station's keys (the point kinds of the numeric pad among them) are the table's.
            if (s_ && s_->mainWindow)
                return SendMessageA(s_->mainWindow, msg, wParam, lParam);
            return Default(msg, wParam, lParam);
        case WM_DESTROY:
            // The handles are cleared only if the session still names this window, so destroying
            // an old one does not wipe out the entries of a successor.
            if (s_ && s_->toolWindow == m_hWnd) {
                s_->toolsToolbar = nullptr;
                s_->toolWindow = nullptr;
            }
            return Default(msg, wParam, lParam);
        default:
            return Default(msg, wParam, lParam);
        }
    }
    void OnFinalMessage() override { delete this; }

private:
    bool Extended() const { return s_ && s_->work && s_->work->extendedToolbar != 0; }

    void ExtendItemText(HMENU menu)
    {
        // The text names the form the command leads to, not the one now shown. On the first call
        // the item is not in the menu yet, so ModifyMenuA fails and it is appended.
        const std::string text = Extended() ? LangText(3732, "&Standard Tools")
                                            : LangText(3733, "&Extented Tools (2 rows)");
        if (!ModifyMenuA(menu, UINT(SC_TOOLS_EXTEND), MF_BYCOMMAND | MF_STRING, SC_TOOLS_EXTEND, text.c_str()))
            AppendMenuA(menu, MF_STRING, SC_TOOLS_EXTEND, text.c_str());
    }

    bool TW_Create()
    {
        if (!s_)
            return false;
        // Set before the toolbar is made: if that fails, WM_CREATE answers -1, the window is
        // destroyed, and WM_DESTROY finds its own handle here and clears it.
        s_->toolWindow = m_hWnd;
        if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) {
            for (int k = 0; k < 9 && GetMenuItemCount(menu) > 0; ++k)
                DeleteMenu(menu, 0, MF_BYPOSITION);
            AppendMenuA(menu, MF_STRING, SC_MOVE, LangText(3730, "&Move").c_str());
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, SC_TOOLS_HIDE, LangText(3731, "&Hide").c_str());
            ExtendItemText(menu);
        }
        s_->toolsToolbar = CreateToolsToolbar(m_hWnd, ToolbarId, Extended());
        if (!s_->toolsToolbar)
            return false;
        SendMessageA(s_->toolsToolbar, TB_ENABLEBUTTON, CMD_SWITCH, MAKELONG(FALSE, 0));
        return true;
    }

    // The window follows its toolbar, not the other way round. SetWindowPos at the end can bring
    // another WM_SIZE here, but the size comes from the buttons, so the next pass arrives at the
    // same one and the chain stops.
    void TW_Size()
    {
        HWND bar = s_ ? s_->toolsToolbar : nullptr;
        if (!bar)
            return;
        SendMessageA(bar, WM_SIZE, 0, 0);
        const bool extended = Extended();
        RECT rows{};
        SendMessageA(bar, TB_SETROWS, MAKEWPARAM(extended ? 2 : 1, TRUE), reinterpret_cast<LPARAM>(&rows));
        const int count = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
        int considered = count;
        if (extended) {
            // In the extended form the width is taken from the entries before the palette button
            // alone, leaving the rest to the second row.
            const int at = int(SendMessageA(bar, TB_COMMANDTOINDEX, CMD_PALETTE, 0));
            if (at >= 0)
                considered = at;
        }
        int separators = 0, lastSeparator = -1;
        for (int i = 0; i < considered; ++i) {
            TBBUTTON b{};
            SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
            if (b.fsStyle & TBSTYLE_SEP) {
                ++separators;
                lastSeparator = i;
            }
        }
        RECT first{}, sep{};
        SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        // Counts one button width more than there are buttons. With no object open, 11 entries are
        // considered, 3 of them separators, which gives 11 - 3 + 1 = 9 button widths, and 3
        // separator widths are added below. A line-type set makes that 18 entries with 4
        // separators, so 15 and 4.
        int width = (considered - separators + 1) * (first.right - first.left) + 2 * GetSystemMetrics(SM_CXFRAME);
        if (separators > 0) {
            SendMessageA(bar, TB_GETITEMRECT, WPARAM(lastSeparator), reinterpret_cast<LPARAM>(&sep));
            width += separators * (sep.right - sep.left);
        }
        const int factor = extended ? 3 : 2;
        const int height = GetSystemMetrics(SM_CYCAPTION) + factor * GetSystemMetrics(SM_CYFRAME) + rows.bottom;
        SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    LRESULT TW_Notify(NMHDR* header)
    {
        if (header && header->code == UINT(TTN_NEEDTEXTA))
            ToolbarTooltipText(header);
        return 0;
    }

    void TW_Command(WPARAM wParam, LPARAM lParam)
    {
        const HWND main = s_ && s_->mainWindow ? s_->mainWindow : GetParent(m_hWnd);
        if (!main)
            return;
        // Posted rather than sent, so the toolbar has finished with the click before the main
        // window acts on it. The notification code is replaced by 0.
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), lParam);
        // A button gives the keyboard back to the table.
        const HWND focus = GetFocus();
        // Focus moves only if it is inside this window, so one held elsewhere stays put. A main
        // window disabled by a modal dialog does not get it.
        if (focus && (focus == m_hWnd || IsChild(m_hWnd, focus)) && IsWindowEnabled(main))
            SetFocus(main);
    }

    void TW_SysCommand(WPARAM command)
    {
        if (!s_)
            return;
        if (command == SC_TOOLS_HIDE) {
            s_->toolsHidden = uint8_t(s_->toolsHidden ? 0 : 1);
            ShowWindow(m_hWnd, s_->toolsHidden ? SW_HIDE : SW_SHOW);
        } else if (command == SC_TOOLS_EXTEND) {
            if (s_->work)
                s_->work->extendedToolbar = s_->work->extendedToolbar ? 0 : 1;
            // The type has to be read before the old toolbar is destroyed, because its buttons
            // hold it. With nothing open, type is 0 and goes unused.
            const bool open = s_->lines && s_->lines->active;
            const bool piece = open && s_->lines->materialMode == 0;
            const int type = !open ? 0 : piece ? GetPieceLineType(s_->toolsToolbar) : GetMaterialLineType(s_->toolsToolbar);
            if (s_->toolsToolbar)
                DestroyWindow(s_->toolsToolbar);
            // The new bar has no line-type set and carries the states of its button table, which
            // is why the set, the checked type, the size and the enabled states are all restored
            // below.
            s_->toolsToolbar = CreateToolsToolbar(m_hWnd, ToolbarId, Extended());
            if (!s_->toolsToolbar)
                return;
            if (open) {
                if (piece) {
                    // The piece menu's toolbar was not rebuilt; null keeps a second set from being
                    // inserted there.
                    InsertPieceLineButtons(s_->toolsToolbar, nullptr, m_hWnd);
                    SetPieceLineType(s_->toolsToolbar, type);
                } else {
                    InsertMaterialLineButtons(s_->toolsToolbar, nullptr, m_hWnd);
                    SetMaterialLineType(s_->toolsToolbar, type);
                }
            }
            if (HMENU menu = GetSystemMenu(m_hWnd, FALSE))
                ExtendItemText(menu);
            SendMessageA(m_hWnd, WM_SIZE, 0, MAKELPARAM(10, 10));
            RefreshToolbarButtons(*s_);
        } else if (command == SC_TOOLS_REFRESH) {
            RefreshToolbarButtons(*s_);
        }
    }

    DGT_Session* s_;
};

}  // namespace

HWND CreateToolWindow(HWND owner, const char* title, DGT_Session* session)
{
    // Goes in as the creation parameter. The window is made without WS_VISIBLE, so it stays hidden
    // until shown, and TW_Size replaces the small starting size.
    auto* object = new ToolWindow(session);
    // A palette inside the station's window: an owned pop-up over the full-screen window is put
    // under it by the display now and then, and nothing tells the window order.
    HWND w = CreateWindowExA(0, "DTools", title ? title : "",
                             WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 10,
                             10, 2 * GetSystemMetrics(SM_CXFRAME),
                             GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME), owner, nullptr,
                             HN_ModuleInstance(), object);
    // A window that failed took its object with it; one of another class never had it.
    if (!w)
        return nullptr;
    // This window never attached the object, so no final message will delete it; it is deleted by
    // hand here.
    if (sv::WindowObject::FromHandle(w) != object) {
        delete object;
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

}  // namespace dgt

LRESULT CALLBACK ToolsProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The class must be registered with this procedure for CreateToolWindow to find its object
    // behind the new handle.
    return sv::WindowObject::Proc(window, msg, wParam, lParam);
}
