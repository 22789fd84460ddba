// The station's session table: keys, look-ups and its limits.
#include "digitizing/window/DGT_SessionTable.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

// Takes the one global session table through allocation, adding, look-up by key and by index, the
// active key and release. Alloc throws TENextAccess while the table is still allocated, so the
// fixture frees it after each test, even one cut short by a failed assertion.
struct TableTest : ::testing::Test {
    void TearDown() override { g_DgtSessions.Free(); }
};

TEST_F(TableTest, KeysLookUpsAndTheSpareRecord)
{
    EXPECT_EQ(nullptr, FindDgtSession(1000)) << "no records yet";
    EXPECT_EQ(nullptr, g_DgtSessions.FindByIndex(0));
    ASSERT_EQ(1, g_DgtSessions.Alloc(2));
    EXPECT_THROW(g_DgtSessions.Alloc(2), TEState::TENextAccess);
    // The refused second Alloc changes nothing: 3 is the two records asked for plus the spare.
    EXPECT_EQ(3, g_DgtSessions.GetCapacity());
    DGT_Session* left = g_DgtSessions.Add(0);
    DGT_Session* right = g_DgtSessions.Add(1);
    // A key is 1000 plus the record's index, so index 1 gives 1001.
    EXPECT_EQ(1000, left->key);
    EXPECT_EQ(1001, right->key);
    EXPECT_EQ(1, right->areaIndex);
    EXPECT_EQ(0, right->partnerKey);
    // Records come zero-filled.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(right);
    size_t set = 0;
    // The scan starts at mirror because Add has already filled in the key and area index, which
    // would count as set bytes.
    for (size_t i = offsetof(DGT_Session, mirror); i < sizeof(DGT_Session); ++i)
        set += bytes[i] != 0;
    EXPECT_EQ(0u, set);
    EXPECT_THROW(g_DgtSessions.Add(0), TEState::TERange) << "the spare record is not handed out";
    EXPECT_EQ(2, g_DgtSessions.GetCount());

    EXPECT_EQ(right, FindDgtSession(1001));
    // 1002 would be index 2, within the capacity of 3 but past the two records added.
    EXPECT_EQ(nullptr, FindDgtSession(1002)) << "the spare record is not in use";
    EXPECT_EQ(nullptr, FindDgtSession(10));
    EXPECT_EQ(right, g_DgtSessions.FindByIndex(1));
    EXPECT_EQ(nullptr, g_DgtSessions.FindByIndex(2));

    EXPECT_FALSE(dgt::IsActiveSessionKey(1001));
    g_DgtSessions.SetActive(1001);
    EXPECT_TRUE(dgt::IsActiveSessionKey(1001));
    EXPECT_FALSE(dgt::IsActiveSessionKey(1000));
    EXPECT_EQ(right, g_DgtSessions.GetActive());

    // Counted before Free, which also ends the life of left and right.
    const long live = SvHeapLiveBlocks();
    g_DgtSessions.Free();
    EXPECT_EQ(live - 1, SvHeapLiveBlocks()) << "one block for every record";
    EXPECT_FALSE(g_DgtSessions.IsAllocated());
    EXPECT_EQ(0, g_DgtSessions.GetCount());
    EXPECT_EQ(0, g_DgtSessions.GetCapacity());
    EXPECT_EQ(0, g_DgtSessions.GetActiveKey());
    EXPECT_EQ(nullptr, FindDgtSession(1000));
    EXPECT_THROW(g_DgtSessions.Add(0), TEState::TERange) << "nothing to add to";
}

TEST_F(TableTest, ARefusedBlockThrowsMemory)
{
    SvHeapFailAfter(0);
    EXPECT_THROW(g_DgtSessions.Alloc(1), TEState::TEMemory);
    // Lifts the forced failure, or the Alloc below would be refused too.
    SvHeapFailAfter(-1);
    EXPECT_FALSE(g_DgtSessions.IsAllocated());
    EXPECT_EQ(1, g_DgtSessions.Alloc(1)) << "and a later one works";
}

}  // namespace
