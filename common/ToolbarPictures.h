// Greyed pictures for the disabled buttons of a toolbar, made from its own pictures: some toolbar
// controls draw a disabled button of a mapped bitmap as an empty square, so the product gives
// every toolbar with disabled buttons a disabled image list of its own.
#pragma once
#include <windows.h>
#include <commctrl.h>

namespace sv {

// The picture in grey and lighter: what a disabled button shows. Key colour pixels stay.
COLORREF GreyedPixel(COLORREF c);

// Sets the toolbar's disabled image list to greyed copies of its normal pictures (the image list
// the toolbar made from its bitmaps, or the one it was given). The list lives as long as the
// toolbar. False when the toolbar has no pictures or the list cannot be made.
bool SetGreyedPictures(HWND toolbar);

}  // namespace sv
