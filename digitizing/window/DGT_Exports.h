// The station's exports beside HandDgt: its property sheet without the station (Properties),
// the cutter's material names (GetMaterialTable) and the restore of an earlier result onto a
// station window (LoadDGT, also applied by the entry to an input area's restore record); and
// the station's forms of the piece record's assignment and emptiness test.
#pragma once
#include "digitizing/HandDgtParams.h"
#include "digitizing/HandDgtRestore.h"
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>
#include <type_traits>

class CLS_String;
struct CLS_IOKUS;
struct IOKUS;
struct HN_CLS_IOKUS;

extern "C" {

// The "Digitize options" sheet owned by parent, in the language given (0x409 when none is
// loaded), with the System page alone when restricted is non-zero. A failure beeps and shows
// nothing; the library is left as it was, so that Properties and HandDgt can follow.
SVDIGIT_API void Properties(HWND parent, uint32_t language, int32_t restricted);

// The material names of cutting device 1 into *names[0], *names[1], ... (the caller provides one
// string per material): the number of materials, -1 when the device cannot be initialised or
// has no material table.
SVDIGIT_API int32_t GetMaterialTable(void* unused, CLS_String** names);

// Puts the pieces of the record back on the window of the active session (or its partner)
// that the record names: options, calibration, table size and the placed pieces. Records of
// unknown names and null entries are skipped; when memory runs out the view stays as it was.
SVDIGIT_API void LoadDGT(const HandDgtRestore* record);
}

namespace dgt {

// As the piece record's assignments, except that the material index (bytes 241-244 of the
// record) keeps its value. The library exports them as the record's own members
// (HN_CLS_IOKUS::operator= of an IOKUS and of a CLS_IOKUS, HN_CLS_IOKUS::IsFree), see SVDigit.def.
HN_CLS_IOKUS& AssignRecord(HN_CLS_IOKUS& record, const IOKUS& source);
HN_CLS_IOKUS& AssignRecord(HN_CLS_IOKUS& record, const CLS_IOKUS& source);
// As the piece record's emptiness test, without looking at the material index.
int IsRecordFree(const HN_CLS_IOKUS& record);

// The flag word of a piece placed from a record's flag set: bits 24-25 become bits 0-1, bit 3
// bit 2, bits 11-12 bits 3-4.
uint16_t RestoredFlags(uint32_t recordFlags);

}  // namespace dgt

static_assert(std::is_same<decltype(&Properties), DigitPropertiesFn>::value, "Properties as the caller binds it");
