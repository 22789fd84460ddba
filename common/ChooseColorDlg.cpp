/*
 * Runs the modal Windows dialog on a stack structure; CC_RGBINIT makes it start from rgbResult,
 * preset to colour.
 */
#include "common/ChooseColorDlg.h"
#include <commdlg.h>

COLORREF ChooseColorDlg(HWND owner, COLORREF colour)
{
    COLORREF custom[16] = {};
    CHOOSECOLORA cc = {};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = colour;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    if (ChooseColorA(&cc))
        return cc.rgbResult;
    return colour;
}
