/*
 * Compares two names either byte for byte with strcmp or by the user's locale through
 * CompareStringA; on both routes a null text is read as an empty one.
 */
#include "ordermanager/order/OrderText.h"
#include "common/CLS_String.h"
#include <windows.h>
#include <cstring>

namespace order {

namespace {

int Collate(DWORD flags, const char* a, const char* b)
{
    int r = CompareStringA(LOCALE_USER_DEFAULT, flags, OrEmpty(a), -1, OrEmpty(b), -1);
    if (r == 0)  // the system could not compare: fall back to bytes, never to "equal"
        return strcmp(OrEmpty(a), OrEmpty(b));
    // CompareStringA gives 1, 2 or 3 for less, equal and greater, so taking off CSTR_EQUAL (2)
    // leaves -1, 0 or 1.
    return r - CSTR_EQUAL;
}
}  // namespace

bool SameText(const char* a, const char* b) { return strcmp(OrEmpty(a), OrEmpty(b)) == 0; }

bool SameTextIgnoreCase(const char* a, const char* b) { return CompareIgnoreCase(a, b) == 0; }

int CompareIgnoreCase(const char* a, const char* b) { return Collate(NORM_IGNORECASE, a, b); }

int CompareLocale(const char* a, const char* b) { return Collate(0, a, b); }

int CompareBytes(const char* a, const char* b) { return strcmp(OrEmpty(a), OrEmpty(b)); }

}  // namespace order
