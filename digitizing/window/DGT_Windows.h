// The window classes of the digitizing station and the library's start and end.
#pragma once
#include <windows.h>

// Registers the station's six classes with module: 1 when all were registered, else 0.
int RegisterStationClasses(HINSTANCE module);
// Unregisters them.
void UnregisterStationClasses(HINSTANCE module);

// The library loaded: the module kept for resources and classes, the classes registered, the
// language set up, the common controls and the cutting options made.
void DGT_Attach(HINSTANCE module);
// The library unloaded: the classes unregistered, the cutting options and the class brush
// deleted, the session table freed.
void DGT_Detach();
