// The main window's world fit and piece-menu placement, and the info window's rows.
#include "digitizing/window/DGT_Frame.h"
#include "digitizing/window/DGT_InfoView.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(DgtFrame, WorldFitsTheWindowAspect)
{
    // The world starts at x 0 with its top at the table height, and only the short side is
    // extended. A 3000 x 1000 table in 600 x 400 pixels needs a height of 3000 x 400 / 600 = 2000,
    // so the bottom is 1000 - 2000 = -1000.
    struct Case {
        int32_t width, height;
        RECT device;
        int result;
        LRECT world;
    };
    // Values that no fit produces, so an untouched rectangle can be told from a computed one.
    const LRECT old(-1, -2, -3, -4);
    const Case cases[] = {
        // The wider table grows downwards.
        {3000, 1000, {0, 0, 600, 400}, 1, LRECT(0, 1000, 3000, -1000)},
        // The taller table grows to the right.
        {1000, 1000, {0, 0, 600, 400}, 1, LRECT(0, 1000, 1500, 0)},
        // Same aspect: nothing added.
        {3000, 2000, {0, 0, 600, 400}, 1, LRECT(0, 2000, 3000, 0)},
        // A device that does not start at 0 (the drawing area below the piece-menu strip).
        {3000, 1000, {0, 50, 600, 450}, 1, LRECT(0, 1000, 3000, -1000)},
        // Whole units: 1000 x 3 / 7 over 1000.
        {1000, 1000, {0, 0, 300, 700}, 1, LRECT(0, 1000, 1000, -1333)},
        // An empty table or window keeps the rectangle as it was.
        {0, 1000, {0, 0, 600, 400}, 0, old},
        {3000, 0, {0, 0, 600, 400}, 0, old},
        {3000, 1000, {0, 0, 0, 0}, 0, old},
        {3000, 1000, {0, 0, 600, 0}, 0, old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in " << c.device.right - c.device.left
                                        << " x " << c.device.bottom - c.device.top);
        // Set back for each case; otherwise a case that must leave the rectangle alone would see
        // the result of the one before.
        LRECT w = old;
        EXPECT_EQ(c.result, dgt::FitWorld(c.width, c.height, c.device, &w));
        EXPECT_EQ(c.world, w);
    }
}

// With the flag set the menu takes a strip 50 pixels high along the top at full host width;
// without it the menu fills the host.
TEST(DgtFrame, PieceMenuStripOrWholeWindow)
{
    const RECT host{0, 0, 800, 600};
    const RECT strip = dgt::PieceMenuRect(host, true);
    EXPECT_EQ(0, strip.top);
    EXPECT_EQ(50, strip.bottom);
    EXPECT_EQ(800, strip.right);
    const RECT whole = dgt::PieceMenuRect(host, false);
    EXPECT_EQ(600, whole.bottom);
}

TEST(DgtInfoView, RowsOfAPiece)
{
    struct Case {
        float angle;
        uint16_t mirror;
        const char* rotation;
        const char* mirrorRow;  // null: no mirror row
    };
    // The angle is first cut to a whole number and then brought into -179 to 180. So 719.9 becomes
    // 719 and then -1, where reducing first would give 0. The other way round, -180 is shown as
    // 180.
    const Case cases[] = {
        {270.0f, 0, "Rotate: -90", nullptr},   {-90.0f, 0, "Rotate: -90", nullptr},
        {180.0f, 0, "Rotate: 180", nullptr},   {181.0f, 0, "Rotate: -179", nullptr},
        {-180.0f, 0, "Rotate: 180", nullptr},  {719.9f, 0, "Rotate: -1", nullptr},
        {45.5f, 1, "Rotate: 45", "Flipped"},   {0.0f, 2, "Rotate: 0", "Flopped"},
        {10.0f, 3, "Rotate: 10", nullptr},     {10.0f, 0, "Rotate: 10", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " mirror " << c.mirror);
        dgt::InfoPiece p;
        p.name = "Vamp";
        p.size = "42";
        p.width = "F";
        p.angle = c.angle;
        p.mirror = c.mirror;
        const std::vector<std::string> rows = dgt::InfoRows(&p);
        // The count is asserted first because rows[3] exists only for mirror values 1 and 2; the
        // value 3 gets no row, just like 0.
        ASSERT_EQ(c.mirrorRow ? 4u : 3u, rows.size());
        EXPECT_EQ("Name  : Vamp", rows[0]);
        EXPECT_EQ("Size  : 42 F", rows[1]);
        EXPECT_EQ(c.rotation, rows[2]);
        if (c.mirrorRow) {
            EXPECT_EQ(c.mirrorRow, rows[3]);
        }
    }
    // Without a piece there is still one row, and the quotation marks are part of its text.
    const std::vector<std::string> none = dgt::InfoRows(nullptr);
    ASSERT_EQ(1u, none.size());
    EXPECT_EQ("\"No actual piece\"", none[0]);
}

// The single-row functions take whole degrees and follow the same range, so 540 gives 180.
// MirrorRow answers with an empty string where InfoRows leaves the row out.
TEST(DgtInfoView, RotationAndMirrorRowsOfTheRotationMessage)
{
    EXPECT_EQ("Rotate: -90", dgt::RotationRow(270));
    EXPECT_EQ("Rotate: 180", dgt::RotationRow(540));
    EXPECT_EQ("Rotate: -90", dgt::RotationRow(-90));
    EXPECT_EQ("Flipped", dgt::MirrorRow(1));
    EXPECT_EQ("Flopped", dgt::MirrorRow(2));
    EXPECT_EQ("", dgt::MirrorRow(3));
    EXPECT_EQ("", dgt::MirrorRow(0));
}
