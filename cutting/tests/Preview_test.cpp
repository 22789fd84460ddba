// The preview destination with a double of the Preview entries: each record becomes its call,
// the pen and arc step belong to one opening, a freed slot is taken afresh.
#include "cutting/output/DRV_O_Destinations.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/CuttingFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_calls;
// Counts up across openings: the first Alloc hands out 3 and the second 4, which is how the test
// tells a kept handle from a fresh one.
int32_t g_nextHandle = 3;
bool g_openFailsOnce = false;

// %g drops trailing zeros, so 40.0f becomes "40". It keeps six significant digits: 40000 stays
// plain, while 1000000 would be logged as "1e+06".
std::string F(float v)
{
    char s[32];
    snprintf(s, sizeof(s), "%g", v);
    return s;
}
bool SetLanguage(int32_t, uint16_t) { return true; }
int32_t Alloc(const char* company, const char*, float, float, float, float)
{
    g_calls.push_back(std::string("Alloc ") + company);
    return g_nextHandle++;
}
bool Open(int32_t h, HWND, uint8_t, uint32_t, uint8_t, float)
{
    // Logged before the outcome is decided, so a refused opening shows in the list too.
    g_calls.push_back("Open " + std::to_string(h));
    if (g_openFailsOnce) {
        // The switch resets itself, so the retry on a new handle succeeds.
        g_openFailsOnce = false;
        return false;
    }
    return true;
}
bool StartData(int32_t) { g_calls.push_back("StartData"); return true; }
bool SetTitle(int32_t, const char* t) { g_calls.push_back(std::string("Title ") + t); return true; }
bool WritePoint(int32_t, float x, float y, uint8_t down, int32_t pen)
{
    // to_string takes the uint8_t as an int, so the flag is logged as a digit and not as a raw
    // character.
    g_calls.push_back("Point " + F(x) + " " + F(y) + " " + std::to_string(down) + " " + std::to_string(pen));
    return true;
}
bool EndData(int32_t) { g_calls.push_back("EndData"); return true; }
bool Close(int32_t) { g_calls.push_back("Close"); return true; }
PROPSHEETPAGEA* GetSheet(int32_t) { return nullptr; }
bool StoreSheets(int32_t) { return true; }
bool NewPage(int32_t) { g_calls.push_back("NewPage"); return true; }
bool ArcBeg(int32_t, float x, float y, uint8_t flag, int32_t pen)
{
    g_calls.push_back("ArcBeg " + F(x) + " " + F(y) + " " + std::to_string(flag) + " " + std::to_string(pen));
    return true;
}
bool ArcEnd(int32_t, float x, float y) { g_calls.push_back("ArcEnd " + F(x) + " " + F(y)); return true; }
bool ArcCenter(int32_t, float x, float y) { g_calls.push_back("ArcCenter " + F(x) + " " + F(y)); return true; }
bool ArcDirect(int32_t, int16_t d) { g_calls.push_back("ArcDirect " + std::to_string(d)); return true; }
bool WriteParams(int32_t, int32_t mode, float scale)
{
    g_calls.push_back("Params " + std::to_string(mode) + " " + F(scale));
    return true;
}
bool Table(int32_t, float a, float b, float c, float d)
{
    g_calls.push_back("Table " + F(a) + " " + F(b) + " " + F(c) + " " + F(d));
    return true;
}

DRV_O_PreviewApi Api()
{
    DRV_O_PreviewApi a;
    a.PreviewSetLanguage = &SetLanguage;
    a.PreviewAlloc = &Alloc;
    a.PreviewOpen = &Open;
    a.PreviewStartData = &StartData;
    a.PreviewSetTitle = &SetTitle;
    a.PreviewWritePoint = &WritePoint;
    a.PreviewEndData = &EndData;
    a.PreviewClose = &Close;
    a.PreviewGetSheet = &GetSheet;
    a.PreviewStoreSheets = &StoreSheets;
    a.PreviewGetColorSheet = &GetSheet;
    a.PreviewWriteNewPage = &NewPage;
    a.PreviewWriteArcBeg = &ArcBeg;
    a.PreviewWriteArcEnd = &ArcEnd;
    a.PreviewWriteArcCenter = &ArcCenter;
    a.PreviewWriteArcDirect = &ArcDirect;
    a.UpdateWriteParams = &WriteParams;
    a.UpdateTable = &Table;
    return a;
}
}  // namespace

TEST(CuttingPreview, RecordsBecomeCalls)
{
    g_calls.clear();
    DRV_O_PreviewApi api = Api();
    // The handle belongs to the caller and outlives the destination. With -1 the opening allocates
    // a slot first and stores its number here.
    int32_t handle = -1;
    auto d = DRV_O_MakePreviewDestination(api, handle, "Ombrel", "Sarvel", nullptr, 1);
    ASSERT_EQ(1, d->Open());
    EXPECT_EQ(3, handle);
    // Raw bytes are refused on this channel, and the refusal leaves no call in the list below.
    EXPECT_EQ(-1003, d->Write("x", 1));
    for (const PreviewRecordCase& r : PreviewRecordRun())
        EXPECT_EQ(1, d->PreviewRecord(r.code, r.x, r.y));
    EXPECT_EQ(1, d->SetPreviewInfo("title", 40, 1000, 800));
    EXPECT_EQ(1, d->Close());
    // Pen 3 has no call of its own; it shows as the last argument of the points and arc starts. In
    // the arc, the center is passed before the end. The table extents are the sizes times the
    // scale, with the second size first: 800 * 40 = 32000, then 1000 * 40 = 40000.
    const std::vector<std::string> want = {
        "Alloc Ombrel", "Open 3", "StartData", "Point 1 2 0 3", "Point 3 4 1 3", "ArcBeg 10 0 0 3",
        "ArcCenter 0 0", "ArcEnd 0 10", "ArcDirect 1", "NewPage", "ArcBeg 1 1 1 3", "Point 5 5 0 3",
        "Title title", "Params 1 40", "Table 0 32000 40000 0", "EndData", "Close"};
    EXPECT_EQ(want, g_calls);
    // A second opening starts with pen 1 and no partial arc, on the same handle; when the
    // library has freed the slot the channel takes a fresh one.
    g_calls.clear();
    // Handle 3 is refused once, so the list shows Open 3, a new Alloc, then Open 4.
    g_openFailsOnce = true;
    auto e = DRV_O_MakePreviewDestination(api, handle, "Ombrel", "Sarvel", nullptr, 1);
    ASSERT_EQ(1, e->Open());
    EXPECT_EQ(4, handle);
    // The first run ended with an arc begun at 1 1 and pen 3. Here code 6 gives an ArcBeg again,
    // with pen 1.
    EXPECT_EQ(1, e->PreviewRecord(6, 7, 7));
    EXPECT_EQ((std::vector<std::string>{"Open 3", "Alloc Ombrel", "Open 4", "StartData", "ArcBeg 7 7 1 1"}), g_calls);
}

TEST(CuttingPreview, MethodTextsTemplateDeviceAndLibraryName)
{
    // Nothing here depends on the Preview library beside the program; the programs
    // cutting_preview_* run the channel beside a double, an incomplete double and the real one.
    DRV_O_Output out("Ombrel", "Sarvel", 1, 0);
    EXPECT_EQ(1, out.SendPreviewRecord(1, 0, 0));  // not the preview method: dropped
    EXPECT_EQ(DRV_O_Output::E_TEMPLATE, out.WriteSettings(-1));
    // 21 and 0 lie just outside the valid codes 1 to 20.
    EXPECT_STREQ("Undefined driver (or internal problem)", DRV_O_Output::MethodText(21));
    EXPECT_STREQ("Undefined driver (or internal problem)", DRV_O_Output::MethodText(0));
    // Codes 13 to 20 repeat the port names of 1 to 8: code 13 reads texts[12], "COM1".
    const char* const texts[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "File",
                                 "Printer Driver", "Preview", "NULL", "COM1", "COM2", "COM3", "COM4",
                                 "COM5", "COM6", "COM7", "COM8"};
    for (int code = 1; code <= 20; ++code)
        EXPECT_STREQ(texts[code - 1], DRV_O_Output::MethodText(code)) << code;
    // A name of 150 characters is not cut to fit but leaves the field empty; 149 is the longest
    // one kept.
    out.SetExternalLibrary(1, std::string(150, 'l').c_str());
    EXPECT_STREQ("", out.GetExternalLibrary());
    out.SetExternalLibrary(1, std::string(149, 'l').c_str());
    EXPECT_EQ(149u, strlen(out.GetExternalLibrary()));
}

TEST(CuttingOutput, OutSettingsRoundTrip)
{
    ScratchRoot root;
    root.AddVCD(2, TEST_MODEL_CODE, "Out");
    // The fifteen values, none at its default.
    const char* const out = "VCD\\VCD2\\out";
    // Thirteen numbers; the two strings set below make up the fifteen.
    const std::pair<const char*, DWORD> numbers[] = {
        {"method", 9},     {"baud rate", 19200}, {"byte size", 7},  {"stop bits", 2},
        {"parity", 1},     {"binary mode", 0},   {"XON char", 11},  {"XOFF char", 13},
        {"XON min", 20},   {"XOFF max", 30},     {"Protocol type", 0}, {"InBuf size", 4096},
        {"OutBuf size", 1024}};
    for (const auto& n : numbers)
        root.SetDword(out, n.first, n.second);
    root.SetString(out, "OutFile", "C:\\cut.plt");
    root.SetString(out, "pathExtendCutterDriver", "C:\\loader\\");
    DRV_O_Output a(root.Root(), root.Product(), 2, 0);
    ASSERT_EQ(1, a.ReadSettings(2));
    EXPECT_EQ(DRV_O_Output::M_FILE, a.GetMethod());
    EXPECT_STREQ("File", a.GetMethodText());
    const std::string before = root.Dump();
    // With the key gone, the dumps can match only if WriteSettings puts back each value itself.
    // Otherwise a value it skipped would still be there from the setup.
    RegDeleteTreeA(HKEY_CURRENT_USER, root.Key(out).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, root.Key(out).c_str());
    ASSERT_EQ(1, a.WriteSettings(2));
    EXPECT_EQ(before, root.Dump());
    DRV_O_Output b(root.Root(), root.Product(), 2, 0);
    ASSERT_EQ(1, b.ReadSettings(2));
    EXPECT_EQ(DRV_O_Output::M_FILE, b.GetMethod());
    EXPECT_STREQ("C:\\loader\\", b.GetExternalDirectory());
    EXPECT_EQ(1024, b.GetComValues().outBufSize);
    // Opening method 9 twice writes the file anew; a relative name lies in the program's folder.
    std::string file = TempPath("twice.out");
    // b has already read C:\cut.plt, so the text arriving in this file shows that Open takes the
    // name from the registry again.
    root.SetString("VCD\\VCD2\\out", "OutFile", file.c_str());
    // The longer text goes first: if the file were not emptied, it would end as "secondrun,
    // longer".
    for (const char* text : {"first run, longer", "second"}) {
        ASSERT_EQ(1, b.Open(2, 0, nullptr, 0));
        EXPECT_EQ(static_cast<int>(strlen(text)), b.Write(text, static_cast<uint32_t>(strlen(text))));
        EXPECT_EQ(-1020, b.Setup(nullptr, 2, 0, ""));
        EXPECT_EQ(1, b.Close(0));
    }
    EXPECT_EQ("second", ReadFileBytes(file));
    EXPECT_EQ(-1000, b.Write("x", 1));
    // A relative name, whatever folder is current.
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof(current), current);
    // Makes the current folder differ from the program's, so a name resolved against the wrong one
    // would put the file here, where the check below looks for it.
    SetCurrentDirectoryA(TempPath("").c_str());
    root.SetString("VCD\\VCD2\\out", "OutFile", "cutting_relative.out");
    ASSERT_EQ(1, b.Open(2, 0, nullptr, 0));
    EXPECT_EQ(3, b.Write("PU;", 3));
    EXPECT_EQ(1, b.Close(0));
    // Restored before the checks, as the current folder is shared by the whole process.
    SetCurrentDirectoryA(current);
    EXPECT_EQ("PU;", ReadFileBytes(TestFolder() + "cutting_relative.out"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TempPath("cutting_relative.out").c_str()));
    DeleteFileA((TestFolder() + "cutting_relative.out").c_str());
    // The preview override ends with the close.
    RecordingOutput rec;
    // The second argument turns the preview on for this opening, though the stored method is still
    // File.
    ASSERT_EQ(1, b.Open(2, 1, nullptr, 0));
    EXPECT_TRUE(b.IsPreview());
    EXPECT_EQ(-1003, b.Write("x", 1));
    EXPECT_EQ(1, b.Close(0));
    EXPECT_FALSE(b.IsPreview());
    EXPECT_EQ(DRV_O_Output::M_FILE, b.GetMethod());
}
