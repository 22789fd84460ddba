// The sessions' windows as one: the switch between a table's two nesting windows, closing them,
// and the session message sent to one or every frame.
#pragma once
#include <windows.h>
#include <cstdint>

// Makes the session of key active and its partner passive; 0 when either is missing.
int SwitchActive(uint32_t key);
// Closes the session's windows when both nests are empty; 0 when refused or missing.
int CloseSessionWindows(uint32_t key);
LRESULT SendSessionCommand(uint32_t key, uint16_t code, uint16_t extra, LPARAM lParam);
int BroadcastSessionCommand(uint16_t code, uint16_t extra, LPARAM lParam);
