// Wintab32.dll loaded at first use, from the system folder only, and bound by ordinal.
#include "tablet/Wintab.h"
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Forwards six Wintab calls to a library that is loaded when the first of them is made. Each
// wrapper asks Bound for its entry, and Bound goes to WintabBind only while the record has no
// function yet. Bound records are linked from g_chain so that WintabUnbind can reset them, after
// which the next call loads the library again. While the library cannot be loaded, the wrappers
// return 0, null or FALSE and every call tries anew.
WintabBinding g_info = {"WTInfoA", 20, nullptr, nullptr};
WintabBinding g_open = {"WTOpenA", 21, nullptr, nullptr};
WintabBinding g_close = {"WTClose", 22, nullptr, nullptr};
WintabBinding g_packets = {"WTPacketsGet", 23, nullptr, nullptr};
WintabBinding g_enable = {"WTEnable", 40, nullptr, nullptr};
WintabBinding g_overlap = {"WTOverlap", 41, nullptr, nullptr};
WintabBinding* const g_all[] = {&g_info, &g_open, &g_close, &g_packets, &g_enable, &g_overlap};

HMODULE g_library = nullptr;
WintabBinding* g_chain = nullptr;
// Recursive because Bound calls WintabBind while holding it; a plain mutex would block its own
// thread there.
std::recursive_mutex g_lock;  // the user-interface thread opens, the reader thread reads

#ifndef LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#endif
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

FARPROC Lookup(HMODULE library, const WintabBinding& b)
{
    return b.ordinal ? GetProcAddress(library, MAKEINTRESOURCEA(b.ordinal)) : GetProcAddress(library, b.name);
}

template <class F> F Bound(WintabBinding& record)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!record.function && !WintabBind(&record))
        return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(record.function));
}

}  // namespace

bool WintabLibraryPath(char* out, size_t size)
{
    char folder[MAX_PATH];
    const UINT n = GetSystemDirectoryA(folder, sizeof folder);
    // On a buffer that is too small the function returns the size it needs, so a result of sizeof
    // folder or more means there is no usable path.
    if (n == 0 || n >= sizeof folder)
        return false;
    const int written = snprintf(out, size, "%s\\Wintab32.dll", folder);
    // snprintf returns the length of the whole text even when it was cut: a path of 32 characters
    // needs a size of at least 33.
    return written > 0 && size_t(written) < size;
}

// Looks up all six entries when loading, but binds only the record passed in; with null it just
// makes sure the library is loaded.
bool WintabBind(WintabBinding* record)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g_library) {
        // By full path from the system folder: the current folder may be a data folder or a
        // share, and a library there must never be taken.
        char path[MAX_PATH];
        if (!WintabLibraryPath(path, sizeof path))
            return false;
        // The error mode belongs to the whole process, so the former one is put back right after
        // the load, whether or not it worked.
        const UINT previous = SetErrorMode(0x8001);
        HMODULE library =
            LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        SetErrorMode(previous);
        if (!library)
            return false;
        // Every entry must be there before any is used.
        for (const WintabBinding* b : g_all) {
            if (!Lookup(library, *b)) {
                FreeLibrary(library);
                return false;
            }
        }
        g_library = library;
    }
    if (!record)
        return true;
    // A bound record is already in the chain; linking it a second time could close the chain into
    // a ring.
    if (!record->function) {
        record->function = Lookup(g_library, *record);
        if (!record->function)
            return false;
        record->next = g_chain;
        g_chain = record;
    }
    return true;
}

void WintabUnbind()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g_library)
        return;
    FreeLibrary(g_library);
    g_library = nullptr;
    for (WintabBinding* b = g_chain; b;) {
        // Read before the record is cleared, or the walk would stop at the first one.
        WintabBinding* next = b->next;
        b->function = nullptr;
        b->next = nullptr;
        b = next;
    }
    g_chain = nullptr;
}

UINT WTInfoA(UINT category, UINT index, void* output)
{
    auto f = Bound<UINT(WINAPI*)(UINT, UINT, void*)>(g_info);
    return f ? f(category, index, output) : 0;
}

HCTX WTOpenA(HWND window, WT_LOGCONTEXTA* context, BOOL enable)
{
    auto f = Bound<HCTX(WINAPI*)(HWND, WT_LOGCONTEXTA*, BOOL)>(g_open);
    return f ? f(window, context, enable) : nullptr;
}

BOOL WTClose(HCTX context)
{
    auto f = Bound<BOOL(WINAPI*)(HCTX)>(g_close);
    return f ? f(context) : FALSE;
}

// A missing library looks like an empty packet queue to the caller.
int WTPacketsGet(HCTX context, int maximum, void* packets)
{
    auto f = Bound<int(WINAPI*)(HCTX, int, void*)>(g_packets);
    return f ? f(context, maximum, packets) : 0;
}

BOOL WTEnable(HCTX context, BOOL enable)
{
    auto f = Bound<BOOL(WINAPI*)(HCTX, BOOL)>(g_enable);
    return f ? f(context, enable) : FALSE;
}

BOOL WTOverlap(HCTX context, BOOL toTop)
{
    auto f = Bound<BOOL(WINAPI*)(HCTX, BOOL)>(g_overlap);
    return f ? f(context, toTop) : FALSE;
}
