// The modeless dialogs open on the station's thread (the cutting dialog): the station's message
// loop hands each message to them first, so that their keys (Tab, Enter, Esc) work. The owner of
// a dialog adds it when it is made and removes it when it goes.
#pragma once
#include <windows.h>

void HN_AddModelessDialog(HWND dialog);
void HN_RemoveModelessDialog(HWND dialog);
// True when one of the open modeless dialogs took the message (IsDialogMessage); dialogs that
// are gone are forgotten on the way.
bool HN_ModelessDialogMessage(MSG& msg);
