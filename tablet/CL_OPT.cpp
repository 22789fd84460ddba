// The tablet module's registry settings.
#include "tablet/CL_OPT.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds the tablet settings in memory and moves them to and from the registry value by value. The
// constructor first fills the fields with defaults, and Load then hands the present numbers to the
// registry reader as fallbacks, so it counts on a seeded object. Save writes the fields back
// except the three default texts, which SaveDefaults stores. The table here is indexed by button
// and holds function codes: button 0 gets 10, and a 0 leaves buttons 4 and 10 without a function.
const uint32_t CL_OPT::DEFAULT_BUTTON_FUNCTIONS[16] = {10, 20, 30, 40, 0,  50, 41, 60,
                                                       70, 80, 0,  51, 52, 53, 90, 100};

namespace {

const DWORD RTS_HANDSHAKE = 2;

}  // namespace

static_assert(sizeof(DCB) == 28, "DCB is 28 bytes");

CL_OPT::CL_OPT(const char* root, const char* application, const char* section)
    : OPT_RegOptions(root, application, section), placement(root, application, "Window Positions")
{
    lastDir[0] = 0;
    // SetDefault fills only five members of the DCB, so the others must be zeroed before it runs.
    std::memset(&port, 0, sizeof port);
    port.DCBlength = sizeof port;
    // The selectors run from 1 to 12 without a gap; a new one has to lie between these two ends to
    // be seeded here.
    for (int f = DEF_AUTOSAVE; f <= DEF_BUTTON_FUNCTIONS; ++f)
        SetDefault(f);
    lstrcpynA(defaultStyle, "Digitized", sizeof defaultStyle);
    defaultSize[0] = 0;
    defaultWidth[0] = 0;
}

CL_OPT::~CL_OPT() = default;

// Must run after a change of comPort, or the text goes stale. The remainder keeps two digits, so
// the text takes at most six of the eight bytes: 12 gives COM12 and 102 gives COM2.
void CL_OPT::RefreshComText()
{
    snprintf(comText, sizeof comText, "COM%1u", unsigned(comPort % 100));
}

void CL_OPT::SetDefault(int field)
{
    switch (field) {
    case DEF_AUTOSAVE: autoSavePlacement = 1; break;
    case DEF_BASE_UNIT: baseUnit = 7; break;
    case DEF_X_SIZE: xSize = 18000; break;
    case DEF_Y_SIZE: ySize = 12000; break;
    case DEF_TRACE_SPACE: traceSpace = 80.0f; break;
    case DEF_COM:
        comPort = 2;
        RefreshComText();
        break;
    case DEF_PORT:
        port.BaudRate = 9600;
        port.ByteSize = 8;
        port.Parity = 0;
        // In a DCB the value 0 means one stop bit, not none.
        port.StopBits = 0;
        port.fRtsControl = RTS_HANDSHAKE;
        break;
    case DEF_USE_SPLINE: useSpline = 0; break;
    case DEF_SMOOTHING: smoothingPoints = 2; break;
    case DEF_CURSOR_BUTTONS: cursorButtons = 16; break;
    case DEF_TABLET_TYPE: tabletType = TABLET_UNIVERSAL; break;
    case DEF_BUTTON_FUNCTIONS:
        std::memcpy(buttonFunctions, DEFAULT_BUTTON_FUNCTIONS, sizeof buttonFunctions);
        break;
    default: break;
    }
}

void CL_OPT::Load(HWND window)
{
    xSize = GetDword("x_size", xSize, HIVE);
    ySize = GetDword("y_size", ySize, HIVE);
    traceSpace = float(GetDouble("Trace space", double(traceSpace), HIVE));
    baseUnit = GetDword("Base unit", baseUnit, HIVE);
    autoSavePlacement = 1;
    comPort = GetDword("COM", comPort, HIVE);
    RefreshComText();
    port.BaudRate = GetDword("BaudRate", port.BaudRate, HIVE);
    port.ByteSize = BYTE(GetDword("ByteSize", port.ByteSize, HIVE));
    port.Parity = BYTE(GetDword("Parity", port.Parity, HIVE));
    port.StopBits = BYTE(GetDword("StopBits", port.StopBits, HIVE));
    // The DCB field is two bits wide, so a stored 6 is cut to 2.
    port.fRtsControl = GetDword("RtsControl", port.fRtsControl, HIVE) & 3u;
    useSpline = uint32_t(GetBool("Use spline", int(useSpline != 0), HIVE));
    smoothingPoints = GetDword("Smoothing points", smoothingPoints, HIVE);
    cursorButtons = GetDword("Digi cursor type", cursorButtons, HIVE);
    tabletType = GetDword("Tablet type", tabletType, HIVE);
    GetString("general", "", lastDir, sizeof lastDir, HIVE);
    GetString("default style", "Digitized", defaultStyle, 34, HIVE);
    GetString("default size", "", defaultSize, 9, HIVE);
    GetString("default width", "", defaultWidth, 9, HIVE);
    // Read into a local array first, so that a value of another size cannot leave the button table
    // half replaced; only a full 64 bytes are taken over.
    uint32_t functions[16];
    if (GetBinary("CursorButtonsFc", nullptr, 0, functions, sizeof functions, HIVE) == sizeof functions)
        std::memcpy(buttonFunctions, functions, sizeof buttonFunctions);
    if (window)
        placement.Restore("Main", window);
}

void CL_OPT::Save(HWND window)
{
    WriteDword("x_size", xSize, HIVE);
    WriteDword("y_size", ySize, HIVE);
    WriteDouble("Trace space", double(traceSpace), HIVE);
    WriteDword("Base unit", baseUnit, HIVE);
    WriteBool("auto save win param", autoSavePlacement ? 1 : 0, HIVE);
    WriteDword("COM", comPort, HIVE);
    WriteDword("BaudRate", port.BaudRate, HIVE);
    WriteDword("ByteSize", port.ByteSize, HIVE);
    WriteDword("Parity", port.Parity, HIVE);
    WriteDword("StopBits", port.StopBits, HIVE);
    WriteDword("RtsControl", DWORD(port.fRtsControl), HIVE);
    WriteBool("Use spline", useSpline ? 1 : 0, HIVE);
    WriteDword("Smoothing points", smoothingPoints, HIVE);
    WriteDword("Digi cursor type", cursorButtons, HIVE);
    WriteDword("Tablet type", tabletType, HIVE);
    WriteBinary("CursorButtonsFc", buttonFunctions, sizeof buttonFunctions, HIVE);
    WriteString("general", lastDir, HIVE);
    if (window && autoSavePlacement)
        placement.Save("Main", window);
}

void CL_OPT::SaveLastDir(const char* path)
{
    if (!path)
        return;
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
    // The directory part keeps its trailing backslash: C:\Work\a.txt gives C:\Work\. The result is
    // written at once, without waiting for Save.
    _splitpath(path, drive, dir, nullptr, nullptr);
    snprintf(lastDir, sizeof lastDir, "%s%s", drive, dir);
    WriteString("general", lastDir, HIVE);
}

// Load reads these three texts but Save does not write them, so a change to them is lost unless
// this is called.
void CL_OPT::SaveDefaults()
{
    WriteString("default style", defaultStyle, HIVE);
    WriteString("default size", defaultSize, HIVE);
    WriteString("default width", defaultWidth, HIVE);
}
