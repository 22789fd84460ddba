#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include "common/ChooseColorDlg.h"
#include "common/DlgClassProc.h"
#include "common/OwnedDialog.h"
#include "common/tests/support/SvTestSupport.h"

namespace {

const LRESULT Marker = 0x5A17;

// A dialog template in memory: a captioned frame without controls.
struct MemoryTemplate {
    alignas(4) WORD buf[64]{};
    explicit MemoryTemplate(const char* caption, DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME)
    {
        auto* t = reinterpret_cast<DLGTEMPLATE*>(buf);
        t->style = style;
        t->cx = 120;
        t->cy = 50;
        WORD* p = buf + sizeof(DLGTEMPLATE) / sizeof(WORD);
        *p++ = 0;  // no menu
        *p++ = 0;  // default class
        for (const char* c = caption; *c; ++c)
            *p++ = WORD(*c);
        *p = 0;
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(buf); }
};

int g_initCalls = 0;

// Answers Marker for WM_USER + 1 and every listed message, throws for WM_USER + 2, hands
// the rest to the default processing.
LRESULT CALLBACK MarkerBody(HWND dialog, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_INITDIALOG:
        ++g_initCalls;
        return 1;
    case WM_COMMAND:
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)
            EndDialog(dialog, LOWORD(w));
        return 0;
    case WM_USER + 1:
        return Marker;
    case WM_USER + 2:
        throw std::runtime_error("body failed");
    default:
        if (sv::DlgReturnsResultDirectly(msg))
            return Marker;
        return sv::DlgDefProc(dialog, msg, w, l);
    }
}

std::string g_lastWhat;
void RecordingSink(const char*, const char* what) { g_lastWhat = what; }

}  // namespace

TEST(DlgClassProc, ListedMessagesReturnTheResultOthersStoreIt)
{
    MemoryTemplate tmpl("Wrapped", WS_POPUP | WS_CAPTION);
    g_initCalls = 0;
    HWND dlg = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), tmpl.Get(), nullptr,
                                          sv::DlgClassProc<MarkerBody>, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(g_initCalls, 1);

    const UINT direct[] = {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN,
                           WM_CTLCOLORDLG,    WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC, WM_COMPAREITEM,
                           WM_VKEYTOITEM,     WM_CHARTOITEM, WM_QUERYDRAGICON};
    for (UINT msg : direct) {
        SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 77);
        EXPECT_EQ(sv::DlgClassProc<MarkerBody>(dlg, msg, 0, 0), Marker) << msg;
        EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_MSGRESULT), 77) << msg;
    }
    // WM_INITDIALOG gives the initialisation handler's result itself.
    EXPECT_EQ(sv::DlgClassProc<MarkerBody>(dlg, WM_INITDIALOG, 0, 0), 1);

    // Any other message: TRUE, with the body's result as the message result...
    EXPECT_EQ(sv::DlgClassProc<MarkerBody>(dlg, WM_USER + 1, 0, 0), TRUE);
    EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_MSGRESULT), Marker);
    // ...which the dialog manager hands to a sender.
    EXPECT_EQ(SendMessageA(dlg, WM_USER + 1, 0, 0), Marker);
    // WM_COMMAND gives 0.
    EXPECT_EQ(sv::DlgClassProc<MarkerBody>(dlg, WM_COMMAND, 1234, 0), TRUE);
    EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_MSGRESULT), 0);

    // Messages the body leaves go through the default processing once, and its result comes
    // back to the sender.
    char text[32] = {};
    EXPECT_EQ(SendMessageA(dlg, WM_GETTEXT, sizeof text, LPARAM(text)), 7);
    EXPECT_STREQ(text, "Wrapped");
    EXPECT_EQ(SendMessageA(dlg, WM_GETTEXTLENGTH, 0, 0), 7);
    EXPECT_EQ(GetPropA(dlg, "SvDlgClassDefault"), nullptr);

    // A throwing body is reported and answers FALSE.
    g_lastWhat.clear();
    sv::ProcFailureSink old = sv::SetProcFailureSink(RecordingSink);
    EXPECT_EQ(sv::DlgClassProc<MarkerBody>(dlg, WM_USER + 2, 0, 0), FALSE);
    sv::SetProcFailureSink(old);
    EXPECT_EQ(g_lastWhat, "body failed");

    DestroyWindow(dlg);
}

namespace {

struct NestedState {
    HWND outer = nullptr;
    INT_PTR innerResult = -1;
    LRESULT innerText = -1;
    LRESULT outerMarkerInside = -1;
    bool closeSeen = false;
};
NestedState g_nested;

LRESULT CALLBACK InnerBody(HWND dialog, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Ends itself once its loop runs, after default-processed traffic of its own.
        PostMessageA(dialog, WM_USER + 3, 0, 0);
        return 1;
    case WM_USER + 3:
        g_nested.innerText = SendMessageA(dialog, WM_GETTEXTLENGTH, 0, 0);
        // The outer dialog answers from inside the nested loop as before.
        g_nested.outerMarkerInside = SendMessageA(g_nested.outer, WM_USER + 1, 0, 0);
        EndDialog(dialog, 5);
        return 0;
    case WM_COMMAND:
        return 0;
    default:
        return sv::DlgDefProc(dialog, msg, w, l);
    }
}

// The outer dialog: a close request passes through the default processing, which sends
// WM_CLOSE; the body opens the inner wrapped dialog from there.
LRESULT CALLBACK OuterBody(HWND dialog, UINT msg, WPARAM w, LPARAM l)
{
    static MemoryTemplate innerTmpl("Inner");
    switch (msg) {
    case WM_INITDIALOG:
        g_nested.outer = dialog;
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 1;
    case WM_CLOSE:
        g_nested.closeSeen = true;
        g_nested.innerResult = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), innerTmpl.Get(), dialog,
                                                       sv::DlgClassProc<InnerBody>, 0);
        PostMessageA(dialog, WM_USER + 4, 0, 0);
        return 0;
    case WM_USER + 1:
        return Marker;
    case WM_USER + 4: {
        // Back in the outer dialog: its own default processing and results still work.
        const bool ok = SendMessageA(dialog, WM_GETTEXTLENGTH, 0, 0) == 5 &&
                        SendMessageA(dialog, WM_USER + 1, 0, 0) == Marker &&
                        !GetPropA(dialog, "SvDlgClassDefault");
        EndDialog(dialog, ok ? 9 : 1);
        return 0;
    }
    case WM_COMMAND:
        return 0;
    default:
        return sv::DlgDefProc(dialog, msg, w, l);
    }
}

}  // namespace

TEST(DlgClassProc, NestedDialogInsideDefaultProcessingLeavesTheOuterIntact)
{
    g_nested = NestedState();
    MemoryTemplate tmpl("Outer");
    svtest::DialogAnswerer guard("never shown", [](HWND) {}, 10000);
    const INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), tmpl.Get(), nullptr,
                                              sv::DlgClassProc<OuterBody>, 0);
    EXPECT_FALSE(guard.Failed());
    EXPECT_TRUE(g_nested.closeSeen);
    EXPECT_EQ(g_nested.innerResult, 5);
    EXPECT_EQ(g_nested.innerText, 5);
    EXPECT_EQ(g_nested.outerMarkerInside, Marker);
    EXPECT_EQ(r, 9);
}

namespace {

// An owned dialog over a number, its record: ends with it once its loop runs (0 without a
// record); a negative number makes its constructor throw. g_ownedAlive counts the objects made
// and not yet deleted.
int g_ownedAlive = 0;

class NumberDialog : public sv::DialogObject {
public:
    explicit NumberDialog(const int* number) : m_number(number ? *number : 0)
    {
        if (m_number < 0)
            throw std::runtime_error("no dialog for a negative number");
        ++g_ownedAlive;
    }
    ~NumberDialog() override { --g_ownedAlive; }

protected:
    BOOL OnInit() override
    {
        PostMessageA(m_hDlg, WM_USER + 9, 0, 0);
        return TRUE;
    }
    INT_PTR OnUserMessage(UINT msg, WPARAM, LPARAM) override
    {
        if (msg != WM_USER + 9)
            return FALSE;
        EndDialog(m_hDlg, m_number);
        return TRUE;
    }

private:
    int m_number;
};

}  // namespace

// The procedure of an owned dialog makes the dialog's object over the caller's record (typed)
// and deletes it with the window; a constructor that throws is reported at the procedure and the
// dialog runs unbound, answering FALSE.
TEST(OwnedDialog, MakesItsObjectOverTheRecordAndGuardsItsConstruction)
{
    using Owned = OwnedDialog<NumberDialog, const int>;
    MemoryTemplate tmpl("Owned");
    g_ownedAlive = 0;
    {
        svtest::DialogAnswerer guard("never shown", [](HWND) {}, 10000);
        const int seven = 7;
        EXPECT_EQ(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), tmpl.Get(), nullptr, Owned::Proc,
                                          LPARAM(&seven)),
                  7);
        EXPECT_EQ(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), tmpl.Get(), nullptr, Owned::Proc, 0), 0);
        EXPECT_FALSE(guard.Failed());
    }
    EXPECT_EQ(g_ownedAlive, 0);

    HWND dlg = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), tmpl.Get(), nullptr,
                                          [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dlg, nullptr);
    g_lastWhat.clear();
    sv::ProcFailureSink old = sv::SetProcFailureSink(RecordingSink);
    INT_PTR result = TRUE;
    const int negative = -1;
    EXPECT_NO_THROW(result = Owned::Proc(dlg, WM_INITDIALOG, 0, LPARAM(&negative)));
    sv::SetProcFailureSink(old);
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(g_lastWhat, "no dialog for a negative number");
    EXPECT_EQ(sv::DialogObject::FromHandle(dlg), nullptr);
    EXPECT_EQ(Owned::Proc(dlg, WM_USER + 9, 0, 0), FALSE);
    EXPECT_EQ(g_ownedAlive, 0);
    DestroyWindow(dlg);
}

namespace {

// The colour dialog of this thread: Wine's and Windows' template keep the red, green and blue
// edits (706 to 708) even when the full dialog is not open.
void SetColourAndPress(HWND dialog, int r, int g, int b, int button)
{
    SetDlgItemInt(dialog, 706, r, FALSE);
    SetDlgItemInt(dialog, 707, g, FALSE);
    SetDlgItemInt(dialog, 708, b, FALSE);
    svtest::ClickDialogButton(dialog, button);
}

}  // namespace

TEST(ChooseColorDlg, OkGivesTheNewColourCancelTheGivenOne)
{
    {
        svtest::DialogAnswerer answer(nullptr, [](HWND d) {
            svtest::SaveScreenshot("ChooseColorDlg");
            SetColourAndPress(d, 12, 200, 34, IDOK);
        });
        EXPECT_EQ(ChooseColorDlg(nullptr, RGB(1, 2, 3)), RGB(12, 200, 34));
        EXPECT_TRUE(answer.Answered());
    }
    {
        svtest::DialogAnswerer answer(nullptr, [](HWND d) { SetColourAndPress(d, 99, 98, 97, IDCANCEL); });
        EXPECT_EQ(ChooseColorDlg(nullptr, RGB(1, 2, 3)), RGB(1, 2, 3));
        EXPECT_TRUE(answer.Answered());
    }
}
