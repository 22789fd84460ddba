// The head of a job file entry, as it lies in the file, and an entry found there.
#pragma once

#include <cstdint>

namespace DRV_O_JobFile {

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

}  // namespace DRV_O_JobFile
