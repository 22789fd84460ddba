/*
 * Ends a nest and hands its results back to the caller's input block, and puts stored results back
 * into a window. EndNest goes through the areas: it copies out names, placements or cut counts,
 * then empties the windows with FreeNestWindow, and only then deletes the objects the area's
 * sessions hold. StoreEntries and PlaceResultPieces are counterparts, one writing the placed
 * pieces as HN_RESULTKUS entries and the other rebuilding pieces from them. The quantity functions
 * work on the piece being repeated, held in the session's pieceMenu, and on the side chosen there.
 */
#include "nesting/station/model/HN_EndNest.h"
#include "common/CLS_Language.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/Log.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_CursorKus.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A projector area has two windows whatever its window count says; otherwise 0 or 1 gives one
// window, and 2 or more gives two.
int WindowsOf(const HN_LOADAREA& area)
{
    return (area.flags & HN_LOADAREA::Projector) || area.windows >= 2 ? 2 : 1;
}

// Text that is too long is cut to size - 1 characters and still terminated; a null text becomes an
// empty one.
void CopyBounded(char* out, size_t size, const char* text)
{
    snprintf(out, size, "%s", text ? text : "");
}

// 1 for the area's first window, 2 for its second.
int WindowNumber(const HN_NestSession& s)
{
    // The key is tested as a signed number first, so that a negative one cannot match a large
    // session key after the cast. Without a layout the window counts as the first.
    return s.layout && s.layout->viewKeys[1] > 0 && uint32_t(s.layout->viewKeys[1]) == s.key ? 2 : 1;
}

void Counts(int32_t materialIndex, int32_t* s, int32_t* f)
{
    *s = HN_MaterialTable::GetMaterialStratification(materialIndex);
    *f = HN_MaterialTable::GetMaterialFlipped(materialIndex);
}

}  // namespace

void HN_PlacementCounts(int32_t materialIndex, int32_t* stratification, int32_t* flipped)
{
    // Counts writes through both its pointers, so locals take the values and a caller may pass
    // null for either one.
    int32_t s, f;
    Counts(materialIndex, &s, &f);
    if (stratification)
        *stratification = s;
    if (flipped)
        *flipped = f;
}

// ---------------------------------------------------------------------------------------------

void FreeNestWindow(HN_NestSession& s)
{
    // Empties the window but leaves the view, layout and pieceMenu objects in place;
    // DeleteAreaObjects removes the layout and the menu later. Freed pointers are set to null, so
    // a second call finds nothing left to free.
    if (HN_NestView* v = s.View()) {
        v->Reset();
        delete v->material;
        v->material = nullptr;
    }
    if (s.layout)
        s.layout->ClearPieces();
    if (HN_HandState* h = s.pieceMenu) {
        // The pieces on the cursor are private copies: none is kept past the window.
        delete h->cursor;
        h->cursor = nullptr;
        // Only forgotten, not deleted: unlike the cursor and group pieces, this one is not owned
        // here.
        h->repeatKus = nullptr;
        for (int32_t i = 0; h->groupKus && i < h->groupCount; ++i)
            delete h->groupKus[i];
        // The pieces are C++ objects and go by delete, while the array holding them comes from the
        // SvHeap functions and must go back there.
        SvHeapFree(h->groupKus);
        h->groupKus = nullptr;
        h->groupCount = 0;
    }
    SvHeapFree(s.matDir);
    SvHeapFree(s.matName);
    s.matDir = s.matName = nullptr;
    delete s.units;
    s.units = nullptr;
    HN_ReleaseCutting(s.cutting);
    s.cutting = nullptr;
    // EndNest reads the material length and hasMaterial for its caller, so it has to do that
    // before this point.
    s.matLength = 0;
    s.hasMaterial = 0;
    s.withQuantities = 0;
}

namespace {

// The entries of one window's nest behind those the buffer holds; false when it cannot grow.
bool StoreEntries(HN_RESULTPAIR& pair, bool fresh, const HN_NestSession& s, int window)
{
    // The caller has made sure that the view exists; its first count pieces must all be non-null.
    const HN_NestView* v = s.View();
    const uint32_t add = uint32_t(v->count);
    // New entries go behind the kept ones: after 3 pieces of window 1, the 2 of window 2 become
    // entries 3 and 4, and the count is 5. A fresh start drops the old entries first.
    const uint32_t keep = fresh ? 0 : pair.count;
    if (fresh) {
        SvHeapFree(pair.entries);
        pair.entries = nullptr;
        pair.count = 0;
    }
    // The extra byte keeps the request above zero even with no entries at all.
    const size_t bytes = (size_t(keep) + add) * sizeof(HN_RESULTKUS) + 1;
    // The result goes into a local first, so that on failure the pair still has its pointer and
    // count.
    auto* grown = static_cast<HN_RESULTKUS*>(SvHeapRealloc(pair.entries, bytes));
    if (!grown)
        return false;
    pair.entries = grown;
    for (uint32_t j = 0; j < add; ++j) {
        const HN_NestKus& k = *v->pieces[j];
        HN_RESULTKUS& e = pair.entries[keep + j];
        e.position = k.position;
        e.angle = k.angle;
        // Only the low five flag bits are stored, the same ones PlaceResultPieces puts back: 0x2A
        // is stored as 0x0A.
        e.flags = uint16_t(k.flags & 0x1F);
        e.reserved1 = 0;
        const CLS_String* name = s.layout ? s.layout->pieceNames.Get(k.nameIndex) : nullptr;
        // Clearing the whole field and copying at most its size less one leaves the name
        // terminated. Without a layout or a name it stays empty.
        memset(e.name, 0, sizeof e.name);
        if (name)
            memcpy(e.name, name->c_str(), std::min<size_t>(name->length(), sizeof e.name - 1));
        e.countSide = k.countSide;
        e.window = window;
        e.reserved2 = 0;
    }
    pair.count = keep + add;
    return true;
}

// Both sessions of an area may share one layout. The first session's layout is therefore deleted
// once, after the loop, and the second's inside the loop only when it is a different one.
void DeleteAreaObjects(HN_NestSession* sessions[2])
{
    HN_NestLayout* layout = sessions[0] ? sessions[0]->layout : nullptr;
    for (int k = 0; k < 2; ++k) {
        HN_NestSession* s = sessions[k];
        if (!s)
            continue;
        if (s->layout && s->layout != layout)
            delete s->layout;
        s->layout = nullptr;
        delete s->options;
        s->options = nullptr;
        if (s->pieceMenu) {
            s->pieceMenu->FreeSelection();
            delete s->pieceMenu;
            s->pieceMenu = nullptr;
        }
        // cutSequence points two elements past the start of its block, so the block's address is
        // two back. Null is tested first, since stepping back from it would give a meaningless
        // address.
        SvHeapFree(s->cutSequence ? s->cutSequence - 2 : nullptr);
        s->cutSequence = nullptr;
    }
    delete layout;
}

}  // namespace

// Returns 1 only when there is a block, all entries could be stored and the block's status is 0.
// With a null block no area is handled, but the sessions are still freed.
int32_t EndNest(HN_NESTINPUT* block)
{
    log_debug("HnComn->EndNest, start");
    bool failed = false;
    for (int32_t a = 0; block && block->areas && a < block->areaCount; ++a) {
        HN_LOADAREA& area = block->areas[a];
        HN_NestSession* s1 = g_NestSessions.FindByIndex(a);
        if (!s1)
            continue;
        // The second window has the key after the first's. That key may also belong to another
        // area's session, hence the check of the area index.
        HN_NestSession* s2 = FindNestSession(s1->key + 1);
        if (s2 && s2->areaIndex != a)
            s2 = nullptr;
        const int w = s2 ? WindowsOf(area) : 1;
        HN_NestSession* sessions[2] = {s1, w == 2 ? s2 : nullptr};

        if (HN_NestLayout* l = s1->layout) {
            // One number holds both list positions, size times 1000 plus width: 12034 means size
            // 12 and width 34.
            const int32_t code = l->currentSizeWidth;
            CopyBounded(area.currentSize, sizeof area.currentSize, l->sizeNames.GetAt(code / 1000));
            CopyBounded(area.currentWidth, sizeof area.currentWidth, l->widthNames.GetAt(code % 1000));
            CopyBounded(area.currentText, sizeof area.currentText, l->currentMaterialText.c_str());
        }

        if (!(area.flags & HN_LOADAREA::ShowWindow)) {
            // Every window's entries are written before any window is freed: freeing empties
            // the layout's names, which the entries of the second window still need.
            bool fresh = true;
            for (int k = 0; k < w && !failed; ++k) {
                HN_NestSession* s = sessions[k];
                const HN_NestView* v = s ? s->View() : nullptr;
                if (!v || v->count < 1)
                    continue;
                // A refusal skips this window's entries and its other output values, but the
                // window is still freed below. As fresh then stays true, the next window stored
                // replaces the old entries instead of adding to them.
                if (s->inputMark == 11035 && !HN_AskToStore(1101, "Store nest data before closing", 1102, "End nesting"))
                    continue;
                if (area.previousResults) {
                    if (!StoreEntries(*area.previousResults, fresh, *s, k + 1)) {
                        block->status |= HN_NESTINPUT::StatusResultBuffer;
                        // The mark holds for the areas that follow too: no more entries are
                        // stored, yet their windows and objects are still freed.
                        failed = true;
                        break;
                    }
                    fresh = false;
                }
                if (area.resultValueRef)
                    *area.resultValueRef = 0;
                // With two windows the later one's width and length overwrite the earlier one's.
                if (!s->hasMaterial) {
                    if (area.widthRef)
                        *area.widthRef = s->matWidth;
                    if (area.lengthRef)
                        *area.lengthRef = s->matLength;
                }
            }
            for (int k = 0; k < w; ++k)
                if (sessions[k])
                    FreeNestWindow(*sessions[k]);
        } else {
            const HN_NestLayout* l = s1->layout;
            // Layout pieces and the caller's pieces are matched by index, up to the shorter of the
            // two lists. The counts must be read before FreeNestWindow clears the layout's pieces.
            for (uint32_t k = 0; l && area.pieces && k < l->pieceCount && int32_t(k) < area.pieceCount; ++k) {
                HN_CLS_IOKUS* r = area.pieces[k];
                if (!r)
                    continue;
                r->cutOriginals = uint16_t(l->pieces[k]->placed);
                r->cutFlipped = uint16_t(l->pieces[k]->placedFlipped);
            }
            if (sessions[1])
                FreeNestWindow(*sessions[1]);
            FreeNestWindow(*s1);
        }
        // Comes after the windows are emptied, because FreeNestWindow still reaches the layout and
        // the menu through the session.
        DeleteAreaObjects(sessions);
    }
    // Waits until the loop is done, as each round looks up its sessions in this table.
    g_NestSessions.Free();
    log_debug("HnComn->EndNest, stop");
    return !failed && block && block->status == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------

void PlaceResultPieces(HN_NestSession& s, const HN_RESULTPAIR& pair)
{
    HN_NestView* v = s.View();
    HN_NestLayout* l = s.layout;
    if (!v || !l || !pair.entries || pair.count == 0)
        return;
    // Reckons with all entries of the pair, including the other window's, so the loop below needs
    // no further growth. With 10 pieces, 5 entries and a capacity of 15, the view is resized to
    // 65.
    if (v->capacity <= uint32_t(v->count) + pair.count &&
        !v->Resize(uint32_t(v->count) + 50 + pair.count))
        return;
    const int window = WindowNumber(s);
    for (uint32_t i = 0; i < pair.count; ++i) {
        const HN_RESULTKUS& e = pair.entries[i];
        // The buffer holds the entries of both windows one after the other; each window picks out
        // its own.
        if (e.window != window)
            continue;
        // One byte longer than the field and zeroed, so that a name filling the field is still
        // terminated.
        char name[sizeof e.name + 1] = {};
        memcpy(name, e.name, sizeof e.name);
        const int nameIndex = l->pieceNames.IndexOfText(name);
        if (nameIndex < 0)
            continue;
        const uint32_t t = l->FindKusByName(uint32_t(nameIndex));
        if (t >= l->pieceCount)
            continue;
        HN_NestKus& tpl = *l->pieces[t];
        // The view gets a copy of its own; the layout's piece remains the template and carries the
        // placed counts.
        HN_NestKus* k = HN_CopyLayoutPiece(tpl);
        if (!k)
            return;
        k->angle = e.angle;
        // The low five bits come from the entry and the higher ones from the template: 0x63 with
        // an entry of 0x0A gives 0x6A.
        k->flags = uint16_t((k->flags & ~0x1Fu) | (e.flags & 0x1F));
        k->countSide = e.countSide;
        // Of the two lowest bits, 1 mirrors in X and 2 in Y; 0 and 3 leave the shape as it is.
        const int mirror = e.flags & 0x3;
        if (mirror == 1)
            k->MirrorX();
        else if (mirror == 2)
            k->MirrorY();
        // The order matters: the shape is mirrored, then turned, then brought to the origin, so
        // that the stored position can be applied as a plain shift.
        k->Rotate(e.angle);
        k->MoveToOrigin();
        k->Move(e.position);
        // With quantities the side stored in the entry decides; otherwise the side now chosen in
        // the menu, or the normal side when there is no menu.
        const bool normalSide = s.withQuantities ? e.countSide == 0 : (s.pieceMenu ? s.pieceMenu->side == 0 : true);
        if (normalSide)
            ++tpl.placed;
        else
            ++tpl.placedFlipped;
        const int32_t slot = v->count;
        // Room for two numbers per point, x and y: 12 points need 24. A piece without points still
        // gets room for one.
        v->screenPoints[slot] = SvHeapAllocArray<int32_t>(size_t(k->pointCount > 0 ? k->pointCount : 1) * 2);
        v->pieces[slot] = k;
        ++v->count;
        v->ScreenPointsChanged();
    }
}

// Books one placement of the repeated piece. With quantities, S = 2 and F = 1 add 2 normal and 1
// flipped on side 0, but 1 normal and 2 flipped on the other side. Without quantities only the
// chosen side grows, by one.
void CountPlacedKus(uint32_t key)
{
    HN_NestSession* s = FindNestSession(key);
    HN_NestKus* t = s && s->pieceMenu ? s->pieceMenu->repeatKus : nullptr;
    if (!t)
        return;
    const int side = s->pieceMenu->side;
    if (s->withQuantities) {
        int32_t S, F;
        Counts(t->materialIndex, &S, &F);
        t->placed += side == 0 ? S : F;
        t->placedFlipped += side == 0 ? F : S;
    } else if (side == 0) {
        ++t->placed;
    } else {
        ++t->placedFlipped;
    }
}

// Tells whether n more placements are allowed: 1 yes, 0 no. It also answers 1 when there is
// nothing to check: check is 0, the session has no quantities or no piece is being repeated.
int CheckKusQuantity(HN_NestSession& s, int32_t n, int quiet, int check)
{
    HN_NestKus* t = s.pieceMenu ? s.pieceMenu->repeatKus : nullptr;
    if (!check || !s.withQuantities || !t)
        return 1;
    int32_t S, F;
    Counts(t->materialIndex, &S, &F);
    const int side = s.pieceMenu->side;
    // Held in 64 bits, so that n times a multiplier cannot overflow.
    const int64_t a = side == 0 ? S : F;
    const int64_t b = side == 0 ? F : S;
    const int64_t placed = t->placed, placedF = t->placedFlipped;
    if (placed + n * a <= t->quantity && placedF + n * b <= t->quantityFlipped)
        return 1;
    // The own side decides, counted with the material's multiplier as a placement counts.
    const bool refused = side == 0 ? placed + n * a > t->quantity : placedF + n * b > t->quantityFlipped;
    // An excess on the other side alone is let through. On side 0 with S = 2, F = 1, 8 of 10
    // normal and 4 of 4 flipped placed, one more gives 10 and 5 and is allowed, while two more
    // give 12 normal and are refused.
    if (!refused)
        return 1;
    // Without quiet a refusal also ends the repeating, so the caller must not expect repeatKus to
    // survive it.
    if (!quiet)
        RefuseQuantity(s);
    return 0;
}

// Without an active session nothing limits the placement, so the answer is 1.
int CheckKusQuantity(int32_t n, int quiet, int check)
{
    HN_NestSession* s = g_NestSessions.GetActive();
    return s ? CheckKusQuantity(*s, n, quiet, check) : 1;
}

// Forgetting the repeated piece makes later calls of CountPlacedKus do nothing until another one
// is set.
void RefuseQuantity(HN_NestSession& s)
{
    HN_Beep();
    if (s.pieceMenu) {
        s.pieceMenu->cursorParked = 0;
        s.pieceMenu->repeatKus = nullptr;
    }
}

void RefuseQuantity()
{
    // The session's version beeps itself, so the separate beep is only for the case without a
    // session and is heard once either way.
    if (HN_NestSession* s = g_NestSessions.GetActive())
        RefuseQuantity(*s);
    else
        HN_Beep();
}

// ---------------------------------------------------------------------------------------------

bool HN_AskToStore(uint16_t textId, const char* text, uint16_t captionId, const char* caption)
{
    // The strings from LangText last until the call returns, which keeps the c_str pointers valid
    // while the question is shown.
    return HN_AskStoreQuestion(LangText(textId, text).c_str(), LangText(captionId, caption).c_str());
}
