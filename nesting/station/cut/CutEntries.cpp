/*
 * Takes a nesting window's request to cut or to switch vacuum zones, finds the device it concerns
 * and passes copies of the pieces on. Each request goes through Choose, which settles the device
 * number, and then Read, which fills in the rest of the same Device record; the vacuum and cutting
 * steps rely on both having succeeded. A cut also prepares its copies before they reach the
 * session's cutting object: outline once, inner lines clipped, overlaps with linked pieces
 * removed. The vacuum table belongs to the session's view and is shared by the cut and the hand
 * switching, so an active table decides the device of later hand requests.
 */
#include "nesting/station/cut/CutEntries.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/cut/HN_DeviceChoice.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/cut/VacuumTable.h"
#include "common/CLS_Language.h"
#include "common/MK_LIST.h"
#include "common/WinProc.h"
#include "common/MTH_Units.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Device areas, move origins and the device choice are all asked for in this one unit, thousandths
// of an inch, so they can be combined with piece coordinates without conversion.
const int NestUnit = MTH_Units::MILS;

void BoxId(HWND owner, uint16_t id, const char* fallback, uint16_t captionId, const char* captionFallback, UINT style)
{
    HN_MessageBox(owner, HN_String(id, fallback).c_str(), captionId, captionFallback, style);
}

// What an entry reads of its device.
struct Device
{
    // 0 stands for no device: a cancelled choice leaves it so. The other fields hold defaults
    // until Read has returned true.
    int32_t vcd = 0;
    HN_VCDInfo info;
    float originX = 0.0f;
    float originY = 0.0f;
    bool vacuum = false;  // a "Zund LC2400"
};

// The device of the session: the operator's choice, the table side's, or the active vacuum
// table's. false when the choice was cancelled.
bool Choose(HWND window, HN_NestSession& s, bool tableFirst, const char* where, Device& d)
{
    // The caller must have checked s.options; the view may be null, and the window offset then
    // counts as 0.
    const HN_NestView* v = s.View();
    if (tableFirst && v && v->vacuum && v->vacuum->IsActive()) {
        // The table's index counts from 0 and device numbers from 1, so index 0 gives device 1. An
        // active table is taken before the operator is asked, so zones are switched on the device
        // that holds them.
        d.vcd = v->vacuum->GetVcdIndex() + 1;
        return true;
    }
    const System& sys = s.options->system;
    if (sys.ChooseVCD) {
        DeviceChoice choice{};
        const DeviceChoicePlace place{window, v ? v->windowOffsetX : 0};
        d.vcd = choice.Show(window, place, g_CuttingOptions, NestUnit);
        if (d.vcd == 0) {
            log_debug("%s, spatny vyber v dialogu", where);
            return false;
        }
        return true;
    }
    // Of two partner sessions the one with the larger key takes the right device: key 5 with
    // partner 3 gets RightVCD, key 3 with partner 5 gets LeftVCD. A session without a partner gets
    // LeftVCD.
    d.vcd = s.partnerKey != 0 && s.partnerKey < s.key ? sys.RightVCD : sys.LeftVCD;
    return true;
}

// Reads the device through an interface object of its own, deleted on every path.
bool Read(HWND window, const char* where, Device& d)
{
    std::unique_ptr<HN_CutDevice> o = HN_MakeCutDevice(NestUnit);
    if (!o) {
        log_debug("%s, nema pamet", where);
        return false;
    }
    o->SetWMode(0);
    if (!o->GetInfoVCD(d.vcd, NestUnit, d.info)) {
        HN_MessageBox(nullptr, o->GetErrorText(), 2709, "Sarvel Nesting", MB_ICONINFORMATION);
        return false;
    }
    // The device is selected before its driver starts, and the move origins are read while the
    // driver runs; FreeDriver then ends it, so no started driver is left behind for the cut.
    o->SelectVCD(d.vcd);
    if (!o->InitDriver()) {
        HN_MessageBox(window, o->GetErrorText(), 1117, "Device Error...", MB_ICONSTOP);
        log_debug("%s, chyba inicializace CAWJ", where);
        return false;
    }
    d.originX = o->GetMoveOriginX(NestUnit);
    d.originY = o->GetMoveOriginY(NestUnit);
    o->FreeDriver();
    // An exact match of the model text; this flag alone decides whether any vacuum step is taken.
    d.vacuum = d.info.model == "Zund LC2400";
    return true;
}

// Copies of the pieces; null when memory runs out.
std::unique_ptr<MK_LIST<HN_NestKus>> Copies(HN_NestKus** pieces, int32_t count)
{
    // A null pieces array gives an empty list, not null; null entries are skipped, so the list can
    // be shorter than count.
    std::unique_ptr<MK_LIST<HN_NestKus>> list(new (std::nothrow) MK_LIST<HN_NestKus>);
    if (!list)
        return nullptr;
    for (int32_t i = 0; pieces && i < count; ++i)
        if (pieces[i] && !list->Add(pieces[i]))
            return nullptr;
    return list;
}

void TellPartner(const HN_NestSession& s)
{
    // Key 0 means no partner. A partner whose session is no longer found is passed over silently.
    if (!s.partnerKey)
        return;
    if (const HN_NestSession* p = FindNestSession(s.partnerKey))
        HN_NotifySession(*p, CHA_VACUUMCUT);
}

// Returns 1 also when there was nothing to switch, and 0 when a check, the device or memory
// failed. The withWindow flag changes the log name, the smallest count accepted and whether the
// vacuum window is opened.
int HandVacuum(HWND window, HN_NestKus** pieces, int32_t count, uint8_t release, bool withWindow)
{
    const char* where = withWindow ? "CutFce->TWC_HandVacuum" : "CutFce->TWC_NCHandVacuum";
    log_debug("%s,start", where);
    // Switching on with the window accepts a count of 0, without it at least one piece is needed.
    // A release passes with any count, because 0 and negative counts select what is released.
    if ((withWindow ? count < 0 : count < 1) && !release) {
        log_debug("%s, NO Pieces and stop", where);
        return 0;
    }
    HN_NestSession* s = HN_FrameSession(window);
    HN_NestView* v = s ? s->View() : nullptr;
    if (!s || !s->options || !v || !v->vacuum)
        return 0;
    VacuumTable& table = *v->vacuum;
    // With no active table there is nothing to release; leaving here spares the operator the
    // device choice.
    if (!table.IsActive() && release)
        return 1;
    Device d;
    if (!Choose(window, *s, true, where, d) || !Read(window, where, d))
        return 0;
    // A device without vacuum zones is not a failure: the request ends as done.
    if (!d.vacuum) {
        log_debug("%s,stop", where);
        return 1;
    }
    const float W = d.info.areaX, D = d.info.areaY;
    const uint8_t columns = s->options->system.VacuumSelCol;
    if (!release) {
        if (pieces) {
            std::unique_ptr<MK_LIST<HN_NestKus>> list = Copies(pieces, count);
            if (!list) {
                log_debug("%s, nema pamet pro list", where);
                return 0;
            }
            // The zones are set up before the partner is told and before the window opens on them.
            table.InitVacuum(list.get(), W, D, d.originX, d.originY, columns);
            TellPartner(*s);
            if (withWindow)
                table.SetVacuum(window, W, D, d.originX, d.originY, s);
        }
    } else if (pieces && count >= 1) {
        std::unique_ptr<MK_LIST<HN_NestKus>> list = Copies(pieces, count);
        if (!list) {
            log_debug("%s, nema pamet pro list", where);
            return 0;
        }
        table.FreeVacuum(list.get(), W, D, d.originX, d.originY, columns);
    } else if (pieces && count == 0) {
        // The part of the sheet to clear. With a partner each window clears its own half: for w =
        // 59000, an offset of 0 or less clears x from 0 to 29500, a positive one from 29500 to
        // 59000. Without a partner the full width is cleared.
        const float w = float(s->matWidth - s->options->area.right);
        const float h = float(s->matLength - s->options->area.bottom);
        float x0 = 0.0f, x1 = w;
        if (s->partnerKey) {
            if (v->windowOffsetX <= 0)
                x1 = w / 2.0f;
            else
                x0 = w / 2.0f;
        }
        table.ClearRect(x0, 0.0f, x1, h, W, D, d.originX, d.originY);
    } else {
        // Reached with a null array, whatever the count, or with a negative count.
        table.Deactivate();
    }
    log_debug("%s,stop", where);
    return 1;
}

// The pieces whose outline lies wholly on others: their cut is removed, so they are not cut and
// do not count as cut.
void TellCovered(HWND window, const std::vector<std::string>& names)
{
    CutTellPieces(window, 1144,
                  "%d piece(s) lie wholly on other pieces: their outline is not cut and they are not counted as cut:\r\n",
                  names, 1138, "Overlapping");
}

}  // namespace

std::string CutPieceName(const HN_NestSession& s, const HN_NestKus& k)
{
    // An empty first name becomes "?", so a message never shows a blank entry; "Front" and "L"
    // give "Front L".
    const CLS_IOKUS r = k.GetIOKUS(s.layout);
    std::string t = r.name1 && *r.name1 ? r.name1 : "?";
    if (r.name2 && *r.name2)
        t += std::string(" ") + r.name2;
    return t;
}

namespace {

// Copies the pieces to cut, each cut once and kept off the pieces it lies on, and tells the
// operator which of them are covered or draw beyond their outline. False when memory ran out.
bool CopyForCut(HWND window, const HN_NestSession& s, HN_NestKus** pieces, int32_t count,
                std::unique_ptr<MK_LIST<HN_NestKus>>& list, std::vector<int32_t>& uncut,
                std::vector<std::vector<CutCover>>& covers)
{
    list.reset(new (std::nothrow) MK_LIST<HN_NestKus>);
    if (!list) {
        log_debug("CutFce->ILCCut, nema pamet pro list");
        return false;
    }
    log_debug("CutFce->ILCCut, start overlapping");
    std::vector<std::string> covered, outside;
    for (int32_t i = 0; i < count; ++i) {
        if (!pieces[i])
            continue;
        std::unique_ptr<HN_NestKus> copy;
        try {
            // The copy constructor may throw; it is caught here so that callers see a plain false.
            copy.reset(new HN_NestKus(*pieces[i]));
        } catch (...) {
            log_debug("CutFce->ILCCut, nema pamet pro list");
            return false;
        }
        // The knife goes round the piece once, and the pen draws on this piece only: its
        // lines end where its outline does.
        int32_t beyond = 0;
        // The outline is reduced to one pass first, then the inner lines are clipped against it. A
        // memory shortage in either is reported, and the piece still goes on to the list.
        if (CutOutlineOnce(copy.get()) < 0 || CutClipInnerLines(copy.get(), &beyond) < 0)
            BoxId(window, 1141, "No allocated memory", 1138, "Overlapping", MB_ICONSTOP);
        // The number in brackets counts the closed inner contours reaching beyond the outline, for
        // example "Front L (2)".
        if (beyond > 0)
            outside.push_back(CutPieceName(s, *copy) + " (" + std::to_string(beyond) + ")");
        // Taken before the overlap step: a piece whose outline already had no pen-down point is
        // then not reported as covered by another.
        const bool cut = !CutOutlineRemoved(*copy);
        std::vector<CutCover> over;
        if (copy->flags & HN_NestKus::FLAG_HAS_LINKS) {
            // Links are read from the caller's piece and bounded by MaxLinks as well as by
            // linkCount. Each pass works on the result of the one before, so the overlaps of
            // several linked pieces add up.
            for (int32_t l = 0; l < pieces[i]->linkCount && l < HN_NestKus::MaxLinks; ++l) {
                const HN_NestKus* b = pieces[i]->links[l];
                if (!b)
                    continue;
                // The label is written at Start, when the nest may have changed: the piece
                // it keeps off is taken now.
                if (b->points && b->outerCount >= 3 && b->pointCount >= b->outerCount)
                    over.push_back({std::vector<tagAPOINT>(b->points, b->points + b->pointCount), b->outerCount});
                const int r = CutOverlap(copy.get(), b);
                if (r == -3)
                    BoxId(window, 1141, "No allocated memory", 1138, "Overlapping", MB_ICONSTOP);
                else if (r == -2)
                    BoxId(window, 1139, "too many intersections", 1138, "Overlapping", MB_ICONSTOP);
            }
        }
        if (cut && CutOutlineRemoved(*copy)) {
            covered.push_back(CutPieceName(s, *copy));
            // The index the piece is about to get in the list, not its index in pieces: with {A,
            // null, B} and B covered, 1 is stored.
            uncut.push_back(int32_t(list->GetCount()));
        }
        if (!list->Add(copy.get())) {
            log_debug("CutFce->ILCCut, nema pamet pro list");
            return false;
        }
        // One entry for each piece added, empty when nothing lies on it, so covers and list keep
        // the same indexes.
        covers.push_back(std::move(over));
    }
    log_debug("CutFce->ILCCut, stop overlapping");
    if (!covered.empty())
        TellCovered(window, covered);
    CutTellContoursBeyond(window, outside);
    return true;
}

}  // namespace

int ILCCut(HWND window, HN_NestKus** pieces, int32_t count)
{
    const char* where = "CutFce->ILCCut";
    log_debug("CutFce->ILCCut,start");
    if (count < 1) {
        log_debug("CutFce->ILCCut, NO Pieces and stop");
        return 0;
    }
    HN_NestSession* s = HN_FrameSession(window);
    if (!s || !s->options)
        return 0;
    Device d;
    if (!Choose(window, *s, false, where, d) || !Read(window, where, d))
        return 0;
    if (!s->cutting) {
        BoxId(window, 5005, "Wrong choice ?\r\nObject of the cutting cannot be initialized", 2709, "Sarvel Nesting",
              MB_ICONSTOP);
        log_debug("CutFce->ILCCut, nenaalokovany cut");
        return 0;
    }
    // One cut at a time: a session still open is refused before any copying or vacuum switching.
    if (!s->cutting->IsClosed()) {
        BoxId(window, 1121, "Sorry, device is already open.", 1117, "Device Error...", MB_ICONSTOP);
        log_debug("CutFce->ILCCut, jeste reze");
        return 0;
    }
    std::unique_ptr<MK_LIST<HN_NestKus>> list;
    std::vector<int32_t> uncut;
    std::vector<std::vector<CutCover>> covers;
    // With a null pieces array the list stays null; the vacuum is then left alone and Open
    // receives null.
    if (pieces && !CopyForCut(window, *s, pieces, count, list, uncut, covers))
        return 0;
    if (d.vacuum) {
        HN_NestView* v = s->View();
        if (v && v->vacuum && list) {
            v->vacuum->InitVacuum(list.get(), d.info.areaX, d.info.areaY, d.originX, d.originY,
                                  s->options->system.VacuumSelCol);
            TellPartner(*s);
            v->vacuum->SetVacuum(window, d.info.areaX, d.info.areaY, d.originX, d.originY, s);
            v->vacuum->FreeDerOda();
        }
    }
    s->cutting->Open(s, window, list.get(), d.vcd, d.info.name.c_str(), d.vcd, "");
    // Both vectors are indexed by position in the list given to Open, so they must come from the
    // same CopyForCut call.
    s->cutting->uncut = uncut;
    s->cutting->covers = std::move(covers);
    log_debug("CutFce->ILCCut,stop");
    return 1;
}

int TWC_HandVacuum(HWND window, HN_NestKus** pieces, int32_t count, uint8_t release)
{
    return HandVacuum(window, pieces, count, release, true);
}

int TWC_NCHandVacuum(HWND window, HN_NestKus** pieces, int32_t count, uint8_t release)
{
    // No vacuum window is opened, and a count of 0 does something only with release set.
    return HandVacuum(window, pieces, count, release, false);
}
