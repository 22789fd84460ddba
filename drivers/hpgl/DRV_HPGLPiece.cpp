// HPGL plot files: a parsed piece as a piece record (names from its labels, outline from its
// strokes, the boundary first).
#include "drivers/hpgl/DRV_HPGL.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/CLS_File.h"
#include "runtime/Geometry.h"
#include "common/SvHeap.h"

namespace {

const float kUnitsPerMm = 39.3696f;

std::string Cut(const std::string& s, size_t n)
{
    return s.size() > n ? s.substr(0, n) : s;
}

std::vector<std::string> Split(const char* text, const char* separators)
{
    std::vector<std::string> words;
    const char* p = text ? text : "";
    while (*p) {
        p += std::strspn(p, separators);
        if (!*p)
            break;
        size_t n = std::strcspn(p, separators);
        words.emplace_back(p, n);
        p += n;
    }
    return words;
}

void Grow(FRECT& r, bool& started, const tagAPOINT& p)
{
    if (!started) {
        r = FRECT(p.x, p.y, p.x, p.y);
        started = true;
        return;
    }
    if (p.x < r.left) r.left = p.x;
    if (p.x > r.right) r.right = p.x;
    if (p.y < r.bottom) r.bottom = p.y;
    if (p.y > r.top) r.top = p.y;
}

FRECT Scaled(FRECT r, float divisor)
{
    if (divisor != 0.0f)
        r = FRECT(r.left / divisor, r.top / divisor, r.right / divisor, r.bottom / divisor);
    return r;
}

}  // namespace

// One run of a piece's points: [begin, end) of the parse's point array (fewer than 2^31
// points). Small: a plot of short moves has a run for every two points; its box is made from
// its points where it is asked for. Runs too short to be a circle or the boundary follow one
// another as one span (joined) where nothing asks for their boxes (no boundary filter): they
// are copied alike, in order.
struct DRV_HPGL::Line {
    uint32_t begin = 0;
    uint32_t end = 0;
    int8_t cls = -1;      // IDPen of its first point
    bool circle = false;  // its points are marked as an arc
    bool joined = false;  // short runs one after another: never a circle or the boundary
    size_t Size() const { return end - begin; }
    // Whether a run may be a circle or the boundary.
    bool Long() const { return !joined && Size() >= 4; }
};

int DRV_HPGL::IDPen(int penType) const
{
    if (m_n == 0 || penType < 0 || penType >= m_n)
        return -1;
    for (int i = 0; i < 6; ++i)
        if (m_separation[i] && m_separation[i][penType])
            return i;
    return -1;
}

int DRV_HPGL::IsIDPen() const
{
    if (m_n == 0)
        return 0;
    for (bool* a : m_separation)
        if (a)
            return 1;
    return 0;
}

int DRV_HPGL::GetText(const CLS_String& key, char* out, int size)
{
    out[0] = '\0';
    if (key.length() == 0 || m_cursor < 0 || m_cursor >= m_pieceCount)
        return 0;
    const HPGL_PIECE& p = m_pieces[m_cursor];
    for (int i = 0; i < p.labelCount; ++i) {
        const char* text = p.labels[i].GetText();
        if (!text)
            continue;
        const char* hit = std::strstr(text, key.c_str());
        if (!hit)
            continue;
        // A key is normally written without its separator (NAME for NAME:A12) and the one character
        // after it, the = or :, is not part of the value. A key that already ends with its
        // separator (PIECE: for PIECE:TOE) is followed by the value itself, after any blanks.
        const char* value = hit + key.length();
        const char last = key.c_str()[key.length() - 1];
        if (*value && last != ':' && last != '=')
            ++value;
        else
            while (*value == ' ')  // PIECE: TOE as well as PIECE:TOE
                ++value;
        std::snprintf(out, static_cast<size_t>(size), "%s", value);
        return 1;
    }
    return 0;
}

int DRV_HPGL::UPFilter(tagAPOINT* points, int count) const
{
    if (count < 2 || !m_penUpFilter)
        return count;
    // Of a run of pen-up moves only the last one counts; decided from the end backwards, where
    // each point meets the point that will follow it in the result.
    std::vector<char> keep(static_cast<size_t>(count), 1);
    bool nextIsPlainUp = true;  // the end of the range
    for (int i = count - 1; i >= 0; --i) {
        const ATR& a = points[i].atr;
        if (!a.IsPen() && nextIsPlainUp) {
            keep[static_cast<size_t>(i)] = 0;
            continue;
        }
        nextIsPlainUp = !a.IsPen() && !a.IsArc();
    }
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (keep[static_cast<size_t>(i)])
            points[n++] = points[i];
    return n;
}

CLS_IOKUS* DRV_HPGL::ReadKusEx(char*, char*, char*, char*, int c)
{
    if (m_cursor >= m_pieceCount || m_cursor < 0) {
        m_cursor = 0;
        return nullptr;
    }
    if (c == 0)
        m_cursor = 0;
    try {
        if (!m_kusEx.IsFree())
            m_kusEx.Free();
        HPGL_PIECE& p = m_pieces[m_cursor];

        char buf[MAX_PATH];
        const std::string fileExt = m_fileName.c_str();
        const std::string base = Cut(CLS_FileName(m_fileName.c_str()).GetName(buf, sizeof buf), 30);
        const std::string defaultName = base + std::to_string(m_cursor);
        std::string name, size, width, style;
        const char* source = m_name;
        const char* styleFile = fileExt.c_str();
        int skipLabels = 0;

        if (m_zund && p.labelCount == 2) {
            std::vector<std::string> w = Split(p.labels[0].GetText(), " \t");
            style = w.size() > 0 ? Cut(w[0], 59) : "";
            size = w.size() > 1 ? Cut(w[1], 59) : "";
            width = w.size() > 2 ? Cut(w[2], 59) : "";
            if (!width.empty() && width[0] == '*')
                width = "HPG";
            std::vector<std::string> n = Split(p.labels[1].GetText(), " \t");
            name = n.empty() ? "" : Cut(n[0], 30);
            source = fileExt.c_str();
            styleFile = nullptr;
        } else if (m_zund) {
            name = defaultName;
            size = "s";
            width = "w";
            style = fileExt;
        } else if (m_detection == 3) {
            std::vector<std::string> f;
            if (p.labelCount > 0)
                f = Split(p.labels[0].GetText(), ",");
            name = f.size() > 0 ? Cut(f[0], 30) : defaultName;
            size = f.size() > 1 ? Cut(f[1], 59) : "s";
            width = f.size() > 2 ? Cut(f[2], 59) : "w";
            style = fileExt;
        } else {
            char value[200];
            name = GetText(m_decode[0], value, sizeof value) ? value : defaultName;
            size = GetText(m_decode[1], value, sizeof value) ? value : "s";
            width = GetText(m_decode[2], value, sizeof value) ? value : "w";
            style = GetText(m_decode[3], value, sizeof value) ? value : fileExt;
        }
        if (m_zund)
            skipLabels = 2;
        if (!m_kusEx.SetName(name.c_str(), size.c_str(), width.c_str(), style.c_str(), source, styleFile))
            return nullptr;

        m_kusEx.outlineBoundaryCount = 0;
        m_kusEx.filePosition = static_cast<uint32_t>(m_cursor);
        m_kusEx.pieceNumber = 0;
        m_kusEx.code = 65535;
        m_kusEx.SetContourSelector(0);

        // Labels go with the outline: scaled by the same unit factor as the points.
        const float divisor = m_unit != 0.0f ? m_unit / kUnitsPerMm : 0.0f;
        for (int i = skipLabels; i < p.labelCount; ++i) {
            CLS_OtherText t(p.labels[i]);
            if (i == 0 && m_detection == 3 && !m_zund) {
                // The first label gave the names; it is handed on with its first field only.
                std::vector<std::string> f = Split(t.GetText(), ",");
                if (!f.empty())
                    t.SetText(f[0].c_str());
            }
            if (divisor != 0.0f)
                t.SetPosition(t.GetPosTxt_X() / divisor, t.GetPosTxt_Y() / divisor);
            if (!m_kusEx.AddOtherText(t))
                return nullptr;
        }
        ++m_cursor;
        return &m_kusEx;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CLS_IOKUS* DRV_HPGL::ReadNextKusEx(char* a, char* b, char* c, char* d)
{
    return ReadKusEx(a, b, c, d, 1);
}

CLS_IOKUS* DRV_HPGL::ReadKusEx(long index)
{
    m_cursor = static_cast<int32_t>(index);
    return ReadKusEx(nullptr, nullptr, nullptr, nullptr, 1);
}

// A piece's runs (lines) as spans of the parse's points, which stay as they are: what the
// assembly adds to a point (a corner, the class of its pen, an arc) is given to its copy.
struct DRV_HPGL::PieceRuns {
    const HPGL_PIECE* piece = nullptr;
    bool classes = false;  // pens are told apart (IDPen gives -1 for every pen otherwise)
    std::vector<Line> lines;
    FRECT all;
    bool allStarted = false;
};

// The piece's points split into runs: a plot of short moves has a run at every pen-up.
void DRV_HPGL::SplitRuns(const HPGL_PIECE& P, PieceRuns& runs) const
{
    std::vector<Line>& lines = runs.lines;
    runs.piece = &P;
    // Room for a run at every point, made once (the array grown by doubling copies and touches
    // anew several times its size; room not used is not touched).
    lines.reserve(static_cast<size_t>(P.last - P.first + 1 > 0 ? P.last - P.first + 1 : 0));
    const bool idPen = IsIDPen() != 0;
    runs.classes = idPen;
    // Locals for what the loop reads and grows (see AssembleRun); the run being collected is
    // stored when the next one starts.
    const tagAPOINT* const points = m_points;
    const int32_t first = P.first, last = P.last;
    FRECT all = runs.all;
    bool allStarted = runs.allStarted;
    Line run;
    bool open = false;
    const bool join = !m_boundaryFilter;
    auto store = [&lines, join](const Line& r) {
        if (join && r.Size() < 4) {
            if (!lines.empty() && lines.back().joined) {
                lines.back().end = r.end;
                return;
            }
            lines.push_back(r);
            lines.back().joined = true;
            return;
        }
        lines.push_back(r);
    };
    for (int32_t i = first; i <= last; ++i) {
        const tagAPOINT& p = points[i];
        const bool hasPrev = i != first && i != 0;
        const int cls = idPen ? IDPen(p.atr.GetTypPen()) : -1;
        bool startLine;
        if (!p.atr.IsPen()) {
            const tagAPOINT* prev = hasPrev ? &points[i - 1] : nullptr;
            if (prev && prev->x == p.x && prev->y == p.y)
                startLine = false;  // the point before is a corner (AssembleRun)
            else if (idPen && cls == IDPen(prev ? prev->atr.GetTypPen() : -1) && cls == 0)
                startLine = false;
            else
                startLine = true;
        } else {
            startLine = !open;
        }
        if (startLine) {
            if (open)
                store(run);
            run = Line();
            run.cls = static_cast<int8_t>(cls);
            run.begin = static_cast<uint32_t>(i);
            open = true;
        }
        run.end = static_cast<uint32_t>(i) + 1;
        Grow(all, allStarted, p);
    }
    if (open)
        store(run);
    runs.all = all;
    runs.allStarted = allStarted;
}

// The box of a run's points.
FRECT DRV_HPGL::RunBox(const Line& line) const
{
    FRECT r;
    bool started = false;
    for (uint32_t i = line.begin; i < line.end; ++i)
        Grow(r, started, m_points[i]);
    return r;
}

// A run's points as the piece's assembly gives them, scaled by the divisor when it is not 0,
// into out: a corner when the pen goes up at its place next, the mark of its pen's class, the
// arc mark of a circle's run. Gives the end of what it wrote.
tagAPOINT* DRV_HPGL::AssembleRun(const PieceRuns& runs, const Line& line, float divisor, tagAPOINT* out) const
{
    // What the loop reads is held in locals: a point's store (it has a byte field) may alias any
    // member, which would be read again at every point otherwise.
    const tagAPOINT* const points = m_points;
    const int32_t last = runs.piece->last;
    const bool classes = runs.classes, circle = line.circle, scaled = divisor != 0.0f;
    for (uint32_t i = line.begin; i < line.end; ++i) {
        tagAPOINT p = points[i];
        if (static_cast<int32_t>(i) < last) {
            const tagAPOINT& next = points[i + 1];
            if (!next.atr.IsPen() && next.x == p.x && next.y == p.y)
                p.atr.SetTurn(1);
        }
        if (classes) {
            const int cls = IDPen(p.atr.GetTypPen());
            if (cls == 1)
                p.atr.SetTypPoint(17);
            else if (cls == 2)
                p.atr.SetDrill(1);
            else if (cls == 3)
                p.atr.SetSt(1);
        }
        if (circle)
            p.atr.SetArc(1);
        if (scaled) {
            p.x /= divisor;
            p.y /= divisor;
        }
        *out++ = p;
    }
    return out;
}

// The boundary: the closed run of the largest box (of the boundary pen when pens are told
// apart); -1 when there is none.
int DRV_HPGL::BoundaryRun(const PieceRuns& runs) const
{
    int boundary = -1;
    float bestArea = -1.0f;
    for (size_t i = 0; i < runs.lines.size(); ++i) {
        const Line& l = runs.lines[i];
        if (!l.Long() || (m_separation[0] && l.cls != 0))
            continue;
        const FRECT rect = RunBox(l);
        const float w = rect.dX(), h = rect.dY();
        const tagAPOINT& a = m_points[l.begin];
        const tagAPOINT& b = m_points[l.end - 1];
        if (!(std::fabs(a.x - b.x) <= w / 1000.0f && std::fabs(a.y - b.y) <= h / 1000.0f))
            continue;
        const float area = std::fabs(w * h);
        if (area > bestArea) {
            bestArea = area;
            boundary = static_cast<int>(i);
        }
    }
    return boundary;
}

// The runs scaled into out, the boundary first, each part through the pen-up filter; returns the
// count, boundaryCount the boundary's.
int DRV_HPGL::CopyRuns(const PieceRuns& runs, int boundary, float divisor, tagAPOINT* out, int& boundaryCount) const
{
    const std::vector<Line>& lines = runs.lines;
    int n = 0;
    auto copy = [&](const Line& l) { n = static_cast<int>(AssembleRun(runs, l, divisor, out + n) - out); };
    boundaryCount = 0;
    const FRECT boundaryBox = boundary >= 0 ? RunBox(lines[static_cast<size_t>(boundary)]) : FRECT();
    if (boundary >= 0) {
        copy(lines[static_cast<size_t>(boundary)]);
        n = boundaryCount = UPFilter(out, n);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (static_cast<int>(i) == boundary)
            continue;
        if (m_boundaryFilter && boundary >= 0 &&
            !boundaryBox.Contains(RunBox(lines[i])))
            continue;
        copy(lines[i]);
    }
    return boundaryCount + UPFilter(out + boundaryCount, n - boundaryCount);
}

CLS_IOKUS* DRV_HPGL::ReadPointsEx(CLS_IOKUS& k)
{
    const uint32_t index = k.filePosition;
    if (index >= static_cast<uint32_t>(m_pieceCount))
        return nullptr;
    const HPGL_PIECE& P = m_pieces[index];
    const float divisor = m_unit != 0.0f ? m_unit / kUnitsPerMm : 0.0f;
    try {
        PieceRuns runs;
        SplitRuns(P, runs);
        for (Line& line : runs.lines)
            line.circle = line.Long() && IsCircle(m_points + line.begin, static_cast<int>(line.Size()));
        const int boundary = BoundaryRun(runs);

        const size_t room = static_cast<size_t>(P.last - P.first + 5);
        tagAPOINT* out = SvHeapAllocArray<tagAPOINT>(room);
        if (!out)
            return nullptr;
        int boundaryCount = 0;
        const int n = CopyRuns(runs, boundary, divisor, out, boundaryCount);

        SvHeapFree(k.outline);
        k.outline = out;
        k.outlineCount = static_cast<uint32_t>(n);
        k.outlineBoundaryCount = static_cast<uint32_t>(boundaryCount);
        k.boundaryBox = Scaled(boundary >= 0 ? RunBox(runs.lines[static_cast<size_t>(boundary)]) : runs.all, divisor);
        k.fullBox = Scaled(runs.all, divisor);
        return &k;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CLS_IOKUS* DRV_HPGL::ReadPointsEx(long index)
{
    if (!m_kusEx.IsFree())
        m_kusEx.Free();
    m_kusEx.filePosition = static_cast<uint32_t>(index);
    return ReadPointsEx(m_kusEx);
}

IOKUS* DRV_HPGL::ReadNextKus(char* a, char* b, char* c, char* d)
{
    return ReadKus(a, b, c, d, 1);
}

IOKUS* DRV_HPGL::ReadKus(char* a, char* b, char* c, char* d, int cont)
{
    CLS_IOKUS* k = ReadKusEx(a, b, c, d, cont);
    if (!k)
        return nullptr;
    try {
        if (!m_kus.IsFree())
            m_kus.Free();
        m_kus = *k;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &m_kus;
}

IOKUS* DRV_HPGL::ReadKus(long index)
{
    CLS_IOKUS* k = ReadKusEx(index);
    if (!k)
        return nullptr;
    try {
        m_kus = *k;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &m_kus;
}

IOKUS* DRV_HPGL::ReadPoints(IOKUS& k)
{
    try {
        CLS_IOKUS temp;
        temp = k;
        temp.filePosition = k.filePosition;
        if (!ReadPointsEx(temp))
            return nullptr;
        k = temp;
        return &k;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

IOKUS* DRV_HPGL::ReadPoints(long index)
{
    if (!m_kus.IsFree())
        m_kus.Free();
    m_kus.filePosition = static_cast<uint32_t>(index);
    return ReadPoints(m_kus);
}
