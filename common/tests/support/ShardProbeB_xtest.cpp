// The shard probe's second file (ShardProbeA_xtest.cpp).
#include <gtest/gtest.h>

TEST(ProbeB, One) {}
TEST(ProbeB, Two) {}
TEST(ProbeB, Three) {}
