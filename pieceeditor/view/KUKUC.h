// The zoom view: a KUK that owns a window of its own class. The owner paints through a callback
// and hears of the mouse through another; the view keeps scroll bars, a zoom-rectangle mode, a
// zoom percentage dialog and a five-entry zoom history.
//
// One source serves every deliverable that carries the view. What differs between them is a
// constant profile, handed over when the deliverable registers its window class; a view takes
// the profile of its window's class when it is attached (before that, the profile it was made
// with, or the one its module registered first).
#pragma once
#include <windows.h>
#include <cstdint>
#include "pieceeditor/view/KUK.h"
#include "common/WinProc.h"

// What one deliverable's view does differently.
struct KUKUCProfile {
    const char* className;
    UINT classStyle;
    const char* classCursor;     // cursor resource of the registering module; null: none
    bool centredPercentZoom;     // Zoom(5) keeps the centre, else the top-left corner
    bool hollowMarks;            // squares and circles drawn with the null brush
    bool commandToCallback;      // WM_COMMAND goes to the mouse callback, else default processing
    bool crossCursorOnMove;      // a move without a mode cursor sets the cross cursor
    bool wheel;                  // one line per wheel message, then focus and activation
    bool activate;               // activation after a scroll that moved, a resize, every mouse message
    bool scrollBars;             // without: no scroll bars and the world is not held to the extent
};

extern const KUKUCProfile KUKUCProfileYRPE;     // "KUKUCYRPE", the piece editor
extern const KUKUCProfile KUKUCProfileYRDLL;    // "MagnifyKukuc", the magnifier
extern const KUKUCProfile KUKUCProfileSVCa;     // "KUKUCSVCa"
extern const KUKUCProfile KUKUCProfilePreview;  // "_Preview_LIB_Kukuc"

// Registers the profile's class with the module's instance (cursor from that instance), the
// window procedure KUKUCWndProc and the window colour as background. 0 on failure.
ATOM KUKUCRegisterClass(HINSTANCE instance, const KUKUCProfile& profile);
BOOL KUKUCUnregisterClass(HINSTANCE instance, const KUKUCProfile& profile);
// The profile registered for a class name in this module; null when none.
const KUKUCProfile* KUKUCFindProfile(const char* className);

struct KUKUCView {
    int32_t left;
    int32_t top;
    double scale;
};

// What the mouse callback is handed. message is the window message, or KUKUC_ZOOMRECT after a
// zoom rectangle was applied (then every other field but the user value is 0).
struct KUKUCMouseNS {
    uint32_t flags;      // bit 0: a zoom rectangle is being dragged and start is given
    uint32_t message;
    float worldX;        // the cursor in world coordinates
    float worldY;
    int32_t x;           // the cursor in client coordinates
    int32_t y;
    tagLPOINT* start;    // world point where the zoom rectangle began; valid during the call
    WPARAM wParam;
    LONG_PTR userValue;
};
static_assert(sizeof(KUKUCMouseNS) == 48, "KUKUCMouseNS: 24 bytes of values, pointer, word, user value");

const uint32_t KUKUC_ZOOMRECT = 0x800A;

struct ZoomPercRecord {
    double current;
    double lowest;
    double highest;
};

// Paint callback: the context mapped by MapDC, the painted area (client coordinates), the
// divisor of world values and the user value.
typedef int (*KUKUCPaintFn)(HDC dc, LRECT painted, unsigned divisor, LONG_PTR userValue);
// Mouse callback: non-zero marks the message as consumed.
typedef int (*KUKUCMouseFn)(KUKUCMouseNS* record);

class KUKUC : public KUK {
public:
    enum : uint32_t { FLAG_ZOOMMODE = 0x10, FLAG_ZOOMDRAG = 0x20 };
    enum : uint32_t { STYLE_DISABLEBARS = 1, STYLE_KEYSTOPARENT = 2 };

    KUKUC(KUKUCPaintFn paint, KUKUCMouseFn mouse, LONG_PTR user, const KUKUCProfile* profile = nullptr);
    KUKUC(const KUKUC&) = delete;
    KUKUC& operator=(const KUKUC&) = delete;

    void SetDeviceRect(int left, int top, int right, int bottom, int centre) override;
    // The tracking of zoom rectangles, then the mouse callback; *pending is cleared when the
    // message was consumed.
    virtual void OnMouse(KUKUCMouseNS* record, UINT message, int x, int y, WPARAM wParam, int* pending);
    virtual HCURSOR GetModeCursor(int x, int y);
    virtual void PrePaint(HDC dc, LRECT painted);
    virtual void PostPaint(HDC dc, LRECT painted);
    // 1 when the key was handled.
    virtual int OnKeyDown(int key, int repeat, int keyFlags);
    virtual void OnCancelMode();
    virtual void OnScrolled();
    virtual ~KUKUC();

    void SetExtent(int left, int top, int right, int bottom, int marginX, int marginY, int invalidate);
    LRECT GetExtent() const { return extent; }
    LRECT GetScrollRange() const { return scrollRange; }
    // 1 whole extent, 2 arm the zoom rectangle, 3 disarm, 4 previous view, 5 percentage (0: ask),
    // 6 the LRECT the argument points to. 1 when the view changed (or the mode was set).
    int Zoom(int mode, LONG_PTR argument);
    int GetView(KUKUCView* view) const;
    int SetView(const KUKUCView* view);
    unsigned MapDC(HDC dc);
    void InvalidateWorldRect(const LRECT* rect, BOOL erase);
    uint32_t SetFlag(uint32_t bits, int on);
    uint32_t TestFlag(uint32_t bits) const { return flags & bits; }
    void SetStyle(uint32_t value) { style = value; }
    uint32_t GetStyle() const { return style; }
    void PushZoom();
    int ZoomPrevious();
    int GetHistoryCount() const { return historyCount; }
    void UpdateScrollBars();
    void ResetScrollBars();
    void ClampToExtent();
    double GetPixelSize() const { return pixelSize; }
    const KUKUCProfile& GetProfile() const { return *profile; }
    void SetProfile(const KUKUCProfile& p);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    void Scroll(bool vertical, int code);
    int ZoomPercent(double percentage);
    int AskZoomPercent();
    // Mouse move, left button down and up; 1 when the tracking consumed the message.
    int TrackZoomRect(UINT message, int x, int y, bool cancel, bool control);
    void DrawFocus();
    void AfterZoomOrFit();  // clamp (with scroll bars) and the scroll range
    void Activate();
    RECT ClientRect() const;
    // The steps of HandleMessage.
    void MouseMessage(UINT message, WPARAM wParam, LPARAM lParam, bool mouse);
    void Paint();
    void PrintClient(HDC dc, LPARAM options);
    bool Wheel(WPARAM wParam);

    KUKUCPaintFn paintCb;
    KUKUCMouseFn mouseCb;
    LONG_PTR userValue;
    uint32_t style;
    LRECT extent;
    LRECT scrollRange;
    int32_t marginX;
    int32_t marginY;
    uint32_t flags;
    HCURSOR zoomCursor;
    POINT dragStart;
    POINT dragEnd;
    RECT focusRect;
    tagLPOINT dragStartWorld;
    double pixelSize;
    KUKUCView history[5];
    int32_t historyStart;
    int32_t historyCount;
    const KUKUCProfile* profile;

private:
    friend LRESULT CALLBACK KUKUCWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The window's object: the window is bound to it, and it hands the messages to the view from
    // WM_CREATE on (the view takes the window and its profile there).
    class Binding : public sv::WindowObject {
    public:
        explicit Binding(KUKUC& owner) : view(owner) {}

    protected:
        LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        KUKUC& view;
    };
    Binding binding;
};

// The piece editor's view: a KUKUC that also draws directly on its window.
class CLKUKUC : public KUKUC {
public:
    CLKUKUC(KUKUCPaintFn paint, KUKUCMouseFn mouse, LONG_PTR user, const KUKUCProfile* profile = nullptr);
    ~CLKUKUC() override;

    void BeginDirectDraw(HWND hwnd);
    void EndDirectDraw(HWND hwnd);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    HDC GetDrawDC() const { return drawDC; }
    unsigned GetDivisor() const { return divisor; }

private:
    HDC drawDC;
    unsigned divisor;
};

// The window procedure of every view class; the view object comes as the creation parameter.
LRESULT CALLBACK KUKUCWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
