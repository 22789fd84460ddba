// The bridge to the automatic nesting library.
#include "nesting/station/model/HN_Nestomat.h"
#include "nesting/station/model/HN_AutoNest.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestExchange.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/NestomatParam.h"
#include "common/ModulePath.h"
#include "common/SvHeap.h"
#include "runtime/Log.h"
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

// Empty means the module's own folder; HN_SetNestomatFolder keeps a non-empty value ending in a
// backslash.
std::string g_folder;
int g_present = -1;  // -1 not asked yet

// The material's layers for a side, at least 1.
uint32_t Layers(int32_t materialIndex, bool flipped)
{
    // Both counts start at 1, and anything below 1 is raised to 1, because FillPieces divides by
    // the result.
    int32_t S = 1, F = 1;
    HN_PlacementCounts(materialIndex, &S, &F);
    const int32_t n = flipped ? F : S;
    return n < 1 ? 1u : uint32_t(n);
}

// One side of one piece: index is its place in the layout's pieces, side is 1 for the normal side
// and -1 for the flipped one. FillPieces multiplies the two into the id handed to the library.
struct Pair {
    uint32_t index;
    int side;
};

}  // namespace

std::string HN_NestomatPath()
{
    // The name is appended without a separator, so the folder must already end in one.
    const std::string folder = g_folder.empty() ? GetModuleFolder(HMODULE(HN_ModuleInstance())) : g_folder;
    return folder + "NESTOMAT.DLL";
}

void HN_SetNestomatFolder(const char* folder)
{
    g_folder = folder ? folder : "";
    // Slashes become backslashes and a missing last one is added: "C:/lib" is kept as "C:\lib\".
    for (char& c : g_folder)
        if (c == '/')
            c = '\\';
    if (!g_folder.empty() && g_folder.back() != '\\' && g_folder.back() != '/')
        g_folder += '\\';
    // Forgets the cached answer, so that the next IsNestomatPresent looks in the new folder.
    g_present = -1;
}

bool IsNestomatPresent()
{
    // Loading would run the library's start code on every toolbar refresh: the file is enough.
    if (g_present < 0) {
        const DWORD a = GetFileAttributesA(HN_NestomatPath().c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, so it is ruled out before the directory bit
        // is tested. A directory of that name counts as absent.
        g_present = a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    }
    return g_present == 1;
}

namespace {

// The pieces still wanted, by name, through the piece menu's material and style choice: one pair
// per side with pieces left; points, the outline points they bring.
std::vector<Pair> WantedPieces(const HN_NestLayout& l, size_t& points)
{
    std::vector<Pair> pairs;
    points = 0;
    // A negative selection, or one past the end of the name list, means no restriction.
    const bool allMaterials = l.materialSelection < 0 || uint32_t(l.materialSelection) >= l.materialNames.GetCount();
    const bool allStyles = l.styleSelection < 0 || uint32_t(l.styleSelection) >= l.styleNames.GetCount();
    // Going through the names outside and the pieces inside groups the pairs by name, whatever the
    // order of the pieces in the layout.
    for (uint32_t n = 0; n < l.pieceNames.GetCount(); ++n)
        for (uint32_t i = 0; i < l.pieceCount; ++i) {
            const HN_NestKus& k = *l.pieces[i];
            if (k.nameIndex != n || (!allMaterials && k.materialNameIndex != l.materialSelection) ||
                (!allStyles && int32_t(k.styleIndex) != l.styleSelection))
                continue;
            if (k.quantity > k.placed) {
                pairs.push_back({i, 1});
                // This sum sizes the Points block, so it must count outline points just as
                // FillPieces writes them, once per side and never below 0.
                points += size_t(std::max(0, k.outerCount));
            }
            if (k.quantityFlipped > k.placedFlipped) {
                pairs.push_back({i, -1});
                points += size_t(std::max(0, k.outerCount));
            }
            // With one material and one style fixed, the first match settles the name. With either
            // left open, several pieces can share the name and the search goes on.
            if (!allMaterials && !allStyles)
                break;
        }
    return pairs;
}

// The library's pieces and points filled from the wanted pairs (a flipped side mirrored); the
// ids offered.
std::set<int32_t> FillPieces(NESTOMAT_PARAM& p, const HN_NestLayout& l, const std::vector<Pair>& pairs)
{
    std::set<int32_t> offered;
    int32_t next = 0;
    for (size_t j = 0; j < pairs.size(); ++j) {
        const HN_NestKus& k = *l.pieces[pairs[j].index];
        const tagAPOINT* src = k.points;
        std::unique_ptr<HN_NestKus> mirrored;
        // The mirroring is done on a copy, which leaves the layout's piece untouched. If the copy
        // fails, the entry is still written with 0 points, so Pieces[j] stays in step with
        // pairs[j].
        if (pairs[j].side < 0 && k.points) {
            try {
                mirrored.reset(new HN_NestKus(k));
                mirrored->MirrorX();
                src = mirrored->points;
            } catch (...) {
                src = nullptr;
            }
        }
        const int32_t n = src ? std::max(0, k.outerCount) : 0;
        for (int32_t q = 0; q < n; ++q) {
            NESTOMAT_POINT& pt = p.Points[next + q];
            // The first point of each outline has flag 0 and the others 1, so four points give 0,
            // 1, 1, 1.
            pt.Flags = q == 0 ? 0 : 1;
            pt.X = src[q].x;
            pt.Y = src[q].y;
        }
        NESTOMAT_PIECE& e = p.Pieces[j];
        e.FirstPoint = next;
        e.PointCount = n;
        // Adding 1 keeps the id away from 0, which could not carry a sign: index 0 gives 1, or -1
        // when flipped. PutResults turns it back with abs(Id) - 1.
        e.Id = int32_t(pairs[j].index + 1) * pairs[j].side;
        const int32_t left = pairs[j].side > 0 ? k.quantity - k.placed : k.quantityFlipped - k.placedFlipped;
        // Whole division: 5 pieces left on 2 layers are offered as 2.
        e.Quantity = uint32_t(left) / Layers(k.materialIndex, pairs[j].side < 0);
        offered.insert(e.Id);
        // The outlines lie end to end in Points: with 4 and 6 points they start at 0 and 4, and
        // the next one at 10.
        next += n;
    }
    return offered;
}

// The library's answers put into the view, each checked first (an id offered, a finite place in
// range, inside the material); results, how many there were. The number put.
int PutResults(HN_NestSession& s, HN_NestView* v, HN_HandState& h, HN_NestLayout& l, const NESTOMAT_PARAM& p,
               const std::set<int32_t>& offered, int32_t& results)
{
    results = p.Results ? std::max(0, p.ResultCount) : 0;
    int put = 0;
    for (int32_t r = 0; r < results; ++r) {
        const NESTOMAT_RESULT& res = p.Results[r];
        // The test against the offered ids must come before the lookup below, which uses the id as
        // an index into the pieces without checking it again.
        if (!offered.count(res.Id) || !std::isfinite(res.X) || !std::isfinite(res.Y) || !std::isfinite(res.Angle) ||
            std::fabs(res.X) > 1e9 || std::fabs(res.Y) > 1e9) {
            log_debug("Auto->RunNestomat, result %d skipped (id %d)", int(r), int(res.Id));
            continue;
        }
        HN_NestKus& t = *l.pieces[uint32_t(std::abs(res.Id)) - 1];
        std::unique_ptr<HN_NestKus> k;
        try {
            k.reset(new HN_NestKus(t));
        } catch (...) {
            // Running out of memory ends the loop; copies put before this stay on the nest and are
            // still counted.
            break;
        }
        const bool flipped = res.Id <= 0;
        // Clears the low five bits, among them the cut state in bits 3 and 4, so the copy starts
        // without the source piece's state.
        k->flags = uint16_t(k->flags & ~(0x1Fu));
        k->countSide = flipped ? 1 : 0;
        if (flipped) {
            k->flags |= 1;
            k->MirrorX();
        }
        // Mirroring comes before turning because the library was given the mirrored outline and
        // its angle refers to that. Swapping the two steps would turn flipped pieces the wrong
        // way.
        RotatePoints(k->points, k->pointCount, res.Angle, nullptr);
        // Converts radians to degrees: 1.5708 becomes about 90.
        k->angle = float(res.Angle * 57.29577951308);
        k->Move(tagAPOINT());
        const tagAPOINT pos(float(res.X), float(res.Y), ATR());
        // Any result but 0 means the piece does not lie inside the material.
        if (IsKusInMaterial(s, pos, *k) != 0) {
            log_debug("Auto->RunNestomat, result %d off the material", int(r));
            continue;
        }
        // The copy's outline lies about its reference point at (0, 0): Putpiece takes it there.
        if (v->Putpiece(pos, *k, k->angle, uint16_t(k->flags & 3), 0, k->countSide, k->homePosition, -1, false,
                        true, s.calib, false)) {
            // Points at the layout's piece and not at the copy, which is freed at the end of this
            // pass.
            h.repeatKus = &t;
            h.side = k->countSide;
            CountPlacedKus(s.key);
            ++put;
        } else {
            HN_Beep();
        }
    }
    return put;
}

}  // namespace

int RunNestomat(HN_NestSession& s)
{
    log_debug("Auto->RunNestomat, start");
    // By full path only: a library of that name elsewhere on the search path is never taken.
    const std::string path = HN_NestomatPath();
    // With a full path, this flag makes Windows look for the library's own dependent DLLs in its
    // folder first.
    HMODULE lib = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!lib) {
        log_debug("Auto->RunNestomat, no library %s", path.c_str());
        return 0;
    }
    auto entry = reinterpret_cast<NestomatDllFn>(reinterpret_cast<void*>(GetProcAddress(lib, "NestomatDll")));
    HN_NestView* v = s.View();
    if (!entry || !v || !s.layout || !s.options || !s.pieceMenu) {
        FreeLibrary(lib);
        log_debug("Auto->RunNestomat, stop (no entry)");
        return 1;
    }
    const Options& o = *s.options;
    HN_HandState& h = *s.pieceMenu;
    HN_NestLayout& l = *s.layout;

    // Zeroed so that Results, Extra and ResultCount read as nothing if the library leaves them
    // unset.
    NESTOMAT_PARAM p{};
    p.Flag1 = 1;
    p.Flag2 = 1;
    // The gap counts only while the offset is accepted, and a negative one becomes 0.
    const float gap = o.bump.offset_acept ? std::max(0.0f, h.gap) : 0.0f;
    p.Gap = gap;
    // The area ignores a loaded hide: the library is given the table and fits the pieces itself.
    const FRECT table = HN_AutoTableRect(s, GetAcceptedOffset(s, h.gap));
    const FRECT area = HN_AutoNestArea(s);
    // The overlap of nest area and table. Y grows upwards, so the lower top and the higher bottom
    // are taken: tops of 50 and 40 give 40.
    p.AreaLeft = std::max(area.left, table.left);
    p.AreaTop = std::min(area.top, table.top);
    p.AreaRight = std::min(area.right, table.right);
    p.AreaBottom = std::max(area.bottom, table.bottom);
    // Option values 1 and 2 are swapped on the way to the library, and anything other than 0 to 2
    // becomes 6.
    p.Rotation = o.RotateNestomat == 0 ? 0 : o.RotateNestomat == 1 ? 2 : o.RotateNestomat == 2 ? 1 : 6;
    p.Method = o.MethodNestomat == 0 ? 0 : 6;

    size_t points = 0;
    const std::vector<Pair> pairs = WantedPieces(l, points);
    // At least one element is requested, so a null result means lack of memory and not an empty
    // list. With nothing wanted, the library is still called, with a PieceCount of 0.
    p.Pieces = SvHeapAllocArray<NESTOMAT_PIECE>(std::max<size_t>(pairs.size(), 1));
    p.Points = SvHeapAllocArray<NESTOMAT_POINT>(std::max<size_t>(points, 1));
    if (!p.Pieces || !p.Points) {
        SvHeapFree(p.Pieces);
        SvHeapFree(p.Points);
        FreeLibrary(lib);
        log_debug("Auto->RunNestomat, memory");
        return 1;
    }
    const std::set<int32_t> offered = FillPieces(p, l, pairs);
    p.PieceCount = int32_t(pairs.size());
    entry(&p);

    // The library's answers are checked before anything is put.
    int32_t results = 0;
    const int put = PutResults(s, v, h, l, p, offered, results);
    // These blocks come from the library and are released only after PutResults has read them.
    // MEM_RELEASE demands a size of 0 and the address the block was reserved at.
    if (p.Results)
        VirtualFree(p.Results, 0, MEM_RELEASE);
    if (p.Extra)
        VirtualFree(p.Extra, 0, MEM_RELEASE);
    SvHeapFree(p.Pieces);
    SvHeapFree(p.Points);
    FreeLibrary(lib);
    log_debug("Auto->RunNestomat, stop (%d of %d put)", put, int(results));
    return 1;
}
