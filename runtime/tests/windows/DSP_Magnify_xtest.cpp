/*
 * Drives a magnifier window through its methods, system menu commands, dialog and mouse messages,
 * and compares zoom factor, visible world area and title with worked values. The magnifier talks
 * to its owner through two callbacks, one for painting and one for notifications. Both receive the
 * address of an Owner record as user value, where the tests read what arrived. A test sets the
 * work area first, because the maximum zoom and the visible rectangle follow from it, and then
 * zooms, moves or measures.
 */
#include "runtime/win/DSP_Magnify.h"
#include "runtime/win/MagKUK.h"
#include "runtime/YRDLLMain.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "runtime/tests/windows/TestWindows.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// The owner's side: what it was told and what it painted.
struct Owner {
    std::vector<MagnifyNS> notes;
    HWND answerView = nullptr;  // written into reset-zoom requests
    int paints = 0;
    LRECT lastWorld;
    // Filled in once the constructor has returned. OwnerPaint uses it without a check, so it must
    // be set before the first paint.
    DSP_Magnify* magnifier = nullptr;

    // Keeps the order of arrival. Besides the MAGNIFY_ codes, the code field also carries mouse
    // message numbers such as WM_LBUTTONDOWN.
    std::vector<MagnifyNS> Codes(int code) const
    {
        std::vector<MagnifyNS> out;
        for (const MagnifyNS& n : notes)
            if (n.code == code)
                out.push_back(n);
        return out;
    }
};

int OwnerNotify(MagnifyNS* ns)
{
    Owner* o = reinterpret_cast<Owner*>(ns->userValue);
    // Stored as a copy, so the tests can read it after the call. The pointer inside is only
    // compared with null later, not followed.
    o->notes.push_back(*ns);
    // A value of 0 with a pointer marks a reset request: the pointer leads to a window handle for
    // the owner to fill in. An ordinary zoom note carries the new factor as its value.
    if (ns->code == MAGNIFY_ZOOM && ns->value == 0 && ns->pointer != nullptr && o->answerView != nullptr)
        *static_cast<HWND*>(ns->pointer) = o->answerView;
    return 1;
}

// A drawing in world units: a grid every 1000, a filled disc, a few point marks.
int OwnerPaint(HDC dc, LRECT world, unsigned int, LONG_PTR user)
{
    Owner* o = reinterpret_cast<Owner*>(user);
    ++o->paints;
    o->lastWorld = world;
    // Width 0 gives a line one pixel wide at any scale; a width in world units would grow with the
    // zoom.
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 160));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int v = 0; v <= 40000; v += 1000) {
        MoveToEx(dc, v, 0, nullptr);
        LineTo(dc, v, 40000);
        MoveToEx(dc, 0, v, nullptr);
        LineTo(dc, 40000, v);
    }
    HBRUSH red = CreateSolidBrush(RGB(220, 40, 40));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    // Centre 20000, 20000 and radius 1000, with the larger y on top because y points upwards. It
    // is drawn after the grid and covers the crossing at its centre, where PointMarksAndScreenshot
    // reads a pixel.
    Ellipse(dc, 19000, 21000, 21000, 19000);
    SelectObject(dc, oldBrush);
    DeleteObject(red);
    for (int t = 1; t <= 4; ++t)
        o->magnifier->PainPoint(dc, t, 12, 18000.0f + t * 400.0f, 22000.0f);
    // The old pen goes back first, because a pen still selected into a device context cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
    return 1;
}

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

class MagnifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = MakeTestWindow("SvMagnifyHost", HostProc, "Station", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                              40, 40, 700, 520);
        ASSERT_NE(nullptr, host);
        // The factor 0.0254003 turns world units into the millimetres shown while measuring: 50
        // units give 1.2700 mm. The address of owner comes back as the user value in both
        // callbacks.
        mag = new DSP_Magnify(GetModuleHandleA(nullptr), OwnerPaint, OwnerNotify, reinterpret_cast<LONG_PTR>(&owner),
                              0.0254003f, host, const_cast<char*>("Magnify"), 1);
        owner.magnifier = mag;
        ASSERT_NE(nullptr, mag->GetHandle());
        ASSERT_NE(nullptr, mag->GetViewHandle());
    }
    void TearDown() override
    {
        // Deleted while its parent window still exists.
        delete mag;
        DestroyWindow(host);
    }
    // State of the zoom item of a factor in the system menu's zoom pop-up.
    UINT ZoomItemState(int factor)
    {
        // FALSE asks for the window's current menu instead of resetting it to the standard one.
        // The zoom pop-up is at position 3 and its ids are 1000 plus the factor. For an id that is
        // not there GetMenuState gives all bits set, which reads as grayed.
        HMENU sys = GetSystemMenu(mag->GetHandle(), FALSE);
        HMENU zoom = GetSubMenu(sys, 3);
        return GetMenuState(zoom, static_cast<UINT>(1000 + factor), MF_BYCOMMAND);
    }
    // Sent and not posted, so the effect is complete on return. For the zoom dialog this means
    // that it has been closed again.
    void Command(WPARAM id) { SendMessageA(mag->GetHandle(), WM_SYSCOMMAND, id, 0); }

    HWND host = nullptr;
    Owner owner;
    DSP_Magnify* mag = nullptr;
};

TEST_F(MagnifierTest, MaximumZoomAndTheZoomMenu)
{
    // A rectangle is given as left, top, right, bottom with top above bottom. The maxima fit a
    // side divided by 1, 10 or 100 and rounded down: 800 stays 800, 3000 / 10 is 300, 40000 / 100
    // is 400. Just past a step the maximum falls sharply: 1001 / 10 and 10001 / 100 both give 100.
    const struct {
        LRECT area;
        int max;
    } cases[] = {
        {LRECT(0, 40000, 40000, 0), 400},
        {LRECT(0, 800, 800, 0), 800},
        {LRECT(0, 5000, 3000, 0), 300},
        {LRECT(0, 12, 12, 0), 12},
        {LRECT(0, 10001, 10001, 0), 100},
        {LRECT(0, 1001, 1001, 0), 100},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(1, mag->SetWorkArea(c.area));
        EXPECT_EQ(c.max, mag->GetMaxZoom());
    }
    // With a maximum of 12 the items up to 10x are enabled, from 15x on grayed.
    mag->SetWorkArea(LRECT(0, 12, 12, 0));
    for (int f : {1, 2, 4, 7, 10})
        EXPECT_EQ(0u, ZoomItemState(f) & MF_GRAYED) << f;
    for (int f : {15, 20, 50, 100})
        EXPECT_NE(0u, ZoomItemState(f) & MF_GRAYED) << f;
    HMENU sys = GetSystemMenu(mag->GetHandle(), FALSE);
    EXPECT_EQ(9, GetMenuItemCount(sys));
    char text[64] = {};
    GetMenuStringA(sys, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("&Zoom", text);
    GetMenuStringA(GetSubMenu(sys, 3), 1004, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("Zoom &4x", text);
    GetMenuStringA(sys, MAGNIFY_CMD_HIDE, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("&Hide", text);
    // A resize rebuilds the same menu, not a second copy.
    SetWindowPos(mag->GetHandle(), nullptr, 0, 0, 300, 260, SWP_NOMOVE | SWP_NOZORDER);
    // The menu is asked for again, since a rebuild may have put another handle in place of the one
    // in sys.
    EXPECT_EQ(9, GetMenuItemCount(GetSystemMenu(mag->GetHandle(), FALSE)));
}

TEST_F(MagnifierTest, ZoomKeepsTheFactorAndTheViewShowsTheDividedArea)
{
    DSP_Magnify bare;  // no window: no view
    EXPECT_EQ(0, bare.SetWorkArea(LRECT(0, 100, 100, 0)));
    EXPECT_EQ(1, bare.GetZoom());

    mag->SetWorkArea(LRECT(0, 40000, 40000, 0));
    EXPECT_EQ(1, mag->Zoom(10));
    EXPECT_EQ(10, mag->GetZoom());
    LRECT r = mag->GetView()->GetWorldRect();
    // 40000 / 10 is 4000, and the zoomed area starts at the lower left corner of the work area, so
    // its centre is at 2000, 2000.
    tagLPOINT c = r.Center();
    EXPECT_NEAR(2000, c.x, 2);
    EXPECT_NEAR(2000, c.y, 2);
    // 4000 x 4000 fitted into the window: one side exactly, the other at least.
    int w = r.right - r.left, h = r.top - r.bottom;
    // The window is not square, so the view fits the square area along one side and shows more
    // along the other. The 30 units allow for rounding to whole pixels.
    EXPECT_NEAR(4000, std::min(w, h), 30);
    EXPECT_GE(std::max(w, h), 4000 - 30);

    mag->Zoom(1);  // the whole area, the factor stays
    EXPECT_EQ(10, mag->GetZoom());
    r = mag->GetView()->GetWorldRect();
    // Compared with at least and at most, because the longer side of the window shows more than
    // the work area.
    EXPECT_TRUE(r.left <= 0 && r.right >= 40000 && r.bottom <= 0 && r.top >= 40000);

    // The view refuses rectangles of 50 x 30 units or less: the factor is still kept.
    mag->SetWorkArea(LRECT(0, 1000, 1000, 0));
    LRECT before = mag->GetView()->GetWorldRect();
    // 1000 / 25 leaves 40 x 40 units, and a width of 40 is below the view's limit. The rectangle
    // therefore stays as SetWorkArea left it, while the factor changes to 25.
    mag->Zoom(25);
    EXPECT_EQ(25, mag->GetZoom());
    EXPECT_EQ(before, mag->GetView()->GetWorldRect());

    // Moving brings a point to the centre.
    mag->SetWorkArea(LRECT(0, 40000, 40000, 0));
    mag->Zoom(10);
    mag->Move(20000.0f, 15000.0f);
    c = mag->GetView()->GetWorldRect().Center();
    EXPECT_NEAR(20000, c.x, 2);
    EXPECT_NEAR(15000, c.y, 2);
    mag->MoveIncrement(100.0f, -50.0f);
    c = mag->GetView()->GetWorldRect().Center();
    EXPECT_NEAR(20100, c.x, 2);
    EXPECT_NEAR(14950, c.y, 2);

    // Increment and decrement step the factor by one.
    EXPECT_EQ(1, mag->ZoomIncrement());
    EXPECT_EQ(11, mag->GetZoom());
    EXPECT_EQ(1, mag->ZoomDecrement());
    EXPECT_EQ(10, mag->GetZoom());
}

TEST_F(MagnifierTest, HideCloseAndZoomCommandsReachTheOwner)
{
    mag->SetWorkArea(LRECT(0, 40000, 40000, 0));
    mag->Show();
    EXPECT_EQ(1, mag->IsShow());
    Command(SC_CLOSE);  // the close box neither closes nor hides
    EXPECT_TRUE(IsWindow(mag->GetHandle()));
    EXPECT_TRUE(optest::OnDisplay(mag->GetHandle()));
    // Closing is ignored without even telling the owner, unlike the Hide command further down.
    EXPECT_TRUE(owner.notes.empty());

    // The zoom item for 20x, 1000 + 20.
    Command(1020);
    EXPECT_EQ(20, mag->GetZoom());
    ASSERT_EQ(1u, owner.Codes(MAGNIFY_ZOOM).size());
    EXPECT_EQ(20, owner.Codes(MAGNIFY_ZOOM)[0].value);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&owner), owner.Codes(MAGNIFY_ZOOM)[0].userValue);

    // Reset zoom: without an answer only a redraw, with one the zoom of that window.
    owner.notes.clear();
    Command(MAGNIFY_CMD_RESET_ZOOM);
    ASSERT_EQ(1u, owner.Codes(MAGNIFY_ZOOM).size());
    EXPECT_EQ(0, owner.Codes(MAGNIFY_ZOOM)[0].value);
    EXPECT_NE(nullptr, owner.Codes(MAGNIFY_ZOOM)[0].pointer);
    // No window was named in the answer, so there is nothing to compute a factor from and 20
    // stays.
    EXPECT_EQ(20, mag->GetZoom());
    RECT view;
    GetClientRect(mag->GetViewHandle(), &view);
    // Made so that the two ratios differ and neither is whole: a little over 3 in width and over 4
    // in height. The result 3 shows both the choice of the smaller and the rounding down. A pop-up
    // without a border has a client area as large as the window.
    HWND big = MakeTestWindow("SvMagnifyBig", HostProc, "Big", WS_POPUP, 0, 0, view.right * 3 + 2,
                              view.bottom * 4 + 9);
    owner.answerView = big;
    Command(MAGNIFY_CMD_RESET_ZOOM);
    EXPECT_EQ(3, mag->GetZoom());  // the smaller of the two ratios
    DestroyWindow(big);

    owner.notes.clear();
    Command(MAGNIFY_CMD_HIDE);
    EXPECT_EQ(0, mag->IsShow());
    EXPECT_FALSE(optest::OnDisplay(mag->GetHandle(), false));
    ASSERT_EQ(1u, owner.notes.size());
    EXPECT_EQ(MAGNIFY_HIDDEN, owner.notes[0].code);
    EXPECT_EQ(0, owner.notes[0].value);
}

TEST_F(MagnifierTest, ZoomDialogTakesFactorsUpToTheMaximum)
{
    mag->SetWorkArea(LRECT(0, 800, 800, 0));  // maximum 800
    mag->Zoom(4);
    struct Step {
        const char* typed;
        bool staysOpen;
    };
    // Opens the dialog once, types the steps in turn and returns the factor it showed at first.
    // The answerer has to exist before the command, which does not return until the dialog is
    // closed.
    auto run = [&](std::vector<Step> steps) {
        std::string shownMax, shownFactor;
        svtest::DialogAnswerer answer("Zoom the View", [&](HWND d) {
            shownMax = svtest::WindowText(GetDlgItem(d, IDC_MAGNIFY_MAX));
            shownFactor = svtest::WindowText(GetDlgItem(d, IDC_MAGNIFY_FACTOR));
            for (const Step& s : steps) {
                SetDlgItemTextA(d, IDC_MAGNIFY_FACTOR, s.typed);
                SendMessageA(d, WM_COMMAND, IDOK, 0);
                EXPECT_EQ(s.staysOpen, optest::OnDisplay(d, s.staysOpen)) << s.typed;
            }
        });
        Command(MAGNIFY_CMD_ZOOM_INPUT);
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ("800", shownMax);
        return shownFactor;
    };
    // 801 is one above the maximum and "abc" is no number, so the dialog stays open after both. 0
    // closes it without a change, and the factor is still 4.
    EXPECT_EQ("4", run({{"801", true}, {"abc", true}, {"0", false}}));  // 0 acts as Cancel
    EXPECT_EQ(4, mag->GetZoom());
    owner.notes.clear();
    run({{"12", false}});
    EXPECT_EQ(12, mag->GetZoom());
    ASSERT_EQ(1u, owner.Codes(MAGNIFY_ZOOM).size());
    EXPECT_EQ(12, owner.Codes(MAGNIFY_ZOOM)[0].value);
}

// The zoom dialog is the resource "MagnifyZoomFact" of the library's language, typed into and
// answered by real messages; the frame shows the library's icon "DSPSMMAG".
TEST_F(MagnifierTest, ZoomDialogInTheLibraryLanguageAndTheFrameIcon)
{
    for (int which : {GCLP_HICON, GCLP_HICONSM}) {
        HICON icon = reinterpret_cast<HICON>(GetClassLongPtrA(mag->GetHandle(), which));
        ASSERT_NE(nullptr, icon) << which;
        ICONINFO info = {};
        // GetIconInfo creates new bitmaps that the caller must delete. A monochrome icon has no
        // colour bitmap, in which case the mask gives the width.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm = {};
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
        EXPECT_EQ(which == GCLP_HICON ? GetSystemMetrics(SM_CXICON) : GetSystemMetrics(SM_CXSMICON), bm.bmWidth);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    mag->SetWorkArea(LRECT(0, 800, 800, 0));
    mag->Zoom(4);
    mag->SetPosition(300, 150);
    mag->Show();
    svtest::PumpMessages(50);
    // Both rows type 37. The German one answers with Cancel and leaves the factor at 4, the
    // English one with OK and takes the 37.
    struct Language {
        uint16_t id;
        const char* caption;
        const char* prompt;
        const char* cancel;
        int button;  // the answer
        int zoom;    // the factor afterwards
    } languages[] = {
        {0x407, "Ansicht zoomen", "Zoomfaktor eingeben", "Abbrechen", IDCANCEL, 4},
        {0x409, "Zoom the View", "Enter the zoom factor", "Cancel", IDOK, 37},
    };
    for (const Language& l : languages) {
        SCOPED_TRACE(l.caption);
        YRDLLSetLanguage(l.id);
        std::string prompt, cancel, typed;
        svtest::DialogAnswerer answer(l.caption, [&](HWND d) {
            // Searches for the prompt by its text. In the wrong language nothing is found, and the
            // empty string fails the comparison after the dialog.
            HWND text = FindWindowExA(d, nullptr, "Static", l.prompt);
            prompt = text ? svtest::WindowText(text) : std::string();
            cancel = svtest::WindowText(GetDlgItem(d, IDCANCEL));
            HWND edit = GetDlgItem(d, IDC_MAGNIFY_FACTOR);
            SetFocus(edit);
            // Selects the factor already in the field so that Delete clears it; otherwise the
            // typed digits would join the old 4.
            SendMessageA(edit, EM_SETSEL, 0, -1);
            svtest::SendKey(edit, VK_DELETE);
            svtest::SendChar(edit, '3');
            svtest::SendChar(edit, '7');
            typed = svtest::WindowText(edit);
            svtest::PumpMessages(50);
            svtest::SaveScreenshot(l.id == 0x407 ? "magnifier_zoom_dialog_de" : "magnifier_zoom_dialog");
            svtest::ClickDialogButton(d, l.button);
        });
        Command(MAGNIFY_CMD_ZOOM_INPUT);
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(l.prompt, prompt);
        EXPECT_EQ(l.cancel, cancel);
        EXPECT_EQ("37", typed);
        EXPECT_EQ(l.zoom, mag->GetZoom());
    }
    // The fixture does not reset the language, so the tests that follow rely on English being set
    // here, whatever row the table ends with.
    YRDLLSetLanguage(0x409);
    svtest::PumpMessages(50);
    svtest::SaveScreenshot("magnifier_frame_icon");
}

// A measuring drag made of mouse messages, at one world unit per pixel.
TEST_F(MagnifierTest, MeasuringDragShowsTheDistanceInTheTitle)
{
    mag->Show();
    HWND view = mag->GetViewHandle();
    RECT client;
    GetClientRect(view, &client);
    // A work area as large as the client area makes one pixel one world unit. The distances below
    // are worked out on that basis, so the test stops if the scale is not 1.
    mag->SetWorkArea(LRECT(0, client.bottom, client.right, 0));
    ASSERT_DOUBLE_EQ(1.0, mag->GetView()->GetScale());

    Command(MAGNIFY_CMD_MEASURE);
    ASSERT_EQ(1u, owner.Codes(MAGNIFY_MEASURE).size());
    EXPECT_EQ(1, owner.Codes(MAGNIFY_MEASURE)[0].value);

    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    // From 10, 10 to 40, 50 is 30 across and 40 down, a distance of 50 units; times 0.0254003 that
    // is 1.270015, shown with four decimals.
    svtest::SendMouseMove(view, 40, 50, MK_LBUTTON);
    EXPECT_EQ("Distance 1.2700 mm", svtest::WindowText(mag->GetHandle()));
    svtest::PumpMessages(50);
    svtest::SaveScreenshot("magnifier_measuring");
    SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(40, 50));
    EXPECT_EQ("Magnify", svtest::WindowText(mag->GetHandle()));
    auto measure = owner.Codes(MAGNIFY_MEASURE);
    // One note with value 1 when measuring was armed and one with value 0 when the button came up.
    ASSERT_EQ(2u, measure.size());
    EXPECT_EQ(0, measure[1].value);

    // Every mouse message reached the owner with its world and device points.
    auto downs = owner.Codes(WM_LBUTTONDOWN);
    ASSERT_EQ(1u, downs.size());
    EXPECT_EQ(10, downs[0].deviceX);
    EXPECT_EQ(10, downs[0].deviceY);
    EXPECT_EQ(10, downs[0].pointX);
    // Pixel 10 from the top is 10 below the upper edge of the world, so its y is the height less
    // 10.
    EXPECT_EQ(client.bottom - 10, downs[0].pointY);  // y upwards in the world
    EXPECT_EQ(WPARAM(MK_LBUTTON), downs[0].keyState);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&owner), downs[0].userValue);
    EXPECT_FALSE(owner.Codes(WM_MOUSEMOVE).empty());
    EXPECT_EQ(1u, owner.Codes(WM_LBUTTONUP).size());

    // Without arming, a drag measures nothing; entering the frame's border ends an armed one.
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    svtest::SendMouseMove(view, 60, 20, MK_LBUTTON);
    EXPECT_EQ("Magnify", svtest::WindowText(mag->GetHandle()));
    SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(60, 20));
    // Arms from code what the Measure command arms from the menu. The earlier drag had used up the
    // first arming.
    mag->Measuration();
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    svtest::SendMouseMove(view, 35, 45, MK_LBUTTON);
    EXPECT_NE("Magnify", svtest::WindowText(mag->GetHandle()));
    // The button is still down here, so it is the move onto the frame that ends the measuring and
    // restores the title.
    SendMessageA(mag->GetHandle(), WM_NCMOUSEMOVE, HTCAPTION, 0);
    EXPECT_EQ("Magnify", svtest::WindowText(mag->GetHandle()));
}

TEST_F(MagnifierTest, PointMarksAndScreenshot)
{
    HDC dc = GetDC(mag->GetViewHandle());
    mag->SetWorkArea(LRECT(0, 40000, 40000, 0));
    // Valid marks are 1 to 4, so 5 and 0 lie just outside on either side. The next call has a
    // valid mark and is refused for its third argument, 1; with 8 the last one is drawn.
    EXPECT_EQ(0, mag->PainPoint(dc, 5, 8, 100.0f, 100.0f));
    EXPECT_EQ(0, mag->PainPoint(dc, 0, 8, 100.0f, 100.0f));
    EXPECT_EQ(0, mag->PainPoint(dc, 1, 1, 100.0f, 100.0f));
    EXPECT_EQ(1, mag->PainPoint(dc, 2, 8, 100.0f, 100.0f));
    ReleaseDC(mag->GetViewHandle(), dc);

    mag->SetPosition(300, 200);
    mag->Show();
    mag->Zoom(10);
    mag->Move(20000.0f, 20000.0f);
    mag->Redraw();
    svtest::PumpMessages(100);
    EXPECT_GT(owner.paints, 0);
    EXPECT_EQ(mag->GetView()->GetWorldRect(), owner.lastWorld);
    // The red disc at the centre of the view is painted hollow marks aside.
    svtest::Bitmap shot = svtest::CaptureWindow(mag->GetViewHandle());
    ASSERT_GT(shot.width, 0);
    // At 10x the view is 4000 units high or wide around 20000, 20000, so its middle lies well
    // inside the disc of radius 1000. The expected 220 is the red part of the disc's colour; the
    // grid's pen has none.
    uint32_t centre = shot.At(shot.width / 2, shot.height / 2);
    EXPECT_EQ(220u, (centre >> 16) & 0xFF);
    svtest::SaveScreenshot("magnifier");

    POINT p = mag->GetPosition();
    POINT origin = {0, 0};
    ClientToScreen(host, &origin);
    // Positions count from the upper left corner of the host's client area, so the screen position
    // is that corner plus 300 and 200.
    EXPECT_EQ(origin.x + 300, p.x);
    EXPECT_EQ(origin.y + 200, p.y);
    EXPECT_EQ(0, mag->SetPosition(0, 5));
    int a, b, c, d, w, h;
    // A 0 asks for the default and other values are taken as given: the first, third and fourth
    // come back as 240, 240 and 200, while 150, 320 and 280 are unchanged.
    mag->SetSize(0, 150, 0, 0, 320, 280);
    mag->GetSize(a, b, c, d, w, h);
    EXPECT_EQ(240, a);
    EXPECT_EQ(150, b);
    EXPECT_EQ(240, c);
    EXPECT_EQ(200, d);
    EXPECT_EQ(320, w);
    EXPECT_EQ(280, h);
}

TEST(Magnifier, PopupFrameFindsTheLibrarysClass)
{
    // Declared before the magnifier and so destroyed after it, because the callbacks hold this
    // address as long as the window exists.
    Owner owner;
    DSP_Magnify mag(GetModuleHandleA(nullptr), OwnerPaint, OwnerNotify, reinterpret_cast<LONG_PTR>(&owner), 1.0f,
                    nullptr, const_cast<char*>("Pop-up"), 0);
    owner.magnifier = &mag;
    ASSERT_NE(nullptr, mag.GetHandle());
    EXPECT_NE(0, GetWindowLongA(mag.GetHandle(), GWL_STYLE) & WS_POPUP);
    EXPECT_EQ(1, mag.SetWorkArea(0.0f, 1000.0f, 1000.0f, 0.0f));
    // A side of 1000 is still taken undivided, while 1001 gives 100 in MaximumZoomAndTheZoomMenu.
    EXPECT_EQ(1000, mag.GetMaxZoom());
}

}  // namespace
