// A damaged DXF drawing imported as a broken copy leaves it: the header of a real drawing (the
// 500-piece bench drawing made with ezdxf, cut after a line inside its header section), then
// zeros up to 2 GB. The time from the import's start to its message on the screen (the median of
// 3), beside the platform's least for it: the header read by one ReadFile and a message box of
// the same text shown; and the import's messages counted (one, naming the file). The message is
// answered at once.
#include "bench/BenchTimer.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/import/Import.h"
#include "ordermanager/order/OrderIO.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Seen {
    HWND box = nullptr;
    int boxes = 0;
    double at = 0;
    std::string text;
} g_seen;

// Notes each new message box when it shows and answers it.
void CALLBACK Watch(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = FindWindowA("#32770", nullptr);
    if (!box || !IsWindowVisible(box))
        return;
    if (box != g_seen.box) {
        g_seen.box = box;
        if (++g_seen.boxes == 1) {
            g_seen.at = svbench::NowMs();
            char text[1024] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            g_seen.text = text;
        }
    }
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalMessage = 1.14;

int main()
{
    OM_App& app = App();
    app.instance = GetModuleHandleA(nullptr);
    app.system.reset(new CLOPTION_SYSTEM());  // defaults: nothing is read from the registry
    CreateOrders();
    SetCurrentOrder(App().currentOrder);

    std::ifstream in(SV_BENCH_DRAWING, std::ios::binary);
    std::string drawing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t header = drawing.find("HEADER");
    const size_t variable = header == std::string::npos ? header : drawing.find("$SPLINETYPE", header);
    const size_t cut = drawing.find('\n', variable == std::string::npos ? drawing.find('$', header) : variable);
    if (header == std::string::npos || cut == std::string::npos) {
        std::printf("damaged drawing: the bench drawing has no header; no figure\n");
        return 1;
    }
    drawing.resize(cut + 1);
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string path = std::string(tmp) + "DAMAGED2G.DXF";
    {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD wrote = 0;
        LARGE_INTEGER end;
        end.QuadPart = (2LL << 30) - 1;
        const bool made = f != INVALID_HANDLE_VALUE && WriteFile(f, drawing.data(), DWORD(drawing.size()), &wrote, nullptr) &&
                          SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
        if (f != INVALID_HANDLE_VALUE)
            CloseHandle(f);
        if (!made) {
            std::printf("damaged drawing: the 2 GB file cannot be made; no figure\n");
            DeleteFileA(path.c_str());
            return 1;
        }
    }
    std::printf("damaged drawing: %zu bytes of header (%d lines), then zeros up to 2 GB\n", drawing.size(),
                int(std::count(drawing.begin(), drawing.end(), '\n')));

    SetTimer(nullptr, 0, 2, Watch);
    std::vector<double> shown;
    double whole = 0;
    int boxes = 0, result = 0;
    std::string text;
    for (int run = 0; run < 3; ++run) {
        g_seen = Seen();
        char name[kImportNameSize];
        lstrcpynA(name, path.c_str(), int(sizeof name));
        const double t0 = svbench::NowMs();
        result = IMP_DXF::IMP_DXF(nullptr, name);
        const double t1 = svbench::NowMs();
        svbench::PumpUntil([] { return false; }, 100.0);  // a message shown late would be counted
        boxes = g_seen.boxes;
        text = g_seen.text;
        if (boxes > 0) {
            shown.push_back(g_seen.at - t0);
            whole = t1 - t0;
        }
    }
    // The reference: the header read and a message box of the same text until it shows.
    const std::string said = text;
    std::vector<double> plain;
    for (int run = 0; run < 3 && !said.empty(); ++run) {
        g_seen = Seen();
        const double t0 = svbench::NowMs();
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        std::string head(drawing.size(), '\0');
        DWORD n = 0;
        if (h != INVALID_HANDLE_VALUE) {
            ReadFile(h, &head[0], DWORD(head.size()), &n, nullptr);
            CloseHandle(h);
        }
        MessageBoxA(nullptr, said.c_str(), "Import", MB_OK | MB_ICONSTOP);
        if (g_seen.boxes > 0)
            plain.push_back(g_seen.at - t0);
    }
    DeleteFileA(path.c_str());
    svbench::PrintLoad();
    if (boxes == 0) {
        std::printf("damaged drawing: no message shown (result %d); no figure\n", result);
        return 1;
    }
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = '|';
    std::printf("damaged drawing: %d message(s), result %d, the import returned after %.1f ms; it said: %s\n", boxes,
                result, whole, text.c_str());
    const bool named = text.find("DAMAGED2G.DXF") != std::string::npos;
    std::printf("damaged drawing: the message names the file: %s\n", named ? "yes" : "no");
    const double median = svbench::Median(shown), reference = svbench::Median(plain);
    std::printf("damaged drawing: import start to its message on the screen %.1f ms; the header read and a message "
                "box of the same text shown %.1f ms\n",
                median, reference);
    svbench::Ratio("damaged drawing of 2 GB: import start to its message on the screen", median,
                   "the header read and a message box shown", reference, GoalMessage);
    svbench::Figure("damaged drawing of 2 GB: messages of the import", double(boxes), "", 1.0);
    return 0;
}
