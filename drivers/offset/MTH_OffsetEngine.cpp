#include "MTH_OffsetEngine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace {

using Pt = MTH_OffsetPoint;

// A miter point may lie at most this many times the offset distance from its corner; beyond it
// (near reversals would fly off to infinity) the corner is cut square to its bisector there.
const double kMiterLimit = 5.0;
// The value of 1 + cos(turn) at that limit.
const double kMinMiter = 2.0 / (kMiterLimit * kMiterLimit);

// Flag bits of a notch: they travel with the spike, not with the point the spike stood on.
const uint32_t kNotchFlags = (1u << 5) | (1u << 6) | (1u << 7);

using Box = MTH_OffsetEngine::Box;

Box EdgeBox(const Pt& a, const Pt& b)
{
    Box r;
    r.Add(a);
    r.Add(b);
    return r;
}

bool SameXY(const Pt& a, const Pt& b) { return a.x == b.x && a.y == b.y; }

bool IsPen(const Pt& p) { return (p.state & Pt::StatePen) != 0; }

void SetPen(Pt& p, bool down)
{
    if (down) {
        p.state |= Pt::StatePen;
        p.attr |= 1u;
    } else {
        p.state &= ~Pt::StatePen;
        p.attr &= ~1u;
    }
}

// Crossing of p1-p2 with p3-p4 inside both segments.
bool Cross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
           float& x, float& y)
{
    const double d1x = double(x2) - x1, d1y = double(y2) - y1;
    const double d2x = double(x4) - x3, d2y = double(y4) - y3;
    const double den = d1x * d2y - d2x * d1y;
    if (std::fabs(den) < 1e-8)
        return false;
    const double na = (double(x3) - x1) * d2y - (double(y3) - y1) * d2x;
    const double nb = (double(x3) - x1) * d1y - d1x * (double(y3) - y1);
    const double ua = na / den, ub = nb / den;
    if (ua < 0.0 || ua > 1.0 || ub < 0.0 || ub > 1.0)
        return false;
    x = static_cast<float>(x1 + ua * d1x);
    y = static_cast<float>(y1 + ua * d1y);
    return true;
}

bool Cross(const Pt& a, const Pt& b, const Pt& c, const Pt& d, float& x, float& y)
{
    return Cross(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, x, y);
}

void Unit(double dx, double dy, double& ux, double& uy)
{
    const double l = std::sqrt(dx * dx + dy * dy);
    if (l > 0.0) {
        ux = dx / l;
        uy = dy / l;
    } else {
        ux = uy = 0.0;
    }
}

double Dist(float ax, float ay, float bx, float by)
{
    const double dx = double(ax) - bx, dy = double(ay) - by;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

MTH_OffsetEngine::MTH_OffsetEngine() = default;
MTH_OffsetEngine::~MTH_OffsetEngine() = default;

int MTH_OffsetEngine::Run(const MTH_OffsetPoint* points, int boundary, float d, float h)
{
    m_error = 0;
    m_lostSpikes = 0;
    m_seam = 0;
    m_count = 0;
    m_result.clear();
    m_work.clear();
    m_spikes.clear();
    if (!points || boundary < 4) {
        m_error = ErrTooFew;
        return 0;
    }
    try {
        // Orientation: the engine works on outlines whose signed sum S is not negative (clockwise
        // with y up), so that a positive d moves towards the enclosed area.
        double s = 0.0;
        for (int i = 0; i + 1 < boundary; ++i)
            s += (double(points[i + 1].x) - points[i].x) * (double(points[i + 1].y) + points[i].y);
        std::vector<Pt> run(points, points + boundary);
        if (s < 0.0) {
            std::reverse(run.begin(), run.end());
            if (!IsPen(points[0]) && IsPen(points[boundary - 1])) {
                SetPen(run.front(), false);
                SetPen(run.back(), true);
            }
        }
        // An outline given without its closing point is closed here rather than by writing the
        // first point over the last one, which would lose a vertex.
        if (!SameXY(run.front(), run.back())) {
            Pt c = run.front();
            SetPen(c, true);
            c.attr &= ~kNotchFlags;
            run.push_back(c);
        }
        for (Pt& p : run)
            p.state &= Pt::StatePen;

        Compact(run);
        if (run.size() < 4) {
            m_error = ErrTooFew;
            return 0;
        }
        LiftSpikes(run);
        if (run.size() < 4) {
            m_error = ErrTooFew;
            return 0;
        }
        MoveVertices(run, d);
        ResolveCorners(d);

        // Drop the deleted points before the spikes go back, so that no spike lands on an edge
        // that is no longer part of the outline.
        std::vector<Pt> kept;
        kept.reserve(m_count + 3 * m_spikes.size() + 1);
        for (int i = 0; i < m_count; ++i) {
            const Pt& p = m_work[i];
            if (p.state & Pt::StateDeleted)
                continue;
            // A cut leaves its crossing twice: keep it once, with the flags of both.
            if (!kept.empty() && SameXY(kept.back(), p))
                kept.back().attr |= p.attr & ~1u;
            else
                kept.push_back(p);
        }
        if (kept.size() >= 2 && !SameXY(kept.front(), kept.back())) {
            Pt c = kept.front();
            SetPen(c, true);
            kept.push_back(c);
        }
        m_work.swap(kept);
        m_count = static_cast<int>(m_work.size());

        PutSpikesBack(h);

        m_result.assign(m_work.begin(), m_work.begin() + m_count);
        for (Pt& p : m_result) {
            p.state &= Pt::StatePen;
            p.attr = (p.attr & ~1u) | (p.state & Pt::StatePen);
        }
        if (!m_result.empty())
            SetPen(m_result.front(), false);
        if (m_lostSpikes)
            m_error = ErrSpikeLost;
        m_work.clear();
        return 1;
    } catch (const std::bad_alloc&) {
        m_result.clear();
        m_work.clear();
        m_error = ErrMemory;
        return 0;
    }
}

// Drops points that lie within 5 units (10 for pen-up moves) of the last kept point. A spike base
// is never dropped: it takes the place of the point before it.
void MTH_OffsetEngine::Compact(std::vector<MTH_OffsetPoint>& run) const
{
    const size_t m = run.size();
    size_t a = 0;
    for (size_t b = 1; b < m; ++b) {
        const float dx = run[a].x - run[b].x, dy = run[a].y - run[b].y;
        const float q = dx * dx + dy * dy;
        const bool pen = IsPen(run[b]);
        if ((pen && q <= 25.0f) || (!pen && q <= 100.0f)) {
            if (b + 2 < m && SameXY(run[b], run[b + 2]))
                run[a] = run[b];
            if (!IsPen(run[a]) && a > 0)
                SetPen(run[a], pen);
        } else {
            run[++a] = run[b];
        }
    }
    run.resize(a + 1);
    // The run stays closed: a closing point dropped as too close gives its place to the first.
    if (run.size() >= 2) {
        run.back().x = run.front().x;
        run.back().y = run.front().y;
    }
}

// Takes out every notch spike (a point, its tip, the same point again) and keeps it aside; the
// point the spike stood on stays, with the fields of the return point.
void MTH_OffsetEngine::LiftSpikes(std::vector<MTH_OffsetPoint>& run)
{
    size_t w = 0;
    for (size_t r = 0; r < run.size(); ++r) {
        run[w++] = run[r];
        while (w >= 3 && SameXY(run[w - 1], run[w - 3])) {
            Spike s;
            s.base = run[w - 3];
            s.tip = run[w - 2];
            m_spikes.push_back(s);
            Pt back = run[w - 1];
            back.attr &= ~kNotchFlags;
            w -= 2;
            run[w - 1] = back;
        }
    }
    run.resize(w);
}

// Moves every vertex along its corner bisector so that it lies at distance d from both of its
// edges, and marks the edges whose moved direction runs against the unmoved one.
void MTH_OffsetEngine::MoveVertices(const std::vector<MTH_OffsetPoint>& run, float d)
{
    const int m = static_cast<int>(run.size());
    m_work.clear();
    m_work.reserve(2 * m + 3 * m_spikes.size() + 10);
    for (int i = 0; i < m; ++i) {
        const Pt& cur = run[i];
        const Pt& prev = (i == 0) ? run[m - 2] : run[i - 1];
        const Pt& next = (i == m - 1) ? run[1] : run[i + 1];
        double ix, iy, ox, oy;
        Unit(double(cur.x) - prev.x, double(cur.y) - prev.y, ix, iy);
        Unit(double(next.x) - cur.x, double(next.y) - cur.y, ox, oy);
        const double sx = ix + ox, sy = iy + oy;
        const double c = ox * sx + oy * sy;
        Pt p = cur;
        p.state &= Pt::StatePen;
        p.ox = cur.x;
        p.oy = cur.y;
        if (c >= kMinMiter) {
            p.x = static_cast<float>(cur.x + d / c * sy);
            p.y = static_cast<float>(cur.y - d / c * sx);
            m_work.push_back(p);
        } else {
            // Bevel: one point at distance d from each edge. Where the two moved edges run
            // towards each other the bevel edge is a loop by construction: it is marked
            // reversed so that the corner resolution cuts it at the crossing of the edges.
            const bool converging = (ix * oy - iy * ox) * d < 0.0;
            double ax = d * iy, ay = -d * ix;  // offset of the edge that enters
            double bx = d * oy, by = -d * ox;  // offset of the edge that leaves
            if (!converging) {
                // Cut the miter square to its bisector at the miter limit.
                double mx = sy, my = -sx;
                Unit(mx, my, mx, my);
                if (d < 0) {
                    mx = -mx;
                    my = -my;
                }
                const double lim = kMiterLimit * std::fabs(d);
                const double di = ix * mx + iy * my, dout = ox * mx + oy * my;
                if (std::fabs(di) > 1e-6 && std::fabs(dout) > 1e-6) {
                    const double ti = (lim - (ax * mx + ay * my)) / di;
                    const double to = (lim - (bx * mx + by * my)) / dout;
                    ax += ti * ix;
                    ay += ti * iy;
                    bx += to * ox;
                    by += to * oy;
                }
            }
            p.x = static_cast<float>(cur.x + ax);
            p.y = static_cast<float>(cur.y + ay);
            if (converging && i != m - 1)
                p.state |= Pt::StateReversed;
            m_work.push_back(p);
            if (i != m - 1) {  // the last vertex is the first one again
                Pt q = p;
                q.x = static_cast<float>(cur.x + bx);
                q.y = static_cast<float>(cur.y + by);
                q.state &= Pt::StatePen;
                q.attr &= 1u;
                SetPen(q, true);
                m_work.push_back(q);
            }
        }
    }
    m_count = static_cast<int>(m_work.size());
    for (int k = 0; k + 1 < m_count; ++k) {
        Pt& a = m_work[k];
        const Pt& b = m_work[k + 1];
        const double ux = double(b.ox) - a.ox, uy = double(b.oy) - a.oy;
        const double mx = double(b.x) - a.x, my = double(b.y) - a.y;
        if (ux * mx + uy * my < 0.0)
            a.state |= Pt::StateReversed;
    }
}

void MTH_OffsetEngine::BuildBlocks()
{
    m_blocks.assign(m_count / kBlock + 1, Box());
    for (int k = 0; k < m_count; ++k) {
        m_blocks[k / kBlock].Add(m_work[k]);
        if (k % kBlock == 0 && k > 0)
            m_blocks[k / kBlock - 1].Add(m_work[k]);
    }
}

// Moves a working point to (x, y), keeping the block boxes around it.
void MTH_OffsetEngine::MovePoint(int k, float x, float y)
{
    m_work[k].x = x;
    m_work[k].y = y;
    m_blocks[k / kBlock].Add(x, y);
    if (k % kBlock == 0 && k > 0)
        m_blocks[k / kBlock - 1].Add(x, y);
}

// A box that holds the working points first..last (perhaps more).
MTH_OffsetEngine::Box MTH_OffsetEngine::RangeBox(int first, int last) const
{
    Box r;
    int k = first;
    while (k <= last) {
        if (k % kBlock == 0 && k + kBlock <= last) {
            r.Add(m_blocks[k / kBlock]);
            k += kBlock;
        } else {
            r.Add(m_work[k]);
            ++k;
        }
    }
    return r;
}

void MTH_OffsetEngine::ResolveCorners(float d)
{
    const float ad = std::fabs(d);
    BuildBlocks();
    for (int i = 0; i < m_count - 1; ++i) {
        Pt& p = m_work[i];
        if (!(p.state & Pt::StateReversed) || (p.state & Pt::StateDeleted))
            continue;
        int r = LocalLoop(i);
        if (r >= 0) {
            i = r;
            continue;
        }
        const Pt& p0 = m_work[0];
        if (Dist(m_work[i].ox, m_work[i].oy, p0.ox, p0.oy) < ad ||
            Dist(m_work[i + 1].ox, m_work[i + 1].oy, p0.ox, p0.oy) < ad) {
            r = StartLoop(i);
            if (r >= 0) {
                i = r;
                continue;
            }
        }
        DeleteAtCorner(i, d);
    }
}

// A loop that starts at the reversed edge i: an edge at or after i crossing an earlier edge.
int MTH_OffsetEngine::LocalLoop(int i)
{
    if (i == 0)
        return -1;
    const int w = std::max(1, m_count / 4);
    const int jEnd = std::min(m_count - 1, i + w);
    auto usable = [this](int k, uint32_t mask) {
        return !(m_work[k].state & mask) && !(m_work[k + 1].state & Pt::StateDeleted);
    };
    const Box a = RangeBox(i + 1, jEnd);
    for (int we = i; we > 0; we -= 20) {
        const int ws = std::max(0, we - 20);
        Box win;
        for (int k = ws; k <= we; ++k)
            win.Add(m_work[k]);
        if (win.Overlaps(a)) {
            for (int j = i; j < jEnd; ++j) {
                if (j % kBlock == 0 && !m_blocks[j / kBlock].Overlaps(win)) {
                    j += kBlock - 1;  // no edge of this block comes near the window
                    continue;
                }
                if (!usable(j, Pt::StateReversed | Pt::StateDeleted))
                    continue;
                const Box bj = EdgeBox(m_work[j], m_work[j + 1]);
                if (!bj.Overlaps(win))
                    continue;
                for (int e = ws; e < we; ++e) {
                    if (!usable(e, Pt::StateReversed | Pt::StateDeleted))
                        continue;
                    if (!EdgeBox(m_work[e], m_work[e + 1]).Overlaps(bj))
                        continue;
                    float x, y;
                    if (!Cross(m_work[e], m_work[e + 1], m_work[j], m_work[j + 1], x, y))
                        continue;
                    if (j + 2 == m_count && e <= m_seam)
                        continue;
                    // A loop of the offset is the smaller part of the outline; a crossing
                    // across the start would otherwise cut off most of the outline.
                    if (2 * (j - e) > m_count)
                        continue;
                    MovePoint(e + 1, x, y);
                    MovePoint(j, x, y);
                    m_work[e + 1].state &= ~Pt::StateReversed;
                    for (int k = e + 2; k < j; ++k)
                        m_work[k].state |= Pt::StateDeleted;
                    return j;
                }
            }
        }
        if (ws == 0)
            break;
    }
    return -1;
}

// A loop that wraps around the start of the closed outline: an edge near the end crossing one
// near the start. The outline then runs from that crossing to the same crossing.
int MTH_OffsetEngine::StartLoop(int i)
{
    const int q = m_count / 4;
    if (i >= q && i <= m_count - q)
        return -1;
    const int hi = static_cast<int>(m_count * 0.666);
    const int lo = static_cast<int>(m_count * 0.3333);
    const uint32_t bad = Pt::StateReversed | Pt::StateDeleted;
    auto usable = [this, bad](int k) {
        return !(m_work[k].state & bad) && !(m_work[k + 1].state & Pt::StateDeleted);
    };
    // Cuts at the crossing of edge `early` with edge `late`, unless that would keep the smaller
    // part of the outline.
    auto cut = [this](int early, int late) {
        float x, y;
        if (!EdgeBox(m_work[early], m_work[early + 1])
                 .Overlaps(EdgeBox(m_work[late], m_work[late + 1])) ||
            !Cross(m_work[late], m_work[late + 1], m_work[early], m_work[early + 1], x, y) ||
            2 * (m_count - 1 - late + early) > m_count)
            return false;
        const bool pen0 = IsPen(m_work[0]);
        MovePoint(early, x, y);
        MovePoint(late + 1, x, y);
        m_count = late + 2;
        m_seam = early;
        m_work[late + 1].state &= ~Pt::StateReversed;
        for (int t = 0; t < early; ++t)
            m_work[t].state |= Pt::StateDeleted;
        SetPen(m_work[early], pen0);
        return true;
    };
    if (i > m_count - q) {
        for (int k = std::min(i, m_count - 2); k > hi; --k)
            for (int e = 0; usable(k) && e < lo; ++e)
                if (usable(e) && cut(e, k))
                    return m_count;
    } else {
        for (int k = i; k < lo; ++k)
            for (int e = m_count - 2; usable(k) && e > hi; --e)
                if (usable(e) && cut(k, e))
                    return k;
    }
    return -1;
}

// No loop found: the end of the reversed edge that moved less is dropped, and with it its
// neighbours that lie within the offset distance of the other end. The first and last points,
// which close the outline, stay.
void MTH_OffsetEngine::DeleteAtCorner(int i, float d)
{
    const float ad = std::fabs(d);
    Pt& a = m_work[i];
    Pt& b = m_work[i + 1];
    const double ma = Dist(a.x, a.y, a.ox, a.oy), mb = Dist(b.x, b.y, b.ox, b.oy);
    const int last = m_count - 1;
    if (mb > ma) {
        const float rx = b.ox, ry = b.oy;
        if (i <= 0 || i >= last)
            return;
        a.state |= Pt::StateDeleted;
        for (int k = i - 1; k > 0 && Dist(m_work[k].ox, m_work[k].oy, rx, ry) < ad; --k)
            m_work[k].state |= Pt::StateDeleted;
    } else {
        const float rx = a.ox, ry = a.oy;
        if (i + 1 <= 0 || i + 1 >= last)
            return;
        b.state |= Pt::StateDeleted;
        for (int k = i + 2; k < last && Dist(m_work[k].ox, m_work[k].oy, rx, ry) < ad; ++k)
            m_work[k].state |= Pt::StateDeleted;
    }
}

// Each lifted spike goes back where its line, extended from the base, crosses the new outline
// nearest to its (shifted) tip.
void MTH_OffsetEngine::PutSpikesBack(float h)
{
    for (const Spike& s : m_spikes) {
        double ux, uy;
        Unit(double(s.base.x) - s.tip.x, double(s.base.y) - s.tip.y, ux, uy);
        const double ah = std::fabs(h);
        const float bx = static_cast<float>(s.base.x + 100.0 * ah * ux);
        const float by = static_cast<float>(s.base.y + 100.0 * ah * uy);
        float tx = s.tip.x, ty = s.tip.y;
        if (h > 0) {
            tx = static_cast<float>(s.tip.x + h * ux);
            ty = static_cast<float>(s.tip.y + h * uy);
        }
        Box line;
        line.Add(bx, by);
        line.Add(tx, ty);
        int best = -1;
        float cx = 0, cy = 0;
        double bestDist = 0;
        for (int e = 0; e + 1 < m_count; ++e) {
            if (e + 2 < m_count && SameXY(m_work[e], m_work[e + 2])) {
                ++e;  // a spike already put back: both of its edges
                continue;
            }
            if (!EdgeBox(m_work[e], m_work[e + 1]).Overlaps(line))
                continue;
            float x, y;
            if (!Cross(bx, by, tx, ty, m_work[e].x, m_work[e].y, m_work[e + 1].x, m_work[e + 1].y,
                       x, y))
                continue;
            const double dist = Dist(x, y, tx, ty);
            if (best < 0 || dist < bestDist) {
                best = e;
                bestDist = dist;
                cx = x;
                cy = y;
            }
        }
        if (best < 0) {
            ++m_lostSpikes;
            continue;
        }
        Pt c = s.base;
        c.x = cx;
        c.y = cy;
        c.state = Pt::StatePen;
        c.attr |= 1u;
        Pt t = s.tip;
        t.x = tx;
        t.y = ty;
        t.state = Pt::StatePen;
        t.attr |= 1u;
        // A crossing on a vertex of the outline uses that vertex as the foot of the spike.
        const Pt ins[3] = {c, t, c};
        const Pt* from = ins;
        const Pt* to = ins + 3;
        if (SameXY(c, m_work[best]))
            ++from;
        else if (SameXY(c, m_work[best + 1]))
            --to;
        m_work.insert(m_work.begin() + best + 1, from, to);
        m_count += static_cast<int>(to - from);
    }
}
