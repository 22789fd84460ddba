// The digitized piece handed back to the order manager.
#include "tablet/HandBack.h"
#include "tablet/CL_DIGPIECE.h"
#include "tablet/PieceDefinition.h"
#include "common/IOKUS.h"
#include <cmath>
#include <new>
#include <vector>

// Turns the digitized lines into the record's point list, outer boundary first. One pass over the
// copied points builds pts with their attributes and tests each line as it ends, keeping the
// closed line with the largest area. The second part writes that line, then the points before and
// after it, doubling drill points on the way. Names and points go into a copy of the record, which
// replaces the caller's at the end.
int HandBackPiece(CL_DIGPIECE& piece, const PieceDefinition& pd, CLS_IOKUS* record)
{
    const int n = piece.GetPointCount();
    if (!record || n < 1)
        return 0;
    try {
        LRECT extent;
        if (!piece.CopyOut(&extent, true))
            return 0;
        std::vector<tagAPOINT> pts(static_cast<size_t>(n));
        int drills = 0;
        // Line starts in order: k counts the next start to meet (entry k is line k + 1).
        int k = 1;
        int s = 0;
        float area = 0.0f;
        float best = 0.0f;
        int bs = -1, be = -1;
        DIGPOINT prev = {};
        auto closeTest = [&](int from, int to) {
            DIGPOINT a, b;
            piece.GetCopyPoint(from, &a);
            piece.GetCopyPoint(to, &b);
            // A line is closed when its first and last points coincide. best starts at 0 and the
            // comparison is strict, so a single point or a line without area is not chosen, and of
            // two equal areas the earlier line stays.
            if (a.x == b.x && a.y == b.y && std::fabs(best) < std::fabs(area)) {
                bs = from;
                be = to;
                best = std::fabs(area);
            }
        };
        for (int i = 0; i < n; ++i) {
            DIGPOINT p;
            piece.GetCopyPoint(i, &p);
            const int nextStart = piece.LineStart(k + 1);
            bool down = true;
            if (i == 0) {
                down = false;
            } else if (i == nextStart) {
                down = false;
                // The finished line is tested before area and s are set for the new one, since
                // closeTest reads area.
                closeTest(s, i - 1);
                // Each line measures its own area: a sum carried over from an open line would
                // make the wrong line the outer boundary.
                area = 0.0f;
                ++k;
                s = i;
            } else {
                // Twice the trapezoid under the segment, signed by direction. The square 0,0 10,0
                // 10,10 0,10 sums to -200 for an area of 100; the factor does not matter for a
                // comparison.
                area += float(double(p.x - prev.x) * double(p.y + prev.y));
            }
            if (i == n - 1)
                closeTest(s, i);
            ATR atr;
            atr.SetPen(p.pen, down ? 1 : 0);
            const bool turn = (p.flags & DIGPOINT::F_TURN) != 0;
            atr.SetTurn(turn);
            atr.SetSm(!turn && (p.flags & DIGPOINT::F_SMOOTHED));
            atr.SetSt((p.flags & DIGPOINT::F_STENCIL) != 0);
            atr.SetDrill((p.flags & DIGPOINT::F_DRILL) != 0);
            if (p.flags & DIGPOINT::F_DRILL)
                ++drills;
            pts[size_t(i)] = tagAPOINT(float(p.x), float(p.y), atr);
            prev = p;
        }

        std::vector<tagAPOINT> out;
        out.reserve(size_t(n + drills + 1));
        auto copyOutside = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                tagAPOINT p = pts[size_t(i)];
                // Outside the boundary a drill point becomes two: a pen-up move to the hole, then
                // the same point with the pen down.
                if (p.atr.IsDrill()) {
                    p.atr.SetUpDown(0);
                    out.push_back(p);
                    p.atr.SetUpDown(1);
                }
                out.push_back(p);
            }
        };
        int boundary = 0;
        if (bs >= 0) {
            for (int i = bs; i <= be; ++i)
                out.push_back(pts[size_t(i)]);
            // Both ends count: a line from point 4 to 8 gives 5, and points 0 to 3 and 9 onwards
            // follow it.
            boundary = be - bs + 1;
            copyOutside(0, bs);
            copyOutside(be + 1, n);
        } else {
            copyOutside(0, n);
        }

        // The record changes only when every part could be made.
        CLS_IOKUS result(*record);
        if (!result.SetName(pd.name, pd.size, pd.width, pd.style, nullptr, nullptr))
            return 0;
        if (!result.SetPoints(out.data(), int(out.size()), boundary))
            return 0;
        result.boundaryBox.SetInt(extent);
        result.fullBox.SetInt(extent);
        *record = result;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
