// The copy rule: when a closed outline is the same outline as another, whatever its vertices,
// first point, direction or the kind of entity that drew it. Pattern exports draw every outline
// again (on a layer of their own, resampled), and hand-made drawings hold outlines drawn twice.
#pragma once

#include "common/Points.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace geom {

// How far a copy may lie from the outline it copies, in output units (thousandths of an inch):
// 0.05 mm, the points as the import holds them after the drawing's unit factor.
constexpr double CopyTolerance = 0.05 * 39.37;
// How much the areas of an outline and its copy may differ, relative to the larger.
constexpr double CopyAreaShare = 1e-3;

// Whether the closed chain a (points [0, na), its last point on its first) and the closed chain
// b are one outline: every vertex and every edge's middle of each lies within `tolerance` of the
// other, and they enclose the same area (CopyAreaShare of it, and what the tolerance along
// their length allows). Open runs are no copies: an outline's caller hands closed chains only.
bool SameChain(const tagAPOINT* a, size_t na, const tagAPOINT* b, size_t nb, double tolerance = CopyTolerance);

// Copies among many closed chains of one point array, found without comparing every pair: the
// chains are kept in buckets by the corner of their box, and only chains of about the same box
// and area are compared point by point.
class CopyFinder {
public:
    explicit CopyFinder(double tolerance = CopyTolerance) : m_tol(tolerance) {}
    // The chain [first, last] of p: the index (in the order they were kept) of a kept chain it
    // copies, else -1 after keeping it.
    int FindOrKeep(const tagAPOINT* p, uint32_t first, uint32_t last);
    // Where kept chain i lies in the point array.
    uint32_t First(int i) const { return m_chains[size_t(i)].first; }
    uint32_t Last(int i) const { return m_chains[size_t(i)].last; }

private:
    struct Kept {
        uint32_t first, last;
        double left, bottom, right, top, area;  // area: -1 until a chain of its box asks it
    };
    int64_t Key(double x, double y) const;
    double m_tol;
    std::vector<Kept> m_chains;
    std::unordered_multimap<int64_t, int> m_buckets;
};

}  // namespace geom
