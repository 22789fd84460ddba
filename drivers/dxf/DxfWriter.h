// DXF group-code writer: every item is written pair by pair to an open stream. Each function
// gives 0 when the stream shows no error afterwards and -1 when it does; item functions stop at
// the first failed pair. Numbers are always written with a decimal point, whatever the locale.
#pragma once

#include "common/SvExport.h"

#include <cstdio>

DRIVERS_API int DxfPutReal(int code, float value, FILE* fp);
DRIVERS_API int DxfPutInt(int code, int value, FILE* fp);
// A text value is written on one line: its control characters (line feed, carriage return,
// tab, ...) are written as spaces.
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

// ---- Reading half ------------------------------------------------------------------------------
// Reads back files of this family, pair by pair, with diagnostics for the console. Nothing of the
// system reads its drawings this way (DxfReader does); these are here so that what the writer
// writes can be read by the same family.

// Room for one line of a pair, terminator included: every text argument of the readers below
// must have this many bytes.
enum : int { DXF_PAIR_LINE = 384 };

// The console of the family: where the readers' diagnostics and the cut-file conversion's
// messages go (the standard output by default). Set gives the former stream back.
DRIVERS_API FILE* DxfSetConsole(FILE* out);
DRIVERS_API FILE* DxfConsole();

// One group pair: -1 at the end of the file, -2 for a code or a value that is no number (a
// diagnostic with the bytes of the line and the file offset), else 0. Comments (999) are read
// over. Texts (codes 0-9, 1000-1009) fill `text` (spaces only become empty); reals (10-59,
// 140-147, 210-239, 1010-1059) fill `real`; integers (60-79, 170-175, 1060-1079) fill
// `integer`; for any other code the text is empty, the integer -1 and the real -999999.
DRIVERS_API int DxfReadPair(FILE* fp, int* code, char* text, float* real, int* integer);
// The same, every value as text (comments too).
DRIVERS_API int DxfReadPairText(FILE* fp, int* code, char* text);

// Item readers: called after the item's 0 pair, they read its pairs up to the next 0 pair and
// copy that pair's value (the next item's name) into `next`. 0, or the pair reader's negative
// result. What the item does not give stays 0 or empty (insert scales 1).
DRIVERS_API int DxfReadNextItem(char* next, FILE* fp);
DRIVERS_API int DxfReadLayerItem(char* name, char* lineType, int* color, int* flags, char* next, FILE* fp);
DRIVERS_API int DxfReadTableItem(char* name, int* count, char* next, FILE* fp);
DRIVERS_API int DxfReadBlockItem(char* layer, char* name, float* x, float* y, int* flags, char* next, FILE* fp);
DRIVERS_API int DxfReadPointItem(char* layer, float* x, float* y, char* next, FILE* fp);
DRIVERS_API int DxfReadLineItem(char* layer, float* x1, float* y1, float* x2, float* y2, char* next, FILE* fp);
DRIVERS_API int DxfReadCircleItem(char* layer, float* x, float* y, float* radius, char* next, FILE* fp);
DRIVERS_API int DxfReadArcItem(char* layer, float* x, float* y, float* radius, float* start, float* end, char* next,
                               FILE* fp);
DRIVERS_API int DxfReadTextItem(char* layer, char* text, float* x, float* y, float* height, float* rotation,
                                char* next, FILE* fp);
// ATTRIB or ATTDEF: value (1), tag (2), position, height, rotation and flags.
DRIVERS_API int DxfReadAttribItem(char* layer, char* value, char* tag, float* x, float* y, float* height,
                                  float* rotation, int* flags, char* next, FILE* fp);
DRIVERS_API int DxfReadInsertItem(char* layer, char* blockName, float* x, float* y, float* scaleX, float* scaleY,
                                  float* rotation, char* next, FILE* fp);
// `closed` is bit 0 of the flags; widths are not kept (a non-zero one is reported).
DRIVERS_API int DxfReadPolylineItem(char* layer, int* closed, char* next, FILE* fp);
DRIVERS_API int DxfReadVertexItem(char* layer, float* x, float* y, float* bulge, int* flags, char* next, FILE* fp);
DRIVERS_API int DxfReadSeqEndItem(char* layer, char* next, FILE* fp);

// The arc from (x1,y1) to (x2,y2) of a bulge: radius, centre and the directions (degrees, 0 to
// 360) from the centre to the first and to the second point. A positive bulge runs
// counter-clockwise from the first point. -1 (nothing set) for a zero bulge or a zero chord.
DRIVERS_API int DxfArcFromBulge(float x1, float y1, float x2, float y2, float bulge, float* cx, float* cy,
                                float* radius, float* start, float* end);
// The direction of (dx, dy) in degrees, 0 to 360, as the bulge arcs take it.
DRIVERS_API float DxfDirectionAngle(float dx, float dy);
