// The setup dialogs of the cutting library: the device choice, the property sheets and their
// pages, the tool order dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class DRV_O_Father;

// The models of the device choice, in the order shown.
struct DRV_O_ModelEntry
{
    uint32_t typeCode;
    const char* name;  // null: string 1139
};
const DRV_O_ModelEntry* DRV_O_ChoiceModels(int* count);
// The display name of a type code ("" for a code outside the list).
const char* DRV_O_ModelDisplayName(uint32_t typeCode);
// The resource name of the family picture of a type code.
LPCSTR DRV_O_FamilyPicture(uint32_t typeCode);

// The module whose resources hold a template (the language library's when it has it, else the
// library's own).
HINSTANCE DRV_O_ResourceModuleFor(LPCSTR templateName);
// The library's own module (its pictures).
HINSTANCE DRV_O_OwnModule();
// A string of the library's texts, or the fallback.
const char* DRV_O_Text(uint16_t id, const char* fallback);
// An open-file filter from a string whose last character separates its parts.
std::string DRV_O_FileFilter(uint16_t id, const char* fallback);
// WM_HELP and WM_CONTEXTMENU of a dialog or page with its control-to-topic table: true when
// the message was one of them (and the help was opened).
bool DRV_O_DialogHelp(UINT message, WPARAM wParam, LPARAM lParam, const DWORD* helpIds);

INT_PTR CALLBACK ConnectionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CommSettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PathsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MaterialPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ToolSortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ToolSortItemDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The pages and dialogs that edit a driver's settings in place.
class DRV_O_SheetPages
{
public:
    static INT_PTR General(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR ToolSort(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static void Open(HWND page, DRV_O_Father* d);
    static void Refresh(HWND page, DRV_O_Father* d, int32_t selectKey, int selectIndex);
    static void StoreOnOk(HWND page, DRV_O_Father* d);
    static void ShowMaxLine(HWND page, DRV_O_Father* d, float micrometres);
    static void SelectionChanged(HWND page, DRV_O_Father* d);
    static void MaxLineLeft(HWND page, DRV_O_Father* d);
    static void Remove(HWND page, DRV_O_Father* d);
    static void Copy(HWND page, DRV_O_Father* d);
    static void Calibrate(HWND page, DRV_O_Father* d);
    static float ToCaller(DRV_O_Father* d, float micrometres);
    static float FromCaller(DRV_O_Father* d, float value);
    static int32_t s_rememberedJob;
};
