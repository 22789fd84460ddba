// The piece editor's pieces: five names, the record values that go back to the caller, the
// piece's texts, its rectangle and a chain of editor lines. A piece is built from the caller's
// record or point array and written back as a new record or array; the editor's commands work on
// all its lines or on the selected ones. The piece list box of the editor window lives here too.
#pragma once
#include "common/Points.h"
#include "common/WinProc.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>

class CLS_EdLine;
class CLS_EdPoint;
class CLS_Kuk;
class CLS_OtherText;
class KUK;
class OPT_Dilec;
struct CLS_IOKUS;
struct EdPointRecord;
struct IOKUS;

class CLS_EdPiece {
public:
    enum : uint32_t { ST_MOVING = 2u, ST_OK = 4u };
    // Index of each name in `names`.
    enum { NAME_PIECE = 0, NAME_SIZE = 1, NAME_WIDTH = 2, NAME_STYLE = 3, NAME_FILE = 4, NAME_COUNT = 5 };

    // An empty piece: OK mark set, no lines, record word 1 (the editor's new piece).
    CLS_EdPiece();
    // From the caller's record; the OK mark is clear.
    CLS_EdPiece(const CLS_IOKUS& record, OPT_Dilec* options);
    // From a point array (internal lines only), named with the decimal number; OK mark set.
    CLS_EdPiece(const tagAPOINT* points, int count, int number, OPT_Dilec* options);
    ~CLS_EdPiece();
    CLS_EdPiece(const CLS_EdPiece&) = delete;
    CLS_EdPiece& operator=(const CLS_EdPiece&) = delete;

    void SetOptions(OPT_Dilec* o) { options = o; }
    OPT_Dilec* GetOptions() const { return options; }
    // The "PIECEC" dialog on this piece; 1 on OK. Defined with the editing dialogs.
    int EditProperties(HWND parent);

    // Names: never null. SetName keeps the old text when the copy cannot be made (0).
    const char* GetName(int i) const;
    int SetName(int i, const char* text);

    // Write-back. A piece without the OK mark gives an exact copy of its input; the caller owns
    // the result (delete; a point array: SvHeapFree). Null when memory runs out.
    IOKUS* WriteRecord(const IOKUS* input) const;
    CLS_IOKUS* WriteClsRecord(const CLS_IOKUS* input) const;
    tagAPOINT* WriteArray(const tagAPOINT* input, int count, int* outCount) const;

    // Whether the piece would now write back anything else than it did when it was built from
    // the caller's record (names, lines kept, points and their attributes). Pieces made here
    // count as edited.
    int IsEdited() const;

    int IsOk() const { return (state & ST_OK) ? 1 : 0; }
    void SetOk(int on) { state = on ? (state | ST_OK) : (state & ~ST_OK); }
    int IsMoving() const { return (state & ST_MOVING) ? 1 : 0; }
    void SetMoving(int on) { state = on ? (state | ST_MOVING) : (state & ~ST_MOVING); }

    // Rectangle (y up: top is the larger y) of all lines' current points, and the centre offset.
    void UpdateRect();
    FRECT GetRect() const { return rect; }
    int32_t GetLineCount() const { return lineCount; }
    CLS_EdLine* GetFirstLine() const { return firstLine; }
    CLS_EdLine* GetLastLine() const;
    // Appends a line at the end of the chain (the piece owns it), numbered on; renumbers points.
    void AppendLine(CLS_EdLine* line);

    // Queries over the chain.
    CLS_EdLine* FirstLineWithSelectedPoints() const;
    CLS_EdLine* FirstSelectedLine() const;
    CLS_EdLine* NextSelectedLine(const CLS_EdLine* after) const;
    int SelectedPointCount() const;
    int AnySelected() const;
    int AnyLineSelected() const;
    CLS_EdLine* LineContaining(const CLS_EdPoint* node) const;
    CLS_EdLine* NearestLineByPoints(tagFPOINT p) const;
    CLS_EdLine* NearestLineBySegments(tagFPOINT p) const;
    // Zero-terminated arrays on the process heap (SvHeapFree), null when none; r is y up.
    CLS_EdLine** LinesInRect(const FRECT& r) const;
    CLS_EdLine** LinesTouchingRect(const FRECT& r) const;

    // Selection and marks.
    int SelectLine(int32_t number, int on);
    void SelectAllLines(int on);
    void SelectAllPoints(int on);
    void HighlightOnly(CLS_EdLine* line);
    void ClearMarks();
    void MarkFirstPoints(int on);
    void MarkCoincidentPoints(int on);

    // Edits.
    void Move(tagFPOINT position, int start);
    void Smooth(int mode);
    void SmoothSelected(int mode);
    void RestoreSmoothingSelected();
    void RestoreSmoothingAll();
    void RestoreOffset(CLS_EdLine* line);
    void RestoreOffsetAll();
    void OffsetSelected(float value);
    void ReverseSelected();
    void CloseSelected();
    void SelectEverySelected(int x);
    void InsertPoints();
    // owner: the window of the question asked before a line's last points go.
    void RemovePoints(CLS_EdPoint* node, HWND owner = nullptr);
    void RemoveLines(CLS_EdLine* line);
    // The line dialog's choice on every selected line.
    void ApplyLineProperties(int32_t pen, int32_t lineType, int clockwise);
    void ApplyAttributes(const EdPointRecord& record);
    // Renumbers lines from 1 and points from 1 through the chain.
    void Renumber();

    // Drawing between the view's PrepareDC and RestoreDC.
    void Draw(KUK* view, HDC dc, int showBreaks, int showAllPoints, int showFirstPoint) const;
    void DrawOutline(CLS_Kuk* mapping, HDC dc) const;

    // The reorder anchor at the start of a reorder sequence.
    static CLS_EdLine* ReorderStart() { return reinterpret_cast<CLS_EdLine*>(intptr_t(-1)); }

    char* names[NAME_COUNT];   // heap copies, empty rather than null
    uint32_t state;
    uint32_t recordWord;       // the record's piece number word, written back
    int32_t textCapacity;
    int32_t lineCount;
    float reservedFloat;
    float recordFloat;         // the record's mark value
    uint32_t twoWords[2];
    FRECT rect;
    tagFPOINT centre;          // (right - left) / 2, (bottom - top) / 2
    CLS_EdLine* firstLine;     // owned, with every line of the chain
    CLS_OtherText** texts;     // zero-terminated, process heap; null when none
    OPT_Dilec* options;        // not owned
    tagFPOINT secondPoint;
    uint8_t linesBuilt;
    uint8_t recordFlagA;       // bit 0 or 1 of the record's flag word
    uint8_t recordFlagB;       // bit 2 of the record's flag word
    CLS_EdLine* reorderAnchor; // ReorderStart(), the line reordered last, or null
    CLS_EdLine* lineA;
    CLS_EdLine* lineB;
    uint32_t savedViewBits;    // the view flags kept while reordering: bits 1, 2, 4, 8

private:
    std::string Shape() const;
    std::string builtShape;    // Shape() as built from a record; empty for a piece made here
    bool fromRecord = false;

    void InitFields();
    void BuildLines(const tagAPOINT* pts, int total, int outline);
    void Unchain(CLS_EdLine* line);
    template <class F> void ForSelected(F f);
    template <class F> void ForAll(F f);
};

// The piece list box of the editor window (id 12000) with its tooltip. The editor object derives
// from the host; the host owns the list's hook.
class EdPieceListHost {
public:
    virtual ~EdPieceListHost() = default;
    virtual int32_t PieceCount() const = 0;
    virtual CLS_EdPiece* PieceAt(int32_t i) const = 0;

    HWND pieceList = nullptr;
    HWND toolTip = nullptr;
    WNDPROC listProc = nullptr;  // the list box's own procedure
    std::unique_ptr<sv::SubclassObject> listHook;
};

enum { PIECE_LIST_ID = 12000 };

// Creates the list and its tooltip as children of frame, adds an item for every piece the host
// holds and selects the first; the frame sizes the list. 0 when a window cannot be made.
int CreatePieceList(HWND frame, EdPieceListHost* host);
// Adds the item and the tooltip tool of piece index (the host already counts it).
int AddPieceListItem(EdPieceListHost* host, int32_t index);
// Height of one list item: three scroll-bar heights.
int PieceListItemHeight();
