// Digitise, the tablet digitiser module: the module entry and its exports.
#include "tablet/CL_DIGPIECE.h"
#include "tablet/CL_OPT.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseParams.h"
#include "tablet/DigitiseRes.h"
#include "tablet/DigitiseState.h"
#include "tablet/DigitiseWnd.h"
#include "tablet/DigitizerHolder.h"
#include "tablet/HandBack.h"
#include "tablet/PieceDefinition.h"
#include "common/CLS_Language.h"
#include "common/OPT_RegLastFiles.h"
#include "common/WinProc.h"
#include <commctrl.h>
#include <cstdarg>
#include <cstdio>
#include <memory>

namespace {

// Runs one digitising session as a modal call: Digitise checks its parameter block, builds the
// options and the piece, opens the window and pumps messages until the window ends. The pointers
// below are borrowed from the CallObjects of the running call, and the Digi functions hand them to
// the rest of the module. After the window has gone, the piece can go back to the caller through
// the piece definition dialog. The exported entries catch exceptions, so that none crosses into
// the caller.
HINSTANCE g_instance = nullptr;
CL_OPT* g_options = nullptr;
CL_DIGPIECE* g_piece = nullptr;
HWND g_mainWindow = nullptr;
DigitiseState g_state;

const DWORD MAIN_WINDOW_STYLE = 0x06CF0000;  // overlapped window, clip children and siblings

// The objects of one call, released in reverse order whatever way the call ends.
struct CallObjects {
    std::unique_ptr<CL_OPT> options;
    std::unique_ptr<OPT_RegListString> favourites;
    std::unique_ptr<CL_DIGPIECE> piece;
    ~CallObjects()
    {
        // The borrowed pointers are cleared first, so that DigiPiece and DigiOptions give null
        // while the objects go. The options must drop their pointer to the favourites before that
        // list is deleted.
        g_piece = nullptr;
        g_options = nullptr;
        piece.reset();
        if (options)
            options->favourites = nullptr;
        favourites.reset();
        options.reset();
    }
};

void MakeCallObjects(CallObjects& call)
{
    call.options.reset(new CL_OPT(OMBREL, "Digitise", "System"));
    call.options->Load(nullptr);
    g_options = call.options.get();
    call.favourites.reset(new OPT_RegListString(OMBREL, "PVX Varnelsworth", "Favourite Dirs", 1));
    call.options->favourites = call.favourites.get();
    call.piece.reset(new CL_DIGPIECE());
    call.piece->SetTabletSize(int(call.options->xSize), int(call.options->ySize));
    g_piece = call.piece.get();
}

// Ends the window (which ends the tablet reader) and runs what is left of its messages.
void EndWindow(HWND window)
{
    // The window may already have destroyed itself through the exit command.
    if (window && IsWindow(window))
        DestroyWindow(window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Taking out the WM_QUIT that OnDestroy posted keeps it from ending the caller's own
        // message loop.
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int RunDigitise(DigitiseParams* params)
{
    // Cleared before anything else, because the failure bits are OR-ed in and the block may still
    // hold those of an earlier call.
    params->result = 0;
    HWND parent = params->parent;
    if (!parent) {
        params->result |= DigitiseParams::RESULT_NO_PARENT;
        return 0;
    }
    DigiSwitchLanguage(params->language ? params->language : 1033, 0);

    CallObjects call;
    // The objects and the fresh state must be there before CreateWindowExA, since WM_CREATE
    // already reads the options to open the tablet.
    MakeCallObjects(call);
    ResetDigiState();

    HMENU menu = LangLoadMenu(MAKEINTRESOURCEA(IDM_DIGITISE));
    const char* title = params->title ? params->title : "2D Digitize";
    HWND window = CreateWindowExA(0, "DigitiseWnd", title, MAIN_WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, parent, menu, g_instance, nullptr);
    if (!window) {
        // A menu belongs to its window only once the window exists; without one it has to be
        // destroyed here.
        if (menu)
            DestroyMenu(menu);
        params->result |= DigitiseParams::RESULT_NO_WINDOW;
        return 0;
    }
    // Set after creation has returned, so DigiMainWindow is still null while WM_CREATE is handled.
    g_mainWindow = window;
    bool parentDisabled = false;
    try {
        call.options->Load(window);
        call.piece->SetWindow(window);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        EnableWindow(parent, FALSE);
        parentDisabled = true;
        // Without HAND_BACK the piece is not returned below, so the button that asks for it is
        // greyed.
        if (!(params->flags & DigitiseParams::HAND_BACK))
            SendDlgItemMessageA(window, IDC_TOOLBAR, TB_ENABLEBUTTON, CMD_SAVE_AND_EXIT, MAKELPARAM(FALSE, 0));
        MSG msg;
        // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    } catch (...) {
        // The call's objects are still alive here, as OnDestroy needs the options. They are
        // released only when the exception leaves this function.
        EndWindow(window);
        g_mainWindow = nullptr;
        EnableWindow(parent, TRUE);
        throw;
    }
    g_mainWindow = nullptr;
    if (parentDisabled)
        EnableWindow(parent, TRUE);
    // The parent has to be enabled by now, because a disabled window cannot take the focus.
    SetFocus(parent);

    // Handing back needs the save-and-exit command, at least one point, the HAND_BACK flag and a
    // record. If the definition dialog returns anything but 1, HandBackPiece is not called.
    if (DigiState().exitWithPiece && call.piece->GetPointCount() > 0 &&
        (params->flags & DigitiseParams::HAND_BACK) && params->record) {
        PieceDefinition pd;
        FillPieceDefinition(&pd, *call.options);
        if (RunPieceDefinition(parent, &pd) == 1)
            HandBackPiece(*call.piece, pd, params->record);
    }
    return 0;
}

void ShowProperties(HWND owner)
{
    std::unique_ptr<CL_OPT> options(new CL_OPT(OMBREL, "Digitise", "System"));
    options->Load(nullptr);
    CL_OPT* previous = g_options;
    // The sheet works on its own freshly loaded options, so the properties can also be shown while
    // no Digitise call is running.
    g_options = options.get();
    const int r = ShowOptionsSheet(owner, options.get());
    g_options = previous;
    if (r == -1)
        MessageBeep(UINT(-1));
}

}  // namespace

DigitiseState& DigiState()
{
    return g_state;
}

void ResetDigiState()
{
    // Assigning a new object brings back the member start values, such as turnPoint true and the
    // cursor at 1000, 1000.
    g_state = DigitiseState();
}

HINSTANCE DigiInstance()
{
    return g_instance;
}

CL_OPT* DigiOptions()
{
    return g_options;
}

CL_DIGPIECE* DigiPiece()
{
    return g_piece;
}

HWND DigiMainWindow()
{
    return g_mainWindow;
}

int DigiSwitchLanguage(uint16_t language, uint32_t keep)
{
    if (!g_Language.IsLoaded())
        g_Language.Init("DIGI", 1033, 1033);
    return g_Language.Load(language, keep);
}

int DigiMessageText(HWND owner, const char* text, uint16_t captionId, UINT style)
{
    char caption[256];
    const LangString c(captionId);
    lstrcpynA(caption, c ? c : "", sizeof caption);
    return MessageBoxA(owner, text, caption, style);
}

// The arguments must match the placeholders of the text resource, which the compiler cannot check.
// Both the format and the finished text are cut at 255 characters.
int DigiMessageBox(HWND owner, uint16_t textId, uint16_t captionId, UINT style, ...)
{
    char format[256];
    const LangString f(textId);
    lstrcpynA(format, f ? f : "", sizeof format);
    char text[256];
    va_list args;
    va_start(args, style);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return DigiMessageText(owner, text, captionId, style);
}

extern "C" {

SV_DLLEXPORT int Digitise(DigitiseParams* params)
{
    // -1 stands for a null block or an exception. Other failures return 0 and show only in the
    // result bits.
    if (!params)
        return -1;
    try {
        return RunDigitise(params);
    } catch (...) {
        sv::ReportCurrentException("Digitise");
        return -1;
    }
}

SV_DLLEXPORT void DigiProperty(HWND owner, WORD language)
{
    try {
        DigiSwitchLanguage(language ? language : 1033, 0);
        ShowProperties(owner);
    } catch (...) {
        sv::ReportCurrentException("DigiProperty");
    }
}

SV_DLLEXPORT void QWShowProperties(HWND owner)
{
    try {
        // Unlike DigiProperty, this leaves the current language as it is.
        ShowProperties(owner);
    } catch (...) {
        sv::ReportCurrentException("QWShowProperties");
    }
}

SV_DLLEXPORT int QWSetLanguage(WORD language, DWORD keep)
{
    try {
        return DigiSwitchLanguage(language, keep);
    } catch (...) {
        sv::ReportCurrentException("QWSetLanguage");
        // Tells an exception apart from the codes passed through from the language load.
        return -3;
    }
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        // Only process attach and detach are handled, so the thread notifications are switched
        // off.
        DisableThreadLibraryCalls(instance);
        RegisterDigitiseWnd(instance, reason);
    } else if (reason == DLL_PROCESS_DETACH) {
        TabletHolder().StopAndYield();
        RegisterDigitiseWnd(instance, reason);
    }
    return TRUE;
}
