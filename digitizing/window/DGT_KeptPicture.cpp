// The kept picture of a digitizing window. It is keyed on everything the paint reads, so that no
// change of lines, view, calibration or settings can leave a stale picture on the screen, however
// the change was made. The placed pieces and the finished lines stand in it by their counts of
// changes, not by their points (thousands of placed pieces hold megabytes of points): a repaint
// that copies the picture costs the same whatever the window shows.
#include "digitizing/window/DGT_KeptPicture.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "common/CLS_Language.h"
#include "common/KeyHash.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/MirrCalib.h"

#include <string>

namespace {

using Key = sv::KeyHash;

// The calibration as the drawing maps through it: the corrections of its layer and its grid.
void AddCalibration(Key& k, const MirrCalib* c)
{
    k.Add(static_cast<const void*>(c));
    if (!c)
        return;
    k.Add(int32_t(c->IsDefined()));
    k.Add(int32_t(c->IsGridAllocated()));
    k.Add(c->GetRows());
    k.Add(c->GetColumns());
    k.Add(c->GetLayer());
    k.Add(c->GetSize().x);
    k.Add(c->GetSize().y);
    for (int32_t r = 0; r < c->GetRows() && r < MirrCalib::MaxNodes; ++r)
        for (int32_t col = 0; col < c->GetColumns() && col < MirrCalib::MaxNodes; ++col) {
            const tagFPOINT g = c->GetCorrection(c->GetLayer(), r, col);
            k.Add(g.x);
            k.Add(g.y);
        }
}

// Every setting of the state the paint reads, the lines apart. A field added to the state must be
// added here, or a change of it would not make the picture again.
void AddSettings(Key& k, const dgt::PaintState& s)
{
    static_assert(sizeof(dgt::PaintState) == 208 || sizeof(void*) != 8,
                  "a field of the paint state is missing from the picture's key");
    k.Add(static_cast<const void*>(s.mainWindow));
    k.Add(s.rightSide);
    k.Add(s.projector);
    k.Add(s.tableWidth);
    k.Add(s.tableHeight);
    k.Add(s.area);
    k.Add(s.cursorLineWidth);
    k.Add(s.pieceFill);
    k.Add(s.workAreaShown);
    k.Add(s.threadCursor);
    k.Add(s.gridShown);
    k.Add(s.drawPoints);
    k.Add(s.drawLineDynamically);
    k.Add(s.gridX);
    k.Add(s.gridY);
    k.Add(s.gridZ);
    k.Add(s.gridAngle);
    k.Add(s.originX);
    k.Add(s.originY);
    k.Add(s.scaleX);
    k.Add(s.scaleY);
    k.Add(s.calibLineWidth);
    k.Add(s.calibPointType);
    k.Add(s.calibDrawGrid);
    for (COLORREF c : {s.background, s.arrow, s.boundaryLine, s.internalLine, s.badArea, s.grid, s.workArea,
                       s.calibPoint, s.calibSelPoint, s.calibCentre})
        k.Add(uint64_t(c));
    k.Add(int32_t(s.calibFlags));
    k.Add(s.selColumn);
    k.Add(s.selRow);
    k.Add(s.curColumn);
    k.Add(s.curRow);
    k.Add(s.calibOffsetX);
    k.Add(s.calibOffsetY);
    k.Add(s.calibScaleX);
    k.Add(s.calibScaleY);
    k.Add(s.linesActive);
}

// The view's mapping and its placed pieces as the paint draws them. The pieces stand in it by
// the view's count of their changes (pieceRevision), not by their points, so that a repaint that
// copies the picture costs the same however many pieces are placed.
void AddView(Key& k, const DGT_View& v)
{
    k.Add(v.m_World);
    k.Add(v.m_Device);
    k.Add(int32_t(v.GetPointType()));
    k.Add(int32_t(v.GetPointWidth()));
    k.Add(v.xOffset);
    k.Add(static_cast<const void*>(v.pieces));
    k.Add(v.pieceCount);
    k.Add(v.pieceCapacity);
    k.Add(v.pieceRevision);
}

// A finished line by its change count: its points are written only by the line's own functions,
// each of which gives it a new count, and the lines of a set can hold a hundred thousand points.
uint64_t LineKey(const dgt::DrawLine& l)
{
    Key k;
    k.Add(l.kind);
    k.Add(l.count);
    k.Add(static_cast<const void*>(l.points));
    k.Add(l.revision);
    return k.Value();
}

}  // namespace

namespace dgt {

void KeptPicture::Drop()
{
    picture_.Free();
    lines_.clear();
}

void KeptPicture::Paint(DGT_View& v, const PaintState& s, HDC dc, HWND window, HBRUSH background)
{
    lastUse_ = Direct;
    if (!dc)
        return;
    // As the paint does, whatever of it is drawn: what follows the paint maps with them.
    v.originX = s.originX;
    v.originY = s.originY;
    v.scaleX = s.scaleX;
    v.scaleY = s.scaleY;
    RECT rc{0, 0, 0, 0};
    if (window)
        GetClientRect(window, &rc);
    else
        rc = v.m_Device;
    // The calibration grid's picture changes with every node measured: drawn as it is.
    if (!background || HN_CalibIsGridAllocated(s.calib) || rc.left != 0 || rc.top != 0 || rc.right <= 0 ||
        rc.bottom <= 0) {
        DGT_Paint(v, s, dc, window);
        return;
    }
    // The current line is drawn live over the picture; the finished ones are in it.
    size_t finished = s.linesActive ? s.lines.size() : 0;
    if (finished > 0 && s.hasCurrent)
        --finished;

    Key scene;
    scene.Add(int32_t(rc.right));
    scene.Add(int32_t(rc.bottom));
    scene.Add(static_cast<const void*>(background));
    // The depth of the window's pixels is not asked at every paint (under Wine each asking is
    // three calls of its server, some 20 to 80 microseconds): it changes with the display only,
    // and the window drops its picture then (WM_DISPLAYCHANGE); a picture made again fits it.
    scene.Text(LangText(2728, "L").c_str());
    scene.Text(LangText(2729, "R").c_str());
    scene.Text(LangText(2740, "Active Page").c_str());
    AddSettings(scene, s);
    AddCalibration(scene, s.calib);
    AddView(scene, v);
    std::vector<uint64_t> lines(finished);
    for (size_t i = 0; i < finished; ++i)
        lines[i] = LineKey(s.lines[i]);

    bool extends = picture_.Held() && scene.Value() == scene_ && lines.size() >= lines_.size();
    for (size_t i = 0; extends && i < lines_.size(); ++i)
        extends = lines[i] == lines_[i];
    if (!extends) {
        if (!picture_.Fit(dc, rc.right, rc.bottom)) {
            Drop();
            DGT_Paint(v, s, dc, window);
            return;
        }
        FillRect(picture_.Dc(), &rc, background);
        PaintState kept = s;
        kept.lines.resize(finished);
        kept.hasCurrent = false;
        DGT_Paint(v, kept, picture_.Dc(), window);
        lastUse_ = Made;
    } else if (lines.size() > lines_.size()) {
        DGT_PaintLines(v, s, picture_.Dc(), lines_.size(), finished);
        lastUse_ = Extended;
    } else {
        lastUse_ = Copied;
    }
    scene_ = scene.Value();
    lines_.swap(lines);

    RECT box{0, 0, rc.right, rc.bottom};
    if (GetClipBox(dc, &box) == ERROR)
        box = rc;
    picture_.CopyTo(dc, box);
    DGT_PaintLines(v, s, dc, finished, s.linesActive ? s.lines.size() : 0);
}

}  // namespace dgt
