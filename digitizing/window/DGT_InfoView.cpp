/*
 * Shows one piece of the session as a picture above a text list, in a window that lets clicks fall
 * through to the table. The bound object receives the messages and passes them to free functions,
 * which find the two child controls again by their ids instead of storing handles. A piece message
 * refills both controls, and a rotation message touches the list alone. Row texts are built apart
 * from the window code, so both messages share the mirror wording. The session pointer is
 * borrowed, and its flags hold the hidden and internal-lines state.
 */
#include "digitizing/window/DGT_InfoView.h"
#include "digitizing/window/DGT_BoundWindow.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Session.h"
#include "common/CLS_Language.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_ToolsView.h"
#include "common/WinProc.h"

#include <cstdio>

namespace dgt {

// Code 3, both mirrors at once, gives an empty string just as 0 does, and InfoRows then adds no
// mirror row.
std::string MirrorRow(int code)
{
    if (code == 1)
        return LangText(1918, "Flipped");
    if (code == 2)
        return LangText(1919, "Flopped");
    return std::string();
}

// An angle of 270 is above 180 and becomes -90; 540 leaves 180 after the remainder, which stays as
// it is.
std::string RotationRow(int angle)
{
    int a = angle % 360;
    if (a > 180)
        a -= 360;
    return LangText(1917, "Rotate") + ": " + std::to_string(a);
}

// A null piece is valid input and gives a single row. The mirror row comes last because it may be
// missing, so the rows before it keep their positions.
std::vector<std::string> InfoRows(const InfoPiece* piece)
{
    std::vector<std::string> rows;
    if (!piece) {
        rows.push_back(LangText(3735, "\"No actual piece\""));
        return rows;
    }
    rows.push_back(LangText(1915, "Name") + "  : " + piece->name);
    rows.push_back(LangText(3736, "Size") + "  : " + piece->size + " " + piece->width);
    rows.push_back(LangText(1917, "Rotate") + ": " + std::to_string(HN_ViewAngle(piece->angle)));
    const std::string mirror = MirrorRow(piece->mirror & 3);
    if (!mirror.empty())
        rows.push_back(mirror);
    return rows;
}

}  // namespace dgt
// ---------------------------------------------------------------------------------------------
// The window

namespace {

// The IV_SC_ values are commands in the system menu and must stay below 0xF000, where the system's
// own command numbers begin.
enum : int {
    IV_PREVIEW = 962,
    IV_LIST = 961,
    IV_SC_HIDE = 963,
    IV_SC_INTERNAL = 959,
    // The preview control's messages.
    PV_SHOW = 1124,
    PV_INTERNAL = 1125,
    PV_CLEAR = 1126,
    PV_REFIT = 1127,
};

// The info window lies over the table: a click on what it shows is a click on the table under it
// (its caption and frame still move and size it). Its controls hand their client area through
// to the table as the window does; the hook goes with its control.
class ClickThrough final : public sv::SubclassObject {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The control's own hit test runs first, so that its scroll bar and border keep their
        // normal answers and just the client area is handed through.
        const LRESULT r = Default(msg, wParam, lParam);
        return msg == WM_NCHITTEST && r == HTCLIENT ? LRESULT(HTTRANSPARENT) : r;
    }
    void OnFinalMessage() override { delete this; }
};

// Once attached, the hook owns itself and is deleted in OnFinalMessage. If Attach fails, that call
// will not come, so it is deleted here. A control that could not be created is skipped.
void PassClicks(HWND control)
{
    auto* hook = control ? new ClickThrough : nullptr;
    if (hook && !hook->Attach(control))
        delete hook;
}

// The text names what the command will switch to, not the present state. The returned pointer
// points into keep, so it is valid while keep lives and is unchanged.
const char* InternalText(bool set, std::string& keep)
{
    keep = set ? LangText(3728, "&Boundary") : LangText(3729, "&Internal lines");
    return keep.c_str();
}

// Returning 0 makes WM_CREATE answer -1, which stops the creation of the window. The menu keeps
// its own copy of each text, so one string can serve both entries.
int IV_Create(HWND window, DGT_Session* s)
{
    if (!s)
        return 0;
    if (HMENU menu = dgt::CompanionSystemMenu(window)) {
        std::string text = LangText(3731, "&Hide");
        AppendMenuA(menu, MF_STRING, IV_SC_HIDE, text.c_str());
        AppendMenuA(menu, MF_STRING, IV_SC_INTERNAL, InternalText(s->work && s->work->internalLines, text));
    }
    RECT r;
    GetClientRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    int top = 0, list = 0;
    HN_ViewSplit(h, &top, &list, 0);
    const HINSTANCE module = HN_ModuleInstance();
    // The session goes to the preview as its creation parameter. Both controls start at the sizes
    // from HN_ViewSplit, the same division IV_Size uses later.
    PassClicks(CreateWindowExA(0, "kukkus", "View", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, w, top, window,
                               reinterpret_cast<HMENU>(INT_PTR(IV_PREVIEW)), module, s));
    PassClicks(CreateWindowExA(0, "LISTBOX", "ViewText", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0,
                               top + 1, w, list, window, reinterpret_cast<HMENU>(INT_PTR(IV_LIST)), module, nullptr));
    return 1;
}

// Either control may be missing, since each is looked up by id at the time. The preview is told to
// refit after the move, when its new size is in force.
void IV_Size(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    const int w = r.right - r.left;
    int top = 0, list = 0;
    HN_ViewSplit(r.bottom - r.top, &top, &list, 0);
    if (HWND preview = GetDlgItem(window, IV_PREVIEW)) {
        MoveWindow(preview, 0, 0, w, top, TRUE);
        SendMessageA(preview, PV_REFIT, 0, 0);
    }
    if (HWND box = GetDlgItem(window, IV_LIST))
        MoveWindow(box, 0, top + 1, w, list, TRUE);
}

// Both commands are toggles kept in the session, so the state outlasts this window. Other commands
// change nothing here and go on to the default handling.
void IV_SysCommand(HWND window, DGT_Session* s, WPARAM command)
{
    if (!s)
        return;
    if (command == IV_SC_HIDE) {
        s->infoHidden = uint8_t(s->infoHidden ? 0 : 1);
        ShowWindow(window, s->infoHidden ? SW_HIDE : SW_SHOW);
    } else if (command == IV_SC_INTERNAL && s->work) {
        s->work->internalLines = uint8_t(s->work->internalLines ? 0 : 1);
        std::string text;
        // The menu text and the preview must change together with the flag, or the entry would
        // offer the state already shown.
        ModifyMenuA(GetSystemMenu(window, FALSE), IV_SC_INTERNAL, MF_BYCOMMAND | MF_STRING, IV_SC_INTERNAL,
                    InternalText(s->work->internalLines != 0, text));
        if (HWND preview = GetDlgItem(window, IV_PREVIEW))
            SendMessageA(preview, PV_INTERNAL, 0, s->work->internalLines ? 1 : 0);
    }
}

const char* TextOr(const char* text)
{
    return text ? text : "";
}

// The layout's object with the same four names as k, or k itself.
DGT_Kus* LayoutPiece(const DGT_Session& s, DGT_Kus* k)
{
    const DGT_Layout* l = s.layout;
    // Slots of the object table may be null and are passed over; the first match wins.
    for (int32_t i = 0; l && l->objects && i < l->objectCount; ++i) {
        DGT_Kus* o = l->objects[i];
        if (o && o->nameIndex == k->nameIndex && o->sizeIndex == k->sizeIndex && o->widthIndex == k->widthIndex &&
            o->styleIndex == k->styleIndex)
            return o;
    }
    return k;
}

// The preview and the list are filled independently, so a missing preview does not stop the text.
// The piece pointer is read here, so a piece sent by a posted message must still exist when that
// message is handled.
void IV_ShowPiece(HWND window, const DGT_Session* s, DGT_Kus* k)
{
    HWND preview = GetDlgItem(window, IV_PREVIEW);
    if (!k) {
        if (preview) {
            SendMessageA(preview, PV_CLEAR, 0, 0);
            InvalidateRect(preview, nullptr, TRUE);
        }
    } else if (preview && s) {
        SendMessageA(preview, PV_SHOW, 0, reinterpret_cast<LPARAM>(LayoutPiece(*s, k)));
    }
    HWND box = GetDlgItem(window, IV_LIST);
    if (!box)
        return;
    SendMessageA(box, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> rows;
    // Without a layout the indices have no tables to look into, so the list falls back to the
    // no-piece row even when a piece was given.
    if (!k || !s || !s->layout) {
        rows = dgt::InfoRows(nullptr);
    } else {
        const DGT_Layout& l = *s->layout;
        dgt::InfoPiece p;
        // Get takes an unsigned index: -1 would turn into 4294967295, hence the test before the
        // cast.
        const CLS_String* name = k->nameIndex >= 0 ? l.objectNames.Get(uint32_t(k->nameIndex)) : nullptr;
        p.name = name ? name->c_str() : "";
        p.size = TextOr(l.sizes.GetAt(k->sizeIndex));
        p.width = TextOr(l.widths.GetAt(k->widthIndex));
        p.angle = k->angle;
        p.mirror = uint16_t(k->flags & DGT_Kus::FLAG_MIRROR_MASK);
        rows = dgt::InfoRows(&p);
    }
    for (const std::string& row : rows)
        SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
}

void IV_ShowRotation(HWND window, LPARAM value)
{
    HWND box = GetDlgItem(window, IV_LIST);
    if (!box)
        return;
    // The low word is read as signed to bring back negative angles: -90 travels as 65446 and
    // becomes -90 again.
    HN_ViewSetAngleRows(box, dgt::RotationRow(int(int16_t(LOWORD(value)))).c_str(),
                        dgt::MirrorRow(int(HIWORD(value))).c_str());
}

// The smallest size the window can be made.
LRESULT IV_MinMaxInfo(LPARAM lParam)
{
    auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
    mm->ptMinTrackSize.x = 80;
    mm->ptMinTrackSize.y = 120;
    return 0;
}

// The window's object, made from its creation parameter (the session; creation fails without
// one) and deleted with the window.
class InfoView final : public sv::WindowObject {
public:
    explicit InfoView(void* param) : s_(static_cast<DGT_Session*>(param)) {}

protected:
    void OnFinalMessage() override { delete this; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            return IV_Create(m_hWnd, s_) ? 0 : -1;
        case WM_SIZE:
            IV_Size(m_hWnd);
            break;
        case WM_GETMINMAXINFO:
            return IV_MinMaxInfo(lParam);
        // Windows passes a transparent hit on to windows of the same thread, so this window and
        // the table must belong to one thread.
        case WM_NCHITTEST: {
            const LRESULT hit = Default(msg, wParam, lParam);
            return hit == HTCLIENT ? LRESULT(HTTRANSPARENT) : hit;
        }
        case WM_COMMAND:
            // The list has LBS_NOTIFY and reports its events here; they need no action and end at
            // this point.
            if (LOWORD(wParam) == IV_LIST)
                return 0;
            break;
        case WM_SYSCOMMAND:
            IV_SysCommand(m_hWnd, s_, wParam);
            break;
        case DGT_IV_SHOWPIECE:
            IV_ShowPiece(m_hWnd, s_, reinterpret_cast<DGT_Kus*>(lParam));
            return 0;
        case DGT_IV_SHOWROTATION:
            IV_ShowRotation(m_hWnd, lParam);
            return 0;
        default:
            break;
        }
        return Default(msg, wParam, lParam);
    }

private:
    DGT_Session* s_;
};

}  // namespace

// The object exists from WM_NCCREATE on. Earlier messages, such as the first WM_GETMINMAXINFO,
// reach Proc before there is an object to answer them.
LRESULT CALLBACK InfoViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return msg == WM_NCCREATE ? dgt::CreateBoundObject<InfoView>(window, msg, wParam, lParam)
                              : sv::WindowObject::Proc(window, msg, wParam, lParam);
}
