// The main and info windows of the digitizing station under the display, made from session
// records as the entry makes them (keys 1000 and 1001, the side made active first): the world
// fit, the station message, the two sides of a twin station, and the info window's list.
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/window/DGT_Frame.h"
#include "digitizing/window/DGT_InfoView.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/model/DGT_View.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "digitizing/tests/PlacedPiece.h"
#include "digitizing/tests/StationDriver.h"
#include "digitizing/tests/StationWindows.h"
#include "digitizing/tests/TestClasses.h"
#include "nesting/station/model/MirrCalib.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

HINSTANCE Module()
{
    return GetModuleHandleA(nullptr);
}

// A piece window for the piece-menu stand-in: a plain child of the main window.
HWND TestMenu(DGT_Session& s)
{
    return CreateWindowExA(0, "STATIC", "menu", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, s.mainWindow, nullptr, Module(),
                           nullptr);
}

// The sides of the test: records of keys 1000 + position, one of them active.
std::vector<DGT_Session*> g_sides;
int32_t g_activeKey = 0;

DGT_Session* FindTestSide(int32_t key)
{
    for (DGT_Session* s : g_sides)
        if (s->key == key)
            return s;
    return nullptr;
}

const dgt::Sides TestSides{
    FindTestSide,
    [] { return g_activeKey; },
    [](int32_t key) { g_activeKey = key; },
    [] { return int32_t(g_sides.size()); },
    [](int32_t i) { return i >= 0 && size_t(i) < g_sides.size() ? g_sides[size_t(i)] : nullptr; },
};

INT_PTR g_answer = 0;
int g_asked = 0;
INT_PTR Answer(HWND, DGT_Session&)
{
    ++g_asked;
    return g_answer;
}

// One or two sides made as the entry makes them: sessions in the table, one layout, options,
// calibration, work record; the windows created with the side made active first.
class Station : public testing::Test {
protected:
    void SetUp() override
    {
        classes_ = dgttest::StationWindowClasses();
        companions_ = dgt::StationCompanions();
        sides_before_ = dgt::StationSides();
        dgt::StationCompanions().startMenu = TestMenu;
        dgt::StationCompanions().askEndCut = Answer;
        dgt::StationSides() = TestSides;
        g_answer = 0;
        g_asked = 0;
    }
    void TearDown() override
    {
        for (DGT_Session* s : sides_)
            if (s->mainWindow && IsWindow(s->mainWindow))
                DestroyWindow(s->mainWindow);
        svtest::PumpMessages(20);
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        for (DGT_Session* s : sides_) {
            FreeDgtSession(s);
            delete s->options;
            delete s->mirror;
            if (s->work)
                s->work->FreeObjects();
            SvHeapFree(s->work);
            SvHeapFree(s);
        }
        delete layout_;
        g_sides.clear();
        g_activeKey = 0;
        classes_.reset();
        // What the library had installed comes back for the tests after these.
        dgt::StationSides() = sides_before_;
        dgt::StationCompanions() = companions_;
    }

    void Make(int sides, int32_t width = 3000, int32_t length = 1000)
    {
        for (int i = 0; i < sides; ++i) {
            DGT_Session* s = SvHeapAllocArray<DGT_Session>(1);
            s->key = 1000 + i;
            sides_.push_back(s);
        }
        g_sides = sides_;
        layout_ = new DGT_Layout(sides_[0]->key, sides == 2 ? sides_[1]->key : -1);
        for (DGT_Session* s : sides_) {
            s->layout = layout_;
            s->options = new dgt::Options;
            s->mirror = new MirrCalib(Module());
            s->work = SvHeapAllocArray<DGT_WorkRecord>(1);
            s->tableWidth = width;
            s->tableLength = length;
            s->calibColumn = s->calibRow = s->calibNodeColumn = s->calibNodeRow = -1;
        }
        for (int i = 0; i < sides; ++i) {
            g_activeKey = sides_[size_t(i)]->key;
            const INT_PTR param = i == 0 ? 0 : sides_[size_t(i)]->key;
            HWND w = CreateWindowExA(0, "DigitArrea", "Digit", WS_POPUP | WS_VISIBLE, 20 + 620 * i, 20, 600, 400,
                                     nullptr, nullptr, Module(), reinterpret_cast<void*>(param));
            ASSERT_NE(nullptr, w);
            ASSERT_EQ(w, sides_[size_t(i)]->mainWindow);
        }
        svtest::PumpMessages(50);
    }
    DGT_View& View(int i) { return *layout_->GetView(sides_[size_t(i)]->key); }
    // A placed piece of the view of side i: its view owns it from here.
    void Place(int i) { ASSERT_TRUE(dgttest::PlacePiece(View(i))); }

    std::vector<DGT_Session*> sides_;
    DGT_Layout* layout_ = nullptr;
    dgt::Companions companions_{};
    dgt::Sides sides_before_{};
    std::unique_ptr<dgttest::StationClassSwap> classes_;
};

RECT UpdateRect(HWND w)
{
    RECT r{0, 0, 0, 0};
    GetUpdateRect(w, &r, FALSE);
    return r;
}

}  // namespace

TEST_F(Station, WorldFitsTheWindowAndTheWorkAreaFollowsTheMargins)
{
    Make(1);
    DGT_Session& s = *sides_[0];
    s.options->area = LRECT(100, 200, 300, 400);
    s.options->ViewMenuInNest = 0;
    SendMessageA(s.mainWindow, WM_SIZE, 0, MAKELPARAM(600, 400));
    const DGT_View& v = View(0);
    EXPECT_EQ(LRECT(0, 1000, 3000, -1000), v.m_World);
    EXPECT_EQ(400, v.m_Device.bottom - v.m_Device.top);
    EXPECT_EQ(FRECT(100.0f, 800.0f, 2700.0f, 400.0f), v.workArea);
    // With the piece menu in the digitizing area the drawing starts below its strip.
    s.options->ViewMenuInNest = 1;
    SendMessageA(s.mainWindow, WM_SIZE, 0, MAKELPARAM(600, 400));
    EXPECT_EQ(50, View(0).m_Device.top);
    // A table of no width keeps the picture.
    const LRECT before = View(0).m_World;
    s.tableWidth = 0;
    SendMessageA(s.mainWindow, WM_SIZE, 0, MAKELPARAM(600, 400));
    EXPECT_EQ(before, View(0).m_World);
}

TEST_F(Station, TwinStationLinksTheSidesOnLayersZeroAndOne)
{
    Make(2);
    DGT_Session& left = *sides_[0];
    DGT_Session& right = *sides_[1];
    EXPECT_EQ(right.key, left.partnerKey);
    EXPECT_EQ(left.key, right.partnerKey);
    EXPECT_EQ(0, left.mirror->GetLayer());
    EXPECT_EQ(1, right.mirror->GetLayer());
    // The second window is made active; the first side ignores the mouse.
    EXPECT_EQ(1, IsDgtSessionReady(right.key));
    EXPECT_EQ(0, IsDgtSessionReady(left.key));
    EXPECT_NE(std::string::npos, svtest::WindowText(right.toolWindow).find("Right"));
    EXPECT_NE(std::string::npos, svtest::WindowText(left.toolWindow).find("Left (Single)"));
    // Switching: this side's companions shown, the other's hidden.
    left.toolsHidden = 0;
    EXPECT_EQ(1, ActivateDgtSession(left.key));
    EXPECT_EQ(1, IsDgtSessionReady(left.key));
    EXPECT_EQ(0, IsDgtSessionReady(right.key));
    EXPECT_TRUE(optest::OnDisplay(left.toolWindow));
    EXPECT_FALSE(optest::OnDisplay(right.toolWindow, false));
    // A busy side is not ready either; a single side cannot be switched to.
    left.busy = 1;
    EXPECT_EQ(0, IsDgtSessionReady(left.key));
    left.busy = 0;
    EXPECT_EQ(0, ActivateDgtSession(4711));
}

TEST_F(Station, StationMessageInvalidatesTheRectangleOrTheWindow)
{
    Make(1);
    HWND w = sides_[0]->mainWindow;
    UpdateWindow(w);
    ValidateRect(w, nullptr);
    RECT part{10, 20, 110, 70};
    SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_INVALIDATE, 0), reinterpret_cast<LPARAM>(&part));
    RECT u = UpdateRect(w);
    EXPECT_EQ(10, u.left);
    EXPECT_EQ(70, u.bottom);
    ValidateRect(w, nullptr);
    SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_INVALIDATE, 1), 0);
    RECT client;
    GetClientRect(w, &client);
    u = UpdateRect(w);
    EXPECT_EQ(client.right, u.right);
    EXPECT_EQ(client.bottom, u.bottom);
}

TEST_F(Station, MenuCodesInvalidateThePieceMenu)
{
    Make(1);
    HWND menu = sides_[0]->work->pieceMenu;
    ASSERT_NE(nullptr, menu);
    for (int code : {DGT_MSG_MENU, DGT_MSG_MENU2, DGT_MSG_MENU3}) {
        UpdateWindow(menu);
        ValidateRect(menu, nullptr);
        SendMessageA(sides_[0]->mainWindow, DGT_WM_STATION, MAKEWPARAM(code, 0), 0);
        EXPECT_GT(UpdateRect(menu).right, 0) << code;
    }
}

TEST_F(Station, EndOfCutDropsThePiecesOnTheAnswer)
{
    Make(1);
    DGT_Session& s = *sides_[0];
    for (INT_PTR answer : {INT_PTR(0), INT_PTR(1)}) {
        g_answer = answer;
        Place(0);
        s.busy = 1;
        const int before = View(0).pieceCount;
        SendMessageA(s.mainWindow, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_END_OF_CUT, 0), 0);
        EXPECT_EQ(0, s.busy);
        EXPECT_EQ(answer == 1 ? 0 : before, View(0).pieceCount);
    }
    EXPECT_EQ(2, g_asked);
    // A calibration session is not asked.
    s.calibFlags = DGT_Session::CALIB_SESSION;
    SendMessageA(s.mainWindow, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_END_OF_CUT, 0), 0);
    EXPECT_EQ(2, g_asked);
}

TEST_F(Station, MessageDuringADrawingIsHandledAfterwards)
{
    Make(1);
    DGT_Session& s = *sides_[0];
    HWND w = s.mainWindow;
    UpdateWindow(w);
    ValidateRect(w, nullptr);
    s.work->drawingBusy = 1;
    RECT part{10, 20, 110, 70};
    SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_INVALIDATE, 0), reinterpret_cast<LPARAM>(&part));
    s.busy = 1;
    SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_END_OF_CUT, 0), 0);
    EXPECT_EQ(0, UpdateRect(w).right);
    EXPECT_EQ(1, s.busy);
    s.work->drawingBusy = 0;
    // Neither is lost; the rectangle, gone by now, became the whole window. Only the timer's
    // messages are handled here: a paint would validate the window.
    for (int i = 0; i < 100 && s.busy; ++i) {
        Sleep(5);
        MSG m;
        while (PeekMessageA(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE))
            DispatchMessageA(&m);
    }
    EXPECT_EQ(0, s.busy);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, UpdateRect(w).right);
}

TEST_F(Station, SettingsBroadcastReachesBothSidesAndReloadsTheCalibrationOptions)
{
    Make(2);
    // Changed under the calibration options of each side.
    auto write = [](const char* side, DWORD value) {
        HKEY key;
        const std::string path = std::string("Software\\Ombrel\\Sarvel\\Calibrate\\") + side;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        RegSetValueExA(key, "Line Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    };
    write("Left", 7);
    write("Right", 9);
    EXPECT_EQ(1, BroadcastDgtMessage(DGT_MSG_SETTINGS, 0, 0));
    EXPECT_EQ(7, sides_[0]->options->ilcalib.LineWidth);
    EXPECT_EQ(9, sides_[1]->options->ilcalib.LineWidth);
    write("Left", 2);
    write("Right", 2);
}

TEST_F(Station, ClosingRefusesWhileEitherSideHoldsPieces)
{
    Make(2);
    DGT_Session& left = *sides_[0];
    DGT_Session& right = *sides_[1];
    Place(1);
    // The right side's view takes the right half of its window.
    RECT client;
    GetClientRect(right.mainWindow, &client);
    View(1).m_Device.left = client.right / 2;
    std::string text;
    RECT box{0, 0, 0, 0};
    svtest::DialogAnswerer answer("Nest area Right ", [&](HWND d) {
        EnumChildWindows(
            d,
            [](HWND c, LPARAM p) {
                const std::string t = svtest::WindowText(c);
                if (t.find("Remove pieces") != std::string::npos)
                    *reinterpret_cast<std::string*>(p) = t;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
        GetWindowRect(d, &box);
        svtest::SaveScreenshot("DigitCloseRefused");
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(0, CloseDgtSession(left.key));
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ("Remove pieces from the nest area before closing nesting !", text);
    POINT half{(client.right / 2 + client.right) / 2, 0};
    ClientToScreen(right.mainWindow, &half);
    EXPECT_NEAR(double(half.x), double(box.left + box.right) / 2, 3.0);
    EXPECT_TRUE(IsWindow(left.mainWindow));
    EXPECT_TRUE(IsWindow(right.mainWindow));
    // Empty sides close: both windows go.
    View(1).FreeKus();
    HWND l = left.mainWindow, r = right.mainWindow;
    EXPECT_EQ(1, CloseDgtSession(left.key));
    EXPECT_FALSE(IsWindow(l));
    EXPECT_FALSE(IsWindow(r));
}

TEST_F(Station, InfoWindowListsThePiece)
{
    Make(1);
    DGT_Session& s = *sides_[0];
    ASSERT_NE(nullptr, s.infoWindow);
    HWND list = GetDlgItem(s.infoWindow, 961);
    ASSERT_NE(nullptr, list);
    auto rows = [&] { return svtest::ListBoxLines(list); };
    SendMessageA(s.infoWindow, DGT_IV_SHOWPIECE, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"\"No actual piece\""}, rows());
    auto* k = new DGT_Kus;
    k->nameIndex = layout_->objectNames.AddText("Vamp");
    k->sizeIndex = layout_->sizes.Add("42", 0);
    k->widthIndex = layout_->widths.Add("F", 0);
    k->angle = 270.0f;
    k->flags = DGT_Kus::FLAG_MIRROR_Y;
    ASSERT_EQ(1, layout_->AddKus(k));
    SendMessageA(s.infoWindow, DGT_IV_SHOWPIECE, 0, reinterpret_cast<LPARAM>(k));
    EXPECT_EQ((std::vector<std::string>{"Name  : Vamp", "Size  : 42 F", "Rotate: -90", "Flopped"}), rows());
    SendMessageA(s.infoWindow, DGT_IV_SHOWROTATION, 0, MAKELPARAM(181, 1));
    EXPECT_EQ((std::vector<std::string>{"Name  : Vamp", "Size  : 42 F", "Rotate: -179", "Flipped"}), rows());
    // Hide and show through its system menu; the smallest size it takes.
    s.infoHidden = 0;
    ShowWindow(s.infoWindow, SW_SHOW);
    SendMessageA(s.infoWindow, WM_SYSCOMMAND, 963, 0);
    EXPECT_FALSE(optest::OnDisplay(s.infoWindow, false));
    EXPECT_EQ(1, s.infoHidden);
    MINMAXINFO mm{};
    SendMessageA(s.infoWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    EXPECT_EQ(80, mm.ptMinTrackSize.x);
    EXPECT_EQ(120, mm.ptMinTrackSize.y);
}

TEST_F(Station, TheTableOnTheScreenWithTheCrossFollowingTheMouse)
{
    Make(1, 94487, 39369);
    DGT_Session& s = *sides_[0];
    s.options->view_grid = 1;
    s.options->view_work_area = 1;
    s.options->area = LRECT(2000, 2000, 2000, 2000);
    s.lines->active = 1;
    DGT_Line& l = s.lines->lines[0];
    for (int i = 0; i < 6; ++i)
        l.AddPoint(20000.0f + 8000.0f * float(i % 3), 10000.0f + 6000.0f * float(i / 3 + (i % 2)));
    InvalidateRect(s.mainWindow, nullptr, TRUE);
    UpdateWindow(s.mainWindow);
    svtest::SendMouseMove(s.mainWindow, 300, 200);
    svtest::PumpMessages(50);
    // Back and forth through whole table units: within a pixel.
    EXPECT_NEAR(300, View(0).crossX, 1);
    EXPECT_NEAR(200, View(0).crossY, 1);
    svtest::SaveScreenshot("DigitStationTable");
    // A repaint between two moves leaves no cross or rubber band behind: what the window shows
    // after the second move is what a repaint there shows (the tool window, kept in front of
    // the main window, out of the picture).
    if (s.toolWindow)
        ShowWindow(s.toolWindow, SW_HIDE);
    InvalidateRect(s.mainWindow, nullptr, TRUE);
    UpdateWindow(s.mainWindow);
    svtest::SendMouseMove(s.mainWindow, 420, 120);
    svtest::PumpMessages(20);
    const std::vector<uint32_t> moved = dgttest::ShownPixels(s.mainWindow);
    InvalidateRect(s.mainWindow, nullptr, TRUE);
    UpdateWindow(s.mainWindow);
    svtest::PumpMessages(20);
    const std::vector<uint32_t> repainted = dgttest::ShownPixels(s.mainWindow);
    ASSERT_FALSE(moved.empty());
    ASSERT_EQ(moved.size(), repainted.size());
    size_t differ = 0;
    for (size_t i = 0; i < moved.size(); ++i)
        differ += moved[i] != repainted[i] ? 1 : 0;
    EXPECT_EQ(0u, differ);
    EXPECT_NEAR(420, View(0).crossX, 1);
    // In calibration the marks only.
    s.mirror->Define("test", "", 94487.0f, 39369.0f, 5, 7);
    s.mirror->AllocGrid(1);
    InvalidateRect(s.mainWindow, nullptr, TRUE);
    UpdateWindow(s.mainWindow);
    svtest::SaveScreenshot("DigitStationCalibration");
}
