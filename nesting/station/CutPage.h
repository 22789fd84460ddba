// One page of a cutting job: the copies of the nested pieces that go to the cutter together,
// each with its own buffer of output points. The page owns both.
#pragma once
#include "common/Points.h"
#include <cstdint>

struct HN_NestKus;

class CutPage {
public:
    static const int32_t Step = 50;

    CutPage();
    ~CutPage();
    CutPage(const CutPage&) = delete;
    CutPage& operator=(const CutPage&) = delete;

    int32_t current;          // the current piece; the cutting code's cut mark of the page
    int32_t currentPiece;
    int32_t currentPoint;
    HN_NestKus** pieces;      // process heap, capacity entries
    int32_t count;
    int32_t capacity;
    tagAPOINT** points;       // per piece its output points, process heap
};
