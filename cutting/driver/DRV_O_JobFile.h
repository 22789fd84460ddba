// The job file layout: a 250-byte header, then entries of a 24-byte head and the record.
#pragma once

#include "cutting/driver/DRV_O_JobHead.h"

#include <cstdint>
#include <string>

namespace DRV_O_JobFile {

enum : uint32_t {
    HEADER_SIZE = 250,
    HEAD_SIZE = 24,
    VERSION = 306,
    JOB_SIZE = 4509,
    MJOB_SIZE = 2362,
    MAX_KEY = 1990,
    OLDEST_BLOCK = 4529,  // headerless files: 20-byte head + a 4509-byte job
};

// The header bytes: 0x66 0x10 0x05, the version at 3, the signature at 7.
extern const char SIGNATURE[24];
void MakeHeader(unsigned char* header, int32_t version);

// The payload size an entry of that kind must have; 0 for an unknown kind.
uint32_t PayloadSize(int32_t kind);

// Converts the bytes of a job file of an older layout (headerless, 303, 304 or 305) into the
// bytes of a version-306 file. false when the old bytes are damaged.
bool ConvertToCurrent(const std::string& old, std::string& out);

}  // namespace DRV_O_JobFile
