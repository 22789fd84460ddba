// The preview's table and windows linked into the test program, started once with its
// instance; each test frees the handles it took.
#pragma once
#include "preview/Preview.h"
#include "preview/core/PreviewCore.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <functional>
#include <string>

class PreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool started = false;
        if (!started) {
            pv::Attach(GetModuleHandleA(nullptr));
            pv::EnsureStarted();
            started = true;
        }
    }
    void SetUp() override { FreeAll(); }
    void TearDown() override
    {
        for (int h = 0; h < 20; ++h)
            if (PreviewWindow* w = pv::WindowOf(h))
                if (w->frame != nullptr) {
                    w->dataComplete = 1;
                    DestroyWindow(w->frame);
                }
        FreeAll();
        svtest::PumpMessages();
    }
    static void FreeAll()
    {
        for (int h = 0; h < 20; ++h)
            if (pv::IsValid(h))
                pv::Free(h);
        pv::GetError(0);  // the global error of the checks
    }
    // A handle with an open window (one step per millimetre unless told).
    int32_t Opened(float steps = 40.0f)
    {
        int32_t h = pv::Alloc("TestRoot", "PreviewTest", 0, 800, 2000, 0);
        EXPECT_GE(h, 0);
        EXPECT_TRUE(pv::Open(h, nullptr, 0, 1, steps));
        svtest::PumpMessages();
        return h;
    }
    static PreviewPage& Page(int32_t h, int n) { return pv::WindowOf(h)->pages[n - 1]; }
    // Runs the messages until `done` (true) or `ms` have passed (false).
    static bool WaitFor(const std::function<bool()>& done, DWORD ms)
    {
        DWORD end = GetTickCount() + ms;
        while (!done()) {
            if (LONG(GetTickCount() - end) >= 0)
                return false;
            svtest::PumpMessages(10);
        }
        return true;
    }
    // The text of a part of a window's status bar.
    static std::string Status(PreviewWindow* w, int part)
    {
        char buf[4096] = {};
        if (SendMessageA(w->status, SB_GETTEXTLENGTHA, WPARAM(part), 0) < LRESULT(sizeof buf))
            SendMessageA(w->status, SB_GETTEXTA, WPARAM(part), LPARAM(buf));
        return buf;
    }
};
