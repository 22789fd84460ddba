// The DH waterjet: an N-numbered NC program (S words switch the jet, G04 waits, G00 moves, G01
// cuts) written into program files that the output channel hands to the loader library.
#pragma once

#include "cutting/driver/DRV_O_Father.h"
#include "cutting/models/DRV_O_Numbers.h"

#include <cstdint>
#include <cstring>
#include <string>

class DRV_O_DH_WATERJET : public DRV_O_Father
{
public:
    DRV_O_DH_WATERJET(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);

    DRV_O_JobRec* CreateDefaultJob() override;
    int32_t SelectTool(uint16_t pen) override;
    uint32_t GetTypeCode() override { return 0x7001; }
    int32_t WritePoints(DRV_O_PointList* list) override;
    int32_t WriteArc(DRV_O_PointList* arc) override;
    int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                      int32_t pen) override;
    int BeginPage(DRV_O_PageSizes::SizeType size) override;
    int EndPage() override;
    const char* GetName() override { return "WaterJet"; }
    int32_t GetMaxTools() override { return 3; }
    int32_t GetAreaX() override;
    int32_t GetAreaY() override;
    uint8_t GetJobPageMode() override { return 0; }
    const int32_t* GetUnitList() override;
    double GetDefaultScale() override { return 1.0; }
    uint32_t GetDefaultUnit() override { return 1; }
    uint32_t GetDefaultFontGenerator() override { return 0; }
    const char* GetInitString() override;
    const char* GetEndString() override;
    const char* GetPageString() override { return ""; }
    const char* GetEndPageString() override;
    uint32_t GetDefaultPlotSystem() override { return 1; }
    uint32_t GetDefaultTimeOut() override { return 10; }
    bool UsesExternalDll() override { return true; }
    bool HasExternalJob() override { return m_programFlag != 0 && !m_stopped; }
    const char* GetExternalDllName() override { return "WJLoader.dll"; }
    bool HasZAxis() override { return false; }
    int32_t Stop() override;
    char* FormatCommand(const char* source, char* target, int32_t size) override;

    int32_t GetBlockNumber() const { return m_block; }

private:
    // Formats one program line into text (grown to fit), N grown by 1 after it.
    void Line(std::string& text, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // Puts "N" and the block number at p (writing up to 17 bytes); returns the end.
    char* PutBlock(char* p);
    // The line end at q; returns the end.
    char* PutLineEnd(char* q) const;
    // Puts "N<block> " + the word (+ the value) and the line end at q; N grown by 1 after it.
    // Returns the end.
    char* Block(char* q, const char* word, size_t length, const int32_t* value);
    // A "G04" wait line unless the wait is 0.
    char* Wait(char* q, int32_t milliseconds);
    // The jet switch-off lines of a tool record and jet code (at most 4 lines).
    char* SwitchOffLines(char* q, const DRV_O_ToolRec& record, int32_t jetCode);
    void NextTens() { m_block = m_block / 10 * 10 + 10; }
    static int32_t JetCode(const DRV_O_ToolRec& record);

    int32_t m_block;
    int32_t m_penState;  // -1 none
    int32_t m_jetCode;   // -1 none
    int32_t m_lastPen;
    int32_t m_programFlag;  // drawn since the connection opened
    int32_t m_stopped;      // the loader was told to stop during this connection
    // The digits of the block number last put, counted on in place: most lines take the
    // number after the one before.
    char m_blockText[16];
    int32_t m_blockLength;
    int32_t m_blockShown;  // the number m_blockText holds; -1 none
    // The lines on their way to the channel: handed over once OUT_FLUSH bytes are reached. The
    // lines of one point (its jet switch and its move, the move's feed up to 360 digits) need
    // far less than the room above that.
    static constexpr int OUT_FLUSH = 2048;
    char m_out[OUT_FLUSH + 2048];
    size_t m_lineEndLength = 2;
    std::string m_endPageText;
    std::string m_endText;
};
