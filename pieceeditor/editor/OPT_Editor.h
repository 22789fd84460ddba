// The piece editor's settings under "Sarvel\EditPiece": editor, piece, line and point sections,
// chained so that loading or saving the editor options loads or saves all four.
#pragma once
#include "common/OPT_RegOptions.h"
#include "common/OPT_WindowPos.h"
#include <windows.h>
#include <cstdint>

class OPT_Bod : public OPT_RegOptions {
public:
    OPT_Bod();
    ~OPT_Bod() override;
    OPT_Bod(const OPT_Bod&) = delete;
    OPT_Bod& operator=(const OPT_Bod&) = delete;
    void Load();
    void Save() const;

    int32_t typePoint;   // "TypePoint": 1 rectangle, 2 circle, 3 diagonal cross, 4 upright cross
    int32_t thinLook;    // "ThinLook"
    COLORREF normalCol;  // "NormalCol"
    COLORREF selectCol;  // "SelectCol"
};

class OPT_Line : public OPT_RegOptions {
public:
    enum { PEN_COUNT = 8 };
    OPT_Line();
    ~OPT_Line() override;
    OPT_Line(const OPT_Line&) = delete;
    OPT_Line& operator=(const OPT_Line&) = delete;
    void Load();
    void Save() const;
    // The colour of a pen word: "Pen"k or "SPen"k with k the signed remainder by 8, 0 taken as
    // 8; negative remainders have no pen and draw black.
    COLORREF GetPenColor(int pen, int selected) const;
    OPT_Bod* GetPointOptions() const { return point; }

    COLORREF pen[PEN_COUNT];            // "Pen1" .. "Pen8"
    COLORREF selPen[PEN_COUNT + 1];     // "SPen0" .. "SPen8" ("SPen0" is kept, not drawn)
    uint8_t lookDrawNumLine;            // "LookDrawNumLine"
    uint8_t lookViewAsToolW;            // "LookViewAsToolW"
    OPT_Bod* point;                     // owned
};

class OPT_Dilec : public OPT_RegOptions {
public:
    OPT_Dilec();
    ~OPT_Dilec() override;
    OPT_Dilec(const OPT_Dilec&) = delete;
    OPT_Dilec& operator=(const OPT_Dilec&) = delete;
    void Load();
    void Save() const;
    OPT_Line* GetLineOptions() const { return line; }

    OPT_Line* line;              // owned
    int32_t viewLineBreaks;      // "View Line Breaks"
    int32_t viewPoints;          // "View Points"
    int32_t viewFirstPoints;     // "View First Points"
    int32_t viewDoublePoints;    // "View Double Points"
};

class OPT_Editor : public OPT_RegOptions {
public:
    OPT_Editor();
    ~OPT_Editor() override;
    OPT_Editor(const OPT_Editor&) = delete;
    OPT_Editor& operator=(const OPT_Editor&) = delete;
    // With a window, its placement is restored from / stored as "Main" (stored only while
    // "auto save win param" is on).
    void Load(HWND window);
    void Save(HWND window) const;
    OPT_Dilec* GetPieceOptions() const { return piece; }

    OPT_Dilec* piece;            // owned
    COLORREF background;         // "background of edit window"
    mutable OPT_WindowPos windowPos;  // section "Window Positions"
    int32_t baseUnit;            // "Base unit" (MTH_Units code)
    int32_t autoSaveWindow;      // "auto save win param"
    int32_t infoWindow;          // "Info window"
    int32_t markPieceOk;         // "Mark Piece as Ok"
};
