// What the drawings of a digitizing window read of their session: the calibration, the table,
// the switches, sizes and colours of the options and the lines being digitized, gathered once
// per drawing (PaintStateOf) so that the drawing itself knows only this record; and the drawings
// of a view (DGT_ViewDraw.cpp, the session forms in DGT_ViewSession.cpp).
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstdint>
#include <vector>

class DGT_View;
class MirrCalib;
struct DGT_Session;

namespace dgt {

struct DrawLine
{
    int32_t kind = 0;  // 0 boundary, 1 internal, any other a bad area
    const tagFPOINT* points = nullptr;
    int32_t count = 0;
    // The line's change count (DGT_Line::revision): the kept picture knows a finished line by it,
    // its points and its count, not by its points' values.
    uint64_t revision = 0;
};

struct PaintState
{
    MirrCalib* calib = nullptr;
    HWND mainWindow = nullptr;
    bool rightSide = false;
    bool projector = false;
    int32_t tableWidth = 0;
    int32_t tableHeight = 0;

    // Settings of the options.
    LRECT area;  // margins of the work area: left, top, right, bottom
    int32_t cursorLineWidth = 1;
    int32_t pieceFill = 1;
    bool workAreaShown = true;
    bool threadCursor = false;
    bool gridShown = true;
    bool drawPoints = true;
    bool drawLineDynamically = true;
    float gridX = 0.0f;
    float gridY = 0.0f;
    float gridZ = 0.0f;
    float gridAngle = 0.0f;
    // The view origin and scale of the calibration options.
    float originX = 0.0f;
    float originY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int32_t calibLineWidth = 2;
    int32_t calibPointType = 1;
    bool calibDrawGrid = true;

    COLORREF background = RGB(192, 192, 192);
    COLORREF arrow = 0;
    COLORREF boundaryLine = 0;
    COLORREF internalLine = RGB(0, 0, 255);
    COLORREF badArea = RGB(255, 0, 0);
    COLORREF grid = RGB(128, 128, 128);
    COLORREF workArea = RGB(128, 0, 64);
    COLORREF calibPoint = 0;
    COLORREF calibSelPoint = RGB(255, 0, 0);
    COLORREF calibCentre = RGB(0, 255, 0);

    // Calibration input of the session.
    uint16_t calibFlags = 0;
    int32_t selColumn = -1;
    int32_t selRow = -1;
    int32_t curColumn = -1;
    int32_t curRow = -1;
    float calibOffsetX = 0.0f;
    float calibOffsetY = 0.0f;
    float calibScaleX = 1.0f;
    float calibScaleY = 1.0f;

    // The lines of the line set from the first to the current one; the last is the current
    // one while hasCurrent (all lines of the set may be finished).
    bool linesActive = false;
    bool hasCurrent = true;
    std::vector<DrawLine> lines;
};

// The calibration flag that shows the calibration test figure instead of the grid marks.
const uint16_t CalibScaleMode = 0x20;
// Half the size of a calibration mark of factor 1: 5 mm.
const float CalibMarkHalf = 196.85039f;
// A raster spacing is widened to keep at most this many lines across the view.
const int32_t MaxRasterLines = 1000;

COLORREF InvertColor(COLORREF colour);
COLORREF LineColour(const PaintState& state, int32_t kind);

PaintState PaintStateOf(DGT_Session& session);

}  // namespace dgt

// Drawing through a view. A zoom of 0 draws through the view; another divides the calibrated
// table coordinates by it (the magnifier's context). The session forms gather the session's
// state and call the state forms.
void DGT_Paint(DGT_View& view, DGT_Session& session, HDC dc, HWND window);
void DGT_PaintArea(DGT_View& view, DGT_Session& session, HDC dc, const LRECT& area, unsigned zoom, HWND window);
void DGT_DrawCalibMarks(DGT_View& view, DGT_Session& session);
void DGT_DrawLastSegment(DGT_View& view, DGT_Session& session, HDC dc);
void DGT_DrawCursorCross(DGT_View& view, DGT_Session& session, HDC dc, int32_t x, int32_t y, int flags);
void DGT_DrawRubberBand(DGT_View& view, DGT_Session& session, HDC dc, int32_t x, int32_t y);
void DGT_DrawFullCross(DGT_View& view, DGT_Session& session, HDC dc);
void DGT_DrawArrow(DGT_View& view, DGT_Session& session);

void DGT_Paint(DGT_View& view, const dgt::PaintState& state, HDC dc, HWND window);
// The digitized lines first to end - 1 of the state over what the context holds: the last
// step of DGT_Paint, which draws them all.
void DGT_PaintLines(DGT_View& view, const dgt::PaintState& state, HDC dc, size_t first, size_t end);
void DGT_PaintArea(const DGT_View& view, const dgt::PaintState& state, HDC dc, const LRECT& area, unsigned zoom);
void DGT_DrawCalibMarks(const DGT_View& view, const dgt::PaintState& state, HDC dc, unsigned zoom);
void DGT_DrawLastSegment(const DGT_View& view, const dgt::PaintState& state, HDC dc);
// Flags: 1 removes the cross last drawn, 2 draws it at the new position (4: at the last one).
void DGT_DrawCursorCross(DGT_View& view, const dgt::PaintState& state, HDC dc, int32_t x, int32_t y, int flags);
void DGT_DrawRubberBand(const DGT_View& view, const dgt::PaintState& state, HDC dc, int32_t x, int32_t y);
void DGT_DrawFullCross(const DGT_View& view, const dgt::PaintState& state, HDC dc);
void DGT_DrawArrow(const DGT_View& view, const dgt::PaintState& state, HDC dc);

void DGT_DrawWorkArea(const DGT_View& view, MirrCalib* calib, HDC dc, unsigned zoom, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, int32_t width, int32_t height, int32_t penWidth, COLORREF colour,
                      int middle);
void DGT_DrawRaster(const DGT_View& view, const MirrCalib* calib, HDC dc, unsigned zoom, float gridX, float gridY,
                    float gridZ, float angle, int penStyle, int penWidth, COLORREF colour);
void DGT_DrawVacuumGrid(const DGT_View& view, const MirrCalib* calib, HDC dc, unsigned zoom, float width, float height,
                        float dx, float dy, COLORREF colour);
// A move or line to a table point on the view's context: through the view's origin and scale,
// then its mapping (the point marks of the view apply).
void DGT_MoveTo(DGT_View& view, float x, float y);
void DGT_LineTo(DGT_View& view, float x, float y);
