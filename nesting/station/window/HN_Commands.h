// The frame's commands beyond closing and switching: the toolbar buttons, the accelerator keys
// and the commands the station posts to its own frames.
#pragma once
#include "nesting/station/window/HN_FrameIds.h"  // LM_CUT and the other frame commands
#include <windows.h>
#include <cstdint>

struct HN_NestSession;
struct HN_NestKus;

enum : UINT {
    IDC_OFFSET = 104,
    LM_MENU = 453,
    LM_GROUP = 456,
    LM_COPY = 457,
    LM_BUMPSHIFT = 458,
    LM_PROPERTIES = 459,
    LM_CALIBR = 460,
    LM_CLEAR = 461,
    LM_CALIBRAT_QUIT = 464,
    LM_CALIBRAT_DIALOG = 465,
    LM_CALIBRAT_CUT = 466,
    LM_CALIBRAT_RESET = 467,
    LM_CALIBRAT_SAVE = 468,
    LM_CALIBRAT_SELROW = 469,
    LM_CALIBRAT_SELCOL = 470,
    LM_CALIBRAT_SEL = 471,
    LM_CALIBRAT_MIRROR = 472,
    LM_CALIBRAT_NEST = 473,
    LM_CALIBRAT_NSTSCALEX = 474,
    LM_CALIBRAT_NSTSCALEY = 475,
    LM_REPAINT = 481,
    LM_SEQUENCECUT = 482,
    LM_SAVENEST = 483,
    LM_MAGNIFY = 484,
    LM_NESTOMATBUMP = 485,
    LM_NESTOMATSQ = 486,
    LM_LOADMAT = 487,
    LM_NOLOADMAT = 488,
    LM_VACUUM = 489,
    LM_LOADNEST = 490,
    LM_NESTOMATCOLROW = 491,
    LM_TOOLS = 501,
    LM_FREECUR = 504,
    LM_DEACTBUMP = 505,
    LM_UP = 506,
    LM_CHANGECOLOR = 509,
    LM_BADCUTED = 511,
    LM_SELALL = 513,
    LM_OPENMENU = 550,
    LM_NONE_551 = 551,
    LM_NONE_554 = 554,
    LM_PREVIEW = 1234,
    LM_MBUTTONUP = 40001,
    LM_MBUTTONDBC = 40002,
};

// The "CLEAR" and "ENDCUT" dialogs' buttons (answers 1, 2 and 3).
enum : int {
    IDC_CLEAR_KEEP = 1015,   // answer 1
    IDC_CLEAR_RETURN = 1017, // answer 2
    IDC_CLEAR_NO = 1018,     // answer 3
};

// One command of the session's frame; false for an id it has no branch for (the caller gives it
// to the default procedure).
bool HN_NestCommand(HWND window, HN_NestSession& s, UINT id, LPARAM lParam, UINT code);

// The cutting run of a nest; 0 when nothing was started. The station's cutting entry by
// default; the previous runner is returned.
using HN_CutRunFn = int (*)(HWND frame, HN_NestKus** pieces, int32_t count);
HN_CutRunFn HN_SetCutRunner(HN_CutRunFn fn);

// The number at the start of an offset text (digits and points, under 50 characters) in the
// display unit, in thousandths of an inch; 0 when the text starts otherwise.
float HN_ParseOffsetText(const char* text, int32_t baseUnit);

// The end of a cutting run (the nesting-session notification CHA_CUTCLOSE): the operator drops
// the cut pieces, marks the badly cut ones or nests them again; 1.
LRESULT HN_CutClose(HWND window, HN_NestSession& s);

