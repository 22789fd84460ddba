// The other half of the Stop table's rows on a full queue (CutRunFullQueue.h): a shard of its own.
#pragma once

TEST_F(CutStop, AStopOnAFullQueueWaitsForThePenUpAndTheEndOnTheOtherModels)
{
    FullQueueStops(StopModels + 4, std::end(StopModels));
}
