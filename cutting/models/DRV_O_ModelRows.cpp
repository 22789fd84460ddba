// The factory rows of the cutter models.
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/driver/DRV_O_Father.h"

#include <map>
#include <new>

std::map<uint32_t, DRV_O_DriverCreator> DRV_O_ModelRows()
{
    return {};
}
