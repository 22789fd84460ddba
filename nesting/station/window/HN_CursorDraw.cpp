// The picture of what the operator carries on the mouse, drawn on the window with an inverting
// pen so that drawing it twice wipes it.
#include "nesting/station/window/HN_CursorDraw.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "common/ScopedWin.h"

#include <algorithm>
#include <vector>

namespace {

// The colour of the allowance outline: the flipped cursor colour, 20 lighter in each channel.
COLORREF AllowanceColour(COLORREF c)
{
    // The clamp to 255 matters because RGB keeps a byte of each channel: a channel of 250 would
    // become 270 and wrap round to 14, darker instead of lighter.
    auto up = [](int v) { return std::min(v + 20, 255); };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

// A move or a line to where a point of the cursor's outline is shown.
void Segment(const DSP_CursorKus& c, HDC dc, const tagAPOINT& p, bool penDown)
{
    POINT q;
    c.ToScreen(&q, p);
    if (penDown)
        LineTo(dc, q.x, q.y);
    else
        MoveToEx(dc, q.x, q.y, nullptr);
}

}  // namespace

// Wiping works by drawing the same lines again, so the position, the shape of the pieces and the
// options read here must be the same in both calls. Whoever changes one of them has to wipe the
// old picture first.
bool HN_DrawCursor(DSP_CursorKus& c, HWND window)
{
    HN_NestSession* const session = c.GetSession();
    const Options* o = session ? session->options : nullptr;
    const COLORREF cursorColour = o ? o->color[Color::PieceCursor] : RGB(0, 0, 0);
    const COLORREF flippedColour = o ? o->color[Color::PieceCursorFlipped] : RGB(0, 0, 255);
    const bool withOffset = o && o->CursorOffset;
    const bool fill = o && o->CursorFill;
    const bool inner = o && o->view_cursor_internal;
    const bool axis = o && o->view_cursor_axis;

    sv::ScopedGetDC scoped(window);
    const HDC dc = scoped.Get();
    if (!dc)
        return false;
    // With this mode a pen put twice over the same pixel gives back what was there. The old mode
    // is set again at the end, so that a context which the window keeps is left as it was found.
    const int oldRop = SetROP2(dc, R2_NOTXORPEN);
    sv::ScopedPen axisPen(CreatePen(PS_SOLID, 1, o ? o->color[Color::CursorAxis] : RGB(255, 0, 0)));
    for (int i = 0; i < c.GetCount(); ++i) {
        HN_NestKus& k = *c.GetKus(i);
        // The two low bits are the mirrors. One mirror alone (1 or 2) shows the piece turned over,
        // while both together (3) come to a half turn and keep the normal colour.
        const int mirror = k.flags & 3;
        const bool flipped = mirror == 1 || mirror == 2;
        const COLORREF colour = flipped ? flippedColour : cursorColour;
        sv::ScopedPen pen(CreatePen(PS_SOLID, 1, colour));
        HGDIOBJ previous = SelectObject(dc, pen.Get());

        if (withOffset) {
            const float g = c.AllowanceGap(k);
            // With hardly any gap the allowance outline would run along the piece's own outline,
            // and two inverting lines on the same pixels spoil each other.
            if (g > 0.01f) {
                sv::ScopedPen offsetPen(CreatePen(PS_SOLID, 1, AllowanceColour(flippedColour)));
                SelectObject(dc, offsetPen.Get());
                const std::vector<tagAPOINT>& a = c.AllowanceOutline(i, g);
                for (size_t j = 0; j < a.size(); ++j)
                    Segment(c, dc, a[j], j > 0);
                // The allowance pen dies at the end of this block, and GDI does not delete a pen
                // that is still selected, so the piece's pen goes back in first.
                SelectObject(dc, pen.Get());
            }
        }

        if (!fill) {
            if (withOffset) {
                for (int32_t j = 0; j < k.outerCount; ++j)
                    Segment(c, dc, k.points[j], j > 0);
            } else {
                const std::vector<int32_t>& list = c.GetDrawIndex(i);
                for (size_t j = 0; j < list.size(); ++j)
                    Segment(c, dc, k.points[list[j]], j > 0);
            }
        } else if (k.outerCount > 1) {
            // Polygon joins the last vertex to the first by itself, so the last outer point is
            // left out: 5 outer points give 4 vertices.
            std::vector<POINT> poly(size_t(k.outerCount - 1));
            for (int32_t j = 0; j + 1 < k.outerCount; ++j)
                c.ToScreen(&poly[size_t(j)], k.points[j]);
            sv::ScopedBrush brush(CreateSolidBrush(colour));
            HGDIOBJ oldBrush = SelectObject(dc, brush.Get());
            Polygon(dc, poly.data(), int(poly.size()));
            SelectObject(dc, oldBrush);
        }

        if (inner) {
            bool onAxisPen = false;
            for (int32_t j = k.outerCount; j < k.pointCount; ++j) {
                const tagAPOINT& p = k.points[j];
                if (p.atr.IsAxis()) {
                    if (!axis) {
                        // A hidden axis point still moves the current position, so that a
                        // following line begins at this point and not at the last one drawn.
                        Segment(c, dc, p, false);
                        continue;
                    }
                    if (!onAxisPen) {
                        SelectObject(dc, axisPen.Get());
                        onAxisPen = true;
                    }
                } else if (onAxisPen) {
                    SelectObject(dc, pen.Get());
                    onAxisPen = false;
                }
                Segment(c, dc, p, p.atr.IsPen() != 0);
            }
        }
        // The piece's pen, or the axis pen if the inner lines ended on it, must leave the context
        // before the piece's pen is destroyed at the end of the loop pass.
        SelectObject(dc, previous);
    }
    SetROP2(dc, oldRop);
    return true;
}

