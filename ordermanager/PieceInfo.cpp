// The piece information dialog "PIECEINFO": names, counts, type, area and perimeter of the
// current piece's current variant with its preview, and stepping through pieces and variants.
#include "ordermanager/Panes.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/PaneSupport.h"
#include "ordermanager/OrderDialogs.h"
#include "ordermanager/PieceView.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "common/MTH_Units.h"
#include "pieceeditor/ClipData.h"
#include "common/CLS_String.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {


// Lets the user walk through the pieces of the current order and look at one variant at a time.
// The dialog holds no position of its own: the place in the order is the piece table's current and
// currentVariant, which the step buttons change directly. Each step posts kFill, and Fill then
// reads the table afresh and writes the fields and the preview. Copy and the material button work
// on that same current piece, and the area and perimeter functions at the end supply the
// measurements.
enum : int {
    kPreview = 1008, kNoGeometry = 2216, kPieceName = 2200, kSizeWidth = 2201, kStyle = 2202, kFile = 2203,
    kOriginalCounts = 1072, kFlippedCounts = 1073, kType = 1074, kArea = 1076, kAreaUnit = 12505,
    kPerimeter = 1095, kLengthUnit = 1096, kPrevPiece = 1067, kNextPiece = 1068, kPrevVariant = 1069,
    kNextVariant = 1071, kCopy = 1075, kSetMaterial = 1097, kEdit = 1121,
};
// Travels as the id of a posted WM_COMMAND, so it reaches OnButton like a button press and must
// differ from the control ids above.
constexpr UINT kFill = 5588;


CLS_OrderPieces* Table()
{
    CLS_Order* o = App().currentOrder;
    return o ? o->pieces : nullptr;
}

// Types 0 to 4 map to the language texts 11201 to 11205, so type 3 reads text 11204; a value
// outside that range reads 11999.
std::string TypeText(int32_t type)
{
    return type >= 0 && type <= 4 ? LangText(uint16_t(11201 + type)) : LangText(11999);
}

void Fill(HWND dialog)
{
    CLS_Order* order = App().currentOrder;
    CLS_OrderPieces* t = Table();
    if (!order || !t)
        return;
    const int cur = t->current;
    const CLS_OrderPiece* piece = t->GetPiece(cur);
    const CLS_PieceVariant* v = t->GetVariant(cur, t->currentVariant);
    HWND preview = GetDlgItem(dialog, kPreview);
    // An empty table or an index with no variant behind it ends here: the texts are blanked and
    // the kNoGeometry control is shown in the preview's place.
    if (!piece || !v) {
        for (int id : {kPieceName, kSizeWidth, kStyle, kFile, kOriginalCounts, kFlippedCounts, kType})
            SetDlgItemTextA(dialog, id, "");
        SendMessageA(preview, kPvDropPiece, 0, 0);
        ShowWindow(preview, SW_HIDE);
        ShowWindow(GetDlgItem(dialog, kNoGeometry), SW_SHOW);
        return;
    }
    SetDlgItemTextA(dialog, kPieceName, OrEmpty(v->name1));
    std::string sizeWidth = OrEmpty(v->name2);
    if (v->name3 && *v->name3)
        sizeWidth += std::string(" / ") + v->name3;
    // The die break is looked up by size and width together, so at least one of the two has to be
    // there; the note is added only when the lookup gives more than 1.
    if ((v->name2 && *v->name2) || (v->name3 && *v->name3)) {
        const CLS_String size(OrEmpty(v->name2)), width(OrEmpty(v->name3));
        if (t->GetDieBreak(cur, &size, &width) > 1) {
            sizeWidth += std::string(" DieBreak - Orig.:") + OrEmpty(v->dieBreak2);
            if (v->dieBreak3 && *v->dieBreak3)
                sizeWidth += std::string("/") + v->dieBreak3;
        }
    }
    SetDlgItemTextA(dialog, kSizeWidth, sizeWidth.c_str());
    SetDlgItemTextA(dialog, kStyle, OrEmpty(v->name4));
    char file[MAX_PATH] = "";
    // Keeps what follows the last backslash, slash or colon, so "C:\styles\front.dat" shows as
    // "front.dat"; a name without any of them is shown whole.
    if (v->name5) {
        const char* base = v->name5;
        for (const char* p = v->name5; *p; ++p)
            if (*p == '\\' || *p == '/' || *p == ':')
                base = p + 1;
        snprintf(file, sizeof file, "%s", base);
    }
    SetDlgItemTextA(dialog, kFile, file);
    int64_t a, b;
    // With prototype 0 the order counts pairs, so both sides start from the same number. Otherwise
    // originals and flipped are counted apart, and for a flipped piece the two change places.
    if (order->prototype == 0) {
        a = b = v->pairs;
    } else {
        a = v->originals;
        b = v->flipped;
        if (piece->type == CLS_OrderPiece::TYPE_FLIPPED)
            std::swap(a, b);
    }
    // The type then scales the counts: 10 pairs of a doubled piece give 20 and 20, while a user
    // type with 2 originals and 1 flipped per pair gives 20 and 10.
    if (piece->type == CLS_OrderPiece::TYPE_DOUBLED) {
        a *= 2;
        b *= 2;
    } else if (piece->type == CLS_OrderPiece::TYPE_USER) {
        a *= piece->originalCount;
        b *= piece->flippedCount;
    }
    char text[64];
    snprintf(text, sizeof text, "%d / %d", int(a), int(v->cutOriginals));
    SetDlgItemTextA(dialog, kOriginalCounts, text);
    snprintf(text, sizeof text, "%d / %d", int(b), int(v->cutFlipped));
    SetDlgItemTextA(dialog, kFlippedCounts, text);
    SetDlgItemTextA(dialog, kType, TypeText(piece->type).c_str());
    const int32_t unit = App().dirs ? App().dirs->unit : 3;
    // A variant can have names and counts but no points; its area and perimeter then show as 0 and
    // the preview stays hidden.
    const bool hasPoints = v->outline && v->outlineCount > 0;
    snprintf(text, sizeof text, "%f", hasPoints ? PieceArea(*v) : 0.0);
    SetDlgItemTextA(dialog, kArea, text);
    SetDlgItemTextA(dialog, kAreaUnit, MTH_Units2::GetShortName(MTH_Units2::CM2));
    snprintf(text, sizeof text, "%f", hasPoints ? PiecePerimeter(*v, unit) : 0.0);
    SetDlgItemTextA(dialog, kPerimeter, text);
    SetDlgItemTextA(dialog, kLengthUnit, MTH_Units::GetShortName(MTH_Units::UNITS(unit)));
    SendMessageA(preview, kPvShowInternal, 0, 1);
    SendMessageA(preview, kPvShowTextBox, 0, 1);
    if (hasPoints) {
        // The pointer is turned into its CLS_IOKUS base before it becomes an LPARAM, because the
        // number carries no type and the conversion could not be made up for afterwards.
        SendMessageA(preview, kPvShowPiece, 0, reinterpret_cast<LPARAM>(static_cast<const CLS_IOKUS*>(v)));
        ShowWindow(preview, SW_SHOW);
        ShowWindow(GetDlgItem(dialog, kNoGeometry), SW_HIDE);
    } else {
        ShowWindow(preview, SW_HIDE);
        ShowWindow(GetDlgItem(dialog, kNoGeometry), SW_SHOW);
    }
}

// Wraps at both ends: with 5 pieces, a step forward from 4 gives 5 and becomes 0, and a step back
// from 0 gives -1 and becomes 4.
void StepPiece(HWND dialog, int step)
{
    CLS_OrderPieces* t = Table();
    const int count = t ? int(t->GetCount()) : 0;
    if (count < 1)
        return;
    int next = t->current + step;
    if (next < 0)
        next = count - 1;
    if (next >= count)
        next = 0;
    t->current = next;
    const CLS_OrderPiece* p = t->GetPiece(next);
    // Pieces can differ in their number of variants, so a variant index kept from the piece before
    // may be past the end here and goes back to the first.
    if (!p || t->currentVariant >= p->GetVariantCount())
        t->currentVariant = 0;
    PostMessageA(dialog, WM_COMMAND, kFill, 0);
    // The piece table colours its current row differently, so it has to repaint after the step.
    if (HWND pane = Frame().pieces)
        PostMessageA(pane, WM_COMMAND, kCmdRepaintRows, 0);
}

// Wraps like StepPiece, within the variants of the current piece; the current row stays the same,
// so the piece table is not told.
void StepVariant(HWND dialog, int step)
{
    CLS_OrderPieces* t = Table();
    const CLS_OrderPiece* p = t ? t->GetPiece(t->current) : nullptr;
    const int count = p ? p->GetVariantCount() : 0;
    if (count < 1)
        return;
    int next = t->currentVariant + step;
    if (next < 0)
        next = count - 1;
    if (next >= count)
        next = 0;
    t->currentVariant = next;
    PostMessageA(dialog, WM_COMMAND, kFill, 0);
}

// The shown variant's geometry as one piece item of a "Harbrek" block on the clipboard; the
// clipboard stays as it was when the variant has no points or the item cannot be made.
void CopyToClipboard(HWND dialog)
{
    CLS_OrderPieces* t = Table();
    const CLS_PieceVariant* v = t ? t->GetVariant(t->current, t->currentVariant) : nullptr;
    if (!v || !v->outline || v->outlineCount == 0)
        return;
    ClipData clip("Harbrek", ClipData::WRITER_FLAG);
    ClipPieceHeader h;
    if (v->name1)
        h.SetName1(v->name1);
    if (v->name2)
        h.SetName2(v->name2);
    if (v->name3)
        h.SetName3(v->name3);
    if (v->name4)
        h.SetName4(v->name4);
    // The fifth name of the block is filled from name6. The name5 that Fill takes the file name
    // from is not put into the block.
    if (v->name6)
        h.SetName5(v->name6);
    // firstCount covers all points of the outline, the number copied below, while outlineCount
    // tells how many of them belong to the outer boundary.
    h.firstCount = int32_t(v->outlineCount);
    h.secondCount = 0;
    h.extraSize = 0;
    h.kind = ClipItemHeader::KIND_PIECE;
    h.outlineCount = int32_t(v->outlineBoundaryCount);
    // AddItem hands back the place for the points inside the block, so they must be copied there
    // before the block goes to the clipboard.
    uint8_t* space = nullptr;
    if (!clip.AddItem(h, nullptr, &space, nullptr, nullptr) || !space)
        return;
    memcpy(space, v->outline, sizeof(tagAPOINT) * v->outlineCount);
    clip.PutOnClipboard(dialog);
}

// The material dialog for the current piece only.
void SetMaterial(HWND dialog)
{
    // ChooseCurrentPieceMaterial stores the choice on the piece itself; what remains here is to
    // refresh the dialog and mark the order changed.
    PIECE_INFO block;
    int32_t material = -1;
    if (!ChooseCurrentPieceMaterial(dialog, &block, &material))
        return;
    PostMessageA(dialog, WM_COMMAND, kFill, 0);
    InvalidateRect(dialog, nullptr, TRUE);
    SetOrderFlag(App().currentOrder, 3);
}

// The piece information over the order's current piece: its buttons step through the pieces
// and their variants (the fields are filled anew by the posted kFill); Edit ends with 2, OK with 1
// and Cancel with 0.
class PieceInfoDialog : public sv::DialogObject {
protected:
    BOOL OnInit() override
    {
        HWND dialog = m_hDlg;
        CentreOverMainClient(dialog);
        RECT r{};
        // The preview takes the rectangle of the kNoGeometry control, turned from screen into
        // dialog coordinates. Both share that spot, and Fill shows one of them and hides the
        // other.
        HWND placeholder = GetDlgItem(dialog, kNoGeometry);
        GetWindowRect(placeholder, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        // Made without WS_VISIBLE, so nothing shows until Fill knows whether there are points.
        // There is no creation parameter because the class makes its own object.
        CreateWindowExA(0, kPieceViewClassName, "", WS_CHILD | WS_BORDER, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, dialog, reinterpret_cast<HMENU>(INT_PTR(kPreview)),
                        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)), nullptr);
        CLS_OrderPieces* t = Table();
        if (t) {
            const CLS_OrderPiece* p = t->GetPiece(t->current);
            // The table may still hold a variant index from another piece; it is brought into
            // range before the first Fill reads it.
            if (!p || t->currentVariant >= p->GetVariantCount())
                t->currentVariant = 0;
        }
        // Posted, so the first filling happens after WM_INITDIALOG has returned.
        PostMessageA(dialog, WM_COMMAND, kFill, 0);
        return TRUE;
    }
    bool OnButton(int id) override
    {
        switch (id) {
        case kFill: Fill(m_hDlg); return true;
        case kPrevPiece: StepPiece(m_hDlg, -1); return true;
        case kNextPiece: StepPiece(m_hDlg, 1); return true;
        case kPrevVariant: StepVariant(m_hDlg, -1); return true;
        case kNextVariant: StepVariant(m_hDlg, 1); return true;
        case kSetMaterial: SetMaterial(m_hDlg); return true;
        case kCopy: CopyToClipboard(m_hDlg); return true;
        case kEdit: EndDialog(m_hDlg, 2); return true;
        // OK and Cancel are not handled above and go on to the base class.
        default: return DialogObject::OnButton(id);
        }
    }
};

// Number of points in the outer boundary. A boundary count of 0, or one not below the total, means
// the whole outline: 40 points with a count of 25 give 25, with a count of 0 they give 40.
uint32_t BoundaryEnd(const CLS_IOKUS& k)
{
    return k.outlineBoundaryCount && k.outlineBoundaryCount < k.outlineCount ? k.outlineBoundaryCount : k.outlineCount;
}

}  // namespace

// Sums the cross products of neighbouring points and halves the absolute value, so the direction
// of the outline does not matter. Points are in mils: a square of 1000 by 1000 sums to 2000000,
// which is 1 square inch or about 6.45 square centimetres.
double PieceArea(const CLS_IOKUS& k)
{
    if (!k.outline)
        return 0.0;
    const uint32_t n = BoundaryEnd(k);
    double sum = 0.0;
    for (uint32_t i = 0; i + 1 < n; ++i)
        sum += double(k.outline[i].x) * k.outline[i + 1].y - double(k.outline[i + 1].x) * k.outline[i].y;
    // Adds the edge from the last point back to the first. Fewer than three points enclose no area
    // and need none.
    if (n > 2)
        sum += double(k.outline[n - 1].x) * k.outline[0].y - double(k.outline[0].x) * k.outline[n - 1].y;
    const double squareInches = std::fabs(sum) / 2.0 / 1000000.0;
    return MTH_Units2().Convert(MTH_Units2::IN2, MTH_Units2::CM2, squareInches);
}

// Adds the distances between consecutive boundary points in mils and converts the sum once at the
// end. The points (0, 0) and (3000, 4000) give 5000 mils, or 5 inches.
double PiecePerimeter(const CLS_IOKUS& k, int32_t unit)
{
    if (!k.outline)
        return 0.0;
    const uint32_t n = BoundaryEnd(k);
    double sum = 0.0;
    for (uint32_t i = 0; i + 1 < n; ++i)
        sum += std::hypot(double(k.outline[i + 1].x) - k.outline[i].x, double(k.outline[i + 1].y) - k.outline[i].y);
    return MTH_Units().Convert(MTH_Units::MILS, MTH_Units::UNITS(unit), float(sum));
}

INT_PTR ShowPieceInfoDialog(HWND owner)
{
    // The object can live on the stack because the call returns only when the dialog has ended.
    PieceInfoDialog dialog;
    return LangDialogBoxParam("PIECEINFO", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}
