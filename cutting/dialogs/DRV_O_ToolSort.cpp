// The tool order dialogs: "TOOLSORTDLG" (the 91 positions) and "TOOLSORTITEMDLG" (one position).
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"

#include "common/CLS_Language.h"
#include "common/WinProc.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
enum { ID_LIST = 1099, ID_UP = 1015, ID_DOWN = 1017, ID_EDIT = 1018, ID_ITEM_TEXT = 1104, ID_PAUSE = 1034, ID_NOTE = 1038 };
const UINT WM_REFILL = WM_APP + 1;

std::string Cell(HWND list, int item, int column, int limit = 512)
{
    std::string text(static_cast<size_t>(limit) + 1, '\0');
    LVITEMA it;
    memset(&it, 0, sizeof(it));
    it.iSubItem = column;
    it.pszText = &text[0];
    it.cchTextMax = limit + 1;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    text.resize(strlen(text.c_str()));
    return text;
}


std::string ToolText(int tool)
{
    char text[16];
    snprintf(text, sizeof(text), "%02d", tool);
    return text;
}

void WriteRow(HWND list, int item, int tool, int pause, const std::string& note)
{
    DRV_O_SetListCell(list, item, 0, ToolText(tool));
    DRV_O_SetListCell(list, item, 1, pause ? "ON" : "OFF");
    DRV_O_SetListCell(list, item, 2, note.substr(0, 249));
}


void SwapRows(HWND list, int a, int b)
{
    for (int c = 0; c < 3; ++c) {
        std::string ta = Cell(list, a, c), tb = Cell(list, b, c);
        DRV_O_SetListCell(list, a, c, tb);
        DRV_O_SetListCell(list, b, c, ta);
    }
}

// "TOOLSORTITEMDLG": one position's pause and note into the record.
INT_PTR ItemMessage(HWND dialog, DRV_O_ToolSortRec* rec, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        char text[32];
        snprintf(text, sizeof(text), "Tool %02d", rec->Tool);
        SetDlgItemTextA(dialog, ID_ITEM_TEXT, text);
        CheckDlgButton(dialog, ID_PAUSE, rec->StopAfter ? BST_CHECKED : BST_UNCHECKED);
        SendDlgItemMessageA(dialog, ID_NOTE, EM_LIMITTEXT, 512, 0);
        SetDlgItemTextA(dialog, ID_NOTE, rec->Note.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            rec->StopAfter = IsDlgButtonChecked(dialog, ID_PAUSE) ? 1 : 0;
            char note[511];
            GetDlgItemTextA(dialog, ID_NOTE, note, sizeof(note));
            rec->Note = note;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

INT_PTR DRV_O_SheetPages::ToolSort(HWND dialog, DRV_O_Father* d, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND list = GetDlgItem(dialog, ID_LIST);
    switch (message) {
    case WM_INITDIALOG: {
        ListView_DeleteAllItems(list);
        ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        const uint16_t ids[3] = {1178, 1179, 1180};
        const char* const fallbacks[3] = {"Tool #", "Pause after", "Note"};
        DRV_O_ListColumns(list, ids, fallbacks, 3);
        PostMessageA(dialog, WM_REFILL, 0, 0);
        return TRUE;
    }
    case WM_REFILL: {
        if (!d)
            return TRUE;
        ListView_DeleteAllItems(list);
        for (int n = 0; n < DRV_O_Father::TOOL_ORDER; ++n) {
            LVITEMA it;
            memset(&it, 0, sizeof(it));
            it.mask = LVIF_TEXT | LVIF_PARAM;
            it.iItem = n;
            std::string tool = ToolText(d->m_toolOrder[n].Tool);
            it.pszText = const_cast<char*>(tool.c_str());
            it.lParam = n;
            SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
            WriteRow(list, n, d->m_toolOrder[n].Tool, d->m_toolOrder[n].StopAfter, d->m_toolOrder[n].Note.c_str());
        }
        DRV_O_SelectListRow(list, 0);
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
        if (n->idFrom == ID_LIST && n->code == NM_DBLCLK) {
            SendMessageA(dialog, WM_COMMAND, ID_EDIT, 0);
            return TRUE;
        }
        if (n->idFrom == ID_LIST && n->code == LVN_ITEMCHANGED) {
            if (ListView_GetSelectedCount(list) == 0)
                SetFocus(list);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND: {
        const int s = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        const int count = ListView_GetItemCount(list);
        switch (LOWORD(wParam)) {
        case ID_UP:
            if (count >= 2 && s >= 0) {
                if (s > 0)
                    SwapRows(list, s, s - 1);
                DRV_O_SelectListRow(list, s > 0 ? s - 1 : s);
            }
            SetFocus(list);
            return TRUE;
        case ID_DOWN:
            if (count >= 2 && s >= 0) {
                if (s < count - 1)
                    SwapRows(list, s, s + 1);
                DRV_O_SelectListRow(list, s < count - 1 ? s + 1 : s);
            }
            SetFocus(list);
            return TRUE;
        case ID_EDIT: {
            if (s < 0)
                return TRUE;
            DRV_O_ToolSortRec rec;
            rec.Tool = atoi(Cell(list, s, 0).c_str());
            rec.StopAfter = Cell(list, s, 1) == "ON" ? 1 : 0;
            rec.Note = Cell(list, s, 2).c_str();
            INT_PTR r = ShowToolSortItemDialog(dialog, &rec);
            if (r == 1 || r == 2)
                WriteRow(list, s, rec.Tool, rec.StopAfter, rec.Note.c_str());
            DRV_O_SelectListRow(list, s);
            return TRUE;
        }
        case IDOK:
            if (d)
                for (int p = 0; p < DRV_O_Father::TOOL_ORDER && p < count; ++p) {
                    d->m_toolOrder[p].Tool = atoi(Cell(list, p, 0).c_str());
                    d->m_toolOrder[p].StopAfter = Cell(list, p, 1) == "ON" ? 1 : 0;
                    d->m_toolOrder[p].Note = Cell(list, p, 2, 511).c_str();
                }
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

INT_PTR ShowToolSortDialog(HWND owner, DRV_O_Father* driver)
{
    return DRV_O_RecordDialog<DRV_O_Father, &DRV_O_SheetPages::ToolSort>(driver).Show(owner, "TOOLSORTDLG");
}

INT_PTR ShowToolSortItemDialog(HWND owner, DRV_O_ToolSortRec* rec)
{
    return DRV_O_RecordDialog<DRV_O_ToolSortRec, &ItemMessage>(rec).Show(owner, "TOOLSORTITEMDLG");
}
