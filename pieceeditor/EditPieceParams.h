// The block of the piece editor's entry EditPiece: the caller's pieces go in, the editor's come
// back in arrays it allocates on the process heap (zero-filled, one record more than written),
// which the caller releases. Packed; pointers and handles are 8 bytes.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

struct IOKUS;
struct CLS_IOKUS;
struct tagAPOINT;

#pragma pack(push, 1)
struct EditPieceParams
{
    HWND parent;              // disabled while the editor runs; owns the editor window
    const char* title;        // "%.30s - Piece Editor" when not empty
    uint32_t flags;           // bit 0 Point menu in look modes; 0x10 IOKUS form; 0x20 point arrays
    IOKUS** inIokus;          // IOKUS form: count input records
    IOKUS** outIokus;         // IOKUS form: receives the output array
    CLS_IOKUS** inPieces;     // CLS_IOKUS form (neither 0x10 nor 0x20): count input records
    CLS_IOKUS** outPieces;    // CLS_IOKUS form: receives the output array of records
    tagAPOINT** inPoints;     // point-array form: count point arrays
    tagAPOINT*** outPoints;   // point-array form: receives the output point arrays
    int32_t* inCounts;        // point-array form: the input point counts
    int32_t** outCounts;      // point-array form: receives the output point counts
    int32_t** outOk;          // null, or receives one "piece is OK" word per output piece
    int32_t count;            // input pieces
    int32_t countOut;         // output pieces written
    uint32_t error;           // 1 no parent, 2 an array missing, 4 no editor window, 8 no memory
    const char* brand;        // registry brand of the log settings ("Ombrel")
    const char* product;      // registry product key ("Sarvel\\Manager")

    enum : uint32_t { FLAG_POINT_MENU = 0x01u, FORM_IOKUS = 0x10u, FORM_POINTS = 0x20u };
};
#pragma pack(pop)

static_assert(sizeof(EditPieceParams) == 120, "EditPieceParams is a packed 120-byte block");
static_assert(offsetof(EditPieceParams, flags) == 16, "EditPieceParams layout");
static_assert(offsetof(EditPieceParams, inPieces) == 36, "EditPieceParams layout");
static_assert(offsetof(EditPieceParams, outOk) == 84, "EditPieceParams layout");
static_assert(offsetof(EditPieceParams, count) == 92, "EditPieceParams layout");
static_assert(offsetof(EditPieceParams, brand) == 104, "EditPieceParams layout");

// The entries as the caller binds them by name.
typedef int(__cdecl* EditPieceFn)(EditPieceParams*);
typedef void(__cdecl* EditorSetLanguageFn)(uint16_t language, int32_t flag);
