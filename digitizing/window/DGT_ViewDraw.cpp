// The drawing of a digitizing window: side letters, work-area frame, raster, calibration marks or
// test figure, vacuum zones, the lines being digitized and the exclusive-or marks that follow the
// mouse. Every table point drawn passes the session's calibration first, then the view, so that
// the projected picture lands on its place on the table.
#include "digitizing/model/DGT_View.h"
#include "common/Saturate.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "digitizing/model/DGT_Kus.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_OverlayWalks.h"
#include "nesting/station/window/HN_PaintLine.h"
#include "runtime/Log.h"
#include "common/PixelRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace dgt {

COLORREF InvertColor(COLORREF c)
{
    return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}

COLORREF LineColour(const PaintState& s, int32_t kind)
{
    return kind == 0 ? s.boundaryLine : kind == 1 ? s.internalLine : s.badArea;
}

}  // namespace dgt

namespace {

const double Pi = 3.14159265358979323846;

// The spacing widened by a whole factor so that at most MaxRasterLines fit into extent.
double WidenedSpacing(double spacing, double extent)
{
    if (spacing <= 0.0 || extent <= 0.0)
        return spacing;
    const double lines = std::floor(extent / spacing);
    if (lines <= dgt::MaxRasterLines)
        return spacing;
    return spacing * std::ceil(lines / dgt::MaxRasterLines);
}

// The small "x" at a device point of a digitized line; the position stays at the point.
void PointMark(HDC dc, long x, long y)
{
    MoveToEx(dc, x - 4, y - 4, nullptr);
    LineTo(dc, x + 5, y + 5);
    MoveToEx(dc, x - 4, y + 4, nullptr);
    LineTo(dc, x + 5, y - 5);
    MoveToEx(dc, x, y, nullptr);
}

// The pixels of a 32-bit DIB section selected into a context that draws in device pixels (no
// mapping, no world transform, copy mode) with a rectangular clip: marks and the strokes of a
// cosmetic pen of one pixel are written into them straight, as GDI would light them, at a
// fraction of what a stroke through GDI costs.
class DirectPixels {
public:
    // Whether dc allows it; clip is the context's clip box in device pixels and clipKind what
    // GetClipBox said of it: a region of several rectangles is left to GDI.
    bool Open(HDC dc, const RECT& clip, int clipKind)
    {
        bits_ = nullptr;
        if (clipKind != SIMPLEREGION || GetMapMode(dc) != MM_TEXT || GetGraphicsMode(dc) != GM_COMPATIBLE ||
            GetROP2(dc) != R2_COPYPEN)
            return false;
        POINT viewport{0, 0}, window{0, 0};
        if (!GetViewportOrgEx(dc, &viewport) || !GetWindowOrgEx(dc, &window) || viewport.x != 0 ||
            viewport.y != 0 || window.x != 0 || window.y != 0)
            return false;
        HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
        DIBSECTION dib{};
        if (!bitmap || GetObjectA(bitmap, sizeof dib, &dib) != int(sizeof dib) || !dib.dsBm.bmBits ||
            dib.dsBmih.biBitCount != 32 || dib.dsBmih.biCompression != BI_RGB || dib.dsBm.bmWidth <= 0 ||
            dib.dsBm.bmHeight <= 0)
            return false;
        width_ = dib.dsBm.bmWidth;
        height_ = dib.dsBm.bmHeight;
        const ptrdiff_t stride = dib.dsBm.bmWidthBytes / 4;
        uint32_t* const bits = static_cast<uint32_t*>(dib.dsBm.bmBits);
        clip_ = RECT{std::max<long>(clip.left, 0), std::max<long>(clip.top, 0), std::min<long>(clip.right, width_),
                     std::min<long>(clip.bottom, height_)};
        if (clip_.left >= clip_.right || clip_.top >= clip_.bottom)
            return false;
        // Which way the rows lie: the sign of the header's height is not told alike by every
        // GDI (a top-down section may say it is bottom-up), so a pixel set through GDI shows it,
        // and is put back.
        // (The middle row lies the same both ways: another row of the clip tells, or none
        // other is written.)
        long y = clip_.top;
        if (height_ - 1 - y == y && clip_.bottom - 1 != y)
            y = clip_.bottom - 1;
        const long x = clip_.left;
        uint32_t* const topDown = bits + stride * y + x;
        uint32_t* const bottomUp = bits + stride * (height_ - 1 - y) + x;
        const uint32_t savedTop = *topDown, savedBottom = *bottomUp;
        uint32_t probe = 0x000001;
        while ((savedTop & 0xFFFFFF) == probe || (savedBottom & 0xFFFFFF) == probe)
            probe <<= 1;
        GdiFlush();
        SetPixelV(dc, x, y, RGB((probe >> 16) & 0xFF, (probe >> 8) & 0xFF, probe & 0xFF));
        GdiFlush();
        const bool isTopDown = (*topDown & 0xFFFFFF) == probe;
        const bool isBottomUp = (*bottomUp & 0xFFFFFF) == probe;
        *topDown = savedTop;
        *bottomUp = savedBottom;
        if (topDown != bottomUp && isTopDown == isBottomUp)
            return false;
        if (isTopDown) {
            row0_ = bits;
            stride_ = stride;
        } else {
            row0_ = bits + stride * (height_ - 1);
            stride_ = -stride;
        }
        bits_ = bits;
        return true;
    }
    bool IsOpen() const { return bits_ != nullptr; }

    // The two strokes of the "x" of PointMark at p in colour c (a plain RGB value): from (x - 4,
    // y - 4) to (x + 5, y + 5) and from (x - 4, y + 4) to (x + 5, y - 5), their end pixels not
    // drawn, as LineTo draws them.
    void Marks(const std::vector<POINT>& at, COLORREF c)
    {
        const uint32_t pixel = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        for (const POINT& p : at) {
            const long x0 = p.x - 4;
            if (x0 >= clip_.left && x0 + 8 < clip_.right && p.y - 4 >= clip_.top && p.y + 4 < clip_.bottom) {
                uint32_t* down = row0_ + stride_ * (p.y - 4) + x0;
                uint32_t* up = row0_ + stride_ * (p.y + 4) + x0;
                for (int i = 0; i < 9; ++i, down += stride_ + 1, up -= stride_ - 1) {
                    *down = pixel;
                    *up = pixel;
                }
                continue;
            }
            for (long i = 0; i < 9; ++i) {
                Put(x0 + i, p.y - 4 + i, pixel);
                Put(x0 + i, p.y + 4 - i, pixel);
            }
        }
    }

    // Whether every vertex of the polyline lies inside the clip: every pixel of its strokes does.
    bool Holds(const POINT* p, size_t n) const
    {
        for (size_t i = 0; i < n; ++i)
            if (p[i].x < clip_.left || p[i].x >= clip_.right || p[i].y < clip_.top || p[i].y >= clip_.bottom)
                return false;
        return true;
    }

    // The strokes of a polyline held inside the clip (Holds) as a solid pen of one pixel draws
    // them: each segment from its first pixel up to its end, the end left out. Along the longer
    // axis one pixel a step; the other axis steps where the error term passes zero, and a tie
    // (the line through the middle between two pixels) goes the way GDI takes it: towards the
    // lower pixel in the octants that run up or left of the longer axis (3, 5, 6 and 8 counted
    // clockwise from +x with y down), the other way in the rest.
    void Strokes(const POINT* p, size_t n, uint32_t pixel)
    {
        for (size_t i = 0; i + 1 < n; ++i) {
            const long dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y;
            const long ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
            if (ax == 0 && ay == 0)
                continue;
            const bool xMajor = ax > ay;
            // Octants 3, 5, 6 and 8: y-major going down and left, x-major going up and left,
            // y-major going up and left or straight up, x-major going up and right.
            const bool bias = (dy > 0 && dx <= 0 && !xMajor) || (dy <= 0 && dx < 0) || (dy <= 0 && dx >= 0 && xMajor);
            const ptrdiff_t stepX = dx < 0 ? -1 : 1, stepY = dy > 0 ? stride_ : -stride_;
            const ptrdiff_t major = xMajor ? stepX : stepY, minor = xMajor ? stepY : stepX;
            const long longer = xMajor ? ax : ay, shorter = xMajor ? ay : ax;
            const long grow = 2 * shorter, shrink = 2 * shorter - 2 * longer;
            long err = 2 * shorter - longer + (bias ? 1 : 0);
            uint32_t* at = row0_ + stride_ * p[i].y + p[i].x;
            for (long k = 0; k < longer; ++k) {
                *at = pixel;
                if (err > 0) {
                    at += minor;
                    err += shrink;
                } else {
                    err += grow;
                }
                at += major;
            }
        }
    }

private:
    void Put(long x, long y, uint32_t pixel)
    {
        if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom)
            row0_[stride_ * y + x] = pixel;
    }

    uint32_t* bits_ = nullptr;
    uint32_t* row0_ = nullptr;
    ptrdiff_t stride_ = 0;
    long width_ = 0, height_ = 0;
    RECT clip_{0, 0, 0, 0};
};

// Polylines of one pen gathered for one PolyPolyline call, and the "x" marks of their points
// (those of PointMark) drawn after them: the lines after one in the same colour join it. The
// lines inside the clip and the marks go straight into the pixels where the context allows it,
// else the lines through GDI and the marks as two strokes each in the same call; either way the
// pixels are the same, one colour over the same pixels in any order.
class StrokeBatch {
public:
    // A polyline of two points at least; a shorter one draws nothing.
    void AddLine(const POINT* p, size_t n)
    {
        if (n < 2)
            return;
        points_.insert(points_.end(), p, p + n);
        counts_.push_back(DWORD(n));
    }
    void AddMark(POINT p) { marks_.push_back(p); }
    size_t Size() const { return points_.size() + marks_.size(); }
    void Draw(HDC dc, DirectPixels& direct, COLORREF colour)
    {
        // Colours of a palette, or of a context GDI maps otherwise, are GDI's to draw.
        const bool straight = direct.IsOpen() && (colour >> 24) == 0;
        if (straight && !counts_.empty()) {
            // The lines inside the clip go into the pixels, the others through GDI: one colour
            // over the same pixels in either order.
            const uint32_t pixel =
                (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
            size_t from = 0, kept = 0, keptCounts = 0;
            bool flushed = false;
            for (size_t i = 0; i < counts_.size(); ++i) {
                const POINT* p = points_.data() + from;
                const size_t n = counts_[i];
                from += n;
                if (!direct.Holds(p, n)) {
                    // Left to GDI: moved down over the lines already drawn.
                    std::copy(p, p + n, points_.begin() + ptrdiff_t(kept));
                    kept += n;
                    counts_[keptCounts++] = DWORD(n);
                    continue;
                }
                if (!flushed) {
                    GdiFlush();
                    flushed = true;
                }
                direct.Strokes(p, n, pixel);
            }
            points_.resize(kept);
            counts_.resize(keptCounts);
        }
        if (!straight) {
            for (const POINT& p : marks_) {
                const POINT strokes[4] = {{p.x - 4, p.y - 4}, {p.x + 5, p.y + 5}, {p.x - 4, p.y + 4}, {p.x + 5, p.y - 5}};
                points_.insert(points_.end(), strokes, strokes + 4);
                counts_.push_back(2);
                counts_.push_back(2);
            }
            marks_.clear();
        }
        if (!counts_.empty())
            PolyPolyline(dc, points_.data(), counts_.data(), DWORD(counts_.size()));
        if (!marks_.empty()) {
            GdiFlush();
            direct.Marks(marks_, colour);
        }
        points_.clear();
        counts_.clear();
        marks_.clear();
    }

private:
    std::vector<POINT> points_;
    std::vector<DWORD> counts_;
    std::vector<POINT> marks_;
};

// Whether the pixels of a mark at p (x - 4 to x + 4, y - 4 to y + 4) meet the box.
bool MarkMeets(POINT p, const RECT& box)
{
    return int64_t(p.x) + 4 >= box.left && int64_t(p.x) - 4 < box.right && int64_t(p.y) + 4 >= box.top &&
           int64_t(p.y) - 4 < box.bottom;
}

// The placed pieces of the view (those a restore record put back): the outer boundary in the
// boundary colour, the inner lines in the internal-line colour; a point without the pen-down
// bit starts a new run.
void DrawPlacedPieces(const DGT_View& v, const dgt::PaintState& s, HDC dc, unsigned zoom)
{
    if (!v.pieces || v.pieceCount <= 0)
        return;
    HN_PaintLine line(v, s.calib, zoom);
    sv::ScopedPen outer(CreatePen(PS_SOLID, 2, s.boundaryLine));
    sv::ScopedPen inner(CreatePen(PS_SOLID, 1, s.internalLine));
    sv::ScopedSelect keep(dc, outer.Get());
    for (int32_t i = 0; i < v.pieceCount && i < v.pieceCapacity; ++i) {
        const DGT_Kus* k = v.pieces[i];
        if (!k || !k->points)
            continue;
        SelectObject(dc, outer.Get());
        for (int32_t p = 0; p < k->pointCount; ++p) {
            if (p == k->outerCount) {
                line.Draw(dc);
                SelectObject(dc, inner.Get());
            } else if (p > 0 && !k->points[p].atr.IsPen()) {
                line.Draw(dc);
            }
            line.Add(k->points[p].x, k->points[p].y);
        }
        line.Draw(dc);
    }
}

// The drawing mode of a context for one drawing, the old one back afterwards.
class ScopedRop2 {
public:
    ScopedRop2(HDC dc, int mode) : dc_(dc), old_(SetROP2(dc, mode)) {}
    ~ScopedRop2() { SetROP2(dc_, old_); }
    ScopedRop2(const ScopedRop2&) = delete;
    ScopedRop2& operator=(const ScopedRop2&) = delete;

private:
    HDC dc_;
    int old_;
};

class ScopedBkMode {
public:
    ScopedBkMode(HDC dc, int mode) : dc_(dc), old_(SetBkMode(dc, mode)) {}
    ~ScopedBkMode() { SetBkMode(dc_, old_); }
    ScopedBkMode(const ScopedBkMode&) = delete;
    ScopedBkMode& operator=(const ScopedBkMode&) = delete;

private:
    HDC dc_;
    int old_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The whole window

void DGT_Paint(DGT_View& v, const dgt::PaintState& s, HDC dc, HWND window)
{
    if (!dc)
        return;
    log_debug("Digit->Paint, start");
    v.originX = s.originX;
    v.originY = s.originY;
    v.scaleX = s.scaleX;
    v.scaleY = s.scaleY;
    {
        sv::ScopedFont font(CreateFontA(-28, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif"));
        sv::ScopedSelect keepFont(dc, font.Get());
        const int oldRop = s.pieceFill != 0 ? SetROP2(dc, R2_NOT) : 0;
        const UINT oldAlign = SetTextAlign(dc, TA_CENTER);
        const COLORREF oldColour = SetTextColor(dc, dgt::InvertColor(s.background));
        const int oldBk = SetBkMode(dc, TRANSPARENT);

        char text[64];
        const std::string letter = s.rightSide ? LangText(2729, "R") : LangText(2728, "L");
        const int len = snprintf(text, sizeof text, "%s", letter.c_str());
        SIZE e{0, 0};
        GetTextExtentExPointA(dc, text, len, 0, nullptr, nullptr, &e);
        RECT rc{0, 0, 0, 0};
        if (window)
            GetClientRect(window, &rc);
        else
            rc = v.m_Device;
        // The letters of each side keep to its half of a window that shows both.
        const long cutLeft = s.rightSide ? rc.right / 2 : 0;
        const long cutRight = s.rightSide ? 0 : rc.right / 2;
        if (!s.projector) {
            TextOutA(dc, rc.left + e.cx, rc.top + e.cy, text, len);
            TextOutA(dc, rc.right - e.cx, rc.top + e.cy, text, len);
            TextOutA(dc, rc.right / 2, rc.bottom / 2, text, len);
            TextOutA(dc, rc.right - e.cx, rc.bottom - e.cy, text, len);
            TextOutA(dc, rc.left + e.cx, rc.bottom - e.cy, text, len);
        } else {
            const long yTop = v.WorldToDevY(s.tableHeight) + 10;
            const long yBottom = v.WorldToDevY(int32_t(0)) - e.cy;
            const long xMid = (cutLeft - cutRight + rc.right) / 2;
            TextOutA(dc, rc.left + cutLeft + e.cx, yTop, text, len);
            TextOutA(dc, rc.right - cutRight - e.cx, yTop, text, len);
            TextOutA(dc, xMid, rc.bottom / 2, text, len);
            TextOutA(dc, rc.right - cutRight - e.cx, yBottom, text, len);
            TextOutA(dc, rc.left + cutLeft + e.cx, yBottom, text, len);
            char page[128];
            const std::string active = LangText(2740, "Active Page");
            const int plen = snprintf(page, sizeof page, "%s", active.c_str());
            SIZE pe{0, 0};
            GetTextExtentExPointA(dc, page, plen, 0, nullptr, nullptr, &pe);
            GrayStringA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(page), plen, xMid - pe.cx / 2,
                        rc.bottom / 2 + pe.cy, 0, 0);
        }
        SetBkMode(dc, oldBk);
        SetTextAlign(dc, oldAlign);
        SetTextColor(dc, oldColour);
        if (s.pieceFill != 0)
            SetROP2(dc, oldRop);
    }
    if (s.workAreaShown)
        DGT_DrawWorkArea(v, s.calib, dc, 0, s.area.left, s.area.top, s.area.right, s.area.bottom, s.tableWidth,
                         s.tableHeight, s.cursorLineWidth, s.workArea, s.projector ? 1 : 0);
    if (HN_CalibIsGridAllocated(s.calib)) {
        v.m_hDC = dc;
        DGT_DrawCalibMarks(v, s, dc, 0);
        return;
    }
    if (s.gridShown)
        DGT_DrawRaster(v, s.calib, dc, 0, s.gridX, s.gridY, s.gridZ, s.gridAngle, PS_DOT, s.cursorLineWidth, s.grid);
    DrawPlacedPieces(v, s, dc, 0);
    DGT_PaintLines(v, s, dc, 0, s.lines.size());
}

// The digitized lines first to end - 1 of the state, in their order, over what the context holds.
void DGT_PaintLines(DGT_View& v, const dgt::PaintState& s, HDC dc, size_t first, size_t end)
{
    if (!dc || !s.linesActive || first >= end || end > s.lines.size())
        return;
    v.originX = s.originX;
    v.originY = s.originY;
    v.scaleX = s.scaleX;
    v.scaleY = s.scaleY;
    // Each point is mapped once; its device point serves the line and its mark. Lines of one
    // colour go out together, in their order, with a pen made once for each colour.
    RECT box{0, 0, 0, 0};
    const int clipKind = GetClipBox(dc, &box);
    const bool culled = clipKind != ERROR;
    sv::ScopedPen pens[3] = {sv::ScopedPen(CreatePen(PS_SOLID, 1, s.boundaryLine)),
                             sv::ScopedPen(CreatePen(PS_SOLID, 1, s.internalLine)),
                             sv::ScopedPen(CreatePen(PS_SOLID, 1, s.badArea))};
    sv::ScopedSelect keep(dc, pens[0].Get());
    COLORREF selected = s.boundaryLine;
    DirectPixels direct;
    direct.Open(dc, box, clipKind);
    std::vector<POINT> at;
    sv::PixelRun run;
    StrokeBatch batch;
    POINT last{0, 0};
    bool marked = false;
    for (size_t i = first; i < end; ++i) {
        const dgt::DrawLine& l = s.lines[i];
        if (l.count <= 0 || !l.points)
            continue;
        const COLORREF colour = dgt::LineColour(s, l.kind);
        if (colour != selected || batch.Size() > 65536) {
            batch.Draw(dc, direct, selected);
            SelectObject(dc, pens[l.kind == 0 ? 0 : l.kind == 1 ? 1 : 2].Get());
            selected = colour;
        }
        at.resize(size_t(l.count));
        for (int32_t k = 0; k < l.count; ++k) {
            float x = l.points[k].x, y = l.points[k].y;
            if (s.calib)
                HN_CalibMap(s.calib, &x, &y, 0);
            at[size_t(k)] = v.MapToDevice(x, y);
        }
        run.Add(at.data(), at.size());
        batch.AddLine(run.Points(), run.Size());
        run.Clear();
        // A line of one point (a lone drill) has no stroke: its mark shows it.
        if (at.size() == 1 && !s.drawPoints && (!culled || MarkMeets(at[0], box))) {
            batch.AddMark(at[0]);
            last = at[0];
            marked = true;
        }
        if (!s.drawPoints)
            continue;
        for (size_t k = 0; k < at.size(); ++k) {
            // A mark on the pixel of the mark before it, or wholly outside what is painted,
            // changes no pixel.
            if (k > 0 && at[k].x == at[k - 1].x && at[k].y == at[k - 1].y)
                continue;
            if (culled && !MarkMeets(at[k], box))
                continue;
            batch.AddMark(at[k]);
        }
        last = at.back();
        marked = true;
    }
    batch.Draw(dc, direct, selected);
    // Where the last mark leaves the current position.
    if (marked)
        MoveToEx(dc, last.x, last.y, nullptr);
}

void DGT_PaintArea(const DGT_View& v, const dgt::PaintState& s, HDC dc, const LRECT&, unsigned zoom)
{
    if (!dc)
        return;
    if (s.workAreaShown)
        DGT_DrawWorkArea(v, s.calib, dc, zoom, s.area.left, s.area.top, s.area.right, s.area.bottom, s.tableWidth,
                         s.tableHeight, s.cursorLineWidth, s.workArea, s.projector ? 1 : 0);
    // The magnifier shows the calibration marks in its own mapping.
    if (HN_CalibIsGridAllocated(s.calib)) {
        DGT_DrawCalibMarks(v, s, dc, zoom);
        return;
    }
    if (s.gridShown)
        DGT_DrawRaster(v, s.calib, dc, zoom, s.gridX, s.gridY, s.gridZ, s.gridAngle, PS_DOT, s.cursorLineWidth, s.grid);
    DrawPlacedPieces(v, s, dc, zoom);
}

// ---------------------------------------------------------------------------------------------
// Construction drawings

void DGT_MoveTo(DGT_View& v, float x, float y)
{
    v.MoveToF((x + v.originX) * v.scaleX, (y + v.originY) * v.scaleY);
}

void DGT_LineTo(DGT_View& v, float x, float y)
{
    v.LineToF((x + v.originX) * v.scaleX, (y + v.originY) * v.scaleY);
}

void DGT_DrawWorkArea(const DGT_View& v, MirrCalib* calib, HDC dc, unsigned zoom, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, int32_t width, int32_t height, int32_t penWidth, COLORREF colour,
                      int middle)
{
    if (!dc)
        return;
    HN_CalibGridForDrawing grid(calib);
    sv::ScopedPen solid(CreatePen(PS_SOLID, penWidth, colour));
    sv::ScopedSelect brush(dc, GetStockObject(NULL_BRUSH));
    sv::ScopedSelect pen(dc, solid.Get());
    const float x0 = float(left), y0 = float(bottom);
    const float x1 = float(width - right), y1 = float(height - top);
    HN_PaintLine line(v, calib, zoom);
    HN_WalkFrame(line, dc, calib, x0, y0, x1, y1, true);
    if (middle) {
        sv::ScopedPen dash(CreatePen(PS_DASH, penWidth, colour));
        sv::ScopedSelect keep(dc, dash.Get());
        HN_WalkMiddleLine(line, dc, calib, float((width - right) / 2), y0, y1, true);
    }
}

void DGT_DrawRaster(const DGT_View& v, const MirrCalib* calib, HDC dc, unsigned zoom, float gridX, float gridY,
                    float gridZ, float angle, int penStyle, int penWidth, COLORREF colour)
{
    if (!dc)
        return;
    sv::ScopedPen gridPen(CreatePen(penStyle, std::min(penWidth, 2), colour));
    sv::ScopedSelect pen(dc, gridPen.Get());
    ScopedBkMode bk(dc, TRANSPARENT);
    const double left = v.m_World.left, top = v.m_World.top, right = v.m_World.right, bottom = v.m_World.bottom;
    const double w = right - left, h = top - bottom;
    // Both directions need both steps: each line bends at the other direction's lines.
    if (gridX > 0 && gridY > 0 && w > 0 && h > 0) {
        const double gx = WidenedSpacing(gridX, w), gy = WidenedSpacing(gridY, h);
        const long nx = long(std::floor(w / gx)), ny = long(std::floor(h / gy));
        HN_PaintLine line(v, calib, zoom);
        for (long k = 1; k <= nx; ++k) {
            const float x = float(k * gx);
            line.Add(x, float(bottom));
            for (long m = 1; m <= ny + 1; ++m)
                line.Add(x, float(m * gy));
            line.Draw(dc);
        }
        for (long k = 1; k <= ny; ++k) {
            const float y = float(k * gy);
            line.Add(float(left), y);
            for (long m = 1; m <= nx + 1; ++m)
                line.Add(float(m * gx), y);
            line.Draw(dc);
        }
    }
    if (!(gridZ > 0 && angle > 0 && angle < 180) || w <= 0)
        return;
    // Free-axis lines, straight on the table picture: not through the calibration.
    HN_PaintLine line(v, nullptr, zoom);
    const double a = double(angle) * Pi / 180.0;
    const double sinA = std::sin(a), cosA = std::cos(a);
    const double L = double(sv::Saturate32(1.5 * right)), Bv = bottom;
    const double ex = L * cosA - Bv * sinA, ey = Bv * cosA + L * sinA;
    double d = double(sv::Saturate32(std::fabs(gridZ / sinA)));
    if (d < 1)
        d = 1;
    d = WidenedSpacing(d, w);
    const long n = long(std::floor(w / d));
    for (long k = 0; k <= n; ++k) {
        line.AddMapped(float(k * d), float(bottom));
        line.AddMapped(float(k * d + ex), float(ey));
        line.Draw(dc);
    }
    double r = 0;
    if (angle > 90) {
        const double e = (double(n) + 1) * d - w;
        if (e > 0)
            r = double(sv::Saturate32(std::fabs(e * std::tan(Pi - a))));
    }
    double d2 = double(sv::Saturate32(std::fabs(gridZ / cosA)));
    if (d2 < 1)
        d2 = 1;
    d2 = WidenedSpacing(d2, h);
    const long c2 = h > 0 ? long(std::floor(h / d2)) : 0;
    if (angle >= 90) {
        for (long k = 0; k <= c2; ++k) {
            line.AddMapped(float(right), float(k * d2 + bottom + r));
            line.AddMapped(float(right + ex), float(r + k * d2 + ey));
            line.Draw(dc);
        }
    } else {
        for (long k = 1; k <= c2; ++k) {
            line.AddMapped(float(left), float(k * d2 + bottom));
            line.AddMapped(float(ex), float(k * d2 + ey));
            line.Draw(dc);
        }
    }
}

void DGT_DrawVacuumGrid(const DGT_View& v, const MirrCalib* calib, HDC dc, unsigned zoom, float width, float height,
                        float dx, float dy, COLORREF colour)
{
    if (!dc)
        return;
    sv::ScopedPen dot(CreatePen(PS_DOT, 1, colour));
    sv::ScopedSelect pen(dc, dot.Get());
    ScopedBkMode bk(dc, TRANSPARENT);
    HN_PaintLine line(v, calib, zoom);
    // Shifted by the device's origin, as the zones it bounds.
    HN_WalkZones(line, dc, width, height, 10, 4, 1, true, -dx, -dy);
}

void DGT_DrawCalibMarks(const DGT_View& v, const dgt::PaintState& s, HDC dc, unsigned zoom)
{
    if (!dc)
        return;
    const int lw = s.calibLineWidth;
    sv::ScopedSelect keepBrush(dc, GetStockObject(NULL_BRUSH));
    if (!(s.calibFlags & dgt::CalibScaleMode)) {
        // Nodes are measured positions already: through the view only.
        HN_PaintLine plain(v, nullptr, zoom);
        sv::ScopedPen point(CreatePen(PS_SOLID, lw, s.calibPoint));
        sv::ScopedPen selected(CreatePen(PS_SOLID, lw, s.calibSelPoint));
        sv::ScopedPen centre(CreatePen(PS_SOLID, lw, s.calibCentre));
        sv::ScopedSelect keepPen(dc, point.Get());
        const int rows = HN_CalibNodesY(s.calib), columns = HN_CalibNodesX(s.calib);
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                float factor = 1;
                if (i == rows / 2 && j == columns / 2) {
                    SelectObject(dc, centre.Get());
                    factor = 2;
                } else if (i == s.selRow || j == s.selColumn || (i == s.curRow && j == s.curColumn)) {
                    SelectObject(dc, selected.Get());
                } else {
                    SelectObject(dc, point.Get());
                }
                const tagFPOINT p = HN_CalibMeasured(s.calib, i, j);
                HN_DrawCalibMark(dc, plain, s.calibPointType, p.x, p.y, factor * dgt::CalibMarkHalf, true);
            }
        }
        if (s.calibDrawGrid) {
            sv::ScopedPen gridPen(CreatePen(PS_DOT, 1, s.grid));
            SelectObject(dc, gridPen.Get());
            for (int i = 0; i < rows; ++i) {
                for (int j = 0; j < columns; ++j) {
                    const tagFPOINT p = HN_CalibMeasured(s.calib, i, j);
                    plain.AddMapped(p.x, p.y);
                }
                plain.Draw(dc);
            }
            for (int j = 0; j < columns; ++j) {
                for (int i = 0; i < rows; ++i) {
                    const tagFPOINT p = HN_CalibMeasured(s.calib, i, j);
                    plain.AddMapped(p.x, p.y);
                }
                plain.Draw(dc);
            }
            SelectObject(dc, point.Get());
        }
        return;
    }
    // The test figure: an L of 500 mm arms with its corner at 100 mm, 100 mm and a square from
    // 200 mm to 300 mm, nominal and then moved by the session's offset and scale.
    static const float Angle[3][2] = {{3937.0f, 23622.0f}, {3937.0f, 3937.0f}, {23622.0f, 3937.0f}};
    static const float Square[5][2] = {
        {7874.0f, 7874.0f}, {7874.0f, 11811.0f}, {11811.0f, 11811.0f}, {11811.0f, 7874.0f}, {7874.0f, 7874.0f}};
    HN_PaintLine line(v, s.calib, zoom);
    auto figure = [&](COLORREF colour, bool moved) {
        sv::ScopedPen pen(CreatePen(PS_SOLID, lw, colour));
        sv::ScopedSelect keep(dc, pen.Get());
        auto add = [&](const float* p) {
            if (moved)
                line.Add((p[0] + s.calibOffsetX) * s.calibScaleX, (p[1] + s.calibOffsetY) * s.calibScaleY);
            else
                line.Add(p[0], p[1]);
        };
        for (const auto& p : Angle)
            add(p);
        line.Draw(dc);
        for (const auto& p : Square)
            add(p);
        line.Draw(dc);
    };
    figure(s.calibCentre, false);
    figure(s.calibPoint, true);
}

// ---------------------------------------------------------------------------------------------
// Marks that follow the mouse, drawn inverting: a second drawing at the same place removes them.

void DGT_DrawFullCross(const DGT_View& v, const dgt::PaintState& s, HDC dc)
{
    if (!dc)
        return;
    sv::ScopedPen arrow(CreatePen(PS_SOLID, 1, s.arrow));
    sv::ScopedSelect pen(dc, arrow.Get());
    ScopedRop2 rop(dc, R2_NOTXORPEN);
    MoveToEx(dc, 0, v.cursorY, nullptr);
    ::LineTo(dc, v.m_Device.right, v.cursorY);
    MoveToEx(dc, v.cursorX, 0, nullptr);
    ::LineTo(dc, v.cursorX, v.m_Device.bottom);
}

void DGT_DrawRubberBand(const DGT_View& v, const dgt::PaintState& s, HDC dc, int32_t x, int32_t y)
{
    // In calibration the lines are not drawn, nor is the band to the last point.
    if (!dc || !s.linesActive || !s.hasCurrent || s.lines.empty() || HN_CalibIsGridAllocated(s.calib))
        return;
    const dgt::DrawLine& current = s.lines.back();
    if (current.count <= 0 || !current.points)
        return;
    sv::ScopedPen band(CreatePen(PS_SOLID, 2, s.background));
    sv::ScopedSelect pen(dc, band.Get());
    ScopedRop2 rop(dc, R2_NOTXORPEN);
    const tagFPOINT& last = current.points[current.count - 1];
    float lx = last.x, ly = last.y;
    if (s.calib)
        s.calib->Map(&lx, &ly, 0);
    const POINT a = v.MapToDevice(lx, ly);
    MoveToEx(dc, a.x, a.y, nullptr);
    ::LineTo(dc, x, y);
}

void DGT_DrawCursorCross(DGT_View& v, const dgt::PaintState& s, HDC dc, int32_t x, int32_t y, int flags)
{
    if (!dc)
        return;
    sv::ScopedPen arrow(CreatePen(PS_SOLID, 1, s.arrow));
    sv::ScopedSelect pen(dc, arrow.Get());
    ScopedRop2 rop(dc, R2_NOTXORPEN);
    auto cross = [&](int32_t cx, int32_t cy) {
        if (!s.threadCursor) {
            MoveToEx(dc, cx - 16, cy, nullptr);
            ::LineTo(dc, cx + 16, cy);
            MoveToEx(dc, cx, cy - 16, nullptr);
            ::LineTo(dc, cx, cy + 16);
        } else {
            v.cursorX = cx;
            v.cursorY = cy;
            DGT_DrawFullCross(v, s, dc);
        }
    };
    if ((flags & 1) && v.crossX > DGT_View::NoCross && v.crossY > DGT_View::NoCross) {
        cross(v.crossX, v.crossY);
        if (s.drawLineDynamically)
            DGT_DrawRubberBand(v, s, dc, v.crossX, v.crossY);
    }
    // The cross stands where the projected table point under the mouse is drawn.
    float wx = float(v.DevToWorldX(x)), wy = float(v.DevToWorldY(y));
    if (s.calib)
        s.calib->Map(&wx, &wy, 0);
    int32_t nx = int32_t(v.WorldToDevX(wx)), ny = int32_t(v.WorldToDevY(wy));
    if (flags & 2) {
        if (flags & 4) {
            nx = v.crossX;
            ny = v.crossY;
        }
        if (s.drawLineDynamically)
            DGT_DrawRubberBand(v, s, dc, nx, ny);
        cross(nx, ny);
        v.crossX = nx;
        v.crossY = ny;
    }
}

void DGT_DrawLastSegment(const DGT_View& v, const dgt::PaintState& s, HDC dc)
{
    // Drawn with the cross (and its rubber band) off the window, as a paint of the lines draws
    // them below it: the caller takes the cross away first and draws it again after. Drawn
    // while the cross showed, the pixels it inverts would come out inverted once it goes.
    if (!dc || !s.linesActive || !s.hasCurrent || s.lines.empty())
        return;
    const dgt::DrawLine& current = s.lines.back();
    sv::ScopedPen segment(CreatePen(PS_SOLID, 1, dgt::LineColour(s, current.kind)));
    sv::ScopedSelect pen(dc, segment.Get());
    if (current.count < 1 || !current.points)
        return;
    if (current.count == 1) {
        // A line's first point has no stroke yet: its mark shows it as a paint of the lines
        // does (a lone drill is such a line), drawn as it is clicked.
        float x = current.points[0].x, y = current.points[0].y;
        if (s.calib)
            s.calib->Map(&x, &y, 0);
        const POINT at = v.MapToDevice(x, y);
        PointMark(dc, at.x, at.y);
        return;
    }
    HN_PaintLine line(v, s.calib, 0);
    const tagFPOINT& a = current.points[current.count - 2];
    const tagFPOINT& b = current.points[current.count - 1];
    line.Add(a.x, a.y);
    line.Add(b.x, b.y);
    float bx = b.x, by = b.y;
    if (s.calib)
        s.calib->Map(&bx, &by, 0);
    const POINT end = v.MapToDevice(bx, by);
    line.Draw(dc);
    if (s.drawPoints)
        PointMark(dc, end.x, end.y);
}

void DGT_DrawArrow(const DGT_View& v, const dgt::PaintState& s, HDC dc)
{
    if (!dc)
        return;
    sv::ScopedPen arrow(CreatePen(PS_SOLID, 1, s.arrow));
    sv::ScopedSelect pen(dc, arrow.Get());
    ScopedRop2 rop(dc, R2_NOTXORPEN);
    const int64_t x0 = v.DevToWorldX(v.anchorX), y0 = v.DevToWorldY(v.anchorY);
    const int64_t x1 = v.DevToWorldX(v.cursorX), y1 = v.DevToWorldY(v.cursorY);
    const int64_t vx = x1 - x0, vy = y1 - y0;
    // One vertex per calibration cell the arrow crosses; without a grid, or with cells below a
    // unit, the arrow is one straight segment.
    const int64_t columns = s.calib ? s.calib->GetColumns() : 0, rows = s.calib ? s.calib->GetRows() : 0;
    int64_t n = 2;
    if (columns > 0 && rows > 0) {
        const int64_t cellX = (int64_t(v.m_World.right) - v.m_World.left) / columns;
        const int64_t cellY = (int64_t(v.m_World.top) - v.m_World.bottom) / rows;
        if (cellX >= 1 && cellY >= 1)
            n = std::max<int64_t>(2, std::max(std::llabs(vx) / cellX, std::llabs(vy) / cellY) + 1);
    }
    HN_PaintLine line(v, s.calib, 0);
    HN_WalkArrow(line, dc, x0, y0, x1, y1, n);
}
