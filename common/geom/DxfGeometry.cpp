/*
 * Stateless plane geometry on float coordinates, with intermediate sums mostly in double so that
 * rounding to float comes last. Only the path length builds on another function here, the point
 * distance; the rest stand alone.
 */
#include "common/geom/DxfGeometry.h"
#include <climits>
#include <cmath>

double DistanceXY(float x1, float y1, float x2, float y2)
{
    const double dx = double(x2) - double(x1);
    const double dy = double(y2) - double(y1);
    return std::sqrt(dx * dx + dy * dy);
}

int LineCircleIntersect(float x1, float y1, float x2, float y2, float cx, float cy, float radius,
                        float& t1, float& x1Out, float& y1Out, float& t2, float& x2Out,
                        float& y2Out)
{
    // Cleared before the early returns, so a result of -1 leaves zeros in all six outputs.
    t1 = x1Out = y1Out = t2 = x2Out = y2Out = 0.0f;
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double a = dx * dx + dy * dy;
    if (a == 0.0)
        return -1;
    const double fx = double(x1) - cx, fy = double(y1) - cy;
    const double b = 2.0 * (dx * fx + dy * fy);
    const double c = fx * fx + fy * fy - double(radius) * radius;
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0 || std::isnan(disc))
        return -1;
    const double root = std::sqrt(disc);
    // Roots are fractions of the way from point 1 to point 2, not clamped to 0..1, so hits beyond
    // the ends count too. From (0,0) to (10,0) with centre (5,0) and radius 3: a=100, b=-100,
    // c=16, root=60, giving 0.2 and 0.8.
    const double ta = (-b - root) / (2.0 * a);
    const double tb = (-b + root) / (2.0 * a);
    t1 = float(ta);
    x1Out = float(x1 + ta * dx);
    y1Out = float(y1 + ta * dy);
    if (ta == tb) {
        t2 = t1;
        x2Out = x1Out;
        y2Out = y1Out;
    } else {
        t2 = float(tb);
        x2Out = float(x1 + tb * dx);
        y2Out = float(y1 + tb * dy);
    }
    return 0;
}

float PathRunLength(const float* xs, const float* ys, const uint8_t* flags, int count, int start,
                    int& end)
{
    end = start;
    if (!xs || !ys || !flags || start < 0 || start >= count)
        return 0.0f;
    double sum = 0.0;
    int i = start;
    while (i + 1 < count) {
        sum += DistanceXY(xs[i], ys[i], xs[i + 1], ys[i + 1]);
        // Advancing before the test means a flag on the start point itself never ends the run.
        ++i;
        if (flags[i] == 1)
            break;
    }
    end = i;
    return float(sum);
}

int FitStep(float step, float length, float& fitted)
{
    // A remainder of about a third of a step or more adds a step: 7 by 5 gives 2.07, so two steps
    // of 3.5.
    const float q = length / step + 0.6666667f;
    // A step of 0 or a non-finite quotient gives no whole count: keep the length as one step.
    const int count = (q >= 1.0f && q < float(INT_MAX)) ? int(q) : 0;
    fitted = count == 0 ? length : length / float(count);
    return 0;
}

float SnapToStep(float value, float step)
{
    if (!(step > 0.0f) || !std::isfinite(value))
        return value;
    const double mag = std::fabs(double(value));
    // Rounding the magnitude sends halves away from zero: -7 by 2 gives -8.
    const double n = std::floor(mag / step + 0.5);
    const double snapped = n * step;
    return float(value < 0.0f ? -snapped : snapped);
}
