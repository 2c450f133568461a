/*
 * Draws a placeholder box from the view's current bounds and a class name copied at construction.
 */
#include "interface/ZombieView.h"

namespace BPrivate {

namespace {

const rgb_color kZombieFill = {200, 200, 200, 255};
const rgb_color kZombieBorder = {96, 96, 96, 255};
const rgb_color kZombieText = {0, 0, 0, 255};

} // namespace

// NULL must not reach the std::string constructor, so it becomes "(unknown)", as does an empty
// name.
ZombieView::ZombieView(BRect frame, const char* className)
	: BView(frame, "zombie", B_FOLLOW_NONE, B_WILL_DRAW),
	  fClassName(className != NULL && className[0] != '\0' ? className : "(unknown)")
{
	SetViewColor(kZombieFill);
	SetLowColor(kZombieFill);
}

void ZombieView::Draw(BRect)
{
	BRect bounds = Bounds();
	// The fill covers the whole bounds, so it precedes the border and text.
	SetHighColor(kZombieFill);
	FillRect(bounds);
	SetHighColor(kZombieBorder);
	StrokeRect(bounds);
	SetHighColor(kZombieText);
	DrawString(fClassName.c_str(), BPoint(bounds.left + 4, bounds.top + 14));
}

} // namespace BPrivate
