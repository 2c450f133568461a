/*
 * Turns X events into calls on the listener, with positions and sizes made logical on the way.
 * ProcessEvents() passes events one by one to _HandleEvent(), which deals with the short cases
 * itself and leaves configure, key and drag events to their own methods. State is carried from
 * event to event in fButtons, fKeys, fFrame, fManaged and the last drag's bytes, so events must be
 * handled in the order they came. Some cases ask the server something and wait for its reply.
 */
#include "display/x11/X11Window.h"

#include "display/x11/X11Drag.h"
#include "display/x11/X11Error.h"

#include <InterfaceDefs.h>
#include <OS.h>
#include <Window.h>

#include <cairo-xcb.h>

#include <cmath>
#include <string>

// What a window makes of the events the connection's reader queued for it.

namespace BPrivate {

// X counts from the left, so its button 2 is the middle one and 3 the right one. A state with
// buttons 1 and 3 gives primary and secondary; the wheel's bits are left out.
uint32 X11Window::ButtonsOf(uint16 state)
{
	uint32 buttons = 0;
	if ((state & XCB_BUTTON_MASK_1) != 0)
		buttons |= B_PRIMARY_MOUSE_BUTTON;
	if ((state & XCB_BUTTON_MASK_2) != 0)
		buttons |= B_TERTIARY_MOUSE_BUTTON;
	if ((state & XCB_BUTTON_MASK_3) != 0)
		buttons |= B_SECONDARY_MOUSE_BUTTON;
	return buttons;
}

void X11Window::_HandleEvent(xcb_generic_event_t* event)
{
	// The top bit marks an event sent by another client. It is masked off so that such events,
	// client messages and the window manager's configure notices among them, reach the same cases.
	switch (event->response_type & 0x7f) {
		case 0:
			report_x_error(reinterpret_cast<xcb_generic_error_t*>(event));
			break;
		case XCB_EXPOSE: {
			auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
			// The logical pixels that hold the exposed device pixels.
			BPoint leftTop = _LogicalPoint(expose->x, expose->y);
			// The last exposed pixel, not the one after it, as a BRect includes its end. At scale
			// 1.5, x 10 with width 5 covers device pixels 10 to 14, which lie in logical 6 to 9.
			BPoint end = _LogicalPoint(expose->x + expose->width - 1, expose->y + expose->height - 1);
			fListener->DisplayExposed(BRect(leftTop, end));
			break;
		}
		case XCB_CONFIGURE_NOTIFY:
			_HandleConfigure(reinterpret_cast<xcb_configure_notify_event_t*>(event));
			break;
		case XCB_MAP_NOTIFY:
			fManaged = true;
			fListener->DisplayMapped(true);
			break;
		case XCB_UNMAP_NOTIFY:
			fManaged = false;
			fListener->DisplayMapped(false);
			break;
		case XCB_FOCUS_IN:
		case XCB_FOCUS_OUT: {
			auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
			// A keyboard grab sends focus events though the focus will return, and the pointer
			// detail only tells that the pointer is here while the focus follows it. Neither is a
			// real change of the active window.
			if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB ||
				focus->detail == XCB_NOTIFY_DETAIL_POINTER) {
				break;
			}
			bool active = (event->response_type & 0x7f) == XCB_FOCUS_IN;
			// A key let go while another window has the focus is released
			// there: its next press here is no repeat.
			if (!active)
				fKeys.FocusLost();
			else
				_TakeHeldKeys();
			fListener->DisplayActivated(active);
			break;
		}
		case XCB_BUTTON_PRESS:
		case XCB_BUTTON_RELEASE: {
			auto* button = reinterpret_cast<xcb_button_press_event_t*>(event);
			bool down = (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
			uint32 modifiers = X11Keyboard::Modifiers(button->state);
			// X reports the wheel as buttons 4 to 7: up, down, left, right. Each notch is a press
			// and a release, so only the press counts; button 4 gives dy -1 and button 7 dx 1.
			if (button->detail >= 4 && button->detail <= 7) {
				if (down) {
					float dx = button->detail == 6 ? -1 : button->detail == 7 ? 1 : 0;
					float dy = button->detail == 4 ? -1 : button->detail == 5 ? 1 : 0;
					fListener->DisplayWheel(dx, dy, modifiers);
				}
				break;
			}
			uint32 bit = button->detail == 1 ? B_PRIMARY_MOUSE_BUTTON
				: button->detail == 2		 ? B_TERTIARY_MOUSE_BUTTON
				: button->detail == 3		 ? B_SECONDARY_MOUSE_BUTTON
											 : 0;
			// Buttons beyond these, such as 8 and 9, are dropped before they touch fButtons.
			if (bit == 0)
				break;
			// A window manager gives a desk bar or the desktop no focus:
			// clicked, it takes the keyboard itself, so Tab goes on there.
			if (down && (fRole == kDockWindowRole || fRole == kDesktopWindowRole) && (fFlags & B_AVOID_FOCUS) == 0) {
				// With the time of the click, the server ignores the request if the focus has been
				// changed since.
				xcb_set_input_focus(fConnection, XCB_INPUT_FOCUS_POINTER_ROOT, fWindow, button->time);
				xcb_flush(fConnection);
			}
			// The state in a button event is that from before it: the first press arrives with no
			// button set. The new set is therefore built from the button's number.
			if (down) {
				fButtons |= bit;
				fLastPress = button->time;
			} else
				fButtons &= ~bit;
			fListener->DisplayMouse(down ? DisplayListener::kMouseDown : DisplayListener::kMouseUp,
				_LogicalPoint(button->event_x, button->event_y), fButtons, modifiers, system_time());
			break;
		}
		case XCB_MOTION_NOTIFY: {
			auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
			// Taken whole from the server, so a release this window did not see is made good at
			// the next motion.
			fButtons = ButtonsOf(motion->state);
			fListener->DisplayMouse(DisplayListener::kMouseMoved, _LogicalPoint(motion->event_x, motion->event_y),
				fButtons, X11Keyboard::Modifiers(motion->state), system_time());
			break;
		}
		case XCB_ENTER_NOTIFY:
		case XCB_LEAVE_NOTIFY: {
			auto* crossing = reinterpret_cast<xcb_enter_notify_event_t*>(event);
			// Crossings caused by a grab starting or ending are left out, because the pointer
			// itself did not move.
			if (crossing->mode != XCB_NOTIFY_MODE_NORMAL)
				break;
			bool enter = (event->response_type & 0x7f) == XCB_ENTER_NOTIFY;
			fListener->DisplayMouse(enter ? DisplayListener::kMouseEntered : DisplayListener::kMouseExited,
				_LogicalPoint(crossing->event_x, crossing->event_y), ButtonsOf(crossing->state),
				X11Keyboard::Modifiers(crossing->state), system_time());
			break;
		}
		case XCB_KEY_PRESS:
		case XCB_KEY_RELEASE:
			_HandleKey(reinterpret_cast<xcb_key_press_event_t*>(event), (event->response_type & 0x7f) == XCB_KEY_PRESS);
			break;
		case XCB_CLIENT_MESSAGE: {
			auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
			if (message->type == _Atom(X11Connection::kWmProtocols) && message->format == 32 &&
				message->data.data32[0] == _Atom(X11Connection::kWmDeleteWindow)) {
				fListener->DisplayCloseRequested();
			} else if (message->type == _Atom(X11Connection::kDrag) && message->format == 32) {
				_HandleDrag(message);
			} else if (message->type == _Atom(X11Connection::kScaleChanged)) {
				// The message is only a signal: the value comes from the connection, and
				// _Rescale() does nothing if it is the same.
				_Rescale(fDisplay->Scale());
			}
			break;
		}
		default:
			break;
	}
}

// Takes over the place and size the window really has, whoever asked for them, and passes the
// logical frame on.
void X11Window::_HandleConfigure(xcb_configure_notify_event_t* event)
{
	if (event->window != fWindow)
		return;
	int32 x = event->x;
	int32 y = event->y;
	// A real event is relative to the window manager's frame; only the
	// manager's synthetic one is in root coordinates.
	if ((event->response_type & 0x80) == 0) {
		// Costs a round trip. If no reply comes, the event's own position is used.
		XcbPointer<xcb_translate_coordinates_reply_t> reply = x11_reply(fConnection, xcb_translate_coordinates_reply,
			xcb_translate_coordinates(fConnection, fWindow, fScreen->root, 0, 0));
		if (reply != NULL) {
			x = reply->dst_x;
			y = reply->dst_y;
		}
	}
	x = _Logical(x);
	y = _Logical(y);
	// The end is inclusive: a width of 300 at scale 1.5 is 200 logical pixels, so the right edge
	// is x + 199.
	BRect frame(x, y, x + _LogicalLength(event->width) - 1, y + _LogicalLength(event->height) - 1);
	// Compared in device pixels, so the notice of a resize already recorded by MoveResize() or
	// _Rescale() does not set the surface again.
	if (event->width != fDeviceWidth || event->height != fDeviceHeight) {
		fDeviceWidth = event->width;
		fDeviceHeight = event->height;
		cairo_xcb_surface_set_size(fSurface, event->width, event->height);
	}
	fFrame = frame;
	fListener->DisplayConfigured(frame, true);
}

// Answers each drag message after asking the listener. The dragged bytes are read only when the
// source window changes, so moving on over the window does not fetch them again.
void X11Window::_HandleDrag(const xcb_client_message_event_t* message)
{
	X11Drag::Message drag = X11Drag::Read(message);
	if (drag.source != fDragSource) {
		fDragSource = drag.source;
		fDragBytes = X11Drag::BytesOf(fDisplay, drag.source);
	}
	// Where the drag is in the content, by the window's place on the screen.
	BPoint where(floorf(drag.x / fScale) - fFrame.left, floorf(drag.y / fScale) - fFrame.top);
	uint32 answer;
	// Every kind but kOver is taken as a drop. Over the window the listener's own value goes back;
	// for a drop it is 1 if accepted and 0 if not.
	if (drag.kind == X11Drag::kOver)
		answer = fListener->DisplayDragOver(where, fDragBytes);
	else
		answer = fListener->DisplayDropped(where, fDragBytes) ? 1 : 0;
	X11Drag::Answer(fDisplay, drag, fWindow, answer);
}

// The server's map has one bit for each of 256 key codes: code 38 is bit 6 of byte 4. Without a
// reply the tracker is left as it was.
void X11Window::_TakeHeldKeys()
{
	XcbPointer<xcb_query_keymap_reply_t> reply =
		x11_reply(fConnection, xcb_query_keymap_reply, xcb_query_keymap(fConnection));
	if (reply == NULL)
		return;
	std::bitset<256> held;
	for (size_t code = 0; code < held.size(); code++) {
		if ((reply->keys[code / 8] & (1 << (code % 8))) != 0)
			held[code] = true;
	}
	fKeys.HoldAtFocus(held);
}

// A key that Translate() has no meaning for is dropped here and does not reach the tracker, which
// gets the key code, the modifiers and the meaning of the others.
void X11Window::_HandleKey(xcb_key_press_event_t* event, bool down)
{
	X11Keyboard::Key meaning;
	if (!fDisplay->Keyboard().Translate(event->detail, event->state, down, &meaning))
		return;
	fKeys.Handle(fListener, event->detail, down, X11Keyboard::Modifiers(event->state), meaning);
}

} // namespace BPrivate
