// The two orders of the run.
#include "OM_App.h"

void CreateOrders() {}

void ReleaseOrders() {}
