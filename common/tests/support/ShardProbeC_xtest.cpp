// The shard probe's third file (ShardProbeA_xtest.cpp).
#include <gtest/gtest.h>

TEST(ProbeC, One) {}
TEST(ProbeC, Two) {}
