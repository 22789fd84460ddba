#include "OM_Login.h"
INT_PTR ShowLoginDialog(HWND) { return 0; }
INT_PTR ShowSecurityDialog(HWND, int) { return 0; }
