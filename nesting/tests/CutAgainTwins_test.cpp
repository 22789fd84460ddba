// Two copies of one piece cut on the serial rig (COM7), the run stopped between them: what the
// station counted cut is the copy that went to the cutter, whichever the cutting order took first.
#include "nesting/tests/CutAgainFixture.h"

namespace {

// Two copies of one piece side by side in a row of the table, laid left first or right first:
// the cutting order of the rows takes them the other way round in one of the two.
struct TwinRow
{
    const char* name;
    float firstX, secondX;  // the places across the table, parts of its width
};

inline std::ostream& operator<<(std::ostream& o, const TwinRow& r) { return o << r.name; }

class CutAgainTwins : public CutAgain, public ::testing::WithParamInterface<TwinRow> {};

}  // namespace

// Stop after one of two copies of a piece is cut, Exit, Re-nest, F9: the station leaves out the
// copy that was cut, whichever of the two the cutting order took first, and cuts the other.
TEST_P(CutAgainTwins, ReNestAfterAStopLeavesOutTheCopyThatWasCut)
{
    if (!CutterOnTheRig())
        GTEST_SKIP() << "no pseudo-terminal rig on COM7";
    const TwinRow& row = GetParam();
    TwoPieces run(parent, 3000);
    d.deadline = GetTickCount() + 150000;
    std::string firstRun, second;
    FRECT box[2];
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? row.firstX : row.secondX;
        Put(1, [x] {
            HN_NestSession* s = Session();
            return tagFPOINT{float(s->matWidth) * x, float(s->matLength) * 0.5f};
        }, i + 1, false);
    }
    Step([&] {
        HN_NestView* v = Session()->View();
        box[0] = v->pieces[0]->box;
        box[1] = v->pieces[1]->box;
        return true;
    });
    StopReNestAndCutTheRest(run, &firstRun, &second);
    const float w = std::abs(box[0].right - box[0].left), h = std::abs(box[0].top - box[0].bottom);
    const std::vector<cutrig::Stroke> s1 = KnifeStrokes(firstRun), s2 = KnifeStrokes(second);
    int cutFirst = -1;
    for (int i = 0; i < 2; ++i)
        if (OnOutline(s1, box[i]) > 2 * (w + h) - 100)
            cutFirst = i;
    ASSERT_GE(cutFirst, 0) << "the stopped run cut no copy whole\n" << firstRun;
    EXPECT_LT(OnOutline(s2, box[cutFirst]), 5.0) << "the copy cut before the stop is cut again\n" << second;
    EXPECT_GT(OnOutline(s2, box[1 - cutFirst]), 2 * (w + h) - 100) << "the other copy is cut\n" << second;
}

INSTANTIATE_TEST_SUITE_P(Rows, CutAgainTwins,
                         ::testing::Values(TwinRow{"LaidLeftFirst", 0.3f, 0.7f}, TwinRow{"LaidRightFirst", 0.7f, 0.3f}),
                         [](const ::testing::TestParamInfo<TwinRow>& i) { return std::string(i.param.name); });
