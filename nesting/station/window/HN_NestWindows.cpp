#include "HN_NestWindows.h"
#include "nesting/station/model/HN_NestSession.h"

#include <new>

namespace {

HN_NestWindows* Make()
{
    return new (std::nothrow) HN_NestWindows{};
}

void Release(HN_NestWindows* windows)
{
    delete windows;
}

[[maybe_unused]] const bool g_installed = (HN_SetWindowsHalf(Make, Release), true);

}  // namespace
