/*
 * Runs the nesting station library on one or two orders and takes its cut counts back. A run
 * copies the piece variants into records, hands them to the station in area blocks and afterwards
 * finds their pieces again by name and style, so records and blocks must live until the station
 * returns. During the run the station calls SaveInfNest and LoadInfNest, which write or read nest
 * files for the order that belongs to the header's table side. The crash functions ask the station
 * for an interrupted nest and read the order name and side from its file. The library is loaded
 * anew for each of these jobs and held by a scoped handle.
 */
#include "ordermanager/OM_Nesting.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Commands.h"
#include "ordermanager/NestCutFile.h"
#include "ordermanager/OM_FileDialog.h"
#include "ordermanager/OM_Progress.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "nesting/SVNestApi.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "ordermanager/order/NestInfoFile.h"
#include "ordermanager/order/OrderIO.h"
#include "runtime/Log.h"
#include <commdlg.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using HandNestEntry = int32_t (*)(HN_NESTINPUT*, const char*);
using PropertiesEntry = void (*)(HWND, uint32_t, int32_t);

// The station comes from the module table.
std::string NestModulePath()
{
    return ModuleFolder() + ModuleFileName(OmModule::Nest);
}

HMODULE LoadStation()
{
    return LoadOmModule(OmModule::Nest);
}

template <class Fn> Fn Entry(HMODULE module, const char* name)
{
    // Null when the library does not export the name. The cast checks nothing, so Fn must match
    // the exported function's real signature.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int32_t Restricted()
{
    // The sense is reversed for the station: 0 with rights, 1 without.
    return CurrentHasRights() ? 0 : 1;
}

// The settings the nesting link reads.
struct Settings {
    // These values stand when no system options are loaded. They agree with the defaults that
    // CLOPTION_SYSTEM::Load uses: double projector on, the rest off.
    bool doubleArea = false, doubleOrder = false, doubleProjector = true, threeScreen = false;
    bool materialUse = false, materialDefault = false;
    std::string materialFolder;
};

Settings ReadSettings()
{
    Settings s;
    if (const CLOPTION_SYSTEM* o = App().system.get()) {
        s.doubleArea = o->doubleNestArea != 0;
        s.doubleOrder = o->doubleOrder != 0;
        s.doubleProjector = o->doubleProjector != 0;
        s.threeScreen = o->threeScreen != 0;
        s.materialUse = o->materialUse != 0;
        s.materialDefault = o->materialDefault != 0;
    }
    if (const CLOPTION_DIR* d = App().dirs.get())
        s.materialFolder = d->material;
    return s;
}

bool TwoOrders(const Settings& s)
{
    // Two orders need both switches. With the double area alone, one order is spread over two
    // windows.
    return s.doubleArea && s.doubleOrder;
}

// A piece array on the process heap and the records it points to; freed whatever happens.
struct PieceArray {
    HN_CLS_IOKUS** items = nullptr;
    int32_t count = 0;
    PieceArray() = default;
    PieceArray(const PieceArray&) = delete;
    PieceArray& operator=(const PieceArray&) = delete;
    ~PieceArray()
    {
        // Deletes the records first and then the array that holds them. Slots may be null, which
        // delete accepts, and count covers just the slots already filled, so a half-built array is
        // released correctly.
        for (int32_t i = 0; items && i < count; ++i)
            delete items[i];
        SvHeapFree(items);
    }
};

// Sums the variants of the pieces in use; a null order or piece table gives 0. Pieces with 3 and 2
// variants beside an unused one with 4 give 5. BuildPieces sizes its array with this number, so
// both must skip the same pieces.
int CountToNest(const CLS_Order* order)
{
    int n = 0;
    for (int i = 0; order && order->pieces && i < int(order->pieces->GetCount()); ++i) {
        const CLS_OrderPiece* p = order->pieces->GetPiece(i);
        if (p->type != CLS_OrderPiece::TYPE_UNUSED)
            n += p->GetVariantCount();
    }
    return n;
}

bool BuildPieces(const CLS_Order& order, PieceArray& out)
{
    const int n = CountToNest(&order);
    // One slot more than counted, so that an order with nothing to nest still asks for a non-empty
    // block and null can mean a failed allocation.
    out.items = SvHeapAllocArray<HN_CLS_IOKUS*>(size_t(n) + 1);
    if (!out.items)
        return false;
    const CLS_OrderPieces& t = *order.pieces;
    for (int i = 0; i < int(t.GetCount()); ++i) {
        const CLS_OrderPiece* p = t.GetPiece(i);
        if (p->type == CLS_OrderPiece::TYPE_UNUSED)
            continue;
        for (int j = 0; j < p->GetVariantCount(); ++j) {
            HN_CLS_IOKUS* r = nullptr;
            try {
                r = new HN_CLS_IOKUS();
                *r = static_cast<const CLS_IOKUS&>(*p->variants.GetAt(j));
                // The name is set after the copy, because a name set earlier could be replaced by
                // the variant's data.
                r->SetName(p->name.c_str());
            } catch (const std::bad_alloc&) {
                // Running out of memory costs one record and not the whole run: whatever was built
                // is deleted and the slot stays null.
                delete r;
                r = nullptr;
            }
            if (r) {
                r->orderedOriginals = t.GetVariantOriginals(i, j);
                r->orderedFlipped = t.GetVariantFlipped(i, j);
                r->orderedPairs = t.GetVariantPairs(i, j);
                r->pieceType = p->type;
                r->originalsPerPair = p->originalCount;
                r->flippedPerPair = p->flippedCount;
                // The record keeps 16 bits, so a cut count must not exceed 65535; 65537 would
                // arrive as 1.
                r->cutOriginals = uint16_t(t.GetCutOriginals(i, j));
                r->cutFlipped = uint16_t(t.GetCutFlipped(i, j));
                r->materialIndex = p->materialIndex;
                memcpy(r->materialText, p->info.NAME, sizeof p->info.NAME);
                // The copied name may fill its field without a NUL, so the last copied byte is
                // forced to one. materialText must be at least as large as NAME.
                r->materialText[sizeof p->info.NAME - 1] = '\0';
            }
            // A null record is stored and counted too, so code that walks the array has to test
            // each slot.
            out.items[out.count++] = r;
        }
    }
    return true;
}

// The placed counts of the records as cut counts of the order; the number of records that found
// no piece (or were missing).
int TakeResults(CLS_Order& order, const PieceArray& pieces)
{
    // The order changes only when a cut count does: a nest that placed nothing leaves it clean.
    auto counts = [&order]() {
        // Lists original and flipped counts for each variant in table order. Both calls walk the
        // order the same way, so the two lists can be compared directly.
        std::vector<int32_t> all;
        const CLS_OrderPieces& t = *order.pieces;
        for (uint32_t i = 0; i < t.GetCount(); ++i)
            for (int j = 0; t.GetPiece(int(i)) && j < t.GetPiece(int(i))->GetVariantCount(); ++j) {
                all.push_back(t.GetCutOriginals(int(i), j));
                all.push_back(t.GetCutFlipped(int(i), j));
            }
        return all;
    };
    const std::vector<int32_t> before = counts();
    int unmatched = 0;
    for (int32_t k = 0; k < pieces.count; ++k) {
        const HN_CLS_IOKUS* r = pieces.items[k];
        // A slot left null by a failed allocation beeps and is skipped; it does not add to the
        // returned number.
        if (!r) {
            MessageBeep(UINT(-1));
            continue;
        }
        // The piece is looked up anew by name and style and not by its old position. Null texts
        // are searched as empty ones.
        const int i = order.pieces->FindByNameAndStyle(r->name1 ? r->name1 : "", r->name4 ? r->name4 : "");
        if (i < 0) {
            ++unmatched;
            continue;
        }
        // Within the piece, name2 and name3 select the variant, its size and its width, that
        // receives the counts.
        order.pieces->SetCutCounts(i, r->name2 ? r->name2 : "", r->name3 ? r->name3 : "", r->cutOriginals,
                                   r->cutFlipped);
    }
    // Compares values, not calls: counts of 2 and 0 written back as 2 and 0 leave the order
    // unflagged.
    if (pieces.count > 0 && counts() != before)
        SetOrderFlag(&order, 3);
    return unmatched;
}

void CopyTexts(HN_LOADAREA& area, const CLS_Order& order)
{
    // The station reads a size name, a width name and a piece-name prefix: the current piece's
    // current size and width.
    const CLS_OrderPieces& t = *order.pieces;
    // Without a current variant both texts are sent empty. lstrcpynA cuts a long name so that its
    // NUL still fits.
    const CLS_PieceVariant* v = t.GetVariant(t.current, t.currentVariant);
    lstrcpynA(area.currentSize, v && v->name2 ? v->name2 : "", sizeof area.currentSize);
    lstrcpynA(area.currentWidth, v && v->name3 ? v->name3 : "", sizeof area.currentWidth);
    area.currentText[0] = '\0';
}

uint32_t AreaFlags(const Settings& s)
{
    // Material use sets 0x2 and the default material adds 0x8000000, giving 0x8000002. The default
    // switch has no effect while material use is off.
    uint32_t flags = s.materialUse ? (s.materialDefault ? 0x2u + 0x8000000u : 0x2u) : 0u;
    flags |= HN_LOADAREA::ShowWindow;
    // Three outcomes: double projector with a single area sets Projector, double projector with a
    // double area sets neither flag, and no double projector sets ScreenModeA whatever the area
    // setting is.
    if (s.doubleProjector) {
        if (!s.doubleArea)
            flags |= HN_LOADAREA::Projector;
    } else {
        flags |= HN_LOADAREA::ScreenModeA;
    }
    if (s.threeScreen)
        flags |= HN_LOADAREA::SplitScreen;
    return flags;
}

// What both areas share, living for one call.
struct Shared {
    // The areas keep pointers to these members, so the object must outlive the station call. Both
    // areas point to the same width, length and result value, and a change made through one is
    // seen through the other.
    int32_t width = -1;
    int32_t length = -1;
    uint32_t resultValue = 0;
    char location[1024] = {};
};

void FillArea(HN_LOADAREA& area, uint32_t flags, Shared& shared, bool withLocation, int32_t quantityMode)
{
    area.flags = flags;
    // The area borrows the text and does not copy it here. Calibration asks for no location and
    // leaves the pointer null.
    area.materialFile = withLocation ? shared.location : nullptr;
    area.unitMode = 1;
    area.quantityMode = quantityMode;
    area.viewOption2 = 0;
    area.widthRef = &shared.width;
    area.lengthRef = &shared.length;
    area.lengthOffset = 0;
    area.widthFactor = 1;
    area.reserved1 = 0;
    area.reserved2 = 0;
    area.previousResults = nullptr;
    area.resultValueRef = &shared.resultValue;
    // The station calls these two back during the run, so their signatures must stay in step with
    // the area's function pointers.
    area.saveNestFn = &OM_NESTING::SaveInfNest;
    area.loadNestFn = &OM_NESTING::LoadInfNest;
    area.storedNest = nullptr;
    area.status = 0;
}

void FillBlock(HN_NESTINPUT& block, HWND parent, HN_LOADAREA* areas, const Settings& s)
{
    // Static, because the block keeps pointers to both texts after this function has returned.
    static char nameText[] = "MARKER.ORD";
    static char codeText[] = "SVM";
    block.parentWindow = parent;
    block.languageId = g_Language.GetLanguage();
    block.nameText = nameText;
    block.codeText = codeText;
    block.windowCount = s.doubleArea ? 2 : 1;
    block.areas = areas;
    block.areaCount = s.doubleOrder ? 2 : 1;
    block.colours = nullptr;
    block.colourCount = 0;
    block.status = 0;
    block.optionsMode = uint32_t(Restricted());
}

// The current order for the time of a callback.
struct CurrentOrderScope {
    // Switches both places that hold the current order, the application's pointer and the one
    // behind SetCurrentOrder, and puts the earlier order back on every way out. A null choice
    // switches nothing.
    CLS_Order* previous;
    explicit CurrentOrderScope(CLS_Order* chosen) : previous(App().currentOrder)
    {
        if (chosen) {
            App().currentOrder = chosen;
            SetCurrentOrder(chosen);
        }
    }
    ~CurrentOrderScope()
    {
        App().currentOrder = previous;
        SetCurrentOrder(previous);
    }
};

CLS_Order* ChosenOrder(const HN_NESTHEADER& h)
{
    OM_App& app = App();
    // With two orders the header's table side decides: 0 gives the first order, any other value
    // the second. Otherwise the side is ignored and the current order is used. The result may be
    // null, which SaveInfNest tests.
    if (TwoOrders(ReadSettings()))
        return app.orders[h.tableSide ? 1 : 0].get();
    return app.currentOrder;
}

void Tell(HWND owner, uint16_t id, const char* fallback, UINT icon)
{
    const std::string caption = LangText(0, "Sarvel Manager") + " -> " + LangText(18, "Saving order");
    MessageBoxA(owner, LangText(id, fallback).c_str(), caption.c_str(), MB_OK | icon);
}

// The file dialog of the nest callbacks: the chosen name and filter index; false when cancelled.
bool AskNestFile(HWND owner, bool save, char (&name)[580], int* filterIndex)
{
    // The text must not be empty and must end with its separator, which is read from the last
    // character. Each separator becomes a NUL, and the string's own NUL then supplies the second
    // one that ends the list: \"A|*.a|\" becomes A, NUL, *.a, NUL, NUL.
    std::string filter = LangText(12126, "Plot files (*.PLT)|*.plt|Cutter files (*.CUT)|*.cut|Nest files (*.HNS)|*.hns|");
    const char separator = filter.back();
    for (char& c : filter)
        if (c == separator)
            c = '\0';
    char title[580] = "";
    lstrcpynA(name, "nest_pieces", sizeof name);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    // Filter numbers count from 1, so 3 preselects the third pair, the nest files in the fallback
    // text.
    ofn.nFilterIndex = 3;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = "";
    // The order manager's file dialog panel: favourite folders and the preview.
    ofn.hInstance = App().instance ? App().instance : GetModuleHandleA(nullptr);
    ofn.lpfnHook = OpenDialogHookProc;
    ofn.lpTemplateName = MAKEINTRESOURCEA(kFileDialogTemplate);
    // The hook and the template set above take effect through OFN_ENABLEHOOK and
    // OFN_ENABLETEMPLATE. Saving asks before it replaces a file, while opening insists that the
    // file exists.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    // On cancel the caller's filter index stays as it was.
    if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn)))
        return false;
    *filterIndex = int(ofn.nFilterIndex);
    return true;
}

void RecordLayoutCounts(const HN_NESTHEADER& h, CLS_Order& order)
{
    // Matches by name and style as TakeResults does, but from the header's array of records, and a
    // record without a piece is passed over silently. A null array or a count of 0 does nothing.
    for (int32_t k = 0; h.layoutPieces && k < h.layoutCount; ++k) {
        const HN_CLS_IOKUS& r = h.layoutPieces[k];
        const int i = order.pieces->FindByNameAndStyle(r.name1 ? r.name1 : "", r.name4 ? r.name4 : "");
        if (i >= 0)
            order.pieces->SetCutCounts(i, r.name2 ? r.name2 : "", r.name3 ? r.name3 : "", r.cutOriginals, r.cutFlipped);
    }
}

void OperatorSave(HN_NESTHEADER& h, CLS_Order& order)
{
    // Tested before the counts are touched, so an order that must not be saved is left unchanged.
    if (order.flags & CLS_Order::FLAG_NO_FILE) {
        Tell(h.mainWindow, 12073, "Cannot open file for writing and save it !", MB_ICONEXCLAMATION);
        return;
    }
    // The counts go into the order before it is saved, so that the order file holds the same state
    // as the nest written afterwards.
    RecordLayoutCounts(h, order);
    SetOrderFlag(&order, 3);
    // The chosen order is the current one for this call: the progress dialog saves it and says
    // so when the save fails.
    if (ProgressSaveOrder(h.mainWindow, 0) == 1) {
        // The marks are cleared only after a successful save. After a failure the order still
        // counts as changed, and the nest file is asked for all the same.
        order.flags &= ~uint32_t(CLS_Order::FLAG_CHANGED | CLS_Order::FLAG_IMPORTED);
        SetMainTitle(OrderFileNameExt(App().currentOrder).c_str());
        log_debug("OM_NESTING->SaveInfNest,save order is OK");
    } else {
        log_debug("OM_NESTING->SaveInfNest,error in save order");
    }
    char name[580];
    int index = 3;
    if (!AskNestFile(h.mainWindow, true, name, &index))
        return;
    // The name and the chosen filter together decide the kind of file, and with it the writer used
    // below.
    const NestFileChoice choice = ClassifyNestFileName(name, sizeof name, index);
    switch (choice.kind) {
    case NestFileKind::NestInfo:
        if (WriteNestInfoFile(name, h, order) != 0)
            Tell(h.mainWindow, 12073, "Cannot open file for writing and save it !", MB_ICONEXCLAMATION);
        break;
    case NestFileKind::CutFile:
        if (ExportNestToCutFile(h.mainWindow, name, choice.cut, h) < 0)
            Tell(h.mainWindow, 12073, "Cannot open file for writing and save it !", MB_ICONEXCLAMATION);
        break;
    default:
        Tell(h.mainWindow, 12152, "Nests are not written as DXF or HPGL files: nothing was saved.", MB_ICONINFORMATION);
        break;
    }
}

void OperatorLoad(HN_NESTHEADER& h)
{
    char name[580];
    int index = 3;
    if (!AskNestFile(h.mainWindow, false, name, &index))
        return;
    const NestFileChoice choice = ClassifyNestFileName(name, sizeof name, index);
    switch (choice.kind) {
    case NestFileKind::NestInfo:
        ReadNestInfoFile(name, &h, nullptr, 0, 0);
        break;
    case NestFileKind::CutFile:
        ImportNestFromCutFile(name, choice.cut, &h);
        break;
    default:
        Tell(h.mainWindow, 12153, "Nests are not read from DXF or HPGL files.", MB_ICONINFORMATION);
        break;
    }
}

}  // namespace

void SetNestModuleFolder(const std::string& folder)
{
    SetModuleFolderForTests(folder);
}

namespace OM_NESTING {

namespace {

// The cut counts the nest made recorded in the orders (told when some match no piece any more),
// and the panes redrawn with them.
void TakeNestResults(CLS_Order& first, CLS_Order* second, PieceArray* pieces)
{
    // Adds the unmatched records of both orders, so the operator gets one message: 2 from the
    // first and 1 from the second are told as 3. Without a second order the second array is not
    // touched.
    OM_App& app = App();
    int unmatched = TakeResults(first, pieces[0]);
    if (second)
        unmatched += TakeResults(*second, pieces[1]);
    if (unmatched > 0) {
        const std::string text = LangFormat(12150,
                                            "The cut counts of %d pieces could not be recorded: their name or style "
                                            "is no longer in the order.",
                                            unmatched);
        MessageBoxA(app.mainWindow, text.c_str(), LangText(12151, "Nesting").c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    // The panes show the new cut counts (plan, uncut) at once, not at the next click.
    RefreshAllPanes();
    for (HWND pane : {Frame().header, Frame().sizes, Frame().pieces, Frame().psw})
        if (pane)
            InvalidateRect(pane, nullptr, TRUE);
}

}  // namespace

// Checks the library and its entries, builds one area for each order, runs the station and takes
// the counts back. With resume the station continues its crash nest through LoadCrashCut; the data
// handed over is prepared in the same way. A failure reported by the station still returns 1.
int Nesting(HWND parent, bool resume)
{
    log_debug("OM_NESTING->Nesting,Start");
    if (!IsNestModulePresent())
        return 0;
    // Declared before the records, so it is destroyed after them and the library stays loaded
    // until they are freed.
    sv::ScopedModule station(LoadStation());
    if (!station) {
        log_debug("OM_NESTING->Nesting,module %s not found", NestModulePath().c_str());
        log_debug("OM_NESTING->Nesting,Stop Module");
        return 1;
    }
    log_debug("OM_NESTING->Nesting,Module Loaded");
    auto handNest = Entry<HandNestEntry>(station.Get(), "HandNest");
    auto loadCrash = Entry<HandNestEntry>(station.Get(), "LoadCrashCut");
    // Both entries are required, although one run calls just one of them.
    if (!handNest || !loadCrash) {
        log_debug("OM_NESTING->Nesting,entries HandNest/LoadCrashCut not found");
        log_debug("OM_NESTING->Nesting,Stop Module");
        return 1;
    }
    OM_App& app = App();
    sv::ScopedWaitCursor cursor;
    log_debug("OM_NESTING->Nesting,Prepare data");
    const Settings s = ReadSettings();
    const bool two = TwoOrders(s);
    HN_LOADAREA areas[2] = {};
    Shared shared;
    if (two) {
        // With two orders each area gets one window. A single order keeps everything in the first
        // area, with 2 windows when the double area is on and 1 otherwise.
        areas[0].windows = 1;
        areas[1].windows = 1;
        // Both orders must be there and have pieces before anything is built; the code below uses
        // the second order without testing its pointer again.
        for (auto& o : app.orders)
            if (!o || !o->pieces || o->pieces->GetCount() == 0) {
                MessageBoxA(parent, "You must load two orders !!", "Order problem", MB_OK | MB_ICONSTOP);
                return -1;
            }
    } else {
        areas[0].windows = s.doubleArea ? 2 : 1;
    }
    const uint32_t flags = AreaFlags(s);
    // With the default material the text names an entry in the folder, otherwise the folder itself
    // with a closing backslash: D:\Hides gives D:\Hides\Default or D:\Hides\. A folder that
    // already ends in a backslash gets no second one in the latter case.
    if (s.materialUse) {
        const std::string& dir = s.materialFolder;
        if (s.materialDefault)
            snprintf(shared.location, sizeof shared.location, "%s\\%s", dir.c_str(), "Default");
        else if (!dir.empty() && dir.back() == '\\')
            snprintf(shared.location, sizeof shared.location, "%s", dir.c_str());
        else
            snprintf(shared.location, sizeof shared.location, "%s\\", dir.c_str());
    }
    CLS_Order* first = two ? app.orders[0].get() : app.currentOrder;
    CLS_Order* second = two ? app.orders[1].get() : nullptr;
    if (!first)
        return -1;
    // A production order does not limit the nest to the ordered quantities.
    const int32_t quantityMode = first->prototype == 0 ? 0 : 1;
    // Both areas are filled even when one order is nested, and the first order's quantity mode
    // serves for both.
    for (auto& area : areas)
        FillArea(area, flags, shared, s.materialUse, quantityMode);
    PieceArray pieces[2];
    // Having pieces is not enough with two orders: if all pieces of one are unused, there are no
    // variants to nest and the run ends here. A single order is not tested this way.
    if (two && (CountToNest(first) == 0 || CountToNest(second) == 0))
        return -1;
    if (!BuildPieces(*first, pieces[0]) || (two && !BuildPieces(*second, pieces[1]))) {
        MessageBeep(UINT(-1));
        return 1;
    }
    // The area borrows the array; PieceArray keeps ownership and frees it when this function
    // returns.
    areas[0].pieceCount = pieces[0].count;
    areas[0].pieces = pieces[0].items;
    CopyTexts(areas[0], *first);
    if (two) {
        areas[1].pieceCount = pieces[1].count;
        areas[1].pieces = pieces[1].items;
        CopyTexts(areas[1], *second);
    }
    HN_NESTINPUT block{};
    FillBlock(block, parent, areas, s);
    log_debug("OM_NESTING->Nesting,Start Module");
    char minusOne[] = "-1";
    const int32_t ok = (resume ? loadCrash : handNest)(&block, minusOne);
    log_debug("OM_NESTING->Nesting,Stop Module");
    // The counts are taken over only after success. On failure the second area's status is looked
    // at only with two orders.
    if (ok) {
        TakeNestResults(*first, second, pieces);
    } else if ((areas[0].status | (two ? areas[1].status : 0u)) & HN_LOADAREA::StatusMaterialFile) {
        // The station has named the hide it could not use and why.
        log_debug("OM_NESTING->Nesting,the material file was refused");
    } else {
        log_debug("OM_NESTING->Nesting,Error in Module");
        MessageBeep(UINT(-1));
        MessageBeep(UINT(-1));
        MessageBoxA(app.mainWindow, "Internal error in Nesting module!", nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    log_debug("OM_NESTING->Nesting,Stop");
    return 1;
}

// Starts the station through the same HandNest entry as a nest, but with calibration flags, no
// piece records and no material location. No counts are taken back, and every way out returns 1.
int Calibration(HWND parent)
{
    log_debug("OM_NESTING->Calibration,Start");
    sv::ScopedModule station(LoadStation());
    if (!station) {
        log_debug("OM_NESTING->Calibration,Stop");
        return 1;
    }
    log_debug("OM_NESTING->Calibration,Module Loaded");
    auto handNest = Entry<HandNestEntry>(station.Get(), "HandNest");
    if (!handNest) {
        log_debug("OM_NESTING->Calibration,Stop");
        return 1;
    }
    sv::ScopedWaitCursor cursor;
    const Settings s = ReadSettings();
    uint32_t flags;
    // With both projector and double area the three-screen switch is ignored. Otherwise it adds
    // 0x1000000: double projector with three screens gives 0x5000600, and no double projector with
    // one screen gives 0x2000600.
    if (s.doubleProjector && s.doubleArea)
        flags = 0x600;
    else if (s.doubleProjector)
        flags = 0x4000600 | (s.threeScreen ? 0x1000000u : 0u);
    else
        flags = 0x2000600 | (s.threeScreen ? 0x1000000u : 0u);
    const CLS_Order* order = App().currentOrder;
    // Without a current order the mode is 1, as for an order whose prototype field is not 0.
    const int32_t quantityMode = order && order->prototype == 0 ? 0 : 1;
    HN_LOADAREA areas[2] = {};
    Shared shared;
    for (auto& area : areas)
        FillArea(area, flags, shared, false, quantityMode);
    // Two orders give 1 and 1 windows, the double area alone gives 2 and 0, and a single area
    // gives 1 and 0.
    areas[0].windows = TwoOrders(s) ? 1 : (s.doubleArea ? 2 : 1);
    areas[1].windows = TwoOrders(s) ? 1 : 0;
    HN_NESTINPUT block{};
    FillBlock(block, parent, areas, s);
    log_debug("OM_NESTING->Calibration,Start Module");
    char minusOne[] = "-1";
    const int32_t ok = handNest(&block, minusOne);
    log_debug("OM_NESTING->Calibration,Stop Module");
    if (!ok) {
        log_debug("OM_NESTING->Calibration,error in Module");
        MessageBeep(UINT(-1));
        MessageBeep(UINT(-1));
    }
    log_debug("OM_NESTING->Calibration,Stop");
    return 1;
}

int Property(HWND parent)
{
    log_debug("OM_NESTING->Property,Start");
    sv::ScopedModule station(LoadStation());
    if (!station) {
        log_debug("OM_NESTING->Property,Stop");
        return 1;
    }
    log_debug("OM_NESTING->Property,Module Loaded");
    // A library without this entry is passed over: nothing opens and the result is still 1.
    if (auto properties = Entry<PropertiesEntry>(station.Get(), "Properties")) {
        log_debug("OM_NESTING->Property,Start Module");
        properties(parent, g_Language.GetLanguage(), Restricted());
        log_debug("OM_NESTING->Property,Stop Module");
    }
    log_debug("OM_NESTING->Property,Stop");
    return 1;
}

// A library that does not load and an entry that is not exported both count as no crash nest.
bool IsCrashNestData()
{
    sv::ScopedModule station(LoadStation());
    if (!station)
        return false;
    log_debug("OM_NESTING->IsCrashNestData,Start");
    log_debug("OM_NESTING->IsCrashNestData,Module Loaded");
    auto isCrash = Entry<IsCrashCutFn>(station.Get(), "IsCrashCut");
    if (!isCrash)
        return false;
    log_debug("OM_NESTING->IsCrashNestData,Start Module");
    const bool answer = isCrash() != 0;
    log_debug("OM_NESTING->IsCrashNestData,Stop Module");
    return answer;
}

void GetCrashNestName(char* buffer, size_t size)
{
    CrashNest nest;
    // lstrcpynA takes an int length, hence the limit. A failed lookup gives an empty text, while a
    // null or zero-sized buffer is left alone.
    if (buffer && size)
        lstrcpynA(buffer, GetCrashNest(nest) ? nest.orderFile.c_str() : "", int(std::min<size_t>(size, 0x7fffffff)));
}

bool GetCrashNest(CrashNest& nest)
{
    // Cleared first so that nothing from an earlier call remains. On a false result crashFile may
    // still be set, because it is stored before the file is read.
    nest = CrashNest{};
    sv::ScopedModule station(LoadStation());
    if (!station)
        return false;
    log_debug("OM_NESTING->IsCrashNestData,Start");
    log_debug("OM_NESTING->IsCrashNestData,Module Loaded");
    auto getName = Entry<GetCrashCutNameFn>(station.Get(), "GetCrashCutName");
    if (!getName)
        return false;
    char crash[1024] = "";
    log_debug("OM_NESTING->IsCrashNestData,Start Module");
    getName(crash, sizeof crash);
    // Keeps the text terminated even if the station filled the whole buffer.
    crash[sizeof crash - 1] = '\0';
    log_debug("OM_NESTING->IsCrashNestData,Stop Module");
    nest.crashFile = crash;
    char order[1024] = "";
    // The first read asks for the order name alone and passes no header. Its failure means that
    // there is no usable crash nest.
    if (!ReadNestInfoFile(crash, nullptr, order, sizeof order, 1))
        return false;
    nest.orderFile = order;
    // The table side the nest was cut on is stored with it.
    HN_NESTHEADER header{};
    // The second read fills a header just to learn the table side, and the header is released
    // again at once. If it fails, side stays 0 and the result is still true.
    if (ReadNestInfoFile(crash, &header, nullptr, 0, 0)) {
        nest.side = header.tableSide ? 1 : 0;
        ReleaseNestHeader(header);
    }
    return true;
}

// A direct header carries its own file name and is written without asking. Otherwise the operator
// saves the order and chooses a nest file. Without a chosen order nothing is written.
void SaveInfNest(HN_NESTHEADER* header)
{
    log_debug("OM_NESTING->SaveInfNest,Start");
    if (!header) {
        log_debug("OM_NESTING->SaveInfNest,Stop");
        return;
    }
    CLS_Order* chosen = ChosenOrder(*header);
    // The save dialog and the window title work on the current order, so the chosen one takes its
    // place until this function ends.
    CurrentOrderScope scope(chosen);
    if (header->direct) {
        // One byte longer than the field and zero-filled, so a file name that fills the field
        // completely still ends in a NUL.
        char name[sizeof header->fileName + 1] = {};
        memcpy(name, header->fileName, sizeof header->fileName);
        if (!chosen || WriteNestInfoFile(name, *header, *chosen) != 0)
            log_debug("OM_NESTING->SaveInfNest,crash nest not written: %s", name);
    } else if (chosen) {
        OperatorSave(*header, *chosen);
    }
    log_debug("OM_NESTING->SaveInfNest,Stop");
}

void LoadInfNest(HN_NESTHEADER* header, uint8_t release)
{
    log_debug("OM_NESTING->LoadInfNest,Start");
    if (header) {
        // The release request comes first: it frees what an earlier load put into the header and
        // reads nothing, even when the header is marked direct.
        if (release) {
            ReleaseNestHeader(*header);
        } else if (header->direct) {
            char name[sizeof header->fileName + 1] = {};
            memcpy(name, header->fileName, sizeof header->fileName);
            ReadNestInfoFile(name, header, nullptr, 0, 0);
        } else {
            OperatorLoad(*header);
        }
    }
    log_debug("OM_NESTING->LoadInfNest,Stop");
}

}  // namespace OM_NESTING
