// Automatic placement in the nesting window: the nested sample (one piece or a group) is taken
// out of the nest and its copies are put back over the work area, either by bump (up a column,
// then the column across) or on a grid of rows and columns that the operator confirms.
//
// The sample never vanishes: every path that ends early puts it back where it was.
#pragma once
#include <windows.h>
#include "common/Points.h"
#include <cstdint>

class HN_NestView;
struct HN_NestKus;
struct HN_NestSession;

// Rows and columns of the rectangular repeat and their distances (nest units).
struct RectAutoParams
{
    int32_t rows;
    int32_t columns;
    float rowDistance;
    float columnDistance;
};
static_assert(sizeof(RectAutoParams) == 16, "RectAutoParams is 16 bytes");

// The state of the running placement, one set for the module (both tables' windows share it;
// they never run a placement at the same time).
extern FRECT AutoWorkArea;
extern float AutoGap;
extern HN_NestKus* AutoSavedSource;
extern int32_t AutoSavedSide;

// Bump repeat. variant 1 for a group sample, 0x20 for a one-piece sample (it runs the same steps
// in a nested call). 0 when the placement stopped early, else the final FreeAutoPieces's result.
int AutoHandNest(HN_NestView& view, int32_t variant);
// Rectangular repeat. flags with 0x80 measures the sample and writes rows, columns and distances
// into params (rows and columns 0 when it cannot); 0 (or 0x20) puts rows x columns copies of the
// sample at the distances of params. 1 done, 0 failed.
int AutoHandNestCR(HN_NestView& view, int32_t flags, RectAutoParams* params);

// Takes the sample out of the nest into the view's working list (un-counted from the layout),
// computes the work rectangle and bumps the sample into its lower left corner: autoOrigin is
// then the group point there. 1 ready, 0 failed (the sample back in the nest).
int PrepareNestomat(HN_NestView& view);
// The same for the rectangular repeat: restore 1 measures (the sample goes back at its place,
// the gap is written into *rowDistance and the sample's width and height into size[0..1]);
// restore 0 prepares the placing with gapMode -1. 1 ready, 0 failed (the sample back).
int PrepareNestomatCR(HN_NestView& view, uint8_t restore, float* rowDistance, int32_t gapMode, float* size);
// Frees the working list and gives back the interaction record's repeat piece and side.
// 0 when the list was empty, else 1.
int FreeAutoPieces(HN_NestView& view);
// The hide's boundary rectangle narrowed by the accepted gap, met with the automatic-nesting
// area (the option rectangle or the rubber band).
void GetAutoAreaOnMaterial(HN_NestView& view, const FRECT& boundary, FRECT* out);
// Puts one copy of the working list at the group point: each member that fits (the plan when
// "CheckPlanNest" is on, the work rectangle, the hide with its bad areas and the nested pieces
// at the gap, Putpiece's limit) is put and counted. 1, or 0 when the only member was refused.
int PutAutoGroup(HN_NestView& view, tagAPOINT point);

// The automatic-nesting area of the session's side: the option rectangle ("TypeNestomat" 0) or
// the rubber band the operator drew, mapped back through the projector calibration.
FRECT HN_AutoNestArea(const HN_NestSession& session);
// The table inside the margins of the options, narrowed on every side by offset.
FRECT HN_AutoTableRect(const HN_NestSession& session, float offset);

// The window command 485: the bump repeat.
void HN_RunBumpRepeat(HN_NestSession& session);
