// The name lists the pieces of an input area refer to by index (HN_NestKus's name, size, width,
// style and material indexes); the area's layout holds them.
#pragma once
#include "common/CLS_ListNames.h"
#include "nesting/station/model/HN_NameList.h"
#include "nesting/station/model/HN_StringList.h"

struct HN_PieceNames {
    CLS_ListNames pieceNames;
    HN_NameList materialNames;
    HN_StringList<HN_StringListKind::Unique> styleNames;
    HN_StringList<HN_StringListKind::Sizes> sizeNames;
    HN_StringList<HN_StringListKind::Widths> widthNames;
};
