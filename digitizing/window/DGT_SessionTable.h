// The digitizing station's sessions: one record per main window in the library's one table,
// found by key (1000 + the record's position); the active key names the side with the input
// focus.
#pragma once
#include "digitizing/model/DGT_Session.h"
#include "nesting/station/model/HN_RecordTable.h"
#include <vector>

class DGT_SessionTable : public HN_RecordTable<DGT_Session> {};

// The library's table.
extern DGT_SessionTable g_DgtSessions;

// The record of key among those in use; null when absent or when the table has no records.
DGT_Session* FindDgtSession(int32_t key);

class DGT_View;
// The records made for an input area, in the order they were made.
std::vector<DGT_Session*> DGT_AreaSessions(int32_t area);
// The session's view in its layout; null without a layout or a view of its key.
DGT_View* DGT_SessionView(const DGT_Session* session);

namespace dgt {
// Whether key is the table's active key.
bool IsActiveSessionKey(int32_t key);
struct Sides;
// The station's sides as this table holds them (what the library installs as its sides).
Sides TableSides();
}  // namespace dgt
