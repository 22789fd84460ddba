// Drawing of a digitizing window: the device points of 200 placed pieces of 500 points through a
// 10 x 10 calibration set, then a full paint of a 1920 x 1080 window with the raster (and its
// free-axis lines), the work-area frame and 50 digitized lines of 100 points through the same set
// (together), beside the same pieces' outlines and lines, their device points ready, drawn by one
// PolyPolyline; the cross that follows the mouse, one removal and one drawing, beside the cross
// removed and drawn by two XOR PolyPolylines; then a full repaint with 1,000 digitized lines of 100 points, each point with
// its "x" mark, against the platform drawing the same points (the pieces' outlines, the lines and
// the marks' strokes) in one PolyPolyline, timed in the same run: at most 0.7 x, medians of 11.
// The kept picture's repaint while a line is digitized against a copy of a bitmap of the
// window's size and one PolyPolyline of that line, with 200, 800 and 3,200 pieces placed: at
// most 1.5 x each (the repaint copies the picture, whatever the view holds). Paints into a DIB of the
// window's size. Each figure and its reference are timed by turns: another program on the same
// CPU (a benchmark pinned there too) often takes half of it for a second or more, which weighs on
// a figure and a reference timed one after the other as it comes, on both timed by turns alike.
#include "bench/BenchTimer.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "digitizing/window/DGT_KeptPicture.h"
#include "common/SvHeap.h"
#include "common/tests/support/DibCanvas.h"
#include "nesting/station/model/MirrCalib.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int Width = 1920;
const int Height = 1080;
const int32_t TableW = 94487;
const int32_t TableH = 39369;
const int Lines = 50;
const int LinePoints = 100;
const int Pieces = 200;
const int PiecePoints = 500;
const int ManyLines = 1000;

// Digitized lines of LinePoints points each: circles of radius 3000 (a point every 4 pixels or
// so), perRow to a row from (x0, y0) on, stepX and stepY apart; the kinds taken in turn.
void Circles(std::vector<std::vector<tagFPOINT>>& store, dgt::PaintState& s, int count, int perRow, float x0,
             float y0, float stepX, float stepY)
{
    store.assign(size_t(count), {});
    s.lines.clear();
    for (int l = 0; l < count; ++l) {
        const float cx = float(l % perRow) * stepX + x0, cy = float(l / perRow) * stepY + y0;
        for (int i = 0; i < LinePoints; ++i) {
            const double a = 2 * 3.14159265358979 * i / (LinePoints - 1);
            store[size_t(l)].push_back(tagFPOINT(float(cx + 3000 * std::cos(a)), float(cy + 3000 * std::sin(a))));
        }
        s.lines.push_back(dgt::DrawLine{l % 3, store[size_t(l)].data(), LinePoints});
    }
}

// A placed piece: an ellipse of PiecePoints points about (cx, cy).
DGT_Kus* Piece(float cx, float cy)
{
    auto* k = new DGT_Kus;
    k->pointCount = k->outerCount = PiecePoints;
    k->points = SvHeapAllocArray<tagAPOINT>(PiecePoints);
    for (int i = 0; i < PiecePoints; ++i) {
        const double a = 2 * 3.14159265358979 * i / (PiecePoints - 1);
        k->points[i] = tagAPOINT(float(cx + 1800 * std::cos(a)), float(cy + 1500 * std::sin(a)), ATR());
    }
    return k;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalCross = 6.3;
const double GoalPaint = 3.7;

int main()
{
    MirrCalib calib(GetModuleHandleA(nullptr));
    calib.Define("Bench", "", float(TableW), float(TableH), 10, 10);
    calib.AllocGrid(1);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const tagFPOINT n = calib.GetNominal(r, c);
            calib.SetMeasured(r, c, tagFPOINT(n.x + 40.0f * float((r * 7 + c * 3) % 11), n.y - 30.0f * float(c % 4)));
        }
    calib.AllocGrid(0);

    DGT_View v(1000);
    v.m_World = LRECT(0, TableH, TableW, 0);
    v.m_Device = RECT{0, 0, Width, Height};

    if (!v.Reserve(Pieces)) {
        fprintf(stderr, "no room for the pieces\n");
        return 1;
    }
    for (int j = 0; j < Pieces; ++j) {
        v.pieces[j] = Piece(float(j % 20) * 4600 + 2300, float(j / 20) * 3900 + 1950);
        v.devicePoints[j] = SvHeapAllocArray<tagLPOINT>(PiecePoints);
    }
    v.pieceCount = Pieces;

    std::vector<std::vector<tagFPOINT>> points;
    dgt::PaintState s;
    s.calib = &calib;
    s.tableWidth = TableW;
    s.tableHeight = TableH;
    s.area = LRECT(1000, 1000, 1000, 1000);
    s.gridShown = true;
    s.gridX = s.gridY = 3936.96f;
    s.gridZ = 3936.96f;
    s.gridAngle = 45.0f;
    s.linesActive = true;
    Circles(points, s, Lines, 10, 4500, 3750, 9000, 7500);

    svtest::DibCanvas canvas(Width, Height, RGB(255, 255, 255));
    HDC mem = canvas.dc();
    if (!mem) {
        fprintf(stderr, "no bitmap to paint into\n");
        return 1;
    }
    auto paint = [&] {
        RECT r = {0, 0, Width, Height};
        FillRect(mem, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
        DGT_Paint(v, s, mem, nullptr);
        GdiFlush();
    };
    paint();
    // The picture must hold the lines: a paint that drew nothing gives no figure.
    const int drawn = canvas.CountNot(RGB(255, 255, 255));
    if (drawn < 10000) {
        fprintf(stderr, "the paint drew %d pixels only\n", drawn);
        return 1;
    }
    v.ToScreen(&calib);
    if (v.pieces[Pieces - 1]->screenPointCount != PiecePoints) {
        fprintf(stderr, "the device points were not built\n");
        return 1;
    }
    // The platform drawing the same points with the least work, their device points ready and all
    // of them in one PolyPolyline: the placed pieces' outlines, the digitized lines and, with
    // marks, the two strokes of every mark of a line.
    std::vector<POINT> refPoints;
    std::vector<DWORD> refCounts;
    auto gather = [&](bool marks) {
        refPoints.clear();
        refCounts.clear();
        for (int j = 0; j < Pieces; ++j) {
            for (int i = 0; i < PiecePoints; ++i) {
                float px = v.pieces[j]->points[i].x, py = v.pieces[j]->points[i].y;
                calib.Map(&px, &py, 0);
                refPoints.push_back(v.MapToDevice(px, py));
            }
            refCounts.push_back(DWORD(PiecePoints));
        }
        for (const dgt::DrawLine& l : s.lines) {
            std::vector<POINT> at;
            for (int32_t k = 0; k < l.count; ++k) {
                float px = l.points[k].x, py = l.points[k].y;
                calib.Map(&px, &py, 0);
                at.push_back(v.MapToDevice(px, py));
            }
            refPoints.insert(refPoints.end(), at.begin(), at.end());
            refCounts.push_back(DWORD(at.size()));
            for (const POINT& p : at) {
                if (!marks)
                    break;
                const POINT strokes[4] = {{p.x - 4, p.y - 4}, {p.x + 5, p.y + 5}, {p.x - 4, p.y + 4}, {p.x + 5, p.y - 5}};
                refPoints.insert(refPoints.end(), strokes, strokes + 4);
                refCounts.push_back(2);
                refCounts.push_back(2);
            }
        }
    };
    HPEN refPen = CreatePen(PS_SOLID, 1, s.boundaryLine);
    auto polyPolyline = [&] {
        RECT r = {0, 0, Width, Height};
        FillRect(mem, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
        HGDIOBJ old = SelectObject(mem, refPen);
        PolyPolyline(mem, refPoints.data(), refCounts.data(), DWORD(refCounts.size()));
        SelectObject(mem, old);
        GdiFlush();
    };
    gather(false);
    double screen = 0.0;
    const auto paintTurns = svbench::MediansByTurns(
        21,
        [&] {
            const double t0 = svbench::NowMs();
            v.ToScreen(&calib);
            screen += svbench::NowMs() - t0;
            paint();
        },
        polyPolyline);
    screen /= 21;
    const double painted = paintTurns.first - screen, scene = paintTurns.second;
    printf("ToScreen, %d pieces of %d points, 10 x 10 calibration: %.2f ms (mean)\n", Pieces, PiecePoints, screen);
    printf("paint, raster with free axis, frame, %d lines of %d points, 10 x 10 calibration, %dx%d: %.2f ms (less "
           "ToScreen's mean)\n",
           Lines,
           LinePoints, Width, Height, painted);
    printf("ToScreen and paint together: %.2f ms; the pieces and lines by one PolyPolyline %.2f ms (medians of 21, "
           "by turns)\n",
           paintTurns.first, scene);
    svbench::Ratio("ToScreen and paint together", paintTurns.first, "one PolyPolyline of the pieces and lines", scene,
                   GoalPaint);

    int x = 100;
    auto move = [&] {
        x = x >= Width - 100 ? 100 : x + 7;
        DGT_DrawCursorCross(v, s, mem, x, Height / 2, 1 | 2);
        GdiFlush();
    };
    int cx = 100;
    const auto crossTurns =
        svbench::MediansByTurns(200, move, [&] { cx = svbench::XorCross(mem, cx, Width, Height); });
    const double moved = crossTurns.first, plainCross = crossTurns.second;
    printf("mouse move: cross removed and drawn with the rubber band: %.3f ms; two XOR PolyPolylines %.3f ms\n",
           moved, plainCross);
    svbench::Ratio("mouse move: cross removed and drawn", moved, "two XOR PolyPolylines", plainCross, GoalCross);

    // 100,000 digitized points over the whole table, every point marked.
    std::vector<std::vector<tagFPOINT>> many;
    Circles(many, s, ManyLines, 40, 1200, 800, 2300, 1550);
    s.drawPoints = true;
    paint();
    const int manyDrawn = canvas.CountNot(RGB(255, 255, 255));
    if (manyDrawn < 200000) {
        fprintf(stderr, "the paint of %d lines drew %d pixels only\n", ManyLines, manyDrawn);
        return 1;
    }
    // The reference: the same pieces, lines and the two strokes of every mark by one PolyPolyline.
    gather(true);
    const auto repaintTurns = svbench::MediansByTurns(11, paint, polyPolyline);
    const double repaint = repaintTurns.first, reference = repaintTurns.second;
    DeleteObject(refPen);
    printf("repaint, raster, frame, %d lines of %d points with point marks (%d points), %dx%d: %.2f ms (median "
           "of 11); its pieces, lines and marks by one PolyPolyline: %.2f ms (by turns)\n",
           ManyLines, LinePoints, ManyLines * LinePoints, Width, Height, repaint, reference);
    svbench::Ratio("full repaint of 100,000 marked points", repaint, "one PolyPolyline of them", reference, 0.7);
    paint();

    // The same scene through the window's kept picture while the last line is digitized: the
    // first repaint makes the picture of everything but that line, the ones after copy it and
    // draw the current line (100 marked points) over it.
    const std::vector<uint32_t> direct = canvas.Pixels();
    dgt::KeptPicture kept;
    auto keptPaint = [&] {
        RECT r = {0, 0, Width, Height};
        FillRect(mem, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
        kept.Paint(v, s, mem, nullptr, HBRUSH(GetStockObject(WHITE_BRUSH)));
        GdiFlush();
    };
    keptPaint();
    if (kept.LastUse() != dgt::KeptPicture::Made || canvas.Pixels() != direct) {
        fprintf(stderr, "the kept picture's first repaint differs from the paint\n");
        return 1;
    }
    keptPaint();
    if (kept.LastUse() != dgt::KeptPicture::Copied || canvas.Pixels() != direct) {
        fprintf(stderr, "the kept picture's repaint differs from the paint\n");
        return 1;
    }
    const double made = svbench::MedianOfMs(5, [&] {
        kept.Drop();
        keptPaint();
    });
    // Made again in its bitmap, as after a line edited or taken back (a colour changed here).
    const COLORREF bad = s.badArea;
    const double remade = svbench::MedianOfMs(5, [&] {
        s.badArea = s.badArea == bad ? RGB(254, 0, 0) : bad;
        keptPaint();
    });
    s.badArea = bad;
    keptPaint();
    printf("kept picture, first repaint (picture made), %d lines of %d marked points: %.2f ms (median of 5)\n",
           ManyLines, LinePoints, made);
    printf("kept picture, repaint that makes it again in its bitmap (after an edit): %.2f ms (median of 5)\n", remade);
    // Its reference: the platform's least for the same picture, one copy of a bitmap of the
    // window's size and one PolyPolyline of the current line and its marks.
    svtest::DibCanvas copy(Width, Height, RGB(255, 255, 255));
    std::vector<POINT> linePoints;
    std::vector<DWORD> lineCounts;
    {
        const dgt::DrawLine& l = s.lines.back();
        std::vector<POINT> at;
        for (int32_t k = 0; k < l.count; ++k) {
            float px = l.points[k].x, py = l.points[k].y;
            calib.Map(&px, &py, 0);
            at.push_back(v.MapToDevice(px, py));
        }
        linePoints = at;
        lineCounts.push_back(DWORD(at.size()));
        for (const POINT& p : at) {
            const POINT strokes[4] = {{p.x - 4, p.y - 4}, {p.x + 5, p.y + 5}, {p.x - 4, p.y + 4}, {p.x + 5, p.y - 5}};
            linePoints.insert(linePoints.end(), strokes, strokes + 4);
            lineCounts.push_back(2);
            lineCounts.push_back(2);
        }
    }
    HPEN linePen = CreatePen(PS_SOLID, 1, s.badArea);
    auto copyAndLine = [&] {
        RECT r = {0, 0, Width, Height};
        FillRect(mem, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
        BitBlt(mem, 0, 0, Width, Height, copy.dc(), 0, 0, SRCCOPY);
        HGDIOBJ old = SelectObject(mem, linePen);
        PolyPolyline(mem, linePoints.data(), lineCounts.data(), DWORD(lineCounts.size()));
        SelectObject(mem, old);
        GdiFlush();
    };
    // The same repaint with more pieces placed: it copies the picture whatever the view holds.
    for (const int placed : {Pieces, 800, 3200}) {
        if (placed > v.pieceCount) {
            if (!v.Reserve(placed)) {
                fprintf(stderr, "no room for %d pieces\n", placed);
                return 1;
            }
            for (int j = v.pieceCount; j < placed; ++j) {
                // The rows of the first pieces again, a little aside for each further 200.
                const float shift = float(j / Pieces) * 37.0f;
                v.pieces[j] = Piece(float(j % 20) * 4600 + 2300 + shift, float((j / 20) % 10) * 3900 + 1950 + shift);
                v.devicePoints[j] = SvHeapAllocArray<tagLPOINT>(PiecePoints);
            }
            v.pieceCount = placed;
            v.PiecesChanged();
            keptPaint();
            if (kept.LastUse() != dgt::KeptPicture::Made) {
                fprintf(stderr, "the kept picture was not made again for %d pieces\n", placed);
                return 1;
            }
            keptPaint();
            if (kept.LastUse() != dgt::KeptPicture::Copied) {
                fprintf(stderr, "the kept picture of %d pieces was not copied\n", placed);
                return 1;
            }
        }
        const auto keptTurns = svbench::MediansByTurns(11, keptPaint, copyAndLine);
        const double copied = keptTurns.first, copyReference = keptTurns.second;
        printf("kept picture, %d placed pieces, repaint while the last line is digitized (picture copied, the "
               "current line of %d marked points drawn), %d points: %.2f ms; one copy of the window's bitmap and "
               "one PolyPolyline of the line: %.2f ms (medians of 11, by turns)\n",
               placed, LinePoints, ManyLines * LinePoints, copied, copyReference);
        char what[96];
        snprintf(what, sizeof what, "kept picture, repaint while a line is digitized, %d placed pieces", placed);
        svbench::Ratio(what, copied, "a copy of the window's bitmap and the line", copyReference, 1.5);
    }
    DeleteObject(linePen);
    return 0;
}
