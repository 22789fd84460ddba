// The nesting window's ways to the cutter: the cut and the vacuum zones switched by hand.
#pragma once
#include <windows.h>
#include <cstdint>

struct HN_NestKus;

// Chooses and checks the device, copies the pieces (linked ones without their overlap), switches
// the vacuum under them for a vacuum cutter and opens the window's cutting session. 1 when the
// session was opened.
int ILCCut(HWND nestWindow, HN_NestKus** pieces, int32_t count);
// Vacuum zones by hand: release 0 switches the zones under the pieces on and opens the vacuum
// window; release set switches them off (count 0: the window's part of the sheet; no pieces or a
// negative count: the whole table). 1, or 0 after a failure.
int TWC_HandVacuum(HWND nestWindow, HN_NestKus** pieces, int32_t count, uint8_t release);
// The same without the vacuum window, for pieces the partner window reported.
int TWC_NCHandVacuum(HWND nestWindow, HN_NestKus** pieces, int32_t count, uint8_t release);
