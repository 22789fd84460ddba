// Filling a cutting page: the labels, the clean-up steps of the cut lines, the zero-move filter
// and the device transform of each piece; the overlap removal of linked pieces.
#include "nesting/station/model/CLS_Noname.h"
#include "nesting/station/model/CutPage.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/cut/CutThreads.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/PieceLabel.h"
#include "common/MTH_Units.h"
#include "common/geom/SameChain.h"
#include "common/SvHeap.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"
#include "common/CLS_Language.h"
#include "runtime/Geometry.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

CutStepHook g_stepHook = nullptr;

// The label's strokes (the piece's points from `from` on) kept off the pieces laid on it; a
// piece that got no label at all (no room for it in what shows of the piece) counts as left out.
void KeepLabelOff(HN_NestKus& k, int32_t from, const std::vector<CutCover>& covers, bool* leftOut);

void CleanStep(const char* name, const HN_NestKus* piece)
{
    if (g_stepHook)
        g_stepHook(name, piece);
}

// Room for count + 2 zeroed points.
tagAPOINT* PointBuffer(int32_t count)
{
    return SvHeapAllocArray<tagAPOINT>(size_t(count > 0 ? count : 0) + 2);
}

bool Grow(CutPage& p)
{
    const int32_t capacity = p.capacity + CutPage::Step;
    HN_NestKus** pieces = SvHeapAllocArray<HN_NestKus*>(size_t(capacity));
    tagAPOINT** points = SvHeapAllocArray<tagAPOINT*>(size_t(capacity));
    uint8_t* shared = p.shared ? SvHeapAllocArray<uint8_t>(size_t(capacity)) : nullptr;
    if (!pieces || !points || (p.shared && !shared)) {
        SvHeapFree(pieces);
        SvHeapFree(points);
        SvHeapFree(shared);
        return false;
    }
    for (int32_t i = 0; i < p.count; ++i) {
        pieces[i] = p.pieces[i];
        points[i] = p.points[i];
        if (shared)
            shared[i] = p.shared[i];
    }
    SvHeapFree(p.pieces);
    SvHeapFree(p.points);
    SvHeapFree(p.shared);
    p.pieces = pieces;
    p.points = points;
    p.shared = shared;
    p.capacity = capacity;
    return true;
}

// The label of the copy, from the session's label options; false when labels are off.
bool Label(HN_NestKus& copy, const HN_NestKus& piece, int32_t sequence, const CutParams& params)
{
    const HN_NestSession* s = params.session;
    if (!s || !s->options)
        return false;
    const Labels& l = s->options->labels;
    if (!l.LabPlaceLabels)
        return false;
    CLS_IOKUS record = copy.GetIOKUS(s->layout);
    uint32_t flags = (l.LabPlSizeWidth ? 1u : 0u) | (l.LabPlWidth ? 2u : 0u) | (l.LabPlUserText ? 8u : 0u) |
                     (l.LabPlPiece ? 4u : 0u) | (l.LabPlPerimeter ? 16u : 0u) | (l.LabRotate ? 32u : 0u);
    const uint32_t number = l.LabPlSequenceNumbers ? uint32_t(sequence) : 0u;
    const char* text = l.LabUserText.c_str();
    if (l.LabUseStyleName && record.name4 && record.name4[0]) {
        text = record.name4;
        flags |= 8u;
    }
    const int32_t size = int32_t(l.LabFontSize / 7.0f);
    // A piece with a label rectangle: the rectangle is taken with the piece turned back to 0
    // degrees (left and right exchanged for a mirrored piece); without one the labeler finds a
    // place itself.
    FRECT box = piece.labelBox;
    const bool turned = piece.labelBox.right - piece.labelBox.left != 0.0f;
    if (turned) {
        copy.Rotate(-copy.angle);
        box = copy.labelBox;
        if (piece.IsMirroredX() || piece.IsMirroredY()) {
            const float t = box.left;
            box.left = box.right;
            box.right = t;
        }
    }
    PieceLabeler* labeler = new (std::nothrow) PieceLabeler();
    if (labeler) {
        labeler->BuildPieceLabel(&record, text, number, flags, size, 0, l.LabPenNumber, box);
        delete labeler;
    }
    if (turned)
        copy.Rotate(copy.angle);
    if (record.outline && record.outlineCount > 0) {
        SvHeapFree(copy.points);
        copy.points = record.outline;
        copy.pointCount = int32_t(record.outlineCount);
        copy.outerCount = int32_t(record.outlineBoundaryCount);
        record.outline = nullptr;
        record.outlineCount = record.outlineBoundaryCount = 0;
    }
    return true;
}

}  // namespace

CutStepHook HN_SetCutStepHook(CutStepHook hook)
{
    CutStepHook old = g_stepHook;
    g_stepHook = hook;
    return old;
}

void CutDeviceTransform(const CutParams& p, float* fx, float* fy, float* tx, float* ty)
{
    const float u = MTH_Units(MTH_Units::MILS).ToUnit(MTH_Units::MM_1000, 1.0f);
    *fx = p.scale * u * p.calibrationX;
    *fy = p.scale * u * p.calibrationY;
    *tx = p.originX * u * p.calibrationX;
    *ty = p.originY * u * p.calibrationY;
}

void CutTransformPoints(const CutParams& p, const tagAPOINT* in, tagAPOINT* out, int32_t n)
{
    float fx, fy, tx, ty;
    CutDeviceTransform(p, &fx, &fy, &tx, &ty);
    for (int32_t i = 0; i < n; ++i) {
        out[i].x = in[i].x * fx + tx;
        out[i].y = in[i].y * fy + ty;
        out[i].atr = in[i].atr;
    }
}

int32_t CutPage::AddPiece(const HN_NestKus* piece, const CutParams& params)
{
    if (!piece)
        return count;
    if (count + 1 >= capacity && !Grow(*this))
        return -1;
    const bool backCut = params.backCutAngle > 0.0f && params.backCutDistance > 10.0f;
    // A calibration plot without a back-cut goes out exactly as the piece holds it: the page
    // reads the piece's own outline, which the cutting object keeps until its pages are gone.
    // A plot can be one outline of 150,000 marks; copying it cost Start over a millisecond,
    // most of it in the fresh pages the copy touched.
    bool share = !params.full && !backCut && piece->points && piece->pointCount > 0;
    if (share && !shared)
        share = (shared = SvHeapAllocArray<uint8_t>(size_t(capacity))) != nullptr;
    HN_NestKus* copy = nullptr;
    try {
        if (share) {
            copy = new HN_NestKus;
            copy->CopyValues(*piece);
            copy->points = piece->points;
        } else {
            copy = new HN_NestKus(*piece);
        }
    } catch (...) {
        return -1;
    }
    copy->labelBox.MovePoint(piece->position);
    if (share) {
        pieces[count] = copy;
        points[count] = copy->points;
        shared[count] = 1;
        return ++count;
    }
    CLS_Noname noname;
    if (!params.full) {
        if (backCut) {
            CleanStep("BackCut", copy);
            noname.PrepareCutLines(copy, params.backCutDistance, params.backCutAngle);
        }
        // The points go out as the copy holds them: the copy's outline, two zeroed points
        // longer, is the page's buffer too (the page frees it once, with the copy).
        tagAPOINT* buffer = nullptr;
        if (copy->points && copy->pointCount > 0) {
            const size_t n = size_t(copy->pointCount);
            buffer = static_cast<tagAPOINT*>(SvHeapRealloc(copy->points, (n + 2) * sizeof(tagAPOINT)));
            if (buffer) {
                memset(static_cast<void*>(buffer + n), 0, 2 * sizeof(tagAPOINT));
                copy->points = buffer;
            }
        } else {
            buffer = PointBuffer(copy->pointCount);
        }
        if (!buffer) {
            delete copy;
            return -1;
        }
        pieces[count] = copy;
        points[count] = buffer;
        return ++count;
    }
    CleanStep("Label", copy);
    const int32_t unlabelled = copy->pointCount;
    if (Label(*copy, *piece, count + 1, params) && params.covers && !params.covers->empty())
        KeepLabelOff(*copy, unlabelled, *params.covers, params.labelLeftOut);
    if (params.waterjet) {
        CleanStep("DeleteTurnPoints", copy);
        noname.MarkTurns(copy);
    }
    if (params.zeroFilter)
        ZeroMoveFilter(copy, 1);
    if (params.firstPointIntLines) {
        CleanStep("ChangeFirstPoint", copy);
        noname.MergeShortSegments(copy);
    }
    if (params.zeroFilter)
        ZeroMoveFilter(copy, 2);
    if (backCut) {
        CleanStep("BackCut", copy);
        noname.PrepareCutLines(copy, params.backCutDistance, params.backCutAngle);
    }
    if (params.zeroFilter)
        ZeroMoveFilter(copy, 3);

    tagAPOINT* buffer = PointBuffer(copy->pointCount);
    if (!buffer) {
        delete copy;
        return -1;
    }
    if (copy->points)
        CutTransformPoints(params, copy->points, buffer, copy->pointCount);
    pieces[count] = copy;
    points[count] = buffer;
    return ++count;
}

tagAPOINT CutPage::GetPoint(int32_t i, int32_t j) const
{
    if (i < 0 || i >= count || !points || !points[i] || !pieces[i] || j < 0 || j >= pieces[i]->pointCount + 2)
        return tagAPOINT();
    // A shared outline has no zeroed points of the page's after it: they read as zero.
    if (shared && shared[i] && j >= pieces[i]->pointCount) {
        tagAPOINT zero;
        memset(static_cast<void*>(&zero), 0, sizeof zero);
        return zero;
    }
    return points[i][j];
}

int32_t CutPage::SetCutMark(int32_t mark)
{
    current = count > 0 ? mark : 0;
    return current;
}

// ---------------------------------------------------------------------------------------------
// The zero-move filter

namespace {

// "ZERROFILT": the question at a stage of the cut-page filling (1 to 3, else none named); ends
// with the button's id, Cancel as 1048.
class ZeroMoveQuestion : public sv::DialogObject {
public:
    explicit ZeroMoveQuestion(int stage) : m_stage(stage) {}

protected:
    BOOL OnInit() override
    {
        SendDlgItemMessageA(m_hDlg, 1020, STM_SETICON, WPARAM(LoadIconA(nullptr, IDI_EXCLAMATION)), 0);
        std::string text;
        switch (m_stage) {
        case 1:
            text = HN_String(2114, "After DeleteTurnPoints");
            break;
        case 2:
            text = HN_String(2115, "After ChangeFirstPoint");
            break;
        case 3:
            text = HN_String(2116, "After BackCut Distance (overcut)");
            break;
        default:
            text = HN_String(2117, " ");
            break;
        }
        SetDlgItemTextA(m_hDlg, 1067, text.c_str());
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        switch (id) {
        case 1064:
        case 1065:
        case 1048:
            EndDialog(m_hDlg, id);
            return TRUE;
        case IDCANCEL:
            EndDialog(m_hDlg, 1048);
            return TRUE;
        default:
            return FALSE;
        }
    }

private:
    int m_stage;
};

}  // namespace

int ZeroMoveFilter(HN_NestKus* piece, int stage)
{
    if (!piece || !piece->points || piece->pointCount <= 0)
        return 0;
    bool found = false;
    for (int32_t i = 0; i < piece->pointCount && !found; ++i)
        found = piece->points[i].x == 0.0f && piece->points[i].y == 0.0f;
    if (!found)
        return 0;
    ZeroMoveQuestion question(stage);
    const INT_PTR r = LangDialogBoxParam("ZERROFILT", GetActiveWindow(), sv::OnScreenDlgProc<sv::DialogObject::Proc>,
                                         reinterpret_cast<LPARAM>(&question));
    log_debug("Cutclass->ZeroMoveFilter, stage %d answer %d", stage, int(r));
    if (r == 1064) {
        tagAPOINT* p = piece->points;
        for (int32_t i = 0; i < piece->pointCount; ++i) {
            if (p[i].x != 0.0f || p[i].y != 0.0f)
                continue;
            const int32_t from = i == 0 ? 1 : i - 1;
            if (from < piece->pointCount) {
                p[i].x = p[from].x;
                p[i].y = p[from].y;
            }
        }
    } else if (r == 1065) {
        piece->pointCount = 0;
        piece->outerCount = 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Overlap removal

namespace {

struct Crossing
{
    int32_t i;      // segment of the cut piece
    int32_t j;      // segment of the other piece
    tagAPOINT p;
    int32_t inside; // the cut piece's segment continues inside the other piece
};

const size_t MaxCrossings = 1000;

// A point of a drawn or cut line: no drill, no text.
bool PenLine(const ATR& a) { return !a.IsDrill() && !a.IsText(); }

// Nearer than this to the other piece's outline (thousandths of an inch), a stretch of the cut
// piece's outline lies on it: far below one step of any cutter.
const double Shared = 0.5;

// The segments of an outline (point j to point j + 1) filed under the cells of a grid over the
// outline's box that their boxes meet, so that the segments near a place are found without a
// walk over the whole outline. The cell of a coordinate grows with it, so a box that meets a
// segment's box always shares a cell with it. An outline whose segments would fill too many
// cells (a few long edges across a dense one) is not filed: every search gives all segments.
class SegmentGrid
{
public:
    SegmentGrid(const tagAPOINT* P, int32_t n) : m_segs(std::max(n - 1, 0))
    {
        if (m_segs < MinFiled)
            return;
        double l = P[0].x, r = P[0].x, b = P[0].y, t = P[0].y, length = 0.0;
        for (int32_t j = 0; j < n; ++j) {
            if (!std::isfinite(P[j].x) || !std::isfinite(P[j].y))
                return;
            l = std::min(l, double(P[j].x));
            r = std::max(r, double(P[j].x));
            b = std::min(b, double(P[j].y));
            t = std::max(t, double(P[j].y));
            if (j > 0)
                length += std::fabs(double(P[j].x) - P[j - 1].x) + std::fabs(double(P[j].y) - P[j - 1].y);
        }
        const double w = r - l, h = t - b;
        // Cells of a few segments' length, and not many more cells than segments.
        double side = std::max(4.0 * length / m_segs, std::sqrt(w * h / (4.0 * m_segs)));
        if (!(side > 0.0) || !std::isfinite(side))
            return;
        m_cols = int32_t(std::min(w / side, 4.0 * m_segs)) + 1;
        m_rows = int32_t(std::min(h / side, 4.0 * m_segs)) + 1;
        if (double(m_cols) * m_rows > 16.0 * m_segs)
            return;
        m_x0 = l;
        m_y0 = b;
        m_x1 = r;
        m_y1 = t;
        m_scale = 1.0 / side;
        std::vector<int32_t> count(size_t(m_cols) * m_rows + 1, 0);
        size_t filed = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t j = 0; j < m_segs; ++j) {
                int32_t c0, c1, r0, r1;
                Cells(std::min(P[j].x, P[j + 1].x), std::min(P[j].y, P[j + 1].y), std::max(P[j].x, P[j + 1].x),
                      std::max(P[j].y, P[j + 1].y), c0, r0, c1, r1);
                for (int32_t row = r0; row <= r1; ++row)
                    for (int32_t col = c0; col <= c1; ++col) {
                        const size_t cell = size_t(row) * m_cols + col;
                        if (pass == 0)
                            ++count[cell + 1];
                        else
                            m_items[size_t(m_start[cell] + count[cell]++)] = j;
                    }
                if (pass == 0) {
                    filed += size_t(c1 - c0 + 1) * size_t(r1 - r0 + 1);
                    if (filed > size_t(MaxFiledPerSegment) * size_t(m_segs))
                        return;
                }
            }
            if (pass == 0) {
                for (size_t c = 0; c + 1 < count.size(); ++c)
                    count[c + 1] += count[c];
                m_start.assign(count.begin(), count.end());
                m_items.resize(filed);
                std::fill(count.begin(), count.end(), 0);
            }
        }
        m_seen.assign(size_t(m_segs), 0);
        m_filed = true;
    }

    // The segments whose boxes may meet the box [l, r] x [b, t], each once, in their order.
    const std::vector<int32_t>& Near(double l, double b, double r, double t)
    {
        m_found.clear();
        // A box of no number meets every segment as the tests compare.
        if (!m_filed || !(l <= r && b <= t)) {
            for (int32_t j = 0; j < m_segs; ++j)
                m_found.push_back(j);
            return m_found;
        }
        if (l > m_x1 || r < m_x0 || b > m_y1 || t < m_y0)
            return m_found;
        if (++m_mark == 0) {
            std::fill(m_seen.begin(), m_seen.end(), 0);
            m_mark = 1;
        }
        int32_t c0, c1, r0, r1;
        Cells(l, b, r, t, c0, r0, c1, r1);
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t col = c0; col <= c1; ++col) {
                const size_t cell = size_t(row) * m_cols + col;
                for (int32_t k = m_start[cell]; k < m_start[cell + 1]; ++k) {
                    const int32_t j = m_items[size_t(k)];
                    if (m_seen[size_t(j)] != m_mark) {
                        m_seen[size_t(j)] = m_mark;
                        m_found.push_back(j);
                    }
                }
            }
        std::sort(m_found.begin(), m_found.end());
        return m_found;
    }

private:
    static const int32_t MinFiled = 64;
    static const int32_t MaxFiledPerSegment = 8;

    int32_t Cell(double v, double origin, int32_t cells) const
    {
        const double c = std::floor((v - origin) * m_scale);
        return !(c > 0.0) ? 0 : c >= cells - 1 ? cells - 1 : int32_t(c);
    }
    void Cells(double l, double b, double r, double t, int32_t& c0, int32_t& r0, int32_t& c1, int32_t& r1) const
    {
        c0 = Cell(l, m_x0, m_cols);
        c1 = Cell(r, m_x0, m_cols);
        r0 = Cell(b, m_y0, m_rows);
        r1 = Cell(t, m_y0, m_rows);
    }

    int32_t m_segs;
    bool m_filed = false;
    int32_t m_cols = 0, m_rows = 0;
    double m_x0 = 0.0, m_y0 = 0.0, m_x1 = 0.0, m_y1 = 0.0, m_scale = 1.0;
    std::vector<int32_t> m_start, m_items;
    std::vector<uint32_t> m_seen;
    uint32_t m_mark = 0;
    std::vector<int32_t> m_found;
};

double ToSegment(double x, double y, const tagAPOINT& a, const tagAPOINT& b, double* along = nullptr)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    if (along)
        *along = t;
    return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
}

// Farther than this from a box, a segment is not looked at for nearness or crossings: a few times
// the shared distance, room enough for the rounding of the tests.
const double Reach = 8.0 * Shared;

std::vector<tagAPOINT> OneLoop(const tagAPOINT* B, int32_t nb);

// The leather of the other piece: its outline, once and closed, less its holes (the closed
// internal contours inside it, which its knife cuts out). What lies in a hole lies on none of
// that piece's leather: it shows through.
class Sheet
{
public:
    // The piece's points P (total of them, the first outer its outline).
    Sheet(const tagAPOINT* P, int32_t outer, int32_t total)
    {
        m_loops.push_back(OneLoop(P, outer));
        const std::vector<tagAPOINT>& o = m_loops[0];
        auto internal = [&](int32_t i) { return CutLineTypeOf(P[i].atr, i, outer) == 5; };
        for (int32_t s = outer; s < total;) {
            int32_t e = s + 1;
            while (e < total && P[e].atr.IsPen() && internal(e))
                ++e;
            const bool closed = e - s >= 4 && std::fabs(double(P[e - 1].x) - P[s].x) < Shared &&
                                std::fabs(double(P[e - 1].y) - P[s].y) < Shared;
            if (internal(s) && closed && IsPointInArea(P[s], o.data(), int32_t(o.size()) - 1))
                m_loops.emplace_back(P + s, P + e);
            s = e;
        }
        for (const std::vector<tagAPOINT>& l : m_loops)
            m_grids.emplace_back(new SegmentGrid(l.data(), int32_t(l.size())));
    }
    const tagAPOINT* Outline() const { return m_loops[0].data(); }
    int32_t OutlineCount() const { return int32_t(m_loops[0].size()); }
    SegmentGrid& OutlineGrid() { return *m_grids[0]; }

    // A hole's box meets the box [l, r] x [b, t].
    bool HoleNear(double l, double b, double r, double t) const
    {
        for (size_t h = 1; h < m_loops.size(); ++h) {
            double hl = m_loops[h][0].x, hr = hl, hb = m_loops[h][0].y, ht = hb;
            for (const tagAPOINT& p : m_loops[h]) {
                hl = std::min(hl, double(p.x)), hr = std::max(hr, double(p.x));
                hb = std::min(hb, double(p.y)), ht = std::max(ht, double(p.y));
            }
            if (hl <= r + Reach && hr >= l - Reach && hb <= t + Reach && ht >= b - Reach)
                return true;
        }
        return false;
    }

    // Nearer than r to an edge of the leather (the outline or a hole's), or on the leather.
    bool Covered(double x, double y, double r = Shared)
    {
        const double box = std::max(r, Reach);
        for (size_t c = 0; c < m_loops.size(); ++c) {
            const tagAPOINT* B = m_loops[c].data();
            for (const int32_t j : m_grids[c]->Near(x - box, y - box, x + box, y + box))
                if (ToSegment(x, y, B[j], B[j + 1]) < r)
                    return true;
        }
        const tagAPOINT at{float(x), float(y), ATR{}};
        if (!IsPointInArea(at, m_loops[0].data(), OutlineCount() - 1))
            return false;
        for (size_t h = 1; h < m_loops.size(); ++h)
            if (IsPointInArea(at, m_loops[h].data(), int32_t(m_loops[h].size()) - 1))
                return false;
        return true;
    }

    // The places along p -> q (0 to 1) where a vertex of the leather's edges lies on it or an
    // edge crosses it.
    void Splits(const tagAPOINT& p, const tagAPOINT& q, std::vector<double>& t)
    {
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        for (size_t c = 0; c < m_loops.size(); ++c) {
            const tagAPOINT* B = m_loops[c].data();
            for (const int32_t j : m_grids[c]->Near(std::min(p.x, q.x) - Reach, std::min(p.y, q.y) - Reach,
                                                    std::max(p.x, q.x) + Reach, std::max(p.y, q.y) + Reach)) {
                double along = 0.0;
                if (ToSegment(B[j].x, B[j].y, p, q, &along) < Shared && along > 0.0 && along < 1.0)
                    t.push_back(along);
                const double ex = double(B[j + 1].x) - B[j].x, ey = double(B[j + 1].y) - B[j].y;
                const double d = dx * ey - dy * ex;
                if (d == 0.0)
                    continue;
                const double wx = double(B[j].x) - p.x, wy = double(B[j].y) - p.y;
                const double s = (wx * ey - wy * ex) / d, u = (wx * dy - wy * dx) / d;
                if (s > 0.0 && s < 1.0 && u >= 0.0 && u <= 1.0)
                    t.push_back(s);
            }
        }
    }

private:
    std::vector<std::vector<tagAPOINT>> m_loops;  // the outline, then the holes
    std::vector<std::unique_ptr<SegmentGrid>> m_grids;
};

// The cut stretches of the walked outline that still lie on the other piece, where the two
// outlines share a stretch or a vertex (collinear edges do not cross, and a crossing at a vertex
// tells no inside): each knife-down move is split where the other outline's vertices lie on it
// or its edges cross it, and a part on or inside the other outline goes pen up.
// With penLines the points are the lines after the outline: a stroke is between two points of a
// pen line or of a text, and a drill on or inside the other outline goes up (no plunge there).
void LiftShared(const std::vector<tagAPOINT>& line, Sheet& sheet, std::vector<tagAPOINT>& out, bool penLines = false)
{
    std::vector<double> t;
    out.clear();
    for (size_t m = 0; m < line.size(); ++m) {
        const tagAPOINT& q = line[m];
        if (penLines && q.atr.IsDrill()) {
            out.push_back(q);
            if (q.atr.IsPen() && sheet.Covered(q.x, q.y))
                out.back().atr.SetPen(q.atr.GetTypPenAll(), 0);
            continue;
        }
        if (m == 0 || !q.atr.IsPen() ||
            (penLines && (line[m - 1].atr.IsDrill() || PenLine(q.atr) != PenLine(line[m - 1].atr)))) {
            out.push_back(q);
            continue;
        }
        const tagAPOINT& p = line[m - 1];
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        t.assign({0.0, 1.0});
        sheet.Splits(p, q, t);
        std::sort(t.begin(), t.end());
        for (size_t c = 0; c + 1 < t.size(); ++c) {
            const double t0 = t[c], t1 = t[c + 1];
            if (t1 <= t0)
                continue;
            const double tm = (t0 + t1) / 2.0;
            tagAPOINT e = q;
            if (t1 < 1.0) {
                e.x = float(p.x + t1 * dx);
                e.y = float(p.y + t1 * dy);
            }
            if (sheet.Covered(p.x + tm * dx, p.y + tm * dy))
                e.atr.SetPen(q.atr.GetTypPenAll(), 0);
            out.push_back(e);
        }
    }
}

// The other piece's outline as the overlap step takes it: one closed loop. An outline drawn
// twice (a pattern export draws it again: the second pass over the first, from any point, in
// either direction, with other vertices) is taken once, by the copy rule of the import; and one
// that does not end on its first point is closed: walked twice, every point of it would lie
// inside it an even number of times, that is outside, and each crossing would be found twice.
std::vector<tagAPOINT> OneLoop(const tagAPOINT* B, int32_t nb)
{
    std::vector<tagAPOINT> loop(B, B + nb);
    auto same = [](const tagAPOINT& p, const tagAPOINT& q) {
        return std::fabs(double(p.x) - q.x) < Shared && std::fabs(double(p.y) - q.y) < Shared;
    };
    for (int32_t k = 3; k + 1 < nb; ++k) {
        if (!same(B[k], B[0]))
            continue;
        // Back on the first point: the rest is a second pass when it is a closed chain of its own
        // (from this point, or from the next) that copies the loop so far, or when it runs on along
        // the loop without closing (an overcut past the first point).
        const int32_t from = k + 1 < nb - 1 && same(B[k + 1], B[nb - 1]) && !same(B[k + 1], B[k]) ? k + 1 : k;
        bool again = false;
        if (same(B[from], B[nb - 1])) {
            again = geom::SameChain(B, size_t(k) + 1, B + from, size_t(nb - from));
        } else {
            SegmentGrid grid(B, k + 1);
            again = true;
            for (int32_t m = k + 1; m < nb && again; ++m) {
                const double x = B[m].x, y = B[m].y;
                again = false;
                for (const int32_t j : grid.Near(x - Reach, y - Reach, x + Reach, y + Reach))
                    if (ToSegment(x, y, B[j], B[j + 1]) < Shared) {
                        again = true;
                        break;
                    }
            }
        }
        if (again)
            loop.resize(size_t(k) + 1);
        break;
    }
    if (loop.size() >= 2 && !same(loop.back(), loop.front())) {
        tagAPOINT closing = loop.front();
        closing.atr = loop.back().atr;
        loop.push_back(closing);
    }
    return loop;
}

// The crossings of a's outline A (na points) with b's outline B (nb points), in the order a's
// outline meets them: 0, or -2 when there are too many, -3 when memory is short.
int FindCrossings(const tagAPOINT* A, int32_t na, const tagAPOINT* B, int32_t nb, SegmentGrid& grid,
                  std::vector<Crossing>& x)
{
    CLS_Noname noname;
    try {
        x.reserve(64);
        // The boxes of b's segments: most pairs are told apart by them without the crossing.
        std::vector<FRECT> boxes(static_cast<size_t>(nb));
        for (int32_t j = 0; j + 1 < nb; ++j)
            boxes[size_t(j)] = FRECT(std::min(B[j].x, B[j + 1].x), std::max(B[j].y, B[j + 1].y),
                                     std::max(B[j].x, B[j + 1].x), std::min(B[j].y, B[j + 1].y));
        for (int32_t i = 0; i + 1 < na; ++i) {
            const float l = std::min(A[i].x, A[i + 1].x), r = std::max(A[i].x, A[i + 1].x);
            const float bottom = std::min(A[i].y, A[i + 1].y), top = std::max(A[i].y, A[i + 1].y);
            for (const int32_t j : grid.Near(l, bottom, r, top)) {
                const FRECT& bb = boxes[size_t(j)];
                if (bb.left > r || bb.right < l || bb.bottom > top || bb.top < bottom)
                    continue;
                tagAPOINT p;
                if (!CrossVectors(A[i], A[i + 1], B[j], B[j + 1], &p))
                    continue;
                if (x.size() >= MaxCrossings)
                    return -2;
                Crossing c{i, j, p, IsPointInArea(A[i + 1], B, nb - 1)};
                x.push_back(c);
                const size_t n = x.size();
                if (n >= 2 && x[n - 2].i == i && x[n - 2].j != j) {
                    const tagFPOINT start(A[i].x, A[i].y);
                    if (noname.IsNearer(start, tagFPOINT(x[n - 2].p.x, x[n - 2].p.y), tagFPOINT(p.x, p.y)))
                        std::swap(x[n - 2], x[n - 1]);
                    x[n - 2].inside = 1;
                    x[n - 1].inside = 0;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return -3;
    }
    return 0;
}

// An outline that does not cross the other piece's: only the lines after it can reach into the
// other piece (one lying within it); their strokes and drills there go up. covered: the outline
// lies wholly inside the other piece, and goes up as a whole (nothing of it is cut: the knife
// would cut the piece laid on it). 1 when anything went up, -1 when nothing did, -3 when memory
// is short.
int LiftInnerLines(HN_NestKus* a, Sheet& sheet, bool covered)
{
    if (a->pointCount <= a->outerCount && !covered)
        return -1;
    std::vector<tagAPOINT> line, inner;
    try {
        line.assign(a->points + a->outerCount, a->points + a->pointCount);
        LiftShared(line, sheet, inner, true);
    } catch (const std::bad_alloc&) {
        return -3;
    }
    bool changed = covered || inner.size() != line.size();
    for (size_t i = 0; !changed && i < inner.size(); ++i)
        changed = inner[i].atr.IsPen() != line[i].atr.IsPen();
    if (!changed)
        return -1;
    tagAPOINT* out = SvHeapAllocArray<tagAPOINT>(size_t(a->outerCount) + inner.size() + 1);
    if (!out)
        return -3;
    std::copy(a->points, a->points + a->outerCount, out);
    if (covered)
        for (int32_t i = 1; i < a->outerCount; ++i)
            out[i].atr.SetPen(out[i].atr.GetTypPenAll(), 0);
    std::copy(inner.begin(), inner.end(), out + a->outerCount);
    SvHeapFree(a->points);
    a->points = out;
    a->pointCount = a->outerCount + int32_t(inner.size());
    return 1;
}

// a's points become the outline and the lines after it, in out (of room points, taken) when
// they fit there: 1, or -3 when memory is short (a unchanged).
int TakePoints(HN_NestKus* a, const std::vector<tagAPOINT>& outline, const std::vector<tagAPOINT>& inner,
               tagAPOINT* out = nullptr, size_t room = 0)
{
    if (!out || outline.size() + inner.size() + 1 > room) {
        SvHeapFree(out);
        out = SvHeapAllocArray<tagAPOINT>(outline.size() + inner.size() + 1);
        if (!out)
            return -3;
    }
    std::copy(outline.begin(), outline.end(), out);
    std::copy(inner.begin(), inner.end(), out + outline.size());
    SvHeapFree(a->points);
    a->points = out;
    a->outerCount = int32_t(outline.size());
    a->pointCount = int32_t(outline.size() + inner.size());
    return 1;
}

int Ups(const std::vector<tagAPOINT>& line)
{
    return int(std::count_if(line.begin(), line.end(), [](const tagAPOINT& p) { return !p.atr.IsPen(); }));
}

// a near a hole of the other piece: its outline (own: once and closed) and the lines after it
// are split where they meet the edges of that piece's leather, and what lies on the leather
// goes up; what lies in a hole is cut as it stands. 1 when anything went up, -1 when nothing
// did (a unchanged), -3 when memory is short.
int LiftOffLeather(HN_NestKus* a, const std::vector<tagAPOINT>& own, Sheet& sheet)
{
    std::vector<tagAPOINT> line, lifted, inner;
    try {
        LiftShared(own, sheet, lifted);
        line.assign(a->points + a->outerCount, a->points + a->pointCount);
        LiftShared(line, sheet, inner, true);
    } catch (const std::bad_alloc&) {
        return -3;
    }
    if (Ups(lifted) == Ups(own) && Ups(inner) == Ups(line))
        return -1;
    return TakePoints(a, lifted, inner);
}

}  // namespace

int CutOverlap(HN_NestKus* a, const HN_NestKus* b)
{
    if (!a || !b || !a->points || !b->points || a->outerCount < 2 || b->outerCount < 2)
        return -1;
    std::vector<tagAPOINT> own;
    std::vector<Crossing> x;
    std::unique_ptr<Sheet> sheet;
    try {
        // Both outlines once and closed, however the import drew them: a's walked twice would be
        // cut twice, and its second pass would meet every crossing again.
        own = OneLoop(a->points, a->outerCount);
        sheet.reset(new Sheet(b->points, b->outerCount, b->pointCount));
    } catch (const std::bad_alloc&) {
        return -3;
    }
    const tagAPOINT* A = own.data();
    const int32_t na = int32_t(own.size());
    const tagAPOINT* B = sheet->Outline();
    const int32_t nb = sheet->OutlineCount();
    // Near a hole of b, a's leather may show through it: only what lies on b's leather goes up.
    double l = A[0].x, r = l, bottom = A[0].y, top = bottom;
    for (int32_t i = 0; i < a->pointCount; ++i) {
        const tagAPOINT& p = a->points[i];
        l = std::min(l, double(p.x)), r = std::max(r, double(p.x));
        bottom = std::min(bottom, double(p.y)), top = std::max(top, double(p.y));
    }
    if (sheet->HoleNear(l, bottom, r, top))
        return LiftOffLeather(a, own, *sheet);
    if (const int failed = FindCrossings(A, na, B, nb, sheet->OutlineGrid(), x))
        return failed;
    // No crossing: the outline lies wholly inside the other one (covered: nothing of it is cut)
    // or wholly outside it.
    if (x.empty())
        return LiftInnerLines(a, *sheet, IsPointInArea(A[0], B, nb - 1) != 0);
    const size_t room = size_t(na) + size_t(a->pointCount - a->outerCount) + 2 * x.size() + 2;
    tagAPOINT* out = SvHeapAllocArray<tagAPOINT>(room);
    if (!out)
        return -3;
    size_t n = 0;
    size_t k = 0;
    bool keep = !IsPointInArea(A[0], B, nb - 1);
    for (int32_t i = 0; i < na;) {
        if (k < x.size() && x[k].i == i) {
            if (x[k].inside)
                out[n++] = A[i];
            tagAPOINT c = x[k].p;
            const ATR& next = A[i + 1 < na ? i + 1 : 0].atr;
            c.atr = A[i].atr;
            c.atr.SetPen(A[i].atr.GetTypPenAll(), (x[k].inside && next.IsPen()) ? 1 : 0);
            out[n++] = c;
            keep = !x[k].inside;
            ++k;
            if (k < x.size() && x[k].i == i)
                continue;  // the next crossing lies on the same segment: visit point i again
            ++i;
            continue;
        }
        if (k < x.size()) {
            if (keep)
                out[n++] = A[i];
        } else {
            if (!keep)
                break;
            out[n++] = A[i];
        }
        ++i;
    }
    std::vector<tagAPOINT> line, lifted, inner;
    try {
        line.assign(out, out + n);
        LiftShared(line, *sheet, lifted);
        // The lines after the outline follow it, their strokes on or inside the other piece
        // up as well: the knife or the pen there would work on the other piece.
        line.assign(a->points + a->outerCount, a->points + a->pointCount);
        LiftShared(line, *sheet, inner, true);
    } catch (const std::bad_alloc&) {
        SvHeapFree(out);
        return -3;
    }
    return TakePoints(a, lifted, inner, out, room);
}

namespace {

// Nearer than this to the outline of a piece laid on another (thousandths of an inch), the
// label's ink would touch that piece: half a millimetre.
const double LabelClearance = 20.0;

// The pieces laid on a piece, as its label looks at them: the leather of each (its outline once
// and closed, less its holes).
class Covers
{
public:
    explicit Covers(const std::vector<CutCover>& pieces)
    {
        for (const CutCover& c : pieces)
            m_sheets.emplace_back(new Sheet(c.points.data(), c.outerCount, int32_t(c.points.size())));
    }
    // On, near or inside the leather of one of them.
    bool Reach(double x, double y)
    {
        for (const std::unique_ptr<Sheet>& s : m_sheets)
            if (s->Covered(x, y, LabelClearance))
                return true;
        return false;
    }

private:
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};

bool InOwnOutline(double x, double y, const std::vector<tagAPOINT>& own)
{
    return IsPointInArea(tagAPOINT(float(x), float(y), ATR()), own.data(), int32_t(own.size()) - 1) != 0;
}

// The label's strokes moved by (dx, dy) lie inside the piece's own outline and off the pieces
// laid on it (each stroke looked at in a few places).
bool LabelFree(const tagAPOINT* L, int32_t n, double dx, double dy, const std::vector<tagAPOINT>& own, Covers& covers)
{
    for (int32_t i = 1; i < n; ++i) {
        if (!L[i].atr.IsPen())
            continue;
        for (int s = 0; s <= 2; ++s) {
            const double f = s / 2.0;
            const double x = L[i - 1].x + (double(L[i].x) - L[i - 1].x) * f + dx;
            const double y = L[i - 1].y + (double(L[i].y) - L[i - 1].y) * f + dy;
            if (covers.Reach(x, y) || !InOwnOutline(x, y, own))
                return false;
        }
    }
    return true;
}

// A label whose place lies on or inside a piece laid on this one moves to the nearest place, on
// a grid of steps over the piece's box, where all of it lies inside the piece's own outline and
// off those pieces; with no such place it is left out (leftOut set).
void KeepLabelOff(HN_NestKus& k, int32_t from, const std::vector<CutCover>& outlines, bool* leftOut)
{
    tagAPOINT* L = k.points + from;
    const int32_t n = k.pointCount - from;
    bool placed = false;
    if (n <= 0 || k.outerCount < 3) {
        if (leftOut)
            *leftOut = true;
        return;
    }
    try {
        Covers covers(outlines);
        const std::vector<tagAPOINT> own = OneLoop(k.points, k.outerCount);
        placed = LabelFree(L, n, 0.0, 0.0, own, covers);
        if (!placed) {
            double l = L[0].x, r = L[0].x, b = L[0].y, t = L[0].y;
            for (int32_t i = 1; i < n; ++i) {
                l = std::min(l, double(L[i].x)), r = std::max(r, double(L[i].x));
                b = std::min(b, double(L[i].y)), t = std::max(t, double(L[i].y));
            }
            double ol = own[0].x, orr = own[0].x, ob = own[0].y, ot = own[0].y;
            for (const tagAPOINT& p : own) {
                ol = std::min(ol, double(p.x)), orr = std::max(orr, double(p.x));
                ob = std::min(ob, double(p.y)), ot = std::max(ot, double(p.y));
            }
            // Every place of the label's box inside the piece's box, nearest first.
            const int steps = 40;
            const double sx = std::max((orr - ol) / steps, 1.0), sy = std::max((ot - ob) / steps, 1.0);
            std::vector<std::pair<double, std::pair<double, double>>> places;
            for (double x = ol - l; x <= orr - r; x += sx)
                for (double y = ob - b; y <= ot - t; y += sy)
                    places.push_back({x * x + y * y, {x, y}});
            std::sort(places.begin(), places.end());
            for (const auto& place : places) {
                const double dx = place.second.first, dy = place.second.second;
                // The box's corners and centre first: most places fail there.
                const double cx[5] = {l, r, r, l, (l + r) / 2}, cy[5] = {b, b, t, t, (b + t) / 2};
                bool box = true;
                for (int c = 0; c < 5 && box; ++c)
                    box = InOwnOutline(cx[c] + dx, cy[c] + dy, own) && !covers.Reach(cx[c] + dx, cy[c] + dy);
                if (!box || !LabelFree(L, n, dx, dy, own, covers))
                    continue;
                for (int32_t i = 0; i < n; ++i) {
                    L[i].x = float(L[i].x + dx);
                    L[i].y = float(L[i].y + dy);
                }
                placed = true;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        placed = false;
    }
    if (placed)
        return;
    // No place off the other pieces: the label goes out of the cut.
    k.pointCount = from;
    if (leftOut)
        *leftOut = true;
}

}  // namespace

int CutOutlineOnce(HN_NestKus* k)
{
    if (!k || !k->points || k->outerCount < 3)
        return 0;
    const int32_t outer = k->outerCount;
    std::vector<tagAPOINT> loop;
    try {
        loop = OneLoop(k->points, outer);
    } catch (const std::bad_alloc&) {
        return -3;
    }
    // The outline as it stands, or it closed and nothing else: kept as drawn.
    if ((loop.size() == size_t(outer) || loop.size() == size_t(outer) + 1) &&
        std::equal(k->points, k->points + outer, loop.begin(), [](const tagAPOINT& p, const tagAPOINT& q) {
            return p.x == q.x && p.y == q.y && p.atr.IsPen() == q.atr.IsPen();
        }))
        return 0;
    const size_t inner = size_t(k->pointCount - outer);
    tagAPOINT* out = SvHeapAllocArray<tagAPOINT>(loop.size() + inner + 1);
    if (!out)
        return -3;
    std::copy(loop.begin(), loop.end(), out);
    std::copy(k->points + outer, k->points + k->pointCount, out + loop.size());
    SvHeapFree(k->points);
    k->points = out;
    k->outerCount = int32_t(loop.size());
    k->pointCount = int32_t(loop.size() + inner);
    return 1;
}

bool CutOutlineRemoved(const HN_NestKus& k)
{
    if (!k.points || k.outerCount < 2)
        return false;
    for (int32_t i = 1; i < k.outerCount && i < k.pointCount; ++i)
        if (k.points[i].atr.IsPen())
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pen lines kept on their own piece

namespace {

// Even-odd test of the closed polygon of n points (the last joined to the first).
bool InOutline(double x, double y, const tagAPOINT* o, int32_t n)
{
    bool in = false;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const double yi = o[i].y, yj = o[j].y;
        if ((yi > y) != (yj > y)) {
            const double xc = o[i].x + (y - yi) * (double(o[j].x) - o[i].x) / (yj - yi);
            if (x < xc)
                in = !in;
        }
    }
    return in;
}

// The parameters along p -> q where the segment crosses the outline's edges, sorted, with 0 and 1.
void Cuts(const tagAPOINT& p, const tagAPOINT& q, const tagAPOINT* o, int32_t n, std::vector<double>& t)
{
    t.clear();
    t.push_back(0.0);
    t.push_back(1.0);
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const double ex = double(o[i].x) - o[j].x, ey = double(o[i].y) - o[j].y;
        const double d = dx * ey - dy * ex;
        if (d == 0.0)
            continue;
        const double wx = double(o[j].x) - p.x, wy = double(o[j].y) - p.y;
        const double s = (wx * ey - wy * ex) / d;  // along p -> q
        const double u = (wx * dy - wy * dx) / d;  // along the edge
        if (s > 0.0 && s < 1.0 && u >= 0.0 && u <= 1.0)
            t.push_back(s);
    }
    std::sort(t.begin(), t.end());
}

// The closed pen lines after the outline (contours: at least three strokes, ending where they
// start) that do not lie wholly inside the outline's polygon O of n points.
int32_t ContoursBeyond(const tagAPOINT* P, int32_t outer, int32_t total, const tagAPOINT* O, int32_t n)
{
    int32_t beyond = 0;
    std::vector<double> t;
    for (int32_t s = outer; s < total;) {
        if (!PenLine(P[s].atr)) {
            ++s;
            continue;
        }
        int32_t e = s + 1;
        while (e < total && P[e].atr.IsPen() && PenLine(P[e].atr))
            ++e;
        const bool closed = e - s >= 4 && P[e - 1].x == P[s].x && P[e - 1].y == P[s].y;
        if (closed) {
            bool inside = true;
            for (int32_t i = s; i < e && inside; ++i) {
                inside = InOutline(P[i].x, P[i].y, O, n);
                if (inside && i > s) {
                    Cuts(P[i - 1], P[i], O, n, t);
                    inside = t.size() == 2;
                }
            }
            if (!inside)
                ++beyond;
        }
        s = e;
    }
    return beyond;
}

}  // namespace

int CutClipInnerLines(HN_NestKus* k, int32_t* contoursBeyond)
{
    if (contoursBeyond)
        *contoursBeyond = 0;
    if (!k || !k->points || k->outerCount < 3 || k->pointCount <= k->outerCount)
        return 0;
    const tagAPOINT* P = k->points;
    const int32_t outer = k->outerCount, total = k->pointCount;
    std::vector<tagAPOINT> out, loop;
    std::vector<double> t;
    bool changed = false;
    try {
        // The outline's polygon, once however often it is drawn: walked twice, every point
        // inside it would lie inside an even number of times, that is outside. The loop ends
        // on its first point, which the polygon does not repeat.
        loop = OneLoop(P, outer);
        const tagAPOINT* O = loop.data();
        const int32_t n = int32_t(loop.size()) - 1;
        if (contoursBeyond)
            *contoursBeyond = ContoursBeyond(P, outer, total, O, n);
        out.reserve(size_t(total) + 16);
        out.assign(P, P + outer);
        // Where the pen stands after the last kept point of the current line (none: up).
        bool at = false;
        tagAPOINT here{};
        for (int32_t i = outer; i < total; ++i) {
            const tagAPOINT& q = P[i];
            const bool stroke = q.atr.IsPen() && i > outer && PenLine(q.atr) && PenLine(P[i - 1].atr);
            if (!stroke) {
                if (!PenLine(q.atr)) {
                    out.push_back(q);  // drills and texts stay as they are
                    at = false;
                    continue;
                }
                // The start of a line (or a lone point): kept when it lies inside; the move
                // to it is made by the first stroke that needs it otherwise.
                if (InOutline(q.x, q.y, O, n)) {
                    out.push_back(q);
                    here = q;
                    at = true;
                } else {
                    changed = true;
                    here = q;
                    at = false;
                }
                continue;
            }
            const tagAPOINT& p = P[i - 1];
            Cuts(p, q, O, n, t);
            for (size_t c = 0; c + 1 < t.size(); ++c) {
                const double t0 = t[c], t1 = t[c + 1];
                if (t1 - t0 <= 0.0)
                    continue;
                const double tm = (t0 + t1) / 2.0;
                const double mx = p.x + tm * (double(q.x) - p.x), my = p.y + tm * (double(q.y) - p.y);
                if (!InOutline(mx, my, O, n)) {
                    changed = true;
                    at = false;
                    continue;
                }
                tagAPOINT a = p, b = q;
                a.x = float(p.x + t0 * (double(q.x) - p.x));
                a.y = float(p.y + t0 * (double(q.y) - p.y));
                b.x = float(p.x + t1 * (double(q.x) - p.x));
                b.y = float(p.y + t1 * (double(q.y) - p.y));
                if (t1 >= 1.0)
                    b = q;
                if (!at || here.x != a.x || here.y != a.y) {
                    // Up to where the line comes in.
                    tagAPOINT up = t0 <= 0.0 ? p : a;
                    up.atr = q.atr;
                    up.atr.SetPen(q.atr.GetTypPenAll(), 0);
                    out.push_back(up);
                    changed = true;
                }
                out.push_back(b);
                here = b;
                at = true;
            }
        }
    } catch (const std::bad_alloc&) {
        return -3;
    }
    if (!changed)
        return 0;
    tagAPOINT* points = SvHeapAllocArray<tagAPOINT>(out.size() + 1);
    if (!points)
        return -3;
    std::copy(out.begin(), out.end(), points);
    SvHeapFree(k->points);
    k->points = points;
    k->pointCount = int32_t(out.size());
    return 1;
}

void CutTellPieces(HWND window, uint16_t textId, const char* text, const std::vector<std::string>& names,
                   uint16_t captionId, const char* caption)
{
    if (names.empty())
        return;
    std::string all = LangFormat(textId, text, int(names.size()));
    for (size_t i = 0; i < names.size() && i < 20; ++i)
        all += (i ? ", " : "") + names[i];
    if (names.size() > 20)
        all += ", ...";
    log_debug("CutFce->ILCCut, %s: %d pieces", caption, int(names.size()));
    HN_MessageBox(window, all, captionId, caption, MB_ICONINFORMATION);
}

void CutTellContoursBeyond(HWND window, const std::vector<std::string>& names)
{
    CutTellPieces(window, 1145,
                  "%d piece(s) have inner contours beyond their outline: what lies beyond the outline is left out of "
                  "the cut:\r\n",
                  names, 1146, "Inner contours");
}
