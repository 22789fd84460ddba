// Where a nesting frame shows the nest and where its piece menu goes: plain geometry of the
// session and the screen, beside the view's own mapping.
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/Points.h"

struct HN_NestSession;

// The nest area shown in a window of the given device size: the table (W x H nest units) seen
// through the calibration scales, from its top-left corner or centred, widened to the window's
// aspect.
LRECT HN_FrameWorld(int32_t W, int32_t H, float scaleX, float scaleY, const RECT& device, bool onCentre);
// Where the piece menu window goes: over the own frame (single), over the partner's frame (pair),
// or the left half or third of the screen in split-screen mode; the height rule by
// "ViewMenuInNest" and screen mode A.
RECT HN_MenuWindowRect(const HN_NestSession& s, const RECT& ownFrame, const RECT* partnerFrame, int screenW,
                       int screenH);
