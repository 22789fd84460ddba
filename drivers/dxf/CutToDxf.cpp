#include "CutToDxf.h"
#include "common/SafeSave.h"

#include "drivers/cutfile/Pltcut.h"
#include "common/geom/DxfGeometry.h"
#include "drivers/cutfile/SaveIOKUS.h"

#include <cmath>
#include <cstring>

namespace {

const float kDirectionTolerance = 1e-6f;

void SetText(char* field, size_t fieldSize, const uint8_t* text, size_t n, size_t limit)
{
    size_t k = 0;
    while (k < n && k < limit && k + 1 < fieldSize && text[k])
        ++k;
    std::memset(field, 0, fieldSize);
    std::memcpy(field, text, k);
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
        return std::fwrite(&rec, sizeof rec, 1, dir) == 1;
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
                if (x > largestX)
                    largestX = x;
            }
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
            if (!flush() || std::fflush(dir) != 0)
                return CUTDXF_WRITE;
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

#include "DxfWriter.h"
#include "common/ModulePath.h"
#include "common/ScopedWin.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct RawPoint {
    float x, y;
    bool pen, arc;
};

const int kMaxArcRun = 750;
const float kCircleClose = 0.0381f;  // mm: an arc ending this near its start is a circle

// The circle through three points; false when they are in a line.
bool Circle3(const RawPoint& a, const RawPoint& b, const RawPoint& c, float& cx, float& cy, float& r)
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

}  // namespace

int CutWritePieceBlock(DRV_PltCut& cut, CutDirRecord& rec, const char* blockName, const DxfLayerTable& layers,
                       FILE* fp)
{
    const float s = DXF_EXPORT_SCALE;
    // The piece's records run from its start record to the next piece, page or job end.
    if (cut.Seek(rec.position, 0) != rec.position)
        return CUTDXF_READ;
    std::vector<RawPoint> pts;
    for (bool first = true;; first = false) {
        uint8_t head[2], body[256];
        if (cut.Read(head, 2) != 2 || (head[1] && cut.Read(body, head[1]) != head[1]))
            return CUTDXF_READ;
        if (!first && (head[0] == PLT_PIECESTART || head[0] == PLT_JOBEND || head[0] == PLT_FILEEND ||
                       head[0] == PLT_NEWPAGE))
            break;
        if (head[0] == PLT_POINT && head[1] >= 10) {
            const uint16_t flags = PLT_GetU16(body);
            pts.push_back({PLT_GetF32(body + 2) * s, PLT_GetF32(body + 6) * s, (flags & 1) != 0, (flags & 0x100) != 0});
        }
    }
    float left = 0, bottom = 0, right = 0, top = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0 || pts[i].x < left)
            left = pts[i].x;
        if (i == 0 || pts[i].x > right)
            right = pts[i].x;
        if (i == 0 || pts[i].y < bottom)
            bottom = pts[i].y;
        if (i == 0 || pts[i].y > top)
            top = pts[i].y;
    }
    for (RawPoint& p : pts) {
        p.x -= left;
        p.y -= bottom;
    }
    rec.width = right - left;
    rec.height = top - bottom;
    rec.baseX = rec.width / 2.0f;
    rec.baseY = rec.height / 2.0f;
    rec.insX = (left + right) / 2.0f;
    rec.insY = (bottom + top) / 2.0f;

    const char* layer = layers.names[DXFL_PIECE];
    const float textHeight = s * 150.0f, attOffset = s * 50.0f;
    const char* sw = rec.sizeWidth;
    while (*sw == ' ')
        ++sw;
    CUT_W(DxfWriteBlock("0", blockName, 0, rec.baseX, rec.baseY, fp));
    CUT_W(DxfWriteAttDef(layer, "PIECE-NAME", "", rec.name, 2, textHeight, rec.baseX, rec.baseY + attOffset, 0.0f, fp));
    CUT_W(DxfWriteAttDef(layer, "SIZE/WIDTH", "", sw, 2, textHeight, rec.baseX, rec.baseY - textHeight - attOffset,
                         0.0f, fp));

    float lastX = 0.0f, lastY = 0.0f;
    bool open = false;
    for (size_t i = 0; i < pts.size(); ++i) {
        const RawPoint& p = pts[i];
        if (p.pen && p.arc) {
            // The run of arc points, from the last position on.
            size_t end = i;
            while (end + 1 < pts.size() && pts[end + 1].pen && pts[end + 1].arc && int(end + 1 - i) < kMaxArcRun)
                ++end;
            const RawPoint start{lastX, lastY, true, true};
            const RawPoint& last = pts[end];
            const bool closed = DistanceXY(start.x, start.y, last.x, last.y) <= kCircleClose;
            // Three points of the run spread along it; a closed run has its end at the start.
            const RawPoint& mid = pts[i + (end - i) / 2];
            const RawPoint& a = closed ? pts[i + (end - i) / 3] : mid;
            const RawPoint& b = closed ? pts[i + 2 * (end - i) / 3] : last;
            float cx, cy, r;
            if (end > i && Circle3(start, a, b, cx, cy, r)) {
                if (open)
                    CUT_W(DxfWriteSeqEnd(layer, fp));
                open = false;
                if (closed) {
                    CUT_W(DxfWriteCircle(layer, cx, cy, r, fp));
                } else {
                    float a0, a1;
                    ArcAngles(cx, cy, start.x, start.y, last.x, last.y, a0, a1);
                    // Turning sense of the run: from the start through the middle point.
                    const float turn = SignedAngle(mid.x - start.x, mid.y - start.y, last.x - mid.x, last.y - mid.y);
                    CUT_W(DxfWriteArc(layer, cx, cy, r, a0, a1, turn >= 0.0f ? 1 : -1, fp));
                }
                lastX = last.x;
                lastY = last.y;
                i = end;
                continue;
            }
        }
        if (!p.pen) {
            if (open)
                CUT_W(DxfWriteSeqEnd(layer, fp));
            open = false;
        } else if (p.x == lastX && p.y == lastY) {
            if (!open)
                CUT_W(DxfWritePoint(layer, p.x, p.y, fp));
        } else {
            if (!open) {
                CUT_W(DxfWritePolyline(layer, 0, fp));
                CUT_W(DxfWriteVertex(layer, lastX, lastY, fp));
                open = true;
            }
            CUT_W(DxfWriteVertex(layer, p.x, p.y, fp));
        }
        lastX = p.x;
        lastY = p.y;
    }
    if (open)
        CUT_W(DxfWriteSeqEnd(layer, fp));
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
        if (count < 0)
            return count;
        const std::string temp = std::string(dxfFile) + ".~tmp";
        sv::ScopedStdFile fp(std::fopen(temp.c_str(), "w"));
        if (!fp)
            return CUTDXF_WRITE;
        int rc;
        try {
            rc = WriteConversion(cut, fp.get(), dir.Get(), count);
        } catch (...) {
            rc = CUTDXF_WRITE;
        }
        if (std::fclose(fp.release()) != 0 && rc == 0)
            rc = CUTDXF_WRITE;
        if (rc == 0 && !MoveFileExA(temp.c_str(), dxfFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            rc = CUTDXF_WRITE;
        if (rc)
            DeleteFileA(temp.c_str());
        return rc;
    } catch (...) {
        // The reader's exceptions for a damaged file.
        return CUTDXF_READ;
    }
}
