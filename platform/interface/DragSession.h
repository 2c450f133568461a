#pragma once

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include "display/Display.h"

#include <string>

class BBitmap;
class BHandler;
class BMessage;
class BView;
class BWindow;

namespace BPrivate {

// Drag and drop of messages between our windows, in this process or in
// another. The back end follows the pointer and carries a token of the drag
// (its team's window to ask, which drag, a number only that drag's windows
// see) to the window of ours under it, which says where the drag would
// land; at the release that window asks the source's team for the message
// over the platform's sockets, and the source sends it, marked dropped, to
// the window, which hands it to its view under the drop point.
struct B_PRIVATE_EXPORT DragSession {
	// From BView::DragMessage, with the source's window locked. dragRect is
	// in the source view's coordinates; the bitmap, when given, is taken
	// over and shown instead of an outline, offset being the pointer's
	// place in it. The message is copied.
	static status_t Start(
		BView* source, const BMessage* message, BRect dragRect, BBitmap* bitmap, BPoint offset, BHandler* replyTo);

	// For the window under a drag, on its thread with it locked: where the
	// drag of the token (bytes) would land at a point (window coordinates),
	// and, at the release, whether the window takes it, which then asks for
	// the message.
	static DisplayDropAnswer AnswerAt(BWindow* window, BPoint where, const std::string& bytes);
	static bool Dropped(BWindow* window, BPoint where, const std::string& bytes);

	// For the window's dispatch: a dropped message for the window goes to
	// the view under its drop point, and a drop target's request for the
	// message of one of this team's drags is answered. false when no view
	// is there and the message is to be left alone.
	static bool RouteDrop(BWindow* window, BMessage* message, BHandler** handler);

	// As if a drag ended at a point of the window (window coordinates):
	// posts a dropped copy of the message to it. No lock needed.
	static status_t DropAt(BWindow* window, const BMessage* message, BPoint where, BPoint offset = BPoint(0, 0));

	// The message of a drag of this team from its token, while a drop
	// target may still ask for it; false when none.
	static bool MessageOf(const std::string& bytes, BMessage* message);
};

} // namespace BPrivate
