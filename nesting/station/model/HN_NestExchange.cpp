// Saving and loading a window's nest through the host's callbacks.
#include "nesting/station/model/HN_NestExchange.h"
#include "common/CLS_Language.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestHeader.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/Log.h"
#include <algorithm>
#include <cstring>
#include <new>

namespace {

const size_t CalibFileBuffer = 2503;
const size_t CalibSetBuffer = 303;

// Writes at most size - 1 characters and then the terminator, so a null input gives an empty text.
// With size 4, "abcdef" becomes "abc".
void CopyBounded(char* out, size_t size, const char* in)
{
    if (!out || size == 0)
        return;
    size_t n = 0;
    if (in)
        while (n + 1 < size && in[n])
            ++n;
    if (n)
        memcpy(out, in, n);
    out[n] = '\0';
}

// The whole size is allocated whatever the length of the text, so the calibration buffers in a
// save header have a fixed capacity.
char* BufferCopy(size_t size, const char* text)
{
    char* b = static_cast<char*>(SvHeapAlloc(size));
    if (b)
        CopyBounded(b, size, text);
    return b;
}

const char* NameText(const CLS_ListNames& list, uint32_t i)
{
    const CLS_String* s = list.Get(i);
    return s ? s->c_str() : "";
}

// The record's bit word as a nested piece's flags: mirror bits 24-25, bumped bit 3, cut state
// bits 11-12.
uint16_t FlagsFromWord(uint16_t flags, uint32_t word)
{
    // Bits 0-4 are replaced and the higher ones kept. A word of 0x02000808 has mirror 2, bumped 1
    // and cut 1, which gives 2 + 4 + 8 = 14. HN_BuildSaveHeader packs the same bits the other way.
    flags = uint16_t(flags & ~0x1Fu);
    flags |= uint16_t((word >> 24) & 0x3);
    flags |= uint16_t(((word >> 3) & 0x1) << 2);
    flags |= uint16_t(((word >> 11) & 0x3) << 3);
    return flags;
}

bool BoxesOverlap(const FRECT& a, const FRECT& b)
{
    // The edges are sorted first, so it does not matter which of top and bottom is larger.
    // Touching counts as overlap: 0 to 10 and 10 to 20 meet.
    const float aL = std::min(a.left, a.right), aR = std::max(a.left, a.right);
    const float aB = std::min(a.top, a.bottom), aT = std::max(a.top, a.bottom);
    const float bL = std::min(b.left, b.right), bR = std::max(b.left, b.right);
    const float bB = std::min(b.top, b.bottom), bT = std::max(b.top, b.bottom);
    return aL <= bR && bL <= aR && aB <= bT && bB <= aT;
}

// The number of stored records: the count, cut at the first null entry.
int32_t StoredCount(const HN_NESTHEADER& h)
{
    if (!h.pieces || h.pieceCount < 1)
        return 0;
    int32_t n = 0;
    while (n < h.pieceCount && h.pieces[n])
        ++n;
    return n;
}

}  // namespace

// Takes ownership of k in both outcomes: on success the view holds it, on failure it is deleted
// here, so a caller must not touch it after false.
bool HN_AppendNested(HN_NestSession& s, HN_NestView& v, HN_NestKus* k)
{
    // One slot stays spare: with capacity 50 and 49 pieces held, the view is first resized to 99.
    if (v.capacity <= uint32_t(v.count) + 1 && !v.Resize(uint32_t(v.count) + 50)) {
        delete k;
        return false;
    }
    const int32_t n = k->pointCount > 0 ? k->pointCount : 0;
    int32_t* points = SvHeapAllocArray<int32_t>(size_t(n > 0 ? n : 1) * 2);
    ATR* atrs = nullptr;
    // Points from outerCount on are inner ones; only their attributes are copied, shifted so that
    // the first inner point lands at 0.
    const bool inner = k->points && k->outerCount < n;
    if (inner) {
        atrs = SvHeapAllocArray<ATR>(size_t(n - k->outerCount) + 2);
        if (atrs)
            for (int32_t j = k->outerCount; j < n; ++j)
                atrs[j - k->outerCount] = k->points[j].atr;
    }
    // Both arrays are checked before the piece is entered, so a failure leaves the view's pieces
    // and count as they were.
    if (!points || (inner && !atrs)) {
        SvHeapFree(points);
        SvHeapFree(atrs);
        delete k;
        return false;
    }
    k->screenPointCount = n;
    k->screenInnerStart = inner ? k->outerCount : n;
    // Runs before k is stored, so k is not compared with itself; AddLink is called on the earlier
    // pieces.
    if (s.options && s.options->bump.overlaped)
        for (int32_t i = 0; i < v.count; ++i)
            if (v.pieces[i] && BoxesOverlap(v.pieces[i]->box, k->box))
                v.pieces[i]->AddLink(k);
    // The three arrays run in parallel, so one slot number serves the piece, its screen points and
    // its inner attributes.
    const int32_t slot = v.count++;
    v.pieces[slot] = k;
    v.screenPoints[slot] = points;
    v.screenAtrs[slot] = atrs;
    v.ScreenPointsChanged();
    return true;
}

namespace {

// A nested piece from a stored record: the stored outline, box and state.
HN_NestKus* PieceFromRecord(const HN_CLS_IOKUS& r)
{
    auto* k = new (std::nothrow) HN_NestKus;
    if (!k)
        return nullptr;
    k->box = r.boundaryBox;
    // The piece stands at the centre of its box: left 100 and right 300 give x 200. homePosition
    // is provisional, since MapOntoLayout replaces it with the layout piece's position.
    k->position.x = (r.boundaryBox.left + r.boundaryBox.right) / 2;
    k->position.y = (r.boundaryBox.top + r.boundaryBox.bottom) / 2;
    k->homePosition = k->position;
    k->angle = r.angle;
    k->flags = FlagsFromWord(k->flags, r.flags);
    k->materialIndex = r.materialIndex < 0 ? 0 : r.materialIndex;
    k->countSide = int32_t(r.flags & 0x3);
    k->gap = r.gap;
    k->inputWord = r.filePosition;
    if (r.outline && r.outlineCount > 0) {
        k->points = SvHeapAllocArray<tagAPOINT>(size_t(r.outlineCount) + 1);
        if (!k->points) {
            delete k;
            return nullptr;
        }
        memcpy(static_cast<void*>(k->points), r.outline, size_t(r.outlineCount) * sizeof(tagAPOINT));
        k->pointCount = int32_t(r.outlineCount);
        // Clamped so that outerCount cannot pass pointCount, even if a record states more boundary
        // points than it has points.
        k->outerCount = int32_t(std::min(r.outlineBoundaryCount, r.outlineCount));
        k->ComputeArea();
    }
    return k;
}

// The layout piece a stored record names; -1 when the layout does not know one of its names.
int32_t LayoutPieceOf(const HN_NestLayout& l, const HN_CLS_IOKUS& r)
{
    // These lookups only search. A missing name shows as a negative result from IndexOfText, but
    // as an index at or beyond the list's count from FindExact.
    const int name = l.pieceNames.IndexOfText(r.name1 ? r.name1 : "");
    const uint32_t size = l.sizeNames.FindExact(r.name2);
    const uint32_t width = l.widthNames.FindExact(r.name3);
    const uint32_t style = l.styleNames.FindExact(r.name4);
    if (name < 0 || size >= l.sizeNames.GetCount() || width >= l.widthNames.GetCount() ||
        style >= l.styleNames.GetCount())
        return -1;
    // The temporary piece only carries the four name indices to FindKus.
    HN_NestKus probe;
    probe.nameIndex = uint32_t(name);
    probe.sizeIndex = size;
    probe.widthIndex = width;
    probe.styleIndex = style;
    return l.FindKus(probe);
}

void NoPiecesMessage(HN_NestSession& s)
{
    const std::string text = LangText(19323, "No piece(s) nested");
    const std::string caption = LangText(1559, "Mirror/Nest calibration");
    const HWND frame = HN_SessionFrame(s);
    HN_TellOperator(frame, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION, frame == nullptr);
}

// Starts from a zeroed header filled with the session's current values, so a field the host leaves
// alone hands the same value back in TakeHeaderSettings. calibFile and calibSet stay null, and
// CopyBounded turns a null left there into an empty text.
void StartLoadHeader(HN_NestSession& s, HN_NESTHEADER& h)
{
    memset(static_cast<void*>(&h), 0, sizeof h);
    if (s.options) {
        h.tableSide = s.options->ilcalib.GetSide();
        h.workArea = s.options->area;
    }
    h.mainWindow = HN_SessionFrame(s);
    h.materialWidth = s.matWidth;
    h.materialLength = s.matLength;
    h.gap = s.pieceMenu ? s.pieceMenu->gap : 0.0f;
}

// Options of the header's side, its calibration, work area, material size and gap.
void TakeHeaderSettings(HN_NestSession& s, const HN_NESTHEADER& h)
{
    // Any positive side becomes 1. The header's texts and area are written after a possible Load,
    // so they win over the loaded ones, and before HN_SelectCalibration.
    const int side = h.tableSide > 0 ? 1 : 0;
    if (s.options) {
        // The options of the session's own side are loaded already (and may hold a colour set
        // chosen since).
        if ((s.options->ilcalib.GetSide() ? 1 : 0) != side)
            s.options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, side);
        CopyBounded(s.options->ilcalib.CalibFile, sizeof s.options->ilcalib.CalibFile, h.calibFile);
        CopyBounded(s.options->ilcalib.CalibScheme, sizeof s.options->ilcalib.CalibScheme, h.calibSet);
        s.options->area = h.workArea;
    }
    HN_SelectCalibration(s, side);
    s.matWidth = h.materialWidth;
    s.matLength = h.materialLength;
    if (s.pieceMenu)
        s.pieceMenu->gap = h.gap;
}

// The stored pieces the layout knows, put on the view with the layout piece's names; counted
// against it when count is set. The number put.
int MapOntoLayout(HN_NestSession& s, HN_NestView& v, const HN_NESTHEADER& h, bool count)
{
    // A record the layout does not know is passed over, while a failed allocation ends the loop,
    // so the result can be smaller than the stored count.
    HN_NestLayout& l = *s.layout;
    const int32_t n = StoredCount(h);
    int put = 0;
    for (int32_t i = 0; i < n; ++i) {
        const HN_CLS_IOKUS& r = *h.pieces[i];
        const int32_t t = LayoutPieceOf(l, r);
        if (t < 0)
            continue;
        HN_NestKus& tpl = *l.pieces[t];
        HN_NestKus* k = PieceFromRecord(r);
        if (!k)
            break;
        k->homePosition = tpl.position;
        k->nameIndex = tpl.nameIndex;
        k->sizeIndex = tpl.sizeIndex;
        k->widthIndex = tpl.widthIndex;
        k->styleIndex = tpl.styleIndex;
        k->materialNameIndex = tpl.materialNameIndex;
        k->orderedOriginals = tpl.orderedOriginals;
        k->orderedFlipped = tpl.orderedFlipped;
        k->pieceType = tpl.pieceType;
        const int32_t side = k->countSide;
        if (!HN_AppendNested(s, v, k))
            break;
        ++put;
        // CountPlacedKus works on the session's repeat piece, so repeatKus and side are set before
        // each call; the callers clear them afterwards.
        if (count && s.pieceMenu) {
            s.pieceMenu->repeatKus = &tpl;
            s.pieceMenu->side = side;
            CountPlacedKus(s.key);
        }
    }
    return put;
}

// The stored pieces with their own names, into an emptied layout's lists.
int PutWithOwnNames(HN_NestSession& s, HN_NestView& v, const HN_NESTHEADER& h)
{
    HN_NestLayout& l = *s.layout;
    const int32_t n = StoredCount(h);
    int put = 0;
    for (int32_t i = 0; i < n; ++i) {
        const HN_CLS_IOKUS& r = *h.pieces[i];
        HN_NestKus* k = PieceFromRecord(r);
        if (!k)
            break;
        try {
            const char* name = r.name1 ? r.name1 : "";
            int ni = l.pieceNames.IndexOfText(name);
            if (ni < 0)
                ni = l.pieceNames.AddText(name);
            const int mi = l.materialNames.FindOrAdd(r.materialText, r.materialText, "", "");
            // Failed additions are turned into an exception so that one handler deletes k, which
            // the view does not own yet.
            if (ni < 0 || mi < 0)
                throw TEState::TEMemory();
            k->nameIndex = uint32_t(ni);
            k->sizeIndex = uint32_t(l.sizeNames.Add(r.name2, 0));
            k->widthIndex = uint32_t(l.widthNames.Add(r.name3, 0));
            k->styleIndex = uint32_t(l.styleNames.Add(r.name4, 0));
            k->materialNameIndex = mi;
        } catch (...) {
            delete k;
            break;
        }
        // A false result means k is already deleted, so there is no delete here.
        if (!HN_AppendNested(s, v, k))
            break;
        ++put;
    }
    return put;
}

// The second call to the host closes the load; the header's records are not read after it.
void EndLoad(HN_NestSession& s, HN_NESTHEADER& h, HN_LoadInfNestFn load)
{
    load(&h, 1);
    HN_RepaintSession(s);
}

}  // namespace

// Meant for headers made by HN_BuildSaveHeader, whose counts must not have changed since: the
// arrays hold count + 1 slots, and both loops run over that extra one. Deleting a null piece slot
// does nothing. Layout records were constructed in place, so they are destroyed one by one before
// the raw block is freed.
void HN_FreeSavedHeader(HN_NESTHEADER& h)
{
    if (h.pieces) {
        for (int32_t i = 0; i <= h.pieceCount; ++i)
            delete h.pieces[i];
        SvHeapFree(h.pieces);
    }
    if (h.layoutPieces) {
        for (int32_t i = 0; i <= h.layoutCount; ++i)
            h.layoutPieces[i].~HN_CLS_IOKUS();
        SvHeapFree(h.layoutPieces);
    }
    SvHeapFree(h.calibFile);
    SvHeapFree(h.calibSet);
    SvHeapFree(h.materialFile);
    h.pieces = nullptr;
    h.layoutPieces = nullptr;
    h.calibFile = h.calibSet = h.materialFile = nullptr;
}

int HN_BuildSaveHeader(HN_NestSession& s, HN_NESTHEADER& h)
{
    // Cleared before the first return, so a header that comes back with 0 holds null pointers and
    // no stray ones.
    memset(static_cast<void*>(&h), 0, sizeof h);
    HN_NestView* v = s.View();
    HN_NestLayout* l = s.layout;
    if (!v || !l || !s.options)
        return 0;
    StartLoadHeader(s, h);
    h.calibFile = BufferCopy(CalibFileBuffer, s.options->ilcalib.CalibFile);
    h.calibSet = BufferCopy(CalibSetBuffer, s.options->ilcalib.CalibScheme);
    if (s.hasMaterial && v->material)
        if (const char* name = v->material->GetNameFile())
            h.materialFile = SvHeapStrDup(name);
    h.pieceCount = v->count;
    h.layoutCount = int32_t(l->pieceCount);
    h.layoutPieces = SvHeapAllocArray<HN_CLS_IOKUS>(size_t(h.layoutCount) + 1);
    h.pieces = SvHeapAllocArray<HN_CLS_IOKUS*>(size_t(h.pieceCount) + 1);
    if (!h.calibFile || !h.calibSet || !h.layoutPieces || !h.pieces) {
        // The layout records are not constructed yet, so their block is freed raw here;
        // HN_FreeSavedHeader would run destructors on it.
        SvHeapFree(h.layoutPieces);
        h.layoutPieces = nullptr;
        HN_FreeSavedHeader(h);
        return 0;
    }
    for (int32_t i = 0; i <= h.layoutCount; ++i)
        new (&h.layoutPieces[i]) HN_CLS_IOKUS();
    for (int32_t i = 0; i < h.layoutCount; ++i) {
        const HN_NestKus& t = *l->pieces[i];
        HN_CLS_IOKUS& r = h.layoutPieces[i];
        r.SetName(NameText(l->pieceNames, t.nameIndex), l->sizeNames.GetAt(int(t.sizeIndex)),
                  l->widthNames.GetAt(int(t.widthIndex)), l->styleNames.GetAt(int(t.styleIndex)));
        r.cutOriginals = uint16_t(t.placed);
        r.cutFlipped = uint16_t(t.placedFlipped);
    }
    for (int32_t j = 0; j < h.pieceCount; ++j) {
        const HN_NestKus* k = v->pieces[j];
        if (!k)
            continue;
        auto* r = new (std::nothrow) HN_CLS_IOKUS;
        if (!r) {
            HN_FreeSavedHeader(h);
            return 0;
        }
        h.pieces[j] = r;
        r->boundaryBox = k->box;
        r->fullBox = k->box;
        r->SetName(NameText(l->pieceNames, k->nameIndex), l->sizeNames.GetAt(int(k->sizeIndex)),
                   l->widthNames.GetAt(int(k->widthIndex)), l->styleNames.GetAt(int(k->styleIndex)));
        if (k->points && k->pointCount > 0)
            r->SetPoints(k->points, k->pointCount, k->outerCount);
        r->filePosition = k->inputWord;
        r->gap = k->gap;
        r->materialIndex = k->materialIndex;
        r->angle = k->angle;
        const uint32_t bumped = (k->flags >> 2) & 0x1;
        const uint32_t cut = (k->flags >> 3) & 0x3;
        // Flags 14 with countSide 1 give 0x02000809. The whole top byte is cleared, not just two
        // bits, because HN_LoadNest compares the entire byte with 1 and 2.
        r->flags = (r->flags & ~(0x1Fu << 3) & ~(0x1Fu << 11) & ~(0xFFu << 24) & ~0x3u) | (bumped << 3) |
                   (cut << 11) | (uint32_t(k->flags & 0x3) << 24) | (uint32_t(k->countSide) & 0x3);
    }
    return 1;
}

void NestSaveToHost(HN_NestSession& s)
{
    HN_NestView* v = s.View();
    if (!v || !v->saveNestFn)
        return;
    HN_NESTHEADER h;
    if (!HN_BuildSaveHeader(s, h))
        return;
    h.mark1Position = v->cross1Pos;
    h.mark2Position = v->cross2Pos;
    h.mark1Angle = v->cross1Angle;
    h.mark2Angle = v->cross2Angle;
    h.mark1Scale = v->cross1Scale;
    h.mark2Scale = v->cross2Scale;
    // The records are freed right after this call, so the host has to copy what it wants to keep.
    v->saveNestFn(&h);
    HN_FreeSavedHeader(h);
}

void CrashNestSave(HN_NestSession& s, const char* fileName)
{
    HN_NestView* v = s.View();
    if (!v || !v->saveNestFn || !fileName)
        return;
    HN_NESTHEADER h;
    if (!HN_BuildSaveHeader(s, h))
        return;
    h.direct = 1;
    CopyBounded(h.fileName, sizeof h.fileName, fileName);
    v->saveNestFn(&h);
    HN_FreeSavedHeader(h);
}

void NestLoadFromHost(HN_NestSession& s)
{
    HN_NestView* v = s.View();
    if (!v || !v->loadNestFn || !s.layout)
        return;
    const HN_LoadInfNestFn load = v->loadNestFn;
    HN_NESTHEADER h;
    StartLoadHeader(s, h);
    load(&h, 0);
    // With nothing stored the current nest is left as it is, but the host still gets its closing
    // call.
    if (StoredCount(h) < 1) {
        NoPiecesMessage(s);
        EndLoad(s, h, load);
        return;
    }
    const int current = s.options ? s.options->ilcalib.GetSide() : 0;
    // A nest of the other table side is announced with a beep and loaded into this session all the
    // same.
    if ((h.tableSide > 0 ? 1 : 0) != (current ? 1 : 0))
        HN_Beep();
    TakeHeaderSettings(s, h);
    // With input pieces the layout keeps the host's records: what is cut later must reach them.
    const bool withInput = !(s.flags & HN_NestSession::FlagNoInputPieces) && s.layout->pieceCount > 0;
    // The reset waits until the header is known to hold pieces; the marks are copied from the
    // header further down, after it.
    v->Reset();
    if (!withInput)
        s.layout->ClearPieces();
    // Mapping runs without counting here, so it adds nothing to the placed numbers of the layout
    // pieces.
    const int put = withInput ? MapOntoLayout(s, *v, h, false) : PutWithOwnNames(s, *v, h);
    v->UpdateScreenPoints(s);
    s.wholeNestMode = 1;
    if (s.pieceMenu) {
        // repeatKus points into the layout's pieces, which ClearPieces may just have emptied, so
        // it must not survive the load.
        s.pieceMenu->side = 0;
        s.pieceMenu->repeatKus = nullptr;
        HN_RepaintPieceMenu(s);
    }
    v->cross1Pos = h.mark1Position;
    v->cross2Pos = h.mark2Position;
    v->cross1Angle = h.mark1Angle;
    v->cross2Angle = h.mark2Angle;
    v->cross1Scale = h.mark1Scale;
    v->cross2Scale = h.mark2Scale;
    log_debug("Nest->NestLoadFromHost, %d of %d pieces", put, int(h.pieceCount));
    EndLoad(s, h, load);
}

void CrashNestLoad(HN_NestSession& s0, const char* fileName)
{
    HN_NestView* v0 = s0.View();
    if (!v0 || !v0->loadNestFn || !fileName)
        return;
    const HN_LoadInfNestFn load = v0->loadNestFn;
    HN_NESTHEADER h;
    StartLoadHeader(s0, h);
    h.direct = 1;
    CopyBounded(h.fileName, sizeof h.fileName, fileName);
    load(&h, 0);
    if (StoredCount(h) < 1) {
        NoPiecesMessage(s0);
        EndLoad(s0, h, load);
        return;
    }
    HN_NestSession* target = &s0;
    const int current = s0.options ? s0.options->ilcalib.GetSide() : 0;
    // A nest of the other side goes to the partner session if that has a view and a layout.
    // Otherwise it is put on this one after a beep.
    if ((h.tableSide > 0 ? 1 : 0) != (current ? 1 : 0)) {
        HN_NestSession* partner = s0.partnerKey ? FindNestSession(s0.partnerKey) : nullptr;
        if (partner && partner->View() && partner->layout)
            target = partner;
        else
            HN_Beep();
    }
    HN_NestSession& s = *target;
    HN_NestView& v = *s.View();
    TakeHeaderSettings(s, h);
    v.FreeKus();
    // Unlike NestLoadFromHost this counts each placed piece on its layout piece; records with
    // unknown names are dropped.
    const int put = s.layout ? MapOntoLayout(s, v, h, true) : 0;
    v.UpdateScreenPoints(s);
    s.wholeNestMode = 0;
    if (s.pieceMenu) {
        s.pieceMenu->side = 0;
        s.pieceMenu->repeatKus = nullptr;
    }
    log_debug("Nest->CrashNestLoad, %d of %d pieces", put, int(h.pieceCount));
    load(&h, 1);
    HN_NotifySession(s, CHA_PUT);
    HN_RefreshSessionTools(s);
    HN_RepaintSession(s);
}

int HN_StoredNestSide(const HN_NestSession& s)
{
    // In a pair the session with the larger key is side 1: of keys 3 and 7, 7 gives 1 and 3 gives
    // 0. A session without partner is side 0.
    return s.partnerKey && s.key >= s.partnerKey ? 1 : 0;
}

// Adds to the pieces already on the view instead of replacing them. 0 means a missing header,
// session, view or layout, a side mismatch that could not be passed on, no room, or simply no
// known piece.
int HN_LoadNest(const HN_NESTHEADER* header, bool toPartner)
{
    HN_NestSession* s = g_NestSessions.GetActive();
    if (!header || !s)
        return 0;
    const HN_NESTHEADER& h = *header;
    if ((h.tableSide > 0 ? 1 : 0) != HN_StoredNestSide(*s)) {
        HN_NestSession* partner = s->partnerKey ? FindNestSession(s->partnerKey) : nullptr;
        if (!toPartner || !partner)
            return 0;
        s = partner;
    }
    HN_NestView* v = s->View();
    HN_NestLayout* l = s->layout;
    if (!v || !l)
        return 0;
    TakeHeaderSettings(*s, h);
    const int32_t n = StoredCount(h);
    // Room for all records is made in one step: 10 pieces held, 40 stored and capacity 50 lead to
    // a resize to 100.
    if (v->capacity <= uint32_t(v->count) + uint32_t(n) && !v->Resize(uint32_t(v->count) + 50 + uint32_t(n)))
        return 0;
    int put = 0;
    for (int32_t i = 0; i < n; ++i) {
        const HN_CLS_IOKUS& r = *h.pieces[i];
        // Only the first name decides, unlike in LayoutPieceOf; the piece is then copied from the
        // layout, and the record's outline is not used.
        const int name = l->pieceNames.IndexOfText(r.name1 ? r.name1 : "");
        if (name < 0)
            continue;
        const uint32_t t = l->FindKusByName(uint32_t(name));
        if (t >= l->pieceCount)
            continue;
        HN_NestKus& tpl = *l->pieces[t];
        HN_NestKus* k = HN_CopyLayoutPiece(tpl);
        if (!k)
            break;
        k->homePosition = tpl.position;
        k->angle = r.angle;
        k->flags = FlagsFromWord(k->flags, r.flags);
        k->materialIndex = tpl.materialIndex;
        k->pieceType = tpl.pieceType;
        k->countSide = int32_t(r.flags & 0x3);
        k->gap = r.gap;
        // 1 and 2 select a mirroring; any other value, 3 included, leaves the copy unmirrored.
        const uint32_t top = r.flags >> 24;
        if (top == 1)
            k->MirrorX();
        else if (top == 2)
            k->MirrorY();
        // Mirroring comes before the rotation because swapping the two would in general give
        // another outline. MoveToOrigin cancels the old place, so Move can be given the centre of
        // the stored box as the target.
        k->Rotate(r.angle);
        k->MoveToOrigin();
        k->Move(tagAPOINT((r.boundaryBox.left + r.boundaryBox.right) / 2, (r.boundaryBox.top + r.boundaryBox.bottom) / 2,
                          ATR()));
        const int32_t side = k->countSide;
        if (!HN_AppendNested(*s, *v, k))
            break;
        ++put;
        if (s->pieceMenu) {
            s->pieceMenu->side = side;
            s->pieceMenu->repeatKus = &tpl;
            CountPlacedKus(s->key);
        }
    }
    v->UpdateScreenPoints(*s);
    s->wholeNestMode = 1;
    if (s->pieceMenu) {
        s->pieceMenu->side = 0;
        s->pieceMenu->repeatKus = nullptr;
    }
    return put;
}
