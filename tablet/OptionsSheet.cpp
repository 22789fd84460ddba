// The options sheet of the module's settings: three pages on working copies that each page
// loads when it opens; Apply writes every setting of the module.
#include "tablet/OptionsSheet.h"
#include "tablet/CL_OPT.h"
#include "tablet/CursorButtons.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseRes.h"
#include "tablet/Digitizer.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/WinProc.h"
#include <commctrl.h>
#include <algorithm>
#include <memory>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The working copies of one showing of the sheet, shared by its pages.
struct Working {
    uint32_t unit = MTH_Units::INCH;
    float spacing = 80.0f;  // thousandths of an inch
    uint32_t smoothing = 2;
    bool useSpline = false;
    // Set while the operator types and used up when the field loses the focus, so that just
    // leaving the field does not write its rounded text back.
    bool spacingEdited = false;
    uint32_t xSize = 18000, ySize = 12000;
    uint32_t com = 2;
    int baud = 5;  // 2..7: 1200, 2400, 4800, 9600, 19200, 38400
    DCB port = {};
    // 16 or 4 buttons, 0 for a pen.
    uint32_t cursor = 16;
    // The tablet's number as MakeDigitizer takes it; 0 is Universal.
    uint32_t type = 0;
    bool sizeEdited = false;
    // One function code for each cursor button, 0 for an unused button.
    uint32_t codes[16] = {};
};

// A page of the sheet over the sheet's working copies; Apply writes them.
class OptionsPage : public sv::PropertyPage {
public:
    OptionsPage(HINSTANCE module, const char* templateName, const char* title, Working* work)
        : PropertyPage(module, templateName, title), m_work(work)
    {
    }
    Working& Work() const { return *m_work; }

protected:
    virtual void Apply(HWND page) = 0;

    // Runs the page's own Apply and reports success to the sheet in each case, so a page cannot
    // hold the sheet open from here.
    LONG_PTR OnApply() override
    {
        Apply(m_hDlg);
        return PSNRET_NOERROR;
    }

private:
    Working* m_work;
};

// A page of the sheet made by its own procedure for a caller's PROPSHEETPAGE (its lParam the
// working copies), deleted with its window.
template <class Page> class OwnedPage : public Page {
public:
    explicit OwnedPage(Working* work) : Page(nullptr, nullptr, nullptr, work) {}

    static INT_PTR Proc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // A page object is made just for WM_INITDIALOG on a window that has none yet; for other
        // messages made stays null and Dispatch gets the window handle to work with. lParam is a
        // PROPSHEETPAGE pointer in that one message, so it must not be read as one elsewhere.
        OwnedPage* made = nullptr;
        if (msg == WM_INITDIALOG && !sv::DialogObject::FromHandle(page)) {
            const auto* described = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
            made = new (std::nothrow) OwnedPage(described ? reinterpret_cast<Working*>(described->lParam) : nullptr);
        }
        return sv::DialogObject::Dispatch(made, page, msg, wParam, lParam);
    }

protected:
    // The object came from new in Proc and nobody else holds it. The pages that ShowOptionsSheet
    // makes are not of this class and belong to its unique_ptrs.
    void OnFinalMessage() override { delete this; }
};

// The page object bound to a page, and the sheet's working copies it carries.
OptionsPage& PageOf(HWND page)
{
    // Needs a window with a bound page object; a bound object of another class makes the reference
    // cast throw std::bad_cast.
    return dynamic_cast<OptionsPage&>(*sv::DialogObject::FromHandle(page));
}

Working& Work(HWND page)
{
    return PageOf(page).Work();
}

// Working::baud is the index in this table plus 2, so 9600 at index 3 is choice 5. The order must
// match the consecutive ids of the baud buttons.
const DWORD kBauds[6] = {1200, 2400, 4800, 9600, 19200, 38400};

struct FunctionName {
    int32_t code;
    const char* name;
};
// The cursor functions in the order of the function table, "Unused" last.
const FunctionName kFunctionNames[] = {
    {10, "Curve point"}, {20, "Turn point"}, {30, "Stencil point"}, {40, "New line"},
    {41, "New Line with line number"}, {50, "Drill point"}, {51, "Drill point Layer 2"},
    {52, "Drill point Layer 3"}, {53, "Drill point Layer 4"}, {60, "Grading point"}, {70, "Axis"},
    {80, "Rub out"}, {90, "Start or close boundary line"}, {100, "Close line"}, {110, "End line"},
};

// Looks a code up in the table above; a code that is not there gets an empty name, not null, so
// the result can go straight into a list box.
const char* FunctionName(int32_t code)
{
    for (const auto& f : kFunctionNames)
        if (f.code == code)
            return f.name;
    return "";
}

MTH_Units::UNITS Unit(HWND page)
{
    // Any unit other than inches is shown as centimetres, so the pages deal with two units.
    return Work(page).unit == MTH_Units::INCH ? MTH_Units::INCH : MTH_Units::CM;
}

// A length of thousandths of an inch in the chosen unit, and back.
void ShowLength(HWND page, int id, int labelId, double thou)
{
    // Lengths stay in thousandths of an inch in the working copies and are converted just for
    // display: 80 shows as 0.08 in inches and as 0.20 in centimetres.
    const MTH_Units units(MTH_Units::MILS);
    char text[64];
    snprintf(text, sizeof text, "%.2f", double(units.ToUnit(Unit(page), float(thou))));
    SetDlgItemTextA(page, id, text);
    SetDlgItemTextA(page, labelId, MTH_Units::GetShortName(Unit(page)));
}

bool ReadLength(HWND page, int id, double* thou)
{
    char text[64] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    char* end = nullptr;
    const double v = strtod(text, &end);
    // strtod that read no number leaves end at the start; the caller's value is then untouched.
    // Text after a leading number is ignored.
    if (end == text)
        return false;
    const MTH_Units units(MTH_Units::MILS);
    *thou = double(units.FromUnit(Unit(page), float(v)));
    return true;
}

// Leaving a page is always allowed; Apply writes, Cancel does nothing.
void WriteAll(CL_OPT& o)
{
    // The port's text is refreshed before the save that follows it.
    o.RefreshComText();
    o.Save(DigiMainWindow());
}

// ---- Miscellaneous ----------------------------------------------------------------------------

void MiscShow(HWND page)
{
    ShowLength(page, IDC_MISC_SPACING, IDC_MISC_UNIT, Work(page).spacing);
    CheckRadioButton(page, IDC_MISC_METRICS, IDC_MISC_IMPERIAL,
                     Work(page).unit == MTH_Units::INCH ? IDC_MISC_IMPERIAL : IDC_MISC_METRICS);
    SetDlgItemInt(page, IDC_MISC_POINTS, Work(page).smoothing, FALSE);
    CheckDlgButton(page, IDC_MISC_USESPLINE, Work(page).useSpline ? BST_CHECKED : BST_UNCHECKED);
    PageOf(page).Enable(IDC_MISC_POINTS, Work(page).useSpline);
    // The button's state is taken from the check box, so callers must set the auto-save box before
    // they call MiscShow.
    PageOf(page).Enable(IDC_MISC_SAVEWINDOW, IsDlgButtonChecked(page, IDC_MISC_AUTOSAVE) != BST_CHECKED);
    // Cleared last: setting the text above sends EN_CHANGE, which marks the field as edited if it
    // has the focus.
    Work(page).spacingEdited = false;
}

// Copies this page's settings into the module's options and saves them. Fields of the other pages
// are left as they stand in the options, so edits there are not written by this call.
void MiscApply(HWND page)
{
    CL_OPT* o = DigiOptions();
    if (!o)
        return;
    o->baseUnit = Work(page).unit;
    o->traceSpace = Work(page).spacing;
    o->smoothingPoints = Work(page).smoothing;
    o->useSpline = Work(page).useSpline ? 1 : 0;
    // This setting has no working copy; the check box itself holds it until Apply.
    o->autoSavePlacement = IsDlgButtonChecked(page, IDC_MISC_AUTOSAVE) == BST_CHECKED ? 1 : 0;
    WriteAll(*o);
}

void MiscCommand(HWND page, int id, int code)
{
    switch (id) {
    case IDC_MISC_DEFAULT:
        // Checked before MiscShow, which derives the state of the save-window button from it.
        CheckDlgButton(page, IDC_MISC_AUTOSAVE, BST_CHECKED);
        Work(page).spacing = 80.0f;
        Work(page).unit = MTH_Units::INCH;
        Work(page).useSpline = false;
        Work(page).smoothing = 2;
        MiscShow(page);
        PageOf(page).Changed();
        break;
    case IDC_MISC_SAVEWINDOW:
        if (CL_OPT* o = DigiOptions())
            if (HWND main = DigiMainWindow())
                o->placement.Save("Main", main);
        break;
    case IDC_MISC_AUTOSAVE:
        PageOf(page).Enable(IDC_MISC_SAVEWINDOW, IsDlgButtonChecked(page, IDC_MISC_AUTOSAVE) != BST_CHECKED);
        PageOf(page).Changed();
        break;
    case IDC_MISC_SPACING:
        // EN_CHANGE also comes when the program sets the text. The focus test keeps a redisplay,
        // such as after a change of unit, from counting as typing.
        if (code == EN_CHANGE && GetFocus() == GetDlgItem(page, IDC_MISC_SPACING)) {
            Work(page).spacingEdited = true;
        } else if (code == EN_KILLFOCUS && Work(page).spacingEdited) {
            double thou;
            // Text without a number keeps the former spacing.
            if (ReadLength(page, IDC_MISC_SPACING, &thou))
                Work(page).spacing = float(thou);
            Work(page).spacingEdited = false;
            PageOf(page).Changed();
        }
        break;
    case IDC_MISC_IMPERIAL:
    case IDC_MISC_METRICS:
        if (code == BN_CLICKED) {
            Work(page).unit = IsDlgButtonChecked(page, IDC_MISC_IMPERIAL) == BST_CHECKED ? MTH_Units::INCH : MTH_Units::CM;
            // The spacing itself does not change, only its display. A typed value has been taken
            // over by then, as the click moved the focus out of the field.
            ShowLength(page, IDC_MISC_SPACING, IDC_MISC_UNIT, Work(page).spacing);
            PageOf(page).Changed();
        }
        break;
    case IDC_MISC_USESPLINE:
        Work(page).useSpline = IsDlgButtonChecked(page, IDC_MISC_USESPLINE) == BST_CHECKED;
        PageOf(page).Enable(IDC_MISC_POINTS, Work(page).useSpline);
        PageOf(page).Changed();
        break;
    case IDC_MISC_POINTS:
        if (code == EN_KILLFOCUS) {
            BOOL ok = FALSE;
            const UINT v = GetDlgItemInt(page, IDC_MISC_POINTS, &ok, FALSE);
            // Text that is no unsigned number is ignored, and an unchanged one does not mark the
            // page.
            if (ok && v != Work(page).smoothing) {
                Work(page).smoothing = v;
                PageOf(page).Changed();
            }
        }
        break;
    default:
        break;
    }
}

class MiscPage : public OptionsPage {
public:
    using OptionsPage::OptionsPage;

protected:
    BOOL OnInit() override
    {
        const HWND page = m_hDlg;
        CL_OPT* o = DigiOptions();
        // Without options the page shows the defaults of Working.
        if (o) {
            Work().unit = o->baseUnit == MTH_Units::INCH ? MTH_Units::INCH : MTH_Units::CM;
            Work().spacing = o->traceSpace;
            Work().smoothing = o->smoothingPoints;
            Work().useSpline = o->useSpline != 0;
            CheckDlgButton(page, IDC_MISC_AUTOSAVE, o->autoSavePlacement ? BST_CHECKED : BST_UNCHECKED);
        }
        MiscShow(page);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        MiscCommand(m_hDlg, id, code);
        return TRUE;
    }

    void Apply(HWND page) override { MiscApply(page); }
};

}  // namespace

INT_PTR CALLBACK MiscPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedPage<MiscPage>::Proc(page, msg, wParam, lParam);
}

// ---- Table ------------------------------------------------------------------------------------

void FillComPorts(HWND combo)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int n = 1; n <= 16; ++n) {
        char device[32], text[16];
        // The device prefix is needed for ports above COM9, which CreateFile does not find by the
        // bare name.
        snprintf(device, sizeof device, "\\\\.\\COM%i", n);
        snprintf(text, sizeof text, "COM%i", n);
        HANDLE h = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                               nullptr);
        bool list = h != INVALID_HANDLE_VALUE;
        if (list)
            CloseHandle(h);
        else
            list = GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_GEN_FAILURE;
        if (list) {
            const LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(text));
            // The port number travels as item data because the position says nothing about it:
            // with COM2 and COM5 present, COM5 is the second entry.
            SendMessageA(combo, CB_SETITEMDATA, WPARAM(i), LPARAM(n));
        }
    }
}

// Fills both texts for a tablet type; neither pointer may be null. Types without a case of their
// own get the Universal texts, just as MakeDigitizer makes a Universal tablet of them.
void TabletTypeTexts(int type, std::string* resolution, std::string* format)
{
    switch (type) {
    case TABLET_GRAPHICMASTER:
    case TABLET_ACCUGRID:
    case TABLET_GRIDMASTER:
        *resolution = "Resolution:  1000 lpi";
        *format = "Data Format: Numonics Binary";
        break;
    case TABLET_KD5000:
        *resolution = "Set 9600, 7 data bits, Even parity, 2 Stop bits";
        *format = "Data Format: ASCII (X,Y,Button)";
        break;
    case TABLET_WINTAB:
        *resolution = "  ";
        *format = "Check settings in Control Panel";
        break;
    default:
        *resolution = "Resolution : must be 1000lpi";
        *format = "Data Format: ASCII (X,Y,Flag)";
        break;
    }
}

namespace {

void ShowTabletTypeInfo(HWND page, int type)
{
    bool portSettings = true;
    {
        // A tablet object only to ask it: it opens no port and loads nothing.
        std::unique_ptr<Digitizer> tablet = MakeDigitizer(type, Work(page).cursor);
        // True for the binary tablets and Universal. The KD5000 and WinTab say false, which
        // disables parity, stop bits, data bits and baud rate.
        portSettings = tablet && tablet->HasPortSettings();
    }
    std::string resolution, format;
    TabletTypeTexts(type, &resolution, &format);
    SetDlgItemTextA(page, IDC_TAB_RESOLUTION, resolution.c_str());
    SetDlgItemTextA(page, IDC_TAB_FORMAT, format.c_str());
    static const int portControls[] = {IDC_TAB_NONE,   IDC_TAB_ODD,    IDC_TAB_EVEN,   IDC_TAB_STOP1,
                                       IDC_TAB_STOP15, IDC_TAB_STOP2,  IDC_TAB_DATA7,  IDC_TAB_DATA8};
    for (int id : portControls)
        PageOf(page).Enable(id, portSettings);
    // Counts on the ids of the six baud buttons being consecutive.
    for (int id = IDC_TAB_BAUD1200; id <= IDC_TAB_BAUD38400; ++id)
        PageOf(page).Enable(id, portSettings);
    // WinTab needs neither a port nor a size from this page. The KD5000 keeps both, although its
    // line settings are disabled above.
    const bool serial = type != TABLET_WINTAB;
    static const int tabletControls[] = {IDC_TAB_COM, IDC_TAB_X, IDC_TAB_XUNIT, IDC_TAB_Y, IDC_TAB_YUNIT,
                                         IDC_TAB_CURSOR16, IDC_TAB_CURSOR4, IDC_TAB_DEFAULT};
    for (int id : tabletControls)
        PageOf(page).Enable(id, serial);
    PageOf(page).Enable(IDC_TAB_PEN, false);
}

// Gives the choice 2 to 7 for a rate, the index in kBauds plus 2.
int BaudChoice(DWORD rate)
{
    for (int i = 0; i < 6; ++i)
        if (kBauds[i] == rate)
            return i + 2;
    return 5;  // any other rate shows 9600
}

// Selects the first entry that carries data; when none does, the selection stays as it was.
void SelectByData(HWND combo, LPARAM data)
{
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0) == data) {
            SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
            return;
        }
}

// The configured port is selected; one that is not there (a first start on the default port)
// is listed all the same, so that the page shows what the module will try to open.
void SelectComPort(HWND combo, uint32_t port)
{
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0) == LPARAM(port)) {
            SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
            return;
        }
    char text[16];
    snprintf(text, sizeof text, "COM%u", unsigned(port));
    const LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(text));
    // A negative result means that the entry could not be added, and the selection is left alone.
    if (i >= 0) {
        SendMessageA(combo, CB_SETITEMDATA, WPARAM(i), LPARAM(port));
        SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
    }
}

void TableShowSizes(HWND page)
{
    ShowLength(page, IDC_TAB_X, IDC_TAB_XUNIT, Work(page).xSize);
    ShowLength(page, IDC_TAB_Y, IDC_TAB_YUNIT, Work(page).ySize);
    // Cleared after both texts are set, because setting them can mark the sizes as edited.
    Work(page).sizeEdited = false;
}

void TableShow(HWND page)
{
    TableShowSizes(page);
    SelectComPort(GetDlgItem(page, IDC_TAB_COM), Work(page).com);
    // Parity 0, 1 and 2 stand for none, odd and even and are added to the first button's id. A
    // higher value shows as even, but the working copy keeps it unless a button is clicked.
    CheckRadioButton(page, IDC_TAB_NONE, IDC_TAB_EVEN, IDC_TAB_NONE + std::min<int>(Work(page).port.Parity, 2));
    CheckRadioButton(page, IDC_TAB_STOP1, IDC_TAB_STOP2, IDC_TAB_STOP1 + std::min<int>(Work(page).port.StopBits, 2));
    CheckRadioButton(page, IDC_TAB_DATA7, IDC_TAB_DATA8, Work(page).port.ByteSize == 7 ? IDC_TAB_DATA7 : IDC_TAB_DATA8);
    // Choice 5 lands three buttons after 1200, on 9600.
    CheckRadioButton(page, IDC_TAB_BAUD1200, IDC_TAB_BAUD38400, IDC_TAB_BAUD1200 + Work(page).baud - 2);
    CheckRadioButton(page, IDC_TAB_CURSOR16, IDC_TAB_PEN,
                     Work(page).cursor == 0 ? IDC_TAB_PEN : Work(page).cursor == 4 ? IDC_TAB_CURSOR4 : IDC_TAB_CURSOR16);
    SelectByData(GetDlgItem(page, IDC_TAB_TYPE), LPARAM(Work(page).type));
    ShowTabletTypeInfo(page, int(Work(page).type));
}

// Loads the page's working copies, fills both lists and then shows everything. The lists must be
// full before TableShow, which looks up the configured port and type in them by item data.
void TableInit(HWND page)
{
    if (CL_OPT* o = DigiOptions()) {
        Work(page).xSize = o->xSize;
        Work(page).ySize = o->ySize;
        Work(page).com = o->comPort;
        Work(page).port = o->port;
        Work(page).baud = BaudChoice(o->port.BaudRate);
        Work(page).cursor = o->cursorButtons;
        Work(page).type = o->tabletType;
    }
    FillComPorts(GetDlgItem(page, IDC_TAB_COM));
    HWND types = GetDlgItem(page, IDC_TAB_TYPE);
    // The names are in alphabetical order, so each carries its type number as item data.
    static const struct { const char* name; int type; } kTypes[] = {
        {"AccuGrid", 2}, {"GraphicsMaster", 1}, {"Graphtec KD5000", 3}, {"GridMaster", 5}, {"Universal", 0},
        {"WinTab", 4}};
    for (const auto& t : kTypes) {
        const LRESULT i = SendMessageA(types, CB_ADDSTRING, 0, LPARAM(t.name));
        SendMessageA(types, CB_SETITEMDATA, WPARAM(i), LPARAM(t.type));
    }
    TableShow(page);
}

void TableApply(HWND page)
{
    CL_OPT* o = DigiOptions();
    if (!o)
        return;
    o->xSize = Work(page).xSize;
    o->ySize = Work(page).ySize;
    o->comPort = Work(page).com;
    // The whole port block is copied, so fields that the page does not show keep their values from
    // the options.
    o->port = Work(page).port;
    // The rate comes from the choice, not from the copied block. A configured 57600 is therefore
    // shown as 9600 and stored as 9600 on Apply.
    o->port.BaudRate = Work(page).baud >= 2 && Work(page).baud <= 7 ? kBauds[Work(page).baud - 2] : 9600;
    o->cursorButtons = Work(page).cursor;
    o->tabletType = Work(page).type;
    WriteAll(*o);
}

void TableCommand(HWND page, int id, int code, HWND control)
{
    // The baud buttons are one range of ids and are handled before the switch; the fourth of them
    // gives 3 + 2 = 5, which is 9600.
    if (id >= IDC_TAB_BAUD1200 && id <= IDC_TAB_BAUD38400 && code == BN_CLICKED) {
        Work(page).baud = id - IDC_TAB_BAUD1200 + 2;
        PageOf(page).Changed();
        return;
    }
    switch (id) {
    case IDC_TAB_TYPE:
        if (code == CBN_SELCHANGE) {
            const LRESULT i = SendMessageA(control, CB_GETCURSEL, 0, 0);
            if (i >= 0) {
                // The type comes from the item data, and the texts and enabled controls follow it
                // at once.
                Work(page).type = uint32_t(SendMessageA(control, CB_GETITEMDATA, WPARAM(i), 0));
                ShowTabletTypeInfo(page, int(Work(page).type));
                PageOf(page).Changed();
            }
        }
        break;
    case IDC_TAB_COM:
        if (code == CBN_SELCHANGE) {
            const LRESULT i = SendMessageA(control, CB_GETCURSEL, 0, 0);
            if (i >= 0) {
                Work(page).com = uint32_t(SendMessageA(control, CB_GETITEMDATA, WPARAM(i), 0));
                PageOf(page).Changed();
            }
        }
        break;
    case IDC_TAB_X:
    case IDC_TAB_Y:
        // The focus test leaves out changes made by TableShowSizes while the focus is elsewhere,
        // for instance when the page becomes active.
        if (code == EN_CHANGE && GetFocus() == control) {
            Work(page).sizeEdited = true;
        } else if (code == EN_KILLFOCUS && Work(page).sizeEdited) {
            double thou;
            // The range test keeps the conversion to 32 bits defined: 4294967296 is the first
            // value that does not fit. Negative, too large or unreadable input keeps the former
            // size.
            if (ReadLength(page, id, &thou) && thou >= 0.0 && thou < 4294967296.0)
                (id == IDC_TAB_X ? Work(page).xSize : Work(page).ySize) = uint32_t(thou);  // truncated
            Work(page).sizeEdited = false;
            PageOf(page).Changed();
        }
        break;
    case IDC_TAB_NONE:
    case IDC_TAB_ODD:
    case IDC_TAB_EVEN:
        // The button ids follow the DCB values: none 0, odd 1, even 2.
        Work(page).port.Parity = BYTE(id - IDC_TAB_NONE);
        PageOf(page).Changed();
        break;
    case IDC_TAB_STOP1:
    case IDC_TAB_STOP15:
    case IDC_TAB_STOP2:
        // The DCB counts 0 for one stop bit, 1 for one and a half and 2 for two.
        Work(page).port.StopBits = BYTE(id - IDC_TAB_STOP1);
        PageOf(page).Changed();
        break;
    case IDC_TAB_DATA7:
    case IDC_TAB_DATA8:
        Work(page).port.ByteSize = id == IDC_TAB_DATA7 ? 7 : 8;
        PageOf(page).Changed();
        break;
    case IDC_TAB_CURSOR16:
    case IDC_TAB_CURSOR4:
    case IDC_TAB_PEN:
        Work(page).cursor = id == IDC_TAB_CURSOR16 ? 16 : id == IDC_TAB_CURSOR4 ? 4 : 0;
        PageOf(page).Changed();
        break;
    case IDC_TAB_DEFAULT:
        Work(page).com = 2;
        Work(page).xSize = 18000;
        Work(page).ySize = 12000;
        Work(page).port.BaudRate = 9600;
        // Set along with BaudRate, because TableShow and TableApply both go by the choice number.
        Work(page).baud = 5;
        Work(page).port.ByteSize = 8;
        Work(page).port.Parity = 0;
        Work(page).port.StopBits = 0;
        Work(page).port.fRtsControl = RTS_CONTROL_HANDSHAKE;
        Work(page).cursor = 16;
        Work(page).type = 0;
        TableShow(page);
        PageOf(page).Changed();
        break;
    default:
        break;
    }
}

class TablePage : public OptionsPage {
public:
    using OptionsPage::OptionsPage;

protected:
    BOOL OnInit() override
    {
        TableInit(m_hDlg);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        TableCommand(m_hDlg, id, code, control);
        return TRUE;
    }

    // The unit may have changed on the first page meanwhile.
    LONG_PTR OnSetActive() override
    {
        // The sizes are drawn again from the working copies in the current unit: 18000 shows as
        // 18.00 in inches or 45.72 in centimetres.
        TableShowSizes(m_hDlg);
        return 0;
    }

    void Apply(HWND page) override { TableApply(page); }
};

}  // namespace

INT_PTR CALLBACK TabletPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedPage<TablePage>::Proc(page, msg, wParam, lParam);
}

// ---- TabletCursor -----------------------------------------------------------------------------

namespace {

// Marks the function that the selected button has. An unused button has code 0, which matches the
// item data of "Unused"; a code that the list does not hold clears the selection. Setting the
// selection by message sends no LBN_SELCHANGE, so nothing is written back to codes from here.
void ButtonsSelectFunction(HWND page)
{
    const LRESULT button = SendDlgItemMessageA(page, IDC_BTN_BUTTONS, LB_GETCURSEL, 0, 0);
    if (button < 0 || button > 15)
        return;
    HWND list = GetDlgItem(page, IDC_BTN_FUNCTIONS);
    const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (uint32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0)) == Work(page).codes[button]) {
            SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
            return;
        }
    SendMessageA(list, LB_SETCURSEL, WPARAM(-1), 0);
}

void ButtonsInit(HWND page)
{
    if (CL_OPT* o = DigiOptions())
        std::memcpy(Work(page).codes, o->buttonFunctions, sizeof Work(page).codes);
    HWND buttons = GetDlgItem(page, IDC_BTN_BUTTONS);
    for (int i = 0; i < 16; ++i) {
        char text[8];
        snprintf(text, sizeof text, "% 2d", i);
        // The position in this list is taken as the button number and indexes codes, so the
        // entries must stay in the order 0 to 15.
        SendMessageA(buttons, LB_ADDSTRING, 0, LPARAM(text));
    }
    SendMessageA(buttons, LB_SETCURSEL, 0, 0);
    HWND list = GetDlgItem(page, IDC_BTN_FUNCTIONS);
    // The table of functions ends with an entry of code 0, which is not listed itself.
    for (const CursorFunction* f = CursorFunctions(); f->code != 0; ++f) {
        const LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(FunctionName(f->code)));
        SendMessageA(list, LB_SETITEMDATA, WPARAM(i), LPARAM(f->code));
    }
    const LRESULT unused = SendMessageA(list, LB_ADDSTRING, 0, LPARAM("Unused"));
    // Code 0 as item data makes "Unused" an ordinary choice that can be found and stored like the
    // others.
    SendMessageA(list, LB_SETITEMDATA, WPARAM(unused), 0);
    // Comes last, as it needs the selected button, the loaded codes and the filled function list.
    ButtonsSelectFunction(page);
}

void ButtonsApply(HWND page)
{
    CL_OPT* o = DigiOptions();
    if (!o)
        return;
    // Both arrays must have the same size and layout; the 16 codes are copied as one block.
    std::memcpy(o->buttonFunctions, Work(page).codes, sizeof Work(page).codes);
    WriteAll(*o);
}

class ButtonsPage : public OptionsPage {
public:
    using OptionsPage::OptionsPage;

protected:
    BOOL OnInit() override
    {
        ButtonsInit(m_hDlg);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        if (id == IDC_BTN_BUTTONS && code == LBN_SELCHANGE) {
            ButtonsSelectFunction(page);
        } else if (id == IDC_BTN_FUNCTIONS && code == LBN_SELCHANGE) {
            const LRESULT button = SendDlgItemMessageA(page, IDC_BTN_BUTTONS, LB_GETCURSEL, 0, 0);
            const LRESULT f = SendDlgItemMessageA(page, IDC_BTN_FUNCTIONS, LB_GETCURSEL, 0, 0);
            // Both lists need a selection: the button gives the place in codes and the function's
            // item data the new code. The upper limit guards the 16 entries.
            if (button >= 0 && button <= 15 && f >= 0) {
                Work().codes[button] =
                    uint32_t(SendDlgItemMessageA(page, IDC_BTN_FUNCTIONS, LB_GETITEMDATA, WPARAM(f), 0));
                Changed();
            }
        } else if (id == IDC_BTN_DEFAULT && code == BN_CLICKED) {
            // The list shows the defaults from the next choice of a button.
            std::memcpy(Work().codes, CL_OPT::DEFAULT_BUTTON_FUNCTIONS, sizeof Work().codes);
            Changed();
        }
        return TRUE;
    }

    void Apply(HWND page) override { ButtonsApply(page); }
};

}  // namespace

INT_PTR CALLBACK ButtonsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedPage<ButtonsPage>::Proc(page, msg, wParam, lParam);
}

// Shows the three pages in one sheet over shared working copies. It returns -1 for null options or
// a negative result of the sheet, otherwise the sheet's own result. The pages load from and store
// to DigiOptions() themselves, so nothing is copied back here after the sheet closes.
int ShowOptionsSheet(HWND owner, CL_OPT* options)
{
    if (!options)
        return -1;
    HINSTANCE resources = g_Language.GetResourceModule();
    static const struct { int dialog; uint16_t title; } kPages[3] = {
        {IDD_PAGE_MISC, IDS_PAGE_MISC},
        {IDD_PAGE_TABLE, IDS_PAGE_TABLE},
        {IDD_PAGE_BUTTONS, IDS_PAGE_BUTTONS},
    };
    // Declared before the pages, which hold its address, so it is destroyed after them.
    Working work;
    std::unique_ptr<OptionsPage> pages[3];
    std::vector<sv::SheetPage> shown;
    for (int i = 0; i < 3; ++i) {
        const LangString t(kPages[i].title);
        const LPCSTR name = MAKEINTRESOURCEA(kPages[i].dialog);
        // The casts give the three branches one common pointer type, without which the conditional
        // expression would not compile.
        OptionsPage* made = i == 0   ? static_cast<OptionsPage*>(new MiscPage(resources, name, t ? t : "", &work))
                            : i == 1 ? static_cast<OptionsPage*>(new TablePage(resources, name, t ? t : "", &work))
                                     : static_cast<OptionsPage*>(new ButtonsPage(resources, name, t ? t : "", &work));
        // Each page is owned here until the function returns; shown gets just what describes it to
        // the sheet.
        pages[i].reset(made);
        shown.push_back(*pages[i]);
    }
    const LangString c(IDS_SHEET_CAPTION);
    // Falls back to a fixed English caption when the language has no text for it.
    const std::string caption = c ? c : "Digitise Options";
    sv::SheetExtras extras;
    extras.module = resources;
    const INT_PTR r = sv::ShowPropertySheet(owner, caption.c_str(), shown, 0, 0, extras);
    return r < 0 ? -1 : int(r);
}
