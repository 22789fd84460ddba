// Every dialog template of every module, measured: each static text and button caption in the
// dialog's own font must fit its control, or the operator reads half a word; and no shown
// control may lie over another one or run through the frame of a group it does not lie in.
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Loads program modules as plain data and checks the layout of their dialog templates without
// running any dialog's own code. For each dialog resource, OnDialog has Parse decode the raw
// template, builds a hidden Probe window in the template's font, and sends each control through
// Fits and, when asked, the template through Overlaps. The Module passed through the enumeration's
// parameter carries the result lists and counters back to the test. A separate test builds a few
// chosen pages as visible windows for screenshots. The probe must exist before anything is
// measured, because its font decides how dialog units turn into pixels.
const char* const kModules[] = {"SarvelMan.exe", "SVNest.dll", "SVCa.dll", "SVDigit.dll", "Drivers.dll",
                                "Hidebook.dll",  "YRPE.dll",   "Digitise.dll", "YRDLL.dll", "Preview.dll",
                                "Nestomat.dll"};

// One control as the template gives it, its place in dialog units and not in pixels. The text
// stays empty when the title is a resource ordinal, so Fits has nothing to measure for an icon or
// bitmap given by number.
struct Item {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    WORD classAtom = 0;  // 0x80 button, 0x82 static; 0 a named class
    std::string className;
    std::string text;
};

struct Template {
    DWORD style = 0;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::string face;
    std::vector<Item> items;
};

// Reads a zero-terminated UTF-16 string, or an ordinal (0xFFFF, n) into *ordinal.
const WORD* ReadSz(const WORD* p, std::string* text, WORD* ordinal = nullptr)
{
    // An ordinal takes exactly two words, the marker and the number, and leaves *text alone. An
    // empty string is a single zero word and returns p + 1, so the absent menu, class or caption
    // of a template is stepped over by the same code.
    if (*p == 0xFFFF) {
        if (ordinal)
            *ordinal = p[1];
        return p + 2;
    }
    std::string s;
    while (*p) {
        // A character from 0x100 up becomes one '?', so the string keeps its length but not its
        // letters.
        s.push_back(*p < 0x100 ? char(*p) : '?');
        ++p;
    }
    if (text)
        *text = s;
    return p + 1;
}

// Adds 3 and clears the two low bits: 0x1002 becomes 0x1004, while 0x1004 stays. It rounds the
// address and not an offset, so the template data must itself begin on a DWORD boundary.
const WORD* AlignDword(const WORD* p)
{
    return reinterpret_cast<const WORD*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
}

// Walks the template once from front to back, each field's place depending on the length of those
// before it. No size is passed in, so data must point at a whole template.
bool Parse(const void* data, Template& t)
{
    const WORD* p = static_cast<const WORD*>(data);
    // The extended template opens with version 1 and the signature 0xFFFF; the classic one opens
    // directly with its style. The two differ in header size, field order and the width of a
    // control's id.
    const bool ex = p[0] == 1 && p[1] == 0xFFFF;
    WORD count = 0;
    if (ex) {
        const DWORD* d = reinterpret_cast<const DWORD*>(p + 2);
        t.style = d[2];
        // The extended header has two words of version and signature, then help id, extended style
        // and style as three DWORDs (words 2 to 7), which puts the control count at word 8.
        count = p[8];
        p += 13;  // dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy
    } else {
        const DWORD* d = reinterpret_cast<const DWORD*>(p);
        t.style = d[0];
        count = p[4];
        p += 9;
    }
    p = ReadSz(p, nullptr);  // menu
    p = ReadSz(p, nullptr);  // class
    p = ReadSz(p, nullptr);  // caption
    // The font fields are in the data only when this style bit is set. Reading them without it
    // would shift every control that follows.
    if (t.style & DS_SETFONT) {
        t.pointSize = *p++;
        if (ex) {
            t.weight = *p++;
            t.italic = LOBYTE(*p);
            t.charset = HIBYTE(*p);
            ++p;
        }
        p = ReadSz(p, &t.face);
    }
    for (WORD i = 0; i < count; ++i) {
        // Each control record begins on a DWORD boundary, but the strings before it may end on any
        // word, so the alignment is repeated for each one.
        p = AlignDword(p);
        Item it;
        if (ex) {
            const DWORD* d = reinterpret_cast<const DWORD*>(p);
            it.style = d[2];
            const short* s = reinterpret_cast<const short*>(p + 6);
            it.x = s[0], it.y = s[1], it.cx = s[2], it.cy = s[3];
            // The id is a DWORD here and a single word in the classic record, hence 12 words to
            // step over against 9.
            it.id = *reinterpret_cast<const DWORD*>(p + 10);
            p += 12;
        } else {
            const DWORD* d = reinterpret_cast<const DWORD*>(p);
            it.style = d[0];
            const short* s = reinterpret_cast<const short*>(p + 4);
            it.x = s[0], it.y = s[1], it.cx = s[2], it.cy = s[3];
            it.id = p[8];
            p += 9;
        }
        p = ReadSz(p, &it.className, &it.classAtom);
        WORD titleOrdinal = 0;
        p = ReadSz(p, &it.text, &titleOrdinal);
        const WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        // Window class names ignore case, so a control named "Button" gets the same atom as one
        // stored by ordinal, and the later checks need to look at the atom alone.
        if (!it.className.empty()) {
            char upper[64] = "";
            lstrcpynA(upper, it.className.c_str(), sizeof upper);
            CharUpperA(upper);
            if (strcmp(upper, "BUTTON") == 0)
                it.classAtom = 0x80;
            else if (strcmp(upper, "STATIC") == 0)
                it.classAtom = 0x82;
        }
        t.items.push_back(it);
    }
    return true;
}

// A hidden dialog of the template's font: the font the dialog manager makes and its units.
struct Probe {
    HWND dialog = nullptr;
    HFONT font = nullptr;
    explicit Probe(const Template& t)
    {
        // Zeroed, so the control count stays 0 and the probe is an empty dialog. The header takes
        // 9 words; the three empty strings, the point size and the face name follow it.
        std::vector<WORD> tpl(256, 0);
        DLGTEMPLATE* d = reinterpret_cast<DLGTEMPLATE*>(tpl.data());
        // Only the font bits are taken over. WS_VISIBLE and the template's other styles are left
        // out, so the probe never shows on the screen.
        d->style = WS_POPUP | (t.style & (DS_SETFONT | DS_FIXEDSYS | DS_SHELLFONT));
        d->cx = 100;
        d->cy = 100;
        WORD* p = reinterpret_cast<WORD*>(d + 1);
        *p++ = 0;  // menu
        *p++ = 0;  // class
        *p++ = 0;  // caption
        if (t.style & DS_SETFONT) {
            *p++ = t.pointSize;
            for (char c : t.face)
                *p++ = WORD(BYTE(c));
            *p++ = 0;
        }
        dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), d, nullptr,
                                            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        // The dialog keeps ownership of this font, so the destructor destroys only the window. The
        // handle is null when the dialog uses the system font.
        if (dialog)
            font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    }
    ~Probe()
    {
        if (dialog)
            DestroyWindow(dialog);
    }
    // MapDialogRect scales by the base units of the probe's font: with a base width of 8 pixels,
    // 50 horizontal units become 50 * 8 / 4 = 100 pixels. The same control is therefore wider in a
    // dialog with a larger font.
    RECT Pixels(const Item& it) const
    {
        RECT r{it.x, it.y, it.x + it.cx, it.y + it.cy};
        MapDialogRect(dialog, &r);
        return r;
    }
};

struct Finding {
    std::string where;
    std::string text;
    int need = 0;
    int have = 0;
};

// What a text needs, in pixels, in the control's width w (0 when it fits).
bool Fits(HDC dc, const Item& it, const RECT& px, int* needW, int* haveW)
{
    // The return value is the verdict. Controls that show no measurable text return true early and
    // leave *needW and *haveW untouched.
    const int w = px.right - px.left, h = px.bottom - px.top;
    UINT flags = DT_CALCRECT;
    int avail = w;
    bool wraps = false;
    if (it.classAtom == 0x82) {
        const DWORD type = it.style & SS_TYPEMASK;
        // Icons, bitmaps, frames and owner-drawn statics carry no text to measure and count as
        // fitting.
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
            return true;
        // Without SS_NOPREFIX an ampersand marks the access key and takes no width; with it the
        // ampersand is drawn and must be counted.
        if (it.style & SS_NOPREFIX)
            flags |= DT_NOPREFIX;
        wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    } else if (it.classAtom == 0x80) {
        const DWORD type = it.style & BS_TYPEMASK;
        if (it.style & (BS_BITMAP | BS_ICON))
            return true;
        switch (type) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            // Room for the button's edges: a button 75 pixels wide leaves 71 for its caption.
            avail = w - 4;
            break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
            // The check mark and a gap come off the width. With a mark of 15 pixels, a box 100
            // wide leaves 100 - 19 = 81 for the text.
            avail = w - (GetSystemMetrics(SM_CXMENUCHECK) + 4);
            break;
        case BS_GROUPBOX:
            avail = w - 16;
            break;
        default:
            return true;
        }
        wraps = (it.style & BS_MULTILINE) != 0;
    } else {
        return true;
    }
    if (it.text.empty())
        return true;
    // A very narrow control can leave zero or less, so the rectangle handed to DrawText is at
    // least 1 wide. The comparison below still uses avail itself, and such a control fails.
    RECT calc{0, 0, avail > 0 ? avail : 1, 0};
    // DT_CALCRECT draws nothing and only resizes calc. With word breaks the height grows and the
    // width grows only for a word too long for the line, so a single long word still fails the
    // width test; on a single line the width becomes that of the whole text.
    DrawTextA(dc, it.text.c_str(), -1, &calc, flags | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    *needW = calc.right;
    *haveW = avail;
    if (calc.right > avail)
        return false;
    // A wrapped text must also fit the control's height.
    if (wraps && calc.bottom > h) {
        *needW = calc.bottom;
        *haveW = h;
        return false;
    }
    return true;
}

// The control's kind for the overlap check: the class atom, or the one its class name stands for.
WORD KindOf(const Item& it)
{
    // Parse has already turned named buttons and statics into atoms, so only the other predefined
    // classes are looked up here. Any other class gives 0.
    if (it.classAtom)
        return it.classAtom;
    char upper[64] = "";
    lstrcpynA(upper, it.className.c_str(), sizeof upper);
    CharUpperA(upper);
    const struct { const char* name; WORD atom; } names[] = {
        {"EDIT", 0x81}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    for (const auto& n : names)
        if (strcmp(upper, n.name) == 0)
            return n.atom;
    return 0;
}

// A control that holds others inside its rectangle: a group box, a static frame or rectangle, a
// tab control.
bool IsContainer(const Item& it)
{
    const WORD kind = KindOf(it);
    if (kind == 0x80)
        return (it.style & BS_TYPEMASK) == BS_GROUPBOX;
    if (kind == 0x82) {
        // Etched lines count as containers too, so a control that crosses a separator line is
        // reported as running through a frame.
        const DWORD type = it.style & SS_TYPEMASK;
        return type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT || type == SS_BLACKFRAME ||
               type == SS_GRAYFRAME || type == SS_WHITEFRAME || type == SS_ETCHEDFRAME || type == SS_ETCHEDHORZ ||
               type == SS_ETCHEDVERT;
    }
    char upper[64] = "";
    lstrcpynA(upper, it.className.c_str(), sizeof upper);
    CharUpperA(upper);
    return strcmp(upper, "SYSTABCONTROL32") == 0;
}

// Whether the overlap check takes the control: shown, and of a kind it knows (an up-down control
// sits on its buddy until the dialog places it).
bool Checked(const Item& it)
{
    // Controls hidden in the template often share a place with others and are shown in turn, so
    // they are left out.
    if (!(it.style & WS_VISIBLE))
        return false;
    char upper[64] = "";
    lstrcpynA(upper, it.className.c_str(), sizeof upper);
    CharUpperA(upper);
    return strcmp(upper, "MSCTLS_UPDOWN32") != 0;
}

// The control's rectangle in dialog units as it lies closed: a drop-down combo box's height in the
// template is that of its open list.
RECT UnitsOf(const Item& it)
{
    RECT r{it.x, it.y, it.x + it.cx, it.y + it.cy};
    // The low two style bits hold the combo box type. A drop-down at y 20 with height 80 is taken
    // as 20 to 32; one less than 12 units high keeps its own height, and a simple combo box, whose
    // list is always open, keeps it all.
    if (KindOf(it) == 0x85 && (it.style & 3) != CBS_SIMPLE)
        r.bottom = r.top + std::min<int>(it.cy, 12);
    return r;
}

// Controls of a template that overlap: two controls whose rectangles share pixels (neither of them
// a container), or a control that lies partly inside a container, across its frame.
std::vector<std::string> Overlaps(const Template& t, const Probe& probe)
{
    std::vector<std::string> out;
    // Runs parallel to t.items: px[i] is the closed rectangle of control i in pixels.
    std::vector<RECT> px(t.items.size());
    for (size_t i = 0; i < t.items.size(); ++i) {
        px[i] = UnitsOf(t.items[i]);
        MapDialogRect(probe.dialog, &px[i]);
    }
    const auto name = [&](size_t i) {
        const Item& it = t.items[i];
        // The cast to 16 bits prints an unnamed control as -1 whether its id was stored as 0xFFFF
        // or 0xFFFFFFFF.
        return "control " + std::to_string(int(int16_t(it.id))) + (it.text.empty() ? "" : " \"" + it.text + "\"");
    };
    for (size_t i = 0; i < t.items.size(); ++i)
        for (size_t j = i + 1; j < t.items.size(); ++j) {
            const Item &a = t.items[i], &b = t.items[j];
            if (!Checked(a) || !Checked(b))
                continue;
            RECT both{};
            // Right and bottom edges are exclusive, so a control ending at x 100 and another
            // beginning at 100 only touch and pass. An empty rectangle meets nothing.
            if (!IntersectRect(&both, &px[i], &px[j]))
                continue;
            const bool ca = IsContainer(a), cb = IsContainer(b);
            // Two containers are not compared however they lie, which lets a group box sit inside
            // another or on a tab control.
            if (ca && cb)
                continue;
            if (ca || cb) {
                const RECT& outer = ca ? px[i] : px[j];
                const RECT& inner = ca ? px[j] : px[i];
                // Shared edges still count as inside. In a group from x 10 to 110, a control from
                // 90 to 110 passes, while one from 100 to 120 is reported.
                if (inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
                    inner.bottom <= outer.bottom)
                    continue;
                out.push_back(name(ca ? j : i) + " runs through the frame of " + name(ca ? i : j));
            } else {
                out.push_back(name(i) + " and " + name(j) + " overlap");
            }
        }
    return out;
}

// The state of one module's enumeration. The tests fill it by position, so the order of the first
// four fields matters. OnDialog writes to out without a test, so it must be set.
struct Module {
    HMODULE handle;
    const char* name;
    std::vector<Finding>* out;
    // Null switches the overlap check off, as the fit test leaves it.
    std::vector<std::string>* overlaps = nullptr;
    int dialogs = 0;
    int texts = 0;
};

std::string NameOf(LPCSTR name)
{
    // A numeric resource name is a small number in place of a pointer, so it must be recognised
    // before a string is made of it: 4096 gives "#4096".
    return IS_INTRESOURCE(name) ? "#" + std::to_string(uintptr_t(name)) : std::string(name);
}

// Called by EnumResourceNamesA once for each dialog of the module. It returns TRUE on every path,
// since FALSE would end the enumeration and leave the remaining dialogs unmeasured.
BOOL CALLBACK OnDialog(HMODULE module, LPCSTR, LPSTR name, LONG_PTR param)
{
    Module& m = *reinterpret_cast<Module*>(param);
    HRSRC r = FindResourceA(module, name, MAKEINTRESOURCEA(5));
    HGLOBAL g = r ? LoadResource(module, r) : nullptr;
    const void* data = g ? LockResource(g) : nullptr;
    if (!data)
        return TRUE;
    Template t;
    if (!Parse(data, t))
        return TRUE;
    ++m.dialogs;
    Probe probe(t);
    if (!probe.dialog) {
        // A template whose probe cannot be created becomes a finding, so the fit test fails
        // instead of passing over the dialog.
        m.out->push_back({std::string(m.name) + " " + NameOf(name), "(no dialog of its font)", 0, 0});
        return TRUE;
    }
    HDC dc = GetDC(probe.dialog);
    // The text must be measured in the dialog's font, which a fresh device context does not have
    // selected.
    HGDIOBJ old = SelectObject(dc, probe.font ? HGDIOBJ(probe.font) : GetStockObject(DEFAULT_GUI_FONT));
    for (const Item& it : t.items) {
        int need = 0, have = 0;
        const RECT px = probe.Pixels(it);
        // Counts every button and static, including those Fits passes without measuring.
        if (it.classAtom == 0x80 || it.classAtom == 0x82)
            ++m.texts;
        if (!Fits(dc, it, px, &need, &have))
            m.out->push_back({std::string(m.name) + " " + NameOf(name) + " control " + std::to_string(int(int16_t(it.id))),
                              it.text, need, have});
    }
    // The old font goes back before the context is released, and both happen before the probe's
    // destructor destroys the window and its font.
    SelectObject(dc, old);
    ReleaseDC(probe.dialog, dc);
    if (m.overlaps)
        for (const std::string& o : Overlaps(t, probe))
            m.overlaps->push_back(std::string(m.name) + " " + NameOf(name) + ": " + o);
    return TRUE;
}

}  // namespace

// The pages the trial found clipped or overlapping, shown as their templates lay them out, for a
// person to look at (the page code does not run, so texts it fills in at run time stay as in the template).
TEST(DialogTexts, ScreenshotsOfThePagesFoundClipped)
{
    struct Page {
        const char* module;
        LPCSTR name;
        const char* shot;
    };
    const Page pages[] = {
        {"SVCa.dll", "SETJOBDLG", "dialog_texts_job_general"},
        {"SVCa.dll", MAKEINTRESOURCEA(4096), "dialog_texts_job_pen"},
        {"SVNest.dll", "BUMP", "dialog_texts_nesting_bump"},
        {"SVNest.dll", "VIEW", "dialog_texts_nesting_view"},
        {"SVDigit.dll", "VIEW", "dialog_texts_digitizing_view"},
        {"SarvelMan.exe", "IDD_CUTPLT", "dialog_texts_pltcut_import"},
    };
    for (const Page& page : pages) {
        const std::string path = GetProgramFolder() + page.module;
        HMODULE h = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, h) << path;
        HRSRC r = FindResourceA(h, page.name, MAKEINTRESOURCEA(5));
        HGLOBAL g = r ? LoadResource(h, r) : nullptr;
        const void* data = g ? LockResource(g) : nullptr;
        ASSERT_NE(nullptr, data) << page.shot;
        // The pages are turned into child windows below, so each needs a visible parent to appear
        // on the screen.
        HWND host = CreateWindowExA(0, "STATIC", page.shot, WS_POPUP | WS_VISIBLE, 0, 0, 700, 520, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        // Only the layout is wanted: the copy loses its disabled and caption styles.
        std::vector<BYTE> copy(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + SizeofResource(h, r));
        // In the extended form the style follows version and signature (4 bytes), help id (4) and
        // extended style (4), at byte 12; in the classic form it comes first.
        DWORD* style = reinterpret_cast<DWORD*>(copy.data() + (reinterpret_cast<WORD*>(copy.data())[1] == 0xFFFF ? 12 : 0));
        *style = (*style & ~DWORD(WS_DISABLED | WS_CAPTION | WS_POPUP)) | WS_CHILD | WS_VISIBLE;
        HWND d = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(copy.data()),
                                            host, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        // A plain expectation, so that the host window and the module are still released when the
        // page cannot be created.
        EXPECT_NE(nullptr, d) << page.shot;
        svtest::PumpMessages(100);
        EXPECT_TRUE(svtest::SaveScreenshot(page.shot)) << page.shot;
        if (d)
            DestroyWindow(d);
        DestroyWindow(host);
        FreeLibrary(h);
    }
}

TEST(DialogTexts, EveryStaticTextAndButtonCaptionFitsItsControl)
{
    std::vector<Finding> findings;
    int dialogs = 0, texts = 0, modules = 0;
    for (const char* name : kModules) {
        const std::string path = GetProgramFolder() + name;
        HMODULE h = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, h) << path;
        // The address of m stays valid for the callbacks because the enumeration finishes before
        // the call returns.
        Module m{h, name, &findings};
        EnumResourceNamesA(h, MAKEINTRESOURCEA(5), OnDialog, reinterpret_cast<LONG_PTR>(&m));
        dialogs += m.dialogs;
        texts += m.texts;
        ++modules;
        // The findings hold their own copies of names and texts, so they outlive the module.
        FreeLibrary(h);
    }
    std::ostringstream list;
    for (const Finding& f : findings)
        list << f.where << " \"" << f.text << "\": needs " << f.need << " px, has " << f.have << "\n";
    EXPECT_TRUE(findings.empty()) << findings.size() << " texts do not fit:\n" << list.str();
    // With no dialogs found the findings would be empty too and the check above would pass, so a
    // minimum count is demanded.
    EXPECT_GT(dialogs, 50) << "the modules' dialogs were not found";
    printf("%d modules, %d dialogs, %d texts measured\n", modules, dialogs, texts);
}

TEST(DialogTexts, NoShownControlLiesOverAnotherOrAcrossAGroupFrame)
{
    // Collected only because OnDialog needs a list to write to; the fit test is the one that
    // judges these findings.
    std::vector<Finding> texts;
    std::vector<std::string> overlaps;
    int dialogs = 0;
    for (const char* name : kModules) {
        const std::string path = GetProgramFolder() + name;
        HMODULE h = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, h) << path;
        // The fourth value turns on the overlap check in OnDialog.
        Module m{h, name, &texts, &overlaps};
        EnumResourceNamesA(h, MAKEINTRESOURCEA(5), OnDialog, reinterpret_cast<LONG_PTR>(&m));
        dialogs += m.dialogs;
        FreeLibrary(h);
    }
    std::ostringstream list;
    for (const std::string& o : overlaps)
        list << o << "\n";
    EXPECT_TRUE(overlaps.empty()) << overlaps.size() << " overlaps:\n" << list.str();
    EXPECT_GT(dialogs, 50) << "the modules' dialogs were not found";
}
