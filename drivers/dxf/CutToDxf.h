// Pieces of the conversion of a cut file into a DXF drawing: the directory of the pieces in a
// cut file and the angle helpers of the arc output (distances, steps and line-circle
// crossings are in shared/DxfGeometry.h). Library functions for the cut-file
// drivers; no console entry.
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
};

// Scans the cut file from its current position to its file-end record and writes one directory
// record per piece to `dir` (a binary stream), which is then flushed and rewound. The piece
// count, or CUTDXF_READ / CUTDXF_WRITE.
DRIVERS_API int CutBuildDirectory(DRV_PltCut& cut, FILE* dir);

// Signed angle in degrees from the first direction to the second; 0 when one is too short.
DRIVERS_API float SignedAngle(float ax, float ay, float bx, float by);
// Start and end angles (degrees, 0 to 360) of an arc about (cx,cy) from (x0,y0) to (x1,y1).
DRIVERS_API void ArcAngles(float cx, float cy, float x0, float y0, float x1, float y1, float& start, float& end);

struct DxfLayerTable;

// Writes the block of the directory's piece from the point records of the cut file (pen-down
// runs as polylines, zero-length moves as points, arc-flagged runs as ARC or CIRCLE) and fills
// the record's placement fields. 0, CUTDXF_READ or CUTDXF_WRITE.
DRIVERS_API int CutWritePieceBlock(DRV_PltCut& cut, CutDirRecord& rec, const char* blockName,
                                   const DxfLayerTable& layers, FILE* fp);
// Converts a whole cut file into a DXF drawing of one block and one insert per piece, pieces of
// later pages shifted right by the widths of the pages before. The drawing replaces `dxfFile`
// only when complete. 0, CUTDXF_READ (cut file unreadable) or CUTDXF_WRITE.
DRIVERS_API int CutFileToDxf(const char* cutFile, const char* dxfFile);
