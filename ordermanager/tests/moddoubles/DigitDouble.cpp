// A stand-in for SVDIGIT.DLL in the order manager's tests: HandDgt and Properties hand their
// calls to hooks the test set (the test keeps the library loaded, so the hooks survive the
// order manager's load and free around each call).
#include "digitizing/HandDgtParams.h"

extern "C" {

typedef int32_t (*DoubleHandDgtHook)(HandDgtParams* block, const char* text);
typedef void (*DoubleDigitPropertiesHook)(HWND parent, uint32_t language, int32_t restricted);
static DoubleHandDgtHook g_handDgt = nullptr;
static DoubleDigitPropertiesHook g_properties = nullptr;

__declspec(dllexport) void DoubleSetHooks(DoubleHandDgtHook handDgt, DoubleDigitPropertiesHook properties)
{
    g_handDgt = handDgt;
    g_properties = properties;
}

__declspec(dllexport) int32_t HandDgt(HandDgtParams* block, const char* text)
{
    return g_handDgt ? g_handDgt(block, text) : 0;
}

__declspec(dllexport) void Properties(HWND parent, uint32_t language, int32_t restricted)
{
    if (g_properties)
        g_properties(parent, language, restricted);
}

}  // extern "C"
