// The vacuum zones of the digitizing station: the zones a set of pieces covers, the
// "Projector Vacuum" window over a station window where the operator switches zones and the
// pump, the pump and zone commands sent to the cutter, and the station's cut command that
// leads there. The table itself is the nesting station's VacuumTable, one per layout.
#pragma once
#include <windows.h>
#include <cstdint>

struct DGT_Kus;
struct DGT_Session;
class VacuumTable;

namespace dgt {

// The texts sent to the cutter.
inline constexpr const char* PumpOnText = "IN;\r\nPU;\r\nPB 2,1;\r\n";
inline constexpr const char* PumpOffText = "PB 2,0;\r\n";
inline constexpr const char* ZonesEndText = "PU;\r\nSD 50;\r\n";

// The session's vacuum table (in its layout; made on first use, set up for this station);
// null without a layout.
VacuumTable* SessionVacuum(DGT_Session& session);

// Switches on the zones of the pieces (their outer boundaries) on a table W x H with the
// device's origin shift; columns: whole columns. An inactive table is cleared first; the table
// becomes active only when a piece was processed. 1.
int InitVacuum(VacuumTable& table, DGT_Kus* const* pieces, int32_t count, float W, float H, float ox, float oy,
               uint8_t columns);

// Shows the vacuum window over the session's station window and runs its loop with owner
// disabled; nothing unless the session's table is active.
void SetVacuum(HWND owner, float W, float H, float ox, float oy, DGT_Session* session);

// The device for a vacuum or cut command: the table's when it is active, else the choice
// ("ChooseVCD") or the side's table assignment. The device number, 0 when the choice was
// cancelled; *assigned tells that it came from the assignment.
int32_t VacuumDevice(HWND owner, DGT_Session& session, const char* cancelLog, bool* assigned);

// Pump on (the cutter is opened and held, the zones follow) or off (the held cutter, or one
// opened for the command, is told and released). 1 when the cutter accepted the text.
int VAC_PumpOnOff(VacuumTable& table, HWND window, DGT_Session& session, int on);
// The four zone rows and the end text through the held cutter: 1 sent, 0 failed.
int VCA_PhysicalyInitZones(VacuumTable& table);

}  // namespace dgt

// The device choice and the vacuum zones of the station window: 1 done, 0 cancelled or failed.
int TWC_HandVacuum(HWND window);
