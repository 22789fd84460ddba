// What the model and the cutting code ask of a session's windows: the frame painted again, the
// frame itself (an owner), the session message, the Tools window's toolbar states, a piece drawn
// at once, a calibration error told, the question whether to store before an end, a message to
// the operator and the choice of a material file; the piece menu painted again, the cursor's
// pieces drawn on a window, a beep, the wait cursor over a long step and the Tools window's
// place without a stored one. The window wing installs the handlers when it is linked in;
// without it there is no window to tell, and each ask does nothing (the model and the cutting
// code run without windows).
#pragma once
#include <windows.h>
#include <cstdint>

class DSP_CursorKus;
class HN_NestView;
class OPT_WindowPos;
struct ATR;
struct HN_NestKus;
struct HN_NestSession;

struct HN_SessionEvents
{
    // The frame again; all of it for a null area.
    void (*repaint)(const HN_NestSession& session, const RECT* area);
    // The session message (code, extra) to the frame; its answer, 0 without a frame.
    LRESULT (*notify)(const HN_NestSession& session, uint16_t code, uint16_t extra);
    // The Tools window's toolbar states again.
    void (*refreshTools)(const HN_NestSession& session);
    // The session's frame window (the owner of its message boxes and dialogs); null without one.
    HWND (*frame)(const HN_NestSession& session);
    // One nested piece drawn at once into the frame from its window points.
    void (*drawPiece)(HN_NestView& view, HN_NestSession& session, const HN_NestKus& piece, const int32_t* points,
                      const ATR* atrs, int selected, int number);
    // A calibration error told to the operator (text and caption in the station's language).
    void (*calibError)(const char* text, const char* caption);
    // The yes/no question whether to store before an end, on the desktop's centre; true for yes.
    bool (*askToStore)(const char* text, const char* caption);
    // A message to the operator over owner (text and caption in the station's language, style the
    // message box's buttons and icon), centred on the owner, or on the desktop when onDesktop.
    void (*tell)(HWND owner, const char* text, const char* caption, UINT style, bool onDesktop);
    // The operator's choice of a material file to open over owner: the filter (pairs of name and
    // pattern, each ended by a zero, a second zero at the end) and the folder to start in; the
    // chosen path into file (size bytes). false when the choice was cancelled.
    bool (*chooseMaterialFile)(HWND owner, const char* filter, const char* folder, char* file, DWORD size);
    // The piece menu's window again, all of it.
    void (*repaintPieceMenu)(const HN_NestSession& session);
    // The pieces of the cursor drawn on the window with an inverting pen (a second drawing
    // wipes them); false when there was no context to draw on.
    bool (*drawCursor)(DSP_CursorKus& cursor, HWND window);
    // The sound of a beep of the given kind (MessageBeep's).
    void (*beep)(UINT kind);
    // The wait cursor shown; the cursor it replaced, which endWait shows again.
    HCURSOR (*beginWait)();
    void (*endWait)(HCURSOR previous);
    // The Tools window's place where none is stored, from the window itself.
    void (*defaultToolsPlace)(OPT_WindowPos& place, HWND tool);
};
// Installs the handlers (a null member: that ask does nothing); the previous ones.
HN_SessionEvents HN_SetSessionEvents(const HN_SessionEvents& events);

void HN_RepaintSession(const HN_NestSession& session, const RECT* area = nullptr);
LRESULT HN_NotifySession(const HN_NestSession& session, uint16_t code, uint16_t extra = 0);
void HN_RefreshSessionTools(const HN_NestSession& session);
HWND HN_SessionFrame(const HN_NestSession& session);
void HN_DrawPieceNow(HN_NestView& view, HN_NestSession& session, const HN_NestKus& piece, const int32_t* points,
                     const ATR* atrs, int selected, int number);
void HN_TellCalibError(const char* text, const char* caption);
// Without windows there is no one to ask: the answer is yes, so that nothing is lost.
bool HN_AskStoreQuestion(const char* text, const char* caption);
void HN_TellOperator(HWND owner, const char* text, const char* caption, UINT style, bool onDesktop);
// Without windows no file is chosen: false, as if the choice was cancelled.
bool HN_ChooseMaterialFile(HWND owner, const char* filter, const char* folder, char* file, DWORD size);
void HN_RepaintPieceMenu(const HN_NestSession& session);
// Without windows nothing is drawn: false.
bool HN_DrawCursorNow(DSP_CursorKus& cursor, HWND window);
void HN_SoundBeep(UINT kind);
HCURSOR HN_BeginWait();
void HN_EndWait(HCURSOR previous);
// Without windows there is no place to take: the place keeps no default.
void HN_DefaultToolsPlace(OPT_WindowPos& place, HWND tool);
