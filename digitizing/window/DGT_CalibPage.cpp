// The Calibration page of the station's options sheet: the page both stations show
// (HN_OptionsCalib.h), with this station's working copies, kept between sheets, its set
// manager and its refusal of a path the system cannot open. Apply writes both sides; the
// session's own options are left to be loaded again after the sheet.
#include "digitizing/window/DGT_OptionsSheet.h"
#include "digitizing/window/DGT_SheetPages.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DigitCalib.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/window/HN_OptionsCalib.h"

#include <commctrl.h>

namespace {

// The working copies, kept between sheets.
HN_CalibCopy& Objects()
{
    static HN_CalibCopy objects;
    return objects;
}

void Opened()
{
    dgt::SetOptionsLastPage(dgt::PageCalibration);
}

const Ilcalib* SessionCalibration()
{
    const DGT_Session* s = dgt::SheetSession();
    return s && s->options ? &s->options->ilcalib : nullptr;
}

bool ManageSets(HWND page, MirrCalib& calib, const Ilcalib& w, int side)
{
    DGT_Session* s = dgt::SheetSession();
    if (!s || !s->options)
        return false;
    dgt::LoadCalibration(calib, w, side);
    const tagFPOINT size{float(s->tableWidth), float(s->tableLength)};
    return dgt::ManageCalibration(page, calib, *s->options, size) == 1;
}

// Opening the side list writes both sides; a path is taken up to MAX_PATH - 1 characters.
const HN_CalibStation Station = {
    Opened, SessionCalibration, nullptr, ManageSets,
    false, false, CBN_DROPDOWN, MAX_PATH - 1,
    IDS_OPT_TITLE, "Manual Digitizing", IDS_CAL_LONG_PATH, "The path of the calibration data is too long.",
};

// The page over the station's set: its handlers handed to the steps both stations share.
class CalibPage : public sv::PropertyPage {
public:
    explicit CalibPage(const dgt::PageTemplate& t) : PropertyPage(t.module, t.name, t.title, t.icon) {}

protected:
    BOOL OnInit() override
    {
        m_calib.Init(m_hDlg);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override { return m_calib.Command(m_hDlg, id, code); }

    LONG_PTR OnSetActive() override
    {
        m_calib.Activated(m_hDlg);
        return 0;
    }

    LONG_PTR OnApply() override
    {
        m_calib.Save(m_hDlg);
        return PSNRET_NOERROR;
    }

    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override { return HN_PageHelpAsked(msg, wParam, lParam); }

private:
    HN_CalibPane m_calib{Station, Objects()};
};

}  // namespace

namespace dgt {

std::unique_ptr<sv::PropertyPage> MakeCalibPage(const PageTemplate& t)
{
    return std::unique_ptr<sv::PropertyPage>(new CalibPage(t));
}

}  // namespace dgt
