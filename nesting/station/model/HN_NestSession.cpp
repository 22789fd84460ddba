/*
 * Holds the one table of nesting sessions and the helpers around it: lookup by key, beeps and
 * messages, calibration set-up. Making and freeing the window half, finding a window's session and
 * freeing cutting objects and vacuum tables go through function pointers that other wings install.
 * Until a pointer is installed, the matching call does nothing or gives null, so installation has
 * to come before use.
 */
#include "nesting/station/model/HN_NestSession.h"
#include "common/CLS_Language.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/SvHeap.h"
#include "nesting/station/model/HN_SessionEvents.h"

#include <atomic>
#include <cstdio>

HN_SessionTable g_NestSessions;

namespace {
std::atomic<long> g_beeps{0};
}

void HN_Beep()
{
    ++g_beeps;
    HN_SoundBeep(0xFFFFFFFF);
}

long HN_BeepCount()
{
    return g_beeps.load();
}

// Only the first beep goes through HN_Beep, so HN_BeepCount rises by 1 here, not by 2.
void HN_TwoBeeps()
{
    HN_Beep();
    HN_SoundBeep(MB_ICONEXCLAMATION);
}

void HN_MessageBox(HWND owner, const std::string& text, uint16_t captionId, const char* fallback, UINT style)
{
    HN_TellOperator(owner, text.c_str(), LangText(captionId, fallback).c_str(), style, owner == nullptr);
}

int HN_CalibSide(const HN_NestSession* s)
{
    return s && s->calib && s->calib->GetLayer() ? 1 : 0;
}

float GetAcceptedOffset(const HN_NestSession& session, float a)
{
    return session.options ? GetAcceptedOffset(session.options->bump, a) : 0.0f;
}

// ---------------------------------------------------------------------------------------------

void HN_SessionTable::Free()
{
    // Runs over the whole capacity; a slot whose window pointer is null is passed over. It has to
    // come before the base class frees the records, which hold these pointers.
    for (int32_t i = 0; i < GetCapacity(); ++i)
        HN_ReleaseWindows(Slot(i)->windows);
    HN_RecordTable<HN_NestSession>::Free();
}

HN_NestSession* FindNestSession(uint32_t key)
{
    return g_NestSessions.Find(key);
}

bool IsActiveSessionKey(uint32_t key)
{
    return key == g_NestSessions.GetActiveKey();
}

int IsActiveAndIdle(uint32_t key)
{
    if (!IsActiveSessionKey(key))
        return 0;
    const HN_NestSession* s = FindNestSession(key);
    return s && s->cuttingActive == 0 ? 1 : 0;
}

namespace {
HN_FrameSessionLookup g_frameSessionLookup = nullptr;
}

void HN_SetFrameSessionLookup(HN_FrameSessionLookup lookup)
{
    g_frameSessionLookup = lookup;
}

HN_NestSession* HN_FrameSession(HWND window)
{
    return g_frameSessionLookup && window ? g_frameSessionLookup(window) : nullptr;
}

void HN_SelectCalibration(HN_NestSession& s, int32_t layer)
{
    MirrCalib* c = s.calib;
    if (!c || !s.options)
        return;
    // The old grid goes first, then file name, set and layer follow; an empty CalibFile is handed
    // on as null.
    c->AllocGrid(0);
    c->SetFileName(s.options->ilcalib.CalibFile[0] ? s.options->ilcalib.CalibFile : nullptr);
    c->LoadSet(s.options->ilcalib.CalibScheme);
    c->SetLayer(layer);
}

namespace {
HN_CuttingRelease g_cuttingRelease = nullptr;
HN_VacuumRelease g_vacuumRelease = nullptr;
}

void HN_SetCuttingRelease(HN_CuttingRelease release)
{
    g_cuttingRelease = release;
}

void HN_SetVacuumRelease(HN_VacuumRelease release)
{
    g_vacuumRelease = release;
}

void HN_ReleaseCutting(Cutclass* cutting)
{
    if (cutting && g_cuttingRelease)
        g_cuttingRelease(cutting);
}

void HN_ReleaseVacuum(VacuumTable* table)
{
    if (table && g_vacuumRelease)
        g_vacuumRelease(table);
}

namespace {
HN_WindowsMaker g_windowsMaker = nullptr;
HN_WindowsRelease g_windowsRelease = nullptr;
}

void HN_SetWindowsHalf(HN_WindowsMaker make, HN_WindowsRelease release)
{
    g_windowsMaker = make;
    g_windowsRelease = release;
}

HN_NestWindows* HN_WindowsRef::operator->() const
{
    // p is mutable, so a const session can create its window half too. The result is null while no
    // maker is installed.
    if (!p && g_windowsMaker)
        p = g_windowsMaker();
    return p;
}

void HN_ReleaseWindows(HN_WindowsRef& windows)
{
    // Reads p directly, because -> would create a window half just to free it. Clearing p makes a
    // second call do nothing.
    if (windows.p && g_windowsRelease)
        g_windowsRelease(windows.p);
    windows.p = nullptr;
}
