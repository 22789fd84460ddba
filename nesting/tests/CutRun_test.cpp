// Cutting runs from the nesting station: the page of device points, the "Cutting" dialog driven
// by real button clicks, the four workers against the scripted interface (the calls they make,
// their failures, pause and stop), and one run through the real cutting interface into a file.
#include "nesting/tests/CutStopFixture.h"

namespace {
// Two pieces: A (material "Zero") with internal elements, B (material "Three") an outline only.
std::vector<HN_NestKus> TwoPieces()
{
    std::vector<HN_NestKus> v;
    v.push_back(MakePiece(1, 1, {{0, 0, 0}, {1000, 0, 1}, {1000, 1000, 1}, {0, 1000, 1}},
                          {{200, 200, 0, 2}, {500, 200, 1, 2}, {300, 300, 0, 2, 3}, {600, 600, 0, 2, 0, DrillFlag}}));
    v.push_back(MakePiece(2, 0, {{2000, 0, 0, 3}, {3000, 0, 1, 3}, {3000, 1000, 1, 3}}));
    return v;
}

const std::vector<std::string> APoints = {"P 5080 5080 2 0 5", "P 12700 5080 2 1 5", "P 15240 15240 2 0 3",
                                          "P 0 0 1 0 1",       "P 25400 0 1 1 1",    "P 25400 25400 1 1 1",
                                          "P 0 25400 1 1 1"};
const std::vector<std::string> BOutline = {"P 50801 0 3 0 1", "P 76201 0 3 1 1", "P 76201 25400 3 1 1"};

std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> r;
    for (const auto& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The page

TEST(CutPageFill, DeviceTransformOfATwoPointPiece)
{
    CutParams p{};
    p.scale = 1.25f;
    p.calibrationX = 1.01f;
    p.calibrationY = 0.98f;
    p.originX = 100.0f;
    p.originY = -50.0f;
    p.full = 1;
    HN_NestKus k = MakePiece(1, 0, {{10, 20, 0}, {-300, 4000, 1}});
    CutPage page;
    ASSERT_EQ(1, page.AddPiece(&k, p));
    const float u = 25.40031f;
    for (int j = 0; j < 2; ++j) {
        const tagAPOINT d = page.GetPoint(0, j);
        EXPECT_EQ(k.points[j].x * (p.scale * u * p.calibrationX) + p.originX * u * p.calibrationX, d.x);
        EXPECT_EQ(k.points[j].y * (p.scale * u * p.calibrationY) + p.originY * u * p.calibrationY, d.y);
        EXPECT_EQ(k.points[j].atr.GetAtr(), d.atr.GetAtr());
    }
    // Two spare zero points after the piece's points.
    EXPECT_EQ(0.0f, page.GetPoint(0, 2).x);
    EXPECT_EQ(0.0f, page.GetPoint(0, 3).y);
    EXPECT_EQ(1, page.SetCutMark(1));
    CutPage empty;
    EXPECT_EQ(0, empty.SetCutMark(1)) << "an empty page is never marked";
}

namespace {
std::vector<std::string> g_steps;
void RecordStep(const char* step, const HN_NestKus*) { g_steps.push_back(step); }
}  // namespace

TEST(CutPageFill, CleanUpStepsInOrderWithStrictBackCutLimits)
{
    stationtest::EnsureAttached();
    HN_SetCutStepHook(&RecordStep);
    const struct {
        uint8_t full;
        int32_t waterjet;
        uint8_t first;
        float distance, angle;
        std::vector<std::string> want;
    } rows[] = {
        {1, 1, 1, 20.0f, 30.0f, {"Label", "DeleteTurnPoints", "ChangeFirstPoint", "BackCut"}},
        {1, 0, 1, 20.0f, 30.0f, {"Label", "ChangeFirstPoint", "BackCut"}},
        {1, 0, 0, 10.0f, 30.0f, {"Label"}},  // distance exactly 10 skips the back-cut
        {1, 0, 0, 10.5f, 0.0f, {"Label"}},   // so does angle 0
        {1, 0, 0, 10.5f, 0.5f, {"Label", "BackCut"}},
        {0, 1, 1, 20.0f, 30.0f, {"BackCut"}},  // a calibration piece: the back-cut only
        {0, 1, 1, 5.0f, 30.0f, {}},
    };
    for (const auto& r : rows) {
        g_steps.clear();
        CutParams p{};
        p.scale = p.calibrationX = p.calibrationY = 1.0f;
        p.full = r.full;
        p.waterjet = r.waterjet;
        p.firstPointIntLines = r.first;
        p.backCutDistance = r.distance;
        p.backCutAngle = r.angle;
        HN_NestKus k = MakePiece(1, 0, {{0, 0, 0}, {4000, 0, 1}, {4000, 4000, 1}, {0, 4000, 1}, {0, 0, 1}});
        CutPage page;
        ASSERT_EQ(1, page.AddPiece(&k, p));
        EXPECT_EQ(r.want, g_steps) << "row full " << int(r.full) << " distance " << r.distance << " angle " << r.angle;
        if (!r.full && r.want.empty()) {
            for (int j = 0; j < k.pointCount; ++j)
                EXPECT_EQ(k.points[j].x, page.GetPoint(0, j).x) << "calibration points go in unchanged";
        }
    }
    HN_SetCutStepHook(nullptr);
}

// A calibration page sends its piece's points as they stand: without a back-cut it reads the
// piece's own outline, copying none of it, and leaves it whole when it goes; every point byte
// for byte, two zero points past the end, and each block given back once.
TEST(CutPageFill, ACalibrationPageSendsThePointsAsTheyStandAndFreesEachBlockOnce)
{
    stationtest::EnsureAttached();
    const struct {
        float distance;
        const char* what;
    } rows[] = {{0.0f, "without a back-cut"}, {20.0f, "after a back-cut"}};
    for (const auto& r : rows) {
        HN_NestKus k = MakePiece(1, 0, {{0, 0, 0}, {4000, 0, 1}, {4000, 4000, 1, 9, 2, DrillFlag}, {0, 4000, 1}, {0, 0, 1}},
                                 {{1000, 1000, 0, 3}, {2000, 1500, 1, 3, 0, ArcFlag}});
        CutParams p{};
        p.scale = p.calibrationX = p.calibrationY = 1.0f;
        p.full = 0;
        p.backCutDistance = r.distance;
        p.backCutAngle = r.distance > 0.0f ? 30.0f : -1.0f;
        const std::vector<tagAPOINT> outline(k.points, k.points + k.pointCount);
        const long before = SvHeapLiveBlocks();
        {
            CutPage page;
            ASSERT_EQ(1, page.AddPiece(&k, p)) << r.what;
            const HN_NestKus* copy = page.pieces[0];
            ASSERT_NE(nullptr, copy);
            ASSERT_NE(&k, copy) << r.what << ": the page's piece is its own";
            if (r.distance == 0.0f) {
                ASSERT_EQ(k.pointCount, copy->pointCount);
                EXPECT_EQ(k.points, page.points[0]) << "the page reads the piece's outline";
            } else {
                EXPECT_NE(k.points, copy->points) << r.what << ": the back-cut works on a copy";
            }
            const int32_t n = copy->pointCount;
            for (int32_t j = 0; j < n; ++j) {
                const tagAPOINT got = page.GetPoint(0, j);
                const tagAPOINT& want = r.distance == 0.0f ? k.points[j] : copy->points[j];
                EXPECT_EQ(0, memcmp(&want, &got, sizeof got)) << r.what << ": point " << j;
            }
            for (int32_t j = n; j < n + 2; ++j) {
                const tagAPOINT got = page.GetPoint(0, j);
                const tagAPOINT zero;
                EXPECT_EQ(0, memcmp(&zero, &got, sizeof got)) << r.what << ": spare point " << j;
            }
            // A block freed twice: the heap refuses the second free and says so.
            SetLastError(0);
        }
        EXPECT_EQ(DWORD(0), GetLastError()) << r.what << ": no block of the page freed twice";
        ASSERT_EQ(outline.size(), size_t(k.pointCount)) << r.what;
        EXPECT_EQ(0, memcmp(outline.data(), k.points, outline.size() * sizeof(tagAPOINT)))
            << r.what << ": the piece's outline is whole after its page is gone";
        // The back-cut's outline comes from another module's heap helpers, which count it there.
        if (r.distance == 0.0f) {
            EXPECT_EQ(before, SvHeapLiveBlocks()) << r.what << ": the page freed every block it made, once";
        }
    }
}

TEST(CutPageFill, ZeroMoveFilterAnsweredPerStage)
{
    stationtest::EnsureAttached();
    const struct {
        int button;
        int stage;
        const char* stageText;
        std::vector<float> wantX;
        int32_t wantCount;
    } rows[] = {
        {1064, 1, "After DeleteTurnPoints", {0, 0, 500, 500}, 4},  // both first points stay at the origin
        {1065, 2, "After ChangeFirstPoint", {}, 0},
        {1048, 3, "After BackCut Distance (overcut)", {0, 0, 500, 0}, 4},
    };
    for (const auto& r : rows) {
        HN_NestKus k = MakePiece(1, 0, {{0, 0, 0}, {0, 0, 1}, {500, 500, 1}, {0, 0, 1}});
        std::string shown;
        svtest::DialogAnswerer answer("Error in Prepare Piece for cut", [&](HWND d) {
            shown = svtest::WindowText(GetDlgItem(d, 1067));
            svtest::ClickDialogButton(d, r.button);
        });
        EXPECT_EQ(0, ZeroMoveFilter(&k, r.stage));
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(r.stageText, shown);
        EXPECT_EQ(r.wantCount, k.pointCount);
        EXPECT_EQ(r.wantCount, k.outerCount);
        for (size_t j = 0; j < r.wantX.size(); ++j)
            EXPECT_EQ(r.wantX[j], k.points[j].x) << "button " << r.button << " point " << j;
    }
    // Remove: a point at the origin later in the outline takes its predecessor's place.
    HN_NestKus k = MakePiece(1, 0, {{100, 200, 0}, {0, 0, 1}, {300, 400, 1}});
    svtest::DialogAnswerer answer("Error in Prepare Piece for cut", [](HWND d) { svtest::ClickDialogButton(d, 1064); });
    ZeroMoveFilter(&k, 9);
    EXPECT_EQ(100.0f, k.points[1].x);
    EXPECT_EQ(200.0f, k.points[1].y);
    EXPECT_TRUE(k.points[1].atr.IsPen()) << "attributes stay";
}

TEST(CutPageFill, OverlapOfLinkedPiecesBecomesAPenUpMove)
{
    // A: 0..2000 square; B: 1000..3000 square. A's stretch inside B goes pen up.
    HN_NestKus a = MakePiece(1, 0, {{0, 0, 0}, {2000, 0, 1}, {2000, 2000, 1}, {0, 2000, 1}, {0, 0, 1}},
                             {{100, 100, 0}, {200, 200, 1}});
    const HN_NestKus b = MakePiece(2, 0, {{1000, 1000, 0}, {3000, 1000, 1}, {3000, 3000, 1}, {1000, 3000, 1}, {1000, 1000, 1}});
    ASSERT_EQ(1, CutOverlap(&a, &b));
    // Pen-down length equals A's perimeter outside B: 8000 - 2000.
    double down = 0, up = 0;
    for (int i = 1; i < a.outerCount; ++i) {
        const double l = std::hypot(a.points[i].x - a.points[i - 1].x, a.points[i].y - a.points[i - 1].y);
        const float mx = (a.points[i].x + a.points[i - 1].x) / 2, my = (a.points[i].y + a.points[i - 1].y) / 2;
        const bool insideB = mx > 1000 && mx < 3000 && my > 1000 && my < 3000;
        if (a.points[i].atr.IsPen()) {
            down += l;
            EXPECT_FALSE(insideB) << "no cut inside the other piece, segment " << i;
        } else {
            up += l;
        }
    }
    EXPECT_NEAR(6000.0, down, 0.5);
    EXPECT_GT(up, 0.0);
    EXPECT_EQ(a.outerCount + 2, a.pointCount) << "internal points follow";
    EXPECT_EQ(100.0f, a.points[a.outerCount].x);

    // Two crossings on one segment, nearest first: A's bottom edge runs through B.
    HN_NestKus c = MakePiece(3, 0, {{0, 0, 0}, {4000, 0, 1}, {4000, -1000, 1}, {0, -1000, 1}, {0, 0, 1}});
    const HN_NestKus d = MakePiece(4, 0, {{1000, -500, 0}, {1000, 500, 1}, {3000, 500, 1}, {3000, -500, 1}, {1000, -500, 1}});
    ASSERT_EQ(1, CutOverlap(&c, &d));
    ASSERT_GE(c.outerCount, 4);
    EXPECT_EQ(1000.0f, c.points[1].x);
    EXPECT_TRUE(c.points[1].atr.IsPen()) << "cut up to where it enters";
    EXPECT_EQ(3000.0f, c.points[2].x);
    EXPECT_FALSE(c.points[2].atr.IsPen()) << "moved over the inside";
}

// Outlines of many points, as pattern pieces come: the knife goes down along the stretches of the
// cut piece's outline outside the other piece, and on none of them (on it or inside it).
TEST(CutPageFill, DenseOutlinesAreCutOutsideTheOtherPieceOnly)
{
    // A square of side s from (x0, y0), n points on every side.
    auto square = [](float x0, float y0, float s, int n) {
        std::vector<Pt> p;
        for (int e = 0; e < 4; ++e)
            for (int i = 0; i < n; ++i) {
                const float t = s * float(i) / float(n);
                const float x[4] = {x0 + t, x0 + s, x0 + s - t, x0}, y[4] = {y0, y0 + t, y0 + s, y0 + s - t};
                p.push_back({x[e], y[e], int(!p.empty())});
            }
        p.push_back({x0, y0, 1});
        return p;
    };
    auto circle = [](float cx, float r, int n) {
        std::vector<Pt> p;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / (n - 1);
            p.push_back({cx + r * float(std::cos(a)), r * float(std::sin(a)), i > 0});
        }
        return p;
    };
    // Two circles of 10,000 with centres 12,000 apart: each loses the arc of 2 acos(0.6) inside the other.
    const double arcOutside = 10000.0 * (2.0 * 3.14159265358979 - 2.0 * std::acos(0.6));
    const struct Row {
        const char* what;
        std::vector<Pt> a, b;
        double down, within;
    } rows[] = {
        {"a square over another", square(0, 0, 2000, 50), square(1000, 1000, 2000, 50), 6000.0, 0.5},
        {"a square sharing a side with another", square(0, 0, 2000, 50), square(2000, -500, 2000, 40), 6500.0, 0.5},
        {"two circles", circle(0, 10000, 5000), circle(12000, 10000, 5000), arcOutside, 5.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HN_NestKus a = MakePiece(1, 0, row.a);
        const HN_NestKus b = MakePiece(2, 0, row.b);
        ASSERT_EQ(1, CutOverlap(&a, &b));
        const tagAPOINT* B = b.points;
        auto covered = [&](double x, double y) {
            for (int32_t j = 0; j + 1 < b.outerCount; ++j) {
                const double dx = double(B[j + 1].x) - B[j].x, dy = double(B[j + 1].y) - B[j].y;
                const double t = std::clamp(((x - B[j].x) * dx + (y - B[j].y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                if (std::hypot(x - B[j].x - t * dx, y - B[j].y - t * dy) < 1.0)
                    return true;
            }
            return IsPointInArea(tagAPOINT(float(x), float(y), ATR()), B, b.outerCount - 1) != 0;
        };
        double down = 0;
        for (int32_t i = 1; i < a.outerCount; ++i) {
            if (!a.points[i].atr.IsPen())
                continue;
            const tagAPOINT &p = a.points[i - 1], &q = a.points[i];
            down += std::hypot(q.x - p.x, q.y - p.y);
            EXPECT_FALSE(covered((p.x + q.x) / 2.0, (p.y + q.y) / 2.0)) << "a cut on or in the other piece, move " << i;
        }
        EXPECT_NEAR(row.down, down, row.within);
    }
}

TEST(CutPageFill, OverlapFailuresLeaveThePieceAlone)
{
    const HN_NestKus big = MakePiece(1, 0, {{0, 0, 0}, {5000, 0, 1}, {5000, 5000, 1}, {0, 5000, 1}, {0, 0, 1}});
    // A piece wholly under the other is no failure: nothing of it is cut.
    HN_NestKus inside = MakePiece(2, 0, {{1000, 1000, 0}, {2000, 1000, 1}, {2000, 2000, 1}, {1000, 1000, 1}});
    EXPECT_EQ(1, CutOverlap(&inside, &big));
    EXPECT_EQ(4, inside.outerCount);
    EXPECT_TRUE(CutOutlineRemoved(inside));
    const tagAPOINT* before = nullptr;

    // A zig-zag across a strip: 1002 crossings.
    std::vector<Pt> zig;
    for (int i = 0; i <= 501; ++i)
        zig.push_back({float(i * 10), i % 2 ? 1000.0f : -1000.0f, i > 0});
    HN_NestKus z = MakePiece(3, 0, zig);
    const HN_NestKus strip = MakePiece(4, 0, {{-10, -100, 0}, {6000, -100, 1}, {6000, 100, 1}, {-10, 100, 1}, {-10, -100, 1}});
    before = z.points;
    EXPECT_EQ(-2, CutOverlap(&z, &strip));
    EXPECT_EQ(before, z.points);
    EXPECT_EQ(502, z.outerCount);

    HN_NestKus a = MakePiece(5, 0, {{0, 0, 0}, {2000, 0, 1}, {2000, 2000, 1}, {0, 2000, 1}, {0, 0, 1}});
    const HN_NestKus b = MakePiece(6, 0, {{1000, 1000, 0}, {3000, 1000, 1}, {3000, 3000, 1}, {1000, 3000, 1}, {1000, 1000, 1}});
    before = a.points;
    SvHeapFailAfter(0);
    const int r = CutOverlap(&a, &b);
    SvHeapFailAfter(-1);
    EXPECT_EQ(-3, r);
    EXPECT_EQ(before, a.points);
    EXPECT_EQ(5, a.outerCount);
}

// ---------------------------------------------------------------------------------------------
// Runs through the dialog

TEST_F(CutRun, ByPieceSendsInternalsThenOutlineAndRepeatsByTraverse)
{
    std::vector<HN_NestKus> pieces = TwoPieces();
    HWND d = Open(pieces);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("Plotter, Job 1", svtest::WindowText(GetDlgItem(d, IDC_CUT_DEVICE)));
    ASSERT_TRUE(Cut());
    EXPECT_EQ(Cat({{"NewPage -1"}, APoints, {"SetMaterial 0"}, BOutline, BOutline, BOutline, {"EndPage", "CloseDriver"}}),
              script.Run());
    EXPECT_EQ((std::vector<std::string>{"1:1", "2:1", "1:2", "2:2"}), g_notices);
    EXPECT_EQ(Cutclass::StateFinished, cut->state.load());
    EXPECT_EQ(0, cut->pages[0]->current) << "the page's cut mark is cleared";
    EXPECT_EQ("Cutting...", svtest::WindowText(d));
    // The run's lines are cleared and its bar, full after the second piece, is back at its start.
    EXPECT_EQ(" ", svtest::WindowText(GetDlgItem(d, IDC_CUT_PIECE)));
    EXPECT_EQ(" ", svtest::WindowText(GetDlgItem(d, IDC_CUT_PAGE)));
    EXPECT_EQ(0, SendMessageA(GetDlgItem(d, IDC_CUT_PROGRESS), PBM_GETPOS, 0, 0));
    // The first material is selected before the page.
    const auto& c = script.calls;
    const auto page = std::find(c.begin(), c.end(), "NewPage -1");
    ASSERT_NE(page, c.begin());
    EXPECT_EQ("SetMaterial 1", *(page - 1));
    svtest::SaveScreenshot("cut_dialog_done");
}

TEST_F(CutRun, InnerFirstAndToolSortAndCalibrationRuns)
{
    {
        script.plotSystem = 2;
        std::vector<HN_NestKus> pieces = TwoPieces();
        Open(pieces);
        ASSERT_TRUE(Cut());
        EXPECT_EQ(Cat({{"NewPage -1"}, {APoints[0], APoints[1], APoints[2]}, {"SetMaterial 0", "SetMaterial 1"},
                       {APoints[3], APoints[4], APoints[5], APoints[6]}, {"SetMaterial 0"}, BOutline, BOutline, BOutline,
                       {"EndPage", "CloseDriver"}}),
                  script.Run());
        EXPECT_EQ((std::vector<std::string>{"1:1", "1:2", "2:1", "2:2"}), g_notices);
    }
    {
        script.calls.clear();
        g_notices.clear();
        script.plotSystem = 3;
        // 91 positions, tools 1, 2 and 3 at 0, 40 and 90; a pause after position 40.
        script.toolOrder.assign(91, 0);
        script.toolPause.assign(91, 0);
        script.toolOrder[0] = 1;
        script.toolOrder[40] = 2;
        script.toolOrder[90] = 3;
        script.toolPause[40] = 1;
        script.toolOfPen = {{1, 1}, {2, 2}, {3, 3}};
        std::vector<HN_NestKus> pieces = TwoPieces();
        Open(pieces);
        BoxPresser box{"Tool change", IDOK};
        ASSERT_TRUE(Cut({&box}));
        EXPECT_EQ(1, box.pressed);
        ASSERT_FALSE(box.texts.empty());
        EXPECT_NE(std::string::npos, box.texts[0].find("Tool 2 completed, pause, press OK to continue"));
        std::vector<std::string> points = script.Points();
        EXPECT_EQ(Cat({{APoints[3], APoints[4], APoints[5], APoints[6]}, {APoints[0], APoints[1], APoints[2]}, BOutline,
                       BOutline, BOutline}),
                  points);
        EXPECT_EQ("PU;DT 33;MS TOOL 2 COMPLETED!;\r\n", script.sent);
        EXPECT_EQ((std::vector<std::string>{"1:1", "2:1", "2:2"}), g_notices);
    }
    {
        script.calls.clear();
        g_notices.clear();
        std::vector<tagAPOINT> plot = {tagAPOINT(1000, 2000, Atr({0, 0, 0})), tagAPOINT(3000, 4000, Atr({0, 0, 1}))};
        cut.reset(new Cutclass);
        session.cutting = cut.get();
        cut->Calibrate(&session, nest, 1, "Plotter", 1, "", plot.data(), 2, 4);
        ASSERT_NE(nullptr, cut->GetDialog());
        ASSERT_TRUE(Cut());
        EXPECT_EQ((std::vector<std::string>{"NewPage -1", "P 1000 2000 1 0 4", "P 3000 4000 1 1 4", "EndPage",
                                            "CloseDriver"}),
                  script.Run())
            << "calibration points go unchanged with the piece's line type";
        EXPECT_TRUE(g_notices.empty());
        // Line type -1 sends no point; the page still opens and closes.
        script.calls.clear();
        cut.reset(new Cutclass);
        session.cutting = cut.get();
        cut->Calibrate(&session, nest, 1, "Plotter", 1, "", plot.data(), 2, -1);
        ASSERT_TRUE(Cut());
        EXPECT_EQ((std::vector<std::string>{"NewPage -1", "EndPage", "CloseDriver"}), script.Run());
    }
}

// The bar moves from the first points of the run's first piece on, in each kind of run whose
// first piece takes the range the start gave the bar; the end puts it back at its start.
TEST_F(CutRun, TheBarMovesThroughTheFirstPieceOfARun)
{
    HWND bar = nullptr;
    std::atomic<LRESULT> seen{-1};
    int first = 0;  // the number of the run's first write (the script counts on across runs)
    // Read by the worker before its third point: two points have gone out by then.
    script.onWrite = [&](int n) {
        if (n == first + 2)
            seen = SendMessageA(bar, PBM_GETPOS, 0, 0);
    };
    struct Case { const char* kind; int32_t plotSystem; bool calibration; };
    for (const Case& k : {Case{"by piece", 1, false}, Case{"inner lines first", 2, false}, Case{"calibration", 1, true}}) {
        SCOPED_TRACE(k.kind);
        script.calls.clear();
        g_notices.clear();
        script.plotSystem = k.plotSystem;
        seen = -1;
        first = script.writes;
        std::vector<HN_NestKus> pieces = TwoPieces();
        std::vector<tagAPOINT> plot;
        for (int i = 0; i < 6; ++i)
            plot.push_back(tagAPOINT(float(1000 * i), 2000, Atr({0, 0, i > 0})));
        if (k.calibration) {
            cut.reset(new Cutclass);
            session.cutting = cut.get();
            cut->Calibrate(&session, nest, 1, "Plotter", 1, "", plot.data(), int(plot.size()), 4);
            ASSERT_NE(nullptr, cut->GetDialog());
        } else {
            ASSERT_NE(nullptr, Open(pieces));
        }
        bar = GetDlgItem(cut->GetDialog(), IDC_CUT_PROGRESS);
        ASSERT_TRUE(Cut());
        EXPECT_GT(seen.load(), 0) << "the bar stood at its start while the first piece went out";
        EXPECT_EQ(0, SendMessageA(bar, PBM_GETPOS, 0, 0));
    }
    script.onWrite = nullptr;
}

TEST_F(CutRun, ArcRunsGoOutAsArcsOrAsPlainPoints)
{
    // A half circle through (1000, 1000) from (0, 0) to (2000, 0), then a plain point; a run of
    // two arc points; a collinear run; a full circle.
    const uint16_t A = ArcFlag;
    std::vector<HN_NestKus> pieces;
    pieces.push_back(MakePiece(1, 1, {{0, 0, 0, 1, 0, A}, {1000, 1000, 1, 1, 0, A}, {2000, 0, 1, 1, 0, A}, {2000, -1000, 1}}));
    pieces.push_back(MakePiece(2, 1, {{0, 0, 0}, {500, 0, 1, 1, 0, A}, {1000, 0, 1, 1, 0, A}, {1500, 500, 1}}));
    pieces.push_back(MakePiece(3, 1, {{0, 0, 0}, {500, 0, 1, 1, 0, A}, {1000, 0, 1, 1, 0, A}, {1500, 0, 1, 1, 0, A}, {0, 100, 1}}));
    pieces.push_back(MakePiece(4, 1, {{1000, 0, 0, 1, 0, A}, {0, 1000, 1, 1, 0, A}, {-1000, 0, 1, 1, 0, A}, {0, -1000, 1, 1, 0, A},
                                      {1000, 0, 1, 1, 0, A}}));
    Open(pieces);
    ASSERT_TRUE(Cut());
    const std::vector<std::string> p = script.Points();
    ASSERT_EQ(12u, p.size()) << ::testing::PrintToString(p);
    // Piece 1: one arc with the centre (1000, 0), then the plain point.
    int sx, sy, cx, cy, ex, ey, dx, dy, lt;
    ASSERT_EQ(9, sscanf(p[0].c_str(), "A %d %d %d %d %d %d %d %d %d", &sx, &sy, &cx, &cy, &ex, &ey, &dx, &dy, &lt));
    EXPECT_EQ(0, sx);
    EXPECT_NEAR(25400, cx, 1);
    EXPECT_NEAR(0, cy, 1);
    EXPECT_EQ(50801, ex);
    EXPECT_EQ(25400, dx);
    EXPECT_EQ(1, lt);
    EXPECT_EQ("P 50801 -25399 1 1 1", p[1]) << "x + 0.5 truncated toward zero";
    // Piece 2: two arc points are no arc.
    EXPECT_EQ((std::vector<std::string>{"P 0 0 1 0 1", "P 12700 0 1 1 1", "P 25400 0 1 1 1", "P 38100 12700 1 1 1"}),
              std::vector<std::string>(p.begin() + 2, p.begin() + 6));
    // Piece 3: collinear arc points go one by one.
    EXPECT_EQ((std::vector<std::string>{"P 0 0 1 0 1", "P 12700 0 1 1 1", "P 25400 0 1 1 1", "P 38100 0 1 1 1",
                                        "P 0 2540 1 1 1"}),
              std::vector<std::string>(p.begin() + 6, p.begin() + 11));
    // Piece 4: a full circle, equal start and end, centre at the origin.
    ASSERT_EQ(9, sscanf(p[11].c_str(), "A %d %d %d %d %d %d %d %d %d", &sx, &sy, &cx, &cy, &ex, &ey, &dx, &dy, &lt));
    EXPECT_EQ(sx, ex);
    EXPECT_EQ(sy, ey);
    EXPECT_NEAR(0, cx, 1);
    EXPECT_NEAR(0, cy, 1);
}

TEST_F(CutRun, DeviceFailuresRetryOrStop)
{
    // Code 5 twice, then the point goes through.
    {
        script.pointFails = {{2, 5, 2}};
        std::vector<HN_NestKus> pieces = TwoPieces();
        Open(pieces);
        std::vector<std::string> statuses;
        script.onWrite = [&](int n) {
            if (n == 3 || n == 4)
                statuses.push_back(Status());
        };
        ASSERT_TRUE(Cut());
        const auto p = script.Points();
        ASSERT_EQ(APoints.size() + 3 * BOutline.size() + 2, p.size());
        EXPECT_EQ(p[2], p[3]);
        EXPECT_EQ(p[3], p[4]) << "the same point retried";
        EXPECT_EQ((std::vector<std::string>{"Waiting for device ...", "Waiting for device ..."}), statuses);
        script.onWrite = nullptr;
    }
    // Time-out once; another code stops the run and clears the cut marks.
    for (const int code : {21, 13}) {
        script.calls.clear();
        script.writes = 0;
        g_notices.clear();
        script.pointFails = {{1, code, 1}};
        std::vector<HN_NestKus> pieces = TwoPieces();
        Open(pieces);
        std::string during;
        script.onWrite = [&](int n) {
            if (n == 2)
                during = Status();
        };
        ASSERT_TRUE(Cut());
        if (code == 21) {
            EXPECT_EQ("Timeout ...", during);
            EXPECT_EQ(APoints.size() + 3 * BOutline.size() + 1, script.Points().size());
            EXPECT_EQ("Cutting done", Status());
        } else {
            EXPECT_EQ(2u, script.Points().size()) << "no retry after a device error";
            EXPECT_EQ("EndPage", script.Run().end()[-2]);
            EXPECT_EQ(0, cut->pages[0]->current);
            EXPECT_EQ("Cutting not completed: 0 pieces cut", Status());
        }
        script.onWrite = nullptr;
    }
    // The device vanishes on the second piece's first point ("operation not completed"): only
    // the first piece, sent whole, counts as cut.
    {
        script.calls.clear();
        script.writes = 0;
        g_notices.clear();
        script.pointFails = {{int(APoints.size()), 19, 1}};
        std::vector<HN_NestKus> pieces = TwoPieces();
        Open(pieces);
        ASSERT_TRUE(Cut());
        EXPECT_EQ("Cutting not completed: 1 pieces cut", Status());
        EXPECT_EQ((std::vector<std::string>{"1:1", "2:1", "1:2"}), g_notices);
        script.pointFails.clear();
    }
    // A failing arc is reported and retried like a point.
    {
        script.calls.clear();
        script.pointFails.clear();
        script.arcFails = {{0, 5, 1}};
        std::vector<HN_NestKus> pieces;
        pieces.push_back(MakePiece(1, 1, {{0, 0, 0, 1, 0, ArcFlag}, {1000, 1000, 1, 1, 0, ArcFlag}, {2000, 0, 1, 1, 0, ArcFlag},
                                          {2000, -1000, 1}}));
        Open(pieces);
        ASSERT_TRUE(Cut());
        const auto p = script.Points();
        ASSERT_EQ(3u, p.size());
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ('A', p[1][0]);
        script.arcFails.clear();
    }
}

TEST_F(CutRun, ZonesParkingAndClosingFailures)
{
    // An active vacuum table: the zone lines before the page; parking at the end.
    VacuumTable table;
    MK_LIST<HN_NestKus> none;
    table.InitVacuum(&none, 10000, 4000, 0, 0, 0);
    table.SetRow(0x3, 0);
    options->Use_Parking = 1;
    options->XParkPos_mm = 100;
    options->YParkPos_mm = 20;
    std::vector<HN_NestKus> pieces = TwoPieces();
    Open(pieces);
    cut->vacuum = &table;
    ASSERT_TRUE(Cut());
    EXPECT_EQ("XX 20,0,1020;\r\nXX 20,1,1023;\r\nXX 20,2,1023;\r\nXX 20,3,1023;\r\nSD 100;\r\nPU 4000,800;\r\n", script.sent);

    // A zone line failing with a device error: the worker starts and ends at once. Parking
    // without device information goes to the origin; a failing close is told.
    script.calls.clear();
    script.sent.clear();
    script.byPasses = 0;
    script.byPassFailAt = 1;
    script.byPassCode = 13;
    script.closeWorks = false;
    Open(pieces);
    cut->vacuum = &table;
    script.infoWorks = true;
    BoxPresser info{"Sarvel Nesting", IDOK}, closing{"Cutting error", IDOK};
    svtest::ClickDialogButton(cut->GetDialog(), IDC_CUT_START);
    script.infoWorks = false;  // the check of Start is over: the parking read fails
    ASSERT_TRUE(PumpUntil([this] { return Done(); }, 10000, {&info, &closing}));
    EXPECT_TRUE(script.Points().empty());
    EXPECT_EQ("XX 20,0,1020;\r\nXX 20,2,1023;\r\nXX 20,3,1023;\r\nSD 100;\r\nPU 0,0;\r\n", script.sent)
        << "the other lines still go";
    EXPECT_EQ(1, info.pressed);
    EXPECT_EQ(1, closing.pressed);
    ASSERT_FALSE(closing.texts.empty());
    EXPECT_NE(std::string::npos, closing.texts[0].find("Error 35"));
}

TEST_F(CutRun, StopAndPauseFromTheDialog)
{
    // Every point takes 20 ms: the run is still going when the buttons are pressed.
    script.onWrite = [](int) { Sleep(20); };
    std::vector<HN_NestKus> pieces = TwoPieces();
    HWND d = Open(pieces);
    svtest::ClickDialogButton(d, IDC_CUT_START);
    ASSERT_TRUE(PumpUntil([this] { return script.writes >= 2; }));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_START)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_PAUSE)));
    // A close during the run is refused; nothing is posted.
    SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindow(d));
    svtest::ClickDialogButton(d, IDC_CUT_PAUSE);
    ASSERT_TRUE(PumpUntil([this] { return cut->pause == 2; }));
    EXPECT_EQ("Pause ...", Status());
    const int paused = script.writes;
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(paused, script.writes) << "nothing is sent while paused";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_CONTINUE)));
    svtest::ClickDialogButton(d, IDC_CUT_CONTINUE);
    ASSERT_TRUE(PumpUntil([&] { return script.writes > paused + 1; }));
    // Pause again, and stop while paused: the end sequence runs.
    svtest::ClickDialogButton(d, IDC_CUT_PAUSE);
    ASSERT_TRUE(PumpUntil([this] { return cut->pause == 2; }));
    svtest::ClickDialogButton(d, IDC_CUT_STOP);
    ASSERT_TRUE(PumpUntil([this] { return Done(); }));
    EXPECT_EQ("Cutting stopped: 0 pieces cut", Status()) << "a stopped run says so";
    EXPECT_EQ(1, script.stops.load()) << "the worker stopped the device";
    const auto run = script.Run();
    EXPECT_EQ("CloseDriver", run.back());
    EXPECT_LT(script.Points().size(), APoints.size() + 3 * BOutline.size());
    EXPECT_TRUE(std::find(g_notices.begin(), g_notices.end(), "2:2") == g_notices.end());
    // Exit posts the close notice once.
    g_notices.clear();
    svtest::ClickDialogButton(d, IDC_CUT_EXIT);
    PumpUntil([] { return false; }, 100);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ((std::vector<std::string>{"9:-"}), g_notices);
    EXPECT_EQ(1, cut->IsClosed());
    EXPECT_EQ(nullptr, cut->derOda.get());
    script.onWrite = nullptr;
}

TEST_F(CutRun, TwoHundredShortRunsInARow)
{
    std::vector<HN_NestKus> pieces;
    pieces.push_back(MakePiece(1, 1, {{0, 0, 0}, {1000, 0, 1}}));
    HWND d = Open(pieces);
    for (int i = 0; i < 200; ++i) {
        svtest::ClickDialogButton(d, IDC_CUT_START);
        ASSERT_TRUE(PumpUntil([this] { return Done(); }, 5000)) << "run " << i;
        SetDlgItemTextA(d, IDC_CUT_STATUS, "");
    }
    EXPECT_EQ(400, script.writes);
}

TEST_F(CutRun, StartFailuresAndTheVanishedDevice)
{
    std::vector<HN_NestKus> pieces = TwoPieces();
    HWND d = Open(pieces);
    script.connectWorks = false;
    script.errorText = "Port is busy.";
    std::string text;
    {
        svtest::DialogAnswerer a("Cutting error", [&](HWND b) {
            text = svtest::WindowText(GetDlgItem(b, 0xFFFF));
            optest::ClickButton(b, IDOK);
        });
        svtest::ClickDialogButton(d, IDC_CUT_START);
        EXPECT_TRUE(a.Answered());
    }
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_START))) << "idle again";
    EXPECT_FALSE(cut->WorkerAlive());
    script.connectWorks = true;
    script.infoWorks = false;
    {
        svtest::DialogAnswerer a("Sarvel Nesting", [](HWND b) { optest::ClickButton(b, IDOK); });
        svtest::ClickDialogButton(d, IDC_CUT_START);
        EXPECT_TRUE(a.Answered());
    }
    EXPECT_EQ(0, script.writes) << "no pages, no run";
    EXPECT_TRUE(IsWindow(d));
}

TEST_F(CutRun, ControlStatesTable)
{
    std::vector<HN_NestKus> pieces = TwoPieces();
    HWND d = Open(pieces);
    const int ids[] = {IDC_CUT_START, IDC_CUT_SETTINGS, IDC_CUT_NEWPAGE, IDC_CUT_CONTINUE, IDC_CUT_PAUSE,
                       IDC_CUT_STOP,  IDC_CUT_PREVIEW,  IDC_CUT_EXIT};
    auto states = [&] {
        std::string s;
        for (int id : ids)
            s += IsWindowEnabled(GetDlgItem(d, id)) ? 'E' : 'D';
        return s;
    };
    EXPECT_EQ("EEDDDDEE", states()) << "created";
    const struct {
        Cutclass::Controls c;
        const char* want;
    } rows[] = {{Cutclass::RunStarted, "DDDDEEDD"}, {Cutclass::PreviewStarted, "DDDDDDDD"},
                {Cutclass::Paused, "DDDEDEDD"},     {Cutclass::Continued, "DDDDEEDD"},
                {Cutclass::Stopped, "EEDDDDEE"},    {Cutclass::EndedMore, "DDEDDEDD"},
                {Cutclass::EndedDone, "EEDDDDEE"}};
    for (const auto& r : rows) {
        Cutclass::SetControls(d, r.c);
        EXPECT_EQ(r.want, states()) << int(r.c);
    }
    // Placement: centred over the nesting window, or over its part by the split position.
    RECT dr;
    GetWindowRect(d, &dr);
    const int W = dr.right - dr.left;
    EXPECT_EQ((900 - W) / 2, dr.left);
    svtest::SaveScreenshot("cut_dialog");
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_TRUE(regtest::Read(std::string(regtest::NestKey) + "\\Settings\\Left", "CutWin").found)
        << "the placement is stored";
}

// ---------------------------------------------------------------------------------------------
// Through the real cutting interface

using namespace cutrig;

TEST_F(CutRun, APageThroughTheRealInterfaceIntoAFile)
{
    scope.reset();  // the product's interface from here on
    const std::string file = svtest::TempDir() + "\\nestcut.plt";
    DeleteFileA(file.c_str());
    DefineFileDevice(file);
    std::vector<HN_NestKus> pieces;
    pieces.push_back(MakePiece(1, 0, {{0, 0, 0}, {4000, 0, 1}, {4000, 2000, 1}, {0, 2000, 1}, {0, 0, 1}},
                               {{1000, 500, 0}, {3000, 500, 1}}));
    pieces.push_back(MakePiece(2, 0, {{5000, 0, 0}, {7000, 0, 1}, {6000, 1500, 1}, {5000, 0, 1}}));
    HWND d = Open(pieces);
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(Cut()) << Status();
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
    const std::string out = svtest::ReadFileBytes(file);
    ASSERT_FALSE(out.empty());
    const auto moves = HpglMoves(out);
    // The page's points in cutting order: internals, then outline, piece by piece.
    // Material 0 has the traverse 3: each piece three times in a row.
    std::vector<std::array<float, 3>> want;
    for (const HN_NestKus& k : pieces) {
        for (int pass = 0; pass < 3; ++pass) {
            for (int j = k.outerCount; j < k.pointCount; ++j)
                want.push_back({k.points[j].x, k.points[j].y, float(k.points[j].atr.IsPen())});
            for (int j = 0; j < k.outerCount; ++j)
                want.push_back({k.points[j].x, k.points[j].y, float(k.points[j].atr.IsPen())});
        }
    }
    // For the hp2xx read-back (nesting_hpgl_xcheck): the stream and the page's points in
    // plotter units.
    {
        const std::string dir = std::string(SV_TEST_BINARY_DIR) + "\\hpgl_out";
        CreateDirectoryA(dir.c_str(), nullptr);
        svtest::WriteFileBytes(dir + "\\nestcut.plt", out);
        std::string pts;
        for (const auto& w : want)
            pts += std::to_string(std::lround(w[0] * 1.016f)) + " " + std::to_string(std::lround(w[1] * 1.016f)) + " " +
                   std::to_string(int(w[2])) + "\n";
        svtest::WriteFileBytes(dir + "\\nestcut.txt", pts);
    }
    ASSERT_EQ(want.size(), moves.size()) << out;
    // One plotter unit per so many thousandths of an inch, the same for every point.
    const double ratio = double(moves[3][0]) / want[3][0];
    EXPECT_GT(ratio, 0.0);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(want[i][0] * ratio, double(moves[i][0]), 1.0) << "point " << i << "\n" << out;
        EXPECT_NEAR(want[i][1] * ratio, double(moves[i][1]), 1.0) << "point " << i;
        EXPECT_EQ(long(want[i][2]), moves[i][2]) << "pen of point " << i;
    }
}

// A new device of the two models whose default jobs give the outline's pen no tool: the start
// says "no tool for pen 1" before the device is connected, and the device's file stays unwritten.
// (A job of these models that puts pen 1 on a tool cuts: PenTools in the cutting tests.)
TEST_F(CutRun, ANewDeviceOfEachModelWithoutAToolForTheOutlineIsToldSoBeforeTheCut)
{
    scope.reset();  // the product's interface from here on
    for (DWORD model : {DWORD(0x2008), DWORD(0x3006)}) {
        SCOPED_TRACE(model);
        const std::string file = svtest::TempDir() + "\\newdevice.plt";
        DeleteFileA(file.c_str());
        DefineFileDevice(file, model);
        std::vector<HN_NestKus> pieces;
        pieces.push_back(MakePiece(1, 0, {{0, 0, 0}, {4000, 0, 1}, {4000, 2000, 1}, {0, 2000, 1}, {0, 0, 1}},
                                   {{1000, 500, 0, 2}, {3000, 500, 1, 2}}));
        HWND d = Open(pieces);
        ASSERT_NE(nullptr, d);
        const std::string text = StartRefused();
        EXPECT_NE(std::string::npos, text.find("no tool for pen 1")) << text;
        EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(d, IDC_CUT_START)) != 0; }, 5000))
            << "idle again";
        EXPECT_FALSE(cut->WorkerAlive());
        cut.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str()))
            << "nothing connected: " << RunDouble::Escape(svtest::ReadFileBytes(file));
    }
}

// A job that gives a drawn line's pen no tool: the start says which pen before anything goes to
// the device; a pen without a tool that only moves is no reason.
TEST_F(CutRun, APenWithoutAToolIsNamedBeforeAnythingIsSent)
{
    std::vector<HN_NestKus> pieces = TwoPieces();
    HWND d = Open(pieces);
    ASSERT_NE(nullptr, d);
    script.noToolOf = {{5, 2}};  // the inner lines (Normal) on pen 2
    const std::string text = StartRefused();
    EXPECT_NE(std::string::npos, text.find("no tool for pen 2")) << text;
    EXPECT_TRUE(std::find(script.calls.begin(), script.calls.end(), "ConnectDriver 1") == script.calls.end());
    EXPECT_EQ(0, script.writes);
    EXPECT_EQ("", script.sent);
    EXPECT_FALSE(cut->WorkerAlive());
    PumpUntil([&] { return IsWindowEnabled(GetDlgItem(d, IDC_CUT_START)) != 0; }, 5000);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_START))) << "idle again";

    // The drill point of piece A is a pen-up move: its pen without a tool stops nothing.
    script.noToolOf = {{3, 4}};
    BoxPresser error("Cutting error", IDOK);
    ASSERT_TRUE(Cut({&error})) << Status();
    EXPECT_EQ(0, error.pressed);
    EXPECT_GT(script.writes, 0);
}

TEST_F(CutRun, VacuumCommandsReachAVacuumCutterOnAFileAndAPseudoTerminal)
{
    scope.reset();
    const std::string file = svtest::TempDir() + "\\vacuum.out";
    DeleteFileA(file.c_str());
    DefineFileDevice(file, 0x3004);  // "Zund LC2400"
    options->system.ChooseVCD = 0;
    options->system.LeftVCD = 1;
    VacuumTable table;
    MK_LIST<HN_NestKus> none;
    table.InitVacuum(&none, 10000, 4000, 0, 0, 0);
    table.SetRow(0x201, 1);
    EXPECT_EQ(1, table.PumpOnOff(nest, &session, 1));
    EXPECT_EQ(1, table.PumpOnOff(nest, &session, 0));
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
    const std::string out = svtest::ReadFileBytes(file);
    const std::string want = "PU;\r\nPB 2,1;\r\nXX 20,0,1023;\r\nXX 20,1,510;\r\nXX 20,2,1023;\r\nXX 20,3,1023;\r\n"
                             "PU;\r\nSD 100;\r\nPB 2,0;\r\n";
    EXPECT_NE(std::string::npos, out.find(want)) << RunDouble::Escape(out);

    // The same on COM7, where the rig's recorder plays the cutter (when ctest runs the rig).
    SV_REQUIRE_RIG(RigOn("COM7"), "COM7");
    const size_t at = sv::pty::Record("COM7").size();
    DefineFileDevice("", 0x3004, 7);
    VacuumTable serial;
    serial.InitVacuum(&none, 10000, 4000, 0, 0, 0);
    serial.SetRow(0x201, 1);
    EXPECT_EQ(1, serial.PumpOnOff(nest, &session, 1));
    EXPECT_EQ(1, serial.PumpOnOff(nest, &session, 0));
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
    const std::string rec = sv::pty::WaitRecord("COM7", at + out.size()).substr(at);
    EXPECT_EQ(RunDouble::Escape(out), RunDouble::Escape(rec)) << "the same bytes as on the file";
}

TEST_F(CutRun, PreviewRunsSendNoZonesAndLabelsGoOutAsText)
{
    VacuumTable table;
    MK_LIST<HN_NestKus> none;
    table.InitVacuum(&none, 10000, 4000, 0, 0, 0);
    std::vector<HN_NestKus> pieces;
    pieces.push_back(MakePiece(1, 1, {{0, 0, 0}, {8000, 0, 1}, {8000, 6000, 1}, {0, 6000, 1}, {0, 0, 1}}));
    pieces.push_back(MakePiece(2, 1, {{10000, 0, 0}, {18000, 0, 1}, {18000, 6000, 1}, {10000, 6000, 1}, {10000, 0, 1}}));
    options->labels.LabPlaceLabels = 1;
    options->labels.LabPlSequenceNumbers = 1;
    options->labels.LabPlSizeWidth = 0;
    options->labels.LabPlWidth = 0;
    options->labels.LabPlUserText = 0;
    options->labels.LabPlPiece = 0;
    options->labels.LabPlPerimeter = 0;
    options->labels.LabUseStyleName = 0;
    options->labels.LabFontSize = 210.0f;
    for (HN_NestKus& k : pieces)
        k.Move(tagAPOINT());  // the boxes the labeler places the text in
    HWND d = Open(pieces);
    cut->vacuum = &table;
    svtest::ClickDialogButton(d, IDC_CUT_PREVIEW);
    ASSERT_TRUE(PumpUntil([this] { return Done(); }));
    EXPECT_TRUE(std::find(script.calls.begin(), script.calls.end(), "SetUsePreview 1") != script.calls.end());
    EXPECT_TRUE(script.sent.empty()) << "no zone lines to the preview";
    EXPECT_EQ(0, cut->preview.load()) << "the next run goes to the device again";
    // Each piece carries its sequence number as text points (line type 4) before its outline.
    int text = 0;
    for (const auto& c : script.Points())
        if (c.size() > 2 && c.compare(c.size() - 2, 2, " 4") == 0)
            ++text;
    EXPECT_GT(text, 0);
    EXPECT_GT(cut->pages[0]->pieces[1]->pointCount, cut->pages[0]->pieces[1]->outerCount);
}

TEST_F(CutRun, ASerialCutterThatStopsReadingTimesOutAndTheRunGoesOn)
{
    SV_REQUIRE_RIG(RigOn("COM7"), "COM7");
    scope.reset();
    DefineFileDevice("", 0x1000, 7);
    const std::vector<Pt> zig = Zig();
    std::vector<HN_NestKus> pieces;
    pieces.push_back(MakePiece(1, 1, zig));
    HWND d = Open(pieces);
    ASSERT_NE(nullptr, d);
    const size_t at = sv::pty::Record("COM7").size();
    sv::pty::Hold("COM7", true);
    svtest::ClickDialogButton(d, IDC_CUT_START);
    const bool timedOut = PumpUntil([this] { return Status() == "Timeout ..."; }, 60000);
    sv::pty::Hold("COM7", false);
    EXPECT_TRUE(timedOut) << Status();
    ASSERT_TRUE(PumpUntil([this] { return Done(); }, 90000)) << Status();
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
    const std::string rec = sv::pty::Record("COM7").substr(at);
    const auto moves = HpglMoves(rec);
    EXPECT_GE(moves.size(), zig.size()) << "every point went out after the retry";
    EXPECT_NE(std::string::npos, rec.find("SP;NR;")) << "and the page was closed";
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(long(std::lround(zig.back().x * 1.016f)), moves.back()[0]);
}

// A Stop while a write waits on a cutter that has stopped reading (the terminals full) and reads
// nothing more: the window's thread waits for nothing, the worker gives the blocked write up at
// once and the run's end has the device's time-out from the click (not what was left of the
// blocked write's wait, and then its own); the end does not go, and one box says that the knife
// may still be down. The write the cutter did not take stays on its way: once it reads again it
// gets whole commands only.
TEST_F(CutRun, StopWhileAWriteToAStalledCutterIsBlockedGivesTheEndTheTimeOutFromTheClick)
{
    SV_REQUIRE_RIG(RigOn("COM7"), "COM7");
    scope.reset();
    DefineFileDevice("", 0x1000, 7);  // a write waits 10 s for a cutter that reads nothing
    const size_t at = sv::pty::Record("COM7").size();
    // Twice as long as the terminals hold: a write waits on the cutter.
    HWND d = StartAgainstAHeldCutter(Zig(8000));
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(cut->WorkerAlive());
    ASSERT_NE("Cutting done", Status());
    const DWORD stop = GetTickCount();
    svtest::ClickDialogButton(d, IDC_CUT_STOP);
    EXPECT_LT(GetTickCount() - stop, 1000u) << "the Stop waits for nothing on the window's thread";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_START))) << "not while the worker runs";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_EXIT))) << "not while the worker runs";
    BoxPresser errors{"Cutting error", IDOK};
    BoxPresser knife{"Cutting stopped", IDOK};
    const bool ended = PumpUntil([this] { return Done(); }, 30000, {&errors, &knife});
    const DWORD took = GetTickCount() - stop;
    svtest::SaveScreenshot("nesting_cut_stopped_while_blocked");
    sv::pty::Hold("COM7", false);
    ASSERT_TRUE(ended) << Status();
    EXPECT_GE(took, 9500u) << "the end had the device's time-out";
    EXPECT_LT(took, 15000u) << "from the click: the blocked write was given up at once";
    EXPECT_EQ(1, knife.pressed) << "a box says that the knife may still be down";
    ASSERT_FALSE(knife.texts.empty());
    EXPECT_NE(std::string::npos, knife.texts[0].find("knife may still be down")) << knife.texts[0];
    EXPECT_EQ(0, errors.pressed) << "a stop is no error";
    EXPECT_EQ("Cutting stopped: 0 pieces cut", Status());
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_START))) << "once the worker has ended";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_EXIT)));
    // The cutter reads again: what was on its way arrives, whole commands only.
    const std::string received = ReceivedOnceItReadsAgain(at, {});
    ASSERT_FALSE(received.empty());
    for (const std::string& c : StreamCommands(received))
        ASSERT_TRUE(c.size() >= 3 && c.compare(c.size() - 3, 3, ";\r\n") == 0) << "a torn command: " << c;
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
}

// A Stop on a cutter that takes nothing more, behind a port whose queue is full: the run's end
// (the pen up, the device's end) waits for the cutter as long as the device's time-out, while the
// dialog says so and answers; then a box says in words that the knife may still be down.
TEST_F(CutRun, AStopOnACutterThatTakesNothingWaitsTheTimeOutThenSaysTheKnifeMayBeDown)
{
    SV_REQUIRE_RIG(RigOn("COM7"), "COM7");
    scope.reset();
    DefineFileDevice("", 0x1000, 7);  // a write waits 10 s for a cutter that reads nothing
    QueuedPort::Installed port(0);    // the port's queue never goes on to the line
    std::vector<HN_NestKus> pieces;
    pieces.push_back(MakePiece(1, 1, Zig()));
    HWND d = Open(pieces);
    ASSERT_NE(nullptr, d);
    svtest::ClickDialogButton(d, IDC_CUT_START);
    ASSERT_TRUE(PumpUntil([this] { return Status() == "Waiting for device ..."; }, 20000)) << "the queue is full";
    const DWORD stop = GetTickCount();
    svtest::ClickDialogButton(d, IDC_CUT_STOP);
    EXPECT_LT(GetTickCount() - stop, 1000u) << "the Stop waits for nothing on the window's thread";
    EXPECT_EQ("Waiting for the cutter to lift the knife ...", Status());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_START))) << "not while the worker runs";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_EXIT))) << "not while the worker runs";
    BoxPresser errors{"Cutting error", IDOK};
    BoxPresser knife{"Cutting stopped", IDOK};
    // The window answers while the run waits for the cutter.
    PumpUntil([] { return false; }, 3000, {&errors, &knife});
    EXPECT_TRUE(cut->WorkerAlive()) << "the end waits for the cutter";
    EXPECT_EQ("Waiting for the cutter to lift the knife ...", Status());
    svtest::SaveScreenshot("nesting_cut_stopped_waits_for_the_knife");
    const bool ended = PumpUntil([this] { return Done(); }, 30000, {&errors, &knife});
    const DWORD took = GetTickCount() - stop;
    ASSERT_TRUE(ended) << Status();
    EXPECT_GE(took, 9000u) << "the end had the device's time-out";
    EXPECT_LT(took, 20000u) << "and no more";
    EXPECT_EQ(1, knife.pressed) << "a box says that the knife may still be down";
    ASSERT_FALSE(knife.texts.empty());
    EXPECT_NE(std::string::npos, knife.texts[0].find("knife may still be down")) << knife.texts[0];
    EXPECT_EQ(0, errors.pressed) << "a stop is no error";
    EXPECT_EQ("Cutting stopped: 0 pieces cut", Status());
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_START))) << "once the worker has ended";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_CUT_EXIT)));
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
}

TEST_F(CutRun, PauseWhileAWriteToAStalledCutterIsBlockedPausesAtOnceAndLosesNoPoint)
{
    SV_REQUIRE_RIG(RigOn("COM7"), "COM7");
    scope.reset();
    DefineFileDevice("", 0x1000, 7);
    const std::vector<Pt> zig = Zig();
    const size_t at = sv::pty::Record("COM7").size();
    HWND d = StartAgainstAHeldCutter(zig);
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(cut->WorkerAlive());
    const DWORD pause = GetTickCount();
    svtest::ClickDialogButton(d, IDC_CUT_PAUSE);
    const bool paused = PumpUntil([this] { return cut->pause == 2; }, 8000);
    const DWORD took = GetTickCount() - pause;
    svtest::SaveScreenshot("nesting_cut_paused_while_blocked");
    sv::pty::Hold("COM7", false);
    ASSERT_TRUE(paused);
    EXPECT_LT(took, 1000u) << "the pause does not wait for the blocked write";
    EXPECT_EQ("Pause ...", Status());
    svtest::ClickDialogButton(d, IDC_CUT_CONTINUE);
    ASSERT_TRUE(PumpUntil([this] { return Done(); }, 90000)) << Status();
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
    const auto moves = HpglMoves(sv::pty::Record("COM7").substr(at));
    EXPECT_GE(moves.size(), zig.size()) << "the given-up point went out after the pause";
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(long(std::lround(zig.back().x * 1.016f)), moves.back()[0]);
}

TEST_F(CutRun, StopDuringAToolChangeEndsTheRunOnceTheBoxIsConfirmed)
{
    script.plotSystem = 3;
    script.toolOrder = {1, 2, 3};
    script.toolPause = {1, 0, 0};
    script.toolOfPen = {{1, 1}, {2, 2}, {3, 3}};
    std::vector<HN_NestKus> pieces = TwoPieces();
    HWND d = Open(pieces);
    svtest::ClickDialogButton(d, IDC_CUT_START);
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = FindWindowA("#32770", "Tool change")) != nullptr; }));
    const size_t before = script.Points().size();
    SendMessageA(d, WM_COMMAND, IDC_CUT_STOP, 0);
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(cut->WorkerAlive()) << "the worker waits for the box";
    EXPECT_TRUE(optest::ClickButton(box, IDOK));
    ASSERT_TRUE(PumpUntil([this] { return Done(); }));
    EXPECT_EQ(before, script.Points().size()) << "no point after the stop";
    EXPECT_EQ("CloseDriver", script.Run().back());
    EXPECT_EQ(1, script.stops.load());
}

// A piece counts as cut once its bytes have left the port, not when they were written: the
// close drains the port, and what it leaves behind was not cut.
TEST_F(CutRun, PiecesCountCutOnlyOnceTheirBytesLeftThePort)
{
    struct Case
    {
        uint64_t queued;  // bytes of the run that never leave the port's queue
        bool drains;      // the close's drain empties the queue
        const char* status;
        std::vector<std::string> notices;
    };
    // Four points of 10 bytes each per piece: the pieces end at bytes 40, 80 and 120.
    const Case cases[] = {
        // Each piece is cut once the queue holds none of its bytes: the first when the second has
        // pushed it out, the last never.
        {25, false, "Cutting not completed: 2 pieces cut", {"1:1", "1:2", "2:1", "1:3", "2:2"}},
        {0, false, "Cutting not completed: 3 pieces cut", {"1:1", "2:1", "1:2", "2:2", "1:3", "2:3"}},
        // A queue that empties only at the close: each piece is cut once later bytes pushed
        // its own out.
        {45, true, "Cutting done", {"1:1", "1:2", "1:3", "2:1", "2:2", "2:3"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        std::vector<HN_NestKus> pieces;
        for (uint32_t n = 1; n <= 3; ++n) {
            const float x = float(n) * 2000.0f;
            pieces.push_back(MakePiece(n, 1, {{x, 0, 0}, {x + 1000, 0, 1}, {x + 1000, 1000, 1}, {x, 1000, 1}}));
        }
        Open(pieces);
        script.counts = true;
        script.queued = k.queued;
        script.closeWorks = k.drains;
        script.writes = 0;
        g_notices.clear();
        BoxPresser closing{"Cutting error", IDOK};
        ASSERT_TRUE(Cut({&closing}));
        EXPECT_EQ(k.status, Status());
        EXPECT_EQ(k.notices, g_notices);
        EXPECT_EQ(k.drains ? 0 : 1, closing.pressed) << "a close that could not drain says so";
        cut.reset();
    }
    script.closeWorks = true;
}

// ---------------------------------------------------------------------------------------------
// Cutters on the pseudo-terminal rig that stop taking bytes the ways cutters do: the pieces
// counted cut are those whose bytes the cutter received whole, told by the same nest's stream
// into a file.

namespace {

// Where each piece's last command ends in the HP-GL stream of ThreeLongPieces.
std::vector<size_t> PieceEnds(const std::string& s)
{
    std::vector<size_t> ends(3, 0);
    size_t at = 0;
    while (at < s.size()) {
        size_t semi = s.find(';', at);
        if (semi == std::string::npos)
            break;
        if (semi > at + 2 && s[at] == 'P' && (s[at + 1] == 'U' || s[at + 1] == 'D')) {
            char* e = nullptr;
            const long x = strtol(s.c_str() + at + 2, &e, 10);
            if (e != s.c_str() + at + 2 && x >= 0 && x / 30480 < 3)
                ends[size_t(x / 30480)] = semi + 1;
        }
        at = semi + 1;
        while (at < s.size() && (s[at] == '\r' || s[at] == '\n'))
            ++at;
    }
    return ends;
}

// The pieces of the stream whose bytes are all at the start of what the cutter received.
int PiecesReceivedWhole(const std::string& received, const std::string& stream)
{
    int whole = 0;
    for (size_t end : PieceEnds(stream))
        if (end && received.size() >= end && received.compare(0, end, stream, 0, end) == 0)
            ++whole;
    return whole;
}

}  // namespace

TEST_F(CutRun, ACutterThatStopsTakingBytesGetsExactlyThePiecesCountedCut)
{
    if (!RigOn("COM7"))
        GTEST_SKIP() << "no pseudo-terminal rig on COM7";
    scope.reset();
    // The same nest into a file: the stream the cutter should get.
    const std::string file = svtest::TempDir() + "\\rigcut.plt";
    DeleteFileA(file.c_str());
    DefineFileDevice(file);
    std::vector<HN_NestKus> pieces = ThreeLongPieces();
    ASSERT_NE(nullptr, Open(pieces));
    ASSERT_TRUE(Cut()) << Status();
    const std::string stream = svtest::ReadFileBytes(file);
    const std::vector<size_t> ends = PieceEnds(stream);
    ASSERT_TRUE(ends[0] && ends[0] < ends[1] && ends[1] < ends[2]) << ends[0] << " " << ends[1] << " " << ends[2];
    ASSERT_GT(ends[2] - ends[1], 90000u) << "a piece is longer than the line holds";
    cut.reset();

    enum Way { Xoff, Held, HangUp };
    struct Case
    {
        Way way;
        const char* name;
    };
    const Case cases[] = {{Xoff, "XOFF and never XON"}, {Held, "reading held"}, {HangUp, "the line hangs up"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DefineFileDevice("", 0x1000, 7);
        if (k.way == Xoff)
            SetDword("VCD\\VCD1\\out", "Protocol type", 0);
        const size_t at = sv::pty::Record("COM7").size();
        // Stopped a little way into the last piece.
        const size_t stopAt = ends[1] + 3000;
        if (k.way == Xoff)
            sv::pty::XoffAfter("COM7", at + stopAt);
        if (k.way == HangUp)
            sv::pty::HangUpAfter("COM7", at + stopAt);
        HWND d = Open(pieces);
        ASSERT_NE(nullptr, d);
        svtest::ClickDialogButton(d, IDC_CUT_START);
        if (k.way == Held) {
            // The port is paced to its baud rate: the first two pieces take a while to leave it.
            EXPECT_TRUE(PumpUntil([&] { return sv::pty::Record("COM7").size() >= at + stopAt; }, 90000))
                << sv::pty::Record("COM7").size() - at << " of " << stopAt << " bytes";
            sv::pty::Hold("COM7", true);
        }
        BoxPresser closing{"Cutting error", IDOK};
        if (k.way != HangUp) {
            // The cutter never takes the rest: the run waits on it until it is stopped.
            EXPECT_TRUE(PumpUntil([this] { return Status() == "Timeout ..."; }, 60000)) << Status();
            svtest::ClickDialogButton(d, IDC_CUT_STOP);
        }
        // A cutter that holds XOFF takes no pen up either: the stopped run waits the device's
        // time-out for it and then says that the knife may still be down.
        BoxPresser knife{"Cutting stopped", IDOK};
        const bool ended = PumpUntil([this] { return Done(); }, 60000, {&closing, &knife});
        if (k.way == Xoff) {
            EXPECT_EQ(1, knife.pressed) << "the knife may still be down";
        }
        std::string received;
        if (k.way == HangUp) {
            received = sv::pty::HungRecord("COM7").substr(at);
            EXPECT_TRUE(sv::pty::WaitRigBack("COM7")) << "the rig plays the cutter again";
        } else {
            // What was on its way when the cutter stopped arrives (a cutter's buffer takes it).
            sv::pty::Hold("COM7", false);
            sv::pty::XoffAfter("COM7", 0, false);
            received = sv::pty::WaitRecord("COM7", at + stream.size(), 1500).substr(at);
        }
        ASSERT_TRUE(ended) << Status();
        const int whole = PiecesReceivedWhole(received, stream);
        EXPECT_EQ(2, whole) << received.size() << " bytes received";
        EXPECT_EQ(whole, cut->piecesCut.load()) << Status();
        EXPECT_NE("Cutting done", Status());
        cut.reset();
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
}
