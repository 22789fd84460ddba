// The eighteen entries of the Preview library that the output channel binds by name, typed as
// the library declares them.
#pragma once

#include "preview/Preview.h"

#include <windows.h>

#include <cstdint>

struct DRV_O_PreviewApi
{
    PreviewSetLanguageFn PreviewSetLanguage;
    PreviewAllocFn PreviewAlloc;
    PreviewOpenFn PreviewOpen;
    PreviewStartDataFn PreviewStartData;
    PreviewSetTitleFn PreviewSetTitle;
    PreviewWritePointFn PreviewWritePoint;
    PreviewEndDataFn PreviewEndData;
    PreviewCloseFn PreviewClose;
    PreviewGetSheetFn PreviewGetSheet;
    PreviewStoreSheetsFn PreviewStoreSheets;
    PreviewGetColorSheetFn PreviewGetColorSheet;
    PreviewWriteNewPageFn PreviewWriteNewPage;
    PreviewWriteArcBegFn PreviewWriteArcBeg;
    PreviewWriteArcEndFn PreviewWriteArcEnd;
    PreviewWriteArcCenterFn PreviewWriteArcCenter;
    PreviewWriteArcDirectFn PreviewWriteArcDirect;
    UpdateWriteParamsFn UpdateWriteParams;
    UpdateTableFn UpdateTable;
};

// Loads "Preview.DLL" from the program's folder and binds all eighteen entries; when one is
// missing the library is freed and the result is null (the channel then has no preview).
HMODULE DRV_O_BindPreview(DRV_O_PreviewApi& api);
// As above from a full path.
HMODULE DRV_O_BindPreviewFrom(const char* path, DRV_O_PreviewApi& api);
