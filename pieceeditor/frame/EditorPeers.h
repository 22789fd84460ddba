// What the frame uses of the editor's dialogs, point-info window, options sheet, About box and
// piece list, each behind one call so the frame's code reads the same whichever of them it runs.
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstdint>

class WIN_EditPiece;
class CLS_EdPiece;
class DSP_Info;
class OPT_Editor;
struct EdPointRecord;
struct EdLineRecord;
class EdPieceListHost;

// Dialogs; 1 on OK.
int PeerAskOffset(HWND owner, float* value);
int PeerAskLine(HWND owner, EdLineRecord* record);
int PeerAskPoint(HWND owner, EdPointRecord* record);
int PeerAskDoublePoint(HWND owner, EdPointRecord* pair);
int PeerAskAttributes(HWND owner, EdPointRecord* record);
int PeerAskEvery(HWND owner, uint32_t* count);
int PeerAskLength(HWND owner, float* value);
int PeerEditPieceProperties(HWND owner, CLS_EdPiece* piece);

// The point-info window.
DSP_Info* PeerCreateInfo(HWND owner, HINSTANCE instance, const char* title);
void PeerDeleteInfo(DSP_Info* info);
void PeerShowInfo(DSP_Info* info, int on);
int PeerInfoShown(const DSP_Info* info);
void PeerInfoSetPoint(DSP_Info* info, const tagAPOINT& p, int lineType, int index);

// The options sheet at its first page; -1 when it cannot be shown.
int PeerShowOptionsSheet(HWND owner, OPT_Editor* options);
void PeerShowAbout(HWND owner);

// The piece list: created with its tooltip (list procedure replaced) through an object that
// answers the list for the frame's pieces; an item per piece.
EdPieceListHost* PeerCreatePieceList(WIN_EditPiece* frame, HWND window);
void PeerAddPieceItem(EdPieceListHost* host, int index);
void PeerDeleteListHost(EdPieceListHost* host);

// Pastes the clipboard's pieces and lines into the editor.
void PeerPaste(WIN_EditPiece* frame);

// The point-info window's class, registered on attach and removed on detach.
void PeerRegisterInfoClass(HINSTANCE instance);
void PeerUnregisterInfoClass(HINSTANCE instance);
