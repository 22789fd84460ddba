// The material laid on a nesting window's table: whether a piece fits it, choosing a material
// file for it, and going back to the default rectangle of the table size.
#pragma once
#include "common/Points.h"

class DRV_Material;
struct HN_NestKus;
struct HN_NestSession;

// 0 when the piece, its reference point put at pos, fits the work area (a session without
// material) or the material's boundary at the accepted gap; 1 after the simple beep when not.
int IsKusInMaterial(HN_NestSession& session, tagAPOINT pos, const HN_NestKus& piece);
// The operator chooses a material file (modal to the nesting window) and it becomes the view's
// material; a file that cannot be opened gives the default rectangle, any other failure keeps
// the material the view had.
void LeatherMake(HN_NestSession& session);
// The default rectangle of "x_size" by "y_size" becomes the view's material.
void ClearMaterial(HN_NestSession& session);
// Sets the material's offset back to 0; a material that cannot take one is left as it is.
void HN_ResetMaterialOffset(DRV_Material& material);
