// Filling a cutting page: the labels, the clean-up steps of the cut lines, the zero-move filter
// and the device transform of each piece; the overlap removal of linked pieces.
#include "nesting/station/model/CLS_Noname.h"
#include "nesting/station/model/CutPage.h"
#include "Cutclass.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/PieceLabel.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"
#include "common/CLS_Language.h"
#include "runtime/Geometry.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

CutStepHook g_stepHook = nullptr;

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

// The label of the copy, from the session's label options.
void Label(HN_NestKus& copy, const HN_NestKus& piece, int32_t sequence, const CutParams& params)
{
    const HN_NestSession* s = params.session;
    if (!s || !s->options)
        return;
    const Labels& l = s->options->labels;
    if (!l.LabPlaceLabels)
        return;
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
    Label(*copy, *piece, count + 1, params);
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
        char text[128];
        switch (m_stage) {
        case 1:
            HN_String(2114, "After DeleteTurnPoints", text, sizeof text);
            break;
        case 2:
            HN_String(2115, "After ChangeFirstPoint", text, sizeof text);
            break;
        case 3:
            HN_String(2116, "After BackCut Distance (overcut)", text, sizeof text);
            break;
        default:
            HN_String(2117, " ", text, sizeof text);
            break;
        }
        SetDlgItemTextA(m_hDlg, 1067, text);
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

}  // namespace

int CutOverlap(HN_NestKus* a, const HN_NestKus* b)
{
    if (!a || !b || !a->points || !b->points || a->outerCount < 2 || b->outerCount < 2)
        return -1;
    const int32_t na = a->outerCount, nb = b->outerCount;
    const tagAPOINT* A = a->points;
    const tagAPOINT* B = b->points;
    std::vector<Crossing> x;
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
            for (int32_t j = 0; j + 1 < nb; ++j) {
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
    if (x.empty())
        return -1;
    const size_t room = size_t(a->pointCount) + 2 * x.size() + 2;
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
    // The internal points follow the new outline unchanged.
    const int32_t inner = a->pointCount - a->outerCount;
    for (int32_t i = 0; i < inner; ++i)
        out[n + size_t(i)] = A[a->outerCount + i];
    SvHeapFree(a->points);
    a->points = out;
    a->outerCount = int32_t(n);
    a->pointCount = int32_t(n) + inner;
    return 1;
}
