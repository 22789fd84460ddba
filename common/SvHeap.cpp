/*
 * Hands out, resizes and frees blocks of the process heap while counting them, so that a test can
 * look for leaks and force failures. Both ways to allocate go through one helper that applies the
 * forced refusal and the counters, and resizing repeats those steps itself. In a process that has
 * SV_HEAP_HOOKS set, an initialiser run at load writes the address of the hook table into the
 * environment, where SvHeapHooksOf finds it by module handle.
 */
#include "common/SvHeap.h"
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
long g_allocsBeforeFailure = -1;
std::atomic<uint64_t> g_allocations{0};
std::atomic<long> g_live{0};

// Negative means off. After SvHeapFailAfter(2) two requests pass, taking the counter from 2 to 0,
// where it stays and refuses the rest.
bool RefuseForTest()
{
    if (g_allocsBeforeFailure < 0)
        return false;
    if (g_allocsBeforeFailure == 0)
        return true;
    --g_allocsBeforeFailure;
    return false;
}
} // namespace

namespace {
void* Allocate(size_t bytes, DWORD flags)
{
    if (bytes == 0 || RefuseForTest())
        return nullptr;
    void* p = HeapAlloc(GetProcessHeap(), flags, bytes);
    if (p) {
        ++g_allocations;
        ++g_live;
    }
    return p;
}
} // namespace

void* SvHeapAlloc(size_t bytes)
{
    return Allocate(bytes, HEAP_ZERO_MEMORY);
}

void* SvHeapAllocUncleared(size_t bytes)
{
    return Allocate(bytes, 0);
}

void* SvHeapRealloc(void* p, size_t bytes)
{
    if (!p)
        return SvHeapAlloc(bytes);
    if (bytes == 0 || RefuseForTest())
        return nullptr;
    void* q = HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, p, bytes);
    // A resize counts as granted, but the number of live blocks is unchanged.
    if (q)
        ++g_allocations;
    return q;
}

void SvHeapFree(void* p)
{
    if (p && HeapFree(GetProcessHeap(), 0, p))
        --g_live;
}

char* SvHeapStrDup(const char* s)
{
    if (!s)
        return nullptr;
    size_t n = strlen(s) + 1;
    char* d = static_cast<char*>(SvHeapAlloc(n));
    if (d)
        memcpy(d, s, n);
    return d;
}

char* SvHeapStrNDup(const char* s, size_t max)
{
    const size_t n = s ? strnlen(s, max) : 0;
    if (n > SIZE_MAX - 2)
        return nullptr;
    // The cleared block supplies both end bytes: "abc" with max 2 becomes a, b, 0, 0.
    char* d = static_cast<char*>(SvHeapAlloc(n + 2));
    if (d && n)
        memcpy(d, s, n);
    return d;
}

void SvHeapFailAfter(long n)
{
    g_allocsBeforeFailure = n < 0 ? -1 : n;
}

uint64_t SvHeapAllocations()
{
    return g_allocations;
}

long SvHeapLiveBlocks()
{
    return g_live;
}

namespace {

const SvHeapHooks g_hooks{SvHeapFailAfter, SvHeapAllocations, SvHeapLiveBlocks};

// The process's environment carries, per module that made itself known, where its copy's hooks are.
void HooksName(HMODULE module, char* name, size_t size)
{
    snprintf(name, size, "SV_HEAP_HOOKS_%p", static_cast<void*>(module));
}

[[maybe_unused]] const bool g_known = [] {
    if (GetEnvironmentVariableA("SV_HEAP_HOOKS", nullptr, 0) == 0)
        return false;
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&g_hooks), &self))
        return false;
    char name[64], where[32];
    HooksName(self, name, sizeof name);
    snprintf(where, sizeof where, "%p", static_cast<const void*>(&g_hooks));
    return SetEnvironmentVariableA(name, where) != 0;
}();

}  // namespace

SvHeapHooks SvHeapHooksOf(HMODULE module)
{
    char name[64], where[32];
    if (!module)
        return {};
    HooksName(module, name, sizeof name);
    const DWORD n = GetEnvironmentVariableA(name, where, sizeof where);
    void* p = nullptr;
    // A result of sizeof where or more is the size needed, which means that nothing usable was
    // copied.
    if (n == 0 || n >= sizeof where || sscanf(where, "%p", &p) != 1 || !p)
        return {};
    return *static_cast<const SvHeapHooks*>(p);
}
