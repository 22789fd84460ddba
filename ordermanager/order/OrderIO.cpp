#include "ordermanager/order/OrderIO.h"
#include "ordermanager/order/OrderFile.h"
#include "ordermanager/order/OrderText.h"
#include "common/CLS_Language.h"
#include "common/SafeSave.h"
#include "common/SvHeap.h"
#include "drivers/cutfile/Pltcut.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_NestCheck.h"
#include "runtime/Log.h"
#include <commctrl.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

CLS_Order* g_currentOrder = nullptr;

const int kProgressBar = 1003;
const int kProgressText = 1004;
const uint16_t kStrReadingGeometries = 20;
const int kMaxStoredFiles = 127;  // the variant record names its file in a signed byte

// The progress dialog of a worker; everything is skipped without a dialog.
class Progress
{
public:
    explicit Progress(HWND dialog) : dlg_(dialog) {}
    void Range(int n)
    {
        if (!dlg_)
            return;
        SendDlgItemMessageA(dlg_, kProgressBar, PBM_SETRANGE32, 0, n < 1 ? 1 : n);
        SendDlgItemMessageA(dlg_, kProgressBar, PBM_SETSTEP, 1, 0);
        SendDlgItemMessageA(dlg_, kProgressBar, PBM_SETPOS, 0, 0);
        shown_ = -1;
    }
    // Shows done * 100 / total percent (total at least 1) and steps the bar.
    void Step(int64_t done, int64_t total)
    {
        if (!dlg_)
            return;
        int percent = int(double(done) * 100.0 / double(total < 1 ? 1 : total));
        if (percent > 100)
            percent = 100;
        SendDlgItemMessageA(dlg_, kProgressBar, PBM_STEPIT, 0, 0);
        if (percent == shown_)
            return;
        shown_ = percent;
        char text[16];
        snprintf(text, sizeof text, "%d %%", percent);
        SetDlgItemTextA(dlg_, kProgressText, text);
        PumpMessages(8);
    }
    void ClearText()
    {
        if (dlg_)
            SetDlgItemTextA(dlg_, kProgressText, "");
    }
    void Title(uint16_t id)
    {
        const LangString t = dlg_ ? LangString(id) : LangString();
        if (t)
            SetWindowTextA(dlg_, t);
    }

private:
    HWND dlg_;
    int shown_ = -1;
};

// A unique file in the temporary folder, deleted with its owner.
class TempCopy
{
public:
    TempCopy()
    {
        char folder[MAX_PATH], name[MAX_PATH];
        DWORD n = GetTempPathA(MAX_PATH, folder);
        if (n > 0 && n < MAX_PATH && GetTempFileNameA(folder, "svo", 0, name))
            path_ = name;
    }
    ~TempCopy()
    {
        if (!path_.empty())
            DeleteFileA(path_.c_str());
    }
    TempCopy(const TempCopy&) = delete;
    TempCopy& operator=(const TempCopy&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The stored copy of cut file k, read as a cut file of its own.
struct StoredCut
{
    TempCopy copy;
    std::unique_ptr<DRV_PltCut> reader;
    int32_t size = 0;
};

bool FileExists(const char* path)
{
    DWORD a = path && *path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyInsideStoredArea(int32_t position, int32_t size, int32_t recordStart)
{
    return position >= CLS_OrderFile::HeaderSize && size >= 0 &&
           int64_t(position) + size <= recordStart;
}

// Reads every outline of the order from the stored copies of the order file. false fails the
// load (a copy that cannot be taken out or read as a cut file, a reader exception).
bool ReadOutlines(CLS_OrderFile& file, CLS_Order& order, Progress& progress)
{
    CLS_OrderPieces& pieces = *order.pieces;
    CLS_CutFileList& cutFiles = order.files->cutFiles;
    int64_t total = 0;
    for (uint32_t i = 0; i < pieces.GetCount(); ++i)
        total += pieces.GetPiece(int(i))->GetVariantCount();
    progress.Title(kStrReadingGeometries);
    progress.Range(int(std::min<int64_t>(total, INT32_MAX)));

    std::vector<std::unique_ptr<StoredCut>> cuts(size_t(cutFiles.GetCount()));
    int64_t done = 0;
    try {
        for (uint32_t i = 0; i < pieces.GetCount(); ++i) {
            CLS_OrderPiece* piece = pieces.GetPiece(int(i));
            for (int j = 0; j < piece->GetVariantCount(); ++j) {
                progress.Step(++done, total);
                CLS_PieceVariant* v = piece->variants.GetAt(j);
                if (v->filePosition == 0 || !v->name5)
                    continue;
                const int k = cutFiles.Add(v->name5, 0, 0, 1);
                if (k < 0 || k >= cutFiles.GetCount())
                    continue;  // no stored copy: the outline stays empty
                const int32_t pos = cutFiles.GetDataPos(k), size = cutFiles.GetDataSize(k);
                if (!CopyInsideStoredArea(pos, size, file.GetRecordStart())) {
                    log_debug("Sarvel->LoadOrder: no stored copy of %s", v->name5);
                    continue;
                }
                if (!cuts[size_t(k)]) {
                    auto cut = std::make_unique<StoredCut>();
                    cut->size = size;
                    if (cut->copy.Path().empty() ||
                        !file.ExtractScratchFile(cut->copy.Path().c_str(), pos, size)) {
                        log_debug("Sarvel->LoadOrder: the copy of %s cannot be taken out", v->name5);
                        return false;
                    }
                    cut->reader = std::make_unique<DRV_PltCut>(cut->copy.Path().c_str());
                    if (!cut->reader->IsOK()) {
                        log_debug("Sarvel->LoadOrder: the copy of %s is not a cut file", v->name5);
                        return false;
                    }
                    cuts[size_t(k)] = std::move(cut);
                }
                StoredCut& cut = *cuts[size_t(k)];
                if (int64_t(v->filePosition) >= cut.size) {
                    log_debug("Sarvel->LoadOrder: %s %s %s lies beyond the copy of %s",
                              piece->name.c_str(), piece->sizes.GetName(j),
                              piece->widths.GetName(j), v->name5);
                    continue;
                }
                const uint32_t keep = v->filePosition;
                cut.reader->ReadPointsEx2(*v);
                v->filePosition = keep;
            }
        }
    } catch (const DRV_PltCut::TERead&) {
        log_debug("Sarvel->LoadOrder: a stored cut file cannot be read");
        return false;
    } catch (const DRV_PltCut::TEFormat&) {
        log_debug("Sarvel->LoadOrder: a stored cut file is damaged");
        return false;
    } catch (const DRV_PltCut::TEMemory&) {
        log_debug("Sarvel->LoadOrder: out of memory reading outlines");
        return false;
    } catch (const std::bad_alloc&) {
        log_debug("Sarvel->LoadOrder: out of memory reading outlines");
        return false;
    }
    return true;
}

// A 186 record whose pieces the rest of the file cannot hold is damaged.
bool NestCountFits(const CLS_OrderFile& file, uint32_t fileLength)
{
    const int64_t count = file.NestPieceCount();
    const int64_t after = int64_t(fileLength) - (file.GetRecordPosition() + 3 + file.GetRecordLength());
    return count >= 0 && count * CLS_OrderFile::NestPieceRecordSize <= after;
}

// The index each piece will have when the file is read back: variants merge into pieces by
// name (exact, as the file keeps it) and style (ignoring case, as the file's list names it),
// and a piece none of whose variants is saved is not there at all (-1). Material blocks are
// numbered by it, so each lands on its own piece again.
std::vector<int32_t> ReloadIndices(const CLS_Order& order)
{
    const CLS_OrderPieces& pieces = *order.pieces;
    const CLS_OrderFiles& files = *order.files;
    std::unordered_map<std::string, std::vector<std::pair<std::string, int32_t>>> byName;
    std::vector<int32_t> out(pieces.GetCount(), -1);
    int32_t rebuilt = 0;
    for (uint32_t i = 0; i < pieces.GetCount(); ++i) {
        const CLS_OrderPiece* piece = pieces.GetPiece(int(i));
        std::string name = piece->name.c_str() ? piece->name.c_str() : "";
        if (name.size() > 32)
            name.resize(32);
        for (int j = 0; j < piece->GetVariantCount(); ++j) {
            if (order.sizes->Find(piece->sizes.GetName(j)) < 0 ||
                order.widths->Find(piece->widths.GetName(j)) < 0)
                continue;
            const char* source = piece->variants.GetSourceFileName(j);
            const int k = source ? files.cutFiles.Find(source) : -1;
            std::string style;
            if (k >= 0 && k < files.cutFiles.GetCount() && files.styles.GetName(k))
                style = files.styles.GetName(k);
            if (style.size() > 38)
                style.resize(38);
            auto& bucket = byName[name];
            int32_t index = -1;
            for (const auto& e : bucket)
                if (order::SameTextIgnoreCase(e.first.c_str(), style.c_str())) {
                    index = e.second;
                    break;
                }
            if (index < 0) {
                index = rebuilt++;
                bucket.emplace_back(style, index);
            }
            if (out[i] < 0)
                out[i] = index;
        }
    }
    return out;
}

}  // namespace

CLS_Order* GetCurrentOrder() { return g_currentOrder; }
void SetCurrentOrder(CLS_Order* order) { g_currentOrder = order; }

void PumpMessages(int n)
{
    MSG msg;
    for (int i = 0; i < n && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));  // the loop that owns it must still see it
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int LoadOrder(HWND dialog, const char* fileName)
{
    return g_currentOrder ? LoadOrder(*g_currentOrder, dialog, fileName) : 0;
}

int LoadOrder(CLS_Order& order, HWND dialog, const char* fileName)
{
    Progress progress(dialog);
    CLS_OrderFile file;
    if (!file.OpenForReading(fileName)) {
        log_debug("Sarvel->LoadOrder: %s is not an order file", fileName ? fileName : "");
        return 0;
    }
    std::unique_ptr<CLS_Order> aside;
    try {
        aside = std::make_unique<CLS_Order>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const uint32_t length = file.GetLength();
    int32_t nestPosition = 0;
    bool headerRead = false;
    CLS_OrderPieces::MergeIndex merge;
    const int64_t estimate = std::max<int64_t>(1, (int64_t(length) - file.SeekToRecords()) / 211);
    progress.Range(int(std::min<int64_t>(estimate, INT32_MAX)));
    for (int64_t i = 0;; ++i) {
        progress.Step(i + 1, estimate);
        const int tag = file.ReadRecordHead();
        if (tag < 0) {
            if (file.IsDamaged()) {
                log_debug("Sarvel->LoadOrder: damaged record at %ld", long(file.GetRecordPosition()));
                return 0;
            }
            // Every save ends with the end record: a file that stops before it was cut short
            // (a broken copy, a full disk), and taking it would lose the rest at the next save.
            // Only a new file of nothing but its header, or a file of another version, has none.
            if (file.HasReadableRecords() &&
                !(length == uint32_t(CLS_OrderFile::HeaderSize) &&
                  file.GetRecordStart() == CLS_OrderFile::HeaderSize)) {
                log_debug("Sarvel->LoadOrder: %s ends at %ld without its end record",
                          fileName ? fileName : "", long(length));
                return 0;
            }
            break;
        }
        if (tag == CLS_OrderFile::TAG_END)
            break;
        bool ok = true;
        switch (tag) {
        case CLS_OrderFile::TAG_HEADER:
            ok = file.ReadRecordBody() && file.ReadHeaderRecord(*aside->files);
            aside->prototype = aside->files->prototypeRead;
            headerRead = true;
            break;
        case CLS_OrderFile::TAG_FILE:
            ok = file.ReadRecordBody() && file.ReadFileRecord(*aside->files);
            break;
        case CLS_OrderFile::TAG_PIECEINFO:
            ok = file.ReadRecordBody() && file.ReadPieceInfoRecord(*aside->pieces);
            break;
        case CLS_OrderFile::TAG_VARIANT:
            ok = file.ReadRecordBody() &&
                 file.ReadVariantRecord(*aside->pieces, *aside->files, *aside->sizes, *aside->widths,
                                        &merge);
            break;
        case CLS_OrderFile::TAG_NEST:
            if (nestPosition == 0)
                nestPosition = file.GetRecordPosition();
            ok = file.ReadRecordBody() && NestCountFits(file, length);
            break;
        default:
            ok = file.SkipRecord() != 0;
            break;
        }
        if (!ok) {
            log_debug("Sarvel->LoadOrder: record %d at %ld cannot be read", tag,
                      long(file.GetRecordPosition()));
            return 0;
        }
    }
    aside->sizes->Sort();
    aside->widths->Sort();
    if (!ReadOutlines(file, *aside, progress))
        return 0;

    // The whole file was read: the order takes it.
    order.pieces->TakeFrom(*aside->pieces);
    *order.sizes = *aside->sizes;
    *order.widths = *aside->widths;
    CLS_OrderFiles& to = *order.files;
    CLS_OrderFiles& from = *aside->files;
    std::swap(to.cutFiles, from.cutFiles);
    std::swap(to.styles, from.styles);
    *to.date = *from.date;
    to.materialName = from.materialName;
    to.leatherName = from.leatherName;
    to.materialText = from.materialText;
    to.prototypeRead = from.prototypeRead;
    if (headerRead)
        order.prototype = aside->prototype;
    if (to.cutFiles.GetCount() > 0)
        to.currentFile = 0;
    order.nestPosition = nestPosition;
    return 1;
}

void ReleaseNestHeader(HN_NESTHEADER& h)
{
    if (h.pieces) {
        for (int32_t i = 0; i < h.pieceCount; ++i)
            delete h.pieces[i];
        SvHeapFree(h.pieces);
    }
    SvHeapFree(h.calibFile);
    SvHeapFree(h.calibSet);
    SvHeapFree(h.materialFile);
    h.pieces = nullptr;
    h.calibFile = h.calibSet = h.materialFile = nullptr;
    h.pieceCount = 0;
}

int ReadNestFromOrder(HWND dialog, const char* fileName, HN_NESTHEADER* headers, int m, int* count)
{
    if (!g_currentOrder)
        return 0;
    return ReadNestFromOrder(*g_currentOrder, dialog, fileName, headers, m, count);
}

int ReadNestFromOrder(const CLS_Order& order, HWND, const char* fileName, HN_NESTHEADER* headers,
                      int m, int* count)
{
    CLS_OrderFile file;
    if (!file.OpenForReading(fileName))
        return 0;
    const uint32_t length = file.GetLength();
    int n = 0;
    if (order.nestPosition >= file.GetRecordStart() && int64_t(order.nestPosition) < length) {
        file.Seek(order.nestPosition, FILE_BEGIN);
        int open = -1;       // the nest whose pieces follow, -1 when none
        int32_t filled = 0;  // its pieces read so far
        int stored = 0;      // nest records met
        // A nest with a number no cut file holds is refused whole, named in the log; the other
        // nests stay.
        auto refuse = [&](const char* unsound, const HN_CLS_IOKUS* piece) {
            if (piece)
                log_error("Sarvel->order file %s: nest %d refused: piece %d \"%s\": its %s is no number or lies "
                          "beyond what a cut file holds",
                          fileName, stored, int(filled) + 1, piece->name1 ? piece->name1 : "", unsound);
            else
                log_error("Sarvel->order file %s: nest %d refused: its %s is no number or lies beyond what a cut "
                          "file holds",
                          fileName, stored, unsound);
            ReleaseNestHeader(headers[open]);
            open = -1;
            --n;
        };
        auto fail = [&]() {
            for (int i = 0; i < n; ++i)
                ReleaseNestHeader(headers[i]);
            return 0;
        };
        for (;;) {
            const int tag = file.ReadRecordHead();
            if (tag < 0) {
                if (file.IsDamaged())
                    return fail();
                break;
            }
            if (tag == CLS_OrderFile::TAG_END)
                break;
            if (tag == CLS_OrderFile::TAG_NEST) {
                if (!file.ReadRecordBody() || !NestCountFits(file, length))
                    return fail();
                if (open >= 0)
                    headers[open].pieceCount = filled;
                open = -1;
                ++stored;
                if (n < m) {
                    headers[n] = HN_NESTHEADER{};
                    if (file.ReadNestRecord(headers[n])) {
                        open = n++;
                        filled = 0;
                        if (const char* unsound = HN_UnsoundHeaderField(headers[open]))
                            refuse(unsound, nullptr);
                    }
                }
            } else if (tag == CLS_OrderFile::TAG_NESTPIECE && open >= 0 &&
                       filled < headers[open].pieceCount) {
                if (!file.ReadRecordBody())
                    return fail();
                HN_CLS_IOKUS* r = file.ReadNestPieceRecord();
                if (const char* unsound = r ? HN_UnsoundPieceField(*r) : nullptr) {
                    refuse(unsound, r);
                    delete r;
                } else if (r) {
                    headers[open].pieces[filled++] = r;
                }
            } else {
                if (tag == CLS_OrderFile::TAG_NESTEND && open >= 0) {
                    headers[open].pieceCount = filled;  // what was stored is what there is
                    open = -1;
                }
                if (!file.SkipRecord())
                    return fail();
            }
        }
        if (open >= 0)
            headers[open].pieceCount = filled;
    }
    if (count)
        *count = n;
    return 1;
}

namespace {

// Whether the order may be written to target: its cut files fit the file's table and their
// path fields (told over dialog when one does not), and target is no file of another kind.
bool MayWrite(CLS_OrderFiles& files, const std::string& target, HWND dialog)
{
    const int n = files.cutFiles.GetCount();
    if (n > kMaxStoredFiles) {
        log_debug("Sarvel->SaveOrder: %d cut files, at most %d can be stored", n, kMaxStoredFiles);
        return false;
    }
    // A path that does not fit its field is refused before anything is written: cut, it could
    // name another file after a reload.
    for (int k = 0; k < n; ++k) {
        const char* path = files.cutFiles.GetAt(k);
        const size_t length = path ? strlen(path) : 0;
        if (length > size_t(CLS_OrderFile::MaxCutFilePath)) {
            char text[1400];
            snprintf(text, sizeof text,
                     "The cut file path \"%s\" has %u characters: the order file holds at most %d in the cut "
                     "file path field.\r\nThe order is not saved.",
                     path, unsigned(length), int(CLS_OrderFile::MaxCutFilePath));
            log_error("Sarvel->SaveOrder: %s", text);
            if (dialog)
                MessageBoxA(dialog, text, "Sarvel", MB_ICONEXCLAMATION | MB_OK);
            return false;
        }
    }
    // An existing file that is not an order file is never overwritten.
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        CLS_OrderFile probe;
        WIN32_FILE_ATTRIBUTE_DATA data;
        const bool empty = GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data) &&
                           data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || (!empty && !probe.OpenForReading(target.c_str()))) {
            log_debug("Sarvel->SaveOrder: %s is not an order file", target.c_str());
            return false;
        }
    }
    return true;
}

// The order's cut files into out, each where the order file keeps it: copied from source,
// kept in place or stored again from the disk. Their positions and sizes in out; false when one
// cannot be stored.
bool StoreCutFiles(CLS_OrderFile& out, CLS_OrderFile& source, bool sourceOpen, CLS_OrderFiles& files, int mode,
                   Progress& progress, std::vector<int32_t>& position, std::vector<int32_t>& size)
{
    const int n = files.cutFiles.GetCount();
    for (int k = 0; k < n; ++k) {
        progress.Step(k + 1, n);
        const char* path = files.cutFiles.GetAt(k);
        const int32_t pos = files.cutFiles.GetDataPos(k), sz = files.cutFiles.GetDataSize(k);
        const bool copyThere = sourceOpen && CopyInsideStoredArea(pos, sz, source.GetRecordStart());
        int32_t at;
        if (pos == -1)
            at = out.StoreFile(path);
        else if (copyThere && mode == -4)
            at = out.CopyStoredFile(source, pos, sz);
        else if (copyThere)
            at = pos;
        else if (FileExists(path))
            at = out.StoreFile(path);  // the copy cannot be taken: stored again from the disk
        else
            at = -1;
        if (at < 0) {
            log_debug("Sarvel->SaveOrder: %s cannot be stored", path ? path : "");
            return false;
        }
        position[size_t(k)] = at;
    }
    // Each copy reaches up to the next one, the last up to the records.
    for (int k = 0; k < n; ++k) {
        int32_t end = out.GetRecordStart();
        for (int q = 0; q < n; ++q)
            if (position[size_t(q)] > position[size_t(k)] && position[size_t(q)] < end)
                end = position[size_t(q)];
        size[size_t(k)] = end - position[size_t(k)];
    }
    return true;
}

// The variant and piece information records of every piece of the order, the progress stepped
// through them.
bool WritePieceRecords(CLS_OrderFile& out, const CLS_Order& order, const std::vector<int32_t>& reloadIndex,
                       Progress& progress)
{
    const CLS_OrderPieces& pieces = *order.pieces;
    const int count = int(pieces.GetCount());
    const CLS_OrderFiles& files = *order.files;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        progress.Step(i + 1, count);
        const CLS_OrderPiece* piece = pieces.GetPiece(i);
        ok = out.WriteVariantRecords(piece->materialIndex, *piece, files.cutFiles, *order.sizes,
                                     *order.widths) == 1 &&
             out.WritePieceInfoRecord(piece->info, reloadIndex[size_t(i)]) == 1;
    }
    return ok;
}

// The nests kept from the order's file, each with its stored pieces and its end record.
bool WriteNests(CLS_OrderFile& out, const HN_NESTHEADER* nests, int nestCount)
{
    bool ok = true;
    for (int q = 0; ok && q < nestCount; ++q) {
        std::vector<const HN_CLS_IOKUS*> stored;
        for (int32_t p = 0; nests[q].pieces && p < nests[q].pieceCount; ++p)
            if (nests[q].pieces[p])
                stored.push_back(nests[q].pieces[p]);
        ok = out.WriteNestRecord(nests[q], int32_t(stored.size())) == 1;
        for (size_t p = 0; ok && p < stored.size(); ++p)
            ok = out.WriteNestPieceRecord(*stored[p]) == 1;
        ok = ok && out.WriteNestEndRecord() == 1;
    }
    return ok;
}

}  // namespace

int SaveOrder(HWND dialog, int mode) { return g_currentOrder ? SaveOrder(*g_currentOrder, dialog, mode) : 0; }

int SaveOrder(CLS_Order& order, HWND dialog, int mode)
{
    Progress progress(dialog);
    CLS_OrderFiles& files = *order.files;
    const std::string target = files.fileName ? files.fileName->c_str() : "";
    const std::string sourceName = mode == -4 && files.previousFileName
                                       ? files.previousFileName->c_str()
                                       : target;
    const int n = files.cutFiles.GetCount();
    if (target.empty())
        return 0;
    if (!MayWrite(files, target, dialog))
        return 0;

    // The nests of the file the order came from are written again.
    HN_NESTHEADER nests[2] = {};
    int nestCount = 0;
    if (order.nestPosition > 0 &&
        !ReadNestFromOrder(order, dialog, sourceName.c_str(), nests, 2, &nestCount))
        nestCount = 0;
    struct NestRelease {
        HN_NESTHEADER* h;
        int* n;
        ~NestRelease()
        {
            for (int i = 0; i < *n; ++i)
                ReleaseNestHeader(h[i]);
        }
    } releaseNests{nests, &nestCount};

    progress.ClearText();
    CLS_OrderFile source;
    const bool sourceOpen = source.OpenForReading(sourceName.c_str()) == 1;
    sv::TempFileBeside temp(target);
    CLS_OrderFile out;
    if (!temp.CreateClosed() ||
        !out.CreateForWriting(temp.Path().c_str(),
                              mode != -4 && sourceOpen ? source.GetFirst19() : nullptr)) {
        log_debug("Sarvel->SaveOrder: cannot write beside %s", target.c_str());
        return 0;
    }
    // Saving into the same file keeps its stored area as it is.
    if (mode != -4 && sourceOpen && source.GetRecordStart() > CLS_OrderFile::HeaderSize &&
        out.CopyStoredFile(source, CLS_OrderFile::HeaderSize,
                           source.GetRecordStart() - CLS_OrderFile::HeaderSize) < 0)
        return 0;

    progress.Range(n);
    std::vector<int32_t> position(static_cast<size_t>(n)), size(static_cast<size_t>(n));
    if (!StoreCutFiles(out, source, sourceOpen, files, mode, progress, position, size))
        return 0;

    out.SeekToRecords();
    progress.Range(4);
    progress.Step(1, 4);
    bool ok = out.WriteHeaderRecord(files, order.prototype) == 1;
    progress.Step(2, 4);
    for (int k = 0; ok && k < n; ++k)
        ok = out.WriteFileRecord(files, k, position[size_t(k)], size[size_t(k)]) == 1;
    const int count = int(order.pieces->GetCount());
    std::vector<int32_t> reloadIndex;
    try {
        reloadIndex = ReloadIndices(order);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    progress.Range(count);
    ok = ok && WritePieceRecords(out, order, reloadIndex, progress);
    int32_t nestPosition = 0;
    if (ok && nestCount > 0) {
        nestPosition = out.GetPosition();
        ok = WriteNests(out, nests, nestCount);
    }
    ok = ok && out.WriteEndRecord() == 1 && out.GetPosition() > 0;
    ok = out.Close() != 0 && ok;
    source.Close();
    DWORD error = 0;
    if (!ok || !temp.Commit(&error)) {
        log_debug("Sarvel->SaveOrder: %s not written (error %lu)", target.c_str(), error);
        return 0;
    }
    for (int k = 0; k < n; ++k) {
        files.cutFiles.SetDataPos(k, position[size_t(k)]);
        files.cutFiles.SetDataSize(k, size[size_t(k)]);
    }
    order.nestPosition = nestPosition;
    order.flags &= ~uint32_t(CLS_Order::FLAG_NO_FILE | CLS_Order::FLAG_CHANGED | CLS_Order::FLAG_IMPORTED);
    return 1;
}
