// The editor's paste of the clipboard's pieces and lines: a piece item becomes a new piece of the
// editor, a line item a new line of the current piece.
#pragma once
#include <windows.h>
#include <cstdint>

class CLS_EdPiece;
struct CLS_IOKUS;

// Where pasted items go; the editor window implements it.
class EdPasteTarget {
public:
    virtual ~EdPasteTarget() = default;
    // Adds a piece built from the record (as for a record handed in by the caller); 1 when added.
    virtual int AddPastedPiece(const CLS_IOKUS& record) = 0;
    // The piece that takes pasted lines; null when there is none.
    virtual CLS_EdPiece* CurrentPiece() = 0;
};

// A new piece record from a piece item read in form (ClipData::FORM_FLOAT or FORM_INT) of a
// checked block; null when memory runs out. The caller deletes it.
CLS_IOKUS* PastePiece(const uint8_t* item, int form);
// A line item (kind 6610 with its extra data) appended to piece; 1 when added.
int PasteLine(CLS_EdPiece* piece, const uint8_t* item, int form);
// The paste command: takes the clipboard's block for window; a block that is not valid, holds no
// item or comes from an unknown source is ignored. The number of items pasted.
int PasteFromClipboard(HWND window, EdPasteTarget* target);
