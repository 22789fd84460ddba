// The editor's settings chain in the registry and the pen colours.
#include "pieceeditor/editor/OPT_Editor.h"
#include "pieceeditor/tests/EdRegistryFixture.h"
#include <gtest/gtest.h>

// Load may only read here: the key must still be missing afterwards, so the values checked below
// are the built-in defaults and not stored ones.
TEST_F(EditorRegistry, FreshRegistryGivesDefaultsAndWritesNothing)
{
    OPT_Editor o;
    o.Load(nullptr);
    EXPECT_FALSE(KeyThere());
    EXPECT_EQ(RGB(192, 192, 192), o.background);
    EXPECT_EQ(2, o.baseUnit);
    EXPECT_EQ(1, o.autoSaveWindow);
    EXPECT_EQ(0, o.infoWindow);
    EXPECT_EQ(0, o.markPieceOk);
    const OPT_Dilec& d = *o.GetPieceOptions();
    EXPECT_EQ(0, d.viewLineBreaks);
    EXPECT_EQ(1, d.viewPoints);
    EXPECT_EQ(0, d.viewFirstPoints);
    EXPECT_EQ(0, d.viewDoublePoints);
    const OPT_Line& l = *d.GetLineOptions();
    // The Table test expects this same colour for pen 7, so the unselected colours sit one place
    // below their pen number.
    EXPECT_EQ(RGB(0, 200, 200), l.pen[6]);
    EXPECT_EQ(RGB(255, 255, 255), l.selPen[0]);
    EXPECT_EQ(RGB(196, 0, 0), l.selPen[4]);
    EXPECT_EQ(0, l.lookDrawNumLine);
    const OPT_Bod& b = *l.GetPointOptions();
    EXPECT_EQ(1, b.typePoint);
    EXPECT_EQ(3, b.thinLook);
    EXPECT_EQ(RGB(192, 192, 192), b.normalCol);
    EXPECT_EQ(RGB(0, 0, 128), b.selectCol);
}

TEST_F(EditorRegistry, SaveAndLoadTheChainWithTheStoredTypes)
{
    {
        // The block ends this object's life before the second one loads, so the values can come
        // back only through the registry.
        OPT_Editor o;
        o.background = RGB(1, 2, 3);
        o.baseUnit = 7;
        o.infoWindow = 1;
        o.GetPieceOptions()->viewDoublePoints = 1;
        o.GetPieceOptions()->GetLineOptions()->selPen[8] = RGB(9, 8, 7);
        o.GetPieceOptions()->GetLineOptions()->lookViewAsToolW = 1;
        o.GetPieceOptions()->GetLineOptions()->GetPointOptions()->typePoint = 4;
        o.Save(nullptr);
    }
    OPT_RegOptions editor("Ombrel", "Sarvel\\EditPiece", "Editor");
    // The stored kind is checked as well as the value: a number goes in as a dword, a flag as a
    // bool and a colour as a string.
    EXPECT_TRUE(editor.IsDword("Base unit", 1));
    EXPECT_TRUE(editor.IsBool("Info window", 1));
    EXPECT_TRUE(editor.IsString("background of edit window", 1));
    char text[32] = {};
    editor.GetString("background of edit window", "", text, sizeof text, 1);
    // A colour is written as its red, green and blue parts in decimal with blanks between them, so
    // RGB(1, 2, 3) reads "1 2 3".
    EXPECT_STREQ("1 2 3", text);
    OPT_RegOptions line("Ombrel", "Sarvel\\EditPiece", "Line");
    EXPECT_TRUE(line.IsString("SPen0", 1));
    EXPECT_TRUE(line.IsBool("LookViewAsToolW", 1));
    OPT_Editor back;
    back.Load(nullptr);
    EXPECT_EQ(RGB(1, 2, 3), back.background);
    EXPECT_EQ(7, back.baseUnit);
    EXPECT_EQ(1, back.infoWindow);
    EXPECT_EQ(1, back.GetPieceOptions()->viewDoublePoints);
    EXPECT_EQ(RGB(9, 8, 7), back.GetPieceOptions()->GetLineOptions()->selPen[8]);
    EXPECT_EQ(1, back.GetPieceOptions()->GetLineOptions()->lookViewAsToolW);
    EXPECT_EQ(4, back.GetPieceOptions()->GetLineOptions()->GetPointOptions()->typePoint);
}

TEST_F(EditorRegistry, WindowPlacementFollowsAutoSave)
{
    HWND w = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, w);
    OPT_Editor o;
    // autoSaveWindow is left untouched for this call, so the placement has to be in the registry
    // afterwards.
    o.Save(w);
    OPT_RegOptions pos("Ombrel", "Sarvel\\EditPiece", "Window Positions");
    ASSERT_TRUE(pos.KeyExists(1));
    char stored[256] = {};
    const DWORD n = pos.GetBinary("Main", nullptr, 0, stored, sizeof stored, 1);
    char before[256] = {};
    memcpy(before, stored, sizeof stored);
    // Off: another placement is not stored.
    MoveWindow(w, 200, 150, 400, 300, FALSE);
    o.autoSaveWindow = 0;
    o.Save(w);
    // Both buffers start zeroed and are compared over their full size, so a longer, shorter or
    // changed block would all show up.
    char after[256] = {};
    const DWORD m = pos.GetBinary("Main", nullptr, 0, after, sizeof after, 1);
    EXPECT_EQ(n, m);
    EXPECT_EQ(0, memcmp(before, after, sizeof after));
    DestroyWindow(w);
}

// Colours repeat every eight pens: 9 expects the same as 1, and 0, -8 and 16 share one colour. Pen
// -3 is black whether selected or not.
TEST(PenColor, Table)
{
    OPT_Line l;
    struct {
        int pen, selected;
        COLORREF want;
    } cases[] = {
        {1, 0, RGB(0, 0, 0)},   {2, 0, RGB(0, 128, 0)}, {9, 0, RGB(0, 0, 0)},
        {16, 0, RGB(128, 0, 0)}, {0, 0, RGB(128, 0, 0)}, {-8, 0, RGB(128, 0, 0)},
        {-3, 0, RGB(0, 0, 0)},  {-3, 1, RGB(0, 0, 0)},  {3, 1, RGB(0, 0, 255)},
        {4, 1, RGB(196, 0, 0)}, {-16, 1, RGB(128, 0, 0)}, {7, 0, RGB(0, 200, 200)},
    };
    l.pen[0] = RGB(1, 1, 1);  // "Pen1" told apart from black
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pen);
        // Pens 1 and 9 leave remainder 1 and so expect the changed entry, which proves that the
        // array is read. In C++ -3 % 8 is -3 and -8 % 8 is 0, so the negative pens keep their
        // table value.
        const COLORREF want = (c.pen % 8 == 1 && !c.selected) ? RGB(1, 1, 1) : c.want;
        EXPECT_EQ(want, l.GetPenColor(c.pen, c.selected));
    }
}
