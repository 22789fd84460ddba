// Material files: writing, reading, corruptions, and the queries of a loaded material.
#include "drivers/material/DRV_Material.h"

#include "common/IOKUS.h"
#include "common/ModulePath.h"
#include "drivers/cutfile/Pltcut.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadAll(const std::string& path)
{
    Bytes b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            b.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return b;
}

void WriteAll(const std::string& path, const Bytes& b)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    if (!b.empty())
        std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

std::string Golden() { return std::string(SV_TEST_SOURCE_DIR) + "\\tests\\data\\material_golden.mth"; }

tagAPOINT P(float x, float y, uint16_t pen = 0)
{
    ATR a;
    a.SetPen(pen, 1);
    return tagAPOINT(x, y, a);
}

// The hide of the golden file: a 200 x 100 boundary and a bad triangle (pen type 2).
CLS_IOKUS Hide()
{
    const tagAPOINT pts[] = {P(0, 0),       P(0, 100),     P(200, 100),   P(200, 0), P(0, 0),
                             P(50, 20, 2),  P(50, 60, 2),  P(90, 60, 2),  P(50, 20, 2)};
    CLS_IOKUS piece;
    piece.SetName("HIDE1", "2", "3", "Digitised hide");
    piece.SetPoints(pts, 9, 5);
    return piece;
}

// Which exception a call raised: 1 TEOpen ... 6 TERange, 0 none.
template <class F> int Thrown(F f)
{
    try {
        f();
    } catch (DRV_Material::TEOpen&) {
        return 1;
    } catch (DRV_Material::TEFormat&) {
        return 2;
    } catch (DRV_Material::TERead&) {
        return 3;
    } catch (DRV_Material::TEWrite&) {
        return 4;
    } catch (DRV_Material::TEMemory&) {
        return 5;
    } catch (DRV_Material::TERange&) {
        return 6;
    }
    return 0;
}

std::string WriteHide(const std::string& name)
{
    const std::string path = svtest::TempDir() + "\\" + name;
    DRV_Material m;
    m.Create(path.c_str());
    CLS_IOKUS hide = Hide();
    EXPECT_EQ(1, m.PutMaterial(&hide));
    m.Close();
    return path;
}

const float kBack = 0.0393696f;

}  // namespace

TEST(Material, PutMaterialWritesTheGoldenFile)
{
    const std::string path = WriteHide("golden.mth");
    const Bytes got = ReadAll(path);
    const Bytes want = ReadAll(Golden());
    ASSERT_EQ(579u, want.size());
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(want[i], got[i]) << "byte " << i;
}

TEST(Material, ReadsBackLinesPointsAndAreas)
{
    DRV_Material m(Golden().c_str(), 0);
    EXPECT_EQ(1, m.IsOK());
    ASSERT_EQ(2, m.GetNumLine());
    EXPECT_EQ(0, m.GetBoundaryIdx());
    EXPECT_EQ(1, m.IsBoundary(0));
    EXPECT_EQ(1, m.IsBad(1));
    EXPECT_EQ(0, m.IsThin(1));
    EXPECT_STREQ("HIDE1", m.GetName());
    EXPECT_STREQ("Digitised hide", m.GetComment());
    EXPECT_EQ(5, m.GetNumPoint(0));
    EXPECT_EQ(4, m.GetNumPoint(1));
    // 200 x 100 minus the triangle (800), in caller units.
    EXPECT_NEAR(20000.0 - 800.0, m.GetArea(), 0.05);
    tagAPOINT* pts = m.GetAPoints(1);
    EXPECT_NEAR(90, pts[2].x, 0.001);
    EXPECT_NEAR(60, pts[2].y, 0.001);
    EXPECT_EQ(2, pts[2].atr.GetTypPen());
    EXPECT_EQ(0, pts[0].atr.IsPen());
    EXPECT_EQ(1, pts[3].atr.IsPen());
    m.FreePoints(pts);
    const FRECT r = *m.GetFRect();
    EXPECT_NEAR(0, r.left, 1e-3);
    EXPECT_NEAR(100, r.top, 1e-3);
    EXPECT_NEAR(200, r.right, 1e-3);
    EXPECT_NEAR(200, m.GetLenght(), 1e-3);
    EXPECT_NEAR(100, m.GetWidth(), 1e-3);
    EXPECT_STREQ(Golden().c_str(), m.GetNameFile());
}

// Every corruption raises its own exception and leaves no material behind.
TEST(Material, CorruptFilesRaiseTheirExceptionAndLeaveTheObjectEmpty)
{
    const Bytes good = ReadAll(Golden());
    ASSERT_EQ(579u, good.size());
    auto patched = [&](size_t at, std::vector<unsigned char> bytes) {
        Bytes b = good;
        std::memcpy(&b[at], bytes.data(), bytes.size());
        return b;
    };
    auto withInt = [&](size_t at, int32_t v) {
        std::vector<unsigned char> b(4);
        std::memcpy(b.data(), &v, 4);
        return patched(at, b);
    };
    auto withFloat = [&](size_t at, float v) {
        std::vector<unsigned char> b(4);
        std::memcpy(b.data(), &v, 4);
        return patched(at, b);
    };
    auto withDouble = [&](size_t at, double v) {
        std::vector<unsigned char> b(8);
        std::memcpy(b.data(), &v, 8);
        return patched(at, b);
    };
    const float fnan = std::numeric_limits<float>::quiet_NaN(), finf = std::numeric_limits<float>::infinity();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Bytes bytes;
        int code;
    };
    const size_t second = 265 + 103 + 60;  // the bad triangle's record
    const Case cases[] = {
        {"signature", patched(10, {'3'}), 2},
        {"signature end", patched(11, {'X'}), 2},
        {"second tag", patched(second, {0x11}), 2},
        {"negative line count", withInt(206, -1), 2},
        {"negative point count", withInt(second + 24, -4), 2},
        {"short header", Bytes(good.begin(), good.begin() + 200), 3},
        {"cut in points", Bytes(good.begin(), good.end() - 7), 3},
        {"cut in record", Bytes(good.begin(), good.begin() + second + 50), 3},
        {"huge line count", withInt(206, INT_MAX), 3},
        {"huge point count", withInt(second + 24, INT_MAX), 3},
        {"empty", Bytes(), 3},
        // A point at no finite place, in the boundary or in the bad triangle.
        {"boundary x +inf", patched(265 + 103 + 2 * 12, {0x00, 0x00, 0x80, 0x7F}), 3},
        {"boundary y -inf", patched(265 + 103 + 1 * 12 + 4, {0x00, 0x00, 0x80, 0xFF}), 3},
        {"boundary x NaN", patched(265 + 103, {0x00, 0x00, 0xC0, 0x7F}), 3},
        {"inner y +inf", patched(second + 103 + 1 * 12 + 4, {0x00, 0x00, 0x80, 0x7F}), 3},
        {"inner x NaN", patched(second + 103 + 2 * 12, {0x01, 0x00, 0x80, 0xFF}), 3},
        // A point beyond what a cut file can hold (the largest float, -1e12 stored units).
        {"boundary x 3.4e38", patched(265 + 103 + 2 * 12, {0xFF, 0xFF, 0x7F, 0x7F}), 3},
        {"inner y -1e12", patched(second + 103 + 1 * 12 + 4, {165, 212, 104, 211}), 3},
        // The header's allowance, area and rectangle and each line's rectangle and area hold
        // numbers no hide within a cut file's reach has: damaged as such a point is.
        {"allowance NaN", withFloat(162, fnan), 3},
        {"allowance -inf", withFloat(162, -finf), 3},
        {"allowance 3.4e38", withFloat(162, 3.4e38f), 3},
        {"area NaN", withDouble(170, dnan), 3},
        {"area 1e308", withDouble(170, 1e308), 3},
        {"area -1e308", withDouble(170, -1e308), 3},
        {"rectangle left NaN", withFloat(186, fnan), 3},
        {"rectangle bottom 3.4e38", withFloat(186 + 12, 3.4e38f), 3},
        {"boundary rectangle right +inf", withFloat(265 + 8 + 8, finf), 3},
        {"boundary rectangle top -1e12", withFloat(265 + 8 + 4, -1e12f), 3},
        {"boundary area 1e308", withDouble(265 + 32, 1e308), 3},
        {"bad area NaN", withDouble(second + 32, dnan), 3},
        {"bad rectangle left 3.4e38", withFloat(second + 8, 3.4e38f), 3},
        // Words that held addresses in memory are never taken as addresses.
        {"address words", patched(210, {0xEF, 0xBE, 0xAD, 0xDE}), 0},
        {"point array word", patched(265 + 28, {0xEF, 0xBE, 0xAD, 0xDE}), 0},
        {"offset copy words", patched(second + 40, std::vector<unsigned char>(33, 0xFF)), 0},
    };
    for (const Case& c : cases) {
        const std::string path = svtest::TempDir() + "\\corrupt.mth";
        WriteAll(path, c.bytes);
        DRV_Material* m = nullptr;
        EXPECT_EQ(c.code, Thrown([&] { m = new DRV_Material(path.c_str(), 0); })) << c.name;
        DRV_Material later;
        EXPECT_EQ(c.code, Thrown([&] { later.Open(CLS_String(path.c_str()), 0); })) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(2, later.GetNumLine()) << c.name;
            EXPECT_EQ(4, later.GetNumPoint(1)) << c.name;
            EXPECT_NEAR(19200, later.GetArea(), 0.05) << c.name;
        } else {
            EXPECT_EQ(2, Thrown([&] { later.GetNumLine(); })) << c.name;
            EXPECT_EQ(2, Thrown([&] { later.ErrorEvent(); })) << c.name;  // the query's code
        }
        delete m;
    }
    DRV_Material m;
    EXPECT_EQ(1, Thrown([&] { m.Open(CLS_String((svtest::TempDir() + "\\none.mth").c_str()), 0); }));
    EXPECT_EQ(1, Thrown([&] { m.ErrorEvent(); }));
    DRV_Material fresh;
    EXPECT_EQ(0, Thrown([&] { fresh.ErrorEvent(); }));
}

// Every field of the header, and the fields of a line's record, given a value that no hide
// within a cut file's reach can have: the read refuses the file as damaged and says which field
// it found so and the number there, for the station to put in words. The same fields with
// values a hide can have are read.
TEST(Material, EveryHeaderFieldNoHideCanHaveIsRefusedAndNamed)
{
    const Bytes good = ReadAll(Golden());
    ASSERT_EQ(579u, good.size());
    const double dnan = std::numeric_limits<double>::quiet_NaN(), dinf = std::numeric_limits<double>::infinity();
    const size_t second = 265 + 103 + 60;  // the bad triangle's record
    struct Field {
        const char* name;
        size_t at;
        bool isDouble;
        int damage;
        int line;
    };
    const Field fields[] = {
        {"allowance", 162, false, DRV_Material::DamageAllowance, -1},
        {"consolidation", 166, false, DRV_Material::DamageConsolidation, -1},
        {"area", 170, true, DRV_Material::DamageArea, -1},
        {"half width", 178, false, DRV_Material::DamageHalfWidth, -1},
        {"half height", 182, false, DRV_Material::DamageHalfHeight, -1},
        {"rectangle left", 186, false, DRV_Material::DamageRect, -1},
        {"rectangle top", 190, false, DRV_Material::DamageRect, -1},
        {"rectangle right", 194, false, DRV_Material::DamageRect, -1},
        {"rectangle bottom", 198, false, DRV_Material::DamageRect, -1},
        {"third value", 202, false, DRV_Material::DamageThird, -1},
        {"boundary rectangle top", 265 + 8 + 4, false, DRV_Material::DamageLineRect, 0},
        {"boundary area", 265 + 32, true, DRV_Material::DamageLineArea, 0},
        {"bad area's point y", second + 103 + 12 + 4, false, DRV_Material::DamagePoint, 1},
    };
    // Numbers no such hide has (as a float field holds them: 1e308 is a float's infinity; an
    // area is a square of lengths).
    const std::vector<double> damagedFloat = {dnan, dinf, -dinf, 3.4e38, -1e12, 1e308};
    const std::vector<double> damagedDouble = {dnan, dinf, -dinf, 3.4e38, 1e308, -1e308};
    for (const Field& f : fields) {
        for (const double v : f.isDouble ? damagedDouble : damagedFloat) {
            const std::string what = std::string(f.name) + " = " + std::to_string(v);
            Bytes b = good;
            const float asFloat = float(v);
            if (f.isDouble)
                std::memcpy(&b[f.at], &v, 8);
            else
                std::memcpy(&b[f.at], &asFloat, 4);
            const std::string path = svtest::TempDir() + "\\damaged.mth";
            WriteAll(path, b);
            DRV_Material m;
            EXPECT_EQ(3, Thrown([&] { m.Open(CLS_String(path.c_str()), 0); })) << what;
            EXPECT_EQ(f.damage, m.GetDamage()) << what;
            EXPECT_EQ(f.line, m.GetDamagedLine()) << what;
            const double read = f.isDouble ? v : double(asFloat);
            if (std::isnan(read))
                EXPECT_TRUE(std::isnan(m.GetDamagedValue())) << what;
            else
                EXPECT_EQ(read, m.GetDamagedValue()) << what;
            EXPECT_EQ(2, Thrown([&] { m.GetNumLine(); })) << what << ": nothing is held";
        }
    }
    for (const size_t at : {178u, 182u}) {
        Bytes b = good;
        const float minus = -1.0f;
        std::memcpy(&b[at], &minus, 4);
        const std::string path = svtest::TempDir() + "\\damaged.mth";
        WriteAll(path, b);
        DRV_Material m;
        EXPECT_EQ(3, Thrown([&] { m.Open(CLS_String(path.c_str()), 0); })) << "half extent -1 at " << at;
        EXPECT_EQ(at == 178 ? DRV_Material::DamageHalfWidth : DRV_Material::DamageHalfHeight, m.GetDamage());
    }
    // Values a hide within reach can have, the largest included: read, and nothing is damaged.
    const float reach = float(DRV_PltCut::kReach * 25.400309) * 0.999f;
    const struct {
        size_t at;
        float value;
    } fine[] = {{162, 25.4f}, {162, -reach}, {166, reach}, {178, 0.0f}, {178, reach}, {182, reach},
                {186, -reach}, {190, reach}, {194, reach}, {198, -reach}, {202, 0.0f}, {202, -reach}};
    for (const auto& g : fine) {
        Bytes b = good;
        std::memcpy(&b[g.at], &g.value, 4);
        const std::string path = svtest::TempDir() + "\\fine.mth";
        WriteAll(path, b);
        DRV_Material m;
        EXPECT_EQ(0, Thrown([&] { m.Open(CLS_String(path.c_str()), 0); })) << g.at << " = " << g.value;
        EXPECT_EQ(DRV_Material::DamageNone, m.GetDamage()) << g.at;
        EXPECT_EQ(2, m.GetNumLine()) << g.at;
    }
    // The records and the file's end, each named with its line.
    auto withInt = [&](size_t at, int32_t v) {
        Bytes b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    auto withKind = [&](size_t record, uint16_t kind) {
        Bytes b = good;
        std::memcpy(&b[record + 4], &kind, 2);
        return b;
    };
    // A rectangle's left put just beyond its right: each number within reach, the rectangle none.
    auto leftBeyondRight = [&](size_t rect) {
        Bytes b = good;
        float right;
        std::memcpy(&right, &b[rect + 8], 4);
        const float left = right + 1;
        std::memcpy(&b[rect], &left, 4);
        return b;
    };
    const struct {
        const char* name;
        Bytes bytes;
        int code, damage, line;
        double value;
    } records[] = {
        {"signature", withInt(0, 0x21212121), 2, DRV_Material::DamageSignature, -1, 0},
        {"line count -1", withInt(206, -1), 2, DRV_Material::DamageCount, -1, -1},
        {"line count 4", withInt(206, 4), 3, DRV_Material::DamageCount, -1, 4},
        {"second tag", withInt(second, 0x11), 2, DRV_Material::DamageLineTag, 1, 0x11},
        {"boundary of kind 0", withKind(265, 0), 2, DRV_Material::DamageLineKind, 0, 0},
        {"second line of kind 4", withKind(second, 4), 2, DRV_Material::DamageLineKind, 1, 4},
        {"header rectangle's left beyond its right", leftBeyondRight(186), 3, DRV_Material::DamageRectInverted,
         -1, 0},
        {"boundary rectangle's left beyond its right", leftBeyondRight(265 + 8), 3,
         DRV_Material::DamageLineRectInverted, 0, 0},
        {"point count -4", withInt(second + 24, -4), 2, DRV_Material::DamageLineCount, 1, -4},
        {"point count 5", withInt(second + 24, 5), 3, DRV_Material::DamageLineCount, 1, 5},
        {"short header", Bytes(good.begin(), good.begin() + 200), 3, DRV_Material::DamageEnd, -1, 0},
        // Too short for the two records the header counts, before the first is read.
        {"cut in the boundary's points", Bytes(good.begin(), good.begin() + 265 + 103 + 30), 3,
         DRV_Material::DamageCount, -1, 2},
        {"cut in the bad area's points", Bytes(good.begin(), good.begin() + second + 103 + 20), 3,
         DRV_Material::DamageLineCount, 1, 4},
        {"cut in the second record", Bytes(good.begin(), good.begin() + second + 50), 3, DRV_Material::DamageEnd,
         1, 0},
        {"empty", Bytes(), 3, DRV_Material::DamageEnd, -1, 0},
    };
    for (const auto& r : records) {
        const std::string path = svtest::TempDir() + "\\damaged.mth";
        WriteAll(path, r.bytes);
        DRV_Material m;
        EXPECT_EQ(r.code, Thrown([&] { m.Open(CLS_String(path.c_str()), 0); })) << r.name;
        EXPECT_EQ(r.damage, m.GetDamage()) << r.name;
        EXPECT_EQ(r.line, m.GetDamagedLine()) << r.name;
        EXPECT_EQ(r.value, m.GetDamagedValue()) << r.name;
    }
    // A good read after a refused one leaves no damage behind.
    DRV_Material m;
    const std::string path = svtest::TempDir() + "\\damaged.mth";
    WriteAll(path, withInt(206, -1));
    EXPECT_EQ(2, Thrown([&] { m.Open(CLS_String(path.c_str()), 0); }));
    EXPECT_EQ(0, Thrown([&] { m.Open(CLS_String(Golden().c_str()), 0); }));
    EXPECT_EQ(DRV_Material::DamageNone, m.GetDamage());
    EXPECT_EQ(-1, m.GetDamagedLine());
}

TEST(Material, LineWritersCheckTheirInputAndLeaveTheFileWhole)
{
    const std::string path = svtest::TempDir() + "\\lines.mth";
    DRV_Material m;
    tagFPOINT tri[] = {{0, 0}, {10, 0}, {0, 10}, {0, 0}};
    EXPECT_EQ(1, Thrown([&] { m.PutBoundaryPoints(tri, 4); }));  // no file
    m.CreateF2(const_cast<char*>(path.c_str()));
    EXPECT_EQ(265u, m.GetLength());
    EXPECT_EQ(6, Thrown([&] { m.PutThinPoints(tri, 2); }));
    EXPECT_EQ(6, Thrown([&] { m.PutThinPoints(static_cast<tagFPOINT*>(nullptr), 5); }));
    EXPECT_EQ(6, Thrown([&] { m.PutBadPoints(static_cast<tagAPOINT*>(nullptr), 5); }));
    EXPECT_EQ(265u, m.GetLength());

    // A boundary without its closing point keeps all four corners; the caller's array stays.
    tagFPOINT open[] = {{0, 0}, {0, 50}, {80, 50}, {80, 0}};
    EXPECT_EQ(1, m.PutBoundaryPoints(open, 4));
    EXPECT_EQ(80, open[3].x);
    EXPECT_EQ(265u + 103 + 5 * 12, m.GetLength());
    // Growing the line table past 50 lines.
    for (int i = 0; i < 54; ++i)
        EXPECT_EQ(1, m.PutThinPoints(tri, 4));
    m.PutMaterialInfo(const_cast<char*>("Sheet"), const_cast<char*>(""), 1, 2, 0);
    m.Close();

    DRV_Material r(path.c_str(), 0);
    ASSERT_EQ(55, r.GetNumLine());
    ASSERT_EQ(5, r.GetNumPoint(0));
    tagAPOINT* pts = r.GetAPoints(0);
    EXPECT_NEAR(80, pts[3].x, 1e-3);
    EXPECT_NEAR(0, pts[3].y, 1e-3);
    EXPECT_NEAR(0, pts[4].x, 1e-3);
    r.FreePoints(pts);
    EXPECT_NEAR(4000, r.GetArea(), 0.05);  // thin areas do not count
    EXPECT_NEAR(1, r.GetAllowance(), 1e-4);
    EXPECT_NEAR(2, r.GetConsolidation(), 1e-4);
    EXPECT_EQ(6, Thrown([&] { r.GetNumPoint(55); }));
    EXPECT_EQ(6, Thrown([&] { r.GetNumPoint(-1); }));
}

// A hide piece of those points (the first `boundary` its boundary) written as a material file
// of that name in the scratch folder; its path.
std::string WritePiece(CLS_IOKUS& piece, const char* name, const tagAPOINT* pts, int n, int boundary, const char* file)
{
    piece.SetName(name, nullptr, nullptr, "c");
    piece.SetPoints(pts, n, boundary);
    const std::string path = svtest::TempDir() + "\\" + file;
    DRV_Material m;
    m.Create(path.c_str());
    EXPECT_EQ(1, m.PutMaterial(&piece));
    m.Close();
    return path;
}

// Rings of the piece's inner points: closed ones become thin or bad areas, a point and its
// repeat encloses nothing and is left out, points that never close are not written.
TEST(Material, PutMaterialSplitsInnerRings)
{
    const tagAPOINT pts[] = {P(0, 0),      P(0, 100),    P(200, 100),  P(200, 0),   P(0, 0),
                             P(10, 10, 1), P(10, 10, 1),  // degenerate
                             P(20, 20, 1), P(20, 40, 1), P(40, 40, 1), P(20, 20, 1),
                             P(60, 20, 2), P(60, 40, 2), P(80, 40, 2), P(60, 20, 2),
                             P(150, 50, 1), P(160, 60, 1)};  // never closes
    CLS_IOKUS piece;
    const std::string path = WritePiece(piece, "H2", pts, 17, 5, "rings.mth");
    DRV_Material r(path.c_str(), 0);
    ASSERT_EQ(3, r.GetNumLine());
    EXPECT_EQ(1, r.IsThin(1));
    EXPECT_EQ(1, r.IsBad(2));
    EXPECT_NEAR(20000 - 200, r.GetArea(), 0.05);

    DRV_Material m;
    EXPECT_EQ(6, Thrown([&] { m.PutMaterial(nullptr); }));
    CLS_IOKUS noBoundary = piece;
    noBoundary.outlineBoundaryCount = 0;
    EXPECT_EQ(6, Thrown([&] { m.PutMaterial(&noBoundary); }));
}

// A ring whose first point was clicked twice, or that repeats a point on its way, is the ring of
// its points apart: none of it is left out, and the rings after it are found as before.
TEST(Material, PutMaterialTakesARepeatedPointAsOnePoint)
{
    const tagAPOINT pts[] = {P(0, 0), P(0, 100), P(0, 100), P(200, 100), P(200, 0), P(0, 0),
                             P(20, 20, 2), P(20, 20, 2), P(20, 40, 2), P(40, 40, 2), P(20, 20, 2),  // first point twice
                             P(60, 20, 1), P(60, 40, 1), P(80, 40, 1), P(80, 40, 1), P(60, 20, 1), P(60, 20, 1)};
    CLS_IOKUS piece;
    const std::string path = WritePiece(piece, "H3", pts, 17, 6, "repeats.mth");
    DRV_Material r(path.c_str(), 0);
    ASSERT_EQ(3, r.GetNumLine()) << "the boundary, the bad zone and the thin zone";
    EXPECT_EQ(5, r.GetNumPoint(0));
    EXPECT_EQ(1, r.IsBad(1));
    EXPECT_EQ(4, r.GetNumPoint(1));
    EXPECT_EQ(1, r.IsThin(2));
    EXPECT_EQ(4, r.GetNumPoint(2));
    EXPECT_NEAR(20000 - 200, r.GetArea(), 0.05);
}

TEST(Material, DefaultRectangle)
{
    DRV_Material m;
    m.CreateDefaultRect(10, 20);
    EXPECT_EQ(1, m.IsOK());
    EXPECT_STREQ("", m.GetNameFile());
    EXPECT_STREQ("DEFRECT", m.GetName());
    EXPECT_STREQ("Created Default Rectangle", m.GetComment());
    ASSERT_EQ(1, m.GetNumLine());
    EXPECT_EQ(5, m.GetNumPoint(0));
    const float k = 25.400309f;
    EXPECT_DOUBLE_EQ(double((10 * k) * (20 * k)), m.GetArea(0));
    const FRECT r = *m.GetFRectLine(0);
    EXPECT_NEAR(20, r.top, 1e-4);
    EXPECT_NEAR(10, r.right, 1e-4);
    EXPECT_NEAR(200, m.GetArea(), 1e-3);
    tagLPOINT* l = m.GetLPoints(0);
    EXPECT_EQ(10, l[2].x);
    EXPECT_EQ(20, l[2].y);
    EXPECT_EQ(0, l[4].x);
    m.FreePoints(l);
    tagFPOINT* f = m.GetFPoints(0);  // shifted by the half extents
    EXPECT_NEAR(15, f[2].x, 1e-4);
    EXPECT_NEAR(30, f[2].y, 1e-4);
    m.FreePoints(f);
}

TEST(Material, PointInBoundaryOnTheDefaultRectangle)
{
    DRV_Material m;
    m.CreateDefaultRect(100, 50);
    struct Case {
        float x, y;
        int in;
    };
    const Case cases[] = {{10, 10, 1}, {150, 10, 0}, {10, 60, 0}, {20, 30, 1},
                          {-5, 10, 0}, {99, 49, 1},  {50, -1, 0}, {0.5f, 25, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.in, m.IsPointInBoundary(P(c.x, c.y))) << c.x << "," << c.y;
    EXPECT_EQ(1, m.IsRectInBoundary(FRECT(10.0f, 40.0f, 90.0f, 10.0f)));
    EXPECT_EQ(0, m.IsRectInBoundary(FRECT(10.0f, 40.0f, 120.0f, 10.0f)));
    DRV_Material empty;
    EXPECT_EQ(2, Thrown([&] { empty.IsPointInBoundary(P(1, 1)); }));
}

// Offset copies: computed for a width, kept while it stays, dropped when it changes, and the
// lines themselves again at width 0.
TEST(Material, OffsetCopiesFollowTheWidth)
{
    const std::string path = svtest::TempDir() + "\\offset.mth";
    {
        DRV_Material m;
        m.CreateF2(const_cast<char*>(path.c_str()));
        tagFPOINT b[] = {{0, 0}, {0, 100}, {200, 100}, {200, 0}, {0, 0}};
        tagFPOINT t[] = {{50, 20}, {50, 60}, {90, 60}, {90, 20}, {50, 20}};
        m.PutBoundaryPoints(b, 5);
        m.PutThinPoints(t, 5);
        m.PutMaterialInfo(const_cast<char*>("O"), const_cast<char*>(""), 0, 0, 0);
    }
    DRV_Material m(path.c_str(), 0);
    EXPECT_NEAR(20000, m.GetArea(), 0.05);
    const float k = 25.400309f;
    // The width is in stored units; side 1 moves every line outward by half of it.
    m.SetOffset(20 * k);
    EXPECT_NEAR((220.0 * 120.0 - 60.0 * 60.0), m.GetArea(), 1.0);
    FRECT* r1 = m.GetFRectLine(m.GetBoundaryIdx());
    EXPECT_NEAR(-10, r1->left, 1e-2);
    EXPECT_NEAR(110, r1->top, 1e-2);
    EXPECT_EQ(1, m.IsPointInBoundary(P(-5, 50)));
    m.SetOffset(20 * k);  // same width: same answers
    EXPECT_NEAR(-10, m.GetFRect()->left, 1e-2);
    m.SetOffset(40 * k);
    EXPECT_NEAR(-20, m.GetFRect()->left, 1e-2);
    FRECT* r2 = m.GetFRectLine(1);
    EXPECT_EQ(r1, r2);  // one result slot
    EXPECT_NEAR(30, r1->left, 1e-2);
    m.SetOffset(0);
    EXPECT_NEAR(0, m.GetFRect()->left, 1e-3);
    EXPECT_EQ(0, m.IsPointInBoundary(P(-5, 50)));
    EXPECT_NEAR(20000, m.GetArea(), 0.05);
    // Back to a width after none, and on to another: each answers for its own width.
    const struct {
        float width;
        float left;
        int inside;  // whether (-7, 50) lies inside the boundary
    } steps[] = {{40 * k, -20, 1}, {0, 0, 0}, {40 * k, -20, 1}, {0, 0, 0}, {20 * k, -10, 1},
                 {0, 0, 0},      {40 * k, -20, 1}, {10 * k, -5, 0}};
    for (const auto& step : steps) {
        m.SetOffset(step.width);
        EXPECT_NEAR(step.left, m.GetFRect()->left, 1e-2) << step.width;
        EXPECT_EQ(step.inside, m.IsPointInBoundary(P(-7, 50))) << step.width;
        EXPECT_NEAR(50 - step.width / k / 2, m.GetFRectLine(1)->left, 1e-2) << step.width;
    }
    m.SetOffset(0);

    m.SetThinAsBad(true);
    EXPECT_EQ(0, m.IsThin(1));
    EXPECT_EQ(1, m.IsBad(1));
    tagAPOINT* pts = m.GetAPoints(1);
    EXPECT_EQ(2, pts[1].atr.GetTypPen());
    m.FreePoints(pts);
}

// The width is taken in file units and the engine moves each line by half of it: on a square
// of 100 the edge moves out by w / 2 / 25.4 caller units, no further. The nesting station passes
// its gaps (78.74 for its default of 2 mm) as they are.
TEST(Material, TheOffsetWidthMovesTheEdgeByHalfOfItInFileUnits)
{
    DRV_Material m;
    m.CreateDefaultRect(100, 100);
    const float k = 25.400309f;
    for (float w : {78.74f, 20 * k, 127 * k}) {
        SCOPED_TRACE(w);
        m.SetOffset(w);
        const float d = w / 2 / k;
        const float e = 0.2f;
        struct Side {
            float x, y, dx, dy;
        };
        const Side sides[] = {{0, 50, -1, 0}, {100, 50, 1, 0}, {50, 0, 0, -1}, {50, 100, 0, 1}};
        for (const Side& s : sides) {
            EXPECT_EQ(1, m.IsPointInBoundary(P(s.x + s.dx * (d - e), s.y + s.dy * (d - e))))
                << s.x << "," << s.y;
            EXPECT_EQ(0, m.IsPointInBoundary(P(s.x + s.dx * (d + e), s.y + s.dy * (d + e))))
                << s.x << "," << s.y;
        }
        EXPECT_NEAR(-d, m.GetFRectLine(0)->left, 1e-2);
        EXPECT_NEAR(100 + d, m.GetFRectLine(0)->top, 1e-2);
    }
    // The whole width in caller units is well outside.
    m.SetOffset(78.74f);
    EXPECT_EQ(0, m.IsPointInBoundary(P(-78.0f, 50)));
    EXPECT_EQ(0, m.IsPointInBoundary(P(-39.0f, 50)));
    m.SetOffset(0);
    EXPECT_EQ(0, m.IsPointInBoundary(P(-0.5f, 50)));
}

TEST(Material, MaterialAsAPiece)
{
    DRV_Material m(Golden().c_str(), 0);
    CLS_IOKUS* piece = m.GetMaterial();
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(9u, piece->outlineCount);
    EXPECT_EQ(5u, piece->outlineBoundaryCount);
    EXPECT_STREQ("HIDE1", piece->name1);
    EXPECT_STREQ("MAT", piece->name2);
    EXPECT_STREQ("Digitised hide", piece->name4);
    EXPECT_EQ(2, piece->outline[6].atr.GetTypPen());

    const std::string path = svtest::TempDir() + "\\onlybad.mth";
    {
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        tagFPOINT t[] = {{50, 20}, {50, 60}, {90, 60}, {50, 20}};
        w.PutBadPoints(t, 4);
        w.PutMaterialInfo(const_cast<char*>("B"), const_cast<char*>(""), 0, 0, 0);
    }
    DRV_Material bad(path.c_str(), 0);
    EXPECT_EQ(2, Thrown([&] { bad.GetMaterial(); }));
    EXPECT_EQ(2, Thrown([&] { bad.GetBoundaryIdx(); }));
}

// A material holding a point at no finite place (only a writer can still make one: the reader
// refuses such files) answers every query at offset widths 0 and 5: the damaged line's offset
// copy is empty, the other line's is made, and the queries take no more than a little memory.
TEST(Material, NonFinitePointsGiveAnEmptyOffsetCopyInLittleMemory)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int line;  // 0 the boundary, 1 the inner (bad) line
        float value;
    };
    const Case cases[] = {{"boundary +inf", 0, inf},  {"boundary -inf", 0, -inf}, {"boundary NaN", 0, nan},
                          {"inner +inf", 1, inf},     {"inner -inf", 1, -inf},    {"inner NaN", 1, nan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagFPOINT b[] = {{0, 0}, {0, 100}, {200, 100}, {200, 0}, {0, 0}};
        tagFPOINT t[] = {{50, 20}, {50, 60}, {90, 60}, {90, 20}, {50, 20}};
        (c.line == 0 ? b[2] : t[2]).y = c.value;
        const std::string path = svtest::TempDir() + "\\nonfinite.mth";
        {
            DRV_Material m;
            m.CreateF2(const_cast<char*>(path.c_str()));
            m.PutBoundaryPoints(b, 5);
            m.PutBadPoints(t, 5);
            m.PutMaterialInfo(const_cast<char*>("N"), const_cast<char*>(""), 0, 0, 0);
            PROCESS_MEMORY_COUNTERS before = {}, after = {};
            GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
            for (float w : {0.0f, 5.0f}) {
                SCOPED_TRACE(w);
                EXPECT_EQ(0, Thrown([&] {
                    m.SetOffset(w);
                    m.GetArea();
                    m.GetFRectLine(0);
                    m.IsPointInBoundary(P(100, 50));
                    m.FreePoints(m.GetAPoints(c.line));
                    m.FreePoints(m.GetAPoints(1 - c.line));
                }));
                if (w > 0) {
                    EXPECT_EQ(0, m.GetNumPoint(c.line));
                    EXPECT_EQ(0.0, m.GetArea(c.line));
                    EXPECT_GT(m.GetNumPoint(1 - c.line), 4);
                    EXPECT_GT(m.GetArea(1 - c.line), 0.0);
                    if (c.line == 0) {
                        EXPECT_EQ(0, m.IsPointInBoundary(P(100, 50)));  // nothing is inside
                    } else {
                        EXPECT_EQ(1, m.IsPointInBoundary(P(100, 50)));
                        EXPECT_NEAR(-5.0f / 2 * kBack, m.GetFRectLine(0)->left, 1e-3);
                    }
                }
            }
            m.SetOffset(0);
            GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
            EXPECT_LT(double(after.PeakWorkingSetSize) - double(before.PeakWorkingSetSize), 100e6);
            EXPECT_LT(double(after.PeakPagefileUsage) - double(before.PeakPagefileUsage), 100e6);
        }
        DRV_Material r;
        EXPECT_EQ(3, Thrown([&] { r.Open(CLS_String(path.c_str()), 0); }));
    }
}

// Points against a digitised hide outline, written for material_xcheck.py, which compares the
// answers with an independent point-in-polygon test.
TEST(Material, WritesPointTestsForTheOutsideCrossCheck)
{
    unsigned seed = 777;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xFFFF) / 65535.0;
    };
    const double pi = 3.14159265358979;
    std::vector<tagFPOINT> hide;
    for (int i = 0; i < 700; ++i) {
        const double a = -2 * pi * i / 700;
        const double r = 900 + 120 * std::sin(5 * a) + 60 * std::sin(17 * a) + 4 * (next() - 0.5);
        hide.push_back(tagFPOINT(float(1000 + r * std::cos(a)), float(-300 + r * std::sin(a))));
    }
    hide.push_back(hide.front());
    const std::string path = svtest::TempDir() + "\\digitised.mth";
    {
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        w.PutBoundaryPoints(hide.data(), int(hide.size()));
        w.PutMaterialInfo(const_cast<char*>("D"), const_cast<char*>(""), 0, 0, 0);
    }
    DRV_Material m(path.c_str(), 0);
    const std::string out = std::string(SV_TEST_BINARY_DIR) + "\\material_points.txt";
    FILE* f = std::fopen(out.c_str(), "w");
    ASSERT_NE(nullptr, f);
    for (float gap : {0.0f, 60.0f * 25.400309f}) {
        m.SetOffset(gap);
        const int n = m.GetNumPoint(0);
        tagAPOINT* pts = m.GetAPoints(0);
        std::fprintf(f, "ring %d", n);
        for (int i = 0; i < n; ++i)
            std::fprintf(f, " %.5f %.5f", pts[i].x, pts[i].y);
        std::fprintf(f, "\n");
        m.FreePoints(pts);
        int in = 0;
        for (int i = 0; i < 2000; ++i) {
            const float x = float(-100 + 2200 * next()), y = float(-1400 + 2200 * next());
            const int r = m.IsPointInBoundary(P(x, y));
            in += r;
            std::fprintf(f, "p %.5f %.5f %d\n", x, y, r);
        }
        EXPECT_GT(in, 500);
    }
    EXPECT_EQ(0, std::fclose(f));
}

TEST(Material, DriversExportsTheMaterialClass)
{
    HMODULE m = LoadModuleFromProgramFolder("Drivers.dll");
    ASSERT_NE(nullptr, m);
    const std::vector<std::string> names = svtest::ListExports(m);
    for (const char* sym : {"_ZN12DRV_Material11PutMaterialEP9CLS_IOKUS",
                            "_ZN12DRV_Material17IsPointInBoundaryE9tagAPOINT",
                            "_ZN12DRV_Material17CreateDefaultRectEff"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), sym)) << sym;
    FreeLibrary(m);
}
