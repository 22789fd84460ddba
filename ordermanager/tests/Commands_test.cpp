// The command layer through the real main window: commands as WM_COMMAND messages, the file
// dialogs answered as an operator would, the enabling of commands, the accelerators and the
// cut-file routines.
#include "ordermanager/tests/MainWindowState.h"
#include "ordermanager/tests/OmTestSupport.h"
#include "ordermanager/tests/OrderFileTestUtil.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "common/CLS_Language.h"
#include "ordermanager/HeaderPane.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Commands.h"
#include "ordermanager/OM_FileDialog.h"
#include "ordermanager/OM_Modules.h"
#include "ordermanager/OM_Resource.h"
#include "ordermanager/PswFile.h"
#include "common/ScopedWin.h"
#include "ordermanager/order/OrderIO.h"
#include "drivers/dxf/DxfReader.h"
#include "drivers/dxf/ImportDXF.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <dlgs.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using ordertest::CutPiece;

// Holds the command numbers in the order they arrived, filled by the hook for the watched window
// and by Recorder in the accelerator test. Nothing empties it by itself, so a test clears it right
// before the step it wants to observe.
std::vector<UINT> g_commands;
HWND g_watched = nullptr;
int g_frameChanges = 0;  // of g_watched: each DrawMenuBar makes one

// A WH_CALLWNDPROC hook runs before the window procedure for messages that are sent, while
// messages posted to the queue and dispatched from there pass it by. So a command that the program
// posts to itself does not appear in g_commands, and a test can tell the two apart. A negative
// code must go on to the next hook without being looked at.
LRESULT CALLBACK WatchCommands(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && m->hwnd == g_watched && m->message == WM_COMMAND)
        g_commands.push_back(LOWORD(m->wParam));
    if (code >= 0 && m->hwnd == g_watched && m->message == WM_NCCALCSIZE)
        ++g_frameChanges;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Types the name into the file dialog's name field and presses OK.
void TypeAndOk(HWND dialog, const std::string& name)
{
    // The name field has the id cmb13 in one form of the file dialog and edt1 in another. Setting
    // the text of a control that is not there merely fails, so both are tried without asking which
    // form is up.
    SetDlgItemTextA(dialog, cmb13, name.c_str());
    SetDlgItemTextA(dialog, edt1, name.c_str());
    svtest::ClickDialogButton(dialog, IDOK);
}

bool IsFileDialog(HWND dialog)
{
    return GetDlgItem(dialog, cmb13) || GetDlgItem(dialog, edt1);
}

// Answers the next file dialog of this thread with act.
struct FileDialogAnswer {
    explicit FileDialogAnswer(std::function<void(HWND)> act)
        : answerer(nullptr, [act](HWND d) {
              if (IsFileDialog(d))
                  act(d);
          })
    {
    }
    svtest::DialogAnswerer answerer;
};

std::string Title(HWND window)
{
    return svtest::WindowText(window);
}

// The import stand-ins: the conversion names an import cut file written beside the source,
// the reading takes its pieces into the current order.
std::string g_convertedName;
// With a value other than 1 ReadStandIn returns it at once and leaves the order alone, which is
// how a test plays a cancelled piece list (0). SetUp sets it back to 1, but a test that goes on
// importing has to do so itself.
int g_readResult = 1;

// Plays a converter without converting: the test has already written the cut file and left its
// path in g_convertedName. An empty name means that the conversion found nothing and gives 0.
// lstrcpynA cuts a name that is too long for the buffer and still ends it with a null.
int ConvertStandIn(HWND, char* name, size_t size)
{
    if (g_convertedName.empty())
        return 0;
    lstrcpynA(name, g_convertedName.c_str(), int(size));
    return 1;
}

// Walks the cut file record by record until the reader gives null, loads each record's points into
// a copy, and hands the collected copies to the import helper in one go with the file's style
// name. A file that cannot be opened and one without records both give 0, like a piece list that
// was cancelled.
int ReadStandIn(HWND, const char* cutFile)
{
    if (g_readResult != 1)
        return g_readResult;
    DRV_PltCut reader(cutFile);
    if (!reader.IsOpen())
        return 0;
    CLS_Order& order = *App().currentOrder;
    std::vector<CLS_IOKUS> records;
    for (CLS_IOKUS* k; (k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) != nullptr;) {
        CLS_IOKUS r(*k);
        reader.ReadPointsEx2(r);
        r.SetName(nullptr, nullptr, nullptr, nullptr, cutFile);
        records.push_back(r);
    }
    reader.Close();
    ordertest::Import(order, cutFile, reader.GetStyleName() ? reader.GetStyleName() : "", records);
    return records.empty() ? 0 : 1;
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = svtest::TempDir();
        OM_App& app = App();
        app.instance = GetModuleHandleA(nullptr);
        app.history.reset(new CLS_AccessHistory((folder + "\\history.log").c_str(), 100));
        app.system.reset(new CLOPTION_SYSTEM());
        app.system->Load();
        app.dirs.reset(new CLOPTION_DIR());
        for (char* dir : {app.dirs->inputData, app.dirs->inputOrder, app.dirs->inputDxf, app.dirs->inputHpgl})
            lstrcpynA(dir, folder.c_str(), 512);
        app.placement.reset(new OPT_WindowPos(om::kRoot, om::kProduct));
        app.current.reset(new OM_Operator());
        CreateOrders();
        SetCurrentOrder(app.currentOrder);
        // A window class stays registered for the life of the process and a second registration
        // under the same name fails, so the first test to run registers them for the later ones.
        static bool registered = false;
        if (!registered) {
            RegisterMainWindowClass(app.instance);
            RegisterPaneClasses(app.instance);
            registered = true;
        }
        app.menu = LangLoadMenu("MENU_ORDMAN");
        window = CreateWindowExA(0, kMainClassName, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600, nullptr,
                                 nullptr, app.instance, nullptr);
        ASSERT_NE(nullptr, window);
        app.recentFiles.reset(new OPT_RegLastFiles(GetSubMenu(app.menu, 0), window, om::kRoot, om::kProduct, 18954, 8));
        ReloadMainMenu();
        ShowWindow(window, SW_SHOWNORMAL);
        svtest::PumpMessages(50);
        g_watched = window;
        // Creation and the first painting have been pumped through by now, so recording starts
        // from an empty list and a settled window. The hook is limited to this thread, where the
        // window lives.
        g_commands.clear();
        hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchCommands, nullptr, GetCurrentThreadId());
        saved = Work();
        Work().convertPltCut = ConvertStandIn;
        Work().convertDxf = ConvertStandIn;
        Work().convertHpgl = ConvertStandIn;
        Work().readPiecesFromCut = ReadStandIn;
        g_readResult = 1;
        modules = folder + "\\modules";
        CreateDirectoryA(modules.c_str(), nullptr);
        SetModuleFolderForTests(modules);
    }
    void TearDown() override
    {
        UnhookWindowsHookEx(hook);
        Work() = saved;
        SetModuleFolderForTests("");
        for (auto& o : App().orders)
            o->flags = 0;
        // The list was made with the window's handle, so it goes while that window still exists.
        App().recentFiles.reset();
        omtest::ReleaseMainWindow(window);
    }
    CLS_Order& Order() { return *App().currentOrder; }
    std::string Name() { return OrderFileNameExt(&Order()); }
    void Command(UINT id, UINT code = 0, LPARAM lParam = 0)
    {
        // SendMessageA comes back only when the handler is through, modal dialogs included, so a
        // dialog's answerer must exist before this call. The short pumping afterwards lets
        // messages that the handler posted be dealt with before the test looks at the result.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, code), lParam);
        svtest::PumpMessages(20);
    }
    // The current order saved as path by the Save command, and read back into loaded.
    int SaveAndLoad(const std::string& path, CLS_Order& loaded)
    {
        // Save writes only an order that has a file name and is marked as changed: without a name
        // it would turn into Save As and open a dialog, and unchanged it would do nothing. Both
        // are therefore set first, whatever the test did before.
        ordertest::SetFileName(Order(), path);
        SetOrderFlag(&Order(), 3);
        Command(kCmdSave);
        return LoadOrder(loaded, nullptr, path.c_str());
    }
    std::vector<std::string> History()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < App().history->GetCount(); ++i) {
            const auto* r = App().history->Get(i);
            // A length of 0 must not reach the subtraction, which would give a huge size_t and
            // make the string constructor fail.
            std::string line(r->data, size_t(r->length > 0 ? r->length - 1 : 0));
            // The stamp takes 13 characters: two brackets, five for the date, a space and five for
            // the time. A line that is not longer than that is kept whole, as there is nothing
            // behind a stamp to compare.
            lines.push_back(line.size() > 13 ? line.substr(13) : line);  // without "[MM-DD hh:mm]"
        }
        return lines;
    }
    std::string LastHistory()
    {
        const auto lines = History();
        return lines.empty() ? std::string() : lines.back();
    }
    // A cut file of two pieces in the scratch folder.
    std::string CutFile(const std::string& name, const char* style = "OXFORD",
                        std::vector<CutPiece> pieces = {{"TOE", "40", "M", 0, 0, 2000}, {"HEEL", "40", "M", 3000, 0, 1500}})
    {
        const std::string path = folder + "\\" + name;
        ordertest::WriteCutFile(path, style, pieces);
        return path;
    }

    omtest::RegistrySandbox sandbox;
    std::string folder, modules;
    HWND window = nullptr;
    HHOOK hook = nullptr;
    CommandWork saved{};
};

std::string Upper(std::string s)
{
    CharUpperBuffA(&s[0], DWORD(s.size()));
    return s;
}

// One order goes through New with an import, Save, Save As, a failed and a good Open, an import by
// command and a plain New. Each step starts from the state the one before has left, so the steps
// cannot be moved or run alone. After a step the test compares what applies of the state bits, the
// file name, the window title and the last history line.
TEST_F(Commands, FlagsNamesAndHistoryFollowEachCommand)
{
    const std::string source = CutFile("shoe.plt");
    g_convertedName = CutFile("shoe_cut.cut");

    // New with a PLT/CUT import: the order is named after the import cut file.
    {
        FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, source); });
        ASSERT_TRUE(optest::ChooseMenu(window, {0, 0, 0}));  // File > New > PLT/CUT
        svtest::PumpMessages(300);
        EXPECT_TRUE(answer.answerer.Answered());
    }
    // 0x1E is opened (0x02), no file (0x04), changed (0x08) and imported (0x10): the order holds
    // the imported pieces under a name, but no order file stands behind that name yet.
    EXPECT_EQ(0x1Eu, Order().flags);
    EXPECT_EQ(2u, Order().pieces->GetCount());
    EXPECT_STREQ("SHOE_CUT", Order().files->fileName->c_str());
    EXPECT_EQ(0u, Title(window).find("SHOE_CUT.*")) << Title(window);
    EXPECT_EQ("Import PLT/CUT: " + g_convertedName + " \r\n", LastHistory());

    // Save of an order without a file of its own goes to Save As; "order1" gets ".ord".
    {
        FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, folder + "\\order1"); });
        Command(kCmdSave);
        EXPECT_TRUE(answer.answerer.Answered());
    }
    const std::string order1 = Upper(folder + "\\order1.ord");
    EXPECT_TRUE(ordertest::Exists(order1));
    // Of 0x1E only the opened bit is left: saving has cleared no file, changed and imported.
    EXPECT_EQ(0x02u, Order().flags);
    EXPECT_EQ(order1, Order().files->fileName->c_str());
    EXPECT_EQ("Save as Order: " + order1 + " \r\n", LastHistory());
    EXPECT_EQ(order1, Upper(App().recentFiles->GetFileName(0)->c_str()));

    // Save of an unchanged order does nothing; of a changed one writes and logs.
    const size_t lines = History().size();
    Command(kCmdSave);
    EXPECT_EQ(lines, History().size());
    SetOrderFlag(&Order(), 3);
    Command(kCmdSave);
    EXPECT_EQ(0x02u, Order().flags);
    EXPECT_EQ("Save Order: " + order1 + " \r\n", LastHistory());

    // Save As of an unchanged order under a new name writes the file.
    {
        FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, folder + "\\order2.ord"); });
        Command(kCmdSaveAs);
    }
    const std::string order2 = Upper(folder + "\\order2.ord");
    EXPECT_TRUE(ordertest::Exists(order2));
    EXPECT_EQ(order2, Order().files->fileName->c_str());
    EXPECT_EQ("Save as Order: " + order2 + " \r\n", LastHistory());

    // A damaged file: "Error reading order", the order and its name stay.
    const std::string damaged = folder + "\\damaged.ord";
    // The first half of a good order file is kept, so the damage begins only after a sound start,
    // where 40 bytes of 0x7F follow. What counts is that a failure part way through the file
    // leaves the open order, its name and its pieces as they were.
    std::string bytes = ordertest::ReadBytes(order1);
    bytes.resize(bytes.size() / 2);
    bytes.append(40, '\x7f');
    ordertest::WriteBytes(damaged, bytes);
    {
        std::string shown;
        svtest::DialogAnswerer error("Sarvel", [&](HWND b) {
            // 0xFFFF is -1 as a 16-bit control id, the number Windows gives to the text of a
            // message box.
            shown = svtest::WindowText(GetDlgItem(b, 0xFFFF));
            svtest::ClickDialogButton(b, IDOK);
        });
        // The path travels through App().fileToOpen instead of a file dialog. The command empties
        // it even when reading fails, as checked below, so that the next Open does not pick up the
        // same file again.
        lstrcpyA(App().fileToOpen, damaged.c_str());
        Command(kCmdOpenOrder);
        EXPECT_EQ("Error reading order", shown);
    }
    EXPECT_EQ(order2, Order().files->fileName->c_str());
    EXPECT_EQ(2u, Order().pieces->GetCount());
    EXPECT_EQ('\0', App().fileToOpen[0]);

    // Open of a good file.
    lstrcpyA(App().fileToOpen, order1.c_str());
    Command(kCmdOpenOrder);
    EXPECT_EQ(0x02u, Order().flags);
    EXPECT_EQ(order1, Order().files->fileName->c_str());
    EXPECT_EQ("Open Order: " + order1 + " \r\n", LastHistory());
    EXPECT_EQ(2u, Order().pieces->GetCount());

    // 9090 into a named order: pieces added, the name stays.
    const std::string tablet = CutFile("tablet.cut", "TABLET", {{"TAB", "41", "W", 0, 0, 1000}});
    Command(kCmdImportCutFile, 0, reinterpret_cast<LPARAM>(tablet.c_str()));
    // 0x1A is 0x1E without the no-file bit: the pieces are new and unsaved, but the order keeps
    // the file it was opened from.
    EXPECT_EQ(0x1Au, Order().flags);
    EXPECT_EQ(3u, Order().pieces->GetCount());
    EXPECT_EQ(order1, Order().files->fileName->c_str());

    // Plain New empties the order and raises the import drop-down (closed here).
    {
        // The drop-down runs a menu loop of its own inside the New command, so Command would not
        // come back before it closes. The timer goes off within that loop, removes itself and ends
        // the menu.
        SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            EndMenu();
        });
        svtest::DialogAnswerer no("Saving order", [](HWND b) { svtest::ClickDialogButton(b, IDNO); });
        Command(kCmdNew);
    }
    // From 0x1A only the changed bit 0x08 can go, as 0x04 was not set, which leaves 0x10 and 0x02.
    EXPECT_EQ(0x12u, Order().flags) << "New clears only 0x04 and 0x08";
    EXPECT_EQ(0u, Order().pieces->GetCount());
    EXPECT_EQ("", Name());
    EXPECT_EQ(0u, Title(window).find("untitled")) << Title(window);

    // 9090 into the unnamed order names it after the cut file.
    Command(kCmdImportCutFile, 0, reinterpret_cast<LPARAM>(tablet.c_str()));
    EXPECT_EQ(0x1Eu, Order().flags);
    EXPECT_EQ("TABLET.CUT", Name());
    EXPECT_EQ("Import PLT/CUT: " + Upper(tablet) + " \r\n", LastHistory());

    // An import into an order without a name goes through New with the import flags.
    EmptyOrder(&Order());
    Order().flags = 0;
    g_commands.clear();
    g_readResult = 0;
    int dxfFilters = 0;
    {
        FileDialogAnswer answer([&](HWND d) {
            dxfFilters = int(SendDlgItemMessageA(d, cmb1, CB_GETCOUNT, 0, 0));
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        Command(40028);
        // The file dialog opens when the posted New is taken from the queue, not during 40028
        // itself, so the pumping has to stay inside the scope of the answerer.
        svtest::PumpMessages(200);
    }
    // The hook sees sent messages only, so the list holds 40028 alone although New has run as
    // well.
    EXPECT_EQ(std::vector<UINT>{40028}, g_commands);
    EXPECT_EQ(3, dxfFilters) << "New (posted) asked for a DXF file";
}

// The rows of the flag table the first walk does not reach: Save As under the same name, the
// DXF and HPGL imports into a named order, and Update Cut File.
TEST_F(Commands, SameNameSaveAsImportsIntoANamedOrderAndUpdateCutFile)
{
    const std::string first = CutFile("first.cut");
    ordertest::Import(Order(), first, "OXFORD",
                      ordertest::WriteCutFile(first, "OXFORD", {{"TOE", "40", "M", 0, 0, 2000}, {"HEEL", "40", "M", 3000, 0, 1500}}));
    const std::string named = Upper(folder + "\\NAMED.ORD");
    ordertest::SetFileName(Order(), named);
    SetOrderFlag(&Order(), 3);
    Command(kCmdSave);
    ASSERT_TRUE(ordertest::Exists(named));
    // The order was filled without the commands, so the opened bit was never set; saving removes
    // the changed bit and adds none.
    EXPECT_EQ(0u, Order().flags);
    EXPECT_EQ("Save Order: " + named + " \r\n", LastHistory());

    // Save As to the same name (typed in lower case) only saves; the dialog's own question
    // whether to replace the file is answered Yes.
    SetOrderFlag(&Order(), 3);
    {
        FileDialogAnswer answer([&](HWND d) {
            // The question whether to replace the file comes up within the file dialog's own loop
            // once OK has been pressed. The timer therefore fires every 300 ms until one of the
            // thread's visible windows has a Yes button, presses it and stops. Its id is passed
            // through the LPARAM, because a plain callback cannot capture it.
            SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
                EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM timer) {
                    if (!IsWindowVisible(w) || !GetDlgItem(w, IDYES))
                        return TRUE;
                    KillTimer(nullptr, UINT_PTR(timer));
                    optest::ClickButton(w, IDYES);
                    return FALSE;
                }, LPARAM(id));
            });
            TypeAndOk(d, folder + "\\named.ord");
        });
        Command(kCmdSaveAs);
        EXPECT_TRUE(answer.answerer.Answered());
    }
    EXPECT_EQ(0u, Order().flags);
    EXPECT_EQ(named, Order().files->fileName->c_str());
    EXPECT_EQ("Save Order: " + named + " \r\n", LastHistory());

    // DXF and HPGL imports into the named order: pieces added, the name stays, the history names
    // the import cut file.
    struct Import {
        UINT command;
        const char* source;
        const char* cut;
        const char* piece;
        const char* line;
    } imports[] = {
        {40028, "shape.dxf", "shape_dxf.cut", "VAMP", "Import DXF: "},
        {40029, "shape.hpg", "shape_hpg.cut", "TONGUE", "Import HPGL: "},
    };
    uint32_t pieces = Order().pieces->GetCount();
    // The cut file of each round holds one piece with a name the order does not have yet, so it is
    // appended and the count rises by exactly one; an equal name and style would have merged into
    // the piece already there.
    for (const Import& i : imports) {
        const std::string source = folder + "\\" + i.source;
        ordertest::WriteBytes(source, "source");
        g_convertedName = CutFile(i.cut, "OXFORD", {{i.piece, "40", "M", 0, 0, 1000}});
        {
            FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, source); });
            Command(i.command);
            EXPECT_TRUE(answer.answerer.Answered()) << i.command;
        }
        EXPECT_EQ(0x1Au, Order().flags) << i.command;
        EXPECT_EQ(++pieces, Order().pieces->GetCount()) << i.command;
        EXPECT_EQ(named, Order().files->fileName->c_str());
        EXPECT_EQ(Upper(i.line + g_convertedName + " \r\n"), Upper(LastHistory()));
        const auto lines = History();
        EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                      return Upper(l) == Upper(i.line + g_convertedName + " \r\n");
                  })) << i.command << ": one history line per import";
    }

    // A cancelled piece list: the order stays unchanged, its sizes keep their order.
    {
        Order().flags = 0;  // as after a save
        // Sizes as a merge leaves them, not sorted by value: a new sort would change them.
        Order().sizes->Add("-", 0);
        // Both names are read as the value 0, as neither "-" nor "0000" gives anything else, and
        // they stand behind 40. A sort by value would move them in front of it, so an import that
        // sorts before it is cancelled shows up in the comparison below.
        Order().sizes->Add("0000", 0);
        const std::string before = ordertest::Snapshot(*Order().pieces);
        std::vector<std::string> sizes;
        for (uint32_t k = 0; k < Order().sizes->GetCount(); ++k)
            sizes.push_back(Order().sizes->GetName(int(k)));
        const std::string source = folder + "\\cancelled.dxf";
        ordertest::WriteBytes(source, "source");
        g_convertedName = CutFile("cancelled_dxf.cut", "OXFORD", {{"LINING", "38", "M", 0, 0, 1000}});
        g_readResult = 0;
        {
            FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, source); });
            Command(40028);
            EXPECT_TRUE(answer.answerer.Answered());
        }
        g_readResult = 1;
        EXPECT_EQ(0u, Order().flags) << "a cancelled import changes nothing";
        EXPECT_EQ(before, ordertest::Snapshot(*Order().pieces));
        std::vector<std::string> after;
        for (uint32_t k = 0; k < Order().sizes->GetCount(); ++k)
            after.push_back(Order().sizes->GetName(int(k)));
        EXPECT_EQ(sizes, after);
    }

    // Update Cut File: the current source file is replaced by the chosen one, then saved.
    Order().files->currentFile = 0;
    // The new file has the same pieces with a larger toe. The update is expected to replace
    // outlines and the file's entry in the list, not to add pieces, so the count taken before must
    // still hold in the reloaded order.
    g_convertedName = CutFile("first_v2.cut", "OXFORD", {{"TOE", "40", "M", 0, 0, 2600}, {"HEEL", "40", "M", 3000, 0, 1500}});
    {
        FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, first); });
        Command(40027);
        EXPECT_TRUE(answer.answerer.Answered());
    }
    EXPECT_EQ(0x02u, Order().flags) << "replaced (0x02, 0x10) and saved";
    auto listed = [&](const std::string& file) {
        for (int k = 0; k < Order().files->cutFiles.GetCount(); ++k)
            if (_stricmp(Order().files->cutFiles.GetAt(k), file.c_str()) == 0)
                return true;
        return false;
    };
    EXPECT_FALSE(listed(first));
    EXPECT_TRUE(listed(g_convertedName));
    EXPECT_EQ("Save Order: " + named + " \r\n", LastHistory());
    CLS_Order loaded;
    ASSERT_EQ(1, LoadOrder(loaded, nullptr, named.c_str()));
    EXPECT_EQ(pieces, loaded.pieces->GetCount());
}

// What the panes show now, and what they show once told to show the current order anew: the
// order name's text and the pictures of the size, piece and PSW panes.
struct PaneState {
    std::string name;
    std::vector<std::vector<uint32_t>> pictures;
    bool operator==(const PaneState& o) const { return name == o.name && pictures == o.pictures; }
};

PaneState PanesNow()
{
    PaneState s;
    s.name = svtest::WindowText(HeaderControl(kHeaderName));
    for (HWND pane : {Frame().sizes, Frame().pieces, Frame().psw})
        s.pictures.push_back(svtest::CaptureWindow(pane).pixels);
    return s;
}

// Refreshes the contents, has the panes drawn from the ground up and takes the same pictures
// again. A test must call PanesNow first: this call mends a stale pane, and only the difference
// between the two shows that it was stale.
PaneState PanesAnew()
{
    RefreshPanes(true, true, true);
    RefreshAllPanes();
    for (HWND pane : {Frame().sizes, Frame().pieces, Frame().psw})
        InvalidateRect(pane, nullptr, TRUE);
    svtest::PumpMessages(100);
    return PanesNow();
}

// Answers with OK every message box of this thread while it lives (a box with a text and an OK
// button alone, none of the program's dialogs) and keeps the texts.
class MessageBoxesAnswered {
public:
    MessageBoxesAnswered() : timer_(SetTimer(nullptr, 0, 50, Tick)) { Self() = this; }
    ~MessageBoxesAnswered()
    {
        KillTimer(nullptr, timer_);
        Self() = nullptr;
    }
    std::vector<std::string> texts;

private:
    static MessageBoxesAnswered*& Self()
    {
        // The timer procedure gets no pointer to the object, so it finds the living one through
        // this static. That allows one object at a time: a second would take over the boxes of the
        // first.
        static MessageBoxesAnswered* self = nullptr;
        return self;
    }
    static BOOL CALLBACK Visit(HWND w, LPARAM)
    {
        MessageBoxesAnswered* self = Self();
        char cls[16] = "";
        GetClassNameA(w, cls, sizeof cls);
        // The window class #32770 is shared by dialogs of many kinds, so the controls decide: a
        // text, an OK button and no Cancel button. seen_ keeps a box that was answered but has not
        // gone yet from being answered again.
        if (self && IsWindowVisible(w) && std::string(cls) == "#32770" && !IsFileDialog(w) &&
            GetDlgItem(w, 0xFFFF) && GetDlgItem(w, IDOK) && !GetDlgItem(w, IDCANCEL) && !self->seen_.count(w)) {
            // OK clicked as the operator would, once the display shows it in front; a box that
            // something covers is brought forward once, half a second after it came.
            HWND ok = GetDlgItem(w, IDOK);
            RECT r{};
            GetWindowRect(ok, &r);
            POINT p = optest::MiddleOf(r);
            const DWORD now = GetTickCount();
            // emplace leaves an entry that is already there alone, so came holds the tick at which
            // the box was first seen and the difference is its age in milliseconds. Being
            // unsigned, the difference stays right when the tick count wraps.
            const auto came = self->came_.emplace(w, now).first;
            if (optest::TakesInput(ok) && svtest::InFrontOnDisplay(w, nullptr, &p)) {
                self->seen_.insert(w);
                self->texts.push_back(svtest::WindowText(GetDlgItem(w, 0xFFFF)));
                optest::Click(p);
            } else if (now - came->second > 500 && self->brought_.insert(w).second) {
                SetForegroundWindow(w);
            }
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), Visit, 0); }
    UINT_PTR timer_;
    std::set<HWND> seen_, brought_;
    std::map<HWND, DWORD> came_;
};

// New with an import whose every piece is refused, from the File menu: by the conversion (a
// pattern export read in Normal mode, every piece's outline broken by its points) or by the
// reading into the order (a cut file without a closed outline). Either way the title and the
// panes show the order that is open, and Save As writes what they show.
TEST_F(Commands, NewWithAnImportThatTakesNothingShowsTheOrderThatIsOpen)
{
    Work() = saved;
    App().system->dxf.unit = 2;
    const std::string dxf = folder + "\\T_JOINT.DXF";
    ASSERT_TRUE(CopyFileA((std::string(OM_IMPORT_FIXTURES) + "/T_JOINT.DXF").c_str(), dxf.c_str(), FALSE));
    // A cut file of two pieces drawn as open lines.
    const std::string open = folder + "\\OPEN.PLT";
    {
        DRV_PltCut writer;
        std::vector<char> path(open.begin(), open.end());
        path.push_back('\0');
        ASSERT_TRUE(writer.Create(path.data()));
        writer.W_Job("OPEN", "OPEN", 2, -25, 5);
        for (const char* name : {"STRAP", "TONGUE"}) {
            CLS_IOKUS k;
            k.SetName(name, "40", "M");
            ATR up, down;
            up.SetPen(1, 0);
            down.SetPen(1, 1);
            // The pen goes up to the first point and draws two lines from there without returning
            // to it, so the piece has points but no closed outline, which is what makes the
            // reading refuse it.
            const tagAPOINT line[] = {tagAPOINT(0, 0, up), tagAPOINT(2000, 0, down), tagAPOINT(2000, 1000, down)};
            k.SetPoints(line, 3, 0);
            writer.WriteKus(k, 1, 0);
        }
        writer.W_JobEnd();
        writer.W_FileEnd();
        writer.Close();
    }
    // The two cases fail at different moments. The conversion fails before New has touched the
    // order, so its two pieces stay; the reading fails when New has already emptied it, so none
    // are left. In both the window must match the order as it is then.
    struct Case {
        const char* what;
        std::initializer_list<int> menu;
        std::string file;
        size_t piecesAfter;  // 2: the order before stays, 0: it was emptied
        const char* said;    // in the message
    } cases[] = {
        {"DXF, every piece refused by the conversion", {0, 0, 1}, dxf, 2,
         "BACK M: no closed outline: a point between two of its lines, read as a drill, breaks it"},
        {"PLT/CUT, every piece refused by the reading", {0, 0, 0}, open, 0, "TONGUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order before: two pieces under a name of its own, shown.
        Work().convertPltCut = ConvertStandIn;
        Work().readPiecesFromCut = ReadStandIn;
        const std::string before = CutFile("shoe.plt");
        g_convertedName = CutFile("shoe_cut.cut");
        {
            FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, before); });
            ASSERT_TRUE(optest::ChooseMenu(window, {0, 0, 0}));
            svtest::PumpMessages(300);
        }
        ASSERT_EQ(2u, Order().pieces->GetCount());
        Order().flags = CLS_Order::FLAG_OPENED;  // saved: New asks nothing
        SetMainTitle(OrderFileNameExt(&Order()).c_str());
        Work() = saved;
        {
            FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, c.file); });
            svtest::DialogAnswerer pieces("Pieces", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
            MessageBoxesAnswered told;
            ASSERT_TRUE(optest::ChooseMenu(window, c.menu));
            svtest::PumpMessages(800);
            EXPECT_TRUE(answer.answerer.Answered());
            std::string all;
            for (const std::string& t : told.texts)
                all += t + "\n--\n";
            ASSERT_EQ(1u, told.texts.size()) << "one message names the pieces left out:\n" << all;
            EXPECT_NE(std::string::npos, told.texts[0].find(c.said)) << told.texts[0];
        }
        EXPECT_EQ(c.piecesAfter, Order().pieces->GetCount());
        // The order of the two calls matters: the panes are captured before PanesAnew refreshes
        // them. The title is checked below in the same way, read first and then compared with the
        // one set anew from the order's name.
        const PaneState shown = PanesNow();
        EXPECT_TRUE(shown == PanesAnew()) << "the panes show " << shown.name << ", the order is \""
                                          << Order().files->fileName->c_str() << "\"";
        const std::string title = Title(window);
        SetMainTitle(OrderFileNameExt(&Order()).c_str());
        EXPECT_EQ(Title(window), title) << "the title names the order that is open";
    }
}

// The imports and the export with their real routines, through the command table.
TEST_F(Commands, ImportsAndTheExportRunThroughTheCommands)
{
    Work() = saved;
    App().system->hpg.convertValue = 1;
    App().system->hpg.separator = 2;
    const std::string dxf = folder + "\\PIECES.DXF";
    ASSERT_TRUE(CopyFileA((std::string(OM_IMPORT_FIXTURES) + "/PIECES.DXF").c_str(), dxf.c_str(), FALSE));
    auto choosePieces = [](HWND d) { svtest::ClickDialogButton(d, IDOK); };
    {
        FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, dxf); });
        svtest::DialogAnswerer pieces("Pieces", choosePieces);
        svtest::DialogAnswerer leftOut("DXF Import", choosePieces);  // names the block without outline
        ASSERT_TRUE(optest::ChooseMenu(window, {1, 0, 1}));  // System > Imports > DXF
        svtest::PumpMessages(600);
        EXPECT_TRUE(pieces.Answered());
        EXPECT_TRUE(leftOut.Answered());
    }
    EXPECT_EQ(4u, Order().pieces->GetCount());
    EXPECT_STREQ("PIECES_DXF", Order().files->fileName->c_str());
    EXPECT_EQ("Import DXF: " + folder + "\\PIECES_dxf.cut \r\n", LastHistory());

    // The tablet's file by 9090, an HPGL plot and a PLT file by their commands.
    const std::string tablet = CutFile("tablet.cut", "TABLET", {{"TAB", "41", "W", 0, 0, 1000}});
    {
        svtest::DialogAnswerer pieces("Pieces", choosePieces);
        Command(kCmdImportCutFile, 0, reinterpret_cast<LPARAM>(tablet.c_str()));
    }
    EXPECT_EQ(5u, Order().pieces->GetCount());
    const std::string plot = folder + "\\TWO.HPG";
    // The plot draws a closed square with a side of 1000 and then writes a label. In HPGL the
    // character 0x03 ends the text of an LB instruction, so "PIECE: PLOTTED" is the whole label.
    ordertest::WriteBytes(plot, "IN;SP1;PU0,0;PD1000,0,1000,1000,0,1000,0,0;PU100,100;LBPIECE: PLOTTED\x03NR;");
    {
        FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, plot); });
        svtest::DialogAnswerer pieces("Pieces", choosePieces);
        Command(40029);
        svtest::PumpMessages(200);
    }
    EXPECT_EQ(6u, Order().pieces->GetCount());
    EXPECT_EQ(Upper("Import HPGL: " + folder + "\\TWO_hpg.cut \r\n"), Upper(LastHistory()));
    const std::string plt = CutFile("LAST.PLT", "DERBY", {{"STRAP", "40", "M", 0, 0, 700}});
    {
        FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, plt); });
        svtest::DialogAnswerer pieces("Pieces", choosePieces);
        Command(40015);
        svtest::PumpMessages(200);
    }
    EXPECT_EQ(7u, Order().pieces->GetCount());
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    DeleteFileA((std::string(temp) + "LAST.cut").c_str());

    // The order out to one cut file.
    const std::string out = folder + "\\OUT.CUT";
    {
        FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, out); });
        Command(40014);
    }
    // The cut file holds one record for each size and width combination, so the number to expect
    // is the sum of the variants, not the number of pieces.
    int variants = 0;
    for (uint32_t i = 0; i < Order().pieces->GetCount(); ++i)
        variants += Order().pieces->GetPiece(int(i))->GetVariantCount();
    DRV_PltCut reader(Upper(out).c_str());
    ASSERT_TRUE(reader.IsOK());
    EXPECT_EQ(variants, reader.GetNumPieces());
    EXPECT_EQ("Export to Cut: " + Upper(out) + " \r\n", LastHistory());
}

TEST_F(Commands, RecentFileThatIsGoneOpensNothing)
{
    // The path goes into the list without a file ever being written. Choosing the entry has to end
    // in the message, and fileToOpen must be empty afterwards, or a later Open would try the path
    // that is gone.
    const std::string gone = folder + "\\GONE.ORD";
    App().recentFiles->AddFile(CLS_String(gone.c_str()));
    std::string text;
    svtest::DialogAnswerer box("File not present !", [&](HWND b) {
        text = svtest::WindowText(GetDlgItem(b, 0xFFFF));
        svtest::ClickDialogButton(b, IDOK);
    });
    Command(kCmdFirstRecent);
    EXPECT_TRUE(box.Answered());
    EXPECT_EQ(gone, text);
    EXPECT_EQ('\0', App().fileToOpen[0]);
}

// Module states: 0 absent, 1 present, 2 there but not loadable.
void PlaceModule(const std::string& folder, OmModule m, int state)
{
    // An earlier copy is deleted first, so state 0 is simply what remains. State 2 leaves a file
    // that exists under the right name but cannot be loaded, to tell a test for the file from a
    // test that loads it.
    const std::string path = folder + "\\" + ModuleFileName(m);
    DeleteFileA(path.c_str());
    if (state == 1)
        CopyFileA(OM_MODULE_DOUBLE, path.c_str(), FALSE);
    else if (state == 2)
        ordertest::WriteBytes(path, "MZ not a module");
}

// Runs through both rights settings, each module in turn and its three states, with the other
// modules absent, so that a button that follows the wrong module is noticed. The toolbar and the
// menu are asked separately, since each keeps its own enabled state.
TEST_F(Commands, CommandStatesFollowModulesAndRights)
{
    HWND bar = Frame().toolbar;
    auto button = [&](UINT id) { return SendMessageA(bar, TB_ISBUTTONENABLED, id, 0) != 0; };
    auto item = [&](int pop, int position) {
        return !(GetMenuState(GetSubMenu(App().menu, pop), UINT(position), MF_BYPOSITION) & MF_GRAYED);
    };
    auto top = [&](int position) { return !(GetMenuState(App().menu, UINT(position), MF_BYPOSITION) & MF_GRAYED); };
    struct Row {
        OmModule module;
        std::vector<UINT> buttons;  // enabled by the module alone
    };
    const Row rows[] = {
        {OmModule::Editor, {40024}},
        {OmModule::Digit, {40020, 40021}},
        {OmModule::Nest, {40017, 40018}},
        {OmModule::Tablet, {40036}},
    };
    for (int rights = 0; rights < 2; ++rights) {
        omtest::SetInstallation("SV", "install", rights ? 0 : 1, rights);
        for (const Row& row : rows)
            for (int state = 0; state < 3; ++state) {
                for (const Row& other : rows)
                    PlaceModule(modules, other.module, other.module == row.module ? state : 0);
                // The presence of a module is remembered once it has been tested, so after the
                // files have changed it must be cleared before the states are worked out again.
                ClearModulePresenceForTests();
                UpdateCommandStates();
                // A file that is there but does not load counts as absent.
                const bool on = state == 1;
                const std::string what = std::string(ModuleFileName(row.module)) + " state " + std::to_string(state) +
                                         " rights " + std::to_string(rights);
                for (UINT id : row.buttons)
                    EXPECT_EQ(on, button(id)) << what << " button " << id;
                switch (row.module) {
                case OmModule::Editor:
                    EXPECT_EQ(on, top(6)) << what;
                    break;
                case OmModule::Digit:
                    EXPECT_EQ(on, item(5, 0)) << what;
                    EXPECT_EQ(on, item(5, 1)) << what;
                    break;
                case OmModule::Nest:
                    EXPECT_EQ(on, top(4)) << what;
                    break;
                default:
                    EXPECT_EQ(on, item(5, 3)) << what;
                    break;
                }
                // With rights the four buttons are on even without their libraries.
                for (UINT id : {1111u, 40025u, 40019u, 40022u})
                    EXPECT_EQ(rights == 1, button(id)) << what << " button " << id;
                EXPECT_EQ(rights == 1, item(5, 2)) << what;
                EXPECT_EQ(rights == 1, item(6, 1)) << what;
                EXPECT_EQ(rights == 1, !(GetMenuState(App().menu, 1111, MF_BYCOMMAND) & MF_GRAYED)) << what;
            }
    }
    // A reload enables the "Nesting" pop-up whatever the module says.
    for (const Row& other : rows)
        PlaceModule(modules, other.module, 0);
    ClearModulePresenceForTests();
    ReloadMainMenu();
    EXPECT_TRUE(top(4));
    EXPECT_FALSE(button(40017));
}

TEST_F(Commands, TheMenuBarIsDrawnAgainWhenItChanged)
{
    HMENU menu = App().menu;
    auto top = [&](int position) { return !(GetMenuState(menu, UINT(position), MF_BYPOSITION) & MF_GRAYED); };
    auto nest = [&](int state) {
        PlaceModule(modules, OmModule::Nest, state);
        PlaceModule(modules, OmModule::Editor, 1);
        ClearModulePresenceForTests();
    };
    // The first update is outside the table: it brings menu and modules into step, so that the
    // first row really starts with nothing to change.
    nest(1);
    UpdateCommandStates();
    // EnableMenuItem changes an item's state but does not draw the menu bar. The rows therefore
    // mix changes made by the update itself with changes made behind its back, which it has to
    // notice as well, and end with one inside a sub-menu, which the bar does not show.
    const struct {
        const char* what;
        std::function<void()> before;
        bool drawn;
    } steps[] = {
        {"nothing changed", [] {}, false},
        {"the nesting library gone: its pop-up greyed", [&] { nest(0); }, true},
        {"nothing changed again", [] {}, false},
        {"the pop-up enabled elsewhere, greyed again here", [&] { EnableMenuItem(menu, 4, MF_BYPOSITION); }, true},
        {"the File pop-up greyed elsewhere, not drawn there", [&] { EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED); },
         true},
        {"and enabled again", [&] { EnableMenuItem(menu, 0, MF_BYPOSITION); }, true},
        {"the nesting library back", [&] { nest(1); }, true},
        {"a sub-menu's item changed: not on the bar", [&] { EnableMenuItem(menu, 1111, MF_BYCOMMAND | MF_GRAYED); },
         false},
    };
    for (const auto& step : steps) {
        step.before();
        // Set to 0 after the step's own change, so that only a redraw made by UpdateCommandStates
        // is counted.
        g_frameChanges = 0;
        UpdateCommandStates();
        EXPECT_EQ(step.drawn, g_frameChanges > 0) << step.what;
    }
    EXPECT_TRUE(top(4));
    EXPECT_TRUE(top(0));
}

TEST_F(Commands, ModulePresenceIsTestedOncePerRun)
{
    PlaceModule(modules, OmModule::Editor, 1);
    ClearModulePresenceForTests();
    EXPECT_EQ(1, IsEditorModulePresent());
    PlaceModule(modules, OmModule::Editor, 0);
    EXPECT_EQ(1, IsEditorModulePresent()) << "remembered";
    ClearModulePresenceForTests();
    EXPECT_EQ(0, IsEditorModulePresent());
}

// A window that records the commands it receives.
LRESULT CALLBACK Recorder(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND)
        g_commands.push_back(LOWORD(wParam));
    return DefWindowProcA(w, msg, wParam, lParam);
}

TEST(CommandKeys, AcceleratorTable135)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Recorder;
    wc.hInstance = instance;
    wc.lpszClassName = "OmKeyRecorder";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "OmKeyRecorder", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(nullptr, w);
    HACCEL table = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_ORDMAN));
    ASSERT_NE(nullptr, table);
    struct Key {
        UINT vk;
        bool control;
        UINT command;  // 0: none
    };
    // Control+F2 stands for a key whose entry is without Control: the modifiers have to match
    // exactly, so it is not taken.
    const Key keys[] = {{VK_F1, false, 1115}, {VK_F2, false, 1108},      {VK_F3, false, 1107}, {VK_ADD, true, 3111},
                        {VK_SUBTRACT, true, 40010}, {VK_RETURN, false, 8878}, {VK_F2, true, 0}};
    for (const Key& k : keys) {
        g_commands.clear();
        // TranslateAcceleratorA reads the Control key from the thread's keyboard state and not
        // from the message, so it is set here by hand; the high bit 0x80 means that the key is
        // down.
        BYTE state[256] = {};
        if (k.control)
            state[VK_CONTROL] = 0x80;
        SetKeyboardState(state);
        MSG msg{w, WM_KEYDOWN, k.vk, 1, GetTickCount(), {}};
        const bool taken = TranslateAcceleratorA(w, table, &msg) != 0;
        EXPECT_EQ(k.command != 0, taken) << k.vk;
        if (k.command) {
            EXPECT_EQ(std::vector<UINT>{k.command}, g_commands) << k.vk;
        }
    }
    // The last key was tried with Control down, and that state belongs to the thread, so it is
    // cleared for the tests that follow.
    BYTE clear[256] = {};
    SetKeyboardState(clear);
    DestroyWindow(w);
}

// ---- The file dialog ---------------------------------------------------------------------

TEST(FileDialogExtension, AppendFilterExtensionTable)
{
    // The filters are written with a visible separator for reading. The last character of the text
    // tells which one it is, so the text must end with it; each one becomes a null. The result has
    // nulls inside, which is why its size is passed along with data().
    auto withNuls = [](std::string f) {
        const char sep = f.back();
        for (char& c : f)
            if (c == sep)
                c = '\0';
        return f;
    };
    const std::string order = withNuls("All files (*.*)|*.*|Order files (*.ORD)|*.ord|");
    const std::string hpgl = withNuls("All files (*.*)|*.*|HPGL files (*.HPG)|*.hpg;*.hpgl|");
    const std::string cut =
        withNuls("All files (*.*)|*.*|Plot files (*.PLT)|*.plt|Cut files (*.CUT)|*.cut|Plot and Cut files (*.PLT;*.CUT)|*.plt;*.cut|");
    const std::string longPattern = withNuls("All|*.*|Long|*.abcdefg|");
    // The index counts from 1 as in OPENFILENAME, with "All files" as 1. The rows show that the
    // first of several patterns is taken (*.plt;*.cut gives .plt), that an extension is cut to
    // three letters (*.abcdefg gives .abc), and that an index of 0 or behind the last filter
    // leaves the name alone.
    struct Case {
        const std::string* filter;
        int index;
        const char* expected;
    } cases[] = {
        {&order, 2, "abc.ord"}, {&hpgl, 2, "abc.hpg"}, {&cut, 2, "abc.plt"}, {&cut, 3, "abc.cut"},
        {&cut, 4, "abc.plt"},   {&longPattern, 2, "abc.abc"}, {&order, 3, "abc"}, {&order, 0, "abc"},
    };
    for (const Case& c : cases) {
        char name[32] = "abc";
        AppendFilterExtension(name, sizeof name, c.index, c.filter->data(), c.filter->size());
        EXPECT_STREQ(c.expected, name) << c.index;
    }
    // With its null "abc.ord" needs 8 bytes and only 6 are there.
    char tight[6] = "abc";
    AppendFilterExtension(tight, sizeof tight, 2, order.data(), order.size());
    EXPECT_STREQ("abc", tight) << "no room: unchanged";
}

TEST_F(Commands, SaveDialogAppendsTheSelectedFiltersExtension)
{
    struct Case {
        uint32_t flags;
        int filter;  // 0-based in the type combo box, -1 preselected
        const char* typed;
        const char* expected;
    } cases[] = {
        {kFdOrder | 0x04, -1, "abc", "abc.ord"},
        {kFdOrder | 0x04, 0, "abc", "abc"},
        {kFdPltCut | 0x02, -1, "x", "x.plt"},
    };
    for (const Case& c : cases) {
        FileDialogAnswer answer([&](HWND d) {
            // CB_SETCURSEL changes the selection without telling the parent, so the two
            // notifications that an operator's choice would cause are sent by hand. With -1 the
            // filter the dialog has chosen stays.
            if (c.filter >= 0) {
                HWND types = GetDlgItem(d, cmb1);
                SendMessageA(types, CB_SETCURSEL, WPARAM(c.filter), 0);
                SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), LPARAM(types));
                SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), LPARAM(types));
            }
            TypeAndOk(d, folder + "\\" + c.typed);
        });
        const char* got = OrderFileDialog(window, nullptr, c.flags);
        ASSERT_NE(nullptr, got) << c.typed;
        EXPECT_EQ(folder + "\\" + c.expected, got);
    }
}

// Keys of the real keyboard, left for the dialog's own loop to take.
void TypeKeys(const std::vector<UINT>& keys)
{
    // A press and a release for each key go into one SendInput call, which keeps other input from
    // coming in between. The keys reach whatever has the focus when they are read, so the caller
    // has to bring the right window to the front first.
    std::vector<INPUT> in;
    for (UINT vk : keys)
        for (DWORD up : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
            INPUT i = {};
            i.type = INPUT_KEYBOARD;
            i.ki.wVk = WORD(vk);
            i.ki.wScan = WORD(MapVirtualKeyA(vk, 0));
            i.ki.dwFlags = up;
            in.push_back(i);
        }
    SendInput(UINT(in.size()), in.data(), sizeof in[0]);
}

bool IsOrInside(HWND w, HWND control)
{
    // A combo box passes the focus to the edit control inside it, so a window within the field
    // counts as the field. A missing control gives false.
    return control && w && (w == control || IsChild(control, w));
}

TEST_F(Commands, SaveAsOpensWithTheKeyboardInTheFileName)
{
    bool inName = false;
    std::string focusClass;
    FileDialogAnswer answer([&](HWND d) {
        SetForegroundWindow(d);
        const HWND focus = GetFocus();
        inName = IsOrInside(focus, GetDlgItem(d, cmb13)) || IsOrInside(focus, GetDlgItem(d, edt1));
        char cls[64] = "";
        GetClassNameA(focus, cls, sizeof cls);
        focusClass = cls;
        svtest::SaveScreenshot("save_as_focus");
        // An operator adds to the suggested name and presses Enter.
        TypeKeys({VK_END, 'X', VK_RETURN});
    });
    const std::string suggested = folder + "\\suggested";
    const char* got = OrderFileDialog(window, suggested.c_str(), kFdOrder | 0x04);
    EXPECT_TRUE(inName) << "the focus is in a " << focusClass;
    ASSERT_NE(nullptr, got);
    // End drops a selection of the suggested name, so X is added instead of replacing it; without
    // Shift it comes out as a small x. Enter then accepts the name, and the order filter adds
    // .ord.
    EXPECT_EQ(folder + "\\suggestedx.ord", got);
}

TEST_F(Commands, ImportConversionFailureSaysNoPiece)
{
    const std::string source = CutFile("none.plt");
    // An empty name makes ConvertStandIn report that nothing was converted. OK has been pressed in
    // the file dialog, yet the result is null, because there is no cut file to import.
    g_convertedName.clear();
    std::string caption;
    svtest::DialogAnswerer box("Import problem", [&](HWND b) {
        caption = svtest::WindowText(GetDlgItem(b, 0xFFFF));
        svtest::ClickDialogButton(b, IDOK);
    });
    FileDialogAnswer answer([&](HWND d) { TypeAndOk(d, source); });
    EXPECT_EQ(nullptr, OrderFileDialog(window, nullptr, kFdPltCut | kFdOpen | kFdImport));
    EXPECT_EQ("No piece detected", caption);
}

BOOL CALLBACK FindList(HWND w, LPARAM out)
{
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (strcmp(cls, "SysListView32") == 0) {
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
    }
    return TRUE;
}

// The file list of an explorer-style dialog.
HWND FileList(HWND dialog)
{
    HWND list = nullptr;
    EnumChildWindows(dialog, FindList, reinterpret_cast<LPARAM>(&list));
    return list;
}

// Selects the item with that text in the dialog's file list (the dialog then notifies the hook).
bool SelectInList(HWND dialog, const char* text)
{
    HWND list = FileList(dialog);
    if (!list)
        return false;
    LVFINDINFOA find{};
    find.flags = LVFI_STRING;
    find.psz = text;
    // The search starts before the first item (-1), and without LVFI_PARTIAL the whole text has to
    // match. Sending the structures by pointer works because the dialog belongs to this process.
    const int item = int(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
    if (item < 0)
        return false;
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&state));
    svtest::PumpMessages(100);
    return true;
}

// DXF text comes in pairs of lines, a group code and its value. This one has the two layers CUT
// and DRILL and one block, P1, with a closed polyline of four points, a square with a side of 10.
// Its entities section is empty, so the one piece the preview counts comes from the block.
const char kDxf[] =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\nCUT\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nLAYER\n2\n"
    "DRILL\n70\n0\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nP1\n70\n0\n10\n0\n20\n0\n"
    "0\nLWPOLYLINE\n8\nCUT\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n0\nENDBLK\n8\n0\n0\n"
    "ENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";

TEST_F(Commands, PreviewTexts)
{
    const std::string sew = CutFile("style.sew");
    EXPECT_EQ(sew + "\r\nStyle Name : OXFORD\r\nStyle File Name : STYLE.CUT\r\nNum. pieces : 2", BuildPreviewText(sew.c_str()));
    const std::string dxf = folder + "\\piece.dxf";
    ordertest::WriteBytes(dxf, kDxf);
    const std::string text = BuildPreviewText(dxf.c_str());
    EXPECT_EQ(0u, text.find(dxf + "\r\nNum. layers : ")) << text;
    EXPECT_NE(std::string::npos, text.find("Layer enum. : ")) << text;
    EXPECT_NE(std::string::npos, text.find("CUT")) << text;
    EXPECT_NE(std::string::npos, text.find("\r\nNum. pieces : 1")) << text;
    const std::string other = folder + "\\notes.txt";
    ordertest::WriteBytes(other, "text");
    EXPECT_EQ(other, BuildPreviewText(other.c_str()));
    EXPECT_EQ("", BuildPreviewText(folder.c_str())) << "a folder";
    EXPECT_EQ("", BuildPreviewText((folder + "\\missing.dxf").c_str()));
    // A damaged DXF: the reader reports it (a message box by default), the preview stays silent.
    const std::string bad = folder + "\\bad.dxf";
    ordertest::WriteBytes(bad, "0\nSECTION\n2\nCLASSES\n0\nLINE\n0\nEOF\n");
    int reports = 0;
    void* oldContext = nullptr;
    // The hook takes the place of the reader's message box and counts reports through the context
    // pointer. Opening the file directly first proves that it really is damaged, without which a
    // silent preview would prove nothing. The former hook and context are put back before the
    // preview runs, so the silence is the preview's own doing.
    DXFReportHook old = DXFReader::SetReportHook([](void* n, const char*, const char*) { ++*static_cast<int*>(n); },
                                                 &reports, &oldContext);
    {
        ImportDXF direct;
        direct.Open(bad.c_str());
    }
    EXPECT_GT(reports, 0) << "the file is damaged";
    DXFReader::SetReportHook(old, oldContext);
    bool boxed = false;
    svtest::DialogAnswerer any(nullptr, [&](HWND d) {
        boxed = true;
        svtest::ClickDialogButton(d, IDOK);
    }, 300);
    const std::string damaged = BuildPreviewText(bad.c_str());
    svtest::PumpMessages(400);
    EXPECT_FALSE(boxed);
    EXPECT_EQ(0u, damaged.find(bad + "\r\nNum. layers : 0")) << damaged;
    // A damaged cut file likewise.
    const std::string badCut = folder + "\\bad.cut";
    ordertest::WriteBytes(badCut, std::string("\x01\x05garbage and more garbage", 27));
    EXPECT_EQ(0u, BuildPreviewText(badCut.c_str()).find(badCut));
    svtest::PumpMessages(100);
    EXPECT_FALSE(boxed);
}

TEST_F(Commands, OpenDialogPanelPreviewAndFavourites)
{
    const std::string sew = CutFile("style.sew");
    const std::string other = folder + "\\elsewhere";
    CreateDirectoryA(other.c_str(), nullptr);
    std::string preview, afterFolder, folderAfterFavourite, typedAfterFavourite;
    int favourites = -1;
    FileDialogAnswer answer([&](HWND d) {
        HWND hook = FindWindowExA(d, nullptr, "#32770", nullptr);
        ASSERT_NE(nullptr, hook);
        // All files, so that the .SEW file is listed.
        HWND types = GetDlgItem(d, cmb1);
        SendMessageA(types, CB_SETCURSEL, 0, 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), LPARAM(types));
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), LPARAM(types));
        svtest::PumpMessages(200);
        // Windows lists files with or without their extension, as the Explorer settings say, so
        // both spellings are tried.
        EXPECT_TRUE(SelectInList(d, "style.sew") || SelectInList(d, "style"));
        preview = svtest::WindowText(GetDlgItem(hook, kPreviewText));
        svtest::SaveScreenshot("om_open_dialog_preview");
        // The current folder twice into the favourites: kept once.
        SendMessageA(hook, WM_COMMAND, MAKEWPARAM(kFavouritesAdd, BN_CLICKED), 0);
        SendMessageA(hook, WM_COMMAND, MAKEWPARAM(kFavouritesAdd, BN_CLICKED), 0);
        favourites = App().system->Favourites()->NumItems();
        // A favourite moves the dialog and keeps the typed name.
        App().system->Favourites()->Add(other.c_str());
        SendMessageA(hook, WM_NOTIFY, 0, 0);
        SetDlgItemTextA(d, cmb13, "typed.ord");
        SetDlgItemTextA(d, edt1, "typed.ord");
        HWND box = GetDlgItem(hook, kFavouritesBox);
        // The box is refilled with the one folder, so that index 0 is certain to be it, and the
        // change is announced by hand because CB_SETCURSEL does not notify.
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(other.c_str()));
        SendMessageA(box, CB_SETCURSEL, 0, 0);
        SendMessageA(hook, WM_COMMAND, MAKEWPARAM(kFavouritesBox, CBN_SELCHANGE), LPARAM(box));
        svtest::PumpMessages(200);
        char now[MAX_PATH] = "";
        SendMessageA(d, CDM_GETFOLDERPATH, sizeof now, reinterpret_cast<LPARAM>(now));
        folderAfterFavourite = now;
        typedAfterFavourite = svtest::WindowText(GetDlgItem(d, GetDlgItem(d, cmb13) ? cmb13 : edt1));
        afterFolder = svtest::WindowText(GetDlgItem(hook, kPreviewText));
        svtest::ClickDialogButton(d, IDCANCEL);
    });
    EXPECT_EQ(nullptr, OrderFileDialog(window, nullptr, kFdOrder | kFdOpen));
    EXPECT_EQ(sew + "\r\nStyle Name : OXFORD\r\nStyle File Name : STYLE.CUT\r\nNum. pieces : 2", preview);
    EXPECT_EQ(1, favourites);
    EXPECT_EQ(0, _stricmp(other.c_str(), folderAfterFavourite.c_str())) << folderAfterFavourite;
    EXPECT_EQ("typed.ord", typedAfterFavourite);
    EXPECT_EQ("", afterFolder) << "a folder change empties the preview";
}

TEST_F(Commands, DxfImportInModeTwoPreselectsTheLectraFilter)
{
    // Positions in the type box count from 0: mode 2 has to start on the third filter, mode 0 on
    // the second.
    for (int mode : {0, 2}) {
        App().system->dxf.modeImport = mode;
        LRESULT selected = -1;
        FileDialogAnswer answer([&](HWND d) {
            selected = SendDlgItemMessageA(d, cmb1, CB_GETCURSEL, 0, 0);
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        EXPECT_EQ(nullptr, OrderFileDialog(window, nullptr, kFdDxf | kFdOpen | kFdImport));
        EXPECT_EQ(mode == 2 ? 2 : 1, selected) << mode;
    }
}

TEST_F(Commands, FavouriteFolderDialogs)
{
    OPT_RegListString* stored = App().system->Favourites();
    stored->RemoveAll();
    stored->Add("C:\\one");
    stored->Add("C:\\two");
    std::string afterBrowse;
    // Three dialogs open on top of one another: the list, the box for a new folder and the folder
    // browser. Each inner answerer is made inside the handler of the dialog below, before the
    // click that opens the next one, and has to live until that click returns.
    svtest::DialogAnswerer list("Favourite Directories", [&](HWND d) {
        SendDlgItemMessageA(d, 1057, LB_SETCURSEL, 0, 0);
        svtest::DialogAnswerer fresh("Enter New Directory", [&](HWND n) {
            svtest::DialogAnswerer browser(nullptr, [&](HWND b) {
                // The answerer takes a dialog of whatever title, so the two that are already open
                // have to be left out.
                if (b != n && b != d)
                    svtest::ClickDialogButton(b, IDOK);
            });
            SendMessageA(n, WM_COMMAND, MAKEWPARAM(1067, BN_CLICKED), 0);
            afterBrowse = svtest::WindowText(GetDlgItem(n, 1072));
            svtest::SaveScreenshot("om_favourites_new");
            svtest::ClickDialogButton(n, IDOK);
        });
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(1067, BN_CLICKED), 0);
        svtest::SaveScreenshot("om_favourites");
        // The new folder stands after the first; deleting the last selects the one before.
        SendDlgItemMessageA(d, 1057, LB_SETCURSEL, 2, 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(1068, BN_CLICKED), 0);
        // The list was one, the new folder and two. Index 2, the last, was deleted, so the
        // selection moves to index 1, the new folder.
        EXPECT_EQ(1, SendDlgItemMessageA(d, 1057, LB_GETCURSEL, 0, 0));
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, ShowFavouriteFolders(window));
    EXPECT_TRUE(list.Answered());
    // The browser's choice (its start, answered with OK) fills the edit.
    const DWORD attributes = GetFileAttributesA(afterBrowse.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << afterBrowse;
    ASSERT_EQ(2, stored->NumItems());
    char item[260];
    uint32_t size = sizeof item;
    stored->GetItem(1, item, &size);
    EXPECT_EQ(afterBrowse, item);
}

// ---- Cut files -----------------------------------------------------------------------------

TEST_F(Commands, ReplaceAndRemoveSourceCutFiles)
{
    const std::string first = CutFile("first.cut");
    CLS_Order& order = Order();
    ordertest::Import(order, first, "OXFORD", ordertest::WriteCutFile(first, "OXFORD", {{"TOE", "40", "M", 0, 0, 2000}, {"HEEL", "40", "M", 3000, 0, 1500}}));
    order.files->currentFile = 0;
    SendMessageA(Frame().header, WM_COMMAND, 1007, 0);
    // A style that differs, answered Cancel: nothing changes.
    const std::string derby = CutFile("derby.cut", "DERBY", {{"TOE", "40", "M", 0, 0, 2500}, {"HEEL", "40", "M", 0, 0, 1000}});
    {
        svtest::DialogAnswerer ask("Update Cut File", [](HWND b) { svtest::ClickDialogButton(b, IDCANCEL); });
        EXPECT_EQ(0, ReplaceSourceCutFile(window, &order, derby.c_str()));
        EXPECT_TRUE(ask.Answered());
    }
    EXPECT_STREQ(first.c_str(), order.files->cutFiles.GetAt(0));
    // A newer file of the same style without the heel: 12072 for it, the toe takes the new outline.
    const std::string newer = CutFile("newer.cut", "OXFORD", {{"TOE", "40", "M", 0, 0, 2500}});
    std::string missing;
    {
        svtest::DialogAnswerer box("HEEL", [&](HWND b) {
            missing = svtest::WindowText(GetDlgItem(b, 0xFFFF));
            svtest::ClickDialogButton(b, IDOK);
        });
        EXPECT_EQ(1, ReplaceSourceCutFile(window, &order, newer.c_str()));
    }
    EXPECT_EQ("This piece is missing in new file !", missing);
    ASSERT_EQ(1, order.files->cutFiles.GetCount());
    EXPECT_STREQ(newer.c_str(), order.files->cutFiles.GetAt(0));
    // The toe now names the new file, while the heel, missing there, keeps the name of the first
    // one. That is why removing newer.cut at the end takes the toe and leaves the heel.
    EXPECT_STREQ(newer.c_str(), order.pieces->GetSourceFileName(0));
    // The mask looks at 0x01, 0x02 and 0x10 only: opened and imported have to be set and the
    // cut-file bit clear, while no file and changed are left open.
    EXPECT_EQ(0x12u, order.flags & 0x13u);
    EXPECT_EQ(1, SendMessageA(HeaderControl(kHeaderFiles), CB_GETCOUNT, 0, 0));
    // Remove, asked and confirmed: the file's pieces and its header entries go.
    order.files->currentFile = 0;
    std::string question;
    {
        svtest::DialogAnswerer ask(nullptr, [&](HWND b) {
            question = svtest::WindowText(GetDlgItem(b, 0xFFFF));
            svtest::ClickDialogButton(b, IDOK);
        });
        EXPECT_EQ(1, RemoveSourceCutFile(window, &order, true));
    }
    EXPECT_EQ("Really remove\nnewer.cut\nfile from order ?", question);
    EXPECT_EQ(1u, order.pieces->GetCount()) << "the heel still names the first file";
    EXPECT_EQ(0, order.files->cutFiles.GetCount());
    EXPECT_EQ(0, SendMessageA(HeaderControl(kHeaderFiles), CB_GETCOUNT, 0, 0));
    EXPECT_EQ(-1, order.files->currentFile);
}

// Each variant's points as a sorted set (the writer may run an outline the other way round).
std::string PointSets(const CLS_OrderPieces& pieces)
{
    std::string all;
    for (uint32_t i = 0; i < pieces.GetCount(); ++i)
        for (int j = 0; j < pieces.GetPiece(int(i))->GetVariantCount(); ++j) {
            const CLS_PieceVariant* v = pieces.GetVariant(int(i), j);
            std::vector<std::string> points;
            for (uint32_t k = 0; k < v->outlineCount; ++k)
                points.push_back(std::to_string(int(v->outline[k].x)) + "," + std::to_string(int(v->outline[k].y)));
            std::sort(points.begin(), points.end());
            all += std::to_string(i) + "/" + std::to_string(j) + ":";
            for (const std::string& p : points)
                all += " " + p;
            all += "\n";
        }
    return all;
}

TEST_F(Commands, WriteBackKeepsSameNamedSourcesApart)
{
    CLS_Order& order = Order();
    const std::string a = folder + "\\a";
    const std::string b = folder + "\\b";
    CreateDirectoryA(a.c_str(), nullptr);
    CreateDirectoryA(b.c_str(), nullptr);
    // Both sources are called STYLE.CUT and differ only in folder, style and pieces, so a
    // write-back that went by the bare file name would mix them up.
    ordertest::Import(order, a + "\\STYLE.CUT", "OXFORD",
                      ordertest::WriteCutFile(a + "\\STYLE.CUT", "OXFORD", {{"TOE", "40", "M", 0, 0, 2000}}, 1));
    ordertest::Import(order, b + "\\STYLE.CUT", "DERBY",
                      ordertest::WriteCutFile(b + "\\STYLE.CUT", "DERBY", {{"VAMP", "41", "M", 0, 0, 1200, 9}}, 1));
    // The edited geometry: the toe grows.
    CLS_IOKUS edited(*order.pieces->GetVariant(0, 0));
    CutPiece bigger{"TOE", "40", "M", 0, 0, 4000, 7};
    ordertest::SetOutline(edited, bigger);
    order.pieces->ReplaceGeometry(edited, 0, 0);
    // As the editor's run marks what it took back: both styles are written anew.
    order.pieces->GetPiece(0)->edited = 1;
    order.pieces->GetPiece(1)->edited = 1;
    // Taken from memory before the write-back, so the reloaded order is compared with what was
    // edited and not with what was written.
    const std::string expected = PointSets(*order.pieces);
    ordertest::SetFileName(order, folder + "\\EDITED.ORD");
    SetOrderFlag(&order, 3);
    ASSERT_EQ(1, WriteBackEditedPieces(window, &order));
    EXPECT_EQ(0u, order.flags & CLS_Order::FLAG_CHANGED) << "saved";
    // The order names the imported files again, the temporary copies are gone, and the saved
    // order brings the edited outlines back.
    EXPECT_STREQ((a + "\\STYLE.CUT").c_str(), order.files->cutFiles.GetAt(0));
    EXPECT_STREQ((b + "\\STYLE.CUT").c_str(), order.files->cutFiles.GetAt(1));
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    WIN32_FIND_DATAA found;
    // The pattern contains this process's id, so copies left by another running program do not
    // disturb the check.
    HANDLE left = FindFirstFileA((std::string(temp) + "svwb" + std::to_string(GetCurrentProcessId()) + "-*").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, left) << found.cFileName;
    if (left != INVALID_HANDLE_VALUE)
        FindClose(left);
    CLS_Order loaded;
    ASSERT_EQ(1, LoadOrder(loaded, nullptr, (folder + "\\EDITED.ORD").c_str()));
    EXPECT_EQ(expected, PointSets(*loaded.pieces));
}

// The stored copy of source file k of a saved order, as bytes.
std::string StoredCopy(const std::string& orderPath, const CLS_Order& order, int k, const std::string& scratch)
{
    // Copies stored file k out of the order by its recorded position and size and reads that copy
    // back. A failed open or extraction gives an empty text, and two empty texts would compare as
    // equal, so a caller has to make sure that one of them is not empty.
    CLS_OrderFile file;
    if (file.OpenForReading(orderPath.c_str()) != 1)
        return std::string();
    // Removed first, so that the bytes cannot come from an earlier extraction.
    DeleteFileA(scratch.c_str());
    if (!file.ExtractFile(scratch.c_str(), order.files->cutFiles.GetDataPos(k), order.files->cutFiles.GetDataSize(k)))
        return std::string();
    file.Close();
    return ordertest::ReadBytes(scratch);
}

// One point of one variant edited in a saved order of two styles: the order goes on naming the
// imported source files, the other style's stored copy stays byte for byte, and every other
// variant, of either style, comes back from the file as it was, point for point.
TEST_F(Commands, WriteBackOfOneEditedPointChangesNothingElse)
{
    // The order as saved and reloaded before the edit is the measure for the one reloaded after
    // it, so both sides have gone through writing and reading, and what differs comes from the
    // write-back. Piece 0 is VAMP, whose sizes 40 and 41 are its two variants; the edit touches
    // the first of them.
    CLS_Order& order = Order();
    const std::string parts = folder + "\\parts";
    CreateDirectoryA(parts.c_str(), nullptr);
    const std::string loafer = parts + "\\LOAFER.CUT", derby = parts + "\\DERBY.CUT";
    // The edited style is written as the write-back writes it, so that its pieces read back
    // point for point.
    ordertest::Import(order, loafer, "LOAFER",
                      ordertest::WriteCutFile(loafer, "LOAFER", {{"VAMP", "40", "M", 0, 0, 2000, 9},
                                                                  {"VAMP", "41", "M", 0, 0, 2100, 9},
                                                                  {"QUARTER", "40", "M", 3000, 0, 1500}}, 1));
    ordertest::Import(order, derby, "DERBY",
                      ordertest::WriteCutFile(derby, "DERBY", {{"TOE", "40", "M", 0, 0, 1200, 7},
                                                                {"HEEL", "40", "M", 2000, 0, 900}}));
    const std::string path = folder + "\\WRITEBACK.ORD";
    CLS_Order before;
    ASSERT_EQ(1, SaveAndLoad(path, before));
    ASSERT_EQ(2, before.files->cutFiles.GetCount());
    const std::string derbyBefore = StoredCopy(path, before, 1, folder + "\\copy1.cut");
    ASSERT_FALSE(derbyBefore.empty());

    // The editor's result: one point of VAMP 40 moved, taken back as EditOrderPieces does.
    CLS_IOKUS edited(*order.pieces->GetVariant(0, 0));
    edited.outline[2].x += 150;
    // Read before ReplaceGeometry, which takes the points away from edited.
    const float movedX = edited.outline[2].x, movedY = edited.outline[2].y;
    ASSERT_GE(order.pieces->ReplaceGeometry(edited, 0, 0), 0);
    order.pieces->GetPiece(0)->edited = 1;
    ASSERT_EQ(1, WriteBackEditedPieces(window, &order));

    CLS_Order after;
    ASSERT_EQ(1, LoadOrder(after, nullptr, path.c_str()));
    ASSERT_EQ(2, after.files->cutFiles.GetCount());
    for (int k = 0; k < 2; ++k)
        EXPECT_STREQ(before.files->cutFiles.GetAt(k), after.files->cutFiles.GetAt(k)) << k;
    EXPECT_STREQ(loafer.c_str(), after.files->cutFiles.GetAt(0));
    EXPECT_STREQ(derby.c_str(), after.files->cutFiles.GetAt(1));
    EXPECT_EQ(derbyBefore, StoredCopy(path, after, 1, folder + "\\copy2.cut")) << "the unedited style";
    EXPECT_STREQ(loafer.c_str(), order.files->cutFiles.GetAt(0)) << "in memory too";

    ASSERT_EQ(before.pieces->GetCount(), after.pieces->GetCount());
    auto same = [](const char* a, const char* b) { return std::string(a ? a : "") == std::string(b ? b : ""); };
    for (uint32_t i = 0; i < before.pieces->GetCount(); ++i) {
        ASSERT_EQ(before.pieces->GetPiece(int(i))->GetVariantCount(), after.pieces->GetPiece(int(i))->GetVariantCount());
        for (int j = 0; j < before.pieces->GetPiece(int(i))->GetVariantCount(); ++j) {
            SCOPED_TRACE(testing::Message() << "piece " << i << " variant " << j);
            const CLS_PieceVariant& b = *before.pieces->GetVariant(int(i), j);
            const CLS_PieceVariant& a = *after.pieces->GetVariant(int(i), j);
            EXPECT_TRUE(same(b.name1, a.name1) && same(b.name2, a.name2) && same(b.name3, a.name3) &&
                        same(b.name4, a.name4) && same(b.name5, a.name5) && same(b.name6, a.name6))
                << (a.name5 ? a.name5 : "");
            // The position inside the source file is compared for DERBY only. LOAFER is written
            // anew, and its records may lie elsewhere afterwards.
            if (same(b.name5, derby.c_str())) {
                EXPECT_EQ(b.filePosition, a.filePosition);
            }
            ASSERT_EQ(b.outlineCount, a.outlineCount);
            EXPECT_EQ(b.outlineBoundaryCount, a.outlineBoundaryCount);
            const bool moved = i == 0 && j == 0;
            if (!moved) {
                // Every piece but the edited one, of the untouched style and of the rewritten
                // one: point for point, attributes and all.
                for (uint32_t k = 0; k < b.outlineCount; ++k) {
                    EXPECT_EQ(b.outline[k].x, a.outline[k].x) << k;
                    EXPECT_EQ(b.outline[k].y, a.outline[k].y) << k;
                    EXPECT_EQ(0, std::memcmp(&b.outline[k].atr, &a.outline[k].atr, sizeof(ATR))) << k;
                }
                continue;
            }
            // The edited piece reads back from another start point: its points as sets, where
            // only the moved one differs.
            auto points = [](const CLS_PieceVariant& v, float fromX, float toX, float atY) {
                std::vector<std::string> all;
                bool replaced = false;
                for (uint32_t k = 0; k < v.outlineCount; ++k) {
                    float x = v.outline[k].x;
                    if (!replaced && x == fromX && v.outline[k].y == atY) {
                        x = toX;
                        replaced = true;
                    }
                    all.push_back(std::to_string(int(x)) + "," + std::to_string(int(v.outline[k].y)));
                }
                std::sort(all.begin(), all.end());
                return testing::PrintToString(all);
            };
            // In the old piece the point at (movedX - 150, movedY) is taken as if it stood at
            // movedX, so both sets should agree. For the new piece the search value 1e9 lies far
            // beyond the coordinates used here and matches no point, so its points are taken as
            // read.
            EXPECT_EQ(points(b, movedX - 150, movedX, movedY), points(a, 1e9f, 0, 0));
        }
    }
}

// A piece of a cut file whose pieces are named by labels on pen-up points (as the tablet's and
// other plot-style files are), one boundary point removed and the size label's point moved in
// the editor: it comes back with every other point, its labels' points among them, and its
// piece and size labels, the size label where it was moved to.
TEST_F(Commands, WriteBackOfALabelledPieceKeepsItsLabels)
{
    CLS_Order& order = Order();
    const std::string parts = folder + "\\labelled";
    CreateDirectoryA(parts.c_str(), nullptr);
    const std::string loafer = parts + "\\LOAFER.CUT";
    ordertest::Import(order, loafer, "LOAFER",
                      ordertest::WriteCutFile(loafer, "LOAFER", {{"VAMP", "40", "M", 0, 0, 2000, 9},
                                                                  {"QUARTER", "40", "M", 3000, 0, 1500}}, 0));
    const std::string path = folder + "\\LABELLED.ORD";
    CLS_Order before;
    ASSERT_EQ(1, SaveAndLoad(path, before));
    const CLS_PieceVariant& b = *before.pieces->GetVariant(0, 0);
    // 9 boundary points and 2 label points leave 2 for the inner line: 9 + 2 + 2 = 13. The later
    // index sums rest on this layout, with the boundary first and the size label's point last.
    ASSERT_EQ(13u, b.outlineCount) << "9 boundary points, an inner line and 2 label points";
    ASSERT_EQ(9u, b.outlineBoundaryCount);

    // The editor's result: boundary point 2 removed, the size label's point (the last) moved.
    // The editor is handed the piece as the order holds it once read from the file.
    CLS_IOKUS edited(b);
    // The points are edited in a separate vector because one is removed, and then set again with
    // the counts that follow: 12 points, of which 8 are boundary. removed is kept as a copy for
    // the comparison of the boundaries.
    std::vector<tagAPOINT> kept(edited.outline, edited.outline + edited.outlineCount);
    const tagAPOINT removed = kept[2];
    kept.erase(kept.begin() + 2);
    // Type 9 makes sure that the last point really belongs to the size label before it is moved by
    // 100.
    ASSERT_EQ(9, kept.back().atr.GetTypPoint()) << "the size-width label's point";
    kept.back().x += 100;
    edited.SetPoints(kept.data(), int(kept.size()), int(edited.outlineBoundaryCount) - 1);
    ASSERT_GE(order.pieces->ReplaceGeometry(edited, 0, 0), 0);
    order.pieces->GetPiece(0)->edited = 1;
    ASSERT_EQ(1, WriteBackEditedPieces(window, &order));

    CLS_Order after;
    ASSERT_EQ(1, LoadOrder(after, nullptr, path.c_str()));
    const CLS_PieceVariant& a = *after.pieces->GetVariant(0, 0);
    ASSERT_EQ(b.outlineCount - 1, a.outlineCount);
    ASSERT_EQ(b.outlineBoundaryCount - 1, a.outlineBoundaryCount);
    // The boundary as a set (it may start elsewhere), the removed point the only one gone.
    auto boundary = [](const CLS_PieceVariant& v, const tagAPOINT* without) {
        std::vector<std::string> all;
        for (uint32_t k = 0; k < v.outlineBoundaryCount; ++k) {
            // The removed point is skipped once and the pointer then set to null, so a second
            // point at the same place would still count.
            if (without && v.outline[k].x == without->x && v.outline[k].y == without->y) {
                without = nullptr;
                continue;
            }
            all.push_back(std::to_string(v.outline[k].x) + "," + std::to_string(v.outline[k].y));
        }
        std::sort(all.begin(), all.end());
        return testing::PrintToString(all);
    };
    EXPECT_EQ(boundary(b, &removed), boundary(a, nullptr));
    // The inner line and the label points, in order, attributes and all.
    for (uint32_t k = 0; k + b.outlineBoundaryCount < b.outlineCount; ++k) {
        // Each side is indexed from the end of its own boundary, 9 in the old piece and 8 in the
        // new one, so k runs over the same four points, 0 to 3.
        const tagAPOINT& p = b.outline[b.outlineBoundaryCount + k];
        const tagAPOINT& q = a.outline[a.outlineBoundaryCount + k];
        // For k = 3 the sum 3 + 9 + 1 reaches the 13 points, so the shift of 100 applies to the
        // last point alone.
        EXPECT_EQ(p.x + (k + b.outlineBoundaryCount + 1 == b.outlineCount ? 100 : 0), q.x) << k;
        EXPECT_EQ(p.y, q.y) << k;
        EXPECT_EQ(0, std::memcmp(&p.atr, &q.atr, sizeof(ATR))) << k;
    }
    auto texts = [](const CLS_PieceVariant& v, float sizeMoved = 0) {
        std::string all;
        for (uint32_t t = 0; v.texts && t < v.textCount; ++t) {
            // sizeMoved is added only to texts with record 9, the size label, so the old piece can
            // be written out as it should look after the move and compared with the new one as it
            // is.
            const CLS_OtherText& x = v.texts[t];
            all += std::to_string(int(x.GetRecord())) + " '" + (x.GetText() ? x.GetText() : "") + "' " +
                   std::to_string(x.GetPosTxt_X() + (x.GetRecord() == 9 ? sizeMoved : 0)) + "," + std::to_string(x.GetPosTxt_Y()) + " size " +
                   std::to_string(x.GetSize()) + " mode " + std::to_string(x.GetMode()) + " angle " +
                   std::to_string(x.GetAngle()) + "\n";
        }
        return all;
    };
    EXPECT_EQ(texts(b, 100), texts(a));
    // The other piece of the file, never edited, point for point.
    const CLS_PieceVariant& bq = *before.pieces->GetVariant(1, 0);
    const CLS_PieceVariant& aq = *after.pieces->GetVariant(1, 0);
    ASSERT_EQ(bq.outlineCount, aq.outlineCount);
    for (uint32_t k = 0; k < bq.outlineCount; ++k) {
        EXPECT_EQ(bq.outline[k].x, aq.outline[k].x) << k;
        EXPECT_EQ(bq.outline[k].y, aq.outline[k].y) << k;
    }
    EXPECT_EQ(texts(bq), texts(aq));
}

}  // namespace

namespace {

TEST_F(Commands, OrderDialogCommandsMarkTheOrderChanged)
{
    const std::string cut = CutFile("dialogs.cut");
    ordertest::Import(Order(), cut, "OXFORD", ordertest::WriteCutFile(cut, "OXFORD", {{"TOE", "40", "M", 0, 0, 2000}}));
    Order().flags = 0;
    // Add/Remove Size: a lower-case size is stored upper-cased and the order is changed.
    svtest::DialogAnswerer add("Add/Remove", [](HWND d) {
        SetDlgItemTextA(d, 1050, "41");
        svtest::ClickDialogButton(d, IDOK);
    });
    Command(40009);
    EXPECT_TRUE(add.Answered());
    EXPECT_GE(Order().sizes->Find("41"), 0);
    EXPECT_EQ(CLS_Order::FLAG_CHANGED, Order().flags);
    // Cancelled dialogs change nothing.
    Order().flags = 0;
    for (UINT id : {1308u, 40002u, 40011u}) {
        // The answerer takes whichever dialog the command opens and cancels it. That it was
        // answered shows that the command did open one, so unchanged flags are not just the mark
        // of a command that did nothing.
        svtest::DialogAnswerer cancel(nullptr, [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
        Command(id);
        EXPECT_TRUE(cancel.Answered()) << id;
        EXPECT_EQ(0u, Order().flags) << id;
    }
}

}  // namespace

namespace {

std::string MenuText(HMENU menu, UINT position)
{
    char text[64] = "";
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST_F(Commands, LanguageChangeReloadsMenuTitleAndPanes)
{
    // The test starts in English, 0x409, whatever the machine's language is, so that the menu text
    // before the change is known; 0x407 below is German.
    ASSERT_EQ(1, g_Language.Init("OMT", 0x409, 0x409));
    ReloadMainMenu();
    const std::string recent = folder + "\\RECENT.ORD";
    App().recentFiles->AddFile(CLS_String(recent.c_str()));
    EXPECT_EQ("&File", MenuText(App().menu, 0));
    const std::string before = Title(window);
    svtest::DialogAnswerer choose(nullptr, [](HWND d) {
        HWND list = GetDlgItem(d, 1120);
        const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) == 0x407)
                SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
        svtest::ClickDialogButton(d, IDOK);
    });
    Command(1113);
    EXPECT_TRUE(choose.Answered());
    EXPECT_EQ(0x407, g_Language.GetLanguage());
    EXPECT_EQ(0x407, App().system->language);
    EXPECT_EQ(App().menu, GetMenu(window));
    EXPECT_EQ("&Datei", MenuText(App().menu, 0));
    EXPECT_NE(before, Title(window));
    EXPECT_NE(std::string::npos, Title(window).find("(DE)")) << Title(window);
    // GetMenuState gives -1 for a command that the menu does not contain.
    EXPECT_NE(UINT(-1), GetMenuState(App().menu, kCmdFirstRecent, MF_BYCOMMAND)) << "the recent files stay";
    EXPECT_EQ("Prototyp", svtest::WindowText(HeaderControl(kHeaderPrototype))) << "the panes follow";
    svtest::SaveScreenshot("om_menu_language");
    // The language is global state, so it is set back to English for the tests that run later.
    g_Language.Init("OMT", 0x409, 0x409);
    ReloadMainMenu();
}

}  // namespace

namespace {

// A timer procedure cannot carry data of the test, so the result comes back through this global,
// just as shot below is static so that the lambda can do without a capture.
bool g_menuShown = false;

// The File and System menus dropped from the menu bar by the keyboard, kept as screenshots.
TEST_F(Commands, MenusDropFromTheMenuBar)
{
    for (const auto& m : {std::make_pair('f', "om_menu_file"), std::make_pair('s', "om_menu_system")}) {
        g_menuShown = false;
        static const char* shot = nullptr;
        shot = m.second;
        SetTimer(nullptr, 0, 400, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            // #32768 is the system's window class for menus, so finding one shows that a drop-down
            // is open at that moment.
            g_menuShown = FindWindowA("#32768", nullptr) != nullptr;
            svtest::SaveScreenshot(shot);
            EndMenu();
        });
        // SC_KEYMENU with a letter opens the menu with that mnemonic, as Alt and the letter do. It
        // is posted because the menu loop keeps hold of the thread; the pumping enters that loop
        // and leaves it when the timer ends the menu after 400 ms, well within the 800.
        PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, m.first);
        svtest::PumpMessages(800);
        EXPECT_TRUE(g_menuShown) << m.second;
    }
}

}  // namespace

namespace {

// Whether a dialog of that caption came up while the command ran (it is cancelled).
bool CommandShows(HWND window, UINT id, const char* caption)
{
    // The answerer cancels the dialog, so the command goes no further, and tells whether one came
    // up. It has to stand before the command is sent, because a modal dialog keeps SendMessageA
    // from returning.
    svtest::DialogAnswerer answer(caption, [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); }, 1500);
    SendMessageA(window, WM_COMMAND, id, 0);
    // A null caption is used to show that nothing opens, so a late dialog gets another 300 ms to
    // appear.
    svtest::PumpMessages(caption ? 0 : 300);
    return answer.Answered();
}

TEST_F(Commands, SecurityCommandsFollowRightsAndTheFile)
{
    const std::string psw = folder + "\\Sarvel.PSW";
    // Log-in at start on, no rights: the operator lists stay closed, nothing is asked.
    omtest::SetInstallation("SV", "install", 1, 0);
    App().system->start = 1;
    App().pswFile.reset(new CLS_PswFile(CLS_String(psw.c_str())));
    EXPECT_FALSE(CommandShows(window, 40037, nullptr));
    // Log-in at start off, no rights: the log-in comes first; cancelled, nothing more.
    App().system->start = 0;
    EXPECT_TRUE(CommandShows(window, 40038, "Security Login"));
    // With rights the lists open; a file others hold read-only is told and logged.
    omtest::SetInstallation("SV", "install", 0, 1);
    EXPECT_TRUE(CommandShows(window, 40037, "Security"));
    // The object is let go before the file is held, and a new one is made while it is held, so
    // that the new one meets a file it cannot write.
    App().pswFile.reset();
    {
        // The handle lives in this inner block, so the file is free again for the log-in that
        // follows.
        sv::ScopedHandle reader(omtest::HoldForReading(psw));
        App().pswFile.reset(new CLS_PswFile(CLS_String(psw.c_str())));
        ASSERT_EQ(0, App().pswFile->CanWrite());
        EXPECT_TRUE(CommandShows(window, 40037, "Password warning"));
        App().pswFile.reset();
    }
    EXPECT_EQ("Do not Write new passwod(s),becose file is ReadOnly!", LastHistory());
    // Change User asks for a log-in; cancelled, the operator stays.
    App().pswFile.reset(new CLS_PswFile(CLS_String(psw.c_str())));
    // A cancelled log-in must not leave a line in the history, hence the comparison of the line
    // count before and after.
    const size_t lines = History().size();
    EXPECT_TRUE(CommandShows(window, 40039, "Security Login"));
    EXPECT_EQ(lines, History().size());
    App().pswFile.reset();
}

}  // namespace

namespace {

TEST(CommandTexts, WebAddressesComeFromTheStringTable)
{
    // The last row stands for a command without an address, which gives an empty text.
    const std::pair<UINT, const char*> cases[] = {
        {9304, "https://forum.ombrel.example/"},
        {9308, "https://learn.ombrel.example/"},
        {9309, "https://www.belmar.example/"},
        {9310, "https://www.ombrel.example/"},
        {9311, "https://www.ombrel.example/update?version=16.1.01"},
        {9313, "mailto:newsletter@ombrel.example?subject=subscribe"},
        {1115, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, WebAddress(c.first)) << c.first;
}

}  // namespace
