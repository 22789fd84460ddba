/*
 * Tests the wrappers that tie Win32 windows, dialogs, property pages and subclassed controls to
 * C++ objects, and the scope guards for handles and heap blocks. Small derived classes record what
 * reaches them or throw on request, and a failure sink swapped in for the test puts the
 * exception's text in a global string that the test reads back. Windows are made on the test
 * thread and sent messages directly. Modal dialogs and sheets are steered from inside their own
 * loop by posted messages and timers, because the call that opens them returns only after they
 * close.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <stdexcept>
#include <string>
#include "common/ScopedWin.h"
#include "common/WinProc.h"

namespace {

// Shared by both sinks in this file. It keeps its text until cleared, so a test clears it before
// the step whose report it wants to see.
std::string g_lastWhat;
void RecordingSink(const char*, const char* what) { g_lastWhat = what; }

// Puts the recording sink in place for one scope. The destructor restores the former sink even
// when an ASSERT leaves the test early, so later tests do not report into this one.
struct SinkScope {
    SinkScope() { g_lastWhat.clear(); old = sv::SetProcFailureSink(RecordingSink); }
    ~SinkScope() { sv::SetProcFailureSink(old); }
    sv::ProcFailureSink old;
};

// Answers WM_USER + 1 with 42 and hands the rest to Default. DefWindowProcA answers 0 to a user
// message, so 42 proves that the message went through the window procedure to this object.
class TestWindow : public sv::WindowObject {
public:
    bool throwOnCreate = false;
    bool throwOnPaintMsg = false;
    // A count and not a flag, so that a final message delivered twice would show.
    int finals = 0;
    UINT lastMsg = 0;

protected:
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_CREATE && throwOnCreate)
            throw std::runtime_error("create failed");
        if (msg == WM_USER + 1) {
            if (throwOnPaintMsg)
                throw std::runtime_error("user message failed");
            return 42;
        }
        lastMsg = msg;
        return Default(msg, w, l);
    }
    void OnFinalMessage() override { ++finals; }
};

const char* RegisterTestClass()
{
    // The static's initialiser runs once, so the class is registered by the first call and later
    // calls just return the name.
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = sv::WindowObject::Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SvWinProcTest";
        RegisterClassA(&wc);
        return "SvWinProcTest";
    }();
    return name;
}

HWND Create(TestWindow* w)
{
    // The object travels as the creation parameter, which Windows hands to the procedure with the
    // creation messages. It must outlive the window.
    return CreateWindowExA(0, RegisterTestClass(), "t", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                           GetModuleHandleA(nullptr), w);
}

} // namespace

TEST(WindowObject, BindsHandlesAndUnbindsAtDestroy)
{
    TestWindow w;
    HWND h = Create(&w);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(w.Hwnd(), h);
    EXPECT_EQ(sv::WindowObject::FromHandle(h), &w);
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 42);
    // DestroyWindow returns after the window has had WM_NCDESTROY, so the count and the cleared
    // handle can be checked straight away.
    DestroyWindow(h);
    EXPECT_EQ(w.finals, 1);
    EXPECT_EQ(w.Hwnd(), nullptr);
}

TEST(WindowObject, ExceptionIsReportedAndGivesTheFailureValue)
{
    SinkScope sink;
    TestWindow failing;
    failing.throwOnCreate = true;
    // The exception has to stop at the window procedure, as system code lies between it and
    // CreateWindowExA. The -1 makes Windows destroy the half-made window and return null.
    EXPECT_EQ(Create(&failing), nullptr) << "WM_CREATE answered -1: creation fails";
    EXPECT_EQ(g_lastWhat, "create failed");

    TestWindow w;
    w.throwOnPaintMsg = true;
    HWND h = Create(&w);
    ASSERT_NE(h, nullptr);
    // Clears the text of the failed creation, so the next check cannot pass on an old report.
    g_lastWhat.clear();
    // The failure value depends on the message: 0 for this one, where WM_CREATE needed -1. It also
    // differs from the 42 of the normal path.
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(g_lastWhat, "user message failed");
    DestroyWindow(h);
}

TEST(WindowObject, APropertyBoundWindowLeavesItsUserDataToOthers)
{
    static const char* cls = [] {
        WNDCLASSA wc{};
        // The procedure of the class decides where the binding is kept, so this test needs a class
        // of its own beside the one from RegisterTestClass.
        wc.lpfnWndProc = sv::WindowObject::PropertyProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SvWinProcPropertyTest";
        RegisterClassA(&wc);
        return "SvWinProcPropertyTest";
    }();
    TestWindow w;
    HWND h = CreateWindowExA(0, cls, "t", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, GetModuleHandleA(nullptr), &w);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 0) << "the binding is not in the user data";
    // Overwrites the slot after the binding was made, as a foreign owner of the window would. The
    // lookup and the message below must still find the object.
    SetWindowLongPtrA(h, GWLP_USERDATA, 0x4D41524B);
    EXPECT_EQ(sv::WindowObject::FromHandle(h), &w);
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 42) << "still reaches its object";
    DestroyWindow(h);
    EXPECT_EQ(w.finals, 1);
    EXPECT_EQ(w.Hwnd(), nullptr);
}

namespace {
// Steps itself through one run: the start posts WM_USER + 2, whose handler throws, and WM_USER + 3
// from the test's timer then ends the dialog with 7.
class TestDialog : public sv::DialogObject {
public:
    bool initSeen = false;

protected:
    BOOL OnInit() override
    {
        initSeen = true;
        // Posted, not sent, so that the throw happens in the modal loop after initialisation is
        // over.
        PostMessageA(m_hDlg, WM_USER + 2, 0, 0);
        return TRUE;
    }
    INT_PTR OnUserMessage(UINT msg, WPARAM, LPARAM) override
    {
        if (msg == WM_USER + 2)
            throw std::logic_error("dialog handler failed");
        if (msg == WM_USER + 3) {
            // 7 is neither the 1 nor the 0 that the default OK and Cancel give, so the result
            // shows that this line ended the dialog.
            EndDialog(m_hDlg, 7);
            return TRUE;
        }
        return FALSE;
    }
};

// A dialog procedure with no object behind it, for the guard that takes a procedure as its
// template argument.
INT_PTR CALLBACK ThrowingDlgProc(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_USER)
        throw std::runtime_error("plain procedure failed");
    return FALSE;
}
} // namespace

TEST(DialogObject, BindsAtInitAndSurvivesAThrowingHandler)
{
    SinkScope sink;
    // A dialog template in memory: no controls, just the frame.
    alignas(4) WORD buf[64]{};
    // The zeros after the structure serve as the empty menu, class and title that a template must
    // contain, and a zero control count means that no items follow. The system wants the template
    // aligned to four bytes.
    auto* tmpl = reinterpret_cast<DLGTEMPLATE*>(buf);
    tmpl->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    tmpl->cx = 80;
    tmpl->cy = 40;
    TestDialog d;
    // Ends the dialog from inside its modal loop, after the throwing message.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND found = nullptr;
        // Looks for the standard dialog class, #32770, among this thread's windows. FALSE ends the
        // enumeration at the first hit, and a tick that finds nothing leaves the work to the next
        // one.
        EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
            char cls[16];
            GetClassNameA(w, cls, sizeof cls);
            if (strcmp(cls, "#32770") == 0) {
                *reinterpret_cast<HWND*>(p) = w;
                return FALSE;
            }
            return TRUE;
        }, reinterpret_cast<LPARAM>(&found));
        if (found)
            PostMessageA(found, WM_USER + 3, 0, 0);
    });
    INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), tmpl, nullptr, sv::DialogObject::Proc,
                                        reinterpret_cast<LPARAM>(&d));
    // A timer without a window is known by the id SetTimer returned. Left running, it would go on
    // firing in later tests that pump messages.
    KillTimer(nullptr, timer);
    EXPECT_TRUE(d.initSeen);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(g_lastWhat, "dialog handler failed");

    g_lastWhat.clear();
    // Called directly, without a window. FALSE is the "not handled" answer that the guard gives in
    // place of the exception.
    EXPECT_EQ((sv::GuardedDlgProc<ThrowingDlgProc>(nullptr, WM_USER, 0, 0)), FALSE);
    EXPECT_EQ(g_lastWhat, "plain procedure failed");
}

namespace {
// Records what each typed handler was handed; claims every message it sees.
class TypedDialog : public sv::DialogObject {
public:
    // Handlers append here and the test compares the whole text, so an extra or repeated call
    // fails as surely as a missing one.
    std::string seen;
    HBRUSH brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));

protected:
    // Writes one entry with a closing space: a timer with id 17 becomes "timer(17,0) ".
    void Note(const char* what, long long a = 0, long long b = 0)
    {
        seen += std::string(what) + "(" + std::to_string(a) + "," + std::to_string(b) + ") ";
    }
    bool OnTimer(UINT_PTR id) override { Note("timer", id); return true; }
    // Logged as a distance from the first of the colour messages: WM_CTLCOLORSTATIC is 0x138 and
    // WM_CTLCOLORMSGBOX 0x132, which gives 6.
    HBRUSH OnCtlColor(UINT msg, HDC, HWND) override { Note("color", msg - WM_CTLCOLORMSGBOX); return brush; }
    bool OnHScroll(int code, int position, HWND) override { Note("hscroll", code, position); return true; }
    // Packs two numbers into one: 120 by 45 becomes 120045. This reads back clearly as long as the
    // height stays under 1000.
    bool OnSize(UINT kind, int width, int height) override { Note("size", kind, width * 1000 + height); return true; }
    bool OnSetCursor(HWND, int hit, UINT mouse) override { Note("cursor", hit, mouse); return true; }
    bool OnMouse(UINT msg, WPARAM keys, POINT at) override
    {
        Note(msg == WM_LBUTTONDOWN ? "lbutton" : "mouse", keys, at.x * 1000 + at.y);
        return true;
    }
    INT_PTR OnUserMessage(UINT msg, WPARAM wParam, LPARAM) override { Note("user", msg - WM_USER, wParam); return TRUE; }
    // Claims just id 1040; for another button the entry is logged but the answer is false.
    bool OnButton(int id) override { Note("button", id); return id == 1040; }
};

// Ends with what its buttons' defaults answer: OK 1, Cancel 0.
class PlainDialog : public sv::DialogObject {
public:
    // Takes the one message that the dialog will post to itself, so a single class covers OK,
    // Cancel and the close box.
    explicit PlainDialog(UINT msg, WPARAM wParam) : m_msg(msg), m_wParam(wParam) {}

protected:
    BOOL OnInit() override
    {
        // Posted so that it is handled once the modal loop runs, after this function has returned.
        PostMessageA(m_hDlg, m_msg, m_wParam, 0);
        return TRUE;
    }

private:
    UINT m_msg;
    WPARAM m_wParam;
};

// Fills in a frame without controls and returns a pointer into the caller's buffer. The buffer
// must be zeroed, aligned to four bytes and alive until the dialog has been created.
DLGTEMPLATE* FrameTemplate(WORD* buf)
{
    auto* tmpl = reinterpret_cast<DLGTEMPLATE*>(buf);
    tmpl->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    tmpl->cx = 80;
    tmpl->cy = 40;
    return tmpl;
}
}  // namespace

// Each message reaches its own handler with its parameters unpacked, and answers the way the
// dialog manager wants it: a brush straight back, WM_SETCURSOR through DWLP_MSGRESULT.
TEST(DialogObject, EveryMessageReachesItsTypedHandler)
{
    alignas(4) WORD buf[64]{};
    TypedDialog d;
    HWND h = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), FrameTemplate(buf), nullptr,
                                        sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&d));
    ASSERT_NE(h, nullptr);
    d.seen.clear();
    struct Case {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        const char* seen;
        LRESULT answer;
    };
    // The expected numbers follow from the constants: SB_THUMBTRACK is 5, WM_MOUSEMOVE 512, and
    // WM_APP + 1 is 32769, less WM_USER's 1024 makes 31745. The mouse point 7,9 packs to 7009.
    // EN_CHANGE from id 1040 expects an empty log, since OnButton is meant for clicks alone.
    const Case cases[] = {
        {WM_TIMER, 17, 0, "timer(17,0) ", 0},
        {WM_CTLCOLORSTATIC, 0, 0, "color(6,0) ", reinterpret_cast<LRESULT>(d.brush)},
        {WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 33), 0, "hscroll(5,33) ", 0},
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 45), "size(0,120045) ", 0},
        {WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), "cursor(1,512) ", TRUE},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9), "lbutton(1,7009) ", 0},
        {WM_USER + 4, 3, 0, "user(4,3) ", 0},
        {WM_APP + 1, 5, 0, "user(31745,5) ", 0},
        {WM_COMMAND, MAKEWPARAM(1040, BN_CLICKED), 0, "button(1040,0) ", 0},
        {WM_COMMAND, MAKEWPARAM(1040, EN_CHANGE), 0, "", 0},
        {WM_KEYDOWN, VK_SPACE, 0, "", 0},  // no handler: the dialog manager's
    };
    for (const Case& c : cases) {
        d.seen.clear();
        // For most handled messages the dialog manager returns this slot, not the procedure's own
        // value. Cleared, it cannot pass on the TRUE left by the WM_SETCURSOR case.
        SetWindowLongPtrA(h, DWLP_MSGRESULT, 0);
        EXPECT_EQ(SendMessageA(h, c.msg, c.wParam, c.lParam), c.answer) << c.seen;
        EXPECT_EQ(d.seen, c.seen);
    }
    DestroyWindow(h);
}

// With no handler of its own a dialog ends as most of ours do: OK with 1, Cancel, Esc and the
// close box with 0.
TEST(DialogObject, OkAndCancelEndTheDialogByDefault)
{
    alignas(4) WORD buf[64]{};
    const struct {
        UINT msg;
        WPARAM wParam;
        INT_PTR result;
    } cases[] = {
        {WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 1},
        {WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0},
        {WM_CLOSE, 0, 0},
    };
    for (const auto& c : cases) {
        // A new object for each run, while the buffer is shared: FrameTemplate writes the same
        // values into it each time.
        PlainDialog d(c.msg, c.wParam);
        EXPECT_EQ(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), FrameTemplate(buf), nullptr,
                                          sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&d)),
                  c.result)
            << c.msg << " " << c.wParam;
    }
}

// An entry may be handed any window (the host's own, a test's frame): its user data may hold a
// pointer of another kind, and asking for the object must then give none, not read that pointer
// as one (a dynamic_cast on it crashed).
TEST(WindowObject, AWindowOrDialogWithoutAnObjectHasNoneWhateverItsUserData)
{
    struct Foreign {
        int64_t key = 1000;  // read as a vtable, it points at nothing
        int64_t more[8]{};
    } foreign;
    static const char* cls = [] {
        WNDCLASSA wc{};
        // This class goes straight to DefWindowProcA, so none of the wrappers' procedures has ever
        // seen the window.
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SvWinProcForeign";
        RegisterClassA(&wc);
        return "SvWinProcForeign";
    }();
    HWND h = CreateWindowExA(0, cls, "f", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, GetModuleHandleA(nullptr),
                             nullptr);
    ASSERT_NE(h, nullptr);
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&foreign));
    EXPECT_EQ(sv::WindowObject::FromHandle(h), nullptr);
    EXPECT_EQ(dynamic_cast<TestWindow*>(sv::WindowObject::FromHandle(h)), nullptr);
    DestroyWindow(h);

    // A bound window is found, and no longer once it is gone.
    TestWindow w;
    h = Create(&w);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(dynamic_cast<TestWindow*>(sv::WindowObject::FromHandle(h)), &w);
    DestroyWindow(h);
    // The handle is stale by now; the lookup must answer null for it and not the object, which is
    // still alive here.
    EXPECT_EQ(sv::WindowObject::FromHandle(h), nullptr);

    // A dialog of a plain procedure that keeps its own pointer in DWLP_USER.
    alignas(4) WORD buf[64]{};
    auto* tmpl = reinterpret_cast<DLGTEMPLATE*>(buf);
    tmpl->style = WS_POPUP;
    tmpl->cx = 80;
    tmpl->cy = 40;
    HWND d = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), tmpl, nullptr,
                                        [](HWND dlg, UINT msg, WPARAM, LPARAM lp) -> INT_PTR {
                                            // With WM_INITDIALOG, lParam is the creation
                                            // parameter, here the address of foreign. This is the
                                            // same slot-filling that a wrapper might do, but with
                                            // a pointer of another kind.
                                            if (msg == WM_INITDIALOG)
                                                SetWindowLongPtrA(dlg, DWLP_USER, lp);
                                            return msg == WM_INITDIALOG;
                                        },
                                        reinterpret_cast<LPARAM>(&foreign));
    ASSERT_NE(d, nullptr);
    // Makes sure that the foreign pointer really is in the slot, so the null results below do not
    // come from an empty one.
    EXPECT_EQ(GetWindowLongPtrA(d, DWLP_USER), reinterpret_cast<LONG_PTR>(&foreign));
    EXPECT_EQ(sv::DialogObject::FromHandle(d), nullptr);
    EXPECT_EQ(dynamic_cast<TestDialog*>(sv::DialogObject::FromHandle(d)), nullptr);
    DestroyWindow(d);
}

TEST(ScopedWin, GuardsReleaseAndHandBack)
{
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    // GetTempPathA returns the path with its closing backslash, so the name is simply appended.
    std::string file = std::string(path) + "sv_scopedwin_test.tmp";
    {
        // The sharing mode of 0 makes the open handle visible from outside: another open fails for
        // as long as the guard holds the file.
        sv::ScopedHandle h(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(h);
        // Exclusive: a second open fails while the guard holds it.
        HANDLE second = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    }
    HANDLE again = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "the guard closed the file";
    CloseHandle(again);
    DeleteFileA(file.c_str());

    // CreateFileA reports failure with INVALID_HANDLE_VALUE, which is not null, so the guard has
    // to treat that value as empty too.
    sv::ScopedHandle invalid(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(invalid);

    sv::HeapPtr<char> block(static_cast<char*>(SvHeapAlloc(16)));
    ASSERT_TRUE(block);
    // After release the block belongs to the caller, hence the explicit SvHeapFree below. The
    // emptied guard must not free it a second time.
    char* handed = block.release();
    EXPECT_FALSE(block);
    SvHeapFree(handed);
}

namespace {
// Names the handler of TestPage that throws, one per case.
enum class Throw { Nowhere, Init, Apply, SetActive, Command };
const int kPoke = 100;

// Counts reports, because the text alone would look the same if one failure were reported twice.
int g_reports = 0;
void CountingSink(const char*, const char* what)
{
    ++g_reports;
    g_lastWhat = what;
}

// A page whose handlers all succeed except the one chosen by m_at. Its kPoke command stands for
// the user changing something on the page.
class TestPage : public sv::PropertyPage {
public:
    explicit TestPage(Throw at) : PropertyPage(nullptr, nullptr, "Page"), m_at(at) {}

protected:
    BOOL OnInit() override
    {
        if (m_at == Throw::Init)
            throw std::runtime_error("init failed");
        return TRUE;
    }
    LONG_PTR OnApply() override
    {
        if (m_at == Throw::Apply)
            throw std::runtime_error("apply failed");
        return PSNRET_NOERROR;
    }
    LONG_PTR OnSetActive() override
    {
        if (m_at == Throw::SetActive)
            throw std::runtime_error("activation failed");
        return 0;
    }
    INT_PTR OnCommand(int id, int, HWND) override
    {
        if (id != kPoke)
            return FALSE;
        // Throws before Changed is reached, so in this case the sheet's Apply button stays
        // disabled.
        if (m_at == Throw::Command)
            throw std::runtime_error("command failed");
        Changed();
        return TRUE;
    }

private:
    Throw m_at;
};

// What the operator's script saw of the sheet, step by step inside its modal loop.
struct SheetRun {
    // SheetScript fills this in while the sheet is up and the test reads it after the sheet has
    // closed. Answers start at -1, meaning the step was not reached.
    HWND sheet = nullptr, page = nullptr;
    int step = 0;
    bool pageShown = false, applyBefore = false, applyAfterChange = false, upAfterOk = false;
    INT_PTR commandAnswer = -1;
    LONG_PTR applyAnswer = -1;
    int reportsAtOk = -1; // failures reported when the refused OK left the sheet up
};
// A timer callback gets no pointer of the caller's, so the run is passed through this global. It
// is set before the timer starts and cleared after the timer is killed.
SheetRun* g_run = nullptr;

HWND FindSheet()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
        char text[32] = "";
        GetWindowTextA(w, text, sizeof text);
        // Requires a visible window, so a sheet that is still being built is left for a later
        // tick.
        if (strcmp(text, "Page test") == 0 && IsWindowVisible(w)) {
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Called by the sheet's own message loop on each timer tick. The first tick that finds the sheet
// checks the buttons, pokes the page and presses OK; a tick after that means that OK did not close
// it.
void CALLBACK SheetScript(HWND, UINT, UINT_PTR, DWORD)
{
    SheetRun& r = *g_run;
    // At 50 ms a tick this gives up after about three seconds and from then on asks the sheet, if
    // there is one, to close.
    if (++r.step > 60) { // never hang the suite on a sheet that did not come up
        if (HWND s = FindSheet())
            PostMessageA(s, WM_CLOSE, 0, 0);
        return;
    }
    if (!r.sheet) {
        r.sheet = FindSheet();
        if (!r.sheet)
            return;
        r.page = PropSheet_GetCurrentPageHwnd(r.sheet);
        r.pageShown = r.page && IsWindowVisible(r.page);
        HWND apply = GetDlgItem(r.sheet, 0x3021);
        r.applyBefore = IsWindowEnabled(apply) != FALSE;
        // The page's own procedure, as the dialog manager calls it: SendMessage would answer with
        // DWLP_MSGRESULT instead of the procedure's handled/not handled.
        auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(r.page, DWLP_DLGPROC));
        r.commandAnswer = procedure(r.page, WM_COMMAND, MAKEWPARAM(kPoke, BN_CLICKED), 0);
        r.applyAfterChange = IsWindowEnabled(apply) != FALSE;
        // The outcome is judged on the next tick. If the page accepts, the sheet closes and the
        // test kills the timer.
        PropSheet_PressButton(r.sheet, PSBTN_OK);
        return;
    }
    // Still here after OK: the page refused the Apply.
    r.upAfterOk = IsWindow(r.sheet) && IsWindowVisible(r.sheet);
    if (r.upAfterOk) {
        // Taken before the Apply is asked for again below, because that second throw is reported
        // as well and would raise the count.
        r.reportsAtOk = g_reports;
        // The refusal's answer, asked again of the page's procedure and read at once: between
        // the OK and this tick the sheet may send the page other notifications (its activation
        // among them), and each answer overwrites the result the Apply left.
        auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(r.page, DWLP_DLGPROC));
        PSHNOTIFY apply{};
        apply.hdr.hwndFrom = r.sheet;
        apply.hdr.code = UINT(PSN_APPLY);
        // Starts from a value other than the expected answer, so a result left by an earlier
        // notification cannot pass for this one.
        SetWindowLongPtrA(r.page, DWLP_MSGRESULT, -1);
        procedure(r.page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
        r.applyAnswer = GetWindowLongPtrA(r.page, DWLP_MSGRESULT);
        // Ends the sheet that OK left open; this is where the result 0 of the Apply case comes
        // from.
        PropSheet_PressButton(r.sheet, PSBTN_CANCEL);
    }
}
} // namespace

TEST(PropertyPage, AThrowingPageIsReportedOnceAndTheSheetStaysUp)
{
    struct Case {
        Throw at;
        const char* what;
        bool changedEnablesApply; // the command got through to Changed()
        INT_PTR sheetResult;      // 1: OK stored and closed, 0: cancelled after a refused Apply
    } cases[] = {
        {Throw::Nowhere, "", true, 1},
        {Throw::Init, "init failed", true, 1},
        {Throw::SetActive, "activation failed", true, 1},
        {Throw::Command, "command failed", false, 1},
        {Throw::Apply, "apply failed", true, 0},
    };
    alignas(4) WORD buf[64]{};
    auto* tmpl = reinterpret_cast<DLGTEMPLATE*>(buf);
    // A page is a child window inside the sheet, so its template has WS_CHILD where the dialogs
    // above use WS_POPUP.
    tmpl->style = WS_CHILD | WS_CAPTION;
    tmpl->cx = 120;
    tmpl->cy = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sv::ProcFailureSink old = sv::SetProcFailureSink(CountingSink);
        g_reports = 0;
        g_lastWhat.clear();
        TestPage page(c.at);
        PROPSHEETPAGEA described = page.Describe();
        // Makes the sheet take the template from memory through pResource instead of loading a
        // dialog resource by name.
        described.dwFlags |= PSP_DLGINDIRECT;
        described.pResource = tmpl;
        SheetRun run;
        g_run = &run;
        UINT_PTR timer = SetTimer(nullptr, 0, 50, SheetScript);
        const INT_PTR result = sv::ShowPropertySheet(nullptr, "Page test", {&described});
        KillTimer(nullptr, timer);
        g_run = nullptr;
        // Restored before the first ASSERT, so a failing case cannot leave the counting sink or
        // the pointer to run behind.
        sv::SetProcFailureSink(old);

        ASSERT_TRUE(run.sheet) << "the sheet came up";
        EXPECT_TRUE(run.pageShown);
        // One failure gives one report, and none without a throw. For Apply the count saved after
        // OK is used, since the script provokes a second report later.
        EXPECT_EQ(c.at == Throw::Apply ? run.reportsAtOk : g_reports, c.at == Throw::Nowhere ? 0 : 1);
        EXPECT_EQ(g_lastWhat, c.what);
        EXPECT_FALSE(run.applyBefore);
        EXPECT_EQ(run.applyAfterChange, c.changedEnablesApply);
        // A command handler that threw counts as not handled, so the page's procedure answers
        // FALSE.
        EXPECT_EQ(run.commandAnswer, c.at == Throw::Command ? FALSE : TRUE);
        EXPECT_EQ(result, c.sheetResult);
        EXPECT_EQ(run.upAfterOk, c.at == Throw::Apply);
        if (c.at == Throw::Apply) {
            EXPECT_EQ(run.applyAnswer, PSNRET_INVALID_NOCHANGEPAGE);
        }
        EXPECT_EQ(page.Hwnd(), nullptr) << "unbound when the page went";
    }
}

namespace {
// Answers WM_USER + 5 itself with 7, and counts WM_USER + 1 before passing it on. Together they
// show whether the hook is in place and whether the procedure behind it is still reached.
class TestSubclass : public sv::SubclassObject {
public:
    bool throwOnUser = false;
    int finals = 0;
    int seen = 0;

protected:
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_USER + 5) {
            if (throwOnUser)
                throw std::runtime_error("subclass failed");
            return 7;
        }
        if (msg == WM_USER + 1)
            ++seen; // passes on to the control's own procedure
        return Default(msg, w, l);
    }
    void OnFinalMessage() override { ++finals; }
};
} // namespace

TEST(SubclassObject, SeesMessagesFirstHandsOnAndComesOffAtDestroy)
{
    SinkScope sink;
    TestWindow w;
    HWND h = Create(&w);
    ASSERT_NE(h, nullptr);
    TestSubclass sub;
    // The hooked window belongs to a WindowObject itself, so the hook and the window's own binding
    // have to work side by side.
    ASSERT_TRUE(sub.Attach(h));
    EXPECT_EQ(sub.Hwnd(), h);
    EXPECT_EQ(sv::SubclassObject::FromHandle(h), &sub);
    EXPECT_FALSE(sub.Attach(h)) << "an object hooks its control once";
    TestSubclass other;
    EXPECT_FALSE(other.Attach(nullptr));

    EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 7) << "answered by the hook";
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 42) << "handed on to the window's own procedure";
    EXPECT_EQ(sub.seen, 1);

    sub.throwOnUser = true;
    EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 0);
    EXPECT_EQ(g_lastWhat, "subclass failed");

    DestroyWindow(h);
    EXPECT_EQ(sub.finals, 1);
    EXPECT_EQ(sub.Hwnd(), nullptr);
    EXPECT_EQ(w.finals, 1) << "the window's own procedure still saw its last message";
}

TEST(SubclassObject, AnObjectThatDiesFirstUnhooksTheControl)
{
    TestWindow w;
    HWND h = Create(&w);
    ASSERT_NE(h, nullptr);
    {
        // The inner scope ends the object while the window lives on. Its destructor must take the
        // hook off, or the next message would go to a dead object.
        TestSubclass sub;
        ASSERT_TRUE(sub.Attach(h));
        EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 7);
    }
    EXPECT_EQ(sv::SubclassObject::FromHandle(h), nullptr);
    // Without the hook TestWindow gets the message, passes it to Default and the system answers 0
    // where the hook gave 7.
    EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 0) << "the window's own answer";
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 42);
    TestSubclass again;
    EXPECT_TRUE(again.Attach(h));
    again.Detach();
    EXPECT_EQ(sv::SubclassObject::FromHandle(h), nullptr);
    DestroyWindow(h);
}

namespace {
// A second type, so that Find can tell the two hooks apart. It does not answer WM_USER + 5, which
// lets that message travel on to the hook beneath it.
class OtherKind : public sv::SubclassObject {
public:
    int seen = 0;
    int finals = 0;

protected:
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_USER + 1)
            ++seen;
        return Default(msg, w, l);
    }
    void OnFinalMessage() override { ++finals; }
};
} // namespace

// A toolbar keeps its pictures through one object and sends its keys on through another: both
// hooks must hold, and each comes off without taking the other with it.
TEST(SubclassObject, TwoObjectsOfOneControlBothSeeItsMessagesAndComeOffApart)
{
    TestWindow w;
    HWND h = Create(&w);
    ASSERT_NE(h, nullptr);
    TestSubclass first;
    OtherKind second;
    ASSERT_TRUE(first.Attach(h));
    ASSERT_TRUE(second.Attach(h)) << "a second object on the same control";
    EXPECT_EQ(sv::SubclassObject::FromHandle(h), &second) << "the last attached";
    EXPECT_EQ(sv::SubclassObject::Find<TestSubclass>(h), &first);
    EXPECT_EQ(sv::SubclassObject::Find<OtherKind>(h), &second);
    // The newer hook sees the message first, then the older, then the window, whose 42 comes back
    // through both.
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(first.seen, 1);
    EXPECT_EQ(second.seen, 1);
    EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 7) << "through the second to the first";

    // Takes off the newest hook, so the lookup by handle falls back to the one attached before it.
    second.Detach();
    EXPECT_EQ(sv::SubclassObject::FromHandle(h), &first);
    EXPECT_EQ(sv::SubclassObject::Find<OtherKind>(h), nullptr);
    SendMessageA(h, WM_USER + 1, 0, 0);
    EXPECT_EQ(first.seen, 2);
    EXPECT_EQ(second.seen, 1);

    // The older one off first: the newer keeps its hook and its place.
    ASSERT_TRUE(second.Attach(h));
    // Here the hook being removed lies beneath the newer one. The message sent next must still
    // reach second and the window, while first's count stays at 2.
    first.Detach();
    EXPECT_EQ(sv::SubclassObject::Find<TestSubclass>(h), nullptr);
    EXPECT_EQ(sv::SubclassObject::Find<OtherKind>(h), &second);
    SendMessageA(h, WM_USER + 1, 0, 0);
    EXPECT_EQ(first.seen, 2);
    EXPECT_EQ(second.seen, 2);

    // Both at the window's end.
    ASSERT_TRUE(first.Attach(h));
    // The order is now reversed, with first attached last. Each object must still be told of the
    // end exactly once, and the window's own procedure after them.
    DestroyWindow(h);
    EXPECT_EQ(first.finals, 1);
    EXPECT_EQ(second.finals, 1);
    EXPECT_EQ(first.Hwnd(), nullptr);
    EXPECT_EQ(second.Hwnd(), nullptr);
    EXPECT_EQ(w.finals, 1);
}
