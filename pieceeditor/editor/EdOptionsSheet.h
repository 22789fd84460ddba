// The property sheet "Editing options": Editor, Piece, Line, Point and Color pages over the
// editor's settings chain.
#pragma once
#include <windows.h>

class OPT_Editor;

// Shows the sheet starting at startPage (0 to 4; below 0 the page shown last); the result of
// the sheet, -1 when it cannot be shown.
INT_PTR ShowOptionsSheet(HWND owner, int startPage, OPT_Editor* options);
// The page shown last (0 until a page was shown).
int OptionsSheetLastPage();
