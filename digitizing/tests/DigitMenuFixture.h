// Sides with a layout of digitized objects for the piece preview controls and the piece menu: a
// main window and a tool window that note what reaches them, a plain toolbar for the menu, the
// classes of the controls and of the menu, and objects made as the digitizing stores them.
#pragma once
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DigitMenu.h"
#include "digitizing/window/DigitPieceView.h"
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"
#include "digitizing/tests/TestClasses.h"
#include "nesting/station/model/HN_Module.h"

#include <commctrl.h>
#include <memory>
#include <vector>

namespace dgttest {

// What a noting window received, in order.
struct Noted {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
inline std::vector<Noted>& NotedMessages()
{
    static std::vector<Noted> noted;
    return noted;
}
inline LRESULT CALLBACK NotingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COMMAND || msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_SYSCOMMAND)
        NotedMessages().push_back({msg, wp, lp});
    if (msg == WM_SYSCOMMAND)
        return 0;
    return DefWindowProcA(w, msg, wp, lp);
}

// The outline a digitized object has: an outer rectangle (pen up to the first corner, down to the
// others) and, on request, an inner line and an axis point after it.
inline DGT_Kus* MakeObject(float left, float bottom, float right, float top, bool inner = false)
{
    auto* k = new DGT_Kus();
    const float xs[] = {left, right, right, left, left};
    const float ys[] = {bottom, bottom, top, top, bottom};
    const int outer = 5, n = inner ? 8 : 5;
    k->points = SvHeapAllocArray<tagAPOINT>(size_t(n));
    for (int i = 0; i < outer; ++i) {
        k->points[i].x = xs[i];
        k->points[i].y = ys[i];
        k->points[i].atr.SetPen(0, i == 0 ? 0 : 1);
    }
    if (inner) {
        const float w = right - left, h = top - bottom;
        // A line across the lower third, then an axis point in the upper right that is not drawn.
        k->points[5] = tagAPOINT(left + w * 0.2f, bottom + h * 0.3f, ATR());
        k->points[6] = tagAPOINT(left + w * 0.8f, bottom + h * 0.3f, ATR());
        k->points[6].atr.SetPen(0, 1);
        k->points[7] = tagAPOINT(right - w * 0.05f, top - h * 0.05f, ATR());
        k->points[7].atr.SetPen(0, 1);
        k->points[7].atr.SetTypPoint(13);
    }
    k->pointCount = n;
    k->outerCount = outer;
    k->box = FRECT(left, top, right, bottom);
    k->position = k->box.Center();
    return k;
}

// One side: its session with layout, options and work record, its main and tool windows.
class Side {
public:
    explicit Side(int32_t key, int32_t partnerKey = 0) : layout_(new DGT_Layout(key, -1))
    {
        s.key = key;
        s.partnerKey = partnerKey;
        s.layout = layout_.get();
        s.options = &options_;
        options_.ViewMenuInNest = 0;
        s.work = static_cast<DGT_WorkRecord*>(SvHeapAlloc(sizeof(DGT_WorkRecord)));
        s.work->Reset(0, 0);
        const HINSTANCE m = HN_ModuleInstance();
        s.mainWindow = CreateWindowExA(0, "DgtNoting", "main", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 1100, 800, nullptr,
                                       nullptr, m, nullptr);
        s.menuHost = s.mainWindow;
        s.toolWindow = CreateWindowExA(0, "DgtNoting", "tools", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, m, nullptr);
        layout_->styles.Add("Classic", 0);
        layout_->sizes.Add("42", 0);
        layout_->widths.Add("F", 0);
        layout_->currentStyle = int32_t(layout_->styles.GetCount());
    }
    ~Side()
    {
        if (s.work && s.work->pieceMenu && IsWindow(s.work->pieceMenu))
            DestroyWindow(s.work->pieceMenu);
        DestroyWindow(s.mainWindow);
        DestroyWindow(s.toolWindow);
        s.work->FreeObjects();
        SvHeapRelease(s.work->cellWindows);
        SvHeapRelease(s.work);
    }
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;

    // An object stored as the digitizing stores it: appended to the layout, listed in the menu.
    DGT_Kus* Store(DGT_Kus* k, const char* name = "Vamp")
    {
        k->nameIndex = layout_->objectNames.AddText(name);
        k->styleIndex = 0;
        k->sizeIndex = 0;
        k->widthIndex = 0;
        if (!layout_->AddKus(k)) {
            delete k;
            return nullptr;
        }
        const int32_t count = layout_->objectCount;
        if (s.work->SetMenuEntry(count, count - 1))
            s.work->menuObjectCount = count;
        return k;
    }
    DGT_Kus* StorePiece(float w = 1000, float h = 200) { return Store(MakeObject(0, 0, w, h)); }

    HWND Menu() const { return s.work->pieceMenu; }
    // Lays the menu out again for a client area of W x H.
    void SizeMenu(int W, int H) const { SendMessageA(Menu(), WM_SIZE, 0, MAKELPARAM(W, H)); }
    HWND Cell(int k) const { return GetDlgItem(Menu(), dgt::MD_CELLBASE + k); }

    DGT_Session s{};

private:
    std::unique_ptr<DGT_Layout> layout_;
    dgt::Options options_;
};

// A toolbar with the menu's own buttons (close, real size, side, the calibration one).
inline HWND PlainMenuToolbar(HWND parent, uint16_t id, DGT_Session*)
{
    HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_TOP, 0, 0, 0, 0,
                              parent, reinterpret_cast<HMENU>(INT_PTR(id)), HN_ModuleInstance(), nullptr);
    if (!tb)
        return nullptr;
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON b[4] = {};
    const int ids[4] = {dgt::MD_CLOSE, dgt::MD_REALSIZE, dgt::MD_SIDE, dgt::MD_CALIBRATION_OFF};
    for (int i = 0; i < 4; ++i) {
        b[i].iBitmap = I_IMAGENONE;
        b[i].idCommand = ids[i];
        b[i].fsState = TBSTATE_ENABLED;
        b[i].fsStyle = ids[i] == dgt::MD_REALSIZE || ids[i] == dgt::MD_SIDE ? BTNS_CHECK : BTNS_BUTTON;
    }
    SendMessageA(tb, TB_ADDBUTTONSA, 4, reinterpret_cast<LPARAM>(b));
    return tb;
}

// The classes and companions of the station's menu for a test; the sides it finds.
class MenuStation {
public:
    MenuStation()
        : classes_({{"DgtNoting", NotingProc}, {"NEWMenuDigit", MenuDigitProc}}), companions_(dgt::StationCompanions()),
          sides_(dgt::StationSides())
    {
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        kukkus_ = RegisterKukkusClass(HN_ModuleInstance()) != 0;
        kukdigkus_ = RegisterKukDigKusClass(HN_ModuleInstance()) != 0;
        dgt::StationCompanions().menuToolbar = PlainMenuToolbar;
        Registry() = {};
        dgt::StationSides().find = [](int32_t key) -> DGT_Session* {
            for (Side* side : Registry())
                if (side->s.key == key)
                    return &side->s;
            return nullptr;
        };
        NotedMessages().clear();
    }
    ~MenuStation()
    {
        dgt::StationCompanions() = companions_;
        dgt::StationSides() = sides_;
        Registry().clear();
        if (kukkus_)
            UnregisterKukkusClass(HN_ModuleInstance());
        if (kukdigkus_)
            UnregisterKukDigKusClass(HN_ModuleInstance());
    }
    MenuStation(const MenuStation&) = delete;
    MenuStation& operator=(const MenuStation&) = delete;

    void Add(Side& side) { Registry().push_back(&side); }

private:
    static std::vector<Side*>& Registry()
    {
        static std::vector<Side*> sides;
        return sides;
    }
    TestClasses classes_;
    dgt::Companions companions_;
    dgt::Sides sides_;
    bool kukkus_ = false, kukdigkus_ = false;
};

// Pixels of a colour in a part of a picture.
inline int CountColour(const svtest::Bitmap& b, COLORREF c, int left, int top, int right, int bottom)
{
    const uint32_t want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    int n = 0;
    for (int y = std::max(0, top); y < std::min(b.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(b.width, right); ++x)
            if ((b.At(x, y) & 0xFFFFFF) == want)
                ++n;
    return n;
}

}  // namespace dgttest
