// The factory rows of the cutter models.
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/models/DRV_O_Comelz.h"
#include "cutting/models/DRV_O_Graphtec.h"
#include "cutting/models/DRV_O_HPGL.h"
#include "cutting/models/DRV_O_Roland.h"
#include "cutting/models/DRV_O_Waterjet.h"
#include "cutting/models/DRV_O_WildTA100.h"
#include "cutting/models/DRV_O_WildTA2.h"
#include "cutting/models/DRV_O_Zund.h"

#include <map>
#include <new>

namespace {
// One instance per model class gives a plain function whose address fits DRV_O_DriverCreator. T
// must derive from DRV_O_Father and take these five arguments in its constructor. The caller owns
// the object; when memory runs out the result is null, which InitDriver reports as error 16.
template <class T>
DRV_O_Father* Make(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd)
{
    return new (std::nothrow) T(root, product, jobs, materials, vcd);
}
}  // namespace

// InitDriver looks up the stored TypDriver value among these codes, so renumbering a row would
// make existing settings pick another model or none. A code can stand here only once, since the
// map keeps a single row per key. A new model needs its header above and a row here: 0x3002, for
// instance, creates a DRV_O_ZUND700.
std::map<uint32_t, DRV_O_DriverCreator> DRV_O_ModelRows()
{
    return {
        {0x1000, &Make<DRV_O_HP_General>},
        {0x1001, &Make<DRV_O_HP_7475>},
        {0x2001, &Make<DRV_O_WILDTA100>},
        {0x2002, &Make<DRV_O_WILDTA2>},
        {0x2003, &Make<DRV_O_WILDTA2BL>},
        {0x2004, &Make<DRV_O_WILDTA10>},
        {0x2005, &Make<DRV_O_WILDTA10BL>},
        {0x2006, &Make<DRV_O_WILDTA30>},
        {0x2007, &Make<DRV_O_WILDTA10BXL>},
        {0x2008, &Make<DRV_O_WILDTA100BL>},
        {0x2009, &Make<DRV_O_WILDTA100BXL>},
        {0x3001, &Make<DRV_O_ZUND1200>},
        {0x3002, &Make<DRV_O_ZUND700>},
        {0x3003, &Make<DRV_O_ZUNDLC1800>},
        {0x3004, &Make<DRV_O_ZUNDLC2400>},
        {0x3005, &Make<DRV_O_ZUND_M_LINE>},
        {0x3006, &Make<DRV_O_ZUND_L_LINE>},
        {0x3007, &Make<DRV_O_ZUND_XL_LINE>},
        {0x3008, &Make<DRV_O_ZUNDLC1400>},
        {0x3009, &Make<DRV_O_ZUND_M_800>},
        {0x300a, &Make<DRV_O_ZUND_M_1200>},
        {0x300b, &Make<DRV_O_ZUND_XL_1200>},
        {0x4001, &Make<DRV_O_GRAPHTEC2200>},
        {0x4002, &Make<DRV_O_GRAPHTEC5000>},
        {0x4003, &Make<DRV_O_GRAPHTEC2200_90>},
        {0x4004, &Make<DRV_O_GRAPHTEC2200_200>},
        {0x5001, &Make<DRV_O_ROLPNC1610>},
        {0x5002, &Make<DRV_O_ROLPNC1910>},
        {0x6001, &Make<DRV_O_COMELZ>},
        {0x6002, &Make<DRV_O_COMELZ_GCODE>},
        {0x7001, &Make<DRV_O_DH_WATERJET>},
    };
}
