// The order header pane ("DESCRIPTION").
#pragma once
#include "ordermanager/OwnedWindow.h"
#include <windows.h>
#include <memory>

constexpr int kHeaderPrototype = 1001;
constexpr int kHeaderProduction = 1002;
constexpr int kHeaderStyles = 1003;
constexpr int kHeaderFiles = 1004;
// Not control ids of the pane: names for HeaderControl.
constexpr int kHeaderName = -10;
constexpr int kHeaderDate = -11;

std::unique_ptr<OwnedWindow> NewHeaderPane();
// A control of the pane by its id (or kHeaderName / kHeaderDate).
HWND HeaderControl(int which);
