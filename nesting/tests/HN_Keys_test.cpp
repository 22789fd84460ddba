// The nesting window's keys, by real WM_KEYDOWN messages to a frame window.
#include "nesting/station/HN_Commands.h"
#include "nesting/station/HN_CursorKus.h"
#include "nesting/station/HN_CLS_IOKUS.h"
#include "nesting/station/HN_HandState.h"
#include "nesting/station/HN_Keys.h"
#include "nesting/station/HN_NestFrame.h"
#include "nesting/station/HN_NestLayout.h"
#include "nesting/station/HN_NestSession.h"
#include "nesting/station/HN_NestView.h"
#include "nesting/station/HN_Options.h"
#include "common/SvHeap.h"
#include "RegistryFixture.h"
#include "StationFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

std::vector<UINT>* g_spied = nullptr;
WNDPROC g_frameProc = nullptr;

// Records the frame's commands and keeps them from running.
LRESULT CALLBACK Spy(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COMMAND && g_spied) {
        g_spied->push_back(LOWORD(wp));
        return 0;
    }
    return CallWindowProcA(g_frameProc, w, msg, wp, lp);
}

class KeysTest : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
        g_NestSessions.Alloc(1);
        s = g_NestSessions.Add(0);
        s->layout = new HN_NestLayout(int32_t(s->key), 0);
        s->layout->pieces = SvHeapAllocArray<HN_NestKus*>(2);
        HN_CLS_IOKUS r;
        r.SetName("Vamp", "38", "G", "Oxford");
        const tagAPOINT pts[] = {{0, 0, ATR()}, {400, 0, ATR()}, {400, 200, ATR()}, {0, 200, ATR()}, {0, 0, ATR()}};
        r.SetPoints(pts, 5, 5);
        r.boundaryBox.SetF(0.0f, 200.0f, 400.0f, 0.0f);
        r.orderedOriginals = r.orderedFlipped = 3;
        s->layout->AddInputPiece(r, false, true);
        s->options = new Options;
        s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        s->pieceMenu = new HN_HandState();
        s->matWidth = 2000;
        s->matLength = 1000;
        g_NestSessions.SetActive(s->key);
        frame = CreateWindowExA(WS_EX_CLIENTEDGE, "TICPROCDLL", "Projector Nesting",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 800, 500, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(frame, nullptr);
        ShowWindow(frame, SW_SHOWNOACTIVATE);
        svtest::PumpMessages(50);
    }
    void TearDown() override
    {
        g_spied = nullptr;
        if (IsWindow(frame))
            DestroyWindow(frame);
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        delete s->layout;
        delete s->options;
        if (s->pieceMenu)
            s->pieceMenu->FreeSelection();
        delete s->pieceMenu;
        g_NestSessions.Free();
        regtest::StationRegistry::TearDown();
    }
    void Key(UINT vk) { SendMessageA(frame, WM_KEYDOWN, vk, 1); }
    HN_NestKus& Template() { return *s->layout->pieces[0]; }
    void PieceOnCursor()
    {
        s->pieceMenu->repeatKus = &Template();
        s->pieceMenu->cursor = new DSP_CursorKus(s, &Template());
    }
    HN_NestKus* Nest(float x, float y)
    {
        HN_NestView& v = *s->View();
        auto* k = new HN_NestKus(Template());
        k->MoveToOrigin();
        k->Move(tagAPOINT(x, y, ATR()));
        k->screenPointCount = k->pointCount;
        v.screenPoints[v.count] = SvHeapAllocArray<int32_t>(size_t(k->pointCount) * 2);
        v.pieces[v.count++] = k;
        return k;
    }
    void SpyCommands(std::vector<UINT>& into)
    {
        g_spied = &into;
        g_frameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Spy)));
    }

    HN_NestSession* s = nullptr;
    HWND frame = nullptr;
};

}  // namespace

TEST_F(KeysTest, CursorKeysTurnAndFlipThePiece)
{
    PieceOnCursor();
    const struct {
        UINT vk;
        float angle;
    } turns[] = {{VK_PRIOR, 180}, {VK_NEXT, 0}, {VK_HOME, 90}, {VK_END, 0}, {VK_LEFT, 2},
                 {VK_RIGHT, 0},   {VK_UP, 5},   {VK_DOWN, 0}};
    for (const auto& t : turns) {
        Key(t.vk);
        EXPECT_NEAR(std::fmod(s->pieceMenu->cursor->GetAngle() + 360.0f, 360.0f), t.angle, 1e-3f) << t.vk;
    }
    const float start = s->pieceMenu->cursor->GetAngle();
    for (int i = 0; i < 4; ++i)
        Key(VK_HOME);
    EXPECT_NEAR(s->pieceMenu->cursor->GetAngle(), start, 1e-3f);

    // Insert flips in x: the other side, the mirrored angle.
    HN_NestKus& k = *s->pieceMenu->cursor->GetKus(0);
    k.angle = 30.0f;
    Key(VK_INSERT);
    EXPECT_EQ(s->pieceMenu->side, 1);
    EXPECT_EQ(k.flags & 3, 1);
    EXPECT_FLOAT_EQ(k.angle, 330.0f);
    // A piece mirrored in y at 30.25 flipped in x: both mirrors become a half turn.
    k.flags = uint16_t((k.flags & ~3u) | 2u);
    k.angle = 30.25f;
    s->pieceMenu->side = 0;
    EXPECT_EQ(FlipCursorPiece(0, *s), 1);
    EXPECT_EQ(k.flags & 3, 0);
    EXPECT_NEAR(k.angle, 149.75f, 1e-3f);

    // A side whose quantity is used up: refused, the side stays, one beep.
    s->withQuantities = 1;
    s->options->system.CheckPlanNest = 1;
    Template().placedFlipped = Template().quantityFlipped;
    s->pieceMenu->side = 0;
    const long beeps = HN_BeepCount();
    Key(VK_DELETE);
    EXPECT_EQ(s->pieceMenu->side, 0);
    EXPECT_EQ(HN_BeepCount(), beeps + 1);

    // Esc frees the cursor.
    Key(VK_ESCAPE);
    EXPECT_EQ(s->pieceMenu->cursor, nullptr);
}

TEST_F(KeysTest, SelectionStepsAndMoves)
{
    HN_HandState& h = *s->pieceMenu;
    h.Reset(*s->options);
    HN_NestKus* a = Nest(500, 500);
    Nest(1200, 500);
    h.AppendSelection(0, 0);
    ASSERT_EQ(h.selectionLast, 0);
    for (int i = 0; i < 10; ++i)
        Key(VK_ADD);
    EXPECT_NEAR(h.rotateStep, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(h.moveStep, 40.0f);
    for (int i = 0; i < 10; ++i)
        Key(VK_SUBTRACT);
    EXPECT_NEAR(h.rotateStep, 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(h.moveStep, 5.0f);
    Key(VK_RIGHT);
    Key(VK_UP);
    EXPECT_FLOAT_EQ(a->position.x, 505.0f);
    EXPECT_FLOAT_EQ(a->position.y, 505.0f);
    EXPECT_FLOAT_EQ(s->View()->pieces[1]->position.x, 1200.0f) << "not selected";
    Key(VK_ESCAPE);
    EXPECT_EQ(h.selectionLast, -1);
    EXPECT_FLOAT_EQ(a->position.x, 505.0f);
}

TEST_F(KeysTest, AWholeNestMoveThatOnePieceCannotTakeMovesNothing)
{
    HN_HandState& h = *s->pieceMenu;
    h.Reset(*s->options);
    s->wholeNestMode = 1;
    HN_NestKus* a = Nest(500, 500);
    HN_NestKus* b = Nest(2000 - 201, 500);  // at the right edge of the table
    s->View()->cross1Pos = tagAPOINT(100, 100, ATR());
    Key(VK_LEFT);
    EXPECT_FLOAT_EQ(a->position.x, 495.0f);
    EXPECT_FLOAT_EQ(s->View()->cross1Pos.x, 95.0f);
    Key(VK_RIGHT);
    Key(VK_RIGHT);  // b would leave the table
    EXPECT_FLOAT_EQ(a->position.x, 500.0f);
    EXPECT_FLOAT_EQ(b->position.x, 2000.0f - 201.0f);
    EXPECT_FLOAT_EQ(s->View()->cross1Pos.x, 100.0f);
}

TEST_F(KeysTest, FunctionKeysSendWhatIsAvailable)
{
    std::vector<UINT> sent;
    SpyCommands(sent);
    const long beeps = HN_BeepCount();
    (void)beeps;
    // Empty nest, no callbacks: no save or load, no cut; the switch, vacuum and colours go.
    for (UINT vk = VK_F2; vk <= VK_F12; ++vk)
        Key(vk);
    // The piece menu is open: F11 (open it) sends nothing.
    ASSERT_NE(s->pieceMenu->menuWindow, nullptr);
    const std::vector<UINT> idle = {512, 458, 457, 513, 456, 489, 509};
    EXPECT_EQ(sent, idle);
    DestroyWindow(s->pieceMenu->menuWindow);
    sent.clear();
    Key(VK_F11);
    EXPECT_EQ(sent, std::vector<UINT>{LM_MENU});
    // With a nested piece F9 cuts, but not in bad-cut or area mode.
    Nest(500, 500);
    struct Row {
        const char* what;
        uint32_t badCut, area;
        bool cut;
    } rows[] = {{"plain", 0, 0, true}, {"bad cut", 1, 0, false}, {"area", 0, 1, false}};
    for (const Row& r : rows) {
        sent.clear();
        s->badCutMode = r.badCut;
        s->areaNestMode = r.area;
        Key(VK_F9);
        EXPECT_EQ(!sent.empty() && sent[0] == LM_CUT, r.cut) << r.what;
    }
}

TEST_F(KeysTest, EscapeEndsTheMarkAndAsksToEndNesting)
{
    s->mode = 10;
    SetCrossCursorKus(1, frame);
    ASSERT_NE(s->pieceMenu->cursor, nullptr);
    Key(VK_ESCAPE);
    EXPECT_EQ(s->pieceMenu->cursor, nullptr);
    EXPECT_EQ(s->mode, 0u);

    // Idle: the question, answered OK, ends the session (its frame closes).
    svtest::DialogAnswerer answer("Nesting", [](HWND d) {
        EXPECT_NE(svtest::WindowText(d).find("Nesting"), std::string::npos);
        svtest::ClickDialogButton(d, IDOK);
    });
    Key(VK_ESCAPE);
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(KeysTest, ClearAsksAndKeepsOrReturnsThePlan)
{
    s->withQuantities = 1;
    const struct {
        const char* what;
        int button;
        int32_t pieces, placed;
    } rows[] = {{"keep plan", IDC_CLEAR_KEEP, 0, 2},
                {"return plan", IDC_CLEAR_RETURN, 0, 0},
                {"no", IDC_CLEAR_NO, 2, 2},
                {"closed", IDCANCEL, 2, 2}};
    for (const auto& r : rows) {
        s->View()->FreeKus();
        Nest(500, 500);
        Nest(1200, 500);
        Template().placed = 2;
        svtest::DialogAnswerer answer("Sarvel Nesting", [&](HWND d) { svtest::ClickDialogButton(d, r.button); });
        SendMessageA(frame, WM_COMMAND, LM_CLEAR, 0);
        EXPECT_TRUE(answer.Answered()) << r.what;
        EXPECT_EQ(s->View()->count, r.pieces) << r.what;
        EXPECT_EQ(Template().placed, r.placed) << r.what;
    }
    // A loaded nest (whole-nest mode) goes without asking.
    s->wholeNestMode = 1;
    SendMessageA(frame, WM_COMMAND, LM_CLEAR, 0);
    EXPECT_EQ(s->View()->count, 0);
}

TEST_F(KeysTest, TheEndOfACuttingRunDropsMarksOrNestsAgain)
{
    s->withQuantities = 1;
    s->options->system.CheckPlanNest = 1;
    struct Row {
        const char* what;
        int button;     // in "ENDCUT"; 0 closes it with its close box
        int exceeding;  // the answer to the plan question, 0 none asked
        int32_t pieces, placed;
        uint32_t badCut;
    };
    const Row rows[] = {{"drop all", IDC_CLEAR_KEEP, 0, 0, 2, 0},
                        {"bad pieces", IDC_CLEAR_RETURN, 0, 2, 2, 1},
                        {"closed", 0, 0, 2, 2, 1},
                        {"re-nest within the plan", IDC_CLEAR_NO, 0, 2, 4, 0}};
    for (const Row& r : rows) {
        s->View()->FreeKus();
        s->badCutMode = 0;
        Nest(500, 500);
        Nest(1200, 500);
        Template().quantity = 10;
        Template().placed = 2;
        Template().placedFlipped = 0;
        s->cuttingActive = 1;
        svtest::DialogAnswerer answer("Sarvel Nesting", [&](HWND d) {
            if (r.button)
                svtest::ClickDialogButton(d, r.button);
            else
                PostMessageA(d, WM_CLOSE, 0, 0);
        });
        SendMessageA(frame, HN_WM_SESSION, MAKEWPARAM(9, 0), 0);
        EXPECT_TRUE(answer.Answered()) << r.what;
        EXPECT_EQ(s->cuttingActive, 0u) << r.what;
        EXPECT_EQ(s->View()->count, r.pieces) << r.what;
        EXPECT_EQ(Template().placed, r.placed) << r.what;
        EXPECT_EQ(s->badCutMode, r.badCut) << r.what;
    }
    // Beyond the plan the operator is asked for each piece: No drops it, Yes keeps it.
    for (int yes = 0; yes < 2; ++yes) {
        s->View()->FreeKus();
        s->badCutMode = 0;
        Nest(500, 500);
        Template().placed = Template().quantity;
        svtest::DialogAnswerer renest("Sarvel Nesting", [](HWND d) { svtest::ClickDialogButton(d, IDC_CLEAR_NO); });
        svtest::DialogAnswerer plan("Piece exceeding plan!",
                                    [yes](HWND d) { svtest::ClickDialogButton(d, yes ? IDYES : IDNO); });
        SendMessageA(frame, HN_WM_SESSION, MAKEWPARAM(9, 0), 0);
        EXPECT_TRUE(plan.Answered());
        EXPECT_EQ(s->View()->count, yes ? 1 : 0);
    }
    // Whole-nest mode drops without asking.
    s->wholeNestMode = 1;
    Nest(500, 500);
    SendMessageA(frame, HN_WM_SESSION, MAKEWPARAM(9, 0), 0);
    EXPECT_EQ(s->View()->count, 0);
}
