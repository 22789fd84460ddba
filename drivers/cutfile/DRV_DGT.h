// The DGT digitizer file: a header line with the piece's name, one 16-byte text record per point
// mark ("CP,00120,00045" CR LF) and the end record "JB" CR LF 0x1A.
#pragma once

#include <cstdint>

#include "drivers/cutfile/DRV_Father.h"
#include "common/CLS_String.h"
#include "common/Points.h"
#include "common/IOKUS.h"

class DRIVERS_API DRV_DGT : public DRV_FileFather {
public:
#pragma pack(push, 1)
    // One point with its record kinds as bits (CP 1, TP 2, ST 4, NL 8, DR 32, GP 64, AX 128).
    struct DGT {
        int32_t x;
        int32_t y;
        int16_t flags;
    };
#pragma pack(pop)

    DRV_DGT();
    explicit DRV_DGT(const char* name);
    explicit DRV_DGT(CLS_String& name);
    explicit DRV_DGT(CLS_FileName* name);
    ~DRV_DGT() override;

    void GetInfo(long& a, long& b) override;
    int ExportCut(CLS_String& name) override;
    int ImportCut(CLS_String& name) override;
    IOKUS* ReadNextKus(char* name, char* size, char* width, char* fourth) override;
    IOKUS* ReadKus(char* name, char* size, char* width, char* fourth, int cont) override;
    // Reads the piece from the current file position; null when memory runs out.
    IOKUS* ReadKus(long offset) override;
    IOKUS* ReadPoints(IOKUS& piece) override;
    IOKUS* ReadPoints(long offset) override;
    CLS_IOKUS* ReadNextKusEx(char* name, char* size, char* width, char* fourth) override;
    CLS_IOKUS* ReadKusEx(char* name, char* size, char* width, char* fourth, int cont) override;
    CLS_IOKUS* ReadKusEx(long offset) override;
    CLS_IOKUS* ReadPointsEx(CLS_IOKUS& piece) override;
    CLS_IOKUS* ReadPointsEx(long offset) override;
    // Writes the piece as a whole file body: header (style name), points, end record.
    long WriteKus(IOKUS& piece, int mode) override;
    virtual int Init();
    virtual int WritePoints(IOKUS& piece);

    // Writes the piece with its axis points first (two made-up ones at the centre of the
    // boundary box when it has none). 1 when written, 0 when empty or a write failed.
    int WriteKus(CLS_IOKUS& piece, char* name, int mode);

    // Point writers: 1 when every record of the point was written, 0 when a write failed or a
    // coordinate does not fit the five characters of its field (-9999 .. 99999).
    int WritePoint(int x, int y, short flags);
    int WritePoint(tagLPOINT* p, ATR* a);
    int WritePoint(tagAPOINT* p);
    int WritePoint(tagLPOINT p, ATR a);
    int W_FileEnd();

protected:
    // Reads a line into buffer (the line buffer and 256 without one): its length, size when no
    // CR came within size bytes (the line is unusable), -1 when nothing could be read.
    int ReadLine(char* buffer, int size);
    int GetKeyWord(char* line);
    int GetKeyWord(char* line, int id);
    int F_NextKeyWord(char* buffer, int size);
    int SearcheID(char* line, int id);

    IOKUS m_kus;
    CLS_IOKUS m_kusEx;
    int32_t m_x;
    int32_t m_y;
    char m_line[256];
    CLS_String m_header;
    DGT m_current;

private:
    int WritePoint(DGT d);
    int WritePoint(DGT* d);
    void Construct();
};

static_assert(sizeof(DRV_DGT::DGT) == 10, "DGT point is 10 bytes");
