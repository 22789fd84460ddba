// One point of a piece removed in the piece editor, as an operator works: on the demo workspace
// the order saved once is open, the editor is opened from the order manager's menu by the
// keyboard, the throat point of VAMP 7 is picked with Select Point in the editor's view and
// removed with the toolbar, and the editor is left by Save & Exit. The order the program saves
// then holds every record of the order and of the stored cut files byte for byte as before, but
// the edited piece's outline (and the places that point into the rewritten copy of its file).
// The steps share one running program and run in order; a step that fails stops the later ones.
#include "tests/system/SystemSteps.h"
#include "drivers/cutfile/Pltcut.h"
#include "ordermanager/order/OrderFile.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using systest::Settle;
using systest::WaitFor;
using systest::WaitWindow;
using systest::WindowOf;
using systest::WindowsOf;

const char* const kWorkspace = "C:\\SvEditor";
const char* const kProgram = "C:\\SvEditor\\program";
const char* const kOrder = "C:\\SvEditor\\orders\\Demo.ord";
const char* const kDemoPassword = "editor-demo-1";
// Editor > Edit selected pieces (no access key).
const std::initializer_list<int> kEditMenu = {6, 0};
// The editor frame's class, its children and its toolbar's commands.
const char* const kEditorClass = "YRPE_EDITPIECE";
const int kViewId = 1556, kStatusId = 10000, kPieceListId = 12000;
const int kSelectPoint = 10107, kRemovePoints = 10116, kSaveExit = 10102;
// The demo's VAMP in size 7 (scale 0.95 of a shape drawn in millimetres): its throat point.
const double kThroatX = 25 * 0.95, kThroatY = 55 * 0.95;

// One record of an order file: its tag and its bytes, head and payload.
struct Record {
    int tag;
    std::string bytes;
};

std::vector<Record> OrderRecords(const std::string& file)
{
    std::vector<Record> out;
    CLS_OrderFile reader;
    if (reader.OpenForReading(file.c_str()) != 1)
        return out;
    const size_t start = size_t(reader.GetRecordStart());
    reader.Close();
    const std::string all = svtest::ReadFileBytes(file);
    for (size_t at = start; at + 3 <= all.size();) {
        const size_t length = uint8_t(all[at + 1]) | size_t(uint8_t(all[at + 2])) << 8;
        out.push_back({uint8_t(all[at]), all.substr(at, 3 + length)});
        at += 3 + length;
    }
    return out;
}

// The stored copy of each cut file of a saved order, split at its pieces: the bytes before the
// first piece under "", each piece's bytes up to the next one (the last up to the copy's end)
// under "name size width".
std::map<std::string, std::map<std::string, std::string>> StoredPieces(const std::string& file)
{
    std::map<std::string, std::map<std::string, std::string>> out;
    CLS_Order order;
    if (LoadOrder(order, nullptr, file.c_str()) != 1)
        return out;
    const std::string all = svtest::ReadFileBytes(file);
    const CLS_CutFileList& cuts = order.files->cutFiles;
    for (int k = 0; k < cuts.GetCount(); ++k) {
        const std::string name = cuts.GetAt(k) ? cuts.GetAt(k) : "";
        const size_t pos = size_t(cuts.GetDataPos(k)), size = size_t(cuts.GetDataSize(k));
        if (pos + size > all.size())
            continue;
        const std::string copy = all.substr(pos, size);
        std::vector<std::pair<size_t, std::string>> starts;
        for (uint32_t i = 0; i < order.pieces->GetCount(); ++i) {
            const CLS_OrderPiece* p = order.pieces->GetPiece(int(i));
            for (int j = 0; j < p->GetVariantCount(); ++j) {
                const CLS_PieceVariant* v = p->variants.GetAt(j);
                if (v->name5 && name == v->name5)
                    starts.emplace_back(v->filePosition, std::string(p->name.c_str()) + " " + p->sizes.GetName(j) +
                                                             " " + p->widths.GetName(j));
            }
        }
        std::sort(starts.begin(), starts.end());
        auto& pieces = out[name];
        pieces[""] = copy.substr(0, starts.empty() ? copy.size() : std::min(copy.size(), starts[0].first));
        for (size_t s = 0; s < starts.size(); ++s) {
            const size_t from = std::min(copy.size(), starts[s].first);
            const size_t to = s + 1 < starts.size() ? std::min(copy.size(), starts[s + 1].first) : copy.size();
            pieces[starts[s].second] = copy.substr(from, to - from);
        }
    }
    return out;
}

// The outline of one variant of a saved order as it reads back.
std::vector<tagAPOINT> Outline(const std::string& file, const char* name, const char* size)
{
    CLS_Order order;
    std::vector<tagAPOINT> out;
    if (LoadOrder(order, nullptr, file.c_str()) != 1)
        return out;
    for (uint32_t i = 0; i < order.pieces->GetCount(); ++i) {
        const CLS_OrderPiece* p = order.pieces->GetPiece(int(i));
        for (int j = 0; j < p->GetVariantCount(); ++j) {
            const CLS_PieceVariant* v = p->variants.GetAt(j);
            if (std::string(p->name.c_str()) == name && std::string(p->sizes.GetName(j)) == size)
                out.assign(v->outline, v->outline + v->outlineCount);
        }
    }
    return out;
}

std::string Points(const std::vector<tagAPOINT>& points)
{
    std::string out;
    char b[96];
    for (const tagAPOINT& p : points) {
        snprintf(b, sizeof b, "(%.2f %.2f f%x p%d t%d) ", double(p.x), double(p.y), unsigned(p.atr.flags), int(p.atr.pen), int(p.atr.type));
        out += b;
    }
    return out;
}

HWND ChildById(HWND parent, int id)
{
    struct Seek {
        int id;
        HWND found;
    } seek{id, nullptr};
    EnumChildWindows(parent, [](HWND w, LPARAM l) -> BOOL {
        Seek& s = *reinterpret_cast<Seek*>(l);
        if (GetDlgCtrlID(w) != s.id)
            return TRUE;
        s.found = w;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&seek));
    return seek.found;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        snprintf(b, sizeof b, "%02x ", c);
        out += b;
    }
    return out;
}

struct Editor : systest::StepRun<Editor> {
    static HWND main, editor;
    static std::string saved;  // the order as it was saved before the edit

    static void SetUpTestSuite() { Install(kWorkspace, kProgram, "install-editor"); }
    static void TearDownTestSuite() { EndAndClear(kWorkspace); }
    static void Stopped(const std::string& step) { svtest::SaveScreenshot("editor_failed_" + step); }

    static DWORD Pid() { return program.dwProcessId; }

    // The editor's question that says `says`, answered Yes by a click, and gone.
    static void AnswerYes(const char* says)
    {
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            box = WindowOf(Pid(), "#32770", "Editor Message");
            return box && WindowsOf(Pid()).find(says) != std::string::npos;
        }, 20000)) << "no question saying " << says << "\n" << WindowsOf(Pid());
        std::string why;
        ASSERT_TRUE(systest::ClickButton(box, IDYES, &why)) << why;
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 10000));
    }

    // The editor's view at a pixel as its status bar tells it, in millimetres (the editor's
    // base unit on a fresh installation); false when the bar did not follow the pointer.
    static bool WorldAt(HWND view, HWND status, int x, int y, double& wx, double& wy)
    {
        POINT p{x, y};
        ClientToScreen(view, &p);
        svtest::InputMouseMove(p.x - 3, p.y - 3);
        Settle(editor);
        const std::string before = systest::BoxText(status);
        svtest::InputMouseMove(p.x, p.y);
        std::string text;
        const bool moved = WaitFor([&] {
            Settle(editor);
            text = systest::BoxText(status);
            return text != before;
        }, 5000);
        return moved && std::sscanf(text.c_str(), "%lf x %lf", &wx, &wy) == 2;
    }
};

HWND Editor::main = nullptr;
HWND Editor::editor = nullptr;
std::string Editor::saved;

}  // namespace

// The demo workspace (its order saved once), the log-in of the demo operator and the order open.
TEST_F(Editor, E1_TheSavedOrderIsOpen)
{
    ASSERT_EQ(0u, svtest::RunWithInput("\"" + systest::BinFolder() + "SvDemoWorkspace.exe\" " + kWorkspace + " " +
                                           kProgram,
                                       kDemoPassword));
    saved = svtest::ReadFileBytes(kOrder);
    ASSERT_FALSE(saved.empty());
    main = systest::StartLoggedIn(kProgram, kOrder, "DEMO", kDemoPassword, program);
    ASSERT_NE(nullptr, main) << "not logged in on the order\n" << WindowsOf(Pid());
}

// Editor > Edit selected pieces: the editor comes up in front with the current piece's three
// variants, the first one drawn in its view.
TEST_F(Editor, E2_TheEditorOpensOnThePiecesOfTheOrder)
{
    std::string why;
    ASSERT_TRUE(systest::ChooseMenu(main, kEditMenu, &why)) << why;
    editor = WaitWindow(Pid(), kEditorClass, nullptr, 60000);
    ASSERT_NE(nullptr, editor) << "no editor window\n" << WindowsOf(Pid());
    ASSERT_TRUE(systest::WaitInFront(editor, 20000, &why)) << why;
    HWND list = ChildById(editor, kPieceListId);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(3, int(SendMessageA(list, LB_GETCOUNT, 0, 0))) << "VAMP in sizes 7, 8 and 9";
    HWND view = ChildById(editor, kViewId);
    ASSERT_NE(nullptr, view);
    ASSERT_TRUE(systest::WaitShows(view, 20000, &why)) << why;
    // The outline is drawn: dark pixels on the screen inside the view.
    RECT inside{};
    GetClientRect(view, &inside);
    MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&inside), 2);
    int dark = 0;
    WaitFor([&] {
        const svtest::Bitmap screen = svtest::CaptureScreen();
        dark = 0;
        for (int y = std::max(0L, inside.top); y < std::min(long(screen.height), inside.bottom); ++y)
            for (int x = std::max(0L, inside.left); x < std::min(long(screen.width), inside.right); ++x) {
                const uint32_t p = screen.At(x, y);
                if ((p & 0xFF) < 64 && (p >> 8 & 0xFF) < 64 && (p >> 16 & 0xFF) < 64)
                    ++dark;
            }
        return dark > 500;
    }, 20000);
    EXPECT_GT(dark, 500) << "the view shows no outline";
    svtest::SaveScreenshot("editor_opened");
}

// The throat point picked with Select Point by a rectangle around it where the view shows it (found through the status
// bar's cursor position), removed with the toolbar's button and its question answered Yes; then
// Save & Exit, and Yes to marking the edited piece.
TEST_F(Editor, E3_OnePointRemovedAndSaved)
{
    HWND view = ChildById(editor, kViewId), status = ChildById(editor, kStatusId);
    HWND toolbar = FindWindowExA(editor, nullptr, "ToolbarWindow32", nullptr);
    ASSERT_TRUE(view && status && toolbar);
    RECT c{};
    GetClientRect(view, &c);
    const int x0 = c.right / 4, y0 = c.bottom / 4, x1 = c.right * 3 / 4, y1 = c.bottom * 3 / 4;
    double ax = 0, ay = 0, bx = 0, by = 0;
    ASSERT_TRUE(WorldAt(view, status, x0, y0, ax, ay)) << systest::BoxText(status);
    ASSERT_TRUE(WorldAt(view, status, x1, y1, bx, by)) << systest::BoxText(status);
    ASSERT_NE(ax, bx);
    ASSERT_NE(ay, by);
    const int px = int(std::lround(x0 + (kThroatX - ax) * (x1 - x0) / (bx - ax)));
    const int py = int(std::lround(y0 + (kThroatY - ay) * (y1 - y0) / (by - ay)));
    ASSERT_TRUE(px > 0 && px < c.right && py > 0 && py < c.bottom) << px << "," << py;
    double wx = 0, wy = 0;
    ASSERT_TRUE(WorldAt(view, status, px, py, wx, wy));
    ASSERT_LT(std::fabs(wx - kThroatX) + std::fabs(wy - kThroatY), 2.0) << wx << " x " << wy;
    POINT at{px, py};
    ClientToScreen(view, &at);
    // Select Point, then a small rectangle drawn around the point.
    std::string why;
    ASSERT_TRUE(systest::ClickToolbarButtonInSight(toolbar, kSelectPoint, &why)) << why;
    Settle(editor);
    svtest::InputDrag(at.x - 8, at.y - 8, at.x + 8, at.y + 8);
    Settle(editor);
    svtest::SaveScreenshot("editor_point_picked");

    ASSERT_TRUE(systest::ClickToolbarButtonInSight(toolbar, kRemovePoints, &why)) << why;
    AnswerYes("Remove all selected");
    if (HasFatalFailure())
        return;
    Settle(editor);
    svtest::SaveScreenshot("editor_point_removed");

    ASSERT_TRUE(systest::ClickToolbarButtonInSight(toolbar, kSaveExit, &why)) << why;
    AnswerYes("1 edited piece(s) are not marked OK");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(editor); }, 30000)) << WindowsOf(Pid());
    // The order manager writes the piece back and saves the order: once with the rewritten
    // copy under its scratch name, then under the imported file's name again.
    ASSERT_TRUE(WaitFor([&] {
        if (!IsWindowEnabled(main) || WindowOf(Pid(), "#32770", nullptr) || svtest::ReadFileBytes(kOrder) == saved)
            return false;
        CLS_Order now;
        return LoadOrder(now, nullptr, kOrder) == 1 && now.files->cutFiles.GetCount() == 2 &&
               std::string(now.files->cutFiles.GetAt(0)) == "parts\\LOAFER.CUT";
    }, 60000)) << WindowsOf(Pid());
    Settle(main);
}

// What the program saved: VAMP 7 without its throat point and otherwise as it was; every other
// record byte for byte.
TEST_F(Editor, E4_OnlyTheEditedOutlineChanged)
{
    const std::string before = std::string(kWorkspace) + "\\saved.ord";
    ASSERT_TRUE(svtest::WriteFileBytes(before, saved));
    const std::string after = svtest::ReadFileBytes(kOrder);

    // The edited outline: one point fewer, the throat; the others as they were, in order. The
    // editor hands its pieces back in the record form of whole units, so the kept points come
    // back as their whole units (cut toward zero).
    const std::vector<tagAPOINT> was = Outline(before, "VAMP", "7"), is = Outline(kOrder, "VAMP", "7");
    ASSERT_EQ(was.size(), is.size() + 1) << "before: " << Points(was) << "\nafter: " << Points(is);
    size_t gone = was.size();
    for (size_t k = 0, m = 0; k < was.size(); ++k) {
        if (m < is.size() && float(int32_t(was[k].x)) == is[m].x && float(int32_t(was[k].y)) == is[m].y &&
            std::memcmp(&was[k].atr, &is[m].atr, sizeof(ATR)) == 0) {
            ++m;
            continue;
        }
        ASSERT_EQ(was.size(), gone) << "a second point differs at " << k << "\nbefore: " << Points(was)
                                    << "\nafter: " << Points(is);
        gone = k;
    }
    ASSERT_LT(gone, was.size());
    EXPECT_NEAR(kThroatX, was[gone].x * 25.4 / 1000, 0.05);
    EXPECT_NEAR(kThroatY, was[gone].y * 25.4 / 1000, 0.05);

    // The stored cut files, piece by piece: all but VAMP 7 byte for byte.
    const auto piecesBefore = StoredPieces(before), piecesAfter = StoredPieces(kOrder);
    ASSERT_EQ(2u, piecesBefore.size());
    ASSERT_EQ(piecesBefore.size(), piecesAfter.size());
    for (const auto& file : piecesBefore) {
        ASSERT_EQ(1u, piecesAfter.count(file.first)) << file.first << " after: " << [&] {
            std::string names;
            for (const auto& f : piecesAfter)
                names += f.first + "; ";
            return names;
        }();
        const auto& now = piecesAfter.at(file.first);
        ASSERT_EQ(file.second.size(), now.size()) << file.first;
        for (const auto& piece : file.second) {
            SCOPED_TRACE(file.first + ": " + (piece.first.empty() ? "the file's head" : piece.first));
            ASSERT_EQ(1u, now.count(piece.first));
            if (piece.first == "VAMP 7 F")
                EXPECT_NE(piece.second, now.at(piece.first)) << "the edited piece";
            else
                EXPECT_EQ(Hex(piece.second), Hex(now.at(piece.first)));
        }
    }

    // The order's records: byte for byte, but where they point into the stored copies (the
    // write-back builds the stored area anew, the copies in list order, so the places and sizes
    // of the copies in the file records follow the rewritten LOAFER.CUT) and each LOAFER piece's
    // place in its copy.
    const std::vector<Record> a = OrderRecords(before), b = OrderRecords(kOrder);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t r = 0; r < a.size(); ++r) {
        SCOPED_TRACE("record " + std::to_string(r) + " tag " + std::to_string(a[r].tag));
        ASSERT_EQ(a[r].tag, b[r].tag);
        std::string x = a[r].bytes, y = b[r].bytes;
        ASSERT_EQ(x.size(), y.size());
        auto mask = [&](size_t from, size_t n) {
            for (size_t i = from; i < from + n && i < x.size(); ++i)
                x[i] = y[i] = 0;
        };
        if (a[r].tag == CLS_OrderFile::TAG_FILE)
            mask(3 + 112, 8);
        if (a[r].tag == CLS_OrderFile::TAG_VARIANT && x.size() > 3 + 105 && x[3 + 105] == 0)
            mask(3 + 101, 4);
        EXPECT_EQ(Hex(x), Hex(y));
    }
    EXPECT_NE(saved, after);
}
