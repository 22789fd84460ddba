// SVCa, the cutting interface and cutter drivers: module entry.
#include "cutting/api/DRV_O_Factory.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        SVCaStartup(module);
    else if (reason == DLL_PROCESS_DETACH)
        SVCaShutdown();
    return TRUE;
}
