// Writing pieces back into the order's source cut files: after the piece editor, and when a
// source cut file is replaced by a newer one or removed from the order.
#include "ordermanager/OM_Commands.h"
#include "ordermanager/HeaderPane.h"
#include "common/CLS_Language.h"
#include "ordermanager/order/OrderFile.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/cutfile/PltcutFormat.h"
#include "runtime/Log.h"
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string NameExt(const char* path)
{
    char name[MAX_PATH] = "";
    if (path)
        CLS_FileName(path).GetNameExt(name, sizeof name);
    return name;
}

// A variant belongs to the source cut file its record came from.
bool BelongsTo(const CLS_PieceVariant* v, const char* file)
{
    return v && v->name5 && file && _stricmp(v->name5, file) == 0;
}

// The piece of that name, size and width in the reader's file (positioned there), or null.
CLS_IOKUS* FindInFile(DRV_PltCut& reader, const CLS_IOKUS& wanted)
{
    char name[256] = "", size[256] = "", width[256] = "";
    lstrcpynA(name, wanted.name1 ? wanted.name1 : "", int(sizeof name));
    lstrcpynA(size, wanted.name2 ? wanted.name2 : "", int(sizeof size));
    lstrcpynA(width, wanted.name3 ? wanted.name3 : "", int(sizeof width));
    try {
        return reader.ReadKusEx(name, size, width, nullptr, 0);
    } catch (...) {
        return nullptr;
    }
}

template <class F>
void ForEachVariant(CLS_Order* order, F&& f)
{
    CLS_OrderPieces& pieces = *order->pieces;
    for (uint32_t i = 0; i < pieces.GetCount(); ++i) {
        CLS_OrderPiece* piece = pieces.GetPiece(int(i));
        if (!piece)
            continue;
        for (int v = 0; v < piece->GetVariantCount(); ++v)
            if (CLS_PieceVariant* variant = piece->variants.GetAt(v))
                f(int(i), v, *piece, *variant);
    }
}

// The style name the piece-file list holds for source file k, or null.
const char* StoredStyle(const CLS_OrderFiles& files, int k)
{
    for (int i = 0; i < files.styles.GetCount(); ++i)
        if (files.styles.GetFileIndex(i) == k)
            return files.styles.GetName(i);
    return nullptr;
}

void SelectInHeader(int index)
{
    for (int id : {kHeaderStyles, kHeaderFiles})
        if (HWND list = HeaderControl(id))
            SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
}

// A folder of its own under the temporary folder; empty when none could be made.
std::string NewTempFolder()
{
    char temp[MAX_PATH] = "";
    const DWORD n = GetTempPathA(sizeof temp, temp);
    if (!n || n >= sizeof temp)
        return std::string();
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%ssvwb%lu-%lu-%u", temp, GetCurrentProcessId(), GetTickCount(), ++counter);
        if (CreateDirectoryA(name, nullptr))
            return std::string(name) + "\\";
    }
    return std::string();
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

// The end of the piece whose start record lies at `at` in a cut file's bytes: where its next
// record that belongs to no piece (a new piece, page, job, job end or file end) begins; npos when
// `at` holds no piece start or a record runs past the bytes.
size_t PieceEnd(const std::string& bytes, size_t at)
{
    if (at + PLT_HEADER_SIZE > bytes.size() || uint8_t(bytes[at]) != PLT_PIECESTART)
        return std::string::npos;
    for (size_t p = at + PLT_HEADER_SIZE + uint8_t(bytes[at + 1]); p + PLT_HEADER_SIZE <= bytes.size();
         p += PLT_HEADER_SIZE + uint8_t(bytes[p + 1])) {
        const uint8_t type = uint8_t(bytes[p]);
        if (type == PLT_PIECESTART || type == PLT_NEWPAGE || type == PLT_JOB || type == PLT_JOBEND ||
            type == PLT_FILEEND)
            return p + PLT_HEADER_SIZE + uint8_t(bytes[p + 1]) <= bytes.size() ? p : std::string::npos;
    }
    return std::string::npos;
}

// The bytes of the cut file the variants of `source` were read from: the order's stored copy
// when it has one, else the file itself; empty when neither can be read.
std::string SourceBytes(const CLS_Order& order, int k, const std::string& source, const std::string& scratch)
{
    const CLS_OrderFiles& files = *order.files;
    const int32_t pos = files.cutFiles.GetDataPos(k), size = files.cutFiles.GetDataSize(k);
    if (pos >= 0 && size > 0) {
        const char* orderPath = files.fileName ? files.fileName->c_str() : nullptr;
        CLS_OrderFile stored;
        std::string bytes;
        if (orderPath && stored.OpenForReading(orderPath) == 1 && pos >= CLS_OrderFile::HeaderSize &&
            int64_t(pos) + size <= stored.GetRecordStart() && stored.ExtractScratchFile(scratch.c_str(), pos, size))
            bytes = FileBytes(scratch);
        stored.Close();
        DeleteFileA(scratch.c_str());
        return bytes;
    }
    return FileBytes(source);
}

// The records in bytes [from, to) of a piece that name it by labels on pen-up points (piece and
// size-width labels), each with the point record it stands on; empty when the piece has none.
// The writer gives such labels no points of their own (it makes the names up from the piece's
// box), so an edited piece takes them from its old record. The points stand where the edited
// outline holds them (its label points, in order) when it holds one for each; otherwise where
// they stood.
std::string NameLabelRecords(const std::string& bytes, size_t from, size_t to, const CLS_PieceVariant& edited)
{
    struct Group {
        std::string point, labels;
    };
    std::vector<Group> groups;
    size_t lastPoint = std::string::npos, pointLength = 0;
    // Who has the point read last: nobody, a name label, or a label the writer writes itself
    // with its own point (a general or style label).
    enum { kFree, kNamed, kWriters } owner = kFree;
    for (size_t p = from; p + PLT_HEADER_SIZE <= to;) {
        const size_t length = PLT_HEADER_SIZE + uint8_t(bytes[p + 1]);
        if (p + length > to)
            break;
        const uint8_t type = uint8_t(bytes[p]);
        if (type == PLT_POINT) {
            lastPoint = p;
            pointLength = length;
            owner = kFree;
        } else if (type == PLT_GENERALLABEL || type == PLT_STYLELABEL) {
            owner = kWriters;
        } else if (type == PLT_PIECELABEL || type == PLT_SIZEWIDTH) {
            // A label names the point read last before it; a second label on one point goes
            // with the first.
            if (owner != kNamed)
                groups.push_back({owner == kFree && lastPoint != std::string::npos ? bytes.substr(lastPoint, pointLength)
                                                                                 : std::string(),
                                  std::string()});
            owner = kNamed;
            groups.back().labels.append(bytes, p, length);
        }
        p += length;
    }
    std::vector<const tagAPOINT*> placed;  // the edited outline's label points
    for (uint32_t i = edited.outlineBoundaryCount; edited.outline && i < edited.outlineCount; ++i) {
        const uint8_t type = edited.outline[i].atr.GetTypPoint();
        if (type == PLT_PIECELABEL || type == PLT_SIZEWIDTH)
            placed.push_back(&edited.outline[i]);
    }
    size_t withPoint = 0;
    for (const Group& g : groups)
        withPoint += g.point.size() >= PLT_POINT_SIZE ? 1 : 0;
    std::string labels;
    size_t next = 0;
    for (Group& g : groups) {
        if (g.point.size() >= PLT_POINT_SIZE && placed.size() == withPoint) {
            // x and y follow the point's flag word.
            PLT_RecordBuf xy(PLT_POINT);
            xy.F32(placed[next]->x);
            xy.F32(placed[next]->y);
            g.point.replace(PLT_HEADER_SIZE + 2, 8, reinterpret_cast<const char*>(xy.Data()) + PLT_HEADER_SIZE, 8);
            ++next;
        }
        labels += g.point + g.labels;
    }
    return labels;
}

// The piece record of one variant as the write-back writes it, cut out of a file of its own.
// With nameLabels (the piece's old label records) the writer makes up no names of its own
// (cut mode 2: general labels and direction records from the texts only) and those records
// follow the piece's points, so the labels and the points they stand on come back.
std::string PieceBytes(CLS_PieceVariant& variant, const std::string& nameLabels, const std::string& scratch)
{
    long at = 0;
    const int cutMode = nameLabels.empty() ? 1 : 2;
    {
        DRV_PltCut writer;
        writer.Create(const_cast<char*>(scratch.c_str()));
        if (!writer.CLS_File::IsOpen() || writer.W_Job("piece", nullptr, 1, 25, 5) != 1 ||
            (at = writer.WriteKus(variant, cutMode, 0)) <= 0 || writer.W_JobEnd() != 1 || writer.W_FileEnd() != 1 ||
            writer.Flush() != 1)
            at = 0;
        writer.Close();
    }
    const std::string bytes = at > 0 ? FileBytes(scratch) : std::string();
    DeleteFileA(scratch.c_str());
    const size_t end = bytes.empty() ? std::string::npos : PieceEnd(bytes, size_t(at));
    return end == std::string::npos ? std::string() : bytes.substr(size_t(at), end - size_t(at)) + nameLabels;
}

// Source file k written to path as its stored copy (or the file) holds it, the records of the
// variants whose outline was replaced written anew in their places, so that every other piece
// and the file's own records stay byte for byte. false when the bytes cannot be had or a
// variant's place in them holds no piece: the caller then writes the whole file anew.
bool SpliceEditedPieces(CLS_Order* order, int k, const std::string& source, const std::string& path)
{
    const std::string bytes = SourceBytes(*order, k, source, path + ".copy");
    if (bytes.empty())
        return false;
    struct Span {
        size_t from, to;
        CLS_PieceVariant* variant;
    };
    std::vector<Span> spans;
    bool sound = true;
    ForEachVariant(order, [&](int, int, CLS_OrderPiece&, CLS_PieceVariant& variant) {
        if (!sound || !BelongsTo(&variant, source.c_str()))
            return;
        const size_t end = PieceEnd(bytes, variant.filePosition);
        if (end == std::string::npos) {
            sound = false;
            return;
        }
        if (variant.geometryReplaced)
            spans.push_back({variant.filePosition, end, &variant});
    });
    if (!sound)
        return false;
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    std::string out;
    size_t done = 0;
    for (const Span& s : spans) {
        if (s.from < done)
            return false;  // two variants in one record
        const std::string piece = PieceBytes(*s.variant, NameLabelRecords(bytes, s.from, s.to, *s.variant), path + ".piece");
        if (piece.empty())
            return false;
        out.append(bytes, done, s.from - done);
        out += piece;
        done = s.to;
    }
    out.append(bytes, done, std::string::npos);
    return WriteBytes(path, out);
}

}  // namespace

int RemoveSourceCutFile(HWND window, CLS_Order* order, bool ask)
{
    if (!order)
        return 0;
    CLS_OrderFiles& files = *order->files;
    const int current = files.currentFile;
    const CLFILE* file = files.cutFiles.GetFile(current);
    if (!file)
        return 0;
    const std::string path = file->c_str() ? file->c_str() : "";
    if (ask) {
        std::string text = LangText(12045, "Really remove\n%s\nfile from order ?");
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, NameExt(path.c_str()));
        if (MessageBoxA(window, text.c_str(), LangText(12046, "").c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return 0;
        CLS_OrderPieces& pieces = *order->pieces;
        for (int i = int(pieces.GetCount()) - 1; i >= 0; --i) {
            const char* source = pieces.GetSourceFileName(i);
            if (source && _stricmp(source, path.c_str()) == 0)
                pieces.Delete(i);
        }
    }
    order->pieces->current = 0;
    files.cutFiles.RemoveAt(current);
    // The piece files of the removed file go; those of later files move down by one.
    std::vector<std::pair<std::string, int32_t>> kept;
    for (int i = 0; i < files.styles.GetCount(); ++i) {
        const int32_t k = files.styles.GetFileIndex(i);
        if (k == current) {
            if (HWND list = HeaderControl(kHeaderStyles))
                SendMessageA(list, CB_DELETESTRING, WPARAM(kept.size()), 0);
            continue;
        }
        const char* name = files.styles.GetName(i);
        kept.emplace_back(name ? name : "", k > current ? k - 1 : k);
    }
    files.styles.Clear();
    for (const auto& entry : kept)
        files.styles.Add(entry.first.c_str(), entry.second, 1);
    if (HWND list = HeaderControl(kHeaderFiles))
        SendMessageA(list, CB_DELETESTRING, WPARAM(current), 0);
    if (files.currentFile >= files.cutFiles.GetCount())
        files.currentFile -= 1;
    if (files.currentFile >= 0)
        SelectInHeader(files.currentFile);
    for (HWND pane : {Frame().pieces, Frame().header})
        if (pane)
            InvalidateRect(pane, nullptr, TRUE);
    return 1;
}

int ReplaceSourceCutFile(HWND window, CLS_Order* order, const char* cutFile)
{
    if (!order || !cutFile)
        return 0;
    DRV_PltCut reader(cutFile);
    if (!reader.IsOpen())
        return 1;
    CLS_OrderFiles& files = *order->files;
    const int current = files.currentFile;
    const CLFILE* oldFile = files.cutFiles.GetFile(current);
    if (!oldFile)
        return 0;
    const std::string oldPath = oldFile->c_str() ? oldFile->c_str() : "";
    const char* oldStyle = StoredStyle(files, current);
    const char* newStyle = reader.GetStyleName();
    const std::string style = newStyle ? newStyle : "";
    if (!oldStyle || !newStyle || strcmp(oldStyle, newStyle) != 0) {
        if (MessageBoxA(window, LangText(12047, "Error in piece").c_str(), LangText(12056, "Update Cut File").c_str(),
                        MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return 0;
    }
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    ForEachVariant(order, [&](int i, int v, CLS_OrderPiece& piece, CLS_PieceVariant& variant) {
        if (!BelongsTo(&variant, oldPath.c_str()))
            return;
        CLS_IOKUS* found = FindInFile(reader, variant);
        if (!found) {
            MessageBoxA(window, LangText(12072, "This piece is missing in new file !").c_str(),
                        piece.name.c_str() ? piece.name.c_str() : "", MB_ICONSTOP | MB_OK);
            return;
        }
        CLS_IOKUS record(*found);
        try {
            reader.ReadPointsEx2(record);
        } catch (...) {
            record.Free();
        }
        if (record.outlineCount == 0) {
            MessageBoxA(window, LangText(12046, "Bad boundary lines\nPiece not loaded !").c_str(),
                        LangText(12047, "Error in piece").c_str(), MB_ICONSTOP | MB_OK);
            return;
        }
        record.SetName(nullptr, nullptr, nullptr, nullptr, cutFile);
        order->pieces->ReplaceGeometry(record, i, v);
    });
    reader.Close();
    SetCursor(previous);
    RemoveSourceCutFile(window, order, false);
    order->flags |= CLS_Order::FLAG_OPENED | CLS_Order::FLAG_IMPORTED;
    order->flags &= ~CLS_Order::FLAG_CUTFILE_UPDATED;
    const int added = files.cutFiles.Add(cutFile, -1, -1, 0);
    if (added >= 0)
        files.styles.Add(style.c_str(), added, 0);
    if (HWND list = HeaderControl(kHeaderStyles))
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style.c_str()));
    if (HWND list = HeaderControl(kHeaderFiles))
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NameExt(cutFile).c_str()));
    if (files.cutFiles.GetCount() == 1) {
        files.currentFile = 0;
        SelectInHeader(0);
    }
    return 1;
}

namespace {

// A source file written anew: its index in the order's cut-file list, its name, and the
// temporary folder and copy it was written to.
struct WrittenCopy {
    int file;  // index in the order's cut-file list
    std::string source, folder, path;
};

void RemoveCopies(const std::vector<WrittenCopy>& written)
{
    for (const WrittenCopy& w : written) {
        DeleteFileA(w.path.c_str());
        RemoveDirectoryA(w.folder.c_str());
    }
}

bool HoldsEditedPiece(CLS_Order* order, const std::string& source)
{
    bool edited = false;
    ForEachVariant(order, [&](int, int, CLS_OrderPiece& piece, CLS_PieceVariant& variant) {
        if (piece.edited && BelongsTo(&variant, source.c_str()))
            edited = true;
    });
    return edited;
}

// The source file written whole at path from the order's variants of it (when its edited pieces
// cannot be spliced into its bytes); ok false on entry writes nothing. True when written.
bool WriteWholeCutFile(CLS_Order* order, const std::string& source, const std::string& path, bool ok)
{
    std::string styleName, styleFile;
    int count = 0;
    DRV_PltCut writer;
    if (ok)
        writer.Create(const_cast<char*>(path.c_str()));
    // One lock for the whole file, not one per record.
    ok = ok && writer.CLS_File::IsOpen() && writer.Lock(0, -1) == 1 && writer.W_Job("test", nullptr, 0, 25, 5) == 1;
    ForEachVariant(order, [&](int, int, CLS_OrderPiece&, CLS_PieceVariant& variant) {
        if (!ok || !BelongsTo(&variant, source.c_str()))
            return;
        if (writer.WriteKus(variant, 1, 0) == 0) {
            ok = false;
            return;
        }
        ++count;
        if (styleName.empty() && variant.name4 && *variant.name4)
            styleName = variant.name4;
        if (styleFile.empty() && variant.name6 && *variant.name6)
            styleFile = variant.name6;
    });
    char bare[MAX_PATH] = "";
    CLS_FileName(source.c_str()).GetName(bare, sizeof bare);
    if (styleName.empty())
        styleName = bare;
    // The job name is the file's name as its header held it, with its extension.
    if (styleFile.empty())
        styleFile = NameExt(source.c_str());
    ok = ok && writer.W_Job(styleFile.c_str(), styleName.c_str(), count, 25, 5) == 1 && writer.W_JobEnd() == 1 &&
         writer.W_FileEnd() == 1 && writer.Flush() == 1;
    writer.Close();
    return ok;
}

void PointVariants(CLS_Order* order, const std::string& from, const std::string& to)
{
    ForEachVariant(order, [&](int, int, CLS_OrderPiece&, CLS_PieceVariant& variant) {
        if (BelongsTo(&variant, from.c_str()))
            variant.SetName(nullptr, nullptr, nullptr, nullptr, to.c_str());
    });
}

// The rewritten files are stored from their temporary copies, and the variants point into
// those copies (their names and their places in them).
void PointIntoCopies(CLS_Order* order, const std::vector<WrittenCopy>& written)
{
    CLS_OrderFiles& files = *order->files;
    for (const WrittenCopy& w : written) {
        files.cutFiles.SetName(w.file, w.path.c_str());
        files.cutFiles.SetDataPos(w.file, -1);
        files.cutFiles.SetDataSize(w.file, -1);
        PointVariants(order, w.source, w.path);
        DRV_PltCut reader(w.path.c_str());
        ForEachVariant(order, [&](int, int, CLS_OrderPiece&, CLS_PieceVariant& variant) {
            if (!BelongsTo(&variant, w.path.c_str()))
                return;
            if (reader.IsOpen())
                if (CLS_IOKUS* found = FindInFile(reader, variant))
                    variant.filePosition = found->filePosition;
        });
        reader.Close();
    }
}

// No piece is edited any more, and the geometry of the rewritten files' variants is their own.
void ClearEditMarks(CLS_Order* order, const std::vector<WrittenCopy>& written)
{
    CLS_OrderPieces& pieces = *order->pieces;
    for (uint32_t i = 0; i < pieces.GetCount(); ++i)
        if (CLS_OrderPiece* piece = pieces.GetPiece(int(i)))
            piece->edited = 0;
    for (const WrittenCopy& w : written)
        ForEachVariant(order, [&](int, int, CLS_OrderPiece&, CLS_PieceVariant& variant) {
            if (BelongsTo(&variant, w.path.c_str()))
                variant.geometryReplaced = 0;
        });
}

}  // namespace

int WriteBackEditedPieces(HWND window, CLS_Order* order)
{
    if (!order)
        return 0;
    CLS_OrderFiles& files = *order->files;
    std::vector<WrittenCopy> written;
    for (int k = 0; k < files.cutFiles.GetCount(); ++k) {
        const CLFILE* file = files.cutFiles.GetFile(k);
        const std::string source = file && file->c_str() ? file->c_str() : "";
        // Only the source files that hold an edited piece are written anew: the stored copies of
        // the others stay byte for byte as they were.
        if (!HoldsEditedPiece(order, source))
            continue;
        // Each file in a folder of its own: two source files of one name never meet.
        const std::string folder = NewTempFolder();
        const std::string path = folder + NameExt(source.c_str());
        bool ok = !folder.empty();
        if (ok && SpliceEditedPieces(order, k, source, path)) {
            written.push_back({k, source, folder, path});
            continue;
        }
        ok = WriteWholeCutFile(order, source, path, ok);
        if (!folder.empty())
            written.push_back({k, source, folder, path});
        if (!ok) {
            log_debug("Sarvel->write back: %s cannot be written", path.c_str());
            MessageBoxA(window, LangText(12073, "Cannot open file for writing and save it !").c_str(), nullptr,
                        MB_ICONEXCLAMATION | MB_OK);
            RemoveCopies(written);
            return 0;
        }
    }
    PointIntoCopies(order, written);
    if (Work().updateCutFile)
        Work().updateCutFile(window, order);
    ClearEditMarks(order, written);
    // The save stores the edited files from their temporary copies.
    SendMessageA(window, WM_COMMAND, kCmdSave, 0);
    // The order goes on naming the files the operator imported: the temporary copies were only
    // the road by which the edits reached the order file. Once stored, the names go back and
    // the order is saved once more under them (the stored copies stay where they are).
    bool renamed = false;
    for (const WrittenCopy& w : written) {
        if (files.cutFiles.GetDataPos(w.file) == -1)
            continue;  // not stored: the temporary copy is all there is
        files.cutFiles.SetName(w.file, w.source.c_str());
        PointVariants(order, w.path, w.source);
        renamed = true;
    }
    if (renamed) {
        order->flags |= CLS_Order::FLAG_CHANGED;
        SendMessageA(window, WM_COMMAND, kCmdSave, 0);
    }
    RemoveCopies(written);
    return 1;
}
