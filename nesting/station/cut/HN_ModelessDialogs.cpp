#include "nesting/station/cut/HN_ModelessDialogs.h"
#include <algorithm>
#include <vector>

namespace {
// Only the user-interface thread touches the list.
std::vector<HWND>& Dialogs()
{
    static std::vector<HWND> list;
    return list;
}
}  // namespace

void HN_AddModelessDialog(HWND dialog)
{
    std::vector<HWND>& d = Dialogs();
    if (dialog && std::find(d.begin(), d.end(), dialog) == d.end())
        d.push_back(dialog);
}

void HN_RemoveModelessDialog(HWND dialog)
{
    std::vector<HWND>& d = Dialogs();
    d.erase(std::remove(d.begin(), d.end(), dialog), d.end());
}

bool HN_ModelessDialogMessage(MSG& msg)
{
    std::vector<HWND>& d = Dialogs();
    d.erase(std::remove_if(d.begin(), d.end(), [](HWND w) { return !IsWindow(w); }), d.end());
    // A copy: a dialog may close itself while it handles the message. Only a dialog's own
    // messages go to it: the dialog manager would hand every other one to the message filters.
    const std::vector<HWND> open = d;
    for (HWND w : open)
        if (msg.hwnd && (msg.hwnd == w || IsChild(w, msg.hwnd)) && IsWindow(w) && IsDialogMessageA(w, &msg))
            return true;
    return false;
}
