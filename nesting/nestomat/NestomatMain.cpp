// Nestomat, the automatic nesting library; it carries no logic and exports no entry: module entry.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
