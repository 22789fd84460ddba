/*
 * Turns a cut file's record stream into a directory of its pieces and supplies angle arithmetic in
 * degrees. The directory builder reads from the cut's current position up to the file-end record,
 * gathers one piece at a time in a single buffer and writes it out once a later record closes the
 * piece. The angle functions keep no state and do not depend on that pass.
 */
#include "CutToDxf.h"

#include "Pltcut.h"
#include "SaveIOKUS.h"

#include <cmath>
#include <cstring>

namespace {

const float kDirectionTolerance = 1e-6f;

void SetText(char* field, size_t fieldSize, const uint8_t* text, size_t n, size_t limit)
{
    // The copy ends at a zero byte, at n, at the limit or one short of the field, whichever comes
    // first. Clearing the whole field then terminates the text and keeps remains of an earlier
    // name out of the written record.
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
        // Cleared before the write, so a piece goes out once even when several closing records
        // follow it, such as its directory record and then a job end.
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
            // A job end directly followed by a new page shifts the column once: after the reset to
            // 0 the second one adds nothing.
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
    // From (1,0) to (0,1) cross is 1 and dot is 0, which gives +90; the opposite order gives -90.
    const double cross = double(ax) * by - double(ay) * bx;
    const double dot = double(ax) * bx + double(ay) * by;
    return float(std::atan2(cross, dot) * 180.0 / 3.14159265358979323846);
}

namespace {
float Degrees0To360(double rad)
{
    // atan2 yields -180 to 180, so -90 comes out as 270.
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
