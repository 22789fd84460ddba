// What the view takes of its session: the drawing state from the session and its options, the
// device points of the placed pieces and the growing of the view's arrays; the info window
// made from a session record.
#include "digitizing/window/DGT_InfoView.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "digitizing/tests/TestClasses.h"
#include "nesting/station/model/MirrCalib.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A piece of four outer points and two inner ones.
DGT_Kus* Piece()
{
    // Points 0 to 3 are the outer ones and 4 and 5 the inner ones, so outerCount is also the index
    // of the first inner point. The tests trace corner 2 at (1000, 1000) and inner point 5 at
    // (400, 400) to the screen.
    auto* k = new DGT_Kus;
    k->pointCount = 6;
    k->outerCount = 4;
    k->points = SvHeapAllocArray<tagAPOINT>(6);
    const float xy[6][2] = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {200, 200}, {400, 400}};
    for (int i = 0; i < 6; ++i)
        k->points[i] = tagAPOINT(xy[i][0], xy[i][1], ATR());
    return k;
}

}  // namespace

TEST(DgtViewPieces, DevicePointsOfThePlacedPieces)
{
    DGT_View v(1000);
    v.m_World = LRECT(0, 2000, 3000, 0);
    // The world is 3000 x 2000 and the device 300 x 200, so ten units make one pixel on both axes.
    // World y grows upwards and device y downwards: a point at y lands at 200 - y / 10.
    v.m_Device = RECT{0, 0, 300, 200};
    // Piece 0 without attributes: the outer points only; piece 1 with them: the inner ones too;
    // piece 2 with a buffer of two points: no more than two.
    for (int i = 0; i < 3; ++i) {
        v.pieces[i] = Piece();
        v.devicePoints[i] = SvHeapAllocArray<tagLPOINT>(i == 2 ? 2 : 6);
    }
    // The presence of this array makes ToScreen go on past the outer points; it needs an entry for
    // each of the six points.
    v.deviceAttributes[1] = SvHeapAllocArray<ATR>(6);
    v.pieceCount = 3;
    v.ToScreen(nullptr);
    EXPECT_EQ(4, v.pieces[0]->screenPointCount);
    EXPECT_EQ(6, v.pieces[1]->screenPointCount);
    EXPECT_EQ(4, v.pieces[1]->firstInnerScreenPoint);
    EXPECT_EQ(2, v.pieces[2]->screenPointCount);
    // Corner 2 at (1000, 1000): x = 1000 / 10 = 100, y = 200 - 1000 / 10 = 100.
    EXPECT_EQ(100, v.devicePoints[0][2].x);
    EXPECT_EQ(100, v.devicePoints[0][2].y);
    // Inner point 5 at (400, 400): x = 40, y = 200 - 40 = 160.
    EXPECT_EQ(40, v.devicePoints[1][5].x);
    EXPECT_EQ(160, v.devicePoints[1][5].y);
    // Through a calibration that moves everything by 100 units right.
    MirrCalib c;
    ASSERT_EQ(1, c.Define("t", "", 3000.0f, 2000.0f, 2, 2));
    ASSERT_EQ(1, c.AllocGrid(1));
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k) {
            // All four grid nodes are measured 100 units right of their nominal place, so the
            // correction is the same wherever a piece lies between them.
            const tagFPOINT n = c.GetNominal(r, k);
            ASSERT_EQ(1, c.SetMeasured(r, k, tagFPOINT(n.x + 100.0f, n.y)));
        }
    v.ToScreen(&c);
    // (1000 + 100) / 10 = 110. The second call writes over the points of the first.
    EXPECT_EQ(110, v.devicePoints[0][2].x);
}

TEST(DgtViewPieces, ArraysGrowByFiftyKeepingWhatTheyHold)
{
    DGT_View v(1000);
    ASSERT_EQ(50, v.pieceCapacity);
    DGT_Kus* k = Piece();
    // The last slot of the first fifty, so a growth that copied too few entries would lose it.
    v.pieces[49] = k;
    v.pieceCount = 50;
    // A request the capacity already covers succeeds and changes nothing.
    EXPECT_EQ(1, v.Reserve(40));
    EXPECT_EQ(50, v.pieceCapacity);
    EXPECT_EQ(1, v.Reserve(51));
    EXPECT_EQ(100, v.pieceCapacity);
    EXPECT_EQ(k, v.pieces[49]);
    // The slots a growth adds must read as null, not as left-over memory.
    EXPECT_EQ(nullptr, v.pieces[50]);
    // One call may grow by several steps: 201 does not fit in 200, so the capacity goes from 100
    // straight to 250.
    EXPECT_EQ(1, v.Reserve(201));
    EXPECT_EQ(250, v.pieceCapacity);
    EXPECT_EQ(k, v.pieces[49]);
}

TEST(DgtPaintState, TakenFromTheSessionAndItsOptions)
{
    DGT_Session s;
    // Every field not set below is zero, so the state read from the session depends only on what
    // the test writes.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.key = 1001;
    s.partnerKey = 1000;
    s.projector = 1;
    s.tableWidth = 3000;
    s.tableLength = 2000;
    s.calibFlags = DGT_Session::CALIB_SCALE_MODE;
    s.calibRow = 2;
    dgt::Options o;
    o.view_grid = 0;
    o.grid_x = 123.0f;
    o.ilcalib.OriginX = 5.0f;
    o.ilcalib.ScalingY = 2.0f;
    o.color[dgt::Color::Grid] = RGB(1, 2, 3);
    o.color[dgt::Color::CalibrateCenterPoint] = RGB(4, 5, 6);
    s.options = &o;
    // A line set that is present but not active still counts as no digitizing, which linesActive
    // checks below.
    DGT_LineSet lines;
    s.lines = &lines;
    dgt::PaintState st = dgt::PaintStateOf(s);
    EXPECT_TRUE(st.rightSide);
    EXPECT_TRUE(st.projector);
    EXPECT_FALSE(st.gridShown);
    EXPECT_EQ(123.0f, st.gridX);
    EXPECT_EQ(5.0f, st.originX);
    EXPECT_EQ(2.0f, st.scaleY);
    EXPECT_EQ(RGB(1, 2, 3), st.grid);
    EXPECT_EQ(RGB(4, 5, 6), st.calibCentre);
    EXPECT_EQ(2, st.selRow);
    EXPECT_EQ(dgt::CalibScaleMode, st.calibFlags);
    EXPECT_FALSE(st.linesActive);
    // Digitizing: the finished lines and the current one.
    lines.active = 1;
    lines.lines[0].AddPoint(1, 2);
    lines.lines[0].AddPoint(3, 4);
    lines.lines[1].SetKind(DGT_Line::KindInternal);
    lines.lines[1].AddPoint(5, 6);
    lines.currentLine = 1;
    st = dgt::PaintStateOf(s);
    ASSERT_TRUE(st.linesActive);
    ASSERT_EQ(2u, st.lines.size());
    EXPECT_EQ(2, st.lines[0].count);
    EXPECT_EQ(1, st.lines[1].kind);
    EXPECT_EQ(5.0f, st.lines[1].points[0].x);
    EXPECT_TRUE(st.hasCurrent);
    // Every line finished: all drawn, none current.
    lines.currentLine = DGT_LineSet::MaxLines;
    st = dgt::PaintStateOf(s);
    EXPECT_EQ(size_t(DGT_LineSet::MaxLines), st.lines.size());
    EXPECT_FALSE(st.hasCurrent);
    // The options and lines were declared after the session and are destroyed before it; clearing
    // the pointers keeps the session's end from meeting objects already gone.
    s.lines = nullptr;
    s.options = nullptr;
}

TEST(DgtInfoWindow, ListsThePieceHidesAndKeepsItsSmallestSize)
{
    const dgttest::TestClasses classes{{"DView", InfoViewProc}};
    DGT_Session s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.key = 1000;
    DGT_WorkRecord work;
    std::memset(static_cast<void*>(&work), 0, sizeof work);
    s.work = &work;
    DGT_Layout layout(1000, -1);
    s.layout = &layout;
    // No session: no window.
    EXPECT_EQ(nullptr, CreateWindowExA(0, "DView", "View info", WS_OVERLAPPEDWINDOW, 0, 0, 160, 230, nullptr, nullptr,
                                       GetModuleHandleA(nullptr), nullptr));
    // The session travels as the creation parameter, the one thing the refused creation above
    // lacked.
    HWND info = CreateWindowExA(0, "DView", "View info", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200, 300, nullptr,
                                nullptr, GetModuleHandleA(nullptr), &s);
    ASSERT_NE(nullptr, info);
    HWND list = GetDlgItem(info, 961);
    ASSERT_NE(nullptr, list);
    RECT client, lr;
    GetClientRect(info, &client);
    GetWindowRect(list, &lr);
    // GetWindowRect gives screen coordinates, so the list's corner is brought into the client area
    // before the comparison.
    POINT top{lr.left, lr.top};
    ScreenToClient(info, &top);
    // The list below the preview's three fifths (its height snaps to whole rows).
    EXPECT_EQ(client.bottom * 3 / 5 + 1, top.y);

    SendMessageA(info, DGT_IV_SHOWPIECE, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"\"No actual piece\""}, svtest::ListBoxLines(list));
    auto* k = new DGT_Kus;
    k->nameIndex = layout.objectNames.AddText("Vamp");
    k->sizeIndex = layout.sizes.Add("42", 0);
    k->widthIndex = layout.widths.Add("F", 0);
    // Angles above 180 are shown as negative ones: 270 - 360 = -90.
    k->angle = 270.0f;
    k->flags = DGT_Kus::FLAG_MIRROR_Y;
    ASSERT_EQ(1, layout.AddKus(k));
    SendMessageA(info, DGT_IV_SHOWPIECE, 0, reinterpret_cast<LPARAM>(k));
    EXPECT_EQ((std::vector<std::string>{"Name  : Vamp", "Size  : 42 F", "Rotate: -90", "Flopped"}), svtest::ListBoxLines(list));
    // The low word is the angle and the high word the flip: 181 - 360 = -179, and 1 reads as
    // flipped. Name and size stay those of the piece shown before.
    SendMessageA(info, DGT_IV_SHOWROTATION, 0, MAKELPARAM(181, 1));
    EXPECT_EQ((std::vector<std::string>{"Name  : Vamp", "Size  : 42 F", "Rotate: -179", "Flipped"}), svtest::ListBoxLines(list));
    UpdateWindow(info);
    svtest::SaveScreenshot("DigitInfoWindow");

    // Its system menu: hide, and the preview's inner lines.
    SendMessageA(info, WM_SYSCOMMAND, 963, 0);
    EXPECT_FALSE(optest::OnDisplay(info, false));
    EXPECT_EQ(1, s.infoHidden);
    // The same command toggles, so the second one brings the window back.
    SendMessageA(info, WM_SYSCOMMAND, 963, 0);
    EXPECT_TRUE(optest::OnDisplay(info));
    char item[64] = {};
    // The item names the view the next click switches to, so its text changes together with
    // work.internalLines.
    GetMenuStringA(GetSystemMenu(info, FALSE), 959, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ("&Internal lines", item);
    SendMessageA(info, WM_SYSCOMMAND, 959, 0);
    EXPECT_EQ(1, work.internalLines);
    GetMenuStringA(GetSystemMenu(info, FALSE), 959, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ("&Boundary", item);
    MINMAXINFO mm{};
    SendMessageA(info, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    EXPECT_EQ(80, mm.ptMinTrackSize.x);
    EXPECT_EQ(120, mm.ptMinTrackSize.y);
    // The window goes while the session, work record and layout it was made from still exist.
    DestroyWindow(info);
}
