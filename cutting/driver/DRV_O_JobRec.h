// The job, tool and multiple-job records. They are stored in the job file byte for byte, so
// they are packed and every offset is fixed. Unaligned fields are used as members or copied
// with memcpy, never through a pointer to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)

// The settings of one layer of a job.
struct DRV_O_ToolRec
{
    float PenSpeed;
    float PenDownSpeed;
    float PenUpSpeed;
    float PenLiftAngle;     // degrees, -1 none; also the back-cut angle
    float BladeRotation;
    float OvercutDistance;  // micrometres; also the back-cut distance
    float Acceleration;
    float Offset;           // blade offset, micrometres
    int16_t PenDownDelayBefore;
    int16_t PenDownDelayAfter;
    int16_t PenUpDelayBefore;
    int16_t PenUpDelayAfter;
    int16_t PenForce;
    int16_t RotationForce;
    int16_t DeviceTool;  // 0 none, k = device tool k
    int32_t LineStyle;
    uint8_t FixedPattern;
    uint32_t Color;  // COLORREF
    uint8_t PathOffset;
    int8_t BladeOffset;
    uint8_t ToolUp;
    uint8_t Reserved58;
    int32_t OffsetX;  // micrometres, subtracted from the layer's points
    int32_t OffsetY;
    int32_t ZDown;
    int32_t ZUp;
    char Note[30];
    uint8_t ToolOff;
    uint32_t ToolWait;  // milliseconds
    uint32_t Reserved110[3];
    float Reserved122[2];

    // Inline: a record is made for each tool look-up of a line.
    DRV_O_ToolRec() { memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// One job: 32 layers, the line-type-to-layer table, page sizes.
struct DRV_O_JobRec
{
    int32_t JobId;  // -2 constructed, -1 not yet stored, else the key
    int8_t HardwareJob;
    float MaxLineLength;  // micrometres
    int16_t LineTypeLayers[10];  // -1 none, 0..31 layer, 32 all layers
    char Name[64];
    DRV_O_ToolRec Tools[32];
    int32_t PageSize[8];  // pairs Small, Medium, Large, User defined
    uint8_t PageSizeType;  // 0 Large, 1 Medium, 2 Small, 3 User defined
    uint8_t Reserved4286[3];
    uint8_t Reserved4289[220];

    DRV_O_JobRec();
};

// A multiple job: one job per material slot.
struct DRV_O_MJobRec
{
    enum { SLOTS = 30 };
    int32_t JobId;
    char Name[64];
    char SlotName[SLOTS][64];
    int32_t SlotJob[SLOTS];  // -1 the driver's default job
    int32_t DefaultSlot;     // -1 none (slot 0)
    int32_t Reserved2112;
    uint8_t Reserved2116[246];

    DRV_O_MJobRec();
    static int GetSlotCount() { return SLOTS; }
};

#pragma pack(pop)

static_assert(sizeof(DRV_O_ToolRec) == 130, "DRV_O_ToolRec is 130 bytes");
static_assert(offsetof(DRV_O_ToolRec, PenDownSpeed) == 4 && offsetof(DRV_O_ToolRec, PenLiftAngle) == 12 &&
                  offsetof(DRV_O_ToolRec, OvercutDistance) == 20 && offsetof(DRV_O_ToolRec, Offset) == 28 &&
                  offsetof(DRV_O_ToolRec, PenDownDelayBefore) == 32 && offsetof(DRV_O_ToolRec, PenForce) == 40 &&
                  offsetof(DRV_O_ToolRec, RotationForce) == 42 && offsetof(DRV_O_ToolRec, DeviceTool) == 44 &&
                  offsetof(DRV_O_ToolRec, LineStyle) == 46 && offsetof(DRV_O_ToolRec, FixedPattern) == 50 &&
                  offsetof(DRV_O_ToolRec, Color) == 51 && offsetof(DRV_O_ToolRec, PathOffset) == 55 &&
                  offsetof(DRV_O_ToolRec, BladeOffset) == 56 && offsetof(DRV_O_ToolRec, ToolUp) == 57 &&
                  offsetof(DRV_O_ToolRec, OffsetX) == 59 && offsetof(DRV_O_ToolRec, OffsetY) == 63 &&
                  offsetof(DRV_O_ToolRec, ZDown) == 67 && offsetof(DRV_O_ToolRec, ZUp) == 71 &&
                  offsetof(DRV_O_ToolRec, Note) == 75 && offsetof(DRV_O_ToolRec, ToolOff) == 105 &&
                  offsetof(DRV_O_ToolRec, ToolWait) == 106 && offsetof(DRV_O_ToolRec, Reserved110) == 110 &&
                  offsetof(DRV_O_ToolRec, Reserved122) == 122,
              "DRV_O_ToolRec offsets");
static_assert(sizeof(DRV_O_JobRec) == 4509, "DRV_O_JobRec is 4509 bytes");
static_assert(offsetof(DRV_O_JobRec, HardwareJob) == 4 && offsetof(DRV_O_JobRec, MaxLineLength) == 5 &&
                  offsetof(DRV_O_JobRec, LineTypeLayers) == 9 && offsetof(DRV_O_JobRec, Name) == 29 &&
                  offsetof(DRV_O_JobRec, Tools) == 93 && offsetof(DRV_O_JobRec, PageSize) == 4253 &&
                  offsetof(DRV_O_JobRec, PageSizeType) == 4285 && offsetof(DRV_O_JobRec, Reserved4286) == 4286 &&
                  offsetof(DRV_O_JobRec, Reserved4289) == 4289,
              "DRV_O_JobRec offsets");
static_assert(sizeof(DRV_O_MJobRec) == 2362, "DRV_O_MJobRec is 2362 bytes");
static_assert(offsetof(DRV_O_MJobRec, Name) == 4 && offsetof(DRV_O_MJobRec, SlotName) == 68 &&
                  offsetof(DRV_O_MJobRec, SlotJob) == 1988 && offsetof(DRV_O_MJobRec, DefaultSlot) == 2108 &&
                  offsetof(DRV_O_MJobRec, Reserved2112) == 2112 && offsetof(DRV_O_MJobRec, Reserved2116) == 2116,
              "DRV_O_MJobRec offsets");
