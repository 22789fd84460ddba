// Station windows whose class procedure is a named procedure (the station's classes and the
// tests' own registrations use it) and whose logic is a sv::WindowObject made from the creation
// parameter:
//
//   return msg == WM_NCCREATE ? dgt::CreateBoundObject<InfoView>(window, msg, wParam, lParam)
//                             : sv::WindowObject::Proc(window, msg, wParam, lParam);
#pragma once
#include "common/WinProc.h"
#include <windows.h>
#include <new>

namespace dgt {

// WM_NCCREATE of a station window whose object is a T (a sv::WindowObject made from the creation
// parameter): the new object is bound through the procedure base with a copy of the creation
// record whose parameter is the object, so that the window's own WM_CREATE still sees the
// caller's parameter. Creation fails when the object cannot be made. T deletes itself after
// WM_NCDESTROY.
template <class T> LRESULT CreateBoundObject(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) noexcept
{
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    T* object = cs ? new (std::nothrow) T(cs->lpCreateParams) : nullptr;
    if (!object)
        return FALSE;
    CREATESTRUCTA bound = *cs;
    bound.lpCreateParams = static_cast<sv::WindowObject*>(object);
    return sv::WindowObject::Proc(window, msg, wParam, reinterpret_cast<LPARAM>(&bound));
}

}  // namespace dgt
