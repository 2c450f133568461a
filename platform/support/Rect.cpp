/*
 * Computes with rectangles held as four float edges, where the edges themselves belong to the
 * rectangle. The plain methods change the object and return it for chaining; the Copy variants do
 * the same to a copy.
 */
#include <Rect.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

int32 BRect::IntegerWidth() const
{
	// Fractions round up: a width of 10.2 gives 11.
	return static_cast<int32>(ceilf(right - left));
}

int32 BRect::IntegerHeight() const
{
	return static_cast<int32>(ceilf(bottom - top));
}

BRect& BRect::InsetBy(float dx, float dy)
{
	// Negative amounts enlarge the rectangle; insetting by more than half the size makes the edges
	// cross.
	left += dx;
	right -= dx;
	top += dy;
	bottom -= dy;
	return *this;
}

BRect& BRect::OffsetBy(float dx, float dy)
{
	left += dx;
	right += dx;
	top += dy;
	bottom += dy;
	return *this;
}

BRect& BRect::OffsetTo(float x, float y)
{
	// The far edges are computed first because they need the old left and top: moving 10..30 to 5
	// gives 5..25.
	right = x + right - left;
	bottom = y + bottom - top;
	left = x;
	top = y;
	return *this;
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
	BRect copy = *this;
	return copy.InsetBy(dx, dy);
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
	BRect copy = *this;
	return copy.OffsetBy(dx, dy);
}

BRect BRect::OffsetToCopy(float x, float y) const
{
	BRect copy = *this;
	return copy.OffsetTo(x, y);
}

bool BRect::Intersects(BRect other) const
{
	if (!IsValid() || !other.IsValid())
		return false;
	// Touching is enough: rectangles that share just an edge intersect.
	return !(other.left > right || other.right < left || other.top > bottom || other.bottom < top);
}

bool BRect::Contains(BPoint p) const
{
	return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool BRect::Contains(BRect other) const
{
	return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
}

BRect BRect::operator&(BRect other) const
{
	// Rectangles that do not meet give crossed edges, with left above right or top above bottom,
	// instead of an empty rectangle at zero.
	return BRect(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
		std::min(bottom, other.bottom));
}

BRect BRect::operator|(BRect other) const
{
	// The smallest rectangle around both, including any gap between them.
	return BRect(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
		std::max(bottom, other.bottom));
}

bool BRect::operator==(BRect other) const
{
	return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
}

void BRect::PrintToStream() const
{
	printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
}
