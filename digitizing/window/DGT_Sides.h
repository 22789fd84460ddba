// The sessions of the station's sides as the library's session table keeps them, which the main
// windows, the station message and the pages look up. Until the table installs them a side finds
// nothing.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

struct DGT_Session;

namespace dgt {

// The sessions of the station's sides, installed by the library's session table. A field left
// null finds nothing: no session, none active, none counted.
struct Sides
{
    DGT_Session* (*find)(int32_t key);     // the session of key, or null
    int32_t (*activeKey)();                // the key of the side with the input focus
    void (*setActive)(int32_t key);
    int32_t (*count)();                    // sessions in table order ...
    DGT_Session* (*at)(int32_t index);     // ... and the one at index, or null
};
Sides& StationSides();

// Through StationSides: the session of key, the active one, and whether key is active.
DGT_Session* FindSide(int32_t key);
DGT_Session* ActiveSide();
bool IsActiveSide(int32_t key);
// The session whose main window is `window`, or null (none, or no window).
DGT_Session* SideOfWindow(HWND window);

// The side's name in the station's language: "Left (Single)" or "Right".
std::string SideName(bool left);

}  // namespace dgt
