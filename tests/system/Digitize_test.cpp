// Pieces digitized from the order manager, as an operator works: on a fresh installation with
// the demo workspace the operator logs in, gives the Digitizing command, and the order manager
// loads the real SVDigit by full path on the demo table. Two pieces are defined in the station's
// dialog, their outlines and an inner line entered by mouse releases on the table view with
// point kinds chosen on the numeric pad, each finished from the tool window, and the station is
// left with "store". The cut file the order manager wrote for them reads back point for point at
// the table points under the clicks, and imported it brings both pieces into the order. The
// steps share one running program and run in order; a step that fails stops the later ones.
#include "tests/system/SystemSteps.h"
#include "drivers/cutfile/Pltcut.h"
#include "common/OPT_RegOptions.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using systest::ClickControl;
using systest::Inside;
using systest::Settle;
using systest::WaitFor;
using systest::WaitWindow;
using systest::WindowOf;
using systest::WindowsOf;

const char* const kWorkspace = "C:\\SvDigitize";
const char* const kProgram = "C:\\SvDigitize\\program";
const char* const kOrder = "C:\\SvDigitize\\orders\\Demo.ord";
const char* const kCutFile = "C:\\SvDigitize\\parts\\DIGITIZED.cut";
const char* const kDemoPassword = "digitize-demo-1";
// The order manager's menu commands by their places: Digitize > Digitize module (no access key),
// System > Imports > PLT/CUT.
const std::initializer_list<int> kDigitizeMenu = {5, 0};
const std::initializer_list<int> kImportCutMenu = {1, 0, 0};
const int kNewPiece = 457;  // the tool window's "Create new Item (Piece)": starts, then finishes a piece
const int kStore = 400;     // "Return to main menu and save"
const int kInternalLine = 496;  // the line being entered is an inner line of the piece
const int kCloseLine = 499;     // the line being entered closes on its first point
// The piece definition dialog's boxes.
const int kFileBox = 1007, kNameBox = 1002, kStyleBox = 1003, kSizeBox = 1000, kWidthBox = 1001;

// A point kind chosen on the numeric pad before a click.
enum class Kind { Smooth, Turn, Notch };

// One mouse release on the table view: its place in the main window's client area, the key
// pressed before it (0: none), what the point must be in the file, and whether it opens a new
// line (the numeric pad's 4 first).
struct Click {
    int x, y;
    UINT key;
    Kind kind;
    bool newLine;
    bool drill = false;  // the numeric pad's 6 before it: a drill hole at this point
};

// A piece as the operator enters it: its definition and its clicks, outline first.
struct PieceInput {
    const char* name;
    const char* size;
    const char* width;
    std::vector<Click> clicks;
};

// What a click must give in the file: the table point under it, in table units (thousandths
// of an inch), its kind and its line (0 the outline).
struct Expected {
    float x, y;
    Kind kind;
    int line;
    bool drill = false;
};

// A piece read back from the cut file.
struct ReadPiece {
    std::string name, size, width, style;
    std::vector<tagAPOINT> points;
    uint32_t boundary = 0;
};

// The table point under a pixel of the station's main window, worked out from the window and
// the table as the operator sees them: the table (x_size by y_size) fits the client area below
// the piece-menu strip at its full width or height, its bottom left corner at the area's
// bottom left, and the table's x to the right and y upwards.
struct TableView {
    RECT area{};
    double tableX = 0, tableY = 0;
    double worldRight = 0, worldBottom = 0;  // the table's picture as far as the area reaches

    void Fit()
    {
        const double w = area.right - area.left, h = area.bottom - area.top;
        worldRight = tableX;
        worldBottom = 0;
        if (tableX / tableY > w / h)
            worldBottom = -(tableX / (w / h) - tableY);
        else
            worldRight = tableY * (w / h);
    }
    float X(int px) const { return float(worldRight * (px - area.left) / (area.right - area.left)); }
    float Y(int py) const
    {
        return float((tableY - worldBottom) * (area.bottom - py) / (area.bottom - area.top) + worldBottom);
    }
};

bool HasKind(const ATR& a, Kind k)
{
    switch (k) {
    case Kind::Smooth:
        return (a.flags & ATR::FL_SM) && !(a.flags & (ATR::FL_TURN | ATR::FL_NOTCH));
    case Kind::Turn:
        return (a.flags & ATR::FL_TURN) && !(a.flags & ATR::FL_NOTCH);
    case Kind::Notch:
        return (a.flags & ATR::FL_NOTCH) != 0;
    }
    return false;
}

const char* KindName(Kind k)
{
    return k == Kind::Smooth ? "smooth" : k == Kind::Turn ? "turn" : "notch";
}

// Whether the points read back are the clicks: the outline's clicks in order as the piece's
// boundary (closed by a copy of its first point or not), the inner line's in order as its
// inner points, each within one table unit of the table point under its click and of the kind
// chosen for it. The reader gives the boundary first with its count, or the file's order (the
// inner points first) with the pen word telling them apart: 0 the boundary. Empty when they
// are the clicks; else what differs.
std::string CompareClicks(const std::vector<Expected>& clicks, const ReadPiece& piece)
{
    char why[200];
    std::vector<const Expected*> outline, inner, drills;
    for (const Expected& e : clicks) {
        if (e.drill)
            drills.push_back(&e);
        if (e.line == 0 || !e.drill)  // a drill's line of its own has no other point
            (e.line == 0 ? outline : inner).push_back(&e);
    }
    std::vector<const tagAPOINT*> boundary, rest, drilled;
    for (size_t i = 0; i < piece.points.size(); ++i) {
        const tagAPOINT& p = piece.points[i];
        const bool onBoundary = piece.boundary ? i < piece.boundary : p.atr.GetTypPenAll() == 0;
        if (onBoundary && p.atr.IsDrill()) {
            snprintf(why, sizeof why, "the boundary's point %zu is a drill", i);
            return why;
        }
        (onBoundary ? boundary : p.atr.IsDrill() ? drilled : rest).push_back(&p);
    }
    // Every drill clicked is a drill point at its click, as a pen-up and a pen-down point.
    if (drilled.size() != 2 * drills.size()) {
        snprintf(why, sizeof why, "%zu drill points for %zu drills", drilled.size(), drills.size());
        return why;
    }
    for (size_t d = 0; d < drills.size(); ++d) {
        int at = 0;
        for (const tagAPOINT* p : drilled)
            if (std::fabs(p->x - drills[d]->x) <= 1.0f && std::fabs(p->y - drills[d]->y) <= 1.0f)
                ++at;
        if (at != 2) {
            snprintf(why, sizeof why, "drill %zu at %.1f, %.1f: %d drill points there", d, drills[d]->x, drills[d]->y, at);
            return why;
        }
    }
    if (boundary.size() == outline.size() + 1 && boundary.front()->x == boundary.back()->x &&
        boundary.front()->y == boundary.back()->y)
        boundary.pop_back();  // the closing point
    if (boundary.size() != outline.size() || rest.size() != inner.size()) {
        snprintf(why, sizeof why, "%zu boundary and %zu inner points for %zu and %zu clicks", boundary.size(),
                 rest.size(), outline.size(), inner.size());
        return why;
    }
    // The boundary is a closed run: the system may start it at another click and turn it to
    // run the other way. It is taken from the point of the first click on, in the direction
    // in which the second click follows.
    std::vector<const tagAPOINT*> got;
    const size_t n = boundary.size();
    size_t first = 0;
    for (size_t i = 0; i < n; ++i)
        if (std::fabs(boundary[i]->x - outline[0]->x) <= 1.0f && std::fabs(boundary[i]->y - outline[0]->y) <= 1.0f)
            first = i;
    const bool backwards = n > 1 && std::fabs(boundary[(first + n - 1) % n]->x - outline[1]->x) <= 1.0f &&
                           std::fabs(boundary[(first + n - 1) % n]->y - outline[1]->y) <= 1.0f;
    for (size_t i = 0; i < n; ++i)
        got.push_back(boundary[backwards ? (first + n - i) % n : (first + i) % n]);
    got.insert(got.end(), rest.begin(), rest.end());
    std::vector<const Expected*> want = outline;
    want.insert(want.end(), inner.begin(), inner.end());
    for (size_t i = 0; i < want.size(); ++i) {
        const tagAPOINT& p = *got[i];
        const Expected& e = *want[i];
        if (std::fabs(p.x - e.x) > 1.0f || std::fabs(p.y - e.y) > 1.0f) {
            snprintf(why, sizeof why, "click %zu is read at %.1f, %.1f, made at %.1f, %.1f", i, p.x, p.y, e.x, e.y);
            return why;
        }
        if (!HasKind(p.atr, e.kind)) {
            snprintf(why, sizeof why, "click %zu is not a %s point (flags %#x)", i, KindName(e.kind), p.atr.flags);
            return why;
        }
    }
    return std::string();
}

// The clicks and the points read back, for a failure's message.
std::string PointsText(const std::vector<Expected>& clicks, const ReadPiece& piece)
{
    std::string out = "\nclicks:";
    char line[100];
    for (const Expected& e : clicks) {
        snprintf(line, sizeof line, " (%.1f, %.1f %s%s)", e.x, e.y, KindName(e.kind), e.line ? " inner" : "");
        out += line;
    }
    snprintf(line, sizeof line, "\n%zu points, boundary %u:", piece.points.size(), unsigned(piece.boundary));
    out += line;
    for (const tagAPOINT& p : piece.points) {
        snprintf(line, sizeof line, " (%.1f, %.1f %#x pen %u)", p.x, p.y, p.atr.flags, p.atr.pen);
        out += line;
    }
    return out;
}

// Every piece of a cut file with its names and points; false when the file does not read.
bool ReadCutFile(const char* path, std::vector<ReadPiece>& pieces, std::string& error)
{
    try {
        DRV_PltCut reader(path);
        if (!reader.IsOK()) {
            error = "the reader does not accept the file";
            return false;
        }
        for (CLS_IOKUS* k; (k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) != nullptr;) {
            CLS_IOKUS r(*k);
            reader.ReadPointsEx2(r);
            ReadPiece p;
            p.name = r.name1 ? r.name1 : "";
            p.size = r.name2 ? r.name2 : "";
            p.width = r.name3 ? r.name3 : "";
            p.style = r.name4 ? r.name4 : "";
            p.boundary = r.outlineBoundaryCount;
            p.points.assign(r.outline, r.outline + r.outlineCount);
            pieces.push_back(p);
        }
        reader.Close();
    } catch (...) {
        error = "the reader stopped on the file";
        return false;
    }
    return true;
}

// The two pieces: a toe cap whose outline has smooth points, a turn point and a notch, with a
// stitching line inside; a counter with a turn point and a notch and a line inside. Client
// pixels of the main window, all on the table and clear of the tool window.
const std::vector<PieceInput>& Pieces()
{
    static const std::vector<PieceInput> pieces = {
        {"TOECAP", "7", "E",
         {{220, 420, VK_NUMPAD7, Kind::Smooth, false},
          {330, 360, 0, Kind::Smooth, false},
          {450, 380, 0, Kind::Smooth, false},
          {520, 500, VK_NUMPAD8, Kind::Turn, false},
          {420, 640, 0, Kind::Turn, false},
          {260, 600, VK_NUMPAD0, Kind::Notch, false},
          {300, 470, 0, Kind::Turn, true},
          {400, 520, 0, Kind::Turn, false}}},
        {"COUNTER", "8", "F",
         {{700, 700, VK_NUMPAD8, Kind::Turn, false},
          {900, 690, 0, Kind::Turn, false},
          {960, 820, VK_NUMPAD7, Kind::Smooth, false},
          {820, 900, 0, Kind::Smooth, false},
          {690, 850, VK_NUMPAD0, Kind::Notch, false},
          {760, 760, VK_NUMPAD8, Kind::Turn, true},
          {860, 780, 0, Kind::Turn, false},
          {880, 840, 0, Kind::Turn, false}}},
        // A tab with a drill chosen for one outline point and a hole on a line of its own.
        {"TAB", "9", "G",
         {{580, 380, VK_NUMPAD8, Kind::Turn, false},
          {680, 390, 0, Kind::Turn, false},
          {670, 560, VK_NUMPAD6, Kind::Turn, false, true},
          {590, 550, 0, Kind::Turn, false},
          {630, 470, VK_NUMPAD6, Kind::Turn, true, true}}},
    };
    return pieces;
}

std::vector<Expected> ExpectedOf(const PieceInput& piece, const TableView& view)
{
    std::vector<Expected> out;
    int line = 0;
    for (const Click& c : piece.clicks) {
        if (c.newLine)
            ++line;
        out.push_back({view.X(c.x), view.Y(c.y), c.kind, line, c.drill});
    }
    return out;
}

class Digitize : public systest::StepRun<Digitize> {
protected:
    static HWND main;
    static HWND station;
    static HWND tools;
    static TableView view;

    static void SetUpTestSuite() { Install(kWorkspace, kProgram, "install-digitize"); }
    static void TearDownTestSuite() { EndAndClear(kWorkspace); }

    static DWORD Pid() { return program.dwProcessId; }

    static void Shot(const char* name) { svtest::SaveScreenshot(std::string("digitize_") + name); }

    // The window in sight: inside the screen and above the window that owns it.
    static void ExpectInReach(HWND window, const char* what)
    {
        EXPECT_TRUE(Inside(window)) << what << " lies off the screen\n" << WindowsOf(Pid());
        if (HWND owner = GetWindow(window, GW_OWNER)) {
            std::string why;
            EXPECT_TRUE(WaitFor([&] { return systest::AboveOnDisplay(window, owner, &why); }, 10000))
                << what << " does not lie in front of its owner on the display: " << why << "\n" << WindowsOf(Pid());
        }
    }

    // The operator's piece: the tool window's new-piece button, the definition dialog filled in
    // and confirmed, then per click its numeric-pad key and the mouse release, and the piece
    // finished by the same button.
    static void EnterPiece(const PieceInput& piece, int index)
    {
        ClickTool(kNewPiece);
        if (HasFatalFailure())
            return;
        HWND define = WaitWindow(Pid(), "#32770", "Piece definition", 30000);
        ASSERT_NE(nullptr, define) << "no piece definition dialog\n" << WindowsOf(Pid());
        ExpectInReach(define, "the piece definition dialog");
        const std::pair<int, const char*> boxes[] = {{kFileBox, "C:\\SvDigitize\\parts\\DIGITIZED.CUT"},
                                                     {kNameBox, piece.name},
                                                     {kStyleBox, "DIGITIZED"},
                                                     {kSizeBox, piece.size},
                                                     {kWidthBox, piece.width}};
        std::string why;
        ASSERT_TRUE(systest::WaitInFront(define, 10000, &why)) << "the piece definition dialog is not in sight: " << why;
        for (const auto& b : boxes)
            systest::TypeInto(GetDlgItem(define, b.first), b.second);
        Settle(define);
        for (const auto& b : boxes)
            ASSERT_EQ(b.second, systest::BoxText(GetDlgItem(define, b.first))) << "typed into box " << b.first;
        if (index == 0)
            Shot("piece_definition");
        ASSERT_TRUE(systest::ClickButton(define, IDOK, &why)) << why;
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(define); }, 15000)) << "OK left the dialog";
        ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(station) != FALSE; }, 15000));
        // The table view takes the keyboard again once the dialog has gone, as the operator
        // expects: the keys of the numeric pad below go to it.
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == station; }, 10000))
            << "the table view did not take the keyboard back after the piece definition";
        Settle(station);
        bool closed = false;
        for (const Click& c : piece.clicks) {
            if (c.newLine && !closed) {
                // The outline done: the tool window's "Close line".
                ClickTool(kCloseLine);
                if (HasFatalFailure())
                    return;
                KeysToTheView();
                if (HasFatalFailure())
                    return;
                closed = true;
            }
            if (c.newLine) {
                // A new line, an inner one: the numeric pad's 4, then the tool window's
                // internal-line button.
                svtest::InputKey(VK_NUMPAD4);
                Settle(station);
                ClickTool(kInternalLine);
                if (HasFatalFailure())
                    return;
                KeysToTheView();
                if (HasFatalFailure())
                    return;
            }
            if (c.key)
                svtest::InputKey(c.key);
            POINT p{c.x, c.y};
            ClientToScreen(station, &p);
            // The pointer is seen over the point before the click: the table view may still take
            // the display's pointer position of a moment ago (where the window gone from under
            // it was clicked) after the move.
            const bool over = WaitFor([&] {
                svtest::InputMouseMove(p.x, p.y);
                Settle(station);
                POINT at{0, 0};
                GetCursorPos(&at);
                return at.x == p.x && at.y == p.y;
            }, 5000);
            ASSERT_TRUE(over) << "the pointer does not stay over " << c.x << ", " << c.y;
            svtest::InputClick(p.x, p.y);
            Settle(station);
        }
        if (!closed)
            ClickTool(kCloseLine);
        WaitFor([&] { return systest::InFront(tools, station); }, 10000);
        Shot(index == 0 ? "first_piece_entered" : index == 1 ? "second_piece_entered" : "third_piece_entered");
        ClickTool(kNewPiece);
    }

    // A real click on a button of the tool window once the window lies in front of the table
    // view, as the operator waits to see it.
    static void ClickTool(int command)
    {
        std::string why;
        const bool inFront = WaitFor([&] { return systest::InFront(tools, station, &why); }, 10000);
        if (!inFront) {
            Shot("tool_window_behind");
            FAIL() << "the tool window does not lie in front of the table view: " << why << "\n" << WindowsOf(Pid());
        }
        ASSERT_TRUE(systest::ClickToolbarButton(ToolbarOf(tools), command)) << "no button " << command;
        Settle(station);
    }

    // After a click on the tool window the keys of the numeric pad must reach the table view
    // again, without a click into the view (that would be a point of the piece).
    static void KeysToTheView()
    {
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == station; }, 2000))
            << "the table view did not take the keyboard back after a tool window click";
    }

    static HWND ToolbarOf(HWND window)
    {
        return FindWindowExA(window, nullptr, "ToolbarWindow32", nullptr);
    }
};

HWND Digitize::main = nullptr;
HWND Digitize::station = nullptr;
HWND Digitize::tools = nullptr;
TableView Digitize::view;

}  // namespace

// The demo workspace, the log-in of the demo operator and the order open.
TEST_F(Digitize, D1_LogInOnTheDemoWorkspace)
{
    ASSERT_EQ(0u, svtest::RunWithInput("\"" + systest::BinFolder() + "SvDemoWorkspace.exe\" " + kWorkspace + " " +
                                           kProgram,
                                       kDemoPassword));
    main = systest::StartLoggedIn(kProgram, kOrder, "DEMO", kDemoPassword, program);
    ASSERT_NE(nullptr, main) << "not logged in on the order\n" << WindowsOf(Pid());
}

// The Digitizing command, chosen in the main menu by the keyboard: the station's table view
// fills the screen, its tool window in front.
TEST_F(Digitize, D2_TheStationOpensOnTheDemoTable)
{
    std::string why;
    ASSERT_TRUE(systest::ChooseMenu(main, kDigitizeMenu, &why)) << why;
    station = WaitWindow(Pid(), "DigitArrea", nullptr, 60000);
    ASSERT_NE(nullptr, station) << "no table view\n" << WindowsOf(Pid());
    ASSERT_TRUE(WaitFor([&] { return (tools = systest::PaletteOf(Pid(), "DigitArrea", "DTools")) != nullptr; }, 30000))
        << "no tool window\n" << WindowsOf(Pid());
    // The station has come up once its splash has gone and the shown tool window (the second
    // table of the pair may hand over to the first) has stayed the same and in front of its table
    // view on the display for two seconds; the pair that stays is the one the operator uses.
    systest::WaitSteady([&] {
        HWND shown = systest::PaletteOf(Pid(), "DigitArrea", "DTools");
        if (shown != tools) {
            tools = shown;
            return false;
        }
        HWND owner = tools ? GetParent(tools) : nullptr;
        if (owner && IsWindowVisible(owner))
            station = owner;
        return owner == station && systest::InFront(tools, station) && !WindowOf(Pid(), "#32770", nullptr);
    }, 2000, 30000);
    ExpectInReach(station, "the table view");
    ExpectInReach(tools, "the tool window");
    EXPECT_EQ(main, GetWindow(station, GW_OWNER)) << "the table view belongs to the order manager";
    ASSERT_NE(nullptr, ToolbarOf(tools));

    // Where the table lies in the view: below the piece-menu strip when it is in the view.
    GetClientRect(station, &view.area);
    if (HWND strip = FindWindowExA(station, nullptr, "NEWMenuDigit", nullptr))
        if (IsWindowVisible(strip)) {
            RECT r{};
            GetWindowRect(strip, &r);
            view.area.top += r.bottom - r.top;
        }
    const OPT_RegOptions settings(om::kRoot, "Sarvel\\Digit", "Settings");
    view.tableX = settings.GetInt("x_size", 0, om::kUser);
    view.tableY = settings.GetInt("y_size", 0, om::kUser);
    ASSERT_GT(view.tableX, 0);
    ASSERT_GT(view.tableY, 0);
    view.Fit();
    Settle(station);
    Shot("table_view");
}

// The pieces entered and the station left with "store": the order manager writes their cut file.
TEST_F(Digitize, D3_TwoPiecesEnteredAndStored)
{
    for (size_t i = 0; i < Pieces().size(); ++i) {
        EnterPiece(Pieces()[i], int(i));
        if (HasFatalFailure())
            return;
    }
    ClickTool(kStore);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(station) && IsWindowEnabled(main); }, 60000))
        << "the station stays\n" << WindowsOf(Pid());
    ASSERT_TRUE(WaitFor([&] { return GetFileAttributesA(kCutFile) != INVALID_FILE_ATTRIBUTES; }, 15000))
        << "no cut file " << kCutFile;
    CopyFileA(kCutFile, SV_TEST_BINARY_DIR "\\digitized.cut", FALSE);  // kept for a look after the run
    const std::string log = svtest::ReadFileBytes(std::string(kProgram) + "\\SV_Man.Log");
    EXPECT_NE(std::string::npos, log.find("OM_DIGIT->Digitizing,store any kus from module(LEFT):3")) << log;
}

// The cut file read back: both pieces with their names, size and width, every point where its
// click put it and of the kind chosen.
TEST_F(Digitize, D4_TheCutFileReadsBackPointForPoint)
{
    std::vector<ReadPiece> read;
    std::string error;
    ASSERT_TRUE(ReadCutFile(kCutFile, read, error)) << error;
    ASSERT_EQ(Pieces().size(), read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        const PieceInput& in = Pieces()[i];
        EXPECT_EQ(in.name, read[i].name);
        EXPECT_EQ(in.size, read[i].size);
        EXPECT_EQ(in.width, read[i].width);
        EXPECT_EQ("", CompareClicks(ExpectedOf(in, view), read[i])) << in.name << PointsText(ExpectedOf(in, view), read[i]);
    }
}

// Imported, the cut file brings both pieces into the order under their names, size and width,
// and the saved order holds them.
TEST_F(Digitize, D5_ImportedTheyJoinTheOrder)
{
    const std::string before = systest::OrderText(kOrder);
    std::string why;
    ASSERT_TRUE(systest::ChooseMenu(main, kImportCutMenu, &why)) << why;
    HWND files = systest::WaitFileDialog(Pid());
    ASSERT_NE(nullptr, files) << "no file dialog\n" << WindowsOf(Pid());
    ASSERT_TRUE(systest::TypePathAndOpen(files, kCutFile)) << "the file dialog took no path";
    // The piece list offers both pieces by name; every one is taken.
    HWND list = WaitWindow(Pid(), "#32770", "Pieces", 30000);
    ASSERT_NE(nullptr, list) << "no piece list\n" << WindowsOf(Pid());
    HWND names = GetDlgItem(list, 1182);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(names, LB_GETCOUNT, 0, 0) > 0; }));
    EXPECT_EQ(3, SendMessageA(names, LB_GETCOUNT, 0, 0));
    if (SendMessageA(names, LB_GETSELCOUNT, 0, 0) != SendMessageA(names, LB_GETCOUNT, 0, 0)) {
        ASSERT_TRUE(systest::ClickButton(list, 1183, &why)) << why;  // All
        Settle(list);
    }
    EXPECT_EQ(3, SendMessageA(names, LB_GETSELCOUNT, 0, 0));
    Shot("import_pieces");
    ASSERT_TRUE(systest::ClickButton(list, IDOK, &why)) << why;
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(list); })) << "the piece list stays";
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(main) && svtest::WindowText(main).find('*') != std::string::npos; }))
        << "the order is not marked changed\n" << WindowsOf(Pid());
    ASSERT_TRUE(systest::FocusByClick(main)) << "the order manager does not take the focus";
    svtest::InputKey(VK_F2);  // File, Save
    ASSERT_TRUE(WaitFor([&] { return svtest::WindowText(main).find('*') == std::string::npos; }))
        << svtest::WindowText(main);
    Settle(main);
    Shot("order_with_the_pieces");
    const std::string after = systest::OrderText(kOrder);
    EXPECT_NE(std::string::npos, after.find("TOECAP 7/E style DIGITIZED: ")) << after;
    EXPECT_NE(std::string::npos, after.find("COUNTER 8/F style DIGITIZED: ")) << after;
    EXPECT_NE(std::string::npos, after.find("TAB 9/G style DIGITIZED: ")) << after;
    EXPECT_EQ(0u, after.find(before.substr(0, 10))) << "the order's own pieces stay";

    // In the order, the tab has its whole outline and both drills where they were clicked.
    CLS_Order order;
    ASSERT_EQ(1, LoadOrder(order, nullptr, kOrder));
    const CLS_PieceVariant* tab = nullptr;
    for (uint32_t i = 0; i < order.pieces->GetCount() && !tab; ++i)
        if (std::string(order.pieces->GetPiece(int(i))->name.c_str()) == "TAB")
            tab = order.pieces->GetPiece(int(i))->variants.GetAt(0);
    ASSERT_NE(nullptr, tab) << after;
    ReadPiece inOrder;
    inOrder.boundary = tab->outlineBoundaryCount;
    inOrder.points.assign(tab->outline, tab->outline + tab->outlineCount);
    const std::vector<Expected> clicks = ExpectedOf(Pieces()[2], view);
    EXPECT_EQ("", CompareClicks(clicks, inOrder)) << PointsText(clicks, inOrder);
}

namespace {

// The check of the points read back against the clicks, on a sound piece and on pieces with a
// fault planted: each fault must fail it.
TEST(DigitizeCheck, FindsEveryPlantedFault)
{
    TableView v;
    v.area = RECT{0, 156, 1276, 1020};
    v.tableX = 62992;
    v.tableY = 39370;
    v.Fit();
    const PieceInput& in = Pieces()[0];
    const std::vector<Expected> clicks = ExpectedOf(in, v);
    // As the reader gives it: the boundary first with its count, inner points with pen 1.
    ReadPiece sound;
    for (const Expected& e : clicks) {
        ATR a;
        a.flags = uint16_t(ATR::FL_PEN | (e.kind == Kind::Smooth ? ATR::FL_SM
                                          : e.kind == Kind::Turn ? ATR::FL_TURN
                                                                 : ATR::FL_TURN | ATR::FL_NOTCH));
        a.pen = uint16_t(e.line ? 1 : 0);
        sound.points.push_back(tagAPOINT(e.x + 0.4f, e.y - 0.4f, a));
        if (e.line == 0)
            ++sound.boundary;
    }
    ASSERT_EQ("", CompareClicks(clicks, sound));
    ReadPiece closed = sound;  // the outline closed by its first point again
    closed.points.insert(closed.points.begin() + closed.boundary, closed.points[0]);
    ++closed.boundary;
    EXPECT_EQ("", CompareClicks(clicks, closed));
    ReadPiece fileOrder;  // the file's order: inner points first, no count
    fileOrder.points.assign(sound.points.begin() + sound.boundary, sound.points.end());
    fileOrder.points.insert(fileOrder.points.end(), sound.points.begin(), sound.points.begin() + sound.boundary);
    EXPECT_EQ("", CompareClicks(clicks, fileOrder));

    struct Fault {
        const char* what;
        void (*plant)(ReadPiece&);
    };
    const Fault faults[] = {
        {"a click of the outline lost",
         [](ReadPiece& p) {
             p.points.erase(p.points.begin() + 2);
             --p.boundary;
         }},
        {"a click of the inner line lost", [](ReadPiece& p) { p.points.pop_back(); }},
        {"a point two units off", [](ReadPiece& p) { p.points[3].x += 2.0f; }},
        {"the picture mirrored", [](ReadPiece& p) {
             for (tagAPOINT& q : p.points)
                 q.y = 39370 - q.y;
         }},
        {"the notch lost", [](ReadPiece& p) { p.points[p.boundary - 1].atr.flags = ATR::FL_TURN; }},
        {"the turn point smooth", [](ReadPiece& p) { p.points[3].atr.flags = ATR::FL_SM; }},
        {"the inner line joined to the outline", [](ReadPiece& p) { p.boundary = uint32_t(p.points.size()); }},
        {"the notch carried on to the inner line", [](ReadPiece& p) { p.points.back().atr.flags |= ATR::FL_NOTCH; }},
        {"two clicks swapped", [](ReadPiece& p) { std::swap(p.points[0], p.points[1]); }},
    };
    for (const Fault& f : faults) {
        ReadPiece p = sound;
        f.plant(p);
        EXPECT_NE("", CompareClicks(clicks, p)) << f.what;
    }

    // The tab: its outline, then each drill as a pen-up and a pen-down drill point.
    const std::vector<Expected> tabClicks = ExpectedOf(Pieces()[2], v);
    ReadPiece tab;
    for (const Expected& e : tabClicks) {
        ATR a;
        a.flags = uint16_t(ATR::FL_PEN | ATR::FL_TURN);
        if (e.line == 0) {
            tab.points.push_back(tagAPOINT(e.x, e.y, a));
            ++tab.boundary;
        }
    }
    for (const Expected& e : tabClicks)
        if (e.drill)
            for (int pen = 0; pen < 2; ++pen) {
                ATR d;
                d.SetDrill(1);
                d.SetPen(1, pen);
                tab.points.push_back(tagAPOINT(e.x, e.y, d));
            }
    ASSERT_EQ("", CompareClicks(tabClicks, tab));
    const Fault drillFaults[] = {
        {"the drill left on the outline point", [](ReadPiece& p) {
             p.points[2].atr.SetDrill(1);
             p.points.erase(p.points.begin() + 4, p.points.begin() + 6);
         }},
        {"the lone drill lost", [](ReadPiece& p) { p.points.resize(p.points.size() - 2); }},
        {"a drill moved", [](ReadPiece& p) { p.points.back().x += 5.0f; p.points[p.points.size() - 2].x += 5.0f; }},
        {"the outline cut at the drill", [](ReadPiece& p) { p.boundary = 2; }},
    };
    for (const Fault& f : drillFaults) {
        ReadPiece p = tab;
        f.plant(p);
        EXPECT_NE("", CompareClicks(tabClicks, p)) << f.what;
    }
}

}  // namespace
