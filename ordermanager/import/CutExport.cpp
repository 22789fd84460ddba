// Pieces back out of an order: the export of every variant to one cut file, and the renewal of
// the stored copies of the order's source cut files.
#include "ordermanager/import/Import.h"
#include "common/SafeSave.h"
#include "drivers/cutfile/Pltcut.h"
#include "ordermanager/order/OrderFile.h"
#include "ordermanager/order/OrderIO.h"
#include "runtime/Log.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Tries every piece with every size and width of the order and writes the variants that exist. The
// result is 1 only when each record was written and the finished file took the target's place;
// otherwise it is 0.
int ExportToCut(HWND dialog, const char* cutFile)
{
    CLS_Order* order = App().currentOrder;
    if (!order || !cutFile || !*cutFile)
        return 0;
    // Written beside the target and moved over it only when complete.
    sv::TempFileBeside temp(cutFile);
    if (!temp.CreateClosed()) {
        log_debug("Sarvel->ExportToCut: %s cannot be written", cutFile);
        return 0;
    }
    DRV_PltCut writer;
    std::vector<char> path(temp.Path().begin(), temp.Path().end());
    path.push_back('\0');
    if (!writer.Create(path.data()) || !writer.IsOpen())
        return 0;
    writer.Lock(0, -1);  // one lock for the whole file, not one per record
    const CLS_OrderPieces& pieces = *order->pieces;
    const int sizes = int(order->sizes->GetCount()), widths = int(order->widths->GetCount());
    // Multiplied in 64 bits because three counts can exceed an int; the progress bar's range is
    // then capped at INT32_MAX.
    const int64_t total = int64_t(pieces.GetCount()) * sizes * widths;
    imp::BarRange(dialog, 0, int(std::min<int64_t>(total, INT32_MAX)), 0);
    char jobName[80] = "", jobText[80] = "";
    int written = 0;
    int64_t k = 0;
    bool ok = true;
    imp::ProgressPacer pacer(dialog);
    for (int i = 0; ok && i < int(pieces.GetCount()); ++i)
        for (int s = 0; ok && s < sizes; ++s)
            for (int w = 0; ok && w < widths; ++w) {
                ++k;
                // No division by zero can happen here, as this body runs only when all three
                // counts are at least 1. With 300 pieces, 40 sizes and 5 widths the total is
                // 60000, and step 15000 gives 25.
                pacer.Step(int(k * 100 / total));
                const CLS_String size(order->sizes->GetName(s)), width(order->widths->GetName(w));
                const int v = pieces.FindVariant(i, &size, &width);
                CLS_PieceVariant* variant = v >= 0 ? pieces.GetVariant(i, v) : nullptr;
                // A combination the piece does not have is skipped, though it has already counted
                // as progress.
                if (!variant)
                    continue;
                // The first variant found supplies the job texts, cut to 79 characters each. The
                // record carries a count of 0 because the number of variants is not known yet.
                if (written == 0) {
                    lstrcpynA(jobName, variant->name6 ? variant->name6 : "", int(sizeof jobName));
                    lstrcpynA(jobText, variant->name4 ? variant->name4 : "", int(sizeof jobText));
                    ok = writer.W_Job(jobName, jobText, 0, -25, 5) == 1;
                }
                ok = ok && writer.WriteKus(*variant, 1, 0) != 0;
                ++written;
            }
    // The job record is written again, now with the real count, before the end records. The chain
    // stops at the first failure.
    ok = ok && writer.W_Job(jobName, jobText, written, -25, 5) == 1 && writer.W_JobEnd() == 1 &&
         writer.W_FileEnd() == 1 && writer.Flush() == 1;
    writer.UnLock();
    // The writer lets go of the file before Commit puts it in the target's place, and does so
    // after a failure too.
    writer.Close();
    DWORD error = 0;
    // Commit is not tried after a failed write, so the logged error is then still 0.
    if (!ok || !temp.Commit(&error)) {
        log_debug("Sarvel->ExportToCut: %s not written (error %lu)", cutFile, error);
        return 0;
    }
    return 1;
}

// Rewrites the order file from a backup of itself, storing anew the cut files whose data position
// is -1. Each check that fails returns 0 before the order in memory is touched.
int UpdateCutFile(HWND window, CLS_Order* order, int flag)
{
    (void)window;
    (void)flag;
    if (!order || !order->files || !order->files->fileName || !order->files->fileName->c_str())
        return 0;
    CLS_OrderFiles& files = *order->files;
    const std::string target = files.fileName->c_str();
    const std::string backup = target + ".bak";
    {
        // The inner block closes the order file once the backup is made, before SaveOrder replaces
        // it.
        CLS_OrderFile file;
        if (!file.OpenForReading(target.c_str(), 1) || !file.CheckHeader()) {
            log_debug("Sarvel->UpdateCutFile: %s is not an order file", target.c_str());
            return 0;
        }
        if (!file.CopyTo(backup.c_str())) {
            log_debug("Sarvel->UpdateCutFile: no backup %s", backup.c_str());
            return 0;
        }
    }
    // A source that is to be stored anew must be there: else nothing changes.
    for (int k = 0; k < files.cutFiles.GetCount(); ++k) {
        const char* name = files.cutFiles.GetAt(k);
        if (files.cutFiles.GetDataPos(k) == -1 &&
            (!name || GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES)) {
            log_debug("Sarvel->UpdateCutFile: %s is missing", name ? name : "");
            return 0;
        }
    }
    // The whole file is built aside, the copies in list order from the backup, and replaces
    // the order file once.
    CLS_FileName* previous = files.previousFileName;
    CLS_FileName fromBackup(backup.c_str());
    // The order points to a local object only during the save. The old pointer must be put back
    // before either return, or it would dangle.
    files.previousFileName = &fromBackup;
    const uint32_t flags = order->flags;
    const int saved = SaveOrder(*order, nullptr, -4);
    files.previousFileName = previous;
    if (!saved) {
        // A failed save leaves the order with the flags it had before.
        order->flags = flags;
        log_debug("Sarvel->UpdateCutFile: %s not rewritten", target.c_str());
        return 0;
    }
    // Built from the flags saved before the call, so whatever SaveOrder did to them is dropped:
    // the order now has a file, no longer counts as imported, and is marked changed.
    order->flags = (flags & ~uint32_t(CLS_Order::FLAG_NO_FILE | CLS_Order::FLAG_IMPORTED)) | CLS_Order::FLAG_CHANGED;
    return 1;
}
