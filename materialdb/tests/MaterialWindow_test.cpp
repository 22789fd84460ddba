// The material window of SVBase and its dialogs, driven under the virtual display with real
// messages while SVBase runs its own message loop on the test's thread.
#include "materialdb/HidebookIds.h"
#include "materialdb/MaterialDb.h"
#include "materialdb/MaterialWindow.h"
#include "materialdb/NestAreaFile.h"
#include "materialdb/SVBaseParams.h"
#include "materialdb/tests/DbXcheck.h"

#include "common/ModulePath.h"
#include "common/OPT_RegOptions.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/ToolbarPixels.h"
#include "common/tests/support/OperatorInput.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <prsht.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string FreshDir(const std::string& name)
{
    const std::string d = TestFolder("materialdb", name);
    for (const char* f : {"\\DILCE.DBF", "\\MATERIAL.DBF", "\\MATERIAL.CDX", "\\WIDTHLEN.CFG"})
        DeleteFileA((d + f).c_str());
    return d;
}

PIECE_INFO Material(const char* group, const char* type, const char* name, float job = 0, const char* code = nullptr)
{
    CLS_MaterialRecord r;
    PIECE_INFO p = r.Block();
    strcpy(p.GROUP, group);
    strcpy(p.TYPE, type);
    strcpy(p.NAME, name);
    strcpy(p.CODE, code ? code : name);
    strcpy(p.UNIT, "m2");
    strcpy(p.CURRENCY, "CHF");
    strcpy(p.DIMENSION, "m x m");
    p.PRICE = 12.5f;
    p.COEF = 95;
    p.ARREA = job;
    return p;
}

const char kLongClass[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 characters

// Tables with three classes: "Leather" with types Cow and Pig (and a deleted Goat), "Textile"
// without types, and a class of 32 characters.
struct Fixture {
    std::string dir, classes, materials;
    SVBaseParams block = {};
    char jobs[3][128] = {"Cut", "Punch", "Draw"};
    explicit Fixture(const std::string& name)
        : dir(FreshDir(name)), classes(dir + "\\DILCE.DBF"), materials(dir + "\\MATERIAL.DBF")
    {
        block.pszClassTable = classes.c_str();
        block.pszMaterialTable = materials.c_str();
        block.pszTitle = "Sarvel Material database";
        block.pszOperator = "Ombrel";
        block.dwReserved = 1;
        block.pJobNames = jobs[0];
        block.nJobNames = 3;
        block.Material = Material("Old", "", "unchanged");
        int rc = 0;
        CLS_MaterialDb db(nullptr, &block, &rc);
        EXPECT_EQ(1, rc);
        for (const char* c : {"Leather", "Textile", kLongClass})
            EXPECT_EQ(1, db.AddClass(c));
        EXPECT_EQ(1, db.WriteMaterial(Material("Leather", "Pig", "Pig nappa", 1), 0, 2));
        EXPECT_EQ(1, db.WriteMaterial(Material("Leather", "Cow", "Cow box", 0, "A1"), 0, 2));
        EXPECT_EQ(1, db.WriteMaterial(Material("Leather", "Cow", "Cow aniline", 2, "B2"), 0, 2));
        EXPECT_EQ(1, db.WriteMaterial(Material("Leather", "Goat", "Goat gone"), 0, 2));
        EXPECT_EQ(1, db.WriteMaterial(Material("Textile", "", "Canvas", -1), 0, 2));
        EXPECT_EQ(1, db.WriteMaterial(Material(kLongClass, "", "Long one"), 0, 2));
        db.LoadClassNames();
        db.SetClass(1);
        db.SetType("Goat", 2);
        db.FillRows(0);
        EXPECT_EQ(1, db.Rows().Count());
        EXPECT_EQ(1, db.DeleteMaterial(0));
    }
    // The stored record of a material number.
    PIECE_INFO Stored(int32_t code)
    {
        SVBaseParams b = block;
        int rc = 0;
        CLS_MaterialDb db(nullptr, &b, &rc);
        b.Material = CLS_MaterialRecord().Block();
        b.Material.DBFCODE = code;
        for (int32_t r = 1; r <= db.RecordCount(); ++r) {
            CLS_MaterialRecord rec;
            if (rec.Load(db.ReadRecord(r)) && rec.Block().DBFCODE == code)
                return rec.Block();
        }
        return b.Material;
    }
};

// Runs steps in order from a thread timer while a modal loop of this thread runs: each step
// waits until its window is there (a dialog by caption, or the material window for a null
// caption), then acts once. A script that does not get through within its time closes
// everything, so a broken test fails instead of hanging.
class Script {
public:
    struct Step {
        const char* caption;  // dialog caption; null: the material window
        std::function<void(HWND)> act;
    };
    explicit Script(std::vector<Step> steps, DWORD timeoutMs = 30000)
        : steps_(std::move(steps)), deadline_(GetTickCount() + timeoutMs)
    {
        s_current = this;
        timer_ = SetTimer(nullptr, 0, 50, OnTimer);
    }
    ~Script()
    {
        KillTimer(nullptr, timer_);
        s_current = nullptr;
    }
    bool Done() const { return next_ == steps_.size(); }
    size_t Reached() const { return next_; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_current && !s_current->busy_)
            s_current->Tick();
    }
    void Tick()
    {
        if (Done())
            return;
        if (LONG(GetTickCount() - deadline_) >= 0) {
            next_ = steps_.size() + 1000;  // failed: leave
            for (HWND d; (d = svtest::FindThreadDialog(nullptr)) != nullptr;)
                EndDialog(d, IDCANCEL), svtest::PumpMessages(20);
            if (HWND w = FindWindowA("MaterialBase", nullptr))
                DestroyWindow(w);
            return;
        }
        const Step& s = steps_[next_];
        HWND target = s.caption ? svtest::FindThreadDialog(s.caption) : FindWindowA("MaterialBase", nullptr);
        // The same dialog again only after another step acted in between.
        const std::string caption = s.caption ? s.caption : "";
        if (!target || (target == last_ && caption == lastCaption_) ||
            (s.caption == nullptr && svtest::FindThreadDialog(nullptr)))
            return;
        last_ = target;
        lastCaption_ = caption;
        ++next_;
        busy_ = true;
        s.act(target);
        busy_ = false;
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    DWORD deadline_;
    UINT_PTR timer_ = 0;
    HWND last_ = nullptr;
    std::string lastCaption_;
    bool busy_ = false;
    static Script* s_current;
};
Script* Script::s_current = nullptr;

// A click as the mouse gives it. The button's release is queued before the press is sent:
// trees and lists wait in a loop of their own for it while they tell a click from a drag.
void Click(HWND hwnd, int x, int y, bool twice = false)
{
    const LPARAM at = MAKELPARAM(x, y);
    SendMessageA(hwnd, WM_MOUSEMOVE, 0, at);
    PostMessageA(hwnd, WM_LBUTTONUP, 0, at);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    svtest::PumpMessages(20);
    // Not pumped after the second: what it starts may end the window's loop, whose quit
    // message must reach that loop.
    if (twice) {
        PostMessageA(hwnd, WM_LBUTTONUP, 0, at);
        SendMessageA(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    }
}

HWND Child(HWND window, int id)
{
    return GetDlgItem(window, id);
}

std::string StatusPart(HWND window, int part)
{
    char buf[128] = {};
    SendMessageA(Child(window, 700), SB_GETTEXTA, WPARAM(part), LPARAM(buf));
    return buf;
}

std::string ListCell(HWND list, int row, int column)
{
    char buf[128] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&item));
    return buf;
}

std::vector<std::string> ListColumn(HWND window, int column)
{
    HWND list = Child(window, 5002);
    std::vector<std::string> out;
    const int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        out.push_back(ListCell(list, i, column));
    return out;
}

// The tree item whose text is `text` (classes at the root, types below them).
HTREEITEM TreeItem(HWND window, const std::string& text)
{
    HWND tree = Child(window, 5003);
    std::vector<HTREEITEM> todo = {HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0))};
    while (!todo.empty()) {
        HTREEITEM it = todo.back();
        todo.pop_back();
        for (; it; it = HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(it)))) {
            char buf[64] = {};
            TVITEMA tv = {};
            tv.mask = TVIF_TEXT;
            tv.hItem = it;
            tv.pszText = buf;
            tv.cchTextMax = sizeof buf;
            SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&tv));
            if (text == buf)
                return it;
            if (HTREEITEM c = HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(it))))
                todo.push_back(c);
        }
    }
    return nullptr;
}

void SelectTree(HWND window, const std::string& text)
{
    HTREEITEM it = TreeItem(window, text);
    ASSERT_NE(nullptr, it) << text;
    // A click on the item's text, as the operator selects it.
    HWND tree = Child(window, 5003);
    RECT r = {};
    TreeView_GetItemRect(tree, it, &r, TRUE);
    Click(tree, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    svtest::PumpMessages(50);
}

RECT RowRect(HWND window, int row)
{
    RECT r = {};
    r.left = LVIR_LABEL;
    SendMessageA(Child(window, 5002), LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
    return r;
}

void ClickRow(HWND window, int row, bool twice = false)
{
    HWND list = Child(window, 5002);
    RECT r = RowRect(window, row);
    const int x = r.left + 5, y = (r.top + r.bottom) / 2;
    Click(list, x, y, twice);
    if (!twice)
        svtest::PumpMessages(50);
}

// A button press that may open a dialog of its own: a real click, queued and not run here, so
// that the step returns and the script can act in the dialog's loop.
void Press(HWND dialog, int id)
{
    EXPECT_TRUE(optest::ClickButton(dialog, id)) << "the button " << id << " is not in sight";
}

// A command of the material window as the operator gives it: its toolbar's button where it has
// one, else its menu by the keyboard; queued like a press. The renumbering (8808) has neither
// menu item, button nor key: no input reaches it, so it is posted.
void Command(HWND window, int id)
{
    static const struct {
        int id, menu, item;
    } menus[] = {{1142, 0, 0}, {1144, 1, 0}, {1143, 1, 1}, {1243, 1, 2}, {1238, 4, 0}, {1239, 4, 1},
                 {1240, 4, 2}, {1241, 4, 3}, {1195, 5, 0}, {1196, 5, 1}, {1199, 5, 2}};
    if (id == 8808) {
        PostMessageA(window, WM_COMMAND, WPARAM(id), 0);
        return;
    }
    HWND bar = Child(window, IDC_MB_TOOLBAR);
    if (bar && SendMessageA(bar, TB_COMMANDTOINDEX, WPARAM(id), 0) >= 0) {
        EXPECT_TRUE(optest::ClickToolbarButton(bar, id)) << "the toolbar's button " << id << " is not in sight";
        return;
    }
    for (const auto& m : menus)
        if (m.id == id) {
            EXPECT_TRUE(optest::ChooseMenu(window, {m.menu, m.item})) << "the menu of " << id;
            return;
        }
    ADD_FAILURE() << "the command " << id << " has no way in for the operator";
}

SVBaseFn Entry()
{
    HMODULE m = GetModuleHandleA("Hidebook.dll");
    return m ? reinterpret_cast<SVBaseFn>(reinterpret_cast<void*>(GetProcAddress(m, "SVBase"))) : nullptr;
}

void ClearOptions()
{
    OPT_RegOptions root("Ombrel", "Sarvel\\Database", "");
    root.DeleteKey("Ombrel", "Sarvel\\Database", "", 1);
}

}  // namespace

TEST(MaterialWindow, BrowsesSortsAndReturnsTheMaterialByDoubleClick)
{
    ClearOptions();
    Fixture f("window_browse");
    SVBaseFn svbase = Entry();
    ASSERT_NE(nullptr, svbase);
    std::vector<std::string> cowNames, leatherTypes, textileJobs, longRows, sortedByCode;
    std::string classes, records, sortName, sortCode, sortTypeFlat, title, operatorText, ownerTip;
    bool toolbar = false, menu = false;
    std::string clipped, unseen = "not looked at";
    Script script({
        {nullptr,
         [&](HWND w) {
             title = svtest::WindowText(w);
             menu = GetMenu(w) != nullptr && GetMenuItemCount(GetMenu(w)) == 6;
             toolbar = SendMessageA(Child(w, 800), TB_BUTTONCOUNT, 0, 0) == 13;
             // Every button lies whole inside the toolbar, and the tree and list start below it.
             {
                 HWND tb = Child(w, 800);
                 RECT inner = {}, outer = {}, tree = {}, list = {};
                 GetClientRect(tb, &inner);
                 GetWindowRect(tb, &outer);
                 GetWindowRect(Child(w, 5003), &tree);
                 GetWindowRect(Child(w, 5002), &list);
                 for (int i = 0; i < 13; ++i) {
                     RECT b = {};
                     SendMessageA(tb, TB_GETITEMRECT, WPARAM(i), LPARAM(&b));
                     if (b.bottom > inner.bottom || b.top < 0)
                         clipped += std::to_string(i) + ": " + std::to_string(b.top) + ".." + std::to_string(b.bottom) +
                                    " in 0.." + std::to_string(inner.bottom) + "; ";
                 }
                 if (tree.top != outer.bottom || list.top != outer.bottom)
                     clipped += "tree/list top " + std::to_string(tree.top) + "/" + std::to_string(list.top) +
                                " toolbar bottom " + std::to_string(outer.bottom);
                 // On the screen each button shows its whole picture.
                 const std::vector<svtest::StripPicture> pictures =
                     svtest::StripPictures(GetModuleHandleA("Hidebook.dll"), 22000, 16, 16, 10);
                 SetForegroundWindow(w);
                 RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                 svtest::PumpMessages(100);
                 const svtest::Bitmap screen = svtest::CaptureScreen();
                 svtest::SaveScreenshot("materialdb_toolbar");
                 POINT origin = {0, 0};
                 ClientToScreen(tb, &origin);
                 if (pictures.size() != 10)
                     unseen = "no pictures in the strip";
                 else
                     unseen = svtest::ButtonsWithout(tb, screen, [&](const svtest::Bitmap& s, const RECT& r, int image) {
                         RECT on = r;
                         OffsetRect(&on, origin.x, origin.y);
                         return image >= 0 && image < 10 && svtest::FindPicture(s, on, pictures[size_t(image)]);
                     });
             }
             operatorText = svtest::WindowText(GetDlgItem(Child(w, 800), 1270));
             classes = StatusPart(w, 1);
             sortName = StatusPart(w, 5);
             SelectTree(w, "Cow");
             cowNames = ListColumn(w, 0);
             records = StatusPart(w, 3);
             SelectTree(w, "Leather");
             leatherTypes = ListColumn(w, 2);  // the class alone: materials without a type
             SelectTree(w, "Cow");
             // A click on the Code heading sorts by code.
             HWND header = HWND(SendMessageA(Child(w, 5002), LVM_GETHEADER, 0, 0));
             RECT h = {};
             SendMessageA(header, HDM_GETITEMRECT, 1, LPARAM(&h));
             Click(header, (h.left + h.right) / 2, (h.top + h.bottom) / 2);
             svtest::PumpMessages(50);
             sortCode = StatusPart(w, 5);
             sortedByCode = ListColumn(w, 1);
             SelectTree(w, "Textile");
             textileJobs = ListColumn(w, 4);
             SelectTree(w, kLongClass);
             longRows = ListColumn(w, 0);
             svtest::SaveScreenshot("materialdb_window");
             SelectTree(w, "Cow");
             ClickRow(w, 0, true);  // "Cow box", first by code: returned and closed
         }},
    });
    const int rc = svbase(&f.block);
    EXPECT_TRUE(script.Done()) << script.Reached();
    EXPECT_EQ(1, rc);
    EXPECT_EQ("Sarvel Material database - " + f.materials, title);
    EXPECT_TRUE(menu);
    EXPECT_TRUE(toolbar);
    EXPECT_EQ("", clipped);
    EXPECT_EQ("", unseen) << "pictures not shown whole";
    EXPECT_EQ("Ombrel", operatorText);
    EXPECT_EQ(1033, f.block.wLanguage);
    EXPECT_EQ("3   ", classes);
    EXPECT_EQ("By name", sortName);
    EXPECT_EQ((std::vector<std::string>{"Cow aniline", "Cow box"}), cowNames);
    EXPECT_EQ("2   ", records);
    EXPECT_TRUE(leatherTypes.empty());
    EXPECT_EQ("By code", sortCode);
    EXPECT_EQ((std::vector<std::string>{"A1", "B2"}), sortedByCode);
    EXPECT_EQ((std::vector<std::string>{""}), textileJobs);  // no job
    EXPECT_EQ((std::vector<std::string>{"Long one"}), longRows);
    EXPECT_EQ(1, f.block.nResult);
    EXPECT_STREQ("Cow box", f.block.Material.NAME);
    EXPECT_STREQ("Cow", f.block.Material.TYPE);
    EXPECT_STREQ("CHF", f.block.Material.CURRENCY);
    EXPECT_FLOAT_EQ(12.5f, f.block.Material.PRICE);
    const PIECE_INFO stored = f.Stored(f.block.Material.DBFCODE);
    EXPECT_EQ(0, memcmp(&stored, &f.block.Material, sizeof stored));
    // The presets file beside the tables, made with the defaults.
    CLS_NestAreaFile presets((f.dir + "\\WIDTHLEN.CFG").c_str());
    EXPECT_TRUE(presets.CheckHeader());
    presets.ReadAll();
    EXPECT_EQ(15, presets.Count());
}

TEST(MaterialWindow, TheCloseBoxReturnsNothingAndKeepsNoSettings)
{
    ClearOptions();
    Fixture f("window_close");
    const PIECE_INFO before = f.block.Material;
    std::string sortType, version, processors, title;
    bool creditsShown = false, systemBack = false;
    f.block.pszTitle = nullptr;
    Script script({{nullptr, [&](HWND w) {
                        title = svtest::WindowText(w);
                        SelectTree(w, "Leather");
                        Command(w, 1240);
                        svtest::PumpMessages(50);
                        sortType = StatusPart(w, 5);
                        Command(w, 1199);
                    }},
                   // The About box: the system lines, and the credits by a click on the logo.
                   {"About", [&](HWND d) {
                        version = svtest::WindowText(GetDlgItem(d, 1110));
                        processors = svtest::WindowText(GetDlgItem(d, 1104));
                        svtest::PumpMessages(700);  // one frame of the animation
                        svtest::SaveScreenshot("materialdb_about");
                        Press(d, 1108);
                        svtest::PumpMessages(20);
                        creditsShown = IsWindowVisible(GetDlgItem(d, 1105)) && !IsWindowVisible(GetDlgItem(d, 1110));
                        // A second click, not a double-click: after the double-click time.
                        optest::Pump(GetDoubleClickTime() + 50);
                        Press(d, 1108);
                        svtest::PumpMessages(20);
                        systemBack = IsWindowVisible(GetDlgItem(d, 1110));
                        svtest::ClickDialogButton(d, IDOK);
                    }},
                   {nullptr, [&](HWND w) {
                        ClickRow(w, 0);
                        PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
                    }}});
    const int rc = Entry()(&f.block);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(1, rc);
    EXPECT_EQ(0, f.block.nResult);
    EXPECT_EQ(0, memcmp(&before, &f.block.Material, sizeof before));
    EXPECT_EQ("By name", sortType);  // with types as sub-classes sorting by type is by name
    EXPECT_EQ("Material database - " + f.materials, title);
    EXPECT_EQ(0u, version.find("Windows NT, Version "));
    EXPECT_NE(std::string::npos, processors.find(" processor(s)"));
    EXPECT_TRUE(creditsShown);
    EXPECT_TRUE(systemBack);
    OPT_RegOptions root("Ombrel", "Sarvel\\Database", "");
    EXPECT_EQ(-7, root.GetInt("width", -7, 1));  // nothing stored by the close box
}

// The window's least size holds for a stored size below it from the first showing on.
TEST(MaterialWindow, AStoredSizeBelowTheLeastOpensAtTheLeast)
{
    ClearOptions();
    {
        OPT_RegOptions root("Ombrel", "Sarvel\\Database", "");
        root.WriteInt("horizontal", 60, 1);
        root.WriteInt("vertical", 40, 1);
        root.WriteInt("width", 200, 1);
        root.WriteInt("height", 120, 1);
    }
    Fixture f("window_least");
    SIZE opened = {};
    Script script({{nullptr, [&](HWND w) {
                        RECT r = {};
                        GetWindowRect(w, &r);
                        opened = {r.right - r.left, r.bottom - r.top};
                        svtest::SaveScreenshot("materialdb_least_size");
                        PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
                    }}});
    Entry()(&f.block);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(370, opened.cx);
    EXPECT_EQ(250, opened.cy);
    ClearOptions();
}

TEST(MaterialWindow, ClassesAreAddedDeletedAndReorganised)
{
    ClearOptions();
    Fixture f("window_classes");
    std::string used, treeAfterAdd, treeAfterReorg;
    int classesAfterDelete = -1;
    bool renumberAsked = false;
    auto rootNames = [](HWND w) {
        HWND tree = Child(w, 5003);
        std::string s;
        for (HTREEITEM it = HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); it;
             it = HTREEITEM(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(it)))) {
            char buf[64] = {};
            TVITEMA tv = {};
            tv.mask = TVIF_TEXT;
            tv.hItem = it;
            tv.pszText = buf;
            tv.cchTextMax = sizeof buf;
            SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&tv));
            s += std::string(s.empty() ? "" : ",") + buf;
        }
        return s;
    };
    HWND window = nullptr;
    Script script({
        {nullptr, [&](HWND w) { window = w; Command(w, 1231); }},
        // A name that differs only in case is refused and asked again.
        {"New class", [&](HWND d) {
             svtest::SaveScreenshot("materialdb_class_name");
             SetDlgItemTextA(d, 9020, "LEATHER");
             svtest::ClickDialogButton(d, IDOK);
         }},
        {"Error", [&](HWND d) {
             used = svtest::WindowText(GetDlgItem(d, 0xFFFF));
             svtest::ClickDialogButton(d, IDOK);
         }},
        {"New class", [&](HWND d) {
             SetDlgItemTextA(d, 9020, "Synthetic");
             svtest::ClickDialogButton(d, IDOK);
         }},
        {nullptr, [&](HWND w) {
             treeAfterAdd = rootNames(w);
             Command(w, 1233);
         }},
        // Up on the first does nothing, Down on the last does nothing; the second goes first.
        {"Reorganize classes", [&](HWND d) {
             svtest::SaveScreenshot("materialdb_class_reorg");
             HWND list = GetDlgItem(d, 9901);
             svtest::ClickDialogButton(d, 9902);
             const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
             SendMessageA(list, LB_SETCURSEL, WPARAM(n - 1), 0);
             svtest::ClickDialogButton(d, 9903);
             SendMessageA(list, LB_SETCURSEL, 1, 0);
             svtest::ClickDialogButton(d, 9902);
             svtest::ClickDialogButton(d, IDOK);
         }},
        {nullptr, [&](HWND w) {
             treeAfterReorg = rootNames(w);
             SelectTree(w, "Synthetic");
             Command(w, 1232);
         }},
        {"Delete class", [&](HWND d) { svtest::ClickDialogButton(d, IDYES); }},
        {nullptr, [&](HWND w) {
             classesAfterDelete = atoi(StatusPart(w, 1).c_str());
             Command(w, 1144);  // reindex
             optest::Pump();    // the menu's keys taken and the reindex run before the renumbering
             Command(w, 8808);
         }},
        {"Material Database", [&](HWND d) {
             renumberAsked = svtest::WindowText(GetDlgItem(d, 0xFFFF)).find("Renumber") != std::string::npos;
             svtest::ClickDialogButton(d, IDNO);
         }},
        {nullptr, [&](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); }},
    });
    Entry()(&f.block);
    EXPECT_TRUE(script.Done()) << script.Reached();
    EXPECT_EQ("Class is already used !", used);
    EXPECT_EQ(std::string("Leather,Textile,") + kLongClass + ",Synthetic", treeAfterAdd);
    EXPECT_EQ(std::string("Textile,Leather,") + kLongClass + ",Synthetic", treeAfterReorg);
    EXPECT_EQ(3, classesAfterDelete);
    EXPECT_TRUE(renumberAsked);
    // Not renumbered: the numbers stay as written.
    EXPECT_STREQ("Pig nappa", f.Stored(1).NAME);
}

// A class deleted while another station holds the class table stays in it, marked: the status
// bar counts the classes the window shows, one less.
TEST(MaterialWindow, TheClassCountFollowsADeletionWhileAnotherStationHoldsTheTable)
{
    ClearOptions();
    Fixture f("window_held");
    const std::string stop = f.dir + "\\stop";
    DeleteFileA(stop.c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION other = {};
    std::string line = "\"" + GetProgramFolder() + "DbStress.exe\" hold \"" + f.classes + "\" \"" + stop + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &other));
    CloseHandle(other.hThread);
    // Waits until the other station says it has the class table open (<stop>.ready). Not by
    // trying to have the table alone: such a try, at the moment the other station opens the
    // table, refuses it the table, and it never holds it.
    const std::string ready = stop + ".ready";
    DeleteFileA(ready.c_str());
    bool announced = false;
    DWORD otherEnd = STILL_ACTIVE;
    for (DWORD t0 = GetTickCount(); !announced && GetTickCount() - t0 < 30000; Sleep(20)) {
        announced = GetFileAttributesA(ready.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!announced && WaitForSingleObject(other.hProcess, 0) == WAIT_OBJECT_0) {
            GetExitCodeProcess(other.hProcess, &otherEnd);
            break;
        }
    }
    ASSERT_TRUE(announced) << "the other station did not open the class table (its exit code "
                            << (otherEnd == STILL_ACTIVE ? std::string("none: it still runs") : std::to_string(otherEnd))
                            << ")";
    // It holds the table: the table cannot be had alone.
    HANDLE alone = CreateFileA(f.classes.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool held = alone == INVALID_HANDLE_VALUE;
    if (alone != INVALID_HANDLE_VALUE)
        CloseHandle(alone);
    ASSERT_TRUE(held) << "the other station said it has the class table open, yet it can be had alone";
    std::string before, after;
    auto rootCount = [](HWND w) {
        HWND t = Child(w, 5003);
        int n = 0;
        for (HTREEITEM it = HTREEITEM(SendMessageA(t, TVM_GETNEXTITEM, TVGN_ROOT, 0)); it;
             it = HTREEITEM(SendMessageA(t, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(it))))
            ++n;
        return n;
    };
    int shown = -1;
    Script script({
        // The window up and shown (a class dialog opened and cancelled first): the class deleted.
        {nullptr, [&](HWND w) { Command(w, 1231); }},
        {"New class", [&](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); }},
        {nullptr, [&](HWND w) {
             before = StatusPart(w, 1);
             SelectTree(w, "Textile");
             Command(w, 1232);
         }},
        {"Delete class", [&](HWND d) { svtest::ClickDialogButton(d, IDYES); }},
        // The class stays marked in the table the other station holds, and the window says so.
        {"Delete class", [&](HWND d) { svtest::ClickDialogButton(d, IDOK); }},
        {nullptr, [&](HWND w) {
             after = StatusPart(w, 1);
             shown = rootCount(w);
             svtest::SaveScreenshot("materialdb_class_deleted_while_held");
             PostMessageA(w, WM_CLOSE, 0, 0);
         }},
    });
    Entry()(&f.block);
    svtest::WriteFileBytes(stop, "1");
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other.hProcess, 30000));
    CloseHandle(other.hProcess);
    EXPECT_TRUE(script.Done()) << script.Reached();
    EXPECT_EQ(3, atoi(before.c_str())) << before;
    EXPECT_EQ(2, shown) << "the tree shows the classes left";
    EXPECT_EQ(2, atoi(after.c_str())) << "the status bar still counts the deleted class: " << after;
}

TEST(MaterialWindow, TheMaterialDialogSavesWhatItShows)
{
    ClearOptions();
    Fixture f("window_dialog");
    std::string shownUnit, shownPrice, shownJob, refused, canvasJob;
    int32_t copyCode = -1;
    Script script({
        {nullptr, [&](HWND w) {
             SelectTree(w, "Cow");
             ClickRow(w, 1);  // Cow box
             Command(w, 1236);
         }},
        {"Edit material", [&](HWND d) {
             shownUnit = svtest::WindowText(GetDlgItem(d, 2413));
             shownPrice = svtest::WindowText(GetDlgItem(d, 2407));
             shownJob = svtest::WindowText(GetDlgItem(d, 2404));
             svtest::SaveScreenshot("materialdb_edit_material");
             SetDlgItemTextA(d, 2404, "3");
             SetDlgItemTextA(d, 2411, "smooth");
             SetDlgItemTextA(d, 2407, "10000000");
             Press(d, 2418);  // the currency pick list
         }},
        {"Common currency", [&](HWND d) {
             svtest::SaveScreenshot("materialdb_pick_list");
             SendDlgItemMessageA(d, 9801, LB_SETCURSEL, 2, 0);  // EUR (Euro)
             svtest::ClickDialogButton(d, IDOK);
         }},
        {"Edit material", [&](HWND d) { Press(d, IDOK); }},
        {"Error", [&](HWND d) {  // the price does not fit: the dialog stays
             refused = svtest::WindowText(GetDlgItem(d, 0xFFFF));
             svtest::ClickDialogButton(d, IDOK);
         }},
        {"Edit material", [&](HWND d) {
             SetDlgItemTextA(d, 2407, "99.25");
             svtest::ClickDialogButton(d, IDOK);
         }},
        // A copy of the row gets a number of its own.
        {nullptr, [&](HWND w) {
             ClickRow(w, 0);
             Command(w, 1237);
         }},
        {"Copy material", [&](HWND d) {
             SetDlgItemTextA(d, 2408, "Cow copy");
             svtest::ClickDialogButton(d, IDOK);
         }},
        // A material without a job keeps none.
        {nullptr, [&](HWND w) {
             SelectTree(w, "Textile");
             ClickRow(w, 0);
             Command(w, 1236);
         }},
        {"Edit material", [&](HWND d) {
             canvasJob = svtest::WindowText(GetDlgItem(d, 2404));
             svtest::ClickDialogButton(d, IDOK);
         }},
        {nullptr, [&](HWND w) {
             SelectTree(w, "Cow");
             for (const std::string& n : ListColumn(w, 0))
                 if (n == "Cow copy")
                     copyCode = 0;
             PostMessageA(w, WM_CLOSE, 0, 0);
         }},
    });
    Entry()(&f.block);
    EXPECT_TRUE(script.Done()) << script.Reached();
    EXPECT_EQ("m2", shownUnit);
    EXPECT_EQ("12.500", shownPrice);
    EXPECT_EQ("1  Cut", shownJob);
    EXPECT_NE(std::string::npos, refused.find("999999.999"));
    const PIECE_INFO box = f.Stored(2);
    EXPECT_STREQ("Cow box", box.NAME);
    EXPECT_FLOAT_EQ(2.0f, box.ARREA);  // "3" is job index 2
    EXPECT_STREQ("EUR", box.CURRENCY);
    EXPECT_STREQ("smooth", box.CHARACT);
    EXPECT_STREQ("m2", box.UNIT);
    EXPECT_STREQ("m x m", box.DIMENSION);
    EXPECT_FLOAT_EQ(99.25f, box.PRICE);
    EXPECT_FLOAT_EQ(95.0f, box.COEF);
    EXPECT_EQ(0, copyCode);
    const PIECE_INFO copy = f.Stored(7);  // after the six written by the fixture
    EXPECT_STREQ("Cow copy", copy.NAME);
    EXPECT_STREQ("Cow", copy.TYPE);
    EXPECT_EQ("", canvasJob);
    EXPECT_FLOAT_EQ(-1.0f, f.Stored(5).ARREA);
    // What the dialogs wrote, for the outside readers.
    CLS_DbContext ctx;
    CLS_DbTable* m = ctx.OpenTable(f.materials.c_str());
    ASSERT_NE(nullptr, m);
    ASSERT_NE(nullptr, m->OpenIndex((f.dir + "\\MATERIAL.CDX").c_str()));
    LeaveForReaders(ctx, m, "DIALOGMATERIAL");
}

// Another station (a process of its own) changes one field of a material, or deletes it (no
// field), and ends.
void OtherStationSets(const Fixture& f, int32_t record, const char* field, const char* text)
{
    std::string line = "\"" + GetProgramFolder() + "DbStress.exe\" " + (field ? "set" : "delete") + " \"" +
                       f.materials + "\" " + std::to_string(record);
    if (field)
        line += std::string(" ") + field + " " + text;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    DWORD code = 99;
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(0u, code) << line;
}

// The list is open here while another station saves a material: Edit shows what it saved, and
// a save here keeps it. With the dialog open when the other station saves, the save here writes
// the fields changed here over it; a field changed at both is refused in words.
TEST(MaterialWindow, AnEditKeepsWhatAnotherStationSaved)
{
    ClearOptions();
    Fixture f("window_stations");
    std::string shownPrice, refused, refusedDeleted;
    Script script({
        {nullptr, [&](HWND w) {
             SelectTree(w, "Cow");
             ClickRow(w, 1);  // Cow box
             OtherStationSets(f, 2, "PRICE", "9.75");
             Command(w, 1236);
         }},
        {"Edit material", [&](HWND d) {
             shownPrice = svtest::WindowText(GetDlgItem(d, 2407));
             SetDlgItemTextA(d, 2408, "Cow box soft");
             svtest::ClickDialogButton(d, IDOK);
         }},
        {nullptr, [&](HWND w) {
             ClickRow(w, 0);  // Cow aniline
             Command(w, 1236);
         }},
        {"Edit material", [&](HWND d) {
             OtherStationSets(f, 3, "PRICE", "4.25");
             SetDlgItemTextA(d, 2408, "Cow aniline fine");
             svtest::ClickDialogButton(d, IDOK);
         }},
        {nullptr, [&](HWND w) {
             ClickRow(w, 0);  // Cow aniline fine
             Command(w, 1236);
         }},
        {"Edit material", [&](HWND d) {
             OtherStationSets(f, 3, "PRICE", "5.5");
             SetDlgItemTextA(d, 2407, "6");
             svtest::ClickDialogButton(d, IDOK);
         }},
        {"Material Database", [&](HWND d) {
             refused = svtest::WindowText(GetDlgItem(d, 0xFFFF));
             svtest::SaveScreenshot("materialdb_changed_at_another_station");
             svtest::ClickDialogButton(d, IDOK);
         }},
        // Deleted at the other station while the dialog is open here.
        {nullptr, [&](HWND w) {
             ClickRow(w, 0);  // Cow aniline fine
             Command(w, 1236);
         }},
        {"Edit material", [&](HWND d) {
             OtherStationSets(f, 3, nullptr, nullptr);
             SetDlgItemTextA(d, 2408, "Cow aniline again");
             svtest::ClickDialogButton(d, IDOK);
         }},
        {"Material Database", [&](HWND d) {
             refusedDeleted = svtest::WindowText(GetDlgItem(d, 0xFFFF));
             svtest::ClickDialogButton(d, IDOK);
         }},
        {nullptr, [&](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); }},
    });
    Entry()(&f.block);
    EXPECT_TRUE(script.Done()) << script.Reached();
    EXPECT_EQ("9.750", shownPrice) << "Edit showed the price as this station had read it";
    const PIECE_INFO box = f.Stored(2);
    EXPECT_STREQ("Cow box soft", box.NAME);
    EXPECT_FLOAT_EQ(9.75f, box.PRICE);
    const PIECE_INFO aniline = f.Stored(3);
    EXPECT_STREQ("Cow aniline fine", aniline.NAME);
    EXPECT_FLOAT_EQ(5.5f, aniline.PRICE) << "the other station's price was put back or overwritten";
    EXPECT_NE(std::string::npos, refused.find("changed at another station")) << refused;
    EXPECT_NE(std::string::npos, refusedDeleted.find("deleted at another station")) << refusedDeleted;
    EXPECT_EQ(std::string::npos, refusedDeleted.find("changed here too")) << refusedDeleted;
}

// Typing stops at the width of the field an edit is saved into, so nothing typed is cut off
// without a word on Save.
TEST(MaterialWindow, EveryEditOfTheMaterialDialogStopsAtItsFieldsWidth)
{
    ClearOptions();
    Fixture f("window_limits");
    struct Edit {
        int id;
        int width;
    };
    // Name, code, character, colour, unit, currency, dimensions, note, price, coefficient.
    const Edit edits[] = {{2408, 32}, {2410, 16}, {2411, 16}, {2412, 12}, {2413, 5},
                          {2414, 5},  {2417, 16}, {2415, 32}, {2407, 10}, {2401, 10}};
    std::vector<int> typed;
    int typeLimit = -1;
    Script script({
        {nullptr, [&](HWND w) {
             SelectTree(w, "Cow");
             ClickRow(w, 1);
             Command(w, 1236);
         }},
        {"Edit material", [&](HWND d) {
             for (const Edit& e : edits) {
                 HWND edit = GetDlgItem(d, e.id);
                 SetWindowTextA(edit, "");
                 for (int i = 0; i < 40; ++i)
                     SendMessageA(edit, WM_CHAR, '7', 1);
                 typed.push_back(GetWindowTextLengthA(edit));
             }
             // The type is read-only while types are sub-classes; its limit still holds.
             typeLimit = int(SendDlgItemMessageA(d, 2416, EM_GETLIMITTEXT, 0, 0));
             svtest::SaveScreenshot("materialdb_edit_limits");
             svtest::ClickDialogButton(d, IDCANCEL);
         }},
        {nullptr, [&](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); }},
    });
    Entry()(&f.block);
    EXPECT_TRUE(script.Done()) << script.Reached();
    ASSERT_EQ(sizeof edits / sizeof edits[0], typed.size());
    for (size_t i = 0; i < typed.size(); ++i)
        EXPECT_EQ(edits[i].width, typed[i]) << "edit " << edits[i].id;
    EXPECT_EQ(16, typeLimit);
}

TEST(MaterialWindow, TheNestAreaDialogChoosesAddsAndDeletesPresets)
{
    ClearOptions();
    Fixture f("window_nestarea");
    std::string chosenName, widthShown, margin;
    Script script({
        {nullptr, [&](HWND w) {
             SelectTree(w, "Cow");
             ClickRow(w, 0);
             Command(w, 1236);
         }},
        {"Edit material", [&](HWND d) { Press(d, 2419); }},
        // The second preset chosen with "Use area".
        {"Nest area", [&](HWND d) {
             svtest::SaveScreenshot("materialdb_nest_area");
             SendDlgItemMessageA(d, 4204, LB_SETCURSEL, 1, 0);
             svtest::ClickDialogButton(d, 4202);
             widthShown = svtest::WindowText(GetDlgItem(d, 4203));
             margin = svtest::WindowText(GetDlgItem(d, 4209));
             svtest::ClickDialogButton(d, IDOK);
         }},
        {"Edit material", [&](HWND d) {
             chosenName = svtest::WindowText(GetDlgItem(d, 2417));
             Press(d, 2419);
         }},
        // A width typed in names the area; OK adds it as a preset.
        {"Nest area", [&](HWND d) {
             HWND width = GetDlgItem(d, 4203), length = GetDlgItem(d, 4201);
             EXPECT_TRUE(optest::TypeInto(width, "1.50"));
             EXPECT_TRUE(optest::TypeInto(length, "2"));
             EXPECT_TRUE(optest::WaitUntil([&] {
                 return svtest::WindowText(width) == "1.50" && svtest::WindowText(length) == "2";
             })) << svtest::WindowText(width) << " x " << svtest::WindowText(length);
             svtest::ClickDialogButton(d, IDOK);
         }},
        {"Edit material", [&](HWND d) { Press(d, 2419); }},
        // The first preset deleted (answered), then Cancel writes the file.
        {"Nest area", [&](HWND d) {
             SendDlgItemMessageA(d, 4204, LB_SETCURSEL, 0, 0);
             Press(d, 4211);
         }},
        {"Delete item", [&](HWND d) { svtest::ClickDialogButton(d, IDOK); }},
        {"Nest area", [&](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); }},
        {"Edit material", [&](HWND d) { svtest::ClickDialogButton(d, IDOK); }},
        {nullptr, [&](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); }},
    });
    Entry()(&f.block);
    EXPECT_TRUE(script.Done()) << script.Reached();
    EXPECT_EQ("1.00", widthShown);  // "m x m": 39.37 inches shown in metres
    EXPECT_EQ("0.00 mm", margin);
    EXPECT_EQ("m x m", chosenName);
    EXPECT_STREQ("1.50 m x 2.00 m", f.Stored(3).DIMENSION);
    CLS_NestAreaFile presets((f.dir + "\\WIDTHLEN.CFG").c_str());
    presets.ReadAll();
    ASSERT_EQ(15, presets.Count());  // 15 defaults + 1 added - 1 deleted
    EXPECT_STREQ("m x m", presets.NameAt(0));
    const int added = presets.Find("1.50 m x 2.00 m");
    ASSERT_GE(added, 0);
    float w = 0, l = 0;
    char name[32];
    presets.Get(added, &w, &l, name);
    EXPECT_NEAR(59.06, w, 0.01);
    EXPECT_NEAR(78.74, l, 0.01);
}

TEST(MaterialWindow, PropertiesWithoutTypesRebuildTheTreeAndSortOverTheClass)
{
    ClearOptions();
    Fixture f("window_options");
    bool cowBefore = false, cowAfter = true;
    std::vector<std::string> leatherRows;
    Script script({
        {nullptr, [&](HWND w) {
             cowBefore = TreeItem(w, "Cow") != nullptr;
             Command(w, 1142);
         }},
        {"Material Database options", [&](HWND s) {
             HWND page = PropSheet_GetCurrentPageHwnd(s);
             svtest::ClickDialogButton(page, 5105);  // types as sub-classes off
             svtest::ClickDialogButton(s, IDOK);
         }},
        {nullptr, [&](HWND w) {
             cowAfter = TreeItem(w, "Cow") != nullptr;
             SelectTree(w, "Leather");
             leatherRows = ListColumn(w, 0);
             PostMessageA(w, WM_CLOSE, 0, 0);
         }},
    });
    Entry()(&f.block);
    EXPECT_TRUE(script.Done()) << script.Reached();
    EXPECT_TRUE(cowBefore);
    EXPECT_FALSE(cowAfter);
    EXPECT_EQ((std::vector<std::string>{"Cow aniline", "Cow box", "Pig nappa"}), leatherRows);
    OPT_RegOptions root("Ombrel", "Sarvel\\Database", "");
    EXPECT_EQ(0, root.GetInt("use types as subclass", 1, 1));
    ClearOptions();
}
