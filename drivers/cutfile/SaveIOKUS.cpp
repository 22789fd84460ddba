/*
 * Writes a list of garment pieces as a DXF drawing with one block per piece, then a drawing area
 * that inserts those blocks in columns. SaveIOKUS catches exceptions and hands over to Export,
 * which checks the pieces before it touches the disk, loads the layer table, and lets WriteDrawing
 * fill a temporary file that replaces the target only on full success. WriteDrawing walks the list
 * twice: the first pass writes the blocks and keeps their names and placements, the second inserts
 * them by the same index. Outline points are scaled first and then transformed, so the matrices
 * and placements are all in scaled units. Write failures travel upward as return codes.
 */
#include "drivers/cutfile/SaveIOKUS.h"
#include "common/SafeSave.h"

#include "drivers/dxf/DxfLonePoint.h"
#include "drivers/dxf/DxfWriter.h"
#include "common/ModulePath.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The position in this array is the slot number, so the order must match the DXFL_ constants. Keys
// are compared with case, which keeps "PALLETn" apart from the numbered pallets.
const char* const kSlotKeys[DXFL_SLOTS] = {
    "PIECE",      "STITCH",  "SLEW",    "STITCH-DIRECTION", "STITCH-LENGTH", "SPEED",   "THICKNESS", "THREAD",
    "CORNERPT",   "PALLET-ALL", "PALLET1", "PALLET2",       "PALLET3",       "PALLET4", "PALLETn",
};

const float kTextHeight = DXF_EXPORT_SCALE * 150.0f;
const float kAttOffset = DXF_EXPORT_SCALE * 50.0f;

// Cuts at whichever comes first: limit characters, outSize - 1 characters, or the end of s. The
// result is terminated in each case and a null s gives an empty text; outSize must be at least 1.
void CopyCut(char* out, size_t outSize, const char* s, size_t limit)
{
    size_t n = 0;
    if (s)
        while (n < limit && n + 1 < outSize && s[n])
            ++n;
    if (n)
        std::memcpy(out, s, n);
    out[n] = '\0';
}

bool Has(const char* s) { return s && *s; }

// Returns from the function that uses it, so it fits only functions that return an export code and
// hold nothing that needs closing by hand.
#define DXF_W(x)                   \
    do {                           \
        if ((x) != 0)              \
            return DXFEXPORT_WRITE; \
    } while (0)

}  // namespace

void DxfDefaultLayerTable(DxfLayerTable& t)
{
    for (int i = 0; i < DXFL_SLOTS; ++i) {
        CopyCut(t.names[i], sizeof t.names[i], kSlotKeys[i], 31);
        t.colors[i] = 7;
    }
    // The "n" of the key is only a placeholder: DxfPalletLayer appends the real number to this
    // name.
    CopyCut(t.names[DXFL_PALLETN], 32, "PALLET", 31);
    t.stitchPoints = 0;
}

void ReadDxfLayerTable(const char* path, DxfLayerTable& t)
{
    // Defaults come first, so a missing file, or one that names only some layers, still leaves a
    // complete table.
    DxfDefaultLayerTable(t);
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f)
        return;
    char line[132];
    while (std::fgets(line, sizeof line, f)) {
        // Lines are at most 129 characters: the rest of a longer one is dropped.
        if (!std::strchr(line, '\n') && !std::feof(f)) {
            // Reading on to the line end keeps the tail of a long line from being parsed as a line
            // of its own.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        line[129] = '\0';
        // The fields point into the line buffer and are not terminated there, so each is usable
        // only together with its length.
        const char* fields[3] = {};
        size_t lengths[3] = {};
        int count = 0;
        char* p = line;
        // A fourth word is counted but not stored, and whatever follows the third has no effect on
        // the entry.
        while (*p && count < 4) {
            while (*p && std::isspace(static_cast<unsigned char>(*p)))
                ++p;
            if (!*p)
                break;
            // Only a slash at the start of the first word makes a comment; a later field may begin
            // with one.
            if (count == 0 && *p == '/')
                break;  // comment
            char* start = p;
            while (*p && !std::isspace(static_cast<unsigned char>(*p)))
                ++p;
            if (count < 3) {
                fields[count] = start;
                lengths[count] = size_t(p - start);
            }
            ++count;
        }
        // A word alone on its line is a switch, not a layer. If both switches occur, the later one
        // wins.
        if (count == 1) {
            const std::string word(fields[0], lengths[0]);
            if (word == "STITCH-POINTS")
                t.stitchPoints = 1;
            else if (word == "PVX-DATA-POINTS")
                t.stitchPoints = 0;
            continue;
        }
        if (count < 3)
            continue;
        const std::string key(fields[0], lengths[0]);
        const std::string colorText(fields[2], lengths[2]);
        char* end = nullptr;
        const long parsed = std::strtol(colorText.c_str(), &end, 10);
        if (end == colorText.c_str())
            continue;  // no colour number: not a layer line
        // Zero, negative and too large numbers fall back to 7. An overflowing number does too,
        // because strtol then returns the end of its range.
        int color = parsed < 1 || parsed > 32767 ? 7 : int(parsed);
        // When a key occurs on several lines, the last one stands, since each match overwrites the
        // slot.
        for (int i = 0; i < DXFL_SLOTS; ++i) {
            if (key != kSlotKeys[i])
                continue;
            size_t n = lengths[1] < 31 ? lengths[1] : 31;
            // "PAL#" for this slot is stored as "PAL", and pallet 3 then becomes "PAL3".
            if (i == DXFL_PALLETN && n > 0)
                --n;  // the last character stands for the pallet number
            std::memcpy(t.names[i], fields[1], n);
            t.names[i][n] = '\0';
            // In a DXF layer table a negative colour means the layer is switched off. Colour 3
            // read for one of these slots is stored as -3; the default 7 stays positive, so they
            // are off only when the file lists them.
            t.colors[i] = (i >= DXFL_STITCH_DIRECTION && i <= DXFL_CORNERPT) ? -color : color;
            break;
        }
    }
    std::fclose(f);
}

void DxfPalletLayer(const DxfLayerTable& t, int n, char out[32])
{
    std::snprintf(out, 32, "%s%d", t.names[DXFL_PALLETN], n);
}

// Builds at most 31 characters, and the name gives way to the size and width when both do not fit.
// "Front.a" with "42 M" leaves 31 - 4 - 1 = 26 characters for the name and gives "FRONT_A-42-M".
// Null texts count as empty.
void DxfMakeBlockName(const char* name, const char* sizeWidth, char out[32])
{
    if (!name)
        name = "";
    if (!sizeWidth)
        sizeWidth = "";
    // Leading spaces of the size and width collapse into one, which then is the separator.
    const char* sw = sizeWidth;
    while (*sw == ' ')
        ++sw;
    const bool kept = sw != sizeWidth;
    std::string text = kept ? std::string(" ") + sw : std::string(sw);
    if (text.size() > 31)
        text.resize(31);
    const size_t separator = kept ? 0 : 1;
    size_t limit = 31 - text.size();
    // The sizes are unsigned: with a text of 31 characters a plain subtraction would wrap round to
    // a huge limit.
    limit = limit > separator ? limit - separator : 0;
    std::string full(name, std::min(std::strlen(name), limit));
    if (!kept && !full.empty())
        full += ' ';
    full += text;
    if (full.size() > 31)
        full.resize(31);
    // Bytes of 128 and above become '-', whatever the locale says about them. A '~' is replaced as
    // well, so the suffix of DxfMakeUnique has to be added after this step.
    for (size_t i = 0; i < full.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(full[i]);
        if (c < 128 && std::isalpha(c))
            full[i] = char(std::toupper(c));
        else if (c == '.')
            full[i] = '_';
        else if (!(c < 128 && (std::isdigit(c) || c == '_')))
            full[i] = '-';
    }
    std::memcpy(out, full.c_str(), full.size() + 1);
}

// Builds the rigid motion that takes (x0, y0) to the origin and turns the direction to (x1, y1)
// onto the positive x axis. For (10, 0) to (10, 5) it gives c = 0, s = 1 and m = {0, 1, 0, -1, 0,
// 10}, which maps (10, 5) to (5, 0). Two equal points give a shift without rotation.
void DxfAxisTransform(float x0, float y0, float x1, float y1, float m[6])
{
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double c = len > 0.0 ? dx / len : 1.0;
    const double s = len > 0.0 ? dy / len : 0.0;
    m[0] = float(c);
    m[1] = float(s);
    m[2] = float(-(c * x0 + s * y0));
    m[3] = float(-s);
    m[4] = float(c);
    m[5] = float(s * x0 - c * y0);
}

// Applies first and then second; swapping them gives another result, as a rotation and a shift do
// not commute. The product is built in a local array, so out may be one of the inputs.
void ComposeTransform(float out[6], const float first[6], const float second[6])
{
    float r[6];
    r[0] = second[0] * first[0] + second[1] * first[3];
    r[1] = second[0] * first[1] + second[1] * first[4];
    r[2] = second[0] * first[2] + second[1] * first[5] + second[2];
    r[3] = second[3] * first[0] + second[4] * first[3];
    r[4] = second[3] * first[1] + second[4] * first[4];
    r[5] = second[3] * first[2] + second[4] * first[5] + second[5];
    std::memcpy(out, r, sizeof r);
}

void DxfTransformPoint(const float m[6], float& x, float& y)
{
    // Both results are computed before either is stored, because the y row still needs the old x.
    const float nx = m[0] * x + m[1] * y + m[2];
    const float ny = m[3] * x + m[4] * y + m[5];
    x = nx;
    y = ny;
}

namespace {

// The first axis point of the outline, or -1.
int FindAxis(const CLS_IOKUS& piece)
{
    if (!piece.outline)
        return -1;
    for (uint32_t i = 0; i < piece.outlineCount; ++i)
        if (piece.outline[i].atr.IsAxis())
            return int(i);
    return -1;
}

// The outline as the block draws it: the axis point and the two after it only define the axis;
// points before the axis point are mapped by the axis alone, the others by `after`.
struct PieceWalk {
    // The walk only refers to the caller's piece and matrices, so it must not outlive them.
    const CLS_IOKUS& piece;
    size_t n;
    int axisAt;
    const float* axis;
    const float* after;
    size_t Count() const { return n; }
    // With the axis point at index 4, Next(4) is 7. The result may lie past the end, so callers
    // must compare it with Count() before using it.
    size_t Next(size_t i) const { return axisAt >= 0 && i == size_t(axisAt) ? i + 3 : i; }
    bool Pen(size_t i) const { return piece.outline[i].atr.IsPen() != 0; }
    bool Drill(size_t i) const { return piece.outline[i].atr.IsDrill() != 0; }
    void Place(size_t i, float& x, float& y) const
    {
        x = piece.outline[i].x * DXF_EXPORT_SCALE;
        y = piece.outline[i].y * DXF_EXPORT_SCALE;
        DxfTransformPoint(axisAt >= 0 && i < size_t(axisAt) ? axis : after, x, y);
    }
};

}  // namespace

// Block coordinates have the box corner shifted to zero, and the base point with the insertion
// point undoes that shift. Without an axis both are the box centre: for left 100 and right 300 the
// base is 100 and the insertion 200 (times the scale), so the left edge lands at 100 again. With
// an axis, the axis origin lands at the drawing origin.
void DxfPlacePiece(const CLS_IOKUS& piece, DxfPlacement& out)
{
    const float s = DXF_EXPORT_SCALE;
    const FRECT& r = piece.fullBox;
    out.width = (r.right - r.left) * s;
    out.height = (r.top - r.bottom) * s;
    if (FindAxis(piece) >= 0) {
        out.baseX = -r.left * s;
        out.baseY = -r.bottom * s;
        out.insX = 0.0f;
        out.insY = 0.0f;
    } else {
        out.baseX = (r.right - r.left) * s / 2.0f;
        out.baseY = (r.top - r.bottom) * s / 2.0f;
        out.insX = ((r.left + r.right) / 2.0f) * s;
        out.insY = ((r.bottom + r.top) / 2.0f) * s;
    }
}

// Returns at the first failed write, leaving a partial block in the stream. sizeWidth must not be
// null; out is filled before anything is written.
int DxfWritePieceBlock(FILE* fp, const CLS_IOKUS& piece, const char* layer, const char* name,
                       const char* sizeWidth, const char* blockName, DxfPlacement& out)
{
    const float s = DXF_EXPORT_SCALE;
    DxfPlacePiece(piece, out);
    const FRECT& r = piece.fullBox;
    const float move[6] = {1.0f, 0.0f, -r.left * s, 0.0f, 1.0f, -r.bottom * s};
    float axis[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    float after[6];
    std::memcpy(after, move, sizeof after);
    const int axisAt = FindAxis(piece);
    const uint32_t n = piece.outline ? piece.outlineCount : 0;
    if (axisAt >= 0) {
        const tagAPOINT& a = piece.outline[axisAt];
        // If the axis point is the last one, it serves as both ends, and DxfAxisTransform then
        // only shifts.
        const tagAPOINT& b = uint32_t(axisAt) + 1 < n ? piece.outline[axisAt + 1] : a;
        DxfAxisTransform(a.x * s, a.y * s, b.x * s, b.y * s, axis);
        ComposeTransform(after, axis, move);
    }

    while (*sizeWidth == ' ')
        ++sizeWidth;
    DXF_W(DxfWriteBlock("0", blockName, 0, out.baseX, out.baseY, fp));
    DXF_W(DxfWriteAttDef(layer, "PIECE-NAME", "", name, 2, kTextHeight, out.baseX, out.baseY + kAttOffset, 0.0f, fp));
    // The extra text height puts the top of this line as far below the base point as the name's
    // baseline is above it.
    DXF_W(DxfWriteAttDef(layer, "SIZE/WIDTH", "", sizeWidth, 2, kTextHeight, out.baseX,
                         out.baseY - kTextHeight - kAttOffset, 0.0f, fp));

    const PieceWalk walk{piece, n, axisAt, axis, after};
    float lastX = 0.0f, lastY = 0.0f;
    bool open = false;
    // The last vertex of the polyline that the latest pen-up closed, while nothing was drawn since.
    bool afterRun = false;
    float endX = 0.0f, endY = 0.0f;
    for (size_t i = walk.Next(0); i < n; i = walk.Next(i + 1)) {
        const tagAPOINT& pt = piece.outline[i];
        float x, y;
        walk.Place(i, x, y);
        if (!pt.atr.IsPen()) {
            // True only for the pen-up that ends a drawn run; a second pen-up in a row clears it
            // again.
            afterRun = open;
            if (open) {
                DXF_W(DxfWriteSeqEnd(layer, fp));
                endX = lastX;
                endY = lastY;
            }
            // A pen-up draws nothing but still moves the last position. The polyline is opened
            // only when a pen-down point really moves, so repeated pen-ups leave no empty
            // polylines.
            open = false;
        } else if (x == lastX && y == lastY) {
            // A pen-down without movement adds no vertex. Inside an open run it is simply dropped;
            // otherwise DxfLonePoint decides whether it is drawn as a point.
            if (!open && DxfLonePoint(walk, i, x, y, afterRun, endX, endY)) {
                DXF_W(DxfWritePoint(layer, x, y, fp));
                afterRun = false;
            }
        } else {
            if (!open) {
                // The segment that ends here starts at the last position.
                DXF_W(DxfWritePolyline(layer, 0, fp));
                // Pen-up at (0, 0) followed by pen-down at (5, 0) and (5, 5) gives three vertices,
                // the first from the pen-up position.
                DXF_W(DxfWriteVertex(layer, lastX, lastY, fp));
                open = true;
            }
            DXF_W(DxfWriteVertex(layer, x, y, fp));
            afterRun = false;
        }
        lastX = x;
        lastY = y;
    }
    // A run that reaches the end of the outline has no pen-up to close it.
    if (open)
        DXF_W(DxfWriteSeqEnd(layer, fp));
    DXF_W(DxfWriteEndBlk("0", fp));
    return DXFEXPORT_OK;
}

namespace {

// Kept for each piece because the insertions need the same block names that the first pass made.
struct PieceTexts {
    char name[34];
    char sizeWidth[12];
    char block[32];
};

// A missing part shows as "-", so size "42" without a width reads "42 -". The joined text is cut
// to 11 characters.
void MakeTexts(const CLS_IOKUS& p, PieceTexts& t)
{
    if (Has(p.name1))
        CopyCut(t.name, sizeof t.name, p.name1, 33);
    else
        CopyCut(t.name, sizeof t.name, "noname", 33);
    char sw[256];
    std::snprintf(sw, sizeof sw, "%s %s", Has(p.name2) ? p.name2 : "-", Has(p.name3) ? p.name3 : "-");
    CopyCut(t.sizeWidth, sizeof t.sizeWidth, sw, 11);
}

// Pieces of the same name and size would share a block: later ones get "~2", "~3", ...
}  // namespace

// Each try starts from the original name, so suffixes do not pile up: a third "FRONT" becomes
// "FRONT~3", not "FRONT~2~3". A name of 31 characters is cut to 29 to make room for "~2". The
// chosen name is added to used, which must be the same set for the whole drawing.
void DxfMakeUnique(char block[32], std::set<std::string>& used)
{
    std::string name = block;
    for (int k = 2; used.count(name); ++k) {
        const std::string suffix = "~" + std::to_string(k);
        std::string base = block;
        if (base.size() + suffix.size() > 31)
            base.resize(31 - suffix.size());
        name = base + suffix;
    }
    used.insert(name);
    std::memcpy(block, name.c_str(), name.size() + 1);
}

int DxfWriteMetricHeader(FILE* fp)
{
    // Millimetre drawing: the unit variables say so, so that readers do not scale it.
    DXF_W(DxfWriteSection("HEADER", fp));
    DXF_W(DxfPutText(9, "$INSUNITS", fp));
    DXF_W(DxfPutInt(70, 4, fp));
    DXF_W(DxfPutText(9, "$MEASUREMENT", fp));
    DXF_W(DxfPutInt(70, 1, fp));
    // Point mode 34 shows a POINT as a plus sign in a circle, and a positive size is in drawing
    // units. The default is a single dot, which is hard to see.
    DXF_W(DxfPutText(9, "$PDMODE", fp));
    DXF_W(DxfPutInt(70, 34, fp));
    DXF_W(DxfPutText(9, "$PDSIZE", fp));
    DXF_W(DxfPutReal(40, 5.0f, fp));
    DXF_W(DxfWriteEndSec(fp));
    return DXFEXPORT_OK;
}

namespace {

// Needs a list with a valid first piece, which Export has checked. Blocks are written before the
// entities that refer to them.
int WriteDrawing(FILE* fp, MK_LIST<CLS_IOKUS>& pieces, const DxfLayerTable& layers)
{
    const float s = DXF_EXPORT_SCALE;
    DXF_W(DxfWriteMetricHeader(fp));
    DXF_W(DxfWriteTables(DXFL_WRITTEN, layers.names, layers.colors, fp));

    // The style texts are taken from the first piece and stand for the whole drawing.
    const CLS_IOKUS* first = pieces.GetAt(0);
    char styleFile[15], styleName[33];
    CopyCut(styleFile, sizeof styleFile, Has(first->name6) ? first->name6 : "noname", 14);
    CopyCut(styleName, sizeof styleName, Has(first->name4) ? first->name4 : "noname", 32);

    const uint16_t count = pieces.GetCount();
    std::vector<PieceTexts> texts(count);
    std::vector<DxfPlacement> places(count);
    std::set<std::string> used;
    DXF_W(DxfWriteSection("BLOCKS", fp));
    size_t i = 0;
    for (const CLS_IOKUS& p : pieces) {
        MakeTexts(p, texts[i]);
        DxfMakeBlockName(texts[i].name, texts[i].sizeWidth, texts[i].block);
        DxfMakeUnique(texts[i].block, used);
        DXF_W(DxfWritePieceBlock(fp, p, layers.names[DXFL_PIECE], texts[i].name, texts[i].sizeWidth,
                                 texts[i].block, places[i]));
        ++i;
    }
    DXF_W(DxfWriteEndSec(fp));

    DXF_W(DxfWriteSection("ENTITIES", fp));
    char line[64];
    std::snprintf(line, sizeof line, "STYLE NAME:  %s", styleName);
    DXF_W(DxfWriteText("0", line, kTextHeight, s * 100.0f, s * 600.0f, 0.0f, fp));
    std::snprintf(line, sizeof line, "STYLE FILE:  %s", styleFile);
    DXF_W(DxfWriteText("0", line, kTextHeight, s * 100.0f, s * 350.0f, 0.0f, fp));
    DXF_W(DxfWriteText("0", "UNITS:  MM", kTextHeight, s * 100.0f, s * 100.0f, 0.0f, fp));

    // Pieces with the same number share a column, and a higher number starts the next one, so the
    // list should be in rising order: a lower number stays in the current column. Right edges of
    // 400 and 500 under number 1 put number 2 at 500 times the scale. The width counts from x = 0,
    // not from the left edge of the box.
    uint16_t group = 1;
    float offset = 0.0f, columnWidth = 0.0f;
    i = 0;
    for (const CLS_IOKUS& p : pieces) {
        if (p.pieceNumber > group) {
            group = p.pieceNumber;
            offset += columnWidth * s;
            columnWidth = 0.0f;
        }
        if (p.fullBox.right > columnWidth)
            columnWidth = p.fullBox.right;
        DXF_W(DxfWriteInsert("0", texts[i].block, places[i].insX + offset, places[i].insY, 1.0f, 1.0f, 0.0f, fp));
        ++i;
    }
    DXF_W(DxfWriteEndSec(fp));
    DXF_W(DxfWriteEof(fp));
    return DXFEXPORT_OK;
}

// Every outline point and text position of the piece is a finite number.
bool AllFinite(const CLS_IOKUS& k)
{
    // A missing array counts as finite, since there is nothing in it to write.
    for (uint32_t i = 0; k.outline && i < k.outlineCount; ++i)
        if (!std::isfinite(k.outline[i].x) || !std::isfinite(k.outline[i].y))
            return false;
    for (uint32_t i = 0; k.texts && i < k.textCount; ++i)
        if (!std::isfinite(k.texts[i].GetPosTxt_X()) || !std::isfinite(k.texts[i].GetPosTxt_Y()))
            return false;
    return true;
}

// True when a closed chain of the piece's lines after its boundary (pen-down runs, each starting
// where the one before ended) encloses more than the boundary (beyond the rounding of equal
// shapes): a drawing read back takes the largest closed chain for the piece, so the piece would
// come back as another one.
bool LargerChainInside(const CLS_IOKUS& k)
{
    const uint32_t b = std::min(k.outlineBoundaryCount, k.outlineCount);
    // Without a real boundary, or without points after it, there is nothing to compare.
    if (!k.outline || b < 3 || b >= k.outlineCount)
        return false;
    const tagAPOINT* P = k.outline;
    auto sum = [P](uint32_t from, uint32_t to) {  // twice the signed area of the run from..to
        // Adds (x2 - x1) * (y2 + y1) for each segment. The square (0, 0), (0, 10), (10, 10), (10,
        // 0) gives 200, twice its area. The segment that closes the shape is not included and has
        // to be added by the caller.
        double a = 0.0;
        for (uint32_t i = from; i < to; ++i)
            a += (double(P[i + 1].x) - P[i].x) * (double(P[i + 1].y) + P[i].y);
        return a;
    };
    // Ends up to one unit apart on each axis count as the same point.
    auto meets = [P](uint32_t i, uint32_t j) {
        return std::fabs(P[i].x - P[j].x) <= 1.0f && std::fabs(P[i].y - P[j].y) <= 1.0f;
    };
    const double boundary = std::fabs(sum(0, b - 1) + (double(P[0].x) - P[b - 1].x) * (double(P[0].y) + P[b - 1].y));
    // Drill and text points are not lines and break a chain.
    auto line = [P](uint32_t i) { return !P[i].atr.IsDrill() && !P[i].atr.IsText(); };
    uint32_t chainStart = 0;
    double chain = 0.0;
    bool inChain = false;
    for (uint32_t i = b; i < k.outlineCount;) {
        if (!line(i)) {
            inChain = false;
            ++i;
            continue;
        }
        // The run starts at i whatever its pen state and extends over the pen-down points that
        // follow.
        uint32_t e = i;
        while (e + 1 < k.outlineCount && P[e + 1].atr.IsPen() && line(e + 1))
            ++e;
        if (e == i) {
            ++i;
            continue;
        }
        if (!inChain || !meets(i, i - 1)) {
            chainStart = i;
            chain = 0.0;
        } else {
            // The small gap between two runs is added as a segment of its own, so the sum follows
            // one continuous path.
            chain += (double(P[i].x) - P[i - 1].x) * (double(P[i].y) + P[i - 1].y);
        }
        inChain = true;
        chain += sum(i, e);
        // The sign depends only on the drawing direction, so it is dropped. For a boundary sum of
        // 200 the chain must exceed 200.2.
        if (meets(e, chainStart) && std::fabs(chain) > boundary * 1.001)
            return true;
        i = e + 1;
    }
    return false;
}

std::string PieceLabel(const CLS_IOKUS& k)
{
    std::string t = k.name1 && *k.name1 ? k.name1 : "?";
    if (k.name2 && *k.name2)
        t += std::string(" ") + k.name2;
    return t;
}

// The refusals come before the temporary file is made, so an existing target stays as it was.
int Export(const char* file, MK_LIST<CLS_IOKUS>* pieces, std::string* named)
{
    if (!pieces || pieces->GetCount() == 0 || !pieces->GetAt(0))
        return DXFEXPORT_EMPTY;
    if (!file || !*file)
        return DXFEXPORT_CREATE;
    // A damaged piece would write "nan" or "inf" into the drawing: refused before anything is
    // written.
    for (const CLS_IOKUS& k : *pieces)
        if (!AllFinite(k))
            return DXFEXPORT_RANGE;
    // A piece that would read back as another one is named, and nothing is written.
    std::string larger;
    // All such pieces are collected, not just the first, giving a list like "FRONT 42, BACK 42".
    for (const CLS_IOKUS& k : *pieces)
        if (LargerChainInside(k))
            larger += (larger.empty() ? "" : ", ") + PieceLabel(k);
    if (!larger.empty()) {
        if (named)
            *named = larger;
        return DXFEXPORT_INSIDE_LARGER;
    }

    // The drawing goes to a file beside the target, which it replaces only when complete.
    sv::TempFileBeside temp(file);
    FILE* fp = temp.CreateClosed() ? std::fopen(temp.Path().c_str(), "w") : nullptr;
    if (!fp) {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof text, "Unable to create file %s\n", file);
        // Of the failures here, only this one shows a message itself; the others are told by the
        // return code alone. The text names the target, not the temporary file.
        MessageBoxA(nullptr, text, nullptr, MB_OK);
        return DXFEXPORT_CREATE;
    }
    // The drawing consists of many short writes, so a large buffer saves system calls. It must be
    // set before the first output to the stream.
    std::setvbuf(fp, nullptr, _IOFBF, 1 << 20);

    DxfLayerTable layers;
    ReadDxfLayerTable((GetProgramFolder() + "DXFLAYER.TBL").c_str(), layers);

    int rc;
    // Catching here rather than in SaveIOKUS lets the stream still be closed below.
    try {
        rc = WriteDrawing(fp, *pieces, layers);
    } catch (...) {
        rc = DXFEXPORT_WRITE;  // out of memory for the work lists
    }
    // The close is called even after an error, as it stands first in the condition. Buffered data
    // may fail only now, so its result counts, but it does not hide an earlier error code.
    if (!sv::CloseWrittenStream(fp) && rc == DXFEXPORT_OK)
        rc = DXFEXPORT_WRITE;
    // Not committed, the temporary file goes with `temp`.
    if (rc == DXFEXPORT_OK && !temp.Commit())
        rc = DXFEXPORT_WRITE;
    return rc;
}

}  // namespace

// named may be null. It is cleared first, so it holds text only when pieces were refused for a
// larger chain inside.
int SaveIOKUS(const char* file, MK_LIST<CLS_IOKUS>* pieces, std::string* named)
{
    if (named)
        named->clear();
    try {
        return Export(file, pieces, named);
    } catch (...) {
        // Reached for exceptions outside the guarded writing, such as running out of memory while
        // the names are collected.
        return DXFEXPORT_WRITE;
    }
}
