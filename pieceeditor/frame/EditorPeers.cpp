// The frame's calls into the editor's dialogs, point-info window, options sheet and About box.
#include "pieceeditor/frame/EditorPeers.h"
#include "pieceeditor/editor/DSP_Info.h"
#include "pieceeditor/editor/EdAbout.h"
#include "pieceeditor/editor/EdDialogs.h"
#include "pieceeditor/editor/EdOptionsSheet.h"
#include "pieceeditor/editor/EdPaste.h"
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/frame/WIN_EditPiece.h"

namespace {

// The piece list's view of the frame's pieces.
class FrameListHost : public EdPieceListHost {
public:
    // The frame is borrowed, not owned, and has to outlive this host. Each query goes to the frame
    // afresh, so the list sees pieces added later without being told the new count.
    explicit FrameListHost(WIN_EditPiece* f) : frame(f) {}
    int32_t PieceCount() const override { return frame->GetPieceCount(); }
    CLS_EdPiece* PieceAt(int32_t i) const override { return frame->PieceAt(i); }

private:
    WIN_EditPiece* frame;
};

// Where pasted pieces and lines go: new pieces of the frame, lines of its current piece.
class FramePasteTarget : public EdPasteTarget {
public:
    explicit FramePasteTarget(WIN_EditPiece* f) : frame(f) {}
    // The frame's own AddPiece takes the record, so a pasted piece enters the same way as one Run
    // loads from the caller.
    int AddPastedPiece(const CLS_IOKUS& record) override { return frame->AddPiece(record); }
    CLS_EdPiece* CurrentPiece() override { return frame->Current(); }

private:
    WIN_EditPiece* frame;
};

}  // namespace

EdPieceListHost* PeerCreatePieceList(WIN_EditPiece* frame, HWND window)
{
    // The host is made first because the list needs it to answer queries. If the list cannot be
    // created the host is deleted here; otherwise the caller owns it and hands it to
    // PeerDeleteListHost.
    FrameListHost* host = new FrameListHost(frame);
    if (!CreatePieceList(window, host)) {
        delete host;
        return nullptr;
    }
    // Copied only after creation has succeeded, so a failure leaves the frame's handles untouched.
    frame->pieceList = host->pieceList;
    frame->toolTip = host->toolTip;
    frame->listProc = host->listProc;
    return host;
}

void PeerAddPieceItem(EdPieceListHost* host, int index)
{
    // A null host, as PeerCreatePieceList returns on failure, makes this a no-op.
    if (host)
        AddPieceListItem(host, index);
}

void PeerDeleteListHost(EdPieceListHost* host)
{
    delete host;
}

void PeerPaste(WIN_EditPiece* frame)
{
    FramePasteTarget target(frame);
    // Nothing is redrawn unless something was pasted. The target can live on the stack because it
    // is needed only during this call.
    if (PasteFromClipboard(frame->hwnd, &target) > 0) {
        // Pasted lines land in the current piece and can enlarge it, so its rectangle is updated
        // before drawing.
        if (CLS_EdPiece* piece = frame->Current())
            piece->UpdateRect();
        frame->Redraw();
        frame->RepaintView();
    }
}

int PeerEditPieceProperties(HWND owner, CLS_EdPiece* piece)
{
    return piece ? piece->EditProperties(owner) : 0;
}

int PeerAskOffset(HWND owner, float* value)
{
    // Any dialog result other than 1 is folded into 0, so callers need to test for 1 alone; the
    // dialog wrappers below do likewise.
    return EdOffsetDialog(owner, value) == 1 ? 1 : 0;
}

int PeerAskLine(HWND owner, EdLineRecord* record)
{
    return EdLinePropertiesDialog(owner, record) == 1 ? 1 : 0;
}

int PeerAskPoint(HWND owner, EdPointRecord* record)
{
    return EdPointPropertiesDialog(owner, record) == 1 ? 1 : 0;
}

int PeerAskDoublePoint(HWND owner, EdPointRecord* pair)
{
    return EdDoublePointDialog(owner, pair) == 1 ? 1 : 0;
}

int PeerAskAttributes(HWND owner, EdPointRecord* record)
{
    return EdPointFlagsDialog(owner, record) == 1 ? 1 : 0;
}

int PeerAskEvery(HWND owner, uint32_t* count)
{
    return EdSelectEveryDialog(owner, count) == 1 ? 1 : 0;
}

int PeerAskLength(HWND owner, float* value)
{
    return EdSelectLengthDialog(owner, value) == 1 ? 1 : 0;
}

DSP_Info* PeerCreateInfo(HWND owner, HINSTANCE instance, const char* title)
{
    // The object and its window are made in two steps. The caller owns the result and releases it
    // with PeerDeleteInfo.
    DSP_Info* info = new DSP_Info(instance, 0, 1.0f, owner);
    info->CreatePopup(title, owner);
    return info;
}

void PeerDeleteInfo(DSP_Info* info)
{
    delete info;
}

void PeerShowInfo(DSP_Info* info, int on)
{
    if (!info)
        return;
    if (on)
        info->Show();
    else
        info->Hide();
}

int PeerInfoShown(const DSP_Info* info)
{
    return info ? info->IsShow() : 0;
}

void PeerInfoSetPoint(DSP_Info* info, const tagAPOINT& p, int lineType, int index)
{
    if (!info)
        return;
    // The record carries the address of p rather than a copy, so p must stay valid until SetPoint
    // returns.
    DSP_InfoPoint record = {&p, lineType, index};
    info->SetPoint(record);
}

int PeerShowOptionsSheet(HWND owner, OPT_Editor* options)
{
    return int(ShowOptionsSheet(owner, 0, options));
}

void PeerShowAbout(HWND owner)
{
    ShowEditorAbout(owner);
}

void PeerRegisterInfoClass(HINSTANCE instance)
{
    DSP_InfoRegisterClass(instance);
}

void PeerUnregisterInfoClass(HINSTANCE instance)
{
    DSP_InfoUnregisterClass(instance);
}
