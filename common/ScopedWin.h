// Owners of Win32 handles and of blocks of the process heap: each releases what it holds when it
// goes out of scope, on every path. Move-only; Release() hands the handle back without closing it.
#pragma once
#include <windows.h>
#include <cstdio>
#include <memory>
#include <utility>
#include "common/SvHeap.h"

namespace sv {

// A handle released by Close(h) unless it is one of the "nothing" values Traits::IsValid refuses.
template <class Traits> class ScopedHandleT {
public:
    using Handle = typename Traits::Handle;
    ScopedHandleT() noexcept : h_(Traits::Empty()) {}
    explicit ScopedHandleT(Handle h) noexcept : h_(h) {}
    ~ScopedHandleT() { Reset(); }
    ScopedHandleT(ScopedHandleT&& o) noexcept : h_(o.Release()) {}
    ScopedHandleT& operator=(ScopedHandleT&& o) noexcept
    {
        if (this != &o)
            Reset(o.Release());
        return *this;
    }
    ScopedHandleT(const ScopedHandleT&) = delete;
    ScopedHandleT& operator=(const ScopedHandleT&) = delete;

    Handle Get() const noexcept { return h_; }
    bool IsValid() const noexcept { return Traits::IsValid(h_); }
    explicit operator bool() const noexcept { return IsValid(); }
    Handle Release() noexcept
    {
        Handle h = h_;
        h_ = Traits::Empty();
        return h;
    }
    void Reset(Handle h = Traits::Empty()) noexcept
    {
        if (Traits::IsValid(h_))
            Traits::Close(h_);
        h_ = h;
    }
    // For APIs that return a handle through a pointer: releases the old one first.
    Handle* Put() noexcept
    {
        Reset();
        return &h_;
    }

private:
    Handle h_;
};

// Kernel and file handles: both null and INVALID_HANDLE_VALUE mean "none".
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};
using ScopedHandle = ScopedHandleT<KernelHandleTraits>;

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};
using ScopedModule = ScopedHandleT<ModuleTraits>;

struct MenuTraits {
    using Handle = HMENU;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DestroyMenu(h); }
};
using ScopedMenu = ScopedHandleT<MenuTraits>;

struct FindTraits {
    using Handle = HANDLE;
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};
using ScopedFind = ScopedHandleT<FindTraits>;

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};
using ScopedRegKey = ScopedHandleT<RegKeyTraits>;

// A GDI object (pen, brush, font, bitmap, region) deleted with DeleteObject.
template <class T> struct GdiTraits {
    using Handle = T;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DeleteObject(reinterpret_cast<HGDIOBJ>(h)); }
};
template <class T> using ScopedGdi = ScopedHandleT<GdiTraits<T>>;
using ScopedPen = ScopedGdi<HPEN>;
using ScopedBrush = ScopedGdi<HBRUSH>;
using ScopedFont = ScopedGdi<HFONT>;
using ScopedBitmap = ScopedGdi<HBITMAP>;
using ScopedRgn = ScopedGdi<HRGN>;

// A memory device context of CreateCompatibleDC / CreateDC, deleted with DeleteDC.
struct DcTraits {
    using Handle = HDC;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DeleteDC(h); }
};
using ScopedCreatedDC = ScopedHandleT<DcTraits>;

// The device context of GetDC(window), given back with ReleaseDC.
class ScopedGetDC {
public:
    explicit ScopedGetDC(HWND window) noexcept : wnd_(window), dc_(GetDC(window)) {}
    // A context the caller got another way for the window (GetDCEx, GetWindowDC).
    ScopedGetDC(HWND window, HDC dc) noexcept : wnd_(window), dc_(dc) {}
    ~ScopedGetDC()
    {
        if (dc_)
            ReleaseDC(wnd_, dc_);
    }
    ScopedGetDC(const ScopedGetDC&) = delete;
    ScopedGetDC& operator=(const ScopedGetDC&) = delete;
    HDC Get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND wnd_;
    HDC dc_;
};

// BeginPaint / EndPaint.
class ScopedPaint {
public:
    explicit ScopedPaint(HWND window) noexcept : wnd_(window) { dc_ = BeginPaint(window, &ps_); }
    ~ScopedPaint() { EndPaint(wnd_, &ps_); }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;
    HDC Get() const noexcept { return dc_; }
    const PAINTSTRUCT& Info() const noexcept { return ps_; }

private:
    HWND wnd_;
    HDC dc_;
    PAINTSTRUCT ps_;
};

// Selects an object into a device context and selects the previous one back at the end.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelect()
    {
        if (old_ && old_ != HGDI_ERROR)
            SelectObject(dc_, old_);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// SaveDC / RestoreDC around drawing that changes modes, clip regions or selections.
class ScopedSaveDC {
public:
    explicit ScopedSaveDC(HDC dc) noexcept : dc_(dc), saved_(SaveDC(dc)) {}
    ~ScopedSaveDC()
    {
        if (saved_)
            RestoreDC(dc_, saved_);
    }
    ScopedSaveDC(const ScopedSaveDC&) = delete;
    ScopedSaveDC& operator=(const ScopedSaveDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

struct FileCloser {
    void operator()(FILE* f) const noexcept
    {
        if (f)
            fclose(f);
    }
};
using ScopedStdFile = std::unique_ptr<FILE, FileCloser>;

// A block of the process heap (common/SvHeap), freed with SvHeapFree. Release() hands it to a
// receiver in another module, which frees it there.
struct HeapFreer {
    void operator()(void* p) const noexcept { SvHeapFree(p); }
};
template <class T> using HeapPtr = std::unique_ptr<T, HeapFreer>;

// Holds a critical section for the scope.
class ScopedLock {
public:
    explicit ScopedLock(CRITICAL_SECTION& cs) noexcept : cs_(cs) { EnterCriticalSection(&cs_); }
    ~ScopedLock() { LeaveCriticalSection(&cs_); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

// The wait cursor for the scope; the cursor before it comes back at the end.
class ScopedWaitCursor {
public:
    ScopedWaitCursor() noexcept : previous_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~ScopedWaitCursor() { SetCursor(previous_); }
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

private:
    HCURSOR previous_;
};

// Runs a callable at the end of the scope (for the odd release no guard above covers).
template <class F> class ScopeExit {
public:
    explicit ScopeExit(F f) noexcept : f_(std::move(f)) {}
    ~ScopeExit()
    {
        if (armed_)
            f_();
    }
    void Dismiss() noexcept { armed_ = false; }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
    bool armed_ = true;
};
template <class F> ScopeExit<F> MakeScopeExit(F f) { return ScopeExit<F>(std::move(f)); }

} // namespace sv
