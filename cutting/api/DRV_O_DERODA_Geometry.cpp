// The geometry members: each call becomes one point list for the driver.
#include "cutting/DRV_O_DERODA.h"

#include "cutting/driver/DRV_O_Father.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {
void StraightOnly(DRV_O_PointList& list)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        if (!list.Atr(i).IsArc())
            continue;
        // Byte-wise: the attribute type copies out of line, a call per point.
        ATR a;
        memcpy(static_cast<void*>(&a), &list.Atr(i), sizeof(ATR));
        a.SetArc(0);
        list.SetAtr(a, i);
    }
}

// A drawn point whose pen the job serves with no device tool would reach the device as a move
// only: the line would be reported written while nothing of it is cut.
// The interface's error for it (its text: "Error, a pen of the cut has no tool in the job.").
const int32_t ERR_NO_TOOL = 36;

bool DrawsWithoutTool(DRV_O_Father& driver, const DRV_O_PointList& list)
{
    uint16_t asked = 0;
    bool any = false;
    for (int i = 0; i < list.GetCount(); ++i) {
        const ATR& a = list.Atr(i);
        if (!a.IsPen() || (any && a.GetTypPenAll() == asked))
            continue;
        asked = a.GetTypPenAll();
        any = true;
        if (driver.PenWithoutTool(asked, list.GetLineType()) != 0)
            return true;
    }
    return false;
}
bool Draws(const DRV_O_PointList& list)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.Atr(i).IsPen())
            return true;
    return false;
}

// One drawing call of the interface (a list or an arc with a pen-down point, a label, marks):
// the driver notes it, and whether the device got bytes of it (a line whose pen the job gives
// no tool, refused here or skipped by the model, gets none). Moves only are no drawing; a label
// (a text, or a list of the text line type) is drawing that cuts nothing.
class GeometryCall
{
public:
    GeometryCall(DRV_O_Father& driver, bool draws, bool label = false)
        : m_driver(draws ? &driver : nullptr), m_label(label), m_before(driver.OutputTaken())
    {
        if (m_driver)
            m_driver->GeometryAsked(m_label);
    }
    GeometryCall(DRV_O_Father& driver, const DRV_O_PointList& list)
        : GeometryCall(driver, Draws(list), list.GetLineType() == DRV_O_DERODA::LT_Text)
    {
    }
    ~GeometryCall()
    {
        if (m_driver && m_driver->OutputTaken() > m_before)
            m_driver->GeometryWritten(m_label);
    }
    GeometryCall(const GeometryCall&) = delete;
    GeometryCall& operator=(const GeometryCall&) = delete;

private:
    DRV_O_Father* m_driver;
    bool m_label;
    uint64_t m_before;
};

}  // namespace

#define SV_WRITE_LIST(make)                                       \
    if (!AcceptQuestion())                                        \
        return 0;                                                 \
    if (n < 1) {                                                  \
        m_lastError = 2;                                          \
        return 0;                                                 \
    }                                                             \
    /* On the stack: a short list then takes no heap at all. */   \
    DRV_O_PointList list = make;                                  \
    if (!list.IsValid()) {                                        \
        m_lastError = 16;                                         \
        return 0;                                                 \
    }                                                             \
    StraightOnly(list);                                           \
    GeometryCall call(*m_driver, list);                           \
    if (DrawsWithoutTool(*m_driver, list)) {                      \
        m_lastError = ERR_NO_TOOL;                                \
        return 0;                                                 \
    }                                                             \
    int r = m_driver->WritePoints(&list);                         \
    list.Clear();                                                 \
    if (r > 0)                                                    \
        return r;                                                 \
    SetRetInfo(m_driver->GetError());                             \
    return 0;

int DRV_O_DERODA::WritePoint(tagLPOINT point, ATR atr, LineType type)
{
    const int n = 1;
    SV_WRITE_LIST(DRV_O_PointList(&point, &atr, n, type))
}

int DRV_O_DERODA::WritePoint(tagL3POINT point, ATR atr, LineType type)
{
    const int n = 1;
    SV_WRITE_LIST(DRV_O_PointList(&point, &atr, n, type))
}

int DRV_O_DERODA::WritePoint(tagA3POINT point, LineType type)
{
    const int n = 1;
    SV_WRITE_LIST(DRV_O_PointList(&point, n, type))
}

int DRV_O_DERODA::WriteLine(tagLPOINT* points, ATR* atrs, int n, LineType type)
{
    if (!points || !atrs) {
        m_lastError = m_driver ? 2 : 1;
        return 0;
    }
    SV_WRITE_LIST(DRV_O_PointList(points, atrs, n, type))
}

int DRV_O_DERODA::WriteLine(tagL3POINT* points, ATR* atrs, int n, LineType type)
{
    if (!points || !atrs) {
        m_lastError = m_driver ? 2 : 1;
        return 0;
    }
    SV_WRITE_LIST(DRV_O_PointList(points, atrs, n, type))
}

int DRV_O_DERODA::WriteLine(tagA3POINT* points, int n, LineType type)
{
    if (!points) {
        m_lastError = m_driver ? 2 : 1;
        return 0;
    }
    SV_WRITE_LIST(DRV_O_PointList(points, n, type))
}

#undef SV_WRITE_LIST

namespace {
// The caller's count of marks, and whether it ended the batch.
struct MarkCount
{
    int (*written)(void*);
    void* context;
    bool ended;
};
int CountMark(void* count)
{
    MarkCount& c = *static_cast<MarkCount*>(count);
    if (c.written(c.context))
        return 1;
    c.ended = true;
    return 0;
}
}  // namespace

int DRV_O_DERODA::WriteMarks(const tagLPOINT* points, const ATR* atrs, int n, LineType type,
                             int (*written)(void* context), void* context)
{
    if (!points || !atrs || !written) {
        m_lastError = m_driver ? 2 : 1;
        return 0;
    }
    if (!AcceptQuestion())
        return 0;
    if (n < 1) {
        m_lastError = 2;
        return 0;
    }
    DRV_O_PointList marks(points, atrs, n, type);
    if (!marks.IsValid()) {
        m_lastError = 16;
        return 0;
    }
    StraightOnly(marks);
    GeometryCall call(*m_driver, marks);
    MarkCount count{written, context, false};
    // A drawn mark's pen is asked for its tool where a list of its own would ask, once while
    // the marks keep it (as inside one list): the marks before it go first, and a refusal
    // leaves it and those after it unsent.
    bool asked = false;
    uint16_t askedPen = 0;
    for (int i = 0; i < n;) {
        int k = i;
        while (k < n && !(marks.Atr(k).IsPen() && (!asked || marks.Atr(k).GetTypPenAll() != askedPen)))
            ++k;
        if (k > i) {
            if (m_driver->WriteMarks(marks, i, k, &CountMark, &count) <= 0) {
                SetRetInfo(m_driver->GetError());
                return 0;
            }
            if (count.ended)
                return 1;
        }
        if (k == n)
            break;
        askedPen = marks.Atr(k).GetTypPenAll();
        asked = true;
        if (m_driver->PenWithoutTool(askedPen, type) != 0) {
            m_lastError = ERR_NO_TOOL;
            return 0;
        }
        i = k;
    }
    return 1;
}

int DRV_O_DERODA::WriteArc(tagLPOINT start, ATR startAtr, tagLPOINT centre, ATR centreAtr, tagLPOINT end, ATR endAtr,
                           tagLPOINT through, LineType type)
{
    return WriteArc(tagL3POINT(start), startAtr, tagL3POINT(centre), centreAtr, tagL3POINT(end), endAtr,
                    tagL3POINT(through), type);
}

int DRV_O_DERODA::WriteArc(tagL3POINT start, ATR startAtr, tagL3POINT centre, ATR centreAtr, tagL3POINT end,
                           ATR endAtr, tagL3POINT through, LineType type)
{
    if (!AcceptQuestion())
        return 0;
    // The arc's four points (and the spare slot Append keeps) fit in the list itself: no heap
    // block per arc.
    DRV_O_PointList list;
    list.SetLineType(type);
    if (!list.Reserve(6) || !list.Append(start, startAtr) || !list.Append(centre, centreAtr) ||
        !list.Append(end, endAtr) || !list.Append(through, endAtr)) {
        m_lastError = 16;
        return 0;
    }
    GeometryCall call(*m_driver, list);
    if (DrawsWithoutTool(*m_driver, list)) {
        m_lastError = ERR_NO_TOOL;
        return 0;
    }
    int r = m_driver->WriteArc(&list);
    list.Clear();
    if (r > 0)
        return r;
    SetRetInfo(m_driver->GetError());
    return 0;
}

int DRV_O_DERODA::WriteArc(tagA3POINT start, tagA3POINT centre, tagA3POINT end, tagA3POINT through, LineType type)
{
    if (!AcceptQuestion())
        return 0;
    DRV_O_PointList list;
    list.SetLineType(type);
    if (!list.Reserve(6) || !list.Append(start) || !list.Append(centre) || !list.Append(end) ||
        !list.Append(through)) {
        m_lastError = 16;
        return 0;
    }
    GeometryCall call(*m_driver, list);
    if (DrawsWithoutTool(*m_driver, list)) {
        m_lastError = ERR_NO_TOOL;
        return 0;
    }
    int r = m_driver->WriteArc(&list);
    list.Clear();
    if (r > 0)
        return r;
    SetRetInfo(m_driver->GetError());
    return 0;
}

int DRV_O_DERODA::WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int slant,
                            int pen)
{
    if (!AcceptQuestion())
        return 0;
    if (!text) {
        m_lastError = 2;
        return 0;
    }
    GeometryCall call(*m_driver, true, true);
    int r = m_driver->PutText(text, position, direction, size, slant, pen);
    if (r >= 1)
        return r;
    SetRetInfo(m_driver->GetError());
    return 0;
}

int DRV_O_DERODA::WriteText(const char* text, tagL3POINT position, tagL3POINT direction, uint32_t size, int slant,
                            int pen)
{
    tagA3POINT p(static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z), ATR());
    tagA3POINT d(static_cast<float>(direction.x), static_cast<float>(direction.y), static_cast<float>(direction.z),
                 ATR());
    return WriteText(text, p, d, size, slant, pen);
}

int DRV_O_DERODA::WriteText(CLS_OtherText* text, int pen)
{
    m_lastError = 0;
    if (!text) {
        m_lastError = 2;
        return 0;
    }
    float dx = 0.0f, dy = 0.0f;
    text->GetBoxDirection(&dx, &dy);
    tagL3POINT position(static_cast<int32_t>(text->GetPosTxt_X()), static_cast<int32_t>(text->GetPosTxt_Y()), 0);
    tagL3POINT direction(static_cast<int32_t>(dx), static_cast<int32_t>(dy), 0);
    return WriteText(text->GetText(), position, direction, static_cast<uint32_t>(text->GetSize()), text->GetMode(),
                     pen);
}
