// The nesting window's keys and commands, by real messages to a frame window; the vacuum and cut
// commands on a cutter of the cutting interface on COM7.
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/window/HN_Commands.h"
#include "nesting/station/window/CutEntriesWin.h"
#include "nesting/station/window/HN_CrashFile.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/window/HN_Keys.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_NestHeader.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/cut/VacuumTable.h"
#include "nesting/station/window/VacuumWin.h"
#include "common/SvHeap.h"
#include "nesting/tests/CutterRig.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <atomic>
#include <string>
#include <thread>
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

// Esc's question lands inside the screen whatever shift the table's half gives it (a shift for
// a second monitor on a one-screen desk put it at x -637, where no one could answer it), opens in
// the middle of its frame, or of the frame's part from the shift on, when that is on the screen,
// and keys answer it: Esc keeps the session, Enter ends it.
TEST_F(KeysTest, EscapesQuestionIsOnTheScreenAndAnsweredByAKey)
{
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const struct {
        int32_t shift;
        bool kept;
        UINT answer;
    } shifts[] = {{-637, false, VK_ESCAPE}, {int32_t(work.right) + 500, false, VK_ESCAPE}, {0, true, VK_ESCAPE},
                  {40, true, VK_RETURN}};
    for (const auto& c : shifts) {
        SCOPED_TRACE(c.shift);
        ASSERT_TRUE(IsWindow(frame));
        s->View()->windowOffsetX = c.shift;
        RECT box{};
        bool visible = false;
        svtest::DialogAnswerer answer("Nesting", [&](HWND d) {
            GetWindowRect(d, &box);
            visible = IsWindowVisible(d) != 0;
            svtest::SaveScreenshot("EndNestingOnScreen_" + std::to_string(c.shift));
            // The key as the dialog's message loop takes it, at its focused button (the road
            // presses it through the system's input queue).
            const HWND focus = GetFocus() ? GetFocus() : d;
            PostMessageA(focus, WM_KEYDOWN, c.answer, 1);
            PostMessageA(focus, WM_KEYUP, c.answer, 1 | (LPARAM(3) << 30));
        });
        RECT f{};
        GetWindowRect(frame, &f);
        Key(VK_ESCAPE);
        ASSERT_TRUE(answer.Answered());
        EXPECT_FALSE(answer.Failed()) << "the key did not answer the question";
        EXPECT_TRUE(visible);
        EXPECT_GE(box.left, work.left);
        EXPECT_GE(box.top, work.top);
        EXPECT_LE(box.right, work.right);
        EXPECT_LE(box.bottom, work.bottom);
        if (c.kept) {
            EXPECT_NEAR(box.left + box.right, (c.shift ? c.shift : f.left) + f.right, 2);
            EXPECT_NEAR(box.top + box.bottom, f.top + f.bottom, 2);
        }
        EXPECT_EQ(IsWindow(frame) != 0, c.answer == VK_ESCAPE);
    }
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
        svtest::DialogAnswerer answer("Sarvel Nest", [&](HWND d) { svtest::ClickDialogButton(d, r.button); });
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
        for (HN_NestKus* k : {Nest(500, 500), Nest(1200, 500)})
            HN_SetCutState(k->flags, 3);  // the run cut both
        Template().quantity = 10;
        Template().placed = 2;
        Template().placedFlipped = 0;
        s->cuttingActive = 1;
        svtest::DialogAnswerer answer("Sarvel Nest", [&](HWND d) {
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
    // A run that ended short (stopped, or the cutter gone): the question names the pieces cut
    // whole; Drop All gives the others back to the plan, Re-nest keeps them without counting
    // them again.
    struct Short {
        const char* what;
        int button;
        int32_t pieces, placed;
        int firstState;  // of the piece that was not finished (0 never started, 2 being cut)
    };
    const Short shorts[] = {{"drop all", IDC_CLEAR_KEEP, 0, 3, 2},
                            {"drop all, one never started", IDC_CLEAR_KEEP, 0, 3, 0},
                            {"re-nest", IDC_CLEAR_NO, 3, 6, 2}};
    for (const Short& r : shorts) {
        s->View()->FreeKus();
        s->badCutMode = 0;
        HN_NestKus* cutOne = Nest(500, 500);
        HN_NestKus* left = Nest(1200, 500);
        HN_NestKus* third = Nest(1900, 500);
        HN_SetCutState(cutOne->flags, 3);
        HN_SetCutState(third->flags, 3);
        HN_SetCutState(left->flags, r.firstState);
        Template().quantity = 10;
        Template().placed = 4;
        Template().placedFlipped = 0;
        s->cuttingActive = 1;
        std::string text;
        svtest::DialogAnswerer answer("Sarvel Nest", [&](HWND d) {
            text = svtest::WindowText(GetDlgItem(d, IDC_AFTERCUT_TEXT));
            svtest::ClickDialogButton(d, r.button);
        });
        SendMessageA(frame, HN_WM_SESSION, MAKEWPARAM(9, 0), 0);
        EXPECT_TRUE(answer.Answered()) << r.what;
        EXPECT_EQ("Only 2 of 3 pieces are cut.\r\nRe-nest keeps the others to cut again.", text) << r.what;
        EXPECT_EQ(s->View()->count, r.pieces) << r.what;
        EXPECT_EQ(Template().placed, r.placed) << r.what;
        if (r.pieces) {
            EXPECT_EQ(1, HN_CutState(s->View()->pieces[1]->flags)) << r.what << ": to be cut again";
        }
    }
    // Beyond the plan the operator is asked for each piece: No drops it, Yes keeps it.
    for (int yes = 0; yes < 2; ++yes) {
        s->View()->FreeKus();
        s->badCutMode = 0;
        HN_SetCutState(Nest(500, 500)->flags, 3);
        Template().placed = Template().quantity;
        svtest::DialogAnswerer renest("Sarvel Nest", [](HWND d) { svtest::ClickDialogButton(d, IDC_CLEAR_NO); });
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

namespace {

// The cut states (bits 11-12 of the records' flags) of the nests the host was given to save.
std::vector<std::vector<int>> g_savedCutStates;

void SaveCutStates(HN_NESTHEADER* h)
{
    std::vector<int> states;
    for (int32_t i = 0; h && h->pieces && i < h->pieceCount && h->pieces[i]; ++i)
        states.push_back(int((h->pieces[i]->flags >> 11) & 0x3));
    g_savedCutStates.push_back(states);
    if (h && h->direct)
        svtest::WriteFileBytes(h->fileName, "nest");
}

}  // namespace

// Once a cut has ended, before its question is answered, the crash copy of the nest is written
// again with the pieces cut marked so: a nest brought back after a crash there shows them cut.
TEST_F(KeysTest, TheCrashCopyIsWrittenAgainWithTheCutPiecesMarkedWhenTheCutEnds)
{
    DeleteCrashFiles();
    g_savedCutStates.clear();
    s->View()->saveNestFn = SaveCutStates;
    HN_NestKus* a = Nest(500, 500);
    HN_NestKus* b = Nest(1200, 500);
    HN_SetCutState(a->flags, 3);
    HN_SetCutState(b->flags, 2);  // being cut when the run ended
    s->cuttingActive = 1;
    std::vector<std::vector<int>> atQuestion;
    bool fileAtQuestion = false;
    svtest::DialogAnswerer answer("Sarvel Nest", [&](HWND d) {
        atQuestion = g_savedCutStates;
        fileAtQuestion = CrashFileExists(HN_CrashSide(*s)) != 0;
        svtest::ClickDialogButton(d, IDC_CLEAR_NO);
    });
    SendMessageA(frame, HN_WM_SESSION, MAKEWPARAM(CHA_CUTCLOSE, 0), 0);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ((std::vector<std::vector<int>>{{3, 2}}), atQuestion) << "one save, the cut piece marked cut";
    EXPECT_TRUE(fileAtQuestion);
    EXPECT_FALSE(CrashFileExists(HN_CrashSide(*s))) << "the answer takes the results";
    // A run that cut nothing leaves the copy as it was.
    g_savedCutStates.clear();
    s->View()->FreeKus();
    HN_SetCutState(Nest(500, 500)->flags, 2);
    s->cuttingActive = 1;
    svtest::DialogAnswerer again("Sarvel Nest", [](HWND d) { svtest::ClickDialogButton(d, IDC_CLEAR_NO); });
    SendMessageA(frame, HN_WM_SESSION, MAKEWPARAM(CHA_CUTCLOSE, 0), 0);
    EXPECT_TRUE(again.Answered());
    EXPECT_TRUE(g_savedCutStates.empty());
    s->View()->saveNestFn = nullptr;
}

namespace {

// Answers OK to every box of this process with the caption, whichever thread shows it (the
// cutting run shows its errors on its own thread), until it goes out of scope.
class ProcessBoxAnswerer {
public:
    explicit ProcessBoxAnswerer(const char* caption) : caption_(caption), thread_([this] { Run(); }) {}
    ~ProcessBoxAnswerer()
    {
        stop_ = true;
        thread_.join();
    }
    int Answered() const { return answered_.load(); }

private:
    std::string caption_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    HWND clicked_ = nullptr;
    std::thread thread_;

    void Run()
    {
        while (!stop_) {
            EnumWindows(
                [](HWND w, LPARAM l) -> BOOL {
                    auto* self = reinterpret_cast<ProcessBoxAnswerer*>(l);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    char cls[16] = "";
                    GetClassNameA(w, cls, sizeof cls);
                    // A box clicked once only: a second click where it was would reach what lies under it.
                    if (pid == GetCurrentProcessId() && strcmp(cls, "#32770") == 0 && IsWindowVisible(w) &&
                        w != self->clicked_ && svtest::WindowText(w) == self->caption_ &&
                        optest::ClickButton(w, IDOK)) {
                        self->clicked_ = w;
                        ++self->answered_;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            Sleep(100);
        }
    }
};

}  // namespace

namespace {

// The frame's session with a vacuum table and a cutting object; its left device is VCD 1 of the
// cutting interface, a cutter on COM7 played by the pseudo-terminal rig.
class CutterTest : public KeysTest {
protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        if (HasFatalFailure())
            return;
        s->options->system.ChooseVCD = 0;
        s->options->system.LeftVCD = 1;
        s->options->area = LRECT(0, 0, 0, 0);
        s->View()->vacuum = &table;
        s->cutting = new Cutclass;
    }
    void TearDown() override
    {
        if (HWND d = s->cutting ? s->cutting->GetDialog() : nullptr)
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        svtest::PumpMessages(50);
        s->View()->vacuum = nullptr;
        // A run that a failed test left behind may still wait on the held cutter or show its
        // error box: the cutter reads again and the boxes are answered while the messages are
        // pumped, since the cutting object's end waits for the run without pumping them.
        bool alive = s->cutting && s->cutting->WorkerAlive();
        if (alive) {
            sv::pty::Hold("COM7", false);
            ProcessBoxAnswerer boxes("Cutting error");
            alive = !PumpUntil([&] { return !s->cutting->WorkerAlive(); }, 30000);
        }
        if (alive)
            ADD_FAILURE() << "the cutting run does not end: its object is left behind";
        else
            delete s->cutting;
        s->cutting = nullptr;
        RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
        KeysTest::TearDown();
    }
    bool PumpUntil(const std::function<bool()>& cond, DWORD ms)
    {
        const DWORD end = GetTickCount() + ms;
        while (GetTickCount() < end) {
            svtest::PumpMessages(0);
            if (cond())
                return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        return false;
    }
    std::vector<uint32_t> Rows() const
    {
        std::vector<uint32_t> r;
        for (int i = 0; i < VacuumTable::Rows; ++i)
            r.push_back(table.GetRow(i));
        return r;
    }
    VacuumTable table;
};

// The vacuum window the hand vacuum command opens: the pump is switched on and off again, then
// the window is left.
void CALLBACK PumpAndLeave(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND w = FindWindowExA(nullptr, nullptr, "WCvacuum", nullptr);
    if (!w || !IsWindowVisible(w))
        return;
    KillTimer(nullptr, id);
    SendMessageA(w, WM_COMMAND, ID_VC_PUMPON, 0);
    UpdateWindow(w);
    svtest::SaveScreenshot("HandVacuum");
    SendMessageA(w, WM_COMMAND, ID_VC_PUMPOFF, 0);
    SendMessageA(w, WM_COMMAND, ID_VC_EXIT, 0);
}

}  // namespace

TEST_F(CutterTest, HandVacuumSwitchesTheZonesUnderTheNestAndClearingReleasesThem)
{
    SV_REQUIRE_RIG(cutrig::RigOn("COM7"), "COM7");
    cutrig::DefineFileDevice("", 0x3004, 7);  // "Zund LC2400"
    Nest(100, 100);
    Nest(1500, 700);
    Template().placed = 2;
    // The partner window reports its zones: this window's pieces are switched, no window opens.
    EXPECT_EQ(1, SendMessageA(frame, HN_WM_SESSION, MAKEWPARAM(CHA_VACUUMCUT, 0), 0));
    EXPECT_EQ(1, table.IsActive());
    const std::vector<uint32_t> reported = Rows();
    EXPECT_TRUE(std::any_of(reported.begin(), reported.end(), [](uint32_t r) { return r != 0; }));
    EXPECT_EQ(nullptr, FindWindowExA(nullptr, nullptr, "WCvacuum", nullptr));

    // The command by hand: the same zones, and the vacuum window drives the pump on the port.
    table.Deactivate();
    const size_t at = sv::pty::Record("COM7").size();
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, PumpAndLeave);
    SendMessageA(frame, WM_COMMAND, LM_VACUUM, 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(nullptr, FindWindowExA(nullptr, nullptr, "WCvacuum", nullptr));
    EXPECT_EQ(1, table.IsActive());
    EXPECT_EQ(reported, Rows());
    const std::string rec = sv::pty::WaitRecord("COM7", at + 20).substr(at);
    EXPECT_NE(std::string::npos, rec.find("PB 2,1;")) << rec;
    EXPECT_NE(std::string::npos, rec.find("XX 20,0,")) << "the zones go out with the pump: " << rec;
    EXPECT_TRUE(IsWindowEnabled(frame)) << "the frame works again";

    // Cleared: the pieces go and their zones are switched off, the table stays active.
    svtest::DialogAnswerer answer("Sarvel Nest", [](HWND d) { svtest::ClickDialogButton(d, IDC_CLEAR_KEEP); });
    SendMessageA(frame, WM_COMMAND, LM_CLEAR, 0);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(0, s->View()->count);
    EXPECT_EQ(std::vector<uint32_t>(VacuumTable::Rows, 0u), Rows());
}

TEST_F(CutterTest, TheCutCommandCutsTheNestOnTheSerialCutterAndTheEndOfTheRunAsks)
{
    SV_REQUIRE_RIG(cutrig::RigOn("COM7"), "COM7");
    cutrig::DefineFileDevice("", 0x1000, 7);  // an HP-GL cutter
    ASSERT_EQ(0, ReadMaterialTable()) << "the station reads the device's materials as a run starts";
    s->withQuantities = 1;
    HN_NestKus* a = Nest(100, 100);
    HN_NestKus* b = Nest(1500, 700);
    Template().placed = 2;
    for (HN_NestKus* k : {a, b}) {
        k->flags = uint16_t((k->flags & ~0x18u) | (1u << 3));
        for (int32_t j = 0; j < k->pointCount; ++j)
            k->points[j].atr.SetPen(1, j > 0);  // the knife's outline
    }
    const size_t at = sv::pty::Record("COM7").size();
    SendMessageA(frame, WM_COMMAND, LM_CUT, 0);
    EXPECT_EQ(1u, s->cuttingActive) << "the run is open";
    HWND d = s->cutting->GetDialog();
    ASSERT_NE(nullptr, d);
    svtest::ClickDialogButton(d, IDC_CUT_START);
    auto status = [d] { return svtest::WindowText(GetDlgItem(d, IDC_CUT_STATUS)); };
    ASSERT_TRUE(PumpUntil([&] { return !s->cutting->WorkerAlive() && status() == "Cutting done"; }, 30000))
        << status();
    // The workers told the frame of each piece.
    EXPECT_EQ(3, HN_CutState(a->flags));
    EXPECT_EQ(3, HN_CutState(b->flags));
    const std::string rec = sv::pty::WaitRecord("COM7", at + 40).substr(at);
    const auto moves = cutrig::HpglMoves(rec);
    ASSERT_FALSE(moves.empty()) << rec;
    long maxX = 0;
    for (const auto& m : moves)
        maxX = std::max(maxX, m[0]);
    EXPECT_GT(maxX, 1500) << "the second piece went out too";
    svtest::SaveScreenshot("NestCutDone");

    // The cutting window is left; the question after the cut drops the cut pieces.
    svtest::DialogAnswerer answer("Sarvel Nest", [](HWND q) { svtest::ClickDialogButton(q, IDC_CLEAR_KEEP); });
    svtest::ClickDialogButton(d, IDC_CUT_EXIT);
    EXPECT_TRUE(PumpUntil([&] { return answer.Answered() && s->View()->count == 0; }, 10000));
    EXPECT_EQ(0u, s->cuttingActive);
    EXPECT_EQ(2, Template().placed) << "cut pieces stay produced";
}

namespace {

// The host's save of a nest: the crash copy is the file named in the header.
void SaveMarker(HN_NESTHEADER* h)
{
    if (h && h->direct)
        svtest::WriteFileBytes(h->fileName, "nest");
}

}  // namespace

TEST_F(CutterTest, AStopOnAHeldCutterCountsOnlyThePiecesSentWhole)
{
    SV_REQUIRE_RIG(cutrig::RigOn("COM7"), "COM7");
    cutrig::DefineFileDevice("", 0x1000, 7);  // an HP-GL cutter; a write waits for it to read
    ASSERT_EQ(0, ReadMaterialTable());
    s->withQuantities = 1;
    HN_NestKus* a = Nest(100, 100);
    HN_NestKus* b = Nest(1500, 700);
    Template().placed = 2;
    // The second piece has 4,000 points: more than the port and the terminal hold while the
    // cutter reads nothing, so the run is still on it when Stop is pressed.
    const int32_t n = 4000;
    SvHeapFree(b->points);
    b->points = SvHeapAllocArray<tagAPOINT>(size_t(n) + 1);
    b->pointCount = b->outerCount = n;
    for (int32_t j = 0; j < n; ++j) {
        ATR atr;
        atr.SetPen(1, j > 0);
        b->points[j] = tagAPOINT(1500.0f + float(j % 400) * 2.0f, 700.0f + float(j / 400) * 20.0f + float(j % 2) * 10.0f, atr);
    }
    SvHeapFree(s->View()->screenPoints[1]);
    s->View()->screenPoints[1] = SvHeapAllocArray<int32_t>(size_t(n) * 2);
    b->screenPointCount = n;
    for (HN_NestKus* k : {a, b})
        HN_SetCutState(k->flags, 1);
    for (int32_t j = 0; j < a->pointCount; ++j)
        a->points[j].atr.SetPen(1, j > 0);
    DeleteCrashFiles();
    s->View()->saveNestFn = SaveMarker;
    sv::pty::Hold("COM7", true);
    SendMessageA(frame, WM_COMMAND, LM_CUT, 0);
    HWND d = s->cutting->GetDialog();
    ASSERT_NE(nullptr, d);
    svtest::ClickDialogButton(d, IDC_CUT_START);
    auto status = [d] { return svtest::WindowText(GetDlgItem(d, IDC_CUT_STATUS)); };
    const bool held = PumpUntil([&] { return HN_CutState(a->flags) == 3 && HN_CutState(b->flags) == 2; }, 20000);
    PumpUntil([] { return false; }, 700);
    const bool alive = s->cutting->WorkerAlive();
    const bool fileWhileCutting = CrashFileExists(HN_CrashSide(*s)) != 0;
    // The close of a cutter that still reads nothing can fail and say so.
    // The run shows it on its own thread; on a loaded machine the write's time-out can outlast
    // 20 s before the close is tried.
    ProcessBoxAnswerer closing("Cutting error");
    // The stopped run waits the device's time-out for the pen up; a cutter that takes nothing
    // then gets a box that the knife may still be down.
    ProcessBoxAnswerer knife("Cutting stopped");
    svtest::ClickDialogButton(d, IDC_CUT_STOP);
    const bool ended = PumpUntil(
        [&] { return !s->cutting->WorkerAlive() && IsWindowEnabled(GetDlgItem(d, IDC_CUT_EXIT)) != FALSE; }, 60000);
    sv::pty::Hold("COM7", false);
    ASSERT_TRUE(held) << status();
    EXPECT_TRUE(alive) << "the run waits on the held cutter";
    ASSERT_TRUE(ended) << status();
    EXPECT_EQ("Cutting stopped: 1 pieces cut", status());
    EXPECT_TRUE(fileWhileCutting) << "the crash copy is there while the cut runs";
    EXPECT_TRUE(CrashFileExists(HN_CrashSide(*s))) << "and until the run's end is answered";
    svtest::SaveScreenshot("NestCutStopped");
    std::string text;
    svtest::DialogAnswerer answer("Sarvel Nest", [&](HWND q) {
        text = svtest::WindowText(GetDlgItem(q, IDC_AFTERCUT_TEXT));
        svtest::ClickDialogButton(q, IDC_CLEAR_KEEP);
    });
    svtest::ClickDialogButton(d, IDC_CUT_EXIT);
    EXPECT_TRUE(PumpUntil([&] { return answer.Answered() && s->View()->count == 0; }, 10000));
    EXPECT_EQ("Only 1 of 2 pieces are cut.\r\nRe-nest keeps the others to cut again.", text);
    EXPECT_EQ(1, Template().placed) << "the piece never cut whole goes back to the plan";
    EXPECT_FALSE(CrashFileExists(HN_CrashSide(*s))) << "the results are taken";
    s->View()->saveNestFn = nullptr;
}
