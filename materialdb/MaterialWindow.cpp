// The material window "MaterialBase": toolbar with the operator's name, the tree of classes
// (and of types as sub-classes), the report list of the selected class's materials and the
// status bar with the counts and the sort order.
#include "materialdb/MaterialWindow.h"
#include "materialdb/HidebookIds.h"
#include "materialdb/MaterialCsv.h"

#include "common/ToolbarPictures.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// Turns window messages into calls on one CLS_MaterialDb and shows the result in the child
// controls. RegisterMaterialWindow has to run first, because it stores the module handle that the
// controls and pictures are made with; CreateMaterialWindow then makes the window, and its
// WM_CREATE opens the database object, builds the controls and fills the tree. A selection in the
// tree sets class and type and refills rows and list, while commands go through OnCommand, change
// the database and rebuild what they touched. The control handles are kept in the database
// object's views, so the helpers take that object and test the handle they need. WM_DESTROY
// deletes the database object; the window's own object goes later, in OnFinalMessage.
const char kMaterialWindowClass[] = "MaterialBase";

// The session is a function-local static: built on the first call, and the same object for each
// later caller, so Options() reads what other code has put into it.
MaterialSession& CurrentSession()
{
    static MaterialSession session;
    return session;
}

namespace {

HINSTANCE g_module = nullptr;
// Used in two places that have to agree: the answer to WM_GETMINMAXINFO and the clamp in
// CreateMaterialWindow.
const int kMinimumWidth = 370, kMinimumHeight = 250;

// A captionId of 0 passes a null caption, for which MessageBoxA shows its own default error title.
// Both strings are held in locals so that their buffers live until the box is closed.
int Message(HWND owner, UINT textId, UINT captionId, UINT style)
{
    const std::string text = LangText(textId);
    const std::string caption = captionId ? LangText(captionId) : std::string();
    return MessageBoxA(owner, text.c_str(), captionId ? caption.c_str() : nullptr, style);
}

// What the window keeps beside its database object: the tree's current choice and its font
// measures.
struct WindowState {
    // Both measures are fallbacks for when GetTextMetricsA fails in OnCreate. With 8 the operator
    // field becomes 30 * 8 = 240 pixels wide.
    int avgChar = 8;
    int charHeight = 16;
    // The last choice handled by OnTreeSelection. The real values come from LOWORD and HIWORD and
    // are never negative, so -1 matches no item and forces the next selection to be read afresh.
    int lastClass = -1;
    int lastType = -1;
    // Owned here: a tree view does not destroy its image list, so WM_DESTROY does.
    HIMAGELIST images = nullptr;
    HFONT statusFont = nullptr;
};

LRESULT MaterialBody(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The window's object: the caller's block, the database object from WM_CREATE to WM_DESTROY and
// the state. Once the window is made it owns the object; it goes after the last message.
class MaterialWindow : public sv::WindowObject {
public:
    // Only the pointer is kept. OnCreate hands it to the database object, so the block has to be
    // valid while the window is being made.
    explicit MaterialWindow(SVBaseParams* block) : m_block(block) {}
    SVBaseParams* Block() const { return m_block; }
    // Called only after CreateWindowExA has succeeded. Until then m_owned is false and
    // OnFinalMessage deletes nothing, so a failed creation leaves the object to the unique_ptr in
    // CreateMaterialWindow and it is not deleted twice.
    void OwnedByWindow() { m_owned = true; }

    // Null until the constructor has returned in OnCreate and null again from WM_DESTROY on.
    // Messages arrive in both spans, so the handlers test it.
    CLS_MaterialDb* db = nullptr;
    WindowState state;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return MaterialBody(m_hWnd, msg, wParam, lParam);
    }
    void OnFinalMessage() override
    {
        if (m_owned)
            delete this;
    }

private:
    SVBaseParams* m_block;
    bool m_owned = false;
};

MaterialWindow* WindowOf(HWND hwnd)
{
    // The cast also gives null for a window whose object is of another type, not just for one
    // without an object.
    return dynamic_cast<MaterialWindow*>(sv::WindowObject::FromHandle(hwnd));
}

WindowState* StateOf(HWND hwnd)
{
    // The pointer leads into the window's object and must not be kept beyond it.
    MaterialWindow* w = WindowOf(hwnd);
    return w ? &w->state : nullptr;
}

CLS_MaterialDb* DbOf(HWND hwnd)
{
    MaterialWindow* w = WindowOf(hwnd);
    return w ? w->db : nullptr;
}

CLOPTION_SYSTEM* Options()
{
    // May be null; the callers then do without custom headings and stored widths.
    return CurrentSession().options;
}

// ---- status bar -------------------------------------------------------------------------

void SetStatusTexts(CLS_MaterialDb& db)
{
    // Parts 0, 2 and 4 hold the raised labels, parts 1, 3 and 5 the values. SendMessageA returns
    // only after the bar has taken the text, so the temporary strings live long enough.
    HWND sb = db.views.status;
    if (!sb)
        return;
    char buf[32];
    SendMessageA(sb, SB_SETTEXTA, 0 | SBT_POPOUT, LPARAM(LangText(IDS_STATUS_CLASSES).c_str()));
    // The live classes: one deleted while another station holds the table stays in it, marked.
    snprintf(buf, sizeof buf, "%-4d", int(db.ClassNames().GetCount()));
    SendMessageA(sb, SB_SETTEXTA, 1, LPARAM(buf));
    SendMessageA(sb, SB_SETTEXTA, 2 | SBT_POPOUT, LPARAM(LangText(IDS_STATUS_RECORDS).c_str()));
    snprintf(buf, sizeof buf, "%-4d", db.Rows().Count());
    SendMessageA(sb, SB_SETTEXTA, 3, LPARAM(buf));
    SendMessageA(sb, SB_SETTEXTA, 4 | SBT_POPOUT, LPARAM(LangText(IDS_STATUS_SORT).c_str()));
    // Mode 0 counts as mode 1 when types are not shown as sub-classes: the bar then says "by
    // type", otherwise "by name". Modes 5 and 6 share the texts of 2 and 3, and a mode without a
    // case here, such as 4, falls back to the name text.
    int mode = db.SortMode();
    if (mode == 0 && !db.TypesAsSubclass())
        mode = 1;
    UINT id = IDS_BY_NAME;
    if (mode == 1)
        id = IDS_BY_TYPE;
    else if (mode == 2 || mode == 5)
        id = IDS_BY_CODE;
    else if (mode == 3 || mode == 6)
        id = IDS_BY_COLOR;
    SendMessageA(sb, SB_SETTEXTA, 5, LPARAM(LangText(id).c_str()));
}

void SetStatusParts(CLS_MaterialDb& db)
{
    HWND sb = db.views.status;
    if (!sb)
        return;
    // The parts are sized by these fixed samples, not by the translated texts that SetStatusTexts
    // puts in.
    static const char* const samples[6] = {"# Classes", "0000", "# Records items", "0000", "Sort", "By  color"};
    int edges[6];
    HDC dc = GetDC(sb);
    // Measured in the bar's own font. If the bar reports none, SelectObject fails and the DC keeps
    // the system font, which is what a null font means.
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(sb, WM_GETFONT, 0, 0)));
    int x = 0;
    for (int i = 0; i < 6; ++i) {
        SIZE s = {};
        GetTextExtentPoint32A(dc, samples[i], int(strlen(samples[i])), &s);
        // SB_SETPARTS wants right edges, not widths, so the sum runs on with 8 pixels of room for
        // each part. Samples 50 and 24 pixels wide give the edges 58 and 90.
        x += s.cx + 8;
        edges[i] = x;
    }
    SelectObject(dc, old);
    ReleaseDC(sb, dc);
    SendMessageA(sb, SB_SETPARTS, 6, LPARAM(edges));
}

// ---- list -------------------------------------------------------------------------------

void SetColumns(CLS_MaterialDb& db)
{
    HWND list = db.views.list;
    if (!list)
        return;
    // Deletes column 0 until the control reports failure, that is, until none is left. RebuildAll
    // calls this again and again, and the columns would pile up otherwise.
    while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0))
        ;
    const CLOPTION_SYSTEM* o = Options();
    for (int i = 0; i < 6; ++i) {
        std::string heading;
        // The operator's own heading counts only if the option is on and the name is not empty.
        // With an empty name for column 3 the text 2704 (2701 + 3) is used.
        if (o && o->useCustomerColumnNames && o->columnName[i][0])
            heading = o->columnName[i];
        else
            heading = LangText(UINT(2701 + i));
        LVCOLUMNA c = {};
        c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        c.fmt = LVCFMT_LEFT;
        c.cx = db.Rows().widths[i];
        c.pszText = const_cast<char*>(heading.c_str());
        c.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(i), LPARAM(&c));
    }
}

std::string Trimmed(const char* s, size_t width)
{
    // The field need not be terminated: strnlen stops at the terminator or at the width, whichever
    // comes first. "OAK   " becomes "OAK" and a field of blanks becomes an empty string.
    std::string t(s, strnlen(s, width));
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

void FillList(CLS_MaterialDb& db)
{
    HWND list = db.views.list;
    if (!list)
        return;
    // Painting is held off while the rows go in; it has to be switched on again below, or the list
    // would stay frozen.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    const int n = db.Rows().Count();
    // Only a hint that lets the control reserve memory once; it adds no items.
    if (n > 3)
        SendMessageA(list, LVM_SETITEMCOUNT, WPARAM(n), 0);
    for (int row = 0; row < n; ++row) {
        CLS_MaterialRecord r;
        if (!r.Load(db.ReadRecord(db.Rows().RecordNumber(row))))
            continue;
        const PIECE_INFO& p = r.Block();
        // In column order, the same order as the headings and as the kinds table in OnNotify. Each
        // number is the size of the record's field and bounds the read in Trimmed.
        const std::string cells[6] = {Trimmed(p.NAME, 33), Trimmed(p.CODE, 17), Trimmed(p.TYPE, 17),
                                      Trimmed(p.COLOR, 13), JobTextOf(db, p.ARREA), Trimmed(p.NOTE, 33)};
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.lParam = row;
        item.pszText = const_cast<char*>(cells[0].c_str());
        // Column 0 is the item itself and must exist before its sub-items can be set; the index
        // the control returns is the one columns 1 to 5 are written to.
        const int at = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
        for (int c = 1; c < 6; ++c) {
            LVITEMA sub = {};
            sub.iSubItem = c;
            sub.pszText = const_cast<char*>(cells[c].c_str());
            SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(at), LPARAM(&sub));
        }
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // Nothing was painted while redraw was off, so the whole list is marked for painting. The
    // counts follow, since the number of rows may have changed.
    InvalidateRect(list, nullptr, TRUE);
    SetStatusTexts(db);
}

// ---- tree -------------------------------------------------------------------------------

HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const char* text, LPARAM data, int image, int selected)
{
    // The data's low word is the class's number in the class table and its high word tells the
    // kind: 1 for the class itself, 2 and up for its types. A null text makes the control ask for
    // the text by TVN_GETDISPINFOA, which OnNotify answers from the low word.
    TVINSERTSTRUCTA ins = {};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = text ? const_cast<char*>(text) : LPSTR_TEXTCALLBACKA;
    ins.item.lParam = data;
    ins.item.iImage = image;
    ins.item.iSelectedImage = selected;
    return HTREEITEM(SendMessageA(tree, TVM_INSERTITEMA, 0, LPARAM(&ins)));
}

void AddTypeItems(CLS_MaterialDb& db, HWND tree, HTREEITEM classItem, int classIndex)
{
    if (!db.TypesAsSubclass())
        return;
    // Starts at 2 because 1 marks the class item. The two types of class 3 get the data (3, 2) and
    // (3, 3).
    int typeIndex = 2;
    for (const std::string& type : db.ClassTypes(classIndex)) {
        HTREEITEM t = AddTreeItem(tree, classItem, type.c_str(), MAKELPARAM(classIndex, typeIndex), 2, 3);
        // Selecting an item notifies the window, so OnTreeSelection runs for each item added here;
        // the selection the caller makes last is the one that stays. Making a type visible also
        // opens its class's branch.
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(t));
        SendMessageA(tree, TVM_ENSUREVISIBLE, 0, LPARAM(t));
        ++typeIndex;
    }
}

bool ClassIsLive(CLS_MaterialDb& db, int index)
{
    CLS_DbTable* t = db.ClassTable();
    // Go moves the class table to that record, so the table's position is changed afterwards.
    // Anything but 0 from Go counts as not live, as does a missing table.
    return t && t->Go(index) == 0 && !t->Deleted();
}

void FillTree(HWND hwnd, CLS_MaterialDb& db)
{
    HWND tree = db.views.tree;
    if (!tree)
        return;
    WindowState* st = StateOf(hwnd);
    // Forgotten before the tree is rebuilt: otherwise a new item with the same numbers as the last
    // choice would be taken for a repeat and its rows not read.
    if (st) {
        st->lastClass = -1;
        st->lastType = -1;
    }
    SendMessageA(tree, TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
    HTREEITEM first = nullptr;
    // Records count from 1, and deleted ones are skipped without closing the gap: with record 2 of
    // 3 deleted the items carry 1 and 3. The number is thus a place in the table, not in the tree.
    for (int i = 1; i <= db.ClassCount(); ++i) {
        if (!ClassIsLive(db, i))
            continue;
        HTREEITEM c = AddTreeItem(tree, TVI_ROOT, nullptr, MAKELPARAM(i, 1), 0, 1);
        if (!first)
            first = c;
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(c));
        SendMessageA(tree, TVM_ENSUREVISIBLE, 0, LPARAM(c));
        AddTypeItems(db, tree, c, i);
    }
    // The loop leaves the last item added selected, so the choice is moved back to the first live
    // class.
    if (first)
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(first));
}

// The tree's choice becomes the database's class and type; the rows follow.
void OnTreeSelection(HWND hwnd, CLS_MaterialDb& db, HTREEITEM item)
{
    TVITEMA it = {};
    it.mask = TVIF_PARAM | TVIF_TEXT;
    char text[64] = {};
    it.pszText = text;
    it.cchTextMax = sizeof text;
    it.hItem = item;
    // For a class item the control gets the text by calling back into OnNotify; for a type item it
    // is the stored type name, which SetType needs below.
    if (!item || !SendMessageA(db.views.tree, TVM_GETITEMA, 0, LPARAM(&it)))
        return;
    const int cls = LOWORD(it.lParam), type = HIWORD(it.lParam);
    WindowState* st = StateOf(hwnd);
    // The same choice again is dropped, which saves reading the rows twice. Code that needs a
    // fresh read sets both fields to -1 first.
    if (st && st->lastClass == cls && st->lastType == type)
        return;
    if (st) {
        st->lastClass = cls;
        st->lastType = type;
    }
    db.SetClass(cls);
    // The class item stands for "default", the word MaterialCommand also tests for to leave a new
    // material's type empty. An item (3, 2) gives SetClass(3) and SetType with its text and 2.
    if (type == 1)
        db.SetType("default", 1);
    else
        db.SetType(text, type);
    // The selected row is an index into the old rows and means nothing in the new ones, so it is
    // cleared before they are filled.
    db.Rows().SetSelected(-1);
    db.FillRows(db.SortMode());
    FillList(db);
}

void RebuildAll(HWND hwnd, CLS_MaterialDb& db)
{
    if (db.views.list)
        SendMessageA(db.views.list, LVM_DELETEALLITEMS, 0, 0);
    SetColumns(db);
    db.LoadClassNames();
    FillTree(hwnd, db);
    db.Rows().SetSelected(-1);
    // FillTree's selection normally fills the rows already, but no selection comes when the tree
    // is missing or has no live class, so they are filled here in any case.
    db.FillRows(db.SortMode());
    FillList(db);
}

// The class item of the tree's selection (the selection itself or its parent), or null.
HTREEITEM ClassItemOf(HWND tree, HTREEITEM item)
{
    // The tree has two levels only, so a type's parent is its class, and an item without a parent
    // is a class. Null stays null.
    HTREEITEM parent = item ? HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, LPARAM(item))) : nullptr;
    return parent ? parent : item;
}

// After a material changed its type: the current class's types again, the class selected.
void RebuildClassBranch(HWND hwnd, CLS_MaterialDb& db)
{
    HWND tree = db.views.tree;
    if (!tree)
        return;
    HTREEITEM sel = HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    HTREEITEM cls = ClassItemOf(tree, sel);
    if (!cls)
        return;
    TVITEMA it = {};
    it.mask = TVIF_PARAM;
    it.hItem = cls;
    SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&it));
    const int index = LOWORD(it.lParam);
    // Away from the branch first, so that deleting its children moves no selection.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(cls));
    for (HTREEITEM c = HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(cls))); c;) {
        // Fetched before the deletion, after which the handle c can no longer be asked for its
        // neighbour.
        HTREEITEM next = HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c)));
        SendMessageA(tree, TVM_DELETEITEM, 0, LPARAM(c));
        c = next;
    }
    AddTypeItems(db, tree, cls, index);
    WindowState* st = StateOf(hwnd);
    // Forces the rows to be read again although the class may be the one chosen before.
    if (st)
        st->lastClass = st->lastType = -1;
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(cls));
    // Needed when the class gained no type items: it is then still selected, and selecting it
    // again sends no notification. If the line above did notify, this call finds the same choice
    // and returns at once.
    OnTreeSelection(hwnd, db, cls);
}

// ---- toolbar ----------------------------------------------------------------------------

// The operator's name passes its mouse messages to the toolbar's tool tips. Owned by the control.
class OperatorText : public sv::SubclassObject {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The tool tip control sees only messages relayed to it, and the toolbar does not get
        // those that go to its child, so they are passed on here. The text control still handles
        // each message itself through Default.
        if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
            HWND tips = HWND(SendMessageA(GetParent(m_hWnd), TB_GETTOOLTIPS, 0, 0));
            if (tips) {
                MSG m = {m_hWnd, msg, wParam, lParam, DWORD(GetMessageTime()), {}};
                DWORD pos = GetMessagePos();
                // The cast to short keeps the sign: on a screen left of or above the main one the
                // coordinates are negative, and 0xFFF6 has to become -10, not 65526.
                m.pt.x = short(LOWORD(pos));
                m.pt.y = short(HIWORD(pos));
                SendMessageA(tips, TTM_RELAYEVENT, 0, LPARAM(&m));
            }
        }
        return Default(msg, wParam, lParam);
    }
    // Deletes itself, so it must be made with new and not be touched by its maker once attached.
    void OnFinalMessage() override { delete this; }
};

void CreateToolbar(HWND hwnd, CLS_MaterialDb& db, const WindowState& st)
{
    HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                              WS_CHILD | WS_VISIBLE | WS_BORDER | TBSTYLE_TOOLTIPS | CCS_NORESIZE | CCS_NOPARENTALIGN,
                              0, 0, 100, 20, hwnd, HMENU(IDC_MB_TOOLBAR), g_module, nullptr);
    if (!tb)
        return;
    db.views.toolbar = tb;
    // A toolbar made with CreateWindowExA has to be told the structure's size before it gets
    // buttons, and the picture size before it gets pictures.
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(tb, TB_SETBITMAPSIZE, 0, MAKELONG(16, 16));
    SendMessageA(tb, TB_SETBUTTONSIZE, 0, MAKELONG(22, 20));
    TBADDBITMAP bm = {g_module, IDB_MB_TOOLBAR};
    SendMessageA(tb, TB_ADDBITMAP, 10, LPARAM(&bm));
    // The strip cut at its pictures' own size, whatever the button size.
    sv::SetPicturesOfTheirSize(tb, g_module, IDB_MB_TOOLBAR, 16, 16);
    struct Button {
        int image, command;
    };
    // An image of -1 makes a separator; the other images are places in the picture strip. The
    // commands are those OnCommand handles, and OnNotify uses the same numbers to find the tips.
    static const Button buttons[] = {{-1, 0},  {8, 1219}, {-1, 0},  {0, 1231}, {1, 1232}, {2, 1233}, {-1, 0},
                                     {-1, 0},  {3, 1234}, {4, 1235}, {5, 1236}, {6, 1237}, {-1, 0}};
    TBBUTTON tbb[13] = {};
    for (int i = 0; i < 13; ++i) {
        // For a separator this field is a width, not a picture; 0 leaves the width to the toolbar.
        tbb[i].iBitmap = buttons[i].image < 0 ? 0 : buttons[i].image;
        tbb[i].idCommand = buttons[i].command;
        tbb[i].fsState = TBSTATE_ENABLED;
        tbb[i].fsStyle = buttons[i].image < 0 ? BTNS_SEP : BTNS_BUTTON;
    }
    SendMessageA(tb, TB_ADDBUTTONSA, 13, LPARAM(tbb));

    // The operator's name right of the last button, 30 average characters wide.
    RECT last = {};
    // Item 12 is the separator that ends the row, so the name stands clear of the last picture.
    SendMessageA(tb, TB_GETITEMRECT, 12, LPARAM(&last));
    const SVBaseParams* block = db.Block();
    // SS_NOTIFY is what lets a static control receive the mouse at all; without it the relay in
    // OperatorText would get nothing.
    HWND op = CreateWindowExA(WS_EX_CLIENTEDGE, "STATIC", block && block->pszOperator ? block->pszOperator : "",
                              WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_CENTERIMAGE, last.right + 4, last.top,
                              30 * st.avgChar, last.bottom - last.top, tb, HMENU(IDC_MB_OPERATOR), g_module, nullptr);
    db.views.operatorText = op;
    if (op) {
        // If Attach fails, no final message will come to delete the object, so it is deleted here.
        // After success it belongs to the control.
        OperatorText* relay = new OperatorText;
        if (!relay->Attach(op))
            delete relay;
        HWND tips = HWND(SendMessageA(tb, TB_GETTOOLTIPS, 0, 0));
        if (tips) {
            TOOLINFOA ti = {};
            ti.cbSize = sizeof ti;
            // The tool is named by its window handle. TTF_SUBCLASS is not set, so the tip depends
            // on OperatorText relaying the mouse. The text is given as a string resource number,
            // loaded from hinst.
            ti.uFlags = TTF_IDISHWND;
            ti.hwnd = tb;
            ti.uId = UINT_PTR(op);
            ti.hinst = g_module;
            ti.lpszText = LPSTR(MAKEINTRESOURCEA(IDS_OPERATOR_TIP));
            SendMessageA(tips, TTM_ADDTOOLA, 0, LPARAM(&ti));
        }
    }
}

// ---- commands ---------------------------------------------------------------------------

void StoreColumnWidths(CLS_MaterialDb& db)
{
    CLOPTION_SYSTEM* o = Options();
    if (!o || !db.views.list)
        return;
    for (int i = 0; i < 6; ++i) {
        const int w = int(SendMessageA(db.views.list, LVM_GETCOLUMNWIDTH, WPARAM(i), 0));
        // A width of 0 is not stored, so a column dragged shut comes back with its former width.
        // The options get the value for saving, Rows() for the next SetColumns.
        if (w > 0) {
            o->columnWidth[i] = w;
            db.Rows().widths[i] = w;
        }
    }
}

void Sort(CLS_MaterialDb& db, int kind)
{
    // A refused sort leaves the list as it is; the status bar is set either way.
    if (db.SetSortMode(kind))
        FillList(db);
    SetStatusTexts(db);
}

void MaterialCommand(HWND hwnd, CLS_MaterialDb& db, int mode)
{
    // Indexed by mode: 0 edits the selected material, 1 copies it, 2 makes a new one.
    static const UINT captions[3] = {IDS_EDIT_MATERIAL, IDS_COPY_MATERIAL, IDS_NEW_MATERIAL};
    const int row = db.Rows().Selected();
    const int32_t record = db.Rows().RecordNumber(row);
    // A negative number means that no material is chosen; only a new one can do without.
    if (mode != 2 && record < 0)
        return;
    CLS_MaterialRecord rec;
    if (mode == 2) {
        // A new material starts in the class now shown and, unless the class item itself is
        // chosen, with the type now shown.
        PIECE_INFO& p = rec.Block();
        db.GetClassName(p.GROUP);
        TrimRight(p.GROUP);
        if (_stricmp(db.CurrentType(), "default") != 0) {
            lstrcpynA(p.TYPE, db.CurrentType(), sizeof p.TYPE);
            TrimRight(p.TYPE);
        }
    } else if (!rec.Load(db.ReadRecord(record))) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // Taken before the dialog so that a change of type can be seen afterwards. lstrcpynA always
    // terminates, so 17 bytes hold 16 characters.
    char oldType[17];
    lstrcpynA(oldType, rec.Block().TYPE, sizeof oldType);
    TrimRight(oldType);
    // The dialog works on this copy. rec keeps the material as it was read, and an edit hands both
    // to WriteMaterial.
    PIECE_INFO edited = rec.Block();
    const std::string caption = LangText(captions[mode]);
    if (EditMaterialDialog(hwnd, db, &edited, caption.c_str()) != 1)
        return;
    // An edit writes what the operator changed over what is stored now.
    if (!db.WriteMaterial(edited, record, mode, mode == 0 ? &rec.Block() : nullptr)) {
        // Three errors mean that the record was changed, deleted or replaced meanwhile, and each
        // has its own text; other failures only beep.
        const int error = db.EngineError();
        if (error == DB_ERR_CHANGED || error == DB_ERR_DELETED || error == DB_ERR_REPLACED)
            Message(hwnd,
                    error == DB_ERR_DELETED    ? IDS_DELETED_ELSEWHERE
                    : error == DB_ERR_REPLACED ? IDS_REPLACED_ELSEWHERE
                                               : IDS_CHANGED_ELSEWHERE,
                    IDS_MATERIAL_DATABASE, MB_OK | MB_ICONEXCLAMATION);
        else
            MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    db.Rows().SetSelected(-1);
    db.FillRows(db.SortMode());
    char newType[17];
    lstrcpynA(newType, edited.TYPE, sizeof newType);
    TrimRight(newType);
    // Compared without regard to case or trailing blanks, so "Oak " and "oak" are the same type. A
    // different type may add or empty a branch, so the branch is rebuilt, and that fills the list
    // too. A new material given the type "Oak" from the class item starts from an empty type and
    // takes this way.
    if (_stricmp(oldType, newType) != 0)
        RebuildClassBranch(hwnd, db);
    else
        FillList(db);
}

void AddClassCommand(HWND hwnd, CLS_MaterialDb& db)
{
    // Kept outside the loop, so a refused name is offered again for correction. The loop ends on
    // cancel or once a free name has been passed to AddClass.
    char name[35] = {};
    for (;;) {
        if (ClassNameDialog(hwnd, name) != 1)
            return;
        char trimmed[35];
        lstrcpynA(trimmed, name, sizeof trimmed);
        TrimRight(trimmed);
        // A negative result means that the name is free. It is looked up trimmed, so that trailing
        // blanks do not make a second class of the same name.
        if (db.FindClassName(trimmed) < 0) {
            if (db.AddClass(trimmed)) {
                db.ClassNames().AddText(trimmed);
                RebuildAll(hwnd, db);
            }
            return;
        }
        Message(hwnd, IDS_CLASS_USED, 0, MB_OK | MB_ICONEXCLAMATION);
    }
}

void DeleteClassCommand(HWND hwnd, CLS_MaterialDb& db)
{
    HWND tree = db.views.tree;
    if (!tree)
        return;
    HTREEITEM sel = HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    TVITEMA it = {};
    it.mask = TVIF_PARAM;
    it.hItem = sel;
    // Only a class item, with 1 in the high word, can be deleted; on a type item the command does
    // nothing.
    if (!sel || !SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&it)) || HIWORD(it.lParam) != 1)
        return;
    if (Message(hwnd, IDS_DELETE_CLASS_ASK, IDS_DELETE_CLASS, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    if (db.DeleteClass(LOWORD(it.lParam)))
        RebuildAll(hwnd, db);
    else
        MessageBeep(MB_ICONEXCLAMATION);
    // Asked after success and failure alike, since a class can be deleted while the table is still
    // held elsewhere.
    if (db.ClassTableInUse())
        Message(hwnd, IDS_TABLE_IN_USE, IDS_DELETE_CLASS, MB_OK | MB_ICONINFORMATION);
}

// The window closes: the column widths and the environment are kept and the selection goes
// back to whoever asked for a material.
void CloseCommand(HWND hwnd, CLS_MaterialDb* db, CLOPTION_SYSTEM* o)
{
    if (db) {
        StoreColumnWidths(*db);
        if (o)
            o->SaveEnvironment(hwnd);
        // Has to come before DestroyWindow, whose WM_DESTROY deletes the database object. The
        // widths are copied into the options before these are saved.
        db->ReturnSelected();
    }
    DestroyWindow(hwnd);
}

void OptionsCommand(HWND hwnd, CLS_MaterialDb& db, CLOPTION_SYSTEM* o)
{
    if (!o)
        return;
    // Only -1 is an error; after each other result the options are applied again.
    if (ShowOptions(hwnd, o) == -1) {
        MessageBoxA(hwnd, LangText(IDS_PROPERTIES_ERROR).c_str(), LangText(IDS_MATERIAL_DATABASE).c_str(),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The option decides whether types appear in the tree, and the headings may have changed too,
    // so everything is rebuilt, with the sort order back at 0.
    db.SetTypesAsSubclass(o->useTypesAsSubclass);
    db.SetSortMode(0);
    RebuildAll(hwnd, db);
}

void DeleteMaterialCommand(HWND hwnd, CLS_MaterialDb& db)
{
    if (db.Rows().RecordNumber(db.Rows().Selected()) < 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // No and Cancel change nothing. The list is redrawn from the rows as DeleteMaterial leaves
    // them, without a call of FillRows.
    if (Message(hwnd, IDS_DELETE_MATERIAL_ASK, IDS_DELETE_MATERIAL, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES &&
        db.DeleteMaterial(db.Rows().Selected()))
        FillList(db);
}

void RenumberCommand(HWND hwnd, CLS_MaterialDb& db)
{
    // Pieces refer to materials by number: renumbering changes what each stored piece
    // points at, so it is asked first.
    if (Message(hwnd, IDS_RENUMBER_ASK, IDS_MATERIAL_DATABASE, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
            IDYES &&
        db.Renumber())
        RebuildAll(hwnd, db);
}

void OnCommand(HWND hwnd, CLS_MaterialDb* db, int id)
{
    // The commands up to the test of db work without a database object; closing is among them, so
    // that the window can always be left by its button.
    CLOPTION_SYSTEM* o = Options();
    if (id == 1195)
        return;
    if (id == 1196) {
        WinHelpA(hwnd, nullptr, HELP_HELPONHELP, 0);
        return;
    }
    if (id == 1199) {
        AboutDialog(hwnd);
        return;
    }
    if (id == 1219) {
        CloseCommand(hwnd, db, o);
        return;
    }
    if (!db)
        return;
    switch (id) {
    case 1142:
        OptionsCommand(hwnd, *db, o);
        return;
    case 1143:
        // The same saving as on closing, but the window stays open.
        StoreColumnWidths(*db);
        if (o)
            o->SaveEnvironment(hwnd);
        return;
    case 1144:
        if (db->Reindex())
            RebuildAll(hwnd, *db);
        return;
    case 1243:
        if (o)
            ExportCsv(hwnd, *db, *o);
        return;
    case 1231:
        AddClassCommand(hwnd, *db);
        return;
    case 1232:
        DeleteClassCommand(hwnd, *db);
        return;
    case 1233:
        // The dialog changes the order of the names in memory; ReorderClasses is called only if it
        // was confirmed, and the tree is rebuilt only if that succeeds.
        if (ReorderClassesDialog(hwnd, db->ClassNames()) == 1 && db->ReorderClasses())
            RebuildAll(hwnd, *db);
        return;
    case 1234:
        MaterialCommand(hwnd, *db, 2);
        return;
    case 1235:
        DeleteMaterialCommand(hwnd, *db);
        return;
    case 1236:
        MaterialCommand(hwnd, *db, 0);
        return;
    case 1237:
        MaterialCommand(hwnd, *db, 1);
        return;
    // The command numbers do not follow the sort kinds: 1239 is kind 2 and 1240 is kind 1, in the
    // order of the list's columns.
    case 1238:
        Sort(*db, 0);
        return;
    case 1239:
        Sort(*db, 2);
        return;
    case 1240:
        Sort(*db, 1);
        return;
    case 1241:
        Sort(*db, 3);
        return;
    case 8808:
        RenumberCommand(hwnd, *db);
        return;
    default:
        return;
    }
}

int FirstSelected(HWND list)
{
    // Starting at -1 includes the first item in the search. The list allows one selection, so the
    // first is the only one; the result is -1 if there is none.
    return int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

LRESULT OnNotify(HWND hwnd, CLS_MaterialDb* db, NMHDR* h)
{
    // Tips need no database object, so they are answered before the test of db. The button's
    // command number is also the number of its text.
    if (h->code == UINT(TTN_GETDISPINFOA)) {
        NMTTDISPINFOA* d = reinterpret_cast<NMTTDISPINFOA*>(h);
        if (!(d->uFlags & TTF_IDISHWND)) {
            d->hinst = nullptr;
            // The tip reads the text after this returns: kept here, not cut to its 80 characters.
            static LangString s;
            s = LangString(uint16_t(h->idFrom));
            d->szText[0] = 0;
            d->lpszText = s ? const_cast<char*>(static_cast<const char*>(s)) : d->szText;
        }
        return 0;
    }
    if (!db)
        return 0;
    if (h->idFrom == IDC_MB_TREE) {
        if (h->code == UINT(TVN_GETDISPINFOA)) {
            NMTVDISPINFOA* d = reinterpret_cast<NMTVDISPINFOA*>(h);
            if (d->item.mask & TVIF_TEXT) {
                const int index = LOWORD(d->item.lParam);
                char name[33] = {};
                // FillTree numbers classes from 1, so 0 is no class and gets the "none" text.
                if (index == 0)
                    lstrcpynA(d->item.pszText, LangText(IDS_NONE).c_str(), d->item.cchTextMax);
                else {
                    // If the name cannot be read, the zeroed buffer gives an empty text.
                    if (db->GetClassNameAt(index, name))
                        TrimRight(name);
                    lstrcpynA(d->item.pszText, name, d->item.cchTextMax);
                }
            }
        } else if (h->code == UINT(TVN_SELCHANGEDA)) {
            OnTreeSelection(hwnd, *db, reinterpret_cast<NMTREEVIEWA*>(h)->itemNew.hItem);
        }
        return 0;
    }
    if (h->idFrom == IDC_MB_LIST) {
        HWND list = db->views.list;
        switch (h->code) {
        case LVN_COLUMNCLICK: {
            // From column to sort kind: the code is column 1 but kind 2, the type column 2 but
            // kind 1. Clicks on the job and note columns sort nothing.
            static const int kinds[4] = {0, 2, 1, 3};
            const int col = reinterpret_cast<NMLISTVIEW*>(h)->iSubItem;
            if (col >= 0 && col < 4)
                Sort(*db, kinds[col]);
            return 0;
        }
        case LVN_ITEMCHANGED: {
            const int sel = FirstSelected(list);
            // The message also comes when an item loses its selection; with nothing selected the
            // last row is kept.
            if (sel >= 0)
                db->Rows().SetSelected(sel);
            return 0;
        }
        case NM_DBLCLK:
        case NM_RCLICK: {
            const int sel = FirstSelected(list);
            if (sel < 0) {
                MessageBeep(MB_ICONEXCLAMATION);
                return 0;
            }
            db->Rows().SetSelected(sel);
            // Posted, not sent: a double click closes the window and so destroys the list, which
            // must first return from its own notification. A right click opens the material for
            // editing.
            PostMessageA(hwnd, WM_COMMAND, h->code == UINT(NM_DBLCLK) ? 1219 : 1236, 0);
            return 0;
        }
        default:
            return 0;
        }
    }
    return 0;
}

// The toolbar's height: 20 pixels, or as high as its buttons and border where the buttons come out
// higher (the toolbar control of some systems pads them), so that none is clipped.
int ToolbarHeight(HWND tb)
{
    int height = 20;
    if (!tb)
        return height;
    RECT item = {}, outer = {}, inner = {};
    // Item 1 is the first real button, as item 0 is a separator. The frame is what the border
    // takes: a button ending at 26 with a frame of 2 gives 28, one ending at 18 keeps the 20.
    if (SendMessageA(tb, TB_GETITEMRECT, 1, LPARAM(&item)) && GetWindowRect(tb, &outer) && GetClientRect(tb, &inner)) {
        const int frame = (outer.bottom - outer.top) - (inner.bottom - inner.top);
        if (item.bottom + frame > height)
            height = item.bottom + frame;
    }
    return height;
}

void Layout(HWND hwnd, CLS_MaterialDb* db, int w, int h)
{
    if (!db)
        return;
    const int top = ToolbarHeight(db->views.toolbar), bottom = 30;
    if (db->views.toolbar)
        MoveWindow(db->views.toolbar, 0, 0, w, top, TRUE);
    if (db->views.status)
        MoveWindow(db->views.status, 0, h - bottom, w, bottom, TRUE);
    // Never negative, even when the window is lower than both bars together. At 800 by 600 with a
    // toolbar of 28 the tree is 200 by 542 and the list 600 by 542.
    const int between = h - top - bottom > 0 ? h - top - bottom : 0;
    if (db->views.tree)
        MoveWindow(db->views.tree, 0, top, w / 4, between, TRUE);
    // The list takes what the division leaves, so no pixel column stays uncovered: 370 splits into
    // 92 and 278.
    if (db->views.list)
        MoveWindow(db->views.list, w / 4, top, w - w / 4, between, TRUE);
    (void)hwnd;
}

LRESULT OnCreate(HWND hwnd)
{
    MaterialWindow* window = WindowOf(hwnd);
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // The constructor reports here: 1 is success, 0 a missing file, and other values are shown as
    // an error number. The window is built in each case.
    int rc = 0;
    CLS_MaterialDb* db = new CLS_MaterialDb(hwnd, window->Block(), &rc);
    SetCursor(old);
    // Set before any control is made: while the tree is filled it asks for names and reports
    // selections through OnNotify, which ignores them without a database object.
    window->db = db;
    if (rc == 0) {
        Message(hwnd, IDS_NO_FILE, IDS_ERROR, MB_OK | MB_ICONEXCLAMATION);
    } else if (rc != 1) {
        MessageBoxA(hwnd, LangFormat(IDS_ERROR_NO, "", rc).c_str(), nullptr, MB_OK | MB_ICONSTOP);
    }
    WindowState* st = &window->state;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    {
        HDC dc = GetDC(hwnd);
        TEXTMETRICA tm = {};
        HGDIOBJ f = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        if (GetTextMetricsA(dc, &tm)) {
            st->avgChar = tm.tmAveCharWidth;
            st->charHeight = tm.tmHeight + tm.tmExternalLeading;
        }
        SelectObject(dc, f);
        ReleaseDC(hwnd, dc);
    }
    CLOPTION_SYSTEM* o = Options();
    if (o) {
        // The options go in before the controls are made, because SetColumns reads the widths and
        // FillTree the sub-class setting.
        db->SetTypesAsSubclass(o->useTypesAsSubclass);
        for (int i = 0; i < 6; ++i)
            db->Rows().widths[i] = o->columnWidth[i];
    }
    db->SetSortMode(0);
    CreateToolbar(hwnd, *db, *st);
    // Made with a token size; Layout gives it its real place on WM_SIZE.
    db->views.list = CreateWindowExA(0, WC_LISTVIEWA, nullptr,
                                     WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL |
                                         LVS_SHOWSELALWAYS,
                                     0, 0, 10, 10, hwnd, HMENU(IDC_MB_LIST), g_module, nullptr);
    if (db->views.list) {
        SendMessageA(db->views.list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        SetColumns(*db);
    }
    // The tree is used only with its four icons.
    st->images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
    int added = 0;
    // The order fixes the picture numbers AddTreeItem is called with: 0 and 1 for a class, 2 and 3
    // for a type, the second of each when selected.
    for (int id : {IDI_MB_CLASS, IDI_MB_CLASS_SELECTED, IDI_MB_TYPE, IDI_MB_TYPE_SELECTED}) {
        HICON icon = HICON(LoadImageA(g_module, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0));
        if (st->images && icon && ImageList_AddIcon(st->images, icon) >= 0)
            ++added;
        // The image list keeps its own copy, so the icon is destroyed whether or not it was added.
        if (icon)
            DestroyIcon(icon);
    }
    if (added == 4) {
        db->views.tree = CreateWindowExA(0, WC_TREEVIEWA, nullptr,
                                         WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                                             TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                         0, 0, 10, 10, hwnd, HMENU(IDC_MB_TREE), g_module, nullptr);
        if (db->views.tree)
            SendMessageA(db->views.tree, TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(st->images));
    }
    if (db->views.tree && db->views.list) {
        db->LoadClassNames();
        db->views.status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0,
                                           hwnd, HMENU(IDC_MB_STATUS), g_module, nullptr);
        if (!db->views.status)
            Message(hwnd, IDS_NO_STATUS_BAR, 0, MB_OK | MB_ICONEXCLAMATION);
        // The parts must exist before texts can be put into them. Both calls do nothing without a
        // status bar.
        SetStatusParts(*db);
        SetStatusTexts(*db);
        if (db->views.status && db->views.operatorText)
            SendMessageA(db->views.operatorText, WM_SETFONT, SendMessageA(db->views.status, WM_GETFONT, 0, 0), TRUE);
        FillTree(hwnd, *db);
    }
    return 0;
}

LRESULT MaterialBody(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CLS_MaterialDb* db = DbOf(hwnd);
    switch (msg) {
    case WM_CREATE:
        return OnCreate(hwnd);
    case WM_SIZE:
        // A minimized window has no client area worth dividing, so the controls keep their places.
        if (wParam != SIZE_MINIMIZED)
            Layout(hwnd, db, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_GETMINMAXINFO: {
        MINMAXINFO* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        mm->ptMinTrackSize.x = kMinimumWidth;
        mm->ptMinTrackSize.y = kMinimumHeight;
        return 0;
    }
    case WM_COMMAND:
        OnCommand(hwnd, db, LOWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return OnNotify(hwnd, db, reinterpret_cast<NMHDR*>(lParam));
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        return 0;
    case WM_CLOSE:
        // Unlike command 1219 this saves no widths and calls no ReturnSelected.
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY: {
        if (MaterialWindow* window = WindowOf(hwnd)) {
            // Cleared before the deletion, so that a message arriving meanwhile finds null and not
            // a half-destroyed object.
            window->db = nullptr;
            delete db;
            if (window->state.images)
                ImageList_Destroy(window->state.images);
            window->state.images = nullptr;
        }
        // Ends the message loop of the thread, with 1 as its result.
        PostQuitMessage(1);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

CLS_MaterialDb* MaterialDbOfWindow(HWND window)
{
    char name[32] = {};
    // The class name is compared first, so that only windows of this class are asked for their
    // object. The result can still be null, and it is valid only until the window is destroyed.
    if (!window || !GetClassNameA(window, name, sizeof name) || strcmp(name, kMaterialWindowClass) != 0)
        return nullptr;
    return DbOf(window);
}

std::string JobTextOf(CLS_MaterialDb& db, float job)
{
    const SVBaseParams* b = db.Block();
    // Without a block the text is made with no job names and a count of 0.
    return MaterialJobText(job, b ? b->pJobNames : nullptr, b ? b->nJobNames : 0);
}

HWND CreateMaterialWindow(const char* title, DWORD style, int x, int y, int width, int height, HWND owner,
                          HINSTANCE instance, SVBaseParams* block)
{
    // The least size is the window's answer to WM_GETMINMAXINFO, but the system asks for it
    // once before the window's object is bound and sizes the new window by it: held here.
    if (width != CW_USEDEFAULT) {
        // CW_USEDEFAULT is a negative number as an int and would be clamped to 370 here, hence the
        // test above. A width of 200 becomes 370.
        width = width < kMinimumWidth ? kMinimumWidth : width;
        height = height < kMinimumHeight ? kMinimumHeight : height;
    }
    // Frees the object if no window comes of it. On success release() gives it up and the window
    // deletes it after its last message.
    std::unique_ptr<MaterialWindow> object(new MaterialWindow(block));
    HWND window = CreateWindowExA(0, kMaterialWindowClass, title, style, x, y, width, height, owner, nullptr,
                                  instance, object.get());
    if (window)
        object.release()->OwnedByWindow();
    return window;
}

bool RegisterMaterialWindow(HINSTANCE instance)
{
    // Stored first, because the controls and icons made in WM_CREATE are loaded with it.
    g_module = instance;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = sv::WindowObject::Proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MB_MAIN));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour passed as a class brush has to be its number plus 1.
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = kMaterialWindowClass;
    return RegisterClassExA(&wc) != 0;
}

void UnregisterMaterialWindow(HINSTANCE instance)
{
    // Windows refuses this while a window of the class still exists, so it belongs after the last
    // one is destroyed.
    UnregisterClassA(kMaterialWindowClass, instance);
}
