// The mirror calibration: the mapping through the grid both ways, the calibration file against
// files written from the format table by calib/make_golden.py, damaged files, a second writer,
// and the files our writer made read back by calib/calib_xcheck.py.
#include "nesting/station/model/MirrCalib.h"
#include "nesting/tests/StationFixture.h"
#include "nesting/tests/CalibTestSupport.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks MirrCalib first as a mapping in memory, then as the reader and writer of a file of sets.
// The mapping tests build small grids from a correction function and compare Map with values
// worked out by hand, forward and inverse. The file tests start without a file, save, load, list
// or delete sets, and compare the bytes, the last result code and the message boxes that Messages
// answers on a timer. One order runs through them all: Define, then corrections or a layer, then
// AllocGrid, after which grid and layer are fixed. The last test starts this executable again as a
// second process that holds the file.
const int Rows = 3, Columns = 4;  // a 3000 x 2000 grid, steps of 1000

using calibtest::SetLayerCorrections;

// Builds a defined grid with layer 0 filled from g, which gets row and column. Define comes first
// because it sets the size that the corrections fill. The checks here are EXPECT, since ASSERT
// cannot be used in a function that returns a value.
MirrCalib Grid(const std::function<tagFPOINT(int r, int col)>& g, int rows = Rows, int columns = Columns,
               float sx = 3000.0f, float sy = 2000.0f)
{
    MirrCalib c(GetModuleHandleA(nullptr));
    EXPECT_EQ(1, c.Define("Grid", "", sx, sy, rows, columns));
    SetLayerCorrections(c, 0, g);
    return c;
}

// The golden fixture's corrections: scale0 for layer 0, scale1 for layer 1, node k = r * 4 + c.
void GoldenCorrections(MirrCalib& c, float scale0, float scale1)
{
    SetLayerCorrections(c, 0, [&](int r, int col) {
        // k numbers the nodes row by row: node (2, 3) is 2 * 4 + 3 = 11, so scale0 = 0.5 gives it
        // the correction (5.5, -2.75).
        const float k = float(r * Columns + col);
        return tagFPOINT(k * scale0, -k * scale0 / 2);
    });
    SetLayerCorrections(c, 1, [&](int r, int col) {
        const float k = float(r * Columns + col);
        return tagFPOINT(k * scale1, k * scale1 * 2);
    });
    // Both layers have been filled by now; the object is handed back with layer 0 chosen.
    c.SetLayer(0);
}

// Reads a fixture from the source tree as raw bytes, for comparing with a written file or for
// putting in its place.
std::string Golden(const char* name)
{
    return svtest::ReadFileBytes(svtest::SourceDir() + "\\tests\\calib\\" + name);
}

// The static text of a message box.
std::string BoxText(HWND box)
{
    std::string found;
    EnumChildWindows(box, [](HWND w, LPARAM p) -> BOOL {
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        const std::string t = svtest::WindowText(w);
        // The icon of a message box is a Static control too, so it is told apart by its style.
        const bool icon = (GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        // Only the first text found is kept. Window class names ignore case, hence _stricmp.
        if (_stricmp(cls, "Static") == 0 && !icon && !t.empty() && reinterpret_cast<std::string*>(p)->empty())
            *reinterpret_cast<std::string*>(p) = t;
        // TRUE keeps the enumeration going; later controls are passed over because found is no
        // longer empty.
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs body while answering every "Calibration Error" box; the texts in order.
std::vector<std::string> Messages(const std::function<void()>& body)
{
    std::vector<std::string> texts;
    struct Watch {
        std::vector<std::string>* texts;
        UINT_PTR timer;
    };
    // A timer callback takes no context and its lambda can capture nothing, so it reaches the list
    // through this static pointer. Calls of Messages must therefore not be nested: the inner one
    // would leave the pointer null for the outer one.
    static Watch* current = nullptr;
    Watch w{&texts, 0};
    current = &w;
    // A message box blocks body but runs its own message loop, which dispatches this timer. That
    // is how the box gets read and closed while body is still waiting.
    w.timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        if (HWND box = svtest::FindThreadDialog("Calibration Error")) {
            current->texts->push_back(BoxText(box));
            svtest::ClickDialogButton(box, IDOK);
        }
    });
    body();
    // The timer goes before the pointer is cleared, since its callback follows the pointer without
    // a check.
    KillTimer(nullptr, w.timer);
    current = nullptr;
    return texts;
}

// Gives each test a path in the temporary directory with no file at it, and objects bound to that
// path. Object is undefined until a set is defined or loaded; GoldenSet is a 3 x 4 set named Alpha
// with corrections in both layers.
class CalibFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        stationtest::EnsureAttached();
        dir = svtest::TempDir();
        path = dir + "\\SV_Calib.bin";
        DeleteFileA(path.c_str());
    }
    MirrCalib Object() const
    {
        MirrCalib c(GetModuleHandleA(nullptr));
        c.SetFileName(path.c_str());
        return c;
    }
    MirrCalib GoldenSet(float s0, float s1, const char* comment) const
    {
        MirrCalib c = Object();
        EXPECT_EQ(1, c.Define("Alpha", comment, 3000.0f, 2000.0f, Rows, Columns));
        GoldenCorrections(c, s0, s1);
        return c;
    }
    std::string Bytes() const { return svtest::ReadFileBytes(path); }
    // The ASSERT ends only Put and not the calling test, which goes on with whatever file is
    // there.
    void Put(const std::string& bytes) const { ASSERT_TRUE(svtest::WriteFileBytes(path, bytes)); }

    std::string dir, path;
};

using calibtest::KeepForCrossCheck;

// Counts the present sets and, if asked, collects their names in file order. The result of
// EnumSets is dropped, so 0 can mean an empty list as well as a failed one; tests that care look
// at GetLastResult.
int CountSets(MirrCalib& c, std::vector<std::string>* names = nullptr)
{
    struct Ctx { int n; std::vector<std::string>* names; } ctx{0, names};
    c.EnumSets([](const char* name, void* p) {
        auto* x = static_cast<Ctx*>(p);
        ++x->n;
        if (x->names)
            x->names->push_back(name);
        return 1;
    }, &ctx);
    return ctx.n;
}

}  // namespace

// ---- mapping ----------------------------------------------------------------------------

TEST(CalibMap, ZeroGridAndUndefinedObjectLeavePointsAlone)
{
    MirrCalib none(GetModuleHandleA(nullptr));
    float x = 12.5f, y = -3.0f;
    // Without a defined grid Map answers 0 and does not touch the point.
    EXPECT_EQ(0, none.Map(&x, &y, 0));
    EXPECT_EQ(12.5f, x);
    MirrCalib zero = Grid([](int, int) { return tagFPOINT(); });
    for (const tagFPOINT p : {tagFPOINT(0, 0), tagFPOINT(1234.5f, 777.0f), tagFPOINT(-50, 2500), tagFPOINT(3000, 2000)})
        for (int inverse : {0, 1}) {
            tagFPOINT q = p;
            EXPECT_EQ(1, zero.Map(&q, inverse));
            EXPECT_NEAR(p.x, q.x, 1e-3) << inverse;
            EXPECT_NEAR(p.y, q.y, 1e-3) << inverse;
        }
}

TEST(CalibMap, NodesMapExactlyOntoTheirMeasuredPositions)
{
    // The formula treats rows and columns differently, so swapped indices would show. Node (2, 1)
    // has the correction (11, 7) and goes from (1000, 2000) to (1011, 2007).
    MirrCalib c = Grid([](int r, int col) { return tagFPOINT(float(r * 7 - col * 3), float(col * 5 + r)); });
    ASSERT_EQ(1, c.AllocGrid(1));
    for (int r = 0; r < Rows; ++r)
        for (int col = 0; col < Columns; ++col) {
            tagFPOINT p = c.GetNominal(r, col);
            c.Map(&p, 0);
            // Compared exactly and without a tolerance: the values are small whole numbers, which
            // a float holds without rounding.
            EXPECT_EQ(c.GetMeasured(r, col), p) << r << "," << col;
        }
    // The nodes exist: the layer and the grid stay as they are.
    EXPECT_EQ(0, c.SetLayer(1));
    EXPECT_EQ(0, c.Define("x", "y", 1, 1, 3, 3));
    EXPECT_EQ(0, c.AllocGrid(1));
    // Valid rows are 0 to 2. An index outside the grid gives -1, unlike the 0 of a call refused
    // because the nodes exist.
    EXPECT_EQ(-1, c.SetMeasured(Rows, 0, tagFPOINT()));
}

TEST(CalibMap, ConstantShiftIsAddedForwardAndTakenBack)
{
    const tagFPOINT d(37.0f, -21.0f);
    MirrCalib c = Grid([&](int, int) { return d; }, 11, 11, 10000.0f, 10000.0f);
    // A fixed seed, so that a failure comes back with the same points.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 10000.0f);
    for (int k = 0; k < 200; ++k) {
        const tagFPOINT p(u(rng), u(rng));
        tagFPOINT f = p;
        c.Map(&f, 0);
        EXPECT_NEAR(p.x + d.x, f.x, 0.01);
        EXPECT_NEAR(p.y + d.y, f.y, 0.01);
        // The inverse starts from p and not from the forward result. The shifted grid begins at x
        // = 37, so a point with a smaller x lies outside it and must still get the constant shift.
        tagFPOINT b = p;
        c.Map(&b, 1);
        EXPECT_NEAR(p.x - d.x, b.x, 0.01);
        EXPECT_NEAR(p.y - d.y, b.y, 0.01);
    }
}

TEST(CalibMap, OutsideTheGridTheEdgesAndCornersCorrect)
{
    // Corrections that differ per node: dx = 10 r + c, dy = -c.
    MirrCalib c = Grid([](int r, int col) { return tagFPOINT(float(10 * r + col), float(-col)); });
    // Outside the grid a point takes the correction of the nearest place on the edge; it is not
    // extrapolated. At (-500, 500) that is the mean of 0 and 10, dx = 5, where extrapolation would
    // give 4.5. Beyond the far corner node (2, 3) gives 10 * 2 + 3 = 23 and -3.
    const struct { float x, y, dx, dy; const char* what; } rows[] = {
        {-500, 500, 5, 0, "left of the grid: column 0 between rows 0 and 1"},
        {-500, 1500, 15, 0, "left, between rows 1 and 2"},
        {1500, -300, 1.5f, -1.5f, "below: row 0 between columns 1 and 2"},
        {4000, 2500, 23, -3, "beyond the far corner"},
        {-1, -1, 0, 0, "before the first corner"},
        {3500, 1000, 13, -3, "right of the grid on row 1"},
    };
    for (const auto& r : rows) {
        float x = r.x, y = r.y;
        c.Map(&x, &y, 0);
        EXPECT_NEAR(r.x + r.dx, x, 1e-3) << r.what;
        EXPECT_NEAR(r.y + r.dy, y, 1e-3) << r.what;
    }
}

TEST(CalibMap, AffineCorrectionsMapForwardAndBackWithinAHundredth)
{
    // g(p) = A p + t: bilinear interpolation reproduces it exactly, the triangles invert it.
    auto g = [](float x, float y) { return tagFPOINT(0.01f * x - 0.02f * y + 15.0f, 0.015f * x + 0.005f * y - 8.0f); };
    // Seven columns over 6000 and five rows over 4000 give steps of 1000 both ways, which the node
    // positions passed to g rely on.
    MirrCalib c = Grid([&](int r, int col) { return g(col * 1000.0f, r * 1000.0f); }, 5, 7, 6000.0f, 4000.0f);
    std::mt19937 rng(11);
    // The points keep 50 units away from the border, beyond which the correction stops following
    // the affine formula.
    std::uniform_real_distribution<float> ux(50.0f, 5950.0f), uy(50.0f, 3950.0f);
    for (int k = 0; k < 300; ++k) {
        const tagFPOINT p(ux(rng), uy(rng));
        tagFPOINT f = p;
        c.Map(&f, 0);
        // For p = (1000, 2000) the correction is 10 - 40 + 15 = -15 and 15 + 10 - 8 = 17, so the
        // point goes to (985, 2017).
        const tagFPOINT want = g(p.x, p.y);
        ASSERT_NEAR(p.x + want.x, f.x, 0.01);
        ASSERT_NEAR(p.y + want.y, f.y, 0.01);
        // Here the inverse takes the forward result, so the pair has to lead back to p.
        c.Map(&f, 1);
        ASSERT_NEAR(p.x, f.x, 0.01) << k;
        ASSERT_NEAR(p.y, f.y, 0.01) << k;
    }
}

TEST(CalibMap, FoldedCellsAndUnusableGridsGiveFiniteResults)
{
    // Every node of row 1 moved onto row 0: the cells collapse to lines.
    MirrCalib c = Grid([](int r, int) { return tagFPOINT(0.0f, r == 1 ? -1000.0f : 0.0f); });
    for (const tagFPOINT p : {tagFPOINT(500, 0), tagFPOINT(1500, 500), tagFPOINT(2500, 1999), tagFPOINT(-4, 5000)}) {
        tagFPOINT q = p;
        c.Map(&q, 1);
        // There is no single right answer where a cell has no area; the test asks only that no
        // infinity or NaN comes out.
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y)) << p.x << "," << p.y;
    }
    // All nodes on one point.
    MirrCalib point = Grid([](int r, int col) { return tagFPOINT(-1000.0f * col, -1000.0f * r); });
    tagFPOINT q(700, 700);
    point.Map(&q, 1);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    // A grid without size or with a single row is no grid: nothing moves, nothing divides by 0.
    for (auto make : {+[](MirrCalib& m) { return m.Define("s", "", 0.0f, 100.0f, 3, 3); },
                      +[](MirrCalib& m) { return m.Define("r", "", 100.0f, 100.0f, 1, 3); }}) {
        MirrCalib m(GetModuleHandleA(nullptr));
        // Define accepts both shapes and answers 1. It is Map that turns them down, with 0 in
        // either direction.
        ASSERT_EQ(1, make(m));
        float x = NAN, y = 5;
        EXPECT_EQ(0, m.Map(&x, &y, 0));
        EXPECT_EQ(0, m.Map(&x, &y, 1));
    }
    // Points far away and not a number are pinned to the edge cells, not turned into indexes.
    MirrCalib ok = Grid([](int, int) { return tagFPOINT(1, 1); });
    for (const tagFPOINT p : {tagFPOINT(1e30f, -1e30f), tagFPOINT(NAN, 10)}) {
        tagFPOINT r = p;
        // Only the answer 1 is checked, because a NaN coordinate has no meaningful result to
        // compare with.
        EXPECT_EQ(1, ok.Map(&r, 0));
        EXPECT_EQ(1, ok.Map(&r, 1));
    }
}

TEST(CalibObject, CopiesKeepTheGridButNotTheNodes)
{
    MirrCalib c = Grid([](int r, int col) { return tagFPOINT(float(r), float(col)); });
    c.SetName("Copied");
    ASSERT_EQ(1, c.AllocGrid(1));
    MirrCalib d(c);
    // The copy takes over size, name and corrections but not the allocated nodes, so it needs its
    // own AllocGrid before nodes can be read.
    EXPECT_EQ(0, d.IsGridAllocated());
    EXPECT_STREQ("Copied", d.GetName());
    EXPECT_EQ(tagFPOINT(2, 3), d.GetCorrection(0, 2, 3));
    MirrCalib e;
    e = c;
    EXPECT_EQ(1, e.IsDefined());
    // Succeeds because the assigned object has no nodes yet; on c itself a second AllocGrid would
    // be refused.
    EXPECT_EQ(1, e.AllocGrid(1));
    EXPECT_EQ(c.GetMeasured(2, 3), e.GetMeasured(2, 3));
    MirrCalStr s("ab");
    s.Append("cd");
    EXPECT_STREQ("abcd", s.c_str());
    EXPECT_EQ(4, s.Length());
}

// ---- the file ---------------------------------------------------------------------------

TEST_F(CalibFile, SaveRewriteAndDeleteGiveTheFormatsBytes)
{
    MirrCalib first = GoldenSet(0.5f, 0.25f, "First set");
    ASSERT_EQ(1, first.SaveCurrentSet());
    EXPECT_EQ(Golden("golden_one.bin"), Bytes()) << "a new file with one set";

    // Same name and grid size as the first set but other corrections and another comment, so the
    // record can be rewritten where it lies.
    MirrCalib second = GoldenSet(0.75f, -1.0f, "Second");
    ASSERT_EQ(1, second.SaveSet("Alpha"));
    const std::string rewritten = Bytes();
    EXPECT_EQ(Golden("golden_rewrite.bin"), rewritten) << "the same set rewritten in place";

    // Another size under the same name: refused, silent, the file untouched.
    MirrCalib other = Object();
    // A 5 x 5 grid needs a longer record than the 3 x 4 one in the file and cannot take its place.
    ASSERT_EQ(1, other.Define("Alpha", "", 3000.0f, 2000.0f, 5, 5));
    std::vector<std::string> shown = Messages([&] { EXPECT_EQ(0, other.SaveCurrentSet()); });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(CAL_OTHERSIZE, other.GetLastResult());
    EXPECT_EQ(rewritten, Bytes());

    // Deleting goes by name alone; the object needs no set of its own.
    MirrCalib any = Object();
    ASSERT_EQ(1, any.DeleteSet("Alpha"));
    const std::string deleted = Bytes();
    EXPECT_EQ(Golden("golden_deleted.bin"), deleted);
    int differing = 0;
    for (size_t k = 0; k < deleted.size(); ++k)
        differing += deleted[k] != rewritten[k];
    // Deleting changes a single byte, the tag of the record. The data stays where it is and the
    // file keeps its length.
    EXPECT_EQ(1, differing);
    EXPECT_EQ(0, CountSets(any));
    shown = Messages([&] { EXPECT_EQ(0, any.LoadSet("Alpha")); });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(CAL_NOTFOUND, any.GetLastResult());

    // A deleted name is saved again behind the deleted record; now of the other size.
    ASSERT_EQ(1, other.SaveCurrentSet());
    // The file grows by one whole record: 217 + 16 * 25 = 617 bytes for 5 x 5 nodes. The deleted
    // record's space is not used again.
    EXPECT_EQ(deleted.size() + 217 + 16 * 25, Bytes().size());
    EXPECT_EQ(deleted, Bytes().substr(0, deleted.size()));
    MirrCalib back = Object();
    ASSERT_EQ(1, back.LoadSet("Alpha"));
    // Five rows show that the load passed over the deleted Alpha, which had three, and found the
    // one behind it.
    EXPECT_EQ(5, back.GetRows());
    // Each line gives 0 for a deleted or 1 for a present record, then name, comment, rows, columns
    // and the sum of all corrections. The node numbers add up to 66, so scales 0.75 and -1 give
    // 49.5 - 24.75 - 66 - 132 = -173.25.
    KeepForCrossCheck(path, "saved_again.bin", "0|Alpha|Second|3|4|-173.250\n1|Alpha||5|5|0.000\n");
}

TEST_F(CalibFile, LoadsWhatTheFormatTableWrote)
{
    Put(Golden("golden_one.bin"));
    MirrCalib c = Object();
    ASSERT_EQ(1, c.LoadSet("Alpha"));
    EXPECT_STREQ("First set", c.GetComment());
    EXPECT_EQ(3000.0f, c.GetSize().x);
    EXPECT_EQ(Rows, c.GetRows());
    EXPECT_EQ(Columns, c.GetColumns());
    EXPECT_EQ(tagFPOINT(11 * 0.5f, -11 * 0.25f), c.GetCorrection(0, 2, 3));
    // Node (1, 1) has k = 5, so layer 1 holds 5 * 0.25 and twice that.
    EXPECT_EQ(tagFPOINT(5 * 0.25f, 5 * 0.5f), c.GetCorrection(1, 1, 1));
    // The right table's layer after the load; then the nodes.
    ASSERT_EQ(1, c.SetLayer(1));
    // The layer has to be chosen before this call, since SetLayer is refused once the nodes exist.
    ASSERT_EQ(1, c.AllocGrid(1));
    EXPECT_EQ(tagFPOINT(1000 + 1.25f, 1000 + 2.5f), c.GetMeasured(1, 1));
    EXPECT_EQ(0, c.LoadSet("Alpha")) << "refused while the nodes exist";
}

TEST_F(CalibFile, NamesAreCutToTheirFieldsAndCopiesLoadAgain)
{
    MirrCalib c = GoldenSet(1, 1, "");
    const std::string longName(60, 'N');
    // SaveSet stores under the name it is given, not under the set's own name Alpha.
    ASSERT_EQ(1, c.SaveSet(longName.c_str()));
    std::vector<std::string> names;
    EXPECT_EQ(1, CountSets(c, &names));
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(std::string(49, 'N'), names[0]);
    // Saved again under the long name: the same record (the name is cut the same way).
    const size_t size = Bytes().size();
    ASSERT_EQ(1, c.SaveSet(longName.c_str()));
    // If the search used the uncut name, it would miss the stored one of 49 letters and append a
    // second record.
    EXPECT_EQ(size, Bytes().size());
}

TEST_F(CalibFile, DamagedAndForeignFiles)
{
    const struct {
        const char* fixture;
        const char* op;  // L load, E list, S save, D delete
        int result;
        int32_t code;
        const char* message;
    } rows[] = {
        {"bad_header.bin", "L", 0, CAL_FORMAT, "Bad file format."},
        {"bad_header.bin", "E", 0, CAL_FORMAT, "Bad file format."},
        {"bad_header.bin", "S", 0, CAL_FORMAT, "Bad file format."},
        {"bad_header.bin", "D", 0, CAL_FORMAT, "Bad file format."},
        {"record_cut_short.bin", "L", 0, CAL_CORRUPT, "File is corrupted."},
        {"record_cut_short.bin", "E", 0, CAL_CORRUPT, "File is corrupted."},
        {"rows_one.bin", "L", 0, CAL_FORMAT, "Bad file format."},
        {"rows_huge.bin", "L", 0, CAL_FORMAT, "Bad file format."},
        {"rows_huge.bin", "E", 0, CAL_FORMAT, "Bad file format."},
        {"unknown_tag.bin", "E", 0, CAL_FORMAT, "Bad file format."},
        {"unknown_tag.bin", "L", 1, CAL_OK, nullptr},  // the first set lies before the fault
        {"empty.bin", "E", 0, CAL_EMPTY, nullptr},
        {"empty.bin", "L", 0, CAL_EMPTY, nullptr},
        {"empty.bin", "D", 0, CAL_EMPTY, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.fixture) + " " + r.op);
        const std::string bytes = Golden(r.fixture);
        // The damaged bytes are copied to the test's own path, so a save or delete never works on
        // the fixture itself.
        Put(bytes);
        MirrCalib c = Object();
        MirrCalib s = GoldenSet(1, 1, "");
        s.SetName("Beta");
        // No operation in the table answers -5, so a result that was never assigned would show.
        int result = -5;
        int32_t code = 0;
        const std::vector<std::string> shown = Messages([&] {
            switch (r.op[0]) {
            case 'L': result = c.LoadSet("Alpha"), code = c.GetLastResult(); break;
            // EnumSets accepts a null callback; it then only walks the file and reports its state.
            case 'E': result = c.EnumSets(nullptr, nullptr), code = c.GetLastResult(); break;
            case 'S': result = s.SaveCurrentSet(), code = s.GetLastResult(); break;
            default: result = c.DeleteSet("Alpha"), code = c.GetLastResult(); break;
            }
        });
        EXPECT_EQ(r.result, result);
        EXPECT_EQ(r.code, code);
        if (r.message) {
            // Exactly one box per failure: the operation must not report the same fault twice.
            ASSERT_EQ(1u, shown.size());
            EXPECT_EQ(r.message, shown[0]);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        if (r.op[0] == 'L' && r.result == 0) {
            // A failed load leaves the object undefined, with no half-read set in it.
            EXPECT_EQ(0, c.IsDefined());
        }
        EXPECT_EQ(bytes, Bytes()) << "a failed operation leaves the file alone";
    }
}

TEST_F(CalibFile, MissingFiles)
{
    MirrCalib c = Object();
    // Listing says so; loading creates the file empty, silently.
    std::vector<std::string> shown = Messages([&] { EXPECT_EQ(0, c.EnumSets(nullptr, nullptr)); });
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Error opening file.", shown[0]);
    // Listing and deleting come before the load because neither creates the file. After the load
    // there is an empty file, and the error would be another one.
    shown = Messages([&] { EXPECT_EQ(0, c.DeleteSet("Alpha")); });
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Error opening file.", shown[0]);
    shown = Messages([&] { EXPECT_EQ(0, c.LoadSet("Alpha")); });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(0u, Bytes().size());
    // A set saved into the empty file gets the header first.
    MirrCalib s = GoldenSet(0.5f, 0.25f, "First set");
    ASSERT_EQ(1, s.SaveCurrentSet());
    // Starting from an empty file gives the same bytes as starting from no file at all.
    EXPECT_EQ(Golden("golden_one.bin"), Bytes());
    // Not found on delete has its own message.
    shown = Messages([&] { EXPECT_EQ(0, c.DeleteSet("Nobody")); });
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Data set was not found.", shown[0]);
}

TEST_F(CalibFile, TheDefaultFileLiesBesideTheModule)
{
    // No SetFileName here, so the object falls back on its default path.
    MirrCalib c(GetModuleHandleA(nullptr));
    char got[MAX_PATH * 2];
    ASSERT_EQ(1, c.GetFilePath(got, sizeof got));
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string want(exe);
    // Cuts behind the last backslash, keeping it, and adds the default file name.
    want = want.substr(0, want.rfind('\\') + 1) + "SV_Calib.bin";
    EXPECT_EQ(want, got);
}

// The other station: holds the calibration file open as a save does until told to let go.
TEST(CalibHolder, HoldsTheFile)
{
    char hold[MAX_PATH * 2] = {};
    // In a normal run the variable is not set and the test skips itself; SecondWriterGetsCode20
    // sets it for the process it starts.
    if (!GetEnvironmentVariableA("SV_CALIB_HOLD", hold, sizeof hold))
        GTEST_SKIP() << "only as the second process of SecondWriterGetsCode20";
    const std::string s(hold);
    // The value is the path, a bar and the base of the event names. A bar cannot occur in a
    // Windows path, so the first one is the separator.
    const size_t bar = s.find('|');
    // Share mode 0 keeps every other open of the file out until the handle is closed.
    HANDLE f = CreateFileA(s.substr(0, bar).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, (s.substr(bar + 1) + "_held").c_str());
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, (s.substr(bar + 1) + "_release").c_str());
    ASSERT_TRUE(held && release);
    // Signalled only after the file is open, so the waiting process cannot try its save too early.
    SetEvent(held);
    // The time limit lets this process end by itself if the other one never signals.
    WaitForSingleObject(release, 30000);
    CloseHandle(f);
}

TEST_F(CalibFile, SecondWriterGetsCode20)
{
    MirrCalib s = GoldenSet(0.5f, 0.25f, "First set");
    ASSERT_EQ(1, s.SaveCurrentSet());
    const std::string before = Bytes();
    char base[64];
    // The process id keeps the event names of test runs going on at the same time apart.
    snprintf(base, sizeof base, "svcalib_%lu", GetCurrentProcessId());
    // Both events are created before the second process starts, because that one only opens them
    // by name. They are manual-reset and start unsignalled.
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, (std::string(base) + "_held").c_str());
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, (std::string(base) + "_release").c_str());
    SetEnvironmentVariableA("SV_CALIB_HOLD", (path + "|" + base).c_str());
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // The path is quoted because it may contain spaces; the filter limits the second process to
    // the one test that holds the file.
    std::string cmd = std::string("\"") + exe + "\" --gtest_filter=CalibHolder.HoldsTheFile";
    // CreateProcessA takes its command line as a writable buffer, hence the copy with its own
    // terminating zero.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The child got its copy of the environment when it started. Clearing the variable here lets
    // CalibHolder still skip itself in this process.
    SetEnvironmentVariableA("SV_CALIB_HOLD", nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, 30000));
    MirrCalib other = GoldenSet(1, 1, "");
    other.SetName("Beta");
    std::vector<std::string> shown = Messages([&] { EXPECT_EQ(0, other.SaveCurrentSet()); });
    EXPECT_EQ(CAL_OPEN, other.GetLastResult());
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Error opening file.", shown[0]);
    SetEvent(release);
    WaitForSingleObject(pi.hProcess, 30000);
    // Starts at a value other than 0, so an exit code that could not be read does not pass for
    // success.
    DWORD exitCode = 99;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    EXPECT_EQ(0u, exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(held);
    CloseHandle(release);
    // Read only after the holder has ended, since its handle shut out readers as well. The refused
    // save must have left no trace.
    EXPECT_EQ(before, svtest::ReadFileBytes(path));
    // Free again: the save goes through.
    EXPECT_EQ(1, other.SaveCurrentSet());
    // The last figures are again the sums of all corrections: 33 - 16.5 + 16.5 + 33 = 66 for Alpha
    // and 66 - 33 + 66 + 132 = 231 for Beta.
    KeepForCrossCheck(path, "two_sets.bin", "1|Alpha|First set|3|4|66.000\n1|Beta||3|4|231.000\n");
}
