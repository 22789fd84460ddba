// The DGT file of a digitized piece, record by record.
#include "tablet/CL_DIGPIECE.h"
#include "tablet/DigitiseState.h"
#include "tablet/SaveDgt.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace {

std::string ReadAll(const std::string& p)
{
    // Binary mode matters here: text mode would turn CR LF into LF and stop at the closing 0x1A,
    // and the comparison would miss both.
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(SaveDgt, AxesLinesNumbersAndTheEnd)
{
    ResetDigiState();
    DigitiseState& st = DigiState();
    CL_DIGPIECE piece;
    piece.BeginAxisLine();
    piece.AddAxisPoint(nullptr, 0, tagLPOINT(100, 200));
    piece.AddAxisPoint(nullptr, 1, tagLPOINT(5100, 200));
    piece.AddGradePoint(nullptr, tagLPOINT(300, 400));
    // Line 1, number 12: TP, CP, CP with points inserted by smoothing between the curve points.
    piece.lineNumber = 12;
    st.firstPointOfLine = true;
    piece.NewLine();
    piece.AddPoint(tagLPOINT(1000, 1000), 0);
    st.firstPointOfLine = false;
    st.curvePoint = true;
    st.turnPoint = false;
    piece.AddPoint(tagLPOINT(2000, 1500), 0);
    piece.AddPoint(tagLPOINT(3000, 1000), 0);
    st.curvePoint = false;
    st.turnPoint = true;
    piece.AddPoint(tagLPOINT(4000, 1500), 2);  // smooths the curve run
    // Smoothing must have added points of its own, or the test would prove nothing. The expected
    // file holds only the four digitized points of this line.
    ASSERT_GT(piece.GetPointCount(), 4);
    // Line 2 without a number.
    piece.lineNumber = CL_DIGPIECE::NO_LINE_NUMBER;
    st.firstPointOfLine = true;
    piece.NewLine();
    piece.AddPoint(tagLPOINT(7000, 7000), 0);
    st.firstPointOfLine = false;
    st.drillLayer = 2;
    piece.AddPoint(tagLPOINT(8000, 7000), 0);
    st.drillLayer = 0;

    const std::string path = svtest::TempDir() + "\\PIECE.DGT";
    {
        std::ofstream old(path, std::ios::binary);
        // The old file is longer than the new one, so any of its bytes left behind would show up
        // in the comparison.
        old << std::string(3000, 'o');
    }
    ASSERT_EQ(1, WritePieceDgt(piece, path.c_str()));
    // Coordinates are padded with zeros to five digits, so 100 becomes 00100. A point on a drill
    // layer gives two records, a TP and then a DR at the same place.
    const std::string want = std::string("PIECE.DGT\r\n") + "AX,00100,00200\r\n" + "AX,05100,00200\r\n" +
                             "GP,00300,00400\r\n" + "NL,*    ,1    \r\n" + "NL,*    ,2    \r\n" +
                             "NL,01000,01000\r\n" + "CP,02000,01500\r\n" + "CP,03000,01000\r\n" +
                             "TP,04000,01500\r\n" + "NL,07000,07000\r\n" + "TP,08000,07000\r\n" +
                             "DR,08000,07000\r\n" + "JB\r\n\x1A";
    EXPECT_EQ(want, ReadAll(path));
    // The .new file beside the target must be gone after a successful write, and the next test
    // expects the same after a failed one.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".new").c_str()));
    ResetDigiState();
}

TEST(SaveDgt, AFailedWriteKeepsTheTarget)
{
    ResetDigiState();
    CL_DIGPIECE piece;
    // 100000 needs six digits, so the record cannot be formed and the write has to fail with 0.
    piece.AddPoint(tagLPOINT(100000, 5), 0);  // beyond the five characters of a field
    const std::string path = svtest::TempDir() + "\\KEEP.DGT";
    std::ofstream(path, std::ios::binary) << "old";
    EXPECT_EQ(0, WritePieceDgt(piece, path.c_str()));
    EXPECT_EQ("old", ReadAll(path));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".new").c_str()));
}
