// The property sheet "Material Database options": directory (shown only), miscellaneous
// settings and the custom column headers. Pages work on the options object and store on
// Apply, each page only its own values.
#include "materialdb/HidebookIds.h"
#include "materialdb/HidebookModule.h"
#include "materialdb/MaterialOptions.h"

#include "common/MTH_Units.h"
#include "common/WinProc.h"

#include <commctrl.h>
#include <prsht.h>
#include <cstring>
#include <string>

namespace {

// A page of the sheet over the options object. The sheet tells every page of an Apply: a page
// stores only what it changed since its last store.
class OptionsPage : public sv::PropertyPage {
public:
    // The page keeps a reference, so the options object must outlive it, and what Apply takes over
    // lands directly in the caller's object.
    OptionsPage(const char* templateName, UINT title, CLOPTION_SYSTEM& options)
        : PropertyPage(HidebookModule(), templateName, HidebookText(title).c_str()), m_options(options)
    {
    }

protected:
    // Sets the page's own flag besides calling Changed(), because TakeChanged looks only at that
    // flag.
    void MarkChanged()
    {
        m_changed = true;
        Changed();
    }
    // Reads and clears the flag in one step, so a second Apply without a new edit finds false and
    // stores nothing.
    bool TakeChanged()
    {
        const bool was = m_changed;
        m_changed = false;
        return was;
    }

    CLOPTION_SYSTEM& m_options;

private:
    bool m_changed = false;
};

// Only fills its fields. It overrides neither OnCommand nor OnApply, so text in them never gets
// back into the options.
class PathsPage : public OptionsPage {
public:
    explicit PathsPage(CLOPTION_SYSTEM& o) : OptionsPage("PATHS", IDS_PAGE_PATHS, o) {}

protected:
    BOOL OnInit() override
    {
        SetText(IDC_MATERIAL_DIR, m_options.materialDirectory);
        SetText(IDC_GROUP_DBF, m_options.nameGroupDbf);
        SetText(IDC_MATERIAL_DBF, m_options.nameMaterialDbf);
        return TRUE;
    }
};

class MiscPage : public OptionsPage {
public:
    explicit MiscPage(CLOPTION_SYSTEM& o) : OptionsPage("OPTIONS", IDS_PAGE_OPTIONS, o) {}

protected:
    BOOL OnInit() override
    {
        const CLOPTION_SYSTEM& o = m_options;
        HWND units = Item(IDC_UNIT_SYSTEM);
        // The position in the list doubles as the stored value, 0 imperial and 1 metric, so the
        // order of these two calls matters.
        SendMessageA(units, CB_ADDSTRING, 0, LPARAM(HidebookText(IDS_IMPERIAL).c_str()));
        SendMessageA(units, CB_ADDSTRING, 0, LPARAM(HidebookText(IDS_METRIC).c_str()));
        SendMessageA(units, CB_SETCURSEL, WPARAM(o.unitSystem == 1 ? 1 : 0), 0);
        HWND area = Item(IDC_AREA_UNIT);
        // Units are added in the order of their enum values, which lets OnApply store the list
        // position as areaUnit.
        for (int u = 0; u <= 6; ++u)
            SendMessageA(area, CB_ADDSTRING, 0,
                         LPARAM(MTH_Units2::GetName(static_cast<MTH_Units2::UNITS>(u))));
        // An areaUnit outside 0 to 6, say 9, shows entry 4. The option itself keeps 9 until a
        // changed page is applied.
        SendMessageA(area, CB_SETCURSEL, WPARAM(o.areaUnit >= 0 && o.areaUnit <= 6 ? o.areaUnit : 4), 0);
        Check(IDC_CUSTOM_NAMES, o.useCustomerColumnNames);
        Check(IDC_TYPES_SUBCLASS, o.useTypesAsSubclass);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the selections made in OnInit don't mark the
        // page as changed.
        if (((id == IDC_UNIT_SYSTEM || id == IDC_AREA_UNIT) && code == CBN_SELCHANGE) ||
            ((id == IDC_CUSTOM_NAMES || id == IDC_TYPES_SUBCLASS) && code == BN_CLICKED))
            MarkChanged();
        return FALSE;
    }
    LONG_PTR OnApply() override
    {
        if (!TakeChanged())
            return PSNRET_NOERROR;
        CLOPTION_SYSTEM& o = m_options;
        // No selection gives -1, which counts as imperial here; for the area unit below it leaves
        // the old value.
        o.unitSystem = int(SendDlgItemMessageA(Hwnd(), IDC_UNIT_SYSTEM, CB_GETCURSEL, 0, 0)) == 1 ? 1 : 0;
        const int area = int(SendDlgItemMessageA(Hwnd(), IDC_AREA_UNIT, CB_GETCURSEL, 0, 0));
        if (area >= 0)
            o.areaUnit = area;
        o.useCustomerColumnNames = Checked(IDC_CUSTOM_NAMES);
        o.useTypesAsSubclass = Checked(IDC_TYPES_SUBCLASS);
        // Null keeps the stored window rectangle untouched. Save writes all the main values,
        // including those this page doesn't show.
        o.Save(nullptr);
        return PSNRET_NOERROR;
    }
};

// In the order of columnName, since the page pairs edit i with name i. The CSV export relies on
// the same order for its headings.
const int kColumnEdits[6] = {IDC_COLNAME_NAME, IDC_COLNAME_CODE, IDC_COLNAME_TYPE,
                             IDC_COLNAME_COLOR, IDC_COLNAME_JOB, IDC_COLNAME_NOTE};

class ColumnsPage : public OptionsPage {
public:
    explicit ColumnsPage(CLOPTION_SYSTEM& o) : OptionsPage("COLUMNMATERIALNAME", IDS_PAGE_COLUMNS, o) {}

protected:
    BOOL OnInit() override
    {
        for (int i = 0; i < 6; ++i) {
            // 62 characters and the terminator fill the 63 bytes of a columnName row, so what can
            // be typed also fits when read back.
            SendDlgItemMessageA(Hwnd(), kColumnEdits[i], EM_LIMITTEXT, 62, 0);
            SetText(kColumnEdits[i], m_options.columnName[i]);
        }
        // The texts set above are no change of the operator's.
        m_ready = true;
        return TRUE;
    }
    INT_PTR OnCommand(int, int code, HWND) override
    {
        if (code == EN_CHANGE && m_ready)
            MarkChanged();
        return FALSE;
    }
    LONG_PTR OnApply() override
    {
        if (!TakeChanged())
            return PSNRET_NOERROR;
        // An emptied field is stored as an empty name, which makes the export use the standard
        // heading for that column.
        for (int i = 0; i < 6; ++i)
            GetDlgItemTextA(Hwnd(), kColumnEdits[i], m_options.columnName[i], 63);
        m_options.SaveColumnNames();
        return PSNRET_NOERROR;
    }

private:
    // Setting an edit's text sends EN_CHANGE. Without this flag, opening the page would already
    // count as a change, and Apply would store the names.
    bool m_ready = false;
};

// Called by the property sheet itself. The sheet is moved at PSCB_INITIALIZED, when its window
// exists and can be measured.
int CALLBACK CentreSheet(HWND sheet, UINT msg, LPARAM)
{
    if (msg == PSCB_INITIALIZED) {
        HWND owner = GetWindow(sheet, GW_OWNER);
        RECT o, s;
        if (owner && GetWindowRect(owner, &o) && GetWindowRect(sheet, &s)) {
            const int w = s.right - s.left, h = s.bottom - s.top;
            // Half the difference in size is added to the owner's corner: an owner from 100 to 900
            // and a sheet 400 wide give 100 + (800 - 400) / 2 = 300. A sheet larger than its owner
            // sticks out equally on both sides. SWP_NOSIZE makes the two zeros count for nothing.
            SetWindowPos(sheet, nullptr, o.left + ((o.right - o.left) - w) / 2,
                         o.top + ((o.bottom - o.top) - h) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return 0;
}

}  // namespace

INT_PTR ShowOptions(HWND owner, CLOPTION_SYSTEM* options)
{
    if (!options)
        return -1;
    // The pages are locals that share one options object, and they have to exist for as long as
    // the sheet is running.
    PathsPage paths(*options);
    MiscPage misc(*options);
    ColumnsPage columns(*options);
    sv::SheetExtras extras;
    extras.module = HidebookModule();
    extras.callback = CentreSheet;
    // Pages count from 0 in the order of the braces, so 1 opens the sheet on misc; reordering them
    // changes the opening page.
    return sv::ShowPropertySheet(owner, HidebookText(IDS_OPTIONS_TITLE).c_str(), {paths, misc, columns}, 1, 0,
                                 extras);
}
