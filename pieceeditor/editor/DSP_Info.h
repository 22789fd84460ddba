// The point info window "Point Info": nine lamps for the flag bits of one outline point and the
// type of the line it belongs to. Its size is fixed; the close box and Alt+F4 leave it open,
// only its "Hide" command (or the owner) hides it.
#pragma once
#include "common/Points.h"
#include "common/WinProc.h"
#include <windows.h>
#include <cstdint>

// What SetPoint shows: the point (copied), the type of its line (-1 keeps the one shown) and its
// index in the piece.
struct DSP_InfoPoint {
    const tagAPOINT* point;
    int32_t lineType;
    int32_t pointIndex;
};

class DSP_Info : public sv::WindowObject {
public:
    enum : int { WIDTH = 210, HEIGHT = 187 };
    enum : UINT { WM_SHOWPOINT = WM_USER + 500 };
    enum : int { CMD_RESET_ZOOM = 3100, CMD_HIDE = 1000 };

    DSP_Info();
    DSP_Info(HINSTANCE instance, uint32_t unused, float scale, HWND parent);
    // Also creates the window: a child of parent when child is set, else a pop-up it owns.
    DSP_Info(HINSTANCE instance, uint32_t unused, float scale, HWND parent, const char* title, int child);
    ~DSP_Info() override;
    DSP_Info(const DSP_Info&) = delete;
    DSP_Info& operator=(const DSP_Info&) = delete;

    // 1 when the window was made (a window made before is destroyed first).
    int CreatePopup(const char* title, HWND owner);
    int CreateChild(const char* title, HWND parent);
    void Show();
    void Hide();
    int IsShow() const { return shown ? 1 : 0; }
    void Redraw();
    int SetPoint(const DSP_InfoPoint& record);
    POINT GetPosition();
    // The tracking limits (largest width and height, smallest width and height) and the window's
    // width and height.
    int GetSize(int& maxWidth, int& maxHeight, int& minWidth, int& minHeight, int& width, int& height);
    HINSTANCE SetInstance(HINSTANCE instance);
    int SetPosition(int x, int y);
    int SetSize(int maxWidth, int maxHeight, int minWidth, int minHeight, int width, int height);
    HWND GetHandle() const { return hwnd; }

    HWND hwnd;
    HWND parent;
    HINSTANCE instance;
    float scale;
    int32_t maxTrackWidth, maxTrackHeight, minTrackWidth, minTrackHeight;
    int32_t left, top;
    char* title;
    uint8_t shown;
    tagAPOINT* point;
    int32_t lineType;
    int32_t pointIndex;
    HFONT font;

private:
    int Create(const char* title, HWND parent, DWORD style, HINSTANCE module);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnInfoMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnCreate(const CREATESTRUCTA& cs);
    void BuildSystemMenu();
    void ShowLineType();
    void DrawLamp(const DRAWITEMSTRUCT& item) const;
};

// The class "YRPE_DSP_INFO", registered by the library when it is loaded and removed when it is
// unloaded. 1 when registered (or already there).
int DSP_InfoRegisterClass(HINSTANCE instance);
void DSP_InfoUnregisterClass(HINSTANCE instance);
