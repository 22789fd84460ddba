// The station's "Digitize options" sheet opened through the Properties export compiled into the
// test, driven from the answerer's thread timer with real control messages; the station's keys
// and the cutting interface's devices deleted around every case.
#pragma once
#include "digitizing/window/DGT_Entry.h"
#include "digitizing/window/DGT_Exports.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_OptionsSheet.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "nesting/tests/CutterRig.h"
#include "nesting/tests/StationFixture.h"
#include "digitizing/tests/EntryFixture.h"
#include "common/tests/support/OperatorInput.h"
#include "common/tests/support/SheetTabs.h"
#include "common/tests/support/SvTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dgttest {

const char* const DigitKey = "Software\\Ombrel\\Sarvel\\Digit";
const char* const SheetCaption = "Digitize options";

inline void ClearStationKeys()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, DigitKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, CalibrateKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
}

// Devices 1 to n of the real cutting interface, each of its model writing to a file.
inline void DefineDevices(const std::vector<std::pair<std::string, DWORD>>& devices)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
    int32_t table[100] = {};
    for (size_t i = 0; i < devices.size(); ++i) {
        const std::string vcd = "VCD\\VCD" + std::to_string(i + 1);
        cutrig::SetDword(vcd, "TypDriver", devices[i].second);
        cutrig::SetText(vcd, "NameVCD", devices[i].first);
        cutrig::SetDword(vcd, "LastWorkJob", DWORD(-2));
        cutrig::SetDword(vcd + "\\out", "method", 9);
        cutrig::SetText(vcd + "\\out", "OutFile", svtest::TempDir() + "vcd" + std::to_string(i + 1) + ".plt");
        table[i + 1] = 1;
    }
    cutrig::SetValue("VCD", "AccessVCD", REG_BINARY, table, sizeof table);
    cutrig::SetDword("VCD", "numVCD", DWORD(devices.size()));
    cutrig::SetDword("VCD", "Version", 30300);
}

class DigitSheetTest : public ::testing::Test {
protected:
    // Page positions of the full sheet with the device page.
    enum : int { Misc, View, Colors, Devices, System, Calibration, Logging };

    void SetUp() override
    {
        EnsureAttached();
        ClearStationKeys();
        dgt::SetOptionsLastPage(dgt::PageMisc);
        owner = stationtest::MakeWindow("Owner", 0, 0, 600, 400);
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        ClearStationKeys();
        g_DgtRestricted = 0;
        dgt::SetOptionsLastPage(dgt::PageMisc);
    }
    // Opens the sheet through the export; act drives it and closes it.
    void Run(int32_t restricted, const std::function<void(HWND sheet)>& act)
    {
        svtest::DialogAnswerer a(SheetCaption, act);
        Properties(owner, 0x409, restricted);
        EXPECT_TRUE(a.Answered());
        EXPECT_FALSE(g_DgtSessions.IsAllocated()) << "Properties takes its session table down";
    }
    // The page of the tab titled so, shown; null when the sheet has none.
    static HWND ShowTitled(HWND sheet, const std::string& title)
    {
        const int i = TabIndex(sheet, title);
        if (i < 0)
            return nullptr;
        PropSheet_SetCurSel(sheet, nullptr, i);
        return PropSheet_GetCurrentPageHwnd(sheet);
    }
    static std::string TabTitle(HWND sheet, int i) { return svtest::SheetTabTitle(sheet, i); }
    static int TabIndex(HWND sheet, const std::string& title) { return svtest::SheetTabIndex(sheet, title); }
    static std::string Titles(HWND sheet) { return svtest::SheetTabTitles(sheet); }
    static std::string Current(HWND sheet)
    {
        return TabTitle(sheet, PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)));
    }
    // A screenshot of the sheet once every page control has painted.
    static void Shot(HWND sheet, const char* name)
    {
        RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        svtest::PumpMessages(100);
        svtest::SaveScreenshot(name);
    }
    // Typed as the operator types: the box takes the focus, its text is replaced by characters,
    // and the focus moves on (the box reports that it lost it).
    static void Type(HWND page, int id, const char* text)
    {
        HWND e = GetDlgItem(page, id);
        SetFocus(e);
        SendMessageA(e, EM_SETSEL, 0, -1);
        SendMessageA(e, WM_CLEAR, 0, 0);
        for (const char* c = text; *c; ++c)
            svtest::SendChar(e, *c);
        SetFocus(GetDlgItem(page, IDC_OPT_DEFAULT));
    }
    static std::string Text(HWND page, int id) { return svtest::WindowText(GetDlgItem(page, id)); }
    static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    // A combo box line chosen as the operator chooses it: the list dropped and the line clicked.
    static void Choose(HWND page, int id, int line)
    {
        EXPECT_TRUE(optest::ChooseInCombo(GetDlgItem(page, id), line)) << "combo " << id << " line " << line;
    }
    static dgt::Options Stored(int side = 0)
    {
        dgt::Options o;
        o.Load(nullptr, nullptr, nullptr, side);
        return o;
    }
    HWND owner = nullptr;
};

}  // namespace dgttest
