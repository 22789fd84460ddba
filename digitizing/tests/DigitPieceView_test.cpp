// The piece preview controls under the display: the fit and the common size, what a cell and a
// preview draw (read back from their pixels), and the clicks a cell reports to its parent.
#include "digitizing/tests/DigitMenuFixture.h"
#include "nesting/station/window/HN_PieceView.h"

#include "common/CLS_Kuk.h"
#include "common/SvHeap.h"
#include "common/tests/support/DibCanvas.h"

#include <gtest/gtest.h>
#include <cmath>

using dgttest::CountColour;
using dgttest::MakeObject;
using dgttest::NotedMessages;

namespace {

const COLORREF Ink = RGB(200, 0, 0);
const COLORREF Paper = RGB(0, 0, 160);

HWND MakeControl(const char* cls, HWND parent, int id, int w, int h, DGT_Session* s)
{
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, 10, 10, w, h, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), HN_ModuleInstance(), s);
}

// The control's text block height: 3.7 heights of the font its window context has.
int TextBlockOf(HWND control)
{
    TEXTMETRICA tm{};
    HDC dc = GetDC(control);
    GetTextMetricsA(dc, &tm);
    ReleaseDC(control, dc);
    return dgt::CellTextBlockOf(tm).height;
}

}  // namespace

TEST(DigitPieceView, FitGrowsTwoPercentAndKeepsTheDeviceAspect)
{
    struct Case {
        LRECT world;
        RECT device;
        LRECT fitted;
    };
    const Case cases[] = {
        // Wider than the device: grown upwards and downwards.
        {LRECT(0, 100, 200, 0), {0, 0, 100, 100}, LRECT(-4, 154, 204, -54)},
        // Taller: grown to the left and right.
        {LRECT(0, 100, 100, 0), {0, 0, 200, 100}, LRECT(-54, 102, 154, -2)},
        // The same aspect: the 2 % only.
        {LRECT(0, 500, 1000, 0), {0, 0, 200, 100}, LRECT(-20, 510, 1020, -10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.world.right - c.world.left << " x " << c.world.top - c.world.bottom);
        EXPECT_EQ(c.fitted, dgt::FitPreview(c.world, c.device));
    }
}

TEST(DigitPieceView, CommonSizeRectangleCapsTheGrowthAndNarrowsALargerBox)
{
    struct Case {
        const char* what;
        FRECT box;
        int32_t W, H;
        LRECT frame;
    };
    const Case cases[] = {
        {"twice the width: the difference on each side", FRECT(0.f, 100.f, 100.f, 0.f), 200, 100, LRECT(-100, 100, 200, 0)},
        {"four times: 1.3 widths on each side", FRECT(0.f, 100.f, 100.f, 0.f), 400, 100, LRECT(-130, 100, 230, 0)},
        {"taller common size: capped the same way", FRECT(0.f, 100.f, 100.f, 0.f), 100, 500, LRECT(0, 230, 100, -130)},
        {"box wider than the common size: narrower", FRECT(0.f, 100.f, 300.f, 0.f), 200, 100, LRECT(100, 100, 200, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.frame, HN_CellFrame(c.box, c.W, c.H));
    }
}

TEST(DigitPieceView, TextBlockFromTheFontMetrics)
{
    TEXTMETRICA tm{};
    tm.tmHeight = 16;
    tm.tmAveCharWidth = 7;
    const dgt::CellTextBlock b = dgt::CellTextBlockOf(tm);
    EXPECT_EQ(59, b.height);  // 3.7 x 16 = 59.2
    EXPECT_EQ(105, b.minWidth);
}

class DigitCell : public testing::Test {
protected:
    dgttest::MenuStation station;
    dgttest::Side side{1000};
};

TEST_F(DigitCell, EmptyCellIsBackgroundCrossedByOneDiagonal)
{
    HWND cell = MakeControl("kukdigkus", side.s.mainWindow, 1001, 160, 150, &side.s);
    ASSERT_NE(nullptr, cell);
    SendMessageA(cell, DPV_TEXTCOLOR, 0, LPARAM(Ink));
    SendMessageA(cell, DPV_BACKCOLOR, 0, LPARAM(Paper));
    const svtest::Bitmap b = svtest::CaptureWindow(cell);
    ASSERT_EQ(160, b.width);
    const int ink = CountColour(b, Ink, 0, 0, b.width, b.height);
    EXPECT_EQ(b.width * b.height, ink + CountColour(b, Paper, 0, 0, b.width, b.height)) << "only the two colours";
    // One stroke from the left bottom to the right top corner.
    EXPECT_GE(ink, 150);
    EXPECT_LE(ink, 2 * 160);
    EXPECT_EQ(1, CountColour(b, Ink, 0, 149, 1, 150)) << "the stroke starts at the left bottom corner";
    EXPECT_EQ(0u, CountColour(b, Ink, 0, 0, 40, 40)) << "the left top corner stays background";
    DestroyWindow(cell);
}

TEST_F(DigitCell, PieceWithItsNamesAndKind)
{
    struct Case {
        const char* what;
        int32_t material;
        bool kindPC, styleLine, sizeLine;
    };
    // No material table is read in the test: an index outside it names no material, safely.
    const Case cases[] = {
        {"a piece: PC, style and size/width", 0, true, true, true},
        {"a piece with an index past the table", 57, true, true, true},
        {"a material: MAT and its name only", -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DGT_Kus* k = side.Store(MakeObject(0, 0, 1000, 100), "Vamp");
        ASSERT_NE(nullptr, k);
        k->materialIndex = c.material;
        HWND cell = MakeControl("kukdigkus", side.s.mainWindow, 1001, 160, 150, &side.s);
        ASSERT_NE(nullptr, cell);
        SendMessageA(cell, DPV_SHOW, 0, reinterpret_cast<LPARAM>(k));
        SendMessageA(cell, DPV_TEXTCOLOR, 0, LPARAM(Ink));
        SendMessageA(cell, DPV_BACKCOLOR, 0, LPARAM(Paper));
        const svtest::Bitmap b = svtest::CaptureWindow(cell);
        const int block = TextBlockOf(cell);
        // The cell's font: 3 lines of its height fill the text block below the outline.
        HDC dc = GetDC(cell);
        HFONT font = CreateFontA(GetSystemMetrics(SM_CYSCREEN) > 700 ? -13 : -10, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0,
                                 0, "MS Sans Serif");
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(cell, dc);
        const int h = tm.tmHeight, bottom = 150 - 1;
        // Text pixels: whatever is not background (glyph edges may be blended).
        auto text = [&](int top, int end) { return 40 * (end - top) - CountColour(b, Paper, 0, top, 40, end) +
                                                   120 * (end - top) - CountColour(b, Paper, 40, top, 160, end); };
        const int nameBand = text(bottom - 4 * h + 2, bottom - 3 * h);
        const int styleBand = text(bottom - 3 * h + 2, bottom - 2 * h);
        const int materialBand = text(bottom - 2 * h + 2, bottom - h);
        const int sizeBand = text(bottom - h + 2, bottom + 1);
        const int corner = 40 * (h + 1) - CountColour(b, Paper, 0, 0, 40, h + 1);
        EXPECT_GT(nameBand, 10) << "the object's name";
        EXPECT_EQ(c.styleLine, styleBand > 10) << styleBand;
        EXPECT_EQ(0, materialBand) << "no material name";
        EXPECT_EQ(c.sizeLine, sizeBand > 10) << sizeBand;
        EXPECT_GT(corner, 5) << "PC or MAT";
        // The outline lies above the text block, wide and flat across the middle of it.
        const int device = 150 - block - 1;
        EXPECT_GT(CountColour(b, Ink, 0, device / 2 - 12, 160, device / 2 + 12), 2 * 130);
        DestroyWindow(cell);
    }
}

TEST_F(DigitCell, RealSizeShowsTheCommonScale)
{
    DGT_Kus* k = side.Store(MakeObject(0, 0, 400, 400));
    HWND cell = MakeControl("kukdigkus", side.s.mainWindow, 1001, 160, 150, &side.s);
    SendMessageA(cell, DPV_SHOW, 0, reinterpret_cast<LPARAM>(k));
    SendMessageA(cell, DPV_TEXTCOLOR, 0, LPARAM(Ink));
    auto outlineWidth = [&] {
        const svtest::Bitmap b = svtest::CaptureWindow(cell);
        // Above the names: the outline's sides run through the middle of the outline area.
        const int device = 150 - TextBlockOf(cell) - 1;
        int left = b.width, right = -1;
        for (int y = device / 2 - 10; y < device / 2 + 10; ++y)
            for (int x = 0; x < b.width; ++x)
                if ((b.At(x, y) & 0xFFFFFF) == 0xC80000) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left;
    };
    const int own = outlineWidth();
    // The page's largest object is four times as large: the cell shows at most 1.3 sizes added
    // on each side, so the outline takes 1 / 3.6 of what it took.
    const int32_t common[2] = {1600, 1600};
    SendMessageA(cell, DPV_COMMONSIZE, 0, reinterpret_cast<LPARAM>(common));
    EXPECT_EQ(own, outlineWidth()) << "real size off: the cell keeps its own scale";
    SendMessageA(cell, DPV_REALSIZE, 0, 1);
    const int scaled = outlineWidth();
    EXPECT_NEAR(double(own) / 3.6, double(scaled), 3.0) << own << " -> " << scaled;
    SendMessageA(cell, DPV_REALSIZE, 0, 0);
    EXPECT_EQ(own, outlineWidth());
    DestroyWindow(cell);
}

TEST_F(DigitCell, ClicksReachTheParentAsReleaseThenCommand)
{
    HWND cell = MakeControl("kukdigkus", side.s.mainWindow, 1007, 160, 150, &side.s);
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "right" : "left");
        NotedMessages().clear();
        svtest::SendMouseClick(cell, 30, 30, right);
        svtest::SendMouseMove(cell, 40, 40);
        const auto& n = NotedMessages();
        ASSERT_EQ(2u, n.size());
        EXPECT_EQ(right ? UINT(WM_RBUTTONUP) : UINT(WM_LBUTTONUP), n[0].msg);
        EXPECT_EQ(0u, n[0].wParam);
        EXPECT_EQ(0, n[0].lParam);
        EXPECT_EQ(UINT(WM_COMMAND), n[1].msg);
        EXPECT_EQ(WPARAM(1007), n[1].wParam);
        EXPECT_EQ(reinterpret_cast<LPARAM>(cell), n[1].lParam);
    }
    DestroyWindow(cell);
}

TEST_F(DigitCell, TooSmallACellGrowsToHoldItsTexts)
{
    HWND cell = MakeControl("kukdigkus", side.s.mainWindow, 1001, 0, 0, &side.s);
    ASSERT_NE(nullptr, cell);
    TEXTMETRICA tm{};
    HDC dc = GetDC(cell);
    GetTextMetricsA(dc, &tm);
    ReleaseDC(cell, dc);
    const dgt::CellTextBlock block = dgt::CellTextBlockOf(tm);
    RECT r;
    GetClientRect(cell, &r);
    EXPECT_EQ(block.minWidth, r.right);
    EXPECT_EQ(int(1.8 * block.height), r.bottom);
    DestroyWindow(cell);
}

TEST_F(DigitCell, PreviewShowsOutlineAndOnRequestInnerLines)
{
    DGT_Kus* k = side.Store(MakeObject(0, 0, 1000, 500, true));
    HWND view = MakeControl("kukkus", side.s.mainWindow, 962, 200, 200, &side.s);
    ASSERT_NE(nullptr, view);
    SendMessageA(view, DPV_SHOW, 0, reinterpret_cast<LPARAM>(k));
    // The outline fitted to the client area: 2 % inside the left and right edges, the inner line
    // at 30 % of the height, the axis point near the right top corner.
    const int innerY = 100 + int(0.2 * 500 * 200 / 1040.0), innerX = 100;
    const COLORREF black = RGB(0, 0, 0);
    svtest::Bitmap b = svtest::CaptureWindow(view);
    EXPECT_GT(CountColour(b, black, 0, 0, 200, 200), 2 * 180);
    EXPECT_EQ(0, CountColour(b, black, innerX - 20, innerY - 3, innerX + 20, innerY + 4)) << "inner lines off";
    SendMessageA(view, DPV_SETWORD, 0, 1);
    b = svtest::CaptureWindow(view);
    EXPECT_GT(CountColour(b, black, innerX - 20, innerY - 3, innerX + 20, innerY + 4), 30) << "inner lines on";
    // The axis point is not joined to the inner line.
    EXPECT_EQ(0, CountColour(b, black, 150, 60, 185, innerY - 6));
    auto shot = [&](const char* name) {
        RedrawWindow(side.s.mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        svtest::PumpMessages();
        svtest::SaveScreenshot(name);
    };
    shot("digit_kukkus_inner_lines");
    SendMessageA(view, DPV_SETWORD, 0, 0);
    shot("digit_kukkus_outline");

    // Cleared: nothing is drawn again until the next paint, which shows an empty area.
    ValidateRect(view, nullptr);
    SendMessageA(view, DPV_CLEAR, 0, 0);
    EXPECT_FALSE(GetUpdateRect(view, nullptr, FALSE));
    b = svtest::CaptureWindow(view);
    EXPECT_EQ(0, CountColour(b, black, 0, 0, 200, 200));
    DestroyWindow(view);
}

// The preview's lines, pixel for pixel as a move or a line to every point draws them: runs of
// dense points (many on one pixel), moves between them, points repeated, axis points among the
// inner lines, and a piece drawn small enough that most points fall on the pixel before.
TEST_F(DigitCell, PreviewLinesPixelForPixelAsAMoveOrALineToEachPoint)
{
    for (const float size : {1000.0f, 60000.0f}) {
        SCOPED_TRACE(size);
        auto* k = new DGT_Kus();
        const int n = 600, outer = 400;
        k->points = SvHeapAllocArray<tagAPOINT>(size_t(n));
        for (int i = 0; i < n; ++i) {
            const double a = 2 * 3.14159265358979 * i / 97.0;
            const float r = size * (0.3f + 0.15f * float((i / 50) % 3));
            tagAPOINT& p = k->points[i];
            p.x = size / 2 + r * float(std::cos(a)) + (i % 7 == 3 ? 0.0f : float(i % 5));
            p.y = size / 2 + r * float(std::sin(a));
            if (i % 11 == 5)
                p = k->points[i - 1];  // repeated
            p.atr.SetPen(0, i % 37 == 0 ? 0 : 1);
            if (i >= outer && i % 13 == 0)
                p.atr.SetTypPoint(13);
        }
        k->pointCount = n;
        k->outerCount = outer;
        k->box = FRECT(0.0f, size, size, 0.0f);
        ASSERT_NE(nullptr, side.Store(k));
        HWND view = MakeControl("kukkus", side.s.mainWindow, 962, 200, 180, &side.s);
        ASSERT_NE(nullptr, view);
        SendMessageA(view, DPV_SHOW, 0, reinterpret_cast<LPARAM>(k));
        SendMessageA(view, DPV_SETWORD, 0, 1);
        svtest::DibCanvas got(200, 180, RGB(255, 255, 255)), want(200, 180, RGB(255, 255, 255));
        SendMessageA(view, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(got.dc()), PRF_CLIENT);
        CLS_Kuk map;
        map.m_Device = RECT{0, 0, 200, 180};
        map.m_World = dgt::FitPreview(LRECT(k->box), map.m_Device);
        map.m_hDC = want.dc();
        const tagFPOINT first(k->points[0].x, k->points[0].y);
        map.MoveToFPoint(&first);
        for (int i = 1; i < n; ++i) {
            const tagAPOINT& p = k->points[i];
            if (i >= outer && p.atr.IsAxis())
                continue;
            const tagFPOINT f(p.x, p.y);
            if (p.atr.IsPen())
                map.LineToFPoint(&f);
            else
                map.MoveToFPoint(&f);
        }
        const std::vector<uint32_t> a = got.Pixels(), b = want.Pixels();
        int differ = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differ += a[i] != b[i];
        EXPECT_EQ(0, differ);
        EXPECT_GT(got.CountNot(RGB(255, 255, 255)), 300);
        DestroyWindow(view);
    }
}
