// The kept picture of a digitizing window. It is keyed on everything the paint reads, so that no
// change of lines, view, calibration or settings can leave a stale picture on the screen, however
// the change was made; the key of 100,000 points takes a fraction of a millisecond, the drawing
// of them tens.
#include "digitizing/window/DGT_KeptPicture.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "common/CLS_Language.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/MirrCalib.h"

#include <cstring>
#include <string>

namespace {

// Word-wise FNV-style mixing of the values a picture depends on.
class Key {
public:
    void Add(uint64_t v) { h_ = (h_ ^ v) * 0x100000001b3ull + (h_ >> 29); }
    void Add(int32_t v) { Add(uint64_t(uint32_t(v))); }
    void Add(bool v) { Add(uint64_t(v ? 1 : 2)); }
    void Add(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, sizeof bits);
        Add(uint64_t(bits));
    }
    void Add(const void* p) { Add(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    void Add(const std::string& text)
    {
        Add(uint64_t(text.size()));
        for (unsigned char c : text)
            Add(uint64_t(c));
    }
    void Add(const LRECT& r)
    {
        Add(r.left);
        Add(r.top);
        Add(r.right);
        Add(r.bottom);
    }
    void Add(const RECT& r)
    {
        Add(int32_t(r.left));
        Add(int32_t(r.top));
        Add(int32_t(r.right));
        Add(int32_t(r.bottom));
    }
    // The points of a digitized line, two floats a word.
    void AddPoints(const tagFPOINT* p, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            uint32_t x, y;
            memcpy(&x, &p[i].x, sizeof x);
            memcpy(&y, &p[i].y, sizeof y);
            Add((uint64_t(x) << 32) | y);
        }
    }
    uint64_t Value() const { return h_; }

private:
    uint64_t h_ = 14695981039346656037ull;
};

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

// The view's mapping and its placed pieces as the paint draws them.
void AddView(Key& k, const DGT_View& v)
{
    k.Add(v.m_World);
    k.Add(v.m_Device);
    k.Add(int32_t(v.GetPointType()));
    k.Add(int32_t(v.GetPointWidth()));
    k.Add(v.xOffset);
    k.Add(v.pieceCount);
    k.Add(v.pieceCapacity);
    if (!v.pieces)
        return;
    for (int32_t i = 0; i < v.pieceCount && i < v.pieceCapacity; ++i) {
        const DGT_Kus* p = v.pieces[i];
        k.Add(static_cast<const void*>(p));
        if (!p)
            continue;
        k.Add(static_cast<const void*>(p->points));
        k.Add(p->pointCount);
        k.Add(p->outerCount);
        if (!p->points)
            continue;
        for (int32_t j = 0; j < p->pointCount; ++j) {
            k.Add(p->points[j].x);
            k.Add(p->points[j].y);
            k.Add(p->points[j].atr.IsPen());
        }
    }
}

uint64_t LineKey(const dgt::DrawLine& l)
{
    Key k;
    k.Add(l.kind);
    k.Add(l.count);
    if (l.points && l.count > 0)
        k.AddPoints(l.points, l.count);
    return k.Value();
}

}  // namespace

namespace dgt {

KeptPicture::~KeptPicture()
{
    Drop();
}

void KeptPicture::Drop()
{
    if (dc_) {
        SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    oldBitmap_ = nullptr;
    width_ = height_ = 0;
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
        v.Paint(s, dc, window);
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
    scene.Add(int32_t(GetDeviceCaps(dc, BITSPIXEL)));
    scene.Add(LangText(2728, "L"));
    scene.Add(LangText(2729, "R"));
    scene.Add(LangText(2740, "Active Page"));
    AddSettings(scene, s);
    AddCalibration(scene, s.calib);
    AddView(scene, v);
    std::vector<uint64_t> lines(finished);
    for (size_t i = 0; i < finished; ++i)
        lines[i] = LineKey(s.lines[i]);

    bool extends = dc_ && scene.Value() == scene_ && lines.size() >= lines_.size();
    for (size_t i = 0; extends && i < lines_.size(); ++i)
        extends = lines[i] == lines_[i];
    if (!extends) {
        if (!dc_ || width_ != rc.right || height_ != rc.bottom) {
            Drop();
            dc_ = CreateCompatibleDC(dc);
            bitmap_ = dc_ ? CreateCompatibleBitmap(dc, rc.right, rc.bottom) : nullptr;
            if (!bitmap_) {
                Drop();
                v.Paint(s, dc, window);
                return;
            }
            oldBitmap_ = SelectObject(dc_, bitmap_);
            width_ = rc.right;
            height_ = rc.bottom;
        }
        FillRect(dc_, &rc, background);
        PaintState kept = s;
        kept.lines.resize(finished);
        kept.hasCurrent = false;
        v.Paint(kept, dc_, window);
        lastUse_ = Made;
    } else if (lines.size() > lines_.size()) {
        v.PaintLines(s, dc_, lines_.size(), finished);
        lastUse_ = Extended;
    } else {
        lastUse_ = Copied;
    }
    scene_ = scene.Value();
    lines_.swap(lines);

    RECT box{0, 0, rc.right, rc.bottom};
    if (GetClipBox(dc, &box) == ERROR)
        box = rc;
    BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, dc_, box.left, box.top, SRCCOPY);
    v.PaintLines(s, dc, finished, s.linesActive ? s.lines.size() : 0);
}

}  // namespace dgt
