// The nesting options sheet as the station opens it: outside a run (the Properties export) and
// from the frame's options command.
#pragma once
#include <windows.h>

// Shows the modal options sheet owned by owner at page firstPage (-1 the page shown last; an id
// the sheet does not hold opens its first page); the property sheet's result: positive when the
// options were applied, 0 when not, -1 when the sheet cannot be created.
int ShowNestOptions(HWND owner, int firstPage);

// Sheet-wide state: the id of the page shown last (-1 none), and the base unit in use (an
// MTH_Units code) that every page showing lengths converts with.
int HN_OptionsLastPage();
int& HN_OptionsBaseUnit();
void HN_SetOptionsLastPage(int id);

class Options;

// The page protocol's shared steps: the active session's options the pages edit (null when
// none); a number field that lost the focus marks the sheet changed when it was modified (and
// clears the mark); Apply runs apply on the options and tells the sheet it went through.
Options* HN_SheetOptions();
void HN_PageFieldLeft(HWND page, int id);
INT_PTR HN_PageApply(HWND page, void (*apply)(HWND page, Options& options));

// The page procedures of "MISC" and "VIEW".
INT_PTR CALLBACK MiscPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ViewPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
