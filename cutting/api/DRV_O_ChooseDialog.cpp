// The device choice dialog "CHOOSEPLOTTER" and the interface members that run it and the sheets.
#include "cutting/api/DRV_O_ChooseDialog.h"
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/DRV_O_DERODA.h"
#include "cutting/output/DRV_O_VCDNumbers.h"
#include "cutting/driver/DRV_O_Father.h"

#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/OPT_RegOptions.h"
#include "common/WinProc.h"
#include "common/OwnedDialog.h"
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/driver/DRV_O_MaterialTable.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {
// Lets the user pick the machine model of a virtual cutting device and opens the option and job
// sheets for it. The model table fills the list, whose item data carry the type codes; the dialog
// preselects the stored "TypDriver" and leaves the choice in the interface's m_typeCode. Options
// writes that code to the registry, and Options and EditJobs then call InitDriver, show their
// sheet and free the driver again. Both put the caller's VCD into m_selectedVCD for the duration
// and restore the former one before they return.
const DRV_O_ModelEntry MODELS[] = {
    {0x1000, nullptr},
    {0x1001, "HP7475"},
    {0x3002, "Z\xFCnd P 700"},
    {0x3001, "Z\xFCnd P 1200"},
    {0x3008, "Z\xFCnd LC 1400"},
    {0x3003, "Z\xFCnd LC 1800"},
    {0x3004, "Z\xFCnd LC 2400"},
    {0x3005, "Z\xFCnd M-Line"},
    {0x3006, "Z\xFCnd L-Line"},
    {0x3007, "Z\xFCnd XL-Line"},
    {0x3009, "Z\xFCnd M-800 X<->Y"},
    {0x300a, "Z\xFCnd M-1200 X<->Y"},
    {0x300b, "Z\xFCnd XL-1200"},
    {0x4001, "Graphtec 2200-50"},
    {0x4002, "Graphtec 5000 Series"},
    {0x4003, "Graphtec 2200-90"},
    {0x4004, "Graphtec 2200-200"},
    {0x2002, "Wild TA2"},
    {0x2003, "Wild TA2BL"},
    {0x2004, "Wild TA10"},
    {0x2005, "Wild TA10BL"},
    {0x2007, "Wild TA10BXL"},
    {0x2006, "Wild TA30"},
    {0x2001, "Wild TA100"},
    {0x2008, "Wild TA100BL"},
    {0x2009, "Wild TA100BXL"},
    {0x5001, "Roland PNC 1610"},
    {0x5002, "Roland PNC 1910"},
    {0x6001, "Comelz HPGL"},
    {0x6002, "Comelz G-code"},
    {0x7001, "WaterJet"},
};
const int MODEL_COUNT = static_cast<int>(sizeof(MODELS) / sizeof(MODELS[0]));
const int ID_LIST = 1009, ID_PICTURE = 1104;
const DWORD HELP_IDS[] = {ID_LIST, 20, 0, 0};

// Takes the type code from the item data of the selected row, so the list must be filled and a row
// set first. Without a selection the picture stays as it is.
void ShowPicture(HWND dialog)
{
    HWND list = GetDlgItem(dialog, ID_LIST);
    LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR)
        return;
    uint32_t code = static_cast<uint32_t>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    HBITMAP picture = LoadBitmapA(DRV_O_OwnModule(), DRV_O_FamilyPicture(code));
    // STM_SETIMAGE hands back the bitmap it replaces and leaves it to the caller, so without the
    // deletion below each change of model would leak one.
    HBITMAP old = reinterpret_cast<HBITMAP>(SendDlgItemMessageA(dialog, ID_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                                                                 reinterpret_cast<LPARAM>(picture)));
    if (old && old != picture)
        DeleteObject(old);
}
}  // namespace

// The table is static, so the caller must not free it. No entry marks its end: a caller that walks
// it needs the count.
const DRV_O_ModelEntry* DRV_O_ChoiceModels(int* count)
{
    if (count)
        *count = MODEL_COUNT;
    return MODELS;
}

const char* DRV_O_ModelDisplayName(uint32_t typeCode)
{
    // Only 0x1000 has a null name and takes its text from the language strings, so a null name
    // must not reach the caller.
    for (const DRV_O_ModelEntry& m : MODELS)
        if (m.typeCode == typeCode)
            return m.name ? m.name : DRV_O_Text(1139, "HP-GL compatible");
    return "";
}

// The result is either a real string or a number packed into a pointer, so it may only go to
// resource functions and must not be read as text.
LPCSTR DRV_O_FamilyPicture(uint32_t code)
{
    if (code < 0x1000)
        return "OTHER";
    // Codes from 0x7000 up share one picture; by the division below, 0x8001 would ask for resource
    // 8000.
    if (code >= 0x7000)
        return MAKEINTRESOURCEA(7000);
    // The integer division drops the model digits and keeps the family: 0x3008 / 0x1000 is 3,
    // which gives resource 3000.
    return MAKEINTRESOURCEA(code / 0x1000 * 1000);
}

// The device choice over the interface (its parameter); made at WM_INITDIALOG by
// SetPlotterDlgProc, deleted with the window.
class DRV_O_PlotterDialog : public sv::DialogObject {
public:
    explicit DRV_O_PlotterDialog(DRV_O_DERODA* self) : m_self(self) {}

protected:
    // Reads the stored model of the VCD in m_selectedVCD and fills the list. When the registry
    // section cannot be opened the list stays empty, so OnOk finds no selection and the dialog can
    // only be cancelled.
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        DRV_O_DERODA* self = m_self;
        self->m_lastError = 0;
        if (self->m_driver)
            self->FreeDriver();
        std::unique_ptr<OPT_RegOptions> reg(new (std::nothrow) OPT_RegOptions(
            self->m_brandRoot.c_str(), self->m_productKey.c_str(), DRV_O_VcdSection(self->m_selectedVCD).c_str()));
        if (!reg || !reg->IsValid()) {
            self->m_lastError = 16;
            return TRUE;
        }
        self->m_typeCode = static_cast<int32_t>(reg->GetDword("TypDriver", 0, 1));
        HWND list = GetDlgItem(dialog, ID_LIST);
        SendMessageA(list, CB_RESETCONTENT, 0, 0);
        // A stored code that the table does not hold, such as 0, leaves row 0 selected; pressing
        // OK then takes 0x1000.
        int selected = 0;
        for (int i = 0; i < MODEL_COUNT; ++i) {
            // The code stands where a string pointer would go, which needs an owner-drawn list
            // that stores no strings; OnDrawItem turns it back into the name.
            LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, static_cast<LPARAM>(MODELS[i].typeCode));
            SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(MODELS[i].typeCode));
            if (MODELS[i].typeCode == static_cast<uint32_t>(self->m_typeCode))
                selected = i;
        }
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the first picture has to be set by hand.
        ShowPicture(dialog);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        if (id == ID_LIST && code == CBN_SELCHANGE) {
            ShowPicture(m_hDlg);
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }

    // OK takes the model chosen (none chosen: the dialog stays); Cancel ends with 0.
    void OnOk() override
    {
        LRESULT sel = SendDlgItemMessageA(m_hDlg, ID_LIST, CB_GETCURSEL, 0, 0);
        if (sel == CB_ERR || !m_self)
            return;
        // Changes only the interface's copy; Options writes it to the registry after the dialog
        // has closed.
        m_self->m_typeCode =
            static_cast<int32_t>(SendDlgItemMessageA(m_hDlg, ID_LIST, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
        EndDialog(m_hDlg, 1);
    }

    bool OnMeasureItem(int, MEASUREITEMSTRUCT& m) override
    {
        if (m.CtlID == ID_LIST)
            m.itemHeight = 16;
        return true;
    }

    bool OnDrawItem(int, const DRAWITEMSTRUCT& d) override
    {
        // An item number of -1 means that there is no row to draw, and the item data then hold no
        // type code.
        if (d.CtlID != ID_LIST || d.itemID == static_cast<UINT>(-1))
            return true;
        // Only the text and the focus frame are indented; the background fills the whole row, and
        // must do so before the text, which is drawn transparent.
        RECT r = d.rcItem;
        r.left += 10;
        if (d.itemState & ODS_SELECTED) {
            FillRect(d.hDC, &d.rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(d.hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            FillRect(d.hDC, &d.rcItem, GetSysColorBrush(COLOR_WINDOW));
            SetTextColor(d.hDC, GetSysColor(COLOR_WINDOWTEXT));
        }
        SetBkMode(d.hDC, TRANSPARENT);
        const char* name = DRV_O_ModelDisplayName(static_cast<uint32_t>(d.itemData));
        DrawTextA(d.hDC, name, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (d.itemState & ODS_FOCUS)
            DrawFocusRect(d.hDC, &r);
        return true;
    }

    void OnDestroy() override
    {
        // Setting a null image returns the last picture, which the control does not free itself.
        HBITMAP old = reinterpret_cast<HBITMAP>(SendDlgItemMessageA(m_hDlg, ID_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, 0));
        if (old)
            DeleteObject(old);
    }

    bool OnHelp(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return DRV_O_DialogHelp(message, wParam, lParam, HELP_IDS);
    }

private:
    // Not owned; the interface must outlive the dialog.
    DRV_O_DERODA* m_self;
};

// Callers open the dialog with this procedure and the interface as the parameter, so the
// procedure makes the dialog's object itself.
LRESULT CALLBACK DRV_O_DERODA::SetPlotterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return OwnedDialog<DRV_O_PlotterDialog, DRV_O_DERODA>::Proc(dialog, message, wParam, lParam);
}

// Returns 1 when the sheet was shown, else 0. The selection is restored at the end, but m_typeCode
// keeps the model of vcd.
int DRV_O_DERODA::Options(HWND owner, int vcd, int choose)
{
    const int32_t kept = m_selectedVCD;
    // The dialog's OnInit and the section below must mean the same VCD, and OnInit finds its own
    // through this member.
    m_selectedVCD = vcd;
    int ok = 0;
    int changed = 0;
    const std::string section = DRV_O_VcdSection(vcd);
    // A real VCD with choose 0 goes straight to its sheet, provided that a model is stored; a vcd
    // of -1 goes through the dialog whatever choose says.
    if (!choose && vcd != -1) {
        std::unique_ptr<OPT_RegOptions> reg(
            new (std::nothrow) OPT_RegOptions(m_brandRoot.c_str(), m_productKey.c_str(), section.c_str()));
        if (!reg || !reg->IsValid())
            m_lastError = 16;
        else {
            m_typeCode = static_cast<int32_t>(reg->GetDword("TypDriver", 0, 1));
            ok = m_typeCode >= 1;
        }
    } else {
        ok = LangDialogBoxParam("CHOOSEPLOTTER", owner, reinterpret_cast<DLGPROC>(&SetPlotterDlgProc),
                                reinterpret_cast<LPARAM>(this)) == 1;
        std::unique_ptr<OPT_RegOptions> reg(
            new (std::nothrow) OPT_RegOptions(m_brandRoot.c_str(), m_productKey.c_str(), section.c_str()));
        if (!reg || !reg->IsValid()) {
            m_lastError = 16;
            changed = 1;
            ok = 0;
        } else {
            // Must compare before the write below replaces the old code. With 0x3001 stored and
            // 0x3008 chosen, changed becomes 1 and the sheet is told so.
            if (vcd != -1)
                changed = reg->GetDword("TypDriver", 0, 1) != static_cast<DWORD>(m_typeCode);
            reg->WriteDword("TypDriver", static_cast<DWORD>(m_typeCode), 1);
        }
    }
    if (ok) {
        if (InitDriver()) {
            DRV_O_SheetPages::ShowOptionsSheet(m_driver, owner, vcd, m_units, changed);
            FreeDriver();
        } else
            ok = 0;
    }
    m_selectedVCD = kept;
    return ok ? 1 : 0;
}

// Works as Options does without the model choice: a VCD with no stored model (code below 1) gives
// 0 and no sheet.
int DRV_O_DERODA::EditJobs(HWND owner, int vcd, int flag)
{
    const int32_t kept = m_selectedVCD;
    m_selectedVCD = vcd;
    int ok = 0;
    std::unique_ptr<OPT_RegOptions> reg(new (std::nothrow) OPT_RegOptions(
        m_brandRoot.c_str(), m_productKey.c_str(), DRV_O_VcdSection(vcd).c_str()));
    if (!reg || !reg->IsValid())
        m_lastError = 16;
    else {
        m_typeCode = static_cast<int32_t>(reg->GetDword("TypDriver", 0, 1));
        ok = m_typeCode >= 1;
    }
    // Lets go of the registry section before the driver is built and the sheet runs.
    reg.reset();
    if (ok) {
        if (InitDriver()) {
            DRV_O_SheetPages::ShowJobsSheet(m_driver, owner, vcd, m_units, flag);
            FreeDriver();
        } else
            ok = 0;
    }
    m_selectedVCD = kept;
    return ok ? 1 : 0;
}
