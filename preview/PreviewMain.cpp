// Preview, the cutter-output preview: module entry and its entries. Everything but the set-up
// waits for the first entry called, so the loader lock is never held for it.
#include "preview/Preview.h"
#include "preview/core/PreviewCore.h"
#include "common/WinProc.h"

// Forwards each exported preview call to its counterpart in namespace pv, and passes process
// attach and detach on to pv::Attach and pv::Detach. The handle is handed through unchecked, so
// the slot lookup is left to pv and no state is kept here. Callers see the same failure value
// whether pv returned it or an exception was caught on the way. On detach a non-null reserved
// pointer means the process is ending, a null one that the library is being unloaded.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        pv::Attach(instance);
    else if (reason == DLL_PROCESS_DETACH)
        pv::Detach(reserved != nullptr);
    return TRUE;
}

// No exception leaves an entry: it gives the entry's failure value.
#define PREVIEW_GUARD(failure, body) sv::GuardedCall("Preview entry", failure, [&] { return body; })

int32_t PreviewAlloc(const char* rootKey, const char* appKey, float left, float top, float right, float bottom)
{
    // Slot 0 is a real handle, so failure has to be -1.
    return PREVIEW_GUARD(int32_t(-1), pv::Alloc(rootKey, appKey, left, top, right, bottom));
}

void PreviewFree(int32_t handle)
{
    // The comma expression gives the lambda a value to return, as pv::Free has none; its
    // parentheses keep the macro from reading the comma as an argument separator.
    PREVIEW_GUARD(0, (pv::Free(handle), 0));
}

// The unnamed fourth argument keeps its place in the signature the caller binds, but its value is
// dropped.
bool PreviewOpen(int32_t handle, HWND owner, uint8_t modal, uint32_t, uint8_t writeFlag, float stepsPerMm)
{
    return PREVIEW_GUARD(false, pv::Open(handle, owner, modal, writeFlag, stepsPerMm));
}

bool PreviewSetTitle(int32_t handle, const char* text) { return PREVIEW_GUARD(false, pv::SetTitle(handle, text)); }
bool PreviewClose(int32_t handle) { return PREVIEW_GUARD(false, pv::Close(handle)); }

// At one step per millimetre PreviewWindow::Convert multiplies coordinates by 100, so 12.5 becomes
// 1250; at other values it leaves them as they are.
bool UpdateWriteParams(int32_t handle, int32_t writeFlag, float stepsPerMm)
{
    return PREVIEW_GUARD(false, pv::WriteParams(handle, writeFlag, stepsPerMm));
}

bool UpdateTable(int32_t handle, float left, float top, float right, float bottom)
{
    return PREVIEW_GUARD(false, pv::Table(handle, left, top, right, bottom));
}

bool PreviewStartData(int32_t handle) { return PREVIEW_GUARD(false, pv::StartData(handle)); }
bool PreviewEndData(int32_t handle) { return PREVIEW_GUARD(false, pv::EndData(handle)); }

bool PreviewWritePoint(int32_t handle, float x, float y, uint8_t penDown, int32_t pen)
{
    return PREVIEW_GUARD(false, pv::Point(handle, x, y, penDown, pen));
}

bool PreviewWriteNewPage(int32_t handle) { return PREVIEW_GUARD(false, pv::NewPage(handle)); }

bool PreviewWriteText(int32_t handle, float x, float y, const char* text, int16_t dirX, int16_t dirY, float heightMm,
                      int32_t pen)
{
    return PREVIEW_GUARD(false, pv::Text(handle, x, y, text, dirX, dirY, heightMm, pen));
}

bool PreviewWriteArcBeg(int32_t handle, float x, float y, uint8_t penDown, int32_t pen)
{
    return PREVIEW_GUARD(false, pv::ArcBegin(handle, x, y, penDown, pen));
}

bool PreviewWriteArcCenter(int32_t handle, float x, float y) { return PREVIEW_GUARD(false, pv::ArcCentre(handle, x, y)); }
bool PreviewWriteArcEnd(int32_t handle, float x, float y) { return PREVIEW_GUARD(false, pv::ArcEnd(handle, x, y)); }

bool PreviewWriteArcDirect(int32_t handle, int16_t direction)
{
    return PREVIEW_GUARD(false, pv::ArcDirection(handle, direction));
}

// An exception answers 103, since 0 would read as PREVIEW_OK.
int32_t PreviewGetError(int32_t handle) { return PREVIEW_GUARD(int32_t(PREVIEW_BAD_HANDLE), pv::GetError(handle)); }

bool PreviewSetLanguage(int32_t handle, uint16_t language)
{
    return PREVIEW_GUARD(false, pv::SetLanguage(handle, language));
}

PROPSHEETPAGEA* PreviewGetSheet(int32_t handle)
{
    // The cast gives the failure value the same pointer type as the body's result.
    return PREVIEW_GUARD(static_cast<PROPSHEETPAGEA*>(nullptr), pv::GetSheet(handle));
}

PROPSHEETPAGEA* PreviewGetColorSheet(int32_t handle)
{
    return PREVIEW_GUARD(static_cast<PROPSHEETPAGEA*>(nullptr), pv::GetColorSheet(handle));
}

bool PreviewProperties(int32_t handle, HWND parent) { return PREVIEW_GUARD(false, pv::Properties(handle, parent)); }
bool PreviewStoreSheets(int32_t handle) { return PREVIEW_GUARD(false, pv::StoreSheets(handle)); }

bool IsValidHandle(intptr_t handle)
{
    // Start-up runs before the check because this may be the first entry called. The handle stays
    // pointer-sized: cut to 32 bits, 0x100000003 would pass for slot 3.
    return PREVIEW_GUARD(false, (pv::EnsureStarted(), pv::IsValid(handle)));
}
