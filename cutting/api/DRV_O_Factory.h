// The driver factory: one table of model type code to the creator of its class.
#pragma once

#include <windows.h>

#include <cstdint>

class DRV_O_Father;

typedef DRV_O_Father* (*DRV_O_DriverCreator)(const char* brandRoot, const char* productKey, const char* jobFile,
                                             const char* materialFile, int32_t vcd);

// The creator of a type code, or null when the code has no landed model.
DRV_O_DriverCreator DRV_O_FindCreator(uint32_t typeCode);
// Adds or replaces a row (tests add their own model under a code of their own). Not exported.
void DRV_O_AddDriverRow(uint32_t typeCode, DRV_O_DriverCreator creator);
// Every type code the table holds, ascending; n receives the count.
const uint32_t* DRV_O_FactoryCodes(int* n);

// The library's start-up: common controls, help file name, language object.
void SVCaStartup(HINSTANCE module);
void SVCaShutdown();
