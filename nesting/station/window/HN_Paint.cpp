// Painting of the nest window and of its magnifier: side letters, work area, material, grid or
// calibration view, the nested pieces in their colours, the partner window's pieces, the
// reference marks and the piece cursor. Everything is drawn straight into the caller's context;
// each piece from the window points kept for it (UpdateScreenPoints rebuilds them when the view
// changes), with one Polyline or Polygon call; the region a piece is filled with is kept while its
// outline stays.
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_Paint.h"
#include "nesting/station/window/HN_PaintLine.h"
#include "nesting/station/window/HN_ViewOverlays.h"
#include "common/KeyHash.h"
#include "common/ScopedWin.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

namespace {

bool MirroredOnce(const HN_NestKus& k)
{
    return (k.IsMirroredX() != 0) != (k.IsMirroredY() != 0);
}

COLORREF PieceColour(const Options& o, const HN_NestKus& k, int selected)
{
    const bool flipped = MirroredOnce(k);
    const bool bumped = (k.flags & 0x4) != 0;
    int slot;
    if (selected)
        slot = bumped ? (flipped ? Color::SelectedBumpFlipped : Color::SelectedBump)
                      : (flipped ? Color::SelectedFlipped : Color::Selected);
    else
        slot = bumped ? (flipped ? Color::NestedBumpFlipped : Color::NestedBump)
                      : (flipped ? Color::NestedFlipped : Color::Nested);
    return o.color[slot];
}

// The outline points of a piece's window buffer: the first screenInnerStart of the
// screenPointCount kept.
int OuterCount(const HN_NestKus& k)
{
    return std::max(0, std::min(k.screenInnerStart, k.screenPointCount));
}

bool IsSelected(const HN_NestSession& s, int32_t i)
{
    const HN_HandState* h = s.pieceMenu;
    if (!h || !h->selection)
        return false;
    const int32_t last = std::min(h->selectionLast, h->selectionCapacity - 1);
    for (int32_t e = 0; e <= last; ++e)
        if (h->selection[e].viewIndex == i)
            return true;
    return false;
}

// 1 + the place of view index i in the manual cutting sequence; -1 when it has none.
int SequenceNumber(const HN_NestSession& s, int32_t i)
{
    if (!s.cutSequence)
        return -1;
    const int32_t n = s.cutSequence[-2];
    for (int32_t p = 0; p < n; ++p)
        if (s.cutSequence[p] == i)
            return p + 1;
    return -1;
}

const char* ListText(const char* text)
{
    return text ? text : "";
}

// A step between two window points that a longer one along the same line draws pixel for pixel:
// horizontal, vertical or at 45 degrees (each line leaves out its end pixel, so the two halves
// of a straight run draw what the whole run draws, and fill the same).
int StepKind(const POINT& a, const POINT& b)
{
    const long dx = b.x - a.x, dy = b.y - a.y;
    if (dy == 0)
        return dx > 0 ? 1 : 2;
    if (dx == 0)
        return dy > 0 ? 3 : 4;
    if (dx == dy)
        return dx > 0 ? 5 : 6;
    if (dx == -dy)
        return dx > 0 ? 7 : 8;
    return 0;
}

// The points of a polyline or polygon with the ones that draw nothing of their own left out:
// repeats of the point before (at the window's scale many outline points fall on one pixel) and
// points inside a straight run of the kinds above. The first and the last point stay.
const POINT* Reduced(const POINT* p, int n, std::vector<POINT>& out, int* kept)
{
    out.clear();
    if (n <= 2) {
        *kept = n;
        return p;
    }
    out.reserve(size_t(n));
    out.push_back(p[0]);
    int kind = -1;  // of the step into out.back(); -1 none yet
    for (int i = 1; i < n; ++i) {
        const POINT& q = p[i];
        const POINT& last = out.back();
        if (q.x == last.x && q.y == last.y) {
            if (i == n - 1 && out.size() == 1)
                out.push_back(q);
            continue;
        }
        const int k = StepKind(last, q);
        if (k != 0 && k == kind && out.size() >= 2) {
            out.back() = q;
            continue;
        }
        out.push_back(q);
        kind = k;
    }
    *kept = int(out.size());
    return out.data();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Window points

// ---------------------------------------------------------------------------------------------
// One piece

namespace {

// The pens and brushes the nested pieces of one paint are drawn with, each made once for its
// colour: made and deleted for every piece they cost about a quarter of the paint of 200
// pieces. The context's own pen and brush are selected back at the end.
class PieceTools {
public:
    struct Set {
        COLORREF colour;
        int hatchStyle;  // -1 without a hatch brush
        HBRUSH solid;
        HBRUSH hatch;
        HPEN pen;
    };

    PieceTools(HDC dc, const Options& o) : dc_(dc), o_(o) {}
    ~PieceTools()
    {
        if (oldBrush_ && oldBrush_ != HGDI_ERROR)
            SelectObject(dc_, oldBrush_);
        if (oldPen_ && oldPen_ != HGDI_ERROR)
            SelectObject(dc_, oldPen_);
        for (const Set& t : sets_) {
            if (t.solid)
                DeleteObject(t.solid);
            if (t.hatch)
                DeleteObject(t.hatch);
            if (t.pen)
                DeleteObject(t.pen);
        }
        if (axis_)
            DeleteObject(axis_);
    }
    PieceTools(const PieceTools&) = delete;
    PieceTools& operator=(const PieceTools&) = delete;

    // The set of a piece colour, its pen selected into the context.
    const Set& Select(COLORREF colour, bool mirroredOnce)
    {
        const int style = o_.view_piece;
        const int hatchStyle = style == 2 ? (mirroredOnce ? HS_FDIAGONAL : HS_BDIAGONAL) : -1;
        const Set* found = nullptr;
        for (const Set& t : sets_)
            if (t.colour == colour && t.hatchStyle == hatchStyle) {
                found = &t;
                break;
            }
        if (!found) {
            Set t = {colour, hatchStyle, CreateSolidBrush(colour),
                     hatchStyle >= 0 ? CreateHatchBrush(hatchStyle, colour) : nullptr,
                     CreatePen(PS_SOLID, 1, style == 1 ? HN_NestView::InvertColor(colour) : colour)};
            sets_.push_back(t);
            found = &sets_.back();
        }
        SelectPen(found->pen);
        return *found;
    }
    void SelectBrush(HGDIOBJ brush)
    {
        if (!brush || brush == brush_)
            return;
        const HGDIOBJ old = SelectObject(dc_, brush);
        if (!oldBrush_)
            oldBrush_ = old;
        brush_ = brush;
    }
    // The pen of axis points among the inner lines.
    HPEN Axis()
    {
        if (!axis_)
            axis_ = CreatePen(PS_SOLID, 1, o_.color[Color::NestAxis]);
        return axis_;
    }
    void SelectPen(HPEN pen)
    {
        if (!pen || pen == pen_)
            return;
        const HGDIOBJ old = SelectObject(dc_, pen);
        if (!oldPen_)
            oldPen_ = old;
        pen_ = pen;
    }

private:
    HDC dc_;
    const Options& o_;
    std::deque<Set> sets_;  // stable addresses
    HPEN axis_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr, oldPen_ = nullptr;
    HGDIOBJ brush_ = nullptr, pen_ = nullptr;
};

// The context's own clipping region while the pieces are painted, for fills through the clip.
// FillRgn clips each rectangle of a region (a piece's fill has one or two for every pixel row)
// on its own; the region made part of the clip and the piece's box filled through it with the
// brush give the same pixels in about half the time. Only where that holds: a solid brush with
// R2_COPYPEN (as PATCOPY does) and logical coordinates equal to device ones (a clipping region is
// in device coordinates, a filled one in logical).
struct ClipFill {
    HRGN saved = nullptr;  // the context's clipping region, or null for none
};

// Whether outline q (m points) is the kept outline moved by a whole number of pixels, and by how
// much.
bool MovedBy(const HN_PieceFills::Fill& f, const POINT* q, int m, POINT* by)
{
    if (m < 1 || f.points.size() != size_t(m))
        return false;
    const POINT d = {q[0].x - f.points[0].x, q[0].y - f.points[0].y};
    for (int i = 1; i < m; ++i)
        if (q[i].x - f.points[size_t(i)].x != d.x || q[i].y - f.points[size_t(i)].y != d.y)
            return false;
    *by = d;
    return true;
}

// Fills a piece's outline (q, m points, as Polygon with the fill mode would) from the region kept
// for it. An outline that differs from the one last seen (points or mode) is only noted: false,
// and the caller fills it as before; its region is made when it is painted again unchanged, so a
// change of the view that moves every piece costs no more than before. An outline only moved by
// whole pixels (the view scrolled) moves its region with it: a polygon's region moved is the
// moved polygon's region. With `clip` the brush is the one selected into the context and the fill
// goes through the clip.
bool FillKept(HDC dc, HN_PieceFills::Fill& f, const POINT* q, int m, int mode, HBRUSH brush, const ClipFill* clip)
{
    bool same = f.mode == mode && f.points.size() == size_t(m) &&
                (q == f.points.data() ||
                 std::equal(q, q + m, f.points.begin(),
                            [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }));
    POINT by;
    if (!same && f.region && f.mode == mode && MovedBy(f, q, m, &by) &&
        OffsetRgn(f.region, by.x, by.y) != ERROR) {
        OffsetRect(&f.box, by.x, by.y);
        f.points.assign(q, q + m);
        same = true;
    }
    if (!same) {
        if (f.region)
            DeleteObject(f.region);
        f.region = nullptr;
        f.mode = mode;
        f.points.assign(q, q + m);
        return false;
    }
    if (!f.region) {
        f.region = CreatePolygonRgn(q, m, mode);
        if (f.region && GetRgnBox(f.region, &f.box) == ERROR)
            SetRectEmpty(&f.box);
    }
    if (!f.region || !brush)
        return false;
    if (clip) {
        const int meets = ExtSelectClipRgn(dc, f.region, RGN_AND);
        if (meets != ERROR && meets != NULLREGION)
            PatBlt(dc, f.box.left, f.box.top, f.box.right - f.box.left, f.box.bottom - f.box.top, PATCOPY);
        SelectClipRgn(dc, clip->saved);
        if (meets != ERROR)
            return true;
    }
    return FillRgn(dc, f.region, brush) != 0;
}

// The most piece fills a window keeps (each is a GDI region).
const size_t MaxKeptFills = 2000;

// The reduced outline of a piece's fill (the n window points p with the mode): the kept one
// while the window points and the mode are those it was reduced from (a compare of the points
// costs a fraction of reducing them again), else reduced anew into `scratch`; the window points
// are then noted in `fill`, whose outline FillKept brings up to date.
const POINT* FillOutline(HN_PieceFills::Fill* fill, const POINT* p, int n, int mode, std::vector<POINT>& scratch,
                         int* m)
{
    if (fill && fill->mode == mode && fill->window.size() == size_t(n) && !fill->points.empty() &&
        std::memcmp(fill->window.data(), p, size_t(n) * sizeof(POINT)) == 0) {
        *m = int(fill->points.size());
        return fill->points.data();
    }
    const POINT* q = Reduced(p, n, scratch, m);
    if (fill)
        fill->window.assign(p, p + n);
    return q;
}

// A piece's outline (its n window points p) in the view's piece style: filled (1, the kept fill
// under the outline), hatched (2) or a line (0).
void DrawOutline(HDC dc, PieceTools& tools, const PieceTools::Set& set, int style, const POINT* p, int n,
                 HN_PieceFills::Fill* fill, const ClipFill* clip, std::vector<POINT>& scratch)
{
    int m = 0;
    if (style == 1) {
        if (n - 1 >= 2) {
            const POINT* q = FillOutline(fill, p, n - 1, ALTERNATE, scratch, &m);
            // The kept fill, then the outline over it without a brush: what Polygon draws.
            if (fill && clip)
                tools.SelectBrush(set.solid);
            if (fill && FillKept(dc, *fill, q, m, ALTERNATE, set.solid, clip))
                tools.SelectBrush(GetStockObject(NULL_BRUSH));
            else
                tools.SelectBrush(set.solid);
            Polygon(dc, q, m);
        }
    } else if (style == 2) {
        if (n - 1 >= 2) {
            const POINT* q = FillOutline(fill, p, n - 1, WINDING, scratch, &m);
            // The hatch's gaps show the nest behind it.
            const int oldBk = SetBkMode(dc, TRANSPARENT);
            if (!fill || !FillKept(dc, *fill, q, m, WINDING, set.hatch, nullptr)) {
                sv::ScopedRgn region(CreatePolygonRgn(q, m, WINDING));
                if (region)
                    FillRgn(dc, region.Get(), set.hatch);
            }
            SetBkMode(dc, oldBk);
        }
        const POINT* q = Reduced(p, n, scratch, &m);
        Polyline(dc, q, m);
    } else {
        const POINT* q = Reduced(p, n, scratch, &m);
        Polyline(dc, q, m);
    }
}

// The inner lines of a piece (its window points p from n on, their attributes atrs), the axis
// lines with the axis pen when they are shown; inverted over a filled or hatched piece.
void DrawInnerLines(HDC dc, PieceTools& tools, const PieceTools::Set& set, const Options& o, int style,
                    const HN_NestKus& k, const POINT* p, int n, const ATR* atrs, std::vector<POINT>& scratch)
{
    int m = 0;
    const int oldRop = style != 0 ? SetROP2(dc, R2_NOT) : 0;
    std::vector<POINT> run;
    POINT at = p[n - 1];
    bool axis = false;
    auto flush = [&] {
        if (run.size() >= 2) {
            const POINT* q = Reduced(run.data(), int(run.size()), scratch, &m);
            Polyline(dc, q, m);
        }
        run.clear();
    };
    for (int32_t j = n; j < k.screenPointCount; ++j) {
        const ATR& a = atrs[j - n];
        if (a.IsAxis()) {
            if (!o.view_nest_axis)
                continue;
            if (!axis) {
                flush();
                tools.SelectPen(tools.Axis());
                axis = true;
            }
        } else if (axis) {
            flush();
            tools.SelectPen(set.pen);
            axis = false;
        }
        if (a.IsPen()) {
            if (run.empty())
                run.push_back(at);
            run.push_back(p[j]);
        } else {
            flush();
        }
        at = p[j];
    }
    flush();
    tools.SelectPen(set.pen);
    if (style != 0)
        SetROP2(dc, oldRop);
}

// The piece's number (1 or more) or, when the options ask for it, its description at its position.
void DrawPieceText(const HN_NestView& v, HN_NestSession& s, HDC dc, int style, COLORREF colour, const HN_NestKus& k,
                   int number)
{
    const COLORREF textColour = SetTextColor(dc, style == 1 ? HN_NestView::InvertColor(colour) : colour);
    const UINT align = SetTextAlign(dc, TA_CENTER | TA_TOP);
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    float x = k.position.x, y = k.position.y;
    if (s.calib)
        HN_CalibMap(s.calib, &x, &y, 0);
    const int px = int(v.WorldToDevX(x)), py = int(v.WorldToDevY(y));
    char text[600];
    if (number >= 1) {
        const int len = snprintf(text, sizeof text, "%d", number);
        TextOutA(dc, px, py, text, len);
    } else if (s.layout) {
        const HN_NestLayout& l = *s.layout;
        const CLS_String* name = l.pieceNames.Get(k.nameIndex);
        int len = snprintf(text, sizeof text, "%s", name ? name->c_str() : "");
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(dc, text, len, &extent);
        const int nameTop = py - extent.cy;
        TextOutA(dc, px, nameTop, text, len);
        len = snprintf(text, sizeof text, "%s/%s", ListText(l.sizeNames.GetAt(int(k.sizeIndex))),
                       ListText(l.widthNames.GetAt(int(k.widthIndex))));
        TextOutA(dc, px, nameTop + 20, text, std::min<int>(len, int(sizeof text) - 1));
    }
    SetBkMode(dc, oldBk);
    SetTextAlign(dc, align);
    SetTextColor(dc, textColour);
}

// One nested piece into the context, with the pens and brushes of the paint.
// `fill` is where the piece's fill region is kept between paints, or null.
void DrawPiece(const HN_NestView& v, HN_NestSession& s, HDC dc, PieceTools& tools, const HN_NestKus& k,
               const int32_t* points, const ATR* atrs, int selected, int number, HN_PieceFills::Fill* fill,
               const ClipFill* clip)
{
    const Options& o = *s.options;
    const COLORREF colour = PieceColour(o, k, selected);
    const int style = o.view_piece;
    const PieceTools::Set& set = tools.Select(colour, MirroredOnce(k));
    const POINT* p = reinterpret_cast<const POINT*>(points);
    const int n = OuterCount(k);
    // The reduced points of one outline or inner run; kept for the next piece.
    thread_local std::vector<POINT> scratch;
    if (p && n >= 2)
        DrawOutline(dc, tools, set, style, p, n, fill, clip, scratch);
    if (p && atrs && o.view_nest_internal && n >= 1)
        DrawInnerLines(dc, tools, set, o, style, k, p, n, atrs, scratch);
    const bool describe = o.pieceDescription != 0;
    if (number >= 1 || describe)
        DrawPieceText(v, s, dc, style, colour, k, number);
}

}  // namespace

void HN_DrawNestKus(const HN_NestView& v, HN_NestSession& s, const HN_NestKus& k, const int32_t* points,
                    const ATR* atrs, int selected, int number)
{
    HDC dc = v.m_hDC;
    if (!dc || !s.options)
        return;
    PieceTools tools(dc, *s.options);
    DrawPiece(v, s, dc, tools, k, points, atrs, selected, number, nullptr, nullptr);
}

namespace {

// A piece of the partner window's nest, dashed (and hatched when pieces are), from its window
// points into the view's context.
void DrawPartnerKus(const HN_NestView& v, HN_NestSession& s, const HN_NestKus& k, const int32_t* points)
{
    HDC dc = v.m_hDC;
    if (!dc || !s.options || !points)
        return;
    const Options& o = *s.options;
    const COLORREF colour = PieceColour(o, k, 0);
    sv::ScopedBrush hatch(CreateHatchBrush(MirroredOnce(k) ? HS_FDIAGONAL : HS_BDIAGONAL, colour));
    sv::ScopedPen dash(CreatePen(PS_DASH, 1, colour));
    sv::ScopedSelect keepPen(dc, dash.Get());
    const POINT* p = reinterpret_cast<const POINT*>(points);
    const int n = OuterCount(k);
    if (n < 2)
        return;
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    if (o.view_piece == 2 && n - 1 >= 2) {
        sv::ScopedRgn region(CreatePolygonRgn(p, n - 1, WINDING));
        if (region)
            FillRgn(dc, region.Get(), hatch.Get());
    }
    Polyline(dc, p, n);
    SetBkMode(dc, oldBk);
}

// A piece in the magnifier's picture: its outline through the calibration, its inner lines by
// their kinds (knife blue, stitch red, drill green with its cross).
void DrawKusMagnified(const HN_NestView& v, const MirrCalib* calib, unsigned divisor, HDC dc, const HN_NestKus& k,
                      const ATR* atrs)
{
    if (!dc || !k.points || divisor == 0)
        return;
    HN_PaintLine line(v, calib, divisor);
    const int n = std::min(OuterCount(k), k.pointCount);
    for (int j = 0; j < n; ++j)
        line.Add(k.points[j].x, k.points[j].y);
    line.Draw(dc);
    if (!atrs)
        return;
    sv::ScopedPen blue(CreatePen(PS_SOLID, 2, RGB(0, 0, 255)));
    sv::ScopedPen red(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    sv::ScopedPen green(CreatePen(PS_SOLID, 1, RGB(0, 195, 0)));
    sv::ScopedSelect keep(dc, blue.Get());
    const int end = std::min(k.screenPointCount, k.pointCount);
    const float d = float(divisor);
    if (n >= 1) {
        float x = k.points[n - 1].x, y = k.points[n - 1].y;
        if (calib)
            HN_CalibMap(calib, &x, &y, 0);
        MoveToEx(dc, int(x / d), int(y / d), nullptr);
    }
    for (int j = n; j < end; ++j) {
        const ATR& a = atrs[j - n];
        SelectObject(dc, a.IsSt() ? red.Get() : a.IsDrill() ? green.Get() : blue.Get());
        float x = k.points[j].x, y = k.points[j].y;
        if (calib)
            HN_CalibMap(calib, &x, &y, 0);
        const int px = int(x / d), py = int(y / d);
        if (a.IsPen())
            ::LineTo(dc, px, py);
        else
            MoveToEx(dc, px, py, nullptr);
        if (a.IsDrill()) {
            MoveToEx(dc, px, py - 50, nullptr);
            ::LineTo(dc, px, py + 50);
            MoveToEx(dc, px - 50, py, nullptr);
            ::LineTo(dc, px + 50, py);
            MoveToEx(dc, px, py, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Material

// What tells one material's lines from another's: per line its point count and rectangle.
std::vector<float> MaterialKey(DRV_Material& m, int lines)
{
    std::vector<float> key;
    key.reserve(size_t(lines) * 6);
    for (int i = 0; i < lines; ++i) {
        key.push_back(float(m.IsBad(i) + 2 * m.IsBoundary(i) + 4 * m.IsThin(i)));
        key.push_back(float(m.GetNumPoint(i)));
        const FRECT* r = m.GetFRectLine(i);
        key.push_back(r ? r->left : 0);
        key.push_back(r ? r->top : 0);
        key.push_back(r ? r->right : 0);
        key.push_back(r ? r->bottom : 0);
    }
    return key;
}

// The longest straight piece of a material line: an inch.
const double MaterialStep = 1000.0;

void BuildMaterialPicture(DRV_Material& m, int lines, HN_MaterialPicture& pic)
{
    pic.points.clear();
    pic.lineStart.clear();
    pic.lineKind.clear();
    for (int i = 0; i < lines; ++i) {
        uint8_t kind = 0;
        if (m.IsBad(i))
            kind = 2;
        if (m.IsBoundary(i))
            kind = 1;
        if (m.IsThin(i))
            kind = 3;
        const int n = m.GetNumPoint(i);
        tagAPOINT* raw = m.GetAPoints(i);
        if (!raw || n <= 0) {
            if (raw)
                m.FreePoints(raw);
            continue;
        }
        // Every point kept, long segments broken into pieces of at most an inch so that the
        // calibration can bend them. (Resampling the whole line by a step dropped corners
        // closer than half a step and drew a small bad area as a stroke.)
        pic.lineStart.push_back(int32_t(pic.points.size()));
        pic.lineKind.push_back(kind);
        pic.points.push_back(raw[0]);
        for (int j = 1; j < n; ++j) {
            const tagAPOINT& a = raw[j - 1];
            const tagAPOINT& b = raw[j];
            const double len = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            const int pieces = len > MaterialStep ? int(std::min(std::ceil(len / MaterialStep), 1e6)) : 1;
            for (int q = 1; q < pieces; ++q) {
                const float t = float(q) / float(pieces);
                pic.points.push_back(tagAPOINT(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), b.atr));
            }
            pic.points.push_back(b);
        }
        m.FreePoints(raw);
    }
    pic.lineStart.push_back(int32_t(pic.points.size()));
}

// The material's lines (boundary, bad areas, thin areas in their colours) through the
// calibration; divisor 0: the nesting window through the view.
void DrawMaterial(HN_NestView& v, HN_NestSession& s, HDC dc, unsigned divisor)
{
    DRV_Material* material = v.material;
    if (!dc || !material || !s.options || !material->IsOK())
        return;
    const Options& o = *s.options;
    sv::ScopedPen leather(CreatePen(PS_SOLID, 1, o.color[Color::Leather]));
    sv::ScopedPen bad(CreatePen(PS_SOLID, 1, o.color[Color::LeatherBad]));
    sv::ScopedPen thin(CreatePen(PS_SOLID, 1, o.color[Color::LeatherThin]));
    sv::ScopedSelect keep(dc, leather.Get());
    material->SetOffset(0);
    const int lines = material->GetNumLine();
    HN_MaterialPicture& pic = v.materialPicture;
    std::vector<float> key = MaterialKey(*material, lines);
    if (pic.material != material || pic.key != key) {
        BuildMaterialPicture(*material, lines, pic);
        pic.material = material;
        pic.key = std::move(key);
    }
    HN_PaintLine line(v, s.calib, divisor);
    for (size_t i = 0; i + 1 < pic.lineStart.size(); ++i) {
        switch (pic.lineKind[i]) {
        case 1:
            SelectObject(dc, leather.Get());
            break;
        case 2:
            SelectObject(dc, bad.Get());
            break;
        case 3:
            SelectObject(dc, thin.Get());
            break;
        default:
            break;
        }
        for (int32_t j = pic.lineStart[i]; j < pic.lineStart[i + 1]; ++j)
            line.Add(pic.points[size_t(j)].x, pic.points[size_t(j)].y);
        line.Draw(dc);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The window and the magnifier

namespace {

// Leaves the window box of every placed piece that meets one of the rectangles out of the
// context's clipping region (the boxes elsewhere cannot change what is drawn there).
void ExcludePieceBoxes(const HN_NestView& v, HDC dc, const std::vector<RECT>& textAreas)
{
    for (int32_t i = 0; i < v.count; ++i) {
        const HN_NestKus* k = v.pieces ? v.pieces[i] : nullptr;
        const int32_t* p = k && v.screenPoints ? v.screenPoints[i] : nullptr;
        const int n = k ? OuterCount(*k) : 0;
        if (!p || n < 1)
            continue;
        RECT box = {p[0], p[1], p[0], p[1]};
        for (int j = 1; j < n; ++j) {
            box.left = std::min<LONG>(box.left, p[2 * j]);
            box.right = std::max<LONG>(box.right, p[2 * j]);
            box.top = std::min<LONG>(box.top, p[2 * j + 1]);
            box.bottom = std::max<LONG>(box.bottom, p[2 * j + 1]);
        }
        ++box.right;
        ++box.bottom;
        RECT meet;
        for (const RECT& r : textAreas)
            if (IntersectRect(&meet, &box, &r)) {
                ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
                break;
            }
    }
}

void DrawSideLetters(HN_NestView& v, const HN_NestSession& s, HDC dc)
{
    // The letters and "Active Page" mark the table, never the pieces: the placed pieces' boxes
    // are kept out of them.
    const int saved = SaveDC(dc);
    auto restoreDc = sv::MakeScopeExit([dc, saved] { RestoreDC(dc, saved); });
    const Options& o = *s.options;
    sv::ScopedFont font(CreateFontA(28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif"));
    sv::ScopedSelect keepFont(dc, font.Get());
    const UINT align = SetTextAlign(dc, TA_CENTER | TA_TOP);
    const COLORREF colour = SetTextColor(dc, HN_NestView::InvertColor(o.color[Color::Background]));
    const int bk = SetBkMode(dc, TRANSPARENT);

    const bool left = s.partnerKey == 0 || s.key < s.partnerKey;
    const std::string letter = HN_String(left ? 2728 : 2729, left ? "L" : "R");
    SIZE e = {0, 0};
    GetTextExtentPoint32A(dc, letter.c_str(), int(letter.size()), &e);
    const float w = float(s.matWidth), h = float(s.matLength);
    float x0 = 0, x1 = w;
    if (s.projector) {
        const int32_t m = int32_t(w / 2);
        if (left)
            x1 = w - float(m);
        else
            x0 = float(m);
    }
    // Where the letters and the page mark go, and around them what their glyphs may cover.
    struct At {
        int x, y;
    } places[5];
    auto place = [&](float x, float y, int dx, int dy) {
        return At{int(v.WorldToDevX(x)) + dx, int(v.WorldToDevY(y)) + dy};
    };
    places[0] = place(x0, 0, e.cx, -e.cy);
    places[1] = place(x1, 0, -e.cx, -e.cy);
    places[2] = place((x0 + x1) / 2, h / 2, 0, 0);
    places[3] = place(x1, h, -e.cx, 10);
    places[4] = place(x0, h, e.cx, 10);
    const int margin = int(std::max(e.cx, e.cy));
    std::vector<RECT> textAreas;
    for (const At& a : places)
        textAreas.push_back({a.x - e.cx - margin, a.y - margin, a.x + e.cx + margin, a.y + e.cy + margin});
    SIZE e2 = {0, 0};
    std::string page;
    const int cx = int(v.WorldToDevX((x0 + x1) / 2)), cy = int(v.WorldToDevY(h / 2));
    if (s.projector) {
        page = HN_String(2742, "Active Page");
        GetTextExtentPoint32A(dc, page.c_str(), int(page.size()), &e2);
        const int m2 = int(std::max(e2.cx, e2.cy));
        textAreas.push_back({cx - e2.cx - m2, cy + e2.cy - m2, cx + e2.cx + m2, cy + 2 * e2.cy + m2});
    }
    ExcludePieceBoxes(v, dc, textAreas);
    for (const At& a : places)
        TextOutA(dc, a.x, a.y, letter.c_str(), int(letter.size()));
    if (s.projector) {
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        GrayStringA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(page.c_str()), int(page.size()), cx - e2.cx / 2, cy + e2.cy, e2.cx,
                    e2.cy);
    }
    SetBkMode(dc, bk);
    SetTextColor(dc, colour);
    SetTextAlign(dc, align);
}

// The two position marks, drawn inverting with the context's pen.
void DrawMarks(HN_NestView& v, const HN_NestSession& s, HDC dc)
{
    const int oldRop = SetROP2(dc, R2_NOT);
    HN_PaintLine line(v, s.calib, 0);
    struct Mark {
        const tagAPOINT& pos;
        float angle, scale;
        int kind;
    } marks[2] = {{v.cross1Pos, v.cross1Angle, v.cross1Scale, 1}, {v.cross2Pos, v.cross2Angle, v.cross2Scale, 2}};
    for (const Mark& m : marks) {
        if (m.pos.x == 0.0f && m.pos.y == 0.0f)
            continue;
        tagAPOINT* shape = nullptr;
        int n = 0;
        MakeCrossShape(m.kind, &shape, &n, m.angle, m.scale);
        if (!shape || n < 1)
            continue;
        line.Add(shape[0].x + m.pos.x, shape[0].y + m.pos.y);
        for (int j = 1; j < n; ++j)
            if (m.kind == 2 || shape[j].atr.IsPen())
                line.Add(shape[j].x + m.pos.x, shape[j].y + m.pos.y);
        line.Draw(dc);
    }
    SetROP2(dc, oldRop);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What a paint of the window shows, as a key

namespace {

using sv::KeyHash;

// A piece as painting reads it, but for the contents of its window buffers, which the view's
// screenRevision stands for: what a change of them would cost to find grows with the nest.
void AddPiece(KeyHash& key, const HN_NestKus& k, const int32_t* points, const ATR* atrs)
{
    struct Piece {
        const void* piece;
        const void* points;
        const void* atrs;
        float x, y;
        uint32_t name, size, width;
        int32_t count, innerStart;
        uint32_t flags;
    } p;
    static_assert(sizeof(Piece) == 3 * sizeof(void*) + 8 * 4, "no padding in a keyed piece");
    p.piece = &k;
    p.points = points;
    p.atrs = atrs;
    p.x = k.position.x;
    p.y = k.position.y;
    p.name = k.nameIndex;
    p.size = k.sizeIndex;
    p.width = k.widthIndex;
    p.count = k.screenPointCount;
    p.innerStart = k.screenInnerStart;
    p.flags = k.flags;
    key.Add(p);
}

// The options painting reads, and the texts of the side letters.
void AddOptions(KeyHash& key, const Options& o)
{
    key.Add(o.ilcalib.OriginX);
    key.Add(o.ilcalib.OriginY);
    key.Bytes(o.color.Colors(), sizeof o.color.colors);
    key.Add(o.area);
    key.Add(o.ViewMargin);
    key.Add(o.width_cursor_line);
    key.Add(o.view_piece);
    key.Add(o.view_nest_internal);
    key.Add(o.view_nest_axis);
    key.Add(o.view_work_area);
    key.Add(o.view_grid);
    key.Add(o.grid_x);
    key.Add(o.grid_y);
    key.Add(o.grid_z);
    key.Add(o.grid_angle);
    key.Add(o.pieceDescription);
    key.Text(HN_String(2728, "L").c_str());
    key.Text(HN_String(2729, "R").c_str());
    key.Text(HN_String(2742, "Active Page").c_str());
}

void AddCalibration(KeyHash& key, HN_NestSession& s)
{
    // The calibration as the overlays and the material see it: a lattice of table points
    // through it.
    key.Add(s.calib != nullptr);
    if (s.calib) {
        key.Add(HN_CalibIsGridAllocated(s.calib));
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 6; ++j) {
                float x = float(s.matWidth) * float(i) / 6.0f, y = float(s.matLength) * float(j) / 6.0f;
                HN_CalibMap(s.calib, &x, &y, 0);
                key.Add(x);
                key.Add(y);
            }
    }
}

// The material, the marks of the whole-nest modes, the selection and the cutting sequence.
void AddOverlays(KeyHash& key, HN_NestSession& s, HN_NestView& v)
{
    key.Add(v.material);
    if (v.material && v.material->IsOK()) {
        const std::vector<float> lines = MaterialKey(*v.material, v.material->GetNumLine());
        key.Bytes(lines.data(), lines.size() * sizeof(float));
    }
    if (s.mode == 10 || s.wholeNestMode) {
        for (const tagAPOINT* p : {&v.cross1Pos, &v.cross2Pos}) {
            key.Add(p->x);
            key.Add(p->y);
        }
        key.Add(v.cross1Angle);
        key.Add(v.cross2Angle);
        key.Add(v.cross1Scale);
        key.Add(v.cross2Scale);
    }
    const HN_HandState* h = s.pieceMenu;
    if (h && h->selection) {
        const int32_t last = std::min(h->selectionLast, h->selectionCapacity - 1);
        key.Add(last);
        for (int32_t e = 0; e <= last; ++e)
            key.Add(h->selection[e].viewIndex);
    }
    key.Add(s.cutSequence != nullptr);
    if (s.cutSequence) {
        const int32_t n = std::max(0, s.cutSequence[-2]);
        key.Add(n);
        key.Bytes(s.cutSequence, size_t(n) * sizeof(int32_t));
    }
}

void AddPieces(KeyHash& key, HN_NestSession& s, HN_NestView& v, const Options& o)
{
    key.Add(s.layout);
    key.Add(v.count);
    key.Add(v.screenRevision);
    for (int32_t i = 0; i < v.count; ++i) {
        const HN_NestKus* k = v.pieces ? v.pieces[i] : nullptr;
        if (!k) {
            key.Add(k);
            continue;
        }
        AddPiece(key, *k, v.screenPoints[i], v.screenAtrs[i]);
        if (o.pieceDescription && s.layout) {
            const CLS_String* name = s.layout->pieceNames.Get(k->nameIndex);
            key.Text(name ? name->c_str() : "");
            key.Text(s.layout->sizeNames.GetAt(int(k->sizeIndex)));
            key.Text(s.layout->widthNames.GetAt(int(k->widthIndex)));
        }
    }
}

// In projector mode: the pieces of the other window of the pair.
void AddPartnerPieces(KeyHash& key, HN_NestSession& s, HN_NestView& v)
{
    if (s.projector && s.layout) {
        const HN_NestView* other = s.layout->OtherView(v.sessionKey);
        if (other && other->pieces && other->screenPoints) {
            key.Add(other->count);
            key.Add(other->screenRevision);
            for (int32_t i = 0; i < other->count; ++i) {
                const HN_NestKus* k = other->pieces[i];
                if (k)
                    AddPiece(key, *k, other->screenPoints[i], nullptr);
                else
                    key.Add(k);
            }
        }
    }
}

}  // namespace

HN_PieceFills& HN_PieceFillsOf(HN_NestView& v)
{
    if (!v.paintCache)
        v.paintCache = std::make_unique<HN_PieceFills>();
    return static_cast<HN_PieceFills&>(*v.paintCache);
}

uint64_t HN_PaintKey(HN_NestSession& s, HN_NestView& v, int width, int height, HBRUSH background)
{
    KeyHash key;
    key.Add(width);
    key.Add(height);
    key.Add(background);
    key.Add(v.m_World);
    key.Add(v.m_Device);
    key.Add(s.key);
    key.Add(s.partnerKey);
    key.Add(s.projector);
    key.Add(s.matWidth);
    key.Add(s.matLength);
    key.Add(s.mode);
    key.Add(s.wholeNestMode);
    if (!s.options)
        return key.Value();
    const Options& o = *s.options;
    AddOptions(key, o);
    AddCalibration(key, s);
    AddOverlays(key, s, v);
    AddPieces(key, s, v, o);
    AddPartnerPieces(key, s, v);
    return key.Value();
}

void HN_PaintNest(HN_NestView& v, HN_NestSession& s, HDC dc, HWND window)
{
    log_debug("Nest->Paint, start");
    if (!dc || !s.options) {
        log_debug("Nest->Paint, stop");
        return;
    }
    const Options& o = *s.options;
    v.originX = o.ilcalib.OriginX;
    v.originY = o.ilcalib.OriginY;
    const HDC previous = v.m_hDC;
    v.m_hDC = dc;
    auto restore = sv::MakeScopeExit([&v, previous] { v.m_hDC = previous; });

    DrawSideLetters(v, s, dc);
    LRECT margins = o.area;
    if (o.view_work_area)
        HN_DrawWorkArea(v, s.calib, dc, 0, &margins, o.ViewMargin, s.matWidth, s.matLength, o.width_cursor_line,
                     o.color[Color::WorkArea], s.projector);
    if (v.material)
        DrawMaterial(v, s, dc, 0);
    if (HN_CalibIsGridAllocated(s.calib)) {
        HN_DrawCalibration(v, s);
        log_debug("Nest->Paint, stop");
        return;
    }
    if (o.view_grid)
        HN_DrawGrid(v, s.calib, dc, 0, o.grid_x, o.grid_y, o.grid_z, o.grid_angle, PS_DOT, o.width_cursor_line,
                    o.color[Color::Grid], &margins, s.matWidth, s.matLength);
    {
        // The fills are kept for a context that maps without scaling or mirroring, where a region
        // fills the pixels Polygon fills; up to a bound of regions a window.
        const bool keep = (o.view_piece == 1 || o.view_piece == 2) && GetMapMode(dc) == MM_TEXT &&
                          GetGraphicsMode(dc) == GM_COMPATIBLE && GetLayout(dc) == 0 &&
                          (o.view_piece != 1 || GetPolyFillMode(dc) == ALTERNATE);
        const size_t kept = keep ? std::min<size_t>(size_t(std::max(v.count, 0)), MaxKeptFills) : 0;
        HN_PieceFills& fills = HN_PieceFillsOf(v);
        fills.Keep(kept);
        fills.fills.resize(kept);
        // Solid fills through the clip where that fills the same pixels (ClipFill).
        POINT viewportOrg = {0, 0}, windowOrg = {0, 0};
        GetViewportOrgEx(dc, &viewportOrg);
        GetWindowOrgEx(dc, &windowOrg);
        ClipFill clipFill;
        bool throughClip = kept > 0 && o.view_piece == 1 && GetROP2(dc) == R2_COPYPEN &&
                           viewportOrg.x == windowOrg.x && viewportOrg.y == windowOrg.y;
        if (throughClip) {
            clipFill.saved = CreateRectRgn(0, 0, 0, 0);
            const int had = clipFill.saved ? GetClipRgn(dc, clipFill.saved) : -1;
            if (had != 1 && clipFill.saved) {
                DeleteObject(clipFill.saved);
                clipFill.saved = nullptr;
            }
            throughClip = had == 0 || had == 1;
        }
        {
            PieceTools tools(dc, o);
            for (int32_t i = 0; i < v.count; ++i)
                if (v.pieces[i])
                    DrawPiece(v, s, dc, tools, *v.pieces[i], v.screenPoints[i], v.screenAtrs[i],
                              IsSelected(s, i) ? 1 : 0, SequenceNumber(s, i),
                              size_t(i) < kept ? &fills.fills[size_t(i)] : nullptr,
                              throughClip ? &clipFill : nullptr);
        }
        if (clipFill.saved)
            DeleteObject(clipFill.saved);
    }
    if (s.projector && s.layout) {
        HN_NestKus** other = nullptr;
        int32_t** otherPoints = nullptr;
        ATR** otherAtrs = nullptr;
        int32_t otherCount = 0;
        if (s.layout->GetOtherView(&other, &otherPoints, &otherAtrs, &otherCount, v.sessionKey) && other &&
            otherPoints)
            for (int32_t i = 0; i < otherCount; ++i)
                if (other[i])
                    DrawPartnerKus(v, s, *other[i], otherPoints[i]);
    }
    if (s.mode == 10 || s.wholeNestMode)
        DrawMarks(v, s, dc);
    // The piece on the cursor draws itself (inverting) on the window; a picture into another
    // context (window null) goes without it.
    if (window && s.pieceMenu && s.pieceMenu->cursor)
        s.pieceMenu->cursor->Draw(2, window);
    log_debug("Nest->Paint, stop");
}

void HN_PaintMagnified(HN_NestView& v, HN_NestSession& s, HDC dc, const LRECT& visible, unsigned divisor)
{
    log_debug("Nest->PaintCb, start");
    if (!dc || !s.options || divisor == 0) {
        log_debug("Nest->PaintCb, stop");
        return;
    }
    const Options& o = *s.options;
    LRECT margins = o.area;
    if (o.view_work_area)
        HN_DrawWorkArea(v, s.calib, dc, divisor, &margins, o.ViewMargin, s.matWidth, s.matLength, o.width_cursor_line,
                     o.color[Color::WorkArea], s.projector);
    if (v.material)
        DrawMaterial(v, s, dc, divisor);
    if (!HN_CalibIsGridAllocated(s.calib)) {
        if (o.view_grid)
            HN_DrawGrid(v, s.calib, dc, divisor, o.grid_x, o.grid_y, o.grid_z, o.grid_angle, PS_DOT,
                        o.width_cursor_line, o.color[Color::Grid], &margins, s.matWidth, s.matLength);
        for (int32_t i = 0; i < v.count; ++i) {
            const HN_NestKus* k = v.pieces[i];
            if (k && v.IsKusInRect(s.calib, visible.left, visible.top, visible.right, visible.bottom, k->box.left,
                                   k->box.top, k->box.right, k->box.bottom))
                DrawKusMagnified(v, s.calib, divisor, dc, *k, v.screenAtrs[i]);
        }
    }
    log_debug("Nest->PaintCb, stop");
}
