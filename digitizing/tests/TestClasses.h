// Window classes of the station for the span of a test, registered in the test program under
// the names the station's windows create them by. A class of that name already there (one the
// library registered) is used as it is and stays; those registered here go with the object.
#pragma once
#include <windows.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace dgttest {

class TestClasses {
public:
    TestClasses(std::initializer_list<std::pair<const char*, WNDPROC>> classes)
    {
        for (const auto& c : classes) {
            WNDCLASSA wc{};
            wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            wc.lpfnWndProc = c.second;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
            wc.lpszClassName = c.first;
            if (RegisterClassA(&wc))
                mine_.push_back(c.first);
        }
    }
    ~TestClasses()
    {
        for (const std::string& name : mine_)
            UnregisterClassA(name.c_str(), GetModuleHandleA(nullptr));
    }
    TestClasses(const TestClasses&) = delete;
    TestClasses& operator=(const TestClasses&) = delete;

private:
    std::vector<std::string> mine_;
};

}  // namespace dgttest
