// Support of the import tests: a script of answers to the dialogs an import opens one after
// the other, and cut files read back whole.
#pragma once
#include "ordermanager/tests/OmTestSupport.h"
#include "common/tests/support/SvTestSupport.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/order/OrderIO.h"
#include <gtest/gtest.h>
#include "drivers/cutfile/Pltcut.h"
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace imptest {

// Settings as loaded from an empty key, two empty orders, the first one current.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = svtest::TempDir();
        OM_App& app = App();
        app.instance = GetModuleHandleA(nullptr);
        app.system.reset(new CLOPTION_SYSTEM());
        app.system->Load();
        FreshOrders();
    }
    void TearDown() override { FreshOrders(); }
    static void FreshOrders()
    {
        CreateOrders();
        SetCurrentOrder(App().currentOrder);
    }
    omtest::RegistrySandbox sandbox;
    std::string folder;
};

// Answers dialogs in turn: step i acts on the first dialog of this thread with its caption (any
// caption for null) that no earlier step answered.
class Script {
public:
    struct Step {
        const char* caption;
        std::function<void(HWND)> act;
    };
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps))
    {
        Current() = this;
        timer_ = SetTimer(nullptr, 0, 40, &Script::Tick);
    }
    ~Script()
    {
        KillTimer(nullptr, timer_);
        Current() = nullptr;
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    size_t Done() const { return next_; }
    const std::vector<std::string>& Texts() const { return texts_; }

private:
    static Script*& Current()
    {
        static Script* current = nullptr;
        return current;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script* s = Current();
        if (!s || s->next_ >= s->steps_.size())
            return;
        const Step& step = s->steps_[s->next_];
        HWND d = svtest::FindThreadDialog(step.caption);
        if (!d || GetPropA(d, "answered"))
            return;
        SetPropA(d, "answered", HANDLE(1));
        ++s->next_;
        // The text of a message box, for the checks.
        HWND text = GetDlgItem(d, 0xFFFF);
        s->texts_.push_back(text ? svtest::WindowText(text) : svtest::WindowText(d));
        step.act(d);
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    UINT_PTR timer_ = 0;
    std::vector<std::string> texts_;
};

struct ReadBack {
    bool open = false;
    std::string jobName, jobText;
    int count = -1;
    std::vector<CLS_IOKUS> pieces;
};

inline ReadBack ReadCut(const std::string& path)
{
    ReadBack r;
    DRV_PltCut reader(path.c_str());
    r.open = reader.IsOpen() && reader.IsOK();
    if (!r.open)
        return r;
    r.jobName = reader.GetStyleFileName() ? reader.GetStyleFileName() : "";
    r.jobText = reader.GetStyleName() ? reader.GetStyleName() : "";
    r.count = reader.GetNumPieces();
    // A reader that throws has not read the file: the test that reads it back fails, saying
    // which fault and after how many pieces, instead of seeing fewer pieces.
    const auto failed = [&](const char* what) {
        ADD_FAILURE() << "the cut file reader threw " << what << " after " << r.pieces.size() << " pieces of "
                      << path;
    };
    try {
        while (CLS_IOKUS* k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
            CLS_IOKUS piece(*k);
            reader.ReadPointsEx2(piece);
            r.pieces.push_back(piece);
        }
    } catch (const DRV_PltCut::TERead&) {
        failed("a read fault");
    } catch (const DRV_PltCut::TEFormat&) {
        failed("a format fault");
    } catch (const DRV_PltCut::TEMemory&) {
        failed("a memory fault");
    } catch (const std::exception& e) {
        failed(e.what());
    } catch (...) {
        failed("an exception of another kind");
    }
    return r;
}

inline std::string Names(const CLS_IOKUS& k)
{
    auto s = [](const char* t) { return std::string(t ? t : "<null>"); };
    return s(k.name1) + "|" + s(k.name2) + "|" + s(k.name3) + "|" + s(k.name4) + "|" + s(k.name6);
}

inline void Ok(HWND d) { svtest::ClickDialogButton(d, IDOK); }
inline void Cancel(HWND d) { svtest::ClickDialogButton(d, IDCANCEL); }
inline std::function<void(HWND)> Rename(const char* name)
{
    return [name](HWND d) {
        SetDlgItemTextA(d, 40016, name);
        svtest::ClickDialogButton(d, IDOK);
    };
}

}  // namespace imptest
