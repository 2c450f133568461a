/*
 * Clamps points to a rectangle and prints them.
 */
#include <Point.h>

#include <Rect.h>

#include <algorithm>
#include <cstdio>

const BPoint B_ORIGIN(0, 0);

void BPoint::ConstrainTo(BRect rect)
{
	// The lower bound is applied last, so left wins if right is smaller.
	x = std::max(std::min(x, rect.right), rect.left);
	y = std::max(std::min(y, rect.bottom), rect.top);
}

void BPoint::PrintToStream() const
{
	printf("BPoint(x:%.2f, y:%.2f)\n", x, y);
}
