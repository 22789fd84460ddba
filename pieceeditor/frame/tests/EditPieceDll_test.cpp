// The piece editor library loaded by full path and called as the order manager calls it: the
// block's checks, whole editing runs per input form closed each way, the language switch, the
// options sheet and the print message. Runs show windows and answer their dialogs.
#include "pieceeditor/EditPieceParams.h"
#include "pieceeditor/frame/FrameIds.h"
#include "pieceeditor/frame/tests/EditScript.h"
#include "common/IOKUS.h"
#include "common/OPT_RegOptions.h"
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using edtest::Script;

// Drives the piece editor library from outside, through its exported functions and a parameter
// block filled in here. The fixture loads the library, opens a window to act as the caller and
// clears the settings stored under this product name before and after each test. The edit call
// does not return until the editor closes, so a Script must hold its steps before the call; its
// timer then runs them inside the editor's own message loop. Once the call returns, the tests
// compare the block's outputs and free them with SvHeapFree.
const char kProduct[] = "Sarvel\\EditorDllTest";

std::string ProgramFolder()
{
    // A null module means the running executable. The + 1 keeps the trailing backslash, so a file
    // name can be appended directly: "C:\t\x.exe" has its last backslash at 4 and gives the five
    // characters "C:\t\".
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\') + 1);
}

// The entry pointers stay null when the library does not load or lacks an export, so a test must
// check a pointer before it calls through it. They are good only while this object lives, since
// the destructor unloads the library.
struct Library {
    HMODULE module = nullptr;
    std::string failure;  // the path and the system's error when the library did not load
    int (*edit)(EditPieceParams*) = nullptr;
    int (*language)(uint16_t, int32_t) = nullptr;
    void (*properties)(HWND) = nullptr;
    void (*print)() = nullptr;
    Library()
    {
        const std::string path = ProgramFolder() + "YRPE.dll";
        module = LoadLibraryA(path.c_str());
        if (!module) {
            failure = path + ": error " + std::to_string(GetLastError());
            return;
        }
        // GetProcAddress knows nothing of signatures, so these types must match the exports
        // exactly. The step through void* keeps compilers from warning about a cast between unlike
        // function types.
        edit = reinterpret_cast<int (*)(EditPieceParams*)>(reinterpret_cast<void*>(GetProcAddress(module, "EditPiece")));
        language = reinterpret_cast<int (*)(uint16_t, int32_t)>(reinterpret_cast<void*>(GetProcAddress(module, "SetLanguage")));
        properties = reinterpret_cast<void (*)(HWND)>(reinterpret_cast<void*>(GetProcAddress(module, "Properties")));
        print = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "Print")));
    }
    ~Library()
    {
        if (module)
            FreeLibrary(module);
    }
};

// With down false the point starts a new line; with down true it is joined to the point before it.
tagAPOINT P(float x, float y, bool down)
{
    ATR a;
    a.SetUpDown(down ? 1 : 0);
    return tagAPOINT(x, y, a);
}

// A square boundary of side s at (x, x) and one internal line across it.
std::vector<tagAPOINT> PiecePoints(float x, float s)
{
    // For x = 0 and s = 1000 the boundary is (0,0), (1000,0), (1000,1000), (0,1000) and back to
    // (0,0), so it closes by repeating its first point. The internal line runs from (250,500) to
    // (750,500).
    return {P(x, x, false),         P(x + s, x, true),         P(x + s, x + s, true), P(x, x + s, true),
            P(x, x, true),          P(x + s / 4, x + s / 2, false), P(x + 3 * s / 4, x + s / 2, true)};
}

// The record is made with new and belongs to the test, which deletes it after the editor has
// returned.
CLS_IOKUS* MakeRecord(const char* name, float x)
{
    CLS_IOKUS* r = new CLS_IOKUS();
    r->SetName(name, "40", "W", "Style", "file.cut");
    const std::vector<tagAPOINT> pts = PiecePoints(x, 1000.0f);
    // Five of the seven points are the boundary, the closing point included; the other two are the
    // internal line.
    r->SetPoints(pts.data(), int(pts.size()), 5);
    // The order is left, top, right, bottom with y growing upwards, so top is the larger value.
    // The internal line lies within the square, which is why both boxes are equal.
    r->boundaryBox.SetF(x, x + 1000, x + 1000, x);
    r->fullBox.SetF(x, x + 1000, x + 1000, x);
    return r;
}

// Checks the entry that follows the last result in an output array, which has to be zero in every
// byte. A size of zero answers true.
bool AllZero(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

// Busy blocks of the process heap.
size_t HeapBlocks()
{
    // The lock keeps other threads from changing the heap during the walk. If it cannot be had the
    // count is 0.
    HANDLE heap = GetProcessHeap();
    size_t n = 0;
    if (!HeapLock(heap))
        return 0;
    // A zeroed entry makes HeapWalk begin at the start of the heap; each call then moves the entry
    // on, until the walk ends with false.
    PROCESS_HEAP_ENTRY e = {};
    while (HeapWalk(heap, &e))
        if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            ++n;
    HeapUnlock(heap);
    return n;
}

// The window given to the editor as parent. Tests read its enabled and minimised state to see what
// the editor does to its caller.
struct Caller {
    HWND window = nullptr;
    Caller()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "EditorDllCaller";
        // Each test builds a new Caller, so from the second one on this registration fails because
        // the class is already there. The result is not needed: the window is created by class
        // name.
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "EditorDllCaller", "Order manager", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                                 200, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~Caller() { DestroyWindow(window); }
};

// Members are destroyed in reverse order, so the caller window goes before the library is
// unloaded. Keep lib first.
struct EditorDll : ::testing::Test {
    Library lib;
    Caller caller;
    void SetUp() override
    {
        ASSERT_NE(nullptr, lib.module) << "YRPE.dll beside the test: " << lib.failure;
        ASSERT_NE(nullptr, lib.edit);
        // Double-click tests wait this long after every press.
        SetDoubleClickTime(60);
        OPT_RegOptions o;
        // Settings left by an earlier run that broke off would otherwise change how the editor
        // starts.
        o.DeleteKey("Ombrel", kProduct, "", 1);
    }
    void TearDown() override
    {
        // Zero puts back the system's default time. The setting holds for the whole session and
        // not just this process, so it must not stay at 60 ms.
        SetDoubleClickTime(0);
        OPT_RegOptions o;
        o.DeleteKey("Ombrel", kProduct, "", 1);
    }
    // A block that is zero but for what every test needs. The test adds the count, the inputs and
    // the places for the results.
    EditPieceParams Block()
    {
        EditPieceParams b{};
        b.parent = caller.window;
        b.title = "";
        // The form bits share this word, so tests add them with |= to keep the point menu bit.
        b.flags = EditPieceParams::FLAG_POINT_MENU;
        b.brand = "Ombrel";
        b.product = kProduct;
        return b;
    }
};

TEST_F(EditorDll, ExportsTheEntriesByName)
{
    const std::vector<std::string> names = svtest::ListExports(lib.module);
    for (const char* want : {"EditPiece", "SetLanguage", "Properties", "Print", "IsDblClick", "IsDblClickEx"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), want)) << want;
    ASSERT_NE(nullptr, lib.language);
    // Only that the call comes back is tested here; its result is not looked at.
    lib.language(1033, 1);
}

TEST_F(EditorDll, BadBlocksAreRefusedWithoutWindowOrAllocation)
{
    CLS_IOKUS* in[1] = {MakeRecord("A", 0)};
    IOKUS iokus;
    iokus = *in[0];
    IOKUS* inIokus[1] = {&iokus};
    tagAPOINT pts[3] = {P(0, 0, false), P(10, 0, true), P(10, 10, true)};
    tagAPOINT* inPoints[1] = {pts};
    int32_t inCounts[1] = {3};
    // An address that is never read through. Finding it unchanged after the call proves that a
    // refused call did not touch the output pointers.
    auto* const sentinel = reinterpret_cast<CLS_IOKUS*>(uintptr_t(0x5a5a));
    // Each row leaves out one thing, or two in the second row, and gives the error expected. A
    // missing parent is 1 and a missing array is 2; both together give 3.
    struct Row {
        const char* what;
        bool parent;
        uint32_t flags;
        int missing;  // 0 none, 1 first input, 2 first output, 3 counts in, 4 counts out
        uint32_t error;
    } rows[] = {
        {"no parent", false, 0, 0, 1},
        {"no parent and no input", false, 0, 1, 3},
        {"record form without input", true, 0, 1, 2},
        {"record form without output", true, 0, 2, 2},
        {"IOKUS form without input", true, 0x10, 1, 2},
        {"IOKUS form without output", true, 0x10, 2, 2},
        {"both form bits: the IOKUS form", true, 0x30, 1, 2},
        {"point form without points", true, 0x20, 1, 2},
        {"point form without output points", true, 0x20, 2, 2},
        {"point form without counts", true, 0x20, 3, 2},
        {"point form without output counts", true, 0x20, 4, 2},
    };
    // The first call sets up the log settings' names; later ones only replace them.
    {
        EditPieceParams b = Block();
        b.parent = nullptr;
        lib.edit(&b);
    }
    for (const Row& r : rows) {
        CLS_IOKUS* outPieces = sentinel;
        IOKUS* outIokus = reinterpret_cast<IOKUS*>(sentinel);
        tagAPOINT** outPoints = reinterpret_cast<tagAPOINT**>(sentinel);
        int32_t* outCounts = reinterpret_cast<int32_t*>(sentinel);
        int32_t* outOk = reinterpret_cast<int32_t*>(sentinel);
        EditPieceParams b = Block();
        b.parent = r.parent ? caller.window : nullptr;
        // The fixture's flag stays set beside the row's form bits.
        b.flags |= r.flags;
        b.count = 1;
        b.outOk = &outOk;
        b.inPieces = in;
        b.outPieces = &outPieces;
        b.inIokus = inIokus;
        b.outIokus = &outIokus;
        b.inPoints = inPoints;
        b.outPoints = &outPoints;
        b.inCounts = inCounts;
        b.outCounts = &outCounts;
        // Bit 0x10 is looked at before 0x20, as the row with both bits expects: there the missing
        // IOKUS input must raise the error although the point arrays are complete.
        if (r.flags & 0x10) {
            if (r.missing == 1) b.inIokus = nullptr;
            if (r.missing == 2) b.outIokus = nullptr;
        } else if (r.flags & 0x20) {
            if (r.missing == 1) b.inPoints = nullptr;
            if (r.missing == 2) b.outPoints = nullptr;
            if (r.missing == 3) b.inCounts = nullptr;
            if (r.missing == 4) b.outCounts = nullptr;
        } else {
            if (r.missing == 1) b.inPieces = nullptr;
            if (r.missing == 2) b.outPieces = nullptr;
        }
        // A value that no row expects, so a call that forgot to write its error would be noticed.
        b.error = 0xFFFF;
        // Counted right before the call and again right after it, with no other work of the test
        // between the two that could leave a block behind.
        const size_t before = HeapBlocks();
        EXPECT_EQ(0, lib.edit(&b)) << r.what;
        EXPECT_EQ(before, HeapBlocks()) << r.what;
        EXPECT_EQ(r.error, b.error) << r.what;
        EXPECT_EQ(nullptr, FindWindowA("YRPE_EDITPIECE", nullptr)) << r.what;
        EXPECT_EQ(sentinel, outPieces) << r.what;
        EXPECT_EQ(reinterpret_cast<int32_t*>(sentinel), outOk) << r.what;
        // The editor disables its caller while it is open, so a refusal must leave the window
        // usable.
        EXPECT_TRUE(IsWindowEnabled(caller.window)) << r.what;
    }
    // The inputs stay the caller's; a refused call has not taken them over.
    delete in[0];
}

// How a scripted run closes the editor.
enum class Close { Exit, SaveExit, CloseBox };

// The editor's toolbar button of a command clicked; false while it is not in sight.
bool ClickToolbar(int command)
{
    // A false answer makes the script ask again on its next tick, so the click waits until the
    // editor is up.
    HWND frame = edtest::EditorFrame();
    return frame && optest::ClickToolbarButton(GetDlgItem(frame, ID_EP_TOOLBAR), command);
}

// The operator closes the editor: Exit or Save && Exit on the toolbar, or the close box.
bool CloseEditor(HWND frame, Close how)
{
    switch (how) {
    case Close::Exit:
        return ClickToolbar(CMD_EP_EXIT);
    case Close::SaveExit:
        return ClickToolbar(CMD_EP_SAVE_EXIT);
    case Close::CloseBox:
        return optest::ClickCloseBox(frame);
    }
    return false;
}

// Opens the piece-properties dialog through New Piece and answers it with OK.
void AddNewPiece(Script& s)
{
    // New Piece has no menu item, toolbar button or key: no input reaches it, so the command is
    // sent.
    s.Do([] { PostMessageA(edtest::EditorFrame(), WM_COMMAND, CMD_EP_NEW_PIECE, 0); });
    // The command was posted because the dialog runs its own loop: a sent message would not return
    // until the dialog closed, the script would stay busy in that step, and this one, which
    // answers the dialog, would never get its turn.
    s.Then([] {
        HWND d = edtest::ThreadDialog("Piece properties");
        return d && optest::ClickButton(d, IDOK);
    });
    // Waits until the dialog is gone. Without this a second AddNewPiece could find the old dialog
    // and answer that one instead of its own.
    s.Then([] { return edtest::ThreadDialog("Piece properties") == nullptr; });
}

// Marks the first piece OK through the piece list (a right-button release on its item).
void MarkFirstPieceOk(Script& s)
{
    s.Do([] {
        HWND list = GetDlgItem(edtest::EditorFrame(), 12000);
        RECT r = {};
        // The list gives the rectangle of item 0, and the release is placed ten pixels inside its
        // corner so that it falls on the first piece wherever the list has put it.
        SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        SendMessageA(list, WM_RBUTTONUP, 0, MAKELPARAM(r.left + 10, r.top + 10));
    });
}

// The form bits are 0 for records, 0x10 for IOKUS and 0x20 for point arrays; they are added to the
// block's flags.
struct FormRun {
    const char* what;
    uint32_t form;
    Close close;
};

class EditorRuns : public EditorDll, public ::testing::WithParamInterface<FormRun> {};

TEST_P(EditorRuns, PiecesGoInAndComeBackWithTwoAdded)
{
    const FormRun run = GetParam();
    const int inputs = 3;
    CLS_IOKUS* in[inputs];
    IOKUS iok[inputs];
    IOKUS* inIokus[inputs];
    // Filled completely before any data() pointer is taken in the second loop, so the pointers do
    // not depend on how the outer vector moves its elements while it grows.
    std::vector<std::vector<tagAPOINT>> arrays;
    tagAPOINT* inPoints[inputs];
    int32_t inCounts[inputs];
    for (int i = 0; i < inputs; ++i) {
        // The pieces start at x = 0, 100 and 200. The records have sides of 1000 and the point
        // arrays sides of 500.
        in[i] = MakeRecord(("P" + std::to_string(i)).c_str(), float(i) * 100.0f);
        iok[i] = *in[i];
        inIokus[i] = &iok[i];
        arrays.push_back(PiecePoints(float(i) * 100.0f, 500.0f));
    }
    for (int i = 0; i < inputs; ++i) {
        inPoints[i] = arrays[size_t(i)].data();
        inCounts[i] = int32_t(arrays[size_t(i)].size());
    }
    CLS_IOKUS* outPieces = nullptr;
    IOKUS* outIokus = nullptr;
    tagAPOINT** outPoints = nullptr;
    int32_t* outCounts = nullptr;
    int32_t* outOk = nullptr;
    EditPieceParams b = Block();
    b.flags |= run.form;
    b.count = inputs;
    // The arrays of all three forms are set in every run, so the form bits alone decide which ones
    // are used.
    b.inPieces = in;
    b.outPieces = &outPieces;
    b.inIokus = inIokus;
    b.outIokus = &outIokus;
    b.inPoints = inPoints;
    b.outPoints = &outPoints;
    b.inCounts = inCounts;
    b.outCounts = &outCounts;
    b.outOk = &outOk;

    bool disabledWhileOpen = true;
    std::string title;
    Script s;
    // The steps capture locals by reference. That holds because they run inside the edit call
    // below, while these locals still exist.
    s.Then([] { return edtest::EditorFrame() != nullptr; });
    s.Do([&] {
        disabledWhileOpen = !IsWindowEnabled(caller.window);
        char t[128] = "";
        GetWindowTextA(edtest::EditorFrame(), t, sizeof t);
        title = t;
    });
    MarkFirstPieceOk(s);
    AddNewPiece(s);
    AddNewPiece(s);
    // Only one row pairs the record form with Exit, so the picture comes from a single run.
    s.Then([&] {
        if (run.form == 0 && run.close == Close::Exit)
            svtest::SaveScreenshot("editor_frame_pieces");
        return CloseEditor(edtest::EditorFrame(), run.close);
    });
    const int result = lib.edit(&b);
    // Fails when the deadline closed the editor or when it closed before the last step, in which
    // case the values read by the steps mean nothing.
    EXPECT_TRUE(s.Finished() && !s.TimedOut()) << "steps done " << s.StepsDone();
    EXPECT_EQ(1, result);
    EXPECT_EQ(0u, b.error);
    EXPECT_TRUE(disabledWhileOpen);
    EXPECT_TRUE(IsWindowEnabled(caller.window));
    EXPECT_EQ("Piece Editor", title);
    // Three inputs and two new pieces make n = 5. Results sit at 0 to 4 and the zeroed end entry
    // at 5.
    const int n = inputs + 2;
    ASSERT_NE(nullptr, outOk);
    // Records start without the OK mark, point arrays with it; the list toggles it.
    const bool pointForm = (run.form & 0x30) == 0x20;
    // Piece 0 was toggled, so it goes from 0 to 1, or from 1 to 0 in the point form. With both
    // form bits the mask gives 0x30 and not 0x20, so that run counts as the IOKUS form.
    EXPECT_EQ(pointForm ? 0 : 1, outOk[0]) << "toggled in the list";
    EXPECT_EQ(pointForm ? 1 : 0, outOk[1]) << "as given";
    if (run.form == 0) {
        ASSERT_EQ(n, b.countOut);
        ASSERT_NE(nullptr, outPieces);
        EXPECT_TRUE(AllZero(&outPieces[n], sizeof(CLS_IOKUS)));
        EXPECT_TRUE(*in[1] == outPieces[1]) << "an unmarked piece comes back as given";
        EXPECT_STREQ("P2", outPieces[2].name1);
        EXPECT_STREQ("P0", outPieces[0].name1);
        EXPECT_EQ(7u, outPieces[0].outlineCount);
        // The new pieces follow the inputs, unnamed and marked OK.
        for (int i = inputs; i < n; ++i) {
            EXPECT_TRUE(!outPieces[i].name1 || !outPieces[i].name1[0]) << i;
            EXPECT_EQ(1, outOk[i]) << i;
        }
        // Frees what each record holds, up to and including the empty end entry. The array itself
        // is freed further down.
        for (int i = 0; i <= n; ++i)
            outPieces[i].Free();
    } else if (run.form & 0x10) {
        ASSERT_EQ(n, b.countOut);
        ASSERT_NE(nullptr, outIokus);
        EXPECT_TRUE(AllZero(&outIokus[n], sizeof(IOKUS)));
        EXPECT_STREQ("P1", outIokus[1].name1);
        EXPECT_EQ(7u, outIokus[0].pointCount);
        // The second point of P0 is the corner at x + side, 0 + 1000.
        EXPECT_EQ(1000, outIokus[0].points[1].x);
        for (int i = 0; i <= n; ++i)
            outIokus[i].Free();
    } else {
        // The count reported is 3, yet the arrays still have room for all five pieces and the end
        // entry, which is why the checks below look at index n and the loop frees up to n - 1.
        EXPECT_EQ(inputs, b.countOut) << "added pieces stay in the editor in this form";
        ASSERT_NE(nullptr, outPoints);
        ASSERT_NE(nullptr, outCounts);
        EXPECT_EQ(nullptr, outPoints[n]);
        EXPECT_EQ(0, outCounts[n]);
        EXPECT_EQ(inCounts[0], outCounts[0]);
        EXPECT_EQ(0, std::memcmp(inPoints[1], outPoints[1], sizeof(tagAPOINT) * size_t(inCounts[1])))
            << "an unmarked piece comes back as given";
        for (int i = 0; i < n; ++i)
            SvHeapFree(outPoints[i]);
    }
    EXPECT_TRUE(AllZero(&outOk[n], sizeof(int32_t)));
    // Results come from the library's heap and go back through SvHeapFree, while the inputs were
    // made with new here and are deleted.
    SvHeapFree(outPieces);
    SvHeapFree(outIokus);
    SvHeapFree(outPoints);
    SvHeapFree(outCounts);
    SvHeapFree(outOk);
    for (CLS_IOKUS* r : in)
        delete r;
}

// Every way of closing is tried with records, and the other two forms take two runs each. All runs
// expect the pieces back, so plain Exit must return them just as Save && Exit does.
INSTANTIATE_TEST_SUITE_P(FormsAndCloses, EditorRuns,
                         ::testing::Values(FormRun{"records, Exit", 0, Close::Exit},
                                           FormRun{"records, Save && Exit", 0, Close::SaveExit},
                                           FormRun{"records, close box", 0, Close::CloseBox},
                                           FormRun{"IOKUS, Save && Exit", 0x10, Close::SaveExit},
                                           FormRun{"IOKUS and point bits, close box", 0x30, Close::CloseBox},
                                           FormRun{"point arrays, Exit", 0x20, Close::Exit},
                                           FormRun{"point arrays, close box", 0x20, Close::CloseBox}));

// Runs the editor on one piece with a title and the script's steps before it is closed.
int RunWithTitle(EditorDll& t, const char* title, std::string* shown, int count = 1)
{
    CLS_IOKUS* in[1] = {MakeRecord("T", 0)};
    CLS_IOKUS* out = nullptr;
    EditPieceParams b = t.Block();
    b.title = title;
    // There is one record in the input array, so count must not be more than 1.
    b.count = count;
    b.inPieces = in;
    b.outPieces = &out;
    Script s;
    s.Then([] { return edtest::EditorFrame() != nullptr; });
    s.Do([&] {
        char text[128] = "";
        GetWindowTextA(edtest::EditorFrame(), text, sizeof text);
        *shown = text;
    });
    s.Then([] { return ClickToolbar(CMD_EP_EXIT); });
    const int r = t.lib.edit(&b);
    // Stops at once when no array came back; otherwise it also passes over the end entry at
    // countOut.
    for (int i = 0; out && i <= b.countOut; ++i)
        out[i].Free();
    SvHeapFree(out);
    delete in[0];
    return r;
}

TEST_F(EditorDll, TitleShowsAtMostThirtyCharactersOfTheCallersText)
{
    // The last title has 40 characters, of which the first 30 are shown. A null or empty title
    // leaves out the dash too.
    const struct {
        const char* title;
        const char* shown;
    } rows[] = {
        {nullptr, "Piece Editor"},
        {"", "Piece Editor"},
        {"Order 17", "Order 17 - Piece Editor"},
        {"0123456789012345678901234567890123456789", "012345678901234567890123456789 - Piece Editor"},
    };
    for (const auto& r : rows) {
        std::string shown;
        EXPECT_EQ(1, RunWithTitle(*this, r.title, &shown));
        EXPECT_EQ(r.shown, shown) << (r.title ? r.title : "(null)");
    }
}

TEST_F(EditorDll, NoInputPiecesOpensAnEmptyEditorWhereNewPieceWorks)
{
    CLS_IOKUS* out = nullptr;
    int32_t* ok = nullptr;
    // The array pointer is valid although count is 0, so the block does not look like a record
    // form without input.
    CLS_IOKUS* none[1] = {nullptr};
    EditPieceParams b = Block();
    b.count = 0;
    b.inPieces = none;
    b.outPieces = &out;
    b.outOk = &ok;
    Script s;
    s.Then([] { return edtest::EditorFrame() != nullptr; });
    // Commands on no piece do nothing.
    s.Do([] {
        // Each command is sent, so it has been handled before the next one goes out. The proof is
        // that the editor lives on and the remaining steps succeed.
        for (int id : {10146, 10158, 10183, 10148, 10152, 10112, 10131, 10180})
            SendMessageA(edtest::EditorFrame(), WM_COMMAND, WPARAM(id), 0);
    });
    AddNewPiece(s);
    s.Then([] { return ClickToolbar(CMD_EP_EXIT); });
    EXPECT_EQ(1, lib.edit(&b));
    EXPECT_TRUE(s.Finished() && !s.TimedOut());
    // The one piece added is all that comes back, marked OK like any new piece.
    EXPECT_EQ(1, b.countOut);
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(1, ok[0]);
    for (int i = 0; out && i <= b.countOut; ++i)
        out[i].Free();
    SvHeapFree(out);
    SvHeapFree(ok);
}

TEST_F(EditorDll, ALogFileThatCannotBeWrittenLeavesTheEditorRunning)
{
    OPT_RegOptions log("Ombrel", kProduct, "yrpe");
    // Switches logging on before the editor starts. The fixture deletes the key afterwards, so
    // later tests run without it.
    log.WriteInt("Syslog", 2, 1);
    // A folder cannot be opened for appending.
    log.WriteString("SyslogPath", svtest::TempDir().c_str(), 1);
    std::string shown;
    EXPECT_EQ(1, RunWithTitle(*this, "", &shown));
    EXPECT_EQ("Piece Editor", shown);
}

TEST_F(EditorDll, MinimisingTheEditorTakesTheCallerAlong)
{
    CLS_IOKUS* in[1] = {MakeRecord("M", 0)};
    CLS_IOKUS* out = nullptr;
    EditPieceParams b = Block();
    b.count = 1;
    b.inPieces = in;
    b.outPieces = &out;
    bool callerIconic = false, callerRestored = false, stillDisabled = false;
    Script s;
    s.Then([] { return edtest::EditorFrame() != nullptr; });
    // The caller's state is read in the next step, which gives the message loop a turn in between.
    s.Do([] { SendMessageA(edtest::EditorFrame(), WM_SYSCOMMAND, SC_MINIMIZE, 0); });
    s.Do([&] {
        callerIconic = IsIconic(caller.window) != 0;
        stillDisabled = !IsWindowEnabled(caller.window);
        // Looked up by class alone, because EditorFrame() answers null for a frame that is not
        // visible.
        SendMessageA(FindWindowA("YRPE_EDITPIECE", nullptr), WM_SYSCOMMAND, SC_RESTORE, 0);
    });
    s.Do([&] { callerRestored = !IsIconic(caller.window); });
    s.Then([] { return ClickToolbar(CMD_EP_EXIT); });
    EXPECT_EQ(1, lib.edit(&b));
    EXPECT_TRUE(s.Finished() && !s.TimedOut());
    EXPECT_TRUE(callerIconic);
    EXPECT_TRUE(stillDisabled);
    EXPECT_TRUE(callerRestored);
    for (int i = 0; out && i <= b.countOut; ++i)
        out[i].Free();
    SvHeapFree(out);
    delete in[0];
}

// Reads the third pane of the status bar, index 2. The message carries no buffer size, so the
// pane's text has to fit in 127 characters.
std::string StatusMode(HWND frame)
{
    char text[128] = "";
    SendMessageA(GetDlgItem(frame, 10000), SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(EditorDll, EscapeThroughTheAcceleratorEndsAnArmedOperation)
{
    CLS_IOKUS* in[1] = {MakeRecord("E", 0)};
    CLS_IOKUS* out = nullptr;
    EditPieceParams b = Block();
    b.count = 1;
    b.inPieces = in;
    b.outPieces = &out;
    std::string armed, after;
    Script s;
    s.Then([] { return edtest::EditorFrame() != nullptr; });
    s.Do([&] {
        // The command is sent, so the mode it sets can be read straight away in the same step.
        SendMessageA(edtest::EditorFrame(), WM_COMMAND, 10156, 0);
        armed = StatusMode(edtest::EditorFrame());
        svtest::SaveScreenshot("editor_frame_split_armed");
    });
    // Escape is given as a key press, because a command message would bypass the accelerator table
    // this test is about. The mode is read one step later, when the loop has had time to handle
    // the key.
    s.Then([] { return optest::KeyTo(edtest::EditorFrame(), {VK_ESCAPE}); });
    s.Do([&] { after = StatusMode(edtest::EditorFrame()); });
    s.Then([] { return ClickToolbar(CMD_EP_EXIT); });
    EXPECT_EQ(1, lib.edit(&b));
    EXPECT_EQ("Line to Split", armed);
    EXPECT_EQ("Ready", after);
    for (int i = 0; out && i <= b.countOut; ++i)
        out[i].Free();
    SvHeapFree(out);
    delete in[0];
}

TEST_F(EditorDll, PropertiesShowsTheOptionsSheet)
{
    ASSERT_NE(nullptr, lib.properties);
    bool seen = false;
    // Set up before the call, since the sheet is expected to hold the call until it is answered.
    // Cancel leaves the options as they were.
    svtest::DialogAnswerer answer("Editing options", [&](HWND sheet) {
        seen = true;
        svtest::SaveScreenshot("editor_properties_sheet");
        optest::ClickButton(sheet, IDCANCEL);
    });
    lib.properties(caller.window);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(answer.Failed());
}

TEST_F(EditorDll, PrintOnlySaysItIsNotThere)
{
    ASSERT_NE(nullptr, lib.print);
    std::string text;
    svtest::DialogAnswerer answer("EditPiece", [&](HWND box) {
        // The text is read before the click, as the box is gone afterwards.
        text = edtest::MessageText(box);
        optest::ClickButton(box, IDOK);
    });
    lib.print();
    EXPECT_EQ("Print don't implemented.", text);
}

}  // namespace
