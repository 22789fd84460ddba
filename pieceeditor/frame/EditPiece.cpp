// The entry EditPiece: the caller's pieces go into the editor, the editor runs modally on the
// caller's thread, and every piece comes back in arrays on the process heap.
#include "pieceeditor/frame/EditPiece.h"
#include "pieceeditor/EditPieceParams.h"
#include "pieceeditor/frame/FrameIds.h"
#include "pieceeditor/frame/WIN_EditPiece.h"
#include "common/IOKUS.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/LogSettings.h"
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Runs the piece editor as one blocking call: the parameter block is checked, a frame window is
// built and loaded with the input pieces, messages are pumped until the loop ends, and the results
// are copied into arrays for the caller. The flags pick one of three data forms, and FORM_IOKUS
// wins when FORM_POINTS is set too; checking, loading, output and cleanup all have to make that
// same choice. Failures come back as bits in the block's error field. The instance handle is
// shared state that a run reads for its accelerators and its frame, so it is set beforehand.
HINSTANCE g_instance = nullptr;

// The log of this run: the settings under brand\product\yrpe, the file beside the program by
// default. A file that cannot be opened leaves the editor without a log (log_init goes on).
void SetUpLog(const char* brand, const char* product)
{
    log_InitOptionsLog(brand, product, "yrpe", 1);
    std::string path(3501, '\0');
    // A null module asks for the path of the process's program, not of this library. On failure n
    // is 0, the path ends up empty and the log name becomes relative; a truncated path returns
    // 3500, which the resize below keeps within the buffer. Example: C:\App\host.exe gives
    // C:\App\YRPE.Log.
    const DWORD n = GetModuleFileNameA(nullptr, &path[0], 3500);
    path.resize(n < 3500 ? n : 3500);
    const size_t slash = path.find_last_of('\\');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    path += "YRPE.Log";
    log_SetFlagLog(-1, path.c_str());
    log_InitConfigured("YRPE", path.c_str());
}

uint32_t Validate(const EditPieceParams& p)
{
    // Bit 1 stands for a missing parent and bit 2 for a missing array, so a block lacking both
    // gives 3. Only the arrays of the chosen form are checked; outOk is optional and not looked
    // at.
    uint32_t error = 0;
    if (!p.parent)
        error |= 1;
    if (p.flags & EditPieceParams::FORM_IOKUS) {
        if (!p.inIokus || !p.outIokus)
            error |= 2;
    } else if (p.flags & EditPieceParams::FORM_POINTS) {
        if (!p.inPoints || !p.inCounts || !p.outPoints || !p.outCounts)
            error |= 2;
    } else if (!p.inPieces || !p.outPieces) {
        error |= 2;
    }
    return error;
}

// The output arrays made so far; released again when the run fails before it returns them.
struct Outputs {
    EditPieceParams* p;
    int32_t* ok = nullptr;
    CLS_IOKUS* pieces = nullptr;
    IOKUS* iokus = nullptr;
    tagAPOINT** points = nullptr;
    int32_t* counts = nullptr;
    // Counted up one by one as constructors finish. If the third of three records throws, this is
    // 2 and Release destroys just those two.
    int records = 0;  // records constructed in pieces or iokus
    int pointSlots = 0;

    explicit Outputs(EditPieceParams* params) : p(params) {}

    // There is no destructor doing this: after a successful run the arrays belong to the caller,
    // so only the failure path may call it. The caller's pointers are nulled as well, since they
    // may already hold the addresses being freed.
    void Release()
    {
        // Destructors have to run before the memory goes, because the records were built by
        // placement new in raw heap blocks.
        for (int i = 0; i < records; ++i) {
            if (pieces)
                pieces[i].~CLS_IOKUS();
            if (iokus)
                iokus[i].~IOKUS();
        }
        for (int i = 0; points && i < pointSlots; ++i)
            SvHeapFree(points[i]);
        SvHeapRelease(pieces);
        SvHeapRelease(iokus);
        SvHeapRelease(points);
        SvHeapRelease(counts);
        SvHeapRelease(ok);
        if (p->outOk)
            *p->outOk = nullptr;
        if ((p->flags & EditPieceParams::FORM_IOKUS) && p->outIokus)
            *p->outIokus = nullptr;
        else if ((p->flags & EditPieceParams::FORM_POINTS) && !(p->flags & EditPieceParams::FORM_IOKUS)) {
            if (p->outPoints)
                *p->outPoints = nullptr;
            if (p->outCounts)
                *p->outCounts = nullptr;
        } else if (!(p->flags & (EditPieceParams::FORM_IOKUS | EditPieceParams::FORM_POINTS)) && p->outPieces) {
            *p->outPieces = nullptr;
        }
        records = 0;
    }
};

// A frame window that went away outside the editor's own loop posted the quit message of that
// loop: it must not end the caller's.
void DropQuit()
{
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// Allocates without running constructors, so class types need placement new afterwards. A null
// block becomes bad_alloc, which Run reports as error 8.
template <class T> T* ZeroedArray(size_t n)
{
    T* a = static_cast<T*>(SvHeapAlloc(n * sizeof(T)));
    if (!a)
        throw std::bad_alloc();
    return a;
}

// Must run while the frame still exists, since the results are read from its pieces. It may throw
// at any allocation; each array is therefore recorded in out before the next step, which lets
// Run's handler release what was made.
void WriteOutputs(WIN_EditPiece& frame, EditPieceParams& p, Outputs& out)
{
    p.countOut = 0;
    const int n = frame.GetPieceCount();
    const int inputs = p.count > 0 ? p.count : 0;
    if (p.outOk) {
        // The extra element keeps the request above zero bytes when the editor holds no pieces: n
        // = 0 still allocates one.
        out.ok = ZeroedArray<int32_t>(size_t(n) + 1);
        *p.outOk = out.ok;
    }
    if (p.flags & EditPieceParams::FORM_IOKUS) {
        out.iokus = ZeroedArray<IOKUS>(size_t(n) + 1);
        for (int i = 0; i <= n; ++i, ++out.records)
            new (&out.iokus[i]) IOKUS();
        *p.outIokus = out.iokus;
        for (int i = 0; i < n; ++i) {
            // Pieces beyond the caller's inputs have no source record and get null: with 2 inputs
            // and 3 pieces, i = 2 passes null. The unique_ptr frees the returned record even if
            // the assignment throws, and a null result leaves the default-constructed record in
            // place.
            std::unique_ptr<IOKUS> r(frame.GetIOKUS(i < inputs ? p.inIokus[i] : nullptr, i));
            if (r)
                out.iokus[i] = *r;
            if (out.ok)
                out.ok[i] = frame.IsPieceOk(i);
        }
        p.countOut = n;
    } else if (p.flags & EditPieceParams::FORM_POINTS) {
        out.points = ZeroedArray<tagAPOINT*>(size_t(n) + 1);
        out.pointSlots = n;
        *p.outPoints = out.points;
        out.counts = ZeroedArray<int32_t>(size_t(n) + 1);
        *p.outCounts = out.counts;
        // This form fills only slots that have an input array, so 2 inputs and 3 pieces give
        // countOut 2, while the record forms would give 3.
        for (int i = 0; i < inputs && i < n; ++i) {
            out.points[i] = frame.GetPoints(p.inPoints[i], p.inCounts[i], &out.counts[i], i);
            if (out.ok)
                out.ok[i] = frame.IsPieceOk(i);
        }
        p.countOut = inputs < n ? inputs : n;
    } else {
        out.pieces = ZeroedArray<CLS_IOKUS>(size_t(n) + 1);
        for (int i = 0; i <= n; ++i, ++out.records)
            new (&out.pieces[i]) CLS_IOKUS();
        *p.outPieces = out.pieces;
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<CLS_IOKUS> r(frame.GetPiece(i < inputs ? p.inPieces[i] : nullptr, i));
            if (r)
                out.pieces[i] = *r;
            if (out.ok)
                out.ok[i] = frame.IsPieceOk(i);
        }
        p.countOut = n;
    }
}

// Returns 1 only after the outputs are written. Each earlier exit sets an error bit and closes the
// log that SetUpLog opened.
int Run(EditPieceParams& p)
{
    p.error = 0;
    SetUpLog(p.brand, p.product);
    log_debug("EditPiece, start");
    p.error = Validate(p);
    if (p.error != 0) {
        log_debug("EditPiece, bad block %u", unsigned(p.error));
        log_close();
        return 0;
    }
    HACCEL accelerators = LoadAcceleratorsA(g_instance, MAKEINTRESOURCEA(IDA_EP_ACCEL));
    WIN_EditPiece* frame = nullptr;
    Outputs out(&p);
    bool parentDisabled = false;
    try {
        // The nothrow form covers only the object's own memory; the constructor can still throw
        // bad_alloc, so both routes lead to the null test below and error 8.
        frame = new (std::nothrow) WIN_EditPiece(p.parent, p.title, g_instance);
    } catch (const std::bad_alloc&) {
        frame = nullptr;
    }
    if (!frame) {
        p.error |= 8;
        log_close();
        return 0;
    }
    g_editFrame = frame;
    if (!frame->IsCreated()) {
        p.error |= 4;
        delete frame;
        DropQuit();
        log_close();
        return 0;
    }
    try {
        // Kept hidden while the pieces are added, and shown once the first one is fitted to the
        // view.
        frame->Show(0);
        for (int i = 0; i < p.count; ++i) {
            if (p.flags & EditPieceParams::FORM_IOKUS) {
                if (p.inIokus[i])
                    frame->AddIOKUS(*p.inIokus[i]);
            } else if (p.flags & EditPieceParams::FORM_POINTS) {
                frame->AddPoints(p.inPoints[i], p.inCounts[i], i);
            } else if (p.inPieces[i]) {
                frame->AddPiece(*p.inPieces[i]);
            }
        }
        frame->SetState(WIN_EditPiece::PointMenuRule, (p.flags & EditPieceParams::FLAG_POINT_MENU) == 0);
        EnableWindow(p.parent, FALSE);
        // Remembered so that the handler re-enables the parent only if this run disabled it; a
        // parent left disabled would accept no input.
        parentDisabled = true;
        frame->FitToPiece(0);
        frame->Show(1);
        frame->Refresh();
        frame->ShowMode();
        MSG msg;
        // GetMessageA returns 0 for the quit message and -1 on error. Testing for more than 0 ends
        // the loop on both.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            // A message consumed as an accelerator must not be dispatched too, or the key would be
            // handled twice.
            if (!frame->TranslateAccel(accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        // Enabled before SetFocus, because a disabled window cannot take the keyboard focus.
        EnableWindow(p.parent, TRUE);
        parentDisabled = false;
        SetFocus(p.parent);
        WriteOutputs(*frame, p, out);
    } catch (...) {
        // Rethrows the exception being handled just to learn its type: out of memory becomes error
        // 8, anything else 4.
        const bool memory = [] {
            try {
                throw;
            } catch (const std::bad_alloc&) {
                return true;
            } catch (...) {
                return false;
            }
        }();
        sv::ReportCurrentException("EditPiece");
        if (parentDisabled)
            EnableWindow(p.parent, TRUE);
        SetFocus(p.parent);
        delete frame;
        DropQuit();
        out.Release();
        p.countOut = 0;
        p.error |= memory ? 8 : 4;
        log_close();
        return 0;
    }
    delete frame;
    log_debug("EditPiece, stop: %d pieces", int(p.countOut));
    log_close();
    return 1;
}

}  // namespace

void EditPieceSetInstance(HINSTANCE instance)
{
    g_instance = instance;
}

HINSTANCE EditPieceInstance()
{
    return g_instance;
}

int RunEditPiece(EditPieceParams* params)
{
    // Without a block there is nowhere to put error bits, so the 0 is all the caller learns.
    if (!params)
        return 0;
    return Run(*params);
}
