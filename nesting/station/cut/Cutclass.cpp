#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/cut/HN_DeviceChoice.h"
#include "nesting/station/cut/HN_ModelessDialogs.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/cut/VacuumTable.h"
#include "common/CLS_Language.h"
#include "common/SvHeap.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"
#include "common/MTH_Units.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <commctrl.h>
#include <process.h>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

const int NestUnit = MTH_Units::MILS;

void InitDialog(HWND d, Cutclass& c);
bool CloseDialog(HWND d, Cutclass& c);
INT_PTR Command(HWND d, Cutclass& c, int id);

// The controls that SetControls switches, in the order of its table (the last three by its page
// column).
const int SwitchedIds[] = {IDC_CUT_START,    IDC_CUT_SETTINGS, IDC_CUT_NEWPAGE, IDC_CUT_CONTINUE,
                           IDC_CUT_PAUSE,    IDC_CUT_STOP,     IDC_CUT_PREVIEW, IDC_CUT_EXIT,
                           IDC_CUT_ALLPAGES, IDC_CUT_PAGEOPT,  IDC_CUT_PAGELIST};

int CutclassClosed(const Cutclass* c) { return c ? c->IsClosed() : 1; }

// The modeless cut dialog's object: made with the dialog and gone with it. The cutting object can
// go first (the station closing under a run, a cancelled session): it lets go of the dialog then,
// and the dialog answers nothing more of its own.
class CutDialog : public sv::DialogObject {
public:
    explicit CutDialog(Cutclass* cut) : m_cut(cut) {}

    // The object of a cut dialog; null for another window.
    static CutDialog* Of(HWND dialog) noexcept { return dynamic_cast<CutDialog*>(FromHandle(dialog)); }
    static void LetGo(HWND dialog) noexcept
    {
        if (auto* d = dynamic_cast<CutDialog*>(FromHandle(dialog)))
            d->m_cut = nullptr;
    }
    // A control of the dialog by its id, looked up once: under Wine every GetDlgItem asks the
    // server for the dialog's children.
    HWND Item(int id) noexcept
    {
        for (size_t i = 0; i < m_itemCount; ++i)
            if (m_items[i].id == id)
                return m_items[i].control;
        const HWND control = GetDlgItem(m_hDlg, id);
        if (m_itemCount < sizeof m_items / sizeof m_items[0])
            m_items[m_itemCount++] = {id, control};
        return control;
    }
    // The dialog of cut over owner; null when it could not be made.
    static HWND Open(Cutclass& cut, HWND owner)
    {
        auto* made = new (std::nothrow) CutDialog(&cut);
        if (!made)
            return nullptr;
        const HWND d = LangCreateDialogParam(MAKEINTRESOURCEA(IDD_CUTTING), owner, sv::OnScreenDlgProc<Cutclass::WP>,
                                             LPARAM(made));
        // The window owns its object from here on, unless it is already gone (or never was).
        made->m_opening = false;
        if (!d || made->m_gone)
            delete made;
        return d;
    }

protected:
    BOOL OnInit() override
    {
        for (int id : SwitchedIds)
            Item(id);
        // The loop hands the dialog its keys: Tab, Enter and Esc.
        HN_AddModelessDialog(m_hDlg);
        if (m_cut)
            InitDialog(m_hDlg, *m_cut);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override { return m_cut ? Command(m_hDlg, *m_cut, id) : FALSE; }

    void OnDestroy() override
    {
        HN_RemoveModelessDialog(m_hDlg);
        // Gone with its owner: the object keeps no handle of it.
        if (m_cut && m_cut->cutDialog == m_hDlg)
            m_cut->cutDialog = nullptr;
    }

    // The close box closes the dialog and tells the station.
    bool OnSysCommand(UINT command, LPARAM) override
    {
        if (!m_cut || command != SC_CLOSE)
            return false;
        HWND nest = m_cut->nestWindow;
        if (CloseDialog(m_hDlg, *m_cut))
            PostMessageA(nest, HN_WM_SESSION, CHA_CUTCLOSE, 0);
        return true;
    }

    // The dialog has no help of its own.
    bool OnHelp(UINT, WPARAM, LPARAM) override { return m_cut != nullptr; }
    void OnFinalMessage() override
    {
        if (m_opening)
            m_gone = true;
        else
            delete this;
    }

private:
    Cutclass* m_cut;
    bool m_opening = true;
    bool m_gone = false;
    struct Found { int id; HWND control; };
    Found m_items[16] = {};
    size_t m_itemCount = 0;
};


// A message box of the cutting session: owned by owner (none: the desktop), placed over the
// nest view by its split position.
int CutBox(HWND owner, const char* text, uint16_t captionId, const char* fallback, UINT style, int split = 0)
{
    const std::string caption = HN_String(captionId, fallback);
    if (!owner)
        return YrnMessageBox(nullptr, text, caption.c_str(), style, HN_ModuleInstance(), nullptr, YRNMB_CENTER_DESKTOP);
    YrnMsgBoxPlacement place{split, 0, owner};
    return YrnMessageBox(owner, text, caption.c_str(), style, HN_ModuleInstance(), &place, YRNMB_SPAN_X | YRNMB_SPAN_Y);
}

void CutBoxId(HWND owner, uint16_t textId, const char* textFallback, uint16_t captionId, const char* fallback,
              UINT style, int split = 0)
{
    const std::string text = HN_String(textId, textFallback);
    CutBox(owner, text.c_str(), captionId, fallback, style, split);
}

void Status(HWND dialog, uint16_t id, const char* fallback)
{
    SetDlgItemTextA(dialog, IDC_CUT_STATUS, HN_String(id, fallback).c_str());
}

void Enable(HWND dialog, int id, bool on)
{
    if (HWND c = GetDlgItem(dialog, id))
        EnableWindow(c, on ? TRUE : FALSE);
}

void ShowDeviceLine(HWND dialog, Cutclass& c)
{
    std::string job;
    const bool have = c.derOda && c.derOda->GetJobName(job);
    if (!have)
        job = HN_String(1131, "Job not defined!");
    const std::string line = std::string(c.deviceName) + ", " + job;
    SetDlgItemTextA(dialog, IDC_CUT_DEVICE, line.c_str());
}

// The first marked page from `from` on; -1 none.
int32_t NextMarked(const Cutclass& c, int32_t from)
{
    for (int32_t i = from; c.pages && i < c.pageCount; ++i)
        if (c.pages[i] && c.pages[i]->current)
            return i;
    return -1;
}

}  // namespace

Cutclass::Cutclass()
    : thread(0), vcdNumber(0), closed(1), deviceName{}, jobFile(), vacuum(nullptr), session(nullptr), state(0),
      dialog(nullptr), nestWindow(nullptr), running(0), pause(0), pageCapacity(0), pageCount(0), currentPage(0),
      plotSystem(1), preview(0), calibration(0), firstPointIntLines(1), zeroFilter(0), splitX(0), pieces(nullptr),
      pages(nullptr), vcd(0), derOda(), calibLineType(0), form(Form::Nesting), runParking(0), runParkX(0), runParkY(0),
      runBoxWindow(nullptr), runBoxSplit(0), stopRequested(0), piecesCut(0),
      wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)), cutDialog(nullptr)
{
    HN_SetCutclassClosedQuery(&CutclassClosed);
}

Cutclass::~Cutclass()
{
    // The worker goes first: it reads the pages and the interface object.
    if (WorkerAlive()) {
        runStopped = 1;
        stopRequested = 1;
        running = 0;
        pause = 0;
        if (wake)
            SetEvent(wake);
        // Not for the cutter's whole time-out when it takes nothing.
        if (derOda)
            derOda->CancelOutput(1);
    }
    JoinWorker();
    if (cutDialog && IsWindow(cutDialog)) {
        CutDialog::LetGo(cutDialog);
        DestroyWindow(cutDialog);
    }
    cutDialog = nullptr;
    FreePages();
    delete pieces;
    pieces = nullptr;
    derOda.reset();
    if (wake)
        CloseHandle(wake);
}

bool Cutclass::WorkerAlive() const
{
    return thread && WaitForSingleObject(HANDLE(thread), 0) == WAIT_TIMEOUT;
}

void Cutclass::JoinWorker()
{
    if (!thread)
        return;
    // A stopped run waits for the cutter to take its end, as long as the device's time-out; the
    // window's thread does not: stopped again, the end is given a moment only.
    if (runStopped && WorkerAlive()) {
        endGivenUp = 1;
        if (derOda)
            derOda->CancelOutput(1);
    }
    HANDLE h = HANDLE(thread);
    // The worker writes the dialog and notifies the nesting window synchronously: handle those
    // calls while waiting, nothing else.
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseWorkerHandle();
}

void Cutclass::CloseWorkerHandle()
{
    if (thread)
        CloseHandle(HANDLE(thread));
    thread = 0;
}

void Cutclass::RequestStop()
{
    runStopped = 1;
    stopRequested = 1;
    running = 0;
    if (wake)
        SetEvent(wake);
    // A write blocked on a cutter that takes nothing would hold the run for its whole time-out.
    if (derOda)
        derOda->CancelOutput(1);
}

bool Cutclass::MakeDerOda(int unit)
{
    derOda = HN_MakeCutDevice(unit);
    if (!derOda)
        return false;
    derOda->SelectVCD(vcd);
    derOda->NoCalibrateFn();
    derOda->SetWMode(0);
    return true;
}

void Cutclass::Begin(HN_NestSession* s, HWND window, int32_t number, const char* name, int32_t select,
                     const char* job)
{
    session = s;
    HN_NestView* v = s ? s->View() : nullptr;
    vacuum = v ? v->vacuum : nullptr;
    pageCapacity = pageCount = currentPage = 0;
    pages = nullptr;
    plotSystem = 1;
    closed = 0;
    preview = 0;
    state = StateOpen;
    running = 0;
    pause = 0;
    stopRequested = 0;
    vcdNumber = number;
    vcd = select;
    dialog = nestWindow = window;
    deviceName[0] = 0;
    if (name)
        snprintf(deviceName, sizeof deviceName, "%s", name);
    jobFile = job && job[0] ? job : "SV_Plot.bin";
}

void Cutclass::Open(HN_NestSession* s, HWND window, MK_LIST<HN_NestKus>* list, int32_t number,
                    const char* name, int32_t select, const char* job)
{
    log_debug("Cutclass->Open, start");
    JoinWorker();
    Reset();
    const Options* o = s ? s->options : nullptr;
    HN_NestView* v = s ? s->View() : nullptr;
    splitX = v ? v->windowOffsetX : 0;
    firstPointIntLines = o && o->system.FirstPointIntLines ? 1 : 0;
    zeroFilter = o && o->ZerroPosFilter ? 1 : 0;
    calibration = 0;
    form = Form::Nesting;
    Begin(s, window, number, name, select, job);
    char vcdText[32];
    snprintf(vcdText, sizeof vcdText, "VCD%d", int(vcdNumber));
    log_debug("Cutclass->Open(Open DERODA...), %s, %s, %s", "Sarvel\\DerOda", jobFile.c_str(), vcdText);
    if (!MakeDerOda(o ? o->BaseUnit : NestUnit)) {
        log_debug("Cutclass->Open, nema pamet");
        Reset();
        closed = 1;
        return;
    }
    if (list) {
        pieces = new (std::nothrow) MK_LIST<HN_NestKus>;
        if (pieces && list->GoHead()) {
            do {
                if (!pieces->Add(list->GetCurrent()))
                    break;
            } while (list->GoNext());
        }
        countedCut.assign(pieces ? size_t(pieces->GetCount()) : 0, 0);
        log_debug("Cutclass->Open(Open CUT dialog...)");
        cutDialog = CutDialog::Open(*this, dialog);
        if (!cutDialog) {
            Reset();
            closed = 1;
        }
    }
    log_debug("Cutclass->Open, stop");
}

void Cutclass::Calibrate(HN_NestSession* s, HWND window, int32_t number, const char* name, int32_t select,
                         const char* job, const tagAPOINT* points, int32_t count, int32_t lineType, Form f)
{
    log_debug("Cutclass->Calibrate, start");
    JoinWorker();
    Reset();
    const Options* o = s ? s->options : nullptr;
    calibration = 1;
    form = f;
    Begin(s, window, number, name, select, job);
    calibLineType = lineType;
    const bool digitizing = form == Form::Digitizing;
    if (!MakeDerOda(digitizing ? MTH_Units::CM : o ? o->BaseUnit : NestUnit)) {
        log_debug("Cutclass->Calibrate, nema pamet");
        Reset();
        closed = 1;
        return;
    }
    HN_VCDInfo info;
    if (!digitizing && !derOda->GetInfoVCD(vcd, NestUnit, info)) {
        CutBox(nullptr, derOda->GetErrorText().c_str(), 2709, "Sarvel Nesting", MB_ICONINFORMATION);
        // Closed again, so that the next cut is not refused as "already open".
        Reset();
        closed = 1;
        return;
    }
    HN_NestKus piece;
    piece.pointCount = piece.outerCount = count > 0 ? count : 0;
    piece.points = SvHeapAllocArray<tagAPOINT>(size_t(piece.pointCount) + 1);
    if (piece.points && points && count > 0)
        memcpy(static_cast<void*>(piece.points), points, size_t(count) * sizeof(tagAPOINT));
    if (!piece.points)
        piece.pointCount = piece.outerCount = 0;
    pieces = new (std::nothrow) MK_LIST<HN_NestKus>;
    if (pieces)
        pieces->Add(&piece);
    if (info.model == "Zund LC2400" && vacuum) {
        vacuum->CalibrationOnOff(nestWindow, vcd, 1);
        vacuum->FreeDerOda();
    }
    cutDialog = CutDialog::Open(*this, dialog);
    if (!cutDialog) {
        Reset();
        closed = 1;
    }
    log_debug("Cutclass->Calibrate, stop");
}

int Cutclass::AllocPages(int32_t n)
{
    if (n < 1)
        return 0;
    if (n > pageCapacity) {
        CutPage** grown = SvHeapAllocArray<CutPage*>(size_t(n));
        if (!grown)
            return 0;
        for (int32_t i = 0; pages && i < pageCapacity; ++i)
            grown[i] = pages[i];
        SvHeapFree(pages);
        pages = grown;
        pageCapacity = n;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!pages[i]) {
            pages[i] = new (std::nothrow) CutPage;
            if (!pages[i] || !pages[i]->pieces || !pages[i]->points)
                return 0;
        }
    }
    return 1;
}

int Cutclass::FreePages()
{
    for (int32_t i = 0; pages && i < pageCount && i < pageCapacity; ++i)
        delete pages[i];
    // Pages made beyond the count by a failed preparation go as well.
    for (int32_t i = pageCount; pages && i < pageCapacity; ++i)
        delete pages[i];
    SvHeapFree(pages);
    pages = nullptr;
    pageCapacity = 0;
    return 1;
}

int Cutclass::Reset()
{
    JoinWorker();
    FreePages();
    countedCut.clear();
    pageSource.clear();
    covers.clear();
    leaveOutCounted = false;
    delete pieces;
    pieces = nullptr;
    derOda.reset();
    return 1;
}

int Cutclass::PreparePages(HWND dialogWindow)
{
    const int32_t n = GetPageCount();
    if (!derOda)
        return 0;
    CutParams p{};
    derOda->InitDriver();
    HWND bar = GetDlgItem(dialogWindow, IDC_CUT_PROGRESS);
    if (form == Form::Digitizing) {
        // The marks go out as given: no back-cut, no transformation; the driver is all the
        // device is asked.
        p.scale = p.calibrationX = p.calibrationY = 1.0f;
        p.backCutAngle = -1.0f;
        bar = nullptr;
    } else if (!ReadCutParams(p, bar)) {
        return 0;
    }
    p.full = calibration ? 0 : 1;
    p.firstPointIntLines = firstPointIntLines;
    p.zeroFilter = zeroFilter;
    p.session = session;
    if (!AllocPages(n)) {
        HN_Beep();
        return 0;
    }
    pageCount = n;
    pageSource.clear();
    std::vector<std::string> unlabelled;
    if (pieces && pieces->GoHead()) {
        int32_t i = 0;
        do {
            const bool leftOut = leaveOutCounted && size_t(i) < countedCut.size() && countedCut[size_t(i)];
            if (!leftOut) {
                bool labelLeftOut = false;
                p.covers = size_t(i) < covers.size() ? &covers[size_t(i)] : nullptr;
                p.labelLeftOut = &labelLeftOut;
                if (pages[0]->AddPiece(pieces->GetCurrent(), p) < 0) {
                    HN_Beep();
                    return 0;
                }
                pageSource.push_back(i);
                // A piece not cut at all was named before the cut.
                if (labelLeftOut && session && std::find(uncut.begin(), uncut.end(), i) == uncut.end())
                    unlabelled.push_back(CutPieceName(*session, *pieces->GetCurrent()));
            }
            ++i;
            if (bar)
                SendMessageA(bar, PBM_STEPIT, 0, 0);
        } while (pieces->GoNext());
    }
    CutTellPieces(dialogWindow, 1148,
                  "%d piece(s) have no room for their label off the pieces laid on them: their label is left out:\r\n",
                  unlabelled, 1021, "Labeling");
    state = StatePrepared;
    return 1;
}

bool Cutclass::ReadCutParams(CutParams& p, HWND bar)
{
    p.backCutDistance = derOda->GetBackCutDistance(NestUnit);
    p.backCutAngle = derOda->GetBackCutAngle();
    p.scale = derOda->GetScale();
    p.calibrationX = derOda->GetCalibrationX();
    p.calibrationY = derOda->GetCalibrationY();
    p.originX = derOda->GetMoveOriginX(NestUnit);
    p.originY = derOda->GetMoveOriginY(NestUnit);
    HN_VCDInfo info;
    if (!derOda->GetInfoVCD(vcdNumber, NestUnit, info)) {
        CutBox(nullptr, derOda->GetErrorText().c_str(), 2709, "Sarvel Nesting", MB_ICONINFORMATION);
        return false;
    }
    p.waterjet = info.model == "WaterJet" ? 1 : 0;
    int32_t count = 0;
    if (pieces && pieces->GoHead()) {
        do
            ++count;
        while (pieces->GoNext());
    }
    SendMessageA(bar, PBM_SETRANGE32, 0, count);
    SendMessageA(bar, PBM_SETSTEP, 1, 0);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The "Cutting" dialog

void Cutclass::SetControls(HWND d, Controls s)
{
    //                     Start Settings NewPage Continue Pause Stop Preview Exit page
    static const bool table[][9] = {
        {1, 1, 0, 0, 0, 0, 1, 1, 1},  // created
        {0, 0, 0, 0, 1, 1, 0, 0, 0},  // run started
        {0, 0, 0, 0, 0, 0, 0, 0, 0},  // preview run started
        {0, 0, 0, 1, 0, 1, 0, 0, 0},  // pause pressed
        {0, 0, 0, 0, 1, 1, 0, 0, 0},  // continue or new page
        {1, 1, 0, 0, 0, 0, 1, 1, 1},  // stop pressed
        {0, 0, 1, 0, 0, 1, 0, 0, 0},  // ended, another page marked
        {1, 1, 0, 0, 0, 0, 1, 1, 1},  // ended, no page left
    };
    const bool* r = table[s];
    // Whether the dialog holds the keyboard: a button disabled below drops it.
    const HWND focus = GetFocus();
    const bool keys = focus ? focus == d || IsChild(d, focus) : GetActiveWindow() == d;
    // A control is told only when its state changes (a disabling sends WM_CANCELMODE even to a
    // disabled one), and found through the dialog's own list (each GetDlgItem is a server call
    // under Wine).
    CutDialog* o = CutDialog::Of(d);
    for (size_t i = 0; i < sizeof SwitchedIds / sizeof SwitchedIds[0]; ++i) {
        const bool on = r[i < 9 ? i : 8];
        if (HWND c = o ? o->Item(SwitchedIds[i]) : GetDlgItem(d, SwitchedIds[i]))
            if ((IsWindowEnabled(c) != FALSE) != on)
                EnableWindow(c, on ? TRUE : FALSE);
    }
    // The keyboard goes on to the next button that works, so that Tab, Enter and Esc keep
    // working through the run (the Start just pressed is disabled while the run goes).
    const HWND now = GetFocus();
    if (keys && (!now || !IsChild(d, now) || !IsWindowEnabled(now)))
        if (HWND next = GetNextDlgTabItem(d, now && IsChild(d, now) ? now : nullptr, FALSE))
            if (IsWindowEnabled(next))
                SendMessageA(d, WM_NEXTDLGCTL, WPARAM(next), TRUE);
}

namespace {

void InitDialog(HWND d, Cutclass& c)
{
    const int n = c.GetPageCount();
    if (HWND list = GetDlgItem(d, IDC_CUT_PAGELIST)) {
        SendMessageA(list, CB_RESETCONTENT, 0, 0);
        for (int i = 1; i <= n; ++i) {
            char t[16];
            snprintf(t, sizeof t, " %d", i);
            SendMessageA(list, CB_ADDSTRING, 0, LPARAM(t));
        }
        SendMessageA(list, CB_SETCURSEL, 0, 0);
    }
    CheckDlgButton(d, IDC_CUT_ALLPAGES, BST_CHECKED);
    if (n < 2)
        Enable(d, IDC_CUT_PAGEOPT, false);
    SetDlgItemInt(d, IDC_CUT_PAGECOUNT, UINT(n > 0 ? n : 0), FALSE);
    Enable(d, IDC_CUT_STOP, false);
    Enable(d, IDC_CUT_NEWPAGE, false);
    Enable(d, IDC_CUT_PAUSE, false);
    Enable(d, IDC_CUT_CONTINUE, false);
    if (c.derOda)
        c.derOda->InitDriver();
    ShowDeviceLine(d, c);
    RECT dr, nr;
    GetWindowRect(d, &dr);
    GetWindowRect(c.nestWindow, &nr);
    const int W = dr.right - dr.left, H = dr.bottom - dr.top;
    const int x = DeviceChoiceX(nr.left, nr.right, c.splitX, W);
    const int y = nr.top + (nr.bottom - nr.top - H) / 2;
    SetWindowPos(d, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (c.session && c.session->options) {
        System& sys = c.session->options->system;
        sys.CutWin.SetDefault(x, y, W, H);
        sys.Load(nullptr, nullptr, d, nullptr, nullptr, HN_CalibSide(c.session));
    }
}

// Cancel: refused while a run goes; otherwise the session ends and the dialog goes. True when
// the dialog was closed.
bool CloseDialog(HWND d, Cutclass& c)
{
    if (c.running == 1 || c.WorkerAlive()) {
        HN_Beep();
        MessageBeep(MB_ICONASTERISK);
        return false;
    }
    c.JoinWorker();
    c.closed = 1;
    c.preview = 0;
    if (c.session && c.session->options)
        c.session->options->system.Save(nullptr, nullptr, d, nullptr, nullptr, HN_CalibSide(c.session));
    c.Reset();
    c.cutDialog = nullptr;
    CutDialog::LetGo(d);
    DestroyWindow(d);
    return true;
}

void RunStart(HWND d, Cutclass& c, bool fromNewPage)
{
    const int r = c.StartCutting(d);
    if (r == 1) {
        Cutclass::SetControls(d, c.preview ? Cutclass::PreviewStarted : Cutclass::RunStarted);
        return;
    }
    if (r == -2) {
        const std::string t = c.derOda ? c.derOda->GetErrorText() : std::string();
        CutBox(d, t.c_str(), 1123, "Cutting error", MB_ICONSTOP, c.splitX);
    } else if (r == -4) {
        const std::string t = LangFormat(1143, "no tool for pen %d", int(c.noToolPen));
        CutBox(d, t.c_str(), 1123, "Cutting error", MB_ICONSTOP, c.splitX);
    } else {
        CutBoxId(d, 1137, "Unknown error", 1123, "Cutting error", MB_ICONSTOP, c.splitX);
    }
    if (!fromNewPage)
        Cutclass::SetControls(d, Cutclass::Created);
    c.preview = 0;
}

void OnStart(HWND d, Cutclass& c)
{
    log_debug("Cutclass->WP, butt START start");
    c.JoinWorker();
    // What an earlier run of the session cut goes again only as F9 lets a cut piece go: the
    // others alone, or all of them when the operator says so. A preview sends all, and a
    // station that is not cutting counts no piece cut.
    c.leaveOutCounted = false;
    if (!c.calibration && !c.preview && c.session && c.session->cuttingActive) {
        int32_t counted = 0;
        for (uint8_t k : c.countedCut)
            counted += k;
        const HN_Recut recut = HN_AskRecut(d, counted, int32_t(c.countedCut.size()));
        if (recut == HN_Recut::Nothing)
            return;
        c.leaveOutCounted = recut == HN_Recut::LeaveOutCut;
    }
    c.piecesCut = 0;
    Status(d, 1142, "Preparing data for cut ...");
    if (c.state != Cutclass::StateOpen) {
        c.FreePages();
        c.state = Cutclass::StateOpen;
    }
    if (!c.PreparePages(d)) {
        c.preview = 0;
        return;
    }
    if (IsDlgButtonChecked(d, IDC_CUT_ALLPAGES) == BST_CHECKED && GetDlgItem(d, IDC_CUT_ALLPAGES)) {
        for (int32_t i = 0; i < c.pageCount; ++i)
            c.pages[i]->SetCutMark(1);
        const int32_t first = NextMarked(c, 0);
        if (first < 0) {
            CutBoxId(d, 1132, "No pieces to cut !", 1123, "Cutting error", MB_ICONSTOP, c.splitX);
            c.preview = 0;
            return;
        }
        c.currentPage = first;
    } else {
        for (int32_t i = 0; i < c.pageCount; ++i)
            c.pages[i]->SetCutMark(0);
        HWND list = GetDlgItem(d, IDC_CUT_PAGELIST);
        // The module's template has no page list: its one page is taken.
        const LRESULT sel = list ? SendMessageA(list, CB_GETCURSEL, 0, 0) : 0;
        if (sel == CB_ERR || sel < 0 || sel >= c.pageCount) {
            HN_Beep();
            CutBoxId(d, 1133, "No page selected", 1123, "Cutting error", MB_ICONEXCLAMATION, c.splitX);
            c.preview = 0;
            return;
        }
        if (!c.pages[sel]->SetCutMark(1)) {
            CutBoxId(d, 1134, "No pieces in this page !", 1123, "Cutting error", MB_ICONSTOP, c.splitX);
            c.preview = 0;
            return;
        }
        c.currentPage = int32_t(sel);
    }
    if (c.preview)
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    RunStart(d, c, false);
}

void OnFinished(HWND d, Cutclass& c)
{
    c.JoinWorker();
    // A stop or a device error cleared running: the run ended short, and says so.
    const bool ended = c.running != 0;
    const int32_t next = ended ? NextMarked(c, 0) : -1;
    HN_Beep();
    MessageBeep(MB_OK);
    if (!ended) {
        const std::string line = c.runStopped
                                     ? LangFormat(2119, "Cutting stopped: %d pieces cut", int(c.piecesCut.load()))
                                     : LangFormat(2118, "Cutting not completed: %d pieces cut", int(c.piecesCut.load()));
        SetDlgItemTextA(d, IDC_CUT_STATUS, line.c_str());
        Cutclass::SetControls(d, Cutclass::EndedDone);
        c.running = 0;
        c.preview = 0;
        return;
    }
    if (next >= 0) {
        c.currentPage = next;
        Status(d, 2108, "Please, insert a new sheet of paper.");
        Cutclass::SetControls(d, Cutclass::EndedMore);
        return;
    }
    Status(d, 2107, "Cutting done");
    Cutclass::SetControls(d, Cutclass::EndedDone);
    c.running = 0;
    c.preview = 0;
}

INT_PTR Command(HWND d, Cutclass& c, int id)
{
    switch (id) {
    case IDC_CUT_START:
        OnStart(d, c);
        return TRUE;
    case CUT_CMD_RUN:
        RunStart(d, c, true);
        return TRUE;
    case IDC_CUT_PREVIEW:
        log_debug("Cutclass->WP ,button PREVIEW start");
        c.preview = 1;
        SendMessageA(d, WM_COMMAND, IDC_CUT_START, 0);
        return TRUE;
    case IDC_CUT_SETTINGS:
        c.JoinWorker();
        if (c.derOda) {
            c.derOda->Options(d, c.vcd, 0);
            c.derOda->InitDriver();
        }
        ShowDeviceLine(d, c);
        c.FreePages();
        c.state = Cutclass::StateOpen;
        return TRUE;
    case IDC_CUT_PAUSE:
        c.pause = 1;
        // A write blocked on the cutter is given up and sent again after the pause.
        if (c.derOda)
            c.derOda->CancelOutput(0);
        Cutclass::SetControls(d, Cutclass::Paused);
        return TRUE;
    case IDC_CUT_CONTINUE:
        c.pause = 0;
        if (c.wake)
            SetEvent(c.wake);
        Cutclass::SetControls(d, Cutclass::Continued);
        return TRUE;
    case IDC_CUT_STOP:
        // The worker stops the device itself after the point in progress, and then waits for
        // the cutter to take the pen up and the end of the run.
        if (c.WorkerAlive() && !c.preview)
            Status(d, 2120, "Waiting for the cutter to lift the knife ...");
        else
            Status(d, 2109, "Ready");
        c.RequestStop();
        c.preview = 0;
        // While the worker still runs its end sequence, nothing may start or close: the end of
        // the run enables the buttons again.
        Cutclass::SetControls(d, c.WorkerAlive() ? Cutclass::PreviewStarted : Cutclass::Stopped);
        return TRUE;
    case IDC_CUT_NEWPAGE:
        Cutclass::SetControls(d, Cutclass::Continued);
        c.JoinWorker();
        SendMessageA(d, WM_COMMAND, CUT_CMD_RUN, 0);
        return TRUE;
    case IDC_CUT_EXIT: {
        HWND nest = c.nestWindow;
        if (CloseDialog(d, c))
            PostMessageA(nest, HN_WM_SESSION, CHA_CUTCLOSE, 0);
        return TRUE;
    }
    case IDCANCEL: {
        // Esc, turned into a cancel by the dialog manager, closes the dialog as its close box
        // does: the station takes the end of the run, or its table would stay in the cutting
        // state. A cancel sent by the program closes the dialog alone.
        const bool byKey = GetKeyState(VK_ESCAPE) < 0;
        HWND nest = c.nestWindow;
        if (CloseDialog(d, c) && byKey)
            PostMessageA(nest, HN_WM_SESSION, CHA_CUTCLOSE, 0);
        return TRUE;
    }
    case CUT_CMD_FINISHED:
        OnFinished(d, c);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// The cut dialog's procedure: every message goes to the dialog's object (bound at
// WM_INITDIALOG, its creation parameter).
INT_PTR CALLBACK Cutclass::WP(HWND d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return sv::DialogObject::Proc(d, msg, wParam, lParam);
}

HN_Recut HN_AskRecut(HWND owner, int32_t counted, int32_t all)
{
    if (counted <= 0)
        return HN_Recut::All;
    const std::string caption = HN_String(2709, "Sarvel Nesting");
    const UINT place = owner ? YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y : YRNMB_CENTER_DESKTOP;
    if (counted >= all) {
        const std::string text = HN_String(2745, "The pieces on the table are cut already.\r\nCut them again?");
        log_debug("CutFce->Recut, all %d cut already", int(all));
        return YrnMessageBox(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, HN_ModuleInstance(),
                             owner, place) == IDYES
                   ? HN_Recut::All
                   : HN_Recut::Nothing;
    }
    const std::string text = LangFormat(
        2746, "%d of the %d pieces on the table are marked cut: they are left out of this cut.", int(counted), int(all));
    log_debug("CutFce->Recut, %d of %d cut already", int(counted), int(all));
    YrnMessageBox(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION, HN_ModuleInstance(), owner, place);
    return HN_Recut::LeaveOutCut;
}

int CuttingFinished(HWND dialogWindow, Cutclass* cut)
{
    if (cut)
        cut->SetFinished();
    SetWindowTextA(dialogWindow, HN_String(2112, "Cutting...").c_str());
    PostMessageA(dialogWindow, WM_COMMAND, CUT_CMD_FINISHED, cut ? LPARAM(cut->vcdNumber) : 0);
    return 1;
}

namespace {
// The model frees the sessions' cutting objects and the views' vacuum tables through these.
[[maybe_unused]] const bool g_releasesInstalled = [] {
    HN_SetCuttingRelease([](Cutclass* c) { delete c; });
    HN_SetVacuumRelease([](VacuumTable* t) {
        t->Close();
        delete t;
    });
    return true;
}();
}
