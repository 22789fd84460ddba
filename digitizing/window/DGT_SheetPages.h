// The pages the "Digitize options" sheet is made of: where a page's template is and the page
// objects the sheet asks for. The sheet includes this to build itself, each page's file to make
// its page, so a page with a header of its own need not include the sheet's.
#pragma once
#include "common/WinProc.h"
#include <windows.h>
#include <memory>

namespace dgt {

// Where a page's template is and what the sheet names it (title and icon may be null).
struct PageTemplate
{
    HINSTANCE module;
    const char* name;
    const char* title;
    const char* icon;
};

// The page objects of "MISC", "VIEW", "COLORS", "SYSTEM", the device page and the calibration
// page "CALIOPTIONS" (both table sides' calibration options).
std::unique_ptr<sv::PropertyPage> MakeMiscPage(const PageTemplate& t);
std::unique_ptr<sv::PropertyPage> MakeViewPage(const PageTemplate& t);
std::unique_ptr<sv::PropertyPage> MakeColorsPage(const PageTemplate& t);
std::unique_ptr<sv::PropertyPage> MakeSystemPage(const PageTemplate& t);
std::unique_ptr<sv::PropertyPage> MakeDevicesPage(const PageTemplate& t);
std::unique_ptr<sv::PropertyPage> MakeCalibPage(const PageTemplate& t);

}  // namespace dgt
