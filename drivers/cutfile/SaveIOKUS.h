// DXF export of pieces: one block per piece (outline and two attribute definitions), three
// texts naming the style and the units, and one insert of each block, in millimetres.
#pragma once

#include "common/SvExport.h"

#include "common/IOKUS.h"
#include "common/MK_LIST.h"

#include <cstdio>
#include <set>
#include <string>

// Results of SaveIOKUS.
enum : int {
    DXFEXPORT_OK = 0,
    DXFEXPORT_CREATE = -1,  // the file cannot be created
    DXFEXPORT_WRITE = -2,   // a write failed; the former file (if any) is unchanged
    DXFEXPORT_EMPTY = -3,   // no pieces given
    DXFEXPORT_RANGE = -4,   // a piece holds a point that is not a finite number; nothing written
    DXFEXPORT_INSIDE_LARGER = -5,  // a piece's inner contour encloses more than its outline: read
                                   // back it would be taken for the piece; nothing written
};

// Layer slots of the export and their keys in DXFLAYER.TBL.
enum DxfLayerSlot : int {
    DXFL_PIECE = 0,
    DXFL_STITCH,
    DXFL_SLEW,
    DXFL_STITCH_DIRECTION,
    DXFL_STITCH_LENGTH,
    DXFL_SPEED,
    DXFL_THICKNESS,
    DXFL_THREAD,
    DXFL_CORNERPT,
    DXFL_PALLET_ALL,
    DXFL_PALLET1,
    DXFL_PALLET2,
    DXFL_PALLET3,
    DXFL_PALLET4,
    DXFL_PALLETN,
    DXFL_SLOTS,
    DXFL_WRITTEN = 14,  // slots 0..13 go into the layer table of the drawing
};

struct DxfLayerTable {
    // Layer names; slot 14 holds only the prefix of the numbered pallet layers, the number is
    // appended by DxfPalletLayer.
    char names[DXFL_SLOTS][32];
    int colors[DXFL_SLOTS];  // negative: the layer is off
    int stitchPoints;        // STITCH-POINTS / PVX-DATA-POINTS switch
};

struct DxfPlacement {
    float baseX, baseY;  // block base point
    float insX, insY;    // insertion point before the column offset
    float width, height;
};

// Millimetres per outline unit (thousandths of an inch).
const float DXF_EXPORT_SCALE = 0.0254f;

DRIVERS_API void DxfDefaultLayerTable(DxfLayerTable& t);
// Defaults, then the lines of the file at `path`; a missing file leaves the defaults.
DRIVERS_API void ReadDxfLayerTable(const char* path, DxfLayerTable& t);
// The name of numbered pallet layer n ("%s%d" of the stored prefix), at most 31 characters.
DRIVERS_API void DxfPalletLayer(const DxfLayerTable& t, int n, char out[32]);

// Block name of a piece (at most 31 characters, upper case, only letters, digits, "_", "-").
DRIVERS_API void DxfMakeBlockName(const char* name, const char* sizeWidth, char out[32]);
DRIVERS_API void DxfPlacePiece(const CLS_IOKUS& piece, DxfPlacement& out);
// Affine matrices a, b, c, d, e, f: x' = a*x + b*y + c, y' = d*x + e*y + f.
DRIVERS_API void DxfAxisTransform(float x0, float y0, float x1, float y1, float m[6]);
// out = `first`, then `second`.
DRIVERS_API void ComposeTransform(float out[6], const float first[6], const float second[6]);
DRIVERS_API void DxfTransformPoint(const float m[6], float& x, float& y);
// One piece block; 0 written, -2 when a write failed. Pen-down runs become polylines; a drill or
// a lone point becomes a POINT, a point that only repeats where two runs meet or a run's first
// vertex written twice does not (drivers/dxf/DxfLonePoint.h).
DRIVERS_API int DxfWritePieceBlock(FILE* fp, const CLS_IOKUS& piece, const char* layer, const char* name,
                                   const char* sizeWidth, const char* blockName, DxfPlacement& out);

// HEADER of a millimetre drawing ($INSUNITS, $MEASUREMENT, point display); 0 or -2.
DRIVERS_API int DxfWriteMetricHeader(FILE* fp);
// Makes `block` differ from every name in `used` ("~2", "~3", ... within 31 characters) and adds it.
DRIVERS_API void DxfMakeUnique(char block[32], std::set<std::string>& used);

// Writes the pieces to `file` (replaced as a whole only when everything was written). The layer
// table DXFLAYER.TBL is taken from the program's folder. With DXFEXPORT_INSIDE_LARGER, `named`
// (when given) gets the names of those pieces, separated by ", ".
DRIVERS_API int SaveIOKUS(const char* file, MK_LIST<CLS_IOKUS>* pieces, std::string* named = nullptr);
