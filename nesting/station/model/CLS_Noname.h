// Preparation of a nested piece's lines for the knife before they go to the cutter: back-up
// moves at sharp corners, doubled turn points merged, lead-in points for closed inner lines.
// Every operation that rebuilds a piece makes the new outline before it lets the old one go.
#pragma once
#include "common/Points.h"
#include <cstdint>
#include <vector>

struct HN_NestKus;
struct CLS_LK;

// One corner of a line that may get a back-up move.
struct BackupCorner {
    int32_t start;    // the point where the approach starts
    int32_t corner;   // the corner point
    double approach;  // distance from start to the corner
    uint8_t inside;   // the point 50 beyond the corner lies inside the line's polygon
};

class CLS_Noname {
public:
    CLS_Noname() {}
    ~CLS_Noname() {}

    // -1 for no piece; 0 when a number is 0 or less or the new outline cannot be had; else 1.
    int PrepareCutLines(HN_NestKus* piece, float backup, float angle);
    // -1 for no piece, else 0.
    int MarkTurns(HN_NestKus* piece);
    // 1 when done; 0 for no piece or when the new outline cannot be had.
    int MergeShortSegments(HN_NestKus* piece);
    // 1 when c is nearer to a than b is.
    int IsNearer(tagFPOINT a, tagFPOINT b, tagFPOINT c);

    // The turn p1-p2-p3 is at least t degrees.
    static bool TurnAtLeast(tagFPOINT p1, tagFPOINT p2, tagFPOINT p3, float t);
    static std::vector<BackupCorner> FindBackupCorners(const CLS_LK& line, float backup, float angle);
};
