// The order manager's side of the nesting station: the nesting block built from one or two
// orders, the station run, the placed counts taken back as cut counts, and the two callbacks
// through which the station saves and loads nests.
#pragma once
#include "ordermanager/OM_Modules.h"
#include "nesting/station/model/HN_NestInput.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <string>

namespace OM_NESTING {
// 1 when the station ran (or its library or entries were not found); -1 when two-order mode has
// an order without pieces to nest; 0 when the station is absent.
int Nesting(HWND parent, bool resume);
int Calibration(HWND parent);
int Property(HWND parent);
bool IsCrashNestData();
// The order file name stored in the station's crash nest, or an empty text.
void GetCrashNestName(char* buffer, size_t size);
// The crash nest the station names (the left table's while there is one, then the right
// table's): its file, its order's file and the table side it was cut on; false when there is
// none or it cannot be read.
struct CrashNest {
    std::string crashFile;
    std::string orderFile;
    int side = 0;
};
bool GetCrashNest(CrashNest& nest);
void SaveInfNest(HN_NESTHEADER* header);
void LoadInfNest(HN_NESTHEADER* header, uint8_t release);
}  // namespace OM_NESTING

// The folder the station is loaded from, with its trailing backslash (tests point it at a
// folder of their own; empty: the program's folder). It is the module table's folder
// (OM_Modules.h, which also has IsNestModulePresent).
void SetNestModuleFolder(const std::string& folder);
