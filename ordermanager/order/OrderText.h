// Text comparisons of the order model. Names compare either exactly (byte for byte) or ignoring
// case by the system's rule; a null text equals only another null or an empty text.
#pragma once

namespace order {

// Byte comparison; null counts as empty.
bool SameText(const char* a, const char* b);
// CompareStringA with NORM_IGNORECASE in the user's locale; null counts as empty.
bool SameTextIgnoreCase(const char* a, const char* b);
// <0, 0, >0 in the same ignoring-case order.
int CompareIgnoreCase(const char* a, const char* b);
// <0, 0, >0 by the user's locale, case counting (the width order).
int CompareLocale(const char* a, const char* b);
// Byte order; null counts as empty.
int CompareBytes(const char* a, const char* b);

}  // namespace order
