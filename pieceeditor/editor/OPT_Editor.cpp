// The piece editor's settings chain.
#include "pieceeditor/editor/OPT_Editor.h"

namespace {
// The four section classes pass the same Root and App to OPT_RegOptions and differ only in the
// section name, as does windowPos, so changing either string cuts the editor off from the values
// it stored before.
const char* const Root = "Ombrel";
const char* const App = "Sarvel\\EditPiece";
const uint32_t User = 1;  // HKEY_CURRENT_USER

// Zero-based: entry 0 is the default of "Pen1" and entry 7 that of "Pen8".
const COLORREF PenDefaults[OPT_Line::PEN_COUNT] = {
    RGB(0, 0, 0), RGB(0, 128, 0), RGB(0, 0, 128), RGB(255, 0, 0),
    RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 200, 200), RGB(128, 0, 0)};
// One entry more than PenDefaults, because entry 0 belongs to "SPen0". Entry k is therefore the
// selected colour of pen k, with no shift by one.
const COLORREF SelPenDefaults[OPT_Line::PEN_COUNT + 1] = {
    RGB(255, 255, 255), RGB(128, 128, 128), RGB(0, 255, 0), RGB(0, 0, 255), RGB(196, 0, 0),
    RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 255, 255), RGB(128, 0, 0)};
}  // namespace

OPT_Bod::OPT_Bod()
    : OPT_RegOptions(Root, App, "Point"), typePoint(1), thinLook(3),
      normalCol(RGB(192, 192, 192)), selectCol(RGB(0, 0, 128))
{
}

OPT_Bod::~OPT_Bod() = default;

void OPT_Bod::Load()
{
    // The constructor's value is handed in as the fallback, so the defaults must be in place
    // before Load runs.
    typePoint = GetInt("TypePoint", typePoint, User);
    thinLook = GetInt("ThinLook", thinLook, User);
    normalCol = GetColor("NormalCol", normalCol, User);
    selectCol = GetColor("SelectCol", selectCol, User);
}

void OPT_Bod::Save() const
{
    WriteInt("TypePoint", typePoint, User);
    WriteInt("ThinLook", thinLook, User);
    WriteColor("NormalCol", normalCol, User);
    WriteColor("SelectCol", selectCol, User);
}

OPT_Line::OPT_Line() : OPT_RegOptions(Root, App, "Line"), lookDrawNumLine(0), lookViewAsToolW(0), point(new OPT_Bod)
{
    for (int i = 0; i < PEN_COUNT; ++i)
        pen[i] = PenDefaults[i];
    for (int i = 0; i <= PEN_COUNT; ++i)
        selPen[i] = SelPenDefaults[i];
}

// The line section owns its point section. Copying is deleted in the header, so the pointer is
// released just once.
OPT_Line::~OPT_Line() { delete point; }

void OPT_Line::Load()
{
    // The longest name built here is "SPen8", five characters and the terminator, well within the
    // buffer.
    char name[16];
    for (int i = 0; i < PEN_COUNT; ++i) {
        wsprintfA(name, "Pen%d", i + 1);
        pen[i] = GetColor(name, pen[i], User);
    }
    for (int i = 0; i <= PEN_COUNT; ++i) {
        wsprintfA(name, "SPen%d", i);
        selPen[i] = GetColor(name, selPen[i], User);
    }
    // The flags are bytes, so the answer is brought to exactly 0 or 1 before it is stored.
    lookDrawNumLine = GetBool("LookDrawNumLine", lookDrawNumLine, User) ? 1 : 0;
    lookViewAsToolW = GetBool("LookViewAsToolW", lookViewAsToolW, User) ? 1 : 0;
    point->Load();
}

void OPT_Line::Save() const
{
    char name[16];
    for (int i = 0; i < PEN_COUNT; ++i) {
        wsprintfA(name, "Pen%d", i + 1);
        WriteColor(name, pen[i], User);
    }
    for (int i = 0; i <= PEN_COUNT; ++i) {
        wsprintfA(name, "SPen%d", i);
        WriteColor(name, selPen[i], User);
    }
    WriteBool("LookDrawNumLine", lookDrawNumLine, User);
    WriteBool("LookViewAsToolW", lookViewAsToolW, User);
    point->Save();
}

// Pen 13 gives k = 5, which reads pen[4], or selPen[5] when selected. Pen 16 gives k = 8 and reads
// pen[7] or selPen[8]. Pen -3 keeps k = -3 and draws black.
COLORREF OPT_Line::GetPenColor(int penNumber, int selected) const
{
    int k = penNumber % 8;  // keeps the sign of the pen number
    // This test must come before the one for negatives: -8 also leaves 0 and so is drawn as pen 8,
    // not black.
    if (k == 0)
        k = 8;
    if (k < 0)
        return RGB(0, 0, 0);
    return selected ? selPen[k] : pen[k - 1];
}

OPT_Dilec::OPT_Dilec()
    : OPT_RegOptions(Root, App, "Piece"), line(new OPT_Line), viewLineBreaks(0), viewPoints(1),
      viewFirstPoints(0), viewDoublePoints(0)
{
}

OPT_Dilec::~OPT_Dilec() { delete line; }

void OPT_Dilec::Load()
{
    // This loads the point section too, since OPT_Line::Load ends by loading its own point
    // options.
    line->Load();
    viewPoints = GetBool("View Points", viewPoints, User);
    viewLineBreaks = GetBool("View Line Breaks", viewLineBreaks, User);
    viewFirstPoints = GetBool("View First Points", viewFirstPoints, User);
    viewDoublePoints = GetBool("View Double Points", viewDoublePoints, User);
}

void OPT_Dilec::Save() const
{
    line->Save();
    WriteBool("View Points", viewPoints, User);
    WriteBool("View Line Breaks", viewLineBreaks, User);
    WriteBool("View First Points", viewFirstPoints, User);
    WriteBool("View Double Points", viewDoublePoints, User);
}

OPT_Editor::OPT_Editor()
    : OPT_RegOptions(Root, App, "Editor"), piece(new OPT_Dilec), background(RGB(192, 192, 192)),
      windowPos(Root, App, "Window Positions"), baseUnit(2), autoSaveWindow(1), infoWindow(0),
      markPieceOk(0)
{
}

OPT_Editor::~OPT_Editor() { delete piece; }

void OPT_Editor::Load(HWND window)
{
    background = GetColor("background of edit window", background, User);
    baseUnit = GetInt("Base unit", baseUnit, User);
    autoSaveWindow = GetBool("auto save win param", autoSaveWindow, User);
    infoWindow = GetBool("Info window", infoWindow, User);
    markPieceOk = GetBool("Mark Piece as Ok", markPieceOk, User);
    // Restoring depends only on having a window. autoSaveWindow is not asked here; it governs
    // storing alone.
    if (window)
        windowPos.Restore("Main", window);
    piece->Load();
}

void OPT_Editor::Save(HWND window) const
{
    WriteInt("Base unit", baseUnit, User);
    WriteBool("auto save win param", autoSaveWindow, User);
    WriteColor("background of edit window", background, User);
    WriteBool("Info window", infoWindow, User);
    WriteBool("Mark Piece as Ok", markPieceOk, User);
    // The switch itself is written above in either case, so turning it off is remembered while the
    // last stored placement stays as it was.
    if (autoSaveWindow && window)
        windowPos.Save("Main", window);
    piece->Save();
}
