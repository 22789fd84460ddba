/*
 * Runs two modal dialogs, each a stack object over a record the caller owns: the definition of a
 * new piece or hide, and the attribute of the next points. An init helper copies the record into
 * the controls, and OK runs the matching accept helper that copies the controls back. In the
 * definition dialog the accept helper ends the dialog itself, because it may refuse the input and
 * leave it open. In the attribute dialog clicks also pass through a handler that keeps excluding
 * boxes apart, and OK is accepted without a check.
 */
#include "digitizing/window/DGT_Dialogs.h"
#include "digitizing/window/DGT_DialogsRes.h"
#include "digitizing/model/DGT_Line.h"
#include "common/CLS_File.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "common/ModulePath.h"
#include "common/Points.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_Module.h"
#include "runtime/win/YrnMessageBox.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Help from the language's help file beside the module; without that file F1 opens nothing.
void DialogHelp(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The table of control and topic pairs holds only its terminating zeros, so no control is
    // mapped to a topic of its own.
    static const DWORD topics[] = {0, 0};
    const char* name = LangGetHelpFile();
    if (!name || !*name)
        return;
    const std::string file = GetModuleFolder(GetOwnModule()) + name;
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    // WM_HELP carries a HELPINFO in lParam, and its handle is a window only for HELPINFO_WINDOW,
    // not for a menu item. Any other message is handled as a context menu request, whose window is
    // in wParam.
    if (msg == WM_HELP) {
        const HELPINFO* h = reinterpret_cast<const HELPINFO*>(lParam);
        if (h && h->iContextType == HELPINFO_WINDOW)
            WinHelpA(HWND(h->hItemHandle), file.c_str(), HELP_WM_HELP, ULONG_PTR(topics));
    } else {
        WinHelpA(HWND(wParam), file.c_str(), HELP_CONTEXTMENU, ULONG_PTR(topics));
    }
}

// Clearing out first leaves an empty string if the control cannot be read. A longer text is cut to
// size - 1 characters plus the terminator, so size must be at least 1.
void TakeText(HWND dialog, int id, char* out, int size)
{
    out[0] = '\0';
    GetDlgItemTextA(dialog, id, out, size);
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void InitDefinition(HWND dialog, DGT_LineSet* set)
{
    // The limits come from sizeof, so these members must stay arrays; as pointers they would give
    // the pointer's size. One character is kept back for the terminator.
    struct { int id; const char* text; int limit; } edits[] = {
        {IDC_DGT_FILE, set->fileName, int(sizeof set->fileName) - 1},
        {IDC_DGT_NAME, set->name, int(sizeof set->name) - 1},
        {IDC_DGT_STYLE, set->style, int(sizeof set->style) - 1},
        {IDC_DGT_SIZE, set->size, int(sizeof set->size) - 1},
        {IDC_DGT_WIDTH, set->width, int(sizeof set->width) - 1},
    };
    for (const auto& e : edits) {
        SetDlgItemTextA(dialog, e.id, e.text);
        SendDlgItemMessageA(dialog, e.id, EM_LIMITTEXT, WPARAM(e.limit), 0);
    }
    char item[80];
    const int32_t materials = HN_MaterialTable::GetCount();
    for (int32_t i = 0; i < materials; ++i) {
        const char* name = HN_MaterialTable::GetName(i);
        snprintf(item, sizeof item, "%s", name ? name : "");
        SendDlgItemMessageA(dialog, IDC_DGT_MATERIAL, CB_ADDSTRING, 0, LPARAM(item));
    }
    // With an empty material table nothing can be selected; AcceptDefinition then gets CB_ERR and
    // leaves materialChoice as it was.
    SendDlgItemMessageA(dialog, IDC_DGT_MATERIAL, CB_SETCURSEL, 0, 0);
    for (int pen = 1; pen <= 16; ++pen) {
        snprintf(item, sizeof item, "%d", pen);
        SendDlgItemMessageA(dialog, IDC_DGT_PEN, CB_ADDSTRING, 0, LPARAM(item));
    }
    SendDlgItemMessageA(dialog, IDC_DGT_PEN, CB_SETCURSEL, 0, 0);
    Check(dialog, IDC_DGT_DEFAULT, false);
}

// Reads the controls into set, then judges completeness on the stored fields, so the name taken
// from the path counts, not the path as typed. The dialog ends with 1 only when that check passes.
void AcceptDefinition(HWND dialog, DGT_LineSet* set)
{
    char path[MAX_PATH * 2];
    TakeText(dialog, IDC_DGT_FILE, path, int(sizeof path));
    set->fileName[0] = '\0';
    if (path[0])
        CLS_FileName(path).GetName(set->fileName, sizeof set->fileName);
    TakeText(dialog, IDC_DGT_NAME, set->name, int(sizeof set->name));
    TakeText(dialog, IDC_DGT_STYLE, set->style, int(sizeof set->style));
    TakeText(dialog, IDC_DGT_SIZE, set->size, int(sizeof set->size));
    TakeText(dialog, IDC_DGT_WIDTH, set->width, int(sizeof set->width));
    const LRESULT material = SendDlgItemMessageA(dialog, IDC_DGT_MATERIAL, CB_GETCURSEL, 0, 0);
    if (material != CB_ERR)
        set->materialChoice = int32_t(material);
    const LRESULT pen = SendDlgItemMessageA(dialog, IDC_DGT_PEN, CB_GETCURSEL, 0, 0);
    // The pen list starts at 1 while its index starts at 0: index 4 is the line "5" and stores pen
    // 5.
    if (pen != CB_ERR)
        set->penNumber = int32_t(pen) + 1;

    // A hide needs only its name. A piece needs name, file, size and width; the style may stay
    // blank in both.
    const bool complete = set->materialMode ? set->name[0] != '\0'
                                            : set->name[0] && set->fileName[0] && set->size[0] && set->width[0];
    if (!complete) {
        const std::string text = LangText(IDS_DGT_NOT_SET, "Do not set any item!\r\nPlease verify all items.");
        const std::string caption = LangText(IDS_DGT_TITLE, "Sarvel Digitizing");
        YrnMessageBox(dialog, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP, GetOwnModule(), dialog,
                      YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
        // Returning without EndDialog keeps the dialog open with the typed texts for correction.
        return;
    }
    // In material mode materialChoice carries the state of the default box, 1 or 0, and replaces
    // any list index stored above.
    if (set->materialMode)
        set->materialChoice = Checked(dialog, IDC_DGT_DEFAULT) ? 1 : 0;
    EndDialog(dialog, 1);
}

// The text kinds of the type list, in list order, with their labels.
struct TextKind { uint16_t stringId; uint8_t pointType; const char* label; };
// The list index is also the row index here, so rows and list lines must keep the same order: the
// third line, index 2, stores point type 8.
const TextKind kTextKinds[] = {
    {1138, 3, "General label"},
    {1139, 7, "Style Label"},
    {1140, 8, "Piece Label  8"},
    {1141, 9, "Size/Width Label  9"},
    {1142, 23, "Piece Directory 23"},
};

// A label of a loaded language library, else the built-in one: the module's own string ids
// from 1138 on carry the shared cutting texts. The default language is the module itself, so a
// language counts only when its resources come from another library.
std::string TextKindLabel(const TextKind& k)
{
    std::string text;
    const HINSTANCE resources = g_Language.IsLoaded() ? g_Language.GetResourceModule() : nullptr;
    if (resources && resources != HN_ModuleInstance() && LoadWholeString(resources, k.stringId, text))
        return text;
    return k.label;
}

void EnableTextType(HWND dialog, bool on)
{
    EnableWindow(GetDlgItem(dialog, IDC_PA_TEXTTYPE), on ? TRUE : FALSE);
}

void InitPointAttr(HWND dialog, const ATR& a)
{
    Check(dialog, IDC_PA_PEN, a.IsPen());
    Check(dialog, IDC_PA_TURN, a.IsTurn());
    // Turn and smooth exclude each other, so an attribute reporting both shows only turn. The two
    // notch boxes below follow the same rule, with IDC_PA_SNOTCH winning.
    Check(dialog, IDC_PA_SMOOTH, a.IsSm() && !a.IsTurn());
    Check(dialog, IDC_PA_STENCIL, a.IsSt());
    Check(dialog, IDC_PA_DRILL, a.IsDrill());
    Check(dialog, IDC_PA_ARC, a.IsArc());
    Check(dialog, IDC_PA_NOTCH, a.IsNotch());
    Check(dialog, IDC_PA_SNOTCH, a.IsSNotch());
    Check(dialog, IDC_PA_WNOTCH, a.IsWNotch() && !a.IsSNotch());
    int selection = 0;
    for (int i = 0; i < int(sizeof kTextKinds / sizeof kTextKinds[0]); ++i) {
        SendDlgItemMessageA(dialog, IDC_PA_TEXTTYPE, CB_ADDSTRING, 0, LPARAM(TextKindLabel(kTextKinds[i]).c_str()));
        // Row 0 is the fallback for a point type not in the table, so only later rows need a
        // match: type 9 selects index 3, type 13 stays at 0.
        if (i > 0 && kTextKinds[i].pointType == a.GetTypPoint())
            selection = i;
    }
    SendDlgItemMessageA(dialog, IDC_PA_TEXTTYPE, CB_SETCURSEL, WPARAM(selection), 0);
    EnableTextType(dialog, false);
    // At most one of text, axis and annotation is checked, in this order of precedence, and the
    // type list is enabled only with text.
    if (a.IsText()) {
        Check(dialog, IDC_PA_TEXT, true);
        EnableTextType(dialog, true);
    } else if (a.IsAxis()) {
        Check(dialog, IDC_PA_AXIS, true);
    } else if (a.IsAnnotation()) {
        Check(dialog, IDC_PA_ANNOTATION, true);
    }
}

// A box that was just checked unchecks the boxes it excludes.
void PointAttrClicked(HWND dialog, int id)
{
    // CheckDlgButton sends no BN_CLICKED, so unchecking a box below does not come back here. Each
    // case must therefore do all the follow-up itself, such as disabling the type list when text
    // is unchecked for axis.
    const bool on = Checked(dialog, id);
    switch (id) {
    case IDC_PA_TURN:
        if (on)
            Check(dialog, IDC_PA_SMOOTH, false);
        break;
    case IDC_PA_SMOOTH:
        if (on)
            Check(dialog, IDC_PA_TURN, false);
        break;
    case IDC_PA_SNOTCH:
        if (on)
            Check(dialog, IDC_PA_WNOTCH, false);
        break;
    case IDC_PA_WNOTCH:
        if (on)
            Check(dialog, IDC_PA_SNOTCH, false);
        break;
    case IDC_PA_TEXT:
        if (on) {
            Check(dialog, IDC_PA_AXIS, false);
            Check(dialog, IDC_PA_ANNOTATION, false);
        }
        // Runs for both states, so unchecking text disables the list again.
        EnableTextType(dialog, on);
        break;
    case IDC_PA_AXIS:
    case IDC_PA_ANNOTATION:
        if (on) {
            Check(dialog, id == IDC_PA_AXIS ? IDC_PA_ANNOTATION : IDC_PA_AXIS, false);
            Check(dialog, IDC_PA_TEXT, false);
            EnableTextType(dialog, false);
        }
        break;
    default:
        break;
    }
}

void AcceptPointAttr(HWND dialog, ATR& a)
{
    if (Checked(dialog, IDC_PA_ANNOTATION))
        a.SetTypPoint(17);
    if (Checked(dialog, IDC_PA_TEXT)) {
        LRESULT sel = SendDlgItemMessageA(dialog, IDC_PA_TEXTTYPE, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 when nothing is selected; that and any index past the table fall
        // back to the general label, type 3.
        if (sel < 0 || sel >= LRESULT(sizeof kTextKinds / sizeof kTextKinds[0]))
            sel = 0;
        a.SetTypPoint(kTextKinds[sel].pointType);
    }
    a.SetPen(0, Checked(dialog, IDC_PA_PEN) ? 1 : 0);
    a.SetTurn(Checked(dialog, IDC_PA_TURN));
    a.SetSm(Checked(dialog, IDC_PA_SMOOTH));
    a.SetSt(Checked(dialog, IDC_PA_STENCIL));
    a.SetDrill(Checked(dialog, IDC_PA_DRILL));
    a.SetArc(Checked(dialog, IDC_PA_ARC));
    a.SetNotch(Checked(dialog, IDC_PA_NOTCH));
    a.SetSNotch(Checked(dialog, IDC_PA_SNOTCH));
    a.SetWNotch(Checked(dialog, IDC_PA_WNOTCH));
    if (Checked(dialog, IDC_PA_AXIS))
        a.SetTypPoint(13);
}

}  // namespace

namespace {

// "EDITSTYLENAME" or "EDITMATERIALNAME" over the session's line set.
class PieceDefDialog : public sv::DialogObject {
public:
    // The set is borrowed and must outlive the dialog. It may be null: the controls are then not
    // filled and OK ends like Cancel, with 0.
    explicit PieceDefDialog(DGT_LineSet* set) : m_set(set) {}

protected:
    BOOL OnInit() override
    {
        if (m_set)
            InitDefinition(m_hDlg, m_set);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        if (id == IDOK && m_set) {
            AcceptDefinition(m_hDlg, m_set);
            return TRUE;
        }
        if (id == IDCANCEL || id == IDOK) {
            EndDialog(m_hDlg, 0);
            return TRUE;
        }
        return TRUE;
    }

    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        DialogHelp(msg, wParam, lParam);
        return true;
    }

private:
    DGT_LineSet* m_set;
};

// "SETDIGPOINT" over the attribute of the next points.
class PointAttrBox : public sv::DialogObject {
public:
    explicit PointAttrBox(ATR* attribute) : m_attribute(attribute) {}

protected:
    BOOL OnInit() override
    {
        // Without an attribute the boxes show a default ATR, and OK has nothing to write and
        // returns 0.
        InitPointAttr(m_hDlg, m_attribute ? *m_attribute : ATR());
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        if (id == IDOK) {
            if (m_attribute)
                AcceptPointAttr(m_hDlg, *m_attribute);
            EndDialog(m_hDlg, m_attribute ? 1 : 0);
        } else if (id == IDCANCEL) {
            // BN_CLICKED is 0 and is also the code sent by the OK and Cancel buttons, so their ids
            // are tested first. Notifications of the type list, such as CBN_SELCHANGE, have other
            // codes and are ignored.
            EndDialog(m_hDlg, 0);
        } else if (code == BN_CLICKED) {
            PointAttrClicked(m_hDlg, id);
        }
        return TRUE;
    }

private:
    ATR* m_attribute;
};

}  // namespace

// The same materialMode flag picks the template here and the completeness rule in
// AcceptDefinition, so it must not change while the dialog is open. Null lines open the piece
// template.
INT_PTR DigitPieceDefDialog(HWND owner, DGT_LineSet* lines)
{
    PieceDefDialog dialog(lines);
    return LangDialogBoxParam(lines && lines->materialMode ? "EDITMATERIALNAME" : "EDITSTYLENAME", owner,
                              sv::DialogObject::Proc, LPARAM(&dialog));
}

INT_PTR PointAttrDialog(HWND owner, ATR* attribute)
{
    PointAttrBox dialog(attribute);
    return LangDialogBoxParam("SETDIGPOINT", owner, sv::DialogObject::Proc, LPARAM(&dialog));
}
