// One of two programs that the slot test (tools/tests/slot_isolation_test.sh) runs at the same
// time, each in a test slot of its own: it types into its own window by real input and writes
// and reads a registry value of its own while the other does the same, and copies over a file
// of its system folder. Neither may see the other's window, keys, value or file.
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Env(const char* name)
{
    char v[MAX_PATH] = "";
    const DWORD n = GetEnvironmentVariableA(name, v, sizeof v);
    return n > 0 && n < sizeof v ? std::string(v, n) : std::string();
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs this thread's messages until the condition holds or ms pass.
bool PumpUntil(const std::function<bool()>& done, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        svtest::PumpMessages(20);
    }
    return true;
}

const char* const kKey = "Software\\SvSlotProbe";

std::string ReadValue()
{
    char v[64] = "";
    DWORD size = sizeof v;
    if (RegGetValueA(HKEY_CURRENT_USER, kKey, "name", RRF_RT_REG_SZ, nullptr, v, &size) != ERROR_SUCCESS)
        return "<none>";
    return v;
}

}  // namespace

TEST(SlotProbe, TypesIntoItsOwnWindowAndKeepsItsOwnValue)
{
    const std::string name = Env("SV_SLOT_PROBE"), other = Env("SV_SLOT_PROBE_OTHER"), dir = Env("SV_SLOT_PROBE_DIR");
    if (name.empty() || other.empty() || dir.empty())
        GTEST_SKIP() << "run by tools/tests/slot_isolation_test.sh, two at once";
    EXPECT_EQ("<none>", ReadValue()) << "the slot's registry is laid anew for each program";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
    RegSetValueExA(key, "name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()), DWORD(name.size() + 1));
    RegCloseKey(key);
    // A copy over a program file of the system folder, as a test that installs a stand-in
    // library makes: the copy writes into the file it finds there, and neither the other slot's
    // file nor the prepared prefix's that both slots start from may change with it.
    char system[MAX_PATH] = "";
    ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof system));
    const std::string systemFile = std::string(system) + "\\wintab32.dll", mine = "library of " + name;
    ASSERT_TRUE(Exists(systemFile));
    ASSERT_TRUE(svtest::WriteFileBytes(dir + "\\" + name + ".dll", mine));
    ASSERT_TRUE(CopyFileA((dir + "\\" + name + ".dll").c_str(), systemFile.c_str(), FALSE));

    const std::string caption = "slot probe " + name;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "SvSlotProbe";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "SvSlotProbe", caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, frame);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 360, 24, frame,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, edit);
    SetForegroundWindow(frame);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == frame; }, 10000)) << "the window is not in front";
    // The click puts the focus into the box as the operator's would.
    RECT r;
    GetWindowRect(edit, &r);
    svtest::InputClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == edit; }, 10000)) << "the click did not reach the box";

    // Both programs are ready before either types: they type at the same time.
    ASSERT_TRUE(svtest::WriteFileBytes(dir + "\\" + name + ".ready", name));
    ASSERT_TRUE(PumpUntil([&] { return Exists(dir + "\\" + other + ".ready"); }, 120000))
        << "the other program did not come";
    const std::string text = "typed in " + name + " of slot " + name;
    svtest::InputText(text);
    ASSERT_TRUE(PumpUntil([&] { return svtest::WindowText(edit).size() >= text.size(); }, 10000))
        << "got [" << svtest::WindowText(edit) << "]";
    svtest::PumpMessages(200);
    EXPECT_EQ(text, svtest::WindowText(edit)) << "keys of the other program reached this one's box";
    EXPECT_EQ(name, ReadValue()) << "the other program's value reached this one's registry";
    EXPECT_EQ(nullptr, FindWindowA(nullptr, ("slot probe " + other).c_str())) << "the other program's window is seen here";
    EXPECT_NE(Env("DISPLAY"), Env("SV_SLOT_PROBE_OTHER_DISPLAY")) << "both on one display";
    EXPECT_EQ(mine, svtest::ReadFileBytes(systemFile)) << "the other program's copy reached this one's system folder";
    // Each stays until the other has looked.
    ASSERT_TRUE(svtest::WriteFileBytes(dir + "\\" + name + ".done", name));
    EXPECT_TRUE(PumpUntil([&] { return Exists(dir + "\\" + other + ".done"); }, 60000)) << "the other program did not end";
    DestroyWindow(frame);
}
