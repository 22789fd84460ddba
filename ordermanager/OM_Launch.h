// Launching the module libraries from the command table: the piece editor, the digitizing
// station, the tablet module and the material database. Each module is loaded for one call through the
// module table and freed again.
#pragma once
#include <windows.h>
#include "materialdb/SVBaseParams.h"
#include <string>
#include <vector>

// The variants of the selected pieces (or of the current piece) edited in the piece editor;
// each output the editor marks OK replaces its variant's geometry. Non-zero when geometry was
// taken back (the caller then writes the edited pieces back).
int EditOrderPieces(HWND parent);
// The piece editor's own option sheet; 1.
int ShowEditorProperties(HWND parent);

struct HN_CLS_IOKUS;

namespace OM_DIGIT {
// A digitizing run on the cutting table: the materials it returns become material files, the
// pieces of each table side one cut file in the input-data folder. The order is not changed.
void Digitizing(HWND parent);
// A calibration run of the station; 1.
int Calibration(HWND parent);
// The station's option sheet; 1.
int Property(HWND parent);
}  // namespace OM_DIGIT

// A digitized material outline as a material file in the material folder ("DefaultL" or
// "DefaultR" for a table's default material, else the record's first name); an existing file
// is overwritten only when the operator says so.
void StoreDigitizedMaterial(const HN_CLS_IOKUS& record);

namespace OM_TABLET_DIGITIZE {
// One piece digitized on the tablet: written to "_TempDigi<name>.CUT" in the temporary folder
// and imported into the current order (command 9090 to the main window); 1.
int Digitizing(HWND parent);
}  // namespace OM_TABLET_DIGITIZE

// The material database over the program's material tables, for browsing (command 40044).
void OpenMaterialDatabase(HWND parent);
// The cutter's material job names from the nesting station (at most 30); false when the station
// or its table is not there (a table that fails beeps).
bool CutterMaterialJobs(HWND owner, std::vector<std::string>& jobs);
// The database with a material record (in: the current one; out: the chosen one) and a job
// list (null: none); 1 when the operator chose a material.
int RunMaterialDatabase(HWND parent, PIECE_INFO* record, const std::vector<std::string>* jobs);

// A name from a record reduced to a base name that stays in its folder: no "\", "/", ":" or
// "..", no device name, at most 64 characters; "unnamed" when nothing is left.
std::string SafeBaseName(const char* name);
