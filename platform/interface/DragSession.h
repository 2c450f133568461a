#pragma once

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

class BBitmap;
class BHandler;
class BMessage;
class BView;
class BWindow;

namespace BPrivate {

// Drag and drop of messages between our windows, in this process or in
// another: the source follows the pointer until release and sends the
// message, marked dropped, to the window under the pointer, which hands it
// to its view under the drop point.
struct B_PRIVATE_EXPORT DragSession {
	// From BView::DragMessage, with the source's window locked. dragRect is
	// in the source view's coordinates; the bitmap, when given, is taken
	// over and shown instead of an outline, offset being the pointer's
	// place in it. The message is copied.
	static status_t Start(
		BView* source, const BMessage* message, BRect dragRect, BBitmap* bitmap, BPoint offset, BHandler* replyTo);

	// Makes an opened window a drop target for the other processes. On the
	// window's thread.
	static void Publish(BWindow* window);

	// For the window's dispatch: a dropped message for the window goes to
	// the view under its drop point. false when no view is there and the
	// message is to be left alone.
	static bool RouteDrop(BWindow* window, BMessage* message, BHandler** handler);

	// As if a drag ended at a point of the window (window coordinates):
	// posts a dropped copy of the message to it. No lock needed.
	static status_t DropAt(BWindow* window, const BMessage* message, BPoint where, BPoint offset = BPoint(0, 0));
};

} // namespace BPrivate
