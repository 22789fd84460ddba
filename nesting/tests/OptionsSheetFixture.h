// The nesting options sheet opened through the Properties entry and driven from the test's
// thread: the station's keys deleted around each case, the sheet's page memory cleared, typed
// fields committed as the page sees them when they lose the focus.
#pragma once
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "common/tests/support/SvTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>

class OptionsSheetTest : public ::testing::Test {
protected:
    // Page positions of the full sheet.
    enum : int { Misc, Bump, View, Colors, Cutting, Devices, System, Nestomat, Park, Labeling, Calibration, Sequencer, Logging };

    void SetUp() override
    {
        stationtest::EnsureAttached();
        regtest::DeleteStationKeys();
        HN_SetOptionsLastPage(-1);
        owner = stationtest::MakeWindow("Owner", 0, 0, 600, 400);
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        regtest::DeleteStationKeys();
        // The Properties entry leaves its session record; the next test's table starts empty.
        g_NestSessions.Free();
        g_OptionsMode = 0;
        HN_SetOptionsLastPage(-1);
    }
    // Opens the sheet through the Properties entry; act drives it and closes it.
    void Run(uint32_t mode, const std::function<void(HWND sheet)>& act)
    {
        svtest::DialogAnswerer a("Nesting options", act);
        HN_Properties(owner, 0x409, mode);
        EXPECT_TRUE(a.Answered());
    }
    static HWND Show(HWND sheet, int index)
    {
        PropSheet_SetCurSel(sheet, nullptr, index);
        return PropSheet_GetCurrentPageHwnd(sheet);
    }
    // A screenshot of the sheet once every page control has painted.
    static void Shot(HWND sheet, const char* name)
    {
        RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        svtest::PumpMessages(100);
        svtest::SaveScreenshot(name);
    }
    static void Type(HWND page, int id, const char* text)
    {
        HWND e = GetDlgItem(page, id);
        SetWindowTextA(e, text);
        SendMessageA(e, EM_SETMODIFY, TRUE, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(e));
    }
    static std::string Text(HWND page, int id) { return svtest::WindowText(GetDlgItem(page, id)); }
    static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
    // A command as the control sends it (also for controls the template keeps hidden).
    static void Command(HWND page, int id, int code = BN_CLICKED)
    {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(page, id)));
    }
    static Options Stored()
    {
        Options o;
        o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        return o;
    }
    HWND owner = nullptr;
};
