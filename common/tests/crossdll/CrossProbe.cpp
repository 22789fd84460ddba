/*
 * Throws, rethrows and passes on exceptions inside the library for a caller in another module to
 * catch, and calls back into the caller's override through CallHook.
 */
#include "common/tests/crossdll/CrossProbe.h"
#include <vector>

CrossProbe::~CrossProbe() = default;
int CrossProbe::Hook(int v) { return v; }
int CrossProbe::CallHook(int v) { return Hook(v) + 1; }
void CrossProbe::Throw(int code) { throw TEFail{code}; }
void CrossProbe::ThrowLibrary()
{
    std::vector<int> v(2);
    (void)v.at(5);
}
void CrossProbe::Rethrow(int code)
{
    try {
        Throw(code);
    } catch (...) {
        throw;
    }
}
int CrossProbe::CallThrough(void (*fn)(int), int v)
{
    fn(v);
    return 0;
}
CrossProbe* CreateProbe() { return new CrossProbe(); }
