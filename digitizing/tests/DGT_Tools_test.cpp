// The tools and piece-menu toolbars under the display: their buttons, the line-type sets put in
// and taken out, the checked line types, the button rule against the toolbars' states, the
// tooltip texts, and the tool window with its system commands.
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_Tools.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "digitizing/tests/TestClasses.h"
#include "digitizing/tests/ToolbarRecords.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Record = dgttest::ToolbarRecord;

// Each record is a tuple read by position in the tests: 0 is the command, 1 the state, 2 the style
// and 3 the image index. Comparing two of these vectors therefore compares all four values of
// every button, in order.
std::vector<Record> Buttons(HWND bar)
{
    return dgttest::ToolbarRecords(bar);
}

// Separators carry command 0, so the zeros in the expected lists below are the gaps between button
// groups, and positions in the result are real toolbar positions.
std::vector<int> Commands(HWND bar)
{
    std::vector<int> c;
    for (const Record& r : Buttons(bar))
        c.push_back(std::get<0>(r));
    return c;
}

// TB_GETSTATE answers -1 for a command the bar does not have, and -1 has every state bit set. Ask
// a bar only for buttons it holds: 453 is on the tools bar alone and 489 on the menu bar alone.
int State(HWND bar, UINT command)
{
    return int(SendMessageA(bar, TB_GETSTATE, command, 0));
}

class Toolbars : public testing::Test {
protected:
    void SetUp() override
    {
        parent_ = CreateWindowExA(0, "STATIC", "toolbars", WS_POPUP | WS_VISIBLE, 20, 20, 700, 160, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, parent_);
    }
    // Windows destroys the children and owned windows of a destroyed parent too, so a test may
    // leave its bars standing.
    void TearDown() override { DestroyWindow(parent_); }
    HWND Tools(int extended) { return CreateToolsToolbar(parent_, dgt::ToolbarId, extended); }
    HWND Menu()
    {
        // Cleared before each creation, so that a bottom edge above zero afterwards can only come
        // from this call and not from an earlier menu bar on the same session.
        session_.toolbarRows = RECT{};
        return CreateMenuToolbar(parent_, dgt::ToolbarId, &session_);
    }
    HWND parent_ = nullptr;
    DGT_Session session_{};
};

TEST_F(Toolbars, ButtonsOfTheToolsAndTheMenuToolbar)
{
    HWND extended = Tools(1);
    ASSERT_NE(nullptr, extended);
    // The extended bar has 18 entries, separators included. Its first 11 are exactly the standard
    // bar's, so positions in that part hold for both forms.
    const std::vector<int> all = {487, 400, 453, 490, 501, 0, 488, 457, 0, 461, 0, 485, 486, 459, 460, 481, 484, 0};
    EXPECT_EQ(all, Commands(extended));
    DestroyWindow(extended);
    // The standard toolbar ends with the separator after "Clear screen".
    HWND standard = Tools(0);
    const std::vector<int> first = {487, 400, 453, 490, 501, 0, 488, 457, 0, 461, 0};
    EXPECT_EQ(first, Commands(standard));
    EXPECT_TRUE(optest::OnDisplay(standard));
    DestroyWindow(standard);

    HWND menu = Menu();
    ASSERT_NE(nullptr, menu);
    const std::vector<int> menuCommands = {487, 400, 489, 0, 490, 501, 0, 488, 457, 0,
                                           461, 0, 486, 459, 460, 481, 0, 484, 462};
    EXPECT_EQ(menuCommands, Commands(menu));
    EXPECT_GT(session_.toolbarRows.bottom, 0) << "the row rectangle is kept in the session";
    EXPECT_NE(0, SendMessageA(menu, TB_GETHOTIMAGELIST, 0, 0));
    for (const Record& r : Buttons(menu)) {
        if (std::get<2>(r) != TBSTYLE_SEP) {
            // The whole state is compared, not just the enabled bit: a button that also came up
            // checked, hidden or wrapping would fail.
            EXPECT_EQ(TBSTATE_ENABLED, std::get<1>(r)) << std::get<0>(r);
        }
    }
}

TEST_F(Toolbars, LineTypeSetsGoInAfterTheMaterialButtonAndComeOutLeavingBothBarsAsTheyWere)
{
    HWND tools = Tools(1);
    HWND menu = Menu();
    // Taken before anything is inserted; the removal is judged against these full records, so a
    // change of state, style or image left behind shows up as well as a leftover button.
    const std::vector<Record> toolsBefore = Buttons(tools), menuBefore = Buttons(menu);
    struct Case {
        const char* name;
        void (*insert)(HWND, HWND, HWND);
        void (*remove)(HWND, HWND, HWND);
        std::vector<int> commands;
        // The same command can have a different image index on each bar, for example 492 is image
        // 23 on the tools bar and 24 on the menu bar, so each bar needs its own list.
        std::vector<int> toolsImages, menuImages;
    };
    // Both sets have the same shape: a separator, the line-type buttons and the editing commands,
    // with 499 and 500 shared between them. The shared commands are one reason to take one set out
    // before the other goes in.
    const Case cases[] = {
        {"material", InsertMaterialLineButtons, RemoveMaterialLineButtons, {0, 491, 492, 493, 499, 500, 494},
         {0, 5, 23, 22, 20, 8, 21}, {0, 5, 24, 23, 21, 8, 22}},
        {"piece", InsertPieceLineButtons, RemovePieceLineButtons, {0, 495, 496, 498, 499, 500, 497},
         {0, 5, 22, 21, 20, 8, 10}, {0, 5, 20, 22, 21, 8, 10}},
    };
    // The cases run one after the other on the same two bars, so the piece set also proves that
    // the material set was taken out completely.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.insert(tools, menu, nullptr);
        const std::vector<Record> t = Buttons(tools), m = Buttons(menu);
        // Seven entries are added: one separator and six buttons.
        ASSERT_EQ(toolsBefore.size() + 7, t.size());
        ASSERT_EQ(menuBefore.size() + 7, m.size());
        // Command 488 sits at index 6 on the tools bar but at 7 on the menu bar, which has an
        // extra separator after 489. The inserted set therefore starts at 7 and 8, the offsets
        // used in the loop below.
        EXPECT_EQ(488, std::get<0>(t[6]));
        EXPECT_EQ(488, std::get<0>(m[7]));
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(c.commands[size_t(k)], std::get<0>(t[size_t(7 + k)]));
            EXPECT_EQ(c.commands[size_t(k)], std::get<0>(m[size_t(8 + k)]));
            EXPECT_EQ(c.toolsImages[size_t(k)], std::get<3>(t[size_t(7 + k)]));
            EXPECT_EQ(c.menuImages[size_t(k)], std::get<3>(m[size_t(8 + k)]));
        }
        // The first type starts checked, in a check group.
        EXPECT_EQ(TBSTATE_ENABLED | TBSTATE_CHECKED, std::get<1>(t[8]));
        // Index 7 is the set's separator, so 8 is its first button. With the group style the
        // toolbar itself releases the neighbouring buttons of the group when one is pressed, which
        // keeps a single line type chosen.
        EXPECT_EQ(TBSTYLE_CHECK | TBSTYLE_GROUP, std::get<2>(t[8]));
        c.remove(tools, menu, nullptr);
        EXPECT_EQ(toolsBefore, Buttons(tools));
        EXPECT_EQ(menuBefore, Buttons(menu));
    }
    // A null toolbar is skipped.
    InsertPieceLineButtons(tools, nullptr, nullptr);
    // Only the bar that was passed may change; the menu bar still stands beside it and must keep
    // its old records.
    EXPECT_EQ(menuBefore, Buttons(menu));
    RemovePieceLineButtons(tools, nullptr, nullptr);
    EXPECT_EQ(toolsBefore, Buttons(tools));
}

TEST_F(Toolbars, CheckedLineTypes)
{
    HWND tools = Tools(0);
    InsertMaterialLineButtons(tools, nullptr, nullptr);
    // No type has been set yet, so this reads the button that the insertion left checked.
    EXPECT_EQ(dgt::MAT_BOUNDARY, GetMaterialLineType(tools));
    struct Case {
        int type;
        UINT checked;
    };
    // The boundary comes last because it is checked from the start: only after another type was
    // chosen does setting it show that the check really moves back.
    for (const Case& c : {Case{dgt::MAT_BAD, 492}, Case{dgt::MAT_THIN, 493}, Case{dgt::MAT_BOUNDARY, 491}}) {
        SCOPED_TRACE(c.type);
        SetMaterialLineType(tools, c.type);
        EXPECT_EQ(c.type, GetMaterialLineType(tools));
        // All three buttons are looked at each time, so setting a type must also release the
        // previous one. For MAT_BAD, 492 has to be checked while 491 and 493 are not.
        for (UINT b : {491u, 492u, 493u})
            EXPECT_EQ(b == c.checked, SendMessageA(tools, TB_ISBUTTONCHECKED, b, 0) != 0) << b;
    }
    // Nothing checked reads as the boundary.
    for (UINT b : {491u, 492u, 493u})
        SendMessageA(tools, TB_CHECKBUTTON, b, MAKELONG(FALSE, 0));
    EXPECT_EQ(dgt::MAT_BOUNDARY, GetMaterialLineType(tools));
    RemoveMaterialLineButtons(tools, nullptr, nullptr);

    // The material set is out by now, so the piece set starts on a plain standard bar and brings
    // its own default.
    InsertPieceLineButtons(tools, nullptr, nullptr);
    EXPECT_EQ(dgt::PIECE_BOUNDARY, GetPieceLineType(tools));
    SetPieceLineType(tools, dgt::PIECE_INTERNAL);
    EXPECT_EQ(dgt::PIECE_INTERNAL, GetPieceLineType(tools));
    // Reading the type back is not enough: the boundary button must have been released as well.
    EXPECT_EQ(0, SendMessageA(tools, TB_ISBUTTONCHECKED, 495, 0));
    SetPieceLineType(tools, dgt::PIECE_BOUNDARY);
    EXPECT_EQ(dgt::PIECE_BOUNDARY, GetPieceLineType(tools));
}

// Expected state of one button: T the tools toolbar, M the piece menu's; checked -1 not looked at.
struct Want {
    char bar;
    UINT command;
    bool enabled;
    int checked;
};

TEST_F(Toolbars, ButtonRuleAgainstTheToolbarStates)
{
    // Builds a case from a default ToolState with ready set, so each case names only what differs.
    // Fields left alone keep the struct's defaults, which is why cutClosed and unrestricted are
    // switched off explicitly where a case needs that.
    auto state = [](auto change) {
        dgt::ToolState t;
        t.ready = true;
        change(t);
        return t;
    };
    struct Case {
        const char* name;
        dgt::ToolState state;
        std::vector<Want> want;
    };
    const Case cases[] = {
        {"ready, nothing open, single table", state([](dgt::ToolState&) {}),
         {{'T', 457, true, 0}, {'T', 488, true, 0}, {'T', 484, true, 0}, {'T', 460, true, -1}, {'T', 487, true, -1},
          {'T', 400, true, -1}, {'T', 461, false, -1}, {'T', 490, false, 0}, {'T', 453, true, -1},
          {'M', 457, true, 0}, {'M', 461, false, -1}, {'M', 489, true, -1}}},
        {"a piece open, pieces placed, cut running", state([](dgt::ToolState& t) {
             // The button of the open object stays enabled and pressed while the other New button
             // goes off. Clear screen (461) is off although pieces are placed, because cutClosed
             // is false.
             t.objectOpen = t.piece = true;
             t.hasPieces = true;
             t.cutClosed = false;
         }),
         {{'T', 457, true, 1}, {'T', 488, false, 0}, {'M', 457, true, 1}, {'M', 488, false, 0}, {'T', 461, false, -1}}},
        {"a material open, pieces placed, restricted", state([](dgt::ToolState& t) {
             // The mirror of the piece case: 488 pressed, 457 off. Clear screen is on with an
             // object open, since pieces are placed and cutClosed keeps its default. Dropping
             // unrestricted turns Calibration (460) off on both bars.
             t.objectOpen = t.material = true;
             t.hasPieces = true;
             t.unrestricted = false;
         }),
         {{'T', 488, true, 1}, {'T', 457, false, 0}, {'T', 461, true, -1}, {'T', 460, false, -1},
          {'M', 460, false, -1}}},
        {"not ready", state([](dgt::ToolState& t) {
             // Pieces are placed here so that only the lack of readiness can explain 461 being
             // off. The piece menu's open and close buttons, 453 and 489, do not depend on ready.
             t.ready = false;
             t.hasPieces = true;
         }),
         {{'T', 457, false, 0}, {'T', 488, false, 0}, {'T', 484, false, -1}, {'T', 460, false, -1},
          {'T', 487, false, -1}, {'T', 400, false, -1}, {'T', 461, false, -1}, {'T', 453, true, -1},
          {'M', 489, true, -1}}},
        {"magnifier shown", state([](dgt::ToolState& t) { t.magnifierShown = true; }), {{'T', 484, true, 1}, {'M', 484, true, 1}}},
        {"right side of a pair on one screen", state([](dgt::ToolState& t) {
             // A partner is what enables the switch button 490, and its check tells the side:
             // pressed on the right, released on the left.
             t.hasPartner = t.rightSide = true;
         }),
         {{'T', 490, true, 1}, {'T', 453, false, -1}, {'M', 489, false, -1}}},
        {"left side with a second screen, menu open", state([](dgt::ToolState& t) {
             // With the menu already open, opening it (453) is off and closing it (489) is on.
             t.hasPartner = t.secondScreen = t.menuOpen = true;
         }),
         {{'T', 490, true, 0}, {'T', 453, false, -1}, {'M', 489, true, -1}}},
        {"projector pair, menu open, not ready", state([](dgt::ToolState& t) {
             // The projector turns the previous result round: 453 stays on and 489 is off, even
             // with the menu open.
             t.hasPartner = t.projector = t.menuOpen = true;
             t.ready = false;
         }),
         {{'T', 453, true, -1}, {'M', 489, false, -1}}},
        {"pair with the menu in the area", state([](dgt::ToolState& t) {
             // A menu placed in the area can be neither opened nor closed by these buttons. The
             // next case shows the same for a single table with the menu open.
             t.hasPartner = t.secondScreen = t.menuInArea = true;
         }),
         {{'T', 453, false, -1}, {'M', 489, false, -1}}},
        {"single table, menu open in the area", state([](dgt::ToolState& t) { t.menuOpen = t.menuInArea = true; }),
         {{'T', 453, false, -1}, {'M', 489, false, -1}}},
        {"calibration, right side of a pair", state([](dgt::ToolState& t) {
             // Calibration outranks the open piece: 457 and 488 are both off and released,
             // although objectOpen and piece are set. Returning (487), Calibration (460) and,
             // given a partner, the switch button stay on.
             t.calibration = t.hasPartner = t.rightSide = true;
             t.objectOpen = t.piece = true;
         }),
         {{'T', 490, true, 1}, {'T', 453, false, -1}, {'T', 486, false, -1}, {'T', 461, false, -1},
          {'T', 400, false, -1}, {'T', 457, false, 0}, {'T', 488, false, 0}, {'T', 484, false, -1},
          {'T', 487, true, -1}, {'T', 460, true, -1}, {'M', 457, false, 0}, {'M', 488, false, 0},
          {'M', 400, false, -1}, {'M', 486, false, -1}, {'M', 461, false, -1}, {'M', 484, false, -1},
          {'M', 489, false, -1}, {'M', 487, true, -1}}},
        {"calibration, single table", state([](dgt::ToolState& t) { t.calibration = true; }),
         {{'T', 490, false, 0}, {'T', 457, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New bars for each case, so no check or enabled state carries over from the one before.
        HWND tools = Tools(1);
        HWND menu = Menu();
        // Both check buttons pressed first: the rule has to take them back.
        for (HWND bar : {tools, menu})
            for (UINT b : {457u, 488u, 484u, 490u})
                SendMessageA(bar, TB_CHECKBUTTON, b, MAKELONG(TRUE, 0));
        // The rule works from the state alone, and a separate step writes its result to both bars.
        // That step meets commands which only one of the bars has, such as 453 and 489.
        dgt::ApplyToolButtons(dgt::ToolButtons(c.state), tools, menu);
        for (const Want& w : c.want) {
            SCOPED_TRACE(testing::Message() << w.bar << " " << w.command);
            const int s = State(w.bar == 'T' ? tools : menu, w.command);
            EXPECT_EQ(w.enabled, (s & TBSTATE_ENABLED) != 0);
            if (w.checked >= 0) {
                EXPECT_EQ(w.checked != 0, (s & TBSTATE_CHECKED) != 0);
            }
        }
        DestroyWindow(tools);
        DestroyWindow(menu);
    }
}

TEST(DgtTooltips, TextOfEveryCommandAndNoneForOthers)
{
    const std::pair<UINT, const char*> tips[] = {
        {400, "Return to main menu and save"}, {453, "Open piece menu"}, {457, "Create new Item (Piece)"},
        {459, "Properties"}, {460, "Calibration"}, {461, "Clear screen"}, {462, "Real Piece Size"},
        {464, "Quit Calibration"}, {465, "Calibration options"}, {466, "Cut calibration"},
        {467, "Reset calibration"}, {468, "Save calibration"}, {469, "Calibration - select row"},
        {470, "Calibration - select column"}, {472, "Mirror/Nest calibration"}, {473, "Mirror/Nest calibration"},
        {474, "Scaling X"}, {475, "Scaling Y"}, {481, "Redraw Nest area"}, {483, "Saving actual state of nest area"},
        {484, "Magnify ON/OFF"}, {485, "Change color palette"}, {486, "Tools in nesting area"},
        {487, "Return to main menu"}, {488, "Create new item(MATERIAL)"}, {489, "Close menu"},
        {490, "Switch Nesting Areas"}, {491, "Material boundary line"}, {492, "Bad material internal line(s)"},
        {493, "Thin material internal line(s)"}, {494, "Material new line"}, {495, "Piece Boundary line"},
        {496, "Piece internal line"}, {497, "Piece settings point in line"}, {498, "Piece new line"},
        {499, "Close line"}, {500, "Delete last digitized point"}, {501, "Manual Vacuum"},
    };
    // Serves as a marker: a known command must replace the pointer, while for an unknown one the
    // very same address must still be there afterwards.
    char untouched[] = "untouched";
    for (const auto& t : tips) {
        NMTTDISPINFOA info{};
        info.hdr.idFrom = t.first;
        info.hdr.code = UINT(TTN_NEEDTEXTA);
        info.lpszText = untouched;
        EXPECT_EQ(0, dgt::ToolbarTooltipText(&info.hdr));
        EXPECT_STREQ(t.second, info.lpszText) << t.first;
    }
    // Several of these lie right beside or between listed commands: 401 after 400, 471 between 470
    // and 472, 482 between 481 and 483, 502 after 501.
    for (UINT id : {0u, 401u, 471u, 482u, 502u, 1003u, 11000u}) {
        NMTTDISPINFOA info{};
        info.hdr.idFrom = id;
        info.lpszText = untouched;
        dgt::ToolbarTooltipText(&info.hdr);
        // Compares addresses, not characters, so even a copy of the same text would fail.
        EXPECT_EQ(untouched, info.lpszText) << id;
    }
    EXPECT_EQ(0, dgt::ToolbarTooltipText(nullptr));
}

// The tool window of one session, the session the active side.
class ToolWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        classes_ = std::make_unique<dgttest::TestClasses>(
            std::initializer_list<std::pair<const char*, WNDPROC>>{{"DTools", sv::WindowObject::Proc}});
        // StationSides() hands out shared state that this fixture overwrites, so the original is
        // copied first and put back in TearDown.
        sides_ = dgt::StationSides();
        s_ = SvHeapAllocArray<DGT_Session>(1);
        // Must equal the key that activeKey returns below; that match is what makes this session
        // the active side.
        s_->key = 1000;
        s_->work = SvHeapAllocArray<DGT_WorkRecord>(1);
        s_->lines = new DGT_LineSet;
        Current() = s_;
        // The lambdas capture nothing and reach the session through the static Current(). Any
        // other key, or a cleared Current(), gives null.
        dgt::StationSides().find = [](int32_t key) { return Current() && Current()->key == key ? Current() : nullptr; };
        dgt::StationSides().activeKey = [] { return int32_t(1000); };
        owner_ = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 300, 300, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    }
    void TearDown() override
    {
        // The windows go first, and their messages are pumped while the session is still
        // allocated, because a tool window writes to its session as it is destroyed. Only then is
        // the memory released, each part by the counterpart of its allocation: delete for the line
        // set, SvHeapFree for the work record and the session.
        DestroyWindow(owner_);
        svtest::PumpMessages(10);
        delete s_->lines;
        SvHeapFree(s_->work);
        SvHeapFree(s_);
        Current() = nullptr;
        dgt::StationSides() = sides_;
        classes_.reset();
    }
    static DGT_Session*& Current()
    {
        static DGT_Session* s;
        return s;
    }
    std::string MenuText(UINT command)
    {
        char text[64] = {};
        // FALSE returns the window's own copy of the system menu; TRUE would reset it to the
        // default. An unknown command leaves the zeroed buffer alone and gives an empty string.
        GetMenuStringA(GetSystemMenu(s_->toolWindow, FALSE), command, text, sizeof text, MF_BYCOMMAND);
        return text;
    }
    std::unique_ptr<dgttest::TestClasses> classes_;
    dgt::Sides sides_{};
    DGT_Session* s_ = nullptr;
    HWND owner_ = nullptr;
};

TEST_F(ToolWindowTest, SystemMenuToolbarAndTheSwitchToTheExtendedToolbarKeepTheOpenMaterial)
{
    const HWND w = dgt::CreateToolWindow(owner_, "Tools on the Left (Single)", s_);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(w, s_->toolWindow);
    ASSERT_NE(nullptr, s_->toolsToolbar);
    // Eleven entries are the standard bar, which is what a fresh work record with extendedToolbar
    // at zero gives.
    EXPECT_EQ(11, SendMessageA(s_->toolsToolbar, TB_BUTTONCOUNT, 0, 0));
    EXPECT_EQ(0, State(s_->toolsToolbar, 490) & TBSTATE_ENABLED) << "no partner to switch to";
    EXPECT_EQ("&Move", MenuText(SC_MOVE));
    EXPECT_EQ("&Hide", MenuText(964));
    EXPECT_EQ("&Extented Tools (2 rows)", MenuText(965));
    EXPECT_EQ(4, GetMenuItemCount(GetSystemMenu(w, FALSE)));

    // The window takes the size of its toolbar.
    SendMessageA(w, WM_SIZE, 0, 0);
    RECT standard;
    GetWindowRect(w, &standard);
    RECT first;
    SendMessageA(s_->toolsToolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    // The standard bar has eight buttons and three separators, so in one row it must be wider than
    // eight times its first button.
    EXPECT_GT(standard.right - standard.left, 8 * (first.right - first.left));

    // A material open with the bad-area type checked.
    s_->lines->active = 1;
    // The test opens no material through the window, so it sets the line set's fields and inserts
    // the buttons itself. The buttons have to be in before a type can be checked.
    s_->lines->materialMode = 1;
    InsertMaterialLineButtons(s_->toolsToolbar, nullptr, w);
    // Deliberately not the default: a rebuilt bar would start on the boundary, so finding MAT_BAD
    // later proves that the choice was carried over.
    SetMaterialLineType(s_->toolsToolbar, dgt::MAT_BAD);
    // Switching builds a new toolbar and destroys this one. A handle kept across the command is
    // stale, so toolsToolbar has to be read again from the session.
    const HWND oldBar = s_->toolsToolbar;
    SendMessageA(w, WM_SYSCOMMAND, dgt::SC_TOOLS_EXTEND, 0);
    EXPECT_EQ(1, s_->work->extendedToolbar);
    EXPECT_FALSE(IsWindow(oldBar));
    ASSERT_NE(nullptr, s_->toolsToolbar);
    const std::vector<int> c = Commands(s_->toolsToolbar);
    // 18 entries of the extended bar plus the 7 of the material set, which again starts at index
    // 7, right after 488.
    ASSERT_EQ(25u, c.size());
    EXPECT_EQ((std::vector<int>{0, 491, 492, 493, 499, 500, 494}), std::vector<int>(c.begin() + 7, c.begin() + 14));
    EXPECT_EQ(dgt::MAT_BAD, GetMaterialLineType(s_->toolsToolbar));
    // The item names the form the next choice leads to, so its text changes with each switch.
    EXPECT_EQ("&Standard Tools", MenuText(965));
    ShowWindow(w, SW_SHOW);
    svtest::PumpMessages(50);
    svtest::SaveScreenshot("dgt_tool_window_extended");

    // Back to the standard toolbar, and hidden and shown again.
    SendMessageA(w, WM_SYSCOMMAND, dgt::SC_TOOLS_EXTEND, 0);
    // 11 standard entries plus the same 7, so the material set survives the way back too.
    EXPECT_EQ(18, SendMessageA(s_->toolsToolbar, TB_BUTTONCOUNT, 0, 0));
    EXPECT_EQ(dgt::MAT_BAD, GetMaterialLineType(s_->toolsToolbar));
    SendMessageA(w, WM_SYSCOMMAND, dgt::SC_TOOLS_HIDE, 0);
    EXPECT_FALSE(optest::OnDisplay(w, false));
    // One command does both: sent again, it shows the hidden window.
    SendMessageA(w, WM_SYSCOMMAND, dgt::SC_TOOLS_HIDE, 0);
    EXPECT_TRUE(optest::OnDisplay(w));

    // The refresh: the active, idle side with the material open.
    SendMessageA(w, WM_SYSCOMMAND, dgt::SC_TOOLS_REFRESH, 0);
    // Both bits are required: with the material open, its New button is enabled and pressed, while
    // the one for a piece is off in the next check.
    EXPECT_EQ(TBSTATE_ENABLED | TBSTATE_CHECKED, State(s_->toolsToolbar, 488) & (TBSTATE_ENABLED | TBSTATE_CHECKED));
    EXPECT_EQ(0, State(s_->toolsToolbar, 457) & TBSTATE_ENABLED);

    // A tooltip request through the window; and the window gone, the session forgets it.
    char untouched[] = "x";
    NMTTDISPINFOA info{};
    info.hdr.idFrom = 457;
    info.hdr.code = UINT(TTN_NEEDTEXTA);
    info.lpszText = untouched;
    EXPECT_EQ(0, SendMessageA(w, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_STREQ("Create new Item (Piece)", info.lpszText);
    DestroyWindow(w);
    // The session must not keep handles of destroyed windows, so both are cleared when the window
    // goes.
    EXPECT_EQ(nullptr, s_->toolWindow);
    EXPECT_EQ(nullptr, s_->toolsToolbar);
}

TEST_F(ToolWindowTest, CommandsGoOnToTheMainWindowAndNoSessionNoWindow)
{
    EXPECT_EQ(nullptr, dgt::CreateToolWindow(owner_, "no session", nullptr));
    const HWND main = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
    // Set before the tool window exists; this is where its toolbar commands are to arrive.
    s_->mainWindow = main;
    const HWND w = dgt::CreateToolWindow(owner_, "Tools", s_);
    ASSERT_NE(nullptr, w);
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(461, BN_CLICKED), reinterpret_cast<LPARAM>(s_->toolsToolbar));
    MSG m{};
    // PeekMessage returns only posted messages, so this also shows that the command is posted to
    // the main window's queue and not sent directly.
    ASSERT_TRUE(PeekMessageA(&m, main, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    // BN_CLICKED is 0, so the word is the one that went in, and the toolbar handle in lParam is
    // passed on as well.
    EXPECT_EQ(MAKEWPARAM(461, 0), m.wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(s_->toolsToolbar), m.lParam);
    DestroyWindow(w);
    DestroyWindow(main);
}

}  // namespace
