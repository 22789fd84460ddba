// One byte stream through every channel of the output: the File method's file, the fake
// cutter's record on COM5, the rig's raw printer and NULL; the print dialog chosen for real.
#include "cutting/output/DRV_O_Destinations.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/SpoolerRig.h"

#include "common/tests/support/PtyRig.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Every byte value, the bytes that end commands and labels, 100 KB in all.
std::string Stream()
{
    std::string s;
    for (int i = 0; s.size() < 100 * 1024; ++i)
        s += static_cast<char>(i % 256);
    return s + "\x03\x1b\r\n";
}

// The channel of VCD 1 with the method; writes the stream in commands of at most 1 KB.
void Send(const ScratchRoot& root, int method, const std::string& stream)
{
    root.SetDword("VCD\\VCD1\\out", "method", static_cast<DWORD>(method));
    DRV_O_Output out(root.Root(), root.Product(), 1, 0);
    out.SetTimeOut(10);
    ASSERT_EQ(1, out.Open(1, 0, nullptr, 0)) << method;
    for (size_t at = 0; at < stream.size(); at += 1024) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(1024, stream.size() - at));
        ASSERT_EQ(static_cast<int>(n), out.Write(stream.data() + at, n)) << method << " at " << at;
    }
    EXPECT_EQ(1, out.Close(0)) << method;
}

// The 100 KB are not printed when they differ: the size and the first byte that differs are.
void Same(const std::string& want, const std::string& got)
{
    size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at])
        ++at;
    EXPECT_TRUE(want == got) << "got " << got.size() << " of " << want.size() << " bytes, first difference at " << at;
}

struct RigChooser
{
    RigChooser() { DRV_O_SetPrinterChooser(&spoolrig::ChooseRig); }
    ~RigChooser() { DRV_O_SetPrinterChooser(nullptr); }
};

// The print dialog's printer list (cmb4 of the common dialog templates).
const int PRINTER_LIST = 0x473;
}  // namespace

TEST(CuttingSpooler, OneStreamArrivesTheSameOnEveryChannel)
{
    ASSERT_TRUE(spoolrig::Install());
    const std::string stream = Stream();
    ScratchRoot root;
    root.AddVCD(1, TEST_MODEL_CODE, "Channels");
    root.SetDword("VCD\\VCD1\\out", "Protocol type", 2);
    // The port sends no faster than its baud rate: a fast line keeps the 100 KB short.
    root.SetDword("VCD\\VCD1\\out", "baud rate", 921600);
    std::string file = TempPath("channels.out");
    root.SetString("VCD\\VCD1\\out", "OutFile", file.c_str());

    Send(root, DRV_O_Output::M_FILE, stream);
    Same(stream, ReadFileBytes(file));

    size_t at0 = sv::pty::Record("COM5").size();
    Send(root, 5, stream);
    std::string record = sv::pty::WaitRecord("COM5", at0 + stream.size());
    Same(stream, record.size() >= at0 ? record.substr(at0) : std::string());

    RigChooser chooser;
    std::string job = spoolrig::NewJobFile("channels_printer.bin");
    Send(root, DRV_O_Output::M_PRINTER, stream);
    Same(stream, spoolrig::WaitJob(job, stream.size()));

    // NULL: every length comes back and nothing reaches any of them.
    DeleteFileA(file.c_str());
    size_t at1 = sv::pty::Record("COM5").size();
    std::string job2 = spoolrig::NewJobFile("channels_null.bin");
    Send(root, DRV_O_Output::M_NULL, stream);
    Sleep(200);
    EXPECT_EQ(at1, sv::pty::Record("COM5").size());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(job2.c_str()));
}

TEST(CuttingSpooler, ThePrintDialogChoosesThePrinter)
{
    ASSERT_TRUE(spoolrig::Install());
    ScratchRoot root;
    root.AddVCD(1, TEST_MODEL_CODE, "Printer");
    root.SetDword("VCD\\VCD1\\out", "method", DRV_O_Output::M_PRINTER);
    std::string job = spoolrig::NewJobFile("print_dialog.bin");
    DRV_O_Output out(root.Root(), root.Product(), 1, 0);
    {
        svtest::DialogAnswerer print("Print", [](HWND dlg) {
            HWND list = GetDlgItem(dlg, PRINTER_LIST);
            SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(spoolrig::PRINTER));
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(PRINTER_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            EXPECT_EQ(spoolrig::PRINTER, svtest::WindowText(list));
            svtest::PumpMessages(150);
            svtest::SaveScreenshot("cutting_print_dialog");
            svtest::ClickDialogButton(dlg, IDOK);
        });
        ASSERT_EQ(1, out.Open(1, 0, nullptr, 0));
        EXPECT_TRUE(print.Answered());
        EXPECT_FALSE(print.Failed());
    }
    const std::string cut = "IN;PU;SP1;\r\nPD400,200;\r\n";
    EXPECT_EQ(static_cast<int>(cut.size()), out.Write(cut.data(), static_cast<uint32_t>(cut.size())));
    EXPECT_EQ(1, out.Close(0));
    EXPECT_EQ(cut, spoolrig::WaitJob(job, cut.size()));
    // Cancel in the dialog: no connection.
    svtest::DialogAnswerer cancel("Print", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDCANCEL); });
    EXPECT_EQ(0, out.Open(1, 0, nullptr, 0));
    EXPECT_TRUE(cancel.Answered());
    EXPECT_EQ(DRV_O_Output::E_NOTOPEN, out.Write("x", 1));
}
