// The demo workspace made by SvDemoWorkspace and its cutting device driven through the cutting
// library as the nesting station drives it: the outlines go to the knife (SP1) and the inner
// lines of the demo order, on pen 2, to the device's second tool (SP2).
#include "ordermanager/order/OrderIO.h"
#include "ordermanager/order/OrderPieces.h"
#include "common/OPT_RegOptions.h"
#include "common/tests/support/SvTestSupport.h"
#include "cutting/DRV_O_DERODA.h"
#include "drivers/cutfile/Pltcut.h"
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include "nesting/station/model/MirrCalib.h"
#include "tests/demo/tests/DemoSteps.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/import/Import.h"
#include "drivers/cutfile/Pltcut.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <regex>
#include <string>
#include <vector>

using demotest::BinFolder;
using demotest::ClearKeys;
using demotest::MakeDemo;

TEST(DemoDevice, InnerLinesGoToTheSecondTool)
{
    const std::string ws = svtest::TempDir() + "\\demodevice";
    const std::string program = ws + "\\program";
    ASSERT_TRUE(MakeDemo(ws, program));

    // The demo order's vamp keeps its inner line on pen 2.
    CLS_Order order;
    ASSERT_EQ(1, LoadOrder(order, nullptr, (ws + "\\orders\\Demo.ord").c_str()));
    const CLS_PieceVariant* vamp = nullptr;
    for (uint32_t i = 0; i < order.pieces->GetCount() && !vamp; ++i)
        if (std::string(order.pieces->GetPiece(int(i))->name.c_str()) == "VAMP")
            vamp = order.pieces->GetPiece(int(i))->variants.GetAt(0);
    ASSERT_NE(nullptr, vamp);
    ASSERT_GT(vamp->outlineCount, vamp->outlineBoundaryCount);
    // The outline on pen 1; the inner line (the drawn run behind it) on pen 2.
    int inner = 0;
    for (uint32_t k = 0; k < vamp->outlineCount; ++k) {
        const ATR& a = vamp->outline[k].atr;
        if (k < vamp->outlineBoundaryCount) {
            EXPECT_EQ(1, a.GetTypPenAll()) << k;
        } else if (a.IsPen()) {
            EXPECT_EQ(2, a.GetTypPenAll()) << k;
            ++inner;
        }
    }
    EXPECT_EQ(1, inner) << "one drawn segment inside";

    // Cut as the station cuts: the outline as a boundary, the inner line as a normal line.
    {
        DRV_O_DERODA d("-1", "Ombrel", "Sarvel\\DerOda", MTH_Units::MILS);
        d.SetLanguage(1033);
        ASSERT_EQ(1, d.SetPathJobs((program + "\\SV_Plot.bin").c_str()));
        ASSERT_EQ(1, d.SelectVCD(1)) << d.GetError();
        d.SetCalibrateFn(DRV_O_CALIB_BUILTIN, 0);
        d.SetWMode(0);
        ASSERT_EQ(1, d.InitDriver()) << d.GetError();
        ASSERT_STREQ("Demo: knife and plotter pen", d.GetJobName());
        ASSERT_EQ(1, d.SetUsePreview(0));
        ASSERT_EQ(1, d.ConnectDriver(nullptr, 1)) << d.GetError();
        ASSERT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
        std::vector<tagLPOINT> pts;
        std::vector<ATR> atrs;
        for (uint32_t k = 0; k < vamp->outlineCount; ++k) {
            if (k == vamp->outlineBoundaryCount) {
                ASSERT_EQ(1, d.WriteLine(pts.data(), atrs.data(), int(pts.size()), DRV_O_DERODA::LT_Boundary));
                pts.clear();
                atrs.clear();
            }
            pts.push_back(tagLPOINT{int32_t(vamp->outline[k].x), int32_t(vamp->outline[k].y)});
            atrs.push_back(vamp->outline[k].atr);
        }
        ASSERT_EQ(1, d.WriteLine(pts.data(), atrs.data(), int(pts.size()), DRV_O_DERODA::LT_Normal));
        ASSERT_EQ(1, d.EndPage());
        ASSERT_EQ(1, d.CloseDriver()) << d.GetError();
    }
    const std::string plt = svtest::ReadFileBytes(ws + "\\cut\\demo.plt");
    svtest::WriteFileBytes(SV_TEST_BINARY_DIR "\\demo_device.plt", plt);
    // The pen-down strokes under each tool, in order (a selection that draws nothing left out).
    std::vector<std::pair<int, int>> strokes;  // tool, pen-down points
    int tool = 0;
    const std::regex command("SP([0-9]+)|PD");
    for (auto m = std::sregex_iterator(plt.begin(), plt.end(), command); m != std::sregex_iterator(); ++m) {
        if ((*m)[1].matched) {
            tool = std::stoi((*m)[1]);
            continue;
        }
        if (strokes.empty() || strokes.back().first != tool)
            strokes.emplace_back(tool, 0);
        ++strokes.back().second;
    }
    ASSERT_EQ(2u, strokes.size()) << plt;
    EXPECT_EQ(1, strokes[0].first) << plt;
    EXPECT_EQ(int(vamp->outlineBoundaryCount) - 1, strokes[0].second) << plt;
    EXPECT_EQ(2, strokes[1].first) << plt;
    EXPECT_EQ(1, strokes[1].second) << plt;
    ClearKeys();
}

// The demo's cut files hold their pieces as the editor's write-back writes them: every piece of
// the demo order, written again into a cut file and read back, keeps its outline point for
// point (in order, to the file's hundredth), its boundary and its texts.
TEST(DemoDevice, PiecesKeepTheirFormThroughAWriteBack)
{
    const std::string ws = svtest::TempDir() + "\\demoform";
    const std::string program = ws + "\\program";
    ASSERT_TRUE(MakeDemo(ws, program));
    CLS_Order order;
    ASSERT_EQ(1, LoadOrder(order, nullptr, (ws + "\\orders\\Demo.ord").c_str()));
    const std::string again = ws + "\\again.cut";
    std::vector<const CLS_PieceVariant*> written;
    {
        DRV_PltCut w;
        std::string p = again;
        ASSERT_EQ(1, w.Create(const_cast<char*>(p.c_str())));
        ASSERT_EQ(1, w.W_Job("again", "again", 0, 25, 5));
        for (uint32_t i = 0; i < order.pieces->GetCount(); ++i)
            for (int j = 0; j < order.pieces->GetPiece(int(i))->GetVariantCount(); ++j) {
                CLS_PieceVariant* v = order.pieces->GetPiece(int(i))->variants.GetAt(j);
                ASSERT_NE(0, w.WriteKus(*v, 1, 0));
                written.push_back(v);
            }
        w.W_JobEnd();
        w.W_FileEnd();
    }
    ASSERT_EQ(9u, written.size());
    DRV_PltCut r(again.c_str());
    ASSERT_TRUE(r.IsOK());
    size_t k = 0;
    while (CLS_IOKUS* head = r.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
        ASSERT_LT(k, written.size());
        CLS_IOKUS back(*head);
        r.ReadPointsEx2(back);
        const CLS_PieceVariant& was = *written[k++];
        SCOPED_TRACE(std::string(was.name1) + " " + was.name2);
        ASSERT_EQ(was.outlineCount, back.outlineCount);
        EXPECT_EQ(was.outlineBoundaryCount, back.outlineBoundaryCount);
        for (uint32_t q = 0; q < was.outlineCount; ++q) {
            EXPECT_NEAR(was.outline[q].x, back.outline[q].x, 0.01) << q;
            EXPECT_NEAR(was.outline[q].y, back.outline[q].y, 0.01) << q;
            EXPECT_EQ(was.outline[q].atr.GetTypPenAll(), back.outline[q].atr.GetTypPenAll()) << q;
        }
        ASSERT_EQ(was.textCount, back.textCount);
        for (uint32_t t = 0; t < was.textCount; ++t)
            EXPECT_TRUE(was.texts[t] == back.texts[t]) << t;
    }
    EXPECT_EQ(written.size(), k);
    ClearKeys();
}

// The digitizing station finds its table, its device and its calibration in the demo workspace:
// both table sides cut and calibrate on the demo device (VCD 1), and the calibration file beside
// the program holds the set "default" of the table's size, not measured yet, so that a point
// goes through it and back unchanged on either side.
TEST(DemoDevice, DigitizingStationHasTableDeviceAndCalibrationSet)
{
    const std::string ws = svtest::TempDir() + "\\demodigit";
    const std::string program = ws + "\\program";
    ASSERT_TRUE(MakeDemo(ws, program));
    const OPT_RegOptions settings(om::kRoot, "Sarvel\\Digit", "Settings");
    const int x = settings.GetInt("x_size", 0, om::kUser), y = settings.GetInt("y_size", 0, om::kUser);
    EXPECT_EQ(62992, x);
    EXPECT_EQ(39370, y);
    EXPECT_EQ(1, settings.GetInt("RightVCD", 0, om::kUser));
    EXPECT_EQ(1, settings.GetInt("LeftVCD", 0, om::kUser));
    for (const char* side : {"Left", "Right"})
        EXPECT_EQ(1, OPT_RegOptions(om::kRoot, "Sarvel\\Calibrate", side).GetInt("VCD cut", 0, om::kUser)) << side;

    MirrCalib calib;
    calib.SetFileName((program + "\\SV_Calib.bin").c_str());
    ASSERT_EQ(1, calib.LoadSet("default")) << "code " << calib.GetLastResult();
    EXPECT_STREQ("default", calib.GetName());
    EXPECT_FLOAT_EQ(float(x), calib.GetSize().x) << "over the whole table";
    EXPECT_FLOAT_EQ(float(y), calib.GetSize().y);
    ASSERT_GE(calib.GetRows(), 2);
    ASSERT_GE(calib.GetColumns(), 2);
    for (int32_t layer = 0; layer < 2; ++layer)
        for (int32_t r = 0; r < calib.GetRows(); ++r)
            for (int32_t c = 0; c < calib.GetColumns(); ++c) {
                const tagFPOINT g = calib.GetCorrection(layer, r, c);
                EXPECT_TRUE(g.x == 0.0f && g.y == 0.0f) << "layer " << layer << " node " << r << "," << c;
            }
    // Points on nodes, inside cells, on the table's edge and off the table, on both sides.
    const tagFPOINT points[] = {{0.0f, 0.0f}, {10499.0f, 9842.5f}, {31496.0f, 19685.0f}, {62992.0f, 39370.0f},
                                {1234.5f, 38000.25f}, {-500.0f, 20000.0f}, {70000.0f, 45000.0f}};
    for (int32_t layer = 0; layer < 2; ++layer) {
        ASSERT_EQ(1, calib.SetLayer(layer));
        for (const tagFPOINT& p : points)
            for (int inverse = 0; inverse < 2; ++inverse) {
                tagFPOINT q = p;
                ASSERT_EQ(1, calib.Map(&q, inverse));
                EXPECT_NEAR(p.x, q.x, 0.05f) << "layer " << layer << (inverse ? " back" : " forward") << " " << p.x;
                EXPECT_NEAR(p.y, q.y, 0.05f) << "layer " << layer << (inverse ? " back" : " forward") << " " << p.y;
            }
    }
    ClearKeys();
}

// An AAMA drawing of a pattern-design program imported with the settings the demo workspace
// leaves: the inner line on layer 8 comes out on pen 2 (the plotter pen), not pen 1 (the knife).
TEST(DemoDevice, DxfImportKeepsAamaInnerLinesOffTheKnife)
{
    const std::string ws = svtest::TempDir() + "\\demodxf";
    const std::string program = ws + "\\program";
    ASSERT_TRUE(MakeDemo(ws, program));
    OM_App& app = App();
    app.instance = GetModuleHandleA(nullptr);
    app.system.reset(new CLOPTION_SYSTEM());
    app.system->Load();
    CreateOrders();
    SetCurrentOrder(app.currentOrder);
    const std::string drawing = ws + "\\parts\\AAMA_INNER.DXF";
    ASSERT_TRUE(CopyFileA(DEMO_IMPORT_FIXTURES "\\AAMA_INNER.DXF", drawing.c_str(), FALSE));
    char name[kImportNameSize];
    lstrcpynA(name, drawing.c_str(), int(sizeof name));
    ASSERT_EQ(1, IMP_DXF::IMP_DXF(nullptr, name, sizeof name));
    DRV_PltCut reader(name);
    ASSERT_TRUE(reader.IsOpen() && reader.IsOK()) << name;
    ASSERT_EQ(1, reader.GetNumPieces());
    CLS_IOKUS* read = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, read);
    CLS_IOKUS k(*read);
    reader.ReadPointsEx2(k);
    ASSERT_GT(k.outlineCount, k.outlineBoundaryCount) << "the inner line was read";
    for (uint32_t i = 0; i < k.outlineCount; ++i)
        EXPECT_EQ(i < k.outlineBoundaryCount ? 1 : 2, k.outline[i].atr.GetTypPenAll()) << i;
    app.system.reset();
    ClearKeys();
}

// The demo workspace in a folder of 200 characters: every path the order stores fits its field
// (the cut files named relative to the workspace), and the order reads back whole.
TEST(DemoDevice, WorkspaceInALongFolderKeepsTheOrdersPathsInTheirFields)
{
    std::string ws = svtest::TempDir() + "\\demolong ";
    while (ws.size() < 200)
        ws += char('a' + ws.size() % 26);
    ASSERT_EQ(200u, ws.size());
    ASSERT_TRUE(MakeDemo(ws, ws + "\\program"));
    const std::string file = ws + "\\orders\\Demo.ord";
    CLS_Order order;
    ASSERT_EQ(1, LoadOrder(order, nullptr, file.c_str()));
    ASSERT_EQ(2, order.files->cutFiles.GetCount());
    for (int k = 0; k < order.files->cutFiles.GetCount(); ++k) {
        const std::string path = order.files->cutFiles.GetAt(k);
        EXPECT_LE(path.size(), 62u) << path;
        EXPECT_EQ(0u, path.find("parts\\")) << path;
        // The name leads to the file in the workspace.
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((ws + "\\" + path).c_str())) << path;
    }
    uint32_t variants = 0;
    for (uint32_t i = 0; i < order.pieces->GetCount(); ++i)
        for (int j = 0; j < order.pieces->GetPiece(int(i))->GetVariantCount(); ++j) {
            EXPECT_GT(order.pieces->GetPiece(int(i))->variants.GetAt(j)->outlineCount, 0u) << i << "/" << j;
            ++variants;
        }
    EXPECT_EQ(9u, variants);
    ClearKeys();
}
