// What the dialogs of the cutting library share: their module and texts, list-view cells, the
// material rows of a table and the help of a dialog.
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_MaterialTable.h"

#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/SvHeap.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {
char* g_helpFile = nullptr;
}  // namespace

// If the allocation fails the pointer stays null and SVCaHelpFile answers with an empty string, so
// start-up goes on without a help file name.
void DRV_O_OpenHelpFile()
{
    g_helpFile = static_cast<char*>(SvHeapAlloc(260));
    if (g_helpFile)
        snprintf(g_helpFile, 260, "%s", "SVCAENU0409.HLP");
}

void DRV_O_CloseHelpFile()
{
    SvHeapFree(g_helpFile);
    g_helpFile = nullptr;
}

const char* SVCaHelpFile()
{
    return g_helpFile ? g_helpFile : "";
}

HINSTANCE DRV_O_OwnModule()
{
    return GetOwnModule();
}

HINSTANCE DRV_O_ResourceModuleFor(LPCSTR templateName)
{
    HINSTANCE language = g_Language.GetResourceModule();
    // The language module is taken only if it really holds this dialog template, so a partly
    // translated library still opens its other dialogs from its own resources.
    if (language && FindResourceA(language, templateName, MAKEINTRESOURCEA(5)))  // RT_DIALOG
        return language;
    return DRV_O_OwnModule();
}

const char* DRV_O_Text(uint16_t id, const char* fallback)
{
    return LangKeptText(id, fallback);
}

std::string DRV_O_FileFilter(uint16_t id, const char* fallback)
{
    std::string filter = DRV_O_Text(id, fallback);
    if (!filter.empty()) {
        // For "Tables|*.tab|" the last character makes '|' the separator, and each one becomes a
        // null. Together with the string's own terminator this gives the double null that ends a
        // file dialog filter. The text must end in its separator, or its last letter would be
        // replaced throughout.
        const char separator = filter.back();
        for (char& c : filter)
            if (c == separator)
                c = '\0';
    }
    return filter;
}

void DRV_O_ListColumns(HWND list, const uint16_t* ids, const char* const* fallbacks, int count)
{
    for (int c = 0; c < count; ++c) {
        std::string title = DRV_O_Text(ids[c], fallbacks[c]);
        LVCOLUMNA col;
        memset(&col, 0, sizeof(col));
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = const_cast<char*>(title.c_str());
        // The header's text width plus 16 pixels of margin.
        col.cx = ListView_GetStringWidth(list, title.c_str()) + 16;
        col.iSubItem = c;
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
}

void DRV_O_SetListCell(HWND list, int item, int column, const std::string& text)
{
    LVITEMA it;
    memset(&it, 0, sizeof(it));
    it.iSubItem = column;
    it.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

// The width includes a minus sign: 7 with three digits gives "007", -7 gives "-07".
std::string DRV_O_Padded(int value, int digits)
{
    char text[24];
    snprintf(text, sizeof(text), "%0*d", digits, value);
    return text;
}

void DRV_O_SelectListRow(HWND list, int item)
{
    // Index -1 addresses all rows, which clears any earlier selection first. For the same reason
    // item must be a real row index in the next call.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, item, FALSE);
}

void DRV_O_SetMaterialName(MaterialRec* row, const char* name)
{
    if (row && row->Name)
        snprintf(row->Name, DRV_O_MaterialTable::NAME_SIZE, "%.62s", name ? name : "");
}

// Null covers a missing table, an index outside 0 to Count - 1 and an empty slot alike, so callers
// need one test only.
MaterialRec* DRV_O_MaterialRow(MaterialInf* table, int i)
{
    if (!table || !table->Rows || i < 0 || i >= table->Count)
        return nullptr;
    return table->Rows[i];
}

// The two messages name their control differently: WM_HELP through the HELPINFO in lParam,
// WM_CONTEXTMENU as the window handle in wParam.
bool DRV_O_DialogHelp(UINT message, WPARAM wParam, LPARAM lParam, const DWORD* helpIds)
{
    if (message == WM_HELP) {
        WinHelpA(static_cast<HWND>(reinterpret_cast<HELPINFO*>(lParam)->hItemHandle), SVCaHelpFile(), HELP_WM_HELP,
                 reinterpret_cast<ULONG_PTR>(helpIds));
        return true;
    }
    if (message == WM_CONTEXTMENU) {
        WinHelpA(reinterpret_cast<HWND>(wParam), SVCaHelpFile(), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(helpIds));
        return true;
    }
    return false;
}
