/*
 * Constructs job and multiple-job records as zeroed blocks, then sets the fields whose empty value
 * is not zero.
 */
#include "cutting/driver/DRV_O_JobRec.h"

#include "common/CLS_Language.h"

#include <cstdio>
#include <cstring>

DRV_O_JobRec::DRV_O_JobRec()
{
    memset(static_cast<void*>(this), 0, sizeof(*this));
    JobId = -2;
    HardwareJob = -1;
}

DRV_O_MJobRec::DRV_O_MJobRec()
{
    memset(static_cast<void*>(this), 0, sizeof(*this));
    JobId = -2;
    const LangString name(1162);
    snprintf(Name, sizeof(Name), "%s", name ? name : "Default Multiple Job");
    for (int i = 0; i < SLOTS; ++i) {
        snprintf(SlotName[i], sizeof(SlotName[i]), "material %d", i);
        // Zero would pass as a key; -1 picks the default job.
        SlotJob[i] = -1;
    }
    DefaultSlot = -1;
}
