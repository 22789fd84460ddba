// Dialog 600 "New piece definition": style, piece name, size and width of a saved piece.
#include "tablet/PieceDefinition.h"
#include "tablet/CL_OPT.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseRes.h"
#include "common/CLS_Language.h"
#include "common/OwnedDialog.h"
#include <string>

// Edits one piece definition record through a modal dialog. The record is seeded from the option
// defaults, its texts are shown when the dialog opens, and OK reads them back, refuses while a
// field is empty, and otherwise stores style, size and width as the next defaults. The piece name
// is never a default, so it starts empty each time. The dialog works directly on the caller's
// record, which must outlive the call.
void FillPieceDefinition(PieceDefinition* pd, const CL_OPT& options)
{
    lstrcpynA(pd->style, options.defaultStyle, sizeof pd->style);
    pd->name[0] = 0;
    lstrcpynA(pd->size, options.defaultSize, sizeof pd->size);
    lstrcpynA(pd->width, options.defaultWidth, sizeof pd->width);
}

namespace {

void InitDialog(HWND dialog, PieceDefinition* pd)
{
    if (pd->style[0])
        SetDlgItemTextA(dialog, IDC_PD_STYLE, pd->style);
    else
        SendDlgItemMessageA(dialog, IDC_PD_STYLE, EM_LIMITTEXT, 33, 0);
    if (pd->name[0])
        SetDlgItemTextA(dialog, IDC_PD_NAME, pd->name);
    if (pd->size[0])
        SetDlgItemTextA(dialog, IDC_PD_SIZE, pd->size);
    if (pd->width[0])
        SetDlgItemTextA(dialog, IDC_PD_WIDTH, pd->width);
    // Each limit is one less than the count StoreDefinition reads with, for example 33 typed
    // characters for a read of 34, which leaves room for the terminating zero.
    SendDlgItemMessageA(dialog, IDC_PD_NAME, EM_LIMITTEXT, 33, 0);
    SendDlgItemMessageA(dialog, IDC_PD_SIZE, EM_LIMITTEXT, 5, 0);
    SendDlgItemMessageA(dialog, IDC_PD_WIDTH, EM_LIMITTEXT, 3, 0);
}

// The newline goes in even when the string cannot be loaded, so the text is never empty after a
// call and StoreDefinition still refuses the input.
void AddMissing(std::string& text, uint16_t id)
{
    const LangString s(id);
    text += "\n";
    text += s ? s : "";
}

void StoreDefinition(HWND dialog, PieceDefinition* pd)
{
    // The record is filled before the check, so after a refused OK it already holds the typed
    // texts. Take it as valid only when the dialog ended with 1.
    GetDlgItemTextA(dialog, IDC_PD_STYLE, pd->style, 34);
    GetDlgItemTextA(dialog, IDC_PD_NAME, pd->name, 34);
    GetDlgItemTextA(dialog, IDC_PD_SIZE, pd->size, 6);
    GetDlgItemTextA(dialog, IDC_PD_WIDTH, pd->width, 4);
    std::string missing;
    if (!pd->style[0])
        AddMissing(missing, IDS_STYLE_MISSING);
    if (!pd->name[0])
        AddMissing(missing, IDS_NAME_MISSING);
    if (!pd->size[0])
        AddMissing(missing, IDS_SIZE_MISSING);
    if (!pd->width[0])
        AddMissing(missing, IDS_WIDTH_MISSING);
    if (!missing.empty()) {
        DigiMessageText(dialog, missing.c_str(), IDS_DIGITISE_WARNING, MB_OK | MB_ICONSTOP);
        // Returning without EndDialog keeps the dialog open for the user to fill the gaps.
        return;
    }
    // Without options the defaults are not kept, but the dialog still ends with 1.
    if (CL_OPT* options = DigiOptions()) {
        lstrcpynA(options->defaultStyle, pd->style, sizeof options->defaultStyle);
        lstrcpynA(options->defaultSize, pd->size, sizeof options->defaultSize);
        lstrcpynA(options->defaultWidth, pd->width, sizeof options->defaultWidth);
        options->SaveDefaults();
    }
    EndDialog(dialog, 1);
}

// The piece definition over the caller's record.
class PieceDefinitionDialog : public sv::DialogObject {
public:
    explicit PieceDefinitionDialog(PieceDefinition* pd) : m_pd(pd) {}

protected:
    BOOL OnInit() override
    {
        InitDialog(m_hDlg, m_pd);
        return TRUE;
    }

    // OK stores the definition and ends with 1 once every field is filled; Cancel ends with 0.
    void OnOk() override
    {
        if (m_pd)
            StoreDefinition(m_hDlg, m_pd);
    }

private:
    PieceDefinition* m_pd;
};

}  // namespace

INT_PTR CALLBACK PieceDefinitionDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedDialog<PieceDefinitionDialog, PieceDefinition>::Proc(dialog, msg, wParam, lParam);
}

INT_PTR RunPieceDefinition(HWND owner, PieceDefinition* pd)
{
    return LangDialogBoxParam(MAKEINTRESOURCEA(IDD_PIECE_DEFINITION), owner, PieceDefinitionDlgProc, LPARAM(pd));
}
