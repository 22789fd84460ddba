// A pair of pieces laid over each other cut again on a serial cutter (the pseudo-terminal rig on
// COM7) of each model family, its stream read in the family's own language and unit; and cut
// first on the plotter on a file, then, after Re-nest, on the serial cutter chosen at F9.
#include "nesting/tests/CutAgainFixture.h"

namespace {
class CutAgainOnCutters : public CutAgainPair {};
}  // namespace

TEST_P(CutAgainOnCutters, EveryCutOfThePairCutsItAsTheFirst)
{
    CutsOfThePair();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CutAgainOnCutters,
    ::testing::Values(
        PairRow{"HpglLabels", false, 1, true, true, true, {Again::StartAgain, Again::ReNest, Again::ReNest}},
        PairRow{"StripTurnedOverTheSquare", true, 40, true, true, true, {Again::ReNest, Again::ReNest}, 0x1000,
                cutrig::Unit, {}, {VK_PRIOR}},
        PairRow{"Zund", false, 1, false, true, true, {Again::ReNest}, 0x3001, 2.54},
        PairRow{"WildTA", false, 1, false, true, true, {Again::ReNest}, 0x2001, 2.54},
        PairRow{"Gpgl", false, 1, false, true, true, {Again::ReNest}, 0x4001},
        PairRow{"ComelzHpgl", false, 1, false, true, true, {Again::ReNest}, 0x6001},
        PairRow{"Roland", false, 1, false, true, true, {Again::ReNest}, 0x5001},
        // The first cut on the plotter on a file, the cuts after Re-nest on the cutter chosen in
        // the "Device" box.
        PairRow{"FileThenChosenRig", false, 1, false, true, false, {Again::ReNest, Again::ReNest}, 0x1000,
                cutrig::Unit, {}, {}, true},
        PairRow{"FileThenChosenRigLabels", false, 1, true, false, false, {Again::ReNest, Again::ReNest}, 0x1000,
                cutrig::Unit, {}, {}, true},
        PairRow{"FileThenChosenGpgl", false, 1, false, true, false, {Again::ReNest}, 0x4001, cutrig::Unit, {}, {},
                true}),
    [](const ::testing::TestParamInfo<PairRow>& i) { return std::string(i.param.name); });
