// The window classes of a digitizing side for a test that makes its windows from session
// records: the main window, the info window and the tool window with the station's procedures,
// registered in the test program for the span of the test. A class of one of these names that
// is already there (the library's, registered at attach with other procedures) is taken out for
// that span and put back as it was afterwards.
#pragma once
#include "digitizing/window/DGT_Frame.h"
#include "digitizing/window/DGT_InfoView.h"
#include "common/WinProc.h"
#include <windows.h>
#include <memory>
#include <string>
#include <vector>

namespace dgttest {

class StationClassSwap {
public:
    StationClassSwap()
    {
        const struct {
            const char* name;
            WNDPROC proc;
        } classes[] = {{"DigitArrea", sv::GuardedWndProc<DigitFrameProc>},
                       {"DView", sv::GuardedWndProc<InfoViewProc>},
                       {"DTools", sv::WindowObject::Proc}};
        const HINSTANCE module = GetModuleHandleA(nullptr);
        for (const auto& c : classes) {
            Entry e;
            e.name = c.name;
            e.before.cbSize = sizeof e.before;
            e.had = GetClassInfoExA(module, c.name, &e.before) != 0 && UnregisterClassA(c.name, module) != 0;
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            wc.lpfnWndProc = c.proc;
            wc.hInstance = module;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
            wc.lpszClassName = c.name;
            e.mine = RegisterClassExA(&wc) != 0;
            entries_.push_back(e);
        }
    }
    ~StationClassSwap()
    {
        const HINSTANCE module = GetModuleHandleA(nullptr);
        for (Entry& e : entries_) {
            if (e.mine)
                UnregisterClassA(e.name.c_str(), module);
            if (e.had) {
                e.before.lpszClassName = e.name.c_str();
                RegisterClassExA(&e.before);
            }
        }
    }
    StationClassSwap(const StationClassSwap&) = delete;
    StationClassSwap& operator=(const StationClassSwap&) = delete;

private:
    struct Entry {
        std::string name;
        WNDCLASSEXA before{};
        bool had = false;
        bool mine = false;
    };
    std::vector<Entry> entries_;
};

inline std::unique_ptr<StationClassSwap> StationWindowClasses()
{
    return std::make_unique<StationClassSwap>();
}

}  // namespace dgttest
