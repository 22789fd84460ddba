// The editor's modal dialogs and the records they exchange.
#include "pieceeditor/editor/EdDialogs.h"
#include "pieceeditor/editor/EdDialogsResource.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs the editor's modal dialogs over records that belong to the caller. Each public function
// goes through Run, which builds a RecordDialog subclass on the stack and passes its address to
// the dialog procedure. Show then copies the record into the controls, Other reacts to clicks and
// selections, and OK calls Store to copy the controls back. The point dialogs share ShowPoint,
// ReadPoint and PointRules, which keep contradictory flags from being ticked together.
bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// A null text is added as an empty entry, so the list positions still match the caller's array.
void AddString(HWND combo, const char* text)
{
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(text ? text : ""));
}

// Both ends are included, so in an unsorted, empty list a number sits at position number - first.
void AddNumbers(HWND combo, int first, int last)
{
    char text[16];
    for (int i = first; i <= last; ++i) {
        std::snprintf(text, sizeof text, "%d", i);
        AddString(combo, text);
    }
}

// Returns -1 (CB_ERR) when nothing is selected; callers test for it before using the result as an
// index.
int Selection(HWND dialog, int id)
{
    return int(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

// The format must take exactly one double, which is why whole numbers are passed as double with
// "%.0f".
void SetFormatted(HWND dialog, int id, const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    SetDlgItemTextA(dialog, id, text);
}

// Text beyond 255 characters is cut off.
std::string TextOf(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The leading decimal number of a text; 0 when it has none.
float ParseFloat(const std::string& text)
{
    // Text after the number is ignored, so "12.5 cm" gives 12.5.
    return float(std::strtod(text.c_str(), nullptr));
}

// The text kinds of the combo box and the point types they stand for.
const int32_t kTextTypes[5] = {3, 7, 8, 9, 23};

// The search starts at 1 because position 0 serves both type 3 and any type not in the table. Type
// 8 gives 2, and ReadPoint turns 2 back into 8.
int TextKindOf(int32_t type)
{
    for (int i = 1; i < 5; ++i)
        if (kTextTypes[i] == type)
            return i;
    return 0;
}

// ---------------------------------------------------------------------------- point controls

struct FlagControl {
    int id;
    // A pointer to member lets ReadPoint fill every flag in one loop.
    uint8_t EdPointRecord::*flag;
};

// Only ReadPoint uses this table. ShowPoint ticks the boxes one by one because of its exclusions,
// so a new flag needs an entry here and a line there.
const FlagControl kFlags[] = {
    {IDC_PT_PEN, &EdPointRecord::penDown},     {IDC_PT_TURN, &EdPointRecord::turn},
    {IDC_PT_SMOOTH, &EdPointRecord::smooth},   {IDC_PT_STENCIL, &EdPointRecord::stencil},
    {IDC_PT_DRILL, &EdPointRecord::drill},     {IDC_PT_ARC, &EdPointRecord::arc},
    {IDC_PT_NOTCH, &EdPointRecord::notch},     {IDC_PT_SNOTCH, &EdPointRecord::sizeNotch},
    {IDC_PT_WNOTCH, &EdPointRecord::widthNotch}, {IDC_PT_AXIS, &EdPointRecord::axis},
    {IDC_PT_TEXT, &EdPointRecord::text},       {IDC_PT_ANNOTATION, &EdPointRecord::annotation},
};

void EnableTextKind(HWND dialog, bool on)
{
    EnableWindow(GetDlgItem(dialog, IDC_PT_TEXTKIND), on ? TRUE : FALSE);
}

// DoublePointDialog shows points repeatedly in one dialog, so a list already filled is left alone.
// The strings must follow the order of kTextTypes.
void FillTextKinds(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, IDC_PT_TEXTKIND);
    if (SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0)
        return;
    for (int i = 0; i < 5; ++i)
        AddString(combo, LangText(uint16_t(IDS_TEXTKIND_BASE + i)).c_str());
}

// A record may hold flags that exclude each other, so only the winner is ticked: turn beats
// smooth, and size notch beats width notch. With smooth and turn both set, only turn is ticked,
// and OK then stores smooth as 0. Pass position as false for a dialog without coordinate fields.
void ShowPoint(HWND dialog, const EdPointRecord& r, bool position)
{
    Check(dialog, IDC_PT_PEN, r.penDown);
    Check(dialog, IDC_PT_TURN, r.turn);
    Check(dialog, IDC_PT_SMOOTH, r.smooth && !r.turn);
    Check(dialog, IDC_PT_STENCIL, r.stencil);
    Check(dialog, IDC_PT_DRILL, r.drill);
    Check(dialog, IDC_PT_ARC, r.arc);
    Check(dialog, IDC_PT_NOTCH, r.notch);
    Check(dialog, IDC_PT_SNOTCH, r.sizeNotch);
    Check(dialog, IDC_PT_WNOTCH, r.widthNotch && !r.sizeNotch);
    FillTextKinds(dialog);
    SendDlgItemMessageA(dialog, IDC_PT_TEXTKIND, CB_SETCURSEL, WPARAM(TextKindOf(r.type)), 0);
    EnableTextKind(dialog, false);
    // Text, axis and annotation exclude each other; a text point wins.
    Check(dialog, IDC_PT_TEXT, r.text);
    Check(dialog, IDC_PT_AXIS, !r.text && r.axis);
    Check(dialog, IDC_PT_ANNOTATION, !r.text && !r.axis && r.annotation);
    if (r.text)
        EnableTextKind(dialog, true);
    if (position) {
        SendDlgItemMessageA(dialog, IDC_PT_X, EM_LIMITTEXT, 32, 0);
        SendDlgItemMessageA(dialog, IDC_PT_Y, EM_LIMITTEXT, 32, 0);
        // ReadPoint parses this text again, so an x of 1.234 shown as 1.23 is also stored as 1.23
        // on OK.
        SetFormatted(dialog, IDC_PT_X, "%0.2f", r.x);
        SetFormatted(dialog, IDC_PT_Y, "%0.2f", r.y);
    }
}

void ReadPoint(HWND dialog, EdPointRecord* r, bool position)
{
    for (const FlagControl& f : kFlags)
        r->*f.flag = Checked(dialog, f.id) ? 1 : 0;
    const int kind = Selection(dialog, IDC_PT_TEXTKIND);
    // No selection is stored as type 3, the first kind.
    r->type = kTextTypes[kind >= 0 && kind < 5 ? kind : 0];
    if (position) {
        r->x = ParseFloat(TextOf(dialog, IDC_PT_X));
        r->y = ParseFloat(TextOf(dialog, IDC_PT_Y));
    }
}

// The exclusions while the dialog is open. True when the command was one of the flag boxes.
bool PointRules(HWND dialog, int id)
{
    // Only ticking a box clears its rivals; unticking one leaves them as they are.
    const bool on = Checked(dialog, id);
    switch (id) {
    case IDC_PT_SMOOTH:
        if (on) Check(dialog, IDC_PT_TURN, false);
        return true;
    case IDC_PT_TURN:
        if (on) Check(dialog, IDC_PT_SMOOTH, false);
        return true;
    case IDC_PT_SNOTCH:
        if (on) Check(dialog, IDC_PT_WNOTCH, false);
        return true;
    case IDC_PT_WNOTCH:
        if (on) Check(dialog, IDC_PT_SNOTCH, false);
        return true;
    case IDC_PT_TEXT:
        if (on) {
            Check(dialog, IDC_PT_AXIS, false);
            Check(dialog, IDC_PT_ANNOTATION, false);
        }
        EnableTextKind(dialog, on);
        return true;
    case IDC_PT_AXIS:
    case IDC_PT_ANNOTATION:
        if (on) {
            Check(dialog, id == IDC_PT_AXIS ? IDC_PT_ANNOTATION : IDC_PT_AXIS, false);
            Check(dialog, IDC_PT_TEXT, false);
            // Check sends no click notification, so clearing the text box above does not run its
            // own case, and the kind list has to be disabled here.
            EnableTextKind(dialog, false);
        }
        return true;
    default:
        return false;
    }
}

// The life of every dialog: help and the context menu are swallowed, WM_INITDIALOG keeps the
// record and shows it, OK stores it and ends with 1, Cancel ends with 0, other commands go to
// `other`; every other message is left to the dialog manager.
// A dialog over its record: WM_INITDIALOG shows it, OK stores it and ends with 1, Cancel ends
// with 0, any other command goes to Other; F1 and the context menu are answered with nothing.
template <class T> class RecordDialog : public sv::DialogObject {
public:
    // The record is borrowed, not copied, and must outlive the dialog.
    explicit RecordDialog(T* record) : m_record(record) {}

protected:
    virtual void Show(HWND dialog, T* record) = 0;
    virtual void Store(HWND dialog, T* record) = 0;
    virtual void Other(HWND, T*, int, int) {}

    BOOL OnInit() override
    {
        Show(m_hDlg, m_record);
        return TRUE;
    }

    // OK closes the dialog whatever was typed, since Store can't refuse. Each Store therefore has
    // to settle what empty or invalid input means for its record.
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        if (id == IDOK) {
            Store(m_hDlg, m_record);
            EndDialog(m_hDlg, 1);
        } else if (id == IDCANCEL) {
            EndDialog(m_hDlg, 0);
        } else {
            Other(m_hDlg, m_record, id, code);
        }
        return TRUE;
    }

    // F1 and the context menu: nothing to show.
    bool OnHelp(UINT, WPARAM, LPARAM) override { return true; }

private:
    T* m_record;
};

// ------------------------------------------------------------------------------- procedures

class PointDialog : public RecordDialog<EdPointRecord> {
public:
    using RecordDialog::RecordDialog;

protected:
    void Show(HWND dialog, EdPointRecord* r) override
    {
        ShowPoint(dialog, *r, true);
        char text[48];
        std::snprintf(text, sizeof text, "%d / %d", int(r->index - r->firstIndex + 1), int(r->index));
        SetDlgItemTextA(dialog, IDC_PT_INDEX, text);
    }

    void Store(HWND dialog, EdPointRecord* r) override
    {
        ReadPoint(dialog, r, true);
    }

    void Other(HWND dialog, EdPointRecord*, int id, int) override
    {
        PointRules(dialog, id);
    }
};

class PointFlagsDialog : public RecordDialog<EdPointRecord> {
public:
    using RecordDialog::RecordDialog;

protected:
    // Adding is preselected, and the coordinates are left out because this dialog edits flags
    // only.
    void Show(HWND dialog, EdPointRecord* r) override
    {
        Check(dialog, IDC_PT_ADD, true);
        Check(dialog, IDC_PT_REMOVE, false);
        ShowPoint(dialog, *r, false);
    }

    void Store(HWND dialog, EdPointRecord* r) override
    {
        ReadPoint(dialog, r, false);
        // 1 means the ticked flags are to be added, 0 that they are to be removed.
        r->add = Checked(dialog, IDC_PT_ADD) ? 1 : 0;
    }

    void Other(HWND dialog, EdPointRecord*, int id, int) override
    {
        if (id == IDC_PT_ADD || id == IDC_PT_REMOVE)
            EnableTextKind(dialog, id == IDC_PT_ADD);
        else
            PointRules(dialog, id);
    }
};

// In the pair dialog the add field carries the "unselect" tick, not the add or remove choice it
// holds in PointFlagsDialog.
void ShowOfPair(HWND dialog, const EdPointRecord& r)
{
    ShowPoint(dialog, r, true);
    Check(dialog, IDC_PT_UNSELECT, r.add != 0);
}

void StoreIntoPair(HWND dialog, EdPointRecord* r)
{
    ReadPoint(dialog, r, true);
    r->add = Checked(dialog, IDC_PT_UNSELECT) ? 1 : 0;
}

// Name of a window property whose presence means that the second point is on display; without it,
// the first one is.
const char kShownSecond[] = "SvShownSecond";

class DoublePointDialog : public RecordDialog<EdPointRecord> {
public:
    using RecordDialog::RecordDialog;

protected:
    void Show(HWND dialog, EdPointRecord* pair) override
    {
        Check(dialog, IDC_PT_FIRST, true);
        Check(dialog, IDC_PT_SECOND, false);
        ShowOfPair(dialog, pair[0]);
    }

    // The ticked button tells which point the controls hold, because Other swaps them on each
    // change.
    void Store(HWND dialog, EdPointRecord* pair) override
    {
        StoreIntoPair(dialog, &pair[Checked(dialog, IDC_PT_SECOND) ? 1 : 0]);
    }

    void Other(HWND dialog, EdPointRecord* pair, int id, int) override
    {
        if (id != IDC_PT_FIRST && id != IDC_PT_SECOND) {
            PointRules(dialog, id);
            return;
        }
        // The shown point's edits go into its record before the other is shown; a click on
        // the button already ticked shows nothing new.
        const int to = id == IDC_PT_SECOND ? 1 : 0;
        // The buttons may already show the new choice when the click arrives, so the property is
        // what tells which point the controls still hold.
        const int shown = GetPropA(dialog, kShownSecond) ? 1 : 0;
        if (shown == to)
            return;
        // This writes to the caller's record at once, so edits made before a switch are in the
        // pair even if the dialog later ends with Cancel.
        StoreIntoPair(dialog, &pair[shown]);
        ShowOfPair(dialog, pair[to]);
        // Any non-null value will do, since GetPropA returns null for a missing property.
        if (to)
            SetPropA(dialog, kShownSecond, HANDLE(1));
        else
            RemovePropA(dialog, kShownSecond);
    }

    // Windows expects a window's properties to be removed before the window is gone.
    void OnDestroy() override { RemovePropA(m_hDlg, kShownSecond); }
};

class LineDialog : public RecordDialog<EdLineRecord> {
public:
    using RecordDialog::RecordDialog;

protected:
    void Show(HWND dialog, EdLineRecord* r) override
    {
        HWND pen = GetDlgItem(dialog, IDC_LN_PEN);
        AddNumbers(pen, 1, 32);
        // The list starts at 1, so pen 5 is at position 4. A pen outside 1 to 32 leaves nothing
        // selected, and Store then keeps it unchanged.
        SendMessageA(pen, CB_SETCURSEL, WPARAM(int(r->pen) - 1), 0);
        SetFormatted(dialog, IDC_LN_PENWORD, "%.0f", double(r->pen));
        HWND type = GetDlgItem(dialog, IDC_LN_TYPE);
        // The names are at string ids 100 to 104, and the list position is the line type itself.
        for (int i = 0; i < 5; ++i)
            AddString(type, LangText(uint16_t(100 + i)).c_str());
        SendMessageA(type, CB_SETCURSEL, WPARAM(r->lineType), 0);
        SetFormatted(dialog, IDC_LN_POINTS, "%.0f", double(r->points));
        const LangString closed(r->closed ? IDS_LN_CLOSED : IDS_LN_UNCLOSED);
        SetDlgItemTextA(dialog, IDC_LN_CLOSED, closed ? closed : "");
        // "Clockwise" is listed first and stands for a set clockwise bit.
        HWND orientation = GetDlgItem(dialog, IDC_LN_ORIENTATION);
        AddString(orientation, LangText(IDS_LN_CLOCKWISE).c_str());
        AddString(orientation, LangText(IDS_LN_COUNTERCLOCKWISE).c_str());
        SendMessageA(orientation, CB_SETCURSEL, r->clockwise ? 0 : 1, 0);
        // Orientation can be chosen only for a closed line; Store makes the same test before
        // writing it.
        EnableWindow(orientation, r->closed ? TRUE : FALSE);
    }

    // A list without a selection returns -1 and leaves its field as it was.
    void Store(HWND dialog, EdLineRecord* r) override
    {
        const int pen = Selection(dialog, IDC_LN_PEN);
        if (pen >= 0)
            r->pen = uint32_t(pen + 1);
        const int type = Selection(dialog, IDC_LN_TYPE);
        if (type >= 0)
            r->lineType = uint32_t(type);
        const int orientation = Selection(dialog, IDC_LN_ORIENTATION);
        if (r->closed && orientation >= 0)
            r->clockwise = orientation == 0 ? 1u : 0u;
    }

    void Other(HWND dialog, EdLineRecord*, int id, int code) override
    {
        // CBN_SELCHANGE arrives after the selection has changed, so position 7 shows as pen 8.
        if (id == IDC_LN_PEN && code == CBN_SELCHANGE)
            SetFormatted(dialog, IDC_LN_PENWORD, "%.0f", double(Selection(dialog, IDC_LN_PEN) + 1));
    }
};

// The order matches the names array of EdPieceRecord.
const int kNameEdits[4] = {IDC_PC_NAME1, IDC_PC_NAME2, IDC_PC_NAME3, IDC_PC_NAME4};

class PieceDialog : public RecordDialog<EdPieceRecord> {
public:
    using RecordDialog::RecordDialog;

protected:
    void Show(HWND dialog, EdPieceRecord* r) override
    {
        for (int i = 0; i < 4; ++i) {
            // A name that fills its whole array would have no closing zero, so one is forced
            // before the text is read. The limit below leaves room for it.
            r->names[i][EdPieceRecord::NAME_SIZE - 1] = 0;
            SendDlgItemMessageA(dialog, kNameEdits[i], EM_LIMITTEXT, EdPieceRecord::NAME_SIZE - 1, 0);
            SetDlgItemTextA(dialog, kNameEdits[i], r->names[i]);
        }
        // Half the width and half the height, whichever way the sides are ordered: left 10 and
        // right 50 give 20.00.
        SetFormatted(dialog, IDC_PC_CENTERX, "%#.2f", std::fabs(r->rect.right - r->rect.left) / 2.0);
        SetFormatted(dialog, IDC_PC_CENTERY, "%#.2f", std::fabs(r->rect.top - r->rect.bottom) / 2.0);
        AddNumbers(GetDlgItem(dialog, IDC_PC_NUMBERS32), 0, 31);
        AddNumbers(GetDlgItem(dialog, IDC_PC_NUMBERS50), 0, 49);
        HWND texts = GetDlgItem(dialog, IDC_PC_TEXTS);
        for (int i = 0; r->texts && i < r->textCount; ++i)
            AddString(texts, r->texts[i]);
    }

    // The names are written back (new pieces get theirs here).
    void Store(HWND dialog, EdPieceRecord* r) override
    {
        // GetDlgItemTextA cuts a longer text to fit and always closes it with a zero. Nothing but
        // the names is written back.
        for (int i = 0; i < 4; ++i)
            GetDlgItemTextA(dialog, kNameEdits[i], r->names[i], EdPieceRecord::NAME_SIZE);
    }
};

class OffsetDialog : public RecordDialog<float> {
public:
    using RecordDialog::RecordDialog;

protected:
    void Show(HWND dialog, float* value) override
    {
        SetFormatted(dialog, IDC_NUM_VALUE, "%#.3f", *value);
        // Left is ticked even for a negative value, because the sign is already in the text and
        // left keeps it as typed.
        Check(dialog, IDC_OFS_LEFT, true);
    }

    // Right negates the typed number: 3 with right gives -3, and -3 with right gives 3.
    void Store(HWND dialog, float* value) override
    {
        const float v = ParseFloat(TextOf(dialog, IDC_NUM_VALUE));
        *value = Checked(dialog, IDC_OFS_RIGHT) ? -v : v;
    }
};

class SelectEveryDialog : public RecordDialog<uint32_t> {
public:
    using RecordDialog::RecordDialog;

protected:
    void Show(HWND dialog, uint32_t* count) override
    {
        SetFormatted(dialog, IDC_NUM_VALUE, "%.0f", double(*count));
    }

    void Store(HWND dialog, uint32_t* count) override
    {
        // Only a text that begins with digits (after blanks) is a count.
        const std::string text = TextOf(dialog, IDC_NUM_VALUE);
        const char* p = text.c_str();
        while (*p == ' ' || *p == '\t')
            ++p;
        // strtoul would accept a minus sign and wrap "-3" to a huge count, hence the test for a
        // digit. " 12abc" gives 12, while "-3" or an empty text keeps the old count, though the
        // dialog still ends with 1.
        if (*p >= '0' && *p <= '9')
            *count = uint32_t(std::strtoul(p, nullptr, 10));
    }
};

class SelectLengthDialog : public RecordDialog<float> {
public:
    using RecordDialog::RecordDialog;

protected:
    void Show(HWND dialog, float* length) override
    {
        SetFormatted(dialog, IDC_NUM_VALUE, "%#.3f", *length);
    }

    // Unlike in SelectEveryDialog, a text without a number is stored, as 0.
    void Store(HWND dialog, float* length) override
    {
        *length = ParseFloat(TextOf(dialog, IDC_NUM_VALUE));
    }
};

// Returns 1 after OK, 0 after Cancel and -1 for a null record, so callers should compare with 1
// instead of testing for non-zero. The dialog object can live on the stack because the call is
// modal.
template <class Dialog, class T> INT_PTR Run(const char* name, HWND owner, T* record)
{
    if (!record)
        return -1;
    Dialog dialog(record);
    return LangDialogBoxParam(name, owner, sv::DialogObject::Proc, LPARAM(&dialog));
}

}  // namespace

INT_PTR EdPointPropertiesDialog(HWND owner, EdPointRecord* record)
{
    return Run<PointDialog>("POINTC", owner, record);
}

// The pointer must lead to two records; Run checks only that it isn't null.
INT_PTR EdDoublePointDialog(HWND owner, EdPointRecord pair[2])
{
    return Run<DoublePointDialog>("POINTDBC", owner, pair);
}

INT_PTR EdPointFlagsDialog(HWND owner, EdPointRecord* record)
{
    return Run<PointFlagsDialog>("POINTAT", owner, record);
}

INT_PTR EdLinePropertiesDialog(HWND owner, EdLineRecord* record)
{
    return Run<LineDialog>("LINEC", owner, record);
}

INT_PTR EdPiecePropertiesDialog(HWND owner, EdPieceRecord* record)
{
    return Run<PieceDialog>("PIECEC", owner, record);
}

// The value goes in and comes back signed, the sign giving the side.
INT_PTR EdOffsetDialog(HWND owner, float* value)
{
    return Run<OffsetDialog>("OFFSET", owner, value);
}

INT_PTR EdSelectEveryDialog(HWND owner, uint32_t* count)
{
    return Run<SelectEveryDialog>("SELXP", owner, count);
}

INT_PTR EdSelectLengthDialog(HWND owner, float* length)
{
    return Run<SelectLengthDialog>("SELLENP", owner, length);
}
