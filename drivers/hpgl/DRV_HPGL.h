// The HPGL plot-file driver: reads plots of pattern and CAD systems (plain, compact and Zund
// dialects) into pieces, writes pieces as HPGL, and converts a plot into a cut file.
#pragma once

#include <cstdint>

#include "drivers/cutfile/DRV_Father.h"
#include "common/CLS_OtherText.h"
#include "common/CLS_String.h"
#include "common/IOKUS.h"
#include "common/Points.h"

// One piece of a parsed plot: a range of the point list and the labels plotted with it.
struct DRIVERS_API HPGL_PIECE {
    enum { MaxLabels = 10 };
    HPGL_PIECE() : first(0), last(0), labelCount(0) {}
    int32_t first;
    int32_t last;  // first - 1 for an empty piece
    int32_t labelCount;
    CLS_OtherText labels[MaxLabels];
};

class DRIVERS_API DRV_HPGL : public DRV_FileFather {
public:
    // -1 detect from the file, 0 off, any other value on.
    typedef int32_t ZundFmt;
    // Piece detection: -1 none, 0 at NR, 1 at a pen-up move to the origin, 2 and 3 by labels
    // (3 reads comma-separated names from the first label).
    typedef int32_t TypTerninator;

    DRV_HPGL();
    explicit DRV_HPGL(const char* name);
    explicit DRV_HPGL(CLS_String& name);
    explicit DRV_HPGL(CLS_FileName* name);
    ~DRV_HPGL() override;

    int SetZundFmt(ZundFmt z);
    int SetSeparationLines(bool* a1, bool* a2, bool* a3, bool* a4, bool* a5, bool* a6, int n);
    int SetTypeDetectorPiece(TypTerninator t, int a, int b);
    int SetDecodeTexts(char* t1, char* t2, char* t3, char* t4);
    int SetBoundaryFilter(int v);
    int SetPenUpFilter(int v);
    // Parses the file: 1 when at least one point was read, 0 when the file cannot be opened or
    // holds no point.
    int Open(char* name);
    int GetNumPieces() const { return m_pieceCount; }
    // Labels that did not fit the ten of their piece in the last parse.
    int GetNumDroppedLabels() const { return m_droppedLabels; }

    void GetInfo(long& a, long& b) override;
    int ExportCut(CLS_String& cutName) override;
    int ImportCut(CLS_String& name) override;
    IOKUS* ReadNextKus(char* name, char* size, char* width, char* fourth) override;
    IOKUS* ReadKus(char* name, char* size, char* width, char* fourth, int cont) override;
    IOKUS* ReadKus(long index) override;
    IOKUS* ReadPoints(IOKUS& piece) override;
    IOKUS* ReadPoints(long index) override;
    CLS_IOKUS* ReadNextKusEx(char* name, char* size, char* width, char* fourth) override;
    CLS_IOKUS* ReadKusEx(char* name, char* size, char* width, char* fourth, int cont) override;
    CLS_IOKUS* ReadKusEx(long index) override;
    CLS_IOKUS* ReadPointsEx(CLS_IOKUS& piece) override;
    CLS_IOKUS* ReadPointsEx(long index) override;
    long WriteKus(IOKUS& piece, int mode) override;
    virtual int Init();
    virtual int WritePoints(IOKUS& piece);

    // Writes the piece with a header label and its axis points first (two made up at the
    // centre of the boundary box when it has none).
    int WriteKus(CLS_IOKUS& piece, char* name, int mode);
    // One pen move per call: 1 when the whole line was written, 0 otherwise.
    int WritePoint(tagAPOINT* p);
    int WritePoint(tagLPOINT* p, ATR* a);
    int WritePoint(int x, int y, short flags);
    int WritePoint(tagLPOINT p, ATR a);
    int W_FileEnd();

    // Read-only views of the parse, for callers that show a plot as it was drawn.
    int GetNumPoints() const { return m_pointCount; }
    const tagAPOINT* GetPoints() const { return m_points; }
    const HPGL_PIECE* GetPiece(int i) const
    {
        return i >= 0 && i < m_pieceCount ? &m_pieces[i] : nullptr;
    }

private:
    class Parser;
    friend class Parser;
    struct Line;
    struct PieceRuns;

    void Construct();
    void FreeParse();
    int NewPiece();
    int RealocPoints(int32_t needed);
    int AddPoint(const tagAPOINT& p);
    int IDPen(int penType) const;
    int IsIDPen() const;
    int GetText(const CLS_String& key, char* out, int size);
    int UPFilter(tagAPOINT* points, int count) const;
    void SplitRuns(const HPGL_PIECE& piece, PieceRuns& runs) const;
    tagAPOINT* AssembleRun(const PieceRuns& runs, const Line& line, float divisor, tagAPOINT* out) const;
    FRECT RunBox(const Line& line) const;
    int BoundaryRun(const PieceRuns& runs) const;
    int CopyRuns(const PieceRuns& runs, int boundary, float divisor, tagAPOINT* out, int& boundaryCount) const;
    int WriteLabel(float x, float y, const char* text);
    int WriteLine(const char* text, int n);

    IOKUS m_kus;
    CLS_IOKUS m_kusEx;
    int32_t m_pen;
    int32_t m_penState;     // 2 up, 3 down
    int32_t m_coordMode;    // 4 absolute, 5 relative, -1 not given (absolute)
    int32_t m_pieceStart;
    int32_t m_cursor;
    int32_t m_labelSize;
    char m_terminator;
    CLS_String m_fileName;
    CLS_String m_decode[4];
    int32_t m_pointCapacity;
    int32_t m_pointCount;
    int32_t m_pieceCount;
    tagAPOINT* m_points;
    tagAPOINT m_current;
    HPGL_PIECE* m_pieces;
    int32_t m_pieceCapacity;
    float m_dirRun;
    float m_dirRise;
    uint8_t m_compact;
    uint8_t m_zund;
    ZundFmt m_zundSetting;
    bool* m_separation[6];
    TypTerninator m_detection;
    int32_t m_n;
    int32_t m_labelLimit;
    int32_t m_boundaryFilter;
    int32_t m_penUpFilter;
    int32_t m_droppedLabels;
};
