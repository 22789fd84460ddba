// The log-in dialog "Password", the security dialog "PasswordSet" and the operator dialog
// "PasswordEdit".
#pragma once
#include <windows.h>

// 1 logged in, 0 cancelled, -1 after the third failed attempt.
INT_PTR ShowLoginDialog(HWND owner);
// List 0 super users, 1 operators, 2 reserved, 3 costing users. 1 when the file was rewritten.
INT_PTR ShowSecurityDialog(HWND owner, int list);
