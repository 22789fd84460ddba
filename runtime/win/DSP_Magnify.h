// The magnifier: a small framed window showing an enlarged part of its owner's drawing. The
// owner paints through a callback and hears of hiding, zooming, measuring and the mouse.
#pragma once
#include <windows.h>
#include <cstdint>
#include "runtime/win/MagnifyResource.h"
#include "common/Points.h"
#include "common/SvExport.h"
#include "common/WinProc.h"

class MagKUKUC;
struct KUKUCMouseNS;

// What the magnifier tells its owner.
struct MagnifyNS {
    int32_t value;      // code 2: new zoom (0: asks for the owner's view); code 8: 1 armed, 0 ended
    int32_t code;       // 1 hidden, 2 zoom, 8 measure, or the mouse message in the view
    int32_t pointX;     // mouse: the world point
    int32_t pointY;
    int32_t deviceX;    // mouse: the view's client point
    int32_t deviceY;
    void* pointer;      // code 2 with value 0: HWND* for the owner's view; mouse: zoom start
    WPARAM keyState;    // mouse: MK_ flags
    LONG_PTR userValue;
};

enum MagnifyCode : int32_t { MAGNIFY_HIDDEN = 1, MAGNIFY_ZOOM = 2, MAGNIFY_MOUSE = 4, MAGNIFY_MEASURE = 8 };

typedef int (*MagnifyPaintFn)(HDC dc, LRECT worldRect, unsigned int flags, LONG_PTR userValue);
typedef int (*MagnifyNotifyFn)(MagnifyNS* record);

class YRDLL_API DSP_Magnify : public sv::WindowObject {
public:
    DSP_Magnify();
    DSP_Magnify(HINSTANCE instance, MagnifyPaintFn paint, MagnifyNotifyFn notify, LONG_PTR userValue,
                float distanceFactor, HWND parent);
    DSP_Magnify(HINSTANCE instance, MagnifyPaintFn paint, MagnifyNotifyFn notify, LONG_PTR userValue,
                float distanceFactor, HWND parent, const char* title, int child);
    ~DSP_Magnify() override;
    DSP_Magnify(const DSP_Magnify&) = delete;
    DSP_Magnify& operator=(const DSP_Magnify&) = delete;

    int CreateChild(const char* title, HWND parent);
    int CreatePopup(const char* title, HWND parent);
    HINSTANCE SetInstance(HINSTANCE instance);
    void Show();
    void Hide();
    int IsShow() const { return m_shown ? 1 : 0; }
    int SetPosition(int x, int y);
    POINT GetPosition();
    int SetSize(int a, int b, int c, int d, int width, int height);
    int GetSize(int& a, int& b, int& c, int& d, int& width, int& height);
    void Redraw();

    int SetCallBack(MagnifyPaintFn paint, MagnifyNotifyFn notify, LONG_PTR userValue);
    int Paint(HDC dc, LRECT worldRect, unsigned int flags);
    int Notify(int code, int value, MagnifyNS* record);
    int PainPoint(HDC dc, int type, int size, float x, float y);

    int SetWorkArea(LRECT area);
    int SetWorkArea(float left, float top, float right, float bottom);
    int Zoom(int factor);
    int GetZoom() const { return m_zoom; }
    int GetMaxZoom() const;
    int ZoomIncrement();
    int ZoomDecrement();
    int ZoomOneSync(HWND window);
    int Move(float x, float y);
    int MoveIncrement(float dx, float dy);
    int Measuration();

    HWND GetHandle() const { return m_frame; }
    HWND GetViewHandle() const { return m_view; }
    MagKUKUC* GetView() const { return m_kukuc; }

private:
    int Create(const char* title, HWND parent, DWORD kind);
    void BuildSystemMenu();
    LRESULT OnSysCommand(WPARAM command, LPARAM lParam);
    void MeasureStart(int x, int y);
    void MeasureMove(int x, int y);
    void MeasureEnd();
    void DrawMeasure(HDC dc);
    static int MouseCallback(KUKUCMouseNS* record);
    INT_PTR ShowZoomDialog();
    friend int __YRNKukucPaintCallback(HDC dc, LRECT update, unsigned int flags, LONG_PTR owner);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCreate();

    HWND m_frame;
    HWND m_parent;
    HWND m_view;
    HINSTANCE m_instance;
    MagKUKUC* m_kukuc;
    MagnifyPaintFn m_paint;
    MagnifyNotifyFn m_notify;
    LONG_PTR m_user;
    LRECT m_workArea;
    int m_zoom;
    float m_distanceFactor;
    int m_measure;  // 0 off, 1 armed, 2 measuring
    POINT m_measureStart;
    POINT m_measureEnd;
    int m_size1[2];
    int m_size2[2];
    POINT m_position;
    char* m_title;
    BYTE m_shown;
};

// Window procedure of the frame class "YRN_DSP_Magnify": the object made with the frame answers.
LRESULT CALLBACK _YRNMAGNIFYProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The zoom dialog's procedure (dialog resource "MagnifyZoomFact").
INT_PTR CALLBACK _YRNMagnifyZoomProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Paint callback of the magnifier's view: the owner paints the view's world rectangle.
int __YRNKukucPaintCallback(HDC dc, LRECT update, unsigned int flags, LONG_PTR owner);
