/* A stand-in for Wintab32.dll: answers from a scenario file named by SV_WINTAB_SCENARIO and logs
   every call with its arguments to the file named by SV_WINTAB_LOG. Plain C with no runtime of
   its own beyond the system's, so that it loads from the system folder like the real one.

   Scenario lines:
     interface <text>                       IFC_WINTABID
     device <text>                          DVC_NAME of device 0 (may hold blanks and ';')
     namesize <n>                           report a name of n bytes (filled with 'N')
     xaxis <min> <max> <units> <res16.16>   DVC_X (also: yaxis)
     inext <x> <y>                          lcInExtX/Y of the default context
     ctxsize <n>                            size reported for the default context (172)
     cursor <active> <buttons>              one cursor per line, in order
     packet <x> <y> <buttons>               queued packets, in order
     noanswer                               WTInfoA(0, 0, 0) gives 0 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#pragma pack(push, 4)
/* axResolution is 16.16 fixed point, so 1000 lines per unit is stored as 1000 << 16. */
typedef struct { LONG axMin, axMax; UINT axUnits; DWORD axResolution; } AXIS;
/* The name takes 40 bytes and the 33 fields after it 4 bytes each, 172 in all. Adding, removing or
   reordering a field breaks the layout shared with the caller. */
typedef struct {
    char lcName[40];
    UINT lcOptions, lcStatus, lcLocks, lcMsgBase, lcDevice, lcPktRate;
    DWORD lcPktData, lcPktMode, lcMoveMask, lcBtnDnMask, lcBtnUpMask;
    LONG lcInOrgX, lcInOrgY, lcInOrgZ, lcInExtX, lcInExtY, lcInExtZ;
    LONG lcOutOrgX, lcOutOrgY, lcOutOrgZ, lcOutExtX, lcOutExtY, lcOutExtZ;
    DWORD lcSensX, lcSensY, lcSensZ;
    BOOL lcSysMode;
    int lcSysOrgX, lcSysOrgY, lcSysExtX, lcSysExtY;
    DWORD lcSysSensX, lcSysSensY;
} LOGCONTEXTA;
/* A record of 36 bytes. WTPacketsGet copies it whole whatever lcPktData the caller opened with, so
   these fields have to agree with the packet mask the module asks for. */
typedef struct { UINT status, cursor; DWORD buttons; LONG x, y; UINT pressure; int orientation[3]; } PACKET;
#pragma pack(pop)

#define MAX_CURSORS 8
#define MAX_PACKETS 20000

/* Set once per load of the DLL and never cleared, so a changed scenario file takes effect only
   after the library is unloaded and loaded again. */
static int loaded = 0;
static char interfaceId[128] = "Test Wintab";
static char deviceName[512] = "Test Tablet;Model;Format: none";
static int nameSize = 0;
static AXIS axes[2] = {{0, 20000, 1, 1000u << 16}, {0, 15000, 1, 1000u << 16}};
static LONG inExt[2] = {20000, 15000};
static UINT ctxSize = sizeof(LOGCONTEXTA);
static int cursorCount = 0;
static BOOL cursorActive[MAX_CURSORS];
static BYTE cursorButtons[MAX_CURSORS];
static PACKET* packets = NULL;
/* packetNext is the next packet to hand out and never passes packetCount; the queue is empty when
   they are equal. */
static int packetCount = 0, packetNext = 0;
static int noAnswer = 0;
/* Guards the scenario data and the packet position, since calls can come from the reader thread as
   well as from the thread that opened the tablet. */
static CRITICAL_SECTION lock;

/* The file is opened and closed for each line, so a test can read or delete the log between two
   calls. Without SV_WINTAB_LOG nothing is written. */
static void Log(const char* format, ...)
{
    char path[MAX_PATH], line[512];
    va_list args;
    FILE* f;
    if (!GetEnvironmentVariableA("SV_WINTAB_LOG", path, sizeof path))
        return;
    va_start(args, format);
    _vsnprintf(line, sizeof line - 1, format, args);
    /* _vsnprintf leaves no closing zero when the text fills the limit, so a line cut at 511
       characters is ended here. */
    line[sizeof line - 1] = 0;
    va_end(args);
    f = fopen(path, "a");
    if (f) {
        fprintf(f, "%s\n", line);
        fclose(f);
    }
}

/* Callers hold the lock. Whatever the scenario does not mention keeps the defaults above. */
static void Load(void)
{
    char path[MAX_PATH], line[600];
    FILE* f;
    if (loaded)
        return;
    /* Set before the file is opened, so a missing scenario is not looked for again on each call. */
    loaded = 1;
    /* Zeroed memory gives status, cursor, pressure and orientation, which a packet line cannot
       set, the value 0. */
    packets = (PACKET*)calloc(MAX_PACKETS, sizeof(PACKET));
    if (!GetEnvironmentVariableA("SV_WINTAB_SCENARIO", path, sizeof path))
        return;
    f = fopen(path, "r");
    if (!f)
        return;
    while (fgets(line, sizeof line, f)) {
        char* nl = strpbrk(line, "\r\n");
        long a, b, c;
        double r;
        /* The line end has to go, or it would become part of the device name and "noanswer" would
           not compare equal. */
        if (nl)
            *nl = 0;
        if (!strncmp(line, "interface ", 10))
            lstrcpynA(interfaceId, line + 10, sizeof interfaceId);
        else if (!strncmp(line, "device ", 7))
            lstrcpynA(deviceName, line + 7, sizeof deviceName);
        else if (sscanf(line, "namesize %ld", &a) == 1)
            nameSize = (int)a;
        else if (sscanf(line, "xaxis %ld %ld %ld %lf", &a, &b, &c, &r) == 4) {
            /* The decimal resolution becomes 16.16: 2000 is stored as 131,072,000, and 0 stays 0
               for the test of a refused axis. */
            axes[0].axMin = a; axes[0].axMax = b; axes[0].axUnits = (UINT)c; axes[0].axResolution = (DWORD)(r * 65536.0);
        } else if (sscanf(line, "yaxis %ld %ld %ld %lf", &a, &b, &c, &r) == 4) {
            axes[1].axMin = a; axes[1].axMax = b; axes[1].axUnits = (UINT)c; axes[1].axResolution = (DWORD)(r * 65536.0);
        } else if (sscanf(line, "inext %ld %ld", &a, &b) == 2) {
            inExt[0] = a; inExt[1] = b;
        } else if (sscanf(line, "ctxsize %ld", &a) == 1)
            ctxSize = (UINT)a;
        else if (sscanf(line, "cursor %ld %ld", &a, &b) == 2 && cursorCount < MAX_CURSORS) {
            cursorActive[cursorCount] = (BOOL)a;
            /* The count is kept in one byte, so 200 fits but 256 would turn into 0. */
            cursorButtons[cursorCount] = (BYTE)b;
            ++cursorCount;
        } else if (sscanf(line, "packet %ld %ld %ld", &a, &b, &c) == 3 && packets && packetCount < MAX_PACKETS) {
            packets[packetCount].x = a;
            packets[packetCount].y = b;
            packets[packetCount].buttons = (DWORD)c;
            ++packetCount;
        } else if (!strcmp(line, "noanswer"))
            noAnswer = 1;
    }
    fclose(f);
}

/* A null buffer only asks for the size. The size of a given buffer is not checked, so the caller
   must ask first and provide that much. */
static UINT Give(void* out, const void* data, UINT size)
{
    if (out)
        memcpy(out, data, size);
    return size;
}

/* A category or index not handled here gives 0 and leaves the buffer alone. */
UINT WINAPI WTInfoA(UINT category, UINT index, LPVOID out)
{
    UINT r = 0;
    EnterCriticalSection(&lock);
    Load();
    if (category == 0) {
        r = noAnswer ? 0 : 64;
    } else if (category == 1 && index == 1) {
        r = Give(out, interfaceId, (UINT)strlen(interfaceId) + 1);
    } else if (category == 1 && index == 5) {
        UINT n = (UINT)cursorCount;
        r = Give(out, &n, sizeof n);
    } else if (category == 3 && index == 6) {
        UINT device = 0;
        r = Give(out, &device, sizeof device);
    } else if (category == 3 && index == 0) {
        LOGCONTEXTA ctx;
        memset(&ctx, 0, sizeof ctx);
        lstrcpynA(ctx.lcName, "Default Context", sizeof ctx.lcName);
        ctx.lcOptions = 4;
        ctx.lcStatus = 1;
        ctx.lcPktRate = 100;
        /* The packet mask here and the output extents of 1 below differ from what the module
           should set, so a field it forgets to change shows up in the WTOpenA log line. */
        ctx.lcPktData = 0xFFFF;
        ctx.lcInExtX = inExt[0];
        ctx.lcInExtY = inExt[1];
        /* An unusual value, so that the log shows whether the module passed the default context
           on. */
        ctx.lcInExtZ = 77;
        ctx.lcOutExtX = 1;
        ctx.lcOutExtY = 1;
        ctx.lcSensX = 65536;
        ctx.lcSysExtX = 1280;
        ctx.lcSysExtY = 1024;
        /* The reported size may differ from the real one, but the copy is held to the smaller: 160
           copies 160 bytes, while 200 would report 200 and copy 172. */
        r = ctxSize;
        if (out)
            memcpy(out, &ctx, ctxSize < sizeof ctx ? ctxSize : sizeof ctx);
    } else if (category == 100 && index == 1) {
        if (nameSize > 0) {
            r = (UINT)nameSize;
            if (out) {
                /* For 300 this writes 299 letters and a closing zero, so the reported size
                   includes the zero. */
                memset(out, 'N', (size_t)nameSize - 1);
                ((char*)out)[nameSize - 1] = 0;
            }
        } else {
            r = Give(out, deviceName, (UINT)strlen(deviceName) + 1);
        }
    } else if (category == 100 && (index == 12 || index == 13)) {
        r = Give(out, &axes[index - 12], sizeof(AXIS));
    } else if (category >= 200 && category < 200 + MAX_CURSORS && (int)(category - 200) < cursorCount) {
        /* Category 200 is the first cursor, 201 the second. The active flag is a four-byte BOOL,
           but the button count fills just one byte of the caller's buffer. */
        if (index == 2)
            r = Give(out, &cursorActive[category - 200], sizeof(BOOL));
        else if (index == 4)
            r = Give(out, &cursorButtons[category - 200], 1);
    }
    /* Logged before the lock is released, so the lines keep the order in which the queries were
       answered. */
    Log("WTInfoA %u %u %s -> %u", category, index, out ? "buffer" : "null", r);
    LeaveCriticalSection(&lock);
    return r;
}

HANDLE WINAPI WTOpenA(HWND window, LOGCONTEXTA* ctx, BOOL enable)
{
    EnterCriticalSection(&lock);
    Load();
    /* The window is logged as 0 or 1, since a handle would differ from run to run. The tests
       search for these names and values as text, so the format must stay as it is. */
    Log("WTOpenA window=%d enable=%d lcName=%s lcOptions=%u lcStatus=%u lcMsgBase=0x%X lcPktRate=%u lcPktData=0x%X "
        "lcPktMode=%u lcMoveMask=0x%X lcBtnDnMask=0x%X lcBtnUpMask=0x%X lcInExtX=%ld lcInExtY=%ld lcInExtZ=%ld "
        "lcOutOrgX=%ld lcOutOrgY=%ld lcOutExtX=%ld lcOutExtY=%ld lcSensX=%u lcSysExtX=%d lcSysExtY=%d",
        window != NULL, enable, ctx->lcName, ctx->lcOptions, ctx->lcStatus, ctx->lcMsgBase, ctx->lcPktRate,
        (unsigned)ctx->lcPktData, (unsigned)ctx->lcPktMode, (unsigned)ctx->lcMoveMask, (unsigned)ctx->lcBtnDnMask,
        (unsigned)ctx->lcBtnUpMask, ctx->lcInExtX, ctx->lcInExtY, ctx->lcInExtZ, ctx->lcOutOrgX, ctx->lcOutOrgY,
        ctx->lcOutExtX, ctx->lcOutExtY, (unsigned)ctx->lcSensX, ctx->lcSysExtX, ctx->lcSysExtY);
    LeaveCriticalSection(&lock);
    /* Every open succeeds with this same handle and does not rewind the packet queue. */
    return (HANDLE)(ULONG_PTR)0x5A17;
}

BOOL WINAPI WTClose(HANDLE ctx)
{
    Log("WTClose %s", ctx == (HANDLE)(ULONG_PTR)0x5A17 ? "ctx" : "other");
    return TRUE;
}

/* Hands out one packet at most, however large the maximum. Empty polls are logged too, and the
   test comparing polls with waits counts on that. */
int WINAPI WTPacketsGet(HANDLE ctx, int maximum, LPVOID out)
{
    int n = 0;
    EnterCriticalSection(&lock);
    Load();
    if (ctx == (HANDLE)(ULONG_PTR)0x5A17 && maximum >= 1 && packetNext < packetCount) {
        memcpy(out, &packets[packetNext], sizeof(PACKET));
        ++packetNext;
        n = 1;
    }
    Log("WTPacketsGet %d -> %d", maximum, n);
    LeaveCriticalSection(&lock);
    return n;
}

BOOL WINAPI WTEnable(HANDLE ctx, BOOL enable)
{
    Log("WTEnable %s %d", ctx == (HANDLE)(ULONG_PTR)0x5A17 ? "ctx" : "other", enable);
    return TRUE;
}

#ifndef SV_NO_OVERLAP
/* Defining SV_NO_OVERLAP leaves this function out, for the case of a library the module must
   refuse. */
BOOL WINAPI WTOverlap(HANDLE ctx, BOOL toTop)
{
    Log("WTOverlap %s %d", ctx == (HANDLE)(ULONG_PTR)0x5A17 ? "ctx" : "other", toTop);
    return TRUE;
}
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    /* The lock must exist before the first WTInfoA call enters it. The scenario is read on that
       first call and not here, where the system's loader lock is held. */
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&lock);
    else if (reason == DLL_PROCESS_DETACH)
        DeleteCriticalSection(&lock);
    return TRUE;
}
