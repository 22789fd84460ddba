// The raw printer of the spooler tests: a printer "SvCutRig" of Wine's PostScript driver on
// the port "LPT3:", which Wine's spooler maps to a file of the build folder. A RAW document
// then reaches that file byte for byte.
#pragma once

#include <windows.h>

#include <string>

namespace spoolrig {

const char* const PRINTER = "SvCutRig";

// Makes the driver entry and the printer once per Wine prefix; false when the spooler refuses.
bool Install();
// Points the printer's port at a fresh file for the next document and returns its path.
std::string NewJobFile(const std::string& name);
// Points the printer's port at a disk with no room left (the system's full device): the spooler
// takes a document's bytes and loses them as the document ends.
void FullDiskJob();
// The bytes of the document once the spooler has written `bytes` of them (or `ms` have passed).
std::string WaitJob(const std::string& path, size_t bytes, unsigned ms = 10000);
// A printer chooser that names the rig's printer without a dialog.
bool ChooseRig(HWND owner, std::string& name);

}  // namespace spoolrig
