// A hide digitized as the operator does it, by real clicks: New Material, its definition
// answered, the outline's points clicked and closed, then Bad pressed without a new line first
// (it turns the open outline into a bad-zone line) and the zone's points clicked into it. Finished
// so, the material has no boundary line: the station says so, the material stays open with every
// point, and once the operator gives the line its kind back and takes the zone's points away, the
// material is stored.
#include "EntryFixture.h"
#include "common/tests/support/OperatorInput.h"
#include "digitizing/window/DGT_DialogsRes.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/model/DGT_Session.h"

#include <commctrl.h>
#include <string>
#include <vector>

namespace {

using dgttest::Call;
using dgttest::Driver;
using dgttest::MainWindows;

class MaterialOutline : public dgttest::EntryTest {};

// The screen point at the middle of the button of a command on a toolbar; false without one.
bool CommandPoint(HWND bar, UINT command, POINT* p)
{
    const LRESULT i = bar ? SendMessageA(bar, TB_COMMANDTOINDEX, command, 0) : -1;
    if (i < 0)
        return false;
    RECT b{};
    SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b));
    *p = POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ClientToScreen(bar, p);
    return true;
}

// Every text of a dialog's controls, one after another.
std::string TextsOf(HWND dialog)
{
    std::string all;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        all += svtest::WindowText(c) + "\n";
    return all;
}

}  // namespace

TEST_F(MaterialOutline, AMaterialWithoutABoundaryLineIsToldAndKeptOpenUntilMended)
{
    Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
    Driver d(parent, 60000);
    svtest::DialogAnswerer define("Material definition", [](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_DGT_NAME, "Hide 7");
        SetDlgItemTextA(dlg, IDC_DGT_STYLE, "Calf");
        optest::ClickButton(dlg, IDOK);
    }, 20000);
    std::vector<std::string> told;
    svtest::DialogAnswerer box("Sarvel Digitizing", [&](HWND dlg) {
        told.push_back(TextsOf(dlg));
        svtest::SaveScreenshot("dgt_material_without_outline");
        optest::ClickButton(dlg, IDOK);
    }, 40000);
    // Whatever the close asks once the hide is stored, its shot is kept and it is answered No.
    bool closing = false;
    const auto other = dgttest::AnswerClosing(&closing, "dgt_material_close_question", 60000);
    DGT_Session* s = nullptr;
    HWND main = nullptr;
    std::vector<std::string> problems;
    int32_t storedAfterMend = -1;
    const auto click = [&](UINT command) {
        POINT p{};
        if (!CommandPoint(s->toolsToolbar, command, &p)) {
            problems.push_back("no button " + std::to_string(command) + " on the tool window");
            return false;
        }
        svtest::InputClick(p.x, p.y);
        svtest::PumpMessages(50);
        return true;
    };
    const auto table = [&](std::initializer_list<POINT> points) {
        RECT r;
        GetClientRect(main, &r);
        for (POINT p : points) {
            p.x = r.right / 3 + p.x;
            p.y = r.bottom / 2 + p.y;
            ClientToScreen(main, &p);
            svtest::InputClick(p.x, p.y);
            svtest::PumpMessages(50);
        }
    };
    d.steps.push_back([&] {
        s = g_DgtSessions.GetActive();
        main = s ? s->mainWindow : nullptr;
        if (!main || !IsWindowVisible(main) || !s->toolWindow || !IsWindowVisible(s->toolWindow))
            return false;
        return click(dgt::CMD_NEW_MATERIAL) || (dgttest::DestroyMainWindows(), true);
    });
    d.steps.push_back([&] {
        if (!s->lines || !s->lines->active)
            return false;
        // The outline, closed; then Bad on the line still open, and the zone's three points.
        table({{0, 0}, {200, 0}, {200, 150}, {0, 150}});
        if (!click(dgt::CMD_CLOSE_LINE) || !click(dgt::CMD_MAT_BAD)) {
            dgttest::DestroyMainWindows();
            return true;
        }
        table({{50, 40}, {90, 40}, {70, 80}});
        click(dgt::CMD_NEW_MATERIAL);
        return true;
    });
    d.steps.push_back([&] {
        if (!box.Answered())
            return false;
        svtest::PumpMessages(100);
        const DGT_LineSet& set = *s->lines;
        if (!set.active)
            problems.push_back("the material was closed without a boundary line");
        if (s->layout->objectCount != 0)
            problems.push_back("a material was stored");
        const DGT_Line* line = set.Current();
        if (set.currentLine != 0 || !line || line->count != 8)
            problems.push_back("the open line is " + std::to_string(set.currentLine) + " with " +
                               std::to_string(line ? line->count : -1) + " points, not line 0 with all 8");
        // Mended: the line a boundary again, the zone's three points taken away, finished.
        click(dgt::CMD_MAT_BOUNDARY);
        for (int k = 0; k < 3; ++k)
            click(dgt::CMD_DELETE_POINT);
        click(dgt::CMD_NEW_MATERIAL);
        return true;
    });
    d.steps.push_back([&] {
        if (s->lines->active && s->layout->objectCount == 0)
            return false;
        storedAfterMend = s->layout->objectCount;
        if (storedAfterMend == 1) {
            const DGT_Kus* k = s->layout->objects[0];
            if (!k || k->outerCount != 5)
                problems.push_back("the hide's outline has " + std::to_string(k ? k->outerCount : -1) +
                                   " points, not the closed 5");
        }
        svtest::SaveScreenshot("dgt_material_mended");
        if (DGT_View* v = s->layout->GetView(s->key))
            v->FreeKus();
        closing = true;
        dgttest::DestroyMainWindows();
        return true;
    });
    c.Run();
    EXPECT_FALSE(d.timedOut);
    EXPECT_TRUE(define.Answered()) << "the material definition was not asked";
    ASSERT_EQ(1u, told.size()) << "the station said nothing of the material without an outline";
    EXPECT_NE(std::string::npos, told[0].find("no closed outline")) << told[0];
    EXPECT_EQ(1, storedAfterMend) << "the mended material was not stored";
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}
