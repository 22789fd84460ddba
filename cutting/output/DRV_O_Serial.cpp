#include "DRV_O_Destinations.h"

std::unique_ptr<DRV_O_Destination> DRV_O_MakeSerialDestination(int, const DRV_O_PortSettings&)
{
    return nullptr;
}

std::unique_ptr<DRV_O_Destination> DRV_O_MakeSpoolerDestination(HWND)
{
    return nullptr;
}
