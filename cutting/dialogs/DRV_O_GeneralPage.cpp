// The "General" page of the device options and jobs sheets: the VCD values the driver holds and
// the jobs of the device's job file.
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"

#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
// Control ids of the page's dialog template. ID_FONT_SOFT and ID_FONT_MACHINE must stay next to
// each other and in this order, because Open passes them to CheckRadioButton as a range.
enum {
    ID_CALIBRATION = 1004,
    ID_PLOT_TOOLSORT = 1010,
    ID_PLOT_MONO = 1011,
    ID_TOOLSORT = 1015,
    ID_ADD = 1017,
    ID_ADDMULTI = 1018,
    ID_LABEL_GENERAL = 1034,
    ID_LABEL_STYLE = 1035,
    ID_LABEL_PIECE = 1036,
    ID_LABEL_SIZE = 1037,
    ID_MAXLINE = 1038,
    ID_PLOT_MULTI = 1041,
    ID_PLOT_INTERNAL = 1042,
    ID_INIT = 1043,
    ID_END = 1044,
    ID_PAGE = 1045,
    ID_ENDPAGE = 1046,
    ID_SCALE = 1047,
    ID_UNIT = 1048,
    ID_ORIGX = 1049,
    ID_ORIGY = 1050,
    ID_CALX = 1051,
    ID_CALY = 1052,
    ID_CALZ = 1053,
    ID_REMOVE = 1054,
    ID_EDIT = 1055,
    ID_FONT_SOFT = 1056,
    ID_FONT_MACHINE = 1057,
    ID_ORIGZ = 1058,
    ID_JOBS = 1070,
    ID_CLIPPING = 1102,
    ID_COPY = 1106,
};
// Pairs of control id and help number, closed by a pair of zeros. A new pair has to go in front of
// the zeros.
const DWORD HELP_IDS[] = {1048, 41, 1070, 42, 1047, 43, 1043, 44, 1044, 45, 1045, 46, 1046, 47, 1037, 48,
                          1035, 49, 1036, 50, 1034, 51, 1049, 52, 1050, 53, 1051, 54, 1052, 55, 1041, 56,
                          1042, 57, 1010, 58, 1011, 59, 1057, 60, 1056, 61, 1004, 62, 1055, 63, 1017, 64,
                          1054, 65, 1106, 66, 1102, 67, 0,    0};


// The format must take exactly one double. Text beyond 63 characters is cut.
void SetFloat(HWND page, int id, const char* format, double v)
{
    char text[64];
    snprintf(text, sizeof(text), format, v);
    SetDlgItemTextA(page, id, text);
}

// The number at the start of a control's text (0 when there is none).
float GetFloat(HWND page, int id, int limit = 64)
{
    // GetDlgItemTextA counts the terminator, so a limit of 24 asks for 25 and yields at most 24
    // characters. The cap of 65 keeps any limit inside the buffer.
    char text[65] = "";
    GetDlgItemTextA(page, id, text, limit + 1 < 65 ? limit + 1 : 65);
    return static_cast<float>(strtod(text, nullptr));
}

// Each entry carries its job key as item data. The result is -1 both when nothing is selected and
// when the default job's entry is selected, since Refresh stores -1 there. The index tells the two
// apart: -1 for no selection, 0 or more for an entry.
int32_t SelectedKey(HWND page, int* index = nullptr)
{
    LRESULT sel = SendDlgItemMessageA(page, ID_JOBS, CB_GETCURSEL, 0, 0);
    if (index)
        *index = sel == CB_ERR ? -1 : static_cast<int>(sel);
    if (sel == CB_ERR)
        return -1;
    return static_cast<int32_t>(SendDlgItemMessageA(page, ID_JOBS, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

// Both texts are copied into strings first, so the box does not depend on how long a result of
// DRV_O_Text stays valid.
void Box(HWND page, uint16_t text, const char* textFallback, uint16_t caption, const char* captionFallback, UINT icon)
{
    std::string t = DRV_O_Text(text, textFallback);
    std::string c = DRV_O_Text(caption, captionFallback);
    MessageBoxA(page, t.c_str(), c.c_str(), MB_OK | icon);
}

// Used when a key from the list can no longer be read, which happens when the list shown is behind
// the stored jobs.
void JobNotFound(HWND page)
{
    Box(page, 1143, "Job not found.\r\n Job is possibly deleted.", 1144, "Job selection error", MB_ICONERROR);
}
}  // namespace

namespace {
// A plain cast without a range check: the driver's number has to be a valid MTH_Units value
// already.
MTH_Units::UNITS Unit(DRV_O_Father* d)
{
    return static_cast<MTH_Units::UNITS>(d->GetCallerUnit());
}
}  // namespace

// The driver keeps lengths in thousandths of a millimetre. With millimetres as the caller's unit,
// 25400 becomes 25.4.
float DRV_O_SheetPages::ToCaller(DRV_O_Father* d, float um)
{
    return MTH_Units(MTH_Units::MM).Convert(MTH_Units::MM_1000, Unit(d), um);
}

// The inverse of ToCaller: 25.4 typed in millimetres becomes 25400. Values read from an edit must
// pass through here before they are stored as a length in the driver or in a job.
float DRV_O_SheetPages::FromCaller(DRV_O_Father* d, float v)
{
    return MTH_Units(MTH_Units::MM).Convert(Unit(d), MTH_Units::MM_1000, v);
}

// Key of the job that MaxLineLeft writes to, or -1 for none. It is kept apart from the combo's
// selection because the two can differ while the focus moves. Being static, it is shared by all
// sheets of the process, and Open sets it afresh.
int32_t DRV_O_SheetPages::s_rememberedJob = -1;

// Six decimals keep a thousandth of a millimetre visible even in inches, where it is about
// 0.000039.
void DRV_O_SheetPages::ShowMaxLine(HWND page, DRV_O_Father* d, float micrometres)
{
    SetFloat(page, ID_MAXLINE, "%.6f", ToCaller(d, micrometres));
}

// Rebuilds the job list and selects one entry: the one with selectKey, else the one at selectIndex
// if that is in range, else the first. Remove passes -1 and Edit -2 as the key to leave the choice
// to the index. Callers that need the old selection must read it before calling, because the list
// is emptied first.
void DRV_O_SheetPages::Refresh(HWND page, DRV_O_Father* d, int32_t selectKey, int selectIndex)
{
    HWND combo = GetDlgItem(page, ID_JOBS);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    DRV_O_JobListItem** list = d->GetJobList();
    int selected = -1;
    // Without a job list the combo shows just the default job's name with key -1, so SelectedKey
    // reports -1 and MaxLineLeft has nothing to write to.
    if (!list) {
        std::unique_ptr<DRV_O_JobRec> def(d->CreateDefaultJob());
        LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(def ? def->Name : ""));
        SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), -1);
        selected = 0;
        s_rememberedJob = -1;
    } else {
        int n = 0;
        // The list ends with a null pointer, and n finishes as the number of jobs.
        for (DRV_O_JobListItem** p = list; *p; ++p, ++n) {
            LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((*p)->Name));
            // The key is attached at the position the combo returned, not at n, so it reaches the
            // right entry even if the combo sorts its items.
            SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), (*p)->Key);
            if ((*p)->Key == selectKey)
                selected = static_cast<int>(at);
        }
        // With five jobs, index 4 is taken as it is, while 5 or -1 falls back to entry 0.
        if (selected < 0)
            selected = selectIndex >= 0 && selectIndex < n ? selectIndex : 0;
        // The list is released only after the loop, since names and keys are read from it up to
        // there.
        DRV_O_Jobs::FreeJobList(list);
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Fills the page from the driver; StoreOnOk is the way back. Lengths are shown in the caller's
// unit, calibration factors and scaling as plain numbers.
void DRV_O_SheetPages::Open(HWND page, DRV_O_Father* d)
{
    char title[200];
    snprintf(title, sizeof(title), "%s %s", DRV_O_Text(1142, "Plotter settings for"), d->GetName());
    SetWindowTextA(page, title);
    HINSTANCE own = DRV_O_OwnModule();
    SendDlgItemMessageA(page, ID_CALIBRATION, BM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(LoadBitmapA(own, MAKEINTRESOURCEA(1778))));
    // Control 1003 is optional in the template, so its picture is loaded only when the control
    // exists.
    if (GetDlgItem(page, 1003))
        SendDlgItemMessageA(page, 1003, STM_SETIMAGE, IMAGE_BITMAP,
                            reinterpret_cast<LPARAM>(LoadBitmapA(own, MAKEINTRESOURCEA(1777))));
    HWND units = GetDlgItem(page, ID_UNIT);
    const int32_t* list = d->GetUnitList();
    int selected = 0;
    // The unit list ends with -1. Entries are added in list order because StoreOnOk uses the
    // combo's position as an index into the same list. If the driver's unit is not found, the
    // first entry is selected.
    for (int i = 0; list && list[i] != -1; ++i) {
        char text[16];
        snprintf(text, sizeof(text), "%d", list[i]);
        SendMessageA(units, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (static_cast<uint32_t>(list[i]) == d->m_unit)
            selected = i;
    }
    SendMessageA(units, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    // This has to come before Refresh, which resets the key to -1 when there is no job list.
    s_rememberedJob = d->GetCurrentJobId();
    Refresh(page, d, d->GetCurrentJobId(), 0);
    const int ids[4] = {ID_INIT, ID_END, ID_PAGE, ID_ENDPAGE};
    const char* strings[4] = {d->m_initString, d->m_endString, d->m_pageString, d->m_endPageString};
    for (int i = 0; i < 4; ++i) {
        // The limit applies to typing, not to text set by the program, so a longer stored string
        // is still shown.
        SendDlgItemMessageA(page, ids[i], EM_LIMITTEXT, 95, 0);
        SetDlgItemTextA(page, ids[i], strings[i]);
    }
    SetFloat(page, ID_ORIGX, "%.2f", ToCaller(d, d->m_originX));
    SetFloat(page, ID_ORIGY, "%.2f", ToCaller(d, d->m_originY));
    SetFloat(page, ID_ORIGZ, "%.2f", ToCaller(d, d->m_originZ));
    SetFloat(page, ID_CALX, "%.6f", d->m_calibX);
    SetFloat(page, ID_CALY, "%.6f", d->m_calibY);
    SetFloat(page, ID_CALZ, "%.6f", d->m_calibZ);
    const char* shortName = MTH_Units::GetShortName(Unit(d));
    // The unit labels have the consecutive ids 1063 to 1066.
    for (int id = 1063; id <= 1066; ++id)
        SetDlgItemTextA(page, id, shortName);
    // The low four bits of m_labelWriter are general 1, piece 2, style 4 and size 8. A value of 5
    // ticks general and style.
    CheckDlgButton(page, ID_LABEL_GENERAL, (d->m_labelWriter & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, ID_LABEL_PIECE, (d->m_labelWriter & 2) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, ID_LABEL_STYLE, (d->m_labelWriter & 4) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, ID_LABEL_SIZE, (d->m_labelWriter & 8) ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(page, ID_FONT_SOFT, ID_FONT_MACHINE, d->m_fontGenerator ? ID_FONT_MACHINE : ID_FONT_SOFT);
    SendDlgItemMessageA(page, ID_SCALE, EM_LIMITTEXT, 20, 0);
    SetFloat(page, ID_SCALE, "%.2f", d->m_scaling);
    // Values other than 1 and 2 are shown as tool sort, and StoreOnOk then writes 3 for them.
    const int plot = d->m_plotSystem == 1 ? ID_PLOT_MULTI : d->m_plotSystem == 2 ? ID_PLOT_INTERNAL : ID_PLOT_TOOLSORT;
    // The three buttons are set one by one because their ids are not consecutive: a
    // CheckRadioButton range from 1010 to 1042 would also clear the label boxes 1034 to 1037.
    CheckDlgButton(page, ID_PLOT_MULTI, plot == ID_PLOT_MULTI ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, ID_PLOT_INTERNAL, plot == ID_PLOT_INTERNAL ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, ID_PLOT_TOOLSORT, plot == ID_PLOT_TOOLSORT ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, ID_CLIPPING, d->m_clipping == 1 ? BST_CHECKED : BST_UNCHECKED);
    ShowMaxLine(page, d, d->GetMaxLineLength());
    // Without a calibration callback the button would have nothing to call.
    EnableWindow(GetDlgItem(page, ID_CALIBRATION), d->m_calibrateFn != nullptr);
    // Posted rather than called, so that the page finishes opening before the modal editor starts.
    // Edit then presses the sheet's OK button.
    if (d->m_editCurrentJob)
        PostMessageA(page, WM_COMMAND, ID_EDIT, 0);
}

// Copies the controls into the driver when the sheet is applied. Clipping and the maximum line
// length are absent because GeneralCommand and MaxLineLeft have stored them already.
void DRV_O_SheetPages::StoreOnOk(HWND page, DRV_O_Father* d)
{
    int32_t key = SelectedKey(page);
    // A key of -1 means the default entry or no selection; either way the driver is given its
    // default job id.
    d->SelectJob(key == -1 ? static_cast<int32_t>(DRV_O_Jobs::DEFAULT_JOB_ID) : key);
    d->m_scaling = GetFloat(page, ID_SCALE, 24);
    d->m_originX = FromCaller(d, GetFloat(page, ID_ORIGX));
    d->m_originY = FromCaller(d, GetFloat(page, ID_ORIGY));
    d->m_originZ = FromCaller(d, GetFloat(page, ID_ORIGZ));
    d->m_calibX = GetFloat(page, ID_CALX);
    d->m_calibY = GetFloat(page, ID_CALY);
    d->m_calibZ = GetFloat(page, ID_CALZ);
    // The count of 98 includes the terminator, so each of the four buffers in the driver must hold
    // at least 98 bytes.
    GetDlgItemTextA(page, ID_INIT, d->m_initString, 98);
    GetDlgItemTextA(page, ID_END, d->m_endString, 98);
    GetDlgItemTextA(page, ID_PAGE, d->m_pageString, 98);
    GetDlgItemTextA(page, ID_ENDPAGE, d->m_endPageString, 98);
    d->m_plotSystem = IsDlgButtonChecked(page, ID_PLOT_MULTI) ? 1u : IsDlgButtonChecked(page, ID_PLOT_INTERNAL) ? 2u : 3u;
    LRESULT unit = SendDlgItemMessageA(page, ID_UNIT, CB_GETCURSEL, 0, 0);
    const int32_t* list = d->GetUnitList();
    if (unit != CB_ERR && list) {
        // The list is counted up to its -1 so that the selection is used as an index only when it
        // lies inside the list.
        int n = 0;
        while (list[n] != -1)
            ++n;
        if (unit < n)
            d->m_unit = static_cast<uint32_t>(list[unit]);
    }
    d->m_fontGenerator = IsDlgButtonChecked(page, ID_FONT_MACHINE) ? 1u : 0u;
    // Bits above the low four do not belong to this page and are kept. From 21, for example, 16
    // remains, and ticking size and general makes it 25.
    uint32_t bits = d->m_labelWriter & ~15u;
    bits |= IsDlgButtonChecked(page, ID_LABEL_SIZE) ? 8u : 0u;
    bits |= IsDlgButtonChecked(page, ID_LABEL_STYLE) ? 4u : 0u;
    bits |= IsDlgButtonChecked(page, ID_LABEL_PIECE) ? 2u : 0u;
    bits |= IsDlgButtonChecked(page, ID_LABEL_GENERAL) ? 1u : 0u;
    d->m_labelWriter = bits;
}

// Shows the maximum line length of the newly chosen job and makes that job the one MaxLineLeft
// writes to.
void DRV_O_SheetPages::SelectionChanged(HWND page, DRV_O_Father* d)
{
    int32_t key = SelectedKey(page);
    if (key == -1)
        return;
    int multi = 0;
    // The copy is a DRV_O_MJobRec when multi is set and a DRV_O_JobRec otherwise, so multi must be
    // tested before the cast. The caller frees it with SvHeapFree.
    void* copy = d->ReadJobCopy(key, &multi);
    if (!copy) {
        JobNotFound(page);
        return;
    }
    // A multiple job has no length of its own here, so the edit is disabled and its text left
    // alone.
    EnableWindow(GetDlgItem(page, ID_MAXLINE), !multi);
    if (!multi)
        ShowMaxLine(page, d, static_cast<DRV_O_JobRec*>(copy)->MaxLineLength);
    SvHeapFree(copy);
    // Set only after a successful read, so a job that was not found never becomes the target of
    // MaxLineLeft.
    s_rememberedJob = key;
}

// Saves the length into the remembered job, not the selected one: when the user leaves the edit
// for the combo, the text still belongs to the earlier job. The record is read again first, so its
// other values are saved as they are stored now.
void DRV_O_SheetPages::MaxLineLeft(HWND page, DRV_O_Father* d)
{
    if (s_rememberedJob == -1)
        return;
    int multi = 0;
    void* copy = d->ReadJobCopy(s_rememberedJob, &multi);
    if (!copy)
        return;
    if (!multi) {
        DRV_O_JobRec* job = static_cast<DRV_O_JobRec*>(copy);
        job->MaxLineLength = FromCaller(d, GetFloat(page, ID_MAXLINE, 24));
        d->SaveJob(job);
    }
    SvHeapFree(copy);
}

// The default entry has key -1 and cannot be removed, so the function returns at once for it.
void DRV_O_SheetPages::Remove(HWND page, DRV_O_Father* d)
{
    int index = -1;
    int32_t key = SelectedKey(page, &index);
    if (key == -1)
        return;
    if (d->DeleteJob(key)) {
        // The entry before the removed one is selected: removing index 3 selects 2, removing index
        // 0 selects the new first one.
        Refresh(page, d, -1, index - 1 < 0 ? 0 : index - 1);
    } else if (d->GetError() == DRV_O_Jobs::ERR_READONLY) {
        Box(page, 1158, "Job file is Read-Only !", 1160, "Remove Job", MB_ICONERROR);
    }
    SetFocus(GetDlgItem(page, ID_JOBS));
}

// Saves the selected job, single or multiple, under a free name and then opens it for editing.
void DRV_O_SheetPages::Copy(HWND page, DRV_O_Father* d)
{
    int index = -1;
    int32_t key = SelectedKey(page, &index);
    // The index is tested, not the key, because the default entry has key -1 and can be copied
    // too.
    if (index < 0)
        return;
    int multi = 0;
    void* source = nullptr;
    std::unique_ptr<DRV_O_JobRec> def;
    // The default job is not in the job file, so it is created anew. Exactly one of def and source
    // is set from here on; def frees itself, source needs SvHeapFree.
    if (key == -1) {
        def.reset(d->CreateDefaultJob());
        if (!def)
            return;
    } else {
        source = d->ReadJobCopy(key, &multi);
        if (!source) {
            JobNotFound(page);
            return;
        }
    }
    // The two record types are separate structures, so the name must be read through the matching
    // type.
    const char* sourceName = def ? def->Name : multi ? static_cast<DRV_O_MJobRec*>(source)->Name
                                                     : static_cast<DRV_O_JobRec*>(source)->Name;
    // At most 64 characters are read, even if the name has no terminator. Cutting to 37 leaves
    // room for the prefix: "Copy " makes it 42 at most.
    std::string cut(sourceName, strnlen(sourceName, 64));
    if (cut.size() > 37)
        cut.resize(37);
    const std::string copyWord = "Copy";
    char name[128];
    snprintf(name, sizeof(name), "%s %s", copyWord.c_str(), cut.c_str());
    HWND combo = GetDlgItem(page, ID_JOBS);
    // A name is free when no entry begins with it (case-insensitive).
    auto taken = [&](const char* candidate) {
        int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        size_t length = strlen(candidate);
        for (int i = 0; i < count; ++i) {
            char text[128] = "";
            // CB_GETLBTEXT takes no buffer size, so an entry of 128 characters or more is skipped
            // rather than read into text.
            if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof(text)))
                continue;
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            // Comparing beginnings means that "Copy Shirt2" also blocks "Copy Shirt".
            if (strlen(text) >= length && _strnicmp(text, candidate, length) == 0)
                return true;
        }
        return false;
    };
    // For a job "Shirt" the names tried are "Copy Shirt", "Copy1 Shirt", "Copy2 Shirt" and so on
    // until one is free.
    for (int n = 1; taken(name); ++n)
        snprintf(name, sizeof(name), "%s%d %s", copyWord.c_str(), n, cut.c_str());
    int stored = 0;
    int32_t newKey = -1;
    if (multi) {
        DRV_O_MJobRec copy = *static_cast<DRV_O_MJobRec*>(source);
        // A JobId of -1 marks the record as new. It is read back after the save to select the new
        // entry.
        copy.JobId = -1;
        snprintf(copy.Name, sizeof(copy.Name), "%s", name);
        stored = d->SaveMultiJob(&copy);
        newKey = copy.JobId;
    } else {
        DRV_O_JobRec copy = def ? *def : *static_cast<DRV_O_JobRec*>(source);
        copy.JobId = -1;
        snprintf(copy.Name, sizeof(copy.Name), "%s", name);
        stored = d->SaveJob(&copy);
        newKey = copy.JobId;
    }
    // Freed only now, because both sourceName and the record copies above read from it.
    if (source)
        SvHeapFree(source);
    if (stored) {
        Refresh(page, d, newKey, 0);
        EnableWindow(GetDlgItem(page, ID_MAXLINE), FALSE);
        s_rememberedJob = newKey;
    }
    Edit(page, d);
}

// Lets the user edit a copy of the default job and saves it as a new one. The sheet works directly
// on job, so cancelling it just drops the copy.
void DRV_O_SheetPages::Add(HWND page, DRV_O_Father* d)
{
    std::unique_ptr<DRV_O_JobRec> def(d->CreateDefaultJob());
    if (!def)
        return;
    std::unique_ptr<DRV_O_JobRec> job(new (std::nothrow) DRV_O_JobRec(*def));
    if (!job)
        return;
    DRV_O_JobSheetRec sheet;
    DRV_O_SheetPages::FillJobSheet(d, &sheet, job.get());
    // A positive result means the sheet was confirmed with OK; cancel gives 0 and failure a
    // negative value.
    if (DRV_O_SheetPages::ShowJobSheet(static_cast<WORD>(d->GetTypeCode()), &sheet, page) > 0) {
        // Set after the sheet, so that the record is saved as a new job whatever id the default
        // job carries.
        job->JobId = -1;
        if (d->SaveJob(job.get())) {
            Refresh(page, d, job->JobId, 0);
            EnableWindow(GetDlgItem(page, 1038), TRUE);
            ShowMaxLine(page, d, job->MaxLineLength);
            s_rememberedJob = job->JobId;
        } else if (d->GetError() == DRV_O_Jobs::ERR_READONLY) {
            Box(page, 1158, "Job file is Read-Only !", 1159, "Add Job", MB_ICONERROR);
        }
        SetFocus(GetDlgItem(page, 1070));
    }
}

// Builds a multiple job in a dialog that fills the record through rec, then saves it and makes it
// the remembered job.
void DRV_O_SheetPages::AddMultiple(HWND page, DRV_O_Father* d)
{
    std::unique_ptr<DRV_O_MJobRec> job(new (std::nothrow) DRV_O_MJobRec());
    if (!job)
        return;
    DRV_O_MJobDlgRec rec{job.get(), d};
    if (ShowMultiJobDialog(page, &rec) != 1) {
        // A job added inside the dialog is stored at once, however the dialog ends: the list
        // shows it now, not only at the next opening.
        Refresh(page, d, SelectedKey(page), 0);
        return;
    }
    // The new key is taken from job->JobId after the save, as in Add.
    if (d->SaveMultiJob(job.get())) {
        Refresh(page, d, job->JobId, 0);
        EnableWindow(GetDlgItem(page, 1038), FALSE);
        s_rememberedJob = job->JobId;
    } else if (d->GetError() == DRV_O_Jobs::ERR_READONLY) {
        Box(page, 1158, "Job file is Read-Only !", 1161, "Add Multiple Jobs", MB_ICONERROR);
    }
}

// Edits a private copy of the selected job and saves it only if the dialog was confirmed. The
// default entry, with key -1, has nothing stored to edit.
void DRV_O_SheetPages::Edit(HWND page, DRV_O_Father* d)
{
    int index = -1;
    int32_t key = SelectedKey(page, &index);
    if (key != -1) {
        int multi = 0;
        void* copy = d->ReadJobCopy(key, &multi);
        if (!copy) {
            JobNotFound(page);
            return;
        }
        if (multi) {
            DRV_O_MJobDlgRec rec{static_cast<DRV_O_MJobRec*>(copy), d};
            // After a save the list is rebuilt, since the name may have changed, and the same
            // position is selected again.
            if (ShowMultiJobDialog(page, &rec) == 1 &&
                d->SaveMultiJob(rec.MultiJob))
                Refresh(page, d, -2, index);
        } else {
            DRV_O_JobRec* job = static_cast<DRV_O_JobRec*>(copy);
            DRV_O_JobSheetRec sheet;
            DRV_O_SheetPages::FillJobSheet(d, &sheet, job);
            if (DRV_O_SheetPages::ShowJobSheet(static_cast<WORD>(d->GetTypeCode()), &sheet, page) > 0 && d->SaveJob(job))
                Refresh(page, d, -2, index);
        }
        // Freed after both branches, because the dialog records above point into it.
        SvHeapFree(copy);
    }
    // In this mode the sheet was opened just to edit one job, so it closes with OK whether or not
    // the edit was confirmed. Posting lets this handler return first.
    if (d->m_editCurrentJob)
        PostMessageA(GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0);
}

// Runs the calibration callback with the selected job made current, then puts the former job back.
// The results go only into the edits and reach the driver with StoreOnOk.
void DRV_O_SheetPages::Calibrate(HWND page, DRV_O_Father* d)
{
    int32_t key = SelectedKey(page);
    if (key == -1) {
        Box(page, 1145, "No Job selected.", 1146, "Job warning", MB_ICONINFORMATION);
        return;
    }
    DRV_O_DERODA_InfoCalib info;
    memset(&info, 0, sizeof(info));
    // The values are passed as shown on the page. The origins are therefore in the caller's unit,
    // which info.Unit names for the callback.
    info.CalibX = GetFloat(page, ID_CALX);
    info.CalibY = GetFloat(page, ID_CALY);
    info.CalibZ = GetFloat(page, ID_CALZ);
    info.OriginX = GetFloat(page, ID_ORIGX);
    info.OriginY = GetFloat(page, ID_ORIGY);
    info.OriginZ = GetFloat(page, ID_ORIGZ);
    info.Unit = d->m_callerUnit;
    // A full copy is kept, not the pointer, because SelectJob changes which job is current.
    std::unique_ptr<DRV_O_JobRec> kept;
    if (DRV_O_JobRec* current = d->GetCurrentJob())
        kept.reset(new DRV_O_JobRec(*current));
    d->SelectJob(key);
    if (d->m_calibrateFn)
        d->m_calibrateFn(page, &info, d->m_calibUserValue);
    SetFloat(page, ID_CALX, "%.6f", info.CalibX);
    SetFloat(page, ID_CALY, "%.6f", info.CalibY);
    SetFloat(page, ID_CALZ, "%.6f", info.CalibZ);
    SetFloat(page, ID_ORIGX, "%.2f", info.OriginX);
    SetFloat(page, ID_ORIGY, "%.2f", info.OriginY);
    SetFloat(page, ID_ORIGZ, "%.2f", info.OriginZ);
    // If no job was current before, the selected one stays current.
    if (kept)
        d->UseJob(kept.get());
}

// Routes the page's control messages. TRUE is returned for every id handled here, even when the
// notification code is of no interest. Label, font and plot buttons are not listed because
// StoreOnOk reads them.
INT_PTR DRV_O_SheetPages::GeneralCommand(HWND page, DRV_O_Father* d, int id, int code)
{
    if (!d)
        return FALSE;
    switch (id) {
    case ID_CLIPPING:
        // Takes effect at once, so cancelling the sheet does not undo it.
        d->m_clipping = IsDlgButtonChecked(page, ID_CLIPPING) ? 1 : 0;
        return TRUE;
    case ID_TOOLSORT:
        // The tool order is written out as soon as its dialog is confirmed, without waiting for
        // the sheet's OK.
        if (ShowToolSortDialog(page, d) == 1)
            d->WriteSettings(d->m_vcd);
        return TRUE;
    case ID_JOBS:
        if (code == CBN_SELCHANGE)
            SelectionChanged(page, d);
        return TRUE;
    case ID_MAXLINE:
        if (code == EN_KILLFOCUS)
            MaxLineLeft(page, d);
        return TRUE;
    case ID_REMOVE:
        Remove(page, d);
        return TRUE;
    case ID_COPY:
        Copy(page, d);
        return TRUE;
    case ID_ADD:
        Add(page, d);
        return TRUE;
    case ID_ADDMULTI:
        AddMultiple(page, d);
        return TRUE;
    case ID_EDIT:
        Edit(page, d);
        return TRUE;
    case ID_CALIBRATION:
        Calibrate(page, d);
        return TRUE;
    default:
        return FALSE;
    }
}

namespace {

// Connects the sheet's messages to the static functions of DRV_O_SheetPages. It holds the driver
// without owning it, so the driver must outlive the page.
class GeneralPage : public DRV_O_Page {
public:
    GeneralPage(const DRV_O_PageTemplate& t, DRV_O_Father* driver) : DRV_O_Page(t, HELP_IDS), m_driver(driver) {}

protected:
    BOOL OnInit() override
    {
        // The window is registered before Open fills it, and OnDestroy replaces the driver with
        // null when the window goes away.
        DRV_O_RegisterGeneralPage(m_hDlg, m_driver);
        DRV_O_SheetPages::Open(m_hDlg, m_driver);
        return TRUE;
    }

    void OnDestroy() override { DRV_O_RegisterGeneralPage(m_hDlg, nullptr); }

    LONG_PTR OnApply() override
    {
        if (m_driver)
            DRV_O_SheetPages::StoreOnOk(m_hDlg, m_driver);
        // PSNRET_NOERROR lets the sheet go on and close.
        return PSNRET_NOERROR;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        return DRV_O_SheetPages::GeneralCommand(m_hDlg, m_driver, id, code);
    }

private:
    DRV_O_Father* m_driver;
};

}  // namespace


// The caller owns the page, while the driver stays the property of whoever passed it.
std::unique_ptr<sv::PropertyPage> DRV_O_NewGeneralPage(const DRV_O_PageTemplate& t, DRV_O_Father* driver)
{
    return std::unique_ptr<sv::PropertyPage>(new GeneralPage(t, driver));
}
