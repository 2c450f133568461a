/*
 * Carries a coordinate pair as a plain value; the binary operators return a new point, while the
 * compound ones change this one and return it.
 */
#pragma once

#include <SupportDefs.h>

// Only declared, since Rect.h includes this header; that suffices for a by-value parameter in a
// declaration.
class BRect;

// A point in a view's or a window's coordinates, in the API's logical
// pixels; y grows downwards.
class B_EXPORT BPoint {
public:
	float x;
	float y;

	constexpr BPoint() : x(0), y(0) {}
	constexpr BPoint(float atX, float atY) : x(atX), y(atY) {}

	void Set(float newX, float newY)
	{
		x = newX;
		y = newY;
	}

	void ConstrainTo(BRect rect);
	void PrintToStream() const;

	BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
	BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
	BPoint operator-() const { return BPoint(-x, -y); }
	BPoint& operator+=(const BPoint& other)
	{
		x += other.x;
		y += other.y;
		return *this;
	}
	BPoint& operator-=(const BPoint& other)
	{
		x -= other.x;
		y -= other.y;
		return *this;
	}
	// Exact comparison without tolerance; a NaN coordinate makes a point unequal even to itself.
	bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	bool operator!=(const BPoint& other) const { return !(*this == other); }
};

extern B_EXPORT const BPoint B_ORIGIN;
