// Offsets of piece records: side and width, inner points, failures.
#include "drivers/offset/MTH_Offset.h"

#include "common/IOKUS.h"
#include "common/ModulePath.h"
#include "common/Points.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

tagAPOINT P(float x, float y, bool pen = true, uint16_t penWord = 0)
{
    ATR a;
    a.SetPen(penWord, pen ? 1 : 0);
    return tagAPOINT(x, y, a);
}

// A 1000 square (clockwise or not), then inner points: a drill and a two-point inner line.
CLS_IOKUS Piece(bool reversed)
{
    std::vector<tagAPOINT> b = {P(0, 0, false), P(0, 1000), P(1000, 1000), P(1000, 0), P(0, 0)};
    if (reversed) {
        std::reverse(b.begin(), b.end());
        b.front().atr.SetUpDown(0);
        b.back().atr.SetUpDown(1);
    }
    tagAPOINT drill = P(500, 500, false, 9);
    drill.atr.SetDrill(1);
    drill.atr.SetArc(1);
    b.push_back(drill);
    b.push_back(P(100, 100, false, 15));
    b.push_back(P(200, 150, true, 15));
    CLS_IOKUS piece;
    piece.SetName("Vamp", "7", "F", "Style 1");
    piece.SetPoints(b.data(), int(b.size()), 5);
    return piece;
}

}  // namespace

TEST(Offset, SideAndWidthGiveTheDistanceInBothOrientations)
{
    struct Case {
        int16_t side;
        float width;
        float half;  // half side of the resulting square
    };
    const Case cases[] = {{1, 100, 550}, {2, 40, 480}, {-1, 40, 480}, {0, 40, 460}};
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            CLS_IOKUS piece = Piece(reversed);
            const CLS_IOKUS before = piece;
            MTH_Offset offset;
            std::unique_ptr<CLS_IOKUS> r(offset.OffsetKus(&piece, c.width, c.side, 0));
            ASSERT_TRUE(r) << c.side << " " << c.width;
            EXPECT_EQ(0, offset.GetError());
            EXPECT_TRUE(piece == before);  // the piece handed in is untouched
            ASSERT_EQ(5u, r->outlineBoundaryCount);
            ASSERT_EQ(8u, r->outlineCount);
            double s = 0;
            for (uint32_t i = 0; i < 5; ++i) {
                const tagAPOINT& p = r->outline[i];
                EXPECT_FLOAT_EQ(c.half, std::max(std::fabs(p.x - 500), std::fabs(p.y - 500)));
                EXPECT_FLOAT_EQ(std::fabs(p.x - 500), std::fabs(p.y - 500));
                if (i < 4)
                    s += (double(r->outline[i + 1].x) - p.x) * (double(r->outline[i + 1].y) + p.y);
                EXPECT_EQ(i == 0 ? 0 : 1, p.atr.IsPen()) << i;
            }
            EXPECT_GT(s, 0.0);  // always the orientation whose sum is positive
            // Inner points as they were, attributes and all.
            for (uint32_t i = 5; i < 8; ++i) {
                EXPECT_EQ(piece.outline[i].x, r->outline[i].x);
                EXPECT_EQ(piece.outline[i].y, r->outline[i].y);
                EXPECT_EQ(piece.outline[i].atr.GetAtr(), r->outline[i].atr.GetAtr());
                EXPECT_EQ(piece.outline[i].atr.GetTypPenAll(), r->outline[i].atr.GetTypPenAll());
            }
            EXPECT_STREQ("Vamp", r->name1);
            EXPECT_STREQ("Style 1", r->name4);
        }
    }
}

TEST(Offset, PiecesWithoutAUsableBoundaryFailWithErrorThree)
{
    CLS_IOKUS none = Piece(false);
    none.outlineBoundaryCount = 0;
    CLS_IOKUS tiny;
    const tagAPOINT t[] = {P(0, 0, false), P(3, 0), P(3, 3), P(0, 3), P(0, 0)};
    tiny.SetPoints(t, 5, 5);
    CLS_IOKUS empty;
    for (CLS_IOKUS* piece : {&none, &tiny, &empty, static_cast<CLS_IOKUS*>(nullptr)}) {
        MTH_Offset offset;
        EXPECT_EQ(nullptr, offset.OffsetKus(piece, 100, 1, 0));
        EXPECT_EQ(3, offset.GetError());
    }
    // The whole width towards the inside of a piece narrower than twice that: nothing is left,
    // and the caller is told so instead of getting a point.
    for (int16_t side : {0, 2}) {
        CLS_IOKUS square = Piece(false);
        MTH_Offset offset;
        EXPECT_EQ(nullptr, offset.OffsetKus(&square, side == 0 ? 600.0f : 1200.0f, side, 0));
        EXPECT_EQ(3, offset.GetError());
        EXPECT_EQ(8u, square.outlineCount);  // the piece itself is untouched
    }
}

// A boundary point at no finite place fails the call like a boundary too small to offset; one in
// an inner line travels along unchanged, since inner lines are not offset.
TEST(Offset, ABoundaryPointAtNoFinitePlaceFailsWithErrorThree)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float v : {inf, -inf, nan}) {
        for (bool inBoundary : {true, false}) {
            for (float width : {0.0f, 5.0f, 100.0f}) {
                SCOPED_TRACE(testing::Message() << v << (inBoundary ? " boundary " : " inner ") << width);
                CLS_IOKUS piece = Piece(false);
                piece.outline[inBoundary ? 2 : 6].y = v;
                MTH_Offset offset;
                std::unique_ptr<CLS_IOKUS> r(offset.OffsetKus(&piece, width, 1, 0));
                if (inBoundary) {
                    EXPECT_EQ(nullptr, r.get());
                    EXPECT_EQ(3, offset.GetError());
                } else {
                    ASSERT_NE(nullptr, r.get());
                    EXPECT_EQ(0, offset.GetError());
                    ASSERT_EQ(r->outlineBoundaryCount + 3, r->outlineCount);
                    const tagAPOINT& drill = r->outline[r->outlineBoundaryCount];
                    EXPECT_EQ(500.0f, drill.x);
                }
            }
        }
    }
}

// Both deliverables that carry the engine export its entry.
TEST(Offset, DriversAndThePieceEditorExportTheEngine)
{
    for (const char* dll : {"Drivers.dll", "YRPE.dll"}) {
        HMODULE m = LoadModuleFromProgramFolder(dll);
        ASSERT_NE(nullptr, m) << dll;
        const std::vector<std::string> names = svtest::ListExports(m);
        for (const char* sym : {"_ZN10MTH_Offset9OffsetKusEP9CLS_IOKUSfsi",
                                "_ZN16MTH_OffsetEngine3RunEPK15MTH_OffsetPointiff"})
            EXPECT_NE(names.end(), std::find(names.begin(), names.end(), sym)) << dll << " " << sym;
        FreeLibrary(m);
    }
}
