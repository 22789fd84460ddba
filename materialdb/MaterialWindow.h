// The material window "MaterialBase" and its dialogs: what the entry and the window share.
#pragma once
#include "materialdb/MaterialDb.h"
#include "materialdb/MaterialOptions.h"
#include "materialdb/NestAreaFile.h"

#include <windows.h>

extern const char kMaterialWindowClass[];

// The settings and presets of the running window request (null outside one).
struct MaterialSession {
    CLOPTION_SYSTEM* options = nullptr;
    CLS_NestAreaFile* nestArea = nullptr;
};
MaterialSession& CurrentSession();

bool RegisterMaterialWindow(HINSTANCE instance);
// CreateWindowExA of the material window over the caller's block (null when it cannot be made).
HWND CreateMaterialWindow(const char* title, DWORD style, int x, int y, int width, int height, HWND owner,
                          HINSTANCE instance, SVBaseParams* block);
void UnregisterMaterialWindow(HINSTANCE instance);

// The database object of the material window (null for another window).
HIDEBOOK_API CLS_MaterialDb* MaterialDbOfWindow(HWND window);

// Pick list kinds of "UNITS".
enum PickKind { PICK_AREA_UNITS = 0, PICK_OTHER_UNITS = 1, PICK_CURRENCY = 2, PICK_JOBS = 3, PICK_TYPES = 4 };

// The dialogs (each 1 when confirmed, else 0).
int EditMaterialDialog(HWND owner, CLS_MaterialDb& db, PIECE_INFO* info, const char* caption);
int PickListDialog(HWND owner, CLS_MaterialDb& db, int kind, char* chosen /* 36 bytes */);
int ClassNameDialog(HWND owner, char* name /* 33 bytes or more */);
int ReorderClassesDialog(HWND owner, CLS_ListNames& names);
void AboutDialog(HWND owner);

// The parameter of the nest-area dialog.
struct NestAreaPick {
    char name[24];
    float width;        // inches
    float length;       // inches
    float widthMargin;  // thousandths of an inch
    int32_t lengthMultiplier;
};
int NestAreaDialog(HWND owner, NestAreaPick* pick);

// Centres a dialog over its owner's client area (over the screen without an owner).
void CentreOverOwner(HWND dialog);
// The job text of a material for the window's block.
std::string JobTextOf(CLS_MaterialDb& db, float job);
