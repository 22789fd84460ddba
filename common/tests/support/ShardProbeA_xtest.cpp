// The probe of the test program's shards (tools/tests/shard_split_test.py): tests that pass, in
// files of several sizes, one of them with tests in a header it includes.
#include <gtest/gtest.h>

TEST(ProbeA, One) {}
TEST(ProbeA, Two) {}
TEST(ProbeA, Three) {}
TEST(ProbeA, Long) {}

#include "common/tests/support/ShardProbeInc.h"
