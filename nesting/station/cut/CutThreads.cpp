// A cutting run: StartCutting connects the driver and starts the worker of the device's plot
// system; the worker sends the current page point by point, keeps the dialog's status line,
// counters and progress bar, tells the nesting window which piece is being cut and which is
// done, answers Pause and Stop, and ends the run with the parking move and CuttingFinished.
#include "nesting/station/cut/CutThreads.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/cut/VacuumTable.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <commctrl.h>
#include <process.h>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int FormatStatusText(char* buffer, const char* format, ...)
{
    if (!buffer)
        return 0;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(buffer, 128, format ? format : "", args);
    va_end(args);
    return n;
}

int CutLineTypeOf(const ATR& a, int32_t index, int32_t outerCount)
{
    if (index < outerCount)
        return 1;
    if (a.IsAnnotation())
        return 4;
    if (a.IsSt())
        return 2;
    if (a.IsDrill())
        return 3;
    if (a.IsAxis())
        return 6;
    if (a.IsText())
        return 0;
    return 5;
}

namespace {

const int NestUnit = MTH_Units::MILS;

enum Kind { ByPiece, InnerFirst, ToolSort, Calib };

std::string Text(uint16_t id, const char* fallback)
{
    return HN_String(id, fallback);
}

// What the status line shows for a failed send of a code.
std::string CodeText(int32_t code, bool byPass, bool* deviceError)
{
    *deviceError = false;
    if (code == 5)
        return Text(1116, "Waiting for device ...");
    if (code == 21)
        return Text(1115, "Timeout ...");
    if (code == 19 && byPass)
        return std::string();
    *deviceError = true;
    return Text(1117, "Device Error...");
}

class Run {
public:
    Run(Cutclass& c, Kind kind)
        : c_(c), kind_(kind), d_(c.derOda.get()), dlg_(c.dialog),
          main_(c.session ? HN_SessionFrame(*c.session) : nullptr), cutting_(Text(2112, "Cutting...")),
          preview_(c.preview != 0),
          // Looked up once: under Wine every GetDlgItem asks the server for the dialog's children.
          status_(GetDlgItem(dlg_, IDC_CUT_STATUS)), piece_(GetDlgItem(dlg_, IDC_CUT_PIECE)),
          pageLine_(GetDlgItem(dlg_, IDC_CUT_PAGE)), bar_(GetDlgItem(dlg_, IDC_CUT_PROGRESS)),
          // The first piece steps through the range the start gave the bar.
          range_(c.runRange)
    {
    }

    void Go()
    {
        if (c_.preview)
            SetThreadPriority(GetCurrentThread(),
                              kind_ == Calib ? THREAD_PRIORITY_HIGHEST
                              : kind_ == InnerFirst ? THREAD_PRIORITY_NORMAL
                                                    : THREAD_PRIORITY_TIME_CRITICAL);
        page_ = c_.pages && c_.currentPage >= 0 && c_.currentPage < c_.pageCount ? c_.pages[c_.currentPage] : nullptr;
        if (!page_ || !d_) {
            End();
            return;
        }
        if (kind_ == ByPiece || kind_ == Calib)
            PieceRun();
        else
            PassRun();
    }

private:
    // ---- the dialog and the nesting window

    void SetStatus(const std::string& t) { SetText(status_, t.c_str()); }
    // Every message to the dialog waits for the interface thread.
    static void SetText(HWND control, const char* t) { SendMessageA(control, WM_SETTEXT, 0, LPARAM(t)); }
    void SetPos(int32_t pos)
    {
        sentPos_ = pos;
        SendMessageA(bar_, PBM_SETPOS, WPARAM(pos), 0);
    }
    void ShowNormalStatus()
    {
        if (kind_ == ToolSort) {
            char t[128];
            FormatStatusText(t, "%s %d", cutting_.c_str(), tool_);
            SetStatus(t);
        } else {
            SetStatus(cutting_);
        }
    }
    void Counter()
    {
        char t[64];
        snprintf(t, sizeof t, "%d of %d", int(page_->currentPiece + 1), int(page_->count));
        SetText(piece_, t);
    }
    // The bar's step stays the 1 of the run's start (the bar is moved by position only), and a
    // bar at 0 is not told 0 again.
    void Range(int32_t n)
    {
        range_ = n;
        pos_ = 0;
        shown_ = 0;
        SendMessageA(bar_, PBM_SETRANGE32, 0, n);
        if (sentPos_ != 0)
            SetPos(0);
    }
    // One progress step. Every message to the dialog waits for the interface thread, so the bar
    // is told only when what it shows changes, at most every 50 ms, and at its end.
    void StepIt()
    {
        ++pos_;
        const int64_t shown = range_ > 0 ? int64_t(pos_) * 400 / range_ : 0;
        if (shown == shown_)
            return;
        const DWORD now = GetTickCount();
        if (pos_ < range_ && now - lastProgress_ < 50)
            return;
        shown_ = shown;
        lastProgress_ = now;
        SetPos(pos_);
    }
    void Notify(uint16_t code, int32_t piece)
    {
        if (kind_ == Calib || piece < 0 || piece >= page_->count)
            return;
        // A piece whose outline lies wholly on others is not counted cut (what of its drills and
        // lines lies outside them goes out).
        if (c_.Uncut(piece))
            return;
        if (code == 2) {
            // Cut once its bytes have left the program and the port, not when they were
            // written: a cutter that stops reading leaves them in the port's queue.
            uint64_t taken = 0, left = 0;
            counted_ = d_->OutputCounts(taken, left);
            waiting_.push_back({piece, taken});
            Confirm(left);
            return;
        }
        ConfirmSoFar();
        Tell(code, piece);
    }
    void Tell(uint16_t code, int32_t piece)
    {
        if (code == 2) {
            ++c_.piecesCut;
            if (!preview_)
                c_.CountCut(piece);
        }
        // A preview cuts nothing: the nest's pieces keep their state (a Stop in the preview
        // clears the cutting object's flag, so the run's own is asked).
        if (main_ && !preview_)
            SendMessageA(main_, HN_WM_SESSION, code, reinterpret_cast<LPARAM>(page_->pieces[piece]));
    }
    // The pieces whose last byte is among the first `left` bytes of the connection are cut (all
    // of them when the interface cannot count).
    void Confirm(uint64_t left)
    {
        size_t n = 0;
        while (n < waiting_.size() && (!counted_ || waiting_[n].end <= left))
            Tell(2, waiting_[n++].piece);
        waiting_.erase(waiting_.begin(), waiting_.begin() + std::ptrdiff_t(n));
    }
    // A piece finished that waits for its bytes to leave.
    void ConfirmSoFar()
    {
        uint64_t taken = 0, left = 0;
        if (!waiting_.empty() && d_->OutputCounts(taken, left))
            Confirm(left);
    }
    HN_NestKus* Piece(int32_t i) const { return i >= 0 && i < page_->count ? page_->pieces[i] : nullptr; }
    int32_t Passes(const HN_NestKus* k) const
    {
        return kind_ == Calib || !k ? 0 : std::max(HN_MaterialTable::GetTraverse(k->materialIndex), int32_t(0));
    }

    // ---- sending

    // A failed send: its text and two beeps when the device's state changed (not on every
    // retry); a device error stops the run. A busy or timed-out device is tried again after at
    // most RetryMs, sooner when Stop, Pause or Continue wakes the worker.
    void Failed(bool byPass)
    {
        // The stop gave up the write in flight: no device error.
        if (c_.runStopped)
            return;
        bool deviceError;
        const int32_t code = d_->GetError();
        const std::string t = CodeText(code, byPass, &deviceError);
        if (!errorShown_ || code != failedCode_) {
            SetStatus(t);
            HN_TwoBeeps();
        }
        errorShown_ = true;
        failedCode_ = code;
        if (deviceError && !byPass)
            c_.running = 0;
        else if (!byPass && c_.wake)
            WaitForSingleObject(c_.wake, RetryMs);
    }
    void Succeeded()
    {
        if (errorShown_) {
            ShowNormalStatus();
            errorShown_ = false;
        }
    }
    static const DWORD RetryMs = 100;
    static tagLPOINT Rounded(const tagAPOINT& p)
    {
        return tagLPOINT(int32_t(p.x + 0.5f), int32_t(p.y + 0.5f));
    }
    int LineType(const tagAPOINT& p, int32_t j, int32_t outer) const
    {
        if (kind_ == Calib)
            return CalibLineType();
        return CutLineTypeOf(p.atr, j, outer);
    }
    int CalibLineType() const { return c_.calibLineType == -1 ? 0 : c_.calibLineType; }
    // Point currentPoint of the current piece.
    void SendOne()
    {
        CutPage& P = *page_;
        const HN_NestKus* k = Piece(P.currentPiece);
        const tagAPOINT p = P.GetPoint(P.currentPiece, P.currentPoint);
        const int lt = LineType(p, P.currentPoint, k->outerCount);
        if (lt == 0 || (kind_ == ToolSort && ToolOf(P.currentPiece, P.currentPoint) != tool_)) {
            ++P.currentPoint;
            StepIt();
            return;
        }
        if (d_->WritePoint(Rounded(p), p.atr, lt) >= 1) {
            Succeeded();
            ++P.currentPoint;
            StepIt();
            return;
        }
        Failed(false);
    }
    // The calibration marks from currentPoint up to end, in batches: each mark goes to the
    // device as SendOne sends it, and a stop or pause ends a batch between two marks.
    static const int32_t MarksPerBatch = 1024;
    void SendMarks(int32_t end)
    {
        CutPage& P = *page_;
        const int lt = CalibLineType();
        const int32_t n = std::min(end - P.currentPoint, MarksPerBatch);
        if (lt == 0 || n < 1) {
            ++P.currentPoint;
            StepIt();
            return;
        }
        tagLPOINT points[MarksPerBatch];
        ATR atrs[MarksPerBatch];
        // The piece's points up to end lie within its outline.
        const tagAPOINT* from = P.points && P.points[P.currentPiece] ? P.points[P.currentPiece] + P.currentPoint : nullptr;
        for (int32_t k = 0; k < n; ++k) {
            const tagAPOINT p = from ? from[k] : tagAPOINT();
            points[k] = Rounded(p);
            atrs[k] = p.atr;
        }
        if (d_->WriteMarks(points, atrs, n, lt, &Run::MarkWritten, this) < 1)
            Failed(false);
    }
    // One mark of a batch went out: false when the run is to stop or pause before the next.
    static int MarkWritten(void* run)
    {
        Run& r = *static_cast<Run*>(run);
        r.Succeeded();
        ++r.page_->currentPoint;
        r.StepIt();
        return r.c_.running != 0 && r.c_.pause == 0;
    }
    // A pass-through command of the run's end or a tool change; a failure is told in a box.
    void SendCommand(const char* text)
    {
        if (d_->ByPass(text, int(strlen(text))) || c_.runStopped)
            return;
        bool deviceError;
        const std::string t = CodeText(d_->GetError(), true, &deviceError);
        HN_TwoBeeps();
        const std::string caption = HN_String(1123, "Cutting error");
        YrnMessageBox(dlg_, t.c_str(), caption.c_str(), MB_ICONSTOP, HN_ModuleInstance(), dlg_,
                      YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
    }
    // The park position in device steps into text, from format with the position first; false
    // (text untouched) when the device cannot be read.
    bool ParkText(char* text, size_t size, const char* format, int tool)
    {
        HN_VCDInfo info;
        if (!d_->GetInfoVCD(c_.vcd, NestUnit, info)) {
            const std::string caption = HN_String(2709, "Sarvel Nesting");
            YrnMessageBox(nullptr, d_->GetErrorText().c_str(), caption.c_str(), MB_ICONINFORMATION, HN_ModuleInstance(),
                          nullptr, YRNMB_CENTER_DESKTOP);
            return false;
        }
        const int x = c_.runParkX * info.resolution;
        const int y = c_.runParkY * info.resolution;
        snprintf(text, size, format, x, y, tool);
        return true;
    }
    bool UseParking() const { return c_.runParking != 0; }

    // ---- stop, pause and the end

    // false when the run is to end now (stop); paused is set when the step only waited.
    bool Checks(bool& paused)
    {
        paused = false;
        if (c_.running == 0) {
            if (c_.stopRequested.exchange(0))
                d_->Stop();
            const int n = c_.GetPageCount();
            for (int32_t i = 0; c_.pages && i < n && i < c_.pageCount; ++i)
                if (c_.pages[i])
                    c_.pages[i]->current = 0;
            return false;
        }
        if (c_.pause > 0) {
            int32_t one = 1;
            if (c_.pause == 1) {
                SetStatus(Text(2113, "Pause ..."));
                c_.pause.compare_exchange_strong(one, 2);
            }
            WaitForSingleObject(c_.wake, kind_ == ByPiece ? 100 : 10);
            paused = true;
        }
        return true;
    }
    void End()
    {
        if (page_) {
            page_->currentPiece = 0;
            page_->current = 0;
        }
        // After a stop the end waits for a cutter that reads slower than the line: the status
        // line says what for until the run's end says how it ended.
        const bool stopped = c_.runStopped != 0 && !preview_;
        SetText(status_, stopped ? Text(2120, "Waiting for the cutter to lift the knife ...").c_str() : " ");
        SetText(piece_, " ");
        SetText(pageLine_, " ");
        if (sentPos_ != 0)
            SetPos(0);
        if (d_) {
            d_->EndPage();
            if (UseParking()) {
                char text[128];
                snprintf(text, sizeof text, "%s", "PU 0,0;\r\n");
                ParkText(text, sizeof text, "PU %d,%d;\r\n", 0);
                SendCommand(text);
            }
            const bool closed = d_->CloseDriver() >= 1;
            const int32_t code = closed ? 0 : d_->GetError();
            // The close drains the port: the pieces whose bytes left are cut; a cut whose
            // last bytes did not leave is not completed.
            uint64_t taken = 0, left = 0;
            counted_ = d_->OutputCounts(taken, left);
            Confirm(left);
            if (!closed) {
                c_.running = 0;
            }
            // A stopped run's close fails when the cutter did not take the end in the device's
            // time-out: the status line says it was stopped, and a box that the knife may still
            // be down (not when the station closing under the run gave the end up).
            if (!closed && stopped && !c_.endGivenUp) {
                HN_TwoBeeps();
                const std::string caption = HN_String(2121, "Cutting stopped");
                YrnMessageBox(dlg_,
                              Text(2122, "The cutter has not taken the end of the run (the pen up) within its "
                                         "time-out: its knife may still be down.")
                                  .c_str(),
                              caption.c_str(), MB_ICONEXCLAMATION, HN_ModuleInstance(), dlg_,
                              YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
            } else if (!closed && !c_.runStopped) {
                const std::string caption = HN_String(1123, "Cutting error");
                YrnMessageBox(dlg_, d_->GetErrorTextOf(code).c_str(), caption.c_str(), MB_ICONSTOP,
                              HN_ModuleInstance(), dlg_, YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
            }
        }
        waiting_.clear();
        CuttingFinished(dlg_, &c_);
    }

    // ---- by piece and calibration

    void PieceRun()
    {
        CutPage& P = *page_;
        ShowNormalStatus();
        if (const HN_NestKus* k = Piece(P.currentPiece)) {
            if (kind_ == ByPiece)
                d_->SetMaterial(k->materialIndex);
            passes_ = Passes(k);
        }
        d_->NewPage(-1);
        Notify(1, P.currentPiece);
        internal_ = true;
        for (;;) {
            bool paused;
            if (!Checks(paused))
                break;
            if (paused)
                continue;
            if (!PieceStep())
                break;
        }
        End();
    }

    bool PieceStep()
    {
        CutPage& P = *page_;
        const HN_NestKus* k = Piece(P.currentPiece);
        if (!k)
            return false;
        const int32_t outer = k->outerCount, n = k->pointCount;
        if (!internal_ && P.currentPoint >= outer) {
            if (arcOpen_) {
                CloseRun(arcStart_, arcLast_);
                return true;
            }
            if (passes_ > 1) {
                --passes_;
                P.currentPoint = outer;
                internal_ = true;
                return true;
            }
            Notify(2, P.currentPiece);
            ++P.currentPiece;
            if (const HN_NestKus* next = Piece(P.currentPiece)) {
                P.currentPoint = next->outerCount;
                Notify(1, P.currentPiece);
                d_->SetMaterial(next->materialIndex);
                passes_ = Passes(next);
                internal_ = true;
                ShowNormalStatus();
                Counter();
                Range(next->pointCount);
            } else {
                Range(10);
            }
            return true;
        }
        if (internal_ && P.currentPoint >= n) {
            if (arcOpen_) {
                CloseRun(arcStart_, arcLast_);
                return true;
            }
            P.currentPoint = 0;
            internal_ = false;
            return true;
        }
        if (kind_ == Calib) {
            SendMarks(internal_ ? n : outer);
            return true;
        }
        ArcPoint(*k);
        return true;
    }

    // The arc rules of the by-piece run for the point at currentPoint.
    void ArcPoint(const HN_NestKus& k)
    {
        CutPage& P = *page_;
        const int32_t j = P.currentPoint;
        const tagAPOINT p = P.GetPoint(P.currentPiece, j);
        if (CutLineTypeOf(p.atr, j, k.outerCount) == 0) {
            // Texts take no part in a run.
            ++P.currentPoint;
            StepIt();
            return;
        }
        if (p.atr.IsArc()) {
            if (p.atr.IsPen()) {
                if (!arcOpen_) {
                    arcOpen_ = true;
                    arcStart_ = j;
                }
                arcLast_ = j;
                ++P.currentPoint;
                return;
            }
            const bool previousArc = j > 0 && P.GetPoint(P.currentPiece, j - 1).atr.IsArc();
            if ((!internal_ && j == 0 && !arcOpen_) || (!arcOpen_ && !previousArc)) {
                arcOpen_ = true;
                arcStart_ = arcLast_ = j;
                ++P.currentPoint;
                return;
            }
        }
        if (arcOpen_) {
            CloseRun(arcStart_, arcLast_);
            return;
        }
        SendOne();
    }

    // The run's points go one by one as plain points.
    void Plain(int32_t s, int32_t e)
    {
        CutPage& P = *page_;
        tagAPOINT* pts = P.points[P.currentPiece];
        for (int32_t j = s; j <= e; ++j)
            pts[j].atr.SetArc(0);
        P.currentPoint = s;
        arcOpen_ = false;
    }

    static float Det(const tagAPOINT& S, const tagAPOINT& M, const tagAPOINT& E)
    {
        return (M.y - E.y) * (M.x - S.x) + (E.x - M.x) * (M.y - S.y);
    }

    void CloseRun(int32_t s, int32_t e)
    {
        CutPage& P = *page_;
        const int32_t i = P.currentPiece;
        if (e - s < 2) {
            Plain(s, e);
            return;
        }
        const tagAPOINT S = P.GetPoint(i, s), E = P.GetPoint(i, e);
        const int32_t m = s + (e - s) / 2;
        const tagAPOINT M = P.GetPoint(i, m);
        tagAPOINT Ec = E;
        bool circle = false;
        float d = Det(S, M, E);
        if (d == 0.0f) {
            // A run that closes on itself is a full circle: its centre from the point before
            // the last.
            if (std::fabs(S.x - E.x) < 0.1f && std::fabs(S.y - E.y) < 0.1f && m < e - 1) {
                Ec = P.GetPoint(i, e - 1);
                circle = true;
                d = Det(S, M, Ec);
            }
            if (d == 0.0f) {
                Plain(s, e);
                return;
            }
        }
        const float t = ((Ec.x - S.x) * (S.x - M.x) + (Ec.y - S.y) * (S.y - M.y)) / (2.0f * d);
        const tagLPOINT C(int32_t((Ec.x + M.x) / 2.0f + (M.y - Ec.y) * t), int32_t((Ec.y + M.y) / 2.0f + (Ec.x - M.x) * t));
        const ATR centreAtr = circle ? Ec.atr : M.atr;
        const tagLPOINT dir(int32_t(M.x), int32_t(M.y));
        if (d_->WriteArc(Rounded(S), S.atr, C, centreAtr, Rounded(E), E.atr, dir, 1) >= 1) {
            Succeeded();
            StepIt();
            P.currentPoint = e + 1;
            arcOpen_ = false;
            return;
        }
        // As for a point: a full queue or a time-out retries the run, anything else stops.
        Failed(false);
    }

    // ---- internal lines first, and tool sort

    void PassRun()
    {
        CutPage& P = *page_;
        if (kind_ == ToolSort) {
            tools_ = d_->ToolSort_GetMaxTools();
            position_ = 0;
            tool_ = d_->ToolSort_GetTool(0);
            RealTools();
        }
        ShowNormalStatus();
        if (const HN_NestKus* k = Piece(P.currentPiece)) {
            passes_ = Passes(k);
            d_->SetMaterial(k->materialIndex);
        }
        d_->NewPage(-1);
        Notify(1, P.currentPiece);
        pass_ = 0;
        bool go = kind_ != ToolSort || SkipEmptyPositions();
        while (go) {
            bool paused;
            if (!Checks(paused))
                break;
            if (paused)
                continue;
            go = PassStep();
        }
        End();
    }

    int32_t PartStart(const HN_NestKus& k) const { return pass_ == 0 ? k.outerCount : 0; }
    int32_t PartEnd(const HN_NestKus& k) const { return pass_ == 0 ? k.pointCount : k.outerCount; }

    void NewPiece()
    {
        CutPage& P = *page_;
        const HN_NestKus* k = Piece(P.currentPiece);
        if (!k)
            return;
        passes_ = Passes(k);
        d_->SetMaterial(k->materialIndex);
        P.currentPoint = PartStart(*k);
        if (PartEnd(*k) > PartStart(*k)) {
            ShowNormalStatus();
            Counter();
            Range(pass_ == 0 ? (kind_ == ToolSort ? k->pointCount : k->pointCount - k->outerCount) : k->outerCount);
        }
    }

    bool PassStep()
    {
        CutPage& P = *page_;
        const HN_NestKus* k = Piece(P.currentPiece);
        if (!k)
            return false;
        if (P.currentPoint >= PartEnd(*k)) {
            if (passes_ > 1) {
                --passes_;
                P.currentPoint = PartStart(*k);
                return true;
            }
            if (pass_ == 1 && (kind_ != ToolSort || position_ >= tools_ - 1))
                Notify(2, P.currentPiece);
            ++P.currentPiece;
            if (Piece(P.currentPiece)) {
                if (pass_ == 0 && kind_ != ToolSort)
                    Notify(1, P.currentPiece);
                NewPiece();
                return true;
            }
            if (pass_ == 0) {
                pass_ = 1;
                P.currentPiece = 0;
                NewPiece();
                return true;
            }
            if (kind_ != ToolSort || position_ >= tools_ - 1)
                return false;
            NextPosition();
            return SkipEmptyPositions();
        }
        SendOne();
        return true;
    }

    // The tool of every point of the page, asked once: the job does not change during a run.
    void RealTools()
    {
        CutPage& P = *page_;
        real_.assign(size_t(P.count), {});
        std::vector<std::pair<int64_t, int>> known;
        for (int32_t i = 0; i < P.count; ++i) {
            const HN_NestKus* k = P.pieces[i];
            real_[size_t(i)].resize(size_t(std::max(k->pointCount, int32_t(0))), -1);
            for (int32_t j = 0; j < k->pointCount; ++j) {
                const tagAPOINT p = P.GetPoint(i, j);
                const int lt = CutLineTypeOf(p.atr, j, k->outerCount);
                if (lt == 0)
                    continue;
                const int64_t key = (int64_t(p.atr.GetTypPenAll()) << 8) | lt;
                int tool = -1;
                for (const auto& kt : known)
                    if (kt.first == key)
                        tool = kt.second;
                if (tool < 0) {
                    tool = d_->GetRealTool(p.atr.GetTypPenAll(), lt);
                    known.emplace_back(key, tool);
                }
                real_[size_t(i)][size_t(j)] = tool;
            }
        }
    }
    int ToolOf(int32_t i, int32_t j) const
    {
        return size_t(i) < real_.size() && size_t(j) < real_[size_t(i)].size() ? real_[size_t(i)][size_t(j)] : -1;
    }
    bool PositionHasPoints() const
    {
        for (const auto& piece : real_)
            for (int t : piece)
                if (t == tool_)
                    return true;
        return false;
    }
    // Positions whose tool cuts nothing are passed in one check, their pauses kept; at the last
    // position every piece is reported cut. false when the run ends.
    bool SkipEmptyPositions()
    {
        while (!PositionHasPoints()) {
            if (position_ >= tools_ - 1) {
                for (int32_t i = 0; i < page_->count; ++i)
                    Notify(2, i);
                return false;
            }
            bool paused;
            if (!Checks(paused))
                return false;
            NextPosition();
        }
        return true;
    }
    void NextPosition()
    {
        CutPage& P = *page_;
        if (d_->ToolSort_GetToolPause(position_))
            ToolChange(tool_);
        ++position_;
        tool_ = d_->ToolSort_GetTool(position_);
        pass_ = 0;
        P.currentPiece = 0;
        NewPiece();
        ShowNormalStatus();
    }
    void ToolChange(int finished)
    {
        char text[256];
        if (!UseParking()) {
            snprintf(text, sizeof text, "PU;DT 33;MS TOOL %d COMPLETED!;\r\n", finished);
        } else {
            snprintf(text, sizeof text, "%s", "PU 0,0;\r\n");
            ParkText(text, sizeof text, "PU %d,%d;DT 33;MS TOOL %d COMPLETED!;\r\n", finished);
        }
        SendCommand(text);
        SetStatus(Text(2113, "Pause ..."));
        const std::string box = LangFormat(1118, "Tool %d completed, pause, press OK to continue", finished);
        const std::string caption = HN_String(1119, "Tool change");
        YrnMsgBoxPlacement place{c_.runBoxSplit, 0, c_.runBoxWindow ? c_.runBoxWindow : dlg_};
        YrnMessageBox(dlg_, box.c_str(), caption.c_str(), MB_ICONEXCLAMATION, HN_ModuleInstance(), &place,
                      YRNMB_SPAN_X | YRNMB_SPAN_Y);
    }

    Cutclass& c_;
    Kind kind_;
    HN_CutDevice* d_;
    HWND dlg_;
    HWND main_;
    std::string cutting_;
    bool preview_;  // taken at the start: the dialog's Stop clears the cutting object's
    HWND status_;
    HWND piece_;
    HWND pageLine_;
    HWND bar_;
    int32_t sentPos_ = 0;  // the bar's position as last told (the run's start sets 0)
    CutPage* page_ = nullptr;
    bool errorShown_ = false;
    int32_t failedCode_ = 0;
    int32_t range_ = 0;
    int32_t pos_ = 0;
    int64_t shown_ = 0;
    DWORD lastProgress_ = 0;
    int32_t passes_ = 0;
    bool internal_ = true;
    bool arcOpen_ = false;
    int32_t arcStart_ = 0;
    int32_t arcLast_ = 0;
    int pass_ = 0;
    int tools_ = 0;
    int position_ = 0;
    int tool_ = 0;
    std::vector<std::vector<int>> real_;
    // Pieces sent whole whose bytes have not all left yet: the piece and the connection's byte
    // count at its end.
    struct Waiting { int32_t piece; uint64_t end; };
    std::vector<Waiting> waiting_;
    bool counted_ = false;  // the interface counts the bytes that left
};

unsigned RunThread(void* cut, Kind kind)
{
    Cutclass* c = static_cast<Cutclass*>(cut);
    try {
        Run(*c, kind).Go();
    } catch (...) {
        log_debug("ILCCut->thread, exception");
        CuttingFinished(c->dialog, c);
    }
    return 0;
}

}  // namespace

unsigned __stdcall CutByPieceThread(void* cut) { return RunThread(cut, ByPiece); }
unsigned __stdcall CutInnerFirstThread(void* cut) { return RunThread(cut, InnerFirst); }
unsigned __stdcall CutToolSortThread(void* cut) { return RunThread(cut, ToolSort); }
unsigned __stdcall CutCalibThread(void* cut) { return RunThread(cut, Calib); }

int Cutclass::PenWithoutTool() const
{
    const CutPage* page = pages && currentPage >= 0 && currentPage < pageCount ? pages[currentPage] : nullptr;
    if (!page || !derOda)
        return 0;
    std::vector<int64_t> asked;  // pen << 8 | line type, each asked once
    for (int32_t i = 0; i < page->count; ++i) {
        const HN_NestKus* k = page->pieces[i];
        for (int32_t j = 0; k && j < k->pointCount; ++j) {
            const tagAPOINT p = page->GetPoint(i, j);
            const int lt = CutLineTypeOf(p.atr, j, k->outerCount);
            if (lt == 0 || !p.atr.IsPen())
                continue;
            const int64_t key = (int64_t(p.atr.GetTypPenAll()) << 8) | lt;
            if (std::find(asked.begin(), asked.end(), key) != asked.end())
                continue;
            asked.push_back(key);
            if (const int pen = derOda->PenWithoutTool(p.atr.GetTypPenAll(), lt))
                return pen;
        }
    }
    return 0;
}

int Cutclass::StartCutting(HWND dialogWindow)
{
    log_debug("ILCCut->StartCutting, start");
    JoinWorker();
    dialog = dialogWindow;
    CutPage* page = pages && currentPage >= 0 && currentPage < pageCount ? pages[currentPage] : nullptr;
    const HN_NestKus* first = page && page->currentPiece >= 0 && page->currentPiece < page->count
                                  ? page->pieces[page->currentPiece]
                                  : nullptr;
    if (page && first)
        page->currentPoint = first->outerCount;
    pause = 0;
    running = 0;
    stopRequested = 0;
    runStopped = 0;
    endGivenUp = 0;
    const Options* o = session ? session->options : nullptr;
    runParking = o && o->Use_Parking ? 1 : 0;
    runParkX = o ? o->XParkPos_mm : 0;
    runParkY = o ? o->YParkPos_mm : 0;
    const HN_NestSession* active = g_NestSessions.GetActive();
    const HN_NestView* activeView = active ? active->View() : nullptr;
    runBoxWindow = active ? HN_SessionFrame(*active) : nullptr;
    runBoxSplit = activeView ? activeView->windowOffsetX : 0;
    if (!derOda || !derOda->InitDriver())
        return -3;
    // A line whose pen the job serves with no tool would go out as moves only: the run would
    // "cut" nothing and end as done. Said before anything is sent.
    noToolPen = calibration ? 0 : PenWithoutTool();
    if (noToolPen) {
        log_debug("ILCCut->StartCutting, no tool for pen %d", int(noToolPen));
        return -4;
    }
    log_debug("ILCCut->StartCutting, start ->preview %s", preview ? "ON" : "OFF");
    derOda->SetUsePreview(preview ? 1 : 0);
    if (derOda->ConnectDriver(dialog, 1) < 1)
        return -2;
    SetCutting();
    running = 1;
    if (!preview && vacuum && vacuum->IsActive()) {
        auto send = [this](const char* text) {
            if (derOda->ByPass(text, int(strlen(text))))
                return;
            bool deviceError;
            const std::string t = CodeText(derOda->GetError(), true, &deviceError);
            SetDlgItemTextA(dialog, IDC_CUT_STATUS, t.c_str());
            HN_TwoBeeps();
            if (deviceError)
                running = 0;
        };
        for (int r = 0; r < VacuumTable::Rows; ++r) {
            char line[50];
            snprintf(line, sizeof line, "XX 20,%d,%d;\r\n", r, int(vacuum->GetOffMask(r)));
            send(line);
        }
        send("SD 100;\r\n");
    }
    SetDlgItemTextA(dialog, IDC_CUT_STATUS, Text(2110, "Cutting initialization ...").c_str());
    char t[64];
    snprintf(t, sizeof t, "1 of %d", page ? int(page->count) : 0);
    SetDlgItemTextA(dialog, IDC_CUT_PIECE, t);
    snprintf(t, sizeof t, "%d of %d", int(currentPage + 1), int(pageCount));
    SetDlgItemTextA(dialog, IDC_CUT_PAGE, t);
    SetWindowTextA(dialog, Text(2111, "Cutting to port ...").c_str());
    plotSystem = derOda->GetPlotSystem();
    int32_t range = 100;
    if (first && plotSystem == 1)
        range = first->pointCount;
    else if (first && (plotSystem == 2 || plotSystem == 3))
        range = first->pointCount - first->outerCount;
    runRange = range;
    HWND bar = GetDlgItem(dialog, IDC_CUT_PROGRESS);
    SendMessageA(bar, PBM_SETRANGE32, 0, range);
    SendMessageA(bar, PBM_SETSTEP, 1, 0);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    unsigned(__stdcall * proc)(void*) = CutByPieceThread;
    if (calibration) {
        proc = CutCalibThread;
    } else {
        log_debug("ILCCut->StartCutting, start of %d", int(plotSystem));
        if (plotSystem == 2)
            proc = CutInnerFirstThread;
        else if (plotSystem == 3 || plotSystem == 4)
            proc = CutToolSortThread;
    }
    const uintptr_t h = _beginthreadex(nullptr, 0, proc, this, 0, nullptr);
    if (!h) {
        running = 0;
        derOda->CloseDriver();
        return -3;
    }
    thread = h;
    log_debug("ILCCut->StartCutting, stop");
    return 1;
}
