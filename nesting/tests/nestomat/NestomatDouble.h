// A stand-in for the automatic nesting library with the entry: it keeps a copy of the block it
// was given and answers with the results a test sets.
#pragma once
#include "nesting/station/model/NestomatParam.h"
#include <cstdint>

struct NestomatDoubleSeen
{
    int32_t calls;
    NESTOMAT_PARAM block;        // as received (its pointers are the caller's, not to be followed)
    NESTOMAT_PIECE pieces[64];   // the first 64 piece records
    NESTOMAT_POINT points[1024]; // the first 1024 points
};

typedef NestomatDoubleSeen* (*NestomatDoubleSeenFn)(void);
typedef void (*NestomatDoubleAnswerFn)(const NESTOMAT_RESULT* results, int32_t n, int32_t withExtra);
