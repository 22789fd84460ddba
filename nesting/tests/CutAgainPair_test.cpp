// The ways to cut a pair of pieces laid over each other again, on a plotter that writes to a file:
// Re-nest twice, Start again, with and without the automatic cutting order and the labels, the
// pair laid in either order, turned and flipped on the cursor.
#include "nesting/tests/CutAgainFixture.h"

TEST_P(CutAgainPair, EveryCutOfThePairCutsItAsTheFirst)
{
    CutsOfThePair();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CutAgainPair,
    ::testing::Values(
        PairRow{"ReNestTwice", false, 1, false, false, false, {Again::ReNest, Again::ReNest}},
        PairRow{"ReNestTwiceInOrder", false, 1, false, true, false, {Again::ReNest, Again::ReNest}},
        PairRow{"DemoLabelsReNestTwice", false, 1, true, true, false, {Again::ReNest, Again::ReNest}},
        PairRow{"SquareFirst", true, 1, true, true, false, {Again::ReNest, Again::StartAgain}},
        PairRow{"ManySegments", false, 40, true, true, false, {Again::ReNest, Again::StartAgain}},
        PairRow{"TurnedStrip", false, 1, false, true, false, {Again::ReNest, Again::ReNest}, 0x1000, cutrig::Unit,
                {VK_UP, VK_UP, VK_UP}},
        PairRow{"SquareTurnedAndFlipped", false, 1, false, true, false, {Again::ReNest, Again::StartAgain}, 0x1000,
                cutrig::Unit, {}, {VK_HOME, VK_INSERT}}),
    [](const ::testing::TestParamInfo<PairRow>& i) { return std::string(i.param.name); });
