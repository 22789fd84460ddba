// Texts as pen strokes of the built-in stroke font: polylines with pen-up and pen-down points,
// scaled, optionally slanted and turned. Labels made this way travel as stroke points (point
// type 17) inside piece outlines.
//
// Font geometry: a glyph lies in a cell 80 units wide, x 0..50 inside it, y 0..105 with the
// base line at 35 (capitals and digits 35..105, small letters 35..70, descenders down to 0).
// A size s scales font units by k = s * 7 / 105: the cell is s * 7 output units high.
// No glyph has more than 12 strokes.
#pragma once
#include "common/IOKUS.h"
#include "common/SvExport.h"
#include <cstdint>

class CLS_API DRV_VectText
{
public:
    static const int MaxStrokesPerChar = 12;

    DRV_VectText() {}
    DRV_VectText(const DRV_VectText&) {}
    // The result records are not copied: each object keeps its own.
    DRV_VectText& operator=(const DRV_VectText&) { return *this; }

    // The most stroke points the text can need: 12 per character.
    int GetTextLength(const char* text) const;
    // The label box: one cell per character and a margin of 30 font units at each end.
    int GetBoxWidth(const char* text, int size) const;
    int GetBoxHeight(const char* text, int size) const;

    // Writes the strokes of text, starting at (x, y) along the direction (dirX, dirY), into
    // the caller's arrays (room for GetTextLength(text) entries); returns the points written.
    // Characters outside the font advance the pen without strokes.
    int MakeStrokes(int32_t x, int32_t y, short dirX, short dirY, const char* text, uint32_t size,
                    int italic, tagLPOINT* points, ATR* attrs, uint16_t pen) const;
    int MakeStrokesF(float x, float y, short dirX, short dirY, const char* text, uint32_t size,
                     int italic, tagAPOINT* points, uint16_t pen) const;

    // The text as a piece record. The record belongs to this object and is reused by its next
    // call of the same form (copy it to keep it); objects on different threads do not meet.
    // Null when text is null or the heap refuses.
    IOKUS* TextToIOKUS(int32_t x, int32_t y, short dirX, short dirY, const char* text,
                       uint32_t size, int italic, uint16_t pen);
    IOKUS* TextToIOKUS(short dirX, short dirY, const char* text, uint32_t size, int italic,
                       uint16_t pen);
    // A text block at its position, along its box direction, with its size and slant.
    IOKUS* TextToIOKUS(CLS_OtherText* t, uint16_t pen);
    // The float form; the direction components are cut to whole numbers.
    CLS_IOKUS* TextToKus(float x, float y, float dirX, float dirY, const char* text, uint32_t size,
                         int italic, uint16_t pen);

private:
    IOKUS m_iokus;
    CLS_IOKUS m_kus;
};
