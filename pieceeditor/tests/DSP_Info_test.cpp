// The point info window under the display: lamps read back in pixels, the line text, the
// window that neither closes nor changes its size.
#include "pieceeditor/editor/DSP_Info.h"
#include "common/tests/support/OperatorInput.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Drives a live DSP_Info window and judges it from outside: lamp colours from captured pixels, the
// line text from control 19, the geometry from window calls. The fixture registers the class and
// opens a window for each of its tests, and Show hands over a point and then pumps messages so
// that the window has painted before a lamp is read. The last test stands outside the fixture
// because it needs a parent window and a child form, so it registers and unregisters the class
// itself.
const COLORREF kOn = RGB(240, 90, 0);
const COLORREF kOff = RGB(130, 0, 0);

struct InfoWindow : ::testing::Test {
    void SetUp() override
    {
        instance = GetModuleHandleA(nullptr);
        ASSERT_EQ(1, DSP_InfoRegisterClass(instance));
        info = new DSP_Info(instance, 0, 1.0f, nullptr, "Point Info", 0);
        ASSERT_NE(nullptr, info->GetHandle());
        info->Show();
        svtest::PumpMessages(50);
    }
    void TearDown() override
    {
        // The window goes first, since Windows refuses to unregister a class while a window of it
        // exists. A null info, left by a failed SetUp, is harmless to delete.
        delete info;
        DSP_InfoUnregisterClass(instance);
    }

    // The colour at the middle of a lamp, read from the lamp as it draws itself.
    COLORREF Lamp(int id) const
    {
        HWND button = GetDlgItem(info->GetHandle(), id);
        if (!button)
            return CLR_INVALID;
        svtest::Bitmap b = svtest::CaptureWindow(button);
        // The pixel read is at x 9, y 10, hence the least size of 10 by 11. CLR_INVALID equals
        // neither lamp colour, so a missing or tiny lamp fails the comparison.
        if (b.width < 10 || b.height < 11)
            return CLR_INVALID;
        // The lamp of a 20-pixel button spans x 5..14, y 4..16.
        const uint32_t p = b.At(9, 10);
        // The bitmap keeps red in bits 16 to 23, a COLORREF in its lowest byte: pixel 0xF05A00
        // becomes RGB(240, 90, 0), which is kOn.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    std::string LineText() const { return svtest::WindowText(GetDlgItem(info->GetHandle(), 19)); }
    void Show(uint16_t flags, int32_t lineType)
    {
        tagAPOINT p(1.0f, 2.0f, ATR());
        p.atr.SetAtr(flags);
        info->SetPoint(DSP_InfoPoint{&p, lineType, 3});
        svtest::PumpMessages(50);
    }

    HINSTANCE instance = nullptr;
    DSP_Info* info = nullptr;
};

}  // namespace

TEST_F(InfoWindow, LampsFollowTheAttributeBits)
{
    for (int id = 10; id <= 18; ++id)
        EXPECT_EQ(kOff, Lamp(id)) << id;
    EXPECT_EQ("Line type: ", LineText());
    // Lamp ids in the order of the bits 0 to 8 (the arc, bit 8, is lamp 15).
    const int lampOfBit[9] = {10, 11, 12, 13, 14, 16, 17, 18, 15};
    for (int bit = 0; bit < 9; ++bit) {
        // Each pass replaces the flags of the one before, so a lamp left lit also fails. Bit 5
        // gives flags 32 and may light lamp 16 alone.
        Show(uint16_t(1u << bit), 0);
        for (int id = 10; id <= 18; ++id)
            EXPECT_EQ(id == lampOfBit[bit] ? kOn : kOff, Lamp(id)) << "bit " << bit << " lamp " << id;
    }
    Show(ATR::FL_PEN | ATR::FL_ARC | ATR::FL_NOTCH, 1);
    EXPECT_EQ(kOn, Lamp(10));
    EXPECT_EQ(kOn, Lamp(15));
    EXPECT_EQ(kOn, Lamp(16));
    EXPECT_EQ(kOff, Lamp(11));
    svtest::PumpMessages(50);
    svtest::SaveScreenshot("pieceeditor_point_info");
    // A null point is valid input and darkens the lamps; lamp 10 was lit just before.
    info->SetPoint(DSP_InfoPoint{nullptr, 0, 0});
    svtest::PumpMessages(50);
    EXPECT_EQ(kOff, Lamp(10));
}

TEST_F(InfoWindow, LineTypeTextAndTheKeptType)
{
    Show(0, 1);
    EXPECT_EQ("Line type:  Internal", LineText());
    Show(ATR::FL_TURN, -1);  // the lamps change, the line text stays
    EXPECT_EQ("Line type:  Internal", LineText());
    EXPECT_EQ(kOn, Lamp(11));
    // A line type of -1 means keep: the field still holds the 1 of the first Show.
    EXPECT_EQ(1, info->lineType);
    Show(0, 4);
    EXPECT_EQ("Line type:  Offset", LineText());
    // A type without a name shows a question mark.
    Show(0, 9);
    EXPECT_EQ("Line type:  ?", LineText());
    EXPECT_EQ(3, info->pointIndex);
}

TEST_F(InfoWindow, CloseBoxAndAltF4LeaveItOpenHideHidesIt)
{
    HWND w = info->GetHandle();
    // Asserted, because without a delivered click the checks below would pass with nothing tried.
    ASSERT_TRUE(optest::ClickCloseBox(w));
    svtest::PumpMessages(50);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(optest::OnDisplay(w));
    ASSERT_TRUE(optest::KeyTo(w, {VK_MENU, VK_F4}));
    svtest::PumpMessages(100);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(optest::OnDisplay(w));
    EXPECT_EQ(w, info->GetHandle());
    // The system menu: move, size, reset zoom and hide.
    HMENU menu = GetSystemMenu(w, FALSE);
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(6, GetMenuItemCount(menu));
    char text[32] = {};
    GetMenuStringA(menu, 5, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("&Hide", text);
    EXPECT_EQ(UINT(DSP_Info::CMD_RESET_ZOOM), GetMenuItemID(menu, 3));
    SendMessageA(w, WM_SYSCOMMAND, DSP_Info::CMD_HIDE, 0);
    EXPECT_FALSE(optest::OnDisplay(w, false));
    EXPECT_EQ(0, info->IsShow());
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(InfoWindow, SizeStaysFixed)
{
    HWND w = info->GetHandle();
    int maxW, maxH, minW, minH, width, height;
    info->GetSize(maxW, maxH, minW, minH, width, height);
    EXPECT_EQ(210, maxW);
    EXPECT_EQ(187, maxH);
    EXPECT_EQ(210, minW);
    EXPECT_EQ(187, minH);
    EXPECT_EQ(210, width);
    EXPECT_EQ(187, height);
    // Zeroed first, so the 210 and 187 must be written while the message is handled.
    MINMAXINFO mm = {};
    SendMessageA(w, WM_GETMINMAXINFO, 0, LPARAM(&mm));
    EXPECT_EQ(210, mm.ptMaxTrackSize.x);
    EXPECT_EQ(187, mm.ptMinTrackSize.y);
    SetWindowPos(w, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(210, r.right - r.left);
    EXPECT_EQ(187, r.bottom - r.top);
    // Moving keeps the size; the position reads back.
    EXPECT_EQ(1, info->SetPosition(40, 60));
    const POINT at = info->GetPosition();
    EXPECT_EQ(40, at.x);
    EXPECT_EQ(60, at.y);
    GetWindowRect(w, &r);
    EXPECT_EQ(210, r.right - r.left);
}

TEST(InfoWindowChild, ChildFormAndTheRecreatedWindow)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_EQ(1, DSP_InfoRegisterClass(instance));
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                                  instance, nullptr);
    ASSERT_NE(nullptr, parent);
    {
        // The inner block ends the object before its parent is destroyed, which would take the
        // child window with it.
        DSP_Info info(instance, 0, 1.0f, parent, "Point Info", 1);
        HWND first = info.GetHandle();
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(parent, GetParent(first));
        EXPECT_TRUE(GetWindowLongA(first, GWL_STYLE) & WS_CHILD);
        // A second CreatePopup replaces the window, so a handle fetched earlier is dead and
        // GetHandle must be asked again.
        EXPECT_EQ(1, info.CreatePopup("Again", parent));
        EXPECT_FALSE(IsWindow(first));
        EXPECT_EQ("Again", svtest::WindowText(info.GetHandle()));
        EXPECT_STREQ("Again", info.title);
    }
    DestroyWindow(parent);
    DSP_InfoUnregisterClass(instance);
}
