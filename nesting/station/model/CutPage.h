// One page of a cutting job: the copies of the nested pieces that go to the cutter together,
// each with its own buffer of output points. The page owns both.
#pragma once
#include "common/Points.h"
#include <cstdint>

struct HN_NestKus;
struct CutParams;

class CutPage {
public:
    static const int32_t Step = 50;

    CutPage();
    ~CutPage();
    CutPage(const CutPage&) = delete;
    CutPage& operator=(const CutPage&) = delete;

    // Appends a prepared copy of the piece with its device points; the new piece count, or -1
    // when memory runs out (the page unchanged).
    int32_t AddPiece(const HN_NestKus* piece, const CutParams& params);
    // Point j of piece i's device points (a zero point outside them).
    tagAPOINT GetPoint(int32_t i, int32_t j) const;
    // The page's cut mark: the mark when the page has pieces, else 0.
    int32_t SetCutMark(int32_t mark);

    int32_t current;          // the current piece; the cutting code's cut mark of the page
    int32_t currentPiece;
    int32_t currentPoint;
    HN_NestKus** pieces;      // process heap, capacity entries
    int32_t count;
    int32_t capacity;
    tagAPOINT** points;       // per piece its output points, process heap (a calibration page
                              // sends the outline as it is: the piece's own points then)
    uint8_t* shared;          // per piece 1 when its outline is the source piece's, which the
                              // cutting object keeps until its pages are gone: the page frees
                              // none of it (null until a piece is shared)
};
