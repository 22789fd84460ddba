#include "digitizing/window/DGT_Companions.h"
#include "digitizing/window/DGT_Devices.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/window/DigitMenu.h"
#include "nesting/station/window/HN_Toolbar.h"
#include "common/CLS_Language.h"
#include "common/geom/TEState.h"
#include "runtime/Log.h"

namespace {

INT_PTR EndCutQuestion(HWND owner, DGT_Session&)
{
    return dgt::AskEndCut(owner, owner);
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
    static Companions companions{StartMenuDigit, EndCutQuestion, MenuDigitProc, CreateMenuToolbar, ToolbarTooltipText,
                                 CalibrationTips};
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

std::string SideName(bool left)
{
    return left ? LangText(2715, "Left (Single)") : LangText(2716, "Right");
}

Sides& StationSides()
{
    static Sides sides{};
    return sides;
}

DGT_Session* FindSide(int32_t key)
{
    return StationSides().find ? StationSides().find(key) : nullptr;
}

DGT_Session* ActiveSide()
{
    return StationSides().activeKey ? FindSide(StationSides().activeKey()) : nullptr;
}

bool IsActiveSide(int32_t key)
{
    return StationSides().activeKey && StationSides().activeKey() == key;
}


}  // namespace dgt


