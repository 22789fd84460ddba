// The command layer: the main menu, the enabling of commands and the command table of the main
// window.
#include "ordermanager/OM_Commands.h"
#include "ordermanager/OM_FileDialog.h"
#include "ordermanager/OM_History.h"
#include "ordermanager/OM_Launch.h"
#include "ordermanager/OM_Login.h"
#include "ordermanager/OM_Modules.h"
#include "ordermanager/OM_Nesting.h"
#include "ordermanager/OM_Progress.h"
#include "ordermanager/OrderDialogs.h"
#include "ordermanager/import/Import.h"
#include "ordermanager/options/OptionsSheet.h"
#include "ordermanager/SmallDialogs.h"
#include "common/CLS_Date.h"
#include "common/CLS_Language.h"
#include "ordermanager/order/OrderIO.h"
#include "runtime/YRDLLMain.h"
#include <commctrl.h>
#include <shellapi.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Returns null when the library or its function cannot be had, so help quietly stays away. A
// failed load is not remembered, and the next call tries again.
HWND CallHtmlHelp(HWND caller, const char* file, UINT command, DWORD_PTR data)
{
    // HTML Help comes from the system folder, loaded when first used and kept for its windows.
    static HMODULE help = nullptr;
    if (!help) {
        char folder[MAX_PATH] = "";
        const UINT n = GetSystemDirectoryA(folder, sizeof folder);
        if (!n || n >= sizeof folder)
            return nullptr;
        // The full path makes sure the system's own copy is loaded and not a file of the same name
        // found along the search path.
        help = LoadLibraryA((std::string(folder) + "\\hhctrl.ocx").c_str());
        if (!help)
            return nullptr;
    }
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    auto fn = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(help, "HtmlHelpA")));
    return fn ? fn(caller, file, command, data) : nullptr;
}

// The table is a function-local static, built at the first call and handed out by reference, so a
// routine can be exchanged at run time. The entries are matched to the members of CommandWork by
// position: a new member needs its line at the same place. Callers test an entry for null before
// using it.
CommandWork& Work()
{
    // One line per routine; other parts of the program put theirs in here.
    static CommandWork work = {
        [](HWND w, char* name, size_t size) { return IMP_DXF::IMP_DXF(w, name, size); },
        [](HWND w, char* name, size_t) { return App().system ? imp_hpgl::ReadHPG(w, name, *App().system) : 0; },
        [](HWND w, char* name, size_t) { return App().system ? imp_PltCut::ReadCUT(w, name, *App().system) : 0; },
        ReadPiecesFromCut,
        ExportToCut,
        [](HWND w, CLS_Order* order) { return UpdateCutFile(w, order, 0); },
        [](HWND w, int resume) { OM_NESTING::Nesting(w, resume != 0); },
        [](HWND w) { OM_NESTING::Property(w); },
        [](HWND w) { OM_NESTING::Calibration(w); },
        []() { return OM_NESTING::IsCrashNestData() ? 1 : 0; },
        OM_NESTING::GetCrashNest,
        EditOrderPieces,
        ShowEditorProperties,
        OM_DIGIT::Digitizing,
        OM_DIGIT::Property,
        OM_DIGIT::Calibration,
        OM_TABLET_DIGITIZE::Digitizing,
        ShowOptionsSheet,
        OpenMaterialDatabase,
        CallHtmlHelp,
    };
    return work;
}

namespace {

CLS_Order* Current()
{
    return App().currentOrder;
}

// The format must hold exactly one %s; a null text is logged as empty.
void History(const char* format, const char* text)
{
    HistoryPrintf(App().history.get(), format, text ? text : "");
}

std::string Upper(const char* name)
{
    std::string s = name ? name : "";
    if (!s.empty())
        CharUpperBuffA(&s[0], DWORD(s.size()));
    return s;
}

// Gives 0 for a missing order too, so callers use it as null test and emptiness test in one.
uint32_t PieceCount(const CLS_Order* order)
{
    return order && order->pieces ? order->pieces->GetCount() : 0;
}

void RefreshTitle()
{
    SetMainTitle(OrderFileNameExt(Current()).c_str());
}

void RepaintPieces()
{
    if (Frame().pieces)
        InvalidateRect(Frame().pieces, nullptr, TRUE);
}

// Opens the file for real, so a missing file and one that refuses reading both fail. Sharing read
// and write lets a file pass that another program has open for writing, if that program shares it.
bool CanRead(const char* name)
{
    if (!name || !*name)
        return false;
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

void TodayIntoOrder(CLS_Order* order)
{
    CLS_Date::SetPrintOption(4);
    char date[64] = "";
    // A null time means today's date in the user's short format. If the formatting fails, the
    // order keeps its old date.
    if (GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date) && order->files)
        *order->files->date = CLS_String(date);
}

void AddRecent(const char* name)
{
    if (App().recentFiles && name && *name)
        App().recentFiles->AddFile(CLS_String(name));
}

void SortLists(CLS_Order* order)
{
    order->sizes->Sort();
    order->widths->Sort();
}

// ---- New, Open, Save, Save As --------------------------------------------------------------

void OnSave(HWND window);

// Imitates a click on the arrow of the toolbar's New button, so the window shows the same
// drop-down as for a real click. The notification lies on the stack and therefore has to be sent,
// not posted.
void RaiseImportDropDown(HWND window)
{
    HWND bar = Frame().toolbar;
    if (!bar)
        return;
    NMTOOLBARA note{};
    note.hdr.hwndFrom = bar;
    note.hdr.idFrom = UINT_PTR(kToolbarId);
    note.hdr.code = UINT(TBN_DROPDOWN);
    note.iItem = int(kCmdNew);
    SendMessageA(window, WM_NOTIFY, WPARAM(kToolbarId), reinterpret_cast<LPARAM>(&note));
}

// Runs inside the progress dialog; context is the file name that TakePieces passed.
int PiecesWorker(HWND dialog, void* context)
{
    int (*read)(HWND, const char*) = Work().readPiecesFromCut;
    return read ? read(dialog, static_cast<const char*>(context)) : 0;
}

// The pieces of an import cut file into the current order; the dialog's result.
INT_PTR TakePieces(HWND window, const std::string& cutFile)
{
    if (!Work().readPiecesFromCut)
        return 0;
    // The cast only fits the name to the untyped context; the worker takes it as const again. The
    // string belongs to the caller and has to live until the dialog returns.
    return RunProgress(window, ProgressUse::PiecesFromCut, PiecesWorker, const_cast<char*>(cutFile.c_str()));
}

// importFlags arrives in the high word of the command. Zero is a plain New; other values are file
// dialog flags, put there by OnImport or by the commands 40033 to 40035, and start the order from
// an imported file.
void OnNew(HWND window, UINT importFlags)
{
    CLS_Order* order = Current();
    if (!order || AskSaveOrder(window, true) == 2)
        return;
    if (importFlags == 0) {
        order->flags &= ~(CLS_Order::FLAG_NO_FILE | CLS_Order::FLAG_CHANGED);
        EmptyOrder(order);
        RefreshTitle();
        // After a plain New the import choices are dropped down at once, so the operator can pick
        // a source for the empty order.
        RaiseImportDropDown(window);
        RefreshPanes(true, false, false);
        return;
    }
    // No file, or an import that took nothing: the order stays as it is, flags and all.
    const char* chosen = OrderFileDialog(window, nullptr, importFlags);
    if (!chosen)
        return;
    // From here on the old order is given up; a cancel in either dialog above returns before
    // anything was touched.
    order->flags &= ~(CLS_Order::FLAG_NO_FILE | CLS_Order::FLAG_CHANGED);
    const std::string name = Upper(chosen);
    EmptyOrder(order);
    // Only the sizes pane is told now; the other panes follow when the result of the import is
    // known.
    RefreshPanes(true, false, false);
    if (TakePieces(window, name) == 1) {
        // Selects the first piece, then sorts sizes and widths before the panes read them.
        order->pieces->current = 0;
        SortLists(order);
        char bare[MAX_PATH] = "";
        CLS_FileName(name.c_str()).GetName(bare, sizeof bare);
        SetOrderFileName(order, bare);
        TodayIntoOrder(order);
        RefreshPanes(true, true, true);
        RepaintPieces();
        // The order carries the name of the import file but has no order file yet. FLAG_NO_FILE
        // makes the first Save go to Save As instead of writing under that name.
        order->flags |= CLS_Order::FLAG_NO_FILE | CLS_Order::FLAG_IMPORTED;
        SetOrderFlag(order, 3);
        order->flags |= CLS_Order::FLAG_OPENED;
    } else {
        // Nothing was taken: the order is empty, and the panes say so (they still showed the
        // order before the New).
        order->pieces->current = -1;
        EmptyOrder(order);
        RefreshPanes(true, true, true);
        RefreshAllPanes();
        RepaintPieces();
    }
    RefreshTitle();
}

// The name comes from the file-to-open buffer when another command has filled it, as the recent
// files and the crash nest do, and from the file dialog otherwise. Both ways share the question
// about saving and the steps after loading.
void OnOpen(HWND window)
{
    OM_App& app = App();
    CLS_Order* order = Current();
    if (!order || AskSaveOrder(window, true) == 2)
        return;
    std::string name;
    if (app.fileToOpen[0]) {
        name = app.fileToOpen;
    } else if (const char* chosen = OrderFileDialog(window, nullptr, kFdOrder | kFdOpen | 0x04)) {
        name = chosen;
    } else {
        return;
    }
    // The loader builds the order aside: a failed load leaves the order and its name as they were.
    SetCurrentOrder(order);
    if (ProgressOpenOrder(window, name.c_str()) != 1) {
        // The buffer is cleared after a failed load as after a good one; a name left in it would
        // be opened by the next Open without showing the dialog.
        app.fileToOpen[0] = '\0';
        return;
    }
    // An assignment, not an or: the changed, imported and no-file flags of the order before must
    // not survive into the loaded one.
    order->flags = CLS_Order::FLAG_OPENED;
    AddRecent(name.c_str());
    name = Upper(name.c_str());
    SetOrderFileName(order, name.c_str());
    RefreshTitle();
    History("Open Order: %s \r\n", name.c_str());
    order->pieces->current = 0;
    RefreshPanes(true, true, false);
    RefreshPanes(false, false, true);
    InvalidateRect(window, nullptr, TRUE);
    RepaintPieces();
    if (Frame().header)
        SendMessageA(Frame().header, WM_COMMAND, 134, 0);
    app.fileToOpen[0] = '\0';
}

// Dialogs are owned by the main window, or by none while it is being destroyed (a dialog of a
// hidden owner would not show).
HWND DialogOwner(HWND window)
{
    return window && IsWindowVisible(window) ? window : nullptr;
}

void OnSaveAs(HWND main)
{
    CLS_Order* order = Current();
    if (!order)
        return;
    // Taking the focus makes a field that is being edited in a pane receive its loss of focus
    // before the order is written.
    SetFocus(main);
    HWND window = DialogOwner(main);
    const std::string old = order->files->fileName->c_str() ? order->files->fileName->c_str() : "";
    const char* chosen = OrderFileDialog(window, old.c_str(), kFdOrder | 0x04);
    if (!chosen)
        return;
    // Choosing the order's own name, in whatever case, is an ordinary Save, which writes only a
    // changed order.
    if (_stricmp(chosen, old.c_str()) == 0) {
        OnSave(window);
        return;
    }
    const std::string name = Upper(chosen);
    // Both names are remembered before they are changed, because a failed save has to restore the
    // pair.
    const std::string previous = order->files->previousFileName->c_str() ? order->files->previousFileName->c_str() : "";
    // The present name moves to previousFileName before the new one is set, so the save can still
    // find the old file.
    SetOrderFileName(order, name.c_str(), true);
    // Always written, also when the order is unchanged: the copies then come from the old file.
    TodayIntoOrder(order);
    SetCurrentOrder(order);
    if (ProgressSaveOrder(window, -4) == 1) {
        order->flags &= ~(CLS_Order::FLAG_CHANGED | CLS_Order::FLAG_IMPORTED);
        RefreshTitle();
        RefreshPanes(false, false, true);
        AddRecent(name.c_str());
        History("Save as Order: %s \r\n", name.c_str());
    } else {
        // Puts both names back, so that the next Save does not write under a name whose file was
        // never completed.
        SetOrderFileName(order, old.c_str());
        *order->files->previousFileName = CLS_FileName(previous.c_str());
        RefreshTitle();
        History("Save as Order failed: %s \r\n", name.c_str());
    }
}

// An unchanged order is not written, and one without a file is passed on to Save As. The check
// comes after the focus change, so an edit taken over by a pane at that moment still counts.
void OnSave(HWND main)
{
    CLS_Order* order = Current();
    SetFocus(main);
    HWND window = DialogOwner(main);
    if (!order || !(order->flags & CLS_Order::FLAG_CHANGED))
        return;
    if (order->flags & CLS_Order::FLAG_NO_FILE) {
        OnSaveAs(window);
        return;
    }
    CLS_Date::SetPrintOption(4);
    SetCurrentOrder(order);
    const std::string name = order->files->fileName->c_str() ? order->files->fileName->c_str() : "";
    const INT_PTR result = ProgressSaveOrder(window, 0);
    if (result != 0) {
        order->flags &= ~(CLS_Order::FLAG_CHANGED | CLS_Order::FLAG_IMPORTED);
        RefreshTitle();
    }
    AddRecent(name.c_str());
    History(result != 0 ? "Save Order: %s \r\n" : "Save Order failed: %s \r\n", name.c_str());
}

void OnRecentFile(HWND window, UINT id)
{
    OM_App& app = App();
    if (!app.recentFiles)
        return;
    // The menu ids run in sequence, so the distance from the first one is the index into the list.
    const CLS_String* entry = app.recentFiles->GetFileName(int(id - kCmdFirstRecent));
    if (!entry || !entry->c_str() || !*entry->c_str())
        return;
    const std::string file = entry->c_str();
    if (!CanRead(file.c_str())) {
        MessageBoxA(window, file.c_str(), LangText(12035, "File not present !").c_str(), MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    // The buffer has to hold the terminator too: 771 characters is the longest name taken.
    if (file.size() >= sizeof app.fileToOpen)
        return;
    memcpy(app.fileToOpen, file.c_str(), file.size() + 1);
    AddRecent(file.c_str());
    // Goes through the open command and not straight to the loader, so the operator is still asked
    // about unsaved changes.
    SendMessageA(window, WM_COMMAND, kCmdOpenOrder, 0);
}

// ---- Imports and cut files -------------------------------------------------------------------

UINT ImportFlags(UINT id)
{
    switch (id) {
    case 40015:
    case 40033:
        return kFdPltCut | kFdOpen | kFdImport;
    case 40028:
    case 40034:
        return kFdDxf | kFdOpen | kFdImport;
    default:
        return kFdHpgl | kFdOpen | kFdImport;
    }
}

// Adds the pieces of a file to the current order. kCmdImportCutFile brings the file name as a
// pointer in lParam, so that pointer must still be valid when the command is handled; the other
// ids ask with the file dialog.
void OnImport(HWND window, UINT id, LPARAM lParam)
{
    CLS_Order* order = Current();
    if (!order)
        return;
    std::string name;
    if (id == kCmdImportCutFile) {
        if (!lParam)
            return;
        name = reinterpret_cast<const char*>(lParam);
    } else {
        // An order without a name is started through New. The flags travel in the high word of the
        // command and so must fit 16 bits; OnNew gets them back as importFlags.
        if (OrderFileNameExt(order, false).empty()) {
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(kCmdNew, ImportFlags(id)), 0);
            return;
        }
        const char* chosen = OrderFileDialog(window, nullptr, ImportFlags(id));
        if (!chosen)
            return;
        name = chosen;
    }
    name = Upper(name.c_str());
    // The counts are taken beforehand because a result of 1 alone does not prove that something
    // was added.
    const int filesBefore = order->files->cutFiles.GetCount();
    const uint32_t piecesBefore = order->pieces->GetCount();
    if (TakePieces(window, name) != 1)
        return;
    if (order->files->cutFiles.GetCount() == filesBefore && order->pieces->GetCount() == piecesBefore) {
        // The piece list was cancelled or took nothing: the order is as it was, not changed and
        // not sorted anew.
        RefreshPanes(true, true, true);
        RepaintPieces();
        return;
    }
    order->pieces->current = 0;
    SortLists(order);
    RefreshPanes(true, true, true);
    RepaintPieces();
    order->flags |= CLS_Order::FLAG_IMPORTED;
    SetOrderFlag(order, 3);
    order->flags |= CLS_Order::FLAG_OPENED;
    // A DXF or HPGL import is in the history once: the file dialog logged its conversion.
    if (id == kCmdImportCutFile && OrderFileNameExt(order, false).empty()) {
        char nameExt[MAX_PATH] = "";
        CLS_FileName(name.c_str()).GetNameExt(nameExt, sizeof nameExt);
        SetOrderFileName(order, nameExt);
        RefreshTitle();
        RefreshPanes(false, false, true);
        order->flags |= CLS_Order::FLAG_NO_FILE | CLS_Order::FLAG_IMPORTED;
        History("Import PLT/CUT: %s \r\n", name.c_str());
    }
}

int ExportWorker(HWND dialog, void* context)
{
    int (*work)(HWND, const char*) = Work().exportToCut;
    return work ? work(dialog, static_cast<const char*>(context)) : 0;
}

// Writes the pieces of the order into a cut file chosen by the operator. Success and failure are
// both logged; an order without pieces or a cancelled dialog leaves no entry.
void OnForwardCutFile(HWND window)
{
    if (!PieceCount(Current()))
        return;
    const char* chosen = OrderFileDialog(window, nullptr, kFdPltCut | 0x02);
    if (!chosen)
        return;
    const std::string name = Upper(chosen);
    const INT_PTR result = RunProgress(window, ProgressUse::ExportToCut, ExportWorker, const_cast<char*>(name.c_str()));
    History(result == 1 ? "Export to Cut: %s \r\n" : "Export to Cut failed: %s \r\n", name.c_str());
}

void OnUpdateCutFile(HWND window)
{
    CLS_Order* order = Current();
    if (!PieceCount(order))
        return;
    char initial[MAX_PATH] = "";
    // The cut file the order currently points at is proposed; without one the dialog starts with
    // an empty name.
    if (const CLFILE* file = order->files->cutFiles.GetFile(order->files->currentFile))
        file->GetNameExt(initial, sizeof initial);
    const char* chosen = OrderFileDialog(window, initial, kFdPltCut | kFdOpen | kFdImport);
    if (!chosen)
        return;
    const std::string name = chosen;
    // The order matters: the source is replaced first, the cut file is updated from the order
    // next, and the save comes last so that it stores the outcome. If the replacement fails,
    // neither of the others runs.
    if (ReplaceSourceCutFile(window, order, name.c_str())) {
        if (Work().updateCutFile)
            Work().updateCutFile(window, order);
        SendMessageA(window, WM_COMMAND, kCmdSave, 0);
    }
}

// ---- Nesting, modules, options ---------------------------------------------------------------

void OnCrashNest(HWND window)
{
    CommandWork& w = Work();
    OM_App& app = App();
    // Each table keeps a crash nest of its own. The station names the left table's while it is
    // there; once that one is resumed (the station takes it up), the right table's is offered.
    std::string resumed;
    for (int round = 0; round < 2; ++round) {
        if (!w.isCrashNestData || !w.isCrashNestData())
            return;
        OM_NESTING::CrashNest nest;
        // When the nest cannot be read its order name is emptied, and CanRead below then refuses
        // it even after a Yes.
        if (!w.getCrashNest || !w.getCrashNest(nest))
            nest.orderFile.clear();
        // A nest the station did not take up is not offered again.
        if (round > 0 && (nest.crashFile.empty() || nest.crashFile == resumed))
            return;
        // Each table's nest is offered by its own name: the order it belongs to and its table.
        const std::string question =
            LangText(12136, "Detect crash nesting file.\r\nHave it load and continue in the nesting?") + "\r\n\r\n" +
            nest.orderFile + "\r\n" + (nest.side ? LangText(12138, "Right table") : LangText(12137, "Left table"));
        if (MessageBoxA(window, question.c_str(), LangText(12115, "Sarvel").c_str(), MB_YESNO | MB_ICONSTOP) != IDYES)
            return;
        if (!CanRead(nest.orderFile.c_str())) {
            MessageBoxA(window, nest.orderFile.c_str(), LangText(12035, "File not present !").c_str(),
                        MB_ICONEXCLAMATION | MB_OK);
            return;
        }
        // With two orders on two tables, a nest of the right table belongs to the second order.
        if (app.system && app.system->doubleNestArea && app.system->doubleOrder)
            SendMessageA(window, WM_COMMAND, nest.side ? 1122 : 1121, 0);
        lstrcpynA(app.fileToOpen, nest.orderFile.c_str(), int(sizeof app.fileToOpen));
        AddRecent(nest.orderFile.c_str());
        // Sent, not posted: the order must be loaded before the nesting is resumed on it.
        SendMessageA(window, WM_COMMAND, kCmdOpenOrder, 0);
        if (w.nesting)
            w.nesting(window, 1);
        // Remembered for the second pass: if the station still names this same file, the loop ends
        // instead of asking twice.
        resumed = nest.crashFile;
    }
}

// The edited pieces are written back only when the editor reports a change with a nonzero result.
// Without pieces the operator just hears a beep.
void OnEditPieces(HWND window)
{
    CLS_Order* order = Current();
    if (!PieceCount(order)) {
        MessageBeep(UINT(-1));
        MessageBeep(MB_ICONHAND);
        return;
    }
    if (Work().editOrderPieces && Work().editOrderPieces(window))
        WriteBackEditedPieces(window, order);
}

// ---- Order dialogs ---------------------------------------------------------------------------

void OnPieceType(HWND window)
{
    CLS_Order* order = Current();
    CLS_OrderPiece* piece = PieceCount(order) ? order->pieces->GetPiece(order->pieces->current) : nullptr;
    if (!piece)
        return;
    // Hands the values of the current piece to the dialog as a starting point; the block is not
    // read again here.
    int32_t block[3] = {piece->type, piece->originalCount, piece->flippedCount};
    if (ShowPieceTypeDialog(window, block) == 1) {
        RepaintPieces();
        SetOrderFlag(order, 3);
    }
}

// Needs at least one size in the order. Three panes are repainted after OK, since each is told
// that the quantities may have changed.
void OnQuantities(HWND window)
{
    CLS_Order* order = Current();
    if (!order || !order->sizes->GetCount())
        return;
    int32_t block[3] = {-1, -1, -1};
    if (ShowQuantitiesDialog(window, block) == 1) {
        for (HWND pane : {Frame().sizes, Frame().pieces, Frame().psw})
            if (pane)
                InvalidateRect(pane, nullptr, TRUE);
        SetOrderFlag(order, 3);
    }
}

void OnDieBreak(HWND window)
{
    CLS_Order* order = Current();
    if (!order || !order->sizes->GetCount())
        return;
    int32_t block[3] = {0, 0, 0};
    // This dialog reports an accepted change with 4, not with 1 as the other order dialogs here
    // do.
    if (ShowDieBreakDialog(window, block) == 4)
        SetOrderFlag(order, 3);
}

// A nonzero which means sizes and 0 means widths. An empty list is not offered for editing, and
// both lists are repainted through the same pane.
void OnSizesWidths(HWND window, int32_t which)
{
    CLS_Order* order = Current();
    const uint32_t count = order ? (which ? order->sizes->GetCount() : order->widths->GetCount()) : 0;
    if (!count)
        return;
    if (ShowSizesWidthsDialog(window, which) == 1) {
        SetOrderFlag(order, 3);
        if (Frame().sizes)
            InvalidateRect(Frame().sizes, nullptr, TRUE);
    }
}

// ---- Views, orders, language -----------------------------------------------------------------

void OnViewSwitch()
{
    MainFrame& f = Frame();
    f.viewSwitch = f.viewSwitch ? 0 : 1;
    const int grid = f.viewSwitch ? SW_SHOW : SW_HIDE;
    for (HWND w : {f.sizes, f.pieces, f.splitter})
        if (w)
            ShowWindow(w, grid);
    if (f.psw)
        ShowWindow(f.psw, f.viewSwitch ? SW_HIDE : SW_SHOW);
}

void OnSelectOrder(UINT id)
{
    OM_App& app = App();
    // 1121 is the first order and 1122 the second. An order that was not created leaves the
    // current one selected.
    const int which = id == 1121 ? 0 : 1;
    if (!app.orders[which])
        return;
    // The new order has to be current before the menu is loaded again, because ReloadMainMenu
    // takes the window title from it.
    app.currentOrder = app.orders[which].get();
    SetCurrentOrder(app.currentOrder);
    ReloadMainMenu();
    if (HWND bar = Frame().toolbar) {
        // Both buttons are set explicitly, so exactly one is pressed even when the command came
        // from the menu or from OnCrashNest.
        SendMessageA(bar, TB_CHECKBUTTON, id, TRUE);
        SendMessageA(bar, TB_CHECKBUTTON, id == 1121 ? 1122 : 1121, FALSE);
    }
    RefreshAllPanes();
}

// The dialog has changed the program's language by the time it returns nonzero. The choice is
// stored first; then the menu is loaded anew and the panes are refreshed in the new language.
void OnLanguage(HWND window)
{
    OM_App& app = App();
    if (!LangDialogBoxParam("LANGSELBOX", window, LangSelBoxDlgProc, 0))
        return;
    if (app.system) {
        app.system->language = g_Language.GetLanguage();
        app.system->SaveLanguage();
    }
    ReloadMainMenu();
    RefreshAllPanes();
}

// ---- Help and web pages ----------------------------------------------------------------------

void ShowHelpTopic(const char* topic)
{
    const std::string path = std::string(Frame().helpPath) + topic;
    if (Work().htmlHelp)
        Work().htmlHelp(nullptr, path.c_str(), 0 /* HH_DISPLAY_TOPIC */, 0);
}

}  // namespace

// The addresses are entries of the language texts, so they can differ between languages. An
// unknown id gives an empty string.
std::string WebAddress(UINT id)
{
    switch (id) {
    case 9304:
        return LangText(12510);
    case 9308:
        return LangText(12511);
    case 9309:
        return LangText(12512);
    case 9310:
        return LangText(12508);
    case 9311: {
        const std::string page = LangText(12513);
        // The version is appended only to an address that exists; an empty one has to stay empty
        // for OpenWebPage to ignore it.
        return page.empty() ? page : page + "?version=16.1.01";
    }
    case 9313:
        return LangText(12514);
    }
    return std::string();
}

namespace {

void OpenWebPage(HWND window, UINT id)
{
    const std::string address = WebAddress(id);
    // Only the program's own https pages and its newsletter address are opened.
    if (address.compare(0, 8, "https://") != 0 && address.compare(0, 7, "mailto:") != 0)
        return;
    ShellExecuteA(id == 9313 ? window : nullptr, "open", address.c_str(), nullptr, nullptr,
                  id == 9313 ? SW_SHOW : SW_SHOWNORMAL);
}

// ---- Security --------------------------------------------------------------------------------

void EnableSecurityItems()
{
    const UINT state = CurrentHasRights() ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(App().menu, 40037, MF_BYCOMMAND | state);
    EnableMenuItem(App().menu, 40038, MF_BYCOMMAND | state);
}

// Opens the operator lists, after a log-in if the current operator lacks the rights. The log-in is
// offered only while the start setting is off; otherwise the missing rights simply end the
// command.
void OnSecurity(HWND window, UINT id)
{
    OM_App& app = App();
    if (!app.pswFile || !app.current)
        return;
    if (app.system && !app.system->start && !CurrentHasRights()) {
        const INT_PTR login = ShowLoginDialog(window);
        // A result of -1 also greys both commands, while 0 leaves them usable for another try.
        if (login == -1) {
            EnableMenuItem(app.menu, 40037, MF_BYCOMMAND | MF_GRAYED);
            EnableMenuItem(app.menu, 40038, MF_BYCOMMAND | MF_GRAYED);
            return;
        }
        if (login == 0)
            return;
        if (CurrentHasRights()) {
            HistoryPrintf(app.history.get(), "Change Operator( will be change pass.)->Operator: %s is %s\r\n",
                          CurrentOperatorName(), CurrentRightsName());
        } else {
            MessageBoxA(window, LangText(12133, "You are not Supervisor!").c_str(), LangText(12134, "Password warning").c_str(),
                        MB_ICONSTOP | MB_OK);
            return;
        }
    }
    // The operator lists are changed only with super-user rights.
    if (!CurrentHasRights())
        return;
    // Checked before the dialog is shown, so the operator does not make changes that could not be
    // stored.
    if (app.pswFile->CanWrite()) {
        // 40037 opens the dialog with 0 and 40038 with 1. The command states follow, since the
        // rights may have changed in it.
        ShowSecurityDialog(window, id == 40037 ? 0 : 1);
        UpdateCommandStates();
    } else {
        HistoryPrintf(app.history.get(), "%s", "Do not Write new passwod(s),becose file is ReadOnly!");
        MessageBoxA(window, LangText(12135, "Do not Write new passwod(s),becose file is ReadOnly!").c_str(),
                    LangText(12134, "Password warning").c_str(), MB_ICONSTOP | MB_OK);
    }
}

// Logs another operator in. A result of -1 greys the menu item itself, 0 changes nothing, and
// after other results the commands, the greeting and the history follow the new operator.
void OnChangeUser(HWND window)
{
    OM_App& app = App();
    if (!app.pswFile || !app.current)
        return;
    const INT_PTR login = ShowLoginDialog(window);
    if (login == -1) {
        if (app.menu)
            EnableMenuItem(GetSubMenu(app.menu, 1), 10, MF_BYPOSITION | MF_GRAYED);
        return;
    }
    if (login == 0)
        return;
    EnableSecurityItems();
    UpdateCommandStates();
    ShowOperatorGreeting(window);
    HistoryPrintf(app.history.get(), "Change Operator->Operator: %s is %s\r\n", CurrentOperatorName(), CurrentRightsName());
}

// ---- The command table -----------------------------------------------------------------------

using Handler = void (*)(HWND window, UINT id, LPARAM lParam, UINT code);

// Fits a handler that needs just the window to the signature of the table. The function is a
// template argument, so each use becomes a plain function pointer.
template <void (*F)(HWND)>
void Call(HWND window, UINT, LPARAM, UINT)
{
    F(window);
}

// A module routine of Work(), called with the main window when it is there.
template <class R, R (*CommandWork::*Member)(HWND)>
void CallWork(HWND window, UINT, LPARAM, UINT)
{
    // The routine is looked up at the moment of the call, so one put into Work() later is used
    // without touching the table.
    if (R (*f)(HWND) = Work().*Member)
        f(window);
}

// The same for a routine that needs super-user rights.
template <class R, R (*CommandWork::*Member)(HWND)>
void CallWorkWithRights(HWND window, UINT id, LPARAM lParam, UINT code)
{
    // Tested here as well as in the menu, since a greyed item does not stop a command that is sent
    // by a message. Without rights nothing happens and nothing is shown.
    if (CurrentHasRights())
        CallWork<R, Member>(window, id, lParam, code);
}

// Forwards a command to the piece pane, under the pane's own number where it differs: 40012
// becomes 3111 and 40013 becomes 40010, the others pass unchanged.
void ToPiecePane(HWND, UINT id, LPARAM, UINT)
{
    UINT command = id;
    if (id == 40012)
        command = 3111;
    else if (id == 40013)
        command = 40010;
    if (Frame().pieces)
        SendMessageA(Frame().pieces, WM_COMMAND, command, 0);
}

// A range of ids with both ends included; a single command has first equal to last.
struct CommandRow {
    UINT first, last;
    Handler handler;
};

// Searched from the top, and the first row that contains the id wins, so a new row must not
// overlap an earlier one. Only the kCmdNew row looks at the code word, which carries the import
// flags.
const CommandRow kCommands[] = {
    {kCmdNew, kCmdNew, [](HWND w, UINT, LPARAM, UINT code) { OnNew(w, code); }},
    {40033, 40035, [](HWND w, UINT id, LPARAM, UINT) { PostMessageA(w, WM_COMMAND, MAKEWPARAM(kCmdNew, ImportFlags(id)), 0); }},
    {kCmdOpenOrder, kCmdOpenOrder, Call<OnOpen>},
    {kCmdSave, kCmdSave, Call<OnSave>},
    {kCmdSaveAs, kCmdSaveAs, Call<OnSaveAs>},
    {kCmdFirstRecent, kCmdLastRecent, [](HWND w, UINT id, LPARAM, UINT) { OnRecentFile(w, id); }},
    {1111, 1111, [](HWND w, UINT, LPARAM, UINT) {
         // The rights are tested at the command too, and the command states are renewed because
         // the options may affect them.
         if (CurrentHasRights() && Work().showOptionsSheet) {
             Work().showOptionsSheet(w);
             UpdateCommandStates();
         }
     }},
    {1112, 1112, [](HWND w, UINT, LPARAM, UINT) {
         // The window first gets the normal close request; if it still exists afterwards it is
         // destroyed here.
         SendMessageA(w, WM_CLOSE, 0, 0);
         if (IsWindow(w))
             DestroyWindow(w);
     }},
    {1113, 1113, Call<OnLanguage>},
    {1115, 1115, [](HWND, UINT, LPARAM, UINT) { ShowHelpTopic("::/62702.htm"); }},
    {9307, 9307, [](HWND, UINT, LPARAM, UINT) { ShowHelpTopic("::/62702.htm"); }},
    {9306, 9306, [](HWND, UINT, LPARAM, UINT) { ShowHelpTopic("::/183495.htm"); }},
    {9303, 9303, [](HWND, UINT, LPARAM, UINT) { ShowHelpTopic("::/143096.htm"); }},
    {9304, 9304, [](HWND w, UINT id, LPARAM, UINT) { OpenWebPage(w, id); }},
    {9308, 9311, [](HWND w, UINT id, LPARAM, UINT) { OpenWebPage(w, id); }},
    {9313, 9313, [](HWND w, UINT id, LPARAM, UINT) { OpenWebPage(w, id); }},
    {1116, 1116, [](HWND w, UINT, LPARAM, UINT) { ShowAboutDialog(w); }},
    {1117, 1117, [](HWND, UINT, LPARAM, UINT) { OnViewSwitch(); }},
    {1121, 1122, [](HWND, UINT id, LPARAM, UINT) { OnSelectOrder(id); }},
    {1308, 1308, Call<OnPieceType>},
    {40002, 40002, Call<OnQuantities>},
    {40007, 40007, Call<OnDieBreak>},
    {40009, 40009, [](HWND w, UINT, LPARAM, UINT) { OnSizesWidths(w, 1); }},
    {40011, 40011, [](HWND w, UINT, LPARAM, UINT) { OnSizesWidths(w, 0); }},
    {3111, 3111, ToPiecePane},
    {40010, 40010, ToPiecePane},
    {40012, 40013, ToPiecePane},
    {40023, 40023, ToPiecePane},
    {40040, 40041, ToPiecePane},
    {8878, 8878, [](HWND w, UINT, LPARAM, UINT) { SetFocus(w); }},
    {40015, 40015, [](HWND w, UINT id, LPARAM l, UINT) { OnImport(w, id, l); }},
    {40028, 40029, [](HWND w, UINT id, LPARAM l, UINT) { OnImport(w, id, l); }},
    {kCmdImportCutFile, kCmdImportCutFile, [](HWND w, UINT id, LPARAM l, UINT) { OnImport(w, id, l); }},
    {40014, 40014, Call<OnForwardCutFile>},
    {40027, 40027, Call<OnUpdateCutFile>},
    {40017, 40017, [](HWND w, UINT, LPARAM, UINT) {
         // Zero starts a nesting afresh; OnCrashNest passes 1 to resume one.
         if (Work().nesting)
             Work().nesting(w, 0);
     }},
    {40018, 40018, CallWork<void, &CommandWork::nestProperty>},
    {40019, 40019, CallWorkWithRights<void, &CommandWork::nestCalibration>},
    {kCmdCrashNest, kCmdCrashNest, Call<OnCrashNest>},
    {40020, 40020, CallWork<void, &CommandWork::digitizing>},
    {40021, 40021, CallWork<int, &CommandWork::digitProperty>},
    {40022, 40022, CallWorkWithRights<int, &CommandWork::digitCalibration>},
    {40036, 40036, CallWork<int, &CommandWork::tabletDigitizing>},
    {40024, 40024, Call<OnEditPieces>},
    {40025, 40025, CallWork<int, &CommandWork::showEditorProperties>},
    {40044, 40044, CallWork<void, &CommandWork::materialDatabase>},
    {40037, 40038, [](HWND w, UINT id, LPARAM, UINT) { OnSecurity(w, id); }},
    {40039, 40039, Call<OnChangeUser>},
};

}  // namespace

// Makes the same range test as MainWnd_OnCommand without running the handler, so both agree on
// which ids belong to the table.
bool IsTableCommand(UINT id)
{
    for (const CommandRow& row : kCommands)
        if (id >= row.first && id <= row.last)
            return true;
    return false;
}

void MainWnd_OnCommand(HWND window, UINT id, LPARAM lParam, UINT code)
{
    for (const CommandRow& row : kCommands)
        if (id >= row.first && id <= row.last) {
            row.handler(window, id, lParam, code);
            return;
        }
    // Ids outside the table get the default handling, with the message put together again from its
    // parts.
    DefWindowProcA(window, WM_COMMAND, MAKEWPARAM(id, code), lParam);
}

// ---- Menu and enabling -----------------------------------------------------------------------

int CurrentHasRights()
{
    OM_App& app = App();
    return app.current && HasSupervisorRights(app.pswFile.get(), *app.current) ? 1 : 0;
}

void ReloadMainMenu()
{
    OM_App& app = App();
    HMENU menu = LangLoadMenu("MENU_ORDMAN");
    // When the menu cannot be loaded, the old one stays attached and in use.
    if (!menu)
        return;
    HMENU old = app.menu;
    // The window is given the new menu before the old one is destroyed; SetMenu does not free the
    // menu it replaces, so that is done here.
    if (app.mainWindow)
        SetMenu(app.mainWindow, menu);
    if (old && old != menu && IsMenu(old))
        DestroyMenu(old);
    // Stored before the calls below, because UpdateCommandStates and EnableSecurityItems work on
    // app.menu.
    app.menu = menu;
    UpdateCommandStates();
    EnableMenuItem(menu, 4, MF_BYPOSITION | MF_ENABLED);
    if (app.system)
        YRDLLSetLanguage(app.system->language);
    SetMainTitle(OrderFileNameExt(app.currentOrder).c_str());
    if (app.recentFiles)
        app.recentFiles->SetMenu(GetSubMenu(menu, 0), app.mainWindow);
    if (app.pswFile)
        EnableSecurityItems();
    // Items changed after SetMenu are not redrawn by themselves.
    if (app.mainWindow)
        DrawMenuBar(app.mainWindow);
}

namespace {

void EnableButtons(std::initializer_list<UINT> ids, bool on)
{
    HWND bar = Frame().toolbar;
    if (!bar)
        return;
    for (UINT id : ids)
        SendMessageA(bar, TB_ENABLEBUTTON, id, MAKELPARAM(on ? TRUE : FALSE, 0));
}

// Enables or greys an item by position; true when its state changed.
bool EnableByPosition(HMENU menu, int position, bool on)
{
    if (!menu)
        return false;
    const UINT state = on ? MF_ENABLED : MF_GRAYED;
    // EnableMenuItem returns the state before the call, or -1 for a missing item. An item that was
    // grey and is now enabled compares 1 with 0 and counts as changed; one that was already
    // enabled compares 0 with 0.
    const UINT before = EnableMenuItem(menu, UINT(position), MF_BYPOSITION | state);
    return before != UINT(-1) && (before & (MF_GRAYED | MF_DISABLED)) != state;
}

// The menu bar as it was left by the last refresh of the command states: its window, its menu and
// the enabled state of each of its items. The bar is drawn again when one of its items changes,
// here or elsewhere since then, and when it is another bar.
struct BarLook {
    HWND window = nullptr;
    HMENU menu = nullptr;
    std::vector<UINT> states;
};

// Keeps just the grey and disabled bits, because for a submenu GetMenuState also packs the number
// of its items into the result. If the count fails with -1, the list stays empty.
std::vector<UINT> BarStates(HMENU menu)
{
    std::vector<UINT> states;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        states.push_back(GetMenuState(menu, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
    return states;
}

}  // namespace

// Brings the toolbar and the menu in line with the installed modules and the operator's rights. It
// can be called at any time: without a menu the submenus are null and are skipped, while the
// buttons are still set.
int UpdateCommandStates()
{
    OM_App& app = App();
    HMENU menu = app.menu;
    HMENU nesting = menu ? GetSubMenu(menu, 4) : nullptr;
    HMENU digitize = menu ? GetSubMenu(menu, 5) : nullptr;
    HMENU editor = menu ? GetSubMenu(menu, 6) : nullptr;
    bool barChanged = false;

    // The libraries first, then the rights: with rights the buttons 40025, 40019 and 40022 are
    // enabled even without their library, without rights they are off whatever the library, so
    // each button is told its last state only.
    const bool hasEditor = IsEditorModulePresent() != 0;
    EnableButtons({40024}, hasEditor);
    barChanged |= EnableByPosition(menu, 6, hasEditor);

    const bool hasDigit = IsDigitModulePresent() != 0;
    EnableButtons({40020, 40021}, hasDigit);
    // Positions 0 to 2 follow the digitizer module and position 3 the tablet module. Position 2 is
    // set once more by the rights below, and that later setting holds.
    for (int i = 0; i < 3; ++i)
        EnableByPosition(digitize, i, hasDigit);

    const bool hasNest = IsNestModulePresent() != 0;
    EnableButtons({40017, 40018}, hasNest);
    barChanged |= EnableByPosition(menu, 4, hasNest);

    const bool hasTablet = IsTabletModulePresent() != 0;
    EnableByPosition(digitize, 3, hasTablet);
    EnableButtons({40036}, hasTablet);

    // Must come after the module blocks, because it sets some of the same buttons and items again
    // and its result has to be the final one.
    const bool rights = CurrentHasRights() != 0;
    EnableByPosition(editor, 1, rights);
    if (menu)
        EnableMenuItem(menu, 1111, MF_BYCOMMAND | (rights ? MF_ENABLED : MF_GRAYED));
    EnableByPosition(nesting, 2, rights);
    EnableByPosition(digitize, 2, rights);
    EnableButtons({1111, 40025, 40019, 40022}, rights);

    static BarLook shown;
    if (app.mainWindow && menu && GetMenu(app.mainWindow) == menu) {
        std::vector<UINT> states = BarStates(menu);
        // Redraws only on a real difference, so frequent calls do not make the menu bar flicker.
        if (barChanged || shown.window != app.mainWindow || shown.menu != menu || shown.states != states)
            DrawMenuBar(app.mainWindow);
        shown.window = app.mainWindow;
        shown.menu = menu;
        shown.states = std::move(states);
    } else {
        // With the menu not attached to the window the remembered look is dropped, so the next
        // refresh with an attached menu draws in any case.
        shown = BarLook();
    }
    return 1;
}

// ---- Order helpers ---------------------------------------------------------------------------

void EmptyOrder(CLS_Order* order)
{
    if (!order)
        return;
    order->pieces->RemoveAll();
    order->sizes->RemoveAll();
    order->widths->RemoveAll();
    order->files->cutFiles.Clear();
    order->files->styles.Clear();
    order->files->currentFile = -1;
    *order->files->fileName = CLS_FileName("");
    order->nestPosition = 0;
}

void SetOrderFileName(CLS_Order* order, const char* name, bool keepPrevious)
{
    if (!order)
        return;
    // Copied before the name is overwritten; the other way round would lose the old name.
    if (keepPrevious)
        *order->files->previousFileName = *order->files->fileName;
    *order->files->fileName = CLS_FileName(name ? name : "");
}

// Each pane has its own refresh command, and a pane that does not exist is skipped. The piece pane
// is not among them, which is why callers add RepaintPieces.
void RefreshPanes(bool sizes, bool psw, bool header)
{
    const MainFrame& f = Frame();
    if (sizes && f.sizes)
        SendMessageA(f.sizes, WM_COMMAND, 1006, 0);
    if (psw && f.psw)
        SendMessageA(f.psw, WM_COMMAND, 1010, 0);
    if (header && f.header)
        SendMessageA(f.header, WM_COMMAND, 1007, 0);
}

// Sends the same command, 134, to the four panes, the piece pane included; used when the whole
// order or the language has changed.
void RefreshAllPanes()
{
    const MainFrame& f = Frame();
    for (HWND pane : {f.header, f.sizes, f.pieces, f.psw})
        if (pane)
            SendMessageA(pane, WM_COMMAND, 134, 0);
}
