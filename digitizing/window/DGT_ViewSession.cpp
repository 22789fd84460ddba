// What the view takes of its session: the drawing state gathered from the session and its
// options and the drawings by session.
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "common/ScopedWin.h"

namespace dgt {

// Values are copied, but calib and the points of each DrawLine stay pointers into the session's
// data. The record must be used up before a line or the calibration changes, or it may point at
// memory that is gone.
PaintState PaintStateOf(DGT_Session& s)
{
    PaintState st;
    st.calib = s.mirror;
    st.mainWindow = s.mainWindow;
    st.rightSide = !s.IsLeftSide();
    st.projector = s.projector != 0;
    st.tableWidth = s.tableWidth;
    st.tableHeight = s.tableLength;
    // Without options the record keeps its own defaults, such as a scale of 1 and the grid shown,
    // so the drawing needs no test for missing options.
    if (const Options* o = s.options) {
        st.area = o->area;
        st.cursorLineWidth = o->width_cursor_line;
        st.pieceFill = o->view_piece;
        st.workAreaShown = o->view_work_area != 0;
        st.threadCursor = o->view_cursor_Thread != 0;
        st.gridShown = o->view_grid != 0;
        st.drawPoints = o->view_PointsOnLine != 0;
        st.drawLineDynamically = o->view_DrawDynamicLine != 0;
        st.gridX = o->grid_x;
        st.gridY = o->grid_y;
        st.gridZ = o->grid_z;
        st.gridAngle = o->grid_angle;
        st.originX = o->ilcalib.OriginX;
        st.originY = o->ilcalib.OriginY;
        st.scaleX = o->ilcalib.ScalingX;
        st.scaleY = o->ilcalib.ScalingY;
        st.calibLineWidth = o->ilcalib.LineWidth;
        st.calibPointType = o->ilcalib.TypPoints;
        st.calibDrawGrid = o->ilcalib.Cross != 0;
        const Color& c = o->color;
        st.background = c[Color::Background];
        st.arrow = c[Color::Arrow];
        st.boundaryLine = c[Color::BoundaryLine];
        st.internalLine = c[Color::InternalLine];
        st.badArea = c[Color::BadArea];
        st.grid = c[Color::Grid];
        st.workArea = c[Color::WorkArea];
        st.calibPoint = c[Color::CalibratePoint];
        st.calibSelPoint = c[Color::CalibrateSelPoint];
        st.calibCentre = c[Color::CalibrateCenterPoint];
    }
    st.calibFlags = s.calibFlags;
    st.selColumn = s.calibColumn;
    st.selRow = s.calibRow;
    st.curColumn = s.calibNodeColumn;
    st.curRow = s.calibNodeRow;
    st.calibOffsetX = s.calibOffsetX;
    st.calibOffsetY = s.calibOffsetY;
    st.calibScaleX = s.calibScaleX;
    st.calibScaleY = s.calibScaleY;
    if (const DGT_LineSet* set = s.lines) {
        // The loop below reads set->lines, so the flag alone is not enough. When either is
        // missing, lines stays empty while hasCurrent keeps its default true; linesActive has to
        // be tested first.
        st.linesActive = set->active != 0 && set->lines;
        if (st.linesActive) {
            // With 3 drawn lines, indices 0 to 2 are copied in order; a count of 0 leaves the list
            // empty although linesActive is true.
            const int32_t n = set->DrawnLines();
            for (int32_t i = 0; i < n; ++i) {
                const DGT_Line& l = set->lines[i];
                st.lines.push_back(DrawLine{l.kind, l.points, l.count, l.revision});
            }
            st.hasCurrent = set->Current() != nullptr;
        }
    }
    return st;
}

}  // namespace dgt

void DGT_Paint(DGT_View& v, DGT_Session& s, HDC dc, HWND window)
{
    DGT_Paint(v, dgt::PaintStateOf(s), dc, window);
}

void DGT_PaintArea(DGT_View& v, DGT_Session& s, HDC dc, const LRECT& area, unsigned zoom, HWND)
{
    DGT_PaintArea(v, dgt::PaintStateOf(s), dc, area, zoom);
}

void DGT_DrawCalibMarks(DGT_View& v, DGT_Session& s)
{
    // There is no context parameter here, so the view's m_hDC must already be set.
    DGT_DrawCalibMarks(v, dgt::PaintStateOf(s), v.m_hDC, 0);
}

void DGT_DrawLastSegment(DGT_View& v, DGT_Session& s, HDC dc)
{
    // A null dc stands for the view's own context, as in the cross and rubber band forms below.
    DGT_DrawLastSegment(v, dgt::PaintStateOf(s), dc ? dc : v.m_hDC);
}

void DGT_DrawCursorCross(DGT_View& v, DGT_Session& s, HDC dc, int32_t x, int32_t y, int flags)
{
    // The state is built anew on each call, so it cannot carry the last cross that flags 1 and 4
    // refer to.
    DGT_DrawCursorCross(v, dgt::PaintStateOf(s), dc ? dc : v.m_hDC, x, y, flags);
}

void DGT_DrawRubberBand(DGT_View& v, DGT_Session& s, HDC dc, int32_t x, int32_t y)
{
    DGT_DrawRubberBand(v, dgt::PaintStateOf(s), dc ? dc : v.m_hDC, x, y);
}

void DGT_DrawFullCross(DGT_View& v, DGT_Session& s, HDC dc)
{
    DGT_DrawFullCross(v, dgt::PaintStateOf(s), dc ? dc : v.m_hDC);
}

void DGT_DrawArrow(DGT_View& v, DGT_Session& s)
{
    // GetDC on a null window yields the context of the whole screen, so there must be a window to
    // draw on.
    if (!s.mainWindow)
        return;
    // On a context of the main window of its own, the view's one put back afterwards.
    sv::ScopedGetDC dc(s.mainWindow);
    const HDC old = v.m_hDC;
    v.m_hDC = dc.Get();
    DGT_DrawArrow(v, dgt::PaintStateOf(s), dc.Get());
    // This runs before dc goes out of scope; otherwise the view would keep a released handle.
    v.m_hDC = old;
}
