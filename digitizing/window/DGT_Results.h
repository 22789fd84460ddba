// The result records the digitizing station hands its caller: one per digitized object of an
// input area, in the nesting station's piece record.
#pragma once
#include <cstdint>
#include <vector>

struct DGT_Kus;
struct HandDgtParams;
struct HN_CLS_IOKUS;
class DGT_Layout;
struct DGT_Session;

// Fills a zero-filled record from object k with its four name texts (null: left unset) and the
// session's file name: names, outline, box, flag bits, kind, record value, material and angle.
// 0 when a name or the outline could not be copied.
int DGT_FillResult(HN_CLS_IOKUS& r, const DGT_Kus& k, const char* name, const char* size, const char* width,
                   const char* style, const char* fileName);

// The records of every object of the layout in order: (count + 1) zero-filled records on the
// process heap, the last left empty; null when the heap refuses.
HN_CLS_IOKUS* DGT_MakeResults(const DGT_Layout& layout, const char* fileName);

// The objects of an area's sessions once their digitized state is freed: the views' vacuum
// tables (a projector area's shared one once), the layout (once), the options, the mirror
// calibration objects and the work records; every pointer cleared.
void DGT_FreeAreaObjects(const std::vector<DGT_Session*>& sessions);

// Asks whether to store, writes every area's results and frees the sessions; 1.
int32_t EndDigit(HandDgtParams* block);

// The flag word of a record from an object's nest flags and flag word.
uint32_t DGT_ResultFlags(int32_t nestFlags, uint16_t objectFlags);
