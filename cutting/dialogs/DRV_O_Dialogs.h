// The setup dialogs of the cutting library: the device choice, the property sheets and their
// pages, the tool order dialogs.
#pragma once

#include <windows.h>
#include "common/CLS_Language.h"
#include "common/WinProc.h"

#include "cutting/driver/DRV_O_JobRec.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class DRV_O_Father;

// The module whose resources hold a template (the language library's when it has it, else the
// library's own).
HINSTANCE DRV_O_ResourceModuleFor(LPCSTR templateName);
// The library's own module (its pictures).
HINSTANCE DRV_O_OwnModule();
// A string of the library's texts, or the fallback.
const char* DRV_O_Text(uint16_t id, const char* fallback);
// An open-file filter from a string whose last character separates its parts.
std::string DRV_O_FileFilter(uint16_t id, const char* fallback);
// List view and table helpers of the pages: a cell's text, a number with leading zeros, one
// selected row, a material row's name (at most 62 characters), a material row of a table.
// Report columns from strings, each as wide as its header.
void DRV_O_ListColumns(HWND list, const uint16_t* ids, const char* const* fallbacks, int count);
void DRV_O_SetListCell(HWND list, int item, int column, const std::string& text);
std::string DRV_O_Padded(int value, int digits);
void DRV_O_SelectListRow(HWND list, int item);
struct MaterialRec;
struct MaterialInf;
void DRV_O_SetMaterialName(MaterialRec* row, const char* name);
MaterialRec* DRV_O_MaterialRow(MaterialInf* table, int i);
// WM_HELP and WM_CONTEXTMENU of a dialog or page with its control-to-topic table: true when
// the message was one of them (and the help was opened).
bool DRV_O_DialogHelp(UINT message, WPARAM wParam, LPARAM lParam, const DWORD* helpIds);
// The help file of the dialogs: named at the library's start-up and forgotten at its end ("" before
// and after).
void DRV_O_OpenHelpFile();
void DRV_O_CloseHelpFile();
const char* SVCaHelpFile();

// Where a page's template is and what the sheet names it.
struct DRV_O_PageTemplate
{
    HINSTANCE module;
    const char* name;
    const char* title;
    const char* icon;
};

// A page of a driver's sheets, with its control-to-topic table for help.
class DRV_O_Page : public sv::PropertyPage {
public:
    DRV_O_Page(const DRV_O_PageTemplate& t, const DWORD* helpIds)
        : PropertyPage(t.module, t.name, t.title, t.icon), m_helpIds(helpIds)
    {
    }

protected:
    bool OnHelp(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return DRV_O_DialogHelp(message, wParam, lParam, m_helpIds);
    }

private:
    const DWORD* m_helpIds;
};

class DRV_O_Output;
// The pages of the device options sheet over the driver or its output channel.
std::unique_ptr<sv::PropertyPage> DRV_O_NewConnectionPage(const DRV_O_PageTemplate& t, DRV_O_Output* channel);
std::unique_ptr<sv::PropertyPage> DRV_O_NewCommSettingsPage(const DRV_O_PageTemplate& t, DRV_O_Output* channel);
std::unique_ptr<sv::PropertyPage> DRV_O_NewPathsPage(const DRV_O_PageTemplate& t, DRV_O_Father* driver);
std::unique_ptr<sv::PropertyPage> DRV_O_NewGeneralPage(const DRV_O_PageTemplate& t, DRV_O_Father* driver);
struct DRV_O_MaterialPageRec;
std::unique_ptr<sv::PropertyPage> DRV_O_NewMaterialPage(const DRV_O_PageTemplate& t, DRV_O_MaterialPageRec* rec);
// What the material page works on: the driver, the table it loaded and its current row.
struct DRV_O_MaterialPageRec
{
    DRV_O_Father* driver;
    MaterialInf* table;
    int row;
};
struct DRV_O_RowChoiceRec;
// "Copy to row" over rec's rows; 1 with rec->Row the row chosen.
INT_PTR ChooseTargetRow(HWND owner, DRV_O_RowChoiceRec* rec);
// "TOOLSORTDLG" on the driver's tool order: 1 on OK (the order stored in the driver), 2 on Cancel.
INT_PTR ShowToolSortDialog(HWND owner, DRV_O_Father* driver);
struct DRV_O_ToolSortRec;
// "TOOLSORTITEMDLG" on one position: 1 on OK (the record filled in), 2 on Cancel.
INT_PTR ShowToolSortItemDialog(HWND owner, DRV_O_ToolSortRec* rec);

#pragma pack(push, 1)
// The record both job pages edit through: the job and what the sheet knows of the model.
struct DRV_O_JobSheetRec
{
    DRV_O_JobRec* JobRecord;
    uint32_t* UserColors;  // the 16 custom colours
    int32_t AreaX;         // micrometres
    int32_t AreaY;
    int32_t CallerUnit;    // MTH_Units::UNITS
    uint8_t PageMode;      // read signed: the device's stored jobs
    int8_t HwJob;          // -1 none
    uint8_t MaxTools;
    int32_t LineTypeSupport;
    int32_t ZAxis;  // -1 no Z axis
};
#pragma pack(pop)
static_assert(sizeof(DRV_O_JobSheetRec) == 39, "DRV_O_JobSheetRec is packed to 39 bytes");

// The pages of a job sheet over its record; the pen page keeps its state in the page object.
std::unique_ptr<sv::PropertyPage> DRV_O_NewGeneralSetupPage(const DRV_O_PageTemplate& t, DRV_O_JobSheetRec* record);
std::unique_ptr<sv::PropertyPage> DRV_O_NewPenPage(const DRV_O_PageTemplate& t, DRV_O_JobSheetRec* record);

// The "Multiple jobs" dialog's record: the caller's multiple job and the driver.
struct DRV_O_MJobDlgRec
{
    DRV_O_MJobRec* MultiJob;
    DRV_O_Father* Driver;
};
// The "Multiple jobs" dialog on rec's job; 1 when it ended with OK.
INT_PTR ShowMultiJobDialog(HWND owner, DRV_O_MJobDlgRec* rec);
// The job name of a slot ("%-44s") into out.
void FormatSlotJob(DRV_O_Father* driver, int32_t slotJob, char* out, size_t size);
// Selects the first combo item whose data is `data`; none when no item has it.
void SelectItemByData(HWND combo, LPARAM data);

// The "Target Row" dialog's record: the number of rows, and the row preselected / chosen.
struct DRV_O_RowChoiceRec
{
    int32_t RowCount;
    int32_t Row;
};

// The calibration dialog's working record.
struct DRV_O_CalibDlgRec
{
    float CalibX;
    float CalibY;
    float CalibZ;
    int32_t RectSize;  // index of the test rectangle
    DRV_O_Father* Driver;
};

// The General pages keep the set of their open windows and their drivers (null: the page
// closes): the built-in calibration routine takes a driver only from one of them.
void DRV_O_RegisterGeneralPage(HWND page, DRV_O_Father* driver);
struct DRV_O_DERODA_InfoCalib;
// The built-in calibration routine, which the dialogs install into the driver base
// (DRV_O_Father::SetBuiltinCalibrate): the calibration dialog of the driver whose General page
// is the owner; its result, 0 for an owner that is no open General page.
int DRV_O_CalibrationDialog(HWND owner, DRV_O_DERODA_InfoCalib* info, long userValue);

// The pages and dialogs that edit a driver's settings in place.
class DRV_O_SheetPages
{
public:
    // The device options sheet and the jobs sheet of driver d (1 when shown, 0 while connected).
    static int ShowOptionsSheet(DRV_O_Father* d, HWND owner, int32_t vcd, int32_t callerUnit, int modelChanged);
    static int ShowJobsSheet(DRV_O_Father* d, HWND owner, int32_t vcd, int32_t callerUnit, int editCurrentJob);
    // The job property sheet of one job record (the pen page on the template penTemplate); the
    // sheet's result (above 0: OK).
    static int ShowJobSheet(WORD penTemplate, DRV_O_JobSheetRec* record, HWND owner);
    // The sheet record of a job of driver d.
    static void FillJobSheet(DRV_O_Father* d, DRV_O_JobSheetRec* record, DRV_O_JobRec* job);
    // The General page: its opening, its commands (WM_COMMAND's answer) and its Apply.
    static void Open(HWND page, DRV_O_Father* d);
    static INT_PTR GeneralCommand(HWND page, DRV_O_Father* d, int id, int code);
    static void StoreOnOk(HWND page, DRV_O_Father* d);
    // The test figure of the calibration dialog, plotted on the record's driver.
    static void PlotFigure(HWND dialog, DRV_O_CalibDlgRec* r);

private:
    // What both sheets do before they open: the VCD's settings and files.
    static void PrepareSheet(DRV_O_Father* d, int32_t vcd, int32_t callerUnit);
    static void Refresh(HWND page, DRV_O_Father* d, int32_t selectKey, int selectIndex);
    static void ShowMaxLine(HWND page, DRV_O_Father* d, float micrometres);
    static void SelectionChanged(HWND page, DRV_O_Father* d);
    static void MaxLineLeft(HWND page, DRV_O_Father* d);
    static void Remove(HWND page, DRV_O_Father* d);
    static void Copy(HWND page, DRV_O_Father* d);
    static void Calibrate(HWND page, DRV_O_Father* d);
    static void Add(HWND page, DRV_O_Father* d);
    static void AddMultiple(HWND page, DRV_O_Father* d);
    static void Edit(HWND page, DRV_O_Father* d);
    static float ToCaller(DRV_O_Father* d, float micrometres);
    static float FromCaller(DRV_O_Father* d, float value);
    static int32_t s_rememberedJob;
};
