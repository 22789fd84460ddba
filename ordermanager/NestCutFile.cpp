/*
 * Writes the pieces of a nest as a plot or cut job, reads such a job back into a nest header, and
 * sorts a chosen file name into one of the nest file kinds. Export seeds a record from the first
 * piece, lets the operator edit it and hands it to the job writer, which works on a temporary file
 * that replaces the target after a complete write. Import empties the header first and then fills
 * it piece by piece. A header owns its pieces: the array comes from the SvHeap functions and the
 * pieces from new, so both have to be released the matching way.
 */
#include "ordermanager/NestCutFile.h"
#include "ordermanager/OrderDialogs.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "common/SafeSave.h"
#include "common/SvHeap.h"
#include "drivers/cutfile/Pltcut.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "runtime/Log.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

enum : int { kStyleEdit = 610, kSizeEdit = 612, kWidthEdit = 614 };

// The style, size and width of a nest over the caller's record.
class StyleNameDialog : public sv::DialogObject {
public:
    // Keeps the caller's pointer, not a copy, so the record must outlive the dialog.
    explicit StyleNameDialog(StyleNameRecord* record) : m_record(record) {}

protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        const StyleNameRecord* r = m_record;
        SetDlgItemTextA(dialog, kStyleEdit, r->style);
        SetDlgItemTextA(dialog, kSizeEdit, r->size);
        SetDlgItemTextA(dialog, kWidthEdit, r->width);
        // The limits hold typed text to the buffers: 32 characters and the terminator fill
        // style[33], 4 fill size[5]. They do not shorten text that was set above, so a longer
        // width stays whole until it is edited.
        SendDlgItemMessageA(dialog, kStyleEdit, EM_LIMITTEXT, 32, 0);
        SendDlgItemMessageA(dialog, kSizeEdit, EM_LIMITTEXT, 4, 0);
        SendDlgItemMessageA(dialog, kWidthEdit, EM_LIMITTEXT, 2, 0);
        CentreOverMainClient(dialog);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        const HWND dialog = m_hDlg;
        // The record is written on OK alone; after a cancel the caller still has the values it
        // passed in.
        if (id == IDOK) {
            StyleNameRecord* r = m_record;
            GetDlgItemTextA(dialog, kStyleEdit, r->style, sizeof r->style);
            GetDlgItemTextA(dialog, kSizeEdit, r->size, sizeof r->size);
            GetDlgItemTextA(dialog, kWidthEdit, r->width, sizeof r->width);
            EndDialog(dialog, 1);
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }

private:
    StyleNameRecord* m_record;
};

// Passes the attribute word nine times, each time shifted so that the next flag is the lowest bit:
// 5 goes out as 5, 2, 1 and then zeros.
int Point(DRV_PltCut& w, const tagAPOINT& p)
{
    const uint16_t f = p.atr.GetAtr();
    return w.W_Point(p.x, p.y, f, f >> 1, f >> 2, f >> 3, f >> 4, f >> 5, f >> 6, f >> 7, f >> 8);
}

// A position with all attribute arguments zero; WriteJob uses it to place the label that follows.
int PenUp(DRV_PltCut& w, float x, float y)
{
    return w.W_Point(x, y, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Results are gathered in ok with a bitwise and, so one failed record makes the whole job fail
// although the later records are still attempted. The caller then drops the file.
bool WriteJob(DRV_PltCut& w, int cut, const HN_NESTHEADER& h, const StyleNameRecord& r)
{
    FRECT all;
    all.SetMax();
    for (int32_t i = 0; i < h.pieceCount; ++i)
        if (const HN_CLS_IOKUS* p = h.pieces[i]) {
            all.left = std::min(all.left, p->fullBox.left);
            all.right = std::max(all.right, p->fullBox.right);
            all.top = std::max(all.top, p->fullBox.top);
            all.bottom = std::min(all.bottom, p->fullBox.bottom);
        }
    int ok = w.W_Job("Nesting", r.style, h.pieceCount, cut ? 25 : -25, 5);
    ok &= w.W_AnotStart();
    // The title stands at a third of the right edge and 105 below the top: right 3000 and top 1500
    // give 1000, 1395.
    ok &= PenUp(w, all.right / 3.0f, all.top - 105.0f);
    ok &= w.W_GeneralLabel("Sv nesting", 1000, 0, 0, 15);
    ok &= w.W_AnotEnd();
    const std::string label = std::string(r.size) + " " + r.width;
    for (int32_t i = 0; i < h.pieceCount; ++i) {
        const HN_CLS_IOKUS* p = h.pieces[i];
        if (!p)
            continue;
        ok &= w.W_PieceStart();
        const uint32_t count = p->outline ? p->outlineCount : 0;
        // Points from the boundary count onwards are inner ones. With 120 points and a boundary of
        // 100, points 100 to 119 are inner; a boundary of 0, or one not below the count, makes the
        // whole outline outer.
        const uint32_t outer = p->outlineBoundaryCount && p->outlineBoundaryCount < count ? p->outlineBoundaryCount : count;
        // Inner points go out before the outer contour, and types 8 and 9 are left out among the
        // inner points only.
        for (uint32_t k = outer; k < count; ++k) {
            const uint8_t type = p->outline[k].atr.GetTypPoint();
            if (type != 8 && type != 9)
                ok &= Point(w, p->outline[k]);
        }
        for (uint32_t k = 0; k < outer; ++k)
            ok &= Point(w, p->outline[k]);
        const char* name = p->name1 ? p->name1 : "";
        const FRECT& b = p->fullBox;
        if (cut) {
            ok &= w.W_CUT_PieceDir(name, label.c_str(), b.left, b.bottom, b.right - b.left, b.top - b.bottom);
        } else {
            ok &= PenUp(w, b.left, b.bottom);
            ok &= w.W_PLT_PieceLabel(name, 1000, 0, 0, 30);
            // Moves the second label clear of the name by 200 per character, at least 600: two
            // characters give 600, five give 1000.
            const float step = std::max(600.0f, 200.0f * float(strlen(name)));
            ok &= PenUp(w, b.left + step, b.bottom);
            ok &= w.W_PLT_SizeWidth(label.c_str(), 1000, 0, 0, 30);
        }
    }
    ok &= w.W_JobEnd();
    ok &= w.W_FileEnd();
    return ok != 0;
}

// A dot counts only after the last backslash, so "C:\a.b\nest" has no extension. Case is ignored.
bool HasExtension(const char* name, std::initializer_list<const char*> extensions)
{
    const char* dot = strrchr(name, '.');
    const char* slash = strrchr(name, '\\');
    if (!dot || (slash && dot < slash))
        return false;
    for (const char* e : extensions)
        if (lstrcmpiA(dot, e) == 0)
            return true;
    return false;
}

// Pointer and count are reset together, so a later loop over the header finds no freed piece.
void ReleasePieces(HN_NESTHEADER& h)
{
    for (int32_t i = 0; h.pieces && i < h.pieceCount; ++i)
        delete h.pieces[i];
    SvHeapFree(h.pieces);
    h.pieces = nullptr;
    h.pieceCount = 0;
}

}  // namespace

INT_PTR ShowStyleNameDialog(HWND owner, StyleNameRecord* record)
{
    if (!record)
        return 0;
    StyleNameDialog dialog(record);
    return LangDialogBoxParam("EDITSTYLENAME", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

int ExportNestToCutFile(HWND owner, const char* fileName, int cut, const HN_NESTHEADER& h)
{
    // The first piece must exist, because the proposed style, size and width come from its names.
    if (!fileName || !h.pieces || h.pieceCount <= 0 || !h.pieces[0])
        return 0;
    StyleNameRecord r{};
    const HN_CLS_IOKUS& first = *h.pieces[0];
    lstrcpynA(r.style, first.name4 ? first.name4 : "", sizeof r.style);
    lstrcpynA(r.size, first.name2 ? first.name2 : "", sizeof r.size);
    lstrcpynA(r.width, first.name3 ? first.name3 : "", sizeof r.width);
    if (ShowStyleNameDialog(owner, &r) != 1)
        return 0;
    sv::TempFileBeside temp(fileName);
    if (!temp.CreateClosed())
        return -1;
    bool ok = false;
    {
        // The block ends the writer's life before Commit, since a file still held open could not
        // be replaced.
        DRV_PltCut w;
        std::string path = temp.Path();
        // One lock for the whole file, not one per record; the records then go out by the Flush.
        if (w.Create(&path[0]))
            ok = w.Lock(0, -1) == 1 && WriteJob(w, cut, h, r) && w.Flush() == 1;
        w.Close();
    }
    if (!ok || !temp.Commit()) {
        log_debug("OM_NESTING->nest not written to %s", fileName);
        return -1;
    }
    return 1;
}

int ImportNestFromCutFile(const char* fileName, int, HN_NESTHEADER* header)
{
    if (!fileName || !header)
        return 0;
    DRV_PltCut reader(fileName);
    if (!reader.IsOK())
        return 0;
    const int pieces = reader.GetNumPieces() > 0 ? reader.GetNumPieces() : 0;
    // One entry more than needed, so a file without pieces still gets a real array.
    HN_CLS_IOKUS** array = SvHeapAllocArray<HN_CLS_IOKUS*>(size_t(pieces) + 1);
    if (!array)
        return 0;
    // The old pieces go only now, when the file is open and the new array exists; an earlier
    // failure leaves the header as it was.
    ReleasePieces(*header);
    header->pieces = array;
    header->pieceCount = 0;
    try {
        while (header->pieceCount < pieces) {
            CLS_IOKUS* k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
            if (!k)
                break;
            reader.ReadPointsEx2(*k);
            auto* p = new HN_CLS_IOKUS();
            *p = *k;
            p->SetName(nullptr, nullptr, nullptr, reader.GetStyleName(), nullptr, reader.GetStyleFileName());
            // The count rises with each finished piece, so after an exception it covers exactly
            // the valid entries.
            array[header->pieceCount++] = p;
        }
    } catch (const DRV_PltCut::TEMemory&) {
        return 0;
    } catch (const DRV_PltCut::TERead&) {
        return 0;
    } catch (const DRV_PltCut::TEFormat&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// The extensions .hns, .dxf and the HPGL ones win over the filter index; the index decides for cut
// files and unknown extensions.
NestFileChoice ClassifyNestFileName(char* name, size_t size, int filterIndex)
{
    const bool hasExtension = [&] {
        const char* dot = strrchr(name, '.');
        const char* slash = strrchr(name, '\\');
        return dot && (!slash || dot > slash) && dot[1];
    }();
    if (!hasExtension && (filterIndex == 2 || filterIndex == 3)) {
        const char* extension = filterIndex == 3 ? ".HNS" : ".CUT";
        // The strict comparison keeps a byte for the terminator; a name without room for the
        // extension stays bare.
        if (strlen(name) + strlen(extension) < size)
            strcat(name, extension);
    }
    if (HasExtension(name, {".hns"}))
        return {NestFileKind::NestInfo, 0};
    const bool cutExtension = HasExtension(name, {".plt", ".cut", ".sew"});
    if (HasExtension(name, {".dxf"}))
        return {NestFileKind::Dxf, 0};
    if (HasExtension(name, {".hp", ".hpg", ".hpgl"}))
        return {NestFileKind::Hpgl, 0};
    if (!cutExtension)
        return filterIndex == 3 ? NestFileChoice{NestFileKind::NestInfo, 0}
                                : NestFileChoice{NestFileKind::CutFile, filterIndex == 2 ? 1 : 0};
    if (filterIndex == 1)
        return {NestFileKind::CutFile, 0};
    if (filterIndex == 2)
        return {NestFileKind::CutFile, 1};
    // Without a deciding index the extension chooses: .plt gives 0, .cut and .sew give 1.
    return {NestFileKind::CutFile, HasExtension(name, {".plt"}) ? 0 : 1};
}
