// The nest-information file (".HNS"): a stored nest of the nesting station with the name of
// the order it belongs to. Little-endian; counted texts are an int32 byte count and the bytes.
#pragma once
#include "nesting/station/model/HN_NestHeader.h"
#include <cstddef>
#include <cstdint>

class CLS_Order;

// The file's first 19 bytes.
extern const char kNestFileSignature[19];

// Writes the header's nest (its window pieces) with the order's file name. The file is written
// beside and moved over the target when complete. 0 written, -1 failed (target unchanged).
int WriteNestInfoFile(const char* fileName, const HN_NESTHEADER& header, const CLS_Order& order);
int WriteNestInfoFile(const char* fileName, const HN_NESTHEADER& header, const char* orderFileName);

// Reads a nest-information file. Header-only: the stored order file name into name (cut to
// size - 1 characters); header not used. Full: the header gets the texts, values, piece array and
// records (process heap; ReleaseNestHeader frees them) and the trailer. 1 when read; 0 when the
// file does not open, is not a nest file or is damaged anywhere (also a stored number, of a point,
// a piece's box, angle or gap, or the header's gap or marks, that is no number or lies beyond
// DRV_PltCut::kReach, which the log names with its field and piece): the header is then unchanged.
int ReadNestInfoFile(const char* fileName, HN_NESTHEADER* header, char* name, size_t size, int headerOnly);
