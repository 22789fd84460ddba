#include "digitizing/window/DGT_Companions.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Session.h"
#include "nesting/station/window/HN_Toolbar.h"
#include "common/CLS_Language.h"
#include "common/geom/TEState.h"
#include "runtime/Log.h"

namespace {

// The stand-ins: no piece menu, and no to the question after a cut.
HWND NoMenu(DGT_Session&)
{
    return nullptr;
}

INT_PTR NoAnswer(HWND, DGT_Session&)
{
    return 0;
}

// The calibration toolbar's tips until the station's own handler comes: the shared texts, but
// the mode and scaling buttons say their own (strings 1559 to 1561 are line types here).
LRESULT CalibrationTips(HWND window, NMTTDISPINFOA* info)
{
    if (!info)
        return 0;
    switch (info->hdr.idFrom) {
    case 472:
    case 473:
        info->lpszText = const_cast<char*>("Mirror/Nest calibration");
        return 0;
    case 474:
        info->lpszText = const_cast<char*>("Scaling X");
        return 0;
    case 475:
        info->lpszText = const_cast<char*>("Scaling Y");
        return 0;
    default:
        return ToolbarTooltipText(window, info);
    }
}

}  // namespace

namespace dgt {

Companions& StationCompanions()
{
    static Companions companions{NoMenu, NoAnswer, nullptr, nullptr, nullptr, CalibrationTips};
    return companions;
}

HWND PieceMenu(const DGT_Session& s)
{
    return s.work ? s.work->pieceMenu : nullptr;
}

void OpenPieceMenu(DGT_Session& s)
{
    const HWND menu = StationCompanions().startMenu(s);
    if (s.work && menu)
        s.work->pieceMenu = menu;
}

void DestroyPieceMenu(DGT_Session& s)
{
    if (!s.work || !s.work->pieceMenu)
        return;
    const HWND menu = s.work->pieceMenu;
    s.work->pieceMenu = nullptr;
    if (IsWindow(menu))
        DestroyWindow(menu);
}

void RefreshTools(const DGT_Session& s)
{
    if (s.toolWindow)
        SendMessageA(s.toolWindow, WM_SYSCOMMAND, DGT_SC_TOOLS_REFRESH, 0);
}

HMENU CompanionSystemMenu(HWND window)
{
    const HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu)
        return nullptr;
    for (int i = 0; i < 9; ++i)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    AppendMenuA(menu, MF_STRING, SC_MOVE, LangText(3730, "&Move").c_str());
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    return menu;
}

}  // namespace dgt
