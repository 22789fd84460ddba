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

// Makes sure the toolbar cuts the bitmap strip at the pictures' own size: some toolbar controls
// cut a strip at another width when the buttons are wider than the pictures, so that each
// button shows parts of two pictures. Where the toolbar's own image list is of another size,
// the toolbar gets a list of width x height pictures of the strip (its system colours mapped as
// the toolbar maps them), kept as long as the toolbar. True when the pictures are of that size.
bool SetPicturesOfTheirSize(HWND toolbar, HINSTANCE module, UINT bitmap, int width, int height);

}  // namespace sv
