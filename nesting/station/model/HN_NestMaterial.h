// The material laid on a nesting window's table: whether a piece fits it, choosing a material
// file for it, and going back to the default rectangle of the table size.
#pragma once
#include "common/Points.h"

#include <string>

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
// Why the hide the reader just refused (DRV_Material::TEFormat or TERead) cannot be used, in the
// operator's words: the header field (with its place in the file) or the line's field or point
// that is damaged and the number found there, where the file ends early, or that it is no hide
// file.
std::string HN_HideRefusal(const DRV_Material& material);
// Why a hide read whole cannot be used all the same: it has no boundary line with points.
std::string HN_HideNoBoundary();
// Reads the hide file at path into material; throws what the reader throws, and for a file it
// refuses (TEFormat, TERead) puts why into `refusal` first.
void HN_OpenHide(DRV_Material& material, const char* path, std::string& refusal);
// Whether the material held has a boundary line with points to nest on.
bool HN_HideUsable(DRV_Material& material);
// Why the hide file at path could not be opened: it is not there, its folder is not there, or
// the system's error.
std::string HN_HideNotOpened(const char* path);
