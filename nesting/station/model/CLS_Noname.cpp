#include "nesting/station/model/CLS_Noname.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_Options.h"
#include "common/IOKUS.h"
#include "common/SvHeap.h"
#include "runtime/CLS_LineKus.h"
#include "runtime/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "common/WinProc.h"
#include "common/Points.h"

namespace {

float Dist(tagFPOINT a, tagFPOINT b) { return std::hypot(b.x - a.x, b.y - a.y); }
tagFPOINT F(const tagAPOINT& p) { return tagFPOINT(p.x, p.y); }

// The point at distance d from a towards b (a itself when they coincide).
tagFPOINT Towards(tagFPOINT a, tagFPOINT b, float d)
{
    const float l = Dist(a, b);
    if (l == 0.0f)
        return a;
    return tagFPOINT(a.x + d * (b.x - a.x) / l, a.y + d * (b.y - a.y) / l);
}

tagAPOINT PenUp(tagAPOINT p)
{
    p.atr.SetPen(p.atr.GetTypPenAll(), 0);
    return p;
}

struct CutOptions {
    int boundary = 1, internal = 0, fullBoundary = 0, fullInternal = 0;
    CutOptions()
    {
        if (const CUTOPT* c = g_CuttingOptions) {
            boundary = c->BackupDistanceBoundary;
            internal = c->BackupDistanceInternal;
            fullBoundary = c->FullControlBoundary;
            fullInternal = c->FullControlInternal;
        }
    }
};

// The piece's outline as a line model; false when it cannot be built.
bool BuildLines(const HN_NestKus& piece, CLS_LineKus& lines)
{
    CLS_IOKUS record;
    if (piece.points && piece.pointCount > 0 && !record.SetPoints(piece.points, piece.pointCount, piece.outerCount))
        return false;
    record.boundaryBox = record.fullBox = piece.box;
    lines = record;
    return true;
}

// The line model flattened into the piece; false (piece unchanged) when the new outline
// cannot be had.
bool TakeLines(HN_NestKus& piece, CLS_LineKus& lines)
{
    tagAPOINT* made = nullptr;
    int outer = 0, total = 0;
    // A new process-heap array of total + 1 points, made before the old one goes.
    if (!lines.MakeArray(&made, &outer, &total) || !made)
        return false;
    SvHeapFree(piece.points);
    piece.points = made;
    piece.pointCount = total;
    piece.outerCount = outer;
    return true;
}

}  // namespace

bool CLS_Noname::TurnAtLeast(tagFPOINT p1, tagFPOINT p2, tagFPOINT p3, float t)
{
    const float l = Dist(p1, p2);
    if (l == 0.0f)
        return false;
    const tagFPOINT f((p2.x - p1.x) / l, (p2.y - p1.y) / l), g(f.y, -f.x);
    const float r = Dist(p2, p3);
    const double tr = double(t) * 3.1415927 / 180.0;
    const float c = float(std::cos(tr)), s = float(std::sin(tr));
    const tagFPOINT q(p2.x + r * (c * f.x + s * g.x), p2.y + r * (c * f.y + s * g.y));
    const float d1 = Dist(p3, p1), d2 = Dist(q, p1);
    return std::fabs(d2 - d1) < 2.0f || d1 <= d2;
}

std::vector<BackupCorner> CLS_Noname::FindBackupCorners(const CLS_LK& line, float backup, float angle)
{
    std::vector<BackupCorner> out;
    if (backup <= 0.0f || angle <= 0.0f || !line.points)
        return out;
    const int n = line.count;
    const tagAPOINT* p = line.points;
    try {
        out.reserve(20);
        for (int i = 0; i <= n - 2; ++i) {
            const tagAPOINT& a = p[i];
            const tagAPOINT& b = p[i + 1];
            if (SameXY(a, b))
                continue;
            int ci = i + 2 < n ? i + 2 : 1;  // the line is closed: after the last segment comes point 1
            if (SameXY(p[ci], b)) {
                if (i >= n - 3)
                    continue;
                ci = i + 3;
            }
            if (!TurnAtLeast(F(a), F(b), F(p[ci]), angle))
                continue;
            BackupCorner r{i, i + 1, Dist(F(a), F(b)), 0};
            tagFPOINT from = F(a);
            if (r.approach <= backup && !out.empty()) {
                const int previous = out.back().corner;
                for (int k = i - 1; k >= previous && k >= 0; --k) {
                    from = F(p[k]);
                    const float d = Dist(from, F(b));
                    if (d >= backup) {
                        r.start = k;
                        r.approach = d;
                        break;
                    }
                }
            }
            if (line.closed && n > 2) {
                const tagFPOINT beyond = Towards(F(b), tagFPOINT(2 * b.x - from.x, 2 * b.y - from.y), 50.0f);
                r.inside = IsPointInArea(tagAPOINT(beyond.x, beyond.y, ATR()), p, n) ? 1 : 0;
            }
            if (out.size() == out.capacity())
                out.reserve(out.size() + 40);
            out.push_back(r);
        }
    } catch (const std::bad_alloc&) {
        // the corners found so far
        sv::ReportCurrentException("corner search");
    }
    return out;
}

namespace {

// Whether the options ask for backups on this kind of line.
bool TakesBackups(const CLS_LK& line, const CutOptions& o)
{
    const bool outline = line.type == CLS_LK::LINE_OUTLINE;
    const bool inner = line.type == CLS_LK::LINE_INNER;
    return (outline && o.boundary) ||
           (inner && o.internal && (line.subtype == CLS_LK::SUB_PLAIN || line.subtype == CLS_LK::SUB_NOTCH));
}

// Whether this corner gets its backup; the full-control options ask for it at every corner.
bool CornerTakesBackup(const CLS_LK& line, const BackupCorner& r, const CutOptions& o)
{
    if (line.type == CLS_LK::LINE_OUTLINE)
        return r.inside || o.fullBoundary;
    if (line.closed && line.count >= 3)
        return !r.inside || o.fullInternal;
    return true;
}

// The cut path of one line being rebuilt with its backups.
struct BackupPath {
    std::vector<tagAPOINT> out;
    bool pending = false;  // the next point of the line is already written

    // A point of the line as it stands (a repeat of the last one left out).
    void Copy(const tagAPOINT& q)
    {
        if (pending) {
            pending = false;
            return;
        }
        if (out.empty() || !SameXY(out.back(), q))
            out.push_back(q);
    }
    // The start of an approach, unless the backup before wrote it already.
    void Start(const tagAPOINT& s)
    {
        if (pending)
            pending = false;
        else
            out.push_back(s);
    }
    // An approach no longer than the backup: to the corner, back to its start and on.
    void ShortBackup(const tagAPOINT& s, const tagAPOINT& c, bool fromFirst)
    {
        Start(s);
        out.push_back(PenUp(c));
        tagAPOINT s2 = s;
        if (fromFirst) {
            s2.atr = ATR();
            s2.atr.SetPen(0, 1);
        }
        out.push_back(s2);
        pending = true;
    }
    // A longer approach: the backup point b before the corner c, to the corner and back twice.
    void LongBackup(const tagAPOINT& s, const tagAPOINT& b, const tagAPOINT& c)
    {
        Start(s);
        out.push_back(b);
        out.push_back(PenUp(c));
        out.push_back(b);
        out.push_back(PenUp(c));
        pending = true;
    }
    // The same at the last point of the line: to the corner and back once.
    void LongBackupAtEnd(const tagAPOINT& s, const tagAPOINT& b, const tagAPOINT& c)
    {
        Start(s);
        out.push_back(b);
        out.push_back(PenUp(c));
        out.push_back(b);
    }
};

// The points of the line with a backup at each of its corners that takes one.
std::vector<tagAPOINT> BackedUpPoints(const CLS_LK& line, const std::vector<BackupCorner>& corners, float backup,
                                      const CutOptions& o)
{
    const int n = line.count;
    const tagAPOINT* p = line.points;
    BackupPath path;
    path.out.reserve(size_t(n) * 2 + corners.size() * 5);
    int pos = 0;
    for (const BackupCorner& r : corners) {
        for (int k = pos; k < r.start; ++k)
            path.Copy(p[k]);
        pos = r.corner;
        const tagAPOINT& s = p[r.start];
        const tagAPOINT& c = p[r.corner];
        const bool last = r.corner == n - 1;
        if (!CornerTakesBackup(line, r, o)) {
            path.Copy(s);
        } else if (r.approach <= backup) {
            path.ShortBackup(s, c, r.start == 0);
            if (last)
                return path.out;
            path.out.push_back(PenUp(c));
        } else {
            const tagFPOINT bf = Towards(F(c), F(s), backup);
            const tagAPOINT b(bf.x, bf.y, c.atr);
            if (last) {
                path.LongBackupAtEnd(s, b, c);
                return path.out;
            }
            path.LongBackup(s, b, c);
        }
    }
    for (int k = pos; k < n; ++k)
        path.Copy(p[k]);
    return path.out;
}

}  // namespace

int CLS_Noname::PrepareCutLines(HN_NestKus* piece, float backup, float angle)
{
    if (!piece)
        return -1;
    if (backup <= 0.0f || angle <= 0.0f)
        return 0;
    const CutOptions o;
    CLS_LineKus lines;
    if (!BuildLines(*piece, lines))
        return 0;
    try {
        for (int li = 0; li < lines.GetNumLines(); ++li) {
            CLS_LK* line = lines.GetLine(li);
            if (!line || !line->points || line->count < 2 || !TakesBackups(*line, o))
                continue;
            const std::vector<BackupCorner> corners = FindBackupCorners(*line, backup, angle);
            if (corners.empty())
                continue;
            const int n = line->count;
            std::vector<tagAPOINT> out = BackedUpPoints(*line, corners, backup, o);
            // The new points go behind the old ones first, so that a refusal leaves the line as
            // it was; then the old ones go.
            if (out.empty() || line->AppendPoints(out.data(), int(out.size())) < 0)
                return 0;
            line->DeletePoints(0, n - 1);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return TakeLines(*piece, lines) ? 1 : 0;
}

int CLS_Noname::MarkTurns(HN_NestKus* piece)
{
    if (!piece)
        return -1;
    const int32_t total = piece->pointCount, outer = std::min(piece->outerCount, total);
    const tagAPOINT* p = piece->points;
    if (!p || total < 1)
        return 0;
    tagAPOINT* out = SvHeapAllocArray<tagAPOINT>(size_t(total) + 1);
    if (!out)
        return 0;
    int32_t k = 0;
    // One list from first to end (exclusive); exact: only coinciding points merge.
    auto list = [&](int32_t first, int32_t end, bool exact) {
        out[k++] = p[first];
        int32_t i = first + 1;
        while (i < end - 1) {
            const tagAPOINT& a = p[i];
            const tagAPOINT& b = p[i + 1];
            const bool close = exact ? (a.x == b.x && a.y == b.y)
                                     : (std::fabs(a.x - b.x) < 0.5f && std::fabs(a.y - b.y) < 0.5f);
            out[k++] = a;
            if (a.atr.IsTurn() && b.atr.IsTurn() && a.atr.IsPen() && !b.atr.IsPen() && close)
                i += 2;
            else
                i += 1;
        }
        if (i < end)
            out[k++] = p[i];
        else if (!SameXY(out[k - 1], p[first]))
            out[k++] = p[first];  // the last pair merged: the list is closed again
    };
    if (outer > 0)
        list(0, outer, false);
    const int32_t newOuter = k;
    if (outer < total)
        list(outer, total, true);
    SvHeapFree(piece->points);
    piece->points = out;
    piece->outerCount = newOuter;
    piece->pointCount = k;
    return 0;
}

int CLS_Noname::MergeShortSegments(HN_NestKus* piece)
{
    if (!piece)
        return 0;
    if (piece->outerCount >= piece->pointCount)
        return 1;
    CLS_LineKus lines;
    if (!BuildLines(*piece, lines))
        return 0;
    for (int li = 0; li < lines.GetNumLines(); ++li) {
        CLS_LK* line = lines.GetLine(li);
        if (!line || line->type == CLS_LK::LINE_OUTLINE || line->type == CLS_LK::LINE_UNUSED || !line->closed ||
            line->count < 3 || !line->points)
            continue;
        const int n = line->count;
        tagAPOINT* p = line->points;
        const tagAPOINT p0 = p[0];
        tagAPOINT a = p[1], y = p[n - 2];
        const tagAPOINT z = p[n - 1];
        auto isNear = [](const tagAPOINT& u, const tagAPOINT& v) {
            return std::fabs(u.x - v.x) < 0.5f && std::fabs(u.y - v.y) < 0.5f;
        };
        if (!p0.atr.IsPen() && a.atr.IsPen() && isNear(p0, a))
            a = p[2];
        if (!z.atr.IsPen() && y.atr.IsPen() && isNear(z, y) && n >= 3)
            y = p[n - 3];
        const float la = Dist(F(p0), F(a)), ly = Dist(F(z), F(y));
        if (la == 0.0f || ly == 0.0f)
            continue;
        const tagFPOINT u1((a.x - p0.x) / la, (a.y - p0.y) / la), u2((y.x - z.x) / ly, (y.y - z.y) / ly);
        tagFPOINT s(u1.x + u2.x, u1.y + u2.y);
        const float ls = std::hypot(s.x, s.y);
        if (ls == 0.0f)
            s = tagFPOINT(-u1.y, u1.x);
        else
            s = tagFPOINT(s.x / ls, s.y / ls);
        bool found = false;
        tagAPOINT q;
        for (const float d : {-39.0f, 39.0f, -19.0f, 19.0f}) {
            q = tagAPOINT(p0.x + d * s.x, p0.y + d * s.y, p0.atr);
            if (line->IsPointIn(q)) {
                found = true;
                break;
            }
        }
        if (!found)
            continue;
        tagAPOINT lead = q;  // with P0's attribute as it was
        p[0].atr.SetPen(p0.atr.GetTypPenAll(), 1);
        tagAPOINT closing = q;
        closing.atr.SetPen(p0.atr.GetTypPenAll(), 1);
        if (line->AppendPoints(&closing, 1) < 0 || line->InsertPointBefore(0, lead) < 0)
            return 0;
    }
    return TakeLines(*piece, lines) ? 1 : 0;
}

int CLS_Noname::IsNearer(tagFPOINT a, tagFPOINT b, tagFPOINT c)
{
    return Dist(a, c) < Dist(a, b) ? 1 : 0;
}
