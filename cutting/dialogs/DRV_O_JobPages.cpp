// The job property sheet "Job Properties": its pages "General setup" (name, page sizes, device
// job, the layer of each line type) and "Pen setup" (the 32 layers' tool records, on the
// model's own template).
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"

#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/WinProc.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// General setup.
enum {
    ID_NAME = 1038,
    ID_SIZE = 1008,
    ID_WIDTH = 1013,
    ID_HEIGHT = 1014,
    ID_AREA = 1109,
    ID_AREA_UNIT = 1104,
    ID_HWJOBS = 1034,
    ID_Z_UNUSED = 908,
    ID_Z_DOWNUP = 1004,
    ID_Z_USED = 901,
    ID_LAYER_GROUP = 1107,
};
// One row of the General setup page: a line type counted from 1, its layer list and its check box.
// lineType - 1 is the index into LineTypeLayers.
struct LineTypeRow
{
    int lineType;
    int list;
    int check;
};
// The control ids follow no regular step, so the code loops over this table instead of computing
// them.
const LineTypeRow LINE_TYPES[7] = {{1, 1016, 1036}, {2, 1041, 1037}, {3, 1042, 1045}, {4, 1043, 1046},
                                   {5, 1011, 1047}, {6, 1012, 1048}, {7, 1044, 1049}};
// The labels next to the rows; they are needed only to hide them together with the lists.
const int LINE_TYPE_LABELS[7] = {1108, 1110, 1111, 1112, 1113, 1114, 1115};
// Only the closing pair of zeros: this page has no help numbers.
const DWORD GENERAL_HELP[] = {0, 0};

MTH_Units::UNITS Unit(const DRV_O_JobSheetRec* s)
{
    return static_cast<MTH_Units::UNITS>(s->CallerUnit);
}

// Job lengths are in thousandths of a millimetre: 210000 is shown as 210.00 when the caller works
// in millimetres.
float ToCaller(const DRV_O_JobSheetRec* s, float um)
{
    return MTH_Units(MTH_Units::MM).Convert(MTH_Units::MM_1000, Unit(s), um);
}

// The inverse of ToCaller, for text typed by the user.
float FromCaller(const DRV_O_JobSheetRec* s, float v)
{
    return MTH_Units(MTH_Units::MM).Convert(Unit(s), MTH_Units::MM_1000, v);
}

void ShowFloat(HWND page, int id, double v)
{
    char text[64];
    snprintf(text, sizeof(text), "%.2f", v);
    SetDlgItemTextA(page, id, text);
}

// The decimal number at the start of at most `limit` characters of an edit (0 for none).
float ReadFloat(HWND page, int id, int limit)
{
    // One more than the limit is asked for because the count includes the terminator; 63
    // characters is the most the buffer takes.
    char text[64] = "";
    GetDlgItemTextA(page, id, text, limit + 1 < 64 ? limit + 1 : 64);
    return static_cast<float>(strtod(text, nullptr));
}

// A whole number read unsigned: a negative one reads 0.
int32_t ReadWhole(HWND page, int id)
{
    char text[32] = "";
    // The count of 10 allows nine digits, so the largest number read is 999999999, which fits the
    // result.
    GetDlgItemTextA(page, id, text, 10);
    const char* p = text;
    while (*p == ' ')
        ++p;
    // strtoul accepts a minus sign and wraps the number: without this test "-5" would come out as
    // 2147483643 after the mask.
    if (*p == '-')
        return 0;
    return static_cast<int32_t>(strtoul(p, nullptr, 10) & 0x7fffffff);
}

// Gives null for -1 (no layer) and 32 (several layers), so callers can test for a single layer
// with one comparison.
const DRV_O_ToolRec* Layer(const DRV_O_JobRec* job, int layer)
{
    return layer >= 0 && layer < 32 ? &job->Tools[layer] : nullptr;
}

// Brings the check boxes in line with the layers chosen in the lists. All rows are refreshed
// because several line types can use the same layer and then share its ToolUp.
void SetChecks(HWND page, DRV_O_JobSheetRec* s)
{
    DRV_O_JobRec* job = s->JobRecord;
    for (const LineTypeRow& r : LINE_TYPES) {
        LRESULT item = SendDlgItemMessageA(page, r.list, CB_GETCURSEL, 0, 0);
        // Item 0 is "NONE", so list positions are one ahead of layers: item 1 is layer 0, item 32
        // is layer 31 and item 33 gives 32 for several layers.
        int layer = item == CB_ERR ? -1 : static_cast<int>(item) - 1;
        const DRV_O_ToolRec* t = Layer(job, layer);
        // "NONE" and "Multi Layer" have no single layer to show.
        EnableWindow(GetDlgItem(page, r.check), t != nullptr);
        // The box has the opposite sense of the field: ticked means ToolUp is 0.
        CheckDlgButton(page, r.check, t && t->ToolUp == 0 ? BST_CHECKED : BST_UNCHECKED);
    }
}

// PageSize holds a width and a height for each of the four size types, so type 3 uses elements 6
// and 7. Only that type, the user-defined one, can be edited.
void ShowSize(HWND page, DRV_O_JobSheetRec* s)
{
    DRV_O_JobRec* job = s->JobRecord;
    // An unknown type is treated as 0, which keeps the index inside the four pairs.
    int type = job->PageSizeType <= 3 ? job->PageSizeType : 0;
    ShowFloat(page, ID_WIDTH, ToCaller(s, static_cast<float>(job->PageSize[2 * type])));
    ShowFloat(page, ID_HEIGHT, ToCaller(s, static_cast<float>(job->PageSize[2 * type + 1])));
    EnableWindow(GetDlgItem(page, ID_WIDTH), type == 3);
    EnableWindow(GetDlgItem(page, ID_HEIGHT), type == 3);
}

// Writes the two edits into the pair of the current PageSizeType. It must therefore run before the
// type is changed, or the sizes land in the wrong pair.
void StoreSize(HWND page, DRV_O_JobSheetRec* s)
{
    DRV_O_JobRec* job = s->JobRecord;
    int type = job->PageSizeType <= 3 ? job->PageSizeType : 0;
    job->PageSize[2 * type] = static_cast<int32_t>(FromCaller(s, ReadFloat(page, ID_WIDTH, 19)));
    job->PageSize[2 * type + 1] = static_cast<int32_t>(FromCaller(s, ReadFloat(page, ID_HEIGHT, 19)));
}

void AddItem(HWND combo, const char* text)
{
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Fills the page from the sheet record. Each list must have its items before a selection is set,
// and SetChecks must follow the layer lists because it reads their selections.
void GeneralOpen(HWND page, DRV_O_JobSheetRec* s)
{
    DRV_O_JobRec* job = s->JobRecord;
    // 62 characters and the terminator make the 63 that GeneralOk asks for.
    SendDlgItemMessageA(page, ID_NAME, EM_LIMITTEXT, 62, 0);
    SetDlgItemTextA(page, ID_NAME, job->Name);
    HWND sizes = GetDlgItem(page, ID_SIZE);
    const uint16_t sizeIds[4] = {1148, 1149, 1150, 1151};
    const char* sizeTexts[4] = {"Large paper", "Medium paper", "Small paper", "User defined"};
    // The items are in the order of PageSizeType, so the position can be stored as the type.
    for (int i = 0; i < 4; ++i)
        AddItem(sizes, DRV_O_Text(sizeIds[i], sizeTexts[i]));
    SendMessageA(sizes, CB_SETCURSEL, job->PageSizeType <= 3 ? job->PageSizeType : 0, 0);
    ShowSize(page, s);
    const char* unitName = MTH_Units::GetName(Unit(s));
    char area[200];
    snprintf(area, sizeof(area), "%s %.2f x %.2f %s", DRV_O_Text(1152, "Area (Table size) :"),
             ToCaller(s, static_cast<float>(s->AreaX)), ToCaller(s, static_cast<float>(s->AreaY)), unitName);
    SetDlgItemTextA(page, ID_AREA, area);
    SetDlgItemTextA(page, ID_AREA_UNIT, unitName);
    const std::string layerWord = DRV_O_Text(1171, "Layer ");
    const std::string none = DRV_O_Text(1173, "NONE");
    const std::string multi = DRV_O_Text(1172, "Multi Layer");
    for (const LineTypeRow& r : LINE_TYPES) {
        HWND list = GetDlgItem(page, r.list);
        AddItem(list, none.c_str());
        for (int n = 1; n <= 32; ++n) {
            char text[64];
            snprintf(text, sizeof(text), "%s %d", layerWord.c_str(), n);
            AddItem(list, text);
        }
        AddItem(list, multi.c_str());
        int layer = job->LineTypeLayers[r.lineType - 1];
        // Stored layers run from -1 for none to 32 for several, and the item is one higher.
        // Anything outside that range is shown as "NONE".
        SendMessageA(list, CB_SETCURSEL, layer >= -1 && layer <= 32 ? layer + 1 : 0, 0);
    }
    SetChecks(page, s);
    HWND hw = GetDlgItem(page, ID_HWJOBS);
    AddItem(hw, DRV_O_Text(1169, "HW NONE"));
    // Read as a signed byte, so 255 counts as -1 and means that the device offers no jobs.
    // PenActive reads it the same way.
    const int pageMode = static_cast<int8_t>(s->PageMode);
    if (pageMode > 0) {
        const std::string hwWord = DRV_O_Text(1170, "HW Job");
        for (int n = 1; n <= pageMode; ++n) {
            char text[64];
            snprintf(text, sizeof(text), "%s %d", hwWord.c_str(), n);
            AddItem(hw, text);
        }
        // HardwareJob is -1 for none, hence the shift by one: job 0 is item 1. A number beyond the
        // device's jobs is shown as item 0.
        int sel = job->HardwareJob + 1;
        SendMessageA(hw, CB_SETCURSEL, sel >= 0 && sel <= pageMode ? sel : 0, 0);
    } else {
        SendMessageA(hw, CB_SETCURSEL, 0, 0);
        EnableWindow(hw, FALSE);
    }
    // Values outside 0 to 2 are shown as unused, and the loop below disables all three buttons for
    // them.
    const int z = s->ZAxis == 1 ? ID_Z_DOWNUP : s->ZAxis == 2 ? ID_Z_USED : ID_Z_UNUSED;
    for (int id : {ID_Z_UNUSED, ID_Z_DOWNUP, ID_Z_USED}) {
        CheckDlgButton(page, id, id == z ? BST_CHECKED : BST_UNCHECKED);
        if (s->ZAxis < 0 || s->ZAxis > 2)
            EnableWindow(GetDlgItem(page, id), FALSE);
    }
    // Without line type support the whole group is hidden, and GeneralOk then leaves the stored
    // layers alone.
    if (s->LineTypeSupport == 0) {
        ShowWindow(GetDlgItem(page, ID_LAYER_GROUP), SW_HIDE);
        for (const LineTypeRow& r : LINE_TYPES) {
            ShowWindow(GetDlgItem(page, r.list), SW_HIDE);
            ShowWindow(GetDlgItem(page, r.check), SW_HIDE);
        }
        for (int id : LINE_TYPE_LABELS)
            ShowWindow(GetDlgItem(page, id), SW_HIDE);
    }
}

// Moves the page's values into the job record when the sheet is applied.
void GeneralOk(HWND page, DRV_O_JobSheetRec* s)
{
    DRV_O_JobRec* job = s->JobRecord;
    if (s->LineTypeSupport != 0) {
        // The first pass only checks that each list has a selection. If one has none, no row is
        // stored, so the record never gets half of a new assignment.
        bool all = true;
        for (const LineTypeRow& r : LINE_TYPES)
            all &= SendDlgItemMessageA(page, r.list, CB_GETCURSEL, 0, 0) != CB_ERR;
        if (all)
            for (const LineTypeRow& r : LINE_TYPES) {
                int layer = static_cast<int>(SendDlgItemMessageA(page, r.list, CB_GETCURSEL, 0, 0)) - 1;
                job->LineTypeLayers[r.lineType - 1] = static_cast<int16_t>(layer);
                // Layer -1 and 32 name no single tool record, so there is no ToolUp to write. Rows
                // sharing a layer agree at this point because SetChecks refreshes them after every
                // change.
                if (layer >= 0 && layer < 32)
                    job->Tools[layer].ToolUp = IsDlgButtonChecked(page, r.check) == BST_CHECKED ? 0 : 1;
            }
    }
    GetDlgItemTextA(page, ID_NAME, job->Name, 63);
    StoreSize(page, s);
    // The choice waits in the sheet record until now because PenActive reads it from there while
    // the sheet is open.
    job->HardwareJob = s->HwJob;
}

// Works on a sheet record it does not own. Check boxes and page sizes change the job record while
// the sheet is open; the name and layers are stored by OnApply.
class GeneralSetupPage : public DRV_O_Page {
public:
    GeneralSetupPage(const DRV_O_PageTemplate& t, DRV_O_JobSheetRec* sheet) : DRV_O_Page(t, GENERAL_HELP), m_sheet(sheet)
    {
    }

protected:
    BOOL OnInit() override
    {
        GeneralOpen(m_hDlg, m_sheet);
        return TRUE;
    }

    // The pen page can change ToolUp of a layer, so the boxes are refreshed whenever this page
    // comes to the front.
    LONG_PTR OnSetActive() override
    {
        if (m_sheet)
            SetChecks(m_hDlg, m_sheet);
        return 0;
    }

    LONG_PTR OnApply() override
    {
        if (m_sheet)
            GeneralOk(m_hDlg, m_sheet);
        return 0;
    }

    // Nothing is restored on cancel, because the callers that open the sheet edit a copy and save
    // it only after OK.
    INT_PTR OnNotify(NMHDR* n) override
    {
        return m_sheet && n->code == UINT(PSN_RESET) ? Result(0) : FALSE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        DRV_O_JobSheetRec* s = m_sheet;
        if (!s)
            return FALSE;
    DRV_O_JobRec* job = s->JobRecord;
    if (id == ID_SIZE && code == CBN_SELCHANGE) {
        // The order matters. Going from type 3 to 1, the edits are first saved to elements 6 and
        // 7, then the type changes, then elements 2 and 3 are shown.
        StoreSize(page, s);
        LRESULT sel = SendDlgItemMessageA(page, ID_SIZE, CB_GETCURSEL, 0, 0);
        job->PageSizeType = static_cast<uint8_t>(sel == CB_ERR ? 0 : sel);
        ShowSize(page, s);
        return TRUE;
    }
    if ((id == ID_WIDTH || id == ID_HEIGHT) && code == EN_KILLFOCUS) {
        const float limit = ToCaller(s, static_cast<float>(id == ID_WIDTH ? s->AreaX : s->AreaY));
        const float v = ReadFloat(page, id, 19);
        // A size must be above zero and at most the table size. Anything else is replaced by the
        // stored value; an accepted one stays in the edit until StoreSize runs.
        if (v <= 0.0f || v > limit) {
            int type = job->PageSizeType <= 3 ? job->PageSizeType : 0;
            ShowFloat(page, id, ToCaller(s, static_cast<float>(job->PageSize[2 * type + (id == ID_WIDTH ? 0 : 1)])));
        }
        return TRUE;
    }
    if (id == ID_HWJOBS && code == CBN_SELCHANGE) {
        // Item 0 is "HW NONE" and becomes -1, item 1 becomes job 0.
        s->HwJob = static_cast<int8_t>(SendDlgItemMessageA(page, ID_HWJOBS, CB_GETCURSEL, 0, 0) - 1);
        return TRUE;
    }
    if (id == ID_Z_UNUSED || id == ID_Z_DOWNUP || id == ID_Z_USED) {
        s->ZAxis = id == ID_Z_UNUSED ? 0 : id == ID_Z_DOWNUP ? 1 : 2;
        return TRUE;
    }
    for (const LineTypeRow& r : LINE_TYPES) {
        if (id == r.list && code == CBN_SELCHANGE) {
            // Only the boxes follow the new choice here; the layer itself is stored by GeneralOk.
            SetChecks(page, s);
            return TRUE;
        }
        if (id == r.check) {
            int layer = static_cast<int>(SendDlgItemMessageA(page, r.list, CB_GETCURSEL, 0, 0)) - 1;
            // For "NONE" or several layers nothing is written, and SetChecks takes the tick away
            // again.
            if (layer >= 0 && layer < 32)
                job->Tools[layer].ToolUp = IsDlgButtonChecked(page, r.check) == BST_CHECKED ? 0 : 1;
            SetChecks(page, s);
            return TRUE;
        }
    }
    return FALSE;
    }

    bool OnMeasureItem(int, MEASUREITEMSTRUCT& item) override
    {
        // Height in pixels of an item in an owner-drawn control.
        item.itemHeight = 16;
        return true;
    }

private:
    DRV_O_JobSheetRec* m_sheet;
};

// Pen setup.
enum {
    ID_LAYER = 1009,
    ID_DEVICE_TOOL = 1016,
    ID_TOOLUP = 1034,
    ID_TOOLOFF = 1036,
    ID_LINESTYLE = 1010,
    ID_FIXED = 1002,
    ID_ADAPTIVE = 1003,
    ID_COLOUR = 9300,
    ID_NOTE = 1096,
    ID_ZDOWN = 1091,
    ID_ZUP = 1092,
};
// How the text of an edit relates to the stored value. NUMBER and LENGTH are floats, LENGTH_INT is
// a whole number, and both length kinds are converted to the caller's unit. WHOLE and LOWBYTE
// share one path; the field's size decides how they are stored.
enum Kind { NUMBER, LENGTH, WHOLE, LOWBYTE, LENGTH_INT };
// Ties an edit to a member of DRV_O_ToolRec by its byte offset, so that one pair of functions can
// show and store them all.
struct Field
{
    int id;
    Kind kind;
    size_t offset;
    int size;  // bytes of the field
};
// Offset and size come from the record's own declaration, so the table follows when a member
// changes its type.
#define SV_FIELD(id, kind, name) {id, kind, offsetof(DRV_O_ToolRec, name), static_cast<int>(sizeof(DRV_O_ToolRec::name))}
// A new tool value needs only an entry here: ShowLayer shows it and PenCommand stores it when its
// edit loses the focus. Controls 1065 and 1095 are treated specially by FieldValue.
const Field FIELDS[] = {
    SV_FIELD(1021, NUMBER, PenSpeed),           SV_FIELD(1022, NUMBER, PenDownSpeed),
    SV_FIELD(1023, NUMBER, PenUpSpeed),         SV_FIELD(1024, NUMBER, PenLiftAngle),
    SV_FIELD(1025, NUMBER, BladeRotation),      SV_FIELD(1020, LENGTH, OvercutDistance),
    SV_FIELD(1033, NUMBER, Acceleration),       SV_FIELD(1030, LENGTH, Offset),
    SV_FIELD(1026, WHOLE, PenDownDelayBefore),  SV_FIELD(1027, WHOLE, PenDownDelayAfter),
    SV_FIELD(1028, WHOLE, PenUpDelayBefore),    SV_FIELD(1029, WHOLE, PenUpDelayAfter),
    SV_FIELD(1031, WHOLE, PenForce),            SV_FIELD(1032, WHOLE, RotationForce),
    SV_FIELD(1035, LOWBYTE, PathOffset),        SV_FIELD(1065, LOWBYTE, BladeOffset),
    SV_FIELD(1095, WHOLE, ToolWait),            SV_FIELD(1094, LENGTH_INT, OffsetX),
    SV_FIELD(1090, LENGTH_INT, OffsetY),        SV_FIELD(1091, LENGTH_INT, ZDown),
    SV_FIELD(1092, LENGTH_INT, ZUp),
};
#undef SV_FIELD
// The controls that PenActive switches off while a hardware job is chosen. PenState::enabled has
// one element for each, in the same order.
const int PARAMETER_IDS[] = {1038, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030,
                             1031, 1032, 1033, 1065, 1035};
const DWORD PEN_HELP[] = {0, 0};

// State of one open pen page. The layer counts from 0 and must stay below 32 because Tool uses it
// as an index without a check. The enabled array keeps each control's state from when the page was
// opened.
struct PenState
{
    DRV_O_JobSheetRec* sheet = nullptr;
    int layer = 0;
    bool enabled[sizeof(PARAMETER_IDS) / sizeof(PARAMETER_IDS[0])] = {};
};

// The reference belongs to the layer shown at the time of the call and does not follow a later
// change of p->layer.
DRV_O_ToolRec& Tool(PenState* p)
{
    return p->sheet->JobRecord->Tools[p->layer];
}

// The field's value as a double (the record is packed: fields are copied, never pointed at).
double FieldValue(const DRV_O_ToolRec& t, const Field& f)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(&t) + f.offset;
    if (f.kind == NUMBER || f.kind == LENGTH) {
        float v;
        memcpy(&v, at, sizeof(v));
        return v;
    }
    // Single bytes are unsigned except for control 1065: a byte of 255 reads as -1 there and as
    // 255 elsewhere.
    if (f.size == 1)
        return f.id == 1065 ? static_cast<double>(static_cast<int8_t>(*at)) : static_cast<double>(*at);
    if (f.size == 2) {
        int16_t v;
        memcpy(&v, at, sizeof(v));
        return v;
    }
    int32_t v;
    memcpy(&v, at, sizeof(v));
    // Control 1095 holds an unsigned number, so a value with the top bit set is shown as large,
    // not as negative.
    return f.id == 1095 ? static_cast<double>(static_cast<uint32_t>(v)) : static_cast<double>(v);
}

// Writes a value back in the member's own width; the counterpart of FieldValue. Going through long
// long makes larger numbers keep their low bits: 300 in a one-byte field is stored as 44.
void StoreField(DRV_O_ToolRec& t, const Field& f, double value)
{
    unsigned char* at = reinterpret_cast<unsigned char*>(&t) + f.offset;
    if (f.kind == NUMBER || f.kind == LENGTH) {
        float v = static_cast<float>(value);
        memcpy(at, &v, sizeof(v));
    } else if (f.size == 1) {
        *at = static_cast<unsigned char>(static_cast<long long>(value) & 0xff);
    } else if (f.size == 2) {
        int16_t v = static_cast<int16_t>(static_cast<long long>(value));
        memcpy(at, &v, sizeof(v));
    } else {
        int32_t v = static_cast<int32_t>(static_cast<long long>(value));
        memcpy(at, &v, sizeof(v));
    }
}

void ShowField(HWND page, PenState* p, const Field& f)
{
    // Not every template has all the edits, so a missing one is skipped.
    if (!GetDlgItem(page, f.id))
        return;
    const double v = FieldValue(Tool(p), f);
    char text[64];
    if (f.kind == NUMBER)
        snprintf(text, sizeof(text), "%.2f", v);
    else if (f.kind == LENGTH || f.kind == LENGTH_INT)
        snprintf(text, sizeof(text), "%.2f", ToCaller(p->sheet, static_cast<float>(v)));
    else
        snprintf(text, sizeof(text), "%.0f", v);
    SetDlgItemTextA(page, f.id, text);
}

// Call it only for an edit that exists: a missing control would read as 0 and overwrite the stored
// value.
void ReadField(HWND page, PenState* p, const Field& f)
{
    double v;
    if (f.kind == NUMBER)
        v = ReadFloat(page, f.id, 9);
    else if (f.kind == LENGTH)
        v = FromCaller(p->sheet, ReadFloat(page, f.id, 9));
    else if (f.kind == LENGTH_INT)
        v = static_cast<double>(static_cast<int32_t>(FromCaller(p->sheet, ReadFloat(page, f.id, 9))));
    else
        v = ReadWhole(page, f.id);
    StoreField(Tool(p), f, v);
}

// Shows all values of the current layer; it is called when the page opens and when another layer
// is chosen.
void ShowLayer(HWND page, PenState* p)
{
    for (const Field& f : FIELDS)
        ShowField(page, p, f);
    const DRV_O_ToolRec& t = Tool(p);
    // The stored note may fill all 30 bytes without a terminator, so a 31st byte is added for it.
    char note[31];
    memcpy(note, t.Note, 30);
    note[30] = '\0';
    SetDlgItemTextA(page, ID_NOTE, note);
    // Item 0 is "NONE" and item n is tool n, so the number is the position. A tool beyond the
    // device's count is shown as "NONE".
    SendDlgItemMessageA(page, ID_DEVICE_TOOL, CB_SETCURSEL,
                        t.DeviceTool >= 0 && t.DeviceTool <= p->sheet->MaxTools ? t.DeviceTool : 0, 0);
    CheckDlgButton(page, ID_TOOLUP, t.ToolUp ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, ID_TOOLOFF, t.ToolOff ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(page, ID_LINESTYLE, CB_SETCURSEL, t.LineStyle >= 0 && t.LineStyle <= 8 ? t.LineStyle : 0, 0);
    CheckDlgButton(page, ID_FIXED, t.FixedPattern ? BST_CHECKED : BST_UNCHECKED);
    // The two buttons show one flag, so the second is the opposite of the first.
    CheckDlgButton(page, ID_ADAPTIVE, t.FixedPattern ? BST_UNCHECKED : BST_CHECKED);
    // The colour is not set on the button. PenDrawItem takes it from the current layer, so a
    // repaint is enough.
    InvalidateRect(GetDlgItem(page, ID_COLOUR), nullptr, TRUE);
}

// The line patterns of the Line type list: stroke and gap lengths of one period (0: solid).
void DrawPattern(HDC dc, int item, int left, int right, int y)
{
    // Strokes are cut at the right edge, and one that starts there or beyond is dropped.
    auto stroke = [&](int a, int b) {
        if (b > right)
            b = right;
        if (a >= b)
            return;
        MoveToEx(dc, a, y, nullptr);
        LineTo(dc, b, y);
    };
    // Rows 0 to 2 are empty because those items are drawn by their own branches. Item 3 draws 3
    // pixels and skips 5, so from x = 2 the strokes start at 2, 10 and 18.
    static const int periods[8][6] = {{0}, {0}, {0}, {3, 5}, {10, 6}, {1, 4, 7, 4}, {3, 5, 6, 4}, {1, 4, 1, 4, 6, 4}};
    // Items 0 and 8 are solid. Unknown numbers join them, which keeps the table index within its
    // eight rows.
    if (item == 0 || item == 8 || item < 0 || item > 8) {
        stroke(left, right);
    } else if (item == 1) {
        stroke(right - 2, right);
    } else if (item == 2) {
        stroke(left, left + 2);
        stroke(left + 9, right);
    } else {
        int x = left;
        // Repeats the row until the right edge; a zero or the sixth number ends one pass. Each row
        // used here starts with a stroke longer than zero, so x grows and the loop ends.
        while (x < right)
            for (int k = 0; k < 6 && periods[item][k] && x < right; k += 2) {
                stroke(x, x + periods[item][k]);
                x += periods[item][k] + periods[item][k + 1];
            }
    }
}

// Fills the lists, shows the first layer and then records which parameter controls are enabled.
void PenOpen(HWND page, PenState* p)
{
    const char* unitName = MTH_Units::GetName(Unit(p->sheet));
    for (int id : {1005, 1006, 1105, 1007, 1012})
        SetDlgItemTextA(page, id, unitName);
    // 29 characters and the terminator fill the 30-byte buffer in PenCommand.
    SendDlgItemMessageA(page, ID_NOTE, EM_LIMITTEXT, 29, 0);
    const std::string layerWord = DRV_O_Text(1171, "Layer ");
    HWND layers = GetDlgItem(page, ID_LAYER);
    for (int n = 1; n <= 32; ++n) {
        char text[64];
        snprintf(text, sizeof(text), "%s %d", layerWord.c_str(), n);
        SendMessageA(layers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageA(layers, CB_SETCURSEL, 0, 0);
    HWND tools = GetDlgItem(page, ID_DEVICE_TOOL);
    SendMessageA(tools, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DRV_O_Text(1173, "NONE")));
    const std::string toolWord = DRV_O_Text(1177, "TOOL");
    for (int n = 1; n <= p->sheet->MaxTools; ++n) {
        char text[64];
        snprintf(text, sizeof(text), "%s %d", toolWord.c_str(), n);
        SendMessageA(tools, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    HWND styles = GetDlgItem(page, ID_LINESTYLE);
    // The items are plain numbers, not texts, since PenDrawItem draws them by position. The list
    // must therefore be owner-drawn and without strings, or the number would be taken for a text
    // pointer.
    for (int n = 0; n <= 8; ++n)
        SendMessageA(styles, CB_ADDSTRING, 0, n);
    p->layer = 0;
    ShowLayer(page, p);
    // A ZAxis of -1 disables both Z edits and their unit labels. They are not in PARAMETER_IDS, so
    // PenActive does not enable them again.
    if (p->sheet->ZAxis == -1)
        for (int id : {static_cast<int>(ID_ZDOWN), static_cast<int>(ID_ZUP), 1007, 1012})
            EnableWindow(GetDlgItem(page, id), FALSE);
    // PenActive later restores this state, so a control that the template disables stays disabled
    // after a hardware job is deselected.
    for (size_t i = 0; i < sizeof(PARAMETER_IDS) / sizeof(PARAMETER_IDS[0]); ++i) {
        HWND c = GetDlgItem(page, PARAMETER_IDS[i]);
        p->enabled[i] = c && IsWindowEnabled(c);
    }
}

// Runs each time the page comes to the front, so a hardware job chosen on the other page takes
// effect here. PenOpen must have run before it, to fill the enabled array.
void PenActive(HWND page, PenState* p)
{
    // A hardware job counts only if the device has any and one is chosen; HwJob is -1 for none.
    const bool hardware = static_cast<int8_t>(p->sheet->PageMode) > 0 && p->sheet->HwJob >= 0;
    for (size_t i = 0; i < sizeof(PARAMETER_IDS) / sizeof(PARAMETER_IDS[0]); ++i)
        if (HWND c = GetDlgItem(page, PARAMETER_IDS[i]))
            EnableWindow(c, hardware ? FALSE : p->enabled[i]);
    EnableWindow(GetDlgItem(page, ID_LINESTYLE), !hardware);
}

// The colour button: the system's colour choice, with the sheet's custom colours.
void ChooseToolColour(HWND page, PenState* p, DRV_O_ToolRec& t)
{
    CHOOSECOLORA c;
    memset(&c, 0, sizeof(c));
    c.lStructSize = sizeof(c);
    c.hwndOwner = page;
    c.rgbResult = t.Color;
    // The colour dialog needs an array of 16 colours in any case, so a local one serves when the
    // sheet has none.
    COLORREF custom[16] = {};
    if (p->sheet->UserColors)
        memcpy(custom, p->sheet->UserColors, sizeof(custom));
    c.lpCustColors = custom;
    // Makes the dialog start with the tool's present colour from rgbResult.
    c.Flags = CC_RGBINIT;
    if (ChooseColorA(&c)) {
        t.Color = c.rgbResult;
        InvalidateRect(GetDlgItem(page, ID_COLOUR), nullptr, TRUE);
    }
    // Copied back after cancel too, so custom colours defined in the dialog are kept even when
    // none was chosen for the tool.
    if (p->sheet->UserColors)
        memcpy(p->sheet->UserColors, custom, sizeof(custom));
}

// A command of the page's controls on the pen of the layer shown.
INT_PTR PenCommand(HWND page, PenState* p, int id, int code)
{
    // Taken before the layer can change, so it is the old layer's record; after a change ShowLayer
    // fetches the new one itself.
    DRV_O_ToolRec& t = Tool(p);
    if (id == ID_LAYER && code == CBN_SELCHANGE) {
        LRESULT sel = SendDlgItemMessageA(page, ID_LAYER, CB_GETCURSEL, 0, 0);
        p->layer = sel == CB_ERR || sel > 31 ? 0 : static_cast<int>(sel);
        ShowLayer(page, p);
        return TRUE;
    }
    // An edit is stored when it loses the focus. Moving from an edit to the layer list therefore
    // stores the text in the layer still shown, before another is selected.
    if (code == EN_KILLFOCUS) {
        if (id == ID_NOTE) {
            char note[30] = "";
            GetDlgItemTextA(page, ID_NOTE, note, sizeof(note));
            // Clearing the whole field first removes the rest of a longer old note.
            memset(t.Note, 0, sizeof(t.Note));
            memcpy(t.Note, note, strlen(note));
            return TRUE;
        }
        for (const Field& f : FIELDS)
            if (f.id == id) {
                ReadField(page, p, f);
                return TRUE;
            }
        return FALSE;
    }
    if (id == ID_DEVICE_TOOL && code == CBN_SELCHANGE) {
        t.DeviceTool = static_cast<int16_t>(SendDlgItemMessageA(page, ID_DEVICE_TOOL, CB_GETCURSEL, 0, 0));
        return TRUE;
    }
    if (id == ID_LINESTYLE && code == CBN_SELCHANGE) {
        t.LineStyle = static_cast<int32_t>(SendDlgItemMessageA(page, ID_LINESTYLE, CB_GETCURSEL, 0, 0));
        return TRUE;
    }
    if (id == ID_TOOLUP) {
        // Here a tick means ToolUp is 1, the opposite of the boxes on the General setup page.
        t.ToolUp = IsDlgButtonChecked(page, ID_TOOLUP) == BST_CHECKED ? 1 : 0;
        return TRUE;
    }
    if (id == ID_TOOLOFF) {
        t.ToolOff = IsDlgButtonChecked(page, ID_TOOLOFF) == BST_CHECKED ? 1 : 0;
        return TRUE;
    }
    if (id == ID_FIXED || id == ID_ADAPTIVE) {
        // Whichever of the two buttons was clicked decides the flag, so their check state need not
        // be read.
        t.FixedPattern = id == ID_FIXED ? 1 : 0;
        return TRUE;
    }
    if (id == ID_COLOUR) {
        ChooseToolColour(page, p, t);
        return TRUE;
    }
    return FALSE;
}

// The owner-drawn colour button and line-style list.
bool PenDrawItem(PenState* p, const DRAWITEMSTRUCT* d)
{
    if (d->CtlID == ID_COLOUR) {
        // The brush is made for each repaint and deleted right after, so that no GDI objects pile
        // up.
        HBRUSH b = CreateSolidBrush(Tool(p).Color);
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
        return true;
    }
    if (d->CtlID == ID_LINESTYLE) {
        const bool selected = (d->itemState & ODS_SELECTED) != 0;
        const bool disabled = (d->itemState & ODS_DISABLED) != 0;
        const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
        const COLORREF fore = GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        HBRUSH b = CreateSolidBrush(back);
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
        HPEN pen = CreatePen(PS_SOLID, 2, fore);
        HGDIOBJ old = SelectObject(d->hDC, pen);
        const int y = (d->rcItem.top + d->rcItem.bottom) / 2;
        DrawPattern(d->hDC, static_cast<int>(d->itemID), d->rcItem.left + 2, d->rcItem.right - 2, y);
        // The old pen goes back into the device context first, because a pen must not be deleted
        // while it is selected.
        SelectObject(d->hDC, old);
        DeleteObject(pen);
        return true;
    }
    // False reports that the item was not drawn here.
    return false;
}

// The pen page keeps its state in its page object.
class PenPage : public DRV_O_Page {
public:
    PenPage(const DRV_O_PageTemplate& t, DRV_O_JobSheetRec* sheet) : DRV_O_Page(t, PEN_HELP), m_sheet(sheet) {}

protected:
    BOOL OnInit() override
    {
        // A fresh state for each new window: layer 0 and no enabled flags left from before.
        m_state = PenState();
        m_state.sheet = m_sheet;
        PenOpen(m_hDlg, &m_state);
        return TRUE;
    }

    LONG_PTR OnSetActive() override
    {
        PenActive(m_hDlg, &m_state);
        return 0;
    }

    // There is no OnApply here because PenCommand writes each change into the job record as it is
    // made. As on the other page, cancel restores nothing.
    INT_PTR OnNotify(NMHDR* n) override
    {
        return n->code == UINT(PSN_RESET) ? Result(0) : FALSE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override { return PenCommand(m_hDlg, &m_state, id, code); }

    bool OnMeasureItem(int, MEASUREITEMSTRUCT& item) override
    {
        item.itemHeight = 16;
        return true;
    }

    bool OnDrawItem(int, const DRAWITEMSTRUCT& item) override { return PenDrawItem(&m_state, &item); }

private:
    DRV_O_JobSheetRec* m_sheet;
    PenState m_state;
};
}  // namespace

// The caller owns the page. The record is only referred to and must live as long as the page does.
std::unique_ptr<sv::PropertyPage> DRV_O_NewGeneralSetupPage(const DRV_O_PageTemplate& t, DRV_O_JobSheetRec* record)
{
    return std::unique_ptr<sv::PropertyPage>(new GeneralSetupPage(t, record));
}

// Must get the same record as the General setup page, since the two pages pass HwJob and ToolUp to
// each other through it.
std::unique_ptr<sv::PropertyPage> DRV_O_NewPenPage(const DRV_O_PageTemplate& t, DRV_O_JobSheetRec* record)
{
    return std::unique_ptr<sv::PropertyPage>(new PenPage(t, record));
}
