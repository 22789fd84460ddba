// The piece menu of a nesting window with 300 pieces of 500 points of one size: building its list
// of matching pieces, beside the same choice and order made on plain records, and repainting a
// page of cells, beside a top-level window with bare child windows of the cells' places and
// style, each drawing one polyline of 500 points, for both builds (medians, the repaints by
// turns). Needs a display (DISPLAY of an Xvfb); the menu lies inside a 1280 x 900 nesting window.
#include "bench/BareWindows.h"
#include "bench/BenchTimer.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "common/SvHeap.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

const int Pieces = 300;
const int Points = 500;
const int Lists = 100;  // list builds a timed batch

// A piece as the list's reference keeps it: what the menu's choice compares, in one array.
struct ListRecord {
    uint32_t name, size, width, style;
    int32_t material;
};

// The options the frame reads when it opens: the menu inside the nesting window, of one build.
void SeedOptions(int newMenu)
{
    Options seed;
    seed.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    seed.new_piece_menu = newMenu;
    seed.ViewMenuInNest = 1;
    seed.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
}

// A session of `records` pieces of 500 points: the bench's own (names P000 on, one size), or as a
// pattern export gives them (LOAFER-VAMP-0000 on, each in the sizes 7, 8 and 9).
HN_NestSession* Build(int records = Pieces, bool pattern = false)
{
    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    s->layout = new HN_NestLayout(int32_t(s->key), 0);
    s->layout->pieces = SvHeapAllocArray<HN_NestKus*>(size_t(records) + 1);
    std::vector<tagAPOINT> outline(Points);
    for (int p = 0; p < records; ++p) {
        const double scale = 1.0 + 0.5 * double(p % 7);
        for (int i = 0; i < Points; ++i) {
            const double a = 2 * 3.14159265358979 * i / (Points - 1);
            const double r = (800 + 120 * std::sin(5 * a)) * scale;
            ATR at;
            at.SetPen(1, i > 0);
            outline[size_t(i)] = tagAPOINT(float(r * std::cos(a)), float(0.6 * r * std::sin(a)), at);
        }
        HN_CLS_IOKUS r;
        char name[24];
        static const char* const sizes[] = {"7", "8", "9"};
        if (pattern) {
            snprintf(name, sizeof name, "LOAFER-VAMP-%04d", p / 3);
            r.SetName(name, sizes[p % 3], "F", "LOAFER");
        } else {
            snprintf(name, sizeof name, "P%03d", p);
            r.SetName(name, "38", "G", p % 2 ? "Oxford" : "Derby");
        }
        snprintf(r.materialText, sizeof r.materialText, "%s", p % 3 ? "Calf" : "Kid");
        r.SetPoints(outline.data(), Points, Points);
        const float w = float(920 * scale), h = float(0.6 * 920 * scale);
        r.boundaryBox.SetF(-w, h, w, -h);
        r.orderedOriginals = r.orderedFlipped = 2;
        s->layout->AddInputPiece(r, false, true);
    }
    s->options = new Options;
    s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    s->pieceMenu = new HN_HandState();
    s->withQuantities = 1;
    s->matWidth = 40000;
    s->matLength = 20000;
    g_NestSessions.SetActive(s->key);
    return s;
}

void Free(HN_NestSession* s)
{
    delete s->layout;
    delete s->options;
    if (s->pieceMenu) {
        delete s->pieceMenu->cursor;
        s->pieceMenu->FreeSelection();
    }
    delete s->pieceMenu;
    g_NestSessions.Free();
}

// The nesting window of the session with its piece menu shown; null without one (no display).
HWND OpenFrame(HN_NestSession* s)
{
    HWND frame = CreateWindowExA(WS_EX_CLIENTEDGE, "TICPROCDLL", "Projector Nesting",
                                 WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1280, 900, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    HWND menu = s->pieceMenu->menuWindow;
    if (!frame || !menu)
        return nullptr;
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    ShowWindow(menu, SW_SHOW);
    UpdateWindow(menu);
    svbench::PumpPending();
    return frame;
}

// The windows and the session gone, the quit messages of the windows dropped.
void CloseFrame(HWND frame, svbench::Bare& bare, HN_NestSession* s)
{
    DestroyWindow(bare.top);
    DestroyWindow(frame);
    svbench::PumpPending();
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    Free(s);
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalScrollGrowth = 1.2;

namespace {

// The page scroll of the menu as a pattern order grows (28 to 6,320 variants): a page down (back
// to the top at the end) and its repaint, beside the bare windows of the page's cells that show a
// piece, by turns; its ratio at 3,160 and 6,320 variants at most 1.2 x its ratio at 1,395, the
// first order whose list is longer than a page (at 28 variants the scroll shows the same pieces
// again, which draws less: its ratio is shown beside).
bool ScrollGrowth()
{
    SeedOptions(0);
    double small = 0, first = 0;
    for (const int variants : {28, 1395, 3160, 6320}) {
        HN_NestSession* s = Build(variants, true);
        HWND frame = OpenFrame(s);
        HWND menu = s->pieceMenu->menuWindow;
        if (!frame) {
            printf("piece menu scroll: not available (no nesting window or piece menu: no display?)\n");
            return false;
        }
        // The bare windows of the cells that show a piece (a small order does not fill a page;
        // its empty cells get none, the least they could cost).
        std::vector<RECT> places;
        DWORD cellStyle = 0;
        for (int k = 1; k <= s->pieceMenu->menuCells && k <= s->pieceMenu->menuCount; ++k)
            if (HWND c = GetDlgItem(menu, MENU_CELL_BASE + k))
                svbench::Bare::PlaceOf(c, menu, places, cellStyle);
        svbench::Bare bare;
        bare.Make(GetModuleHandleA(nullptr), menu, places, cellStyle);
        svbench::PumpPending();
        bare.Repaint();
        const HN_HandState& h = *s->pieceMenu;
        auto scroll = [&] {
            const bool last = h.menuFirst + h.menuCells > h.menuCount;
            SendMessageA(menu, WM_VSCROLL, last ? SB_THUMBPOSITION : SB_PAGEDOWN, 0);
            RedrawWindow(menu, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            GdiFlush();
        };
        scroll();
        const auto medians = svbench::MediansByTurns(20, scroll, [&] { bare.Repaint(); });
        const double ratio = medians.first / medians.second;
        printf("piece menu of a pattern order of %d variants (%d in the list, %d cells a page): a page scrolled and "
               "repainted %.2f ms; the bare windows %.2f ms (medians of 20, by turns): %.3f x\n",
               variants, h.menuCount, h.menuCells, medians.first, medians.second, ratio);
        if (variants == 28) {
            small = ratio;
        } else if (variants == 1395) {
            first = ratio;
            printf("piece menu page scroll, 1395 variants against 28: %.3f x (at 28 the list is shorter than a page: "
                   "its scroll shows the same pieces again)\n",
                   small > 0 ? ratio / small : 0.0);
        } else {
            char what[128];
            snprintf(what, sizeof what, "piece menu page scroll, %d variants against 1395, as a multiple of the bare "
                     "windows", variants);
            svbench::Figure(what, first > 0 ? ratio / first : 0.0, " x", GoalScrollGrowth);
            printf("  (against 28 variants: %.3f x)\n", small > 0 ? ratio / small : 0.0);
        }
        CloseFrame(frame, bare, s);
    }
    return true;
}

}  // namespace
const double GoalBoth = 0.71;
const double GoalList = 2.3;
const double GoalPage = 0.71;

int main()
{
    HN_Attach(GetModuleHandleA(nullptr));
    for (int build = 0; build < 2; ++build) {
        SeedOptions(build);
        HN_NestSession* s = Build();
        HWND frame = OpenFrame(s);
        HWND menu = s->pieceMenu->menuWindow;
        if (!frame) {
            printf("piece menu: not available (no nesting window or piece menu: no display?)\n");
            return 1;
        }
        const char* name = build == 0 ? "NEWMenuNest" : "MenuNest2";
        const int32_t code = s->layout->currentSizeWidth;
        // The list's reference: the least that does the same, the same pieces as plain records in
        // one array, those of the size and width (and of the material and style, unless all are
        // chosen) counted by name and put in their names' runs. Each figure a median of batches of
        // Lists builds.
        const HN_NestLayout& l = *s->layout;
        std::vector<ListRecord> records;
        for (uint32_t j = 0; j < l.pieceCount; ++j) {
            const HN_NestKus& k = *l.pieces[j];
            records.push_back({k.nameIndex, k.sizeIndex, k.widthIndex, k.styleIndex, k.materialNameIndex});
        }
        const uint32_t nameCount = l.pieceNames.GetCount();
        const bool anyMaterial = uint32_t(l.materialSelection) >= l.materialNames.GetCount();
        const bool anyStyle = uint32_t(l.styleSelection) >= l.styleNames.GetCount();
        const uint32_t size = uint32_t(code / 1000), width = uint32_t(code % 1000);
        const int32_t material = l.materialSelection, style = l.styleSelection;
        const bool single = !anyMaterial && !anyStyle;
        std::vector<int32_t> placed;
        // The choice by value: stores into the runs cannot change it.
        auto matches = [=](const ListRecord& r) {
            return r.name < nameCount && r.size == size && r.width == width && (anyMaterial || r.material == material) &&
                   (anyStyle || int32_t(r.style) == style);
        };
        // One walk of the records: those chosen counted by name and kept with their names (with a
        // single material and style the first of a name only); then each put in its name's run.
        auto ordered = [&records, &placed, matches, nameCount, single] {
            std::vector<uint32_t> runs(nameCount + 1, 0);
            std::vector<std::pair<uint32_t, int32_t>> kept;  // name, piece
            kept.reserve(records.size());
            for (uint32_t j = 0; j < records.size(); ++j) {
                const ListRecord& r = records[j];
                if (matches(r) && !(single && runs[r.name + 1])) {
                    ++runs[r.name + 1];
                    kept.emplace_back(r.name, int32_t(j));
                }
            }
            for (uint32_t n = 0; n < nameCount; ++n)
                runs[n + 1] += runs[n];
            placed.assign(kept.size() + 1, 0);
            for (const auto& k : kept)
                placed[++runs[k.first]] = k.second;
        };
        const double list = svbench::MedianOfMs(20, [&] {
                                 for (int i = 0; i < Lists; ++i)
                                     MenuNest_BuildList(*s, code);
                             }) /
                             Lists;
        const double least = svbench::MedianOfMs(20, [&] {
                                  for (int i = 0; i < Lists; ++i)
                                      ordered();
                              }) /
                              Lists;
        if (placed != s->pieceMenu->menuList) {
            printf("%s: the reference's list is not the menu's\n", name);
            return 1;
        }
        printf("%s: list of %d pieces of %d points: %.2f us; the plain records put in order %.2f us\n", name,
               s->pieceMenu->menuCount, Points, 1000 * list, 1000 * least);
        svbench::Ratio((std::string(name) + ": list").c_str(), list, "the plain records put in order", least, GoalList);
        auto repaint = [&] {
            RedrawWindow(menu, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            GdiFlush();
        };
        // The bare windows of the page's cells.
        std::vector<RECT> places;
        DWORD cellStyle = 0;
        for (int k = 1; k <= s->pieceMenu->menuCells; ++k)
            if (HWND c = GetDlgItem(menu, MENU_CELL_BASE + k))
                svbench::Bare::PlaceOf(c, menu, places, cellStyle);
        svbench::Bare bare;
        bare.Make(GetModuleHandleA(nullptr), menu, places, cellStyle);
        svbench::PumpPending();
        repaint();
        bare.Repaint();
        const auto medians = svbench::MediansByTurns(20, repaint, [&] { bare.Repaint(); });
        const double page = medians.first, barePage = medians.second;
        printf("%s: repaint of a page of %d cells: %.2f ms; %zu bare windows of one polyline each %.2f ms\n", name,
               s->pieceMenu->menuCells, page, places.size(), barePage);
        svbench::Ratio((std::string(name) + ": repaint of a page").c_str(), page, "the bare windows", barePage,
                       GoalPage);
        // The cells alone, without the menu's toolbar, list and status bar.
        auto cells = [&] {
            for (int k = 1; k <= s->pieceMenu->menuCells; ++k)
                if (HWND c = GetDlgItem(menu, MENU_CELL_BASE + k))
                    RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            GdiFlush();
        };
        printf("%s: the page's cells alone: %.2f ms\n", name, svbench::MedianOfMs(20, cells));
        // And the rest of the page one by one.
        const struct {
            const char* what;
            HWND window;
        } parts[] = {{"toolbar", s->windows->menuToolbar},
                     {"size and width list", GetDlgItem(menu, IDC_MENU_LIST)},
                     {"status bar", s->windows->menuStatusBar}};
        for (const auto& part : parts) {
            if (!part.window)
                continue;
            const double ms = svbench::MedianOfMs(20, [&] {
                RedrawWindow(part.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                GdiFlush();
            });
            printf("%s: the %s alone: %.2f ms\n", name, part.what, ms);
        }
        const double own = svbench::MedianOfMs(20, [&] {
            RedrawWindow(menu, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
            GdiFlush();
        });
        printf("%s: the menu without its child windows: %.2f ms\n", name, own);
        const double both = svbench::MedianOfMs(10, [&] {
            MenuNest_BuildList(*s, code);
            repaint();
        });
        const double bareBoth = svbench::MedianOfMs(10, [&] {
            ordered();
            bare.Repaint();
        });
        printf("%s: list and page together: %.2f ms; the records put in order and the bare windows %.2f ms\n", name,
               both, bareBoth);
        svbench::Ratio((std::string(name) + ": list and page together").c_str(), both,
                       "the records put in order and the bare windows", bareBoth, GoalBoth);
        CloseFrame(frame, bare, s);
    }
    return ScrollGrowth() ? 0 : 1;
}
