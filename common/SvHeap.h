// Blocks that cross a module boundary live on the process heap, zero-filled, so that a record
// filled in one deliverable can be freed by another.
#pragma once
#include <cstddef>
#include <cstdint>

// A zero-filled block; null when the heap refuses or bytes is 0.
void* SvHeapAlloc(size_t bytes);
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

// For tests of the failure paths: the next `n` allocations succeed and every later one fails;
// a negative n lets every allocation through again.
void SvHeapFailAfter(long n);
// For tests: the allocations and resizes this module has granted so far, and the blocks it
// handed out that are not yet freed here
// (each deliverable compiles its own copy of these helpers and counts its own blocks).
uint64_t SvHeapAllocations();
long SvHeapLiveBlocks();
