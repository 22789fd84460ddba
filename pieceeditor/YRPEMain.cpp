// YRPE, the piece editor: module entry and exports.
#include "pieceeditor/EditPieceParams.h"
#include "pieceeditor/frame/EditPiece.h"
#include "pieceeditor/frame/EditorPeers.h"
#include "pieceeditor/frame/WIN_EditPiece.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "pieceeditor/view/KUKUC.h"
#include "common/CLS_Language.h"
#include "common/SvExport.h"
#include "common/WinProc.h"
#include "runtime/YRDLLMain.h"
#include <windows.h>
#include <commctrl.h>
#include <memory>

extern "C" {

// An exception must not cross the C boundary into the caller, so it ends here: it is reported and
// the call returns 0.
SV_DLLEXPORT int EditPiece(EditPieceParams* params)
{
    try {
        return RunEditPiece(params);
    } catch (...) {
        sv::ReportCurrentException("EditPiece");
        return 0;
    }
}

SV_DLLEXPORT int SetLanguage(uint16_t language, int32_t flag)
{
    // The runtime's language is set first, then the editor's own is loaded. An exception from
    // either step becomes -3; otherwise the caller gets the result of Load.
    try {
        YRDLLSetLanguage(language);
        return g_Language.Load(language, uint32_t(flag));
    } catch (...) {
        sv::ReportCurrentException("SetLanguage");
        return -3;
    }
}

SV_DLLEXPORT void Properties(HWND parent)
{
    try {
        // The options object is owned here for the length of the sheet, so it is freed on the -1
        // path and on an exception as well.
        std::unique_ptr<OPT_Editor> options(new OPT_Editor());
        options->Load(nullptr);
        if (PeerShowOptionsSheet(parent, options.get()) == -1)
            MessageBoxA(parent, "Properties are temporarily inaccessible", "EditPiece", MB_OK);
    } catch (...) {
        sv::ReportCurrentException("Properties");
    }
}

SV_DLLEXPORT void Print(void)
{
    MessageBoxA(nullptr, "Print don't implemented.", "EditPiece", MB_OK);
}

// The common library's double-click tests under their plain names.
SV_DLLEXPORT int ExportIsDblClick(HWND window, UINT message) __asm__("IsDblClick");
// The label sets the exported symbol, so the C++ name can differ from the common library's
// IsDblClickEx, which this entry calls. The label has to be declared before the definition below.
SV_DLLEXPORT int ExportIsDblClickEx(HWND window, UINT message, HCURSOR cursor) __asm__("IsDblClickEx");

int ExportIsDblClick(HWND window, UINT message)
{
    return IsDblClick(window, message);
}

int ExportIsDblClickEx(HWND window, UINT message, HCURSOR cursor)
{
    return IsDblClickEx(window, message, cursor);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        EditPieceSetInstance(instance);
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        RegisterEditFrameClass(instance);
        KUKUCRegisterClass(instance, KUKUCProfileYRPE);
        PeerRegisterInfoClass(instance);
        g_Language.Init("YRPE", 1033, 1033);
        break;
    }
    case DLL_PROCESS_DETACH:
        // At process exit the system takes the classes back.
        if (reserved == nullptr) {
            // A null reserved means that the library is being unloaded while the process lives on.
            // A class left registered would keep pointing at a window procedure in unmapped code.
            UnregisterEditFrameClass(instance);
            KUKUCUnregisterClass(instance, KUKUCProfileYRPE);
            PeerUnregisterInfoClass(instance);
        }
        break;
    default:
        break;
    }
    return TRUE;
}
