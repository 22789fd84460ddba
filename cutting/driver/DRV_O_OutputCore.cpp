// The geometry output core: pens to layers, tool records and device tools; micrometres to
// device steps; arcs to chords or preview points; preview records; texts.
#include "cutting/driver/DRV_O_Father.h"
#include "common/Saturate.h"

#include "cutting/output/DRV_O_Output.h"

#include "common/DRV_VectText.h"
#include "common/MTH_Units.h"

#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {
const float FULL_TURN = 6.2831854f;
// An arc never becomes more points than this, whatever its radius.
const double MAX_ARC_POINTS = 100000.0;
// Micrometres per output unit of the stroke font: its capitals stand 70 of the 105 units of a
// cell, and a label of size s is to stand s x 7 plotter steps (25 um) high, as device labels do.
const float STROKE_TEXT_SCALE = 25.0f * 105.0f / 70.0f;

// The device tool (1-based, 0 none) that pen (1 or above) draws with on a line type of no
// layer of its own: its record's, unless that tool is switched off.
int32_t DeviceToolOfPen(const DRV_O_JobRec& job, uint32_t pen)
{
    uint32_t k = (pen - 1) % 32;
    int32_t d = job.Tools[k].DeviceTool - 1;
    if (d >= 0 && d < DRV_O_Jobs::MAX_LAYER && job.Tools[d].ToolOff)
        d = -1;
    return d + 1;
}

}  // namespace

bool DRV_O_Father::IsPreview() const
{
    return m_output && m_output->IsOpen() && m_output->IsPreview();
}

int32_t DRV_O_Father::LayerOfLineType(int32_t t)
{
    EnsureSettings();
    const DRV_O_JobRec* job = LoadedJob();
    if (!job)
        return -1;
    if (!m_lineTypeSupport || t == -1)
        return 33;
    if (t < 1 || t > 9)
        return -1;
    return job->LineTypeLayers[t - 1];
}

int32_t DRV_O_Father::ToolOf(uint32_t pen, const DRV_O_ToolRec** record, const DRV_O_JobRec** owner)
{
    EnsureSettings();
    int32_t layer = LayerOfCurrentLineType();
    *record = nullptr;
    *owner = nullptr;
    // Only a multiple job may have to fetch the job of its slot; otherwise the job in force is
    // read where it lies.
    const DRV_O_JobRec* job = layer < 0 ? nullptr : IsMultiJob() ? GetCurrentJob() : LoadedJob();
    if (layer < 0 || !job)
        return -1;
    if (layer < MAX_LAYER) {
        *record = &job->Tools[layer];
        *owner = job;
        return layer;
    }
    if (pen < 1)
        return -1;
    if (pen <= 32) {
        *record = &job->Tools[pen - 1];
        *owner = job;
        // GetRealTool of the current line type, whose layer is known here: the job it reads is
        // the one in force without reloading.
        const DRV_O_JobRec* loaded = LoadedJob();
        return (loaded ? DeviceToolOfPen(*loaded, pen) : 0) - 1;
    }
    // Pens above 32 are served by the model's default job, installed by the factory; without it
    // one is made once and kept with the driver (a record handed out stays where it is).
    const DRV_O_JobRec* def = GetDefaultJob();
    if (!def) {
        if (!m_freshDefault)
            m_freshDefault.reset(CreateDefaultJob());
        def = m_freshDefault.get();
    }
    if (!def)
        return -1;
    *record = &def->Tools[0];
    *owner = def;
    return static_cast<int32_t>(pen) - 1;
}

void DRV_O_Father::PreviewTool(const DRV_O_ToolRec* record, int32_t index)
{
    if (IsPreview()) {
        WritePreview(PC_PEN, record ? static_cast<float>(record->Color) : 0.0f, static_cast<float>(index + 1));
        m_lastTool = index;
    }
}

int32_t DRV_O_Father::GetToolRecord(uint32_t pen, DRV_O_ToolRec* out, DRV_O_JobRec* jobCopy)
{
    const DRV_O_ToolRec* record;
    const DRV_O_JobRec* owner;
    const int32_t result = ToolOf(pen, &record, &owner);
    if (record && out)
        *out = *record;
    if (owner && jobCopy)
        *jobCopy = *owner;
    PreviewTool(out && record ? record : nullptr, result);
    return result;
}

const DRV_O_ToolRec* DRV_O_Father::FindToolRecord(uint32_t pen, int32_t* index)
{
    static const DRV_O_ToolRec none;
    const DRV_O_ToolRec* record;
    const DRV_O_JobRec* owner;
    *index = ToolOf(pen, &record, &owner);
    if (!record)
        record = &none;
    PreviewTool(record, *index);
    return record;
}

int32_t DRV_O_Father::GetRealTool(uint32_t pen, int32_t t)
{
    EnsureSettings();
    int32_t layer = LayerOfLineType(t);
    if (layer < 0)
        return 0;
    if (layer < MAX_LAYER)
        return layer + 1;
    const DRV_O_JobRec* job = LoadedJob();
    if (pen < 1 || !job)
        return 0;
    return DeviceToolOfPen(*job, pen);
}

int32_t DRV_O_Father::PenWithoutTool(uint32_t pen, int32_t t)
{
    EnsureSettings();
    const int32_t layer = LayerOfLineType(t);
    if (layer < 0)
        return 0;
    const DRV_O_JobRec* job = IsMultiJob() ? GetCurrentJob() : LoadedJob();
    if (!job)
        return 0;
    // The record GetToolRecord takes: the layer's, else the pen's; pens above 32 are served by
    // the model's default job, which is not the operator's to mend.
    const uint32_t record = layer < MAX_LAYER ? uint32_t(layer) : pen >= 1 && pen <= 32 ? pen - 1 : 32;
    if (record >= 32)
        return 0;
    return job->Tools[record].DeviceTool == 0 ? int32_t(record) + 1 : 0;
}

float DRV_O_Father::GetOffsetPen(uint32_t, int32_t t)
{
    EnsureSettings();
    m_error = 0;
    const DRV_O_JobRec* job = LoadedJob();
    if (!job) {
        m_error = ERR_NOJOB;
        return -1.0f;
    }
    int32_t layer = LayerOfLineType(t);
    if (layer < 0 || layer >= MAX_LAYER)
        return 0.0f;
    return job->Tools[layer].Offset;
}

int32_t DRV_O_Father::GetDirectOffset(uint32_t, int32_t t)
{
    EnsureSettings();
    m_error = 0;
    const DRV_O_JobRec* job = LoadedJob();
    if (!job) {
        m_error = ERR_NOJOB;
        return -1;
    }
    int32_t layer = LayerOfLineType(t);
    if (layer < 0 || layer >= MAX_LAYER)
        return 0;
    return static_cast<int8_t>(job->Tools[layer].PathOffset);
}

int32_t DRV_O_Father::SetPenUPDOWN(uint32_t, int32_t t, uint8_t)
{
    EnsureSettings();
    m_error = 0;
    if (!LoadedJob()) {
        m_error = ERR_NOJOB;
        return -1;
    }
    return LayerOfLineType(t) == -1 ? 0 : 1;
}

int32_t DRV_O_Father::GetPageArea(uint32_t axis, int32_t s)
{
    EnsureSettings();
    m_error = 0;
    DRV_O_JobRec* job = GetCurrentJob();
    if (!job) {
        m_error = ERR_NOJOB;
        return -1;
    }
    if (s == -1)
        s = job->PageSizeType;
    static const int pairOf[4] = {2, 1, 0, 3};  // Large, Medium, Small, User defined
    if (axis > 1 || s < 0 || s > 3) {
        m_error = ERR_AXIS;
        return -1;
    }
    return job->PageSize[pairOf[s] * 2 + static_cast<int>(axis)];
}

int32_t DRV_O_Father::WriteMarks(const DRV_O_PointList& marks, int from, int to, int (*written)(void*), void* context)
{
    for (int i = from; i < to; ++i) {
        DRV_O_PointList one(&marks.Point(i), &marks.Atr(i), 1, marks.GetLineType());
        if (!one.IsValid())
            return 0;
        const int32_t r = WritePoints(&one);
        if (r < 1)
            return r;
        if (!written(context))
            break;
    }
    return 1;
}

bool DRV_O_Father::IsPenDown(const DRV_O_ToolRec* tool, int32_t flag)
{
    return tool && tool->DeviceTool != 0 && !tool->ToolOff && !tool->ToolUp && flag != 0;
}

int DRV_O_Father::ClipToArea(float* x, float* y)
{
    if (GetClipping()) {
        float w = ToDevice(GetAreaX());
        float h = ToDevice(GetAreaY());
        *x = *x < 0.0f ? 0.0f : (*x > w ? w : *x);
        *y = *y < 0.0f ? 0.0f : (*y > h ? h : *y);
    }
    return 1;
}

DRV_O_PointList* DRV_O_Father::MakeDevicePoints(const DRV_O_PointList* arc, int32_t n)
{
    if (!arc || arc->GetCount() < 4)
        return nullptr;
    const tagL3POINT& S = arc->Point(0);
    const tagL3POINT& C = arc->Point(1);
    const tagL3POINT& E = arc->Point(2);
    const tagL3POINT& P = arc->Point(3);
    std::unique_ptr<DRV_O_PointList> list(new (std::nothrow) DRV_O_PointList());
    if (!list)
        return nullptr;
    ATR sAtr = arc->Atr(0);
    sAtr.SetArc(0);
    ATR eAtr = arc->Atr(2);
    eAtr.SetArc(0);
    double dx = static_cast<double>(S.x) - C.x, dy = static_cast<double>(S.y) - C.y;
    double r = std::hypot(dx, dy);
    int64_t k = 0;
    float a0 = 0.0f, step = 0.0f;
    if (r > 0.0) {
        a0 = std::atan2(static_cast<float>(S.y - static_cast<double>(C.y)), static_cast<float>(dx));
        float a1 = std::atan2(static_cast<float>(E.y - static_cast<double>(C.y)),
                              static_cast<float>(E.x - static_cast<double>(C.x)));
        if (a1 < a0)
            a1 += FULL_TURN;
        tagA3POINT s3(S), c3(C), e3(E), p3(P);
        int cw = ArcDirect2D(s3, c3, e3, p3);
        float w = cw ? -(FULL_TURN - (a1 - a0)) : a1 - a0;
        // Counted in double and capped: a centre kilometres away must not make millions of points.
        double segments = static_cast<double>(n) * (std::fabs(w) * r / 1000.0);
        if (segments > MAX_ARC_POINTS)
            segments = MAX_ARC_POINTS;
        k = segments > 0.0 ? static_cast<int64_t>(segments) : 0;
        step = k > 0 ? w / static_cast<float>(k) : 0.0f;
    }
    // A degenerate arc (start on the centre) is a line to its end.
    if (!list->Reserve(static_cast<size_t>(k > 1 ? k + 2 : 3)) || !list->Append(S, sAtr))
        return nullptr;
    if (k > 1) {
        ATR mid;
        mid.SetPen(static_cast<uint16_t>(arc->Atr(0).GetTypPenAll() % 7), 1);
        mid.SetSm(1);
        for (int64_t i = 1; i < k; ++i) {
            float angle = a0 + static_cast<float>(i) * step;
            tagL3POINT q(sv::Saturate32(C.x + std::cos(angle) * r), sv::Saturate32(C.y + std::sin(angle) * r), 0);
            if (!list->Append(q, mid))
                return nullptr;
        }
    }
    if (!list->Append(E, eAtr))
        return nullptr;
    list->SetLineType(1);
    return list.release();
}

DRV_O_PointList* DRV_O_Father::MakePreviewPoints(const DRV_O_PointList* arc, int32_t extra, int32_t)
{
    if (!arc || arc->GetCount() < 4)
        return nullptr;
    std::unique_ptr<DRV_O_PointList> list(new (std::nothrow) DRV_O_PointList());
    if (!list)
        return nullptr;
    const ATR& a = arc->Atr(0);
    for (int i = 0; i < 3; ++i)
        if (!list->Append(arc->Point(i), a))
            return nullptr;
    tagA3POINT s3(arc->Point(0)), c3(arc->Point(1)), e3(arc->Point(2)), p3(arc->Point(3));
    ATR d = a;
    d.SetArc(1);
    if (!list->Append(tagL3POINT(sv::Saturate32(extra * 100.0), ArcDirect2D(s3, c3, e3, p3) == 0 ? 1 : 0, 0), d))
        return nullptr;
    list->SetLineType(1);
    return list.release();
}

int DRV_O_Father::WritePreview(int32_t code, float a, float b)
{
    if (!m_output || !m_output->IsOpen()) {
        m_error = ERR_NOCHANNEL;
        return 0;
    }
    int r = m_output->SendPreviewRecord(code, a, b);
    if (r < 1) {
        m_error = r < 0 ? r : static_cast<int32_t>(DRV_O_Output::E_FAILED);
        return 0;
    }
    return 1;
}

int DRV_O_Father::PreviewPoint(const tagL3POINT& point, const ATR& atr, float ox, float oy)
{
    float x = ToDevice(sv::Saturate32(static_cast<float>(point.x) - ox));
    float y = ToDevice(sv::Saturate32(static_cast<float>(point.y) - oy));
    ClipToArea(&x, &y);
    if (atr.IsArc()) {
        ++m_arcCounter;
        int32_t code = PC_ARC_DOWN;
        if ((m_arcCounter == 1 || m_arcCounter == 3) && !atr.IsPen())
            code = PC_ARC_UP;
        if (m_arcCounter == 4) {
            code = PC_ARC_DIRECTION;
            x = static_cast<float>(point.x);
            y = static_cast<float>(point.y);
            m_arcCounter = 0;
        }
        return WritePreview(code, x, y);
    }
    m_arcCounter = 0;
    return WritePreview(atr.IsPen() ? PC_DRAW : PC_MOVE, x, y);
}

int DRV_O_Father::PreviewNewPage(DRV_O_PageSizes::SizeType s)
{
    MTH_Units units(MTH_Units::MM);
    float w = static_cast<float>(GetPageArea(0, s));
    float h = static_cast<float>(GetPageArea(1, s));
    w = units.Convert(MTH_Units::MM_1000, MTH_Units::MM, w) * static_cast<float>(GetMetrics());
    h = units.Convert(MTH_Units::MM_1000, MTH_Units::MM, h) * static_cast<float>(GetMetrics());
    WritePreview(PC_NEWPAGE, w, h);
    return 1;
}

int32_t DRV_O_Father::PutText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                              int32_t slant, int32_t pen)
{
    int32_t r = GetFontGenerator() == 0 ? WriteTextLine(text, position, direction, size, slant, pen)
                                        : WriteText(text, position, direction, size, slant, pen);
    if (r < 0) {
        m_error = r;
        return 0;
    }
    return r;
}

int32_t DRV_O_Father::WriteTextLine(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                                    int32_t slant, int32_t pen)
{
    return WriteTextStrokes(text, pen, [&] {
        DRV_VectText font;
        std::vector<tagAPOINT> strokes(static_cast<size_t>(font.GetTextLength(text)) + 1);
        int n = font.MakeStrokesF(0.0f, 0.0f, static_cast<short>(direction.x), static_cast<short>(direction.y), text,
                                  size, slant, strokes.data(), static_cast<uint16_t>(pen & 0xffff));
        strokes.resize(n < 1 ? 0 : static_cast<size_t>(n));
        // The font's cell would be s x 7 micrometres high: blown up about the start to the
        // plotters' label height.
        for (tagAPOINT& p : strokes) {
            p.x = position.x + p.x * STROKE_TEXT_SCALE;
            p.y = position.y + p.y * STROKE_TEXT_SCALE;
        }
        return strokes;
    });
}

int32_t DRV_O_Father::WriteTextStrokes(const char* text, int32_t pen,
                                       const std::function<std::vector<tagAPOINT>()>& make)
{
    m_currentLineType = 4;
    int32_t r = SelectTool(static_cast<uint16_t>(pen));
    if (r < -1)
        return r;
    if (r == -1)
        return 1;
    if (!text)
        return ERR_CREATE;
    std::vector<tagAPOINT> strokes;
    try {
        strokes = make();
    } catch (const std::bad_alloc&) {
        return ERR_CREATE;
    }
    if (strokes.empty())
        return 1;
    DRV_O_PointList list(strokes.data(), static_cast<int>(strokes.size()), 4);
    if (!list.IsValid())
        return ERR_CREATE;
    r = WritePoints(&list);
    m_currentLineType = 4;
    return r;
}
