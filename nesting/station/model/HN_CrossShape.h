// The outline of the two position marks, drawn by the views and the cursor.
#pragma once

struct tagAPOINT;

// The outline of mark kind 1 (a triangle, 6 points) or 2 (a square, 5 points), 1000 x scale in
// size, turned by angle degrees and centred on (0, 0), in one static array. Always 1; any other
// kind gives no points.
int MakeCrossShape(int kind, tagAPOINT** points, int* count, float angle, float scale);
