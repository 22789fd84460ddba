// The preview's handle table, its window objects with their pages of records, and the frame
// window. Built as objects into the library and into the tests.
#pragma once
#include "common/Points.h"
#include "preview/Preview.h"
#include "pieceeditor/view/KUKUC.h"
#include <windows.h>
#include <prsht.h>
#include <atomic>
#include <cstdint>
#include <string>

class CLS_String;

#pragma pack(push, 1)
struct PreviewRecord {
    float x;          // internal units
    float y;
    int32_t layer;    // 0..31
    int32_t kind;     // PreviewRecordKind
    int32_t pen;
    int32_t text;     // index into the texts, -1 for no text
    uint8_t flag;     // 1 when stored while the write flag was 0
};
#pragma pack(pop)
static_assert(sizeof(PreviewRecord) == 25, "PreviewRecord: six 32-bit fields and a byte, packed");

enum PreviewRecordKind : int32_t {
    PR_LINE = 0,
    PR_MOVE = 1,
    PR_ARC_MOVE = 2,
    PR_ARC_LINE = 3,
    PR_ARC_DIRECTION = 4,
    PR_TEXT_MOVE = 5,
    PR_TEXT_LINE = 6,
};

struct PreviewPage {
    PreviewRecord* records;
    int32_t count;
    int32_t drawn;
    int32_t capacity;
    FRECT bounds;
    FRECT rect;
};

// State bits shared with the drawing thread.
enum : uint32_t {
    PWF_DRAWING = 0x2,
    PWF_WRITING = 0x4,
    PWF_CLOSING = 0x8,
    PWF_STEPPING = 0x10,
    PWF_STEPMODE = 0x20,
    PWF_SIZING = 0x40,
    PWF_STOP = 0x80,
    PWF_RESIZED = 0x100,
    PWF_REPEATING = 0x200,
    PWF_STEPEVENT = 0x400,
};

// Messages the exports post to the frame when they run on another thread than the window's.
enum : UINT {
    PWM_STARTDATA = WM_APP + 1,
    PWM_ENDDATA = WM_APP + 2,
    PWM_PAGECLOSED = WM_APP + 3,
    PWM_TABLE = WM_APP + 4,
    PWM_STATUS = WM_APP + 5,  // the drawing thread left something for the status bar
};

class PreviewWindow {
public:
    PreviewWindow(const char* rootKey, const char* appKey, HWND owner, uint8_t modal, float stepsPerMm);
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    bool Valid() const { return valid; }  // every buffer of construction was granted
    void ApplyTable(const FRECT& table);
    void SetWriteParams(int32_t writeFlag, float stepsPerMm);
    void StartData();
    void EndData();
    // false when memory ran out (nothing of the call was stored).
    bool AddPoint(float x, float y, bool penDown, int32_t pen);
    bool AddText(float x, float y, const char* text, int16_t dirX, int16_t dirY, float heightMm, int32_t pen);
    bool AddArc(float bx, float by, float cx, float cy, float ex, float ey, bool direction, bool penDown, int32_t pen);
    bool NewPage();
    void SetTitle(const char* text);

    // The frame side of start and end of data, of a page close and of a new table.
    void FrameStartData();
    void FrameEndData();
    void FramePageClosed(LRECT bounds);
    void FrameTable(LRECT extent);
    // The frame is gone (its WM_NCDESTROY): the view object is freed under the page lock.
    void FrameDestroyed();
    // Closes and destroys the frame window (from the window's thread).
    void CloseFrame();

    // The drawing thread: 1 started or running, -1 closing, -2 data being written, -3 no thread.
    int StartDrawing();
    // Asks every drawing thread to end and waits up to a second for it; 1.
    int StopRequest();
    // The same for closing; true when this window's thread no longer draws.
    bool StopForClosing();
    // Waits for this window's thread to be gone (after a stop).
    void JoinDrawing();
    void StopAndJoin();

    // What the drawing thread leaves for the frame to show (PWM_STATUS).
    enum : uint32_t { STATUS_SPEED = 1, STATUS_READY = 2, STATUS_INSTRUCTION = 4, STATUS_FOCUS = 8 };
    void PostStatus(uint32_t what);
    void PostInstruction(const std::string& text);
    std::string TakeInstruction();
    // The cutter command of record i of a page ("PD 12.50,7.00", "SP 2;PU ...", "AA ..."), with
    // "SP n;" in front when its layer is not `penLayer`; at most 2047 characters.
    std::string Instruction(const PreviewPage& page, int32_t i, int32_t penLayer) const;

    // Converts a coordinate by the steps rule (x100 at one step per millimetre).
    float Convert(float v) const { return stepsPerMm == 1 ? v * 100.0f : v; }
    static int32_t LayerOf(int32_t pen) { return pen < 1 ? 0 : (pen - 1) % 32; }

    // Under the page lock.
    void Lock() { EnterCriticalSection(&pageLock); }
    void Unlock() { LeaveCriticalSection(&pageLock); }

    // Fields, in the order of the record of the window (see the preview's description).
    HWND frame;
    HWND status;
    HWND viewWindow;
    HWND toolbar;
    HWND previousFocus;
    HWND owner;
    KUKUC* view;
    int32_t currentPage;
    int32_t pageCount;
    int32_t pageCapacity;
    int32_t speedDelay;
    COLORREF colours[32];
    PreviewPage* pages;
    std::atomic<uint32_t> flags;
    int32_t showBoundary;
    int32_t penWidth;
    int32_t repeatInterval;
    int32_t stepsPerMm;
    uint8_t dataComplete;
    uint8_t displayPoints;
    CLS_String* rootKey;
    CLS_String* appKey;
    uint8_t modal;
    uint8_t writeFlag;
    FRECT pageRect;
    float lastX, lastY;
    int32_t textCapacity;
    int32_t textCount;
    char** texts;
    int32_t markType, displayPointsAtStart, repeatDelay, stepsPerSecond, viewInstructions, pointSize, unit;
    uint8_t showMoves;
    int32_t handle;
    HANDLE wake;                          // set whenever the drawing thread should look again
    std::atomic<int32_t> stepRequests;    // steps asked and not drawn yet
    std::atomic<uint32_t> pendingStatus;  // STATUS_* bits not shown yet
    std::string instructionShown;         // the frame's copy (window's thread only)

private:
    PreviewPage* LastPage();
    bool EnsurePage();
    bool Reserve(PreviewPage& page, int32_t more);
    void Append(PreviewPage& page, const PreviewRecord& r);
    PreviewRecord Make(float x, float y, int32_t kind, int32_t pen, int32_t text) const;
    void ClosePage(PreviewPage& page);
    bool OnFrameThread() const;
    // Draws records at once into the view: a move to the last point, then each record.
    void DrawNow(const PreviewRecord* records, int32_t n);
    void ReleaseDrawing();
    static unsigned __stdcall DrawThread(void* window);

    CRITICAL_SECTION pageLock;
    CRITICAL_SECTION textLock;  // the instruction the thread leaves
    std::string pendingInstruction;
    HDC drawDC;          // the view's context while data are drawn at once
    HPEN layerPens[32];  // their pens, made when first used
    LRECT drawWorld;     // the view's mapping the context was set up for
    RECT drawDevice;
    double drawScale;
    int drawDivisor;     // 0: not set up
    HANDLE drawThread;   // the last drawing thread started, until joined
    bool valid;
};

namespace pv {

// Library set-up: keeps the instance whose classes the frames use.
void Attach(HINSTANCE instance);
// Language, common controls and classes, once, at the first entry called.
void EnsureStarted();
void Detach(bool processExit);
HINSTANCE Instance();
// 1 for a window class registration that failed at start-up.
int32_t GlobalError();

bool IsValid(intptr_t handle);
int32_t Alloc(const char* root, const char* app, float l, float t, float r, float b);
void Free(int32_t handle);
bool Open(int32_t handle, HWND owner, uint8_t modal, uint8_t writeFlag, float stepsPerMm);
bool SetTitle(int32_t handle, const char* text);
bool Close(int32_t handle);
bool WriteParams(int32_t handle, int32_t writeFlag, float stepsPerMm);
bool Table(int32_t handle, float l, float t, float r, float b);
bool StartData(int32_t handle);
bool EndData(int32_t handle);
bool Point(int32_t handle, float x, float y, uint8_t penDown, int32_t pen);
bool NewPage(int32_t handle);
bool Text(int32_t handle, float x, float y, const char* text, int16_t dx, int16_t dy, float height, int32_t pen);
bool ArcBegin(int32_t handle, float x, float y, uint8_t penDown, int32_t pen);
bool ArcCentre(int32_t handle, float x, float y);
bool ArcEnd(int32_t handle, float x, float y);
bool ArcDirection(int32_t handle, int16_t direction);
int32_t GetError(int32_t handle);
bool SetLanguage(int32_t handle, uint16_t language);
PROPSHEETPAGEA* GetSheet(int32_t handle);
PROPSHEETPAGEA* GetColorSheet(int32_t handle);
bool Properties(int32_t handle, HWND parent);
bool StoreSheets(int32_t handle);

// The window object of a slot, for tests (the page lock is the caller's to take).
PreviewWindow* WindowOf(int32_t handle);
// Replaces the beeps of the drawing thread (tests count them); null restores MessageBeep.
void SetBeepHook(void (*hook)(UINT));
// The frame's status bar and toolbar (on the window's thread).
void SetStatusMessage(PreviewWindow* w, UINT id);
void SetInstructionText(PreviewWindow* w, const std::string& text);
void RefreshStatusTexts(PreviewWindow* w);
void SetSpeedText(PreviewWindow* w);
void UpdateToolbar(PreviewWindow* w);
// The frame window's class, and a frame for a window object (null when it cannot be made).
extern const char kFrameClass[];
HWND CreateFrame(PreviewWindow* w, HWND owner);
bool RegisterClasses(HINSTANCE instance);
void UnregisterClasses(HINSTANCE instance);
// Called by the frame when it is destroyed: the slot is freed as PreviewFree does.
void FrameGone(int32_t handle);

}  // namespace pv
