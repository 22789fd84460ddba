// The piece dialog on an editor piece. The piece class is built beside the dialogs; until both
// are in one tree this file has nothing to compile.
#if __has_include("pieceeditor/editor/CLS_EdPiece.h")
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/editor/EdDialogs.h"
#include "common/CLS_OtherText.h"
#include <cstring>
#include <vector>

int CLS_EdPiece::EditProperties(HWND parent)
{
    EdPieceRecord r = {};
    EdPieceRecord shown = {};
    for (int i = 0; i < 4; ++i)
        lstrcpynA(r.names[i], GetName(i), EdPieceRecord::NAME_SIZE);
    r.rect = GetRect();
    std::vector<const char*> lines;
    for (CLS_OtherText** t = texts; t && *t; ++t)
        lines.push_back((*t)->GetText() ? (*t)->GetText() : "");
    r.texts = lines.empty() ? nullptr : lines.data();
    r.textCount = int32_t(lines.size());
    shown = r;
    if (EdPiecePropertiesDialog(parent, &r) != 1)
        return 0;
    // A name the operator left as shown keeps its full text, also beyond what the box holds.
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(r.names[i], shown.names[i]) != 0)
            SetName(i, r.names[i]);
    return 1;
}
#endif
