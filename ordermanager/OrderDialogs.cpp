/*
 * Shows the order's dialogs for quantities, piece type, die breaks, and sizes or widths, and
 * writes the operator's entries straight into the current order. Three of them take a block of
 * three values whose meaning differs from dialog to dialog; only the die break dialog writes
 * results back into it. The handlers fetch the order anew each time and leave the data alone when
 * there is none. OK ends a dialog with 1 and Cancel with 2, while clearing die breaks can end its
 * dialog with 4. The size and width chosen for die breaks live in g_dieBreak, which outlasts the
 * dialog and is shared through the two choice functions.
 */
#include "ordermanager/OrderDialogs.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/PaneSupport.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "common/WinProc.h"
#include "common/CLS_String.h"
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

using panes::Brushes;
using panes::Order;


// A control that the template lacks is passed over.
void SetText(HWND dialog, int id, uint16_t string)
{
    if (HWND w = GetDlgItem(dialog, id))
        SetWindowTextA(w, LangText(string).c_str());
}

void SetOkCancel(HWND dialog)
{
    SetText(dialog, IDOK, 21);
    SetText(dialog, IDCANCEL, 22);
}


// A dialog over the caller's block of three values.
class BlockDialog : public sv::DialogObject {
public:
    // The block is not copied or owned here, so it has to outlive the dialog.
    explicit BlockDialog(int32_t* block) : m_block(block) {}

protected:
    int32_t* m_block;
};

// --- quantities ---

enum : int {
    kQtyOriginals = 1028, kQtyFlipped = 1029, kQtyPairs = 1009,
    kQtySelect = 1016, kQtyPieceAll = 1033, kQtyPieceCurrent = 1018,
    kQtySizeAll = 1017, kQtySizeCurrent = 1019, kQtyWidthAll = 1020, kQtyWidthCurrent = 1021,
};

// The block holds the indices of a piece, a size and a width; a negative one means that no single
// item is meant, and its name is then not looked up.
void InitQuantities(HWND dialog, int32_t* block)
{
    SetWindowTextA(dialog, LangText(11100).c_str());
    SetText(dialog, 1025, 11101);
    SetText(dialog, 1026, 11102);
    SetText(dialog, 1027, 11103);
    SetText(dialog, 1030, 11104);
    SetText(dialog, 1031, 11105);
    SetText(dialog, 1032, 11106);
    SetText(dialog, kQtySelect, 11109);
    SetText(dialog, kQtyPieceAll, 11112);
    SetText(dialog, kQtyPieceCurrent, 11108);
    SetText(dialog, kQtySizeAll, 11107);
    SetText(dialog, kQtySizeCurrent, 11108);
    SetText(dialog, kQtyWidthAll, 11107);
    SetText(dialog, kQtyWidthCurrent, 11108);
    SetOkCancel(dialog);
    CLS_Order* order = Order();
    const int piece = block[0], size = block[1], width = block[2];
    const char* pieceName = order && piece >= 0 ? order->pieces->GetName(piece) : nullptr;
    const char* sizeName = order && size >= 0 ? order->sizes->GetName(size) : nullptr;
    const char* widthName = order && width >= 0 ? order->widths->GetName(width) : nullptr;
    SetDlgItemTextA(dialog, 1022, OrEmpty(pieceName));
    SetDlgItemTextA(dialog, 1023, OrEmpty(sizeName));
    SetDlgItemTextA(dialog, 1024, OrEmpty(widthName));
    // The fields show 1, 1, 1 unless a single size and width are given and the piece has a variant
    // for them.
    int32_t originals = 1, flipped = 1, pairs = 1;
    if (order && size >= 0 && width >= 0) {
        const CLS_String s(OrEmpty(sizeName)), w(OrEmpty(widthName));
        if (order->pieces->FindVariant(piece, &s, &w) >= 0) {
            originals = order->pieces->GetOriginals(piece, &s, &w);
            flipped = order->pieces->GetFlipped(piece, &s, &w);
            pairs = order->pieces->GetPairs(piece, &s, &w);
        }
    }
    SetDlgItemInt(dialog, kQtyOriginals, UINT(originals), FALSE);
    SetDlgItemInt(dialog, kQtyFlipped, UINT(flipped), FALSE);
    SetDlgItemInt(dialog, kQtyPairs, UINT(pairs), FALSE);
    // The range 1016 to 1018 also takes in kQtySizeAll (1017) and misses kQtyPieceAll (1033). The
    // buttons are therefore set one by one below, and the size buttons must be set after this
    // call, which clears 1017.
    CheckRadioButton(dialog, kQtySelect, kQtyPieceCurrent, piece < 0 ? kQtySelect : kQtyPieceCurrent);
    if (piece < 0) {
        CheckDlgButton(dialog, kQtySelect, BST_CHECKED);
        CheckDlgButton(dialog, kQtyPieceAll, BST_UNCHECKED);
        CheckDlgButton(dialog, kQtyPieceCurrent, BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, kQtyPieceCurrent), FALSE);
    } else {
        CheckDlgButton(dialog, kQtySelect, BST_UNCHECKED);
        CheckDlgButton(dialog, kQtyPieceAll, BST_UNCHECKED);
        CheckDlgButton(dialog, kQtyPieceCurrent, BST_CHECKED);
    }
    CheckDlgButton(dialog, kQtySizeAll, size < 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kQtySizeCurrent, size < 0 ? BST_UNCHECKED : BST_CHECKED);
    // With no single size in the block there is nothing for the "current" button to refer to, so
    // it cannot be chosen; the piece and the width are handled alike.
    if (size < 0)
        EnableWindow(GetDlgItem(dialog, kQtySizeCurrent), FALSE);
    CheckDlgButton(dialog, kQtyWidthAll, width < 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kQtyWidthCurrent, width < 0 ? BST_UNCHECKED : BST_CHECKED);
    if (width < 0)
        EnableWindow(GetDlgItem(dialog, kQtyWidthCurrent), FALSE);
}

// Text that does not convert, such as an empty field, counts as 0.
int32_t UnsignedField(HWND dialog, int id)
{
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
    return ok ? int32_t(v) : 0;
}

// Turns the buttons into the arguments of SetQuantities: piece -2 for the selection button, -1 for
// the button of all pieces, otherwise the block's own index. Example: a block of 3, 1, -1 with the
// buttons left as they were set passes piece 3, the name of size 1 and a null width.
void ApplyQuantities(HWND dialog, const int32_t* block)
{
    CLS_Order* order = Order();
    if (!order)
        return;
    int piece = block[0], size = block[1], width = block[2];
    if (IsDlgButtonChecked(dialog, kQtySelect) == BST_CHECKED)
        piece = -2;
    else if (IsDlgButtonChecked(dialog, kQtyPieceAll) == BST_CHECKED)
        piece = -1;
    if (IsDlgButtonChecked(dialog, kQtySizeAll) == BST_CHECKED)
        size = -1;
    if (IsDlgButtonChecked(dialog, kQtyWidthAll) == BST_CHECKED)
        width = -1;
    const int32_t originals = UnsignedField(dialog, kQtyOriginals);
    const int32_t flipped = UnsignedField(dialog, kQtyFlipped);
    const int32_t pairs = UnsignedField(dialog, kQtyPairs);
    // "All" travels as a null pointer, not as an empty name, which is why the call below tests the
    // names and not the strings s and w.
    const char* sizeName = size >= 0 ? order->sizes->GetName(size) : nullptr;
    const char* widthName = width >= 0 ? order->widths->GetName(width) : nullptr;
    const CLS_String s(OrEmpty(sizeName)), w(OrEmpty(widthName));
    order->pieces->SetQuantities(piece, sizeName ? &s : nullptr, widthName ? &w : nullptr, originals, flipped, pairs);
}

class QuantitiesDialog : public BlockDialog {
public:
    using BlockDialog::BlockDialog;

protected:
    BOOL OnInit() override
    {
        InitQuantities(m_hDlg, m_block);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        switch (id) {
        case IDOK:
            ApplyQuantities(m_hDlg, m_block);
            EndDialog(m_hDlg, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(m_hDlg, 2);
            return TRUE;
        }
        return FALSE;
    }
};

// --- piece type ---

enum : int { kTypeFirst = 1000, kTypeLast = 1004, kTypeOriginals = 1007, kTypeFlipped = 1008 };

// The block gives the starting values: type 0 to 4, originals, flipped. OK writes to the order and
// leaves the block as it was.
class PieceTypeDialog : public BlockDialog {
public:
    using BlockDialog::BlockDialog;

protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        const int32_t* block = m_block;
        SetWindowTextA(dialog, LangText(11211).c_str());
        for (int i = 0; i < 5; ++i)
            SetText(dialog, kTypeFirst + i, uint16_t(11201 + i));
        SetText(dialog, 1034, 11206);
        SetText(dialog, 1035, 11207);
        SetOkCancel(dialog);
        // A type outside 0 to 4 leaves all five buttons as the template has them; type 2, for
        // example, checks button 1002.
        if (block[0] >= 0 && block[0] <= 4)
            CheckRadioButton(dialog, kTypeFirst, kTypeLast, kTypeFirst + block[0]);
        SetDlgItemInt(dialog, kTypeOriginals, UINT(block[1]), FALSE);
        SetDlgItemInt(dialog, kTypeFlipped, UINT(block[2]), FALSE);
        CentreOverMainClient(dialog);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        const HWND dialog = m_hDlg;
        switch (id) {
        case IDOK: {
            CLS_Order* order = Order();
            if (order) {
                CLS_OrderPieces& pieces = *order->pieces;
                // The target is the order's current piece at the moment of OK, which the block
                // does not name.
                const int cur = pieces.current;
                const int32_t originals = UnsignedField(dialog, kTypeOriginals);
                const int32_t flipped = UnsignedField(dialog, kTypeFlipped);
                pieces.SetOriginalCount(cur, originals);
                pieces.SetFlippedCount(cur, flipped);
                // Stays -1 when no button is checked, and SetType then receives that -1.
                int32_t type = -1;
                for (int i = kTypeFirst; i <= kTypeLast; ++i)
                    if (IsDlgButtonChecked(dialog, i) == BST_CHECKED)
                        type = i - kTypeFirst;
                pieces.SetType(cur, type);
                for (int i = 0; i < int(pieces.GetCount()); ++i) {
                    // The current piece was written above; from here on only the other selected
                    // pieces follow.
                    if (i == cur || !pieces.IsSelected(i))
                        continue;
                    pieces.SetType(i, type);
                    // The other selected pieces take over the counts only with the user type,
                    // whereas the current piece gets them with any type.
                    if (type == CLS_OrderPiece::TYPE_USER) {
                        pieces.SetOriginalCount(i, originals);
                        pieces.SetFlippedCount(i, flipped);
                    }
                }
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    }
};

// --- die break ---

enum : int { kDbSizes = 1043, kDbWidths = 1044, kDbColour = 1045, kDbValue = 1048, kDbReset = 3, kDbResetAll = 4 };

// Indices into the order's sizes and widths. They keep their values between two openings of the
// dialog, and the functions below read them instead of asking the list boxes.
struct DieBreakChoice {
    int32_t size = 0;
    int32_t width = 0;
} g_dieBreak;

struct DieBreakNames {
    CLS_String size, width;
};

// Turns the two chosen indices into names, since the die break calls on the pieces look a variant
// up by name. The strings are held by value, so callers may pass their addresses as long as the
// result lives.
DieBreakNames ChosenNames(const CLS_Order& order)
{
    DieBreakNames n;
    order.sizes->GetNameOrDefault(n.size, g_dieBreak.size);
    order.widths->GetNameOrDefault(n.width, g_dieBreak.width);
    return n;
}

// The value of the current piece for the chosen size and width, or 0 without an order.
int32_t ChosenValue()
{
    CLS_Order* order = Order();
    if (!order)
        return 0;
    const DieBreakNames n = ChosenNames(*order);
    return order->pieces->GetDieBreak(order->pieces->current, &n.size, &n.width);
}


// Brings the number, the buttons and the colour field into line with the chosen value; it has to
// run after each change of the choice or of the value.
void RefreshColour(HWND dialog, const int32_t* block)
{
    const int32_t v = ChosenValue();
    char text[16];
    wsprintfA(text, "%2d", v);
    SetDlgItemTextA(dialog, kDbValue, text);
    // In mode 1, OK needs a value other than 0 and -1; in the other modes this function does not
    // touch the button.
    if (block && block[2] == 1)
        EnableWindow(GetDlgItem(dialog, IDOK), v != 0 && v != -1);
    // Reset is offered just for values that have a brush, the same test that decides between
    // colour and grey in DrawColour.
    EnableWindow(GetDlgItem(dialog, kDbReset), Brushes().GetBrush(v) != nullptr);
    InvalidateRect(GetDlgItem(dialog, kDbColour), nullptr, TRUE);
}

// Looks the value up again at paint time, so invalidating the field is enough to show a new
// choice. The brush from Brushes() is not freed here; only the grey one is made and released on
// the spot.
void DrawColour(const DRAWITEMSTRUCT* item)
{
    const int32_t v = ChosenValue();
    HBRUSH brush = Brushes().GetBrush(v);
    if (brush) {
        FillRect(item->hDC, &item->rcItem, brush);
    } else {
        sv::ScopedBrush grey(CreateSolidBrush(RGB(128, 128, 128)));
        FillRect(item->hDC, &item->rcItem, grey.Get());
    }
}

void RepaintSizePane()
{
    if (HWND sizes = Frame().sizes)
        InvalidateRect(sizes, nullptr, TRUE);
}

// Exactly one of the two lists is given and the other is null. Rows are added in index order
// because the handlers use the row number as an index into the order's list.
void FillNames(HWND list, const order::NameList<CLS_SizeItem>* sizes, const order::NameList<CLS_String>* widths)
{
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const uint32_t n = sizes ? sizes->GetCount() : widths->GetCount();
    for (uint32_t i = 0; i < n; ++i) {
        const char* s = sizes ? sizes->GetName(int(i)) : widths->GetName(int(i));
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OrEmpty(s)));
    }
}

void InitDieBreak(HWND dialog, int32_t* block)
{
    SetWindowTextA(dialog, LangText(11309).c_str());
    SetText(dialog, kDbReset, 11307);
    SetText(dialog, kDbResetAll, 11308);
    SetText(dialog, 1040, 11105);
    SetText(dialog, 1041, 11106);
    SetOkCancel(dialog);
    // The third block value is the mode: with 0, OK is disabled from the start and nothing here
    // enables it again.
    if (block[2] == 0)
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    CLS_Order* order = Order();
    if (order) {
        HWND sizes = GetDlgItem(dialog, kDbSizes), widths = GetDlgItem(dialog, kDbWidths);
        FillNames(sizes, order->sizes, nullptr);
        FillNames(widths, nullptr, order->widths);
        const CLS_OrderPiece* piece = order->pieces->GetPiece(order->pieces->current);
        // Starts from the current piece's first size and width when the order knows them;
        // otherwise the last choice stands.
        if (piece) {
            const int s = order->sizes->Find(OrEmpty(piece->sizes.GetName(0)));
            if (piece->sizes.GetCount() && s >= 0)
                g_dieBreak.size = s;
            const int w = order->widths->Find(OrEmpty(piece->widths.GetName(0)));
            if (piece->widths.GetCount() && w >= 0)
                g_dieBreak.width = w;
        }
        SendMessageA(sizes, LB_SETCURSEL, WPARAM(g_dieBreak.size), 0);
        SendMessageA(widths, LB_SETCURSEL, WPARAM(g_dieBreak.width), 0);
    }
    CentreOverMainClient(dialog);
    // Comes last because it reads the choice that was settled above.
    RefreshColour(dialog, block);
}


// Finds or creates the die break group for the chosen size and width, and returns the variant in
// block[0] and the group number in block[1]. False keeps the dialog open.
bool DieBreakOk(HWND dialog, int32_t* block)
{
    CLS_Order* order = Order();
    if (!order)
        return true;
    CLS_OrderPieces& pieces = *order->pieces;
    const int cur = pieces.current;
    const DieBreakNames n = ChosenNames(*order);
    const int variant = pieces.FindVariant(cur, &n.size, &n.width);
    // The current piece has no variant of this size and width, so the operator is told and can
    // choose again.
    if (variant < 0) {
        MessageBoxA(dialog, LangText(11312).c_str(), LangText(11310).c_str(), MB_OK | MB_ICONERROR);
        return false;
    }
    const int32_t v = pieces.GetDieBreak(cur, &n.size, &n.width);
    int32_t group;
    // A group is stored as its negative number. Example: -3 is group 3 already and nothing is
    // written; with 1, and 4 as the next number, -4 is stored and 4 is returned.
    if (v < -1) {
        group = -v;
    } else {
        group = pieces.NextDieBreak(cur);
        // The current and the selected pieces share the one number drawn from the current piece,
        // and so end up in the same group.
        for (int i = 0; i < int(pieces.GetCount()); ++i)
            if (i == cur || pieces.IsSelected(i))
                pieces.SetDieBreak(i, &n.size, &n.width, -group);
    }
    block[0] = variant;
    block[1] = group;
    return true;
}

// The current piece's value decides what happens to the selected pieces too. From 2 up, the chosen
// size and width go back to 1; below -1, the whole group is reset, so -3 asks each piece to reset
// group 3. The values -1, 0 and 1 change nothing.
void DieBreakReset(HWND dialog, const int32_t* block)
{
    CLS_Order* order = Order();
    if (!order)
        return;
    CLS_OrderPieces& pieces = *order->pieces;
    const int cur = pieces.current;
    const DieBreakNames n = ChosenNames(*order);
    const int32_t v = pieces.GetDieBreak(cur, &n.size, &n.width);
    bool changed = false;
    for (int i = 0; i < int(pieces.GetCount()); ++i) {
        if (i != cur && !pieces.IsSelected(i))
            continue;
        if (v >= 2) {
            pieces.SetDieBreak(i, &n.size, &n.width, 1);
            changed = true;
        } else if (v < -1) {
            // The call stands on the left of the "or" so that it runs for each piece; the other
            // way round it would be skipped once changed is true.
            changed = pieces.ResetDieBreak(i, -v) != 0 || changed;
        }
    }
    if (changed) {
        RefreshColour(dialog, block);
        RepaintSizePane();
    }
}

// Values of 2 and more or -2 and less count as die breaks; -1, 0 and 1 do not, and a null piece
// has none.
bool HasDieBreaks(const CLS_OrderPiece* piece)
{
    for (int j = 0; piece && j < piece->GetVariantCount(); ++j) {
        const int32_t v = piece->variants.GetDieBreak(j);
        if (v >= 2 || v <= -2)
            return true;
    }
    return false;
}

void DieBreakResetAll(HWND dialog, const int32_t* block)
{
    CLS_Order* order = Order();
    if (!order)
        return;
    CLS_OrderPieces& pieces = *order->pieces;
    const int cur = pieces.current;
    // Asked before the loop, which wipes the values that this test looks at.
    const bool had = HasDieBreaks(pieces.GetPiece(cur));
    for (int i = 0; i < int(pieces.GetCount()); ++i)
        if (i == cur || pieces.IsSelected(i))
            pieces.ResetDieBreaks(i);
    if (had) {
        RefreshColour(dialog, block);
        RepaintSizePane();
    }
}

class DieBreakDialog : public BlockDialog {
public:
    using BlockDialog::BlockDialog;

protected:
    BOOL OnInit() override
    {
        InitDieBreak(m_hDlg, m_block);
        return TRUE;
    }

    bool OnDrawItem(int id, const DRAWITEMSTRUCT& item) override
    {
        // Other controls are reported as not drawn here.
        if (id != kDbColour)
            return false;
        DrawColour(&item);
        return true;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND dialog = m_hDlg;
        int32_t* block = m_block;
        switch (id) {
        case kDbSizes:
        case kDbWidths:
            if (code == LBN_SELCHANGE) {
                const LRESULT sel = SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0);
                // LB_GETCURSEL gives a negative value when no row is selected; the earlier choice
                // is then kept.
                if (sel >= 0)
                    (id == kDbSizes ? g_dieBreak.size : g_dieBreak.width) = int32_t(sel);
                RefreshColour(dialog, block);
            }
            return TRUE;
        case IDOK:
            // The dialog stays open when the chosen size and width have no variant.
            if (DieBreakOk(dialog, block))
                EndDialog(dialog, 1);
            return TRUE;
        case kDbReset:
            DieBreakReset(dialog, block);
            return TRUE;
        case kDbResetAll:
            DieBreakResetAll(dialog, block);
            // In mode 0 the dialog has no OK to end it, so clearing everything closes it, with its
            // own code 4.
            if (block && block[2] == 0)
                EndDialog(dialog, 4);
            return TRUE;
        // Resets made before Cancel remain, as they went into the order at once.
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    }
};

// --- sizes and widths ---

enum : int { kSwField = 1050, kSwList = 1052, kSwLabel = 1054, kSwRemove = 3 };

// Sizes (else widths) of the order.
class SizesWidthsDialog : public sv::DialogObject {
public:
    explicit SizesWidthsDialog(bool sizes) : m_sizes(sizes) {}

protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        const bool forSizes = m_sizes;
        CLS_Order* order = Order();
        SetWindowTextA(dialog, LangText(11313).c_str());
        SetText(dialog, kSwRemove, 11314);
        SetText(dialog, kSwLabel, forSizes ? 11105 : 11106);
        SetOkCancel(dialog);
        HWND list = GetDlgItem(dialog, kSwList);
        if (order)
            FillNames(list, forSizes ? order->sizes : nullptr, forSizes ? nullptr : order->widths);
        // Selecting row 0 fails on an empty list, and the field then stays as it is.
        if (SendMessageA(list, LB_SETCURSEL, 0, 0) >= 0) {
            char name[80] = "";
            SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
            SetDlgItemTextA(dialog, kSwField, name);
        }
        // 78 characters and the terminator fill the 79-byte buffer that OK reads into.
        SendDlgItemMessageA(dialog, kSwField, EM_LIMITTEXT, 78, 0);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND dialog = m_hDlg;
        const bool sizes = m_sizes;
        CLS_Order* order = Order();
        switch (id) {
        case kSwList:
            if (code == LBN_SELCHANGE) {
                HWND list = GetDlgItem(dialog, kSwList);
                const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
                // The length is asked first so that the buffer fits the row's text, with one more
                // byte for the terminator.
                const LRESULT length = sel >= 0 ? SendMessageA(list, LB_GETTEXTLEN, WPARAM(sel), 0) : -1;
                if (length >= 0) {
                    std::string name(size_t(length) + 1, '\0');
                    SendMessageA(list, LB_GETTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(&name[0]));
                    SetDlgItemTextA(dialog, kSwField, name.c_str());
                }
            }
            return TRUE;
        case IDOK: {
            char name[79] = "";
            GetDlgItemTextA(dialog, kSwField, name, sizeof name);
            // An empty field adds nothing, yet the dialog still ends with 1.
            if (name[0] && order) {
                CharUpperA(name);
                if (sizes) {
                    order->sizes->Add(name, 0);
                    // Sorting can shift the rows, so the list on screen no longer matches the
                    // order's indices; the dialog closes right after instead of refilling it.
                    order->sizes->Sort();
                } else {
                    order->widths->Add(name, 0);
                    order->widths->Sort();
                }
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case kSwRemove: {
            // The row number serves as the index to remove, which holds because the list was
            // filled in index order and has not changed since.
            const LRESULT sel = SendDlgItemMessageA(dialog, kSwList, LB_GETCURSEL, 0, 0);
            if (sel >= 0 && order) {
                if (sizes)
                    order->sizes->Remove(int(sel));
                else
                    order->widths->Remove(int(sel));
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    }

private:
    bool m_sizes;
};

}  // namespace

// Built on first use and kept until the program ends, so callers share one set of brushes.
CLS_DieBreakBrushes& panes::Brushes()
{
    static CLS_DieBreakBrushes brushes;
    return brushes;
}

// Does nothing without a main window. Example: a client area from x 50 to 850 and a dialog 300
// wide give x = 50 + (800 - 300) / 2 = 300.
void CentreOverMainClient(HWND dialog)
{
    HWND main = App().mainWindow;
    RECT client{}, r{};
    if (!main || !GetClientRect(main, &client))
        return;
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(dialog, &r);
    const int x = client.left + ((client.right - client.left) - (r.right - r.left)) / 2;
    const int y = client.top + ((client.bottom - client.top) - (r.bottom - r.top)) / 2;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Either pointer may be null when the caller wants only the other value.
void GetDieBreakChoice(int32_t* size, int32_t* width)
{
    if (size)
        *size = g_dieBreak.size;
    if (width)
        *width = g_dieBreak.width;
}

// Stores the indices as given, without checking them against the order's lists.
void SetDieBreakChoice(int32_t size, int32_t width)
{
    g_dieBreak.size = size;
    g_dieBreak.width = width;
}

INT_PTR ShowQuantitiesDialog(HWND owner, int32_t (&block)[3])
{
    // The dialog works on a copy, so the caller's block stays unchanged whatever the dialog does.
    int32_t copy[3] = {block[0], block[1], block[2]};
    QuantitiesDialog dialog(copy);
    return LangDialogBoxParam(MAKEINTRESOURCEA(108), owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

INT_PTR ShowPieceTypeDialog(HWND owner, int32_t (&block)[3])
{
    PieceTypeDialog dialog(block);
    return LangDialogBoxParam(MAKEINTRESOURCEA(2), owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

// Passes the caller's own block, because after OK its first two values carry the variant and the
// group number. Without an order OK also ends with 1, but the block is then untouched.
INT_PTR ShowDieBreakDialog(HWND owner, int32_t (&block)[3])
{
    DieBreakDialog dialog(block);
    return LangDialogBoxParam(MAKEINTRESOURCEA(132), owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

// Any value of which other than 0 means sizes; 0 means widths.
INT_PTR ShowSizesWidthsDialog(HWND owner, int32_t which)
{
    SizesWidthsDialog dialog(which != 0);
    return LangDialogBoxParam(MAKEINTRESOURCEA(133), owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}
