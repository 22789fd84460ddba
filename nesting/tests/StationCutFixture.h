// A nest cut from the station as the operator cuts it: the station opened as the order manager
// opens one table, the cutting interface itself on a plotter that writes to a file (device 1, no
// device choice), and the steps of the operator's hands run one at a time in the station's loop.
#pragma once
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/tests/CutterRig.h"
#include "nesting/tests/RunFixture.h"
#include "nesting/tests/StationClicks.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace stationtest {

class CutAtTheStation : public RunTest {
protected:
    explicit CutAtTheStation(const char* plotName) : plotName_(plotName) {}

    void SetUp() override
    {
        RunTest::SetUp();
        if (HasFatalFailure())
            return;
        device.reset();  // the cutting interface itself, on the file below
        plot = svtest::TempDir() + plotName_;
        DeleteFileA(plot.c_str());
        cutrig::DefineFileDevice(plot);
        Options seed;
        seed.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        seed.ViewMenuInNest = 1;
        seed.system.ShowMagnify = 0;
        seed.system.ChooseVCD = 0;
        seed.system.LeftVCD = 1;
        Seed(seed);
        seed.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
        DeleteFileA(plot.c_str());
        RunTest::TearDown();
    }
    // The fixture's own options beside those above.
    virtual void Seed(Options&) {}

    static HN_NestSession* Session() { return g_NestSessions.GetActive(); }
    static HWND Frame() { return Session() ? Session()->windows->hwnd : nullptr; }
    static HWND CutDialog()
    {
        HN_NestSession* s = Session();
        HWND d = s && s->cutting ? s->cutting->GetDialog() : nullptr;
        return d && IsWindowVisible(d) ? d : nullptr;
    }

    // One step at a time: a step's own input pumps messages, and a question's modal loop runs
    // the driver's timer too.
    void Step(std::function<bool()> f) { OneAtATime(d, inStep, std::move(f)); }
    // Waits up to ms for the condition; a miss is told as a problem and the steps go on.
    void WaitStep(DWORD ms, std::function<bool()> f, std::string miss)
    {
        Step([this, ms, f, miss] {
            if (!since)
                since = GetTickCount();
            if (f()) {
                since = 0;
                return true;
            }
            if (GetTickCount() - since < ms)
                return false;
            problems.push_back(miss);
            since = 0;
            return true;
        });
    }
    void Key(WORD vk)
    {
        Step([vk] {
            KeyPress(vk);
            return true;
        });
    }

    // The steps in the station's loop, the station closed at their end (its nest may hold a
    // piece: the window goes as a crash of the order manager would close it).
    void RunTheStation(ShownArea& run)
    {
        Step([] {
            if (HN_NestSession* s = Session())
                DestroyWindow(s->windows->hwnd);
            return true;
        });
        EXPECT_EQ(HN_HandNest(&run.in), 1);
        EXPECT_FALSE(d.timedOut) << "steps done: " << d.next << " of " << d.steps.size();
    }
    void ReportProblems()
    {
        for (const std::string& p : problems)
            ADD_FAILURE() << p;
    }

    std::string plot;
    Driver d;
    bool inStep = false;
    DWORD since = 0;
    std::vector<std::string> problems;

private:
    const char* plotName_;
};

}  // namespace stationtest
