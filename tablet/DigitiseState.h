// The module-wide digitizing state shared by the window, the cursor-button functions and the
// digitized piece (which reads the point kinds when it stores a point).
#pragma once
#include "common/SvExport.h"
#include <cstdint>

enum DigitiseMode : int32_t {
    MODE_IDLE = 0,
    MODE_POINT_TO_POINT = 11,
    MODE_TRACE_START = 21,
    MODE_TRACING = 22,
    MODE_FIRST_AXIS = 31,
    MODE_SECOND_AXIS = 32,
    MODE_GRADING = 41,
};

struct DigitiseState
{
    int32_t mode = MODE_IDLE;
    bool exitWithPiece = false;
    bool traceActive = false;
    bool curvePoint = false;
    bool turnPoint = true;
    bool stencilPoint = false;
    bool gradeShift = false;
    int32_t drillLayer = 0;         // 0 none, 1-4
    bool firstPointOfLine = false;  // a new line is pending
    bool closeLine = false;
    bool gradingOn = false;
    bool axisEntry = false;
    bool pointSinceNewLine = true;
    bool cursorNewLine = false;
    bool showDataPoints = true;
    int32_t cursorPos[2] = {1000, 1000};
    int32_t crossPos[2] = {0, 0};
    uint32_t lastButtonTime = 0;
};

// The one state of the module. Every Digitise call starts it from the start values above.
DIGITISE_API DigitiseState& DigiState();
DIGITISE_API void ResetDigiState();
