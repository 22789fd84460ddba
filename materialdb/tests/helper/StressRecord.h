// The churn writer's record (DbStress churn and flip): its TXT tells its ID and GEN, so that
// every record read back carries its own check.
#pragma once
#include "materialdb/DbEngine.h"

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string StressText(int32_t id, int32_t gen)
{
    char text[40];
    snprintf(text, sizeof text, "id=%ld gen=%ld", long(id), long(gen));
    return text;
}

inline void StressFill(CLS_DbTable* t, int32_t id, int32_t gen)
{
    t->Field("ID")->AssignInt(id);
    t->Field("GEN")->AssignInt(gen);
    t->Field("TXT")->AssignStr(StressText(id, gen).c_str());
}
