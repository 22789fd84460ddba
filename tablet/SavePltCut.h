// The digitized piece in PLT/CUT cut files: a new file holding the piece, or the piece added at
// the end of an existing one.
#pragma once
#include "common/SvExport.h"
#include <windows.h>

class CL_DIGPIECE;
class DRV_PltCut;
struct PieceDefinition;

// Results of the writers.
enum : int {
    PLTCUT_WRITTEN = 1,
    PLTCUT_WRITE_FAILED = 0,  // nothing of the target changed
    PLTCUT_NOT_READABLE = -1  // append: no cut file with an end record there
};

// The piece's records from the piece start to the CUT or PLT tail, from the piece's working copy
// shifted to (0, 0) (CopyOut has been called with translation). 1 when every record was written.
DIGITISE_API int WriteDigitisedPiece(DRV_PltCut& file, CL_DIGPIECE& piece, const PieceDefinition& pd, bool cut);

// A new file of one piece, written beside path and moved over it when complete.
DIGITISE_API int WritePieceCutFile(CL_DIGPIECE& piece, const PieceDefinition& pd, const char* path, bool cut);

// The style name of an existing cut file (empty when it has none); false when path is no cut
// file that can be read.
DIGITISE_API bool ReadCutFileStyle(const char* path, char* style, size_t size);

// Adds the piece at the end of the cut file path under a lock of the whole file: the piece count
// is read again under the lock, the piece and the end records go where the end records were, the
// job record with the count + 1 last. A failed write puts the old end and job records back.
DIGITISE_API int AppendPieceCutFile(CL_DIGPIECE& piece, const PieceDefinition& pd, const char* path, bool cut);

// The commands "Save to PLT/CUT" (1202) and "Append piece to PLT/CUT" (1215) of the window:
// the save dialog, the piece definition, then the file. 1 when the file was written.
DIGITISE_API int SavePieceToPltCut(HWND window, int command);
