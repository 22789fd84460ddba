// YRPE, the piece editor: module entry.
#include "pieceeditor/view/KUKUC.h"
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        KUKUCRegisterClass(instance, KUKUCProfileYRPE);
        break;
    case DLL_PROCESS_DETACH:
        // At process exit the system takes the class back.
        if (reserved == nullptr)
            KUKUCUnregisterClass(instance, KUKUCProfileYRPE);
        break;
    default:
        break;
    }
    return TRUE;
}
