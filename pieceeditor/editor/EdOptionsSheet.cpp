// The property sheet "Editing options". Every page works directly on the options chain it is
// given; Apply stores the page's controls and (all pages but Color) saves the chain.
#include "pieceeditor/editor/EdOptionsSheet.h"
#include "pieceeditor/editor/EdDialogsResource.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "common/ChooseColorDlg.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/ModulePath.h"
#include "common/WinProc.h"
#include <commctrl.h>
#include <cstdint>
#include <prsht.h>
#include <string>

namespace {

// The values index kTemplates and the titles array, give the title string as IDS_SHEET_PAGE_BASE
// plus the value, and must match the order of the page list in ShowOptionsSheet. A new page needs
// its place in all of these. The title ids end at 554, and 555 is already the first colour name.
enum Page { PG_EDITOR, PG_PIECE, PG_LINE, PG_POINT, PG_COLOR, PAGE_COUNT };
const char* const kTemplates[PAGE_COUNT] = {"EDITORPROP", "PIECEPROP", "LINEPROP", "POINTPROP", "COLORPROP"};
// One background, eight pens, eight selected pens and two point colours: 1 + 8 + 8 + 2 = 19. The
// names use string ids 555 to 573, and 574 is already the sheet's caption.
enum { COLOR_COUNT = 19 };

// Sheet state kept between showings.
int g_lastPage = 0;

HINSTANCE TemplateModule(const char* name);

// A page over the options chain: it fills its controls, marks the operator's changes and
// stores on Apply.
class EditorSheetPage : public sv::PropertyPage {
public:
    // The page keeps a reference to the options, so they must outlive it. The template's module is
    // chosen here, once, when the page is built.
    EditorSheetPage(int index, const std::string& title, OPT_Editor& options)
        : PropertyPage(TemplateModule(kTemplates[index]), kTemplates[index], title.c_str()), m_index(index),
          m_options(options)
    {
    }

protected:
    // Runs from OnInit before m_ready is set; it reads the chain into the controls. Store is its
    // counterpart and must cover the same fields.
    virtual void Fill(OPT_Editor& o) = 0;
    virtual void Store(OPT_Editor& o) = 0;

    BOOL OnInit() override
    {
        g_lastPage = m_index;
        Fill(m_options);
        // Set only after Fill, so that the notifications Fill causes are ignored by MarkChanged.
        m_ready = true;
        return TRUE;
    }
    INT_PTR OnCommand(int, int code, HWND) override
    {
        // The control's id is not tested, so a check box, combo box or edit field added to a page
        // marks changes without further code.
        if (code == BN_CLICKED || code == CBN_SELCHANGE || code == EN_CHANGE)
            MarkChanged();
        return FALSE;
    }
    LONG_PTR OnApply() override
    {
        Store(m_options);
        return PSNRET_NOERROR;
    }
    // Changes made while a page fills its controls are not the operator's.
    void MarkChanged() const
    {
        // Setting the text of an edit control sends EN_CHANGE. Without this test the SetInt in
        // PointPage::Fill would enable Apply as soon as the page opens.
        if (m_ready)
            Changed();
    }
    int32_t On(int id) const { return Checked(id) ? 1 : 0; }

private:
    int m_index;
    OPT_Editor& m_options;
    bool m_ready = false;
};

class EditorPage : public EditorSheetPage {
public:
    EditorPage(const std::string& t, OPT_Editor& o) : EditorSheetPage(PG_EDITOR, t, o) {}

protected:
    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        // The window-position choice alone does not enable Apply.
        if (id == IDC_OP_CHECK3)
            return FALSE;
        // Clicks on the other controls still reach the base class, which marks the change.
        return EditorSheetPage::OnCommand(id, code, control);
    }
    void Fill(OPT_Editor& o) override
    {
        Check(IDC_OP_CHECK1, o.infoWindow != 0);
        Check(IDC_OP_CHECK2, o.markPieceOk != 0);
        Check(IDC_OP_CHECK3, o.autoSaveWindow != 0);
        HWND units = Item(IDC_OP_UNITS);
        // The units are added in the order of their values, so the list index is the unit number
        // itself. Fill and Store both rely on this; a sorted combo box would break it.
        for (int u = 0; u <= 7; ++u)
            SendMessageA(units, CB_ADDSTRING, 0, LPARAM(MTH_Units::GetName(MTH_Units::UNITS(u))));
        SendMessageA(units, CB_SETCURSEL, WPARAM(o.baseUnit), 0);
    }
    void Store(OPT_Editor& o) override
    {
        o.infoWindow = On(IDC_OP_CHECK1);
        o.markPieceOk = On(IDC_OP_CHECK2);
        // Clicking this box does not enable Apply, yet its state is stored whenever the page is
        // applied for another reason.
        o.autoSaveWindow = On(IDC_OP_CHECK3);
        const int unit = int(SendDlgItemMessageA(Hwnd(), IDC_OP_UNITS, CB_GETCURSEL, 0, 0));
        // CB_GETCURSEL gives -1 when nothing is selected, which happens when baseUnit was outside
        // 0 to 7 at Fill. The old unit then stays as it is.
        if (unit >= 0)
            o.baseUnit = unit;
        o.Save(nullptr);
    }
};

class PiecePage : public EditorSheetPage {
public:
    PiecePage(const std::string& t, OPT_Editor& o) : EditorSheetPage(PG_PIECE, t, o) {}

protected:
    void Fill(OPT_Editor& o) override
    {
        // The links of the chain are used without a null test on all pages, so the options must
        // come with their piece, line and point parts in place.
        const OPT_Dilec* d = o.GetPieceOptions();
        Check(IDC_OP_CHECK1, d->viewLineBreaks != 0);
        Check(IDC_OP_CHECK2, d->viewPoints != 0);
        Check(IDC_OP_CHECK3, d->viewFirstPoints != 0);
        Check(IDC_OP_CHECK4, d->viewDoublePoints != 0);
    }
    void Store(OPT_Editor& o) override
    {
        OPT_Dilec* d = o.GetPieceOptions();
        d->viewLineBreaks = On(IDC_OP_CHECK1);
        d->viewPoints = On(IDC_OP_CHECK2);
        d->viewFirstPoints = On(IDC_OP_CHECK3);
        d->viewDoublePoints = On(IDC_OP_CHECK4);
        o.Save(nullptr);
    }
};

class LinePage : public EditorSheetPage {
public:
    LinePage(const std::string& t, OPT_Editor& o) : EditorSheetPage(PG_LINE, t, o) {}

protected:
    void Fill(OPT_Editor& o) override
    {
        const OPT_Line* l = o.GetPieceOptions()->GetLineOptions();
        Check(IDC_OP_CHECK1, l->lookDrawNumLine != 0);
        Check(IDC_OP_CHECK2, l->lookViewAsToolW != 0);
    }
    void Store(OPT_Editor& o) override
    {
        OPT_Line* l = o.GetPieceOptions()->GetLineOptions();
        // On gives only 0 or 1, so narrowing to a byte loses nothing.
        l->lookDrawNumLine = uint8_t(On(IDC_OP_CHECK1));
        l->lookViewAsToolW = uint8_t(On(IDC_OP_CHECK2));
        o.Save(nullptr);
    }
};

// The mark type of each radio button.
const struct { int id; int32_t type; } kPointTypes[4] = {
    {IDC_OP_RECTANGLE, 1}, {IDC_OP_CIRCLE, 2}, {IDC_OP_CROSS, 4}, {IDC_OP_XCROSS, 3}};

// The chosen mark type lives in m_pointType; Store takes it from there and does not read the radio
// buttons back.
class PointPage : public EditorSheetPage {
public:
    PointPage(const std::string& t, OPT_Editor& o) : EditorSheetPage(PG_POINT, t, o) {}

protected:
    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        if (code == BN_CLICKED)
            for (const auto& t : kPointTypes)
                if (t.id == id) {
                    // Sets all four buttons, so exactly one is checked whatever grouping the
                    // template has.
                    for (const auto& u : kPointTypes)
                        Check(u.id, u.id == t.id);
                    m_pointType = t.type;
                }
        return EditorSheetPage::OnCommand(id, code, control);
    }
    void Fill(OPT_Editor& o) override
    {
        const OPT_Bod* b = o.GetPieceOptions()->GetLineOptions()->GetPointOptions();
        // A type that matches no button leaves all four clear and is stored back unchanged until
        // the operator clicks one.
        m_pointType = b->typePoint;
        for (const auto& t : kPointTypes)
            Check(t.id, t.type == b->typePoint);
        SetInt(IDC_OP_THINLOOK, b->thinLook);
    }
    // The box's text as a whole number: digits only, with spaces around them ("3abc" is none,
    // though the system's own reading takes its 3).
    bool ThinLook(int32_t& value) const
    {
        // Holds 31 characters and the terminator; longer input arrives cut off. An empty box gives
        // an empty text, which is refused below for having no digits.
        char text[32] = "";
        GetDlgItemTextA(Hwnd(), IDC_OP_THINLOOK, text, sizeof text);
        const char* p = text;
        while (*p == ' ')
            ++p;
        int64_t n = 0;
        const char* digits = p;
        // The limit is tested after each digit, so the 64-bit n cannot overflow however many
        // digits follow. "2147483647" passes; "2147483648" is refused at its tenth digit.
        for (; *p >= '0' && *p <= '9'; ++p)
            if ((n = n * 10 + (*p - '0')) > INT32_MAX)
                return false;
        while (*p == ' ')
            ++p;
        // " 12 " ends at the terminator and gives 12. "3abc" stops at the a, and "-5" has no digit
        // at the start, so both are refused.
        if (p == digits || *p)
            return false;
        value = int32_t(n);
        return true;
    }
    // A size that is not a number would be stored as 0 and hide the point marks: it is
    // refused in words and the operator stays on the page.
    LONG_PTR OnApply() override
    {
        int32_t value = 0;
        // Checked before the base class stores anything, so a refused size leaves the mark type in
        // the chain unchanged too.
        if (!ThinLook(value)) {
            const LangString text(IDS_SHEET_THINLOOK_NUMBER);
            const LangString caption(IDS_SHEET_PAGE_BASE + 3);
            MessageBoxA(Hwnd(), text ? text : "Thin Look must be a whole number.", caption ? caption : "Point",
                        MB_OK | MB_ICONEXCLAMATION);
            HWND edit = Item(IDC_OP_THINLOOK);
            SetFocus(edit);
            SendMessageA(edit, EM_SETSEL, 0, -1);
            return PSNRET_INVALID_NOCHANGEPAGE;
        }
        return EditorSheetPage::OnApply();
    }
    void Store(OPT_Editor& o) override
    {
        OPT_Bod* b = o.GetPieceOptions()->GetLineOptions()->GetPointOptions();
        b->typePoint = m_pointType;
        int32_t value = 0;
        // OnApply has already accepted the text; should it fail to parse here, the old size is
        // kept.
        if (ThinLook(value))
            b->thinLook = value;
        o.Save(nullptr);
    }

private:
    int32_t m_pointType = 1;
};

// The colour entries in list order and their places in the chain.
COLORREF* ColorSlot(OPT_Editor& o, int entry)
{
    // The entry must be from 0 to COLOR_COUNT - 1, as nothing is tested here. The result points
    // into the chain itself, so writing through it changes the options at once.
    OPT_Line* l = o.GetPieceOptions()->GetLineOptions();
    OPT_Bod* b = l->GetPointOptions();
    if (entry == 0)
        return &o.background;
    // Entries count from 1 here and the array from 0: entry 3 is pen[2].
    if (entry <= 8)
        return &l->pen[entry - 1];
    if (entry <= 16)
        return &l->selPen[entry - 8];
    return entry == 17 ? &b->normalCol : &b->selectCol;
}

// The page edits a copy of the colours in m_colors. The chain changes only in Store, so choices
// that were not applied are dropped with the page.
class ColorPage : public EditorSheetPage {
public:
    ColorPage(const std::string& t, OPT_Editor& o) : EditorSheetPage(PG_COLOR, t, o) {}

protected:
    void Fill(OPT_Editor& o) override
    {
        // This id has the same number as IDC_OP_UNITS. That works because each page looks up
        // controls in its own window only.
        HWND list = Item(IDC_OP_OBJECTS);
        for (int i = 0; i < COLOR_COUNT; ++i) {
            const LangString s(uint16_t(IDS_SHEET_OBJECT_BASE + i));
            // A missing name is added as an empty line, so the list index remains the index into
            // m_colors. The list must not be sorted for the same reason.
            SendMessageA(list, LB_ADDSTRING, 0, LPARAM(s ? s : ""));
            m_colors[i] = *ColorSlot(o, i);
        }
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the entry has to be set by hand to match the
        // selection.
        m_entry = 0;
    }
    // The colours only: the chain is saved by the other pages.
    void Store(OPT_Editor& o) override
    {
        for (int i = 0; i < COLOR_COUNT; ++i)
            *ColorSlot(o, i) = m_colors[i];
    }
    bool OnDrawItem(int, const DRAWITEMSTRUCT& item) override
    {
        if (item.CtlID != IDC_OP_COLORBOX)
            return false;
        // Made afresh for each drawing, because the colour may have changed since the last one,
        // and deleted right after use.
        HBRUSH brush = CreateSolidBrush(m_colors[m_entry]);
        FillRect(item.hDC, &item.rcItem, brush);
        DeleteObject(brush);
        return true;
    }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        // The base class is not called on this page: LBN_SELCHANGE has the same value as
        // CBN_SELCHANGE, so merely moving through the list would count as a change there.
        if (id == IDC_OP_OBJECTS && code == LBN_SELCHANGE) {
            const LRESULT sel = SendDlgItemMessageA(Hwnd(), IDC_OP_OBJECTS, LB_GETCURSEL, 0, 0);
            if (sel != LB_ERR && sel < COLOR_COUNT) {
                m_entry = int(sel);
                RepaintColorBox();
            }
        } else if (id == IDC_OP_CHOOSE) {
            const COLORREF chosen = ChooseColorDlg(Hwnd(), m_colors[m_entry]);
            // Getting the same colour back is no change and leaves Apply as it was.
            if (chosen != m_colors[m_entry]) {
                m_colors[m_entry] = chosen;
                Changed();
                RepaintColorBox();
            }
        } else if (id == IDC_OP_DEFAULT) {
            RepaintColorBox();
        }
        return FALSE;
    }

private:
    void RepaintColorBox() const { InvalidateRect(Item(IDC_OP_COLORBOX), nullptr, TRUE); }

    COLORREF m_colors[COLOR_COUNT] = {};
    int m_entry = 0;
};

// A template of the language library when it has it, else the module's own.
HINSTANCE TemplateModule(const char* name)
{
    HINSTANCE resources = g_Language.GetResourceModule();
    // 5 is the value of RT_DIALOG. The search is made per template, so a language library may hold
    // some of the pages and leave the others to the module.
    if (resources && FindResourceA(resources, name, MAKEINTRESOURCEA(5)))
        return resources;
    return GetOwnModule();
}

std::string Text(UINT id)
{
    // The text is copied into the result, which therefore does not depend on the LangString that
    // ends with this function.
    const LangString s{uint16_t(id)};
    return s ? s : "";
}

}  // namespace

int OptionsSheetLastPage()
{
    return g_lastPage;
}

INT_PTR ShowOptionsSheet(HWND owner, int startPage, OPT_Editor* options)
{
    if (!options)
        return -1;
    // Titles and pages live in this function's frame, so the sheet has to be closed before it
    // returns.
    std::string titles[PAGE_COUNT];
    for (int i = 0; i < PAGE_COUNT; ++i)
        titles[i] = Text(UINT(IDS_SHEET_PAGE_BASE + i));
    EditorPage editor(titles[PG_EDITOR], *options);
    PiecePage piece(titles[PG_PIECE], *options);
    LinePage line(titles[PG_LINE], *options);
    PointPage point(titles[PG_POINT], *options);
    ColorPage color(titles[PG_COLOR], *options);
    sv::SheetExtras extras;
    extras.module = g_Language.GetResourceModule();
    // The sheet's icon comes from the language library only.
    if (extras.module)
        extras.iconHandle = LoadIconA(extras.module, "PROPERTY");
    // A negative startPage takes the remembered page; a number past the last page falls back to 0
    // below. For example, -1 after the Color page gives 4, and 7 gives 0.
    const int start = startPage >= 0 ? startPage : g_lastPage;
    return sv::ShowPropertySheet(owner, Text(IDS_SHEET_CAPTION).c_str(), {editor, piece, line, point, color},
                                 UINT(start < PAGE_COUNT ? start : 0), 0, extras);
}
