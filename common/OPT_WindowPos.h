// A window's placement kept in the registry under HKEY_CURRENT_USER: saved when the window
// closes, restored when it opens, with a default in the middle of the screen or the parent.
#pragma once
#include "common/OPT_RegOptions.h"

class CLS_API OPT_WindowPos : public OPT_RegOptions {
public:
    OPT_WindowPos();
    OPT_WindowPos(const char* root, const char* application);
    OPT_WindowPos(const char* root, const char* application, const char* section);
    OPT_WindowPos(const OPT_WindowPos& other) = default;
    OPT_WindowPos& operator=(const OPT_WindowPos& other) = default;

    int SetAppKeys(const char* root, const char* application);
    // Stores the window's placement as the 44-byte value name; 1, or 0 on failure.
    int Save(const char* name, HWND window);
    // Applies the stored placement, or the default when nothing is stored or the stored one
    // lies on no monitor any more; 0 (and the window untouched) for a stored value of another
    // size or a failed placement.
    int Restore(const char* name, HWND window);
    void SetDefault(int x, int y, int width, int height);
    void ClearDefault() { defaultSet_ = 0; }

private:
    WINDOWPLACEMENT placement_;
    WINDOWPLACEMENT default_;
    uint8_t defaultSet_ = 0;
};

static_assert(sizeof(WINDOWPLACEMENT) == 44, "stored placements are 44 bytes");
