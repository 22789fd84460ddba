// The "Connection" and "COM Settings" pages: the output method, the output file, the loader
// directory and the serial port values of the sheet's output channel.
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/output/DRV_O_Output.h"

#include "common/WinProc.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {
// ID_INBUF and ID_OUTBUF are read and written by the COM Settings page, the other ids by the
// Connection page. The values have to match the controls in the two dialog templates.
enum {
    ID_CONNECTOR = 208,
    ID_INBUF = 209,
    ID_OUTBUF = 210,
    ID_OUTFILE = 229,
    ID_LIBDIR = 230,
    ID_BROWSE_FILE = 1077,
    ID_BROWSE_LIB = 1078,
    ID_LIBNAME = 1085,
    ID_LIBLABEL = 1086,
};

// Pairs of control id and help id, closed by a pair of zeros: 208, 110 ties the connector list to
// help id 110. New pairs go before the closing zeros.
const DWORD CONNECTION_HELP[] = {208, 110, 209, 111, 210, 112, 229, 113, 0, 0};
const DWORD COMM_HELP[] = {208, 110, 209, 111, 210, 112, 229, 113, 111, 114, 112, 114, 113, 114, 114, 114,
                           115, 114, 116, 114, 117, 114, 118, 114, 119, 114, 120, 114, 121, 114, 25,  115,
                           26,  115, 27,  115, 28,  115, 30,  116, 31,  116, 32,  116, 40,  117, 41,  117,
                           42,  117, 43,  117, 44,  117, 50,  118, 51,  118, 52,  118, 0,   0};

// The position in this table is tied to the radio button ids: entry i belongs to button 111 + i,
// so 9600 at index 6 is button 117. A rate added or moved here also needs its button, the 111 to
// 121 ranges below and the loop bound in BaudButton changed.
const int BAUD_RATES[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// A page over the sheet's output channel, with a working channel of its own (the page state)
// made when the page opens.
class ChannelPage : public DRV_O_Page {
public:
    ChannelPage(const DRV_O_PageTemplate& t, const DWORD* helpIds, DRV_O_Output* channel)
        : DRV_O_Page(t, helpIds), m_channel(channel)
    {
    }

protected:
    INT_PTR OnNotify(NMHDR* n) override
    {
        return n->code == UINT(PSN_RESET) ? Result(0) : FALSE;
    }

    // Apply runs the page's own OK.
    LONG_PTR OnApply() override
    {
        // SendMessageA returns only after the derived page's OnCommand has handled IDOK, so the
        // sheet's channel already holds the page's values when success is reported.
        SendMessageA(m_hDlg, WM_COMMAND, IDOK, 0);
        return PSNRET_NOERROR;
    }

    // Built on first use and kept for the life of the page. Each page object has its own, so edits
    // parked here stay out of m_channel until IDOK, and one page does not see those of the other.
    DRV_O_Output& State()
    {
        if (!m_state)
            m_state.reset(new DRV_O_Output("", "", -1, 0));
        return *m_state;
    }

    // Borrowed: the caller owns the channel and must keep it alive while the page is in use.
    DRV_O_Output* m_channel;

private:
    std::unique_ptr<DRV_O_Output> m_state;
};

void AddConnector(HWND list, const char* text, int method)
{
    // The method goes to the index the list reports, not to an assumed last position, so text and
    // method stay together even in a list that sorts its entries.
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), method);
}

// Rebuilds the list from nothing. With an external library the eight ports are listed unprobed
// under the M_EXT methods; without one, only ports for which ProbeSerial gives a nonzero result
// appear. Work mode 1 leaves out ports and printer, so just File, Preview and NULL remain. Probing
// runs on the page's working channel, not on the driver's.
void FillConnectors(HWND page, DRV_O_Output& driverChannel, DRV_O_Output& state)
{
    HWND list = GetDlgItem(page, ID_CONNECTOR);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const bool library = driverChannel.GetExternalLibrary()[0] != '\0';
    if (driverChannel.GetWorkMode() != 1) {
        const std::string com = DRV_O_Text(1281, "COM");
        for (int i = 1; i <= 8; ++i) {
            char text[64];
            snprintf(text, sizeof(text), "%s%d", com.c_str(), i);
            // The eight external methods are consecutive: COM1 gives M_EXT1, COM3 gives M_EXT1 +
            // 2.
            if (library)
                AddConnector(list, text, DRV_O_Output::M_EXT1 - 1 + i);
            else if (state.ProbeSerial(i) != 0)
                AddConnector(list, text, i);
        }
        if (!library)
            AddConnector(list, DRV_O_Text(1269, "Printer Driver"), DRV_O_Output::M_PRINTER);
    }
    AddConnector(list, DRV_O_Text(1270, "File"), DRV_O_Output::M_FILE);
    AddConnector(list, DRV_O_Text(1271, "Preview"), DRV_O_Output::M_PREVIEW);
    AddConnector(list, DRV_O_Text(1272, "NULL"), DRV_O_Output::M_NULL);
}

// Steps 1, 3 and 4 of the opening: enabling, selection and texts from a channel.
void ShowConnection(HWND page, DRV_O_Output& from, const char* libraryName)
{
    // An empty library name disables the four library controls and leaves their texts as they are.
    const bool library = libraryName[0] != '\0';
    for (int id : {ID_LIBNAME, ID_LIBDIR, ID_BROWSE_LIB, ID_LIBLABEL})
        EnableWindow(GetDlgItem(page, id), library);
    HWND list = GetDlgItem(page, ID_CONNECTOR);
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    int selected = -1;
    // Compares the stored methods, not the texts, so the search does not depend on the language.
    // If no entry carries the channel's method, for example a port that was not listed, selected
    // stays -1.
    for (int i = count - 1; i >= 0; --i)
        if (static_cast<int>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == from.GetMethod()) {
            selected = i;
            break;
        }
    // An index of -1 clears the selection, which SelectedMethod then reports as M_NULL.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SetDlgItemTextA(page, ID_OUTFILE, from.GetOutFile());
    if (library) {
        SetDlgItemTextA(page, ID_LIBNAME, libraryName);
        SetDlgItemTextA(page, ID_LIBDIR, from.GetExternalDirectory());
    }
}

int SelectedMethod(HWND page)
{
    LRESULT sel = SendDlgItemMessageA(page, ID_CONNECTOR, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR)
        return DRV_O_Output::M_NULL;
    return static_cast<int>(SendDlgItemMessageA(page, ID_CONNECTOR, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

std::string ItemText(HWND page, int id)
{
    // Holds 260 characters and the terminator; longer text is cut there.
    char text[261];
    GetDlgItemTextA(page, id, text, sizeof(text));
    return text;
}

// The open-file dialog of the page's two Browse buttons; the chosen path upper-cased, or "".
std::string Browse(HWND page, uint16_t filterId, const char* filterFallback, const std::string& folder,
                   const std::string& name)
{
    // The filter, folder and file buffers are passed to the dialog as bare pointers, so they have
    // to live until GetOpenFileNameA returns.
    std::string filter = DRV_O_FileFilter(filterId, filterFallback);
    char file[280];
    char title[280];
    // The dialog reads this buffer as the proposed name and overwrites it with the full path of
    // the choice.
    snprintf(file, sizeof(file), "%s", name.c_str());
    snprintf(title, sizeof(title), "%s", name.c_str());
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = page;
    ofn.hInstance = DRV_O_OwnModule();
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof(title);
    ofn.lpstrInitialDir = folder.empty() ? "c:\\" : folder.c_str();
    // There is no OFN_FILEMUSTEXIST, so the user can type the name of an output file that does not
    // exist yet.
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    // Cancel and a failed dialog both end here; callers take the empty string as "leave the edit
    // alone".
    if (!GetOpenFileNameA(&ofn))
        return std::string();
    CharUpperA(file);
    return file;
}

// The folder keeps its trailing separator, so folder + name gives the path back: "C:/CUT/A.OUT"
// becomes "C:/CUT/" and "A.OUT". Without a separator the whole text is the name and the folder is
// empty, for which Browse starts in the root of drive C.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    size_t slash = path.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Used with two targets: the working channel when the page loses focus to another, and the sheet's
// channel on IDOK.
void CopyConnection(HWND page, DRV_O_Output& channel)
{
    channel.SetOutFile(ItemText(page, ID_OUTFILE).c_str());
    channel.SetExternalDirectory(ItemText(page, ID_LIBDIR).c_str());
}

int BaudButton(int rate)
{
    for (int i = 0; i < 11; ++i)
        if (BAUD_RATES[i] == rate)
            return 111 + i;
    // No button has id 0, so an unlisted rate leaves all rate buttons unchecked in ShowComm.
    return 0;
}

void ShowComm(HWND page, const DRV_O_Output& from)
{
    DRV_O_ComValues v = from.GetComValues();
    SetDlgItemInt(page, ID_INBUF, static_cast<UINT>(v.inBufSize), FALSE);
    SetDlgItemInt(page, ID_OUTBUF, static_cast<UINT>(v.outBufSize), FALSE);
    for (int id = 111; id <= 121; ++id)
        CheckDlgButton(page, id, id == BaudButton(v.baudRate) ? BST_CHECKED : BST_UNCHECKED);
    // Each group maps a value to a button by a fixed offset, and OnCommand subtracts the same
    // offset: 8 data bits is button 28, and button 28 gives 28 - 20 = 8. Change both places
    // together.
    CheckRadioButton(page, 25, 28, v.byteSize + 20);
    CheckRadioButton(page, 30, 32, v.stopBits + 30);
    CheckRadioButton(page, 40, 44, v.parity + 40);
    CheckRadioButton(page, 50, 52, v.protocol + 50);
}

// Opens from the sheet's channel, then works on State(): OnKillActive parks the edits there and
// OnSetActive shows them again. Only IDOK, sent by OnApply, writes to m_channel.
class ConnectionPage : public ChannelPage {
public:
    ConnectionPage(const DRV_O_PageTemplate& t, DRV_O_Output* channel) : ChannelPage(t, CONNECTION_HELP, channel) {}

protected:
    BOOL OnInit() override
    {
        DRV_O_Output& state = State();
        FillConnectors(m_hDlg, *m_channel, state);
        ShowConnection(m_hDlg, *m_channel, m_channel->GetExternalLibrary());
        // Has to happen in OnInit, since OnSetActive follows and shows the page again from the
        // working channel.
        state.CopySettings(*m_channel);
        return TRUE;
    }

    LONG_PTR OnSetActive() override
    {
        ShowConnection(m_hDlg, State(), State().GetExternalLibrary());
        return 0;
    }

    bool OnKillActive() override
    {
        State().SetMethod(SelectedMethod(m_hDlg));
        CopyConnection(m_hDlg, State());
        return false;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        const HWND page = m_hDlg;
        switch (id) {
        case ID_BROWSE_FILE: {
            std::string folder, name;
            std::string current = ItemText(page, ID_OUTFILE);
            SplitPath(current, folder, name);
            // An empty edit proposes a default name; its empty folder makes Browse start in the
            // root of drive C.
            if (current.empty())
                name = "PLOTCUT.OUT";
            std::string chosen = Browse(page, 1100, "DerOda Output Files (*.OUT)|*.out|All files (*.*)|*.*||", folder,
                                        name);
            if (!chosen.empty())
                SetDlgItemTextA(page, ID_OUTFILE, chosen.c_str());
            return TRUE;
        }
        case ID_BROWSE_LIB: {
            std::string chosen = Browse(page, 1099, "External Cutting Library (*.DLL)|*.DLL|All files (*.*)|*.*||",
                                        ItemText(page, ID_LIBDIR), ItemText(page, ID_LIBNAME));
            if (!chosen.empty()) {
                // Just the folder of the chosen file is taken over; the library name on the page
                // stays as it was.
                std::string folder, name;
                SplitPath(chosen, folder, name);
                SetDlgItemTextA(page, ID_LIBDIR, folder.c_str());
            }
            return TRUE;
        }
        case IDOK: {
            if (!m_channel)
                return TRUE;
            int method = SelectedMethod(page);
            // Printer, file, preview, NULL and the external methods fall outside this range and
            // are not probed.
            if (method >= DRV_O_Output::M_COM1 && method <= DRV_O_Output::M_COM8)
                State().ProbeSerial(method);
            CopyConnection(page, *m_channel);
            m_channel->SetMethod(method);
            return TRUE;
        }
        default:
            return FALSE;
        }
    }
};

// Each radio click goes straight into State(), which OnSetActive shows again. The two buffer sizes
// are read from their edits on IDOK.
class CommSettingsPage : public ChannelPage {
public:
    CommSettingsPage(const DRV_O_PageTemplate& t, DRV_O_Output* channel) : ChannelPage(t, COMM_HELP, channel) {}

protected:
    BOOL OnInit() override
    {
        ShowComm(m_hDlg, *m_channel);
        State().CopySettings(*m_channel);
        return TRUE;
    }

    LONG_PTR OnSetActive() override
    {
        ShowComm(m_hDlg, State());
        return 0;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        // A fresh copy for each command: one field is changed, then the whole set goes back at the
        // end. Ids outside the ranges return FALSE before that store.
        DRV_O_ComValues v = State().GetComValues();
        if (id >= 25 && id <= 28)
            v.byteSize = id - 20;
        else if (id >= 30 && id <= 32)
            v.stopBits = id - 30;
        else if (id >= 40 && id <= 44)
            v.parity = id - 40;
        else if (id >= 50 && id <= 52)
            v.protocol = id - 50;
        else if (id >= 111 && id <= 121)
            v.baudRate = BAUD_RATES[id - 111];
        else if (id == IDOK) {
            if (!m_channel)
                return TRUE;
            // Starts from the channel's current values so that fields without a control on this
            // page keep theirs.
            DRV_O_ComValues out = m_channel->GetComValues();
            // GetDlgItemInt gives 0 for text that is not an unsigned number.
            out.inBufSize = static_cast<int>(GetDlgItemInt(m_hDlg, ID_INBUF, nullptr, FALSE));
            out.outBufSize = static_cast<int>(GetDlgItemInt(m_hDlg, ID_OUTBUF, nullptr, FALSE));
            out.protocol = v.protocol;
            out.parity = v.parity;
            out.stopBits = v.stopBits;
            out.byteSize = v.byteSize;
            out.baudRate = v.baudRate;
            m_channel->SetComValues(out);
            return TRUE;
        } else
            return FALSE;
        State().SetComValues(v);
        return TRUE;
    }
};

}  // namespace

// The caller owns the returned page but still owns the channel too; the page only points to it.
std::unique_ptr<sv::PropertyPage> DRV_O_NewConnectionPage(const DRV_O_PageTemplate& t, DRV_O_Output* channel)
{
    return std::unique_ptr<sv::PropertyPage>(new ConnectionPage(t, channel));
}

std::unique_ptr<sv::PropertyPage> DRV_O_NewCommSettingsPage(const DRV_O_PageTemplate& t, DRV_O_Output* channel)
{
    return std::unique_ptr<sv::PropertyPage>(new CommSettingsPage(t, channel));
}
