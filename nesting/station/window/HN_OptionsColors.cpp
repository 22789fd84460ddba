// The Colors page of the nesting options: the 47 colours of the current set and the choice of
// the colour template.
#include "nesting/station/model/HN_Module.h"
#include "common/CLS_Language.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_Options.h"
#include "common/ChooseColorDlg.h"

#include <commctrl.h>
#include <cstdio>

namespace {

// Edits a private copy of one template's colours and carries it into the nesting options. Init
// fills both lists and the copy; the line selected in the colour list decides which colour the
// owner-drawn box shows and the choose button changes. Edits stay in the copy until the sheet
// calls Store, except that switching templates writes them at once, before the next set is loaded.
// The template index and the selected entry count from 0, in step with the lists' lines.
enum : int {
    IDC_COLORS_LIST = 3201,
    IDC_COLORS_CHOOSE = 3203,
    IDC_COLORS_BOX = 3204,
    IDC_COLORS_TEMPLATES = 3206,
    IDC_DEFAULT = 200,
};

// The order is that of the list box and of the string ids: entry i is asked for as string 1207 +
// i, so entry 21, the nest grid, is string 1228. An entry moved or inserted here needs its string
// moved too, and the selected line number goes unchanged into ByListPosition.
const char* const Names[Color::Count] = {
    "Background", "Arrow", "Piece on cursor", "Flip piece on cursor", "Nest bump piece", "Nest put piece",
    "Nest bump flipped piece", "Nest put flipped piece", "Nest bump selected piece", "Nest put selected piece",
    "Nest bump flipped selected piece", "Nest put flipped selected piece", "Piece axes on cursor", "Nest piece axis",
    "Rubber Band", "Material Boundary", "Bad Material", "Thin Material", "Working area", "Squares", "MenuBackground",
    "Grid on the Nest area", "Calibration point", "Calibration Point of selected", "Calibration Center Point",
    "Mataterial default", "Material 1", "Material 2", "Material 3", "Material 4", "Material 5", "Material 6",
    "Material 7", "Material 8", "Material 9", "Material 10", "Style default", "Style 1", "Style 2", "Style 3",
    "Style 4", "Style 5", "Style 6", "Style 7", "Style 8", "Style 9", "Style 10"};

// The page's working state: the colours, the template index, the selected entry.
struct ColorsCopy
{
    Color work;
    int templateIndex = 0;
    int selected = 0;
};

COLORREF Selected(ColorsCopy& copy)
{
    const COLORREF* c = copy.work.ByListPosition(copy.selected);
    return c ? *c : 0;
}

void RedrawBox(HWND page) { InvalidateRect(GetDlgItem(page, IDC_COLORS_BOX), nullptr, TRUE); }

// Keeps the index within the eight templates: 7 stays 7, while 8 or -1 becomes 0.
int ValidTemplate(int t) { return t >= 0 && t < 8 ? t : 0; }

// The working colours into the current set and the active template, which is written.
void Store(const ColorsCopy& copy, Options& o)
{
    // The index has passed ValidTemplate in Init or SwitchTemplate, which makes it fit for
    // indexing colorTemplate.
    o.ActualColor = copy.templateIndex;
    o.color = copy.work;
    o.colorTemplate[copy.templateIndex] = o.color;
    o.colorTemplate[copy.templateIndex].Save();
}

// Inside ColorsPage the member Store hides the free function of that name; the page reaches it
// through this one.
void Apply(const ColorsCopy& copy, Options& o)
{
    Store(copy, o);
}

void SwitchTemplate(HWND page, ColorsCopy& copy, Options& o, int chosen)
{
    // The edits belong to the template that was active: written at once, whatever the sheet
    // ends with.
    Store(copy, o);
    // The index may move only after Store. Going from index 2 to 5, the edits land in
    // colorTemplate[2] and are saved, then colorTemplate[5] becomes both the current set and the
    // working copy; in the other order the edits would overwrite template 5.
    copy.templateIndex = ValidTemplate(chosen);
    o.ActualColor = copy.templateIndex;
    o.color = o.colorTemplate[copy.templateIndex];
    copy.work = o.color;
    RedrawBox(page);
}

void Init(HWND page, ColorsCopy& copy, Options* o)
{
    HN_SetOptionsLastPage(4);
    copy.templateIndex = o ? ValidTemplate(o->ActualColor) : 0;
    if (o)
        copy.work = o->color;
    HWND templates = GetDlgItem(page, IDC_COLORS_TEMPLATES);
    SendMessageA(templates, CB_RESETCONTENT, 0, 0);
    for (int i = 1; i <= 8; ++i) {
        // Lines are captioned from 1 but counted from 0, so index 3 is "Template 4".
        const std::string text = LangFormat(2102, "Template %d", i);
        SendMessageA(templates, CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    SendMessageA(templates, CB_SETCURSEL, WPARAM(copy.templateIndex), 0);
    HWND list = GetDlgItem(page, IDC_COLORS_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < Color::Count; ++i) {
        const std::string text = HN_String(uint16_t(1207 + i), Names[i]);
        SendMessageA(list, LB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    copy.selected = 0;
    SendMessageA(list, LB_SETCURSEL, 0, 0);
}

void DrawBox(ColorsCopy& copy, const DRAWITEMSTRUCT& d)
{
    if (HBRUSH b = CreateSolidBrush(Selected(copy))) {
        HGDIOBJ oldBrush = SelectObject(d.hDC, b);
        Rectangle(d.hDC, d.rcItem.left, d.rcItem.top, d.rcItem.right, d.rcItem.bottom);
        // A GDI brush must be out of the device context before it is deleted, so the old one goes
        // back first.
        SelectObject(d.hDC, oldBrush);
        DeleteObject(b);
    }
}

class ColorsPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        Init(m_hDlg, m_copy, HN_SheetOptions());
        return TRUE;
    }

    bool OnDrawItem(int, const DRAWITEMSTRUCT& d) override
    {
        if (d.CtlID != IDC_COLORS_BOX)
            return false;
        DrawBox(m_copy, d);
        return true;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        if (id == IDC_COLORS_LIST && code == LBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(GetDlgItem(page, id), LB_GETCURSEL, 0, 0);
            if (sel >= 0 && sel < Color::Count)
                m_copy.selected = int(sel);
            RedrawBox(page);
            return TRUE;
        }
        if (id == IDC_COLORS_TEMPLATES && code == CBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(GetDlgItem(page, id), CB_GETCURSEL, 0, 0);
            Options* o = HN_SheetOptions();
            if (o && sel >= 0 && sel < 8)
                SwitchTemplate(page, m_copy, *o, int(sel));
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_COLORS_CHOOSE) {
            COLORREF* c = m_copy.work.ByListPosition(m_copy.selected);
            if (!c)
                return TRUE;
            const COLORREF chosen = ChooseColorDlg(page, *c);
            if (chosen != *c) {
                *c = chosen;
                Changed();
                RedrawBox(page);
            }
            return TRUE;
        }
        if (id == IDC_DEFAULT) {
            // Resets all entries of the working copy, whatever line is selected; the options get
            // the result at the next Store.
            for (int i = 0; i < Color::Count; ++i)
                m_copy.work.SetDefault(m_copy.work[i], m_copy.work[i]);
            RedrawBox(page);
            return TRUE;
        }
        return FALSE;
    }

    void Store(HWND, Options& o) override { Apply(m_copy, o); }

private:
    ColorsCopy m_copy;
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeColorsPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<ColorsPage>(t, param);
}
