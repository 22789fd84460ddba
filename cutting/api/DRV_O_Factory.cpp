/*
 * Turns a model's type code into a configured driver object and manages that object's lifetime for
 * DRV_O_DERODA. Codes and creators sit in one table, filled from DRV_O_ModelRows on first use and
 * shared by lookup, listing and added rows. InitDriver frees an earlier driver, settles the type
 * code, calls its creator and stores the result in m_driver; FreeDriver undoes this. SVCaStartup
 * and SVCaShutdown bracket the period in which the help file name is set.
 */
#include "cutting/api/DRV_O_Factory.h"

#include "cutting/output/DRV_O_VCDNumbers.h"

#include "cutting/DRV_O_DERODA.h"
#include "cutting/dialogs/DRV_O_Dialogs.h"
#include "cutting/driver/DRV_O_Father.h"
#include "cutting/output/DRV_O_Output.h"

#include "common/CLS_Language.h"
#include "common/OPT_RegOptions.h"
#include "common/SvHeap.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <vector>

std::map<uint32_t, DRV_O_DriverCreator> DRV_O_ModelRows();

namespace {
std::map<uint32_t, DRV_O_DriverCreator>& Table()
{
    // The rows of the models that have landed; every other code of the device list gives
    // "no driver".
    static std::map<uint32_t, DRV_O_DriverCreator> table = DRV_O_ModelRows();
    return table;
}

HINSTANCE g_module = nullptr;
}  // namespace

DRV_O_DriverCreator DRV_O_FindCreator(uint32_t typeCode)
{
    // find is used because operator[] would insert a null row for an unknown code, which
    // DRV_O_FactoryCodes would then list.
    auto it = Table().find(typeCode);
    return it == Table().end() ? nullptr : it->second;
}

void DRV_O_AddDriverRow(uint32_t typeCode, DRV_O_DriverCreator creator)
{
    Table()[typeCode] = creator;
}

// The result points into a static vector that the next call clears and refills, so a caller must
// copy what it wants to keep.
const uint32_t* DRV_O_FactoryCodes(int* n)
{
    static std::vector<uint32_t> codes;
    codes.clear();
    for (auto& row : Table())
        codes.push_back(row.first);
    *n = static_cast<int>(codes.size());
    return codes.data();
}

void SVCaStartup(HINSTANCE module)
{
    g_module = module;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    DRV_O_OpenHelpFile();
    g_Language.Init("SVCA", 1033, 1033);
}

void SVCaShutdown()
{
    DRV_O_CloseHelpFile();
}

int DRV_O_DERODA::InitDriver()
{
    m_lastError = 0;
    if (m_driver)
        FreeDriver();
    m_lastError = 0;
    // With a VCD selected, its stored TypDriver replaces m_typeCode; with -1 the code already set
    // is used. A stored 0x2002, for example, ends in Make<DRV_O_WILDTA2>.
    if (m_selectedVCD != -1) {
        std::unique_ptr<OPT_RegOptions> reg(new (std::nothrow) OPT_RegOptions(
            m_brandRoot.c_str(), m_productKey.c_str(), DRV_O_VcdSection(m_selectedVCD).c_str()));
        if (!reg || !reg->IsValid()) {
            m_lastError = 16;
            return 0;
        }
        m_typeCode = static_cast<int32_t>(reg->GetDword("TypDriver", 0, 1));
    }
    char jobs[260], materials[260];
    snprintf(jobs, sizeof(jobs), "%s", m_jobPath ? m_jobPath : "");
    snprintf(materials, sizeof(materials), "%s", m_materialPath ? m_materialPath : "");
    // Error 6 is kept for type code 0; a code without a row and a creator that returns null both
    // give 16.
    if (m_typeCode == 0) {
        m_lastError = 6;
        return 0;
    }
    DRV_O_DriverCreator create = DRV_O_FindCreator(static_cast<uint32_t>(m_typeCode));
    DRV_O_Father* driver = create ? create(m_brandRoot.c_str(), m_productKey.c_str(), jobs, materials, m_selectedVCD)
                                  : nullptr;
    if (!driver) {
        m_lastError = 16;
        return 0;
    }
    driver->SetCalibrateFn(m_calibrateFn, m_calibUserValue);
    driver->SetDefaultJob(driver->CreateDefaultJob());
    driver->SetMaterialTableObject(m_materialTable);
    driver->SetWMode(m_workMode);
    m_driver = driver;
    return 1;
}

int DRV_O_DERODA::FreeDriver()
{
    m_lastError = 0;
    if (!m_driver)
        return 1;
    // Only an open channel is closed: after the caller's own CloseDriver a second close would
    // leave "Device not connected." behind.
    if (m_driver->GetOutput() && m_driver->GetOutput()->IsOpen())
        CloseDriver();
    delete m_driver;
    m_driver = nullptr;
    m_lastError = 0;
    return 1;
}
