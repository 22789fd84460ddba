// A stand-in for YRPE.DLL in the order manager's tests: EditPiece, SetLanguage and Properties
// hand their calls to hooks the test set.
#include "pieceeditor/EditPieceParams.h"
#include <windows.h>

extern "C" {

typedef void (*DoublePropertiesHook)(HWND parent);
typedef int (*DoubleEditHook)(EditPieceParams* block);
typedef void (*DoubleLanguageHook)(uint16_t language, int32_t flag);
static DoublePropertiesHook g_properties = nullptr;
static DoubleEditHook g_edit = nullptr;
static DoubleLanguageHook g_language = nullptr;

__declspec(dllexport) void DoubleSetProperties(DoublePropertiesHook hook)
{
    g_properties = hook;
}

__declspec(dllexport) void DoubleSetEdit(DoubleEditHook edit, DoubleLanguageHook language)
{
    g_edit = edit;
    g_language = language;
}

__declspec(dllexport) void Properties(HWND parent)
{
    if (g_properties)
        g_properties(parent);
}

__declspec(dllexport) int EditPiece(EditPieceParams* block)
{
    return g_edit ? g_edit(block) : 0;
}

__declspec(dllexport) void SetLanguage(uint16_t language, int32_t flag)
{
    if (g_language)
        g_language(language, flag);
}

}  // extern "C"
