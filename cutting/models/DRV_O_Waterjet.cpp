/*
 * Writes point lists as one numbered NC program that switches the jet on and off and moves it
 * between points. WritePoints does the main work: it compares each point with the pen state and
 * jet code left by earlier lists, adds switching lines where they differ, and collects the text in
 * m_out before sending it. Arcs become point lists first. GetInitString resets the shared state
 * for a connection, GetEndPageString switches the jet off and returns to zero, and GetEndString
 * adds the closing line. Every line takes its number from m_block, so text once formatted has used
 * its numbers.
 */
#include "cutting/models/DRV_O_Waterjet.h"

#include "cutting/output/DRV_O_Output.h"

#include "common/MTH_Units.h"
#include "cutting/models/DRV_O_HPGL.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// The -1 values mean "not known yet": no pen state, no jet code and no block number held as text.
// The first point written therefore counts as a change of state.
DRV_O_DH_WATERJET::DRV_O_DH_WATERJET(const char* root, const char* product, const char* jobs, const char* materials,
                                     int32_t vcd)
    : DRV_O_Father(root, product, jobs, materials, 0x7001, vcd),
      m_block(10),
      m_penState(-1),
      m_jetCode(-1),
      m_lastPen(0),
      m_programFlag(0),
      m_stopped(0),
      m_blockText(),
      m_blockLength(0),
      m_blockShown(-1)
{
    SetLineEnd("\r\n");
}

// Appends one formatted line and then counts it. Callers pass m_block among the arguments, so the
// line carries the number from before the increment.
void DRV_O_DH_WATERJET::Line(std::string& text, const char* fmt, ...)
{
    // Formatted once into a line of the usual length; only a longer one is measured first.
    char line[160];
    va_list a;
    va_start(a, fmt);
    va_list b;
    // The first vsnprintf uses up its argument list, so a second pass needs its own copy.
    va_copy(b, a);
    int n = vsnprintf(line, sizeof line, fmt, a);
    va_end(a);
    if (n > 0 && static_cast<size_t>(n) < sizeof line) {
        text.append(line, static_cast<size_t>(n));
    } else if (n > 0) {
        size_t at = text.size();
        text.resize(at + static_cast<size_t>(n));
        // The size includes the terminator, which lands on the string's own closing null.
        vsnprintf(&text[at], static_cast<size_t>(n) + 1, fmt, b);
    }
    va_end(b);
    ++m_block;
}

// Tool 1 gives code 1, tool 3 gives code 9 and any other number gives code 8. Default layers 0, 1
// and 2 thus use 1, 8 and 9.
int32_t DRV_O_DH_WATERJET::JetCode(const DRV_O_ToolRec& record)
{
    return record.DeviceTool == 1 ? 1 : record.DeviceTool == 3 ? 9 : 8;
}

int32_t DRV_O_DH_WATERJET::GetAreaX()
{
    return DRV_O_Millimetres(1570.0f);
}

int32_t DRV_O_DH_WATERJET::GetAreaY()
{
    return DRV_O_Millimetres(820.0f);
}

const int32_t* DRV_O_DH_WATERJET::GetUnitList()
{
    static const int32_t units[] = {100, 1, -1};
    return units;
}

DRV_O_JobRec* DRV_O_DH_WATERJET::CreateDefaultJob()
{
    DRV_O_JobRec* job = new (std::nothrow) DRV_O_JobRec();
    if (!job)
        return nullptr;
    job->JobId = -1;
    job->HardwareJob = -1;
    const int16_t layers[10] = {0, 1, -1, 1, 1, -1, -1, -1, -1, -1};
    memcpy(job->LineTypeLayers, layers, sizeof(layers));
    snprintf(job->Name, sizeof(job->Name), "%s", "This is default job for WaterJet");
    DRV_O_ToolRec t;
    t.PenSpeed = 10.0f;
    t.PenDownSpeed = 10.0f;
    t.PenUpSpeed = 100.0f;
    t.PenLiftAngle = -1.0f;
    t.BladeRotation = 0.0f;
    t.OvercutDistance = -1.0f;
    t.Acceleration = 1.0f;
    t.Offset = 1.0f;
    t.PenDownDelayBefore = 100;
    t.PenDownDelayAfter = 0;
    t.PenUpDelayBefore = 100;
    t.PenUpDelayAfter = 0;
    t.PenForce = 1;
    t.RotationForce = 1;
    t.DeviceTool = 1;
    t.LineStyle = 0;
    t.FixedPattern = 1;
    t.Color = 0;
    t.PathOffset = 1;
    // All layers start as copies of one record. The changes to single layers must follow, or this
    // loop would overwrite them.
    for (int i = 0; i < 32; ++i)
        job->Tools[i] = t;
    job->Tools[1].DeviceTool = 2;
    job->Tools[2].DeviceTool = 3;
    const uint32_t colours[5] = {0xFF0000, 0x00FF00, 0x0000FF, 0x800000, 0x008000};
    for (int i = 0; i < 5; ++i)
        job->Tools[i + 1].Color = colours[i];
    // Each size is a pair, X at the even index and Y at the odd one.
    for (int i = 0; i < 4; ++i) {
        job->PageSize[2 * i] = GetAreaX();
        job->PageSize[2 * i + 1] = GetAreaY();
    }
    job->PageSizeType = 0;
    return job;
}

int32_t DRV_O_DH_WATERJET::SelectTool(uint16_t pen)
{
    // The jet is switched by the program lines themselves: only the tool is followed here.
    int32_t index = GetToolRecord(pen, nullptr, nullptr);
    // Any negative look-up becomes -1, the value WritePoints tests to skip a point.
    SetLastToolSent(index < 0 ? -1 : index);
    return index < 0 ? -1 : index;
}

// Writes "N" and the current number without advancing it; the caller does that once its line is
// complete. The digits of the last number are kept, since most lines only need them raised by one.
char* DRV_O_DH_WATERJET::PutBlock(char* p)
{
    if (m_block != m_blockShown) {
        // Counting up edits the text in place: 19 becomes 20 by turning the 9 to 0 and raising the
        // 1. Any other jump is printed afresh. The INT32_MAX test keeps the addition from
        // overflowing.
        if (m_blockShown >= 0 && m_blockShown < INT32_MAX && m_block == m_blockShown + 1) {
            int i = m_blockLength - 1;
            while (i >= 0 && m_blockText[i] == '9')
                m_blockText[i--] = '0';
            if (i >= 0) {
                ++m_blockText[i];
            } else {
                // All digits were nines, as in 99: the zeros move right by one and a 1 goes in
                // front, giving 100.
                memmove(m_blockText + 1, m_blockText, static_cast<size_t>(m_blockLength++));
                m_blockText[0] = '1';
            }
        } else {
            m_blockLength = static_cast<int32_t>(drv_jet::PutInt(m_blockText, m_block) - m_blockText);
        }
        m_blockShown = m_block;
    }
    *p++ = 'N';
    // The whole array in one fixed copy (the caller's line has room): the digits are at its start.
    memcpy(p, m_blockText, sizeof m_blockText);
    return p + m_blockLength;
}

// Uses m_lineEndLength as it stands, so a caller must set it from GetLineEnd before writing lines.
char* DRV_O_DH_WATERJET::PutLineEnd(char* q) const
{
    const char* end = GetLineEnd();
    if (m_lineEndLength == 2) {
        memcpy(q, end, 2);
        return q + 2;
    }
    memcpy(q, end, m_lineEndLength);
    return q + m_lineEndLength;
}

// One whole line; a null value leaves the word alone. At block 20, "S" with value 8 gives "N20 S8"
// and the line end.
char* DRV_O_DH_WATERJET::Block(char* q, const char* word, size_t length, const int32_t* value)
{
    q = PutBlock(q);
    *q++ = ' ';
    memcpy(q, word, length);
    q += length;
    if (value)
        q = drv_jet::PutInt(q, *value);
    ++m_block;
    return PutLineEnd(q);
}

char* DRV_O_DH_WATERJET::Wait(char* q, int32_t milliseconds)
{
    // A zero delay writes nothing and uses no block number.
    return milliseconds != 0 ? Block(q, "G04 F", 5, &milliseconds) : q;
}

// With delays of 100 before and 0 after, code 8 gives three lines: "G04 F100", "S-8" and "E16".
// Code 1 leaves out the E16.
char* DRV_O_DH_WATERJET::SwitchOffLines(char* q, const DRV_O_ToolRec& record, int32_t jetCode)
{
    q = Wait(q, record.PenUpDelayBefore);
    q = Block(q, "S-", 2, &jetCode);
    if (jetCode > 1)
        q = Block(q, "E16", 3, nullptr);
    return Wait(q, record.PenUpDelayAfter);
}

int32_t DRV_O_DH_WATERJET::WritePoints(DRV_O_PointList* list)
{
    if (!list)
        return 0;
    DRV_O_ToolRec previous;
    // Fetched before the line type changes, because the look-up depends on it: this is the record
    // under which the last pen was written.
    GetToolRecord(static_cast<uint32_t>(m_lastPen), &previous, nullptr);
    SetCurrentLineType(list->GetLineType());
    if (list->GetCount() < 1)
        return 1;
    uint16_t toolPen = list->Atr(0).GetTypPenAll();
    int32_t tool = SelectTool(toolPen);
    m_programFlag = 1;
    DRV_O_ToolRec record;
    int32_t layer = GetToolRecord(list->Atr(0).GetTypPenAll(), &record, nullptr);
    float ox = static_cast<float>(GetToolOffsetX(layer));
    float oy = static_cast<float>(GetToolOffsetY(layer));
    m_error = 0;
    if (IsPreview()) {
        for (int i = 0; i < list->GetCount(); ++i) {
            const ATR& a = list->Atr(i);
            if (SelectTool(a.GetTypPenAll()) == -1)
                continue;
            int r = PreviewPoint(list->Point(i), a, ox, oy);
            if (r < 1)
                return r;
        }
        return 1;
    }
    const int32_t lineJet = JetCode(record);
    // The record is the list's: whether its tool cuts is the same at every point.
    const bool cuts = IsPenDown(&record, 1);
    m_lineEndLength = strlen(GetLineEnd());
    int firstAfterSwitch = 0;
    // The lines are written straight into the block that goes to the channel, about 2 KB at a
    // time (a point's lines fit in what is left above the threshold).
    char* const out = m_out;
    char* q = out;
    for (int i = 0; i < list->GetCount(); ++i) {
        const ATR& a = list->Atr(i);
        // The line type is the list's, so a pen gives the same tool at every point: it is
        // looked up again only when the pen changes.
        if (a.GetTypPenAll() != toolPen) {
            toolPen = a.GetTypPenAll();
            tool = SelectTool(toolPen);
        }
        if (tool == -1)
            continue;
        const tagL3POINT& p = list->Point(i);
        // A different jet makes the pen state unknown, so this point goes through the switching
        // below even if the pen stays as it was.
        if (lineJet != m_jetCode)
            m_penState = -1;
        const int32_t down = a.IsPen() ? 1 : 0;
        if (down != m_penState) {
            firstAfterSwitch = 1;
            m_penState = down;
            if (down == 0) {
                // At the start of a program no jet has been used, so a first move with the pen up
                // needs no switch-off lines.
                if (m_jetCode > 0) {
                    q = SwitchOffLines(q, previous, m_jetCode);
                    NextTens();
                }
            } else {
                q = Wait(q, record.PenDownDelayBefore);
                q = Block(q, "S", 1, &lineJet);
                q = Wait(q, record.PenDownDelayAfter);
                NextTens();
            }
        }
        m_jetCode = lineJet;
        m_lastPen = a.GetTypPenAll();
        // The offset is taken off first and the fraction is then cut towards zero: 749.5 goes to
        // ToDevice as 749.
        const float x = ToDevice(static_cast<int32_t>(static_cast<float>(p.x) - ox));
        const float y = ToDevice(static_cast<int32_t>(static_cast<float>(p.y) - oy));
        // "N%d G%02d X%.2f Y%.2f", with " F%.0f" after a switch of the jet.
        q = PutBlock(q);
        // Both words are six bytes long, so one fixed copy serves either. A pen-down point whose
        // tool does not cut still travels as G00.
        memcpy(q, cuts && down ? " G01 X" : " G00 X", 6);
        q = drv_jet::PutFixed2(q + 6, x);
        memcpy(q, " Y", 2);
        q = drv_jet::PutFixed2(q + 2, y);
        // The feed is written only on the first move after a switch; later moves run on with it.
        if (firstAfterSwitch) {
            memcpy(q, " F", 2);
            q = drv_jet::PutWhole(q + 2, m_penState == 0 ? record.PenUpSpeed : record.PenDownSpeed);
            firstAfterSwitch = 0;
        }
        ++m_block;
        q = PutLineEnd(q);
        if (q - out >= OUT_FLUSH) {
            int r = WriteOutput(out, static_cast<uint32_t>(q - out));
            q = out;
            if (r < 1)
                return r;
        }
    }
    // Sends what stayed below the threshold. If every point was skipped there is nothing to send.
    if (q != out) {
        int r = WriteOutput(out, static_cast<uint32_t>(q - out));
        if (r < 1)
            return r;
    }
    return 1;
}

int32_t DRV_O_DH_WATERJET::WriteArc(DRV_O_PointList* arc)
{
    m_programFlag = 1;
    m_error = 0;
    if (!arc || arc->GetCount() < 4)
        return 0;
    // Both kinds of expansion end in WritePoints, so arcs share its jet switching and numbering.
    // The temporary list is freed on return.
    std::unique_ptr<DRV_O_PointList> pts(IsPreview() ? MakePreviewPoints(arc, 0, 0) : MakeDevicePoints(arc, 3));
    if (!pts)
        return 0;
    return WritePoints(pts.get());
}

int32_t DRV_O_DH_WATERJET::WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                                     int32_t slant, int32_t pen)
{
    m_programFlag = 1;
    return WriteTextLine(text, position, direction, size, slant, pen);
}

int DRV_O_DH_WATERJET::BeginPage(DRV_O_PageSizes::SizeType size)
{
    m_error = 0;
    // The program flag stays: one program holds every page of the connection.
    if (IsPreview()) {
        PreviewNewPage(size);
    } else if (m_pageString[0]) {
        char buffer[COMMAND_SIZE];
        FormatCommand(m_pageString, buffer, COMMAND_SIZE);
        if (buffer[0] && !WriteCommand(buffer))
            return 0;
    }
    SetCurrentLineType(0);
    return 1;
}

int DRV_O_DH_WATERJET::EndPage()
{
    m_error = 0;
    if (IsPreview()) {
        WritePreview(PC_ENDPAGE, 0.0f, 0.0f);
        return 1;
    }
    // The jet is switched off and sent to zero before the user's own end-of-page commands run.
    if (!WriteCommand(GetEndPageString()))
        return 0;
    if (m_endPageString[0]) {
        char buffer[COMMAND_SIZE];
        FormatCommand(m_endPageString, buffer, COMMAND_SIZE);
        if (buffer[0] && !WriteCommand(buffer))
            return 0;
    }
    return 1;
}

// Resets state as well as returning text: a call in the middle of a program would restart the
// numbering at 10 and forget that the jet is on.
const char* DRV_O_DH_WATERJET::GetInitString()
{
    // A new connection is a new program: numbering, jet state and program flag start afresh.
    m_block = 10;
    m_penState = -1;
    m_jetCode = -1;
    m_programFlag = 0;
    m_stopped = 0;
    return "";
}

// Uses up block numbers and changes the pen state, so it belongs once at the end of a page. The
// returned text lives in a member and lasts until the next call.
const char* DRV_O_DH_WATERJET::GetEndPageString()
{
    NextTens();
    DRV_O_ToolRec record;
    GetToolRecord(static_cast<uint32_t>(m_lastPen), &record, nullptr);
    m_error = 0;
    m_endPageText.clear();
    if (m_jetCode > 0) {
        m_lineEndLength = strlen(GetLineEnd());
        // m_out can serve as scratch space here because WritePoints leaves no unsent text in it.
        char* q = SwitchOffLines(m_out, record, m_jetCode);
        m_endPageText.assign(m_out, static_cast<size_t>(q - m_out));
        // The jet is off now: the next page's first pen-down point switches it on again.
        m_penState = 0;
    }
    // A speed of zero or below falls back to a feed of 100.
    const double feed = record.PenUpSpeed > 0.0f ? record.PenUpSpeed : 100.0;
    Line(m_endPageText, "N%d G00 X0.0 Y0.0 F%.0f%s", m_block, feed, GetLineEnd());
    return m_endPageText.c_str();
}

const char* DRV_O_DH_WATERJET::GetEndString()
{
    NextTens();
    m_endText.clear();
    Line(m_endText, "N%d S-6\r\n", m_block);
    return m_endText.c_str();
}

// Returns 1 on success and on a preview, where nothing is stopped. On failure it returns 0 and
// leaves the result in m_error.
int32_t DRV_O_DH_WATERJET::Stop()
{
    if (IsPreview())
        return 1;
    int r = StopExternal();
    // What was stopped is not handed over (and started) again at the close.
    m_stopped = 1;
    if (r >= 1)
        return 1;
    m_error = r;
    return 0;
}

// Turns commands separated by ";" into numbered lines. Empty pieces take no number: from block 10,
// "A;;B" gives "N10 A" and "N11 B".
char* DRV_O_DH_WATERJET::FormatCommand(const char* source, char* target, int32_t size)
{
    if (!target || size < 1)
        return target;
    target[0] = '\0';
    std::string out;
    std::string line;
    const char* p = source ? source : "";
    const char* end = GetLineEnd();
    while (*p) {
        const char* stop = strchr(p, ';');
        size_t length = stop ? static_cast<size_t>(stop - p) : strlen(p);
        if (length > 0) {
            line.clear();
            std::string piece(p, length);
            Line(line, "N%d %s%s", m_block, piece.c_str(), end);
            // Only whole lines are taken, with one byte kept for the terminator.
            if (out.size() + line.size() <= static_cast<size_t>(size - 1))
                out += line;
            else if (stop) {
                // The line was counted but not used, so its number is given back before formatting
                // ends early.
                --m_block;
                memcpy(target, out.c_str(), out.size() + 1);
                return target;
            }
        }
        if (!stop)
            break;
        p = stop + 1;
    }
    memcpy(target, out.c_str(), out.size() + 1);
    NextTens();
    return target;
}
