// A call of the digitizing station as the order manager makes it: the block with two area
// records, the owner window, the cutting interface's stand-in, and a driver that acts inside the
// station's loop from a thread timer.
#pragma once
#include "digitizing/window/DGT_Entry.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/window/DGT_Windows.h"
#include "digitizing/HandDgtParams.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/tests/StationFixture.h"
#include "digitizing/tests/ScratchCalibration.h"
#include "digitizing/tests/StationDriver.h"
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dgttest {

inline void EnsureAttached()
{
    static bool done = false;
    if (!done) {
        DGT_Attach(GetModuleHandleA(nullptr));
        done = true;
    }
}


// The block and two areas, as the order manager fills them for one digitizing window.
struct Call {
    HandDgtParams block{};
    HandDgtArea areas[2]{};
    int32_t sizes[2][2] = {{2400, 1200}, {2400, 1200}};
    HN_CLS_IOKUS* results[2] = {nullptr, nullptr};

    explicit Call(HWND parent, uint32_t flags = HandDgtArea::FLAG_WINDOWS)
    {
        for (int i = 0; i < 2; ++i) {
            HandDgtArea& a = areas[i];
            a.flags = flags;
            a.windows = 1;
            a.unitSystem = 1;
            a.reserved1 = 1;
            a.tableWidth = &sizes[i][0];
            a.tableLength = &sizes[i][1];
            a.widthMultiplier = 1;
            a.result = (flags & HandDgtArea::FLAG_CALIBRATION) ? nullptr : &results[i];
        }
        block.parent = parent;
        block.language = 0x409;
        block.nameText = "MARKER.ORD";
        block.codeText = "RUD";
        block.windowCount = 1;
        block.areas = areas;
        block.areaCount = 1;
    }
    ~Call() { FreeResults(); }
    // As the order manager frees what it was given.
    void FreeResults()
    {
        for (int i = 0; i < 2; ++i)
            if (HN_CLS_IOKUS* r = results[i]) {
                for (int32_t k = 0; k <= areas[i].resultCount && areas[i].resultCount >= 0; ++k)
                    r[k].Free();
                SvHeapFree(r);
                results[i] = nullptr;
            }
    }
    int32_t Run() { return DGT_HandDgt(&block, "-1"); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
};

// The points' marks on the lines off, as the options sheet saves them: a line shows its points
// only by the mark a line of one point (a lone drill) has.
inline void SavePointMarksOff()
{
    dgt::Options o;
    o.Load(nullptr, nullptr, nullptr, 0);
    o.view_PointsOnLine = 0;
    o.Save(nullptr, nullptr, nullptr, 0);
}

// Answers what closing the station asks (No, or the box closed) once *closing is set; before
// that every box is left to the test's own answerers. A shot of the question is kept by name.
inline std::unique_ptr<svtest::DialogAnswerer> AnswerClosing(const bool* closing, const char* shot, DWORD ms)
{
    return std::unique_ptr<svtest::DialogAnswerer>(new svtest::DialogAnswerer(nullptr, [closing, shot](HWND dlg) {
        if (!*closing)
            return;
        svtest::SaveScreenshot(shot);
        if (GetDlgItem(dlg, IDNO))
            svtest::ClickDialogButton(dlg, IDNO);
        else
            PostMessageA(dlg, WM_CLOSE, 0, 0);
    }, ms, 3));
}

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\Digit");
        // Each side's calibration sets in a fresh file of the test's own (an empty file holds
        // no set, and says nothing about it).
        calibFile = svtest::TempDir() + "dgt_entry_calib.bin";
        ASSERT_TRUE(UseScratchCalibration(calibFile));
        EnsureAttached();
        parent = stationtest::MakeWindow("Order manager", 0, 0, 300, 200);
        ASSERT_NE(parent, nullptr);
        device.reset(new ScopedCutDeviceDouble(script));
    }
    void TearDown() override
    {
        device.reset();
        DestroyMainWindows();
        DestroyWindow(parent);
        g_DgtSessions.Free();
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\Digit");
        DropScratchCalibration(calibFile);
    }
    std::string calibFile;
    HWND parent = nullptr;
    CutDeviceScript script;
    std::unique_ptr<ScopedCutDeviceDouble> device;
};

}  // namespace dgttest
