/*
 * Checks dialog templates built in memory against the layout Windows expects. Two are compared
 * byte for byte with dialogs the resource compiler put into the test program; the others are
 * walked by hand, from the fixed header through the strings to the aligned items. The builder
 * collects header, font and controls first, and GetDlgTemplate assembles them into one block, so
 * controls may be added before the header, but without a header it yields null.
 */
#include "runtime/win/WIN_DlgTemplate.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the dialog resource out of the running program. A missing resource gives an empty vector,
// which ExpectSameBytes reports as a failure.
std::vector<BYTE> CompiledDialog(const char* name)
{
    HMODULE exe = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(exe, name, reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (res == nullptr)
        return {};
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(exe, res)));
    return std::vector<BYTE>(p, p + SizeofResource(exe, res));
}

// Compares as many bytes as the compiled dialog has, since the built block comes as a bare pointer
// without a size. A failed ASSERT leaves only this helper, not the calling test.
void ExpectSameBytes(const std::vector<BYTE>& expected, const DLGTEMPLATE* built)
{
    ASSERT_FALSE(expected.empty());
    ASSERT_NE(nullptr, built);
    const BYTE* b = reinterpret_cast<const BYTE*>(built);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], b[i]) << "first difference at byte " << i;
}

// The same dialogs as in the test resources, compiled there by the resource compiler.
TEST(WinDlgTemplate, BytesEqualTheResourceCompilersDialog)
{
    WIN_DlgTemplate t;
    EXPECT_EQ(nullptr, t.GetDlgTemplate());  // no header yet
    EXPECT_EQ(1, t.SetDlgFont(8, "MS Sans Serif"));
    EXPECT_EQ(0, t.CreateHeader(12, 34, 200, 120, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
                                "Same dialog"));
    // Each create call returns the number of items so far, and CreateHeader returns 0.
    EXPECT_EQ(1, t.CreateButton(6, 10, 90, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, "&Yes"));
    EXPECT_EQ(2, t.CreateControl("SVOWNCLASS", "", 0, 7, 60, 90, 41, 15, WS_CHILD | WS_VISIBLE | WS_BORDER, 0));
    EXPECT_EQ(3, t.CreateIcon(60000, 32514, 3, 7, 20, 20));  // ordinal title
    EXPECT_EQ(4, t.CreateStatic(-1, 30, 7, 100, 8, WS_CHILD | WS_VISIBLE, 0, "Odd length"));
    ExpectSameBytes(CompiledDialog("SvSameDialog"), t.GetDlgTemplate());

    WIN_DlgTemplate plain;  // no font, a control before the header
    EXPECT_EQ(1, plain.CreateControl("SVOWNCLASS", "Ab", 0, 1, 1, 2, 3, 4, WS_CHILD | WS_VISIBLE, 0));
    // The header comes second here, yet it must still lead the assembled block, with the control
    // counted in it.
    EXPECT_EQ(0, plain.CreateHeader(0, 0, 50, 40, WS_POPUP | WS_CAPTION, 0, "T"));
    ExpectSameBytes(CompiledDialog("SvNoFontDialog"), plain.GetDlgTemplate());
}

TEST(WinDlgTemplate, ElevenButtonsInOrderAndDefaults)
{
    WIN_DlgTemplate t;
    // A null face name returns 0, but the point size is kept: the template below still holds 8 and
    // an empty name.
    EXPECT_EQ(0, t.SetDlgFont(8, nullptr));
    EXPECT_EQ(0, t.CreateHeader(0, 0, 300, 200, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, nullptr));
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(i + 1, t.CreateButton(100 + i, i * 20, 5, 18, 12, WS_CHILD | WS_VISIBLE, 0, "B"));
    // The returned 1 is not an item number: the count checked below stays at 11.
    EXPECT_EQ(1, t.CreateListBox(1, 0, 0, 1, 1, 0, 0));  // room only, no item
    const DLGTEMPLATE* d = t.GetDlgTemplate();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(11, d->cdit);
    // Title "Dynamic Dialog", then point size 8 and an empty face name.
    const WCHAR* w = reinterpret_cast<const WCHAR*>(d + 1);
    EXPECT_EQ(0, w[0]);  // menu
    EXPECT_EQ(0, w[1]);  // class
    EXPECT_EQ(0, wcscmp(L"Dynamic Dialog", w + 2));
    const WCHAR* font = w + 2 + wcslen(L"Dynamic Dialog") + 1;
    EXPECT_EQ(8, font[0]);
    EXPECT_EQ(0, font[1]);
    // Walk the items: DWORD aligned, identifiers in the order they were added.
    const BYTE* p = reinterpret_cast<const BYTE*>(font + 2);
    for (int i = 0; i < 11; ++i) {
        // Rounds up to a multiple of four: an address ending in 0x16 becomes 0x18, and 0x18 stays.
        // Without it the walk would read an item from its padding.
        p = reinterpret_cast<const BYTE*>((reinterpret_cast<ULONG_PTR>(p) + 3) & ~ULONG_PTR(3));
        const DLGITEMTEMPLATE* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
        EXPECT_EQ(100 + i, item->id);
        EXPECT_EQ(i * 20, item->x);
        const WCHAR* s = reinterpret_cast<const WCHAR*>(item + 1);
        EXPECT_EQ(0, wcscmp(L"BUTTON", s));
        // Six letters and the terminator of BUTTON; the class is stored as text, not as a
        // predefined ordinal.
        s += 7;
        EXPECT_EQ(0, wcscmp(L"B", s));
        s += 2;
        EXPECT_EQ(0, s[0]);  // no creation data
        p = reinterpret_cast<const BYTE*>(s + 1);
    }
    // A second assembly is a fresh block with the same content.
    std::vector<BYTE> first(reinterpret_cast<const BYTE*>(d), p);
    // The bytes were copied before this call, so the comparison does not read the first block
    // again.
    const DLGTEMPLATE* again = t.GetDlgTemplate();
    EXPECT_EQ(0, memcmp(first.data(), again, first.size()));
}

TEST(WinDlgTemplate, TextsOfAnyLengthAndCodePageConversion)
{
    WIN_DlgTemplate t;
    std::string longText(5000, 'x');
    longText += "\xE4\xF6\xFC";  // a-, o-, u-umlaut in code page 1252
    EXPECT_EQ(0, t.CreateHeader(0, 0, 10, 10, WS_POPUP, 0, longText.c_str()));
    EXPECT_EQ(1, t.CreateStatic(1, 0, 0, 5, 5, WS_CHILD, 0, longText.c_str()));
    const DLGTEMPLATE* d = t.GetDlgTemplate();
    ASSERT_NE(nullptr, d);
    // The two words skipped are the empty menu and class entries ahead of the title.
    const WCHAR* title = reinterpret_cast<const WCHAR*>(d + 1) + 2;
    ASSERT_EQ(5003u, wcslen(title));
    // Bytes above 0x7F must widen without their sign: 0xE4 becomes 0x00E4, not 0xFFE4.
    EXPECT_EQ(0x00E4, title[5000]);
    EXPECT_EQ(0x00FC, title[5002]);
}

TEST(WinDlgTemplate, UnitConversionsFollowTheBaseUnits)
{
    WIN_DlgTemplate t;
    LONG units = GetDialogBaseUnits();
    // A dialog unit is a quarter of the base width and an eighth of the base height: with a base
    // of 8 x 16, 100 pixels across are 50 units, and 100 units down are 200 pixels.
    EXPECT_EQ(MulDiv(100, 4, LOWORD(units)), t.ScreenToDlgX(100));
    EXPECT_EQ(MulDiv(100, HIWORD(units), 8), t.DlgToScreenY(100));
    ASSERT_EQ(1, t.SetDlgFont(8, "MS Sans Serif"));
    // Conversions stay inverse of each other (within rounding) with the bold font's units.
    EXPECT_GT(t.DlgToScreenX(400), 0);
    EXPECT_NEAR(400, t.ScreenToDlgX(t.DlgToScreenX(400)), 2);
    EXPECT_NEAR(400, t.ScreenToDlgY(t.DlgToScreenY(400)), 2);
}

}  // namespace
