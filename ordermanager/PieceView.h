// The piece preview control "kukkus": one piece drawn scaled to the client area, the outline in
// the current pen and, on request, the internal points by kind and the box of the marked text.
#pragma once
#include "common/CLS_Kuk.h"
#include "common/IOKUS.h"
#include <windows.h>
#include <cstdint>

extern const char kPieceViewClassName[];

// Messages of the control (wParam 0).
constexpr UINT kPvShowPiece = 1124;     // lParam: the CLS_IOKUS to show (kept, not copied)
constexpr UINT kPvShowInternal = 1125;  // lParam 0 or 1
constexpr UINT kPvDropPiece = 1126;
constexpr UINT kPvShowTextBox = 1128;   // lParam 0 or 1; drops the piece after the repaint

class CLS_PieceView : public CLS_Kuk
{
public:
    CLS_PieceView();

    // Draws the piece into m_hDC through the view's mapping. Successive pen-down outline points
    // that land on the pixel already reached (and carry no mark) are skipped (sv::PixelRun): the
    // picture is the same, the calls far fewer for a dense outline in a small cell.
    void DrawPiece();
    // The world rectangle for the piece: its full box grown by 2 % on each side, widened to the
    // aspect of the device rectangle.
    void FitTo(const CLS_IOKUS& record);

    const CLS_IOKUS* piece;
    int32_t hasPiece;
    int32_t showInternal;
    int32_t turnMarks;
    int32_t showTextBox;
};

ATOM RegisterPieceViewClass(HINSTANCE instance);
LRESULT CALLBACK PieceViewWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
