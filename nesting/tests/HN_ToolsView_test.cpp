// The toolbars, their tooltips and offset box, the enabling table of the Tools window, and the
// Tools and View windows driven by real messages.
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_PieceView.h"
#include "nesting/station/window/HN_Toolbar.h"
#include "nesting/station/window/HN_ToolsView.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "common/tests/support/ToolbarPixels.h"
#include "common/ToolbarPictures.h"

#include "nesting/station/model/HN_Nestomat.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks the station's toolbars and its Tools, View, piece view and piece cell windows by creating
// them for real and reading back their buttons, texts and pixels. The fixture builds two sessions,
// makes the first active and owns what hangs on them; a frame created from a session fills in that
// session's window handles, which the tests then drive with messages. Much depends on which
// session is active, a global state that creating a frame also changes. Windows paint and pass on
// input only while messages are pumped, so pixel and input checks pump first.
std::vector<int> Commands(HWND bar)
{
    std::vector<int> out;
    const int n = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        // A separator is reported as 0 whatever its own id, so the expected lists show the
        // grouping as well as the commands.
        out.push_back((b.fsStyle & TBSTYLE_SEP) ? 0 : b.idCommand);
    }
    return out;
}

// Asks for a text as a tooltip control would, by a TTN_NEEDTEXTA record, but calls the handler
// directly. The record starts zeroed, so a handler that sets nothing gives "". The text is copied
// into the string while `info`, which may hold it, still exists.
std::string Tip(HWND window, UINT_PTR id, bool vacuum = false)
{
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = window;
    info.hdr.idFrom = id;
    info.hdr.code = TTN_NEEDTEXTA;
    if (vacuum)
        VacuumToolbarTooltipText(window, &info);
    else
        ToolbarTooltipText(window, &info);
    return info.lpszText ? info.lpszText : "";
}

// Reads the edit part of the combo box, which can hold a value that is in none of the list's
// entries.
std::string ComboText(HWND combo)
{
    char text[128] = {};
    GetWindowTextA(combo, text, sizeof text);
    return text;
}

// Two sessions with layout, options and piece menu but no windows yet. Tests that need a frame
// make it with Frame(), which also records it for destruction.
class ToolsTest : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the first Options::Load and torn down after the last
        // use of the sessions.
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
        g_NestSessions.Alloc(2);
        for (int i = 0; i < 2; ++i) {
            HN_NestSession* s = g_NestSessions.Add(i);
            // The three objects made here belong to the fixture: TearDown deletes them one by one
            // before the session table is freed.
            s->layout = new HN_NestLayout(int32_t(s->key), 0);
            s->options = new Options;
            s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, i);
            s->pieceMenu = new HN_HandState();
            s->pieceMenu->Reset(*s->options);
            s->matWidth = 4000;
            s->matLength = 3000;
            sessions.push_back(s);
        }
        // The first session is the active one at the start of each test; a test of an inactive
        // window has to switch to the second itself.
        g_NestSessions.SetActive(sessions[0]->key);
        owner = stationtest::MakeWindow("Owner", 0, 0, 600, 200);
    }
    void TearDown() override
    {
        // Windows go before the sessions, because they were created with a session and their
        // destruction may still use it. IsWindow skips a window that is already gone.
        for (HWND w : frames)
            if (IsWindow(w))
                DestroyWindow(w);
        DestroyWindow(owner);
        MSG m;
        // Takes out a WM_QUIT left by a closing window; it would otherwise end the message loop of
        // a later test in the same thread at once.
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        for (HN_NestSession* s : sessions) {
            delete s->layout;
            delete s->options;
            // FreeSelection is a member call and needs the check, while deleting a null pointer
            // does nothing.
            if (s->pieceMenu)
                s->pieceMenu->FreeSelection();
            delete s->pieceMenu;
        }
        g_NestSessions.Free();
        // A global that outlives the fixture; the enabling table sets it to 1 in one of its rows.
        g_OptionsMode = 0;
        regtest::StationRegistry::TearDown();
    }
    // Makes the session active before the window is created and leaves it active. `param` goes to
    // the window as its creation parameter: 0 for a single window, the first session's key plus
    // one for the second window of a pair. A refused creation returns null and is not recorded.
    HWND Frame(HN_NestSession* s, intptr_t param, int x = 0)
    {
        g_NestSessions.SetActive(s->key);
        HWND f = CreateWindowExA(0, "TICPROCDLL", "Projector Nesting", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 x, 0, 600, 450, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 reinterpret_cast<LPVOID>(param));
        if (f) {
            frames.push_back(f);
            ShowWindow(f, SW_SHOWNOACTIVATE);
        }
        return f;
    }
    std::vector<HN_NestSession*> sessions;
    std::vector<HWND> frames;
    HWND owner = nullptr;
};

// Only this bar of the bars shown; every button of it enabled or disabled, none checked; the bar
// painted.
void ShowEveryButton(HWND bar, std::initializer_list<HWND> bars, BOOL enabled)
{
    // The bars lie over each other in the same host, so the others are hidden before the pixels of
    // this one are read.
    for (HWND other : bars)
        ShowWindow(other, other == bar ? SW_SHOW : SW_HIDE);
    const int count = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        // Entries without a command are separators. The two messages below address a button by its
        // command id, not by its position as TB_GETBUTTON does.
        if (b.idCommand) {
            SendMessageA(bar, TB_ENABLEBUTTON, WPARAM(b.idCommand), enabled);
            SendMessageA(bar, TB_CHECKBUTTON, WPARAM(b.idCommand), FALSE);
        }
    }
    // UpdateWindow paints at once what was invalidated; pumping then handles the messages that are
    // still waiting.
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    svtest::PumpMessages(100);
}

}  // namespace

// Compares complete command lists, so a button that is added, lost or moved shows up as a
// difference, not only a wrong count.
TEST_F(ToolsTest, ToolbarsOfTheirRecordsWithTheOffsetBox)
{
    sessions[0]->options->bump.offset_acept = 1;
    sessions[0]->options->BaseUnit = MTH_Units::MM;
    sessions[0]->pieceMenu->gap = 59.055f;  // 1.5 mm in thousandths of an inch
    HWND full = CreateAppToolbarILC(owner, 11000, 1);
    ASSERT_NE(full, nullptr);
    // Thirty entries, separators included. The short bar is checked against the first 22 of them,
    // so it ends with 490 and has neither the buttons from 509 to 484 nor the offset box.
    const std::vector<int> expect = {502, 453, 512, 487, 488, 0,   504, 457, 513, 456,  458, 482, 503, 489, 461,
                                     511, 485, 491, 486, 0,   483, 490, 509, 1234, 506, 459, 460, 481, 484, 0};
    EXPECT_EQ(Commands(full), expect);
    HWND box = GetDlgItem(full, HN_OFFSET_BOX);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowEnabled(box));
    EXPECT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), 15);
    // 59.055 thousandths of an inch are 59.055 x 0.0254 = 1.499997 mm, which prints as 1.50. The
    // box shows the bare number and a space, where the list's own entry goes on with the unit's
    // name.
    EXPECT_EQ(ComboText(box), "1.50 ");  // a gap converted from inches matches no entry exactly
    HWND short_ = CreateAppToolbarILC(owner, 11001, 0);
    ASSERT_NE(short_, nullptr);
    EXPECT_EQ(Commands(short_), std::vector<int>(expect.begin(), expect.begin() + 22));
    EXPECT_EQ(GetDlgItem(short_, HN_OFFSET_BOX), nullptr);
    // With the option off, the long bar still has its box, only disabled; the short bar has none
    // at all.
    sessions[0]->options->bump.offset_acept = 0;
    HWND off = CreateAppToolbarILC(owner, 11002, 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(off, HN_OFFSET_BOX)));

    HWND cal = CreateAppToolbarILCCal(owner, 11003);
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(Commands(cal), (std::vector<int>{464, 465, 0, 472, 473, 0, 466, 467, 468, 469, 470, 0, 474, 475}));
    EXPECT_TRUE(SendMessageA(cal, TB_ISBUTTONCHECKED, 472, 0));
    EXPECT_FALSE(SendMessageA(cal, TB_ISBUTTONENABLED, 474, 0));
    HWND vac = CreateAppToolbarVacuum(owner, 11004);
    ASSERT_NE(vac, nullptr);
    EXPECT_EQ(Commands(vac),
              (std::vector<int>{1003, 1013, 1014, 1004, 1012, 0, 1009, 1010, 1011, 0, 1006, 1007, 1008, 0}));
    TBBUTTON b{};
    // Position 16 is command 485. State 0x24 is TBSTATE_ENABLED (0x04) with TBSTATE_WRAP (0x20),
    // so a row ends after this button.
    SendMessageA(full, TB_GETBUTTON, 16, reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(b.fsState, 0x24);
    EXPECT_EQ(b.iBitmap, 28);
    for (HWND w : {full, short_, off, cal, vac})
        DestroyWindow(w);
}

// On the screen, each button of a bar shows a picture of its own: a shared placeholder would
// leave the operator guessing which is which.
TEST_F(ToolsTest, NoTwoButtonsOfAToolbarShareAPicture)
{
    HWND host = stationtest::MakeWindow("Bars", 0, 0, 1000, 400);
    // The mouse pointer goes to the far corner of the screen, so that no button is drawn as hot
    // under it.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    const struct {
        const char* name;
        HWND bar;
    } bars[] = {
        {"main", CreateAppToolbarILC(host, 11000, 0)},
        {"calibration", CreateAppToolbarILCCal(host, 11001)},
        {"vacuum", CreateAppToolbarVacuum(host, 11002)},
    };
    for (const auto& t : bars) {
        SCOPED_TRACE(t.name);
        ASSERT_NE(t.bar, nullptr);
        ShowEveryButton(t.bar, {bars[0].bar, bars[1].bar, bars[2].bar}, TRUE);
        const int count = int(SendMessageA(t.bar, TB_BUTTONCOUNT, 0, 0));
        const svtest::Bitmap shot = svtest::CaptureWindow(t.bar, true);
        ASSERT_GT(shot.width, 0);
        svtest::SaveScreenshot(std::string("station_toolbar_") + t.name);
        struct Seen {
            int command;
            std::vector<uint32_t> pixels;
        };
        std::vector<Seen> seen;
        for (int i = 0; i < count; ++i) {
            TBBUTTON b{};
            SendMessageA(t.bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
            // Separators have no picture to compare, and several of them would look alike.
            if ((b.fsStyle & BTNS_SEP) || !b.idCommand)
                continue;
            RECT r{};
            ASSERT_TRUE(SendMessageA(t.bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)));
            // The picture inside the button's edge.
            Seen button{b.idCommand, {}};
            // Leaves out three pixels on each side, where the edge is the same for all buttons.
            // The limits of the shot also apply, so a button beyond the captured bar yields no
            // pixels and fails the assertion below.
            for (int y = r.top + 3; y < r.bottom - 3 && y < shot.height; ++y)
                for (int x = r.left + 3; x < r.right - 3 && x < shot.width; ++x)
                    button.pixels.push_back(shot.At(x, y));
            ASSERT_FALSE(button.pixels.empty()) << "button " << b.idCommand << " is not on the bar";
            // Each button is compared with all those before it, which covers each pair once.
            for (const Seen& other : seen)
                EXPECT_NE(other.pixels, button.pixels)
                    << "buttons " << other.command << " and " << b.idCommand << " share a picture";
            seen.push_back(button);
        }
        // Guards against a pass with nothing compared: the short main bar has 20 buttons, the
        // other two have 11 each.
        EXPECT_GT(seen.size(), 8u);
    }
    for (const auto& t : bars)
        DestroyWindow(t.bar);
    DestroyWindow(host);
}

// On the screen each button shows its whole picture, cut neither by its button nor by its bar,
// and a disabled button shows the same picture greyed instead of an empty square.
TEST_F(ToolsTest, EveryButtonShowsItsWholePictureAndDisabledOnesTheirsGreyed)
{
    HWND host = stationtest::MakeWindow("Bars", 0, 0, 1000, 400);
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    const struct {
        const char* name;
        HWND bar;
        // The id of the bar's picture strip in the module's resources, the size of one picture in
        // pixels, and the number of pictures in the strip.
        int bitmap, width, height, count;
    } bars[] = {
        {"main", CreateAppToolbarILC(host, 11000, 0), 103, 26, 26, 38},
        {"calibration", CreateAppToolbarILCCal(host, 11001), 105, 26, 26, 23},
        {"vacuum", CreateAppToolbarVacuum(host, 11002), 106, 26, 26, 23},
        {"piece_menu", CreateAppToolbarPieceMenuILC(host, 11003), 125, 15, 18, 35},
    };
    // Captured pixels hold red in the high byte, a COLORREF holds it in the low one. 0x112233 is
    // therefore taken apart to RGB(0x11, 0x22, 0x33), greyed, and put together again in the order
    // of the capture.
    auto greyed = [](uint32_t rgb) {
        const COLORREF g = sv::GreyedPixel(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        return (uint32_t(GetRValue(g)) << 16) | (uint32_t(GetGValue(g)) << 8) | GetBValue(g);
    };
    for (const auto& t : bars) {
        SCOPED_TRACE(t.name);
        ASSERT_NE(t.bar, nullptr);
        // The expected pictures come straight from the resource strip, not from the bar, so a
        // picture that the bar clips cannot match itself.
        const std::vector<svtest::StripPicture> pictures =
            svtest::StripPictures(HN_ModuleInstance(), t.bitmap, t.width, t.height, t.count);
        ASSERT_EQ(size_t(t.count), pictures.size());
        // The same bar is drawn twice, first with all buttons enabled and then with all disabled;
        // the second pass looks for the greyed form of the same pictures.
        for (int enabled : {1, 0}) {
            ShowEveryButton(t.bar, {bars[0].bar, bars[1].bar, bars[2].bar, bars[3].bar}, enabled);
            const svtest::Bitmap shot = svtest::CaptureWindow(t.bar, true);
            ASSERT_GT(shot.width, 0);
            svtest::SaveScreenshot(std::string("station_pictures_") + t.name + (enabled ? "" : "_disabled"));
            const std::string missing =
                svtest::ButtonsWithout(t.bar, shot, [&](const svtest::Bitmap& s, const RECT& r, int image) {
                    // A button whose image number lies outside the strip counts as not shown. The
                    // check also keeps the index below inside `pictures`, whose size was asserted
                    // to be t.count.
                    if (image < 0 || image >= t.count)
                        return false;
                    return enabled ? svtest::FindPicture(s, r, pictures[size_t(image)])
                                   : svtest::FindPicture(s, r, pictures[size_t(image)], greyed);
                });
            EXPECT_EQ("", missing) << (enabled ? "pictures not shown whole: " : "no greyed picture: ")
                                   << "bar " << shot.width << " x " << shot.height;
        }
    }
    for (const auto& t : bars)
        DestroyWindow(t.bar);
    DestroyWindow(host);
}

TEST_F(ToolsTest, TooltipTextsAndTheOffsetBox)
{
    // Samples compared word for word, with their spacing: "Load  actual" has two blanks.
    const std::map<int, const char*> texts = {
        {104, "Piece offset"}, {453, "Open piece menu"}, {472, "Mirror/Nest calibration"},
        {473, "Mirror/Nest calibration"}, {490, "Load  actual state of nest area"}, {502, "Return to main menu"},
        {503, "Cutting"}, {511, "Select badly cut pieces"}, {1234, "Piece description"}, {507, "Close window"}};
    for (const auto& t : texts)
        EXPECT_EQ(Tip(owner, UINT_PTR(t.first)), t.second) << t.first;
    // Every button of the four bars but 505 has a text; separators and 505 none.
    for (int id = 450; id <= 520; ++id) {
        const std::string text = Tip(owner, UINT_PTR(id));
        // What remains with a text is 453, 456 to 462, 464 to 470, 472 to 475, 481 to 491, and 501
        // to 513 without 505. A new command in this range needs its text and a change here.
        if (id == 505 || id == 450 || id == 451 || id == 452 || id == 454 || id == 455 || id == 463 || id == 471 ||
            (id >= 476 && id <= 480) || id == 492 || (id > 491 && id < 501) || id > 513)
            EXPECT_EQ(text, "") << id;
        else
            EXPECT_NE(text, "") << id;
    }
    // The vacuum bar has a text table of its own: 1003 is one of its buttons, yet the general
    // handler gives nothing for it. 1005 is not on that bar and has no text there either.
    EXPECT_EQ(Tip(owner, 0), "");
    EXPECT_EQ(Tip(owner, 1013, true), "Vacuum pump on");
    EXPECT_EQ(Tip(owner, 1006, true), "Select and clear vacuum row  ");
    EXPECT_EQ(Tip(owner, 1005, true), "");
    EXPECT_EQ(Tip(owner, 1003, false), "");

    HWND box = CreateWindowExA(0, "COMBOBOX", "", CBS_DROPDOWN | CBS_HASSTRINGS | WS_CHILD | WS_VISIBLE, 0, 0, 100,
                               250, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
    // The list has the same length on the toolbar and in this plain combo box, so filling it does
    // not depend on the bar.
    FillOffsetBox(box, MTH_Units::MM);
    ASSERT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), 15);
    char line[64];
    SendMessageA(box, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::string(line), std::string("1.50 ") + MTH_Units::GetShortName(MTH_Units::MM));
    SendMessageA(box, CB_GETLBTEXT, 14, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::string(line), std::string("9.00 ") + MTH_Units::GetShortName(MTH_Units::MM));
    // Filling again replaces the list. Were the inch entries appended, index 10 would still hold a
    // millimetre entry.
    FillOffsetBox(box, MTH_Units::INCH);
    SendMessageA(box, CB_GETLBTEXT, 10, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::string(line), std::string("0.20 ") + MTH_Units::GetShortName(MTH_Units::INCH));
    FillOffsetBox(box, MTH_Units::MM);
    // 1.5 equals an entry exactly and selects it, here index 3. A negative value falls back to the
    // first entry, and 1.25, which no entry has, is written into the edit part without a unit.
    ShowOffsetValue(box, 1.5f);
    EXPECT_EQ(SendMessageA(box, CB_GETCURSEL, 0, 0), 3);
    ShowOffsetValue(box, -1.0f);
    EXPECT_EQ(SendMessageA(box, CB_GETCURSEL, 0, 0), 0);
    ShowOffsetValue(box, 1.25f);
    EXPECT_EQ(ComboText(box), "1.25 ");
    DestroyWindow(box);
}

// Each row of the table starts from the same reset state, changes what its name says, refreshes
// both bars once and checks the buttons it lists. Buttons a row does not list are not checked in
// it.
TEST_F(ToolsTest, EnablingTable)
{
    HN_NestSession& s = *sessions[0];
    HN_NestView& v = *s.View();
    HWND t1 = CreateAppToolbarILC(owner, 11000, 1);
    HWND t2 = CreateAppToolbarILC(owner, 11001, 1);  // stands in for the piece menu's toolbar
    s.windows->toolbar = t1;
    s.windows->menuToolbar = t2;
    auto enabled = [](HWND bar, int id) { return SendMessageA(bar, TB_ISBUTTONENABLED, WPARAM(id), 0) != 0; };
    auto pressed = [](HWND bar, int id) { return SendMessageA(bar, TB_ISBUTTONCHECKED, WPARAM(id), 0) != 0; };
    // Empty callbacks for saving and loading a nest. They are set in the view by `reset` and do
    // nothing if they are called.
    HN_SaveInfNestFn save = [](HN_NESTHEADER*) {};
    HN_LoadInfNestFn load = [](HN_NESTHEADER*, uint8_t) {};
    auto* piece = new HN_NestKus;
    // The cut sequence row points at the third entry, so reads from two entries before the pointer
    // to one after it stay inside the array.
    int32_t sequence[4] = {1, 0, 0, 0};
    Cutclass openCut;
    openCut.closed = 0;

    // The pairs are a command id and the state expected after the refresh. t1 is the bar of the
    // Tools window, t2 the one registered as the piece menu's.
    struct Row {
        const char* what;
        std::function<void()> set;
        std::vector<std::pair<int, bool>> t1Enabled;
        std::vector<std::pair<int, bool>> t1Pressed;
        std::vector<std::pair<int, bool>> t2Enabled;
    };
    // An existing folder without a library, so the result does not depend on what is installed on
    // the machine. If the folder is already there, the failed creation does no harm.
    const std::string noLibrary = svtest::TempDir() + "\\hn_no_nestomat";
    CreateDirectoryA(noLibrary.c_str(), nullptr);
    // Puts back the fields that rows change, except groupMode, which the loop clears itself. A new
    // row that changes another field must add it here, or the rows after it inherit the change.
    // The last call also takes the pointers to this test's locals, such as openCut and sequence,
    // out of the session.
    auto reset = [&] {
        s.flags = 0;
        s.partnerKey = 0;
        s.wholeNestMode = 0;
        s.cutSequence = nullptr;
        s.cutting = nullptr;
        s.badCutMode = s.areaNestMode = 0;
        s.hasMaterial = 0;
        s.screenFlagA = s.projector = 0;
        s.options->ViewMenuInNest = 0;
        s.options->ManualAutoSequenceCut = 0;
        s.options->pieceDescription = 0;
        s.options->bump.offset_acept = 0;
        v.saveNestFn = save;
        v.loadNestFn = load;
        v.pieces[0] = nullptr;
        v.count = 0;
        g_NestSessions.SetActive(s.key);
        g_OptionsMode = 0;
        HN_SetNestomatFolder(noLibrary.c_str());  // no automatic nesting library
    };
    // The first row is the base for the others. Against it, one nested piece turns 483 on and 490
    // off: a nest with pieces can be saved but no other one loaded over it. Rows that need several
    // assignments join them with the comma operator inside one lambda.
    const Row rows[] = {
        {"single, empty nest", [] {},
         {{502, true}, {512, false}, {483, false}, {490, true}, {503, false}, {461, false}, {482, false},
          {457, true}, {460, true}, {487, false}, {485, false}, {486, false}, {453, true}},
         {{512, false}, {1234, false}},
         {{490, true}, {483, false}, {457, true}}},
        {"automatic nesting library there", [] { HN_SetNestomatFolder(NESTOMAT_DOUBLE_DIR); },
         {{486, true}, {485, false}},
         {},
         {}},
        {"single, pieces nested", [&] { v.pieces[0] = piece, v.count = 1; },
         {{483, true}, {490, false}, {503, true}, {461, true}, {485, true}, {491, true}, {486, false}, {482, true}},
         {},
         {{503, true}, {483, true}}},
        {"pieces, whole-nest mode", [&] { v.pieces[0] = piece, v.count = 1, s.wholeNestMode = 1; },
         {{483, false}, {485, false}, {491, false}, {457, false}, {484, false}, {503, true}, {453, true}},
         {},
         {}},
        {"pieces, cut sequence", [&] { v.pieces[0] = piece, v.count = 1, s.cutSequence = sequence + 2; },
         {{482, false}, {503, false}, {457, false}, {483, false}},
         {},
         {}},
        {"pieces, bad-cut mode", [&] { v.pieces[0] = piece, v.count = 1, s.badCutMode = 1; },
         {{511, true}, {503, false}, {461, false}, {485, false}, {482, false}},
         {},
         {}},
        {"area mode", [&] { v.pieces[0] = piece, v.count = 1, s.areaNestMode = 1; },
         {{503, false}, {486, false}, {511, false}},
         {},
         {}},
        {"pieces, cutting window open", [&] { v.pieces[0] = piece, v.count = 1, s.cutting = &openCut; },
         {{503, false}, {461, false}, {485, false}, {491, false}, {486, false}, {483, true}},
         {},
         {{503, false}, {461, false}}},
        {"material loaded, empty", [&] { s.hasMaterial = 1; }, {{487, true}, {488, true}}, {}, {}},
        {"not active", [&] { g_NestSessions.SetActive(sessions[1]->key); },
         {{502, false}, {490, false}, {457, false}, {484, false}, {453, true}},
         {},
         {}},
        {"options mode 1", [&] { g_OptionsMode = 1; }, {{460, false}}, {}, {}},
        {"pair, higher key", [&] { s.partnerKey = 999; s.options->pieceDescription = 1; },
         {{512, true}, {453, false}},
         {{512, true}, {1234, true}},
         {}},
        {"pair, screen mode A", [&] { s.partnerKey = 1001; s.screenFlagA = 1; },
         {{512, true}, {453, true}},
         {{512, false}},
         {}},
        {"automatic cut order", [&] { v.pieces[0] = piece, v.count = 1, s.options->ManualAutoSequenceCut = 1; },
         {{482, false}},
         {},
         {{482, false}}},
        {"no input pieces", [&] { s.flags = HN_NestSession::FlagNoInputPieces; s.pieceMenu->groupMode = 1; },
         {{512, false}, {453, false}, {483, false}, {457, false}, {484, false}, {502, true}},
         {{456, true}},
         {{482, false}, {1234, false}}},
        {"no input pieces, pair", [&] { s.flags = HN_NestSession::FlagNoInputPieces; s.partnerKey = 999; },
         {{512, true}},
         {{512, true}},
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        reset();
        // Cleared between `reset` and the row's own setup; the other way round, the row that sets
        // groupMode to 1 would lose it before the refresh.
        s.pieceMenu->groupMode = 0;
        r.set();
        HN_ToolsRefresh(s);
        for (const auto& e : r.t1Enabled)
            EXPECT_EQ(enabled(t1, e.first), e.second) << "T1 enable " << e.first;
        for (const auto& e : r.t1Pressed)
            EXPECT_EQ(pressed(t1, e.first), e.second) << "T1 press " << e.first;
        for (const auto& e : r.t2Enabled)
            EXPECT_EQ(enabled(t2, e.first), e.second) << "T2 enable " << e.first;
    }
    // The folder is set for the whole process, so the setting is undone before the folder itself
    // goes away.
    HN_SetNestomatFolder(nullptr);
    RemoveDirectoryA(noLibrary.c_str());
    // The offset box follows "offset acept".
    reset();
    s.options->bump.offset_acept = 1;
    HN_ToolsRefresh(s);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(t1, HN_OFFSET_BOX)));
    s.options->bump.offset_acept = 0;
    HN_ToolsRefresh(s);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(t1, HN_OFFSET_BOX)));
    // The piece belongs to this test. The view lets go of it before the delete, so that no later
    // use of the session finds a dangling pointer.
    v.pieces[0] = nullptr;
    v.count = 0;
    delete piece;
    // The session lives on until TearDown, so it must not keep the handles of bars that are
    // destroyed next.
    s.windows->toolbar = s.windows->menuToolbar = nullptr;
    DestroyWindow(t1);
    DestroyWindow(t2);
}

TEST_F(ToolsTest, ViewWindowFactsAndSplit)
{
    // The share of the piece view depends on the height: 150 gives it 90, which is 60 %, and 300
    // gives it 225, which is 75 %.
    int top = 0, list = 0;
    HN_ViewSplit(150, &top, &list);
    EXPECT_EQ(top, 90);
    EXPECT_EQ(list, 59);
    HN_ViewSplit(300, &top, &list);
    EXPECT_EQ(top, 225);
    EXPECT_EQ(list, 75);
    // Angles are rounded to whole degrees and brought into the range above -180 up to 180: 270.4
    // becomes 270 - 360 = -90, -200 becomes 160, and -180 is shown as 180.
    EXPECT_EQ(HN_ViewAngle(270.4f), -90);
    EXPECT_EQ(HN_ViewAngle(-200.0f), 160);
    EXPECT_EQ(HN_ViewAngle(180.0f), 180);
    EXPECT_EQ(HN_ViewAngle(-180.0f), 180);

    HN_NestSession& s = *sessions[0];
    HN_NestLayout& l = *s.layout;
    // The first name, size and width of the layout; the piece below keeps its default indices and
    // shows these.
    l.pieceNames.AddText("Vamp");
    l.sizeNames.Add("42", 0);
    l.widthNames.Add("F", 0);
    // The session goes in as the creation parameter, and the window keeps working on it, for
    // example when the menu toggles the inner lines.
    HWND view = CreateWindowExA(0, "View", "View info", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 700, 0,
                                200, 200, nullptr, nullptr, GetModuleHandleA(nullptr), &s);
    ASSERT_NE(view, nullptr);
    frames.push_back(view);
    HWND box = GetDlgItem(view, HN_VIEW_LIST);
    ASSERT_NE(box, nullptr);
    HN_NestKus k;
    k.angle = 270.4f;
    // Bit 0x1 alone reads as Flipped, 0x3 further down as Flopped. Without FLAG_CLOCKWISE the
    // piece is listed as counter-clockwise, and the links add the line about overlapping.
    k.flags = 0x1 | HN_NestKus::FLAG_HAS_LINKS;
    SendMessageA(view, WM_VIEWPIECE, 0, reinterpret_cast<LPARAM>(&k));
    EXPECT_EQ(svtest::ListBoxLines(box), (std::vector<std::string>{"Name  : Vamp", "Size  : 42 F", "Rotate: -90 Flipped",
                                                        "Is CounterClockwise", "Is Overlapped"}));
    k.flags = 0x3 | HN_NestKus::FLAG_CLOCKWISE;
    k.angle = -200.0f;
    SendMessageA(view, WM_VIEWPIECE, 0, reinterpret_cast<LPARAM>(&k));
    EXPECT_EQ(svtest::ListBoxLines(box), (std::vector<std::string>{"Name  : Vamp", "Size  : 42 F", "Rotate: 160 Flopped",
                                                        "Is Clockwise"}));
    // The low word is a signed 16-bit angle: -45 travels as 0xFFD3 and must be read back with its
    // sign. The high word is the mirror state, where 3 adds no line and 2 adds Flopped. Name and
    // size remain from the piece shown before.
    EXPECT_EQ(SendMessageA(view, WM_VIEWANGLE, 0, MAKELPARAM(WORD(int16_t(-45)), 3)), 1);
    EXPECT_EQ(svtest::ListBoxLines(box), (std::vector<std::string>{"Name  : Vamp", "Size  : 42 F", "Rotate: -45"}));
    SendMessageA(view, WM_VIEWANGLE, 0, MAKELPARAM(90, 2));
    EXPECT_EQ(svtest::ListBoxLines(box), (std::vector<std::string>{"Name  : Vamp", "Size  : 42 F", "Rotate: 90", "Flopped"}));
    // A null piece replaces the whole list by one line, whose quotation marks belong to the text.
    SendMessageA(view, WM_VIEWPIECE, 0, 0);
    EXPECT_EQ(svtest::ListBoxLines(box), (std::vector<std::string>{"\"No actual piece\""}));

    // The split after real sizes: the list box starts one pixel below the piece view (its
    // height rounds down to whole lines).
    for (int h : {150, 300}) {
        // `want` starts as the client area and grows by caption and borders, so its left and top
        // become negative and the window size is the difference of its sides.
        RECT want = {0, 0, 200, h};
        AdjustWindowRectEx(&want, GetWindowLongA(view, GWL_STYLE), FALSE, GetWindowLongA(view, GWL_EXSTYLE));
        SetWindowPos(view, nullptr, 0, 0, want.right - want.left, want.bottom - want.top, SWP_NOMOVE | SWP_NOZORDER);
        RECT c, b;
        GetClientRect(view, &c);
        // The numbers below hold only for this exact client height, so a window that was given
        // another size stops the test here.
        ASSERT_EQ(c.bottom, h);
        GetWindowRect(box, &b);
        // From screen to client coordinates; a RECT is passed as its two corner points.
        MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&b), 2);
        EXPECT_EQ(b.top, h == 150 ? 91 : 226);
        EXPECT_LE(b.bottom - b.top, h == 150 ? 59 : 75);
    }

    // The reduced system menu: Move, a separator, Hide and the toggle.
    HMENU m = GetSystemMenu(view, FALSE);
    // Position 1 is the separator, which is why the ids are read at 0, 2 and 3.
    ASSERT_EQ(GetMenuItemCount(m), 4);
    EXPECT_EQ(GetMenuItemID(m, 0), UINT(SC_MOVE));
    EXPECT_EQ(GetMenuItemID(m, 2), UINT(SC_VIEWSHOW));
    EXPECT_EQ(GetMenuItemID(m, 3), UINT(HN_SC_VIEWINTERNAL));
    char text[64];
    GetMenuStringA(m, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Internal lines");
    // The entry names the view it switches to: once viewInternal is 1, the menu offers the
    // boundary again.
    SendMessageA(view, WM_SYSCOMMAND, HN_SC_VIEWINTERNAL, 0);
    EXPECT_EQ(s.pieceMenu->viewInternal, 1);
    GetMenuStringA(m, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Boundary");
    // Without a session the window is refused.
    EXPECT_EQ(CreateWindowExA(0, "View", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, GetModuleHandleA(nullptr),
                              nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, "Tools", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, GetModuleHandleA(nullptr),
                              nullptr),
              nullptr);
}

namespace {

// Global because a window procedure has no parameter for the test's own data. It keeps collecting
// until it is cleared.
std::vector<std::pair<UINT, WPARAM>> g_frameMessages;
WNDPROC g_frameProc = nullptr;

// Records commands and keys, then hands the message on to the frame's own procedure, so the frame
// behaves as it would without the spy.
LRESULT CALLBACK FrameSpy(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND || m == WM_KEYDOWN || m == WM_KEYUP)
        g_frameMessages.emplace_back(m, wp);
    return CallWindowProcA(g_frameProc, w, m, wp, lp);
}

}  // namespace

// Clicks and keys are sent as input, not as messages to the frame, so the way from the Tools and
// View windows to the frame is tested too.
TEST_F(ToolsTest, RealMessagesThroughTheToolsAndViewWindows)
{
    HN_NestSession& s = *sessions[0];
    s.options->system.NThide = 0;
    s.options->system.NIhide = 0;
    // Saved as well as set, so that options read again from the store agree with those in the
    // session.
    s.options->Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    HWND f = Frame(&s, 0);
    ASSERT_NE(f, nullptr);
    // These handles were null before; creating the frame also created its companions and stored
    // them in the session.
    ASSERT_NE(s.windows->toolsWindow, nullptr);
    ASSERT_NE(s.windows->toolbar, nullptr);
    ShowWindow(s.windows->toolsWindow, SW_SHOWNOACTIVATE);
    SendMessageA(s.windows->toolsWindow, WM_SIZE, 0, 0);
    svtest::PumpMessages(30);
    // The Tools window takes its size from its toolbar.
    RECT bar, tools;
    GetWindowRect(s.windows->toolbar, &bar);
    GetClientRect(s.windows->toolsWindow, &tools);
    EXPECT_GE(tools.right, bar.right - bar.left - 2);
    // Its system menu: Move, Hide, the row toggle.
    HMENU m = GetSystemMenu(s.windows->toolsWindow, FALSE);
    ASSERT_EQ(GetMenuItemCount(m), 4);
    EXPECT_EQ(GetMenuItemID(m, 2), UINT(SC_TOOLSSHOW));
    EXPECT_EQ(GetMenuItemID(m, 3), UINT(SC_TOOLSEXTENT));

    g_frameMessages.clear();
    // The old procedure is stored before messages are pumped again, so the spy has something to
    // forward to when its first message comes.
    g_frameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(f, GWLP_WNDPROC, LONG_PTR(FrameSpy)));
    // A click on the button 481 (redraw) of the toolbar.
    const LRESULT i = SendMessageA(s.windows->toolbar, TB_COMMANDTOINDEX, 481, 0);
    RECT b{};
    ASSERT_TRUE(SendMessageA(s.windows->toolbar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b)));
    // A disabled button ignores the click and would send no command.
    SendMessageA(s.windows->toolbar, TB_ENABLEBUTTON, 481, TRUE);
    // What reached the frame, waited for up to two seconds (input goes through the X server).
    auto reached = [](UINT msg, WPARAM wParam) {
        // Looks first and then pumps, in steps of 10, so a message that is already there costs no
        // waiting. The list is not cleared between the checks; each one therefore looks for a
        // message of its own.
        for (int waited = 0;; waited += 10) {
            for (const auto& e : g_frameMessages)
                if (e.first == msg && e.second == wParam)
                    return true;
            if (waited >= 2000)
                return false;
            svtest::PumpMessages(10);
        }
    };
    svtest::SendMouseClick(s.windows->toolbar, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_TRUE(reached(WM_COMMAND, 481));  // the notification code is 0
    // Keys typed on the toolbar and in the View window reach the frame.
    svtest::SendKey(s.windows->toolbar, VK_F5);
    EXPECT_TRUE(reached(WM_KEYDOWN, VK_F5));
    // Another key than on the toolbar, because the F5 recorded before would satisfy the check by
    // itself.
    svtest::SendKey(s.windows->viewWindow, VK_F6);
    EXPECT_TRUE(reached(WM_KEYDOWN, VK_F6));
    SetWindowLongPtrA(f, GWLP_WNDPROC, LONG_PTR(g_frameProc));

    // 965: two rows, the offset box beside 484; hide and show by 964.
    if (s.pieceMenu->toolExtent) {
        // The command toggles, so the window is first brought to one row; the toggle after this
        // block then leads to two rows whatever the stored setting was.
        SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, SC_TOOLSEXTENT, 0);
        ASSERT_EQ(s.pieceMenu->toolExtent, 0);
        EXPECT_EQ(GetDlgItem(s.windows->toolbar, HN_OFFSET_BOX), nullptr);  // one row: the short toolbar
        EXPECT_EQ(SendMessageA(s.windows->toolbar, TB_COMMANDTOINDEX, 509, 0), -1);
    }
    SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, SC_TOOLSEXTENT, 0);
    svtest::PumpMessages(30);
    // One row uses the short bar and two rows the long one, so the handle is read from the session
    // again after each toggle and not kept in a variable.
    ASSERT_NE(s.windows->toolbar, nullptr);
    EXPECT_EQ(s.pieceMenu->toolExtent, 1);
    EXPECT_GE(SendMessageA(s.windows->toolbar, TB_GETROWS, 0, 0), 2);
    HWND box = GetDlgItem(s.windows->toolbar, HN_OFFSET_BOX);
    ASSERT_NE(box, nullptr);
    RECT mag{}, bx{};
    SendMessageA(s.windows->toolbar, TB_GETITEMRECT, WPARAM(SendMessageA(s.windows->toolbar, TB_COMMANDTOINDEX, 484, 0)),
                 reinterpret_cast<LPARAM>(&mag));
    GetWindowRect(box, &bx);
    MapWindowPoints(nullptr, s.windows->toolbar, reinterpret_cast<POINT*>(&bx), 2);
    // The box stands three pixels to the right of button 484 and level with its top, in the bar's
    // own coordinates.
    EXPECT_EQ(bx.left, mag.right + 3);
    EXPECT_EQ(bx.top, mag.top);
    char text[64];
    GetMenuStringA(GetSystemMenu(s.windows->toolsWindow, FALSE), 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Standart Tools");
    MINMAXINFO mm{};
    // Smallest and largest tracking width are equal, so the operator cannot change the width by
    // dragging the border.
    SendMessageA(s.windows->toolsWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    EXPECT_GT(mm.ptMinTrackSize.x, 0);
    EXPECT_EQ(mm.ptMaxTrackSize.x, mm.ptMinTrackSize.x);
    ShowWindow(s.windows->viewWindow, SW_SHOWNOACTIVATE);
    SetWindowPos(s.windows->viewWindow, HWND_TOP, 380, 250, 200, 180, SWP_NOACTIVATE);
    svtest::PumpMessages(30);
    svtest::SaveScreenshot("NestToolsView");
    // The same command hides and shows; toolsHidden remembers which of the two holds.
    SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, SC_TOOLSSHOW, 0);
    EXPECT_FALSE(optest::OnDisplay(s.windows->toolsWindow, false));
    EXPECT_EQ(s.windows->toolsHidden, 1);
    SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, SC_TOOLSSHOW, 0);
    EXPECT_TRUE(optest::OnDisplay(s.windows->toolsWindow));
}

namespace {

// What the worker thread is to send: notification codes in order, each with the piece it reports.
// The pieces stay the test's and must live until the thread has ended.
struct CutReport {
    HWND frame;
    std::vector<std::pair<UINT, const HN_NestKus*>> sends;
};

// SendMessageA to a window of another thread returns only after that thread has handled the
// message, so the reports arrive one after the other in the order of the list.
DWORD WINAPI CuttingThread(LPVOID p)
{
    auto* r = static_cast<CutReport*>(p);
    for (const auto& e : r->sends)
        SendMessageA(r->frame, HN_WM_SESSION, MAKEWPARAM(e.first, 0), reinterpret_cast<LPARAM>(e.second));
    return 0;
}

}  // namespace

TEST_F(ToolsTest, CutStatesFromAWorkerThreadAndTheOtherNotifications)
{
    HN_NestSession& s = *sessions[0];
    HWND f = Frame(&s, 0);
    ASSERT_NE(f, nullptr);
    HN_NestView& v = *s.View();
    // A report carries a model piece, not one of the nested copies. The copies below share its
    // name and size index, and that is how they can be found.
    HN_NestKus model;
    model.nameIndex = 3;
    model.sizeIndex = 1;
    for (int i = 0; i < 3; ++i) {
        auto* k = new HN_NestKus;
        k->nameIndex = 3;
        k->sizeIndex = 1;
        // Each copy starts in state 1. The checks below follow it to 2 while it is being cut and
        // to 3 when it is cut.
        HN_SetCutState(k->flags, 1);
        v.pieces[i] = k;
    }
    v.count = 3;
    auto states = [&] {
        std::vector<int> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(HN_CutState(v.pieces[i]->flags));
        return out;
    };
    // Outside a cutting run nothing changes.
    CutReport r{f, {{CHA_CUTTING, &model}}};
    HANDLE t = CreateThread(nullptr, 0, CuttingThread, &r, 0, nullptr);
    // The wait is short and repeated because the worker blocks in SendMessageA until this thread
    // pumps. An endless wait here would deadlock both threads.
    while (WaitForSingleObject(t, 5) == WAIT_TIMEOUT)
        svtest::PumpMessages(1);
    CloseHandle(t);
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 1}));

    // A cutting run: each copy in turn is being cut, then cut.
    s.cuttingActive = 1;
    // Traced: the first copy goes to 2 and then to 3, the next two reports set the second and the
    // third to 2, and the last one finishes the second. That leaves 3, 3, 2.
    r.sends = {{CHA_CUTTING, &model}, {CHA_CUTTED, &model}, {CHA_CUTTING, &model}, {CHA_CUTTING, &model},
               {CHA_CUTTED, &model}};
    t = CreateThread(nullptr, 0, CuttingThread, &r, 0, nullptr);
    while (WaitForSingleObject(t, 5) == WAIT_TIMEOUT)
        svtest::PumpMessages(1);
    CloseHandle(t);
    EXPECT_EQ(states(), (std::vector<int>{3, 3, 2}));
    // While the window paints, a cut state still arrives; other codes are dropped with -2.
    s.pieceMenu->drawing = 1;
    // The worker's reports cannot be repeated later, so they count even during drawing: the third
    // copy goes from 2 to 3. CHA_PUT, refused with -2 here, returns 1 once drawing is 0 again.
    EXPECT_EQ(SendMessageA(f, HN_WM_SESSION, CHA_CUTTED, reinterpret_cast<LPARAM>(&model)), 1);
    EXPECT_EQ(states(), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(SendMessageA(f, HN_WM_SESSION, CHA_PUT, 0), -2);
    s.pieceMenu->drawing = 0;
    EXPECT_EQ(SendMessageA(f, HN_WM_SESSION, CHA_PUT, 0), 1);
    EXPECT_EQ(SendMessageA(f, HN_WM_SESSION, CHA_REDRAW, 0), 0);
    EXPECT_EQ(SendMessageA(f, HN_WM_SESSION, 77, 0), 0);
    // A notification must leave the flag at 0, since a flag that stayed set would make the frame
    // drop the following codes.
    EXPECT_EQ(s.pieceMenu->drawing, 0);
    s.cuttingActive = 0;
    v.FreeKus();

    // CHA_ACTIVATE: on the second window of a pair the first becomes active.
    HWND f2 = Frame(sessions[1], intptr_t(s.key) + 1, 610);
    ASSERT_NE(f2, nullptr);
    // Both calls start from the second session as the active one. Sent to the first window, the
    // code changes nothing; sent to the second, it makes the first session active.
    g_NestSessions.SetActive(sessions[1]->key);
    EXPECT_EQ(SendMessageA(s.windows->hwnd, HN_WM_SESSION, CHA_ACTIVATE, 0), 1);
    EXPECT_EQ(g_NestSessions.GetActiveKey(), sessions[1]->key);
    EXPECT_EQ(SendMessageA(f2, HN_WM_SESSION, CHA_ACTIVATE, 0), 1);
    EXPECT_EQ(g_NestSessions.GetActiveKey(), s.key);
}

TEST_F(ToolsTest, NewOptionsReachTheFrame)
{
    CutDeviceScript script;
    // Put in place before the frame is created and removed after the last message, since it lives
    // to the end of the test.
    ScopedCutDeviceDouble device(script);
    HN_NestSession& s = *sessions[0];
    HWND f = Frame(&s, 0);
    ASSERT_NE(f, nullptr);
    const LONG_PTR brushBefore = GetClassLongPtrA(f, GCLP_HBRBACKGROUND);
    // The options sheet stored new values.
    Options stored;
    // Works on a separate Options object, as the options sheet would. The session's own copy still
    // has the old values until CHA_PROPERTY arrives.
    stored.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    stored.view_piece = 2;
    stored.system.NThide = 1;
    stored.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    g_NestSessions.SetActive(s.key);
    EXPECT_EQ(SendMessageA(f, HN_WM_SESSION, CHA_PROPERTY, 0), 1);
    EXPECT_EQ(s.options->view_piece, 2);
    // The brush belongs to the window class, not to one window, so it is read from the class and
    // compared with the handle noted before.
    EXPECT_NE(GetClassLongPtrA(f, GCLP_HBRBACKGROUND), brushBefore);
    // The stored NThide is 1 by now, yet the Tools window of the active session stays as the
    // operator left it.
    EXPECT_EQ(s.windows->toolsHidden, 0);  // the active window keeps its switches
    ASSERT_NE(s.pieceMenu->menuWindow, nullptr) << "the piece menu opens again";
    EXPECT_TRUE(optest::OnDisplay(s.pieceMenu->menuWindow));
    // A window that is not the active one takes the System switches over.
    g_NestSessions.SetActive(sessions[1]->key);
    EXPECT_EQ(SendMessageA(f, HN_WM_SESSION, CHA_PROPERTY, 0), 1);
    EXPECT_EQ(s.windows->toolsHidden, 1);
    EXPECT_EQ(s.pieceMenu->menuWindow, nullptr) << "an inactive single window opens its menu when it becomes active";
    EXPECT_EQ(s.pieceMenu->drawing, 0);
}

TEST_F(ToolsTest, PieceViewControlFitsAndDrawsThePiece)
{
    HWND host = stationtest::MakeWindow("Host", 650, 0, 300, 250);
    HWND pv = CreateWindowExA(0, "kukkus", "View", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, host, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(pv, nullptr);
    // Without a piece, and a refit before any piece: white.
    SendMessageA(pv, PV_REFIT, 0, 0);
    UpdateWindow(pv);
    svtest::PumpMessages(20);
    svtest::Bitmap b = stationtest::ShownPixels(pv);
    EXPECT_EQ(b.At(100, 50), 0xFFFFFFu);
    // A square of 1000 with an inner line: fitted with 2 % and the control's aspect (2:1).
    HN_NestKus k;
    // A point with the pen up is only moved to, one with the pen down is drawn to from the point
    // before it.
    ATR down, up;
    down.SetPen(1, 1);
    up.SetPen(1, 0);
    // The first five points close the square, the last two are a separate line from (200, 500) to
    // (800, 500). pointCount covers all seven, outerCount only the outline.
    const tagAPOINT pts[] = {{0, 0, down},     {0, 1000, down},   {1000, 1000, down}, {1000, 0, down},
                             {0, 0, down},     {200, 500, up},    {800, 500, down}};
    k.points = SvHeapAllocArray<tagAPOINT>(8);
    std::copy(pts, pts + 7, k.points);
    k.pointCount = 7;
    k.outerCount = 5;
    // Left, top, right, bottom, with y growing upwards, so the top is the larger value.
    k.box.SetF(0.0f, 1000.0f, 1000.0f, 0.0f);
    SendMessageA(pv, PV_SHOWPIECE, 0, reinterpret_cast<LPARAM>(&k));
    UpdateWindow(pv);
    svtest::PumpMessages(20);
    b = stationtest::ShownPixels(pv);
    // Height 1040 (1000 + 2 x 2 %) over 100 pixels; the square is centred on x 100.
    const int left = 100 - 48, top = 2;
    // One pixel stands for 10.4 units, so the square is about 96 pixels wide and its left edge
    // lies at 100 - 48 = 52. Each row counts once if the edge is there or one column beside it,
    // which allows for rounding.
    int dark = 0;
    for (int y = top; y < 98; ++y)
        dark += b.At(left, y) == 0 || b.At(left + 1, y) == 0 || b.At(left - 1, y) == 0;
    EXPECT_GT(dark, 80);
    EXPECT_EQ(b.At(100, 50), 0xFFFFFFu);  // no inner lines yet
    SendMessageA(pv, PV_SHOWINNER, 0, 1);
    UpdateWindow(pv);
    svtest::PumpMessages(20);
    b = stationtest::ShownPixels(pv);
    // The inner line lies at half the height, near row 50; the rows 45 to 55 leave room for
    // rounding.
    int blue = 0;
    for (int y = 45; y <= 55; ++y)
        blue += b.At(100, y) == 0x0000FFu;
    EXPECT_GT(blue, 0);
    // No piece: the drawing stays until the owner invalidates.
    SendMessageA(pv, PV_NOPIECE, 0, 0);
    svtest::PumpMessages(20);
    EXPECT_EQ(stationtest::ShownPixels(pv).pixels, b.pixels);
    InvalidateRect(pv, nullptr, TRUE);
    UpdateWindow(pv);
    svtest::PumpMessages(20);
    EXPECT_EQ(stationtest::ShownPixels(pv).At(left, 50), 0xFFFFFFu);
    // The control goes with its host while `k`, whose address it was given, still exists.
    DestroyWindow(host);
}

namespace {

std::vector<std::pair<UINT, WPARAM>> g_cellParent;

LRESULT CALLBACK CellParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Packs a mouse message into one number: position plus 1000 times the key state. Only a
    // message with no keys at position (0, 0) gives 0.
    if (m == WM_RBUTTONUP || m == WM_LBUTTONUP || m == WM_COMMAND)
        g_cellParent.emplace_back(m, m == WM_COMMAND ? wp : WPARAM(lp + 1000 * LPARAM(wp)));
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

TEST_F(ToolsTest, PieceCellsSizeThemselvesShowTheirCountsAndReportButtons)
{
    // The common-size frame: a page whose largest piece is 400 wide.
    const LRECT small = HN_CellFrame(FRECT(0.0f, 100.0f, 100.0f, 0.0f), 400, 100);
    // A small piece gets a frame wider than itself so that it does not look as large as the
    // others: 100 wide gets 360, and 300 gets 500. The largest piece, 400 wide, keeps exactly its
    // own box.
    EXPECT_EQ(small.right - small.left, 360);
    const LRECT middle = HN_CellFrame(FRECT(0.0f, 100.0f, 300.0f, 0.0f), 400, 100);
    EXPECT_EQ(middle.right - middle.left, 500);
    const LRECT largest = HN_CellFrame(FRECT(10.0f, 100.0f, 410.0f, 0.0f), 400, 100);
    EXPECT_EQ(largest, LRECT(10, 100, 410, 0));

    WNDCLASSA wc{};
    wc.lpfnWndProc = CellParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = "HnCellParent";
    RegisterClassA(&wc);
    HWND menu = CreateWindowExA(0, "HnCellParent", "Menu", WS_POPUP | WS_VISIBLE, 650, 300, 400, 300, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    HN_NestSession& s = *sessions[0];
    // Scale 1, so that the size checked below comes from the text metrics alone.
    s.options->piece_menu_item_scale = 1.0f;
    // A cell made without a size sizes itself from the text metrics.
    HWND cell = CreateWindowExA(0, "kukilckus", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, menu, HMENU(INT_PTR(5007)),
                                GetModuleHandleA(nullptr), &s);
    ASSERT_NE(cell, nullptr);
    TEXTMETRICA tm{};
    {
        HDC dc = GetDC(cell);
        GetTextMetricsA(dc, &tm);
        ReleaseDC(cell, dc);
    }
    RECT r;
    GetClientRect(cell, &r);
    // Fifteen average characters wide. The height is cut to whole pixels twice, and the order
    // matters: a text height of 17 gives 62.9, cut to 62, then 111.6, cut to 111; in one step it
    // would be 113.
    EXPECT_EQ(r.right, 15 * tm.tmAveCharWidth);
    EXPECT_EQ(r.bottom, int(int(tm.tmHeight * 3.7) * 1.8));
    // Empty: the diagonal mark.
    UpdateWindow(cell);
    svtest::PumpMessages(20);
    svtest::Bitmap b = stationtest::ShownPixels(cell);
    // The mark starts in the bottom left corner. The second point lies in the upper half at
    // mid-width, away from the diagonal, and must be white.
    EXPECT_EQ(b.At(0, r.bottom - 1), 0u);
    EXPECT_EQ(b.At(r.right / 2, r.bottom / 4), 0xFFFFFFu);
    // A piece placed 5 times of 4: the count in red; counting down shows -1 in red.
    s.layout->pieceNames.AddText("Vamp");
    HN_NestKus k;
    ATR down;
    down.SetPen(1, 1);
    const tagAPOINT pts[] = {{0, 0, down}, {0, 500, down}, {500, 500, down}, {500, 0, down}, {0, 0, down}};
    k.points = SvHeapAllocArray<tagAPOINT>(6);
    std::copy(pts, pts + 5, k.points);
    k.pointCount = k.outerCount = 5;
    k.box.SetF(0.0f, 500.0f, 500.0f, 0.0f);
    // One more placed than ordered, while of the flipped ones only 1 of 3 is placed. Only the
    // first count may turn red, and it stands in the left half of the cell.
    k.quantity = 4;
    k.placed = 5;
    k.quantityFlipped = 3;
    k.placedFlipped = 1;
    SendMessageA(cell, PV_SHOWPIECE, 0, reinterpret_cast<LPARAM>(&k));
    UpdateWindow(cell);
    svtest::PumpMessages(20);
    // Counts pure red pixels over the full height, in the columns from x0 up to but not including
    // x1.
    auto redIn = [&](const svtest::Bitmap& p, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = x0; x < x1; ++x)
                n += p.At(x, y) == 0xFF0000u;
        return n;
    };
    b = stationtest::ShownPixels(cell);
    EXPECT_GT(redIn(b, 0, r.right / 2), 0);
    EXPECT_EQ(redIn(b, r.right / 2, r.right), 0);
    s.options->system.DownCountCutPieces = 1;
    InvalidateRect(cell, nullptr, TRUE);
    UpdateWindow(cell);
    svtest::PumpMessages(20);
    EXPECT_GT(redIn(stationtest::ShownPixels(cell), 0, r.right / 2), 0);
    // The piece is not sent again: the cell reads it anew when it paints, so `k` must outlive the
    // cell. Now 4 - 2 = 2 and 3 - 1 = 2 are left, and nothing is red.
    k.placed = 2;
    InvalidateRect(cell, nullptr, TRUE);
    UpdateWindow(cell);
    svtest::PumpMessages(20);
    EXPECT_EQ(redIn(stationtest::ShownPixels(cell), 0, r.right), 0);
    // A right button released on the cell: the menu hears WM_RBUTTONUP (0, 0), then the command.
    g_cellParent.clear();
    // Sent with the Shift key and a position on purpose. Passed on unchanged they would be
    // recorded as a number other than 0, so the check shows that the cell strips both.
    PostMessageA(cell, WM_RBUTTONUP, MK_SHIFT, MAKELPARAM(5, 5));
    svtest::PumpMessages(20);
    ASSERT_EQ(g_cellParent.size(), 2u);
    EXPECT_EQ(g_cellParent[0], std::make_pair(UINT(WM_RBUTTONUP), WPARAM(0)));
    // 5007 is the child id the cell was created with, which tells the menu which cell was clicked.
    EXPECT_EQ(g_cellParent[1], std::make_pair(UINT(WM_COMMAND), WPARAM(5007)));
    DestroyWindow(menu);
}
