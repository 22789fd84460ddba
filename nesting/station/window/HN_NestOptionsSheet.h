// The nesting options sheet as the station opens it: outside a run (the Properties export) and
// from the frame's options command.
#pragma once
#include "nesting/station/window/HN_OwnedProc.h"
#include "common/WinProc.h"
#include <windows.h>
#include <cstdint>
#include <memory>

// Shows the modal options sheet owned by owner at page firstPage (-1 the page shown last; an id
// the sheet does not hold opens its first page); the property sheet's result: positive when the
// options were applied, 0 when not, -1 when the sheet cannot be created.
int ShowNestOptions(HWND owner, int firstPage);

// Sheet-wide state: the id of the page shown last (-1 none), and the base unit in use (an
// MTH_Units code) that every page showing lengths converts with.
int HN_OptionsLastPage();
int& HN_OptionsBaseUnit();
void HN_SetOptionsLastPage(int id);

class Options;
class HN_CutDevice;

// The page protocol's shared steps: the active session's options the pages edit (null when
// none); a number field that lost the focus marks the sheet changed when it was modified (and
// clears the mark).
Options* HN_SheetOptions();
void HN_PageFieldLeft(HWND page, int id);

// The page object bound to a page: Changed, Check, Checked and the other controls.
inline sv::PropertyPage& HN_Page(HWND page) { return dynamic_cast<sv::PropertyPage&>(*sv::DialogObject::FromHandle(page)); }

// A page of the options sheet: it opens with OnOpen (after it recorded itself as the page shown
// last), shown again it runs Activated, Apply runs Store on the active session's options (when
// there is one) and goes through.
class HN_OptionsPage : public HN_StatePage {
public:
    using HN_StatePage::HN_StatePage;
    // The page id the page records as the page shown last when it opens (-1: none).
    void RecordAs(int id) { m_records = id; }

protected:
    // WM_INITDIALOG: fill the controls. TRUE lets the sheet set the focus.
    virtual BOOL OnOpen() { return TRUE; }
    virtual void Activated() {}
    virtual void Store(HWND page, Options& options) = 0;

    BOOL OnInit() final;
    LONG_PTR OnSetActive() override
    {
        Activated();
        return 0;
    }
    LONG_PTR OnApply() override;

private:
    int m_records = -1;
};

// Small steps the pages share: the leading decimal number of a field (at most maxChars
// characters; 0 when there is none); a length in thousandths of an inch shown in the base unit
// in use with the unit's short name in label (0: none), and read back from a field.
double HN_PageNumber(HWND page, int id, int maxChars = 63);
void HN_PageShowLength(HWND page, int id, int label, float mils, const char* format = "%.2f");
float HN_PageReadLength(HWND page, int id, int maxChars = 63);

// The system's file dialog for the pages: filter is a resource text whose last character
// separates its parts; path (at least 280 characters) gives the proposed folder and name
// (fallbackFolder and fallbackName when empty) and receives the chosen path in capitals. True
// after OK; errors are dropped.
bool HN_PageFileDialog(HWND owner, bool save, const char* filter, char* path, size_t size, DWORD flags,
                       const char* fallbackFolder, const char* fallbackName, bool noPlacesBar);

// The runtime's message box over a page, with texts of the resources in use.
int HN_PageMessage(HWND owner, uint16_t textId, const char* text, uint16_t captionId, const char* caption, UINT type);

// The import of a device file on a devices page: a file the cutting interface refuses (its
// reader then writes nothing of it) is named with the reason in a message box with the
// station's caption. 1 imported, 0 refused.
int HN_PageImportDevices(HWND page, HN_CutDevice& device, const char* path, uint16_t captionId, const char* caption);

// Appends the devices of the cutting interface to a list box: a line per device, its name,
// carrying its device number.
void HN_PageListDevices(HWND list, HN_CutDevice& device);

// WM_HELP and WM_CONTEXTMENU of a page: the language's help file with the page's (empty)
// control-to-topic table.
void HN_PageHelp(UINT msg, WPARAM wParam, LPARAM lParam);
// The same for a page's OnHelp: true when msg is one of those two (and answered).
bool HN_PageHelpAsked(UINT msg, WPARAM wParam, LPARAM lParam);

// A page object of kind Page for the sheet.
template <class Page> std::unique_ptr<HN_OptionsPage> HN_NewPage(const HN_PageTemplate& t, LPARAM param)
{
    return std::unique_ptr<HN_OptionsPage>(new Page(t, param));
}

// The page objects, one per template, over the sheet's parameter of the page.
using HN_PageMaker = std::unique_ptr<HN_OptionsPage> (*)(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeMiscPage(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeBumpPage(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeViewPage(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeColorsPage(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeCuttingPage(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeDevicesPage(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeSystemPage(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeParkPage(const HN_PageTemplate& t, LPARAM param);
// The labels of the sheet's options (HN_SheetOptions).
std::unique_ptr<HN_OptionsPage> HN_MakeLabelsPage(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeCalibPage(const HN_PageTemplate& t, LPARAM param);
// param: the sheet's display unit (an int32_t MTH_Units code).
std::unique_ptr<HN_OptionsPage> HN_MakeAunestPage(const HN_PageTemplate& t, LPARAM param);
std::unique_ptr<HN_OptionsPage> HN_MakeCutSequencePage(const HN_PageTemplate& t, LPARAM param);

// "HOTSEL_VCD": the devices of the cutting interface given as the dialog parameter (an
// HN_CutDevice); ends with the chosen device's number, 0 after Cancel, without a selection or
// when the interface lists no device.
INT_PTR CALLBACK SelectVcdDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Sort comparison of two ints, the largest first: 0 equal, 1 when the first is smaller, -1 when
// it is larger.
int CompareIntDescending(const void* a, const void* b);
