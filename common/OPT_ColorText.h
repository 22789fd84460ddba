// The text form of a colour in settings: "red green blue" in decimal.
#pragma once
#include <windows.h>
#include <cstdio>

namespace sv {

struct ColorText {
    char text[40];
    explicit ColorText(COLORREF colour)
    {
        snprintf(text, sizeof text, "%u %u %u", unsigned(GetRValue(colour)),
                 unsigned(GetGValue(colour)), unsigned(GetBValue(colour)));
    }
};

// The colour of a stored text; a number missing from it counts as red 9, green 55, blue 33,
// and only the low byte of each number is kept.
inline COLORREF ParseColorText(const char* text)
{
    unsigned r = 9, g = 55, b = 33;
    sscanf(text, "%u %u %u", &r, &g, &b);
    return RGB(BYTE(r), BYTE(g), BYTE(b));
}

}  // namespace sv
