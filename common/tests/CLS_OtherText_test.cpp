/*
 * Checks a text item that owns its character buffer and carries a position, angle, size, mode,
 * pen, record and box. The text is null only until it is first set or copied into; after that a
 * missing text is stored as a single blank. Copies duplicate the buffer and moves hand it over,
 * and neither carries the position's attributes. The remaining tests fix the conversions between
 * size and height and between vector and angle, and which fields equality looks at.
 */
#include "common/CLS_OtherText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

TEST(CLS_OtherText, DefaultsAndConstruction)
{
    CLS_OtherText t;
    EXPECT_EQ(nullptr, t.GetText());
    EXPECT_EQ(1, t.GetTextPen());
    EXPECT_EQ(0, t.GetMode());
    EXPECT_EQ(30, t.GetSize());
    EXPECT_EQ(0, t.GetPointIndex());
    EXPECT_EQ(0.0f, t.GetAngle());
    EXPECT_EQ(0, t.GetRecord());
    EXPECT_EQ(0.0f, t.GetBoxLength());
    EXPECT_NEAR(0.5334f, t.GetHeight(), 1e-5f);  // 30 * 7 thousandths of an inch

    const tagLPOINT lp(120, -40);
    // Read back below, 7 is the record, 90 the angle, 5 the point index, 40 the size and the 1
    // after it the mode. A tagLPOINT carries no attributes, so the pen reads 0.
    CLS_OtherText a("Style 12", &lp, 7, 90.0f, 5, 40, 1, 1);
    EXPECT_STREQ("Style 12", a.GetText());
    EXPECT_EQ(120.0f, a.GetPosTxt_X());
    EXPECT_EQ(-40.0f, a.GetPosTxt_Y());
    EXPECT_EQ(0, a.GetPosition()->atr.GetTypPenAll());
    EXPECT_EQ(7, a.GetRecord());
    EXPECT_EQ(90.0f, a.GetAngle());
    EXPECT_EQ(5, a.GetPointIndex());
    EXPECT_EQ(40, a.GetSize());
    EXPECT_EQ(1, a.GetMode());

    ATR atr;
    atr.SetPen(9, 1);
    const tagAPOINT ap(1.5f, 2.5f, atr);
    CLS_OtherText b(nullptr, &ap, 23, 0.0f, 0, 30, 0, 1);
    EXPECT_STREQ(" ", b.GetText());  // never null once set
    EXPECT_EQ(9, b.GetPosition()->atr.GetTypPenAll());
    EXPECT_EQ(1.5f, b.GetPosTxt_X());
}

TEST(CLS_OtherText, TextOwnership)
{
    CLS_OtherText t;
    // Free returns 0 when there was no text to release and 1 when there was.
    EXPECT_EQ(0, t.Free());
    EXPECT_EQ(nullptr, t.SetText(nullptr));  // stores the blank, reports null
    ASSERT_NE(nullptr, t.GetText());
    EXPECT_STREQ(" ", t.GetText());
    // HeapSize is asked about the process heap, so the text must be allocated there. The blank and
    // its terminator need 2 bytes, and the block has one more.
    EXPECT_EQ(3u, HeapSize(GetProcessHeap(), 0, t.GetText()));
    EXPECT_STREQ("Heel", t.SetText("Heel"));
    // Setting a text from its own buffer must not read freed memory.
    t.SetText(t.GetText());
    EXPECT_STREQ("Heel", t.GetText());
    // The source starts inside the buffer being replaced, so the new text has to be copied before
    // the old block is released.
    t.SetText(t.GetText() + 2);
    EXPECT_STREQ("el", t.GetText());
    EXPECT_EQ(1, t.Free());
    EXPECT_EQ(nullptr, t.GetText());

    CLS_OtherText src;
    src.SetText("");
    CLS_OtherText copy(src);
    EXPECT_STREQ("", copy.GetText());  // an empty text stays empty
    CLS_OtherText fromNull;
    fromNull = CLS_OtherText();
    EXPECT_STREQ(" ", fromNull.GetText());

    // Copies own their text.
    std::vector<CLS_OtherText> many(3);
    many[0].SetText("A");
    many[1] = many[0];
    many[0].SetText("B");
    EXPECT_STREQ("A", many[1].GetText());
    // Self-assignment must not release the text before it has been copied.
    many[1] = many[1];
    EXPECT_STREQ("A", many[1].GetText());
}

// A move gives what a copy gives, the text itself passing over: the readers hand their text
// tables over by moves, and a vector that grows moves its blocks.
TEST(CLS_OtherText, AMoveGivesWhatACopyGives)
{
    // Pen and attribute are set to non-zero values so that the zeros expected in the copies show
    // they were dropped.
    ATR a;
    a.SetPenAll(9);
    a.SetAtr(5);
    const tagAPOINT pos(12.5f, 40.0f, a);
    CLS_OtherText src("Heel", &pos, 23, 45.0f, 5, 40, 1, 2);
    src.SetBox(3.0f, 4.0f);
    const CLS_OtherText copy(src);
    // The address is kept because the moves are judged by it: equal characters in a new buffer
    // would not pass.
    char* const text = src.GetText();
    CLS_OtherText moved(std::move(src));
    EXPECT_EQ(text, moved.GetText());
    EXPECT_EQ(nullptr, src.GetText());
    CLS_OtherText assigned;
    assigned.SetText("old");
    assigned = std::move(moved);
    EXPECT_EQ(text, assigned.GetText());
    // The cast gives both list elements the same pointer type, which the loop's initializer list
    // needs.
    for (const CLS_OtherText* t : {&copy, static_cast<const CLS_OtherText*>(&assigned)}) {
        EXPECT_TRUE(*t == copy);
        EXPECT_EQ(3.0f, t->GetBoxLength());
        EXPECT_EQ(4.0f, t->GetBoxWidth());
        EXPECT_EQ(23, t->GetRecord());
        // The position's attributes are not carried, by a copy or a move.
        EXPECT_EQ(0, t->GetPosition()->atr.GetTypPenAll());
        EXPECT_EQ(0, t->GetPosition()->atr.GetAtr());
    }
    // One without a text gives the blank, as a copy of it does.
    CLS_OtherText blank;
    blank = CLS_OtherText();
    EXPECT_STREQ(" ", blank.GetText());
    CLS_OtherText empty;
    CLS_OtherText fromBlank(std::move(empty));
    EXPECT_STREQ(" ", fromBlank.GetText());

    // No capacity is reserved, so the vector has to relocate its elements several times on the way
    // to 40.
    std::vector<CLS_OtherText> grown;
    for (int i = 0; i < 40; ++i)
        grown.emplace_back(std::to_string(i).c_str(), &pos, 3, 0.0f, i, 30, 0, 1);
    for (int i = 0; i < 40; ++i) {
        EXPECT_STREQ(std::to_string(i).c_str(), grown[size_t(i)].GetText());
        EXPECT_EQ(i, grown[size_t(i)].GetPointIndex());
    }
}

TEST(CLS_OtherText, HeightInCentimetres)
{
    struct Case { float cm; int size; };
    // One size unit is 7 thousandths of an inch, about 0.01778 cm, and the quotient is cut off,
    // not rounded. 1 cm gives 56.24, stored as 56; 0.5334 falls just short of 30 and gives 29,
    // while 0.5335 gives 30.
    const Case cases[] = {{1.0f, 56}, {0.5334f, 29}, {0.5335f, 30}, {2.54f, 142}, {0.0f, 0}, {0.01f, 0}};
    for (const Case& c : cases) {
        CLS_OtherText t;
        // SetHeight returns the height it was given, not the height of the stored size: 1 cm
        // becomes size 56, which reads back as about 0.9957.
        EXPECT_EQ(c.cm, t.SetHeight(c.cm));
        EXPECT_EQ(c.size, t.GetSize()) << c.cm;
    }
    CLS_OtherText t;
    t.SetSize(56);
    EXPECT_NEAR(56 * 7 * 0.002540031f, t.GetHeight(), 1e-5f);
}

TEST(CLS_OtherText, AngleOfAVector)
{
    struct Case { float dx, dy, angle; };
    // The results do not share one range. Straight left is -180, but straight down is 270 and not
    // -90, and a zero vector counts as vertical and gives 90.
    const Case cases[] = {
        {1, 0, 0},     {1, 1, 45},    {0, 1, 90},    {-1, 1, 135}, {-1, 0, -180},
        {-1, -1, -135}, {0, -1, 270}, {1, -1, -45},  {0, 0, 90},   {3, 4, 53.130102f},
    };
    for (const Case& c : cases) {
        CLS_OtherText t;
        t.SetAngle(c.dx, c.dy);
        EXPECT_NEAR(c.angle, t.GetAngle(), 1e-4f) << c.dx << "," << c.dy;
    }
}

TEST(CLS_OtherText, BoxDirection)
{
    struct Case { float angle, dx, dy; };
    const float r = 0.57735027f;  // tan 30
    // The longer component is scaled to 1 or -1 and the other follows in proportion, so this is
    // not a unit vector. At 60 degrees, 0.5 and 0.866 become 0.577 and 1. Angles beyond a full
    // turn or below zero wrap round, as 405 does to 45.
    const Case cases[] = {
        {0, 1, 0},      {90, 0, 1},      {180, -1, 0},    {270, 0, -1},    {360, 1, 0},
        {60, r, 1},     {150, -1, r},    {45, 1, 1},      {135, -1, 1},    {225, -1, -1},
        {315, 1, -1},   {405, 1, 1},     {30, 1, r},      {240, -r, -1},   {330, 1, -r},
        {-30, 1, -r},   {-100, -0.17632698f, -1},  {-90, 0, -1},  {-270, 0, 1},  {720, 1, 0},
    };
    for (const Case& c : cases) {
        CLS_OtherText t;
        t.SetAngle(c.angle);
        // Preset to a value no case expects, so an output left unwritten fails.
        float dx = 9, dy = 9;
        t.GetBoxDirection(&dx, &dy);
        EXPECT_NEAR(c.dx, dx, 1e-5f) << c.angle;
        EXPECT_NEAR(c.dy, dy, 1e-5f) << c.angle;
    }
}

TEST(CLS_OtherText, EqualityIgnoresBoxAndRecord)
{
    const tagLPOINT p(10, 20);
    CLS_OtherText a("Size 38", &p, 9, 30.0f, 2, 30, 0, 1);
    CLS_OtherText b(a);
    EXPECT_TRUE(a == b);
    b.SetBox(100.0f, 12.0f);
    b.SetRecord(3);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_EQ(100.0f, b.GetBoxLength());
    EXPECT_EQ(12.0f, b.GetBoxWidth());

    using Change = void (*)(CLS_OtherText&);
    // Each entry alters one compared property, and the two position entries move y and x
    // separately, so a field left out of the comparison shows up by its index.
    const Change changes[] = {
        [](CLS_OtherText& t) { t.SetText("size 38"); },  // case counts
        [](CLS_OtherText& t) { t.SetTextPen(2); },
        [](CLS_OtherText& t) { t.SetMode(1); },
        [](CLS_OtherText& t) { t.SetSize(31); },
        [](CLS_OtherText& t) { t.SetPointIndex(3); },
        [](CLS_OtherText& t) { t.SetPosition(10.0f, 20.5f); },
        [](CLS_OtherText& t) { t.SetPosition(tagAPOINT(10.5f, 20.0f, ATR())); },
        [](CLS_OtherText& t) { t.SetAngle(30.5f); },
    };
    for (size_t i = 0; i < sizeof changes / sizeof changes[0]; ++i) {
        // A fresh copy for each change, so that an earlier difference can't hide a later one.
        CLS_OtherText c(a);
        changes[i](c);
        EXPECT_TRUE(a != c) << i;
    }
}
