// The digitized piece as the caller's piece record: the best closed line first.
#pragma once
#include "common/SvExport.h"

class CL_DIGPIECE;
struct CLS_IOKUS;
struct PieceDefinition;

// Writes the piece, moved to 0,0, with the names of pd into record. 1 when written; 0 (record
// as it was) when the piece is empty or memory is short.
DIGITISE_API int HandBackPiece(CL_DIGPIECE& piece, const PieceDefinition& pd, CLS_IOKUS* record);
