// The library as its caller sees it: loaded by full path, every entry bound by name.
#include "preview/Preview.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// The list works in both directions: a name the library does not export fails the first test, and
// so does an export under the preview's prefixes that is missing here. A changed set of entries
// has to change this list too.
const char* const kEntries[] = {
    "PreviewAlloc", "PreviewFree", "PreviewOpen", "PreviewSetTitle", "PreviewClose", "UpdateWriteParams",
    "UpdateTable", "PreviewStartData", "PreviewEndData", "PreviewWritePoint", "PreviewWriteNewPage",
    "PreviewWriteText", "PreviewWriteArcBeg", "PreviewWriteArcCenter", "PreviewWriteArcEnd",
    "PreviewWriteArcDirect", "PreviewGetError", "PreviewSetLanguage", "PreviewGetSheet", "PreviewGetColorSheet",
    "PreviewProperties", "PreviewStoreSheets", PREVIEW_ISVALIDHANDLE_NAME};

// The library is expected beside the test program, whose path is cut after its last backslash:
// "C:\t\a.exe" gives "C:\t\Preview.dll". Without a backslash npos + 1 wraps to 0 and the bare name
// is left.
std::string LibraryPath()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe);
    return path.substr(0, path.find_last_of('\\') + 1) + "Preview.dll";
}

// GetProcAddress carries no parameter types, so F has to match the export exactly; the compiler
// cannot check it. A missing name gives null.
template <class F> F Bind(HMODULE m, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST(PreviewLibrary, EveryEntryIsBoundByNameAndTheLibraryOutlivesItsWindow)
{
    HMODULE lib = LoadLibraryA(LibraryPath().c_str());
    ASSERT_NE(nullptr, lib);
    for (const char* name : kEntries)
        EXPECT_NE(nullptr, GetProcAddress(lib, name)) << name;
    // No other entries of the preview's own.
    for (const std::string& e : svtest::ListExports(lib)) {
        bool known = std::any_of(std::begin(kEntries), std::end(kEntries), [&](const char* k) { return e == k; });
        if (e.rfind("Preview", 0) == 0 || e.rfind("Update", 0) == 0 || e.find("IsValidHandle") != std::string::npos) {
            EXPECT_TRUE(known) << e;
        }
    }
    auto alloc = Bind<PreviewAllocFn>(lib, "PreviewAlloc");
    auto valid = Bind<IsValidHandleFn>(lib, PREVIEW_ISVALIDHANDLE_NAME);
    auto error = Bind<PreviewGetErrorFn>(lib, "PreviewGetError");
    auto open = Bind<PreviewOpenFn>(lib, "PreviewOpen");
    auto start = Bind<PreviewStartDataFn>(lib, "PreviewStartData");
    auto point = Bind<PreviewWritePointFn>(lib, "PreviewWritePoint");
    auto end = Bind<PreviewEndDataFn>(lib, "PreviewEndData");
    auto close = Bind<PreviewCloseFn>(lib, "PreviewClose");
    auto title = Bind<PreviewSetTitleFn>(lib, "PreviewSetTitle");
    auto language = Bind<PreviewSetLanguageFn>(lib, "PreviewSetLanguage");
    auto store = Bind<PreviewStoreSheetsFn>(lib, "PreviewStoreSheets");
    EXPECT_FALSE(valid(-1));
    EXPECT_FALSE(valid(0x100000000LL));
    EXPECT_EQ(103, error(-1));
    int32_t h = alloc("TestRoot", "PreviewTest", 0, 800, 2000, 0);
    // Handle 0 is the first slot of a freshly loaded table, so no earlier load may have left a
    // handle in use.
    ASSERT_EQ(0, h);
    EXPECT_TRUE(valid(h));
    EXPECT_FALSE(valid(0x100000000LL + h));  // only the low 32 bits an index: forged
    EXPECT_TRUE(language(h, 1033));
    EXPECT_FALSE(language(5, 1033));
    EXPECT_TRUE(store(h));
    ASSERT_TRUE(open(h, nullptr, 0, 0, 1, 1.0f));
    EXPECT_TRUE(title(h, "Cutter output"));
    ASSERT_TRUE(start(h));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(point(h, float(i * 10), float((i % 2) * 500), 1, 1 + i % 8));
    ASSERT_TRUE(end(h));
    ASSERT_TRUE(close(h));  // not modal: returns at once
    // Class and title are matched together, which also proves that the title set after opening
    // reached the frame.
    HWND frame = FindWindowExA(nullptr, nullptr, "_Preview_LIB", "Cutter output");
    ASSERT_NE(nullptr, frame);
    // The caller lets the library go at once: the window keeps it loaded.
    FreeLibrary(lib);
    // GetModuleHandleA adds no reference, so asking does not itself keep the library loaded.
    EXPECT_NE(nullptr, GetModuleHandleA("Preview.dll"));
    svtest::PumpMessages(100);
    EXPECT_TRUE(optest::OnDisplay(frame));
    svtest::SaveScreenshot("preview_window");
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    // The unloading may follow the end of the frame with a delay, so messages are pumped in up to
    // 50 short turns until the module is gone.
    for (int i = 0; i < 50 && GetModuleHandleA("Preview.dll") != nullptr; ++i)
        svtest::PumpMessages(20);
    EXPECT_EQ(nullptr, GetModuleHandleA("Preview.dll"));
}

TEST(PreviewLibrary, ModalCloseDisablesTheOwnerAndPassesAQuitOn)
{
    HMODULE lib = LoadLibraryA(LibraryPath().c_str());
    ASSERT_NE(nullptr, lib);
    auto alloc = Bind<PreviewAllocFn>(lib, "PreviewAlloc");
    auto open = Bind<PreviewOpenFn>(lib, "PreviewOpen");
    auto start = Bind<PreviewStartDataFn>(lib, "PreviewStartData");
    auto point = Bind<PreviewWritePointFn>(lib, "PreviewWritePoint");
    auto end = Bind<PreviewEndDataFn>(lib, "PreviewEndData");
    auto close = Bind<PreviewCloseFn>(lib, "PreviewClose");
    auto valid = Bind<IsValidHandleFn>(lib, PREVIEW_ISVALIDHANDLE_NAME);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SvPreviewOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "SvPreviewOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    for (bool byQuit : {false, true}) {
        int32_t h = alloc("TestRoot", "PreviewTest", 0, 800, 2000, 0);
        ASSERT_GE(h, 0);
        // Here an owner and a 1 after it are passed, and close(h) then blocks until the window is
        // closed or a quit arrives.
        ASSERT_TRUE(open(h, owner, 1, 0, 1, 40.0f));
        start(h);
        point(h, 100, 100, 1, 2);
        end(h);
        // The timer callback has to convert to a plain function pointer, so its lambda captures
        // nothing and reads statics. They outlive a round and are set anew in each.
        static bool ownerDisabled;
        static bool quit;
        ownerDisabled = false;
        quit = byQuit;
        static HWND s_owner;
        s_owner = owner;
        // Set before close(h) because that call blocks and its message loop has to dispatch the
        // timer. The callback kills the timer first, so it acts once.
        UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            // Sampled while close(h) is still running; afterwards the owner is enabled again.
            ownerDisabled = !IsWindowEnabled(s_owner);
            if (quit)
                PostQuitMessage(7);
            else
                PostMessageA(FindWindowExA(nullptr, nullptr, "_Preview_LIB", nullptr), WM_CLOSE, 0, 0);
        });
        ASSERT_NE(0u, timer);
        ASSERT_TRUE(close(h));
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(IsWindowEnabled(owner));
        if (byQuit) {
            MSG msg;
            // The modal loop has to pass the quit on with its exit code 7, or an outer message
            // loop would not learn of it. PM_REMOVE keeps it from ending later loops.
            ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
            EXPECT_EQ(WPARAM(7), msg.wParam);
            // A quit ends the waiting but not the window, so the test closes the frame itself.
            HWND frame = FindWindowExA(nullptr, nullptr, "_Preview_LIB", nullptr);
            ASSERT_NE(nullptr, frame);
            SendMessageA(frame, WM_CLOSE, 0, 0);
        } else {
            EXPECT_FALSE(valid(h));  // closed by the operator
        }
    }
    DestroyWindow(owner);
    FreeLibrary(lib);
}

}  // namespace
