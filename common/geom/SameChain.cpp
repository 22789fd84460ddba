/*
 * Decides whether two closed chains draw the same outline, and finds such copies among many.
 * SameChain goes from cheap to costly: boxes, then areas, then the points of each chain against an
 * EdgeGrid of the other. CopyFinder looks up kept chains by the lower left corner of their box and
 * hands the few that remain to SameChain. It keeps indexes and not points, so successive
 * FindOrKeep calls must pass the same point array.
 */
#include "common/geom/SameChain.h"
#include "common/geom/Plane.h"

#include <algorithm>
#include <cmath>

namespace geom {

namespace {

struct Box {
    // The sides start inverted, so the first point taken sets all four.
    double left = HUGE_VAL, bottom = HUGE_VAL, right = -HUGE_VAL, top = -HUGE_VAL;
    void Take(const tagAPOINT* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            left = std::min(left, double(p[i].x));
            right = std::max(right, double(p[i].x));
            bottom = std::min(bottom, double(p[i].y));
            top = std::max(top, double(p[i].y));
        }
    }
    bool Near(const Box& o, double tol) const
    {
        return std::fabs(left - o.left) <= tol && std::fabs(right - o.right) <= tol &&
               std::fabs(bottom - o.bottom) <= tol && std::fabs(top - o.top) <= tol;
    }
};

// The edges of a closed chain in cells of a grid, so that the distance of a point from the
// chain looks at the edges near it only. Each edge is in every cell its box, grown by the
// tolerance, touches.
class EdgeGrid {
public:
    EdgeGrid(const tagAPOINT* p, size_t n, const Box& box, double tol) : m_p(p), m_n(n), m_box(box), m_tol(tol)
    {
        const double w = box.right - box.left + 2 * tol, h = box.top - box.bottom + 2 * tol;
        // Aims at about one cell per edge, but never cells finer than 4 * tol: with w = h = 100, n
        // = 99 and a small tol the cell is sqrt(10000 / 100) = 10, which gives 11 columns of about
        // 9.09.
        m_cell = std::max({std::sqrt(w * h / double(n + 1)), 4 * tol, 1e-6});
        m_cols = std::max<long>(1, std::min<long>(1024, long(w / m_cell) + 1));
        m_rows = std::max<long>(1, std::min<long>(1024, long(h / m_cell) + 1));
        m_cellX = w / double(m_cols);
        m_cellY = h / double(m_rows);
        m_cells.assign(size_t(m_cols * m_rows), {});
        for (size_t i = 0; i < n; ++i) {
            const tagAPOINT& a = p[i];
            const tagAPOINT& b = p[(i + 1) % n];
            // Growing the edge's box by tol enters it in the cell of any point within tol of it,
            // so Near has to search one cell only.
            const long c0 = Col(std::min(a.x, b.x) - tol), c1 = Col(std::max(a.x, b.x) + tol);
            const long r0 = Row(std::min(a.y, b.y) - tol), r1 = Row(std::max(a.y, b.y) + tol);
            for (long r = r0; r <= r1; ++r)
                for (long c = c0; c <= c1; ++c)
                    m_cells[size_t(r * m_cols + c)].push_back(uint32_t(i));
        }
    }
    bool Near(double x, double y) const
    {
        if (x < m_box.left - m_tol || x > m_box.right + m_tol || y < m_box.bottom - m_tol || y > m_box.top + m_tol)
            return false;
        for (uint32_t i : m_cells[size_t(Row(y) * m_cols + Col(x))])
            if (SegmentDistance(x, y, m_p[i], m_p[(i + 1) % m_n]) <= m_tol)
                return true;
        return false;
    }

private:
    long Col(double x) const { return std::max(0L, std::min(m_cols - 1, long((x - m_box.left + m_tol) / m_cellX))); }
    long Row(double y) const { return std::max(0L, std::min(m_rows - 1, long((y - m_box.bottom + m_tol) / m_cellY))); }
    const tagAPOINT* m_p;
    size_t m_n;
    Box m_box;
    double m_tol, m_cell = 1, m_cellX = 1, m_cellY = 1;
    long m_cols = 1, m_rows = 1;
    std::vector<std::vector<uint32_t>> m_cells;
};

// Every vertex and every edge's middle of a lies near the chain of the grid.
bool AlongAll(const tagAPOINT* a, size_t na, const EdgeGrid& grid)
{
    for (size_t i = 0; i < na; ++i) {
        const tagAPOINT& p = a[i];
        const tagAPOINT& q = a[(i + 1) % na];
        if (!grid.Near(p.x, p.y) || !grid.Near((double(p.x) + q.x) / 2, (double(p.y) + q.y) / 2))
            return false;
    }
    return true;
}

}  // namespace

bool SameChain(const tagAPOINT* a, size_t na, const tagAPOINT* b, size_t nb, double tol)
{
    if (!a || !b || na < 3 || nb < 3)
        return false;
    Box ba, bb;
    ba.Take(a, na);
    bb.Take(b, nb);
    if (!ba.Near(bb, tol))
        return false;
    const double A = Area(a, na), B = Area(b, nb);
    if (!(A > 0) || !(B > 0))
        return false;
    const double length = std::max(ChainLength(a, na), ChainLength(b, nb));
    // length * tol is the area of a strip as wide as the tolerance along the longer chain. For a
    // square of side 1000 and the default tolerance the limit is 1000 + 4000 * 1.9685, about 8874.
    if (std::fabs(A - B) > CopyAreaShare * std::max(A, B) + length * tol)
        return false;
    // Both directions are needed: a may follow b everywhere while b has a detour that a lacks.
    return AlongAll(a, na, EdgeGrid(b, nb, bb, tol)) && AlongAll(b, nb, EdgeGrid(a, na, ba, tol));
}

int64_t CopyFinder::Key(double x, double y) const
{
    const double cell = 8 * m_tol;
    const int64_t cx = int64_t(std::floor(x / cell)), cy = int64_t(std::floor(y / cell));
    // Two cells may share a key; that only costs a comparison, since FindOrKeep checks the real
    // boxes.
    return cx * 0x100000001LL + cy;
}

// Needs last >= first. A chain of under three points or without area matches nothing in SameChain,
// so it is kept anew each time.
int CopyFinder::FindOrKeep(const tagAPOINT* p, uint32_t first, uint32_t last)
{
    const size_t n = size_t(last - first) + 1;
    Box box;
    box.Take(p + first, n);
    // The areas are summed only for chains of about the same box: most chains have none.
    double area = -1;
    const double cell = 8 * m_tol;
    // Corners within the tolerance of each other lie at most one cell of 8 * m_tol apart on either
    // axis, so the nine cells around the corner hold every candidate.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const auto range = m_buckets.equal_range(Key(box.left + dx * cell, box.bottom + dy * cell));
            for (auto it = range.first; it != range.second; ++it) {
                Kept& k = m_chains[size_t(it->second)];
                Box kb;
                kb.left = k.left, kb.bottom = k.bottom, kb.right = k.right, kb.top = k.top;
                if (!kb.Near(box, m_tol))
                    continue;
                if (area < 0)
                    area = Area(p + first, n);
                // Stored through the reference, so a kept chain's area is summed once however many
                // later chains ask for it.
                if (k.area < 0)
                    k.area = Area(p + k.first, size_t(k.last - k.first) + 1);
                if (std::fabs(k.area - area) > 0.05 * std::max(k.area, area))
                    continue;
                if (SameChain(p + first, n, p + k.first, size_t(k.last - k.first) + 1, m_tol))
                    return it->second;
            }
        }
    m_chains.push_back(Kept{first, last, box.left, box.bottom, box.right, box.top, area});
    m_buckets.emplace(Key(box.left, box.bottom), int(m_chains.size() - 1));
    return -1;
}

}  // namespace geom
