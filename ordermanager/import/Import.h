// Imports of piece outlines into orders: every format is first converted into an import cut
// file, from which the current order takes its pieces; and the way back, an order written out to
// a cut file, and the stored copies of its source cut files renewed.
#pragma once
#include "ordermanager/OM_App.h"
#include "common/IOKUS.h"
#include <windows.h>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class DRV_Father;
class DRV_HPGL;
class DRV_PltCut;

constexpr size_t kImportNameSize = 800;  // the file-name buffer of every importer

namespace imp {

// The file an importer writes its pieces into. `wanted` is overwritten unless it is the
// import's own source or a source cut file of either open order whose copy is not stored yet;
// then the first free "-1", "-2", ... name before the extension is created (CREATE_NEW). Empty
// when no file can be had.
std::string ImportCutFileName(const std::string& wanted, const std::string& source);
// True when the import cut file of `source` (wanted or one of its "-n" forms) is already a
// source of the current order: the import is then refused before anything is converted.
bool AlreadyImported(const std::string& wanted, const std::string& source);
// Notes which source an import cut file was made from, for AlreadyImported.
void RememberSource(const std::string& cutFile, const std::string& source);
// The file the operator chose that an import cut file was made from (upper case), or the cut
// file itself: what a message about the import names.
std::string SourceOf(const std::string& cutFile);
// Shows 12069 for the file and gives true when AlreadyImported.
bool RefuseSecondImport(HWND owner, const std::string& wanted, const std::string& source);
// The end of a conversion run in the progress dialog (1 done, 400 unreadable source, 300 no cut
// file, kRefused): logged as `area`, a failure told and the source put back into the buffer; 1 or 0.
int ConversionResult(HWND owner, int result, char* name, const std::string& source, const char* area);
// The folder of a path with its backslash; the name without folder and extension.
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);
// What a conversion writes: the import cut file's job name and first job text, how each piece
// read is completed (points read, filtered), and the job text of the end from the first
// piece's style.
// Thrown by a conversion's completion of a piece holding a number that no cut file can (`what`
// in words: the field and what is wrong with it): the import is refused whole and its cut file
// removed.
struct Refused {
    std::string what;
};
struct ImportWriting {
    std::string target, jobName, firstText;
    std::function<void(CLS_IOKUS&)> complete;
    std::function<std::string(const std::string& firstStyle)> endText;
};
// Writes every piece of the reader into the import cut file, the bar stepped from p of 2p:
// 1 written (the buffer then names the file), 400 a read failed, 300 the file cannot be written,
// kRefused a piece held a number no cut file can (ConversionResult names the file, the piece
// and the field). A piece with a point that is no number or lies beyond what a cut file holds
// is refused so, whatever its reader.
constexpr int kRefused = 401;
int WriteImportCutFile(HWND dialog, DRV_Father& reader, const ImportWriting& w, int p,
                       const std::string& source, char* name);
// The percent text (control 1004) and the bar (1003) of the progress dialog, when there is one.
void Percent(HWND dialog, int percent);
void BarRange(HWND dialog, int low, int high, int position);
void BarStep(HWND dialog);

// A long loop's progress: every step is counted, but the bar and the percentage are drawn, and
// waiting messages handled, at most every kPaceMs: each redraw or peek is a round trip to the
// window system and costs more than a piece. The last state is drawn when the pacer ends.
class ProgressPacer {
public:
    static constexpr DWORD kPaceMs = 50;
    explicit ProgressPacer(HWND dialog);
    ~ProgressPacer();
    ProgressPacer(const ProgressPacer&) = delete;
    ProgressPacer& operator=(const ProgressPacer&) = delete;
    // One step of the bar, the percentage shown beside it.
    void Step(int percent);
    // The messages waiting for this thread, when due.
    void Pump();
    // The bar and the percentage drawn now.
    void Show();

private:
    HWND dialog_;
    int pendingSteps_ = 0;
    int percent_ = -1;
    int shownPercent_ = -1;
    DWORD lastShown_;
    DWORD lastPumped_;
};

// The pieces an import read but did not take, with why, for the one message at its end.
class LeftOut {
public:
    // The piece named as "name size width", the reason string id (its English text when the
    // language library has none).
    void Add(const CLS_IOKUS& piece, uint16_t reasonId, const char* reason);
    void Add(const std::string& piece, const std::string& reason);
    bool Empty() const { return lines_.empty(); }
    size_t Count() const { return lines_.size(); }
    // "These pieces were not taken:" and a line per piece (the first 20, then how many more).
    std::string Text() const;

private:
    std::vector<std::string> lines_;
};

}  // namespace imp

// The pieces of a cut file into the current order: 1 the order holds pieces, 2 refused or
// empty, 0 the operator cancelled the choice.
int ReadPiecesFromCut(HWND dialog, const char* cutFile);

// DXF: the import cut file of the drawing's pieces (or its one simple piece); 1 written, 0 not,
// kFailureTold when a file that is no drawing, a drawing the reader refused, or pieces out of a
// cut file's reach were told.
namespace IMP_DXF {
// A conversion's result when it failed and has told the operator why in a message of its own:
// the caller adds no "No piece detected".
constexpr int kFailureTold = -1;
int IMP_DXF(HWND owner, char* name, size_t size = kImportNameSize);
// The names a piece of the extraction is completed with; k numbers unnamed pieces.
void CompleteNames(CLS_IOKUS& piece, int k, const char* jobText);
}  // namespace IMP_DXF
// The clean-up of a generic DXF piece: secondary boundaries, notch and drill marks, layer classes.
void FilterKus(CLS_IOKUS& piece, const OPT_DXFImport& options);

// HPGL.
namespace imp_hpgl {
int ReadHPG(HWND owner, char* name, const CLOPTION_SYSTEM& options);
int ReadHPGL(HWND dialog, DRV_HPGL* reader, char* name, int conversion);
// The reader's settings from the options.
struct ReaderSetup {
    int zund;        // SetZundFmt
    int method;      // SetTypeDetectorPiece
    bool penTables;  // SetSeparationLines with the six tables
    bool penUpFilter;
    bool boundaryFilter;
    int conversion;  // steps per millimetre, 0 thousandths of an inch, -1 ask
};
ReaderSetup SetupFromOptions(const OPT_HPGImport& options);
// "UNITCNV": the value shown and edited; 1 OK, 2 Cancel.
INT_PTR AskConversion(HWND owner, float* value);
}  // namespace imp_hpgl
void FilterHpgl(CLS_IOKUS& piece, const OPT_HPGImport& options);

// PLT/CUT.
namespace imp_PltCut {
int ReadCUT(HWND owner, char* name, const CLOPTION_SYSTEM& options);
int ReadCUTf(HWND dialog, DRV_PltCut* reader, char* name);
}  // namespace imp_PltCut
int TransformDrills(CLS_IOKUS& piece);

// The current order to a cut file, every variant in piece, size, width order: 1 written, 0 not
// (the target then stays as it was).
int ExportToCut(HWND dialog, const char* cutFile);
// Renews the stored copies of the order's source cut files in list order, after a ".bak" copy
// of the order file: 1 done, 0 with the order file and the order's positions unchanged.
int UpdateCutFile(HWND window, CLS_Order* order, int flag = 0);
