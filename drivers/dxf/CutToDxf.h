// Pieces of the conversion of a cut file into a DXF drawing: the directory of the pieces in a
// cut file, the piece blocks with their stitching data, the console menu of the pieces and the
// angle helpers of the arc output (distances, steps and line-circle crossings are in
// common/geom/DxfGeometry.h). Library functions with their console lines on DxfConsole(); no
// program of its own starts a conversion.
#pragma once

#include "common/SvExport.h"

#include <cstdint>
#include <cstdio>

class DRV_PltCut;

#pragma pack(push, 1)
// One piece of the directory, as written to the directory stream.
struct DRIVERS_API CutDirRecord {
    char name[34];
    char sizeWidth[12];
    int32_t position;  // of the piece-start record in the cut file
    uint8_t unused[32];
    float baseX, baseY, insX, insY;
    float column;      // sum of the widths of the pages before, in mm
    float width, height;
    uint8_t selected;
};
#pragma pack(pop)
static_assert(sizeof(CutDirRecord) == 111, "directory records are 111 bytes");

enum : int {
    CUTDXF_READ = -1,
    CUTDXF_WRITE = -2,
    CUTDXF_ABORT = -3,      // the selection menu: Esc on an empty line
    CUTDXF_FINISHED = -4,   // the selection menu: Enter on an empty line
    CUTDXF_RANGE = -5,      // a point or the axes of a piece are no numbers or beyond the cut file's reach
    CUTDXF_EMPTY = -6,      // the cut file holds no piece: nothing written
    CUTDXF_ARC_READ = -101, // the records of an arc run could not be read
    CUTDXF_ARC_WRITE = -102,
    CUTDXF_ALL = 32767,     // the selection menu: every piece
};

// A binary stream in a file of its own in the user's temporary folder, deleted when the object
// goes (the directory of the pieces during a conversion). Get() is null when none can be made.
class DRIVERS_API CutScratchStream {
public:
    CutScratchStream();
    ~CutScratchStream();
    CutScratchStream(const CutScratchStream&) = delete;
    CutScratchStream& operator=(const CutScratchStream&) = delete;
    FILE* Get() const { return m_fp; }
    const char* Path() const { return m_path; }

private:
    FILE* m_fp;
    char m_path[260];
};

// Scans the cut file from its current position to its file-end record and writes one directory
// record per piece to `dir` (a binary stream), which is then flushed and rewound. The piece
// count, or CUTDXF_READ / CUTDXF_WRITE, or CUTDXF_RANGE for a point or axes record whose
// numbers are none or lie beyond DRV_PltCut::kReach (with a console line naming the piece).
DRIVERS_API int CutBuildDirectory(DRV_PltCut& cut, FILE* dir);

// Signed angle in degrees from the first direction to the second; 0 when one is too short.
DRIVERS_API float SignedAngle(float ax, float ay, float bx, float by);
// Start and end angles (degrees, 0 to 360) of an arc about (cx,cy) from (x0,y0) to (x1,y1).
DRIVERS_API void ArcAngles(float cx, float cy, float x0, float y0, float x1, float y1, float& start, float& end);

struct DxfLayerTable;

// Fits the run of `count` arc points whose first point record is at `at` to a circle and writes
// it as an ARC from (startX, startY), or a CIRCLE when the run ends at its start. Points are
// taken in mm less (left, bottom), the piece's corner. The run's end comes back in endX, endY.
// 0; 1 when the points lie in a line (nothing written); CUTDXF_ARC_READ or CUTDXF_ARC_WRITE.
DRIVERS_API int CutWriteArcRun(DRV_PltCut& cut, long at, int count, float startX, float startY, float left,
                               float bottom, const char* layer, FILE* fp, float& endX, float& endY);

// Writes the block of the directory's piece from the records of the cut file and fills the
// record's placement fields. The outline: its boundary (the closed run of the largest area drawn
// on the piece layer, outside stitch lines) first, the rest in the file's order; pen-down runs as
// polylines, drills and lone zero-length moves as points (DxfLonePoint.h), arc-flagged runs as
// ARC or CIRCLE. Stitching data, as the general labels of the piece
// give it:
//   "SL,<mm>", "SP,<n>", "TK,<mm>", "TD,<n>"  stitch length, speed, thickness and thread for
//                                            the stitch lines that follow;
//   "BS" ... "ES"                            a stitch line: pen-down moves stitch (layer
//                                            STITCH), pen-up moves slew (SLEW);
//   "PL,<n>"                                 outlines that follow belong to pallet n (PALLET-ALL,
//                                            PALLET1-4, the numbered pattern above 4); "PL,"
//                                            alone returns to the piece layer.
// A stitch line gets its texts "BS", "SL,..", "SP,..", "TK,..", "TD,.." at its start, "ES" at
// its end and "CP" at its corner (turn) points, each on its layer; with the layer table's
// STITCH-POINTS switch also its stitches as points, the path between corners divided into
// whole steps near the stitch length. The axis origin gets "ORIGIN". A stitch line of more
// than 2000 points ends the piece with a console line. 0, CUTDXF_READ, CUTDXF_WRITE,
// CUTDXF_RANGE (a number that is not finite) or one of CutWriteArcRun's failures.
DRIVERS_API int CutWritePieceBlock(DRV_PltCut& cut, CutDirRecord& rec, const char* blockName,
                                   const DxfLayerTable& layers, FILE* fp);
// The console menu of the pieces of a directory (count records of `dir`, a binary stream as
// CutBuildDirectory leaves it): pages of records, keys read from `in` and echoed to `out`. A
// number on the page selects its piece (the record is marked and written back) and gives its
// index; "*" marks every piece and gives CUTDXF_ALL; "+" first shows the next page; Enter on
// an empty line gives CUTDXF_FINISHED, Esc clears the line or, on an empty one (or at the end
// of the input), gives CUTDXF_ABORT. CUTDXF_READ / CUTDXF_WRITE when the directory fails.
DRIVERS_API int CutSelectPiece(FILE* dir, int count, const char* styleName, FILE* in, FILE* out);

// Converts a whole cut file into a DXF drawing of one block and one insert per piece, pieces of
// later pages shifted right by the widths of the pages before. The drawing replaces `dxfFile`
// only when complete. 0, CUTDXF_READ (cut file unreadable), CUTDXF_RANGE (a point that is no
// number or lies beyond DRV_PltCut::kReach: nothing written, as the cut file's own reader refuses
// such a piece), CUTDXF_EMPTY (no piece: nothing written) or CUTDXF_WRITE.
DRIVERS_API int CutFileToDxf(const char* cutFile, const char* dxfFile);
