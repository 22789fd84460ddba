// The cutting object of one nesting window: the device chosen for a cutting session, the
// cutting interface opened on it, private copies of the pieces to cut, the page of device-ready
// points built from them, the modeless "Cutting" dialog and the flags through which that dialog
// steers the worker thread that cuts the page.
#pragma once
#include "nesting/station/model/CutPage.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_Notify.h"
#include "common/CLS_String.h"
#include "common/MK_LIST.h"
#include "common/Points.h"
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HN_NestKus;
struct HN_NestSession;
class VacuumTable;

// What CutPage::AddPiece needs of the device and the session.
// A piece laid on another, as of the cut: its points (nest coordinates) and how many of them
// are its outline.
struct CutCover
{
    std::vector<tagAPOINT> points;
    int32_t outerCount = 0;
};

struct CutParams
{
    float scale;
    float calibrationX;
    float calibrationY;
    float originX;          // thousandths of an inch
    float originY;
    float backCutDistance;  // thousandths of an inch
    float backCutAngle;
    int32_t waterjet;
    uint8_t full;           // 0 for a calibration session
    uint8_t firstPointIntLines;
    uint8_t zeroFilter;
    HN_NestSession* session;
    // The pieces laid on this one, kept off by its label (their leather: what shows through
    // their holes is free); none when null. labelLeftOut, when given, is set when the label
    // found no place off them.
    const std::vector<CutCover>* covers = nullptr;
    bool* labelLeftOut = nullptr;
};

// The cutting dialog's resource and controls.
enum : int {
    IDD_CUTTING = 6699,
    IDC_CUT_DEVICE = 1005,
    IDC_CUT_START = 1044,
    IDC_CUT_STOP = 1042,
    IDC_CUT_PAUSE = 1043,
    IDC_CUT_PREVIEW = 1045,
    IDC_CUT_SETTINGS = 1046,
    IDC_CUT_NEWPAGE = 1047,
    IDC_CUT_CONTINUE = 1048,
    IDC_CUT_EXIT = 1049,
    IDC_CUT_STATUS = 135,
    IDC_CUT_PAGE = 133,
    IDC_CUT_PIECE = 132,
    IDC_CUT_PROGRESS = 7000,
    IDC_CUT_PAGELIST = 1009,
    IDC_CUT_ALLPAGES = 1000,
    IDC_CUT_PAGEOPT = 1001,
    IDC_CUT_PAGECOUNT = 999,
    CUT_CMD_RUN = 2222,
    CUT_CMD_FINISHED = 9999,
};

class Cutclass {
public:
    enum State : uint16_t { StateOpen = 0, StatePrepared = 1, StateFinished = 2, StateCutting = 3 };
    // The station a calibration job serves. The digitizing station's job has no nesting session:
    // its interface object works in centimetres, its page holds the marks as they were given
    // (the device reads only the driver), and its dialog is handed to the entry loop's dialog
    // manager for its keys.
    enum class Form : uint8_t { Nesting, Digitizing };
    // The dialog's control states.
    enum Controls { Created, RunStarted, PreviewStarted, Paused, Continued, Stopped, EndedMore, EndedDone };

    Cutclass();
    ~Cutclass();
    Cutclass(const Cutclass&) = delete;
    Cutclass& operator=(const Cutclass&) = delete;

    void Open(HN_NestSession* session, HWND nestWindow, MK_LIST<HN_NestKus>* list, int32_t vcdNumber,
              const char* deviceName, int32_t vcdSelect, const char* jobFileName);
    void Calibrate(HN_NestSession* session, HWND nestWindow, int32_t vcdNumber, const char* deviceName,
                   int32_t vcdSelect, const char* jobFileName, const tagAPOINT* points, int32_t count,
                   int32_t lineType, Form form = Form::Nesting);
    int PreparePages(HWND dialogWindow);
    int AllocPages(int32_t n);
    int FreePages();
    int Reset();
    void SetCutting() { state = StateCutting; }
    void SetFinished() { state = StateFinished; }
    int GetPageCount() const { return pieces ? 1 : -1; }
    int IsClosed() const { return closed; }
    // The modeless dialog of the session; null when none is open.
    HWND GetDialog() const { return cutDialog; }

    // Connects the driver and starts the worker of the plot system on the current page: 1
    // started, -2 no connection, -3 no driver or no worker, -4 a drawn line of the page has a
    // pen that the job gives no tool (noToolPen names it; nothing is sent).
    int StartCutting(HWND dialogWindow);
    // The first pen of the page's drawn lines that the job serves with no tool; 0 none.
    int PenWithoutTool() const;
    // The worker of the last run exists and has not ended.
    bool WorkerAlive() const;
    // The piece at this place of the page is one of `uncut`.
    bool Uncut(int32_t piece) const
    {
        const int32_t i = Copy(piece);
        return std::find(uncut.begin(), uncut.end(), i) != uncut.end();
    }
    // The worker told the station the piece at this place of the page cut (not in a preview).
    void CountCut(int32_t piece)
    {
        const int32_t i = Copy(piece);
        if (i >= 0 && size_t(i) < countedCut.size())
            countedCut[size_t(i)] = 1;
    }
    // The place in `pieces` of the copy at this place of the page.
    int32_t Copy(int32_t piece) const
    {
        return piece >= 0 && size_t(piece) < pageSource.size() ? pageSource[size_t(piece)] : piece;
    }
    // Waits for the worker of the last run, handling the messages it sends meanwhile.
    void JoinWorker();
    // Stop: the worker stops its device after the point in progress and ends the run.
    void RequestStop();

    static INT_PTR CALLBACK WP(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
    // Enables the dialog's buttons for a situation.
    static void SetControls(HWND dialog, Controls situation);

    // The fields shared with the worker thread are atomic.
    uintptr_t thread;                 // handle of the last run's worker; 0 none
    int32_t vcdNumber;
    int32_t closed;
    char deviceName[65];
    CLS_String jobFile;
    VacuumTable* vacuum;
    HN_NestSession* session;
    std::atomic<uint16_t> state;
    HWND dialog;
    HWND nestWindow;
    std::atomic<int32_t> running;
    std::atomic<int32_t> pause;
    int32_t pageCapacity;
    int32_t pageCount;
    int32_t currentPage;
    int32_t plotSystem;
    std::atomic<int32_t> preview;
    uint8_t calibration;
    uint8_t firstPointIntLines;
    uint8_t zeroFilter;
    int32_t splitX;
    MK_LIST<HN_NestKus>* pieces;
    // The places in `pieces` of the copies that the overlap removal left with no cut of their
    // own (set by the cut entry after `Open`): what of their lines and drills lies outside the
    // pieces laid on them goes out, but they are not counted cut.
    std::vector<int32_t> uncut;
    // Per copy in `pieces` (set by the cut entry after `Open`): the pieces laid on it, which
    // its label keeps off.
    std::vector<std::vector<CutCover>> covers;
    // Per copy in `pieces`: a run of this session told the station it cut. The worker writes
    // it while it runs, the dialog reads it only once the worker has ended (Start joins it).
    std::vector<uint8_t> countedCut;
    // The copies the next preparation leaves out of the page (Start after a run that cut some
    // of them), and the copy of each piece of the page.
    bool leaveOutCounted = false;
    std::vector<int32_t> pageSource;
    CutPage** pages;
    int32_t vcd;
    std::unique_ptr<HN_CutDevice> derOda;

    // Run bookkeeping beyond the record: the line type of a calibration session's piece, the
    // stop request the worker answers, the event that wakes a paused worker, the dialog.
    int32_t calibLineType;
    Form form;
    // The pen a refused start found without a tool.
    int32_t noToolPen = 0;
    // What the worker needs of the options and the active window, taken when the run starts so
    // that it reads nothing the interface thread may change meanwhile.
    uint8_t runParking;
    int32_t runParkX;               // millimetres
    int32_t runParkY;
    HWND runBoxWindow;              // the tool-change box goes over this window's view
    int32_t runBoxSplit;
    // The progress bar's range as the start set it, for the worker's steps of the first piece.
    int32_t runRange = 0;
    std::atomic<int32_t> stopRequested;
    // The operator stopped the run (not a device error): the end says so and shows no error box.
    std::atomic<int32_t> runStopped{0};
    // The station closing under a stopped run gave its end up: no box waits for an answer then.
    std::atomic<int32_t> endGivenUp{0};
    // Pieces whose outline went out whole since Start: a run that ends short says how many.
    std::atomic<int32_t> piecesCut;
    HANDLE wake;
    HWND cutDialog;

private:
    void Begin(HN_NestSession* s, HWND window, int32_t number, const char* name, int32_t select, const char* job);
    bool MakeDerOda(int unit);
    // The device's page parameters into p, the progress bar set to the pieces; false (told)
    // when the device cannot be read.
    bool ReadCutParams(CutParams& p, HWND bar);
    void CloseWorkerHandle();
};

// What a cut does with the pieces a cut before it counted cut, asked before anything is sent
// (F9 on the nest, Start in the Cutting dialog): nothing counted, all go; some counted, the
// others go alone and the operator is told so; all counted, they go again only when the
// operator answers Yes. The boxes are owned by owner and centred over it.
enum class HN_Recut { All, LeaveOutCut, Nothing };
HN_Recut HN_AskRecut(HWND owner, int32_t counted, int32_t all);

// Repairs moves to the machine origin after a clean-up stage (dialog "ZERROFILT"); always 0.
int ZeroMoveFilter(HN_NestKus* piece, int stage);

// Turns the stretches of a's outline and of its pen lines and texts after it that run on or
// inside b into pen-up moves, and its drills there too; both outlines count once however often
// they are drawn, closed whether or not they end on their first point (a's outline comes out
// walked once and closed when it crosses b's). b's leather is its outline less its holes (its
// closed internal contours): what of a lies in a hole shows through it and is cut as it stands.
// An outline wholly on b's leather goes up as a whole: a is not cut. 1 done, -1 nothing of a lies in b (a unchanged), -2 more than 1000 crossings, -3
// out of memory (a unchanged then).
int CutOverlap(HN_NestKus* a, const HN_NestKus* b);

// The piece's outline once, however often the import drew it (a second pass over the first,
// with the same or other vertices, goes), so that the knife goes round it once; an outline that
// does not end on its first point is cut as drawn. 1 changed, 0 unchanged, -3 out of memory
// (unchanged).
int CutOutlineOnce(HN_NestKus* k);

// True when no point of the piece's outline after its first is a knife-down move.
bool CutOutlineRemoved(const HN_NestKus& k);

// Clips the pen lines after the outline (inner lines and contours; drills and texts stay) to
// the piece's own outline, so that no ink falls outside the piece: 1 clipped, 0 nothing lay
// outside (the piece unchanged), -3 out of memory (unchanged). contoursBeyond, when given, gets
// the number of closed inner contours that do not lie wholly inside the outline.
int CutClipInnerLines(HN_NestKus* k, int32_t* contoursBeyond = nullptr);

// Tells the operator before a cut which pieces (names, each with the number of its contours)
// have inner contours beyond their outline, and that what lies beyond is not cut.
void CutTellContoursBeyond(HWND window, const std::vector<std::string>& names);

// The piece as the operator knows it: its name and size.
std::string CutPieceName(const HN_NestSession& s, const HN_NestKus& k);

// A notice before a cut: the text of textId (a format of the number of pieces) and the names
// (the first 20), in a box of captionId; nothing when there are no names.
void CutTellPieces(HWND window, uint16_t textId, const char* text, const std::vector<std::string>& names,
                   uint16_t captionId, const char* caption);

// The end of a run (called last by every worker): the object finished, the dialog's caption
// "Cutting...", command 9999 with the VCD number posted to the dialog. Always 1.
int CuttingFinished(HWND dialogWindow, Cutclass* cut);

// Formats a status text into a buffer of at most 128 characters.
int FormatStatusText(char* buffer, const char* format, ...);

// The clean-up steps of AddPiece as they run (tests): called with the step's name before it.
using CutStepHook = void (*)(const char* step, const HN_NestKus* piece);
CutStepHook HN_SetCutStepHook(CutStepHook hook);

// The device point of a nest point: x * s * u * cx + ox * u * cx (u micrometres per thousandth of
// an inch), in single precision as the page is built.
void CutDeviceTransform(const CutParams& p, float* fx, float* fy, float* tx, float* ty);
// The device points of n nest points (attributes kept).
void CutTransformPoints(const CutParams& p, const tagAPOINT* in, tagAPOINT* out, int32_t n);
