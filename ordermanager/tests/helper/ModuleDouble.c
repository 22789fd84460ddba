/* A module library that loads and does nothing: the order manager's presence tests copy it
   under the names of the modules it launches. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
