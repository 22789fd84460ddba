/*
 * Gives the rest of the station access to its sessions through replaceable function pointers; each
 * lookup tests the pointers it needs first and finds nothing while they are null.
 */
#include "digitizing/window/DGT_Sides.h"
#include "digitizing/model/DGT_Session.h"
#include "common/CLS_Language.h"

namespace dgt {

std::string SideName(bool left)
{
    return left ? LangText(2715, "Left (Single)") : LangText(2716, "Right");
}

Sides& StationSides()
{
    // Starts with null pointers on the first call; callers get a reference, so what is assigned
    // through it holds for later lookups.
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

DGT_Session* SideOfWindow(HWND window)
{
    const Sides& sides = StationSides();
    if (!window || !sides.count || !sides.at)
        return nullptr;
    for (int32_t i = 0; i < sides.count(); ++i)
        if (DGT_Session* s = sides.at(i); s && s->mainWindow == window)
            return s;
    return nullptr;
}

}  // namespace dgt
