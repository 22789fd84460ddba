/*
 * Lets the operator pick a virtual cutting device in a modal dialog and hands back its name and
 * number. Both forms of Show end in the one taking a DeviceChoiceMemory, which runs a
 * DeviceChoiceDialog: it fills its list from a short-lived device object, places itself over the
 * given window and writes the choice straight into the caller's DeviceChoice. The device number
 * travels as item data of the list line and comes back as the dialog's result, which is why 0 can
 * stand for no choice.
 */
#include "nesting/station/cut/HN_DeviceChoice.h"
#include "common/CLS_Language.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/cut/HN_StationRes.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"

#include <cstdio>
#include <string>
#include <vector>

// The split lies on the same axis as left and right, and its sign picks the part. With left 0,
// right 1000 and width 200, split 400 gives (600 - 200) / 2 + 400 = 600, split -400 gives (400 -
// 200) / 2 = 100 and split 0 gives 400.
int DeviceChoiceX(int left, int right, int split, int width)
{
    if (split > 0)
        return ((right - split) - width) / 2 + split;
    if (split < 0)
        return ((-split - left) - width) / 2 + left;
    return ((right - left) - width) / 2 + left;
}

namespace {

class DeviceChoiceDialog : public sv::DialogObject {
public:
    DeviceChoiceDialog(DeviceChoice& choice, const DeviceChoicePlace& place, const DeviceChoiceMemory* memory, int unit)
        : choice_(choice), place_(place), memory_(memory), unit_(unit)
    {
    }

protected:
    BOOL OnInit() override
    {
        Fill();
        Place();
        return TRUE;
    }

    // Every command is the dialog's own: a double click on a line is OK.
    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        if (id == IDC_DEVICE_LIST && code == LBN_DBLCLK)
            Pick();
        else
            DialogObject::OnCommand(id, code, control);
        return TRUE;
    }

    void OnOk() override { Pick(); }

    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // WM_HELP carries the control in the HELPINFO behind lParam; the context menu message
        // carries it in wParam.
        if (msg == WM_HELP)
            Help(HWND(reinterpret_cast<HELPINFO*>(lParam)->hItemHandle), HELP_WM_HELP);
        else
            Help(HWND(wParam), HELP_CONTEXTMENU);
        return true;
    }

private:
    HWND List() const { return GetDlgItem(m_hDlg, IDC_DEVICE_LIST); }

    void Fill()
    {
        std::vector<HN_VCDEntry> devices;
        // The device object lives only for this block, so the entries are kept in a vector of
        // their own. Without a device the list stays empty and Pick has nothing to take.
        if (auto device = HN_MakeCutDevice(unit_)) {
            device->SetWMode(0);
            device->SetLanguage(g_Language.GetLanguage());
            devices = device->GetAllVCD();
        }
        HWND list = List();
        for (const HN_VCDEntry& d : devices) {
            const LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(d.name.c_str()));
            // LB_ADDSTRING returns the place the line got, which in a sorted list need not be the
            // last; a negative result is an error and has no line to number.
            if (i >= 0)
                SendMessageA(list, LB_SETITEMDATA, WPARAM(i), LPARAM(d.number));
        }
        // Lines are found by their VCD number: the numbers can have gaps.
        const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // -1 clears the selection. It stays so when the remembered number is 0 or is not in the
        // list, and Pick then does nothing until a line is selected.
        LRESULT select = -1;
        if (!memory_) {
            select = count > 0 ? 0 : -1;
        } else if (memory_->actual > 0) {
            for (LRESULT i = 0; i < count; ++i)
                if (SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) == memory_->actual)
                    select = i;
        }
        SendMessageA(list, LB_SETCURSEL, WPARAM(select), 0);
    }

    void Place()
    {
        RECT owner, self;
        if (!place_.window || !GetWindowRect(place_.window, &owner) || !GetWindowRect(m_hDlg, &self))
            return;
        const int width = self.right - self.left;
        const int height = self.bottom - self.top;
        const int x = DeviceChoiceX(owner.left, owner.right, place_.split, width);
        // Only x follows the split; y is centred over the whole window.
        const int y = ((owner.bottom - owner.top) - height) / 2 + owner.top;
        SetWindowPos(m_hDlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void Pick()
    {
        HWND list = List();
        const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (sel == LB_ERR)
            return;
        const LRESULT len = SendMessageA(list, LB_GETTEXTLEN, WPARAM(sel), 0);
        std::string text(len > 0 ? size_t(len) : 0, '\0');
        // LB_GETTEXTLEN does not count the terminator that LB_GETTEXT writes; it falls on the
        // string's own closing null.
        if (len > 0)
            SendMessageA(list, LB_GETTEXT, WPARAM(sel), LPARAM(&text[0]));
        // A name of more than 127 characters is cut to fit, always terminated.
        snprintf(choice_.name, sizeof choice_.name, "%s", text.c_str());
        choice_.vcd = int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(sel), 0));
        if (memory_ && memory_->save)
            memory_->save(memory_->context, choice_.vcd);
        EndDialog(m_hDlg, choice_.vcd);
    }

    void Help(HWND control, UINT command)
    {
        // The dialog's own control-to-topic table is empty.
        static const DWORD topics[] = {0, 0};
        const char* file = LangGetHelpFile();
        if (control && file && *file)
            WinHelpA(control, file, command, ULONG_PTR(topics));
    }

    // The caller's object; only Pick writes it, so a cancelled dialog leaves it unchanged.
    DeviceChoice& choice_;
    DeviceChoicePlace place_;
    const DeviceChoiceMemory* memory_;
    int unit_;
};

}  // namespace

namespace {

void SaveActualDevice(void* context, int32_t number)
{
    CUTOPT* cutopt = static_cast<CUTOPT*>(context);
    cutopt->ActualDevice = number;
    cutopt->Save();
}

}  // namespace

int32_t DeviceChoice::Show(HWND owner, const DeviceChoicePlace& place, CUTOPT* cutopt, int unit)
{
    // The cast picks the other overload: a bare nullptr would fit both pointer types.
    if (!cutopt)
        return Show(owner, place, static_cast<const DeviceChoiceMemory*>(nullptr), unit);
    // A local is enough, because the dialog is modal and has ended before this returns.
    const DeviceChoiceMemory memory{cutopt->ActualDevice, SaveActualDevice, cutopt};
    return Show(owner, place, &memory, unit);
}

int32_t DeviceChoice::Show(HWND owner, const DeviceChoicePlace& place, const DeviceChoiceMemory* memory, int unit)
{
    DeviceChoiceDialog dialog(*this, place, memory, unit);
    const INT_PTR r = LangDialogBoxParam("CHOOSEDEVICE", owner, sv::OnScreenDlgProc<sv::DialogObject::Proc>, LPARAM(&dialog));
    // Anything not positive, such as the -1 of a dialog that could not be created, counts as no
    // choice.
    return r > 0 ? int32_t(r) : 0;
}
