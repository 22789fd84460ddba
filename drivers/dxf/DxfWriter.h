// DXF group-code writer: every item is written pair by pair to an open stream. Each function
// gives 0 when the stream shows no error afterwards and -1 when it does; item functions stop at
// the first failed pair. Numbers are always written with a decimal point, whatever the locale.
#pragma once

#include "common/SvExport.h"

#include <cstdio>

DRIVERS_API int DxfPutReal(int code, float value, FILE* fp);
DRIVERS_API int DxfPutInt(int code, int value, FILE* fp);
DRIVERS_API int DxfPutText(int code, const char* value, FILE* fp);

DRIVERS_API int DxfWriteSection(const char* name, FILE* fp);
DRIVERS_API int DxfWriteEndSec(FILE* fp);
DRIVERS_API int DxfWriteTable(const char* name, int count, FILE* fp);
DRIVERS_API int DxfWriteEndTab(FILE* fp);
DRIVERS_API int DxfWriteLayer(const char* name, int flags, int color, const char* lineType, FILE* fp);
DRIVERS_API int DxfWriteBlock(const char* layer, const char* name, int flags, float x, float y, FILE* fp);
DRIVERS_API int DxfWriteEndBlk(const char* layer, FILE* fp);
DRIVERS_API int DxfWriteInsert(const char* layer, const char* blockName, float x, float y, float scaleX,
                               float scaleY, float rotation, FILE* fp);
DRIVERS_API int DxfWriteAttDef(const char* layer, const char* tag, const char* prompt,
                               const char* defaultValue, int flags, float height, float x, float y,
                               float rotation, FILE* fp);
DRIVERS_API int DxfWriteText(const char* layer, const char* text, float height, float x, float y,
                             float rotation, FILE* fp);
DRIVERS_API int DxfWritePoint(const char* layer, float x, float y, FILE* fp);
DRIVERS_API int DxfWriteLine(const char* layer, float x1, float y1, float x2, float y2, FILE* fp);
DRIVERS_API int DxfWriteCircle(const char* layer, float x, float y, float radius, FILE* fp);
// A negative direction draws the arc the other way round: start and end are exchanged.
DRIVERS_API int DxfWriteArc(const char* layer, float x, float y, float radius, float start, float end,
                            int direction, FILE* fp);
DRIVERS_API int DxfWritePolyline(const char* layer, int closed, FILE* fp);
DRIVERS_API int DxfWriteVertex(const char* layer, float x, float y, FILE* fp);
DRIVERS_API int DxfWriteSeqEnd(const char* layer, FILE* fp);
DRIVERS_API int DxfWriteEof(FILE* fp);

// HEADER with the point display variables ($PDSIZE 5 mm for metric drawings, else 0.2 inch).
DRIVERS_API int DxfWriteHeader(int metric, FILE* fp);
// TABLES with one LAYER table: `count` layers named by 32-byte fields, with their colours.
DRIVERS_API int DxfWriteTables(int count, const char (*names)[32], const int* colors, FILE* fp);
