// The module that carries the station's code in a test: the library when the test links it,
// the test program when the code is compiled into it.
#pragma once
#include "digitizing/model/DGT_Options.h"
#include <windows.h>

inline HMODULE StationModule()
{
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(&dgt::LoadCalibration)), &m);
    return m;
}
