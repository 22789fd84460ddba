// Placement helpers outside the view: the next copy of the repeated piece onto the cursor and the
// limit rectangle a placed piece's box must keep to.
#pragma once
#include <windows.h>
#include "common/Points.h"
#include <cstdint>

struct HN_NestSession;
struct HN_NestKus;

// After a placement the same piece comes back on the cursor at the window point (x, y), turned
// by angle and drawn when show; the other side of the pair is tried when the quantity of the
// current one is used up. No cursor (the repeat ended) when both are.
void NewRepeatCursorKus(HN_NestSession& session, HWND window, int32_t x, int32_t y, float angle, bool show);

// Deletes nested piece index with its window buffers and closes the gap; links to it go.
class HN_NestView;
void HN_RemoveNested(HN_NestView& view, int32_t index);

// The x of the split between the two tables of a projector session for a bump (0 for the whole
// table): a single bump in normal mode and a group bump in probe mode keep one half.
float HN_BumpSplit(const HN_NestSession& session, bool single, int32_t mode);

// The rectangle a box of the piece must lie in: the work area less the allowance, or the
// bounding rectangle of the material's boundary at that allowance. 0 after the simple beep when
// the material failed.
int HN_PlacementLimit(HN_NestSession& session, const HN_NestKus& piece, FRECT* limit);
// Putpiece's limit test: the piece's box at pos (and its anchor when useAnchor) in the limit.
// 0 when outside or when the material failed (after the beep).
int HN_PutFits(HN_NestSession& session, const HN_NestKus& piece, tagAPOINT pos, bool useAnchor);
// Whether the piece's box, moved by (dx, dy) and truncated to whole numbers, lies in the limit.
bool HN_BoxInLimit(const FRECT& box, float dx, float dy, const FRECT& limit);
