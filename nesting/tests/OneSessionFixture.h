// One nesting session with its options, interaction record and layout (one window), on a table of
// 40,000 by 30,000 units, in the session table; the station's registry keys deleted around it.
#pragma once
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/tests/NestShapes.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"

#include <initializer_list>
#include <utility>

namespace stationtest {

class OneSessionTest : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        EnsureAttached();
        g_NestSessions.Alloc(1);
        s = g_NestSessions.Add(0);
        s->options = new Options;
        s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        s->pieceMenu = new HN_HandState();
        s->pieceMenu->Reset(*s->options);
        s->layout = new HN_NestLayout(int32_t(s->key), 0);
        s->matWidth = 40000;
        s->matLength = 30000;
        s->options->area = LRECT(0, 0, 0, 0);
        v = s->View();
    }
    void TearDown() override
    {
        delete s->pieceMenu;
        delete s->options;
        delete s->layout;
        g_NestSessions.Free();
        regtest::StationRegistry::TearDown();
    }

    // Rectangular layout pieces of the given widths and heights (made at the origin, moved to
    // their reference point), 100 of each to nest; room for one more.
    void AddLayoutPieces(std::initializer_list<std::pair<float, float>> sizes)
    {
        HN_NestLayout& l = *s->layout;
        l.pieces = SvHeapAllocArray<HN_NestKus*>(sizes.size() + 1);
        for (const auto& size : sizes) {
            HN_NestKus* k = nestshapes::Piece(nestshapes::Rect(0, 0, size.first, size.second));
            k->MoveToOrigin();
            k->nameIndex = l.pieceCount;
            k->quantity = k->quantityFlipped = 100;
            l.pieces[l.pieceCount++] = k;
        }
    }

    HN_NestSession* s = nullptr;
    HN_NestView* v = nullptr;
};

}  // namespace stationtest
