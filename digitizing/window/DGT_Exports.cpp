/*
 * Shows the options sheet on a temporary session, puts a saved nest back on a station window, and
 * gives C-style bodies to a few exported class members. Properties, GetMaterialTable and LoadDGT
 * let no exception out: they log the failure and return. A restore runs from LoadDGT into Restore,
 * which checks the whole record, picks the side, sets its options, calibration and table size,
 * builds the pieces, and only then hands them to the view. The station's entry reaches the same
 * path through a callback installed during static initialisation. The sheet and the restore both
 * work on the global session table and its active session.
 */
#include "common/CLS_ListNames.h"
#include "common/CLS_File.h"
#include "digitizing/window/DGT_Exports.h"
#include "digitizing/window/DGT_Entry.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_OptionsSheet.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_Companions.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "runtime/Log.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Turns the null of a nothrow allocation into an exception, so that a failure halfway through the
// setup unwinds to the handler in Properties.
template <class T> T* Need(T* p)
{
    if (!p)
        throw std::bad_alloc();
    return p;
}

// What Properties makes, taken down on every way out: the session's objects and the table, when
// this call allocated it (a table of a running station is not touched).
class PropertiesCall {
public:
    ~PropertiesCall()
    {
        // Null when Run threw before a session was added; then nothing is taken down, the table
        // included.
        if (!session_)
            return;
        // The length converter and the cutting job with the session's digitized state.
        FreeDgtSession(session_);
        // Options and mirror are deleted apart from FreeDgtSession and set to null, so that the
        // record holds no stale pointers when the table goes.
        delete session_->options;
        session_->options = nullptr;
        delete session_->mirror;
        session_->mirror = nullptr;
        g_DgtSessions.Free();
    }
    void Run(HWND parent, uint16_t language, int32_t restricted)
    {
        if (g_Language.IsLoaded())
            g_Language.Load(language, 0);
        else
            g_Language.Init("SVD", language, 0x409);
        g_DgtSessions.Alloc(1);
        DGT_Session* s = g_DgtSessions.Add(0);
        // Remembered before the first allocation that can throw, so that the destructor also takes
        // down a half-built session.
        session_ = s;
        s->key = DGT_Session::PropertyKey;
        // The session is activated by its key, so the key must be in the record by now.
        g_DgtSessions.SetActive(DGT_Session::PropertyKey);
        s->options = Need(new (std::nothrow) dgt::Options);
        s->options->Load(nullptr, nullptr, nullptr, 0);
        s->units = Need(new (std::nothrow) MTH_Units(MTH_Units::MILS));
        s->mirror = Need(new (std::nothrow) MirrCalib(HMODULE(HN_ModuleInstance())));
        s->cutting = Need(new (std::nothrow) Cutclass);
        g_DgtRestricted = restricted;
        if (ShowDigitOptions(parent, -1) == -1)
            HN_PageMessage(parent, IDS_OPT_NO_SHEET, "Failure creating Property sheet!", IDS_OPT_TITLE,
                           "Manual Digitizing", MB_OK);
    }

private:
    DGT_Session* session_ = nullptr;
};

// The first layout object of the record's name 1; null when the layout holds none.
const DGT_Kus* LayoutObject(const DGT_Layout& layout, const HN_CLS_IOKUS& p)
{
    if (!p.name1)
        return nullptr;
    const uint32_t name = layout.objectNames.FindText(p.name1);
    // An index at or past the count means that the name was not found.
    if (name >= layout.objectNames.GetCount())
        return nullptr;
    for (int32_t i = 0; layout.objects && i < layout.objectCount; ++i)
        if (layout.objects[i] && layout.objects[i]->nameIndex == int32_t(name))
            return layout.objects[i];
    return nullptr;
}

// A placed piece made from layout object o and record p, with its device-point buffer.
struct Placed
{
    std::unique_ptr<DGT_Kus> piece;
    tagLPOINT* devicePoints = nullptr;
    ~Placed() { SvHeapFree(devicePoints); }
};

// Copies the object's geometry and indexes, then gives the copy the record's mirror, angle and
// place. On false the half-made piece stays in out, whose destructor frees it.
bool MakePlaced(Placed& out, const DGT_Kus& o, const HN_CLS_IOKUS& p)
{
    out.piece.reset(new (std::nothrow) DGT_Kus);
    if (!out.piece)
        return false;
    DGT_Kus& k = *out.piece;
    // A negative point count is taken as zero, which gives a piece without buffers rather than a
    // huge allocation.
    const size_t n = o.pointCount > 0 ? size_t(o.pointCount) : 0;
    if (n) {
        k.points = SvHeapAllocArray<tagAPOINT>(n);
        out.devicePoints = SvHeapAllocArray<tagLPOINT>(n);
        if (!k.points || !out.devicePoints)
            return false;
        if (o.points)
            memcpy(static_cast<void*>(k.points), o.points, n * sizeof(tagAPOINT));
    }
    k.box = o.box;
    k.position.x = o.position.x;
    k.position.y = o.position.y;
    k.nameIndex = o.nameIndex;
    k.sizeIndex = o.sizeIndex;
    k.widthIndex = o.widthIndex;
    k.styleIndex = o.styleIndex;
    k.sourceIndex = o.sourceIndex;
    k.cutLineType = o.cutLineType;
    k.cutSpare = o.cutSpare;
    k.spare1 = o.spare1;
    k.spare2 = o.spare2;
    k.pointCount = int32_t(n);
    k.outerCount = o.outerCount;
    k.area = o.area;
    k.nestFlags = int32_t(p.flags & 0x3u);
    k.flags = dgt::RestoredFlags(p.flags);
    k.angle = p.angle;
    static_assert(sizeof p.gap == sizeof k.recordValue, "the record value travels in the gap field");
    // The bytes are copied as they stand; an assignment could convert the float and change the
    // value.
    memcpy(&k.recordValue, &p.gap, sizeof k.recordValue);
    // The whole top byte is compared here, while RestoredFlags keeps only its two low bits. Flags
    // of 0x02000808 give 2 and so MirrorY.
    const uint32_t mirror = (p.flags >> 24) & 0xFFu;
    if (mirror == 1)
        k.MirrorX();
    else if (mirror == 2)
        k.MirrorY();
    k.Rotate(p.angle);
    // The piece goes to the origin first, so that the move below depends on the record's box alone
    // and not on where the layout object lay. A box from 100 to 300 across and 100 to 500 down
    // puts it at 200, 300.
    k.MoveToOrigin();
    tagAPOINT centre;
    centre.x = (p.boundaryBox.left + p.boundaryBox.right) / 2.0f;
    centre.y = (p.boundaryBox.top + p.boundaryBox.bottom) / 2.0f;
    k.Move(centre);
    return true;
}

// A text of the record into a buffer of the options, cut to it; null leaves the buffer.
void CopyText(char* target, size_t size, const char* text)
{
    // snprintf cuts a longer text and still ends it with a zero.
    if (text)
        snprintf(target, size, "%s", text);
}

// A value of the record that cannot be a place, an angle or a table size, said in words; empty
// when every value is sound. Points farther out than a cut file holds are no place either.
std::string UnsoundValue(const HandDgtRestore& r)
{
    char text[160];
    if (r.tableWidth < 0 || r.tableLength < 0) {
        snprintf(text, sizeof text, "table size %ld x %ld", long(r.tableWidth), long(r.tableLength));
        return text;
    }
    // The largest 32-bit integer divided by 100, about 21.47 million.
    const double reach = 2147483647.0 / 100.0;
    // Written as a negated comparison because every comparison with NaN is false: NaN is thus bad
    // too, which a plain "greater than" would miss.
    auto bad = [&](float v) { return !(std::fabs(double(v)) <= reach); };
    for (int32_t i = 0; r.pieces && i < r.pieceCount; ++i) {
        const HN_CLS_IOKUS* p = r.pieces[i];
        if (!p)
            continue;
        const char* name = p->name1 ? p->name1 : "";
        const FRECT& b = p->boundaryBox;
        if (bad(b.left) || bad(b.top) || bad(b.right) || bad(b.bottom)) {
            snprintf(text, sizeof text, "%s: place %g, %g, %g, %g", name, double(b.left), double(b.top),
                     double(b.right), double(b.bottom));
            return text;
        }
        if (!(std::fabs(double(p->angle)) <= 1e6)) {
            snprintf(text, sizeof text, "%s: angle %g", name, double(p->angle));
            return text;
        }
    }
    return std::string();
}

// Works in two stages. The settings are applied first and stay even when no piece can be placed;
// the pieces follow all together or not at all.
void Restore(const HandDgtRestore& r)
{
    const std::string unsound = UnsoundValue(r);
    if (!unsound.empty()) {
        // Nothing of a damaged record is taken: a piece with no place would have no points.
        log_debug("LoadDGT->refused, %s", unsound.c_str());
        DGT_Session* active = g_DgtSessions.GetActive();
        if (active && active->mainWindow && IsWindow(active->mainWindow)) {
            const std::string said = LangFormat(3770, "The restored nest was refused: %s", unsound.c_str());
            const std::string caption = LangText(1001, "Manual Nesting");
            MessageBoxA(active->mainWindow, said.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    DGT_Session* s = g_DgtSessions.GetActive();
    if (!s)
        return;
    DGT_Session* partner = s->partnerKey ? FindDgtSession(s->partnerKey) : nullptr;
    // The side with the smaller key is window 0, the other window 1; a session without a partner
    // is 0. With keys 1 and 2 and the second active, number is 1, so a record for window 0 goes to
    // the partner.
    const int32_t number = !partner || partner->key > s->key ? 0 : 1;
    if (r.window != number) {
        // A single window takes only records for window 0.
        if (!partner)
            return;
        s = partner;
    }
    if (!s->options || !s->layout)
        return;
    const int side = r.window > 0 ? 1 : 0;
    dgt::Options& o = *s->options;
    // The side's stored options come first, since loading them later could overwrite the record's
    // values set below.
    o.Load(nullptr, nullptr, nullptr, side);
    // A path that does not fit with its closing zero is not cut, as it would then name another
    // file. The scheme is left out with it, so both stay as the options loaded them.
    if (r.calibFile && strlen(r.calibFile) >= MAX_PATH) {
        log_debug("LoadDGT->calibration path of %u characters refused", unsigned(strlen(r.calibFile)));
    } else {
        CopyText(o.ilcalib.CalibFile, sizeof o.ilcalib.CalibFile, r.calibFile);
        CopyText(o.ilcalib.CalibScheme, sizeof o.ilcalib.CalibScheme, r.calibSet);
    }
    // Must follow the copying of file and scheme, which it reads from the options.
    if (s->mirror)
        dgt::LoadCalibration(*s->mirror, o.ilcalib, side);
    o.area.left = r.margins[0];
    o.area.top = r.margins[1];
    o.area.right = r.margins[2];
    o.area.bottom = r.margins[3];
    s->tableWidth = r.tableWidth;
    s->tableLength = r.tableLength;

    DGT_View* v = DGT_SessionView(s);
    if (!v || r.pieceCount <= 0 || !r.pieces)
        return;
    // Every piece made first, so that a refusal of the heap leaves the view as it was.
    std::vector<Placed> made(size_t(r.pieceCount));
    size_t m = 0;
    for (int32_t i = 0; i < r.pieceCount; ++i) {
        const HN_CLS_IOKUS* p = r.pieces[i];
        const DGT_Kus* object = p ? LayoutObject(*s->layout, *p) : nullptr;
        // Skipped entries leave no hole: m counts only the pieces made and is the next free place
        // in the vector.
        if (!object)
            continue;
        if (!MakePlaced(made[m], *object, *p)) {
            log_debug("LoadDGT->memory, nothing placed");
            // Leaving here frees the pieces already made, as the vector still owns them.
            return;
        }
        ++m;
    }
    if (m == 0)
        return;
    // The test keeps the count below the capacity after the addition. With 10 pieces, room for 15
    // and 5 to add, 15 >= 15 holds and room for 65 is asked for, which spares the next additions a
    // new allocation.
    if (v->pieceCount + int32_t(m) >= v->pieceCapacity && !v->Reserve(v->pieceCount + 50 + int32_t(m))) {
        log_debug("LoadDGT->memory for %u pieces, nothing placed", unsigned(m));
        return;
    }
    for (size_t i = 0; i < m; ++i) {
        const int32_t c = v->pieceCount + int32_t(i);
        // Slots past the count can still hold an earlier piece and buffer; they are released here
        // because overwriting the pointers would lose them.
        delete v->pieces[c];
        SvHeapFree(v->devicePoints[c]);
        v->pieces[c] = made[i].piece.release();
        v->devicePoints[c] = made[i].devicePoints;
        // The view owns the buffer now; left set, the pointer would be freed again by the
        // destructor of Placed.
        made[i].devicePoints = nullptr;
    }
    // Raised only when all the new slots are filled, so the count never covers an unfinished one.
    v->pieceCount += int32_t(m);
    v->PiecesChanged();
    // The side shows them at once, and its tools offer to clear them.
    if (s->mainWindow)
        InvalidateRect(s->mainWindow, nullptr, TRUE);
    dgt::RefreshTools(*s);
}

// Gives LoadDGT the untyped signature that DGT_RestoreFn asks for; the pointer must really be to a
// HandDgtRestore.
void LoadRestoreRecord(const void* record)
{
    LoadDGT(static_cast<const HandDgtRestore*>(record));
}

// The entry applies an input area's restore record through LoadDGT.
const bool g_restoreInstalled = (DGT_SetRestore(LoadRestoreRecord), true);

}  // namespace

extern "C" {

SVDIGIT_API void Properties(HWND parent, uint32_t language, int32_t restricted)
{
    try {
        // Declared inside the try block, so its destructor has taken the session down before the
        // handler logs and beeps.
        PropertiesCall call;
        call.Run(parent, uint16_t(language), restricted);
    } catch (...) {
        log_debug("Exportfce->Properties, failed");
        MessageBeep(0xFFFFFFFFu);
    }
}

SVDIGIT_API int32_t GetMaterialTable(void*, CLS_String** names)
{
    try {
        return HN_GetMaterialTableNames(names, INT32_MAX);
    } catch (...) {
        log_debug("Exportfce->GetMaterialTable, failed");
        return -1;
    }
}

// A null record does nothing. The caller gets no result, so a refusal shows only in the log or,
// for unsound values, in a message on the active window.
SVDIGIT_API void LoadDGT(const HandDgtRestore* record)
{
    try {
        if (record)
            Restore(*record);
    } catch (...) {
        log_debug("Exportfce->LoadDGT, failed");
    }
}
}

namespace dgt {

uint16_t RestoredFlags(uint32_t f)
{
    // For 0x02000808 the top byte gives 2, bit 3 gives 4 and bits 11-12 hold 1, which gives 8: the
    // result is 14.
    return uint16_t(((f >> 24) & 0x3u) | (((f >> 3) & 0x1u) << 2) | (((f >> 11) & 0x3u) << 3));
}

HN_CLS_IOKUS& AssignRecord(HN_CLS_IOKUS& record, const IOKUS& source)
{
    // Saved before the assignment and put back after it, so that the index survives whatever the
    // assignment writes.
    const int32_t material = record.materialIndex;
    record = source;
    record.materialIndex = material;
    return record;
}

HN_CLS_IOKUS& AssignRecord(HN_CLS_IOKUS& record, const CLS_IOKUS& source)
{
    const int32_t material = record.materialIndex;
    record = source;
    record.materialIndex = material;
    return record;
}

int IsRecordFree(const HN_CLS_IOKUS& r)
{
    // The shared part of the record is tested by its own class; the fields tested below are the
    // station's additions.
    if (!static_cast<const CLS_IOKUS&>(r).IsFree())
        return 0;
    // Negative zero counts as empty, NaN as filled.
    for (float v : r.extraValues)
        if (v != 0.0f)
            return 0;
    return r.extraByte == 0 && r.extraFlag == 0 && r.cutOriginals == 0 && r.cutFlipped == 0 && r.extraWord == 0 &&
           r.angle == 0.0f && r.gap == 0.0f && r.extraFloat == 0.0f;
}

}  // namespace dgt

// The bodies of the members the library exports under the shared classes' own names (SVDigit.def):
// each takes the object as its first argument, as the member takes it.
extern "C" {

// Neither pointer may be null. The record's address is returned as the assignment operator returns
// its object.
HN_CLS_IOKUS* DGT_RecordAssignIOKUS(HN_CLS_IOKUS* record, const IOKUS* source)
{
    return &dgt::AssignRecord(*record, *source);
}

HN_CLS_IOKUS* DGT_RecordAssignCLS(HN_CLS_IOKUS* record, const CLS_IOKUS* source)
{
    return &dgt::AssignRecord(*record, *source);
}

int DGT_RecordIsFree(const HN_CLS_IOKUS* record)
{
    return dgt::IsRecordFree(*record);
}

void DGT_FileNameCopy(CLS_FileName* name, const CLS_FileName* other)
{
    // Constructs in storage that the caller provides. An object already living there would not be
    // destroyed first, so the storage must be raw.
    new (name) CLS_FileName(*other);
}

void DGT_FileNameText(CLS_FileName* name, const char* text)
{
    new (name) CLS_FileName(text);
}

void DGT_FileNameEmpty(CLS_FileName* name)
{
    new (name) CLS_FileName();
}

}  // extern "C"
