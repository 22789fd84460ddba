#include "digitizing/window/DGT_Sides.h"
#include "common/CLS_Language.h"

namespace dgt {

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
