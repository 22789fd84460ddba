/*
 * Forwards each request of the model to a handler held in one process-wide table of function
 * pointers. Installing replaces the whole table by value, not member by member. Every forwarder
 * tests its own pointer at the moment of the call, so a table filled only in part works and a new
 * one counts from the next request on.
 */
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_OptionSets.h"

namespace {
// Value-initialised, so requests made before the first install find null pointers and take the
// fallback.
HN_SessionEvents g_events{};
}

HN_SessionEvents HN_SetSessionEvents(const HN_SessionEvents& events)
{
    // Copied before the overwrite; installing this result later restores the null members too.
    const HN_SessionEvents previous = g_events;
    g_events = events;
    return previous;
}

void HN_RepaintSession(const HN_NestSession& session, const RECT* area)
{
    if (g_events.repaint)
        g_events.repaint(session, area);
}

LRESULT HN_NotifySession(const HN_NestSession& session, uint16_t code, uint16_t extra)
{
    return g_events.notify ? g_events.notify(session, code, extra) : 0;
}

void HN_RefreshSessionTools(const HN_NestSession& session)
{
    if (g_events.refreshTools)
        g_events.refreshTools(session);
}

HWND HN_SessionFrame(const HN_NestSession& session)
{
    return g_events.frame ? g_events.frame(session) : nullptr;
}

void HN_DrawPieceNow(HN_NestView& view, HN_NestSession& session, const HN_NestKus& piece, const int32_t* points,
                     const ATR* atrs, int selected, int number)
{
    if (g_events.drawPiece)
        g_events.drawPiece(view, session, piece, points, atrs, selected, number);
}

void HN_TellCalibError(const char* text, const char* caption)
{
    if (g_events.calibError)
        g_events.calibError(text, caption);
}

bool HN_AskStoreQuestion(const char* text, const char* caption)
{
    // The one fallback value here that is not zero, null or false.
    return g_events.askToStore ? g_events.askToStore(text, caption) : true;
}

void HN_TellOperator(HWND owner, const char* text, const char* caption, UINT style, bool onDesktop)
{
    if (g_events.tell)
        g_events.tell(owner, text, caption, style, onDesktop);
}

bool HN_ChooseMaterialFile(HWND owner, const char* filter, const char* folder, char* file, DWORD size)
{
    return g_events.chooseMaterialFile ? g_events.chooseMaterialFile(owner, filter, folder, file, size) : false;
}

void HN_RepaintPieceMenu(const HN_NestSession& session)
{
    if (g_events.repaintPieceMenu)
        g_events.repaintPieceMenu(session);
}

bool HN_DrawCursorNow(DSP_CursorKus& cursor, HWND window)
{
    return g_events.drawCursor ? g_events.drawCursor(cursor, window) : false;
}

void HN_SoundBeep(UINT kind)
{
    if (g_events.beep)
        g_events.beep(kind);
}

HCURSOR HN_BeginWait()
{
    return g_events.beginWait ? g_events.beginWait() : nullptr;
}

// previous is passed on untested, so an endWait handler must accept the null that HN_BeginWait
// returns without a beginWait member.
void HN_EndWait(HCURSOR previous)
{
    if (g_events.endWait)
        g_events.endWait(previous);
}

void HN_DefaultToolsPlace(OPT_WindowPos& place, HWND tool)
{
    // Unlike the other forwarders, this one changes its argument itself when the pointer is null.
    if (g_events.defaultToolsPlace)
        g_events.defaultToolsPlace(place, tool);
    else
        place.ClearDefault();
}
