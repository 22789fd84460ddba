// A stand-in for Hidebook.DLL in the order manager's tests: SVBase hands its block to a hook the
// test set.
#include "materialdb/SVBaseParams.h"

extern "C" {

typedef int (*DoubleSVBaseHook)(SVBaseParams* block);
static DoubleSVBaseHook g_svBase = nullptr;

__declspec(dllexport) void DoubleSetSVBase(DoubleSVBaseHook hook)
{
    g_svBase = hook;
}

__declspec(dllexport) int SVBase(SVBaseParams* block)
{
    return g_svBase ? g_svBase(block) : 0;
}

}  // extern "C"
