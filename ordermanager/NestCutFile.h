// A nest as a cut file: the window pieces of a nest header written as a PLT or CUT job after the
// operator named style, size and width ("EDITSTYLENAME"), and the pieces of a cut file read
// into a header.
#pragma once
#include "nesting/station/model/HN_NestHeader.h"
#include <windows.h>

// The record of the piece-definition dialog.
struct StyleNameRecord {
    char style[33];
    char size[5];
    char width[5];
};
// "EDITSTYLENAME": 1 OK (the record takes the edits), 0 cancelled.
INT_PTR ShowStyleNameDialog(HWND owner, StyleNameRecord* record);

// Asks for style, size and width, then writes the job into the file (beside it first, moved over
// when complete). 1 written, 0 cancelled or nothing to write, -1 failed (the file as it was).
int ExportNestToCutFile(HWND owner, const char* fileName, int cut, const HN_NESTHEADER& header);
// The pieces of a cut file into the header's window pieces (process heap; ReleaseNestHeader
// frees them). 1 read, 0 when the file does not open or is not a cut file; pieces read before
// a read error stay.
int ImportNestFromCutFile(const char* fileName, int cut, HN_NESTHEADER* header);

// What a name chosen in the nest file dialog stands for.
enum class NestFileKind { NestInfo, CutFile, Dxf, Hpgl };
struct NestFileChoice {
    NestFileKind kind;
    int cut;  // for a cut file: 1 CUT, 0 PLT
};
// The kind by the name's extension (else by the filter index: 3 nest information, 1 and 2 cut
// files); a cut file's form follows the filter index (1 PLT, 2 CUT) or, with index 3, its
// extension. name gets the default extension of index 2 or 3 when it has none.
NestFileChoice ClassifyNestFileName(char* name, size_t size, int filterIndex);
