// The digitized piece as a DGT digitizer file: the axes, the grading points, the lines with their
// numbers, the end record.
#pragma once
#include "common/SvExport.h"

class CL_DIGPIECE;

// Writes the piece to path through a file beside it that replaces the target only when complete;
// 1 when written, 0 when the file could not be written (the target is then as it was).
DIGITISE_API int WritePieceDgt(CL_DIGPIECE& piece, const char* path);
