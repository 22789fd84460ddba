// The info window of a digitizing side (class "DView"): a preview of one piece over a list of
// its name, size, rotation and mirror.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

// The info window's procedure; its creation parameter is the session record.
LRESULT CALLBACK InfoViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// lParam: the piece record to describe, or 0.
const UINT DGT_IV_SHOWPIECE = 960;
// lParam: MAKELPARAM(angle in degrees, mirror code).
const UINT DGT_IV_SHOWROTATION = 452;

namespace dgt {

// What the list shows of a piece.
struct InfoPiece
{
    std::string name;
    std::string size;
    std::string width;
    float angle = 0.0f;
    uint16_t mirror = 0;  // bit 0 mirrored in X, bit 1 in Y
};

// The list's rows: for no piece the one "No actual piece" row; otherwise name, size and width,
// rotation (-179 .. 180) and "Flipped" (X only) or "Flopped" (Y only).
std::vector<std::string> InfoRows(const InfoPiece* piece);
// The rotation row of an angle in whole degrees: modulo 360, lowered by 360 above 180.
std::string RotationRow(int angle);
// The mirror row of a mirror code (1 X, 2 Y); empty for any other code.
std::string MirrorRow(int code);

}  // namespace dgt
