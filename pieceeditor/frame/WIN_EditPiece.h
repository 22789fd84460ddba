// The piece editor's frame: the top-level window "YRPE_EDITPIECE" with its menu, toolbar, status
// bar, piece list and zoom view, and the object that holds the editor's pieces and its mode and
// view state.
#pragma once
#include "common/Points.h"
#include "common/WinProc.h"
#include <windows.h>
#include <cstdint>

struct IOKUS;
struct CLS_IOKUS;
class CLS_EdPiece;
class CLS_EdLine;
class CLS_EdPoint;
class CLKUKUC;
class DSP_Info;
class EdPieceListHost;
class OPT_Editor;
struct KUKUCMouseNS;

class WIN_EditPiece : public sv::WindowObject {
public:
    // viewFlags
    enum : uint32_t {
        LookLine = 0x2, ViewPoints = 0x4, ViewLineBreaks = 0x8, InfoWindow = 0x20, LookPoint = 0x40,
        ViewDoublePoints = 0x80, ViewFirstPoints = 0x100, LookMove = 0x200,
    };
    // state
    enum : uint32_t {
        Reorder = 0x1, Moving = 0x4, SelectPoints = 0x8, LinePick = 0x800, PointPick = 0x1000,
        PointMenuRule = 0x2000, Selecting = 0x4000, ZoomByMouse = 0x8000, FindItem = 0x10000,
        LineMove = 0x200000,
    };

    WIN_EditPiece(HWND parent, const char* title, HINSTANCE instance);
    ~WIN_EditPiece();
    WIN_EditPiece(const WIN_EditPiece&) = delete;
    WIN_EditPiece& operator=(const WIN_EditPiece&) = delete;

    int IsCreated() const { return created; }

    // Pieces in and out. The Add operations answer 0 when the piece could not be made.
    int AddIOKUS(const IOKUS& record);
    int AddPiece(const CLS_IOKUS& record);
    int AddPoints(const tagAPOINT* points, int count, int index);
    int NewPiece(HWND owner);
    IOKUS* GetIOKUS(const IOKUS* tpl, int i) const;
    CLS_IOKUS* GetPiece(const CLS_IOKUS* tpl, int i) const;
    tagAPOINT* GetPoints(const tagAPOINT* points, int count, int32_t* outCount, int i) const;
    int IsPieceOk(int i) const;
    // Before closing with save: edited pieces without the OK mark would be dropped silently, so
    // the operator is asked once whether to mark them. Yes marks them all; No leaves them.
    void AskToMarkEditedPieces();
    int GetPieceCount() const { return pieceCount; }
    CLS_EdPiece* Current() const { return current >= 0 && current < pieceCount ? pieces[current] : nullptr; }
    CLS_EdPiece* PieceAt(int i) const { return i >= 0 && i < pieceCount ? pieces[i] : nullptr; }

    void FitToPiece(float margin);

    // Modes.
    void SetOperation(int32_t code);
    void CancelOperation();
    void SetLineMoveMode(int on);
    void SetLinePick(int on);
    void SetPointPick(int on);
    void ShowMode();
    bool IsNameShared(const char* name) const;
    void ClearHighlight();

    void Redraw();
    void Show(int on);
    int TranslateAccel(HACCEL accelerators, MSG* message);

    uint32_t GetViewFlag(uint32_t bit) const { return viewFlags & bit; }
    void SetViewFlag(uint32_t bit, bool on) { viewFlags = on ? (viewFlags | bit) : (viewFlags & ~bit); }
    uint32_t GetState(uint32_t bit) const { return state & bit; }
    void SetState(uint32_t bit, bool on) { state = on ? (state | bit) : (state & ~bit); }

    void SetStatusText(const char* text, int id, int style);
    void ShowPopupMenu();
    void ShowAbout();
    void ShowProperties();
    void Refresh();        // the menu check marks
    void RepaintView();    // the view invalidated
    // The point in the info window, with its line's type and its index.
    void ShowPointInfo(const tagAPOINT& p, int lineType, int index);

    // The frame window's messages (its class procedure is sv::WindowObject::Proc).
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    static int PaintCallback(HDC dc, LRECT painted, unsigned divisor, LONG_PTR user);
    static int MouseCallback(KUKUCMouseNS* record);

    // Message handlers (the frame window procedure and the view callbacks).
    LRESULT OnCreate(HWND window);
    void OnSize(UINT kind);
    void OnCommand(HWND window, int id, HWND control, int code);
    void OnViewCommand(HWND view, int id, HWND control, int code);
    void OnSysCommand(HWND window, int command, int x, int y);
    int OnMouse(KUKUCMouseNS* record);
    int OnPaint(HDC dc, unsigned divisor);
    LRESULT OnNotify(NMHDR* header);
    void OnDrawItem(const DRAWITEMSTRUCT* item);
    void OnListSelection();

    // Fields, in the order the frame object keeps them.
    HWND hwnd;
    HWND parentWindow;
    HWND toolbar;
    HWND statusBar;
    HWND pieceList;
    HWND toolTip;
    HWND view;
    HMENU popupMenu;
    HMENU menu;
    RECT statusRect;
    CLKUKUC* zoomView;
    int32_t created;
    uint32_t viewFlags;
    uint32_t state;
    int32_t operation;
    CLS_EdPiece** pieces;
    int32_t pieceCount;
    int32_t pieceCapacity;
    int32_t current;
    DSP_Info* info;
    OPT_Editor* options;
    POINT anchor;
    POINT corner;
    HCURSOR cursorFind, cursorZoom, cursorSelectLine, cursorSelectPoint, cursorMove;
    WNDPROC listProc;
    uint8_t drawing;
    HCURSOR savedCursor;
    HINSTANCE instance;
    EdPieceListHost* listHost;
    char tipText[512];

private:
    int Append(CLS_EdPiece* piece);
    void CreateBars();
    void SetCursorKeeping(HCURSOR cursor);
    void RestoreCursor();
    void PointProperties(CLS_EdPiece* piece);
    void SetFirstPointCommand(CLS_EdPiece* piece);

    // The steps of OnCommand: each answers whether the view gets the command too.
    typedef bool (WIN_EditPiece::*CommandStep)(HWND window, CLS_EdPiece* piece, int id);
    struct CommandEntry {
        int id;
        bool idleOnly;          // refused while an operation is armed
        int32_t findOperation;  // armed instead in find mode (0: none)
        CommandStep run;
    };
    static const CommandEntry commandTable[];
    bool FileCommand(HWND window, CLS_EdPiece* piece, int id);
    bool ViewCommand(HWND window, CLS_EdPiece* piece, int id);
    bool ZoomCommand(HWND window, CLS_EdPiece* piece, int id);
    bool SelectionCommand(HWND window, CLS_EdPiece* piece, int id);
    bool RemovePointsCommand(HWND window, CLS_EdPiece* piece, int id);
    bool RemoveLinesCommand(HWND window, CLS_EdPiece* piece, int id);
    bool LinePropertiesCommand(HWND window, CLS_EdPiece* piece, int id);
    bool LineCommand(HWND window, CLS_EdPiece* piece, int id);
    bool SmoothCommand(HWND window, CLS_EdPiece* piece, int id);
    void NoLineMessage(uint16_t caption);
    void ZoomByStep(double factor);
    template <class Edit>
    void EditSharedLines(CLS_EdPiece* piece, bool unselectAfter, Edit edit);

    // The steps of OnMouse.
    void OnMouseDown(CLS_EdPiece* piece, const tagFPOINT& w, POINT d);
    void OnMouseMove(CLS_EdPiece* piece, const tagFPOINT& w, POINT d);
    void HighlightNearLine(CLS_EdPiece* piece, const tagFPOINT& w);
    void MarkNearPoint(CLS_EdPiece* piece, const tagFPOINT& w);
    void DragPiece(CLS_EdPiece* piece, const tagFPOINT& w);
    void OnMouseUp(CLS_EdPiece* piece, const tagFPOINT& w, POINT d);
    void SelectInRect(CLS_EdPiece* piece, const tagFPOINT& w, POINT d);
    void ShowLinePoint(CLS_EdLine* line, CLS_EdPoint* p);
};

// Library-wide state of the mouse editing.
struct EditMouseState {
    RECT selectionRect;
    int32_t selectionRectShown;
    CLS_EdLine* markedLine;
    int32_t lineHighlighted;
    int32_t moveStart;
};
extern EditMouseState g_editMouse;

// The frame of the running editor (one at a time), null when none.
extern WIN_EditPiece* g_editFrame;

// Pick tolerances in world units: a line nearer than this to one of its segments, a point
// nearer than this.
const float kLinePickDistance = 50.0f;
const float kPointPickDistance = 120.0f;

// Registers and removes the frame's class.
ATOM RegisterEditFrameClass(HINSTANCE instance);
void UnregisterEditFrameClass(HINSTANCE instance);
