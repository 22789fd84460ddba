#include "SvHeap.h"
#include <windows.h>
#include <cstring>

namespace {
long g_allocsBeforeFailure = -1;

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

void* SvHeapAlloc(size_t bytes)
{
    if (bytes == 0 || RefuseForTest())
        return nullptr;
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
}

void* SvHeapRealloc(void* p, size_t bytes)
{
    if (!p)
        return SvHeapAlloc(bytes);
    if (bytes == 0 || RefuseForTest())
        return nullptr;
    return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, p, bytes);
}

void SvHeapFree(void* p)
{
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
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

void SvHeapFailAfter(long n)
{
    g_allocsBeforeFailure = n < 0 ? -1 : n;
}
