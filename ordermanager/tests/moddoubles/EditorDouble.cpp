// A stand-in for YRPE.DLL in the order manager's tests: Properties hands its call to a hook the
// test set.
#include <windows.h>

extern "C" {

typedef void (*DoublePropertiesHook)(HWND parent);
static DoublePropertiesHook g_properties = nullptr;

__declspec(dllexport) void DoubleSetProperties(DoublePropertiesHook hook)
{
    g_properties = hook;
}

__declspec(dllexport) void Properties(HWND parent)
{
    if (g_properties)
        g_properties(parent);
}

}  // extern "C"
