// The window classes of a digitizing side for a test that makes its windows from session
// records: the main window, the info window and the tool window with the station's procedures.
#pragma once
#include "digitizing/DGT_Frame.h"
#include "digitizing/DGT_InfoView.h"
#include "common/WinProc.h"
#include "digitizing/tests/TestClasses.h"
#include <memory>

namespace dgttest {

inline std::unique_ptr<TestClasses> StationWindowClasses()
{
    return std::make_unique<TestClasses>(std::initializer_list<std::pair<const char*, WNDPROC>>{
        {"DigitArrea", sv::GuardedWndProc<DigitFrameProc>},
        {"DView", sv::GuardedWndProc<InfoViewProc>},
        {"DTools", sv::WindowObject::Proc}});
}

}  // namespace dgttest
