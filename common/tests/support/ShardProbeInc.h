// Tests of the shard probe written in a header: their file is the header.
#pragma once

TEST(ProbeInc, One) {}
TEST(ProbeInc, Two) {}
