// A stand-in for DIGITISE.DLL in the order manager's tests: Digitise hands its block to a hook
// the test set (the test keeps the library loaded, so the hook survives the order manager's
// load and free around the call).
#include "tablet/DigitiseParams.h"

extern "C" {

typedef int (*DoubleDigitiseHook)(DigitiseParams* block);
static DoubleDigitiseHook g_digitise = nullptr;

__declspec(dllexport) void DoubleSetDigitise(DoubleDigitiseHook hook)
{
    g_digitise = hook;
}

__declspec(dllexport) int Digitise(DigitiseParams* block)
{
    return g_digitise ? g_digitise(block) : 1;
}

}  // extern "C"
