/*
 * Places new points along a polyline, treating it as runs between anchors: the two ends and the
 * corners that survive a crowding test. InsetPt splits the input into coordinate and corner
 * arrays; Resampler settles the anchors, then makes one pass over the segments, restarting its run
 * lengths at each anchor, and swaps the result into the coordinate arrays. The exact position
 * travels from segment to segment apart from the grid-rounded output, so rounding does not build
 * up. InsetPt copies the result to a heap block that InsetPtFree releases.
 */
#include "runtime/Resample.h"
#include "common/SvHeap.h"
#include "common/geom/DxfGeometry.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const float kGrid = 0.08f;
const double kSnap = 0.4;        // 5 grid steps: a new point this close to a corner becomes it
// Tolerance on the line parameter t (0 at a segment's start, 1 at its end): the intersection comes
// back in float, so a hit on an end may fall just outside 0..1.
const double kWindowLo = -0.00001;
const double kWindowHi = 1.00001;

class Resampler
{
public:
    Resampler(std::vector<float>& xs, std::vector<float>& ys, std::vector<uint8_t>& turns, float step)
        : xs_(xs), ys_(ys), anchor_(turns), s_(step), n_(int(xs.size()))
    {
    }

    // Needs at least two points, which InsetPt checks. The input arrays are read until the walk
    // ends, so the output grows in vectors of its own and is swapped in last.
    void Run()
    {
        // A lone segment of up to 10 units keeps just its two ends, whatever the step.
        if (n_ == 2 && DistanceXY(xs_[0], ys_[0], xs_[1], ys_[1]) <= 10.0)
            return;
        MarkAnchors();
        outX_.reserve(3000);
        outY_.reserve(3000);
        Walk();
        xs_.swap(outX_);
        ys_.swap(outY_);
    }

private:
    double Dist(int a, int b) const { return DistanceXY(xs_[a], ys_[a], xs_[b], ys_[b]); }

    // First, last and corner points anchor the chain; corners crowding each other within half
    // a step lose that status.
    void MarkAnchors()
    {
        anchor_[0] = 1;
        anchor_[n_ - 1] = 1;
        const double half = s_ / 2.0;
        if (n_ > 2 && Dist(1, 0) < half)
            anchor_[1] = 0;
        // Only flags 1 to n_ - 2 are cleared, so both ends stay anchors. Of three crowded corners
        // the middle one wins: with step 1, corners at 5.0, 5.3 and 5.6 keep only 5.3, both gaps
        // being under 0.5.
        for (int k = 2; k <= n_ - 2; ++k) {
            if (anchor_[k] && anchor_[k - 1] && Dist(k, k - 1) < half) {
                anchor_[k - 1] = 0;
                if (k < n_ - 2 && anchor_[k + 1]) {
                    if (Dist(k + 1, k) < half)
                        anchor_[k + 1] = 0;
                    ++k;
                }
            }
        }
        if (n_ >= 3 && Dist(n_ - 2, n_ - 1) < half)
            anchor_[n_ - 2] = 0;
    }

    void StartRun(int i)
    {
        int end = i;
        runLen_ = PathRunLength(xs_.data(), ys_.data(), anchor_.data(), n_, i, end);
        walked_ = 0.0;
        segStart_ = 0.0;
        step_ = s_;
        refit_ = false;
    }

    // The working step: s until the rest of the run is short (20 % of it, or 10 steps), then
    // the rest divided into whole steps, refitted after every point.
    double WorkStep()
    {
        const double left = runLen_ - walked_;
        // The larger limit decides: with step 1 a run of 100 is refitted from 20 left, a run of 30
        // from 10 left. refit_ then holds until StartRun clears it.
        if (refit_ || left <= 0.2 * runLen_ || left <= 10.0 * s_) {
            refit_ = true;
            float fitted = s_;
            FitStep(s_, float(left), fitted);
            step_ = fitted;
        }
        // Never a step that cannot advance (a run walked to its end by rounding).
        const double least = s_ * 1e-6;
        return step_ > least ? step_ : least;
    }

    void EmitNew(double x, double y)
    {
        outX_.push_back(SnapToStep(float(x), kGrid));
        outY_.push_back(SnapToStep(float(y), kGrid));
    }

    // Anchors keep their input coordinates; they are not rounded to the grid as new points are.
    void EmitAnchor(int i)
    {
        // The walk may already stand exactly on it (a segment of no length before it).
        if (atX_ == xs_[i] && atY_ == ys_[i] && !outX_.empty()) {
            outX_.back() = xs_[i];
            outY_.back() = ys_[i];
        } else {
            outX_.push_back(xs_[i]);
            outY_.push_back(ys_[i]);
        }
        atX_ = xs_[i];
        atY_ = ys_[i];
    }

    void Walk()
    {
        outX_.push_back(xs_[0]);
        outY_.push_back(ys_[0]);
        atX_ = xs_[0];
        atY_ = ys_[0];
        StartRun(0);
        bool carry = false;
        // carry is set when a segment ends at a plain vertex with less than a step left, so the
        // next point must be found beyond the bend. After an anchor it is clear and stepping
        // starts at A.
        for (int i = 0; i + 1 < n_; ++i) {
            const int b = i + 1;
            const double ax = xs_[i], ay = ys_[i], bx = xs_[b], by = ys_[b];
            const double segLen = DistanceXY(xs_[i], ys_[i], xs_[b], ys_[b]);
            const bool bAnchor = anchor_[b] != 0;
            double pos = 0.0;
            auto reachAnchor = [&]() {
                EmitAnchor(b);
                carry = false;
                if (b < n_ - 1)
                    StartRun(b);
            };
            auto place = [&](double p) {
                pos = p;
                const double t = segLen > 0.0 ? pos / segLen : 0.0;
                atX_ = ax + t * (bx - ax);
                atY_ = ay + t * (by - ay);
                EmitNew(atX_, atY_);
                walked_ = segStart_ + pos;
            };

            if (carry) {
                // The last point lies before A: the next one is where the circle of one step
                // about it leaves this segment.
                const double st = WorkStep();
                float t1, x1, y1, t2, x2, y2;
                double t = 0.0;
                bool found = false;
                if (LineCircleIntersect(xs_[i], ys_[i], xs_[b], ys_[b], float(atX_), float(atY_), float(st),
                                        t1, x1, y1, t2, x2, y2) == 0) {
                    if (t1 >= kWindowLo && t1 <= kWindowHi) {
                        t = t1;
                        found = true;
                    } else if (t2 >= kWindowLo && t2 <= kWindowHi) {
                        t = t2;
                        found = true;
                    }
                }
                if (!found) {
                    // The circle does not reach the segment's end.
                    if (!bAnchor) {
                        // carry stays set and walked_ stays at the last point, so the next segment
                        // is tried with the same centre.
                        segStart_ += segLen;
                        continue;
                    }
                    walked_ = segStart_ + segLen;
                    reachAnchor();
                    continue;
                }
                t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
                const double px = ax + t * (bx - ax), py = ay + t * (by - ay);
                // With the corner at 10 and the hit at 9.7, the gap of 0.3 is within kSnap: the
                // corner itself becomes the next point.
                if (bAnchor && std::hypot(bx - px, by - py) <= kSnap) {
                    walked_ = segStart_ + segLen;
                    reachAnchor();
                    continue;
                }
                place(t * segLen);
                carry = false;
            }
            // Whole steps along the segment.
            for (;;) {
                const double st = WorkStep();
                const double rest = segLen - pos;
                if (bAnchor) {
                    // With 1.3 left and a step of 1, only 0.3 would remain, so the corner comes
                    // next; with 1.5 left a point is placed first. The second test ends the loop
                    // when st is too small to change pos.
                    if (rest - st <= kSnap || pos + st <= pos) {
                        walked_ = segStart_ + segLen;
                        reachAnchor();
                        break;
                    }
                    place(pos + st);
                } else {
                    if (rest < st || pos + st <= pos) {
                        carry = true;
                        break;
                    }
                    place(pos + st);
                }
            }
            // At an inner anchor StartRun has already set segStart_ to 0 for the next run, which
            // must not include this segment.
            if (!bAnchor)
                segStart_ += segLen;
        }
    }

    std::vector<float>& xs_;
    std::vector<float>& ys_;
    std::vector<uint8_t>& anchor_;
    const float s_;
    const int n_;
    std::vector<float> outX_, outY_;
    // Lengths along the input path from the last anchor: to the run's end, to the last placed
    // point and to the current segment's start.
    double runLen_ = 0.0, walked_ = 0.0, segStart_ = 0.0, step_ = 0.0;
    bool refit_ = false;
    double atX_ = 0.0, atY_ = 0.0;  // the walk's exact position (the last point before rounding)
};

}  // namespace

int InsetPt(const tagAPOINT* points, int count, tagAPOINT** result, float step)
{
    if (result)
        *result = nullptr;
    // A step of 0 or less would never advance.
    if (!points || !result || count < 2 || !(step > 0.0f) || !std::isfinite(step))
        return 0;
    try {
        std::vector<float> xs(static_cast<size_t>(count)), ys(static_cast<size_t>(count));
        std::vector<uint8_t> turns(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            xs[size_t(i)] = points[i].x;
            ys[size_t(i)] = points[i].y;
            turns[size_t(i)] = points[i].atr.IsTurn() ? 1 : 0;
        }
        Resampler(xs, ys, turns, step).Run();
        // Run may have replaced the arrays, so the number of points can differ from count.
        const size_t n = xs.size();
        tagAPOINT* out = SvHeapAllocArray<tagAPOINT>(n + 2);
        if (!out)
            return 0;
        for (size_t i = 0; i < n; ++i) {
            out[i].x = xs[i];
            out[i].y = ys[i];
            out[i].atr.SetPen(1, i == 0 ? 0 : 1);
        }
        *result = out;
        return int(n);
    } catch (...) {
        return 0;
    }
}

int InsetPtFree(tagAPOINT** result)
{
    if (result && *result) {
        SvHeapRelease(*result);
    }
    return 0;
}
