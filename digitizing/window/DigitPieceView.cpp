#include "digitizing/window/DigitPieceView.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Session.h"
#include "common/CLS_Kuk.h"
#include "common/PixelRun.h"
#include "common/ScopedWin.h"
#include "common/WinProc.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/window/HN_PieceView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dgt {

LRECT FitPreview(const LRECT& world, const RECT& device)
{
    CLS_Kuk k;
    k.m_World = world;
    k.m_Device = device;
    k.m_World.InflatePercent(2);
    k.KeepAspect();
    return k.m_World;
}

CellTextBlock CellTextBlockOf(const TEXTMETRICA& tm)
{
    return CellTextBlock{int32_t(3.7 * double(tm.tmHeight)), int32_t(15 * tm.tmAveCharWidth)};
}

const char* CellMaterialName(int32_t index)
{
    // The table's accessor checks the index: null outside the table and without one.
    const char* name = HN_MaterialTable::GetName(index);
    return name ? name : "";
}

}  // namespace dgt

namespace {

LRECT BoxOf(const DGT_Kus& k)
{
    return LRECT(k.box);
}

// The object's points from..to - 1 through the view's float mapping, each a line when its pen is
// down and a move otherwise; points of type axis are left out when `skipAxis`. The lines go out
// a Polyline for each run of them from the context's current position on, as a LineTo for each
// point would draw them (one onto the pixel of the point before draws nothing), and the current
// position ends at the last point.
void TracePoints(CLS_Kuk& v, const DGT_Kus& k, int32_t from, int32_t to, bool skipAxis)
{
    HDC dc = v.m_hDC;
    POINT at{0, 0};
    GetCurrentPositionEx(dc, &at);
    sv::PixelRun run;
    run.Add(at);
    for (int32_t i = from; i < to; ++i) {
        const tagAPOINT& p = k.points[i];
        if (skipAxis && p.atr.IsAxis())
            continue;
        const long x = v.ToDeviceXF(p.x), y = v.ToDeviceYF(p.y);
        if (p.atr.IsPen()) {
            run.Add(x, y);
            continue;
        }
        run.Draw(dc);
        run.Clear();
        run.Add(x, y);
        MoveToEx(dc, x, y, nullptr);
    }
    run.Draw(dc);
}

// The outer count held inside the outline.
int32_t OuterOf(const DGT_Kus& k)
{
    return std::max(0, std::min(k.outerCount, k.pointCount));
}

bool HasOutline(const DGT_Kus* k)
{
    return k && k->points && k->pointCount > 0;
}

// The base of both controls: made at WM_NCCREATE (dgt::CreateBoundObject), its data pointer kept in the window's extra word 0 from
// WM_CREATE to WM_DESTROY, and it deletes itself after the window is gone.
class PreviewControl : public CLS_Kuk, public sv::WindowObject {
public:
    explicit PreviewControl(void* param) : param_(param) {}

protected:
    // What both controls do alike: their data pointer leaves the extra word at WM_DESTROY, and a
    // paint or a print of the client area draws the control; the rest is the kind's own.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) final
    {
        switch (msg) {
        case WM_DESTROY:
            KeepInExtraWord(false);
            return 0;
        case WM_PAINT: {
            sv::ScopedPaint paint(m_hWnd);
            Paint(paint.Get());
            return 0;
        }
        case WM_PRINTCLIENT:
            Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        default:
            return OnControlMessage(msg, wParam, lParam);
        }
    }
    virtual LRESULT OnControlMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    virtual void Paint(HDC dc) = 0;
    void OnFinalMessage() override { delete this; }
    void KeepInExtraWord(bool keep)
    {
        SetWindowLongPtrA(m_hWnd, 0, keep ? reinterpret_cast<LONG_PTR>(this) : 0);
    }

    void* param_;
};

// ---------------------------------------------------------------------------------------------
// "kukkus"

class KukKusView final : public PreviewControl {
public:
    using PreviewControl::PreviewControl;

protected:
    LRESULT OnControlMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            GetClientRect(m_hWnd, &m_Device);
            KeepInExtraWord(true);
            return 0;
        case WM_SIZE:
            // The world is fitted again only on DPV_REFIT.
            GetClientRect(m_hWnd, &m_Device);
            return 0;
        case DPV_SHOW:
            piece_ = reinterpret_cast<const DGT_Kus*>(lParam);
            shown_ = piece_ ? 1 : 0;
            if (piece_)
                Fit();
            InvalidateRect(m_hWnd, nullptr, TRUE);
            return 0;
        case DPV_SETWORD:
            inner_ = int32_t(lParam);
            InvalidateRect(m_hWnd, nullptr, TRUE);
            return 0;
        case DPV_CLEAR:
            shown_ = 0;
            return 0;
        case DPV_REFIT:
            if (piece_ && shown_ == 1) {
                Fit();
                InvalidateRect(m_hWnd, nullptr, TRUE);
            }
            return 0;
        default:
            return Default(msg, wParam, lParam);
        }
    }

private:
    void Fit() { m_World = dgt::FitPreview(BoxOf(*piece_), m_Device); }

    void Paint(HDC dc) override
    {
        m_hDC = dc;
        auto clear = sv::MakeScopeExit([this] { m_hDC = nullptr; });
        if (!shown_ || !HasOutline(piece_)) {
            sv::ScopedSelect pen(dc, GetStockObject(WHITE_PEN));
            ::Rectangle(dc, m_Device.left, m_Device.top, m_Device.right, m_Device.bottom);
            return;
        }
        const DGT_Kus& k = *piece_;
        const int32_t outer = OuterOf(k);
        const tagFPOINT first(k.points[0].x, k.points[0].y);
        MoveToFPoint(&first);
        TracePoints(*this, k, 1, outer, false);
        if (inner_)
            TracePoints(*this, k, outer, k.pointCount, true);
    }

    const DGT_Kus* piece_ = nullptr;
    int32_t shown_ = 0;
    int32_t inner_ = 0;
};

// ---------------------------------------------------------------------------------------------
// "kukdigkus"

class KukDigKusView final : public PreviewControl {
public:
    explicit KukDigKusView(void* param) : PreviewControl(param), session_(static_cast<DGT_Session*>(param)) {}

protected:
    LRESULT OnControlMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            OnCreate();
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            DrawInPlace();
            return 0;
        case WM_MOUSEMOVE:
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (HWND parent = GetParent(m_hWnd)) {
                SendMessageA(parent, msg, 0, 0);
                SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_hWnd), 0), reinterpret_cast<LPARAM>(m_hWnd));
            }
            return 0;
        case DPV_SHOW:
            piece_ = reinterpret_cast<const DGT_Kus*>(lParam);
            hasPiece_ = piece_ ? 1 : 0;
            if (piece_) {
                common_ = BoxOf(*piece_);
                m_World = dgt::FitPreview(common_, m_Device);
            }
            Redraw();
            return 0;
        case DPV_SETWORD:
            spare_ = int32_t(lParam);
            Redraw();
            return 0;
        case DPV_CLEAR:
            hasPiece_ = 0;
            Redraw();
            return 0;
        case DPV_TEXTCOLOR:
        case DPV_BACKCOLOR: {
            // The same colour again shows the same picture: the menu sets both at every fill.
            COLORREF& colour = msg == DPV_TEXTCOLOR ? textColor_ : backColor_;
            if (colour != COLORREF(lParam)) {
                colour = COLORREF(lParam);
                Redraw();
            }
            return 0;
        }
        case DPV_COMMONSIZE:
            // A cleared cell no longer reads its object: the menu may have let it go.
            if (Shows() && lParam) {
                const auto* size = reinterpret_cast<const int32_t*>(lParam);
                common_ = HN_CellFrame(piece_->box, size[0], size[1]);
                if (realSize_)
                    Refit(common_);
            }
            return 0;
        case DPV_REALSIZE:
            realSize_ = uint8_t(lParam != 0 ? 1 : 0);
            if (Shows())
                Refit(realSize_ ? common_ : BoxOf(*piece_));
            return 0;
        default:
            return Default(msg, wParam, lParam);
        }
    }

private:
    bool Shows() const { return piece_ && hasPiece_; }

    // Drawn again at the next paint. The paint fills the whole client area in the background
    // colour first: nothing to erase before it. A cell not on the screen (not shown yet, or its
    // menu holding its drawing back) is drawn in full when it comes onto it.
    void Redraw()
    {
        if (IsWindowVisible(m_hWnd))
            InvalidateRect(m_hWnd, nullptr, FALSE);
    }

    // The height of the cell's font: larger on a screen of more than 700 lines.
    static int FontHeight() { return GetSystemMetrics(SM_CYSCREEN) > 700 ? -13 : -10; }

    // The world rectangle fitted to `box`; the control is invalidated when it changed (the same
    // world shows the same picture: the menu asks every cell at every paint of its own).
    void Refit(const LRECT& box)
    {
        const LRECT world = dgt::FitPreview(box, m_Device);
        if (world.left == m_World.left && world.top == m_World.top && world.right == m_World.right &&
            world.bottom == m_World.bottom)
            return;
        m_World = world;
        Redraw();
    }

    // The metrics of the font a fresh device context of a window holds: the same for every cell,
    // read once.
    TEXTMETRICA WindowTextMetrics() const
    {
        static TEXTMETRICA kept{};
        static bool read = false;
        if (!read) {
            sv::ScopedGetDC dc(m_hWnd);
            read = dc && GetTextMetricsA(dc.Get(), &kept);
        }
        return kept;
    }

    void OnCreate()
    {
        fontHeight_ = FontHeight();
        GetClientRect(m_hWnd, &client_);
        const dgt::CellTextBlock block = dgt::CellTextBlockOf(WindowTextMetrics());
        textArea_ = 1;
        if (!((client_.bottom - client_.top) / 5 < client_.bottom - block.height)) {
            // Too small for the names and an outline above them: the cell grows to the
            // narrowest size that holds both.
            MoveWindow(m_hWnd, client_.left, client_.top, client_.left + block.minWidth,
                       int(double(client_.top) + 1.8 * double(block.height)), FALSE);
            GetClientRect(m_hWnd, &client_);
        }
        m_Device = client_;
        m_Device.bottom -= block.height + 1;
        KeepInExtraWord(true);
    }

    void Paint(HDC dc) override
    {
        {
            sv::ScopedBrush back(CreateSolidBrush(backColor_));
            sv::ScopedPen backPen(CreatePen(PS_SOLID, 1, backColor_));
            sv::ScopedSelect b(dc, back.Get()), p(dc, backPen.Get());
            ::Rectangle(dc, client_.left, client_.top, client_.right, client_.bottom);
        }
        if (!Shows() || !HasOutline(piece_)) {
            sv::ScopedPen line(CreatePen(PS_SOLID, 1, textColor_));
            sv::ScopedSelect keep(dc, line.Get());
            MoveToEx(dc, client_.left, client_.bottom - 1, nullptr);
            ::LineTo(dc, client_.right, client_.top - 1);
            return;
        }
        DrawPiece(dc);
    }

    // Focus changes draw the cell again over itself, without clearing it.
    void DrawInPlace()
    {
        sv::ScopedGetDC dc(m_hWnd);
        if (!dc)
            return;
        if (Shows() && HasOutline(piece_)) {
            DrawPiece(dc.Get());
        } else {
            sv::ScopedSelect pen(dc.Get(), GetStockObject(WHITE_PEN));
            ::Rectangle(dc.Get(), m_Device.left, m_Device.top, m_Device.right, m_Device.bottom);
        }
    }

    static const char* TextOr(const char* t) { return t ? t : ""; }

    void Texts(HDC dc)
    {
        const DGT_Kus& k = *piece_;
        const DGT_Layout* l = session_ ? session_->layout : nullptr;
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        const int h = tm.tmHeight;
        SetTextColor(dc, textColor_);
        char text[520];
        auto out = [dc, &text](int x, int y, UINT align) {
            SetTextAlign(dc, align);
            TextOutA(dc, x, y, text, int(strlen(text)));
        };
        const CLS_String* name = l && k.nameIndex >= 0 ? l->objectNames.Get(uint32_t(k.nameIndex)) : nullptr;
        snprintf(text, sizeof text, "%s", name ? name->c_str() : "");
        out(client_.right / 2, client_.bottom - 1 - 3 * h, TA_CENTER | TA_BOTTOM);
        if (k.materialIndex == -1) {
            snprintf(text, sizeof text, "MAT");
            out(client_.left, client_.top + 1, TA_LEFT | TA_TOP);
            return;
        }
        snprintf(text, sizeof text, "%s", l ? TextOr(l->styles.GetAt(k.styleIndex)) : "");
        out(client_.left + 1, client_.bottom - 1 - 2 * h, TA_LEFT | TA_BOTTOM);
        snprintf(text, sizeof text, "%s", dgt::CellMaterialName(k.materialIndex));
        out(client_.left + 1, client_.bottom - 1 - h, TA_LEFT | TA_BOTTOM);
        snprintf(text, sizeof text, "%s/%s", l ? TextOr(l->sizes.GetAt(k.sizeIndex)) : "",
                 l ? TextOr(l->widths.GetAt(k.widthIndex)) : "");
        out(client_.left + 1, client_.bottom - 1, TA_LEFT | TA_BOTTOM);
        snprintf(text, sizeof text, "PC");
        out(client_.left, client_.top + 1, TA_LEFT | TA_TOP);
    }

    void DrawPiece(HDC dc)
    {
        m_hDC = dc;
        auto clear = sv::MakeScopeExit([this] { m_hDC = nullptr; });
        sv::ScopedPen pen(CreatePen(PS_SOLID, 1, textColor_));
        // The font is made once, for the screen the cell was made on (a font made anew at every
        // paint is looked up anew by GDI, and the screen's height costs three calls into the
        // window server a time: most of a cell's paint of its own).
        if (!font_.Get())
            font_.Reset(CreateFontA(fontHeight_, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif"));
        sv::ScopedSelect keepPen(dc, pen.Get());
        sv::ScopedSelect keepFont(dc, font_.Get());
        if (textArea_ == 1) {
            const UINT align = GetTextAlign(dc);
            const COLORREF color = GetTextColor(dc), back = GetBkColor(dc);
            SetBkColor(dc, backColor_);
            Texts(dc);
            SetTextAlign(dc, align);
            SetTextColor(dc, color);
            SetBkColor(dc, back);
        }
        const DGT_Kus& k = *piece_;
        const int32_t outer = OuterOf(k);
        TracePoints(*this, k, 0, outer, false);
        TracePoints(*this, k, outer, k.pointCount, false);
    }

    sv::ScopedFont font_;
    int fontHeight_ = 0;
    LRECT common_;
    uint8_t realSize_ = 0;
    DGT_Session* session_;
    const DGT_Kus* piece_ = nullptr;
    RECT client_{};
    int32_t hasPiece_ = 0;
    int32_t spare_ = 0;
    int32_t textArea_ = 0;
    COLORREF textColor_ = RGB(0, 0, 0);
    COLORREF backColor_ = RGB(255, 255, 255);
};

// A control class: cells take double clicks, the preview does not.
int Register(HINSTANCE instance, bool cell)
{
    const char* name = cell ? "kukdigkus" : "kukkus";
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.style = CS_HREDRAW | CS_VREDRAW | (cell ? CS_DBLCLKS : 0);
    c.lpfnWndProc = cell ? KukDigKus_WndProc : KukKus_WndProc;
    c.cbWndExtra = sizeof(LONG_PTR);
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = name;
    return RegisterClassExA(&c) ? 1 : 0;
}

}  // namespace

LRESULT CALLBACK KukKus_WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return msg == WM_NCCREATE ? dgt::CreateBoundObject<KukKusView>(window, msg, wParam, lParam)
                              : sv::WindowObject::Proc(window, msg, wParam, lParam);
}

LRESULT CALLBACK KukDigKus_WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return msg == WM_NCCREATE ? dgt::CreateBoundObject<KukDigKusView>(window, msg, wParam, lParam)
                              : sv::WindowObject::Proc(window, msg, wParam, lParam);
}

int RegisterKukkusClass(HINSTANCE instance)
{
    return Register(instance, false);
}

void UnregisterKukkusClass(HINSTANCE instance)
{
    UnregisterClassA("kukkus", instance);
}

int RegisterKukDigKusClass(HINSTANCE instance)
{
    return Register(instance, true);
}

void UnregisterKukDigKusClass(HINSTANCE instance)
{
    UnregisterClassA("kukdigkus", instance);
}
