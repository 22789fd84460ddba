// The editor's modal dialogs: point, double point, point flags, line and piece properties, the
// offset size, every n-th point and the selection length. Each exchanges one record with the
// caller; a dialog comes from the language library when it has the template, else from the
// module's own resources.
//
// Results: 1 on OK (the record written), 0 on Cancel (the record as it was, except for the double
// point dialog: a switch between its two points stores the edits of the point left), -1 when the
// dialog could not be shown.
#pragma once
#include "common/Points.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include <windows.h>
#include <cstdint>

// The line dialog's record.
struct EdLineRecord {
    uint32_t pen;        // pen word, 1 to 32 in the dialog
    uint32_t lineType;   // 0 boundary .. 4 offset
    uint32_t clockwise;  // the line's clockwise bit; written back only for a closed line
    uint32_t closed;     // 1 closed, 0 not
    uint32_t points;     // number of points
};
static_assert(sizeof(EdLineRecord) == 20, "EdLineRecord is five 32-bit words");

// The piece dialog's record: the piece's first four names (written back on OK), its rectangle
// (the dialog shows half its width and height) and the texts of its text blocks.
struct EdPieceRecord {
    enum { NAME_SIZE = 33 };          // at most 32 characters and the terminator
    char names[4][NAME_SIZE];
    FRECT rect;
    const char* const* texts;         // textCount texts, or null
    int32_t textCount;
};

// "POINTC": the attributes and position of one point; record->index and record->firstIndex give
// its place ("position in its line / index in the piece").
INT_PTR EdPointPropertiesDialog(HWND owner, EdPointRecord* record);
// "POINTDBC": the two points of a double point; pair[i].add is 1 when that point is to be
// unselected.
INT_PTR EdDoublePointDialog(HWND owner, EdPointRecord pair[2]);
// "POINTAT": flags to add (record->add = 1) or remove (0) on the selected points.
INT_PTR EdPointFlagsDialog(HWND owner, EdPointRecord* record);
// "LINEC".
INT_PTR EdLinePropertiesDialog(HWND owner, EdLineRecord* record);
// "PIECEC".
INT_PTR EdPiecePropertiesDialog(HWND owner, EdPieceRecord* record);
// "OFFSET": the offset size, negative for the right side.
INT_PTR EdOffsetDialog(HWND owner, float* value);
// "SELXP": select every n-th point; a text that is not a number keeps the count.
INT_PTR EdSelectEveryDialog(HWND owner, uint32_t* count);
// "SELLENP": the selection length.
INT_PTR EdSelectLengthDialog(HWND owner, float* length);
