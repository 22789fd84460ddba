// The modal dialogs of the material window: the material ("EDITMATERIAL"), its pick lists
// ("UNITS"), the nest area ("NESTAREA"), a new class ("GroupName"), the class order
// ("CLASSREORG") and the About box.
#include "materialdb/MaterialWindow.h"
#include "materialdb/HidebookIds.h"

#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// GetDlgItemTextA counts the NUL in `size`, so the text has at most size - 1 characters: 33 yields
// up to 32. Longer text is cut without notice, and an empty or missing control gives an empty
// string.
std::string ItemText(HWND dialog, int id, int size)
{
    std::vector<char> buf(size_t(size) + 1, 0);
    GetDlgItemTextA(dialog, id, buf.data(), size);
    return buf.data();
}

// Copies at most size - 1 characters with the NUL.
void CopyField(char* dst, size_t size, const std::string& src)
{
    // The whole field is zeroed first, so no bytes of a longer previous text stay behind the new
    // one. `size` must be at least 1, since size - 1 is unsigned.
    memset(dst, 0, size);
    memcpy(dst, src.data(), std::min(src.size(), size - 1));
}

std::string Trimmed(const char* s, size_t width)
{
    // strnlen stops at the field's width, so a field filled to its last byte without a NUL is not
    // read past its end.
    std::string t(s, strnlen(s, width));
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// The text of a list box line.
std::string ListText(HWND list, int index)
{
    const LRESULT len = SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0);
    // LB_GETTEXTLEN answers LB_ERR (-1) for an index outside the list. It has to be caught before
    // the length is turned into a buffer size.
    if (len < 0)
        return std::string();
    std::vector<char> text(size_t(len) + 1, 0);
    SendMessageA(list, LB_GETTEXT, WPARAM(index), LPARAM(text.data()));
    return text.data();
}

// A decimal number of the whole text (blanks around it allowed); false for anything else.
bool ParseNumber(const std::string& text, double* value)
{
    const char* s = text.c_str();
    while (*s == ' ')
        ++s;
    // Blank text is refused here, because strtod would report 0 for it. Callers that accept an
    // empty field test for that themselves before they call.
    if (!*s)
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = strtod(s, &end);
    while (end && *end == ' ')
        ++end;
    // strtod must have consumed the text up to trailing blanks: "12.5 " passes, "12.5x" stops at
    // the x and fails. errno catches values out of double's range, and isfinite refuses the words
    // "inf" and "nan", which strtod accepts. `*value` is left as it was on failure.
    if (errno != 0 || !end || *end || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// What an N(10,3) field holds: ten characters with the point and three decimals.
bool FitsPriceField(double v)
{
    // The bounds are where rounding to three decimals would need an eleventh character. 999999.999
    // takes exactly ten, while 999999.9995 would round to 1000000.000. The minus sign costs one
    // digit, so the lower bound is a tenth as large: -99999.999 is ten characters too.
    return v < 999999.9995 && v > -99999.9995;
}

// ---- pick list ----------------------------------------------------------------------------

struct UnitsPick {
    // One of the PICK_ constants. FillPickList chooses the lines by it, and an unknown kind leaves
    // the list empty.
    int kind;
    // Receives the chosen line, cut to 35 characters and the NUL. A job line may be longer, but
    // its number comes first and so survives the cut.
    char chosen[36];
    // The caption, or NULL to keep the one of the dialog template. The text is borrowed and must
    // live until the dialog has ended.
    const char* title;
    // Needed for the job and type lists. With NULL those two stay empty, and the fixed lists work
    // without it.
    CLS_MaterialDb* db;
};

// Fills the list for p.kind from a fixed table, the job names of the database's block or the types
// ReadTypeList finds. The first line is then selected, so OK at once takes it. In an empty list
// that selection fails, and UnitsDialog::OnOk then ends with 0.
void FillPickList(HWND list, const UnitsPick& p)
{
    static const char* const area[] = {"in2", "ft2", "yd2", "qv", "cm2", "dm2", "m2"};
    static const char* const other[] = {"in", "yd", "ft", "mm", "cm", "dm", "m", "km", "l", "kg", "par"};
    static const char* const currency[] = {"USD (American dollar)", "DEM (Germany)", "EUR (Euro)",
                                           "CHF (Swiss)",           "FRF (France)",  "GPB (Great Britain)",
                                           "CAD (Canada)",          "CZK (Czech Rep.)", "JPY (Japan)"};
    auto add = [&](const char* s) { SendMessageA(list, LB_ADDSTRING, 0, LPARAM(s)); };
    switch (p.kind) {
    case PICK_AREA_UNITS:
        for (const char* s : area)
            add(s);
        break;
    case PICK_OTHER_UNITS:
        for (const char* s : other)
            add(s);
        break;
    case PICK_CURRENCY:
        for (const char* s : currency)
            add(s);
        break;
    case PICK_JOBS: {
        const SVBaseParams* b = p.db ? p.db->Block() : nullptr;
        if (b && b->pJobNames) {
            for (int i = 0; i < b->nJobNames; ++i) {
                char name[129];
                // Job names lie in 128-byte entries that may be full to the last byte, so each is
                // copied out and ended with a NUL before it is printed.
                memcpy(name, b->pJobNames + size_t(i) * 128, 128);
                name[128] = 0;
                char line[160];
                // The number shown is one more than the job's index. SaveMaterial reads it back
                // from the start of the text and subtracts the one again, so the number has to
                // stay in front.
                snprintf(line, sizeof line, "%d  %s", i + 1, name);
                add(line);
            }
        }
        break;
    }
    case PICK_TYPES: {
        if (!p.db)
            break;
        char* buf = nullptr;
        int32_t count = 5;
        // ReadTypeList hands over a buffer of 128-byte entries that belongs to this function and
        // is released below, after the list box has taken its texts. Entries that start with a NUL
        // are materials without a type and give no line.
        if (p.db->ReadTypeList(&buf, &count, 0) == 1) {
            for (int i = 0; i < count; ++i)
                if (buf[size_t(i) * 128])
                    add(buf + size_t(i) * 128);
        }
        SvHeapFree(buf);
        break;
    }
    default:
        break;
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
}

// The pick list over its record: OK takes the chosen line (with none chosen it ends with 0).
class UnitsDialog : public sv::RecordDialog<UnitsPick> {
public:
    using RecordDialog::RecordDialog;

protected:
    BOOL OnInit() override
    {
        CentreOverOwner(m_hDlg);
        if (Record().title)
            SetWindowTextA(m_hDlg, Record().title);
        FillPickList(GetDlgItem(m_hDlg, IDC_UNITS_LIST), Record());
        return TRUE;
    }
    void OnOk() override
    {
        // The choice is taken as text, not as an index, so the caller need not know how the list
        // was filled or ordered.
        HWND list = GetDlgItem(m_hDlg, IDC_UNITS_LIST);
        const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (sel < 0) {
            EndDialog(m_hDlg, 0);
            return;
        }
        CopyField(Record().chosen, sizeof Record().chosen, ListText(list, int(sel)));
        EndDialog(m_hDlg, 1);
    }
};

// ---- material -----------------------------------------------------------------------------

struct EditParam {
    CLS_MaterialDb* db;
    // The caller's record: OnInit shows it and SaveMaterial writes to it, on OK and after the
    // number checks. Until then it holds the material as it was given.
    PIECE_INFO* info;
    const char* caption;
};

std::string NumberText(float v)
{
    // -1 is the mark for "no value" in PRICE and COEF, so it shows as an empty edit. SaveMaterial
    // turns an empty edit back into -1, which keeps the mark intact when a material is opened and
    // stored unchanged.
    if (v == -1.0f)
        return "";
    char buf[40];
    snprintf(buf, sizeof buf, "%.3f", double(v));
    return buf;
}

// A pick list into an edit; `keep` characters of the choice (0: all).
void PickInto(HWND dialog, CLS_MaterialDb* db, int kind, int edit, size_t keep)
{
    // Zeroing the record makes `chosen` an empty string, so the test after the dialog can tell
    // that nothing was picked.
    UnitsPick p = {};
    p.kind = kind;
    p.db = db;
    // Indexed by `kind`, so the order must match the values of the PICK_ constants, and a new kind
    // needs a title here as well as a case in FillPickList.
    static const UINT titles[5] = {IDS_PICK_AREA, IDS_PICK_OTHER, IDS_PICK_CURRENCY, IDS_PICK_JOBS, IDS_PICK_TYPES};
    // Held in a local because p.title points into it while the dialog runs.
    const std::string title = LangText(titles[kind]);
    p.title = title.c_str();
    UnitsDialog units(p);
    // Cancel, a dialog that could not be created and an empty choice all leave the edit as it was.
    if (LangDialogBoxParam("UNITS", dialog, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&units)) != 1 || !p.chosen[0])
        return;
    std::string chosen = p.chosen;
    // Used for currencies: "USD (American dollar)" with keep 3 becomes "USD". EM_LIMITTEXT
    // restrains typing but not SetDlgItemTextA, so the cut has to be made here for the text to fit
    // the field.
    if (keep && chosen.size() > keep)
        chosen.resize(keep);
    SetDlgItemTextA(dialog, edit, chosen.c_str());
}

// Checks both numbers before it touches `info`, so a refused OK changes nothing and the dialog can
// stay open. The class is not read back: GROUP keeps the value the caller gave it.
bool SaveMaterial(HWND dialog, PIECE_INFO* info)
{
    double price = -1, coef = -1;
    const std::string priceText = ItemText(dialog, IDC_EM_PRICE, 11);
    const std::string coefText = ItemText(dialog, IDC_EM_COEF, 11);
    const bool priceEmpty = priceText.find_first_not_of(' ') == std::string::npos;
    const bool coefEmpty = coefText.find_first_not_of(' ') == std::string::npos;
    // An empty number is valid and skips both tests. For other text the parse must come before the
    // range test, since ParseNumber sets the value that FitsPriceField checks.
    if ((!priceEmpty && (!ParseNumber(priceText, &price) || !FitsPriceField(price))) ||
        (!coefEmpty && (!ParseNumber(coefText, &coef) || !FitsPriceField(coef)))) {
        MessageBoxA(dialog, LangText(IDS_NUMBER_TOO_LARGE).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        // The same test is run on the price again to find which field failed. The focus goes to
        // the price if it is at fault, even when both are, and to the coefficient otherwise.
        SetFocus(GetDlgItem(dialog, !priceEmpty && !(ParseNumber(priceText, &price) && FitsPriceField(price))
                                        ? IDC_EM_PRICE
                                        : IDC_EM_COEF));
        return false;
    }
    // The size given to ItemText counts the NUL, so NAME takes 32 characters, CODE 16 and UNIT 5.
    // These match the limits set in EditMaterialBox::OnInit, and they also cut texts that a pick
    // list put in past those limits.
    CopyField(info->NAME, sizeof info->NAME, ItemText(dialog, IDC_EM_NAME, 33));
    CopyField(info->CODE, sizeof info->CODE, ItemText(dialog, IDC_EM_CODE, 17));
    CopyField(info->TYPE, sizeof info->TYPE, ItemText(dialog, IDC_EM_TYPE, 17));
    CopyField(info->CHARACT, sizeof info->CHARACT, ItemText(dialog, IDC_EM_CHARACT, 17));
    CopyField(info->COLOR, sizeof info->COLOR, ItemText(dialog, IDC_EM_COLOR, 13));
    CopyField(info->UNIT, sizeof info->UNIT, ItemText(dialog, IDC_EM_UNIT, 6));
    CopyField(info->CURRENCY, sizeof info->CURRENCY, ItemText(dialog, IDC_EM_CURRENCY, 6));
    CopyField(info->NOTE, sizeof info->NOTE, ItemText(dialog, IDC_EM_NOTE, 33));
    CopyField(info->DIMENSION, sizeof info->DIMENSION, ItemText(dialog, IDC_EM_DIMENSION, 17));
    info->PRICE = priceEmpty ? -1.0f : float(price);
    info->COEF = coefEmpty ? -1.0f : float(coef);
    // The job text starts with the job number; an empty field is no job.
    const std::string job = ItemText(dialog, IDC_EM_JOB, 11);
    const long number = strtol(job.c_str(), nullptr, 10);
    // ARREA holds the job's index counted from 0, as a float. "12  Smith order" gives 12 and is
    // stored as 11. Text with no leading number gives 0 and so ends as -1, the same as an empty
    // field.
    info->ARREA = job.find_first_not_of(' ') == std::string::npos ? -1.0f : float(number - 1);
    return true;
}

// The material over its record: the pick buttons fill their fields, OK stores the fields once
// their numbers fit.
class EditMaterialBox : public sv::RecordDialog<EditParam> {
public:
    using RecordDialog::RecordDialog;

protected:
    BOOL OnInit() override
    {
        const PIECE_INFO& m = *Record().info;
        CentreOverOwner(m_hDlg);
        if (Record().caption)
            SetWindowTextA(m_hDlg, Record().caption);
        // When types serve as subclasses the type cannot be typed freely. The pick button still
        // works, because a read-only edit accepts SetDlgItemTextA.
        if (Record().db->TypesAsSubclass())
            SendDlgItemMessageA(m_hDlg, IDC_EM_TYPE, EM_SETREADONLY, TRUE, 0);
        struct Field {
            int id;
            const char* text;
            size_t width;
            int limit;
        };
        // `width` is the size of the record's field, which bounds the read, and `limit` the
        // characters that may be typed, one less for the NUL. A limit of 0 means none is set: the
        // class is shown here but SaveMaterial does not store it.
        const Field fields[] = {{IDC_EM_CLASS, m.GROUP, 33, 0},        {IDC_EM_NAME, m.NAME, 33, 32},
                                {IDC_EM_CODE, m.CODE, 17, 16},         {IDC_EM_TYPE, m.TYPE, 17, 16},
                                {IDC_EM_CHARACT, m.CHARACT, 17, 16},   {IDC_EM_COLOR, m.COLOR, 13, 12},
                                {IDC_EM_NOTE, m.NOTE, 33, 32},         {IDC_EM_UNIT, m.UNIT, 6, 5},
                                {IDC_EM_CURRENCY, m.CURRENCY, 6, 5},   {IDC_EM_DIMENSION, m.DIMENSION, 17, 16}};
        for (const Field& f : fields) {
            if (f.limit)
                SendDlgItemMessageA(m_hDlg, f.id, EM_LIMITTEXT, WPARAM(f.limit), 0);
            SetDlgItemTextA(m_hDlg, f.id, Trimmed(f.text, f.width).c_str());
        }
        SendDlgItemMessageA(m_hDlg, IDC_EM_JOB, EM_LIMITTEXT, 64, 0);
        // The job edit allows more text than is needed, because the job's name may follow its
        // number. SaveMaterial evaluates the number at the front.
        SetDlgItemTextA(m_hDlg, IDC_EM_JOB, JobTextOf(*Record().db, m.ARREA).c_str());
        SendDlgItemMessageA(m_hDlg, IDC_EM_PRICE, EM_LIMITTEXT, 10, 0);
        SendDlgItemMessageA(m_hDlg, IDC_EM_COEF, EM_LIMITTEXT, 10, 0);
        SetDlgItemTextA(m_hDlg, IDC_EM_PRICE, NumberText(m.PRICE).c_str());
        SetDlgItemTextA(m_hDlg, IDC_EM_COEF, NumberText(m.COEF).c_str());
        return TRUE;
    }
    bool OnButton(int id) override
    {
        EditParam& p = Record();
        switch (id) {
        // The area and the plain unit buttons offer different lists but fill the same edit, so the
        // later choice replaces the earlier one.
        case IDC_EM_PICK_AREA:
            PickInto(m_hDlg, p.db, PICK_AREA_UNITS, IDC_EM_UNIT, 0);
            return true;
        case IDC_EM_PICK_UNIT:
            PickInto(m_hDlg, p.db, PICK_OTHER_UNITS, IDC_EM_UNIT, 0);
            return true;
        case IDC_EM_PICK_TYPE:
            PickInto(m_hDlg, p.db, PICK_TYPES, IDC_EM_TYPE, 0);
            return true;
        case IDC_EM_PICK_JOB:
            PickInto(m_hDlg, p.db, PICK_JOBS, IDC_EM_JOB, 0);
            return true;
        case IDC_EM_PICK_CURRENCY:
            PickInto(m_hDlg, p.db, PICK_CURRENCY, IDC_EM_CURRENCY, 3);
            return true;
        case IDC_EM_NEST_AREA: {
            // The dimension text goes in as the area's name, so that NestAreaBox can preselect a
            // preset of that name. Of the result just the name is used here; the width and length
            // in `pick` are dropped.
            NestAreaPick pick = {};
            const std::string dims = ItemText(m_hDlg, IDC_EM_DIMENSION, 63);
            CopyField(pick.name, 24, dims);
            if (NestAreaDialog(m_hDlg, &pick) == 1 && pick.name[0])
                SetDlgItemTextA(m_hDlg, IDC_EM_DIMENSION, pick.name);
            return true;
        }
        default:
            return RecordDialog::OnButton(id);
        }
    }
    void OnOk() override
    {
        // A refused number leaves the dialog open with what was typed, so it can be corrected.
        if (SaveMaterial(m_hDlg, Record().info))
            EndDialog(m_hDlg, 1);
    }
};

// ---- new class and class order ------------------------------------------------------------

// A class's name over the caller's buffer (33 characters).
class ClassNameBox : public sv::DialogObject {
public:
    // `name` is both the text shown first and the result. It must have room for 33 bytes and
    // outlive the dialog.
    explicit ClassNameBox(char* name) : m_name(name) {}

protected:
    BOOL OnInit() override
    {
        CentreOverOwner(m_hDlg);
        SendDlgItemMessageA(m_hDlg, IDC_GN_NAME, EM_LIMITTEXT, 32, 0);
        SetDlgItemTextA(m_hDlg, IDC_GN_NAME, m_name);
        return TRUE;
    }
    void OnOk() override
    {
        // The 33 includes the NUL and matches the typing limit of 32. An empty name is accepted
        // and also ends with 1, so the caller has to check for it.
        GetDlgItemTextA(m_hDlg, IDC_GN_NAME, m_name, 33);
        EndDialog(m_hDlg, 1);
    }

private:
    char* m_name;
};

// Moves the selected line by `by` places. With nothing selected (LB_ERR is -1), or when the target
// lies beyond either end, the list stays unchanged.
void MoveSelected(HWND list, int by)
{
    const int sel = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
    const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    const int to = sel + by;
    if (sel < 0 || to < 0 || to >= n)
        return;
    // The text must be fetched before the line is deleted. `to` then works in the shortened list
    // for both directions: in A B C, moving B (1) down deletes it to A C and inserts it at 2,
    // which gives A C B. LB_INSERTSTRING is used because it puts the line where it is told, even
    // in a sorted list box.
    const std::string text = ListText(list, sel);
    SendMessageA(list, LB_DELETESTRING, WPARAM(sel), 0);
    SendMessageA(list, LB_INSERTSTRING, WPARAM(to), LPARAM(text.c_str()));
    // Deleting the line dropped the selection. Setting it again lets repeated clicks on Up or Down
    // carry the same class along.
    SendMessageA(list, LB_SETCURSEL, WPARAM(to), 0);
}

// The order of the classes over the caller's list: Up and Down move the chosen one, OK stores
// the new order.
class ReorderBox : public sv::RecordDialog<CLS_ListNames> {
public:
    using RecordDialog::RecordDialog;

protected:
    BOOL OnInit() override
    {
        CentreOverOwner(m_hDlg);
        HWND list = GetDlgItem(m_hDlg, IDC_CR_LIST);
        for (uint32_t i = 0; i < Record().GetCount(); ++i)
            SendMessageA(list, LB_ADDSTRING, 0, LPARAM(Record()[i].c_str()));
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    bool OnButton(int id) override
    {
        if (id == IDC_CR_UP || id == IDC_CR_DOWN) {
            MoveSelected(GetDlgItem(m_hDlg, IDC_CR_LIST), id == IDC_CR_UP ? -1 : 1);
            return true;
        }
        return RecordDialog::OnButton(id);
    }
    void OnOk() override
    {
        HWND list = GetDlgItem(m_hDlg, IDC_CR_LIST);
        CLS_ListNames& names = Record();
        // The caller's list is emptied and refilled from the list box, which holds all the names
        // since OnInit. Moves made before OK affect the list box alone.
        names.DeleteAll();
        const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            names.AddText(ListText(list, i).c_str());
        EndDialog(m_hDlg, 1);
    }
};

// ---- About box ----------------------------------------------------------------------------

struct AboutState {
    int frame = 1;  // the next animation icon, 0 based: ANIM2 first
    bool credits = false;
};

// The system lines and the credits are two sets of controls, of which one is shown while the other
// is hidden.
void ShowAboutLines(HWND dialog, bool credits)
{
    for (int id : {IDC_AB_PROCESSORS, IDC_AB_SYSTEM_LINE, IDC_AB_VERSION, IDC_AB_PROCESSOR})
        ShowWindow(GetDlgItem(dialog, id), credits ? SW_HIDE : SW_SHOW);
    for (int id : {IDC_AB_CREDIT1, IDC_AB_CREDIT2, IDC_AB_CREDIT3})
        ShowWindow(GetDlgItem(dialog, id), credits ? SW_SHOW : SW_HIDE);
}

// The About box: its animation runs on a timer; a click on the logo shows the credits instead
// of the system's lines, and back. OK and Cancel end it with 0.
class AboutBox : public sv::DialogObject {
protected:
    BOOL OnInit() override
    {
        CentreOverOwner(m_hDlg);
        OSVERSIONINFOA v = {};
        // GetVersionExA fails unless the structure's size is set beforehand. On failure the zeroed
        // structure would give "Win32s, Version 0.0".
        v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        GetVersionExA(&v);
#pragma GCC diagnostic pop
        const char* platform = v.dwPlatformId == VER_PLATFORM_WIN32_NT ? "Windows NT"
                               : v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? "Windows 9x"
                                                                               : "Win32s";
        char buf[128];
        snprintf(buf, sizeof buf, "%s, Version %lu.%lu", platform, v.dwMajorVersion, v.dwMinorVersion);
        SetDlgItemTextA(m_hDlg, IDC_AB_VERSION, buf);
        SYSTEM_INFO si = {};
        GetSystemInfo(&si);
        // Stands for processor types outside the list below, such as 8664 on x64, so the line then
        // reads "unknown processor".
        const char* cpu = "unknown";
        switch (si.dwProcessorType) {
        case 386: cpu = "80386"; break;
        case 486: cpu = "80486"; break;
        case 586: cpu = "Pentium"; break;
        case 4000: cpu = "R4000"; break;
        case 21064: cpu = "Alpha 21064"; break;
        default: break;
        }
        snprintf(buf, sizeof buf, "%s processor", cpu);
        SetDlgItemTextA(m_hDlg, IDC_AB_PROCESSOR, buf);
        snprintf(buf, sizeof buf, "%ld processor(s)", long(si.dwNumberOfProcessors));
        SetDlgItemTextA(m_hDlg, IDC_AB_PROCESSORS, buf);
        ShowAboutLines(m_hDlg, false);
        // Starts the animation, one picture each 600 milliseconds. OnTimer answers to this same
        // id, and OnCancel stops it.
        SetTimer(m_hDlg, 7777, 600, nullptr);
        return TRUE;
    }
    bool OnTimer(UINT_PTR id) override
    {
        if (id != 7777)
            return false;
        HWND area = GetDlgItem(m_hDlg, IDC_AB_ANIMATION);
        RECT r = {};
        if (area && GetWindowRect(area, &r)) {
            // GetWindowRect gives screen coordinates, but the icon is drawn in the dialog's client
            // area, so the corner has to be converted.
            POINT at = {r.left, r.top};
            ScreenToClient(m_hDlg, &at);
            char name[8];
            // The names count from 1 and `frame` from 0: the start value 1 loads ANIM2, then ANIM3
            // to ANIM5 follow, and 4 wraps to 0 for ANIM1. An icon that fails to load is skipped
            // and the sequence goes on.
            snprintf(name, sizeof name, "ANIM%d", m_state.frame + 1);
            HICON icon = LoadIconA(HINSTANCE(GetWindowLongPtrA(m_hDlg, GWLP_HINSTANCE)), name);
            if (HDC dc = GetDC(m_hDlg)) {
                if (icon)
                    DrawIcon(dc, at.x, at.y, icon);
                ReleaseDC(m_hDlg, dc);
            }
            m_state.frame = (m_state.frame + 1) % 5;
        }
        return true;
    }
    bool OnButton(int id) override
    {
        if (id == IDC_AB_LOGO) {
            m_state.credits = !m_state.credits;
            ShowAboutLines(m_hDlg, m_state.credits);
            return true;
        }
        return DialogObject::OnButton(id);
    }
    // OK takes the path of Cancel so that the timer is stopped in one place.
    void OnOk() override { OnCancel(); }
    void OnCancel() override
    {
        KillTimer(m_hDlg, 7777);
        EndDialog(m_hDlg, 0);
    }

private:
    AboutState m_state;
};

// ---- nest area ----------------------------------------------------------------------------

struct NestAreaState {
    NestAreaPick* pick;
    // The session's presets, borrowed. May be NULL: the dialog then offers no presets and stores
    // none, but an area can still be entered.
    CLS_NestAreaFile* file;
    bool metric;
    // Set when a preset was removed from `file` in memory, so that both ways of ending the dialog
    // know the file has to be written.
    bool deleted;
    // Set while the code itself fills the edits. Their EN_CHANGE arrives during SetDlgItemTextA
    // and would otherwise be taken for typing and overwrite the preset's name.
    bool filling;
};

std::string Number2(double v)
{
    char buf[40];
    snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Inches to what the dialog shows (metres or inches), and back.
double Shown(const NestAreaState& s, float inches)
{
    // Presets and the result are kept in inches whatever the dialog shows, so values pass through
    // here on the way in and through Inches on the way out.
    return s.metric ? MTH_Units().Convert(MTH_Units::INCH, MTH_Units::METER, inches) : inches;
}
float Inches(const NestAreaState& s, double shown)
{
    return s.metric ? MTH_Units().Convert(MTH_Units::METER, MTH_Units::INCH, float(shown)) : float(shown);
}

void ShowPreset(HWND dialog, NestAreaState& s, int index)
{
    float w = 0, l = 0;
    char name[32] = {};
    // Without a file, or for an index the file refuses, the fields keep their present contents.
    if (!s.file || s.file->Get(index, &w, &l, name) < 0)
        return;
    s.filling = true;
    SetDlgItemTextA(dialog, IDC_NA_NAME, name);
    SetDlgItemTextA(dialog, IDC_NA_WIDTH, Number2(Shown(s, w)).c_str());
    SetDlgItemTextA(dialog, IDC_NA_LENGTH, Number2(Shown(s, l)).c_str());
    s.filling = false;
}

// The nest area over its state: a preset fills the fields, a field typed in names the area
// anew, Delete takes a preset out of the file (written when the dialog ends), OK stores the area
// (a new name joins the presets).
class NestAreaBox : public sv::DialogObject {
public:
    explicit NestAreaBox(NestAreaState& s) : m_s(s) {}

protected:
    BOOL OnInit() override
    {
        // Centred on the screen.
        RECT r = {};
        GetWindowRect(m_hDlg, &r);
        SetWindowPos(m_hDlg, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SendDlgItemMessageA(m_hDlg, IDC_NA_WIDTH, EM_LIMITTEXT, 16, 0);
        SendDlgItemMessageA(m_hDlg, IDC_NA_LENGTH, EM_LIMITTEXT, 16, 0);
        SendDlgItemMessageA(m_hDlg, IDC_NA_NAME, EM_LIMITTEXT, 23, 0);
        SetDlgItemTextA(m_hDlg, IDC_NA_WIDTH_LABEL, LangText(m_s.metric ? IDS_NA_WIDTH_M : IDS_NA_WIDTH_IN).c_str());
        SetDlgItemTextA(m_hDlg, IDC_NA_LENGTH_LABEL, LangText(m_s.metric ? IDS_NA_LENGTH_M : IDS_NA_LENGTH_IN).c_str());
        HWND list = GetDlgItem(m_hDlg, IDC_NA_LIST);
        const int n = m_s.file ? m_s.file->Count() : 0;
        // Line i of the list box must stay preset i, since ShowPreset and DeletePreset pass a
        // line's index straight to the file. A sorted list box would break this.
        for (int i = 0; i < n; ++i)
            SendMessageA(list, LB_ADDSTRING, 0, LPARAM(m_s.file->NameAt(i)));
        // Each preset of the parameter's name is shown in turn: the last one wins.
        for (int i = 0; i < n; ++i) {
            if (_stricmp(m_s.file->NameAt(i), m_s.pick->name) == 0) {
                SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
                ShowPreset(m_hDlg, m_s, i);
            }
        }
        char buf[64];
        const MTH_Units u;
        // The margin and the multiplier are for information: OnOk does not read them back, so
        // `pick` keeps the values it came with.
        snprintf(buf, sizeof buf, "%.2f %s",
                 double(u.Convert(MTH_Units::MILS, m_s.metric ? MTH_Units::MM : MTH_Units::INCH, m_s.pick->widthMargin)),
                 m_s.metric ? "mm" : "inch");
        SetDlgItemTextA(m_hDlg, IDC_NA_MARGIN, buf);
        snprintf(buf, sizeof buf, "%d", int(m_s.pick->lengthMultiplier));
        SetDlgItemTextA(m_hDlg, IDC_NA_MULTIPLIER, buf);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        if (id == IDC_NA_LIST && code == LBN_DBLCLK) {
            UsePreset();
            return TRUE;
        }
        if ((id == IDC_NA_WIDTH || id == IDC_NA_LENGTH) && code == EN_CHANGE) {
            // The modify flag is set by typing and cleared by SetDlgItemTextA. Together with
            // `filling` it ensures that a name is built from the fields for the user's own
            // changes.
            if (!m_s.filling && SendMessageA(control, EM_GETMODIFY, 0, 0))
                NameFromFields();
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }
    bool OnButton(int id) override
    {
        if (id == IDC_NA_USE) {
            UsePreset();
            return true;
        }
        if (id == IDC_NA_DELETE) {
            DeletePreset();
            return true;
        }
        return DialogObject::OnButton(id);
    }
    void OnOk() override
    {
        NestAreaState& s = m_s;
        const double w = atof(ItemText(m_hDlg, IDC_NA_WIDTH, 15).c_str());
        const double l = atof(ItemText(m_hDlg, IDC_NA_LENGTH, 15).c_str());
        s.pick->width = Inches(s, w);
        s.pick->length = Inches(s, l);
        CopyField(s.pick->name, sizeof s.pick->name, ItemText(m_hDlg, IDC_NA_NAME, 22));
        // A name already among the presets is not added again, so the preset keeps its size while
        // `pick` gets the one typed. After a successful Add, WriteAll saves earlier deletions
        // along with the new area; otherwise the second branch saves them.
        if (s.file && s.file->Find(s.pick->name) < 0 && s.file->Add(s.pick->width, s.pick->length, s.pick->name) >= 0)
            s.file->WriteAll();
        else if (s.file && s.deleted)
            s.file->WriteAll();
        EndDialog(m_hDlg, 1);
    }
    void OnCancel() override
    {
        // Each deletion was confirmed when it was made and is already gone from `file`, so Cancel
        // saves it and does not bring it back.
        if (m_s.file && m_s.deleted)
            m_s.file->WriteAll();
        EndDialog(m_hDlg, 0);
    }

private:
    void UsePreset()
    {
        const int sel = int(SendDlgItemMessageA(m_hDlg, IDC_NA_LIST, LB_GETCURSEL, 0, 0));
        if (sel >= 0)
            ShowPreset(m_hDlg, m_s, sel);
    }
    void NameFromFields()
    {
        const double w = atof(ItemText(m_hDlg, IDC_NA_WIDTH, 16).c_str());
        const double l = atof(ItemText(m_hDlg, IDC_NA_LENGTH, 16).c_str());
        char name[64];
        // The name spells out the size with its unit: 3 and 2 give "3.00 m x 2.00 m" in metric, or
        // 3.00" x 2.00" in inches. An empty field counts as 0.
        if (m_s.metric)
            snprintf(name, sizeof name, "%.2f m x %.2f m", w, l);
        else
            snprintf(name, sizeof name, "%.2f\" x %.2f\"", w, l);
        m_s.filling = true;
        SetDlgItemTextA(m_hDlg, IDC_NA_NAME, name);
        m_s.filling = false;
    }
    void DeletePreset()
    {
        HWND list = GetDlgItem(m_hDlg, IDC_NA_LIST);
        const int sel = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
        if (sel < 0 || !m_s.file)
            return;
        if (MessageBoxA(m_hDlg, LangText(IDS_NA_DELETE_ASK).c_str(), LangText(IDS_NA_DELETE).c_str(),
                        MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
            return;
        // The preset and its line are removed at the same index, which keeps the list box and the
        // file in step. The edits keep their contents, so OK can add the same area again under its
        // name.
        m_s.file->Remove(sel);
        SendMessageA(list, LB_DELETESTRING, WPARAM(sel), 0);
        m_s.deleted = true;
    }

    NestAreaState& m_s;
};

}  // namespace

void CentreOverOwner(HWND dialog)
{
    HWND owner = GetWindow(dialog, GW_OWNER);
    RECT d = {}, o = {};
    GetWindowRect(dialog, &d);
    if (owner && GetClientRect(owner, &o)) {
        // The owner's client area is mapped to screen coordinates, both corners in one call,
        // because SetWindowPos places a dialog on the screen. Without an owner the rectangle is
        // the screen, with left and top still 0.
        MapWindowPoints(owner, nullptr, reinterpret_cast<POINT*>(&o), 2);
    } else {
        o.right = GetSystemMetrics(SM_CXSCREEN);
        o.bottom = GetSystemMetrics(SM_CYSCREEN);
    }
    const int w = d.right - d.left, h = d.bottom - d.top;
    // Half the spare room goes before the dialog: an owner 800 wide at 100 with a dialog 300 wide
    // gives 100 + 500 / 2 = 350. A dialog larger than its owner gets a negative offset and
    // overhangs both sides equally.
    SetWindowPos(dialog, nullptr, o.left + ((o.right - o.left) - w) / 2, o.top + ((o.bottom - o.top) - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// 1 when OK stored the fields in `info`, else 0, which includes a dialog that could not be
// created. The record and the box live on this stack frame, which is enough because the dialog is
// modal.
int EditMaterialDialog(HWND owner, CLS_MaterialDb& db, PIECE_INFO* info, const char* caption)
{
    EditParam p = {&db, info, caption};
    EditMaterialBox box(p);
    return LangDialogBoxParam("EDITMATERIAL", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&box)) == 1 ? 1 : 0;
}

int PickListDialog(HWND owner, CLS_MaterialDb& db, int kind, char* chosen)
{
    UnitsPick p = {};
    p.kind = kind;
    p.db = &db;
    UnitsDialog units(p);
    if (LangDialogBoxParam("UNITS", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&units)) != 1)
        return 0;
    // Copies the whole 36-byte array, so `chosen` must have that much room however short the text
    // is. It is not touched when the result is 0.
    memcpy(chosen, p.chosen, sizeof p.chosen);
    return 1;
}

int ClassNameDialog(HWND owner, char* name)
{
    ClassNameBox box(name);
    return LangDialogBoxParam("GROUPNAME", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&box)) == 1 ? 1 : 0;
}

int ReorderClassesDialog(HWND owner, CLS_ListNames& names)
{
    ReorderBox box(names);
    return LangDialogBoxParam("CLASSREORG", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&box)) == 1 ? 1 : 0;
}

void AboutDialog(HWND owner)
{
    AboutBox box;
    LangDialogBoxParam("ABOUT", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&box));
}

int NestAreaDialog(HWND owner, NestAreaPick* pick)
{
    const CLOPTION_SYSTEM* o = CurrentSession().options;
    // Without session options the dialog works in metres. Otherwise unitSystem 1 means metric and
    // other values mean inches.
    NestAreaState s = {pick, CurrentSession().nestArea, o ? o->unitSystem == 1 : true, false, false};
    NestAreaBox box(s);
    return LangDialogBoxParam("NESTAREA", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&box)) == 1 ? 1 : 0;
}
