// The shard probe's fourth file (ShardProbeA_xtest.cpp).
#include <gtest/gtest.h>

TEST(ProbeD, One) {}
