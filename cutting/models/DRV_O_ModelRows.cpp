// The factory rows of the cutter models.
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/models/DRV_O_HPGL.h"
#include "cutting/models/DRV_O_Waterjet.h"

#include <map>
#include <new>

namespace {
// Gives each model's constructor the same plain function signature, so the rows can hold its
// address. A failed allocation comes back as null.
template <class T>
DRV_O_Father* Make(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd)
{
    return new (std::nothrow) T(root, product, jobs, materials, vcd);
}
}  // namespace

// Each key repeats its class's own type code, as 0x1001 for the HP 7475.
std::map<uint32_t, DRV_O_DriverCreator> DRV_O_ModelRows()
{
    return {
        {0x1000, &Make<DRV_O_HP_General>},
        {0x1001, &Make<DRV_O_HP_7475>},
        {0x7001, &Make<DRV_O_DH_WATERJET>},
    };
}
