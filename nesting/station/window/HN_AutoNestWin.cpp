#include "nesting/station/window/HN_AutoNestWin.h"
#include "nesting/station/window/HN_AutoPages.h"
#include "nesting/station/model/HN_AutoNest.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "common/OnScreen.h"

#include <cstdint>

void HN_RunRectRepeat(HWND window, HN_NestSession& s)
{
    HN_NestView* v = s.View();
    if (!v || v->count <= 0)
        return;
    const int32_t flags = v->count < 2 ? 0x20 : 0;
    RectAutoParams p{0, 0, 0.0f, 0.0f};
    AutoHandNestCR(*v, flags | 0x80, &p);
    const sv::OnScreenDialogs onScreen;
    if (DialogBoxParamA(HN_ModuleInstance(), "AUNESTCR", window, HN_AunestCrProc,
                        reinterpret_cast<LPARAM>(&p)) == 1)
        AutoHandNestCR(*v, flags, &p);
}
