/*
 * Forwards to OffsetOutlineT, giving callers a plain function for tagAPOINT outlines.
 */
#include "nesting/station/model/HN_OutlineOffset.h"
#include "common/Points.h"

int OffsetOutline(double dSteep, double dFlat, tagAPOINT* out, const tagAPOINT* in, int n, int cleanUp)
{
    return OffsetOutlineT(dSteep, dFlat, out, in, n, cleanUp);
}
