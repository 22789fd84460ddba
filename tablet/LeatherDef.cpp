// The leather definition dialog.
#include "tablet/LeatherDef.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseRes.h"
#include "common/CLS_Language.h"
#include "common/OwnedDialog.h"
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Shows a leather definition for editing and stores the checked input back into the caller's
// block. On opening, the name and the digitized area are filled in, the area also as the proposal
// for the requested one. OK gathers a message for each wrong field and shows them together,
// leaving the dialog open; without messages it ends with a result that tells the caller whether
// the area is to change.
void Init(HWND d, LeatherDefinition* def)
{
    if (def->name[0])
        SetDlgItemTextA(d, IDC_LD_NAME, def->name);
    SendDlgItemMessageA(d, IDC_LD_NAME, EM_LIMITTEXT, 49, 0);
    if (def->digitized > 0.0f) {
        char text[64];
        snprintf(text, sizeof text, "%f", double(def->digitized));
        SetDlgItemTextA(d, IDC_LD_DIGITIZED, text);
        SetDlgItemTextA(d, IDC_LD_REQUESTED, text);
    }
    SendDlgItemMessageA(d, IDC_LD_DIGITIZED, EM_LIMITTEXT, 20, 0);
    SendDlgItemMessageA(d, IDC_LD_REQUESTED, EM_LIMITTEXT, 20, 0);
}

void Ok(HWND d, LeatherDefinition* def)
{
    GetDlgItemTextA(d, IDC_LD_NAME, def->name, 49);
    // The name is already in the caller's block here, so it stays changed even when a message
    // follows or the dialog is then cancelled.
    std::string messages;
    auto add = [&messages](uint16_t id) {
        const LangString s(id);
        if (!messages.empty())
            messages += "\n";
        messages += s ? s : "";
    };
    if (!def->name[0])
        add(IDS_LEATHER_NAME_MISSING);
    const bool change = IsDlgButtonChecked(d, IDC_LD_CHANGE) == BST_CHECKED;
    if (change) {
        char text[20] = {};
        GetDlgItemTextA(d, IDC_LD_REQUESTED, text, sizeof text);
        const double v = atof(text);
        // atof gives 0 for text that is no number, so this form refuses that as well as zero,
        // negative values and NaN. The requested area is looked at only with the box checked.
        if (!(v > 0.0))
            add(IDS_WRONG_AREA);
        else
            def->requested = float(v);
    }
    if (!messages.empty()) {
        DigiMessageText(d, messages.c_str(), IDS_WARNING, MB_OK | MB_ICONSTOP);
        return;
    }
    EndDialog(d, change ? 2 : 1);
}

// "LEATHERDEF" over the caller's definition.
class LeatherDefinitionDialog : public sv::DialogObject {
public:
    explicit LeatherDefinitionDialog(LeatherDefinition* def) : m_def(def) {}

protected:
    BOOL OnInit() override
    {
        Init(m_hDlg, m_def);
        return TRUE;
    }

    // OK checks and stores the definition (it ends with 2 when the area is to change, else 1);
    // Cancel ends with 0.
    void OnOk() override
    {
        if (m_def)
            Ok(m_hDlg, m_def);
    }

private:
    LeatherDefinition* m_def;
};

}  // namespace

INT_PTR CALLBACK LeatherDefinitionDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedDialog<LeatherDefinitionDialog, LeatherDefinition>::Proc(dialog, msg, wParam, lParam);
}

INT_PTR RunLeatherDefinition(HWND owner, LeatherDefinition* def)
{
    return LangDialogBoxParam("LEATHERDEF", owner, LeatherDefinitionDlgProc, LPARAM(def));
}
