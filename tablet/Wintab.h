// The tablet module's own binding of the Wintab interface: the records and constants it uses,
// and six entries bound by their published ordinals from the system folder's Wintab32.dll.
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>

typedef HANDLE HCTX;
typedef DWORD FIX32;  // 16.16 fixed point

// Information categories and indices of WTInfoA.
enum : UINT {
    WTI_INTERFACE = 1, IFC_WINTABID = 1, IFC_NCURSORS = 5,
    WTI_DEFCONTEXT = 3, CTX_DEVICE = 6,
    WTI_DEVICES = 100, DVC_NAME = 1, DVC_X = 12, DVC_Y = 13,
    WTI_CURSORS = 200, CSR_ACTIVE = 2, CSR_BUTTONS = 4,
};
enum : UINT { TU_NONE = 0, TU_INCHES = 1, TU_CENTIMETERS = 2 };

#pragma pack(push, 4)
struct WT_AXIS
{
    LONG axMin;
    LONG axMax;
    UINT axUnits;
    FIX32 axResolution;
};

struct WT_LOGCONTEXTA
{
    char lcName[40];
    UINT lcOptions, lcStatus, lcLocks, lcMsgBase, lcDevice, lcPktRate;
    DWORD lcPktData, lcPktMode, lcMoveMask, lcBtnDnMask, lcBtnUpMask;
    LONG lcInOrgX, lcInOrgY, lcInOrgZ, lcInExtX, lcInExtY, lcInExtZ;
    LONG lcOutOrgX, lcOutOrgY, lcOutOrgZ, lcOutExtX, lcOutExtY, lcOutExtZ;
    FIX32 lcSensX, lcSensY, lcSensZ;
    BOOL lcSysMode;
    int lcSysOrgX, lcSysOrgY, lcSysExtX, lcSysExtY;
    FIX32 lcSysSensX, lcSysSensY;
};

// The packet of the data mask WT_PACKET_DATA: status, cursor, buttons, x, y, normal pressure,
// orientation.
struct WT_PACKET
{
    UINT pkStatus;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    UINT pkNormalPressure;
    int pkOrientation[3];
};
#pragma pack(pop)
static_assert(sizeof(WT_AXIS) == 16, "AXIS is 16 bytes");
static_assert(sizeof(WT_LOGCONTEXTA) == 172, "LOGCONTEXTA is 172 bytes");
static_assert(sizeof(WT_PACKET) == 36, "the packet of mask 0x15E2 is 36 bytes");

const DWORD WT_PACKET_DATA = 0x15E2;  // PK_STATUS, PK_CURSOR, PK_BUTTONS, PK_X, PK_Y, pressure, orientation

// One entry of the library: its name, its ordinal (0: bound by name), the bound function and
// the next bound record.
struct WintabBinding
{
    const char* name;
    uint32_t ordinal;
    FARPROC function;
    WintabBinding* next;
};

// Loads the library when needed and binds all six entries; true only when every one is there
// (otherwise the library is freed again and counts as missing).
DIGITISE_API bool WintabBind(WintabBinding* record);
// Frees the library and unbinds every record, so the next call binds again.
DIGITISE_API void WintabUnbind();
// The full path the library is loaded from (the system folder).
DIGITISE_API bool WintabLibraryPath(char* out, size_t size);

UINT WTInfoA(UINT category, UINT index, void* output);
HCTX WTOpenA(HWND window, WT_LOGCONTEXTA* context, BOOL enable);
BOOL WTClose(HCTX context);
int WTPacketsGet(HCTX context, int maximum, void* packets);
BOOL WTEnable(HCTX context, BOOL enable);
BOOL WTOverlap(HCTX context, BOOL toTop);
