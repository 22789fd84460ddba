// A nest cut again, every way the operator can come to it: Start in the Cutting dialog after a
// run (stopped or done), F9 after the "Pieces are cut." question was answered Re-nest or Bad
// Pieces, F9 on a nest brought back from its crash copy, and a preview before the cut. Two pieces
// lie on the table by real clicks, the second over the end of the first ("Overlapping pieces!"
// answered OK), and are cut on a plotter that writes to a file. Every cut leaves out, or asks
// before it sends, what the station counted cut; and every cut of the pair cuts it as its first
// cut did: the strip's knife goes up where it runs inside the piece laid on it.
#include "nesting/tests/CutAgainFixture.h"

// Re-nest keeps the cut pair on the table; F9 asks before it cuts it again, and the strip is
// cut again as it was the first time: its knife goes up inside the piece laid on it.
TEST_F(CutAgain, ReNestThenF9CutsThePairAsItsFirstCut)
{
    TwoPieces run(parent);
    d.deadline = GetTickCount() + 120000;
    Sent first, again;
    std::string asked;
    PutThePair();
    F9();
    WaitDialog();
    StartAndTake(&first);
    ExitAnswering(IDC_CLEAR_NO);  // Re-nest
    F9();
    Answer("Sarvel Nesting", 59999, IDYES, &asked);
    WaitDialog();
    StartAndTake(&again);
    ExitAnswering(IDC_CLEAR_KEEP);
    RunTheStation(run);
    EXPECT_EQ("The pieces on the table are cut already.\r\nCut them again?", asked);
    ASSERT_GT(first.capEdge, 9000.0) << "the cap is cut whole\n" << first.hpgl;
    EXPECT_LT(first.stripInside, 5.0) << first.hpgl;
    EXPECT_GT(again.capEdge, 9000.0) << again.hpgl;
    EXPECT_LT(again.stripInside, 5.0) << "the strip's knife inside the cap\n" << again.hpgl;
    EXPECT_NEAR(first.stripEdge, again.stripEdge, 5.0);
}

// Start again in the Cutting dialog after a run that cut the pair: nothing of it is sent
// without the question that F9 asks; No sends nothing, Yes sends the pair as the first run did.
TEST_F(CutAgain, StartAfterACompleteRunAsksFirst)
{
    TwoPieces run(parent);
    d.deadline = GetTickCount() + 120000;
    Sent first, again;
    std::string asked;
    bool sentAfterNo = true;
    PutThePair();
    F9();
    WaitDialog();
    StartAndTake(&first);
    Step([this] {
        DeleteFileA(plot.c_str());
        ClickControlAt(GetDlgItem(CutDialog(), IDC_CUT_START));
        return true;
    });
    Answer("Sarvel Nesting", 59999, IDNO, &asked);
    Step([&] {
        // A run would have written the file by the time its status says so.
        if (!since)
            since = GetTickCount();
        if (GetTickCount() - since < 1500 && !Session()->cutting->WorkerAlive())
            return false;
        since = 0;
        sentAfterNo = GetFileAttributesA(plot.c_str()) != INVALID_FILE_ATTRIBUTES;
        return true;
    });
    Step([this] {
        ClickControlAt(GetDlgItem(CutDialog(), IDC_CUT_START));
        return true;
    });
    Answer("Sarvel Nesting", 59999, IDYES);
    TakeTheRun(&again);
    ExitAnswering(IDC_CLEAR_KEEP);
    RunTheStation(run);
    EXPECT_EQ("The pieces on the table are cut already.\r\nCut them again?", asked);
    EXPECT_FALSE(sentAfterNo) << "No sent the cut pieces again";
    EXPECT_EQ(first.hpgl, again.hpgl) << "Yes cuts the pair as the first run";
    EXPECT_LT(again.stripInside, 5.0);
}

// Stop after the strip is counted cut, then Start: the station says that the cut piece is left
// out, and only the piece not cut yet goes to the cutter (a cutter on the serial rig that reads
// slowly, so that the stop comes between the two pieces).
TEST_F(CutAgain, StartAfterStopLeavesOutWhatWasCountedCut)
{
    if (!CutterOnTheRig())
        GTEST_SKIP() << "no pseudo-terminal rig on COM7";
    TwoPieces run(parent, 3000);
    d.deadline = GetTickCount() + 150000;
    std::string told, first, second;
    size_t at = 0, atStart = 0;
    int countedAtStop = -1;
    // Far apart: the strip and the cap do not meet.
    Put(1, [] {
        HN_NestSession* s = Session();
        return tagFPOINT{float(s->matWidth) * 0.3f, float(s->matLength) * 0.3f};
    }, 1, false);
    Put(2, [] {
        HN_NestSession* s = Session();
        return tagFPOINT{float(s->matWidth) * 0.7f, float(s->matLength) * 0.7f};
    }, 2, false);
    Step([this] {
        HN_NestView* v = Session()->View();
        strip = v->pieces[0]->box;
        cap = v->pieces[1]->box;
        return true;
    });
    CutOnTheRigAndStopAfterOne(&at, &countedAtStop, &first);
    Step([&] {
        // The second run's bytes are told apart from the first's.
        atStart = sv::pty::Record("COM7").size();
        ClickControlAt(GetDlgItem(CutDialog(), IDC_CUT_START));
        return true;
    });
    Answer("Sarvel Nesting", 59999, IDOK, &told);
    WaitStep(30000, [] {
        HWND c = CutDialog();
        return c && Status() == "Cutting done" && !Session()->cutting->WorkerAlive();
    }, "the second run did not end");
    EndOnTheRig(run, &second, &atStart);
    EXPECT_EQ(1, countedAtStop);
    EXPECT_EQ("1 of the 2 pieces on the table are marked cut: they are left out of this cut.", told);
    const std::vector<cutrig::Stroke> s = cutrig::Strokes(second);
    EXPECT_LT(OnOutline(s, strip), 5.0) << "the strip counted cut is cut again\n" << second;
    EXPECT_GT(OnOutline(s, cap), 9000.0) << "the cap is cut\n" << second;
}

// The program dies while the pair is being cut; the next start brings the nest back from its
// crash copy, and F9 cuts the pair as the first cut did: the strip's knife up inside the piece.
TEST_F(CutAgain, ARestoredNestCutsThePairAsItsFirstCut)
{
    TwoPieces run(parent);
    run.area.saveNestFn = &CrashHost::Save;
    run.area.loadNestFn = &CrashHost::Load;
    d.deadline = GetTickCount() + 150000;
    Sent first, restored;
    std::string copy;
    int32_t back = -1;
    char crash[1100];
    ASSERT_TRUE(HN_CrashFileName(0, crash, sizeof crash));
    PutThePair();
    F9();
    WaitDialog();
    StartAndTake(&first);
    Step([&] {
        copy = svtest::ReadFileBytes(crash);
        return true;
    });
    CutAtTheStation::RunTheStation(run);
    ASSERT_FALSE(copy.empty()) << "no crash copy while the cut went on";
    ASSERT_TRUE(svtest::WriteFileBytes(crash, copy));
    g_CrashFlag = 1;
    Step([&] {
        HN_NestSession* s = Session();
        if (!s || !s->View() || s->View()->count < 2 || !Frame() || !IsWindowVisible(Frame()))
            return false;
        back = s->View()->count;
        return true;
    });
    F9();
    WaitDialog();
    StartAndTake(&restored);
    ExitAnswering(IDC_CLEAR_KEEP);
    RunTheStation(run);
    g_CrashFlag = 0;
    DeleteCrashFiles();
    EXPECT_EQ(2, back);
    ASSERT_GT(first.capEdge, 9000.0) << first.hpgl;
    EXPECT_LT(first.stripInside, 5.0) << first.hpgl;
    EXPECT_GT(restored.capEdge, 9000.0) << "the cap is cut whole\n" << restored.hpgl;
    EXPECT_LT(restored.stripInside, 5.0) << "the strip's knife inside the cap\n" << restored.hpgl;
}

// A preview cuts nothing: the nest counts no piece cut after it, so F9 after Re-nest cuts the
// pair without asking "Cut them again?", and the cut is the pair's first: the strip's knife up
// inside the piece laid on it.
TEST_F(CutAgain, APreviewCountsNoPieceCut)
{
    TwoPieces run(parent);
    d.deadline = GetTickCount() + 120000;
    Sent cut;
    std::string asked;
    int countedAfterPreview = -1;
    PutThePair();
    F9();
    WaitDialog();
    Step([] {
        ClickControlAt(GetDlgItem(CutDialog(), IDC_CUT_PREVIEW));
        return true;
    });
    WaitRunDone("the preview did not end");
    Step([&] {
        countedAfterPreview = CountedCut();
        return true;
    });
    ExitAnswering(IDC_CLEAR_NO);  // Re-nest
    F9();
    Answer("Sarvel Nesting", 59999, IDYES, &asked, true);
    WaitDialog();
    StartAndTake(&cut);
    ExitAnswering(IDC_CLEAR_KEEP);
    RunTheStation(run);
    EXPECT_EQ(0, countedAfterPreview) << "the preview marked pieces cut";
    EXPECT_EQ("", asked) << "F9 asked to cut again what was only previewed";
    EXPECT_GT(cut.capEdge, 9000.0) << cut.hpgl;
    EXPECT_LT(cut.stripInside, 5.0) << cut.hpgl;
}

// Bad Pieces: the strip marked badly cut stays on the table, the piece laid on it, cut well,
// leaves it. The strip's next cut goes all round it: nothing is left of the piece that is gone.
TEST_F(CutAgain, APieceThatStaysAfterBadPiecesIsCutWholeWhenTheOtherLeft)
{
    TwoPieces run(parent);
    d.deadline = GetTickCount() + 120000;
    Sent first, again;
    int32_t left = -1;
    PutThePair();
    F9();
    WaitDialog();
    StartAndTake(&first);
    ExitAnswering(IDC_CLEAR_RETURN);  // Bad Pieces
    WaitStep(5000, [] { return Session()->badCutMode != 0; }, "no marking of badly cut pieces");
    // The strip's far end, clear of the piece laid on its other end.
    Step([this] {
        const POINT p = OnTable(std::max(strip.left, strip.right) - 300, (strip.top + strip.bottom) / 2);
        ClickAt(p);
        return true;
    });
    WaitStep(5000, [] { return Session()->pieceMenu->selectionLast >= 0; }, "the click marked no piece");
    Step([] { return stationtest::ClickStationButton(Frame(), LM_BADCUTED); });
    WaitStep(5000, [] { return Session()->badCutMode == 0; }, "the marking did not end");
    Step([&] {
        left = Session()->View()->count;
        return true;
    });
    F9();
    Answer("Sarvel Nesting", 59999, IDYES);
    WaitDialog();
    StartAndTake(&again);
    ExitAnswering(IDC_CLEAR_KEEP);
    RunTheStation(run);
    EXPECT_EQ(1, left) << "the piece cut well leaves, the strip stays";
    ASSERT_LT(first.stripInside, 5.0) << first.hpgl;
    const float w = std::abs(strip.right - strip.left), h = std::abs(strip.top - strip.bottom);
    EXPECT_GT(again.stripEdge, 2 * (w + h) - 100) << "the strip is cut round a piece that is gone\n" << again.hpgl;
}

// Stop after one piece of the pair is counted cut, Exit and Re-nest, F9: the piece counted cut is
// left out, and what the two runs sent together cuts the pair as one cut would: the piece laid
// later whole, the strip's knife up inside it (a cutter on the serial rig that reads slowly, so
// that the stop comes between the two pieces).
TEST_F(CutAgain, ReNestAfterAStopCutsTheRestOfThePairAsItsFirstCut)
{
    if (!CutterOnTheRig())
        GTEST_SKIP() << "no pseudo-terminal rig on COM7";
    TwoPieces run(parent, 3000);
    d.deadline = GetTickCount() + 180000;
    std::string first, second;
    PutThePair();
    StopReNestAndCutTheRest(run, &first, &second);
    const Sent both = Measure(first + second, strip, cap);
    const Sent rest = Measure(second, strip, cap);
    EXPECT_GT(both.capEdge, 9000.0) << "the piece laid later is cut whole\n" << first << "\n--\n" << second;
    EXPECT_LT(both.stripInside, 5.0) << "the strip's knife inside the piece laid on it\n" << first << "\n--\n" << second;
    EXPECT_GT(rest.capEdge + rest.stripEdge, 5000.0) << "the run after Re-nest cut the piece left\n" << second;
}
