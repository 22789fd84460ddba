// The frame every import shares: the import cut file's name and the reading of a cut file's
// pieces into the current order.
#include "ordermanager/import/Import.h"
#include "ordermanager/HeaderPane.h"
#include "ordermanager/SmallDialogs.h"
#include "common/CLS_Language.h"
#include "common/CLS_ListNames.h"
#include "drivers/cutfile/Pltcut.h"
#include "ordermanager/order/OrderIO.h"
#include "runtime/Log.h"
#include <commctrl.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>
#include <memory>
#include <vector>

namespace imp {

namespace {

std::string Upper(const std::string& s)
{
    std::string u = s;
    for (char& c : u)
        c = char(toupper(static_cast<unsigned char>(c)));
    return u;
}

bool SameName(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

std::map<std::string, std::string>& Sources()
{
    static std::map<std::string, std::string> sources;
    return sources;
}

// stem + "-n" + extension of a name.
std::string Numbered(const std::string& name, int n)
{
    const size_t slash = name.find_last_of("\\/:");
    const size_t dot = name.find_last_of('.');
    const size_t split = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : name.size();
    return name.substr(0, split) + "-" + std::to_string(n) + name.substr(split);
}

// True when name is wanted or one of its "-n" forms.
bool IsFormOf(const std::string& name, const std::string& wanted)
{
    if (SameName(name, wanted))
        return true;
    const size_t slash = wanted.find_last_of("\\/:");
    const size_t dot = wanted.find_last_of('.');
    const size_t split = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : wanted.size();
    const std::string stem = wanted.substr(0, split), ext = wanted.substr(split);
    if (name.size() <= stem.size() + ext.size() + 1)
        return false;
    if (!SameName(name.substr(0, stem.size()), stem) || !SameName(name.substr(name.size() - ext.size()), ext))
        return false;
    const std::string middle = name.substr(stem.size(), name.size() - stem.size() - ext.size());
    if (middle.size() < 2 || middle[0] != '-')
        return false;
    for (size_t i = 1; i < middle.size(); ++i)
        if (!isdigit(static_cast<unsigned char>(middle[i])))
            return false;
    return true;
}

// A name no import may write: its own source, or a source of an open order not stored yet.
bool Protected(const std::string& name, const std::string& source)
{
    if (!source.empty() && SameName(name, source))
        return true;
    for (const auto& order : App().orders) {
        if (!order || !order->files)
            continue;
        const CLS_CutFileList& list = order->files->cutFiles;
        for (int k = 0; k < list.GetCount(); ++k)
            if (list.GetAt(k) && SameName(list.GetAt(k), name) && list.GetDataPos(k) == -1)
                return true;
    }
    return false;
}

}  // namespace

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void RememberSource(const std::string& cutFile, const std::string& source)
{
    Sources()[Upper(cutFile)] = Upper(source);
}

std::string SourceOf(const std::string& cutFile)
{
    const auto known = Sources().find(Upper(cutFile));
    return known == Sources().end() ? cutFile : known->second;
}

bool AlreadyImported(const std::string& wanted, const std::string& source)
{
    CLS_Order* order = App().currentOrder;
    if (!order || !order->files)
        return false;
    const CLS_CutFileList& list = order->files->cutFiles;
    for (int k = 0; k < list.GetCount(); ++k) {
        const char* entry = list.GetAt(k);
        if (!entry || !IsFormOf(entry, wanted))
            continue;
        const auto known = Sources().find(Upper(entry));
        // A file whose source is not known (an order read from its file) counts as this one.
        if (known == Sources().end() || SameName(known->second, source))
            return true;
    }
    return false;
}

bool RefuseSecondImport(HWND owner, const std::string& wanted, const std::string& source)
{
    if (!AlreadyImported(wanted, source))
        return false;
    log_debug("Sarvel->import: %s already read into the order", source.c_str());
    MessageBoxA(owner, LangText(12069, "File already exists!\nCan not be read again!").c_str(), wanted.c_str(), MB_OK);
    return true;
}

std::string ImportCutFileName(const std::string& wanted, const std::string& source)
{
    if (!Protected(wanted, source))
        return wanted;
    for (int n = 1; n < 10000; ++n) {
        const std::string name = Numbered(wanted, n);
        if (Protected(name, source))
            continue;
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return name;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return std::string();
    }
    return std::string();
}

namespace {

// Why the last conversion was refused, for its message once the progress dialog has gone.
std::string& LastRefusal()
{
    static std::string text;
    return text;
}

// A point of the piece as the import cut file writes it that the file cannot hold, in words;
// empty when there is none.
std::string UnsoundPoint(const CLS_IOKUS& piece)
{
    auto sound = [](float v) { return DRV_PltCut::InReach(v); };
    for (uint32_t i = 0; piece.outline && i < piece.outlineCount; ++i)
        if (!sound(piece.outline[i].x) || !sound(piece.outline[i].y))
            return LangText(12619, "a point that is no number or lies beyond what a cut file holds");
    // Labels stand at points of their own.
    for (uint32_t i = 0; piece.texts && i < piece.textCount; ++i)
        if ((piece.texts[i].GetRecord() == PLT_GENERALLABEL || piece.texts[i].GetRecord() == PLT_STYLELABEL) &&
            (!sound(piece.texts[i].GetPosTxt_X()) || !sound(piece.texts[i].GetPosTxt_Y())))
            return LangText(12620, "a label that stands at no number or beyond what a cut file holds");
    return std::string();
}

}  // namespace

int ConversionResult(HWND owner, int result, char* name, const std::string& source, const char* area)
{
    if (result == 1) {
        log_debug("%s,Stop", area);
        return 1;
    }
    log_debug("%s,error in converting: %d", area, result);
    if (result == kRefused)
        MessageBoxA(owner, (source + "\n" + LastRefusal()).c_str(), nullptr, MB_ICONEXCLAMATION | MB_OK);
    else if (result == 400)
        MessageBoxA(owner, LangText(12106, "Can`t open file or bad file format.").c_str(), nullptr, MB_ICONEXCLAMATION | MB_OK);
    else if (result == 300)
        MessageBoxA(owner, LangText(12073, "Cannot open file for writing and save it !").c_str(), nullptr,
                    MB_ICONEXCLAMATION | MB_OK);
    lstrcpynA(name, source.c_str(), int(kImportNameSize));
    return 0;
}

int WriteImportCutFile(HWND dialog, DRV_Father& reader, const ImportWriting& w, int p, const std::string& source,
                       char* name)
{
    DRV_PltCut writer;
    std::vector<char> path(w.target.begin(), w.target.end());
    path.push_back('\0');
    if (w.target.empty() || !writer.Create(path.data()) || !writer.IsOpen())
        return 300;
    writer.Lock(0, -1);  // one lock for the whole file, not one per record
    const int total = 2 * p;
    int count = 0;
    std::string firstStyle;
    ProgressPacer pacer(dialog);
    bool ok = writer.W_Job(w.jobName.c_str(), w.firstText.c_str(), 0, -25, 5) == 1;
    try {
        while (ok) {
            CLS_IOKUS* found = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
            if (!found)
                break;
            CLS_IOKUS piece(*found);
            if (count == 0 && piece.name4)
                firstStyle = piece.name4;
            ++count;
            try {
                w.complete(piece);
                const std::string unsound = UnsoundPoint(piece);
                if (!unsound.empty())
                    throw Refused{unsound};
            } catch (const Refused& r) {
                // Nothing of the source is taken: the cut file written so far goes.
                char text[512];
                std::snprintf(text, sizeof text,
                              LangText(12617, "Nothing was imported: the piece %s holds %s.").c_str(),
                              piece.name1 ? piece.name1 : "", r.what.c_str());
                LastRefusal() = text;
                log_debug("Sarvel->import: %s refused, %s", source.c_str(), text);
                writer.UnLock();
                writer.Close();
                DeleteFileA(w.target.c_str());
                return kRefused;
            }
            ok = writer.WriteKus(piece, 1, 0) != 0;
            pacer.Step(total > 0 ? int(int64_t(p + count) * 100 / total) : 100);
        }
    } catch (...) {
        log_debug("Sarvel->import: %s cannot be read", source.c_str());
        writer.UnLock();
    writer.Close();
        return 400;
    }
    const std::string end = w.endText(firstStyle);
    ok = ok && writer.W_Job(w.jobName.c_str(), end.c_str(), count, -25, 5) == 1 && writer.W_JobEnd() == 1 &&
         writer.W_FileEnd() == 1 && writer.Flush() == 1;
    writer.UnLock();
    writer.Close();
    if (!ok)
        return 300;
    pacer.Step(100);
    pacer.Show();
    RememberSource(w.target, source);
    lstrcpynA(name, w.target.c_str(), int(kImportNameSize));
    return 1;
}

void Percent(HWND dialog, int percent)
{
    if (!dialog)
        return;
    char text[32];
    wsprintfA(text, "%d %%", percent);
    SetDlgItemTextA(dialog, 1004, text);
}

void BarRange(HWND dialog, int low, int high, int position)
{
    if (!dialog)
        return;
    HWND bar = GetDlgItem(dialog, 1003);
    SendMessageA(bar, PBM_SETRANGE32, WPARAM(low), LPARAM(high));
    SendMessageA(bar, PBM_SETSTEP, 1, 0);
    SendMessageA(bar, PBM_SETPOS, WPARAM(position), 0);
}

void BarStep(HWND dialog)
{
    if (dialog)
        SendDlgItemMessageA(dialog, 1003, PBM_STEPIT, 0, 0);
}

ProgressPacer::ProgressPacer(HWND dialog) : dialog_(dialog)
{
    // Due at once: the first step is drawn and the first pump handles what is waiting.
    lastShown_ = lastPumped_ = GetTickCount() - kPaceMs;
}

ProgressPacer::~ProgressPacer() { Show(); }

void ProgressPacer::Step(int percent)
{
    ++pendingSteps_;
    percent_ = percent;
    if (GetTickCount() - lastShown_ >= kPaceMs)
        Show();
}

void ProgressPacer::Pump()
{
    if (GetTickCount() - lastPumped_ < kPaceMs)
        return;
    PumpMessages(64);
    lastPumped_ = GetTickCount();
}

void ProgressPacer::Show()
{
    lastShown_ = GetTickCount();
    if (!dialog_) {
        pendingSteps_ = 0;
        return;
    }
    if (pendingSteps_ > 0) {
        HWND bar = GetDlgItem(dialog_, 1003);
        const int position = int(SendMessageA(bar, PBM_GETPOS, 0, 0));
        const int step = int(SendMessageA(bar, PBM_GETSTEP, 0, 0));
        PBRANGE range{};
        SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        const int64_t target = int64_t(position) + int64_t(step) * pendingSteps_;
        if (step > 0 && target <= range.iHigh) {
            SendMessageA(bar, PBM_SETPOS, WPARAM(target), 0);
        } else {
            // Past the end the bar starts over: step it as the steps came.
            for (int i = 0; i < pendingSteps_; ++i)
                SendMessageA(bar, PBM_STEPIT, 0, 0);
        }
        pendingSteps_ = 0;
        UpdateWindow(bar);
    }
    if (percent_ >= 0 && percent_ != shownPercent_) {
        Percent(dialog_, percent_);
        shownPercent_ = percent_;
    }
}

void LeftOut::Add(const CLS_IOKUS& piece, uint16_t reasonId, const char* reason)
{
    std::string name = piece.name1 && *piece.name1 ? piece.name1 : "?";
    if (piece.name2 && *piece.name2)
        name += std::string(" ") + piece.name2;
    if (piece.name3 && *piece.name3)
        name += std::string(" ") + piece.name3;
    Add(name, LangText(reasonId, reason));
}

void LeftOut::Add(const std::string& piece, const std::string& reason)
{
    lines_.push_back(piece + ": " + reason);
}

std::string LeftOut::Text() const
{
    const size_t shown = 20;
    std::string text = LangText(12610, "These pieces were not taken:");
    for (size_t i = 0; i < lines_.size() && i < shown; ++i)
        text += "\n" + lines_[i];
    if (lines_.size() > shown) {
        text += "\n" + LangFormat(12613, "... and %u more", unsigned(lines_.size() - shown));
    }
    return text;
}

}  // namespace imp

namespace {

// The clash memory: the last clashing name and the name the operator gave it (empty: cancelled).
struct ClashMemory {
    std::string clashing;
    std::string chosen;
    bool valid = false;
};

// A name folded to lower case for the quick look-ups of one import; names with other than ASCII
// letters get no key (they are always looked up in the order itself).
bool FoldedKey(const char* text, std::string& key)
{
    key.clear();
    for (const char* c = text ? text : ""; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
        key += char(tolower(static_cast<unsigned char>(*c)));
    }
    return true;
}

// What one import looks up again and again, kept aside: the piece names the order held before
// it (only they can clash: the file is a new source) and the pieces it took (only they can
// match a record: nothing else comes from this file).
struct ImportLookups {
    std::unordered_set<std::string> namesBefore;
    std::set<std::string> taken;
    CLS_OrderPieces::MergeIndex merge;

    explicit ImportLookups(const CLS_OrderPieces& pieces)
    {
        std::string key;
        for (uint32_t i = 0; i < pieces.GetCount(); ++i)
            if (FoldedKey(pieces.GetName(int(i)), key))
                namesBefore.insert(key);
            else
                namesBefore.insert(std::string(1, '\x80'));  // any name without a key may clash
    }
    bool MayClash(const CLS_IOKUS& record) const
    {
        std::string key;
        return !FoldedKey(record.name1, key) || namesBefore.count(key) || namesBefore.count(std::string(1, '\x80'));
    }
    static std::string TakenKey(const CLS_IOKUS& r)
    {
        std::string name, style;
        FoldedKey(r.name1, name);
        FoldedKey(r.name4, style);
        return name + '\x01' + style + '\x01' + (r.name2 ? r.name2 : "") + '\x01' + (r.name3 ? r.name3 : "");
    }
    // The record is already in the order (same name, style, size, width and this source file).
    bool Taken(const CLS_Order& order, const CLS_IOKUS& record) const
    {
        std::string key;
        if (FoldedKey(record.name1, key) && FoldedKey(record.name4, key))
            return taken.count(TakenKey(record)) != 0;
        return order.pieces->Matches(record) != 0;
    }
};

bool Clashes(const CLS_Order& order, const CLS_IOKUS& record, const ImportLookups& lookups)
{
    return lookups.MayClash(record) && order.pieces->FindByName(&record, 0) >= 0;
}

// Settles a clash of the record's name with a piece of another source file. false: skip it.
bool SettleClash(HWND dialog, CLS_Order& order, CLS_IOKUS& record, ClashMemory& memory, const ImportLookups& lookups)
{
    if (!Clashes(order, record, lookups))
        return true;
    const std::string name = record.name1 ? record.name1 : "";
    if (memory.valid && memory.clashing == name) {
        if (memory.chosen.empty())
            return false;
        record.SetName(memory.chosen.c_str());
        return true;
    }
    memory.clashing = name;
    memory.valid = true;
    char buffer[34] = "";
    lstrcpynA(buffer, name.c_str(), int(sizeof buffer));
    for (;;) {
        if (ShowRenameDialog(dialog, buffer) != 1) {
            memory.chosen.clear();
            return false;
        }
        record.SetName(buffer);
        if (order.pieces->FindByName(&record, 0) < 0)
            break;  // asked of the order itself: a new name may be any name
        MessageBoxA(dialog, LangText(12016, "Piece name already exists !").c_str(),
                    LangText(12015, "Error in piece").c_str(), MB_ICONEXCLAMATION | MB_OK);
    }
    memory.chosen = buffer;
    return true;
}

// A piece without a boundary among the ones left out, with what its reading found.
void LeaveOutForItsBoundary(imp::LeftOut& left, const CLS_IOKUS& record, DRV_PltCut::BoundaryFault fault)
{
    if (fault == DRV_PltCut::BoundaryFewPoints)
        left.Add(record, 12623, "its outline has fewer than 3 distinct points");
    else if (fault == DRV_PltCut::BoundaryNoArea)
        left.Add(record, 12624, "its outline encloses no area");
    else
        left.Add(record, 12612, "no closed outline");
}

// Takes one piece of the file into the order (after its points are read); true when added.
bool TakePiece(CLS_Order& order, const CLS_IOKUS& record, ImportLookups& lookups)
{
    if (record.outlineBoundaryCount <= 1)
        return false;
    const int index = order.pieces->AddOrMerge(record, lookups.merge);
    if (index < 0)
        throw DRV_PltCut::TEMemory();
    order.sizes->Add(record.name2 ? record.name2 : "-", 0);
    order.widths->Add(record.name3 ? record.name3 : "-", 0);
    CLOPTION_SYSTEM* system = App().system.get();
    const OPT_MatAssign* found = system ? system->matToPiece.FindPiece(record.name1) : nullptr;
    if (found) {
        order.pieces->SetInfo(found->info, index);
        order.pieces->SetMaterialIndex(index, found->job);
    } else {
        order.pieces->SetMaterialIndex(index, 0);
    }
    lookups.taken.insert(ImportLookups::TakenKey(record));
    return true;
}

// The style and the file into the order's piece-file list and the header pane's lists.
void RegisterStyle(CLS_Order& order, const std::string& style, const std::string& nameExt)
{
    CLS_OrderFiles& files = *order.files;
    const int last = files.cutFiles.GetCount() - 1;
    files.styles.Add(style.c_str(), last, 1);
    HWND styles = HeaderControl(kHeaderStyles), fileList = HeaderControl(kHeaderFiles);
    if (styles)
        SendMessageA(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style.c_str()));
    if (fileList)
        SendMessageA(fileList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(nameExt.c_str()));
    if (files.cutFiles.GetCount() == 1) {
        if (styles)
            SendMessageA(styles, CB_SETCURSEL, 0, 0);
        if (fileList)
            SendMessageA(fileList, CB_SETCURSEL, 0, 0);
        files.currentFile = 0;
    }
}

int PiecesHeld(const CLS_Order& order) { return order.pieces->GetCount() > 0 ? 1 : 2; }

// The cut file's reader: outlines of every layer as pieces, arcs when the system cuts circles,
// one lock for the whole reading, not one per read.
std::unique_ptr<DRV_PltCut> OpenCutReader(const char* cutFile)
{
    auto driver = std::make_unique<DRV_PltCut>(cutFile);
    driver->SetTypeRead(0);
    driver->SeekToBegin();
    driver->SetAnnotationLayer(-1);
    driver->SetBoundaryLayer(-1);
    driver->SetStencilLayer(-1);
    driver->SetInternalLayer(-1);
    driver->SetDrillLayer(-1);
    if (App().system && App().system->cut.circleEnabled)
        driver->SetArc(1);
    driver->Lock(0, -1);
    return driver;
}

// First pass: the names, and the pieces that bear each in file order (without points); the
// style is the first one a piece names. True when the file ends early: fewer pieces than the job
// record names (cut short or damaged).
bool ListPiecesByName(HWND dialog, DRV_PltCut& driver, int n, CLS_ListNames& names,
                      std::vector<std::vector<CLS_IOKUS>>& byName, std::string& style)
{
    int i = 0;
    imp::ProgressPacer listing(dialog);
    while (CLS_IOKUS* piece = driver.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
        if (style.empty() && piece->name4)
            style.assign(piece->name4, strnlen(piece->name4, 127));
        listing.Step(int(int64_t(i + 1) * 100 / n));
        ++i;
        const int index = names.AddText(piece->name1 ? piece->name1 : "");
        if (index < 0)
            throw DRV_PltCut::TEMemory();
        if (size_t(index) >= byName.size())
            byName.resize(size_t(index) + 1);
        byName[size_t(index)].push_back(*piece);
    }
    const bool cutShort = driver.GetNumPieces() > 0 && i < driver.GetNumPieces();
    listing.Show();
    return cutShort;
}

// Second pass: the pieces of the chosen names, with their points, into the order. taken counts
// as they go in (a failure part-way knows what stays); left gets the ones not taken.
void TakeChosenPieces(HWND dialog, CLS_Order& order, DRV_PltCut& driver, const char* cutFile,
                      std::vector<std::vector<CLS_IOKUS>>& byName, const std::vector<int32_t>& chosen,
                      int32_t chosenCount, imp::LeftOut& left, int& taken)
{
    driver.SeekToBegin();
    SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
    int total = 0;
    for (int c = 0; c < chosenCount; ++c)
        if (chosen[size_t(c)] >= 0 && size_t(chosen[size_t(c)]) < byName.size())
            total += int(byName[size_t(chosen[size_t(c)])].size());
    if (dialog)
        SetWindowTextA(dialog, LangText(27, "Importing Plt/Cut -> preparing pieces").c_str());
    imp::BarRange(dialog, 0, total, 0);
    ClashMemory memory;
    ImportLookups lookups(*order.pieces);
    int k = 0;
    imp::ProgressPacer taking(dialog);
    for (int c = 0; c < chosenCount; ++c) {
        if (chosen[size_t(c)] < 0 || size_t(chosen[size_t(c)]) >= byName.size())
            continue;
        for (CLS_IOKUS& record : byName[size_t(chosen[size_t(c)])]) {
            taking.Step(total > 0 ? int(int64_t(k + 1) * 100 / total) : 100);
            ++k;
            record.SetName(nullptr, nullptr, nullptr, nullptr, cutFile);
            if (lookups.Taken(order, record)) {
                left.Add(record, 12611, "the same name, size and width as a piece before it");
                continue;
            }
            taking.Pump();
            driver.ReadPointsEx2(record);
            if (!SettleClash(dialog, order, record, memory, lookups))
                continue;
            taking.Pump();
            if (TakePiece(order, record, lookups))
                ++taken;
            else
                LeaveOutForItsBoundary(left, record, driver.GetBoundaryFault());
            record.Free();
        }
    }
    taking.Show();
}

// The one message at the end of a reading that ended early or left pieces out.
void TellCutShortOrLeftOut(HWND dialog, const char* cutFile, bool cutShort, const imp::LeftOut& left, int taken)
{
    if (cutShort)
        log_debug("Sarvel->ReadPiecesFromCut: %s ends early, %d pieces taken", cutFile, taken);
    std::string text;
    if (cutShort)
        text = LangText(12106, "Can`t open file or bad file format.");
    if (!left.Empty())
        text += (text.empty() ? "" : "\n") + left.Text();
    MessageBoxA(dialog, text.c_str(), imp::SourceOf(cutFile).c_str(), MB_ICONEXCLAMATION | MB_OK);
}

}  // namespace

int ReadPiecesFromCut(HWND dialog, const char* cutFile)
{
    CLS_Order* current = App().currentOrder;
    if (!current || !cutFile || !*cutFile)
        return 2;
    CLS_Order& order = *current;
    CLS_CutFileList& list = order.files->cutFiles;
    const int before = list.GetCount();
    const int at = list.Add(cutFile, -1, -1, 0);
    if (at < 0)
        return 2;
    if (at != before) {
        MessageBoxA(dialog, LangText(12069, "File already exists!\nCan not be read again!").c_str(), cutFile, MB_OK);
        return 2;
    }
    // No piece taken: the file does not stay a source of the order.
    auto dropEntry = [&]() {
        if (list.GetCount() == before + 1)
            list.RemoveAt(before);
    };
    char nameExt[MAX_PATH] = "";
    CLS_FileName(cutFile).GetNameExt(nameExt, sizeof nameExt);

    HCURSOR previous = nullptr;
    bool cursorSet = false;
    std::unique_ptr<DRV_PltCut> driver;
    std::string style;
    int taken = 0;
    bool listed = false;
    try {
        driver = OpenCutReader(cutFile);
        previous = SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
        cursorSet = true;
        int n = driver->GetNumPieces();
        if (n < 1)
            n = 100;
        imp::BarRange(dialog, 0, n, 0);
        if (!driver->IsOK()) {
            driver.reset();
            SetCursor(previous);
            dropEntry();
            log_debug("Sarvel->ReadPiecesFromCut: %s is not a cut file", cutFile);
            return 2;
        }

        CLS_ListNames names(1);
        std::vector<std::vector<CLS_IOKUS>> byName;
        const bool cutShort = ListPiecesByName(dialog, *driver, n, names, byName, style);

        std::vector<int32_t> chosen(names.GetCount() + 1, 0);
        int32_t chosenCount = 0;
        PieceListBlock block{&names, chosen.data(), &chosenCount};
        if (ShowPieceListDialog(dialog, &block) != 1 || chosenCount < 1) {
            driver.reset();
            SetCursor(previous);
            dropEntry();
            return 0;
        }

        imp::LeftOut left;
        TakeChosenPieces(dialog, order, *driver, cutFile, byName, chosen, chosenCount, left, taken);
        if (taken == 0)
            dropEntry();
        else
            RegisterStyle(order, style, nameExt);
        listed = true;
        driver.reset();
        SetCursor(previous);
        if (cutShort || !left.Empty())
            TellCutShortOrLeftOut(dialog, cutFile, cutShort, left, taken);
        return PiecesHeld(order);
    } catch (...) {
        // A read, format or memory failure part-way: what was taken stays, with its file
        // registered like a finished import, and the operator is told.
        driver.reset();
        if (cursorSet)
            SetCursor(previous);
        log_debug("Sarvel->ReadPiecesFromCut: %s cannot be read, %d pieces taken", cutFile, taken);
        if (taken > 0 && !listed)
            RegisterStyle(order, style, nameExt);
        else if (taken == 0)
            dropEntry();
        MessageBoxA(dialog, LangText(12106, "Can`t open file or bad file format.").c_str(),
                    imp::SourceOf(cutFile).c_str(), MB_ICONEXCLAMATION | MB_OK);
        return PiecesHeld(order);
    }
}
