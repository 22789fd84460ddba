// The station message and the two sides inside a run of the station as the order manager starts
// it (HandDgt): the real main windows, their loop, and the steps acting from a thread timer.
#include "digitizing/tests/EntryFixture.h"
#include "digitizing/tests/PlacedPiece.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "digitizing/window/DGT_Exports.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/HandDgtRestore.h"
#include <commctrl.h>
#include "common/WinProc.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/tests/support/OperatorInput.h"

#include <string>

namespace {

using dgttest::Call;
using dgttest::Driver;
using dgttest::EntryTest;
using dgttest::MainWindows;

// The piece menu's stand-in: a plain child of the window that hosts it.
HWND TestMenu(DGT_Session& s)
{
    return CreateWindowExA(0, "STATIC", "menu", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, s.mainWindow, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

int g_asked = 0;
INT_PTR DropPieces(HWND, DGT_Session&)
{
    ++g_asked;
    return 1;
}

void Place(DGT_Session& s)
{
    ASSERT_TRUE(dgttest::PlacePiece(*DGT_SessionView(&s)));
}

int Pieces(const DGT_Session& s)
{
    return DGT_SessionView(&s)->pieceCount;
}

RECT UpdateRect(HWND w)
{
    RECT r{0, 0, 0, 0};
    GetUpdateRect(w, &r, FALSE);
    return r;
}

// The main window's procedure under a test: while armed, the erase that starts a paint sends
// the station messages a cutting run sends at any time (an end of cut, a repaint of a part).
WNDPROC g_frameProc = nullptr;
bool g_armed = false;
RECT g_part{10, 20, 110, 70};
LRESULT DuringPaint(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_ERASEBKGND && g_armed) {
        g_armed = false;
        SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_END_OF_CUT, 0), 0);
        SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_INVALIDATE, 0), reinterpret_cast<LPARAM>(&g_part));
    }
    return CallWindowProcA(g_frameProc, w, msg, wParam, lParam);
}

class StationRun : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        companions_ = dgt::StationCompanions();
        dgt::StationCompanions().startMenu = TestMenu;
        dgt::StationCompanions().askEndCut = DropPieces;
        g_asked = 0;
    }
    void TearDown() override
    {
        dgt::StationCompanions() = companions_;
        EntryTest::TearDown();
    }
    dgt::Companions companions_{};
};

// Writes a calibration option of a side; the value there before comes back with the object.
class CalibValue {
public:
    CalibValue(const char* side, const char* name) : path_(std::string("Software\\Ombrel\\Sarvel\\Calibrate\\") + side), name_(name)
    {
        DWORD size = sizeof old_;
        had_ = RegGetValueA(HKEY_CURRENT_USER, path_.c_str(), name, RRF_RT_REG_DWORD, nullptr, &old_, &size) ==
               ERROR_SUCCESS;
    }
    ~CalibValue()
    {
        if (had_)
            Write(old_);
        else
            RegDeleteKeyValueA(HKEY_CURRENT_USER, path_.c_str(), name_);
    }
    void Write(DWORD value)
    {
        RegSetKeyValueA(HKEY_CURRENT_USER, path_.c_str(), name_, REG_DWORD, &value, sizeof value);
    }
    CalibValue(const CalibValue&) = delete;
    CalibValue& operator=(const CalibValue&) = delete;

private:
    std::string path_;
    const char* name_;
    DWORD old_ = 0;
    bool had_ = false;
};

}  // namespace

TEST_F(StationRun, StationMessagesOfOneSide)
{
    Call c(parent);
    Driver d(parent);
    DGT_Session* s = nullptr;
    HWND w = nullptr;
    d.steps.push_back([&] {
        if (MainWindows().size() != 1 || !IsWindowVisible(MainWindows()[0]))
            return false;
        s = g_DgtSessions.GetActive();
        w = MainWindows()[0];
        EXPECT_EQ(w, s->mainWindow);
        return true;
    });
    // Code 3: the rectangle given, or the whole window.
    d.steps.push_back([&] {
        UpdateWindow(w);
        ValidateRect(w, nullptr);
        RECT part{10, 20, 110, 70};
        SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_INVALIDATE, 0), reinterpret_cast<LPARAM>(&part));
        const RECT u = UpdateRect(w);
        EXPECT_TRUE(EqualRect(&part, &u)) << u.left << "," << u.top << " " << u.right << "," << u.bottom;
        ValidateRect(w, nullptr);
        SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_INVALIDATE, 1), 0);
        RECT client, all = UpdateRect(w);
        GetClientRect(w, &client);
        EXPECT_TRUE(EqualRect(&client, &all));
        return true;
    });
    // Codes 4, 5 and 11: the piece menu is drawn again.
    d.steps.push_back([&] {
        const HWND menu = dgt::PieceMenu(*s);
        EXPECT_NE(nullptr, menu);
        if (!menu)
            return true;
        for (int code : {DGT_MSG_MENU, DGT_MSG_MENU2, DGT_MSG_MENU3}) {
            UpdateWindow(menu);
            ValidateRect(menu, nullptr);
            SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(code, 0), 0);
            EXPECT_GT(UpdateRect(menu).right, 0) << code;
        }
        return true;
    });
    // Code 9: the side is free again and, on the answer, its pieces are dropped.
    d.steps.push_back([&] {
        Place(*s);
        s->busy = 1;
        SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_END_OF_CUT, 0), 0);
        EXPECT_EQ(0, s->busy);
        EXPECT_EQ(1, g_asked);
        EXPECT_EQ(0, Pieces(*s));
        return true;
    });
    // Messages that come while the window paints wait for the paint, and none is lost.
    d.steps.push_back([&] {
        Place(*s);
        s->busy = 1;
        g_frameProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sv::GuardedWndProc<DuringPaint>)));
        g_armed = true;
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        EXPECT_FALSE(g_armed) << "the paint erased the window";
        EXPECT_EQ(1, s->busy) << "not handled inside the paint";
        EXPECT_EQ(1, Pieces(*s));
        return true;
    });
    d.steps.push_back([&] { return s->busy == 0 && Pieces(*s) == 0; });
    d.steps.push_back([&] {
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
        EXPECT_EQ(2, g_asked);
        // The side closes through the station's own path, and the loop ends with it.
        EXPECT_EQ(1, CloseDgtSession(s->key));
        return true;
    });
    ASSERT_EQ(1, c.Run());
    EXPECT_TRUE(d.Done()) << "steps done: " << d.next;
    EXPECT_FALSE(d.timedOut);
    EXPECT_TRUE(MainWindows().empty());
}

TEST_F(StationRun, TheTwoSidesOfATwinStation)
{
    Call c(parent);
    c.block.windowCount = 2;
    c.areas[0].windows = 2;
    Driver d(parent);
    DGT_Session *left = nullptr, *right = nullptr;
    CalibValue leftWidth("Left", "Line Width"), rightWidth("Right", "Line Width");
    d.steps.push_back([&] {
        if (MainWindows().size() != 2)
            return false;
        left = g_DgtSessions.At(0);
        right = g_DgtSessions.At(1);
        return true;
    });
    // The cross follows the mouse on the active side only.
    d.steps.push_back([&] {
        const DGT_View& lv = *DGT_SessionView(left);
        const DGT_View& rv = *DGT_SessionView(right);
        const int32_t leftX = lv.crossX;
        svtest::SendMouseMove(right->mainWindow, 200, 150);
        svtest::SendMouseMove(left->mainWindow, 300, 250);
        EXPECT_NEAR(200, rv.crossX, 1);
        EXPECT_NEAR(150, rv.crossY, 1);
        EXPECT_EQ(leftX, lv.crossX);
        return true;
    });
    // The second window made is the active side; activating the other swaps their companions.
    d.steps.push_back([&] {
        EXPECT_EQ(right->key, left->partnerKey);
        EXPECT_EQ(left->key, right->partnerKey);
        EXPECT_EQ(0, left->mirror->GetLayer());
        EXPECT_EQ(1, right->mirror->GetLayer());
        EXPECT_EQ(1, IsDgtSessionReady(right->key));
        EXPECT_EQ(0, IsDgtSessionReady(left->key));
        left->toolsHidden = 0;
        right->toolsHidden = 0;
        EXPECT_EQ(1, ActivateDgtSession(left->key));
        EXPECT_EQ(1, IsDgtSessionReady(left->key));
        EXPECT_EQ(0, IsDgtSessionReady(right->key));
        EXPECT_TRUE(optest::OnDisplay(left->toolWindow));
        EXPECT_FALSE(optest::OnDisplay(right->toolWindow, false));
        EXPECT_EQ(1, ActivateDgtSession(right->key));
        EXPECT_TRUE(optest::OnDisplay(right->toolWindow));
        EXPECT_FALSE(optest::OnDisplay(left->toolWindow, false));
        return true;
    });
    // Code 10 reaches both sides: each takes up its own changed calibration option.
    d.steps.push_back([&] {
        leftWidth.Write(7);
        rightWidth.Write(9);
        EXPECT_EQ(1, BroadcastDgtMessage(DGT_MSG_SETTINGS, 0, 0));
        EXPECT_EQ(7, left->options->ilcalib.LineWidth);
        EXPECT_EQ(9, right->options->ilcalib.LineWidth);
        return true;
    });
    // Closing the left side while the right holds pieces: the right window says so, in its
    // half of the screen, and both sides stay.
    d.steps.push_back([&] {
        Place(*right);
        std::string text;
        RECT box{0, 0, 0, 0};
        svtest::DialogAnswerer answer("Nest area Right ", [&](HWND dialog) {
            EnumChildWindows(
                dialog,
                [](HWND child, LPARAM p) {
                    const std::string t = svtest::WindowText(child);
                    if (t.find("Remove pieces") != std::string::npos)
                        *reinterpret_cast<std::string*>(p) = t;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&text));
            EXPECT_EQ(right->mainWindow, GetWindow(dialog, GW_OWNER));
            GetWindowRect(dialog, &box);
            svtest::SaveScreenshot("DigitRunCloseRefused");
            svtest::ClickDialogButton(dialog, IDOK);
        });
        EXPECT_EQ(0, CloseDgtSession(left->key));
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ("Remove pieces from the nest area before closing nesting !", text);
        RECT half;
        GetWindowRect(right->mainWindow, &half);
        EXPECT_NEAR(double(half.left + half.right) / 2, double(box.left + box.right) / 2, 3.0);
        EXPECT_EQ(2u, MainWindows().size());
        EXPECT_NE(nullptr, left->mainWindow);
        return true;
    });
    // Emptied, the pair closes together and the loop ends once.
    d.steps.push_back([&] {
        DGT_SessionView(right)->FreeKus();
        EXPECT_EQ(1, CloseDgtSession(left->key));
        EXPECT_TRUE(MainWindows().empty());
        return true;
    });
    ASSERT_EQ(1, c.Run());
    EXPECT_TRUE(d.Done()) << "steps done: " << d.next;
    EXPECT_FALSE(d.timedOut);
}

namespace {

// How many pixels around the screen point of a client point differ between two screenshots.
int ChangedAround(const svtest::Bitmap& a, const svtest::Bitmap& b, POINT p, int r = 3)
{
    int n = 0;
    for (int y = p.y - r; y <= p.y + r; ++y)
        for (int x = p.x - r; x <= p.x + r; ++x)
            if (x >= 0 && y >= 0 && x < a.width && y < a.height && x < b.width && y < b.height &&
                a.At(x, y) != b.At(x, y))
                ++n;
    return n;
}

// The magnifier's picture of the table at a zoom, on white.
svtest::Bitmap Magnified(DGT_Session& s, HWND w, unsigned zoom, int width, int height)
{
    svtest::Bitmap out;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    const LRECT area(0, s.tableLength, s.tableWidth, 0);
    DGT_PaintArea(*DGT_SessionView(&s), s, dc, area, zoom, w);
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            out.pixels[size_t(y) * size_t(width) + size_t(x)] =
                uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return out;
}

POINT ScreenOf(HWND w, const DGT_View& v, float x, float y)
{
    const tagLPOINT d = v.WorldToDev(x, y);
    POINT p{d.x, d.y};
    ClientToScreen(w, &p);
    return p;
}

// The centre of a tool button on the screen, or (-1, -1).
POINT ToolButton(const DGT_Session& s, UINT command)
{
    const HWND bar = s.toolWindow ? FindWindowExA(s.toolWindow, nullptr, TOOLBARCLASSNAMEA, nullptr) : nullptr;
    RECT r{};
    const LRESULT i = bar ? SendMessageA(bar, TB_COMMANDTOINDEX, command, 0) : -1;
    if (i < 0 || !SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)))
        return POINT{-1, -1};
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar, &p);
    return p;
}

}  // namespace

// Pieces a restore record puts back are shown on the table and in the magnifier, the operator
// removes them with "Clear screen", and then the side closes.
TEST_F(StationRun, RestoredPiecesAreShownRemovedAndTheSideCloses)
{
    Call c(parent);
    c.sizes[0][0] = 24000;
    c.sizes[0][1] = 12000;
    Driver d(parent, 20000);
    DGT_Session* s = nullptr;
    HWND w = nullptr;
    svtest::Bitmap before, shown, cleared, magBefore, magShown, magCleared;
    HN_CLS_IOKUS record;
    HN_CLS_IOKUS* list[1] = {&record};
    HandDgtRestore r{};
    // A 6000 x 3000 piece put back with its centre at (6000, 4000): its bottom edge at y 2500.
    const float edgeX = 6000.0f, edgeY = 2500.0f;
    int asked = 0;
    svtest::DialogAnswerer question("Clear screen", [&](HWND q) {
        ++asked;
        svtest::SaveScreenshot("digitizing_restored_clear_question");
        svtest::ClickDialogButton(q, IDYES);
    }, 60000);
    d.steps.push_back([&] {
        if (MainWindows().size() != 1 || !IsWindowVisible(MainWindows()[0]))
            return false;
        s = g_DgtSessions.GetActive();
        w = MainWindows()[0];
        EXPECT_NE(nullptr, s->toolWindow);
        // The tools start hidden without stored options; the operator would show them.
        if (s->toolWindow && !IsWindowVisible(s->toolWindow))
            SendMessageA(s->toolWindow, WM_SYSCOMMAND, dgt::SC_TOOLS_HIDE, 0);
        return true;
    });
    d.steps.push_back([&] {
        auto* k = new DGT_Kus;
        k->nameIndex = int32_t(s->layout->objectNames.AddText("A"));
        k->pointCount = k->outerCount = 5;
        k->points = SvHeapAllocArray<tagAPOINT>(5);
        const float xs[5] = {0, 6000, 6000, 0, 0}, ys[5] = {0, 0, 3000, 3000, 0};
        ATR down;
        down.SetPen(1, 1);
        for (int i = 0; i < 5; ++i)
            k->points[i] = tagAPOINT(xs[i], ys[i], down);
        k->box.SetF(0.0f, 3000.0f, 6000.0f, 0.0f);
        k->position = tagAPOINT(3000, 1500, ATR());
        EXPECT_EQ(1, s->layout->AddKus(k));
        UpdateWindow(w);
        before = svtest::CaptureScreen();
        magBefore = Magnified(*s, w, 20, 1300, 700);
        record.SetName("A", nullptr, nullptr, nullptr, nullptr);
        record.boundaryBox = FRECT(3000.0f, 5500.0f, 9000.0f, 2500.0f);
        r.tableWidth = 24000;  // window 0: the side's own
        r.tableLength = 12000;
        r.pieceCount = 1;
        r.pieces = list;
        LoadDGT(&r);
        EXPECT_EQ(1, Pieces(*s));
        // The placed piece is a copy: the layout object that named it is not needed any more
        // (and would ask for storing at the end).
        s->layout->Clear();
        return true;
    });
    d.steps.push_back([&] {
        UpdateWindow(w);
        shown = svtest::CaptureScreen();
        svtest::SaveScreenshot("digitizing_restored_pieces");
        const POINT edge = ScreenOf(w, *DGT_SessionView(s), edgeX, edgeY);
        EXPECT_GT(ChangedAround(before, shown, edge), 0) << "the restored piece's edge is not drawn";
        magShown = Magnified(*s, w, 20, 1300, 700);
        const POINT m{LONG(edgeX / 20), LONG(edgeY / 20)};
        EXPECT_GT(ChangedAround(magBefore, magShown, m), 0) << "the magnifier does not show the piece";
        // The operator clears the table with the tool window's button.
        const POINT b = ToolButton(*s, dgt::CMD_CLEAR);
        EXPECT_GE(b.x, 0) << "no Clear screen button";
        SetForegroundWindow(s->toolWindow);
        svtest::InputClick(b.x, b.y);
        return true;
    });
    d.steps.push_back([&] { return Pieces(*s) == 0; });
    d.steps.push_back([&] {
        UpdateWindow(w);
        cleared = svtest::CaptureScreen();
        const POINT edge = ScreenOf(w, *DGT_SessionView(s), edgeX, edgeY);
        EXPECT_EQ(0, ChangedAround(before, cleared, edge)) << "the removed piece is still drawn";
        magCleared = Magnified(*s, w, 20, 1300, 700);
        EXPECT_EQ(magBefore.pixels, magCleared.pixels);
        // And the side closes (the path of its Sav, Ret and Alt+R): the refusal that held it
        // is gone.
        EXPECT_EQ(1, CloseDgtSession(s->key));
        return true;
    });
    ASSERT_EQ(1, c.Run());
    EXPECT_TRUE(d.Done()) << "steps done: " << d.next;
    EXPECT_FALSE(d.timedOut);
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(MainWindows().empty()) << "the station did not close";
}
