#include "drivers/dxf/CutToDxf.h"
#include "drivers/dxf/DxfLonePoint.h"
#include "drivers/dxf/DxfWriter.h"
#include "common/SafeSave.h"

#include "drivers/cutfile/Pltcut.h"
#include "common/geom/DxfGeometry.h"
#include "drivers/cutfile/SaveIOKUS.h"

#include <algorithm>
#include <new>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

const float kDirectionTolerance = 1e-6f;

// A line of the conversion on the family's console.
void Console(const char* line)
{
    FILE* out = DxfConsole();
    std::fputs(line, out);
    std::fflush(out);
}

void SetText(char* field, size_t fieldSize, const uint8_t* text, size_t n, size_t limit)
{
    size_t k = 0;
    while (k < n && k < limit && k + 1 < fieldSize && text[k])
        ++k;
    std::memset(field, 0, fieldSize);
    std::memcpy(field, text, k);
}

// A cut file with a number that is none or lies beyond the file's reach is refused whole, as the
// cut-file reader refuses such a piece: nothing of it is written.
int OutOfReach(int piece)
{
    char line[128];
    std::snprintf(line, sizeof line, "\nPiece %d holds a point that is no number or beyond the cut file's reach.\n",
                  piece);
    Console(line);
    return CUTDXF_RANGE;
}

}  // namespace

int CutBuildDirectory(DRV_PltCut& cut, FILE* dir)
{
    if (!dir)
        return CUTDXF_WRITE;
    CutDirRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.name, "ENTIRE FILE");
    std::strcpy(rec.sizeWidth, " 0");
    bool pending = false;
    int count = 0;
    float column = 0.0f, largestX = 0.0f;
    auto flush = [&]() -> bool {
        if (!pending)
            return true;
        pending = false;
        if (std::fwrite(&rec, sizeof rec, 1, dir) == 1)
            return true;
        Console("\nWrite error on directory file.\n");
        return false;
    };
    for (;;) {
        const long at = cut.Position();
        uint8_t head[2];
        if (cut.Read(head, 2) != 2)
            return CUTDXF_READ;  // no file-end record
        uint8_t body[256];
        if (head[1] && cut.Read(body, head[1]) != head[1])
            return CUTDXF_READ;
        const size_t n = head[1];
        switch (head[0]) {
        case PLT_PIECESTART:
            if (!flush())
                return CUTDXF_WRITE;
            ++count;
            std::memset(&rec, 0, sizeof rec);
            std::snprintf(rec.name, sizeof rec.name, "Piece%d", count);
            std::strcpy(rec.sizeWidth, " 0");
            rec.position = int32_t(at);
            rec.column = column;
            pending = true;
            break;
        case PLT_POINT:
            if (n >= 10) {
                const float x = PLT_GetF32(body + 2);
                if (!DRV_PltCut::InReach(x) || !DRV_PltCut::InReach(PLT_GetF32(body + 6)))
                    return OutOfReach(count);
                if (x > largestX)
                    largestX = x;
            }
            break;
        case PLT_AXES:
            if (n >= 8 && (!DRV_PltCut::InReach(PLT_GetF32(body)) || !DRV_PltCut::InReach(PLT_GetF32(body + 4))))
                return OutOfReach(count);
            break;
        case PLT_JOBEND:
        case PLT_NEWPAGE:
            if (!flush())
                return CUTDXF_WRITE;
            column += largestX * DXF_EXPORT_SCALE;
            largestX = 0.0f;
            break;
        case PLT_PIECELABEL:
            if (n > 6)
                SetText(rec.name, sizeof rec.name, body + 6, n - 6, 33);
            break;
        case PLT_SIZEWIDTH:
            if (n > 6)
                SetText(rec.sizeWidth, sizeof rec.sizeWidth, body + 6, n - 6, 11);
            break;
        case PLT_PIECEDIR:
            if (n >= PLT_DIR_NAME + PLT_DIR_SIZEWIDTH) {
                SetText(rec.name, sizeof rec.name, body, PLT_DIR_NAME, 33);
                SetText(rec.sizeWidth, sizeof rec.sizeWidth, body + PLT_DIR_NAME, PLT_DIR_SIZEWIDTH, 11);
                if (!flush())
                    return CUTDXF_WRITE;
            }
            break;
        case PLT_FILEEND:
            // A last piece without a job end still gets its record.
            if (!flush())
                return CUTDXF_WRITE;
            if (std::fflush(dir) != 0) {
                Console("\nWrite error on directory file.\n");
                return CUTDXF_WRITE;
            }
            std::rewind(dir);
            return count;
        default:
            break;
        }
    }
}

float SignedAngle(float ax, float ay, float bx, float by)
{
    if (std::hypot(ax, ay) < kDirectionTolerance || std::hypot(bx, by) < kDirectionTolerance)
        return 0.0f;
    const double cross = double(ax) * by - double(ay) * bx;
    const double dot = double(ax) * bx + double(ay) * by;
    return float(std::atan2(cross, dot) * 180.0 / 3.14159265358979323846);
}

namespace {
float Degrees0To360(double rad)
{
    double d = rad * 180.0 / 3.14159265358979323846;
    while (d < 0.0)
        d += 360.0;
    while (d >= 360.0)
        d -= 360.0;
    return float(d);
}
}  // namespace

void ArcAngles(float cx, float cy, float x0, float y0, float x1, float y1, float& start, float& end)
{
    start = Degrees0To360(std::atan2(double(y0) - cy, double(x0) - cx));
    end = Degrees0To360(std::atan2(double(y1) - cy, double(x1) - cx));
}

#include "common/ModulePath.h"
#include "common/ScopedWin.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

const int kMaxArcRun = 750;
const int kMaxStitchPoints = 2000;
const float kCircleClose = 0.0381f;  // mm: an arc ending this near its start is a circle

struct Pt {
    float x, y;
};

// The circle through three points; false when they are in a line.
bool Circle3(Pt a, Pt b, Pt c, float& cx, float& cy, float& r)
{
    const double d = 2.0 * (double(a.x) * (b.y - c.y) + double(b.x) * (c.y - a.y) + double(c.x) * (a.y - b.y));
    if (std::fabs(d) < 1e-9)
        return false;
    const double a2 = double(a.x) * a.x + double(a.y) * a.y;
    const double b2 = double(b.x) * b.x + double(b.y) * b.y;
    const double c2 = double(c.x) * c.x + double(c.y) * c.y;
    cx = float((a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d);
    cy = float((a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d);
    r = float(std::hypot(double(a.x) - cx, double(a.y) - cy));
    return true;
}

#define CUT_W(x)                 \
    do {                         \
        if ((x) != 0)            \
            return CUTDXF_WRITE; \
    } while (0)

// What the block writer keeps of a piece's records.
struct CutItem {
    enum Kind { Point, Label, Axis } kind;
    float x, y;  // mm, from the piece's lower left corner once placed
    bool pen, arc, turn;
    long at;  // the record's offset in the cut file; -1 for a pen-up move the writer adds
    std::string text;
    bool drill = false;
};

float Number(const std::string& text)
{
    double d = 0.0;
    const char* b = text.c_str();
    while (*b == ' ')
        ++b;
    if (*b == '+')
        ++b;
    std::from_chars(b, text.c_str() + text.size(), d);
    return std::isfinite(d) ? float(d) : 0.0f;
}

// "%g" of a setting, with a decimal point whatever the locale.
std::string Setting(const char* key, float value)
{
    char buf[48];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(key) + std::string(buf, r.ptr);
}

bool Key(const std::string& text, const char* key, std::string& value)
{
    const size_t n = std::strlen(key);
    if (text.compare(0, n, key) != 0)
        return false;
    value = text.substr(n);
    return true;
}

// The stitching of a piece while its block is written: the settings its labels gave and the
// stitch line being drawn.
class Stitching {
public:
    Stitching(const DxfLayerTable& layers, float textHeight, FILE* fp)
        : m_layers(layers), m_height(textHeight), m_fp(fp)
    {
    }
    float length = 0.0f, thickness = 0.0f;
    int speed = 0, thread = 0;
    int pallet = -1;  // none: outlines on the piece layer
    bool on = false;
    std::vector<Pt> run;          // the stitch line since its start or its last slew
    std::vector<uint8_t> corner;  // 1 at corner points of the run
    int count = 0;                // data points of the whole line
    bool full = false;            // too many points: the piece ends here

    int Text(int slot, const char* text, Pt at) const
    {
        return DxfWriteText(m_layers.names[slot], text, m_height, at.x, at.y, 0.0f, m_fp);
    }
    // Begin of a line: its mark and the settings in force, at its first point.
    int Begin(Pt at)
    {
        on = true;
        count = 0;
        run.assign(1, at);
        corner.assign(1, 0);
        char t[64];
        CUT_W(Text(DXFL_STITCH_DIRECTION, "BS", at));
        CUT_W(Text(DXFL_STITCH_LENGTH, Setting("SL,", length).c_str(), at));
        std::snprintf(t, sizeof t, "SP,%d", speed);
        CUT_W(Text(DXFL_SPEED, t, at));
        CUT_W(Text(DXFL_THICKNESS, Setting("TK,", thickness).c_str(), at));
        std::snprintf(t, sizeof t, "TD,%d", thread);
        return Text(DXFL_THREAD, t, at);
    }
    // The run as a polyline, and with the stitch-point switch its stitches: the path between
    // corners divided into whole steps near the stitch length.
    int Flush()
    {
        if (run.size() >= 2) {
            const char* layer = m_layers.names[DXFL_STITCH];
            CUT_W(DxfWritePolyline(layer, 0, m_fp));
            for (const Pt& p : run)
                CUT_W(DxfWriteVertex(layer, p.x, p.y, m_fp));
            CUT_W(DxfWriteSeqEnd(layer, m_fp));
            if (m_layers.stitchPoints && length > 0.0f) {
                const int rc = StitchPoints(layer);
                if (rc)
                    return rc;
            }
        }
        const Pt last = run.empty() ? Pt{0, 0} : run.back();
        run.assign(1, last);
        corner.assign(1, 0);
        return 0;
    }
    int Slew(Pt from, Pt to)
    {
        CUT_W(Flush());
        run.assign(1, to);
        return DxfWriteLine(m_layers.names[DXFL_SLEW], from.x, from.y, to.x, to.y, m_fp);
    }
    int End(Pt at)
    {
        CUT_W(Flush());
        on = false;
        return Text(DXFL_STITCH_DIRECTION, "ES", at);
    }
    // The layer of the outlines drawn while a pallet is in force.
    const char* OutlineLayer(char buffer[32]) const
    {
        if (pallet < 0)
            return m_layers.names[DXFL_PIECE];
        if (pallet <= 4)
            return m_layers.names[DXFL_PALLET_ALL + pallet];
        DxfPalletLayer(m_layers, pallet, buffer);
        return buffer;
    }

    int TooMany()
    {
        if (!full)
            Console("\n===> Too many data points on stitch line.\n");
        full = true;
        return 0;
    }

private:
    int StitchPoints(const char* layer)
    {
        std::vector<float> xs, ys;
        for (const Pt& p : run) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        const int n = int(run.size());
        int placed = 0;
        CUT_W(DxfWritePoint(layer, xs[0], ys[0], m_fp));
        for (int i = 0; i + 1 < n;) {
            int end = i;
            const float pathLength = PathRunLength(xs.data(), ys.data(), corner.data(), n, i, end);
            float step = 0.0f;
            FitStep(length, pathLength, step);
            // Points at every step along the path from i to end, the end itself last.
            int k = i;
            double segStart = 0.0;
            for (double at = step; step > 0.0f && at < pathLength - step * 0.5; at += step) {
                while (k + 1 < end) {
                    const double seg = DistanceXY(xs[k], ys[k], xs[k + 1], ys[k + 1]);
                    if (segStart + seg >= at)
                        break;
                    segStart += seg;
                    ++k;
                }
                const double seg = DistanceXY(xs[k], ys[k], xs[k + 1], ys[k + 1]);
                const double t = seg > 0.0 ? (at - segStart) / seg : 0.0;
                if (++placed > kMaxStitchPoints)
                    return TooMany();
                CUT_W(DxfWritePoint(layer, float(xs[k] + t * (xs[k + 1] - xs[k])),
                                    float(ys[k] + t * (ys[k + 1] - ys[k])), m_fp));
            }
            if (++placed > kMaxStitchPoints)
                return TooMany();
            CUT_W(DxfWritePoint(layer, xs[end], ys[end], m_fp));
            i = end;
        }
        return 0;
    }

    const DxfLayerTable& m_layers;
    float m_height;
    FILE* m_fp;
};

// Reads the piece's records up to the next piece, page or job end: 0, CUTDXF_READ, or
// CUTDXF_RANGE for a number that is none or beyond the cut file's reach.
int ReadPieceItems(DRV_PltCut& cut, long position, std::vector<CutItem>& items)
{
    const float s = DXF_EXPORT_SCALE;
    if (cut.Seek(position, 0) != position)
        return CUTDXF_READ;
    for (bool first = true;; first = false) {
        const long at = cut.Position();
        uint8_t head[2], body[256];
        if (cut.Read(head, 2) != 2 || (head[1] && cut.Read(body, head[1]) != head[1]))
            return CUTDXF_READ;
        if (!first && (head[0] == PLT_PIECESTART || head[0] == PLT_JOBEND || head[0] == PLT_FILEEND ||
                       head[0] == PLT_NEWPAGE))
            return 0;
        const size_t n = head[1];
        // A point beyond the cut file's reach, which the file's own reader refuses, is refused
        // here as well rather than written as a number no reader of the drawing takes back.
        auto beyond = [&](size_t at) { return !DRV_PltCut::InReach(PLT_GetF32(body + at)); };
        if ((head[0] == PLT_POINT && n >= 10 && (beyond(2) || beyond(6))) || (head[0] == PLT_AXES && n >= 8 && (beyond(0) || beyond(4))))
            return CUTDXF_RANGE;
        if (head[0] == PLT_POINT && n >= 10) {
            const uint16_t flags = PLT_GetU16(body);
            items.push_back({CutItem::Point, PLT_GetF32(body + 2) * s, PLT_GetF32(body + 6) * s, (flags & 1) != 0,
                             (flags & 0x100) != 0, (flags & 2) != 0, at, std::string(), (flags & ATR::FL_DRILL) != 0});
        } else if (head[0] == PLT_GENERALLABEL && n > 6) {
            size_t k = 6;
            while (k < n && body[k])
                ++k;
            items.push_back({CutItem::Label, 0, 0, false, false, false, at,
                             std::string(reinterpret_cast<const char*>(body + 6), k - 6)});
        } else if (head[0] == PLT_AXES && n >= 8) {
            items.push_back({CutItem::Axis, PLT_GetF32(body) * s, PLT_GetF32(body + 4) * s, false, false, false, at,
                             std::string()});
        }
    }
}

}  // namespace

int CutWriteArcRun(DRV_PltCut& cut, long at, int count, float startX, float startY, float left, float bottom,
                   const char* layer, FILE* fp, float& endX, float& endY)
{
    std::vector<Pt> pts;
    if (count < 1 || count > kMaxArcRun || cut.Seek(at, 0) != at)
        return CUTDXF_ARC_READ;
    while (int(pts.size()) < count) {
        uint8_t head[2], body[256];
        if (cut.Read(head, 2) != 2 || (head[1] && cut.Read(body, head[1]) != head[1]))
            return CUTDXF_ARC_READ;
        if (head[0] == PLT_POINT && head[1] >= 10)
            pts.push_back({PLT_GetF32(body + 2) * DXF_EXPORT_SCALE - left, PLT_GetF32(body + 6) * DXF_EXPORT_SCALE - bottom});
        else if (head[0] == PLT_PIECESTART || head[0] == PLT_JOBEND || head[0] == PLT_FILEEND || head[0] == PLT_NEWPAGE)
            return CUTDXF_ARC_READ;  // the run ends before its points do
    }
    const Pt start{startX, startY};
    const Pt last = pts.back();
    const bool closed = DistanceXY(start.x, start.y, last.x, last.y) <= kCircleClose;
    const size_t e = pts.size() - 1;
    // Three points spread along the run; a closed run has its end at the start.
    const Pt mid = pts[e / 2];
    const Pt a = closed ? pts[e / 3] : mid;
    const Pt b = closed ? pts[2 * e / 3] : last;
    float cx, cy, r;
    if (e == 0 || !Circle3(start, a, b, cx, cy, r))
        return 1;
    if (closed) {
        if (DxfWriteCircle(layer, cx, cy, r, fp) != 0)
            return CUTDXF_ARC_WRITE;
    } else {
        float a0, a1;
        ArcAngles(cx, cy, start.x, start.y, last.x, last.y, a0, a1);
        // Turning sense of the run: from the start through the middle point.
        const float turn = SignedAngle(mid.x - start.x, mid.y - start.y, last.x - mid.x, last.y - mid.y);
        if (DxfWriteArc(layer, cx, cy, r, a0, a1, turn >= 0.0f ? 1 : -1, fp) != 0)
            return CUTDXF_ARC_WRITE;
    }
    endX = last.x;
    endY = last.y;
    return 0;
}

namespace {

// The piece's items moved so that the lower left corner of its points is at the origin; the
// record takes the piece's size, its base point and where the block is inserted. The corner
// the items were moved by in left and bottom.
void PlacePiece(std::vector<CutItem>& items, CutDirRecord& rec, float& left, float& bottom)
{
    float right = 0, top = 0;
    left = 0;
    bottom = 0;
    bool any = false;
    for (const CutItem& it : items) {
        if (it.kind != CutItem::Point)
            continue;
        if (!any || it.x < left)
            left = it.x;
        if (!any || it.x > right)
            right = it.x;
        if (!any || it.y < bottom)
            bottom = it.y;
        if (!any || it.y > top)
            top = it.y;
        any = true;
    }
    for (CutItem& it : items) {
        it.x -= left;
        it.y -= bottom;
    }
    rec.width = right - left;
    rec.height = top - bottom;
    rec.baseX = rec.width / 2.0f;
    rec.baseY = rec.height / 2.0f;
    rec.insX = (left + right) / 2.0f;
    rec.insY = (bottom + top) / 2.0f;
}

// The items of the piece as DxfLonePoint walks an outline: an axis is passed over, a label ends
// the outline.
struct ItemWalk {
    const std::vector<CutItem>& items;
    size_t Count() const { return items.size(); }
    size_t Next(size_t i) const
    {
        while (i < items.size() && items[i].kind == CutItem::Axis)
            ++i;
        return i < items.size() && items[i].kind == CutItem::Label ? items.size() : i;
    }
    bool Pen(size_t i) const { return items[i].pen; }
    bool Drill(size_t i) const { return items[i].drill; }
    void Place(size_t i, float& x, float& y) const
    {
        x = items[i].x;
        y = items[i].y;
    }
};

bool EndsOutline(const CutItem& it)
{
    return it.kind == CutItem::Label && (it.text == "BS" || it.text.compare(0, 3, "PL,") == 0);
}

// A cut file holds a piece's inner lines first and its boundary last, the order of cutting; a
// drawing holds the boundary first, as the piece export writes it, so that readers that chain
// outlines meet the piece's own outline before lines that touch it. The boundary is the closed
// chain of the largest area drawn on the piece layer outside stitch lines: runs each of which
// starts where the one before ended (within an outline unit), as the cut-file reader bridges
// them. It is moved to the front. Pen-up moves are added where a moved part began from where the
// pen was, so that every other line is drawn as before.
void BoundaryFirst(std::vector<CutItem>& items)
{
    const float close = DXF_EXPORT_SCALE;  // one outline unit
    auto within = [close](const CutItem& a, const CutItem& b) {
        return std::fabs(a.x - b.x) <= close && std::fabs(a.y - b.y) <= close;
    };
    auto point = [&](size_t k) { return k < items.size() && items[k].kind == CutItem::Point; };
    bool stitch = false, pallet = false;
    size_t start = 0, end = 0;
    double best = 0.0;
    for (size_t i = 0; i < items.size(); ++i) {
        const CutItem& it = items[i];
        if (it.kind == CutItem::Label) {
            if (it.text == "BS")
                stitch = true;
            else if (it.text == "ES")
                stitch = false;
            else if (it.text.compare(0, 3, "PL,") == 0)
                pallet = it.text.size() > 3;
            continue;
        }
        if (it.kind != CutItem::Point || it.pen || stitch || pallet)
            continue;
        // The chain from i: pen-down points, and pen-up moves that start where the pen was. Every
        // pen-up point of it may start a closed chain: a line that ends where the boundary
        // begins (a fold line along an edge) carries the chain into the boundary.
        struct Start {
            size_t at;
            double area;  // the chain's sum up to it
        };
        std::vector<Start> starts{{i, 0.0}};
        double area = 0.0;
        size_t e = i;
        while (point(e + 1) && (items[e + 1].pen || within(items[e + 1], items[e]))) {
            area += (double(items[e + 1].x) - items[e].x) * (double(items[e + 1].y) + items[e].y);
            ++e;
            if (!items[e].pen) {
                starts.push_back({e, area});
                continue;
            }
            // Closed where a run ends at a start of the chain, and nothing carries the line on.
            const bool runEnds = e + 1 == items.size() || (point(e + 1) && !items[e + 1].pen) ||
                                 EndsOutline(items[e + 1]);
            if (!runEnds)
                continue;
            for (const Start& st : starts) {
                const double a = std::fabs(area - st.area);
                if (within(items[e], items[st.at]) && a > best) {
                    best = a;
                    start = st.at;
                    end = e;
                }
            }
        }
        i = e;
    }
    if (best <= 0.0 || start == 0)
        return;
    std::vector<CutItem> order;
    order.reserve(items.size() + 2);
    order.insert(order.end(), items.begin() + long(start), items.begin() + long(end) + 1);
    order.push_back({CutItem::Point, 0.0f, 0.0f, false, false, false, -1, std::string()});
    order.insert(order.end(), items.begin(), items.begin() + long(start));
    if (end + 1 < items.size()) {
        order.push_back({CutItem::Point, items[end].x, items[end].y, false, false, false, -1, std::string()});
        order.insert(order.end(), items.begin() + long(end) + 1, items.end());
    }
    items.swap(order);
}

// The block's opening: its name and base point, then the attribute definitions of the piece's
// name and of its size/width.
int WriteBlockHead(const CutDirRecord& rec, const char* blockName, const char* pieceLayer, float textHeight,
                   float attOffset, FILE* fp)
{
    const char* sw = rec.sizeWidth;
    while (*sw == ' ')
        ++sw;
    CUT_W(DxfWriteBlock("0", blockName, 0, rec.baseX, rec.baseY, fp));
    CUT_W(DxfWriteAttDef(pieceLayer, "PIECE-NAME", "", rec.name, 2, textHeight, rec.baseX, rec.baseY + attOffset,
                         0.0f, fp));
    CUT_W(DxfWriteAttDef(pieceLayer, "SIZE/WIDTH", "", sw, 2, textHeight, rec.baseX,
                         rec.baseY - textHeight - attOffset, 0.0f, fp));
    return 0;
}

// The outlines of a placed piece as polylines, arcs and points of its block: where the pen is,
// and whether a polyline is open. Each step returns 0 or the error that ends the piece.
class OutlineWriter {
public:
    OutlineWriter(DRV_PltCut& cut, const std::vector<CutItem>& items, float left, float bottom, const char* layer,
                  FILE* fp)
        : m_cut(cut), m_items(items), m_left(left), m_bottom(bottom), m_fp(fp), m_layer(layer)
    {
    }

    Pt last{0.0f, 0.0f};  // where the pen is
    const char* layer() const { return m_layer; }
    void SetLayer(const char* layer) { m_layer = layer; }
    void LabelMet() { m_afterRun = false; }

    int EndOutline()
    {
        if (m_open)
            CUT_W(DxfWriteSeqEnd(m_layer, m_fp));
        m_open = false;
        return 0;
    }

    // A text stands outside any polyline: one open here is ended, and the run goes on in a new
    // one from where the pen is.
    int BeforeText()
    {
        m_resume = m_open;
        return EndOutline();
    }

    // The run of arc points from the last position on, fitted from the file's records. fitted:
    // the run was written as an arc or circle and i is its last item.
    int TakeArcRun(size_t& i, bool& fitted)
    {
        const CutItem& it = m_items[i];
        size_t end = i;
        while (end + 1 < m_items.size() && m_items[end + 1].kind == CutItem::Point && m_items[end + 1].pen &&
               m_items[end + 1].arc && int(end + 1 - i) < kMaxArcRun)
            ++end;
        if (end > i) {
            if (m_open)
                CUT_W(DxfWriteSeqEnd(m_layer, m_fp));
            float ex = last.x, ey = last.y;
            const int rc = CutWriteArcRun(m_cut, it.at, int(end - i + 1), last.x, last.y, m_left, m_bottom,
                                          m_layer, m_fp, ex, ey);
            if (rc < 0) {
                Console(rc == CUTDXF_ARC_READ ? "\nRead error inside the arc fitting.\n"
                                              : "\nWrite error inside the arc fitting.\n");
                return rc;
            }
            if (rc == 0) {
                m_open = false;
                m_afterRun = false;
                last = {ex, ey};
                i = end;
                fitted = true;
                return 0;
            }
            if (m_open) {  // points in a line: drawn as they are, the polyline goes on
                CUT_W(DxfWritePolyline(m_layer, 0, m_fp));
                CUT_W(DxfWriteVertex(m_layer, last.x, last.y, m_fp));
            }
        }
        return 0;
    }

    // A point of an outline: a pen-up move ends it, a point where the pen already is is a
    // POINT when it is a drill or stands alone (DxfLonePoint.h), any other point is a vertex.
    int TakeOutlinePoint(size_t i, Pt p)
    {
        const CutItem& it = m_items[i];
        if (!it.pen) {
            m_afterRun = m_open || m_resume;
            m_resume = false;
            m_runEnd = last;
            CUT_W(EndOutline());
        } else if (p.x == last.x && p.y == last.y) {
            if (!m_open && !m_resume &&
                DxfLonePoint(ItemWalk{m_items}, i, p.x, p.y, m_afterRun, m_runEnd.x, m_runEnd.y)) {
                CUT_W(DxfWritePoint(m_layer, p.x, p.y, m_fp));
                m_afterRun = false;
            }
        } else {
            if (!m_open) {
                CUT_W(DxfWritePolyline(m_layer, 0, m_fp));
                CUT_W(DxfWriteVertex(m_layer, last.x, last.y, m_fp));
                m_open = true;
                m_resume = false;
            }
            CUT_W(DxfWriteVertex(m_layer, p.x, p.y, m_fp));
            m_afterRun = false;
        }
        last = p;
        return 0;
    }

private:
    DRV_PltCut& m_cut;
    const std::vector<CutItem>& m_items;
    const float m_left, m_bottom;
    FILE* const m_fp;
    const char* m_layer;
    bool m_open = false;
    // The pen-up move just before closed a polyline that ended at m_runEnd.
    bool m_afterRun = false;
    // A text ended the polyline of a run that goes on.
    bool m_resume = false;
    Pt m_runEnd{0.0f, 0.0f};
};

// The walk over a placed piece's items: texts and labels, stitch lines, and the outlines that
// OutlineWriter writes. Each step returns 0 or the error that ends the piece.
class PieceWalk {
public:
    PieceWalk(DRV_PltCut& cut, const std::vector<CutItem>& items, const DxfLayerTable& layers, float textHeight,
              float left, float bottom, FILE* fp)
        : m_items(items), m_st(layers, textHeight, fp), m_out(cut, items, left, bottom, layers.names[DXFL_PIECE], fp)
    {
    }

    int Run()
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            const CutItem& it = m_items[i];
            const Pt p{it.x, it.y};
            if (it.kind == CutItem::Axis) {
                CUT_W(m_out.BeforeText());
                CUT_W(m_st.Text(DXFL_PIECE, "ORIGIN", p));
                continue;
            }
            bool stop = false;
            if (it.kind == CutItem::Label) {
                m_out.LabelMet();
                CUT_W(TakeLabel(it, stop));
                if (stop)
                    break;
                continue;
            }
            if (m_st.on) {
                CUT_W(TakeStitchPoint(it, p, stop));
                if (stop)
                    break;
                continue;
            }
            if (it.pen && it.arc) {
                bool fitted = false;
                const int rc = m_out.TakeArcRun(i, fitted);
                if (rc != 0)
                    return rc;
                if (fitted)
                    continue;
            }
            CUT_W(m_out.TakeOutlinePoint(i, p));
        }
        if (m_st.on && !m_st.full)
            CUT_W(m_st.End(m_out.last));
        CUT_W(m_out.EndOutline());
        return 0;
    }

private:
    // A label: the start and end of a stitch line, its settings, or the pallet of the outlines
    // that follow. stop: the piece ends here.
    int TakeLabel(const CutItem& it, bool& stop)
    {
        std::string v;
        if (it.text == "BS") {
            CUT_W(m_out.EndOutline());
            if (m_st.on)
                CUT_W(m_st.Flush());
            CUT_W(m_st.Begin(m_out.last));
        } else if (it.text == "ES") {
            if (m_st.on)
                CUT_W(m_st.End(m_out.last));
            if (m_st.full)
                stop = true;
        } else if (Key(it.text, "SL,", v)) {
            m_st.length = Number(v);
        } else if (Key(it.text, "SP,", v)) {
            m_st.speed = int(Number(v));
        } else if (Key(it.text, "TK,", v)) {
            m_st.thickness = Number(v);
        } else if (Key(it.text, "TD,", v)) {
            m_st.thread = int(Number(v));
        } else if (Key(it.text, "PL,", v)) {
            CUT_W(m_out.EndOutline());
            m_st.pallet = v.empty() ? -1 : int(Number(v));
            m_out.SetLayer(m_st.OutlineLayer(m_palletName));
        }
        return 0;
    }

    // A point of a stitch line: needle-down moves stitch, needle-up moves slew. stop: the piece
    // ends here.
    int TakeStitchPoint(const CutItem& it, Pt p, bool& stop)
    {
        if (++m_st.count > kMaxStitchPoints) {
            // The line so far is drawn; the rest of the piece is left out.
            CUT_W(m_st.TooMany());
            CUT_W(m_st.Flush());
            stop = true;
            return 0;
        }
        if (!it.pen) {
            CUT_W(m_st.Slew(m_out.last, p));
        } else {
            m_st.run.push_back(p);
            m_st.corner.push_back(it.turn ? 1 : 0);
            if (it.turn)
                CUT_W(m_st.Text(DXFL_CORNERPT, "CP", p));
        }
        m_out.last = p;
        if (m_st.full)
            stop = true;
        return 0;
    }

    const std::vector<CutItem>& m_items;
    Stitching m_st;
    OutlineWriter m_out;
    char m_palletName[32];
};

}  // namespace

int CutWritePieceBlock(DRV_PltCut& cut, CutDirRecord& rec, const char* blockName, const DxfLayerTable& layers,
                       FILE* fp)
{
    const float s = DXF_EXPORT_SCALE;
    std::vector<CutItem> items;
    const int read = ReadPieceItems(cut, rec.position, items);
    if (read != 0)
        return read;
    float left, bottom;
    PlacePiece(items, rec, left, bottom);
    BoundaryFirst(items);
    const float textHeight = s * 150.0f, attOffset = s * 50.0f;
    CUT_W(WriteBlockHead(rec, blockName, layers.names[DXFL_PIECE], textHeight, attOffset, fp));
    PieceWalk walk(cut, items, layers, textHeight, left, bottom, fp);
    const int rc = walk.Run();
    if (rc != 0)
        return rc;
    CUT_W(DxfWriteEndBlk("0", fp));
    return 0;
}

namespace {

int WriteConversion(DRV_PltCut& cut, FILE* fp, FILE* dir, int count)
{
    DxfLayerTable layers;
    ReadDxfLayerTable((GetProgramFolder() + "DXFLAYER.TBL").c_str(), layers);
    std::vector<CutDirRecord> recs(static_cast<size_t>(count));
    if (count && std::fread(recs.data(), sizeof(CutDirRecord), recs.size(), dir) != recs.size())
        return CUTDXF_READ;

    CUT_W(DxfWriteMetricHeader(fp));
    CUT_W(DxfWriteTables(DXFL_WRITTEN, layers.names, layers.colors, fp));

    std::vector<std::string> names(recs.size());
    std::set<std::string> used;
    CUT_W(DxfWriteSection("BLOCKS", fp));
    for (size_t i = 0; i < recs.size(); ++i) {
        char block[32];
        DxfMakeBlockName(recs[i].name, recs[i].sizeWidth, block);
        DxfMakeUnique(block, used);
        const std::string name = block;
        names[i] = name;
        const int rc = CutWritePieceBlock(cut, recs[i], name.c_str(), layers, fp);
        if (rc)
            return rc;
    }
    CUT_W(DxfWriteEndSec(fp));
    const float s = DXF_EXPORT_SCALE;
    CUT_W(DxfWriteSection("ENTITIES", fp));
    char line[64];
    std::snprintf(line, sizeof line, "STYLE NAME:  %s", *cut.GetStyleName() ? cut.GetStyleName() : "noname");
    CUT_W(DxfWriteText("0", line, s * 150.0f, s * 100.0f, s * 600.0f, 0.0f, fp));
    std::snprintf(line, sizeof line, "STYLE FILE:  %s", *cut.GetStyleFileName() ? cut.GetStyleFileName() : "noname");
    CUT_W(DxfWriteText("0", line, s * 150.0f, s * 100.0f, s * 350.0f, 0.0f, fp));
    CUT_W(DxfWriteText("0", "UNITS:  MM", s * 150.0f, s * 100.0f, s * 100.0f, 0.0f, fp));
    for (size_t i = 0; i < recs.size(); ++i)
        CUT_W(DxfWriteInsert("0", names[i].c_str(), recs[i].insX + recs[i].column, recs[i].insY, 1.0f, 1.0f, 0.0f, fp));
    CUT_W(DxfWriteEndSec(fp));
    CUT_W(DxfWriteEof(fp));
    return 0;
}

}  // namespace

CutScratchStream::CutScratchStream() : m_fp(nullptr)
{
    m_path[0] = '\0';
    // A unique name in the user's temporary folder (the library's tmpfile() writes to the
    // root of the drive, which needs administrator rights).
    char dir[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof dir, dir);
    if (n == 0 || n >= sizeof dir || !GetTempFileNameA(dir, "svd", 0, m_path))
        return;
    m_fp = std::fopen(m_path, "w+b");
    if (!m_fp) {
        DeleteFileA(m_path);
        m_path[0] = '\0';
    }
}

CutScratchStream::~CutScratchStream()
{
    if (m_fp)
        std::fclose(m_fp);
    if (m_path[0])
        DeleteFileA(m_path);
}

int CutFileToDxf(const char* cutFile, const char* dxfFile)
{
    try {
        if (!cutFile || !dxfFile)
            return CUTDXF_READ;
        DRV_PltCut cut(cutFile);
        if (!cut.IsOK())
            return CUTDXF_READ;
        cut.SeekToBegin();
        CutScratchStream dir;
        if (!dir.Get())
            return CUTDXF_WRITE;
        const int count = CutBuildDirectory(cut, dir.Get());
        if (count == CUTDXF_READ) {
            std::fprintf(DxfConsole(), "\nRead error on file %s\n", cutFile);
            std::fflush(DxfConsole());
        }
        if (count < 0)
            return count;
        if (count == 0) {
            // A drawing of no piece would replace the former one with three texts.
            std::fprintf(DxfConsole(), "\nNo pieces in file %s\n", cutFile);
            std::fflush(DxfConsole());
            return CUTDXF_EMPTY;
        }
        // The drawing replaces the target only when complete.
        sv::TempFileBeside temp(dxfFile);
        sv::ScopedStdFile fp(temp.CreateClosed() ? std::fopen(temp.Path().c_str(), "w") : nullptr);
        if (!fp)
            return CUTDXF_WRITE;
        int rc;
        try {
            rc = WriteConversion(cut, fp.get(), dir.Get(), count);
        } catch (const std::bad_alloc&) {
            Console("Insufficient memory.\n");
            rc = CUTDXF_WRITE;
        } catch (...) {
            rc = CUTDXF_WRITE;
        }
        if (!sv::CloseWrittenStream(fp.release()) && rc == 0)
            rc = CUTDXF_WRITE;
        if (rc == 0 && !temp.Commit())
            rc = CUTDXF_WRITE;
        if (rc == CUTDXF_WRITE) {
            std::fprintf(DxfConsole(), "Write error on output file %s\n", dxfFile);
            std::fflush(DxfConsole());
        } else if (rc == CUTDXF_READ) {
            std::fprintf(DxfConsole(), "\nRead error on file %s\n", cutFile);
            std::fflush(DxfConsole());
        }
        return rc;
    } catch (...) {
        // The reader's exceptions for a damaged file.
        return CUTDXF_READ;
    }
}

// ---- selection menu -----------------------------------------------------------------------------

namespace {

const int kMenuPage = 20;

bool ReadRecord(FILE* dir, int i, CutDirRecord& rec)
{
    return std::fseek(dir, long(i) * long(sizeof rec), SEEK_SET) == 0 && std::fread(&rec, sizeof rec, 1, dir) == 1;
}

bool WriteRecord(FILE* dir, int i, const CutDirRecord& rec)
{
    return std::fseek(dir, long(i) * long(sizeof rec), SEEK_SET) == 0 && std::fwrite(&rec, sizeof rec, 1, dir) == 1 &&
           std::fflush(dir) == 0;
}

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

int CutSelectPiece(FILE* dir, int count, const char* styleName, FILE* in, FILE* out)
{
    if (!dir || !in || !out || count < 0)
        return CUTDXF_READ;
    int first = 0;
    for (;;) {
        // The page.
        std::fprintf(out, "\n%s\n", styleName ? styleName : "");
        const int shown = std::min(kMenuPage, count - first);
        for (int k = 0; k < shown; ++k) {
            CutDirRecord rec;
            if (!ReadRecord(dir, first + k, rec))
                return CUTDXF_READ;
            std::fprintf(out, "%c%2d) %s  %s\n", rec.selected ? '*' : ' ', k + 1,
                         Field(rec.name, sizeof rec.name).c_str(), Field(rec.sizeWidth, sizeof rec.sizeWidth).c_str());
        }
        if (count > kMenuPage)
            std::fprintf(out, "'+' for MORE ...\n");
        // The answer, key by key.
        for (;;) {
            std::fprintf(out, "\nChoose piece ('*'=All pieces, <Enter>=Finished, <Esc>=Abort): ");
            std::fflush(out);
            std::string line;
            bool nextPage = false;
            for (;;) {
                const int c = std::fgetc(in);
                if (c == EOF)
                    return CUTDXF_ABORT;
                if (c == '\r' || c == '\n')
                    break;
                if (c == 0x1B) {
                    if (line.empty())
                        return CUTDXF_ABORT;
                    for (size_t k = 0; k < line.size(); ++k)
                        std::fputs("\b \b", out);
                    line.clear();
                } else if (c == '\b' || c == 0x7F) {
                    if (!line.empty()) {
                        line.pop_back();
                        std::fputs("\b \b", out);
                    }
                } else if (c == '+' && line.empty()) {
                    std::fputc('+', out);
                    nextPage = true;
                    break;
                } else if (line.size() < 80) {
                    line += char(c);
                    std::fputc(c, out);
                }
                std::fflush(out);
            }
            std::fputc('\n', out);
            if (nextPage) {
                first = first + kMenuPage < count ? first + kMenuPage : 0;
                break;
            }
            if (line.empty())
                return CUTDXF_FINISHED;
            if (line == "*") {
                for (int i = 0; i < count; ++i) {
                    CutDirRecord rec;
                    if (!ReadRecord(dir, i, rec))
                        return CUTDXF_READ;
                    rec.selected = 1;
                    if (!WriteRecord(dir, i, rec))
                        return CUTDXF_WRITE;
                }
                return CUTDXF_ALL;
            }
            int n = 0;
            const std::from_chars_result r = std::from_chars(line.data(), line.data() + line.size(), n);
            if (r.ec == std::errc() && r.ptr == line.data() + line.size() && n >= 1 && n <= shown) {
                CutDirRecord rec;
                const int index = first + n - 1;
                if (!ReadRecord(dir, index, rec))
                    return CUTDXF_READ;
                rec.selected = 1;
                if (!WriteRecord(dir, index, rec))
                    return CUTDXF_WRITE;
                return index;
            }
            // Anything else: asked again.
        }
    }
}
