// Moving an order between memory and its file, inside the progress dialog (a progress bar,
// control 1003, and a percentage text, control 1004; a null dialog shows nothing).
#pragma once
#include "ordermanager/order/OrderPieces.h"
#include "nesting/station/model/HN_NestHeader.h"
#include <windows.h>

// The order the panes show and every load, save and import works on.
CLS_Order* GetCurrentOrder();
void SetCurrentOrder(CLS_Order* order);

// Reads the file into the order (the current one in the first form): records, then every
// outline from the stored copy of its cut file. The order is built aside and takes the result
// only when the whole file was read; 0 leaves it as it was. Existing files only, read only.
int LoadOrder(HWND dialog, const char* fileName);
int LoadOrder(CLS_Order& order, HWND dialog, const char* fileName);

// Writes the order into its file name (mode -4: under a new name, the stored copies taken from
// the previous file), carrying the file's nests over. The new file replaces the old one only
// when complete; the order's positions, sizes, nest position and flags change only then.
int SaveOrder(HWND dialog, int mode);
int SaveOrder(CLS_Order& order, HWND dialog, int mode);

// Up to m nests kept in an order file, read from the order's nest position. 1 when the file
// could be read (*count nests filled), 0 when it is not an order file or is damaged.
int ReadNestFromOrder(HWND dialog, const char* fileName, HN_NESTHEADER* headers, int m, int* count);
int ReadNestFromOrder(const CLS_Order& order, HWND dialog, const char* fileName,
                      HN_NESTHEADER* headers, int m, int* count);
// Frees what ReadNestFromOrder put into a header (texts, piece records, the piece array).
void ReleaseNestHeader(HN_NESTHEADER& header);

// Dispatches up to n pending messages of this thread, so a long worker keeps its dialog painted.
void PumpMessages(int n);
