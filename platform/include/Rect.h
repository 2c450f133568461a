/*
 * Stores a rectangle as four independent edges. The constructors and setters take them as given
 * and never sort them, so an inverted rect can exist and IsValid() tells it apart. The inline
 * BPoint overloads of the inset and offset methods unpack the point and forward to the float
 * versions, which hold the arithmetic.
 */
#pragma once

#include <Point.h>

// Coordinates are inclusive, as on the platform: a rect from 0 to 9 is
// 10 pixels wide but Width() is 9.
class B_EXPORT BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// Starts out invalid: with right at -1 and left at 0, Width() is -1. All zeros would instead
	// be a valid rect of one pixel.
	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
	{}

	void Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }
	// Moves this corner alone, so the size changes: (0, 0, 9, 9) set to (5, 5) has a Width() of 4.
	void SetLeftTop(BPoint p)
	{
		left = p.x;
		top = p.y;
	}
	void SetRightBottom(BPoint p)
	{
		right = p.x;
		bottom = p.y;
	}

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	int32 IntegerWidth() const;
	int32 IntegerHeight() const;
	// Equal edges count as valid, since they still cover one pixel although Width() is 0.
	bool IsValid() const { return left <= right && top <= bottom; }

	BRect& InsetBy(float dx, float dy);
	BRect& InsetBy(BPoint p) { return InsetBy(p.x, p.y); }
	BRect& OffsetBy(float dx, float dy);
	BRect& OffsetBy(BPoint p) { return OffsetBy(p.x, p.y); }
	BRect& OffsetTo(float x, float y);
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect InsetByCopy(float dx, float dy) const;
	BRect OffsetByCopy(float dx, float dy) const;
	BRect OffsetToCopy(float x, float y) const;
	BRect OffsetToCopy(BPoint p) const { return OffsetToCopy(p.x, p.y); }

	bool Intersects(BRect other) const;
	bool Contains(BPoint p) const;
	bool Contains(BRect other) const;

	BRect operator&(BRect other) const;
	BRect operator|(BRect other) const;
	bool operator==(BRect other) const;
	bool operator!=(BRect other) const { return !(*this == other); }

	void PrintToStream() const;
};
