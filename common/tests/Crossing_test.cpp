// The plane's crossing rule: a proper crossing (what the nesting station's boundary test asks,
// where a piece may touch the hide's edge) against any meeting (what a digitized line may not do
// with itself), and the closed-line rule that the station and the hide writer share.
#include "common/geom/Crossing.h"

#include <gtest/gtest.h>

namespace {

struct Pt {
    float x, y;
};

}  // namespace

TEST(Crossing, ProperCrossingAgainstAnyMeeting)
{
    const struct Row {
        const char* what;
        Pt a, b, c, d;
        bool cross, meet;
    } rows[] = {
        {"an X", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, true},
        {"apart", {0, 0}, {10, 0}, {0, 5}, {10, 5}, false, false},
        {"an end on the other (a T)", {0, 0}, {10, 0}, {5, 0}, {5, 8}, false, true},
        {"ends together", {0, 0}, {10, 0}, {10, 0}, {10, 8}, false, true},
        {"along each other", {0, 0}, {10, 0}, {4, 0}, {14, 0}, false, true},
        {"on one line, apart", {0, 0}, {10, 0}, {11, 0}, {14, 0}, false, false},
        {"an end just short of the other", {0, 0}, {10, 0}, {5, 0.01f}, {5, 8}, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.cross, geom::SegmentsCross(r.a, r.b, r.c, r.d));
        EXPECT_EQ(r.cross, geom::SegmentsCross(r.c, r.d, r.b, r.a)) << "either order";
        EXPECT_EQ(r.meet, geom::SegmentsMeet(r.a, r.b, r.c, r.d));
        EXPECT_EQ(r.meet, geom::SegmentsMeet(r.d, r.c, r.a, r.b)) << "either order";
    }
}

// A ring's points apart: the same click twice is one point, the return onto the first point is
// the ring's end; and where a ring meets itself.
TEST(Crossing, RingsAndWhereTheyMeetThemselves)
{
    const Pt twice[] = {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 0}, {0, 0}};
    EXPECT_EQ((std::vector<int>{0, 2, 4}), geom::RingPoints(twice, 7));
    EXPECT_TRUE(geom::RingPoints(twice, 0).empty());

    const struct Row {
        const char* what;
        std::vector<Pt> p;
        bool meets, crossing;
        int earlier, later;
    } rows[] = {
        {"a square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false, false, 0, 0},
        {"an hourglass", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, true, true, 0, 2},
        {"an hourglass with a click on the crossing", {{0, 0}, {10, 10}, {10, 0}, {5, 5}, {0, 10}}, true, false, 0, 2},
        {"back along its own edge", {{0, 0}, {10, 0}, {10, 10}, {10, 4}, {0, 10}}, true, false, 1, 2},
        {"a loop touching at a vertex", {{0, 0}, {10, 0}, {10, 10}, {14, 14}, {14, 10}, {10, 10}, {0, 10}}, true, false, 1, 4},
        {"a spike out of its first point", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 0}}, true, false, 0, 3},
        {"a closed square clicked twice at a corner", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false, false,
         0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        int earlier = -1, later = -1;
        bool crossing = false;
        const std::vector<int> ring = geom::RingPoints(r.p.data(), int(r.p.size()));
        ASSERT_EQ(r.meets, geom::RingMeetsItself(r.p.data(), ring, &earlier, &later, &crossing));
        if (!r.meets)
            continue;
        EXPECT_EQ(r.crossing, crossing);
        EXPECT_EQ(r.earlier, earlier);
        EXPECT_EQ(r.later, later);
    }
}
