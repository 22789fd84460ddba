#include "drivers/offset/MTH_OffsetEngine.h"
#include "common/SameXY.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <stdexcept>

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
    m_count = 0;
    m_result.clear();
    m_work.clear();
    m_spikes.clear();
    if (!points || boundary < 4) {
        m_error = ErrTooFew;
        return 0;
    }
    // A point at no finite place has no edge to move and would size the crossing grid beyond
    // any memory: such an outline is not one.
    for (int i = 0; i < boundary; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
            m_error = ErrTooFew;
            return 0;
        }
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
        // The moved outline crosses itself where the offset leaves no room; the outline that
        // remains is its largest loop of the right orientation. None: the piece is too small
        // for this offset.
        if (!Untangle()) {
            m_result.clear();
            m_work.clear();
            m_error = ErrTooFew;
            return 0;
        }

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
    } catch (const std::exception&) {
        // No room, or sizes past what a container can hold: the call fails, the caller goes on.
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

// Moves the outline by d. A corner that opens towards the side the outline moves to takes the
// miter point, cut square to its bisector at the miter limit. A corner on the other side takes
// the miter point when its edges reach it (each within half of its length), and otherwise the
// ends of both moved edges with the corner itself between them: the loop the moved edges make
// there is then closed, and the untangling cuts it at their crossing.
void MTH_OffsetEngine::MoveVertices(const std::vector<MTH_OffsetPoint>& run, float d)
{
    const int m = static_cast<int>(run.size());  // run[m - 1] is run[0] again
    m_work.clear();
    m_work.reserve(3 * m + 3 * m_spikes.size() + 10);
    // A moved point; `own` keeps the vertex's attribute, the others only draw.
    auto add = [this](const Pt& from, double x, double y, bool own) {
        Pt p = from;
        p.state &= Pt::StatePen;
        p.ox = from.x;
        p.oy = from.y;
        p.x = static_cast<float>(x);
        p.y = static_cast<float>(y);
        if (!own) {
            p.attr &= 1u;
            SetPen(p, true);
        }
        m_work.push_back(p);
    };
    for (int i = 0; i + 1 < m; ++i) {
        const Pt& cur = run[i];
        const Pt& prev = (i == 0) ? run[m - 2] : run[i - 1];
        const Pt& next = run[i + 1];
        const double lin = Dist(prev.x, prev.y, cur.x, cur.y);
        const double lout = Dist(cur.x, cur.y, next.x, next.y);
        double ix, iy, ox, oy;
        Unit(double(cur.x) - prev.x, double(cur.y) - prev.y, ix, iy);
        Unit(double(next.x) - cur.x, double(next.y) - cur.y, ox, oy);
        const double sx = ix + ox, sy = iy + oy;
        const double c = ox * sx + oy * sy;   // 1 + cos(turn)
        const double sn = ix * oy - iy * ox;  // sin(turn)
        const bool converging = sn * d < 0.0;
        if (converging) {
            // The miter point lies |d| tan(turn / 2) along each edge from the corner.
            if (c > 1e-9 && 2.0 * std::fabs(d) * std::fabs(sn) / c <= std::min(lin, lout)) {
                add(cur, cur.x + d / c * sy, cur.y - d / c * sx, true);
            } else {
                add(cur, cur.x + d * iy, cur.y - d * ix, true);
                add(cur, cur.x, cur.y, false);
                add(cur, cur.x + d * oy, cur.y - d * ox, false);
            }
        } else if (c >= kMinMiter) {
            add(cur, cur.x + d / c * sy, cur.y - d / c * sx, true);
        } else {
            // Cut the miter square to its bisector at the miter limit.
            double ax = d * iy, ay = -d * ix;  // offset of the edge that enters
            double bx = d * oy, by = -d * ox;  // offset of the edge that leaves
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
            add(cur, cur.x + ax, cur.y + ay, true);
            add(cur, cur.x + bx, cur.y + by, false);
        }
    }
    // The closing point: the first moved point, with the fields of the closing vertex.
    Pt close = run[m - 1];
    close.state &= Pt::StatePen;
    close.ox = close.x;
    close.oy = close.y;
    close.x = m_work.front().x;
    close.y = m_work.front().y;
    m_work.push_back(close);
    m_count = static_cast<int>(m_work.size());
}

namespace {

// Merges repeated points (the first keeps its fields and takes the flags of the others) and
// takes out zero-width back-and-forth steps, which the moved outline may hold where it folds.
// Points closer than this are one point (a crossing found a rounding error away from a vertex).
const double kSamePoint = 0.01;

bool Near(const Pt& a, const Pt& b)
{
    return std::fabs(double(a.x) - b.x) < kSamePoint && std::fabs(double(a.y) - b.y) < kSamePoint;
}

void DropRepeats(std::vector<Pt>& ring)
{
    size_t w = 0;
    for (size_t r = 0; r < ring.size(); ++r) {
        if (w > 0 && Near(ring[w - 1], ring[r])) {
            ring[w - 1].attr |= ring[r].attr & ~1u;
            continue;
        }
        ring[w++] = ring[r];
        while (w >= 3 && Near(ring[w - 1], ring[w - 3])) {
            ring[w - 3].attr |= (ring[w - 2].attr | ring[w - 1].attr) & ~1u;
            w -= 2;
        }
    }
    ring.resize(w);
    if (ring.size() >= 2 && Near(ring.front(), ring.back())) {
        ring.back().x = ring.front().x;
        ring.back().y = ring.front().y;
    } else if (!ring.empty()) {
        Pt c = ring.front();
        SetPen(c, true);
        ring.push_back(c);
    }
}

enum class Split { Fail, Simple, Changed };

struct Crossing {
    int a, b;      // edges a < b
    double t, u;   // where on each: P(a) + t (P(a + 1) - P(a)), likewise u on b
};

double Orient(const Pt& a, const Pt& b, const Pt& c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Smallest signed sum (the engine's orientation measure, halved: the area) a loop must have to
// count as an outline.
const double kMinArea = 25.0;

// The crossings of the ring's n edges (pairs a < b, sorted, each once), found with a grid of
// cells about an edge long, and the ring's signed sum; false when no grid can be made.
bool FindCrossings(const std::vector<Pt>& ring, int n, std::vector<Crossing>& found, double& sum)
{
    Box box;
    double perimeter = 0.0;
    sum = 0.0;
    for (int i = 0; i < n; ++i) {
        box.Add(ring[i]);
        perimeter += Dist(ring[i].x, ring[i].y, ring[i + 1].x, ring[i + 1].y);
        sum += (double(ring[i + 1].x) - ring[i].x) * (double(ring[i + 1].y) + ring[i].y);
    }
    const double w = double(box.x1) - box.x0, h = double(box.y1) - box.y0;
    // Points moved past the float range (an outline near its limits) give no grid.
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(perimeter))
        return false;
    double cs = std::max(perimeter / n, std::sqrt(w * h / (4.0 * n)));
    if (!(cs > 0.0))
        cs = 1.0;
    const int nx = static_cast<int>(w / cs) + 1, ny = static_cast<int>(h / cs) + 1;
    const double gx0 = box.x0, gy0 = box.y0;

    // Calls f(cell) for every cell edge e passes through (a little more on the sides).
    auto forCells = [&](int e, auto&& f) {
        const double ax = (ring[e].x - gx0) / cs, ay = (ring[e].y - gy0) / cs;
        const double bx = (ring[e + 1].x - gx0) / cs, by = (ring[e + 1].y - gy0) / cs;
        const double ylo = std::min(ay, by), yhi = std::max(ay, by);
        const int r0 = std::max(0, static_cast<int>(std::floor(ylo - 1e-7)));
        const int r1 = std::min(ny - 1, static_cast<int>(std::floor(yhi + 1e-7)));
        for (int r = r0; r <= r1; ++r) {
            double xa, xb;
            if (yhi - ylo < 1e-12) {
                xa = std::min(ax, bx);
                xb = std::max(ax, bx);
            } else {
                const double y0 = std::max(ylo, double(r)), y1 = std::min(yhi, double(r + 1));
                xa = ax + (y0 - ay) / (by - ay) * (bx - ax);
                xb = ax + (y1 - ay) / (by - ay) * (bx - ax);
                if (xa > xb)
                    std::swap(xa, xb);
            }
            const int c0 = std::max(0, static_cast<int>(std::floor(xa - 1e-7)));
            const int c1 = std::min(nx - 1, static_cast<int>(std::floor(xb + 1e-7)));
            for (int c = c0; c <= c1; ++c)
                f(static_cast<size_t>(r) * nx + c);
        }
    };
    const size_t cells = static_cast<size_t>(nx) * ny;
    std::vector<int> start(cells + 1, 0);
    for (int e = 0; e < n; ++e)
        forCells(e, [&](size_t c) { ++start[c + 1]; });
    for (size_t c = 0; c < cells; ++c)
        start[c + 1] += start[c];
    std::vector<int> edges(start[cells]);
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int e = 0; e < n; ++e)
            forCells(e, [&](size_t c) { edges[fill[c]++] = e; });
    }

    found.clear();
    for (size_t c = 0; c < cells; ++c) {
        for (int p = start[c]; p < start[c + 1]; ++p) {
            for (int q = p + 1; q < start[c + 1]; ++q) {
                int a = edges[p], b = edges[q];
                if (a > b)
                    std::swap(a, b);
                if (b - a == 1 || (a == 0 && b == n - 1))
                    continue;
                const Pt &p0 = ring[a], &p1 = ring[a + 1], &q0 = ring[b], &q1 = ring[b + 1];
                if (!EdgeBox(p0, p1).Overlaps(EdgeBox(q0, q1)))
                    continue;
                const double d1 = Orient(q0, q1, p0), d2 = Orient(q0, q1, p1);
                if (d2 == 0.0 || (d1 != 0.0 && (d1 > 0.0) == (d2 > 0.0)))
                    continue;
                const double d3 = Orient(p0, p1, q0), d4 = Orient(p0, p1, q1);
                if (d4 == 0.0 || (d3 != 0.0 && (d3 > 0.0) == (d4 > 0.0)))
                    continue;
                found.push_back({a, b, d1 / (d1 - d2), d3 / (d3 - d4)});
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Crossing& x, const Crossing& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Crossing& x, const Crossing& y) {
                                return x.a == y.a && x.b == y.b;
                            }),
                found.end());

    return true;
}

// The ring cut at its crossings: the n vertices, then two nodes per crossing (one on each of its
// edges), each with its edge, its place along the edge and its point; following `next` from a
// node runs along one loop (at a crossing each strand goes on along the other).
struct LoopGraph {
    std::vector<int> edgeOf, next;
    std::vector<double> x, y;
};

LoopGraph CutAtCrossings(const std::vector<Pt>& ring, int n, const std::vector<Crossing>& found)
{
    LoopGraph g;
    const int k = static_cast<int>(found.size());
    const int nodes = n + 2 * k;
    std::vector<int> edgeOf(nodes);
    std::vector<double> nx_(nodes), ny_(nodes), tOf(nodes);
    for (int i = 0; i < n; ++i) {
        edgeOf[i] = i;
        tOf[i] = -1.0;
        nx_[i] = ring[i].x;
        ny_[i] = ring[i].y;
    }
    for (int j = 0; j < k; ++j) {
        const Crossing& x = found[j];
        const Pt &p0 = ring[x.a], &p1 = ring[x.a + 1];
        const double px = p0.x + x.t * (double(p1.x) - p0.x);
        const double py = p0.y + x.t * (double(p1.y) - p0.y);
        for (int s = 0; s < 2; ++s) {
            const int id = n + 2 * j + s;
            edgeOf[id] = s ? x.b : x.a;
            tOf[id] = s ? x.u : x.t;
            nx_[id] = px;
            ny_[id] = py;
        }
    }
    std::vector<int> order(nodes);
    for (int i = 0; i < nodes; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        return edgeOf[x] != edgeOf[y] ? edgeOf[x] < edgeOf[y] : tOf[x] < tOf[y];
    });
    std::vector<int> next(nodes);
    for (int i = 0; i < nodes; ++i)
        next[order[i]] = order[(i + 1) % nodes];
    for (int j = 0; j < k; ++j)
        std::swap(next[n + 2 * j], next[n + 2 * j + 1]);

    g.edgeOf = std::move(edgeOf);
    g.next = std::move(next);
    g.x = std::move(nx_);
    g.y = std::move(ny_);
    return g;
}

// The first node of the loop with the largest area above kMinArea; -1 when none has it.
int LargestLoop(const LoopGraph& g)
{
    const std::vector<int>& next = g.next;
    const int nodes = static_cast<int>(next.size());
    std::vector<char> seen(nodes, 0);
    int best = -1;
    double bestArea = kMinArea;
    for (int s = 0; s < nodes; ++s) {
        if (seen[s])
            continue;
        double area = 0.0;
        int v = s;
        do {
            seen[v] = 1;
            const int u = next[v];
            area += (g.x[u] - g.x[v]) * (g.y[u] + g.y[v]);
            v = u;
        } while (v != s);
        area /= 2;
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

// The ring replaced by the loop through node best, started at its first vertex so that the
// outline starts where it did.
void KeepLoop(std::vector<Pt>& ring, int n, const LoopGraph& g, int best)
{
    const std::vector<int>& next = g.next;
    const std::vector<int>& edgeOf = g.edgeOf;
    std::vector<char> inLoop(n + 1, 0);
    int first = best;
    {
        int v = best;
        do {
            if (v < n) {
                inLoop[v] = 1;
                if (first >= n || v < first)
                    first = v;
            }
            v = next[v];
        } while (v != best);
    }
    std::vector<Pt> out;
    int v = first;
    do {
        if (v < n) {
            out.push_back(ring[v]);
        } else {
            // A crossing takes the fields of the end of the edge it lies on (that point has
            // gone with the cut loop), or only draws if that point is still on the outline.
            const int e = edgeOf[v];
            Pt p = ring[e + 1];
            if (inLoop[(e + 1) % n])
                p.attr &= 1u;
            p.x = static_cast<float>(g.x[v]);
            p.y = static_cast<float>(g.y[v]);
            SetPen(p, true);
            out.push_back(p);
        }
        v = next[v];
    } while (v != first);
    Pt close = (first == 0) ? ring[n] : out.front();
    close.x = out.front().x;
    close.y = out.front().y;
    SetPen(close, true);
    out.push_back(close);
    ring.swap(out);
}

// Finds every crossing of the closed ring (ring.back() is ring.front()) with a uniform grid of
// cells about an edge long, cuts the ring into loops at them (at a crossing each strand goes on
// along the other), and keeps the loop with the largest positive area. Edges are taken as
// half-open (the end point belongs to the next edge), so a vertex lying on another edge counts
// once; touching counts as crossing, so that the loop kept does not touch itself either.
Split SplitLoops(std::vector<Pt>& ring)
{
    const int n = static_cast<int>(ring.size()) - 1;
    if (n < 3)
        return Split::Fail;
    std::vector<Crossing> found;
    double sum = 0.0;
    if (!FindCrossings(ring, n, found, sum))
        return Split::Fail;
    if (found.empty())
        return sum / 2 > kMinArea ? Split::Simple : Split::Fail;
    const LoopGraph g = CutAtCrossings(ring, n, found);
    const int best = LargestLoop(g);
    if (best < 0)
        return Split::Fail;
    KeepLoop(ring, n, g, best);
    return Split::Changed;
}

}  // namespace

// Cuts the moved outline at its crossings and keeps its largest loop of the right orientation.
// Rounding the crossings to single precision can leave a tiny crossing: the ring is checked
// again until none is found.
bool MTH_OffsetEngine::Untangle()
{
    for (int pass = 0; pass < 4; ++pass) {
        DropRepeats(m_work);
        const Split s = SplitLoops(m_work);
        if (s == Split::Fail)
            return false;
        if (s == Split::Simple)
            break;
    }
    DropRepeats(m_work);
    m_count = static_cast<int>(m_work.size());
    return m_count >= 4;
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
        // A crossing on a vertex of the outline (or a rounding error away from one) uses that
        // vertex as the foot of the spike.
        for (int end = best; end <= best + 1; ++end)
            if (Dist(cx, cy, m_work[end].x, m_work[end].y) < 0.05) {
                cx = m_work[end].x;
                cy = m_work[end].y;
                break;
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
        // The spike goes in as foot, tip, foot; where the foot is a vertex of the outline, that
        // vertex is the first (or the last) foot. Both feet get the one position.
        int at = best + 1;
        if (!SameXY(c, m_work[best])) {
            m_work.insert(m_work.begin() + at, c);
            ++at;
        }
        m_work.insert(m_work.begin() + at, t);
        if (!SameXY(c, m_work[at + 1]))
            m_work.insert(m_work.begin() + at + 1, c);
        m_work[at + 1].x = m_work[at - 1].x;
        m_work[at + 1].y = m_work[at - 1].y;
        m_count = static_cast<int>(m_work.size());
    }
}
