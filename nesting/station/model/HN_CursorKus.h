// What the operator carries on the mouse while nesting by hand: one piece, a group of pieces or a
// fixed shape (a position mark). The cursor keeps private copies of the pieces, relative to its
// reference point, and draws them with an inverting pen, so that drawing twice wipes the image.
#pragma once
#include <windows.h>
#include "common/Points.h"
#include <cstdint>
#include <vector>

struct HN_NestKus;
struct HN_NestSession;

class DSP_CursorKus {
public:
    // Each throws TEState::TEMemory, with nothing kept, when its copies cannot be made.
    DSP_CursorKus(HN_NestSession* session, const HN_NestKus* piece);
    DSP_CursorKus(HN_NestSession* session, HN_NestKus* const* pieces, int n);
    DSP_CursorKus(HN_NestSession* session, const tagAPOINT* points, int n);
    ~DSP_CursorKus();
    DSP_CursorKus(const DSP_CursorKus&) = delete;
    DSP_CursorKus& operator=(const DSP_CursorKus&) = delete;

    int IsShown() const { return drawState != 1; }
    // 0 show, 1 hide, 2 draw again after a repaint wiped the image: the window wing draws the
    // picture on the window (HN_DrawCursorNow).
    void Draw(int mode, HWND window);
    int GetCount() const { return count; }
    HN_NestKus* GetKus(int i) const { return i >= 0 && i < count ? pieces[size_t(i)] : nullptr; }
    // Single piece or shape only.
    void MirrorX();
    void MirrorY();
    // Hides, turns by angle degrees about the reference point, shows (also when it was hidden).
    void Rotate(float angle, HWND window);
    void SetPosition(int32_t x, int32_t y)
    {
        posX = x;
        posY = y;
    }
    int32_t GetPosX() const { return posX; }
    int32_t GetPosY() const { return posY; }
    int32_t GetDrawState() const { return drawState; }
    float GetAngle() const { return angle; }
    int IsGroup() const { return isGroup; }
    tagAPOINT GetGrab() const { return grab; }
    const FRECT& GetBox() const { return box; }
    // The outer points listed for drawing of piece i ("reduce_points").
    const std::vector<int32_t>& GetDrawIndex(int i) const { return drawIndex[size_t(i)]; }

    // The view of the cursor's session: window pixels and nest units.
    int32_t DevToWorldX(int32_t x) const;
    int32_t DevToWorldY(int32_t y) const;
    int32_t WorldToDevX(float x) const;
    int32_t WorldToDevY(float y) const;
    // Where a point of the cursor's outline is shown on the window, through the calibration
    // when the session has one.
    void ToScreen(POINT* out, const tagAPOINT& p) const;
    HN_NestSession* GetSession() const { return session; }
    // The allowance gap of a piece of the cursor and the allowance outline of piece i for gap g
    // (made once, kept until a turn, a mirror or a new gap).
    float AllowanceGap(const HN_NestKus& k) const;
    const std::vector<tagAPOINT>& AllowanceOutline(int i, float g);

    // Times the allowance outline was computed (it is kept until a turn, a mirror or a new gap).
    long GetOffsetComputations() const { return offsetComputations; }

private:
    struct Allowance {
        float gap = -1.0f;           // gap it was made for; negative when none
        std::vector<tagAPOINT> points;
    };

    void CopyPiece(const HN_NestKus& src, bool single);
    void ListDrawPoints(HN_NestKus& copy, std::vector<int32_t>& list) const;
    void FreeAll();
    void ForgetAllowance();

    int32_t count = 0;
    int32_t drawState = 1;
    std::vector<HN_NestKus*> pieces;             // owned
    HN_NestSession* session;
    std::vector<std::vector<int32_t>> drawIndex;
    int32_t posX = 0;
    int32_t posY = 0;
    tagAPOINT grab;
    int32_t isGroup = 0;
    FRECT box;
    float angle = 0.0f;
    std::vector<Allowance> allowance;
    long offsetComputations = 0;
};

// Replaces whatever is on the active session's cursor by mark 1 (the single cross, crossKind 0)
// or mark 2 (the double cross, crossKind 1); any other kind leaves the cursor empty and gives 0.
// The old cursor is hidden first on the given window.
int SetCrossCursorKus(int kind, HWND window);
