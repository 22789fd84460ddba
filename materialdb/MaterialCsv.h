// Export of the live materials of every class to a CSV text file.
#pragma once
#include "materialdb/MaterialDb.h"

#include "common/SvExport.h"

#include <windows.h>
#include <string>

// The job text of a material: "%d  %s" of job index + 1 and the caller's job name when the
// caller gave one for that index, else "%d"; empty for a material without a job (-1). An
// index outside 0 to 30 counts as 0.
HIDEBOOK_API std::string MaterialJobText(float jobIndex, const char* jobNames, int jobCount);

// The list separator of the system's locale (";" when it cannot be read).
HIDEBOOK_API std::string CsvListSeparator();

// One field as written: enclosed in double quotes (inner quotes doubled) when it holds the
// separator, a double quote, CR or LF.
HIDEBOOK_API std::string CsvField(const std::string& text, const std::string& separator);

// Writes the file: the header line (`headings`: "Class" and the six column headings), then
// for each live class the live materials of the class in the tag of the current sort mode,
// then one CR LF. Written to a new file that replaces the old one; 1 on success, 0 when a
// record could not be read (*error then says which) or the file could not be written, with
// any old file left as it was.
HIDEBOOK_API int WriteMaterialCsv(CLS_MaterialDb& db, const char* path, const std::string& separator,
                                  const std::string headings[7], std::string* error = nullptr);

class CLOPTION_SYSTEM;

// The save dialog of the export: template 9054 with the favourite folders. Flag 0x200 selects
// the CSV filter and `initialDir` as the first folder. false when cancelled.
HIDEBOOK_API bool ChooseFile(HWND owner, const char* suggested, uint32_t flags, const char* title,
                             const char* initialDir, std::string* chosen);
// The whole command: the dialog, then the file in the list separator of the system's locale.
// A file that cannot be written beeps; a record that cannot be read is said in a message.
HIDEBOOK_API void ExportCsv(HWND owner, CLS_MaterialDb& db, const CLOPTION_SYSTEM& options);
