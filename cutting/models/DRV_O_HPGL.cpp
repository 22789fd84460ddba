#include "cutting/models/DRV_O_HPGL.h"

#include "common/DRV_VectText.h"
#include "common/MTH_Units.h"
#include "cutting/models/DRV_O_Numbers.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {
const float FULL_TURN = 6.2831854f;
}  // namespace

int32_t DRV_O_Millimetres(float mm)
{
    MTH_Units u(MTH_Units::MM);
    return static_cast<int32_t>(u.Convert(MTH_Units::MM, MTH_Units::MM_1000, mm));
}

std::string DRV_O_Format(const char* fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    va_list b;
    va_copy(b, a);
    int n = vsnprintf(nullptr, 0, fmt, a);
    va_end(a);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        vsnprintf(&s[0], s.size() + 1, fmt, b);
    va_end(b);
    return s;
}

double DRV_O_LabelAngle(float dx, float dy)
{
    if (dx == 0.0f)
        return dy >= 0.0f ? 1.5707963 : 4.712389;
    double angle = std::atan(static_cast<double>(dy) / static_cast<double>(dx));
    if (dx < 0.0f && dy > 0.0f)
        angle += 3.1415927;
    else if (dx < 0.0f && dy <= 0.0f)
        angle -= 3.1415927;
    return angle;
}

// Appends the step text of v at p; returns the end. Whole numbers are written digit by digit
// (the printf family was most of a cut's time).
char* DRV_O_HPGL_Family::PutStep(char* p, float steps)
{
    const double d = static_cast<double>(steps);
    // A device's steps fit in 32 bits: rounded and written in 32-bit arithmetic, in place.
    if (d > -2147483647.0 && d < 2147483647.0) {
        int32_t v = static_cast<int32_t>(d);
        const double fraction = d - static_cast<double>(v);
        if (fraction >= 0.5)
            ++v;
        else if (fraction <= -0.5)
            --v;
        if (v < 0) {
            *p++ = '-';
            return drv_jet::PutUnsigned32(p, 0u - static_cast<uint32_t>(v));
        }
        return drv_jet::PutUnsigned32(p, static_cast<uint32_t>(v));
    }
    if (!(std::fabs(d) < 1e15)) {  // huge or not a number: the library's printer
        if (!std::isfinite(d)) {
            *p++ = '0';
            return p;
        }
        return p + snprintf(p, 48, "%.0f", std::round(d));
    }
    // Halves away from zero, without a call per coordinate: the fraction is exact here.
    long long v = static_cast<long long>(d);
    const double fraction = d - static_cast<double>(v);
    if (fraction >= 0.5)
        ++v;
    else if (fraction <= -0.5)
        --v;
    if (v == 0) {
        *p++ = '0';
        return p;
    }
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    return drv_jet::PutUnsigned(p, static_cast<unsigned long long>(v));
}

std::string DRV_O_StepText(float steps)
{
    char text[64];
    char* end = DRV_O_HPGL_Family::PutStep(text, steps);
    return std::string(text, end);
}

char* DRV_O_PutFixed(char* p, double v, int decimals)
{
    static const double SCALE[4] = {1.0, 10.0, 100.0, 1000.0};
    if (decimals < 0 || decimals > 3)
        decimals = 3;
    const double h = v * SCALE[decimals];
    // Huge or not a number: the library's printer.
    const bool ordinary = std::fabs(h) <= 1e15;
    // Halves away from zero without the library's round (a call per coordinate): below 1e15
    // the truncation and the fraction are exact.
    double r = 0.0;
    if (ordinary) {
        const long long t = static_cast<long long>(h);
        const double fraction = h - static_cast<double>(t);
        r = static_cast<double>(fraction >= 0.5 ? t + 1 : (fraction <= -0.5 ? t - 1 : t));
    }
    // Near a half of the last place the exact binary value decides, as in printf: v * scale
    // is h plus its rounding error (Dekker's product; the scale has few bits, so v alone is
    // split). Only an exact half is left to printf, with its rule for ties.
    bool tie = false;
    if (ordinary && std::fabs(std::fabs(h - r) - 0.5) < 1e-6) {
        const double scale = SCALE[decimals];
        const double c = 134217729.0 * v;
        const double vh = c - (c - v), vl = v - vh;
        const double error = (vh * scale - h) + vl * scale;
        const double t = static_cast<double>(static_cast<long long>(h));
        const double half = h >= 0.0 ? t + 0.5 : t - 0.5;
        const double d = (h - half) + error;  // exact below 1e15: h lies within 1e-6 of half
        if (d == 0.0)
            tie = true;
        else if (h >= 0.0)
            r = d > 0.0 ? t + 1.0 : t;
        else
            r = d < 0.0 ? t - 1.0 : t;
    }
    if (!ordinary || tie) {
        int n = snprintf(p, 64, "%.*f", decimals, v);
        return p + (n < 0 ? 0 : (n > 63 ? 63 : n));
    }
    if (std::signbit(v))
        *p++ = '-';
    static const long long POWER[4] = {1, 10, 100, 1000};
    const long long c = static_cast<long long>(std::fabs(r));
    p = drv_jet::PutUnsigned(p, static_cast<unsigned long long>(c / POWER[decimals]));
    if (decimals > 0) {
        *p++ = '.';
        // The fraction's digits, leading zeros too.
        long long f = c % POWER[decimals];
        for (int k = decimals; k > 0; --k, f /= 10)
            p[k - 1] = static_cast<char>('0' + f % 10);
        p += decimals;
    }
    return p;
}

std::string DRV_O_AngleText(double degrees)
{
    char text[80];
    char* end = DRV_O_PutFixed(text, degrees, 3);
    std::string s(text, end);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s == "-0" || s.empty())
        s = "0";
    return s;
}

std::string DRV_O_LabelText(const char* text)
{
    std::string s;
    for (const char* p = text ? text : ""; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x20)
            s += *p;
    return s;
}

DRV_O_HPGL_Family::DRV_O_HPGL_Family(const char* root, const char* product, const char* jobs, const char* materials,
                                     uint32_t typeCode, int32_t vcd)
    : DRV_O_Father(root, product, jobs, materials, typeCode, vcd)
{
    SetLineEnd(";\r\n");
}

int32_t DRV_O_HPGL_Family::SelectTool(uint16_t pen)
{
    int32_t index;
    const DRV_O_ToolRec& tool = *FindToolRecord(pen, &index);
    return SelectFound(index, tool, pen);
}

int32_t DRV_O_HPGL_Family::SelectFound(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen)
{
    m_selected = false;
    if (index < 0) {
        SetLastToolSent(-1);
        m_selected = true;
        return -1;
    }
    if (index == GetLastToolSent()) {
        m_selected = true;
        return index;
    }
    if (!IsPreview() && !SendToolBlock(index, tool, pen))
        return 0;
    SetLastToolSent(index);
    m_selected = true;
    return index;
}

int DRV_O_HPGL_Family::SendToolBlock(int32_t index, const DRV_O_ToolRec&, uint16_t)
{
    return Send(DRV_O_Format("PU;SP%d%s", static_cast<int>(index) + 1, End().c_str()));
}

int DRV_O_HPGL_Family::HardwareJobOf(uint16_t pen)
{
    std::unique_ptr<DRV_O_JobRec> job(new (std::nothrow) DRV_O_JobRec());
    if (!job || GetToolRecord(pen, nullptr, job.get()) < 0)
        return -1;
    return job->HardwareJob;
}

void DRV_O_HPGL_Family::DeviceXY(const tagL3POINT& p, float, float, float* x, float* y)
{
    *x = ToDevice(p.x);
    *y = ToDevice(p.y);
}

int DRV_O_HPGL_Family::WriteDevicePoint(const tagL3POINT& p, const ATR&, bool down, float ox, float oy)
{
    float x, y;
    DeviceXY(p, ox, oy, &x, &y);
    char cmd[160];
    char* q = cmd;
    for (const char* w = down ? m_downWord : m_upWord; *w; ++w)
        *q++ = *w;
    for (const char* w = m_blank; *w; ++w)
        *q++ = *w;
    q = PutStep(q, x);
    *q++ = ',';
    q = PutStep(q, y);
    for (const char* e = GetLineEnd(); *e; ++e)
        *q++ = *e;
    return WriteOutput(cmd, static_cast<uint32_t>(q - cmd));
}

int32_t DRV_O_HPGL_Family::WritePoints(DRV_O_PointList* list)
{
    if (!list)
        return 0;
    SetCurrentLineType(list->GetLineType());
    if (list->GetCount() < 1)
        return 1;
    uint16_t firstPen = list->Atr(0).GetTypPenAll();
    const bool preview = IsPreview();
    // One look-up for the first point's tool and its selection, read where the record lies.
    int32_t index;
    const DRV_O_ToolRec* tool = FindToolRecord(firstPen, &index);
    const int32_t first = SelectFound(index, *tool, firstPen);
    if (first == -1)
        return 1;
    // The preview is told the pen at every look-up: it is told again here, as it always was.
    if (preview)
        tool = FindToolRecord(firstPen, &index);
    float ox = static_cast<float>(GetToolOffsetX(index));
    float oy = static_cast<float>(GetToolOffsetY(index));
    BeginLine();
    m_error = 0;
    // A point on the pen of the point before it selects the same tool: on a device, where a
    // selection sends nothing the second time, it is not asked again (the first point neither,
    // once its tool was sent).
    bool known = first == GetLastToolSent() && m_selected;
    uint16_t knownPen = firstPen;
    int32_t knownTool = first;
    for (int i = 0; i < list->GetCount(); ++i) {
        const ATR& a = list->Atr(i);
        const uint16_t pen = a.GetTypPenAll();
        int32_t sel;
        if (known && pen == knownPen && !preview)
            sel = knownTool;
        else {
            sel = SelectTool(pen);
            known = sel == GetLastToolSent() && m_selected;
            knownPen = pen;
            knownTool = sel;
        }
        if (sel == -1)
            continue;
        const tagL3POINT& p = list->Point(i);
        int r = preview ? PreviewListPoint(p, a, ox, oy) : WriteDevicePoint(p, a, IsPenDown(tool, a.IsPen()), ox, oy);
        if (r < 1)
            return r;
        PointWritten(p);
    }
    LineWritten(*list);
    return 1;
}

int32_t DRV_O_HPGL_Family::WriteMarks(const DRV_O_PointList& marks, int from, int to, int (*written)(void*),
                                      void* context)
{
    if (IsPreview())
        return DRV_O_Father::WriteMarks(marks, from, to, written, context);
    // The one-point list of each mark, as the hooks see it.
    DRV_O_PointList one;
    one.SetLineType(marks.GetLineType());
    if (from < to && (!one.Reserve(1) || !one.Append(marks.Point(from), marks.Atr(from))))
        return 0;
    // A mark on the pen of the mark before it, whose tool is in force, is what WritePoints makes
    // of it without the look-up and the selection, which would find the same and send nothing.
    bool known = false;
    uint16_t pen = 0;
    int32_t index = -1;
    const DRV_O_ToolRec* tool = nullptr;
    float ox = 0.0f, oy = 0.0f;
    for (int i = from; i < to; ++i) {
        const tagL3POINT& p = marks.Point(i);
        const ATR& a = marks.Atr(i);
        one.SetPoint(p.x, p.y, p.z, 0);
        one.SetAtr(a, 0);
        if (known && a.GetTypPenAll() == pen && index == GetLastToolSent() && m_selected) {
            SetCurrentLineType(marks.GetLineType());
            BeginLine();
            m_error = 0;
            const int r = WriteDevicePoint(p, a, IsPenDown(tool, a.IsPen()), ox, oy);
            if (r < 1)
                return r;
            PointWritten(p);
            LineWritten(one);
        } else {
            const int32_t r = WritePoints(&one);
            if (r < 1)
                return r;
            // The pen's record and offsets as that call found them; the look-up leaves the
            // error code as the mark did.
            const int32_t error = m_error;
            pen = a.GetTypPenAll();
            tool = FindToolRecord(pen, &index);
            known = index >= 0;
            if (known) {
                ox = static_cast<float>(GetToolOffsetX(index));
                oy = static_cast<float>(GetToolOffsetY(index));
            }
            m_error = error;
        }
        if (!written(context))
            break;
    }
    return 1;
}

int32_t DRV_O_HPGL_Family::WriteExpandedArc(DRV_O_PointList* arc)
{
    m_error = 0;
    if (!arc || arc->GetCount() < 4)
        return 0;
    std::unique_ptr<DRV_O_PointList> pts(IsPreview() ? MakePreviewPoints(arc, 0, 0) : MakeDevicePoints(arc, 3));
    if (!pts)
        return 0;
    return WritePoints(pts.get());
}

void DRV_O_HPGL_Family::LabelPlace(const tagA3POINT& position, const tagA3POINT& direction, int* x, int* y,
                                   float* dx, float* dy)
{
    *x = static_cast<int>(ToDevice(static_cast<int32_t>(position.x)));
    *y = static_cast<int>(ToDevice(static_cast<int32_t>(position.y)));
    *dx = direction.x;
    *dy = direction.y;
}

namespace {

// The strokes of a device label as the cutter draws it, in micrometres: capitals as high as the
// label's character height (size x 7 thousandths of an inch), a character cell 0.76 of that
// wide and one and a half cells from one character to the next, along the writing direction
// from the position, which is the base line's start.
std::vector<tagAPOINT> DRV_O_DeviceLabelStrokes(const char* text, const tagA3POINT& position, float dx, float dy,
                                                uint32_t size, int32_t slant, uint16_t pen)
{
    std::vector<tagAPOINT> out;
    if (!text || !*text)
        return out;
    MTH_Units u(MTH_Units::MM);
    const double height = u.Convert(MTH_Units::MILS, MTH_Units::MM_1000, static_cast<float>(size) * 7.0f);
    const double pitch = 1.5 * 0.76 * height;
    // The font's capitals stand from 35 to 105 of its units; at size 105 a unit is 7 output units.
    const double unit = height / (70.0 * 7.0);
    const double angle = (dx == 0.0f && dy == 0.0f) ? 0.0 : DRV_O_LabelAngle(dx, dy);
    const double ca = std::cos(angle), sa = std::sin(angle);
    DRV_VectText font;
    tagAPOINT glyph[64];
    for (size_t c = 0; text[c]; ++c) {
        const char one[2] = {text[c], 0};
        if (font.GetTextLength(one) > static_cast<int>(sizeof(glyph) / sizeof(glyph[0])))
            continue;
        const int n = font.MakeStrokesF(0.0f, 0.0f, 1, 0, one, 105, slant, glyph, pen);
        for (int i = 0; i < n; ++i) {
            const double gx = glyph[i].x * unit + pitch * static_cast<double>(c);
            const double gy = (glyph[i].y - 35.0 * 7.0) * unit;
            out.push_back(tagAPOINT(static_cast<float>(position.x + gx * ca - gy * sa),
                                    static_cast<float>(position.y + gx * sa + gy * ca), glyph[i].atr));
        }
    }
    return out;
}

}  // namespace

bool DRV_O_HPGL_Family::LabelStart(const char* text, const tagA3POINT& position, const tagA3POINT& direction,
                                   uint32_t size, int32_t slant, int32_t pen, int32_t* result)
{
    // A label cannot go to the preview as commands: it is stroked there at the size the cutter
    // draws it.
    if (IsPreview()) {
        *result = WriteTextStrokes(text, pen, [&] {
            return DRV_O_DeviceLabelStrokes(text, position, direction.x, direction.y, size, slant,
                                            static_cast<uint16_t>(pen & 0xffff));
        });
        return false;
    }
    SetCurrentLineType(4);
    *result = 1;
    return SelectTool(static_cast<uint16_t>(pen)) != -1;
}

int32_t DRV_O_HPGL_Family::WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                                     int32_t slant, int32_t pen)
{
    int32_t done;
    if (!LabelStart(text, position, direction, size, slant, pen, &done))
        return done;
    int x, y;
    float dx, dy;
    LabelPlace(position, direction, &x, &y, &dx, &dy);
    std::string end = End();
    const char* b = m_blank;
    if (!Send(DRV_O_Format("PU%s%d,%d%sDT%s\x03%sSL%s%f%s", b, x, y, end.c_str(), b, end.c_str(), b,
                           slant ? 0.36 : 0.0, end.c_str())))
        return 0;
    double angle = DRV_O_LabelAngle(dx, dy);
    float run = 1.0f, rise = 0.0f;
    if (angle != 0.0) {
        run = static_cast<float>(std::cos(angle));
        rise = static_cast<float>(std::sin(angle));
    }
    MTH_Units u(MTH_Units::MM);
    float height = u.Convert(MTH_Units::MILS, MTH_Units::CM, static_cast<float>(size) * 7.0f);
    float width = 0.76f * height;
    return Send(DRV_O_Format("DI%s%f,%f%sSI%s%f,%f%sLB%s%s\x03%s", b, run, rise, end.c_str(), b, width, height,
                             end.c_str(), b, DRV_O_LabelText(text).c_str(), end.c_str()))
               ? 1
               : 0;
}

int DRV_O_HPGL_Family::BeginPage(DRV_O_PageSizes::SizeType size)
{
    m_error = 0;
    if (IsPreview()) {
        if (PreviewNewPage(size) <= 0 && m_previewPageMustOpen)
            return 0;
    } else {
        const char* page = GetPageString();
        if (page && *page && !WriteCommand(page))
            return 0;
        if (m_pagePause && page && *page)
            Sleep(m_pagePause);
        if (m_pageString[0] && !WriteCommand(m_pageString))
            return 0;
    }
    SetCurrentLineType(0);
    return 1;
}

int DRV_O_HPGL_Family::EndPage()
{
    m_error = 0;
    if (IsPreview()) {
        WritePreview(PC_ENDPAGE, 0.0f, 0.0f);
        return 1;
    }
    const char* end = GetEndPageString();
    if (end && *end && !WriteCommand(end))
        return 0;
    if (m_pagePause && end && *end)
        Sleep(m_pagePause);
    if (m_endPageString[0] && !WriteCommand(m_endPageString))
        return 0;
    return 1;
}

char* DRV_O_HPGL_Family::FormatCommand(const char* source, char* target, int32_t size)
{
    if (!target || size < 1)
        return target;
    target[0] = '\0';
    if (size >= 2 && source)
        snprintf(target, static_cast<size_t>(size - 1), "%s", source);
    return target;
}

DRV_O_JobRec* DRV_O_HPGL_Family::NewJob(const char* name, const DRV_O_ToolRec& layer0)
{
    DRV_O_JobRec* job = new (std::nothrow) DRV_O_JobRec();
    if (!job)
        return nullptr;
    job->JobId = -1;
    job->HardwareJob = -1;
    job->MaxLineLength = 0.0f;
    const int16_t layers[10] = {0, 1, -1, 1, 1, -1, -1, -1, -1, -1};
    memcpy(job->LineTypeLayers, layers, sizeof(layers));
    snprintf(job->Name, sizeof(job->Name), "%s", name);
    for (int i = 0; i < 32; ++i)
        job->Tools[i] = layer0;
    for (int i = 0; i < 4; ++i) {
        job->PageSize[2 * i] = GetAreaX();
        job->PageSize[2 * i + 1] = GetAreaY();
    }
    job->PageSizeType = 0;
    return job;
}

DRV_O_JobRec* DRV_O_HPGL_Family::MakeDefaultJob(const char* name, int colouredLayers)
{
    DRV_O_ToolRec t;
    t.PenSpeed = t.PenDownSpeed = t.PenUpSpeed = 10.0f;
    t.PenLiftAngle = -1.0f;
    t.BladeRotation = 0.0f;
    t.OvercutDistance = -1.0f;
    t.Acceleration = 1.0f;
    t.Offset = 1.0f;
    t.PenForce = 1;
    t.RotationForce = 1;
    t.DeviceTool = 1;
    t.LineStyle = 0;
    t.FixedPattern = 1;
    t.Color = 0;
    t.PathOffset = 1;
    DRV_O_JobRec* job = NewJob(name, t);
    if (!job)
        return nullptr;
    const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x800000, 0x008000, 0x000080};
    for (int i = 0; i < colouredLayers && i < 6; ++i)
        job->Tools[i + 1].Color = colours[i];
    return job;
}

DRV_O_HP_General::DRV_O_HP_General(const char* root, const char* product, const char* jobs, const char* materials,
                                   int32_t vcd)
    : DRV_O_HPGL_Family(root, product, jobs, materials, 0x1000, vcd)
{
}

DRV_O_JobRec* DRV_O_HP_General::CreateDefaultJob()
{
    return MakeDefaultJob("This is default job for HP-GL compatible", 6);
}

int32_t DRV_O_HP_General::GetAreaX()
{
    return DRV_O_Millimetres(10000.0f);
}

int32_t DRV_O_HP_General::GetAreaY()
{
    return DRV_O_Millimetres(10000.0f);
}

const int32_t* DRV_O_HP_General::GetUnitList()
{
    static const int32_t units[] = {1, 5, 10, 15, 20, 25, 30, 40, 50, 100, -1};
    return units;
}

int32_t DRV_O_HP_General::WriteArc(DRV_O_PointList* arc)
{
    if (IsPreview())
        return WriteExpandedArc(arc);
    m_error = 0;
    if (!arc || arc->GetCount() < 4)
        return 0;
    const tagL3POINT& S = arc->Point(0);
    const tagL3POINT& C = arc->Point(1);
    const tagL3POINT& E = arc->Point(2);
    // A start on the centre has no sweep: a line to the end.
    if (S.x == C.x && S.y == C.y) {
        DRV_O_PointList line;
        ATR a = arc->Atr(0);
        a.SetArc(0);
        ATR b = arc->Atr(2);
        b.SetArc(0);
        if (!line.Append(S, a) || !line.Append(E, b))
            return 0;
        line.SetLineType(arc->GetLineType());
        return WritePoints(&line);
    }
    const ATR& a0 = arc->Atr(0);
    if (SelectTool(a0.GetTypPenAll()) == -1)
        return 1;
    const char* end = GetLineEnd();
    char cmd[240];
    char* q = cmd;
    *q++ = 'P';
    *q++ = a0.IsPen() ? 'D' : 'U';
    q = PutStep(q, ToDevice(S.x));
    *q++ = ',';
    q = PutStep(q, ToDevice(S.y));
    q += snprintf(q, 16, "%s", end);
    if (!WriteOutput(cmd, static_cast<uint32_t>(q - cmd)))
        return 0;
    q = cmd + snprintf(cmd, 16, "PD%s", end);
    if (!WriteOutput(cmd, static_cast<uint32_t>(q - cmd)))
        return 0;
    // The full signed sweep of the expansion: counter-clockwise positive, whole arcs above 180.
    float b0 = std::atan2(static_cast<float>(S.y - static_cast<double>(C.y)), static_cast<float>(S.x - static_cast<double>(C.x)));
    float b1 = std::atan2(static_cast<float>(E.y - static_cast<double>(C.y)), static_cast<float>(E.x - static_cast<double>(C.x)));
    if (b1 < b0)
        b1 += FULL_TURN;
    tagA3POINT s3(S), c3(C), e3(E), p3(arc->Point(3));
    int cw = ArcDirect2D(s3, c3, e3, p3);
    double w = cw ? -(FULL_TURN - (b1 - b0)) : (b1 - b0);
    double degrees = w * 360.0 / FULL_TURN;
    q = cmd;
    *q++ = 'A';
    *q++ = 'A';
    q = PutStep(q, ToDevice(C.x));
    *q++ = ',';
    q = PutStep(q, ToDevice(C.y));
    *q++ = ',';
    std::string angle = DRV_O_AngleText(degrees);
    q += snprintf(q, 80, "%s%s", angle.c_str(), end);
    return WriteOutput(cmd, static_cast<uint32_t>(q - cmd));
}

DRV_O_HP_7475::DRV_O_HP_7475(const char* root, const char* product, const char* jobs, const char* materials,
                             int32_t vcd)
    : DRV_O_HPGL_Family(root, product, jobs, materials, 0x1001, vcd)
{
}

DRV_O_HP_7475::DRV_O_HP_7475(const char* root, const char* product, const char* jobs, const char* materials,
                             uint32_t typeCode, int32_t vcd)
    : DRV_O_HPGL_Family(root, product, jobs, materials, typeCode, vcd)
{
}

DRV_O_JobRec* DRV_O_HP_7475::CreateDefaultJob()
{
    return MakeDefaultJob("This is default job for HP 7475A", 5);
}

int32_t DRV_O_HP_7475::GetAreaX()
{
    return DRV_O_Millimetres(402.0f);
}

int32_t DRV_O_HP_7475::GetAreaY()
{
    return DRV_O_Millimetres(274.0f);
}

const int32_t* DRV_O_HP_7475::GetUnitList()
{
    static const int32_t units[] = {40, -1};
    return units;
}

const char* DRV_O_HP_7475::GetInitString()
{
    return "\x1b.(\x1b.@9999;1:\x1b.P3:\x1b.J\x1b.KIN;\x1b.M50;;10:\x1b.@9999;1:\r\nDF;AP7;\r\n";
}
