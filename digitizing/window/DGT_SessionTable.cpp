/*
 * Keeps the library's one session table and answers lookups in it by key or by input area;
 * TableSides wraps the table in plain function pointers, so that code knowing only dgt::Sides can
 * reach it.
 */
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/window/DGT_Sides.h"
#include "digitizing/model/DGT_Layout.h"
#include "common/geom/TEState.h"

DGT_SessionTable g_DgtSessions;

DGT_Session* FindDgtSession(int32_t key)
{
    return g_DgtSessions.Find(key);
}

bool dgt::IsActiveSessionKey(int32_t key)
{
    return key == g_DgtSessions.GetActiveKey();
}

DGT_View* DGT_SessionView(const DGT_Session* s)
{
    if (!s || !s->layout)
        return nullptr;
    try {
        // A layout without a view of this key throws TERange, which callers see as null.
        return s->layout->GetView(s->key);
    } catch (const TEState::TERange&) {
        return nullptr;
    }
}

std::vector<DGT_Session*> DGT_AreaSessions(int32_t area)
{
    std::vector<DGT_Session*> out;
    for (int32_t i = 0; i < g_DgtSessions.GetCount(); ++i)
        if (g_DgtSessions.At(i)->areaIndex == area)
            out.push_back(g_DgtSessions.At(i));
    return out;
}

dgt::Sides dgt::TableSides()
{
    // The order must match the fields of Sides. Lambdas without captures convert to the plain
    // function pointers it holds.
    return Sides{
        FindDgtSession,
        [] { return g_DgtSessions.GetActiveKey(); },
        [](int32_t key) { g_DgtSessions.SetActive(key); },
        [] { return g_DgtSessions.GetCount(); },
        [](int32_t i) { return g_DgtSessions.At(i); },
    };
}
