// The magnifier's view classes: the view and zoom classes of the piece editor with the runtime
// library's profile (class "MagnifyKukuc": no scroll bars, the world rectangle not held to the
// extent, hollow point marks, the cross cursor, a zoom by percentage kept at the top-left
// corner, no zoom cursor of its own).
#pragma once
#include "pieceeditor/view/KUKUC.h"

typedef KUK MagKUK;

class MagKUKUC : public KUKUC {
public:
    MagKUKUC(KUKUCPaintFn paint, KUKUCMouseFn mouse, LONG_PTR owner) : KUKUC(paint, mouse, owner, &KUKUCProfileYRDLL)
    {
    }
};
