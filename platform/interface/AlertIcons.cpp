/*
 * Paints an alert's left strip and its icon from filled shapes and lines. Draw() lays down the
 * strip and calls DrawIcon(), which picks the drawing function by type and wraps it in a saved
 * view state. The drawing functions work from a frame of kAlertIconSize, with offsets fitted to
 * that size, and paint from back to front, so the order of their calls matters. ContentLeft() uses
 * the same measures to tell BAlert's layout where the text may begin.
 */
#include "interface/AlertIcons.h"

#include <InterfaceDefs.h>

#include <cmath>

namespace BPrivate {

namespace {

// The icon lies across the strip's edge: the strip covers 0 to 29, the icon 14 to 45.
constexpr float kStripWidth = 30;
constexpr float kIconLeft = 14;
constexpr float kIconTop = 10;

void DrawInfo(BView* view, BRect frame)
{
	view->SetHighColor(make_color(28, 84, 170));
	view->FillEllipse(frame);
	view->SetHighColor(make_color(70, 132, 220));
	// The smaller, lighter ellipse leaves a dark rim 2 units wide.
	view->FillEllipse(frame.InsetByCopy(2, 2));
	view->SetHighColor(ui_color(B_SHINE_COLOR));
	BPoint center((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
	// The dot and the stem, drawn rather than typed so they sit centred.
	view->FillEllipse(BPoint(center.x, frame.top + 8.5f), 2.5f, 2.5f);
	view->FillRect(BRect(center.x - 2, frame.top + 13, center.x + 2, frame.bottom - 6));
	view->FillRect(BRect(center.x - 4, frame.top + 13, center.x + 1, frame.top + 14));
	view->FillRect(BRect(center.x - 4, frame.bottom - 7, center.x + 4, frame.bottom - 6));
}

void DrawIdea(BView* view, BRect frame)
{
	BPoint center((frame.left + frame.right) / 2, frame.top + 12);
	// Rays around the bulb.
	view->SetHighColor(make_color(230, 170, 20));
	view->SetPenSize(2);
	for (int32 i = 0; i < 5; i++) {
		// Runs from 180 to 360 degrees in steps of 45; with y growing downward that is the upper
		// half, and i = 2 points straight up.
		float angle = float(M_PI) * (1.0f + 0.25f * float(i));
		BPoint direction(cosf(angle), sinf(angle));
		view->StrokeLine(BPoint(center.x + direction.x * 12, center.y + direction.y * 12),
			BPoint(center.x + direction.x * 15, center.y + direction.y * 15));
	}
	// Back to a thin pen for the line across the base below.
	view->SetPenSize(1);
	view->SetHighColor(make_color(200, 150, 0));
	view->FillEllipse(center, 10, 10);
	view->SetHighColor(make_color(255, 222, 60));
	view->FillEllipse(center, 8.5f, 8.5f);
	view->SetHighColor(make_color(255, 246, 190));
	view->FillEllipse(BPoint(center.x - 3, center.y - 3), 3, 3);
	// The neck and the screw base.
	view->SetHighColor(make_color(200, 150, 0));
	// Begins 2 units inside the bulb, which has a radius of 10, so no gap shows between them.
	view->FillRect(BRect(center.x - 5, center.y + 8, center.x + 5, center.y + 11));
	view->SetHighColor(make_color(120, 120, 120));
	view->FillRect(BRect(center.x - 5, center.y + 12, center.x + 5, center.y + 17));
	view->SetHighColor(make_color(180, 180, 180));
	view->StrokeLine(BPoint(center.x - 5, center.y + 14), BPoint(center.x + 5, center.y + 14));
	view->SetHighColor(make_color(90, 90, 90));
	view->FillRect(BRect(center.x - 3, center.y + 18, center.x + 3, center.y + 19));
}

void DrawWarning(BView* view, BRect frame)
{
	BPoint top((frame.left + frame.right) / 2, frame.top + 1);
	BPoint left(frame.left, frame.bottom - 2);
	BPoint right(frame.right, frame.bottom - 2);
	view->SetHighColor(make_color(150, 110, 0));
	view->FillTriangle(top, left, right);
	view->SetHighColor(make_color(255, 204, 0));
	// Drawn smaller inside the dark triangle, which stays visible as a border.
	view->FillTriangle(
		BPoint(top.x, top.y + 3), BPoint(left.x + 2.5f, left.y - 1.5f), BPoint(right.x - 2.5f, right.y - 1.5f));
	view->SetHighColor(make_color(0, 0, 0));
	view->FillRoundRect(BRect(top.x - 1.5f, frame.top + 10, top.x + 1.5f, frame.bottom - 11), 1, 1);
	view->FillEllipse(BPoint(top.x, frame.bottom - 7), 2, 2);
}

void DrawStop(BView* view, BRect frame)
{
	// A regular octagon loses about 0.293 of the side at each corner. For the 32 pixel frame
	// Width() is 31, so cut is 9 and the sides are 13 straight and about 12.7 slanted.
	float cut = roundf(frame.Width() * 0.29f);
	BPoint outline[8] = {BPoint(frame.left + cut, frame.top), BPoint(frame.right - cut, frame.top),
		BPoint(frame.right, frame.top + cut), BPoint(frame.right, frame.bottom - cut),
		BPoint(frame.right - cut, frame.bottom), BPoint(frame.left + cut, frame.bottom),
		BPoint(frame.left, frame.bottom - cut), BPoint(frame.left, frame.top + cut)};
	view->SetHighColor(make_color(130, 0, 0));
	view->FillPolygon(outline, 8);
	BRect inner = frame.InsetByCopy(2, 2);
	// One less, not two: the face is 27 wide and its sides come to 11 and about 11.3, still close
	// to regular.
	float innerCut = cut - 1;
	BPoint face[8] = {BPoint(inner.left + innerCut, inner.top), BPoint(inner.right - innerCut, inner.top),
		BPoint(inner.right, inner.top + innerCut), BPoint(inner.right, inner.bottom - innerCut),
		BPoint(inner.right - innerCut, inner.bottom), BPoint(inner.left + innerCut, inner.bottom),
		BPoint(inner.left, inner.bottom - innerCut), BPoint(inner.left, inner.top + innerCut)};
	view->SetHighColor(make_color(216, 30, 30));
	view->FillPolygon(face, 8);
	view->SetHighColor(ui_color(B_SHINE_COLOR));
	BPoint center((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
	view->FillRoundRect(BRect(center.x - 2, frame.top + 7, center.x + 2, frame.bottom - 12), 1, 1);
	view->FillEllipse(BPoint(center.x, frame.bottom - 7.5f), 2.5f, 2.5f);
}

} // namespace

AlertIconView::AlertIconView(BRect frame, alert_type type)
	: BView(frame, "_icon_", B_FOLLOW_ALL, B_WILL_DRAW), fType(type)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

void AlertIconView::Draw(BRect)
{
	// Without an icon there is no strip either, and ContentLeft() moves the text left to match.
	if (fType == B_EMPTY_ALERT)
		return;
	BRect bounds = Bounds();
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	FillRect(BRect(bounds.left, bounds.top, bounds.left + kStripWidth - 1, bounds.bottom));
	SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
	StrokeLine(BPoint(bounds.left + kStripWidth - 1, bounds.top), BPoint(bounds.left + kStripWidth - 1, bounds.bottom));
	DrawIcon(this, fType, BPoint(bounds.left + kIconLeft, bounds.top + kIconTop));
}

// Leaves the view's colors and pen size as they were, since the drawing functions change them.
// B_EMPTY_ALERT and unknown types draw nothing.
void AlertIconView::DrawIcon(BView* view, alert_type type, BPoint where)
{
	BRect frame(where.x, where.y, where.x + kAlertIconSize - 1, where.y + kAlertIconSize - 1);
	view->PushState();
	switch (type) {
		case B_INFO_ALERT:
			DrawInfo(view, frame);
			break;
		case B_IDEA_ALERT:
			DrawIdea(view, frame);
			break;
		case B_WARNING_ALERT:
			DrawWarning(view, frame);
			break;
		case B_STOP_ALERT:
			DrawStop(view, frame);
			break;
		default:
			break;
	}
	view->PopState();
}

float AlertIconView::ContentLeft(alert_type type)
{
	// With an icon this is 14 + 32 + 12 = 58.
	return type == B_EMPTY_ALERT ? 12 : kIconLeft + kAlertIconSize + 12;
}

} // namespace BPrivate
