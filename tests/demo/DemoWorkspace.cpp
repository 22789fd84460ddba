// SvDemoWorkspace <workspace> <program folder>
// Makes a demo workspace in <workspace> (a new or empty folder) with the system's own writers:
//   orders\Demo.ord      an order of two styles in three sizes with quantities (and its cut files
//                        in parts\, named relative to the workspace), written by the order
//                        document's writer;
//   hides\DefaultL.mth   one hide with a bad area, written by the material file writer;
//   cut\                 where the demo cutting device writes its HP-GL (VCD 1, "HP General");
//   the DXF import set to AAMA drawings (inner lines on layer 8 stay inner lines);
//   <program folder>\SV_Plot.bin  the job file with the demo device's job: the outlines (pen 1)
//                        with the knife, device tool 1, the inner lines (pen 2) with a plotter
//                        pen, device tool 2;
//   <program folder>\Sarvel.PSW  the password file, made as the order manager makes it at its
//                        first start, with a super user "DEMO" added;
//   the nesting station's piece labels on, drawn with the plotter pen (pen 2);
//   the digitizing station's table of 1600 x 1000 mm, both its sides cutting on the demo device
//                        and calibrating with it;
//   <program folder>\SV_Calib.bin  the table's calibration set "default" (the name the
//                        calibration options take when none is stored, and the file they take
//                        beside the stations' modules), not measured yet: every correction 0,
//                        so it maps each point onto itself, for the digitizing station and the
//                        nesting station alike.
// The demo operator's password is read from the first line of standard input, so it shows on
// no command line. The order manager's folders point into the workspace. Exit code 0 when all
// was made.
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include "ordermanager/order/OrderIO.h"
#include "ordermanager/order/OrderPieces.h"
#include "ordermanager/order/OrderFiles.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/material/DRV_Material.h"
#include "cutting/models/DRV_O_HPGL.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/CLS_File.h"
#include "common/OPT_RegOptions.h"
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

struct Outline {
    std::vector<tagAPOINT> points;
    int boundary = 0;
};

// Outlines are drawn with pen 1, inner lines with pen 2: the demo device's job gives each its
// own tool.
ATR Pen(int down, uint16_t pen = 1)
{
    ATR a;
    a.SetPen(pen, down);
    return a;
}

// The shapes below are drawn in millimetres; outlines and hides are stored in thousandths of
// an inch, as every import and the nesting station take them.
const float kThouPerMm = 39.37f;

// A closed polygon, first point pen up; scale s grows it about its first point.
void AddClosed(Outline& o, const std::vector<std::pair<float, float>>& pts, float s)
{
    for (size_t i = 0; i < pts.size(); ++i)
        o.points.emplace_back(pts[i].first * s, pts[i].second * s, Pen(i ? 1 : 0));
    o.points.emplace_back(pts[0].first * s, pts[0].second * s, Pen(1));
}

// A vamp: a rounded toe (an arc of points) and a straight throat, about 180 x 110 at s = 1.
Outline Vamp(float s)
{
    std::vector<std::pair<float, float>> p{{0, 0}, {120, 0}};
    for (int i = 0; i <= 12; ++i) {
        const double a = -kPi / 2 + kPi * i / 12.0;
        p.emplace_back(float(120 + 55 * std::cos(a)), float(55 + 55 * std::sin(a)));
    }
    p.emplace_back(0.0f, 110.0f);
    p.emplace_back(25.0f, 55.0f);
    Outline o;
    AddClosed(o, p, s);
    o.boundary = int(o.points.size());
    // A drill hole marked by a short line inside.
    o.points.emplace_back(60 * s, 50 * s, Pen(0, 2));
    o.points.emplace_back(60 * s, 60 * s, Pen(1, 2));
    return o;
}

Outline Quarter(float s)
{
    Outline o;
    AddClosed(o, {{0, 0}, {150, 0}, {170, 40}, {150, 80}, {0, 80}, {15, 40}}, s);
    o.boundary = int(o.points.size());
    return o;
}

Outline Flap(float s)
{
    Outline o;
    AddClosed(o, {{0, 0}, {200, 0}, {200, 90}, {100, 130}, {0, 90}}, s);
    o.boundary = int(o.points.size());
    return o;
}

struct DemoPiece {
    const char* name;
    Outline (*shape)(float);
};

// Writes one style's cut file and brings its pieces into the order as an import does. The order
// names the file relative to the workspace (parts\<name>), so that the path fits the order
// file's field in a workspace of any folder; the order keeps a copy of the file, made while the
// workspace is the current folder.
bool AddStyle(CLS_Order& order, const std::string& ws, const std::string& name, const char* style,
              const std::vector<DemoPiece>& pieces, const std::vector<std::pair<const char*, float>>& sizes)
{
    std::vector<CLS_IOKUS> records;
    DRV_PltCut w;
    std::string p = ws + "\\" + name;
    if (w.Create(const_cast<char*>(p.c_str())) != 1)
        return false;
    const std::string path = name;
    const std::string base = path.substr(path.find_last_of('\\') + 1);
    w.W_Job(base.c_str(), style, int(pieces.size() * sizes.size()), 0, 0);
    for (const DemoPiece& dp : pieces)
        for (const auto& size : sizes) {
            CLS_IOKUS r;
            r.SetName(dp.name, size.first, "F", style, path.c_str(), base.c_str());
            Outline o = dp.shape(size.second);
            for (tagAPOINT& pt : o.points) {
                pt.x *= kThouPerMm;
                pt.y *= kThouPerMm;
            }
            r.SetPoints(o.points.data(), int(o.points.size()), o.boundary);
            const long at = w.WriteKus(r, 1, 1);  // as a cut file: labels as direction records
            if (at <= 0)
                return false;
            r.filePosition = uint32_t(at);
            records.push_back(r);
        }
    w.W_JobEnd();
    w.W_FileEnd();
    w.Close();
    const int k = order.files->cutFiles.Add(path.c_str(), -1, -1, 0);
    order.files->styles.Add(style, k, 1);
    for (const CLS_IOKUS& r : records) {
        if (order.pieces->AddOrMerge(r) < 0)
            return false;
        order.sizes->Add(r.name2, 0);
        order.widths->Add(r.name3, 0);
    }
    return true;
}

bool WriteOrder(const std::string& ws)
{
    CLS_Order order;
    const std::vector<std::pair<const char*, float>> sizes{{"7", 0.95f}, {"8", 1.0f}, {"9", 1.05f}};
    if (!AddStyle(order, ws, "parts\\LOAFER.CUT", "LOAFER", {{"VAMP", Vamp}, {"QUARTER", Quarter}}, sizes) ||
        !AddStyle(order, ws, "parts\\POUCH.CUT", "POUCH", {{"FLAP", Flap}}, sizes))
        return false;
    order.prototype = 1;
    order.files->materialName = CLS_String("LEATHER");
    order.files->leatherName = CLS_String("CALF");
    order.files->materialText = CLS_String("demo calf");
    const CLS_String w("F");
    const int originals[3] = {2, 3, 1};
    for (int s = 0; s < 3; ++s) {
        const CLS_String size(sizes[s].first);
        order.pieces->SetQuantities(-1, &size, &w, originals[s], originals[s], 0);
    }
    *order.files->fileName = CLS_FileName((ws + "\\orders\\Demo.ord").c_str());
    char before[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof before, before);
    if (!SetCurrentDirectoryA(ws.c_str()))
        return false;
    const bool saved = SaveOrder(order, nullptr, 0) == 1;
    SetCurrentDirectoryA(before);
    return saved;
}

// A hide of about 1.4 x 1.0 m (millimetres) with a bad area near its belly.
bool WriteHide(const std::string& ws)
{
    std::vector<tagFPOINT> b;
    const int n = 48;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        const double r = 1.0 + 0.06 * std::sin(3 * a) + 0.04 * std::cos(5 * a);
        tagFPOINT p;
        p.x = float(700 + 680 * r * std::cos(a)) * kThouPerMm;
        p.y = float(500 + 480 * r * std::sin(a)) * kThouPerMm;
        b.push_back(p);
    }
    b.push_back(b.front());
    tagFPOINT bad[] = {{900, 250}, {980, 250}, {980, 320}, {900, 320}, {900, 250}};
    for (tagFPOINT& p : bad) {
        p.x *= kThouPerMm;
        p.y *= kThouPerMm;
    }
    try {
        DRV_Material m;
        std::string path = ws + "\\hides\\DefaultL.mth";
        m.CreateF2(const_cast<char*>(path.c_str()));
        m.PutBoundaryPoints(b.data(), int(b.size()));
        m.PutBadPoints(bad, 5);
        m.PutMaterialInfo(const_cast<char*>("Demo hide"), const_cast<char*>("calf, one bad area"), 0, 0, 0);
        m.Close();
        DRV_Material back(path.c_str(), 0);
        return back.GetNumLine() == 2;
    } catch (...) {
        return false;
    }
}

bool SetDword(HKEY key, const char* name, DWORD v)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

bool SetText(HKEY key, const char* name, const std::string& v)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD(v.size() + 1)) ==
           ERROR_SUCCESS;
}

// The job of the demo device in the job file beside the program: the HP General model's own
// default job, with pen 2 (the inner lines) on device tool 2, a plotter pen in a colour of its
// own. Its key, or 0.
int32_t WriteDemoJob(const std::string& programFolder)
{
    const std::string jobs = programFolder + "\\SV_Plot.bin";
    const std::string materials = programFolder + "\\SV_CAMAT.TAB";
    DRV_O_HP_General driver("Ombrel", "Sarvel\\DerOda", jobs.c_str(), materials.c_str(), 1);
    std::unique_ptr<DRV_O_JobRec> job(driver.CreateDefaultJob());
    if (!job)
        return 0;
    snprintf(job->Name, sizeof job->Name, "%s", "Demo: knife and plotter pen");
    snprintf(job->Tools[0].Note, sizeof job->Tools[0].Note, "%s", "knife");
    DRV_O_ToolRec& pen = job->Tools[1];
    pen.DeviceTool = 2;
    pen.Offset = 0.0f;
    pen.Color = 0x0000FF;  // red
    snprintf(pen.Note, sizeof pen.Note, "%s", "plotter pen");
    job->JobId = -1;
    return driver.SaveJob(job.get()) == 1 ? job->JobId : 0;
}

// VCD 1 of the cutting interface: the HP General model writing its HP-GL into cut\demo.plt.
bool WriteDevice(const std::string& ws, const std::string& programFolder)
{
    const char* base = "Software\\Ombrel\\Sarvel\\DerOda\\VCD";
    HKEY list, vcd, out;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, base, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &list, nullptr))
        return false;
    int32_t table[100] = {};
    DWORD size = sizeof table, type = 0;
    RegQueryValueExA(list, "AccessVCD", nullptr, &type, reinterpret_cast<BYTE*>(table), &size);
    table[1] = 1;
    DWORD count = 0;
    for (int32_t t : table)
        count += t ? 1 : 0;
    bool ok = RegSetValueExA(list, "AccessVCD", 0, REG_BINARY, reinterpret_cast<const BYTE*>(table), sizeof table) ==
                  ERROR_SUCCESS &&
              SetDword(list, "numVCD", count) && SetDword(list, "Version", 30300);
    RegCloseKey(list);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(base) + "\\VCD1").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &vcd, nullptr))
        return false;
    ok = SetDword(vcd, "TypDriver", 0x1000) && SetText(vcd, "NameVCD", "Demo HP-GL to file") && ok;
    RegCloseKey(vcd);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(base) + "\\VCD1\\out").c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &out, nullptr))
        return false;
    ok = SetDword(out, "method", 9) && SetText(out, "OutFile", ws + "\\cut\\demo.plt") &&
         SetDword(out, "Protocol type", 2) && ok;
    RegCloseKey(out);
    if (!ok)
        return false;
    // The device's key is made: its job goes into the job file, and the device works with it.
    const int32_t job = WriteDemoJob(programFolder);
    if (job <= 0 || RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(base) + "\\VCD1").c_str(), 0, KEY_ALL_ACCESS,
                                  &vcd) != ERROR_SUCCESS)
        return false;
    ok = SetDword(vcd, "LastWorkJob", DWORD(job));
    RegCloseKey(vcd);
    return ok;
}

// The order manager's folders and the hide of the nesting station.
bool WriteFolders(const std::string& ws)
{
    const OPT_RegOptions dirs(om::kRoot, om::kProduct, "Directory");
    const OPT_RegOptions system(om::kRoot, om::kProduct, "System");
    return dirs.WriteString("input order", (ws + "\\orders\\").c_str(), om::kUser) &&
           dirs.WriteString("input data", (ws + "\\parts\\").c_str(), om::kUser) &&
           dirs.WriteString("input DXF", (ws + "\\parts\\").c_str(), om::kUser) &&
           dirs.WriteString("input HPGL", (ws + "\\parts\\").c_str(), om::kUser) &&
           dirs.WriteString("material", (ws + "\\hides").c_str(), om::kUser) &&
           system.WriteBool("Material use", 1, om::kUser) && system.WriteBool("Material Default", 1, om::kUser);
}

// The nesting station's piece labels on, drawn with the demo job's plotter pen (pen 2), never
// cut with the knife.
bool WriteLabels()
{
    const OPT_RegOptions labels(om::kRoot, "Sarvel\\Nest", "Settings\\Labels");
    return labels.WriteBool("Lab Place Labels", 1, om::kUser) && labels.WriteInt("Lab Pen Number", 2, om::kUser);
}

// The DXF import reads drawings as the pattern-design programs export them (AAMA and ASTM
// layers): layer 8 is an inner line to be drawn, not an outline to be cut.
bool WriteDxfImport()
{
    OPT_DXFImport dxf;
    dxf.Load();
    dxf.modeImport = 1;
    dxf.Save();
    OPT_DXFImport back;
    back.Load();
    return back.modeImport == 1;
}

// The digitizing table (thousandths of an inch).
const int32_t kTableX = 62992;  // 1600 mm
const int32_t kTableY = 39370;  // 1000 mm

// The digitizing station's table, and the demo device (VCD 1) as the device of both table sides
// and as their calibration device.
bool WriteDigitizing()
{
    const OPT_RegOptions settings(om::kRoot, "Sarvel\\Digit", "Settings");
    bool ok = settings.WriteInt("x_size", kTableX, om::kUser) && settings.WriteInt("y_size", kTableY, om::kUser) &&
              settings.WriteInt("RightVCD", 1, om::kUser) && settings.WriteInt("LeftVCD", 1, om::kUser);
    for (const char* side : {"Left", "Right"}) {
        const OPT_RegOptions calibrate(om::kRoot, "Sarvel\\Calibrate", side);
        ok = calibrate.WriteInt("VCD cut", 1, om::kUser) && ok;
    }
    return ok;
}

// The grid of the demo calibration set: 7 columns over the table's 1600 mm, 5 rows over its
// 1000 mm.
const int32_t kCalibRows = 5, kCalibColumns = 7;

// The calibration set "default" over the digitizing table in the calibration file beside the
// program, every node where it belongs.
bool WriteCalibration(const std::string& programFolder)
{
    MirrCalib calib;
    calib.SetFileName((programFolder + "\\SV_Calib.bin").c_str());
    return calib.Define("default", "demo table, not measured yet", float(kTableX), float(kTableY), kCalibRows,
                        kCalibColumns) == 1 &&
           calib.SaveCurrentSet() == 1;
}

// The password file as the first start makes it (install account from the installation's
// key), and the demo operator as a super user.
bool WriteOperator(const std::string& programFolder, std::string& password)
{
    if (password.empty() || password.size() > psw::kMaxPassword)
        return false;
    CLS_PswFile file(CLS_String((programFolder + "\\Sarvel.PSW").c_str()));
    bool ok = false;
    if (file.CheckSignature()) {
        const std::string hash = psw::HashPassword(password.c_str());
        ok = !hash.empty() && file.AddSuperUser(CLS_String(hash.c_str()), CLS_String("DEMO"),
                                                CLS_String("Demo operator")) == 1;
    }
    SecureZeroMemory(&password[0], password.size());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: SvDemoWorkspace <workspace> <program folder> < password\n");
        return 2;
    }
    std::string ws = argv[1];
    while (!ws.empty() && (ws.back() == '\\' || ws.back() == '/'))
        ws.pop_back();
    std::string password;
    std::getline(std::cin, password);
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n'))
        password.pop_back();
    for (const char* sub : {"", "\\orders", "\\parts", "\\hides", "\\cut"})
        CreateDirectoryA((ws + sub).c_str(), nullptr);
    struct Step {
        const char* what;
        bool ok;
    } steps[] = {
        {"password file and demo operator", WriteOperator(argv[2], password)},
        {"order", WriteOrder(ws)},
        {"hide", WriteHide(ws)},
        {"cutting device", WriteDevice(ws, argv[2])},
        {"folders", WriteFolders(ws)},
        {"nesting labels", WriteLabels()},
        {"DXF import settings", WriteDxfImport()},
        {"digitizing table and devices", WriteDigitizing()},
        {"calibration set", WriteCalibration(argv[2])},
    };
    int rc = 0;
    for (const Step& s : steps)
        if (!s.ok) {
            std::fprintf(stderr, "SvDemoWorkspace: the %s could not be made\n", s.what);
            rc = 1;
        }
    return rc;
}
