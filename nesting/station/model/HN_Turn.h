// Sine and cosine of a turn in degrees, taken by quadrant so that quarter turns are exact; a
// negative angle turns the other way, and any angle is reduced modulo 360. Free of windows, so
// that the bump's geometry builds natively with it.
#pragma once
#include <cmath>

inline void HN_TurnSinCos(double a, double* outS, double* outC)
{
    const double degreesPerRadian = 57.29577951308;
    double s = 1.0;
    if (a < 0) {
        s = -1.0;
        a = -a;
    }
    a = std::fmod(a, 360.0);
    double S, C;
    if (a < 90) {
        S = s * std::sin(a / degreesPerRadian);
        C = std::cos(a / degreesPerRadian);
    } else if (a < 180) {
        S = s * std::cos((a - 90) / degreesPerRadian);
        C = -std::sin((a - 90) / degreesPerRadian);
    } else if (a < 270) {
        S = -s * std::sin((a - 180) / degreesPerRadian);
        C = -std::cos((a - 180) / degreesPerRadian);
    } else {
        S = -s * std::cos((a - 270) / degreesPerRadian);
        C = std::sin((a - 270) / degreesPerRadian);
    }
    *outS = S;
    *outC = C;
}
