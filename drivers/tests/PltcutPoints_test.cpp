// Cut-file point reader: the outer boundary, its orientation, the limits of a piece, axes, and
// round trips of random pieces through the writer; a bounded loop over damaged files.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/CLS_OtherText.h"
#include "drivers/tests/DriverTestFiles.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/IOKUS.h"
#include "drivers/cutfile/Pltcut.h"
#include "common/geom/TEState.h"

using drvtest::Atr;
using drvtest::ReadBytes;
using drvtest::ScratchFile;
using drvtest::Str;
using drvtest::WriteBytes;

namespace {

// The writer takes the pen state and the flag bits as separate arguments, so bits 1 to 8 of flags
// are shifted down one after the other, while down stands in for bit 0. The shifted values are not
// masked here and still carry the higher bits.
void Pt(DRV_PltCut& w, float x, float y, int down, int flags = 0)
{
    w.W_Point(x, y, down, flags >> 1, flags >> 2, flags >> 3, flags >> 4, flags >> 5, flags >> 6,
              flags >> 7, flags >> 8);
}

// A closed polygon through pts, from a pen-up first point back to it.
void Polygon(DRV_PltCut& w, const std::vector<tagFPOINT>& pts, float missX = 0.0f)
{
    // A contour starts with a pen-up point; without it these points would continue the stroke
    // before. Four corners give five point records, which is where the boundary count of 5 in the
    // tests comes from. pts must not be empty.
    Pt(w, pts[0].x, pts[0].y, 0);
    for (size_t i = 1; i < pts.size(); ++i)
        Pt(w, pts[i].x, pts[i].y, 1);
    // The closing point is a new record, not a link to the first one. missX moves it in x alone,
    // so the gap the reader has to judge is exactly the size of missX and the height of the
    // contour stays the same.
    Pt(w, pts[0].x + missX, pts[0].y, 1);
}

// Four corners without the closing one, which Polygon adds. With y upwards, going up the left side
// first runs clockwise and gives a positive sum in Area; going along the bottom first gives the
// same figure with a minus sign.
std::vector<tagFPOINT> Square(float x, float y, float side, bool clockwise)
{
    if (clockwise)
        return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// One piece named name, written by body; the file's path.
std::string OnePiece(const std::string& file, const char* name,
                     const std::function<void(DRV_PltCut&)>& body)
{
    // The piece's direction record, which holds the name, comes after its points, so body runs
    // between W_PieceStart and W_CUT_PieceDir. The direction box is 1 by 1 at the origin, which
    // counts as small beside the larger squares. Calls with the same file name write to the same
    // path, so a test must finish reading before it builds the next file.
    const std::string path = ScratchFile(file);
    DRV_PltCut w;
    EXPECT_EQ(1, w.Create(Str(path)));
    w.W_Job("", "style", 1, -25, 5);
    w.W_PieceStart();
    body(w);
    w.W_CUT_PieceDir(name, "38 F", 0, 0, 1, 1);
    w.W_JobEnd();
    w.W_FileEnd();
    return path;
}

// The first piece of the file read by the search and then by the point reader.
struct ReadResult {
    CLS_IOKUS piece;
    bool delivered = false;  // the reader returned the piece
};

// Reading takes two steps: the search finds the piece and its place in the file, then one of the
// two point readers fills in the points. setup runs before both, so layers and arc mode already
// hold when the points are read.
ReadResult ReadFirst(const std::string& path, bool extended,
                     const std::function<void(DRV_PltCut&)>& setup = nullptr)
{
    ReadResult r;
    DRV_PltCut d(path.c_str());
    EXPECT_EQ(1, d.IsOK());
    if (setup)
        setup(d);
    CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, k);
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so a failed search returns here with delivered still false instead of going on to the null
    // pointer.
    if (!k)
        return r;
    // The point reader works on a copy. The object the search returns belongs to the reader d,
    // which is gone when this function returns.
    r.piece = *k;
    r.delivered = (extended ? d.ReadPointsEx2(r.piece) : d.ReadPointsEx(r.piece)) != nullptr;
    return r;
}

// Twice the signed area, summed as trapezoids under the edges; positive means clockwise with y
// upwards. The clockwise 100 square gives 100 * (100 + 100) = 20000 from its top edge and 0 from
// the other three. No closing edge is added, so the last point must repeat the first. Writing i +
// 1 < n keeps n = 0 from wrapping round.
double Area(const tagAPOINT* p, uint32_t n)
{
    double s = 0;
    for (uint32_t i = 0; i + 1 < n; ++i)
        s += (double(p[i + 1].x) - p[i].x) * (double(p[i + 1].y) + p[i].y);
    return s;
}

}  // namespace

TEST(PltCutPoints, BoundaryIsOrientedAndFirst)
{
    struct Case {
        const char* what;
        bool clockwise;
        bool extended;
    };
    for (const Case& c : {Case{"counter-clockwise", false, false}, Case{"clockwise", true, false},
                          Case{"counter-clockwise, second reader", false, true},
                          Case{"clockwise, second reader", true, true}}) {
        SCOPED_TRACE(c.what);
        const std::string path = OnePiece("orient.cut", "p", [&](DRV_PltCut& w) {
            Pt(w, 40, 40, 0, ATR::FL_DRILL);  // a drill inside, before the boundary
            Polygon(w, Square(0, 0, 100, c.clockwise));
        });
        ReadResult r = ReadFirst(path, c.extended);
        ASSERT_TRUE(r.delivered);
        const CLS_IOKUS& k = r.piece;
        ASSERT_EQ(5u, k.outlineBoundaryCount);
        ASSERT_EQ(6u, k.outlineCount);
        // The winding flag is bit 2 and tells how the boundary ran in the file. It stays 0 for the
        // counter-clockwise square although the points handed over have been turned, as the next
        // check shows.
        EXPECT_EQ(c.clockwise ? 1u : 0u, (k.flags & CLS_IOKUS::FLAG_WINDING) >> 2);
        EXPECT_GT(Area(k.outline, 5), 0.0) << "the boundary runs clockwise";
        // Reversing a contour puts its pen-down closing point first and its pen-up start last, so
        // the reader has to set both again. These checks hold for the turned and the unturned
        // square alike.
        EXPECT_EQ(0, k.outline[0].atr.IsPen());
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(1, k.outline[i].atr.IsPen()) << i;
        EXPECT_EQ(1, k.outline[5].atr.IsDrill()) << "inner points follow the boundary";
        // The order is left, top, right, bottom, with top the larger y. Both boxes agree because
        // the drill at (40, 40) lies inside the square.
        EXPECT_EQ(FRECT(0.0f, 100.0f, 100.0f, 0.0f), k.boundaryBox);
        EXPECT_EQ(FRECT(0.0f, 100.0f, 100.0f, 0.0f), k.fullBox);
        // The second reader marks the small direction box with a copy.
        ASSERT_EQ(c.extended ? 2u : 1u, k.textCount);
        // The text that is there in both modes is the piece's direction record, type 23; the
        // square itself has no labels.
        EXPECT_EQ(23, k.texts[0].GetRecord());
    }
}

// The limit for closing a contour lies between 9.99 and 10 units. The remaining cases settle which
// contour wins when there are several, and what happens with gaps, drills and pieces that have no
// contour.
TEST(PltCutPoints, BoundarySearchCases)
{
    struct Case {
        const char* what;
        std::function<void(DRV_PltCut&)> body;
        uint32_t boundary;  // 0: no boundary, points as read
        float top;          // of the boundary box when there is one
    };
    const std::vector<Case> cases = {
        {"closes when 9.99 units short", [](DRV_PltCut& w) { Polygon(w, Square(0, 0, 100, true), -9.99f); }, 5,
         100},
        {"does not close 10 units short", [](DRV_PltCut& w) { Polygon(w, Square(0, 0, 100, true), -10.0f); }, 0,
         0},
        {"the larger of two contours, read first",
         [](DRV_PltCut& w) {
             // Both squares have five points, so the count cannot tell them apart. The top can:
             // the large one ends at y = 20 and the small one at y = 60.
             Polygon(w, Square(0, 0, 20, true));
             Polygon(w, Square(50, 50, 10, true));
         },
         5, 20},
        {"the larger of two contours, read last",
         [](DRV_PltCut& w) {
             Polygon(w, Square(50, 50, 10, true));
             Polygon(w, Square(0, 0, 20, true));
         },
         5, 20},
        {"a drill inside the last stroke",
         [](DRV_PltCut& w) {
             // The closed square is followed by an open stroke that is one point longer and has a
             // drill in the middle. The expected 5 points and top of 10 belong to the square, so
             // the number of points in a stroke does not decide.
             Pt(w, 0, 0, 0);
             Pt(w, 0, 10, 1);
             Pt(w, 10, 10, 1);
             Pt(w, 10, 0, 1);
             Pt(w, 0, 0, 1);
             Pt(w, 1, 1, 0);
             Pt(w, 2, 2, 1);
             Pt(w, 3, 3, 1);
             Pt(w, 4, 4, 1);
             Pt(w, 5, 5, 1, ATR::FL_DRILL);
             Pt(w, 6, 6, 1);
         },
         5, 10},
        {"a short gap in the stroke is bridged",
         [](DRV_PltCut& w) {
             // The pen lifts for 2 units between (50, 50) and (52, 50). The two strokes count as
             // one contour, and the pen-up point in the middle stays in it, which makes 6 points.
             Pt(w, 0, 0, 0);
             Pt(w, 0, 50, 1);
             Pt(w, 50, 50, 1);
             Pt(w, 52, 50, 0);
             Pt(w, 52, 0, 1);
             Pt(w, 0, 0, 1);
         },
         6, 50},
        {"no pen-down point at all", [](DRV_PltCut& w) { Pt(w, 1, 1, 0); Pt(w, 2, 2, 0); }, 0, 0},
        {"no points", [](DRV_PltCut&) {}, 0, 0},
    };
    for (const Case& c : cases)
        for (bool extended : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (extended ? " (second reader)" : ""));
            ReadResult r = ReadFirst(OnePiece("search.cut", "p", c.body), extended);
            // A piece without a boundary is still delivered. The reader reports that through a
            // boundary count of 0 and not through a null result.
            ASSERT_TRUE(r.delivered);
            EXPECT_EQ(c.boundary, r.piece.outlineBoundaryCount);
            // The box is compared just for the cases with a boundary; for the others the table's
            // top of 0 is a filler.
            if (c.boundary) {
                EXPECT_FLOAT_EQ(c.top, r.piece.boundaryBox.top);
            }
        }
}

TEST(PltCutPoints, PieceAsReadWhenNamedShell)
{
    // The drill comes first and the square runs counter-clockwise, so both moving the boundary to
    // the front and turning it would show in the order of the points.
    const std::string path = OnePiece("shell.cut", "SHELL", [](DRV_PltCut& w) {
        Pt(w, 7, 7, 0, ATR::FL_DRILL);
        Polygon(w, Square(0, 0, 10, false));
    });
    ReadResult plain = ReadFirst(path, false);
    EXPECT_EQ(5u, plain.piece.outlineBoundaryCount) << "only the second reader knows the rule";
    ReadResult r = ReadFirst(path, true);
    ASSERT_TRUE(r.delivered);
    EXPECT_EQ(0u, r.piece.outlineBoundaryCount);
    ASSERT_EQ(6u, r.piece.outlineCount);
    EXPECT_FLOAT_EQ(7.0f, r.piece.outline[0].x) << "file order";
    EXPECT_FLOAT_EQ(10.0f, r.piece.outline[2].x);
    // The box is filled in although the boundary count is 0. The drill at (7, 7) lies within the
    // square, so the square alone sets the limits.
    EXPECT_EQ(FRECT(0.0f, 10.0f, 10.0f, 0.0f), r.piece.boundaryBox);
}

// Messages of the reader, caught by the test instead of a message box.
struct Reports {
    std::vector<std::string> texts, captions;
    PltReportHook oldHook;
    void* oldContext = nullptr;
    // The hook gets this object's address as its context, so a Reports must stay where it was
    // built. The third argument receives the context that belonged to the old hook; the destructor
    // puts both back, which lets these objects nest as long as they end in reverse order.
    Reports() { oldHook = DRV_PltCut::SetReportHook(&Take, this, &oldContext); }
    ~Reports() { DRV_PltCut::SetReportHook(oldHook, oldContext); }
    // Static because the hook is a plain function pointer; the object comes back through the
    // context argument.
    static void Take(void* self, const char* text, const char* caption)
    {
        static_cast<Reports*>(self)->texts.push_back(text);
        static_cast<Reports*>(self)->captions.push_back(caption);
    }
};

TEST(PltCutPoints, PointLimitOfAPiece)
{
    // split: an annotation's start and end after the first point, so that the limit falls on
    // the other one of the points that the reader takes two at a time.
    for (bool split : {false, true})
    for (size_t n : {40959u, 40960u}) {
        SCOPED_TRACE(std::to_string(n) + (split ? " split" : ""));
        const std::string path = OnePiece("big.cut", "big", [&](DRV_PltCut& w) {
            // A circle of n points whose last point closes it.
            for (size_t i = 0; i < n; ++i) {
                // Dividing by n - 1 instead of n brings the last point round to the angle of the
                // first, so the n points already include the closing one. The minus sign makes the
                // circle run clockwise.
                const double a = -2.0 * 3.14159265358979 * double(i) / double(n - 1);
                Pt(w, float(1000 * std::cos(a)), float(1000 * std::sin(a)), i ? 1 : 0);
                if (split && i == 0) {
                    w.W_AnotStart();
                    w.W_AnotEnd();
                }
            }
        });
        for (bool extended : {false, true}) {
            Reports reports;
            ReadResult r = ReadFirst(path, extended);
            EXPECT_TRUE(r.delivered);
            // 40959 points is the largest piece that is read whole, with its boundary found and no
            // message.
            if (n < 40960) {
                EXPECT_TRUE(reports.texts.empty());
                EXPECT_EQ(n, r.piece.outlineBoundaryCount);
                EXPECT_EQ(n, r.piece.outlineCount);
            } else {
                // At 40960 points the reader reports once and still delivers the piece. It has
                // 40960 points in file order and no boundary, so a caller that looks at the
                // returned pointer alone would not notice.
                ASSERT_EQ(1u, reports.texts.size()) << "one message for the cut piece";
                EXPECT_EQ("Too many points on piece !!", reports.texts[0]);
                EXPECT_EQ(" ERROR IN PLT OR CUT ", reports.captions[0]);
                EXPECT_EQ(40960u, r.piece.outlineCount);
                EXPECT_EQ(0u, r.piece.outlineBoundaryCount);
                EXPECT_FLOAT_EQ(1000.0f, r.piece.outline[0].x);
            }
        }
    }
}

TEST(PltCutPoints, TooManyPointsBoxOfTheDefaultHook)
{
    const std::string path = OnePiece("huge.cut", "huge", [&](DRV_PltCut& w) {
        for (int i = 0; i < 40970; ++i)
            Pt(w, float(i % 1000), float(i / 1000), i ? 1 : 0);
    });
    void* oldContext = nullptr;
    // With no hook set the reader shows its own message box. The previous hook and context are
    // kept so that the tests after this one get them back.
    const PltReportHook old = DRV_PltCut::SetReportHook(nullptr, nullptr, &oldContext);
    std::string shown;
    bool saved = false;
    // The answerer has to exist before the read starts: the message box is modal, and ReadFirst
    // does not return until something presses OK.
    svtest::DialogAnswerer answer(" ERROR IN PLT OR CUT ", [&](HWND box) {
        // 0xFFFF is the control id that Windows gives the text line of a message box.
        shown = svtest::WindowText(GetDlgItem(box, 0xFFFF));
        saved = svtest::SaveScreenshot("pltcut_too_many_points");
        svtest::ClickDialogButton(box, IDOK);
    });
    ReadResult r = ReadFirst(path, true);
    DRV_PltCut::SetReportHook(old, oldContext);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ("Too many points on piece !!", shown);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(r.delivered);
    EXPECT_EQ(40960u, r.piece.outlineCount);
}

TEST(PltCutPoints, EmptyPiecesEndAtTheNextStart)
{
    // Three empty pieces, then one with a square: each empty piece reads no point of the next.
    const std::string path = ScratchFile("empties.cut");
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(Str(path)));
        w.W_Job("", "style", 4, -25, 5);
        for (const char* name : {"e1", "e2", "e3"}) {
            w.W_PieceStart();
            w.W_CUT_PieceDir(name, "38 F", 0, 0, 1, 1);
        }
        w.W_PieceStart();
        Polygon(w, Square(0, 0, 10, true));
        w.W_CUT_PieceDir("full", "38 F", 0, 0, 1, 1);
        w.W_JobEnd();
        w.W_FileEnd();
    }
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        DRV_PltCut d(path.c_str());
        ASSERT_EQ(1, d.IsOK());
        std::vector<uint32_t> counts;
        // The search and the point reader take turns on the same open file. This works because a
        // point read leaves the search position alone; if it did not, pieces would be skipped or
        // listed twice.
        for (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr); k;
             k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
            CLS_IOKUS piece = *k;
            ASSERT_NE(nullptr, extended ? d.ReadPointsEx2(piece) : d.ReadPointsEx(piece));
            counts.push_back(piece.outlineCount);
        }
        // An empty piece is a valid result with a count of 0. A 5 in one of the first three places
        // would mean that the reader had run on past the next piece start.
        EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 5}), counts);
    }
}

TEST(PltCutPoints, CoordinatesOutOfRangeAreAFormatError)
{
    // Coordinates are held as hundredths in 32 bits, up to 2147483647. The value 3.0e7 would
    // become 3000000000 and does not fit; NaN and infinity have no integer value at all.
    for (float bad : {NAN, INFINITY, 3.0e7f, -3.0e7f}) {
        const std::string path = OnePiece("range.cut", "p", [&](DRV_PltCut& w) {
            Polygon(w, Square(0, 0, 10, true));
            // The bad point follows a complete square, so the error comes up after good points
            // have been read, and the position that must be restored has already moved.
            Pt(w, bad, 1, 1);
        });
        DRV_PltCut d(path.c_str());
        CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, k);
        CLS_IOKUS piece = *k;
        const long before = d.Position();
        EXPECT_THROW(d.ReadPointsEx2(piece), DRV_PltCut::TEFormat) << bad;
        EXPECT_EQ(before, d.Position()) << "the position is restored";
    }
    // The largest coordinates that fit are read.
    const std::string path = OnePiece("edge.cut", "p", [](DRV_PltCut& w) {
        Polygon(w, Square(0, 0, 10, true));
        // 21474836 becomes 2147483600, just inside 32 bits. Floats of this size lie 2 apart, so
        // the next one, 21474838, would become 2147483800 and be too large.
        Pt(w, 21474836.0f, -21474836.0f, 1);
    });
    ReadResult r = ReadFirst(path, true);
    ASSERT_TRUE(r.delivered);
    EXPECT_FLOAT_EQ(21474836.0f, r.piece.outline[5].x);
}

TEST(PltCutPoints, ShortRecordIsAReadError)
{
    const std::string good = OnePiece("cut.cut", "p", [](DRV_PltCut& w) { Polygon(w, Square(0, 0, 10, true)); });
    std::vector<uint8_t> b = ReadBytes(good);
    // The piece start lies at byte 56, behind the job record, and takes 2 bytes; a point record
    // takes 12. That makes 56 + 2 + 36 + 5 = 99 bytes, with 5 bytes of the fourth point left.
    b.resize(56 + 2 + 12 * 3 + 5);  // ends inside the fourth point
    const std::string path = ScratchFile("short.cut");
    ASSERT_TRUE(WriteBytes(path, b));
    DRV_PltCut d(path.c_str());
    ASSERT_EQ(1, d.IsOK());
    CLS_IOKUS piece;
    // The cut file has lost its direction record, so the position is set by hand and the point
    // reader is called without a search. It must be the place of the piece start record.
    piece.filePosition = 56;
    EXPECT_THROW(d.ReadPointsEx(piece), DRV_PltCut::TERead);
}

TEST(PltCutPoints, LabelsAxesMarksAndAnnotations)
{
    // The order of the records matters here: a tool record sets the pen for the points after it,
    // points between the annotation marks get type 17, and a label attaches to the point read just
    // before it.
    const std::string path = OnePiece("parts.cut", "p", [](DRV_PltCut& w) {
        w.W_GeneralLabel("before any point", 1000, 0, 0, 10);
        w.W_Tool(3);
        w.W_AnotStart();
        Pt(w, 5, 5, 0);
        Pt(w, 6, 6, 1);
        w.W_AnotEnd();
        Pt(w, 2, 3, 0);
        w.W_StyleLabel("style", 1000, 0, 0, 12);
        const tagAPOINT origin(10, 20, ATR()), first(30, 20, ATR());
        // The second axis end is given as the origin itself, which stands for an axis system with
        // one arm. The reader still delivers four points for it.
        w.W_Axes(&origin, &first, &origin);
        w.W_Tool(1);
        Polygon(w, Square(0, 0, 50, true));
    });
    ReadResult r = ReadFirst(path, false);
    ASSERT_TRUE(r.delivered);
    const CLS_IOKUS& k = r.piece;
    ASSERT_EQ(5u, k.outlineBoundaryCount);
    // Five boundary points, then the three inner points (5, 5), (6, 6) and (2, 3), then four axis
    // points. The boundary and the axes change places compared with the file.
    ASSERT_EQ(5u + 3u + 4u, k.outlineCount);
    EXPECT_EQ(1, k.outline[0].atr.GetTypPenAll()) << "pen word from the tool record";
    EXPECT_EQ(17, k.outline[5].atr.GetTypPoint());
    EXPECT_EQ(3, k.outline[5].atr.GetTypPenAll());
    EXPECT_EQ(17, k.outline[6].atr.GetTypPoint());
    EXPECT_EQ(7, k.outline[7].atr.GetTypPoint()) << "the point before a label takes its type";
    // Axes: origin up, first end down, origin up, second end down (the origin here).
    const tagAPOINT* ax = k.outline + 8;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(13, ax[i].atr.GetTypPoint());
    EXPECT_EQ(tagFPOINT(10, 20), tagFPOINT(ax[0].x, ax[0].y));
    EXPECT_EQ(tagFPOINT(30, 20), tagFPOINT(ax[1].x, ax[1].y));
    EXPECT_EQ(tagFPOINT(10, 20), tagFPOINT(ax[3].x, ax[3].y));
    EXPECT_EQ(0, ax[0].atr.IsPen());
    EXPECT_EQ(1, ax[3].atr.IsPen());
    EXPECT_EQ(FRECT(0.0f, 50.0f, 50.0f, 0.0f), k.fullBox) << "axes are not in the full box";
    // Texts: the label before any point at (0, 0), the style label at its point, the direction.
    ASSERT_EQ(3u, k.textCount);
    EXPECT_EQ(tagFPOINT(0, 0), tagFPOINT(k.texts[0].GetPosTxt_X(), k.texts[0].GetPosTxt_Y()));
    EXPECT_EQ(0, k.texts[0].GetPointIndex());
    EXPECT_EQ(tagFPOINT(2, 3), tagFPOINT(k.texts[1].GetPosTxt_X(), k.texts[1].GetPosTxt_Y()));
    // The index counts the points read before the label in file order: (2, 3) was the third. It is
    // not a place in outline, where that point now stands at index 7, behind the boundary.
    EXPECT_EQ(3, k.texts[1].GetPointIndex());
    EXPECT_EQ(23, k.texts[2].GetRecord());
}

TEST(PltCutPoints, LayersAndSmallDirectionBoxes)
{
    const std::string path = OnePiece("layers.cut", "p", [](DRV_PltCut& w) {
        Pt(w, 5, 5, 0, ATR::FL_DRILL);
        Pt(w, 6, 6, 0, ATR::FL_ST);
        Pt(w, 7, 7, 0);
        Pt(w, 8, 8, 1);
        Polygon(w, Square(0, 0, 100, true));
    });
    // Four different layer numbers make it visible which rule applied to a point: 10 for the
    // boundary, 11 for drills, 12 for points with FL_ST and 14 for other inner points. The layer
    // replaces the pen word the point would otherwise have.
    ReadResult r = ReadFirst(path, true, [](DRV_PltCut& d) {
        d.SetArc(0);
        d.SetBoundaryLayer(10);
        d.SetDrillLayer(11);
        d.SetStencilLayer(12);
        d.SetInternalLayer(14);
    });
    ASSERT_TRUE(r.delivered);
    const CLS_IOKUS& k = r.piece;
    ASSERT_EQ(9u, k.outlineCount);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(10, k.outline[i].atr.GetTypPenAll());
    EXPECT_EQ(11, k.outline[5].atr.GetTypPenAll());
    EXPECT_EQ(12, k.outline[6].atr.GetTypPenAll());
    EXPECT_EQ(14, k.outline[7].atr.GetTypPenAll());
    EXPECT_EQ(1, k.outline[8].atr.IsPen()) << "the pen bit stays";
    // The 1 x 1 direction box is small against the 100 x 100 boundary: a marked copy is added.
    ASSERT_EQ(2u, k.textCount);
    // The record type 'X' tells the added copy from the direction text itself, which keeps type
    // 23. Twice the box area is 2, far below the boundary's 10000.
    EXPECT_EQ('X', k.texts[1].GetRecord());
}

TEST(PltCutPoints, ReadersLeaveTheSearchWhereItWas)
{
    const std::string path = ScratchFile("keep.cut");
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(Str(path)));
        w.W_Job("", "s", 2, -25, 5);
        for (const char* name : {"a", "b"}) {
            w.W_PieceStart();
            Polygon(w, Square(0, 0, 10, true));
            w.W_CUT_PieceDir(name, "1 1", 0, 0, 1, 1);
        }
        w.W_JobEnd();
        w.W_FileEnd();
    }
    DRV_PltCut d(path.c_str());
    CLS_IOKUS* a = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, a);
    CLS_IOKUS copy = *a;
    // Three reads of the same piece in different ways: into a copy, into the older IOKUS
    // structure, and by file position. If one of them moved the search, the next call would not
    // find "b".
    ASSERT_NE(nullptr, d.ReadPointsEx2(copy));
    IOKUS old;
    old.filePosition = copy.filePosition;
    ASSERT_NE(nullptr, d.ReadPoints(old));
    EXPECT_EQ(5u, old.boundaryCount);
    EXPECT_NE(nullptr, d.ReadPointsEx(static_cast<long>(copy.filePosition)));
    CLS_IOKUS* b = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ("b", b->name1);
}

// ---- Round trips --------------------------------------------------------------------------

namespace {

// A coordinate as the reader gives it: the hundredth toward zero, or the next hundredth when the
// float is that hundredth's own float.
float Truncated(float f)
{
    // The product is taken in double because a float product could round up to the next hundredth
    // before the cut. The cast then drops the rest toward zero. f * 100 must fit in 32 bits.
    const double v = double(f) * 100.0;
    const int32_t raw = static_cast<int32_t>(v);
    // The neighbour one hundredth further from zero. For 3511.65f the cut gives 351164, but 351165
    // / 100 as a float is the input again, so 3511.65 is returned. For 10.127f the neighbour 10.13
    // is another float, so the result is 10.12.
    const float next = static_cast<float>(double(v >= 0 ? raw + 1 : raw - 1) / 100.0);
    return next == f ? next : static_cast<float>(double(raw) / 100.0);
}

// A random piece: a clockwise star-shaped boundary, inner strokes with marks, annotation
// points, labels and perhaps axes.
CLS_IOKUS RandomPiece(std::mt19937& rng, int index)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::uniform_int_distribution<int> pens(1, 20);
    CLS_IOKUS k;
    const std::string name = "piece" + std::to_string(index);
    k.SetName(name.c_str(), std::to_string(36 + index % 8).c_str(), "F");
    std::vector<tagAPOINT> pts;
    const int n = 8 + static_cast<int>(u(rng) * 200);
    const float cx = u(rng) * 1000, cy = u(rng) * 1000;
    const int pen = pens(rng);
    for (int i = 0; i < n; ++i) {
        const double a = -2.0 * 3.14159265358979 * i / n;  // clockwise with y upwards
        // The boundary keeps at least 200 units from the centre while the inner strokes stay
        // within 50 in x and y. However the numbers fall, the boundary remains the largest
        // contour.
        const float r = 200 + u(rng) * 100;
        uint16_t extra = u(rng) < 0.2f ? ATR::FL_NOTCH | ATR::FL_TURN : 0;
        pts.emplace_back(cx + float(r * std::cos(a)), cy + float(r * std::sin(a)), Atr(pen, i ? 1 : 0, 0, extra));
    }
    pts.push_back(tagAPOINT(pts[0].x, pts[0].y, Atr(pen, 1)));
    const int boundary = static_cast<int>(pts.size());
    const int strokes = static_cast<int>(u(rng) * 4);
    for (int s = 0; s < strokes; ++s) {
        const int len = 2 + static_cast<int>(u(rng) * 6);
        const bool anot = u(rng) < 0.3f;
        const int spen = pens(rng);
        for (int i = 0; i < len; ++i) {
            // The second draw is made when the first fails, so about 20 % of the points are drills
            // and 16 % get FL_ST. No point gets both.
            uint16_t extra = u(rng) < 0.2f ? ATR::FL_DRILL : u(rng) < 0.2f ? ATR::FL_ST : 0;
            pts.emplace_back(cx + u(rng) * 100 - 50, cy + u(rng) * 100 - 50,
                             Atr(spen, i ? 1 : 0, anot ? 17 : 0, extra));
        }
    }
    if (u(rng) < 0.5f) {
        const float ox = cx + 1.5f, oy = cy - 2.25f;
        // The axes are laid out as the reader delivers them: origin up, first end down, origin up,
        // second end down, each of type 13. Another order would not match what comes back.
        pts.emplace_back(ox, oy, Atr(0, 0, 13));
        pts.emplace_back(ox + 40, oy, Atr(0, 1, 13));
        pts.emplace_back(ox, oy, Atr(0, 0, 13));
        pts.emplace_back(ox, oy + 30, Atr(0, 1, 13));
    }
    k.SetPoints(pts.data(), static_cast<int>(pts.size()), boundary);
    // The box comes from the largest possible radius of 300, not from the points, so it is
    // somewhat larger than the outline.
    k.boundaryBox = FRECT(cx - 300, cy + 300, cx + 300, cy - 300);
    tagAPOINT at(cx, cy, ATR());
    // The order of the three texts is what the round trip checks later: style label, general
    // label, direction. The direction carries the piece name and a box of 40 by 20.
    k.AddOtherText(CLS_OtherText("style text", &at, 7, 0.0f, 0, 12, 0, 1));
    k.AddOtherText(CLS_OtherText("general", &at, 3, 90.0f, 0, 25, 1, 1));
    CLS_OtherText dir(name.c_str(), &at, 23, 0.0f, 0, 30, 0, 1);
    dir.SetBox(40, 20);
    k.AddOtherText(dir);
    return k;
}

// The first piece of a cut file with its points.
CLS_IOKUS FirstPieceOf(const std::string& path)
{
    DRV_PltCut d(path.c_str());
    CLS_IOKUS* found = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, found) << path;
    if (!found)
        return CLS_IOKUS();
    CLS_IOKUS got = *found;
    EXPECT_NE(nullptr, d.ReadPointsEx2(got)) << path;
    return got;
}

// The wanted coordinates go through Truncated, since the file holds hundredths, and are then
// compared for equality without a tolerance. Attributes, pen word and type must come back exactly.
void ExpectSamePoint(const tagAPOINT& want, const tagAPOINT& got, const std::string& where)
{
    EXPECT_EQ(Truncated(want.x), got.x) << where;
    EXPECT_EQ(Truncated(want.y), got.y) << where;
    EXPECT_EQ(want.atr.GetAtr(), got.atr.GetAtr()) << where;
    EXPECT_EQ(want.atr.GetTypPenAll(), got.atr.GetTypPenAll()) << where;
    EXPECT_EQ(want.atr.GetTypPoint(), got.atr.GetTypPoint()) << where;
}

}  // namespace

TEST(PltCutPoints, RandomPiecesSurviveAWriteAndRead)
{
    std::mt19937 rng(20261216);
    const std::string path = ScratchFile("random.cut");
    std::vector<CLS_IOKUS> pieces;
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(Str(path)));
        w.W_Job("", "random", 0, -25, 5);
        for (int i = 0; i < 40; ++i) {
            pieces.push_back(RandomPiece(rng, i));
            ASSERT_NE(0, w.WriteKus(pieces.back(), 1, 0));
        }
        // The job is written with a count of 0 at first and again with 40 after the pieces. The
        // reader must report the 40 below and still find the pieces from the first one on.
        w.W_Job("", "random", 40, -25, 5);
        w.W_JobEnd();
        w.W_FileEnd();
    }
    DRV_PltCut d(path.c_str());
    ASSERT_EQ(40, d.GetNumPieces());
    for (size_t i = 0; i < pieces.size(); ++i) {
        const CLS_IOKUS& want = pieces[i];
        SCOPED_TRACE(want.name1);
        CLS_IOKUS* found = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, found);
        EXPECT_STREQ(want.name1, found->name1);
        EXPECT_STREQ(want.name2, found->name2);
        EXPECT_STREQ(want.name3, found->name3);
        CLS_IOKUS got = *found;
        ASSERT_NE(nullptr, d.ReadPointsEx2(got));
        ASSERT_EQ(want.outlineBoundaryCount, got.outlineBoundaryCount);
        // The random boundaries run clockwise, so the reader has no reason to turn them. That is
        // why the points can be compared index by index below.
        EXPECT_NE(0u, got.flags & CLS_IOKUS::FLAG_WINDING);
        for (uint32_t j = 0; j < want.outlineBoundaryCount; ++j)
            ExpectSamePoint(want.outline[j], got.outline[j], "boundary " + std::to_string(j));
        // The inner points in their order; the reader adds the label points, which carry the
        // label's type and which the writer leaves out again.
        std::vector<tagAPOINT> inner;
        for (uint32_t j = got.outlineBoundaryCount; j < got.outlineCount; ++j)
            if (!got.outline[j].atr.IsText())
                inner.push_back(got.outline[j]);
        ASSERT_EQ(want.outlineCount - want.outlineBoundaryCount, inner.size());
        for (size_t j = 0; j < inner.size(); ++j) {
            const tagAPOINT& w = want.outline[want.outlineBoundaryCount + j];
            if (w.atr.IsAxis()) {
                // Axes come back with their position; pen words and flags are the reader's own.
                EXPECT_EQ(Truncated(w.x), Truncated(inner[j].x));
                EXPECT_EQ(13, inner[j].atr.GetTypPoint());
                continue;
            }
            ExpectSamePoint(w, inner[j], "inner " + std::to_string(j));
        }
        // Texts: the style label, the general label and the direction, in file order.
        ASSERT_GE(got.textCount, 3u);
        EXPECT_STREQ("style text", got.texts[0].GetText());
        EXPECT_EQ(7, got.texts[0].GetRecord());
        EXPECT_STREQ("general", got.texts[1].GetText());
        EXPECT_NEAR(90.0, got.texts[1].GetAngle(), 0.01);
        EXPECT_EQ(1, got.texts[1].GetMode());
        EXPECT_EQ(25, got.texts[1].GetSize());
        EXPECT_EQ(23, got.texts[2].GetRecord());
        EXPECT_FLOAT_EQ(40.0f, got.texts[2].GetBoxLength());

        // Written again, the read piece gives the same records.
        const std::string again = ScratchFile("again.cut");
        {
            DRV_PltCut w2;
            ASSERT_EQ(1, w2.Create(Str(again)));
            w2.W_Job("", "random", 1, -25, 5);
            ASSERT_NE(0, w2.WriteKus(got, 1, 0));
            w2.W_JobEnd();
            w2.W_FileEnd();
        }
        // The second writer lives in its own block, so it has been destroyed before this read
        // opens the file.
        const CLS_IOKUS got2 = FirstPieceOf(again);
        ASSERT_EQ(got.outlineCount, got2.outlineCount);
        // A coordinate read is a hundredth; written again, it reads back as that hundredth (it
        // does not move toward zero at each reading though a hundredth is not exact in binary).
        for (uint32_t j = 0; j < got.outlineCount; ++j) {
            const tagAPOINT& a = got.outline[j];
            const tagAPOINT& b2 = got2.outline[j];
            EXPECT_EQ(a.x, b2.x) << j;
            EXPECT_EQ(a.y, b2.y) << j;
            EXPECT_EQ(a.atr.GetTypPoint(), b2.atr.GetTypPoint()) << j;
            if (!a.atr.IsAxis()) {
                EXPECT_EQ(a.atr.GetAtr(), b2.atr.GetAtr()) << j;
            }
        }
    }
    EXPECT_EQ(nullptr, d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr));
}

// Coordinates are read to the hundredth toward zero; a float that is a hundredth itself
// (3511.65 is 3511.6499 in binary) reads as that hundredth.
TEST(PltCutPoints, HundredthsReadAsWrittenAndTheRestTowardZero)
{
    const struct {
        float written, read;
    } cases[] = {{3511.65f, 3511.65f}, {6358.3f, 6358.3f},   {-73.78f, -73.78f}, {0.29f, 0.29f},
                 {-2589.49f, -2589.49f}, {10.127f, 10.12f}, {-10.127f, -10.12f}, {5.0f, 5.0f}};
    const std::string path = ScratchFile("hundredths.cut");
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(Str(path)));
        w.W_Job("", "h", 1, -25, 5);
        CLS_IOKUS k;
        k.SetName("H", "1", "F");
        std::vector<tagAPOINT> pts;
        // A closed triangle with sides of 9000 serves as the boundary and runs clockwise, so it
        // takes outline places 0 to 3 without being turned. The cases follow as two-point strokes.
        pts.emplace_back(0.0f, 0.0f, Atr(1, 0));
        pts.emplace_back(0.0f, 9000.0f, Atr(1, 1));
        pts.emplace_back(9000.0f, 9000.0f, Atr(1, 1));
        pts.emplace_back(0.0f, 0.0f, Atr(1, 1));
        for (const auto& c : cases) {
            // Each value is tried once as x and once as y, since the two are converted separately.
            // Case i therefore comes back at places 4 + 2 * i and 5 + 2 * i.
            pts.emplace_back(c.written, 100.0f, Atr(2, 0));
            pts.emplace_back(100.0f, c.written, Atr(2, 1));
        }
        k.SetPoints(pts.data(), int(pts.size()), 4);
        ASSERT_NE(0, w.WriteKus(k, 1, 0));
        w.W_JobEnd();
        w.W_FileEnd();
    }
    const CLS_IOKUS got = FirstPieceOf(path);
    ASSERT_EQ(4u + 2 * (sizeof cases / sizeof cases[0]), got.outlineCount);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].written);
        EXPECT_EQ(cases[i].read, got.outline[4 + 2 * i].x);
        EXPECT_EQ(cases[i].read, got.outline[5 + 2 * i].y);
    }
}

// ---- Damaged files ------------------------------------------------------------------------

TEST(PltCutPoints, DamagedFilesGiveCleanResults)
{
    std::mt19937 rng(7);
    const std::string source = ScratchFile("fuzz-source.cut");
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(Str(source)));
        w.W_Job("", "fuzz", 6, -25, 5);
        for (int i = 0; i < 6; ++i) {
            CLS_IOKUS k = RandomPiece(rng, i);
            ASSERT_NE(0, w.WriteKus(k, 1, 0));
        }
        w.W_JobEnd();
        w.W_FileEnd();
    }
    const std::vector<uint8_t> original = ReadBytes(source);
    ASSERT_GT(original.size(), 1000u);
    const std::string path = ScratchFile("fuzz.cut");
    // The loop ends after 8 seconds or 3000 runs. The fixed seed gives the same sequence of damage
    // each time, but how far it gets depends on the speed of the machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int runs = 0, failures = 0;
    std::uniform_int_distribution<size_t> pos(0, original.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 3), count(1, 8);
    while (std::chrono::steady_clock::now() < deadline && runs < 3000) {
        // The damage starts afresh from the good file in each run, with one to eight edits, so it
        // does not pile up until nothing readable is left.
        std::vector<uint8_t> b = original;
        const int edits = count(rng);
        for (int e = 0; e < edits; ++e) {
            switch (kind(rng)) {
            case 0:  // a random byte
                // pos was made for the original length. The remainder brings it back into range
                // after an earlier edit has shortened the data.
                b[pos(rng) % b.size()] = static_cast<uint8_t>(byte(rng));
                break;
            case 1:  // a record type or length byte of a likely kind
                b[pos(rng) % b.size()] = static_cast<uint8_t>(byte(rng) % 26);
                break;
            case 2:  // cut short
                // The + 1 leaves at least one byte, so the remainders by b.size() in later edits
                // do not divide by zero.
                b.resize(pos(rng) % b.size() + 1);
                break;
            default:  // bytes removed from the middle
                if (b.size() > 20) {
                    const size_t at = pos(rng) % (b.size() - 10);
                    // Removes 1 to 9 bytes. With at no larger than size - 11, the end lies at size
                    // - 2 at most, so the range stays inside the data.
                    b.erase(b.begin() + long(at), b.begin() + long(at + 1 + pos(rng) % 9));
                }
                break;
            }
        }
        ASSERT_TRUE(WriteBytes(path, b));
        ++runs;
        try {
            DRV_PltCut d(path.c_str());
            if (!d.IsOK())
                continue;
            // Goes through the arc modes -1, 0 and 1, while the lowest bit of runs picks the
            // reader, so six runs in a row cover the six combinations.
            d.SetArc(runs % 3 - 1);
            int pieces = 0;
            while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
                CLS_IOKUS piece = *k;
                // The inner try confines a damaged piece: its error is counted and the search goes
                // on to the next one. With the outer try alone, the first bad piece would end the
                // run.
                try {
                    (runs & 1) ? d.ReadPointsEx2(piece) : d.ReadPointsEx(piece);
                } catch (const DRV_PltCut::TERead&) {
                    ++failures;
                } catch (const DRV_PltCut::TEFormat&) {
                    ++failures;
                }
                // This must hold after a failed read too, because code that walks the boundary
                // relies on the count staying within the outline.
                if (piece.outlineBoundaryCount > piece.outlineCount)
                    ADD_FAILURE() << "boundary count beyond the outline, run " << runs;
                // A bound in case damaged records make the search list pieces without end; the
                // good file has six.
                if (++pieces > 1000)
                    break;
            }
            d.ReadKusEx(Str("piece3"), nullptr, nullptr, nullptr, 0);
        } catch (const DRV_PltCut::TEMemory&) {
            ADD_FAILURE() << "memory exhausted on run " << runs;
        } catch (const TEState::TEHw& hw) {
            ++failures;  // an index check fired: acceptable, but it says where
            // The exception carries the source file name and line of the index check. The line
            // number is fixed here, so it has to follow when code above that check in the reader
            // moves.
            EXPECT_STREQ("Pltcut", hw.text);
            EXPECT_EQ(1814, hw.line);
        }
    }
    // Guards against a pass that proves little: on a slow machine the deadline could otherwise end
    // the loop after a few files.
    EXPECT_GT(runs, 50);
    RecordProperty("runs", runs);
    RecordProperty("failures", failures);
}

TEST(PltCutPoints, ArcPointsOfAReversedBoundary)
{
    // A counter-clockwise boundary whose top edge is an arc run.
    const std::string path = OnePiece("arcs.cut", "p", [](DRV_PltCut& w) {
        Pt(w, 0, 0, 0);
        Pt(w, 100, 0, 1);
        Pt(w, 100, 100, 1);
        // Five arc points from x = 84 down to x = 20, at heights 105, 108, 109, 108 and 105. The
        // middle one gives the top of 109 expected for the box.
        for (int i = 1; i < 6; ++i)
            Pt(w, 100 - 16.0f * i, 100 + float(i * (6 - i)), 1, ATR::FL_ARC);
        Pt(w, 0, 100, 1);
        Pt(w, 0, 0, 1);
    });
    struct Case {
        int arc;
        bool arcBitsKept;
    };
    for (const Case& c : {Case{-1, true}, Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.arc);
        ReadResult r = ReadFirst(path, true, [&](DRV_PltCut& d) { d.SetArc(c.arc); });
        ASSERT_TRUE(r.delivered);
        const CLS_IOKUS& k = r.piece;
        // Ten points are written. A larger count is accepted, as is a number of arc points above
        // five further down.
        ASSERT_GE(k.outlineBoundaryCount, 10u);
        EXPECT_EQ(0u, k.flags & CLS_IOKUS::FLAG_WINDING);
        EXPECT_GT(Area(k.outline, k.outlineBoundaryCount), 0.0) << "turned clockwise";
        EXPECT_EQ(0, k.outline[0].atr.IsPen());
        EXPECT_EQ(1, k.outline[k.outlineBoundaryCount - 1].atr.IsPen());
        int arcs = 0;
        // In mode 0 the arc flag must be gone from the whole boundary; in the other two modes the
        // flags have to survive the reversal.
        for (uint32_t i = 0; i < k.outlineBoundaryCount; ++i)
            arcs += k.outline[i].atr.IsArc();
        if (c.arcBitsKept)
            EXPECT_GE(arcs, 5);
        else
            EXPECT_EQ(0, arcs);
        EXPECT_EQ(FRECT(0.0f, 109.0f, 100.0f, 0.0f), k.boundaryBox);
    }
}

// ---- The reader beside an independent reading of the same bytes ---------------------------

namespace {

// What the file says of one piece, kept while it is written: its points as the file holds
// them (hundredths, pen, flags, type), its texts, where its boundary run lies.
struct KnownPiece {
    std::vector<tagYRPOINT> raw;
    // Both are indexes into raw, and end is inclusive: it is the closing point.
    long start = 0, end = 0;  // the boundary, the last run of the piece
    struct Text {
        std::string text;
        char record;
        float x, y;
        float boxArea;
    };
    std::vector<Text> texts;
    bool haveAxes = false;
    // Three x, y pairs: origin, first end, second end. They stay floats, because the reader
    // delivers axes without cutting them to hundredths.
    float axes[6] = {};
    std::string name;
};

// The hundredths of a coordinate written plainly: toward zero, unless the float is the next
// hundredth itself.
int32_t PlainRaw(float f)
{
    // The same rule as in Truncated, but with the hundredths as the result. For 0.29f the cut
    // gives 28; 29 / 100 as a float is the input again, so the result is 29.
    const double v = double(f) * 100.0;
    const int32_t raw = static_cast<int32_t>(v);
    const int32_t away = v >= 0 ? raw + 1 : raw - 1;
    return static_cast<float>(double(away) / 100.0) == f ? away : raw;
}

float PlainFloat(int32_t v)
{
    return static_cast<float>(double(v) / 100.0);
}

class VariedFile {
public:
    // The file is put together from single records instead of through DRV_PltCut's own writer, so
    // an error shared by writer and reader cannot cancel itself out.
    std::vector<uint8_t> bytes;
    std::vector<KnownPiece> pieces;
    std::mt19937 rng{20261219};

    void Add(const PLT_RecordBuf& r) { bytes.insert(bytes.end(), r.Data(), r.Data() + r.Size()); }
    void Empty(uint8_t type)
    {
        PLT_RecordBuf r(type);
        r.Finish();
        Add(r);
    }
    void Point(KnownPiece& k, float x, float y, uint16_t flags, uint16_t pen, bool annotation)
    {
        // Bytes and expectation are made in the same step: the record holds the floats as given,
        // raw holds the hundredths the reader should make of them. Bit 0 of flags is pen down.
        Add(drvtest::PointRecord(flags, x, y));
        ATR a;
        a.SetPenAll(pen);
        a.SetAtr(flags);
        a.SetTypPoint(annotation ? 17 : 0);
        k.raw.emplace_back(PlainRaw(x), PlainRaw(y), a);
    }
    void Label(KnownPiece& k, uint8_t type, const char* text)
    {
        PLT_RecordBuf r(type);
        r.U16(20);
        r.I16(0);
        r.I16(1000);
        r.Chars(text, 40);
        r.Finish();
        Add(r);
        // A label has no position of its own: it takes that of the last point, or (0, 0) when
        // there is none yet, and the point takes the label's type. Label must therefore be called
        // right after the point it belongs to.
        float x = 0, y = 0;
        if (!k.raw.empty()) {
            x = PlainFloat(k.raw.back().x);
            y = PlainFloat(k.raw.back().y);
            k.raw.back().atr.SetTypPoint(type);
        }
        k.texts.push_back({text, char(type), x, y, 0.0f});
    }
    // A coordinate: a hundredth as written by the system, or any float.
    float Coord(float around)
    {
        // Spreads the value by up to about 714 units either way. Dividing by 7 mostly gives
        // fractions that are no whole hundredths; about half the results are then cut to one, so
        // both kinds of number occur.
        const float f = around + float(std::uniform_int_distribution<int>(-5000, 5000)(rng)) / 7.0f;
        return rng() % 2 ? PlainFloat(PlainRaw(f)) : f;
    }
    void Piece(int index, float cx, float cy)
    {
        KnownPiece k;
        k.name = "v" + std::to_string(index);
        // 8 to 307 points. The radius grows with the number, from 190 to 1685, so that more points
        // do not move closer together.
        const int m = 8 + int(rng() % 300);
        const double radius = 5.0 * m + 150.0;
        Empty(PLT_PIECESTART);
        uint16_t pen = 1;
        if (index % 3 == 1) {
            PLT_RecordBuf t(PLT_TOOL);
            // 35 is 32 + 3, so the low five bits give pen 3. Pieces without a tool record expect
            // pen 1.
            t.U16(35);  // the pen is the low five bits
            t.Finish();
            Add(t);
            pen = 3;
        }
        Label(k, PLT_STYLELABEL, "style");
        // An inner line, its points far apart, its end outside the boundary.
        Point(k, cx - 60, cy - 50, 0, pen, false);
        Point(k, cx + 40, cy - 30, 1 | ATR::FL_TURN, pen, false);
        // This end lies 80 units above the boundary's circle, which makes the full box differ from
        // the boundary box.
        Point(k, cx, float(cy + radius + 80), 1, pen, false);
        // A drill with a label and the piece mark on it.
        Point(k, Coord(cx), Coord(cy), ATR::FL_DRILL, pen, false);
        Label(k, PLT_GENERALLABEL, "drill");
        {
            PLT_RecordBuf m(PLT_PIECEMARK);
            m.U16(uint16_t(index & 3));
            m.F32(2.5f);
            m.Finish();
            Add(m);
            // The mark comes after the label on the same point and overwrites the type the label
            // gave it; the later record wins.
            k.raw.back().atr.SetTypPoint(PLT_PIECEMARK);
        }
        if (index % 2 == 0) {
            Empty(PLT_ANOTSTART);
            Point(k, cx + 10, cy + 10, 0, pen, true);
            Point(k, cx + 30, cy + 12, 1, pen, true);
            Empty(PLT_ANOTEND);
        }
        if (index % 4 != 3) {
            PLT_RecordBuf ax(PLT_AXES);
            for (int i = 0; i < 6; ++i) {
                // For index 0, 4 and 8 the second axis end is (0, 0), which means it was not
                // given. Expect puts the origin in its place, as the reader does.
                k.axes[i] = i >= 4 && index % 4 == 0 ? 0.0f : cx + float(10 * i);
                ax.F32(k.axes[i]);
            }
            ax.Finish();
            Add(ax);
            k.haveAxes = true;
        }
        // The boundary last: a closed polygon, either way round, its points more than 15 units
        // apart (no pen fix-ups apply), the largest contour of the piece.
        const bool clockwise = index % 3 != 2;
        k.start = long(k.raw.size());
        for (int i = 0; i < m; ++i) {
            const double a = (clockwise ? -2.0 : 2.0) * 3.14159265358979 * i / m;
            // The last point copies the first one's hundredths instead of making its own; the
            // random spread in x would otherwise leave the contour open. It replaces the last step
            // of the circle, so the m points include the closing one.
            const float x = i == m - 1 ? PlainFloat(k.raw[size_t(k.start)].x) : Coord(float(cx + radius * std::cos(a)));
            const float y = i == m - 1 ? PlainFloat(k.raw[size_t(k.start)].y) : float(cy + radius * std::sin(a));
            Point(k, x, y, i ? 1 : 0, pen, false);
        }
        k.end = long(k.raw.size()) - 1;
        // The direction record: small against the piece, or not.
        PLT_RecordBuf d(PLT_PIECEDIR);
        d.Text(k.name.c_str(), PLT_DIR_NAME);
        d.Text("40 G", PLT_DIR_SIZEWIDTH);
        // Index 0, 5 and 10 get a box with sides of three radii. The others get 20 by 20, an area
        // of 400, which even doubled stays below that of the boundary's box.
        const float side = index % 5 == 0 ? float(radius * 3) : 20.0f;
        d.F32(cx);
        d.F32(cy);
        d.F32(side);
        d.F32(side);
        d.Finish();
        Add(d);
        k.texts.push_back({k.name, char(PLT_PIECEDIR), cx, cy, side * side});
        // Stored last, as a copy: labels and marks still change points in raw after those were
        // added.
        pieces.push_back(k);
    }
};

struct Expected {
    std::vector<tagAPOINT> outline;
    uint32_t boundaryCount;
    FRECT boundaryBox, fullBox;
    bool clockwise;
};

// The piece the way the Parts describe it, from what was written.
Expected Expect(const KnownPiece& k)
{
    Expected e;
    double s = 0;
    // The same sum as in Area, on whole hundredths held in double. The scale changes its size but
    // not its sign, and a sum of 0 counts as clockwise.
    for (long i = k.start; i < k.end; ++i)
        s += (double(k.raw[size_t(i + 1)].x) - k.raw[size_t(i)].x) * (double(k.raw[size_t(i + 1)].y) + k.raw[size_t(i)].y);
    e.clockwise = s >= 0;
    std::vector<tagYRPOINT> run(k.raw.begin() + k.start, k.raw.begin() + k.end + 1);
    if (!e.clockwise) {
        // After the reversal the pen-down closing point stands first and the pen-up start last, so
        // the two pen bits are set again. The other points keep theirs.
        std::reverse(run.begin(), run.end());
        run.front().atr.SetUpDown(0);
        run.back().atr.SetUpDown(1);
    }
    e.boundaryCount = uint32_t(run.size());
    auto box = [](const std::vector<tagAPOINT>& pts, size_t n) {
        FRECT b(pts[0].x, pts[0].y, pts[0].x, pts[0].y);
        for (size_t i = 1; i < n; ++i) {
            b.left = std::min(b.left, pts[i].x);
            b.right = std::max(b.right, pts[i].x);
            b.top = std::max(b.top, pts[i].y);
            b.bottom = std::min(b.bottom, pts[i].y);
        }
        return b;
    };
    for (const tagYRPOINT& p : run)
        e.outline.emplace_back(PlainFloat(p.x), PlainFloat(p.y), p.atr);
    // What is not boundary follows in file order, whether it came before or after the boundary.
    for (long i = 0; i < long(k.raw.size()); ++i)
        if (i < k.start || i > k.end)
            e.outline.emplace_back(PlainFloat(k.raw[size_t(i)].x), PlainFloat(k.raw[size_t(i)].y), k.raw[size_t(i)].atr);
    // Both boxes are taken before the axes are appended, which keeps the axes out of the full box.
    // Moving this below the next block would change the expectation.
    e.boundaryBox = box(e.outline, e.boundaryCount);
    e.fullBox = box(e.outline, e.outline.size());
    if (k.haveAxes) {
        const bool second0 = k.axes[4] == 0.0f && k.axes[5] == 0.0f;
        const float xs[4] = {k.axes[0], k.axes[2], k.axes[0], second0 ? k.axes[0] : k.axes[4]};
        const float ys[4] = {k.axes[1], k.axes[3], k.axes[1], second0 ? k.axes[1] : k.axes[5]};
        // The pen goes up, down, up, down, so each arm is a stroke of its own from the origin. Pen
        // word 0 and type 13 hold whatever tool was set before.
        for (int i = 0; i < 4; ++i)
            e.outline.emplace_back(xs[i], ys[i], Atr(0, i % 2, 13));
    }
    return e;
}

}  // namespace

// Every piece of a file of varied pieces (inner lines, drills, labels, marks, annotation,
// axes, boundaries either way round, hundredths and other floats, a piece beyond 2.6 million
// units) read by both readers as an independent reading of the bytes gives it, to the bit;
// a damaged piece at the end is a read error for both and ends the listing.
TEST(PltCutPoints, ReadersAgreeWithAPlainReadingOfAVariedFile)
{
    VariedFile f;
    {
        PLT_RecordBuf job(PLT_JOB);
        job.I16(-25);
        job.U16(5);
        job.Text("varied.sty", PLT_JOB_STYLEFILE);
        job.Text("Varied", PLT_JOB_STYLENAME);
        job.U16(13);
        job.Finish();
        f.Add(job);
    }
    // Twelve pieces run through the combinations of the rules that go by index modulo 2, 3 and 4.
    // Piece 7 lies near 3000000 units, which is 300000000 hundredths and still fits in 32 bits.
    for (int i = 0; i < 12; ++i) {
        const float away = i == 7 ? 3000000.0f : 0.0f;
        f.Piece(i, away + f.Coord(2000.0f), f.Coord(-1500.0f + 400.0f * float(i)));
    }
    // The damaged piece: a point record too short for a point.
    f.Empty(PLT_PIECESTART);
    {
        // dummy takes the expectations that Point records and is then dropped. The damaged piece
        // stays out of f.pieces, so the comparison loop ends before it.
        KnownPiece dummy;
        f.Point(dummy, 1, 1, 0, 1, false);
        f.Point(dummy, 100, 1, 1, 1, false);
        // The record holds flags and x but no y. Its length is consistent, so the search can step
        // over it and find the name "bad"; just the point readers fail on it.
        PLT_RecordBuf shortPoint(PLT_POINT);
        shortPoint.U16(1);
        shortPoint.F32(5.0f);
        shortPoint.Finish();
        f.Add(shortPoint);
        PLT_RecordBuf d(PLT_PIECEDIR);
        d.Text("bad", PLT_DIR_NAME);
        d.Text("40 G", PLT_DIR_SIZEWIDTH);
        for (int i = 0; i < 4; ++i)
            d.F32(1.0f);
        d.Finish();
        f.Add(d);
    }
    f.Empty(PLT_JOBEND);
    f.Empty(PLT_FILEEND);
    // The length byte promises 10 bytes and 3 follow. It lies behind the file end record.
    f.bytes.insert(f.bytes.end(), {PLT_POINT, 10, 1, 0, 0});  // a tail cut short
    const std::string path = ScratchFile("varied.cut");
    ASSERT_TRUE(WriteBytes(path, f.bytes));

    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "ReadPointsEx2" : "ReadPointsEx");
        DRV_PltCut d(path.c_str());
        ASSERT_EQ(1, d.IsOK());
        for (const KnownPiece& k : f.pieces) {
            SCOPED_TRACE(k.name);
            CLS_IOKUS* found = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(nullptr, found);
            ASSERT_STREQ(k.name.c_str(), found->name1);
            CLS_IOKUS got = *found;
            // On success the reader returns the address of the very object it was given, not one
            // of its own.
            ASSERT_EQ(&got, extended ? d.ReadPointsEx2(got) : d.ReadPointsEx(got));
            const Expected e = Expect(k);
            ASSERT_EQ(e.outline.size(), got.outlineCount);
            ASSERT_EQ(e.boundaryCount, got.outlineBoundaryCount);
            for (size_t i = 0; i < e.outline.size(); ++i) {
                const tagAPOINT& w = e.outline[i];
                const tagAPOINT& g = got.outline[i];
                // Compared without a tolerance: both sides turn the same hundredths into floats,
                // so a difference would mean another hundredth or another rounding.
                ASSERT_TRUE(w.x == g.x && w.y == g.y) << i << ": " << w.x << "," << w.y << " read " << g.x << "," << g.y;
                ASSERT_EQ(w.atr.GetAtr(), g.atr.GetAtr()) << i;
                ASSERT_EQ(w.atr.GetTypPoint(), g.atr.GetTypPoint()) << i;
                ASSERT_EQ(w.atr.GetTypPenAll(), g.atr.GetTypPenAll()) << i;
            }
            EXPECT_EQ(e.boundaryBox, got.boundaryBox);
            EXPECT_EQ(e.fullBox, got.fullBox);
            EXPECT_EQ(e.clockwise, (got.flags & CLS_IOKUS::FLAG_WINDING) != 0);
            // Texts in file order; the reader of the order manager adds a marked copy of a
            // direction box small against the boundary's box.
            std::vector<KnownPiece::Text> texts = k.texts;
            const double area = double(e.boundaryBox.dX()) * double(e.boundaryBox.dY());
            if (extended)
                for (const KnownPiece::Text& t : k.texts)
                    if (t.record == char(PLT_PIECEDIR) && double(t.boxArea) * 2.0 < area)
                        texts.push_back({t.text, 'X', t.x, t.y, t.boxArea});
            ASSERT_EQ(texts.size(), got.textCount);
            for (size_t i = 0; i < texts.size(); ++i) {
                EXPECT_STREQ(texts[i].text.c_str(), got.texts[i].GetText()) << i;
                EXPECT_EQ(texts[i].record, got.texts[i].GetRecord()) << i;
                EXPECT_EQ(texts[i].x, got.texts[i].GetPosition()->x) << i;
                EXPECT_EQ(texts[i].y, got.texts[i].GetPosition()->y) << i;
            }
        }
        CLS_IOKUS* bad = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, bad);
        EXPECT_STREQ("bad", bad->name1);
        CLS_IOKUS piece = *bad;
        // The search found this piece without trouble because the damage lies in its points. After
        // the failed read the next search returns null, so neither the error nor the cut tail
        // makes it list a piece again.
        EXPECT_THROW(extended ? d.ReadPointsEx2(piece) : d.ReadPointsEx(piece), DRV_PltCut::TERead);
        EXPECT_EQ(nullptr, d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr));
    }
}
