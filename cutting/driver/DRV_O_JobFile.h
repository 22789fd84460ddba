// The job file layout: a 250-byte header, then entries of a 24-byte head and the record.
#pragma once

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

// The entry head as it lies in the file: six 32-bit fields, little-endian.
#pragma pack(push, 1)
struct DRV_O_JobHead
{
    uint32_t Owner;
    int32_t Key;
    uint32_t Size;
    int32_t Kind;  // 0 job, 1 multiple job, -1 deleted job, -2 deleted multiple job
    int32_t Prev;  // file offsets within the owner's chain, -1 none
    int32_t Next;
};
#pragma pack(pop)
static_assert(sizeof(DRV_O_JobHead) == 24, "job file heads are 24 bytes");

// An entry head as found in the file, and where it lies.
struct DRV_O_JobEntry
{
    int64_t offset;
    DRV_O_JobHead head;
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
