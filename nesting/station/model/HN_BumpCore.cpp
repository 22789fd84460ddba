#include "nesting/station/model/HN_BumpCore.h"
#include "nesting/station/model/HN_OutlineOffset.h"
#include "nesting/station/model/HN_Turn.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace hn_bump {

namespace {

// Below this a gap counts as touching: outlines that were moved exactly onto each other differ
// by float rounding only.
const double kTouch = 0.01;

// A chain's points in increasing x, bounded by its own ends.
struct Walk {
    const Pt* base;  // the point of the smallest x
    int32_t step;    // +1 along the outline, -1 against it
    int32_t n;
    int32_t size() const { return n; }
    const Pt& at(int32_t k) const { return base[ptrdiff_t(k) * step]; }
};

Walk MakeWalk(const BumpBody& b, const BumpChain& c, bool rising)
{
    const Pt* p = b.points.data();
    return rising ? Walk{p + c.first, 1, c.last - c.first + 1} : Walk{p + c.last, -1, c.last - c.first + 1};
}

// The y range of a chain at x (a vertical step there gives both of its ends). k is the walk's
// cursor: x never decreases between the calls of one walk.
bool RangeAt(const Walk& w, double x, int32_t& k, double* lo, double* hi)
{
    const int32_t n = w.size();
    while (k < n - 1 && w.at(k).x < x)
        ++k;
    const Pt& a = w.at(k);
    if (a.x == x) {
        *lo = *hi = a.y;
        for (int32_t j = k + 1; j < n && w.at(j).x == x; ++j) {
            *lo = std::min<double>(*lo, w.at(j).y);
            *hi = std::max<double>(*hi, w.at(j).y);
        }
        return true;
    }
    if (k == 0 || a.x < x)
        return false;  // outside the chain's x range
    const Pt& b = w.at(k - 1);
    const double y = b.y + (double(a.y) - b.y) * (x - b.x) / (double(a.x) - b.x);
    *lo = *hi = y;
    return true;
}

// Segments per band of the inside test.
const size_t kBand = 32;

// The first index of a walk whose x is not below x (the walk's size when there is none).
int32_t FirstFrom(const Walk& w, double x)
{
    int32_t lo = 0, hi = w.size();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (w.at(mid).x < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The first index of a walk whose x lies above x (the walk's size when there is none).
int32_t FirstAbove(const Walk& w, double x)
{
    int32_t lo = 0, hi = w.size();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (w.at(mid).x <= x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Bounds of the y that a chain takes over x in [xa, xb]: the points there and the one on either
// side (the ends of the segments that enter the stretch; a vertical step at either end is taken
// whole), whole bands where they fit. Never narrower than the chain there, often much narrower
// than its box.
void SpanY(const BumpBody& b, const BumpChain& c, bool rising, double xa, double xb, double* lo, double* hi)
{
    const Walk w = MakeWalk(b, c, rising);
    const int32_t k0 = std::max(0, FirstFrom(w, xa) - 1);
    const int32_t k1 = std::min(w.size() - 1, FirstAbove(w, xb));
    const size_t p0 = size_t(rising ? c.first + k0 : c.last - k1);
    const size_t p1 = size_t(rising ? c.first + k1 : c.last - k0);
    const std::vector<Pt>& p = b.points;
    const bool banded = b.bands.size() == (p.size() - 1 + kBand - 1) / kBand;
    float l = p[p0].y, h = l;
    for (size_t i = p0; i <= p1;) {
        if (banded && i % kBand == 0 && i + kBand <= p1) {
            const BumpBand& band = b.bands[i / kBand];
            l = std::min(l, band.lo);
            h = std::max(h, band.hi);
            i += kBand;
        } else {
            l = std::min(l, p[i].y);
            h = std::max(h, p[i].y);
            ++i;
        }
    }
    *lo = l;
    *hi = h;
}

void BuildBands(BumpBody& b)
{
    b.bands.clear();
    const std::vector<Pt>& p = b.points;
    if (p.size() < 2)
        return;
    const size_t segs = p.size() - 1;
    b.bands.reserve((segs + kBand - 1) / kBand);
    for (size_t s = 0; s < segs; s += kBand) {
        const size_t end = std::min(segs, s + kBand);  // the band's last point
        BumpBand band{p[s].y, p[s].y};
        for (size_t i = s + 1; i <= end; ++i) {
            band.lo = std::min(band.lo, p[i].y);
            band.hi = std::max(band.hi, p[i].y);
        }
        b.bands.push_back(band);
    }
}

void ChainBoxOfExtremes(BumpChain& c)
{
    c.left = int32_t(std::floor(c.minX));
    c.right = int32_t(std::ceil(c.maxX));
    c.bottom = int32_t(std::floor(c.minY));
    c.top = int32_t(std::ceil(c.maxY));
}

void ChainBox(const std::vector<Pt>& p, BumpChain& c)
{
    float l = p[size_t(c.first)].x, r = l, b = p[size_t(c.first)].y, t = b;
    for (int32_t i = c.first + 1; i <= c.last; ++i) {
        l = std::min(l, p[size_t(i)].x);
        r = std::max(r, p[size_t(i)].x);
        b = std::min(b, p[size_t(i)].y);
        t = std::max(t, p[size_t(i)].y);
    }
    c.minX = l;
    c.maxX = r;
    c.minY = b;
    c.maxY = t;
    ChainBoxOfExtremes(c);
}

void BodyBox(BumpBody& b)
{
    b.left = b.bottom = DBL_MAX;
    b.right = b.top = -DBL_MAX;
    for (const Pt& q : b.points) {
        b.left = std::min<double>(b.left, q.x);
        b.right = std::max<double>(b.right, q.x);
        b.bottom = std::min<double>(b.bottom, q.y);
        b.top = std::max<double>(b.top, q.y);
    }
}

// Whether most of three of m's points lie inside o: a point on o's boundary (touching) cannot
// decide alone.
bool MostlyInside(const BumpBody& o, const BumpBody& m)
{
    const size_t n = m.points.size() - 1;
    int in = 0;
    for (size_t i : {size_t(0), n / 3, (2 * n) / 3})
        in += PointInBody(o, m.points[i].x, m.points[i].y) ? 1 : 0;
    return in >= 2;
}

bool BoxWithin(const BumpBody& inner, const BumpBody& outer)
{
    return inner.left >= outer.left - kTouch && inner.right <= outer.right + kTouch &&
           inner.bottom >= outer.bottom - kTouch && inner.top <= outer.top + kTouch;
}

}  // namespace


void TurnPoints(Pt* p, size_t n, double a)
{
    double s, c;
    HN_TurnSinCos(a, &s, &c);
    for (size_t i = 0; i < n; ++i) {
        const double x = p[i].x, y = p[i].y;
        p[i].x = float(x * c - y * s);
        p[i].y = float(y * c + x * s);
    }
}

void TurnRect(double* left, double* top, double* right, double* bottom, double a)
{
    double s, c;
    HN_TurnSinCos(a, &s, &c);
    const double xs[2] = {std::trunc(*left), std::trunc(*right)};
    const double ys[2] = {std::trunc(*bottom), std::trunc(*top)};
    double l = DBL_MAX, r = -DBL_MAX, b = DBL_MAX, t = -DBL_MAX;
    for (double x : xs)
        for (double y : ys) {
            const double X = std::trunc(x * c - y * s), Y = std::trunc(y * c + x * s);
            l = std::min(l, X);
            r = std::max(r, X);
            b = std::min(b, Y);
            t = std::max(t, Y);
        }
    *left = l;
    *right = r;
    *bottom = b;
    *top = t;
}

void BuildBody(std::vector<Pt> points, BumpBody& body)
{
    body = BumpBody();
    if (points.empty())
        return;
    if (points.front().x != points.back().x || points.front().y != points.back().y)
        points.push_back(points.front());
    body.points = std::move(points);
    const std::vector<Pt>& p = body.points;
    const int32_t n = int32_t(p.size());
    int32_t risingOpen = -1, fallingOpen = -1;
    for (int32_t i = 1; i < n; ++i) {
        const float dx = p[size_t(i)].x - p[size_t(i - 1)].x;
        if (dx <= 0 && fallingOpen < 0)
            fallingOpen = i - 1;
        if (dx < 0 && risingOpen >= 0) {
            body.rising.push_back(BumpChain{0, 0, 0, 0, risingOpen, i - 1, 0, 0, 0, 0});
            risingOpen = -1;
        }
        if (dx >= 0 && risingOpen < 0)
            risingOpen = i - 1;
        if (dx > 0 && fallingOpen >= 0) {
            body.falling.push_back(BumpChain{0, 0, 0, 0, fallingOpen, i - 1, 0, 0, 0, 0});
            fallingOpen = -1;
        }
    }
    if (risingOpen >= 0 && risingOpen < n - 1)
        body.rising.push_back(BumpChain{0, 0, 0, 0, risingOpen, n - 1, 0, 0, 0, 0});
    if (fallingOpen >= 0 && fallingOpen < n - 1)
        body.falling.push_back(BumpChain{0, 0, 0, 0, fallingOpen, n - 1, 0, 0, 0, 0});
    for (BumpChain& c : body.rising)
        ChainBox(p, c);
    for (BumpChain& c : body.falling)
        ChainBox(p, c);
    BodyBox(body);
    BuildBands(body);
}

void MoveBody(double dx, double dy, BumpBody& body)
{
    if (dx == 0 && dy == 0)
        return;
    for (Pt& q : body.points) {
        q.x = float(q.x + dx);
        q.y = float(q.y + dy);
    }
    if (body.points.empty()) {
        BodyBox(body);
        BuildBands(body);
        return;
    }
    // Rounding a sum keeps the order of what is summed, so the moved extremes are the extremes of
    // the moved points: the boxes and bands follow without a pass over the points.
    auto moveX = [dx](float v) { return float(v + dx); };
    auto moveY = [dy](float v) { return float(v + dy); };
    for (std::vector<BumpChain>* chains : {&body.rising, &body.falling})
        for (BumpChain& c : *chains) {
            c.minX = moveX(c.minX);
            c.maxX = moveX(c.maxX);
            c.minY = moveY(c.minY);
            c.maxY = moveY(c.maxY);
            ChainBoxOfExtremes(c);
        }
    body.left = moveX(float(body.left));
    body.right = moveX(float(body.right));
    body.bottom = moveY(float(body.bottom));
    body.top = moveY(float(body.top));
    for (BumpBand& band : body.bands) {
        band.lo = moveY(band.lo);
        band.hi = moveY(band.hi);
    }
}

bool PointInBody(const BumpBody& body, double x, double y)
{
    bool in = false;
    const std::vector<Pt>& p = body.points;
    if (p.size() < 2)
        return false;
    const size_t segs = p.size() - 1;
    // Bands wholly above or wholly at or below y hold no crossing; a body whose bands are not
    // there is walked whole.
    const bool banded = body.bands.size() == (segs + kBand - 1) / kBand;
    for (size_t s = 0; s < segs; s += kBand) {
        if (banded) {
            const BumpBand& band = body.bands[s / kBand];
            if (band.lo > y || band.hi <= y)
                continue;
        }
        const size_t end = std::min(segs, s + kBand);
        for (size_t i = s + 1; i <= end; ++i) {
            const Pt& a = p[i - 1];
            const Pt& b = p[i];
            if ((a.y > y) != (b.y > y)) {
                const double xc = a.x + (double(b.x) - a.x) * (y - a.y) / (double(b.y) - a.y);
                if (xc < x)
                    in = !in;
            }
        }
    }
    return in;
}

bool BoxesMeet(const double* a, const double* b)
{
    return a[0] <= b[2] && b[0] <= a[2] && a[3] <= b[1] && b[3] <= a[1];
}

bool BuildMovingBody(std::vector<Pt> outer, double gap, double dx, double dy, double angle, BumpBody& body,
                     double* box)
{
    const double kMinGap = 6.0;
    if (outer.size() < 4)
        return false;
    if (outer.front().x != outer.back().x || outer.front().y != outer.back().y)
        outer.push_back(outer.front());
    // The gap goes to the left of the travel: outwards for a clockwise outline.
    double area = 0;
    for (size_t i = 1; i < outer.size(); ++i)
        area += double(outer[i - 1].x) * outer[i].y - double(outer[i].x) * outer[i - 1].y;
    if (area > 0)
        std::reverse(outer.begin(), outer.end());
    const double d = gap <= kMinGap ? kMinGap : gap;
    const int n = int(outer.size());
    std::vector<Pt> buf(outer.size() * 4);
    int m = OffsetOutlineT(d, d, buf.data(), outer.data(), n, 1);
    if (m < 0.6 * n)
        m = OffsetOutlineT(d, d, buf.data(), outer.data(), n, 0);
    if (m < 4)
        return false;
    buf.resize(size_t(m));
    box[0] = box[3] = DBL_MAX;
    box[1] = box[2] = -DBL_MAX;
    for (Pt& q : buf) {
        q.x = float(q.x + dx);
        q.y = float(q.y + dy);
        box[0] = std::min<double>(box[0], q.x);
        box[2] = std::max<double>(box[2], q.x);
        box[3] = std::min<double>(box[3], q.y);
        box[1] = std::max<double>(box[1], q.y);
    }
    TurnRect(&box[0], &box[1], &box[2], &box[3], angle);
    TurnPoints(buf.data(), buf.size(), angle);
    BuildBody(std::move(buf), body);
    return !body.empty();
}

std::vector<Pt> ClipAtSplit(const std::vector<Pt>& b, float split, float length)
{
    std::vector<Pt> out;
    if (b.size() < 2 || split == 0)
        return b;
    const double xs = std::fabs(double(split));
    auto kept = [&](const Pt& p) { return split > 0 ? p.x > xs : p.x < xs; };
    auto append = [&](const Pt& p) {
        if (kept(p) && (out.empty() || out.back().x != p.x || out.back().y != p.y))
            out.push_back(p);
    };
    const hn_offset::XY l1{xs, -2000.0}, l2{xs, double(length) + 2000.0};
    for (size_t i = 0; i + 1 < b.size(); ++i) {
        const Pt& a = b[i];
        const Pt& c = b[i + 1];
        hn_offset::XY X;
        append(a);
        if (hn_offset::SegmentsMeet({a.x, a.y}, {c.x, c.y}, l1, l2, &X))
            out.push_back(Pt{float(X.x), float(X.y)});
        append(c);
    }
    if (!out.empty() && (out.back().x != out.front().x || out.back().y != out.front().y))
        out.push_back(out.front());
    return out;
}

bool BumpGeometry::ChainGap(const BumpBody& Y, const BumpChain& yc, bool yRising, const BumpBody& X,
                            const BumpChain& xc, bool xRising, double* minGap, double* maxGap)
{
    const Walk wy = MakeWalk(Y, yc, yRising), wx = MakeWalk(X, xc, xRising);
    const double xa = std::max<double>(wy.at(0).x, wx.at(0).x);
    const double xb = std::min<double>(wy.at(wy.size() - 1).x, wx.at(wx.size() - 1).x);
    if (xa > xb)
        return false;
    double mn = DBL_MAX, mx = -DBL_MAX;
    bool any = false;
    // Y's vertices against X, then X's against Y: the gap is linear between the vertices of
    // either chain, so its extremes lie on them.
    // Both walks start at the shared x range: the points before it are passed over by search.
    auto walk = [&](const Walk& along, const Walk& against, double sign) {
        int32_t k = std::min(FirstFrom(against, xa), against.size() - 1);
        for (int32_t i = FirstFrom(along, xa); i < along.size(); ++i) {
            const Pt& v = along.at(i);
            if (v.x < xa)
                continue;
            if (v.x > xb)
                break;
            double lo, hi;
            if (!RangeAt(against, v.x, k, &lo, &hi))
                continue;
            // Y minus X: sign +1 when v lies on Y, -1 when it lies on X.
            const double a = sign * (v.y - hi), b = sign * (v.y - lo);
            mn = std::min(mn, std::min(a, b));
            mx = std::max(mx, std::max(a, b));
            any = true;
        }
    };
    walk(wy, wx, 1.0);
    walk(wx, wy, -1.0);
    if (!any)
        return false;
    *minGap = mn;
    *maxGap = mx;
    return true;
}

int BumpGeometry::PairGaps(const BumpBody& m, const BumpBody& o, double limit, double* below) const
{
    // The answer does not hang on the order of the pairs: a crossing anywhere blocks, and the room
    // is the smallest gap of those that do not cross. So the pairs go nearest first (by the
    // floor their boxes put under the gap), and the walk ends at the first pair whose floor lies
    // above the room found.
    std::vector<PairOrder>& pairs = pairs_;
    pairs.clear();
    const std::vector<BumpChain>* mc[2] = {&m.rising, &m.falling};
    const std::vector<BumpChain>* oc[2] = {&o.rising, &o.falling};
    for (int a = 0; a < 2; ++a)
        for (const BumpChain& y : *mc[a])
            for (int b = 0; b < 2; ++b)
                for (const BumpChain& x : *oc[b]) {
                    if (y.left > x.right || y.right < x.left)
                        continue;
                    // Wholly below the obstacle's run, or above it by more than the room:
                    // neither a crossing nor a nearer contact.
                    const double floor = double(y.bottom) - x.top;
                    if (y.top < x.bottom || floor > limit + 1)
                        continue;
                    pairs.push_back(PairOrder{floor, &y, &x, a == 0, b == 0});
                }
    std::sort(pairs.begin(), pairs.end(),
              [](const PairOrder& l, const PairOrder& r) { return l.floor < r.floor; });
    double room = limit;
    for (const PairOrder& q : pairs) {
        if (q.floor > room + 1)
            break;
        // Over the x both share, the chains' own y ranges there give a closer floor, and show a
        // run of the moving outline that passes wholly under the obstacle's (no crossing, no
        // contact from above).
        const BumpChain& y = *q.y;
        const BumpChain& x = *q.x;
        const Pt& y0 = m.points[size_t(y.first)];
        const Pt& y1 = m.points[size_t(y.last)];
        const Pt& x0 = o.points[size_t(x.first)];
        const Pt& x1 = o.points[size_t(x.last)];
        const double xa = std::max(std::min<double>(y0.x, y1.x), std::min<double>(x0.x, x1.x));
        const double xb = std::min(std::max<double>(y0.x, y1.x), std::max<double>(x0.x, x1.x));
        if (xa > xb)
            continue;
        double ylo, yhi, xlo, xhi;
        SpanY(m, y, q.yRising, xa, xb, &ylo, &yhi);
        SpanY(o, x, q.xRising, xa, xb, &xlo, &xhi);
        if (ylo - xhi > room + 1 || yhi - xlo < -kTouch - 1)
            continue;
        double mn, mx;
        if (!ChainGap(m, y, q.yRising, o, x, q.xRising, &mn, &mx))
            continue;
        if (mn < -kTouch && mx > kTouch)
            return 1;
        if (mn >= -kTouch)
            room = std::min(room, std::max(0.0, mn));
    }
    *below = room;
    return 0;
}

int BumpGeometry::FrameGaps(const BumpBody& m, double limit, double* below) const
{
    if (!hasFrame || frame.empty())
        return 1;
    if (PairGaps(m, frame, limit, below))
        return 1;
    return MostlyInside(frame, m) ? 0 : 1;
}

int BumpGeometry::ContactTest(double* distance)
{
    return ContactTestOf(bodies.empty() ? BumpBody() : bodies[0], distance);
}

int BumpGeometry::ContactTestOf(const BumpBody& m, double* distance)
{
    ++tests;
    if (m.empty())
        return 1;
    if (testLog)
        testLog->emplace_back(m.left, m.bottom);
    double room = std::max(0.0, curForward);
    // Obstacles nearest below first (the highest top): their room passes over most of the rest
    // at their boxes. Any order gives the same answer.
    std::vector<std::pair<double, size_t>>& order = order_;
    order.clear();
    for (size_t i = 1; i < bodies.size(); ++i) {
        const BumpBody& o = bodies[i];
        if (o.empty() || o.right < m.left - 1 || o.left > m.right + 1 || o.bottom > m.top + 1 ||
            o.top < m.bottom - room - 1)
            continue;
        order.emplace_back(-o.top, i);
    }
    std::sort(order.begin(), order.end());
    for (const auto& entry : order) {
        const BumpBody& o = bodies[entry.second];
        if (o.top < m.bottom - room - 1)
            continue;
        double r;
        if (PairGaps(m, o, room, &r))
            return 1;
        if ((BoxWithin(m, o) && MostlyInside(o, m)) || (BoxWithin(o, m) && MostlyInside(m, o)))
            return 1;
        room = r;
    }
    double r;
    if (FrameGaps(m, room, &r))
        return 1;
    room = r;
    if (room < curBack)
        return 1;
    *distance = room;
    return 0;
}

int BumpGeometry::GroupContactTest(double* distance)
{
    if (group.empty())
        return 1;
    double best = 900000.0;
    for (const BumpBody& m : group) {
        double d;
        if (ContactTestOf(m, &d))
            return 1;
        best = std::min(best, d);
    }
    *distance = best;
    return 0;
}

void BumpGeometry::MoveGroup(double dx, double dy)
{
    for (BumpBody& m : group)
        MoveBody(dx, dy, m);
}

void BumpGeometry::SideProbe(double x, double best, int lastDirection, int* direction, double* bestOut)
{
    BumpBody& m = bodies[0];
    double d;
    curBack = backLimit_;
    curForward = forwardLimit_;
    const double d0 = ContactTest(&d) ? -100000.0 : d;
    MoveBody(-x, 0, m);
    curBack = backLimit_;
    curForward = forwardLimit_;
    const double dL = (ContactTest(&d) || lastDirection == -1) ? -100000.0 : d;
    MoveBody(2 * x, 0, m);
    curBack = backLimit_;
    curForward = forwardLimit_;
    const double dR = (ContactTest(&d) || lastDirection == 1) ? -100000.0 : d;
    int dir = 0;
    if (best < d0) {
        best = d0;
        dir = 0;
    }
    if (best < dL) {
        best = dL;
        dir = -1;
    }
    if (best < dR) {
        best = dR;
        dir = 1;
    }
    *direction = dir;
    *bestOut = best;
}

void BumpGeometry::GroupSideProbe(double x, double best, int lastDirection, int* direction, double* bestOut)
{
    double d;
    MoveGroup(-x, 0);
    curBack = backLimit_;
    curForward = forwardLimit_;
    const double dL = (GroupContactTest(&d) || lastDirection == -1) ? -1000000.0 : d;
    MoveGroup(2 * x, 0);
    curBack = backLimit_;
    curForward = forwardLimit_;
    const double dR = (GroupContactTest(&d) || lastDirection == 1) ? -1000000.0 : d;
    int dir = 0;
    if (best < dL) {
        best = dL;
        dir = -1;
    }
    if (best < dR) {
        best = dR;
        dir = 1;
    }
    *direction = dir;
    *bestOut = best;
}

double BumpGeometry::Refine(bool isGroup, double step, int repeats, int n, int passes, int lastDirection, double best,
                            double* shift)
{
    // Probe both sides in halving steps and keep the place that travels furthest; a pass in
    // which every probe went the same way is repeated while passes remain.
    auto move = [this, isGroup](double dx) {
        if (isGroup)
            MoveGroup(dx, 0);
        else
            MoveBody(dx, 0, bodies[0]);
    };
    double cand = best;
    for (;;) {
        double x = step;
        int cntL = 0, cntR = 0;
        for (int i = 1; i <= repeats; ++i) {
            if (x == 0) {
                curBack = backLimit_;
                curForward = forwardLimit_;
                double d;
                cand = (isGroup ? GroupContactTest(&d) : ContactTest(&d)) == 0 ? d : best;
                cntL = cntR = 0;
                break;
            }
            int dir;
            double pb;
            if (isGroup)
                GroupSideProbe(x, best, lastDirection, &dir, &pb);
            else
                SideProbe(x, best, lastDirection, &dir, &pb);
            *shift += x;
            best = cand = pb;
            if (dir == -1) {
                move(-2 * x);
                *shift -= 2 * x;
                ++cntL;
            } else if (dir == 0) {
                move(-x);
                *shift -= x;
            } else {
                ++cntR;
            }
            x = std::trunc(x / 2.0);
            if (x < 6.0) {
                if (cntL == i)
                    cntL = repeats;
                if (cntR == i)
                    cntR = repeats;
                break;
            }
        }
        if ((cntL == repeats || cntR == repeats) && ++passes < n)
            continue;
        break;
    }
    return cand;
}

BumpGeometry::Result BumpGeometry::SearchSingle()
{
    Result res;
    if (bodies.empty() || bodies[0].empty())
        return res;
    BumpBody& m = bodies[0];
    backLimit_ = ranges.backLimit;
    forwardLimit_ = ranges.forwardLimit;
    const double w = m.right - m.left, h = m.top - m.bottom;
    double step = std::trunc(48 + std::sqrt(w) * 4.0);
    double vstep = std::trunc(80 + std::sqrt(h) * 2.0);
    const double s = ranges.sideStep;
    int n = int(s / (2 * step));
    step = n > 0 ? std::trunc(s / (2 * n)) : std::trunc(s / 2.0);
    const int k = vstep > 0 ? int(ranges.backStep / int(vstep)) : 0;
    vstep = k > 0 ? double(ranges.backStep / k) : double(ranges.backStep);
    int repeats = std::max(1, ranges.sideRepeats);
    if (s == 0) {
        repeats = 1;
        step = 0;
        n = 0;
    }
    double shift = 0, back = 0, best = 0, d = 0;
    int passes = 0, lastDirection = 0;

    curBack = backLimit_;
    curForward = forwardLimit_;
    bool freeFound = ContactTest(&d) == 0;
    if (freeFound) {
        best = d;
    } else {
        // Escape sideways in growing steps.
        best = -90000.0;
        for (int i = 1; i <= n && !freeFound; ++i) {
            const double x = i * step;
            ++passes;
            int dir;
            double pb;
            SideProbe(x, best, lastDirection, &dir, &pb);
            shift += x;
            if (dir == -1) {
                MoveBody(-2 * x, 0, m);
                shift -= 2 * x;
                best = pb;
                if (i == n)
                    lastDirection = -1;
            } else if (dir == 0) {
                MoveBody(-x, 0, m);
                shift -= x;
            } else {
                best = pb;
                if (i == n)
                    lastDirection = 1;
            }
            curBack = backLimit_;
            curForward = forwardLimit_;
            if (ContactTest(&d) == 0) {
                best = d;
                freeFound = true;
            }
        }
        if (!freeFound) {
            // Back off against the direction, nearest last.
            MoveBody(0, vstep * k, m);
            for (int j = k; j >= 1; --j) {
                back = vstep * j;
                backLimit_ = curBack = -ranges.backStep + back;
                forwardLimit_ = curForward = ranges.forwardStop + back;
                if (ContactTest(&d) == 0) {
                    best = d;
                    freeFound = true;
                    break;
                }
                MoveBody(0, -vstep, m);
            }
            if (!freeFound)
                return res;
        }
    }

    const double cand = Refine(false, step, repeats, n, passes, lastDirection, best, &shift);
    res.found = true;
    res.distance = cand - back;
    res.shift = shift;
    return res;
}

BumpGeometry::Result BumpGeometry::SearchGroup()
{
    Result res;
    if (group.empty() || group[0].empty())
        return res;
    backLimit_ = ranges.backLimit;
    forwardLimit_ = ranges.forwardLimit;
    const BumpBody& first = group[0];
    const double w = first.right - first.left;
    double step = 48 + std::trunc(std::sqrt(w));
    const double s = ranges.sideStep;
    int n = int(s / (2 * step));
    step = n > 0 ? std::trunc(s / (2 * n)) : std::trunc(s / 2.0);
    int repeats = std::max(1, ranges.sideRepeats);
    if (s == 0) {
        repeats = 1;
        step = 0;
        n = 0;
    }
    double shift = 0, best = 0, d = 0;
    int passes = 0, lastDirection = 0;
    curBack = backLimit_;
    curForward = forwardLimit_;
    if (GroupContactTest(&d) == 0) {
        best = d;
    } else {
        if (n == 0)
            return res;
        best = -900000.0;
        bool moved = false;
        for (int i = 1; i <= n && !moved; ++i) {
            const double x = i * step;
            ++passes;
            int dir;
            double pb;
            GroupSideProbe(x, best, lastDirection, &dir, &pb);
            shift += x;
            if (dir == -1) {
                MoveGroup(-2 * x, 0);
                shift -= 2 * x;
                best = pb;
                moved = true;
                if (i == n)
                    lastDirection = -1;
            } else if (dir == 0) {
                MoveGroup(-x, 0);
                shift -= x;
            } else {
                best = pb;
                moved = true;
                if (i == n)
                    lastDirection = 1;
            }
        }
        if (!moved)
            return res;
    }
    const double cand = Refine(true, step, repeats, n, passes, lastDirection, best, &shift);
    res.found = true;
    res.distance = cand;
    res.shift = shift;
    return res;
}

}  // namespace hn_bump
