// Blocks that cross a module boundary live on the process heap, zero-filled, so that a record
// filled in one deliverable can be freed by another.
#pragma once
#include "common/SvExport.h"
#include <cstddef>
#include <cstdint>

// A zero-filled block; null when the heap refuses or bytes is 0.
void* SvHeapAlloc(size_t bytes);
// A block whose bytes are left as the heap gives them, for a caller that writes every one;
// null when the heap refuses or bytes is 0.
void* SvHeapAllocUncleared(size_t bytes);
// Resizes p (null p: a new block); the grown part is zero-filled. Null when the heap refuses,
// and p is then left as it was.
void* SvHeapRealloc(void* p, size_t bytes);
// Frees a block of the process heap; null is allowed.
void SvHeapFree(void* p);
// A copy of s on the process heap; null when s is null or the heap refuses.
char* SvHeapStrDup(const char* s);

// A copy of at most `max` bytes of s (a null s is the empty text) in a block two bytes longer,
// so it always ends in two zero bytes; null when the heap refuses.
char* SvHeapStrNDup(const char* s, size_t max = SIZE_MAX);
// Frees a block of the process heap and clears the pointer.
template <class T> void SvHeapRelease(T*& p)
{
    SvHeapFree(p);
    p = nullptr;
}

// A zero-filled array of n elements of T; null on refusal or when the size overflows.
template <class T> T* SvHeapAllocArray(size_t n)
{
    if (n == 0 || n > SIZE_MAX / sizeof(T))
        return nullptr;
    return static_cast<T*>(SvHeapAlloc(n * sizeof(T)));
}

// An array of n elements of T whose bytes are not cleared (see SvHeapAllocUncleared).
template <class T> T* SvHeapAllocArrayUncleared(size_t n)
{
    if (n == 0 || n > SIZE_MAX / sizeof(T))
        return nullptr;
    return static_cast<T*>(SvHeapAllocUncleared(n * sizeof(T)));
}

// For tests of the failure paths. Each deliverable compiles its own copy of these helpers, so
// each counts and refuses its own allocations. No deliverable exports them: a test reaches a
// library's copy through SvHeapHooksOf.
// The next `n` allocations succeed and every later one fails; a negative n lets every
// allocation through again.
void SvHeapFailAfter(long n);
// The allocations and resizes this module has granted so far.
uint64_t SvHeapAllocations();
// Blocks this module handed out less those freed here (a block freed by another module counts
// there, so a leak check adds up every module involved).
long SvHeapLiveBlocks();

// The three of one module's copy. A copy makes itself known when its module is loaded into a
// process whose environment names SV_HEAP_HOOKS (the test programs' does; the product's does
// not); for any other module every member is null.
struct SvHeapHooks
{
    void (*failAfter)(long);
    uint64_t (*allocations)();
    long (*live)();
};
SvHeapHooks SvHeapHooksOf(struct HINSTANCE__* module);
