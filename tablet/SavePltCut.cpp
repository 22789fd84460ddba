// Writing the digitized piece into PLT/CUT cut files.
#include "tablet/SavePltCut.h"
#include "tablet/CL_DIGPIECE.h"
#include "tablet/CL_OPT.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseRes.h"
#include "tablet/PieceDefinition.h"
#include "tablet/SaveDialog.h"
#include "common/SafeSave.h"
#include "drivers/cutfile/Pltcut.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the digitized piece as records of a PLT or CUT file, either into a new file or at the end
// of an existing one. SavePieceToPltCut collects the path and the piece definition, then hands
// both to WritePieceCutFile or AppendPieceCutFile. The two share WriteDigitisedPiece and WriteEnd
// and differ in how they protect the target: one fills a temporary file, the other saves the bytes
// it will overwrite. The flag cut runs through all of them and selects the job kind and the
// records that close the piece.
const char* const kJobName = "Digitise";
const int kJobValue = 5;

int JobKind(bool cut)
{
    return cut ? 25 : -25;
}

// The head of a new file: its job record and the annotation with the general label.
int WriteNewHead(DRV_PltCut& f, const PieceDefinition& pd, bool cut)
{
    // The count is 1 because a new file gets exactly one piece; AppendPieceCutFile raises it
    // later.
    return f.W_Job(kJobName, pd.style, 1, JobKind(cut), kJobValue) && f.W_AnotStart() &&
           f.W_GeneralLabel("Digitised piece", 0, 1000, 0, 3) && f.W_AnotEnd();
}

int WriteEnd(DRV_PltCut& f)
{
    return f.W_JobEnd() && f.W_FileEnd();
}

}  // namespace

// Stops at the first record that fails and leaves the earlier ones in the file, so the caller has
// to discard or undo them. Points are walked once, in order, with the pen lifted at the start of
// each line and a tool record written only when the pen changes.
int WriteDigitisedPiece(DRV_PltCut& f, CL_DIGPIECE& piece, const PieceDefinition& pd, bool cut)
{
    LRECT box;
    // Must come before the loop, since GetCopyPoint reads the copy made here. With the copy moved
    // to the origin, right and top of the box are also the piece's width and height.
    if (!piece.CopyOut(&box, true))
        return 0;
    if (!f.W_PieceStart())
        return 0;
    int nextLine = 2;  // lines are counted from 1; the first starts at point 0
    // Matches no pen, so the first point always writes its tool record.
    int lastPen = -1;
    for (int i = 0; i < piece.GetPointCount(); ++i) {
        DIGPOINT p;
        if (!piece.GetCopyPoint(i, &p))
            return 0;
        bool penUp = i == 0;
        if (nextLine <= piece.GetLineCount() && piece.LineStart(nextLine) == i) {
            penUp = true;
            ++nextLine;
        }
        if (int(p.pen) != lastPen) {
            if (!f.W_Tool(p.pen))
                return 0;
            lastPen = p.pen;
        }
        const int turn = (p.flags & DIGPOINT::F_TURN) ? 1 : 0;
        // A point flagged both as turn and as smoothed counts as a turn only.
        const int smooth = ((p.flags & DIGPOINT::F_SMOOTHED) && !turn) ? 1 : 0;
        const int stencil = (p.flags & DIGPOINT::F_STENCIL) ? 1 : 0;
        const int drill = (p.flags & DIGPOINT::F_DRILL) ? 1 : 0;
        const float x = float(p.x), y = float(p.y);
        if (drill) {
            // A drill is a pen-up move to the hole, then the pen going down on it.
            if (!f.W_Point(x, y, 0, turn, smooth, stencil, 1, 0, 0, 0, 0) ||
                !f.W_Point(x, y, 1, turn, smooth, stencil, 1, 0, 0, 0, 0))
                return 0;
        } else if (!f.W_Point(x, y, penUp ? 0 : 1, turn, smooth, stencil, 0, 0, 0, 0, 0)) {
            return 0;
        }
    }
    const std::string sizeWidth = std::string(pd.size) + " " + pd.width;
    if (cut)
        return f.W_CUT_PieceDir(pd.name, sizeWidth.c_str(), 0.0f, 0.0f, 0.0f, 0.0f);
    // A PLT piece ends in visible labels: the name at the origin, size and width 300 above the top
    // right corner. A piece of 4000 x 5000 gets the second one at (4000, 5300).
    const float width = float(box.right - box.left), height = float(box.top - box.bottom);
    return f.W_Point(0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0) && f.W_PLT_PieceLabel(pd.name, 1000, 0, 0, 30) &&
           f.W_Point(width, height + 300.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0) &&
           f.W_PLT_SizeWidth(sizeWidth.c_str(), 1000, 0, 0, 30);
}

int WritePieceCutFile(CL_DIGPIECE& piece, const PieceDefinition& pd, const char* path, bool cut)
{
    if (!path || !path[0])
        return PLTCUT_WRITE_FAILED;
    sv::TempFileBeside temp(path);
    if (!temp.CreateClosed())
        return PLTCUT_WRITE_FAILED;
    int ok = 0;
    {
        // The inner block ends the file object before Commit, so the temporary file is no longer
        // open when it takes the target's place.
        DRV_PltCut file;
        if (file.Create(const_cast<char*>(temp.Path().c_str())) == 1)
            ok = WriteNewHead(file, pd, cut) && WriteDigitisedPiece(file, piece, pd, cut) && WriteEnd(file);
        // A failed close also counts as a failed write, even if every record went through, and
        // keeps the file from being committed.
        if (file.Close() != 1)
            ok = 0;
    }
    if (!ok || !temp.Commit())
        return PLTCUT_WRITE_FAILED;
    return PLTCUT_WRITTEN;
}

bool ReadCutFileStyle(const char* path, char* style, size_t size)
{
    if (!path || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return false;
    DRV_PltCut file(path);
    if (!file.IsOK())
        return false;
    const char* name = file.GetStyleName();
    // Cuts a long name to size - 1 characters and always ends it with a zero.
    lstrcpynA(style, name ? name : "", int(size));
    return true;
}

int AppendPieceCutFile(CL_DIGPIECE& piece, const PieceDefinition& pd, const char* path, bool cut)
{
    if (!path || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return PLTCUT_NOT_READABLE;
    DRV_PltCut file(path);
    if (!file.IsOK() || !file.IsWrite())
        return PLTCUT_NOT_READABLE;
    if (file.Lock(0, -1) != 1)
        return PLTCUT_WRITE_FAILED;
    // Declared after file and so destroyed before it: each return below releases the lock while
    // the file is still open.
    struct Unlock {
        DRV_PltCut& f;
        ~Unlock() { f.UnLock(); }
    } unlock{file};

    long at = 0;
    try {
        at = file.GetAppendPos();
    } catch (const DRV_PltCut::TERead&) {
        return PLTCUT_NOT_READABLE;
    } catch (const DRV_PltCut::TEFormat&) {
        return PLTCUT_NOT_READABLE;
    }
    // Another station may have added pieces since the file was opened: the count, the end
    // records and the job record as they are now, under the lock.
    const long length = long(file.GetLength());
    // Everything from the append position to the end is saved before it is overwritten. With a
    // length of 1000 and an append position of 960, tail holds 40 bytes.
    std::vector<uint8_t> job(PLT_JOB_SIZE), tail(size_t(length - at));
    file.Seek(0, 0);
    if (file.Read(job.data(), int(job.size())) != int(job.size()))
        return PLTCUT_NOT_READABLE;
    file.Seek(at, 0);
    if (!tail.empty() && file.Read(tail.data(), int(tail.size())) != int(tail.size()))
        return PLTCUT_NOT_READABLE;
    // The count is stored low byte first: the bytes 0x2C 0x01 give 300, and 301 is written below.
    const int count = int(uint16_t(job[PLT_JOB_COUNT_AT] | (job[PLT_JOB_COUNT_AT + 1] << 8)));

    // Reading the tail moved the position to the end of the file; the piece has to start over the
    // old end records.
    file.Seek(at, 0);
    int ok = WriteDigitisedPiece(file, piece, pd, cut) && WriteEnd(file) &&
             file.W_Job(kJobName, pd.style, count + 1, JobKind(cut), kJobValue);
    if (!ok) {
        // The file as it was: its end records at their place, its length and its job record.
        DRV_FileFather& raw = file;  // the record writers have moved past any read-ahead
        file.Seek(at, 0);
        if (!tail.empty())
            raw.Write(tail.data(), int(tail.size()));
        // The failed piece may have made the file longer; this cuts off whatever lies beyond the
        // restored tail.
        file.SetLength(int32_t(length));
        file.Seek(0, 0);
        raw.Write(job.data(), int(job.size()));
        return PLTCUT_WRITE_FAILED;
    }
    return PLTCUT_WRITTEN;
}

// Returns 0 for a cancelled dialog as well as for a failure; a failure to read or write the file
// also shows a message.
int SavePieceToPltCut(HWND w, int command)
{
    CL_OPT* o = DigiOptions();
    CL_DIGPIECE* piece = DigiPiece();
    if (!o || !piece)
        return 0;
    const bool appending = command == CMD_APPEND_PLTCUT;
    SaveChoice choice;
    if (!AskSavePath(w, IDS_PLTCUT_FILTER, appending, &choice))
        return 0;
    // The chosen filter decides the format, not the typed extension: "a.cut" saved with the first
    // filter becomes "a.PLT".
    const bool cut = choice.filterIndex != 1;
    const std::string path = ReplaceExtension(choice.path, cut ? ".CUT" : ".PLT");

    PieceDefinition pd;
    FillPieceDefinition(&pd, *o);
    if (appending) {
        // The append writes pd.style into the job record again, so the file's own style is offered
        // in place of the one from the options. A file without a style name leaves the latter
        // standing.
        char style[64] = {};
        if (!ReadCutFileStyle(path.c_str(), style, sizeof style)) {
            DigiMessageBox(w, IDS_READ_PLTCUT_ERROR, IDS_OUTPUT_ERROR, MB_OK);
            return 0;
        }
        if (style[0])
            lstrcpynA(pd.style, style, sizeof pd.style);
    } else if (lstrcmpiA(path.c_str(), choice.path.c_str()) != 0 &&
               GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
               DigiMessageBox(w, IDS_REPLACE_ASK, IDS_SAVE_AS, MB_YESNO | MB_ICONEXCLAMATION, path.c_str()) != IDYES) {
        // The dialog asked about the name as typed; the file the new extension names is another.
        return 0;
    }
    // Nothing has been written up to here, so cancelling leaves the disk untouched.
    if (RunPieceDefinition(w, &pd) != 1)
        return 0;

    const int r = appending ? AppendPieceCutFile(*piece, pd, path.c_str(), cut)
                            : WritePieceCutFile(*piece, pd, path.c_str(), cut);
    if (r == PLTCUT_NOT_READABLE) {
        DigiMessageBox(w, IDS_READ_PLTCUT_ERROR, IDS_OUTPUT_ERROR, MB_OK);
        return 0;
    }
    if (r != PLTCUT_WRITTEN) {
        DigiMessageBox(w, IDS_WRITE_ERROR, IDS_OUTPUT_ERROR, MB_OK);
        return 0;
    }
    // Reached only after a successful write; a cancelled or failed save does not change the
    // remembered folder.
    o->SaveLastDir(path.c_str());
    return 1;
}
