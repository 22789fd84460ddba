// SarvelMan, the order manager: the program entry.
#include "ordermanager/OM_App.h"
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    // Modules are loaded by full path only: neither the current folder nor PATH is searched.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    SetDllDirectoryA("");
    return RunOrderManager(instance, commandLine);
}
