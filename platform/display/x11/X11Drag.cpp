#include "display/x11/X11Drag.h"

#include "display/x11/X11Error.h"
#include "display/x11/X11Window.h"
#include "display/x11/XcbReply.h"

#include <OS.h>

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>

namespace BPrivate {

namespace {

// A drag nobody ends (a lost button release) gives up after this long.
const bigtime_t kLongestDrag = 120000000;
const int kDeepestWindow = 16;
// A refused drag's image goes back in this many steps, this long each.
const int kReturnSteps = 12;
const bigtime_t kReturnStep = 15000;

std::string ReadAddress(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
	// The window may be gone since the look-up found it.
	XcbPointer<xcb_get_property_reply_t> reply = x11_window_reply(
		connection, xcb_get_property_reply, xcb_get_property(connection, 0, window, property, XCB_ATOM_STRING, 0, 64));
	if (reply == NULL || reply->format != 8)
		return std::string();
	return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
		size_t(xcb_get_property_value_length(reply.get())));
}

// The top-level window that holds the point, other than skip (the drag's
// own, which is under the pointer), XCB_WINDOW_NONE for the root: the
// root's children, top first, asked together.
xcb_window_t TopWindowAt(xcb_connection_t* connection, xcb_window_t root, xcb_window_t skip, int16 x, int16 y)
{
	XcbPointer<xcb_query_tree_reply_t> tree =
		x11_reply(connection, xcb_query_tree_reply, xcb_query_tree(connection, root));
	if (tree == NULL)
		return XCB_WINDOW_NONE;
	int count = xcb_query_tree_children_length(tree.get());
	const xcb_window_t* children = xcb_query_tree_children(tree.get());
	std::vector<xcb_get_window_attributes_cookie_t> attributes(size_t(std::max(count, 0)));
	std::vector<xcb_get_geometry_cookie_t> geometries(size_t(std::max(count, 0)));
	for (int i = 0; i < count; i++) {
		attributes[size_t(i)] = xcb_get_window_attributes(connection, children[i]);
		geometries[size_t(i)] = xcb_get_geometry(connection, children[i]);
	}
	xcb_window_t found = XCB_WINDOW_NONE;
	for (int i = count - 1; i >= 0; i--) {
		// Every reply is read, found or not; a window gone since is none,
		// and no fault.
		XcbPointer<xcb_get_window_attributes_reply_t> attribute =
			x11_quiet_reply(connection, xcb_get_window_attributes_reply, attributes[size_t(i)]);
		XcbPointer<xcb_get_geometry_reply_t> geometry =
			x11_quiet_reply(connection, xcb_get_geometry_reply, geometries[size_t(i)]);
		if (found == XCB_WINDOW_NONE && children[i] != skip && attribute != NULL && geometry != NULL &&
			attribute->map_state == XCB_MAP_STATE_VIEWABLE && x >= geometry->x && y >= geometry->y &&
			x < geometry->x + geometry->width + 2 * geometry->border_width &&
			y < geometry->y + geometry->height + 2 * geometry->border_width)
			found = children[i];
	}
	return found;
}

// The deepest window of ours that holds the point, walking down from the
// top-level window there through the window manager's frames; XCB_NONE for
// none.
xcb_window_t TargetAt(
	xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property, xcb_window_t skip, int16 x, int16 y)
{
	xcb_window_t window = TopWindowAt(connection, root, skip, x, y);
	for (int depth = 0; window != XCB_WINDOW_NONE && depth < kDeepestWindow; depth++) {
		if (!ReadAddress(connection, window, property).empty())
			return window;
		// The window may be gone since the look-up found it.
		XcbPointer<xcb_translate_coordinates_reply_t> reply = x11_quiet_reply(
			connection, xcb_translate_coordinates_reply, xcb_translate_coordinates(connection, root, window, x, y));
		if (reply == NULL)
			return XCB_NONE;
		window = reply->child;
	}
	return XCB_NONE;
}

// What the pointer says during a drag, and what it is after.
enum DragCursor { kMoveCursor, kCopyCursor, kRefusedCursor, kPlainCursor, kCursorCount };

// Each by the names a cursor theme knows it by, then the server's own.
const char* const kCursorNames[kCursorCount][4] = {{"dnd-move", "move", "fleur", NULL},
	{"dnd-copy", "copy", "plus", NULL}, {"dnd-no-drop", "no-drop", "X_cursor", NULL}, {"left_ptr", NULL}};

// A drop window that does not answer its drop in this time took nothing.
const bigtime_t kDropAnswerTimeout = 2000000;

DragCursor CursorFor(uint32 answer)
{
	switch (answer) {
		case kDropMoved:
			return kMoveCursor;
		case kDropCopied:
			return kCopyCursor;
		default:
			return kRefusedCursor;
	}
}

void Send(X11Connection* display, xcb_window_t to, xcb_atom_t type, const uint32 (&data)[5])
{
	xcb_client_message_event_t message = {};
	message.response_type = XCB_CLIENT_MESSAGE;
	message.format = 32;
	message.window = to;
	message.type = type;
	memcpy(message.data.data32, data, sizeof(data));
	xcb_send_event(display->Get(), 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
}

void DrawImage(cairo_t* context, const DisplayDrag& drag, int32 width, int32 height, float scale)
{
	cairo_scale(context, scale, scale);
	// Anything but one pixel for each logical pixel of the rectangle, an empty vector included,
	// falls back to the outline. The check also keeps cairo from reading past the end of the data.
	if (drag.pixels.size() != size_t(width) * height) {
		cairo_set_source_rgb(context, 0.92, 0.92, 0.92);
		cairo_paint(context);
		cairo_set_line_width(context, 1);
		// Half a pixel in, a line one unit wide covers whole pixels at scale 1 instead of smearing
		// over two.
		cairo_rectangle(context, 0.5, 0.5, width - 1, height - 1);
		cairo_set_source_rgb(context, 1, 1, 1);
		cairo_stroke_preserve(context);
		const double dashes[] = {3, 3};
		cairo_set_dash(context, dashes, 2, 0);
		cairo_set_source_rgb(context, 0, 0, 0);
		cairo_stroke(context);
		return;
	}
	// cairo reads the pixels in place and takes no copy, so this surface must be gone before the
	// drag's vector is.
	cairo_surface_t* surface =
		cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32*>(drag.pixels.data())),
			CAIRO_FORMAT_ARGB32, width, height, width * 4);
	cairo_set_source_rgb(context, 1, 1, 1);
	cairo_paint(context);
	cairo_set_source_surface(context, surface, 0, 0);
	cairo_paint(context);
	cairo_surface_destroy(surface);
}

} // namespace

status_t X11Drag::Track(X11Connection* display, const DisplayDrag& drag, const std::atomic<bool>& cancel, bool* taken)
{
	*taken = false;
	xcb_connection_t* connection = display->Get();
	xcb_screen_t* screen = display->Screen();
	xcb_window_t root = screen->root;
	xcb_atom_t property = display->AtomOf(X11Connection::kDropAddress);
	// The image and its offset in logical pixels, the window in the device's.
	float scale = display->Scale();
	int32 logicalWidth = int32(drag.rect.Width()) + 1;
	int32 logicalHeight = int32(drag.rect.Height()) + 1;
	int32 width = std::max<int32>(1, int32(ceilf(logicalWidth * scale)));
	int32 height = std::max<int32>(1, int32(ceilf(logicalHeight * scale)));
	BPoint shown(drag.offset.x * scale, drag.offset.y * scale);

	XcbPointer<xcb_query_pointer_reply_t> pointer =
		x11_reply(connection, xcb_query_pointer_reply, xcb_query_pointer(connection, root));
	int16 x = pointer != NULL ? pointer->root_x : 0;
	int16 y = pointer != NULL ? pointer->root_y : 0;
	uint16 mask = pointer != NULL ? pointer->mask : 0;
	const int16 startX = x, startY = y;

	xcb_cursor_t cursors[kCursorCount] = {};
	for (int kind = 0; kind < kCursorCount; kind++)
		cursors[kind] = display->CursorNamed(kCursorNames[kind]);

	// Override-redirect: the window manager neither frames nor places it.
	X11Connection::Queue queue;
	xcb_window_t window = xcb_generate_id(connection);
	display->Route(window, &queue);
	uint32 values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_EXPOSURE, cursors[kMoveCursor]};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, int16(x - shown.x), int16(y - shown.y), width,
		height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
		XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
	// Named, and typed as what it is, for whoever looks at the screen.
	static const char kName[] = "drag";
	xcb_change_property(
		connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof(kName) - 1, kName);
	xcb_atom_t dndType = display->AtomOf(X11Connection::kNetWmWindowTypeDnd);
	xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, display->AtomOf(X11Connection::kNetWmWindowType),
		XCB_ATOM_ATOM, 32, 1, &dndType);
	xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, display->AtomOf(X11Connection::kDrag),
		XCB_ATOM_STRING, 8, uint32(drag.bytes.size()), drag.bytes.data());
	cairo_surface_t* surface = display->Visual() != NULL
		? cairo_xcb_surface_create(connection, window, display->Visual(), width, height)
		: NULL;

	// The pointer is the drag's until the release: its motion and its
	// buttons come as events on the root, wherever it goes, and so does the
	// release that ends the drag. A pointer another client holds is
	// followed by asking where it is instead.
	const uint16 kGrabEvents =
		XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
	display->Route(root, &queue);
	XcbPointer<xcb_grab_pointer_reply_t> grab = x11_reply(connection, xcb_grab_pointer_reply,
		xcb_grab_pointer(connection, 0, root, kGrabEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
			cursors[kMoveCursor], drag.press != 0 ? drag.press : XCB_CURRENT_TIME));
	if (grab != NULL && grab->status == XCB_GRAB_STATUS_INVALID_TIME) {
		// Another grab came after the press: from now on, then.
		grab = x11_reply(connection, xcb_grab_pointer_reply,
			xcb_grab_pointer(connection, 0, root, kGrabEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
				cursors[kMoveCursor], XCB_CURRENT_TIME));
	}
	bool grabbed = grab != NULL && grab->status == XCB_GRAB_STATUS_SUCCESS;
	if (!grabbed)
		display->Unroute(root);

	// What the pointer shows: the drag's own while it holds the pointer;
	// else that of the window the drag started in, which the server shows
	// while the button that started it is held, and the drag window's, for
	// a drag with no button held.
	auto showCursor = [&](DragCursor kind) {
		uint32 cursor[] = {cursors[kind]};
		if (cursors[kind] == XCB_NONE)
			return;
		xcb_change_window_attributes(connection, window, XCB_CW_CURSOR, cursor);
		if (grabbed)
			xcb_change_active_pointer_grab(connection, cursors[kind], XCB_CURRENT_TIME, kGrabEvents);
		else if (drag.sourceWindow != kNoWindow)
			xcb_change_window_attributes(connection, xcb_window_t(drag.sourceWindow), XCB_CW_CURSOR, cursor);
	};

	// The window of ours under the pointer is asked where the drag would
	// land, one question at a time: a move while one is out asks again when
	// its answer comes.
	xcb_atom_t dragType = display->AtomOf(X11Connection::kDrag);
	xcb_window_t over = XCB_NONE;
	uint32 sequence = 0;
	bool asking = false;
	bool askAgain = false;
	auto ask = [&](Kind kind) {
		uint32 data[5] = {uint32(kind), window, (uint32(uint16(x)) << 16) | uint16(y), ++sequence, 0};
		Send(display, over, dragType, data);
		xcb_flush(connection);
		asking = true;
		askAgain = false;
	};

	const uint16 kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
	bigtime_t end = system_time() + kLongestDrag;
	bool draw = true;
	bool moved = true;
	bool mapped = false;
	bool broken = false;
	uint32 answer = kDropRefused;
	bool answered = true;
	int cursorShown = -1;
	// The release that ended it, handed to the window the press was in.
	XcbPointer<xcb_generic_event_t> release;
	while (!cancel && !broken && !xcb_connection_has_error(connection)) {
		if (moved) {
			moved = false;
			xcb_window_t now =
				property != XCB_ATOM_NONE ? TargetAt(connection, root, property, window, x, y) : XCB_NONE;
			if (now != over) {
				// Until the new window answers, the drag lands nowhere.
				over = now;
				asking = false;
				answer = kDropRefused;
				answered = true;
			}
			if (over != XCB_NONE && !asking)
				ask(kOver);
			else if (over != XCB_NONE)
				askAgain = true;
		}
		if (answered) {
			answered = false;
			// The outline only where the drop would be taken.
			if ((answer != kDropRefused) != mapped) {
				mapped = answer != kDropRefused;
				if (mapped)
					xcb_map_window(connection, window);
				else
					xcb_unmap_window(connection, window);
				draw = mapped;
			}
			DragCursor kind = CursorFor(answer);
			if (kind != cursorShown) {
				showCursor(kind);
				cursorShown = kind;
			}
		}
		if ((mask & kButtons) == 0 || system_time() >= end)
			break;
		if (draw && mapped && surface != NULL) {
			cairo_t* context = cairo_create(surface);
			DrawImage(context, drag, logicalWidth, logicalHeight, scale);
			cairo_destroy(context);
			cairo_surface_flush(surface);
			draw = false;
		}
		xcb_flush(connection);

		// Held by the grab, the drag waits for the pointer's events; else it
		// looks where the pointer is every 10 ms.
		struct pollfd wait = {queue.FD(), POLLIN, 0};
		poll(&wait, 1, grabbed ? 100 : 10);
		int16 nowX = x, nowY = y;
		for (XcbPointer<xcb_generic_event_t>& event : queue.Take()) {
			if (event == NULL) {
				broken = true;
				break;
			}
			switch (event->response_type & 0x7f) {
				case XCB_EXPOSE:
					draw = true;
					break;
				case XCB_CLIENT_MESSAGE: {
					auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
					if (message->type != display->AtomOf(X11Connection::kDragAnswer) || message->format != 32)
						break;
					const uint32* data = message->data.data32;
					if (data[0] != kOver || data[3] != sequence)
						break;
					asking = false;
					if (data[2] == over) {
						answer = std::min<uint32>(data[1], kDropMoved);
						answered = true;
					}
					if (askAgain && over != XCB_NONE)
						ask(kOver);
					break;
				}
				case XCB_MOTION_NOTIFY: {
					auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event.get());
					nowX = motion->root_x;
					nowY = motion->root_y;
					mask = motion->state;
					break;
				}
				case XCB_BUTTON_PRESS:
				case XCB_BUTTON_RELEASE: {
					auto* button = reinterpret_cast<xcb_button_press_event_t*>(event.get());
					nowX = button->root_x;
					nowY = button->root_y;
					// The state is the one before the event.
					uint16 bit = button->detail >= 1 && button->detail <= 3
						? uint16(XCB_BUTTON_MASK_1 << (button->detail - 1))
						: 0;
					bool down = (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
					mask = down ? (button->state | bit) : (button->state & ~bit);
					if (!down && (mask & kButtons) == 0)
						release = std::move(event);
					break;
				}
				default:
					break;
			}
			if ((mask & kButtons) == 0)
				break;
		}
		if (!grabbed) {
			pointer = x11_reply(connection, xcb_query_pointer_reply, xcb_query_pointer(connection, root));
			if (pointer == NULL)
				break;
			nowX = pointer->root_x;
			nowY = pointer->root_y;
			mask = pointer->mask;
		}
		if (nowX != x || nowY != y) {
			x = nowX;
			y = nowY;
			uint32 position[] = {uint32(int32(x - shown.x)), uint32(int32(y - shown.y))};
			xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
			moved = true;
		}
	}
	if (grabbed) {
		xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
		display->Unroute(root);
		if (release != NULL && drag.sourceWindow != kNoWindow)
			_GiveRelease(
				display, xcb_window_t(drag.sourceWindow), reinterpret_cast<xcb_button_release_event_t*>(release.get()));
	}

	// Let go over a window of ours, it is asked whether it takes the drop.
	if (!cancel && !broken && over != XCB_NONE && (mask & kButtons) == 0)
		*taken = _AskDrop(display, queue, over, window, x, y, &sequence);
	// Let go where nothing takes it, the image goes back where it came
	// from.
	if (!cancel && !broken && !*taken && !xcb_connection_has_error(connection)) {
		if (!mapped)
			xcb_map_window(connection, window);
		for (int step = 1; step <= kReturnSteps; step++) {
			float along = float(step) / kReturnSteps;
			uint32 position[] = {uint32(int32(roundf(x + (startX - x) * along - shown.x))),
				uint32(int32(roundf(y + (startY - y) * along - shown.y)))};
			xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
			if (surface != NULL) {
				cairo_t* context = cairo_create(surface);
				DrawImage(context, drag, logicalWidth, logicalHeight, scale);
				cairo_destroy(context);
				cairo_surface_flush(surface);
			}
			xcb_flush(connection);
			snooze(kReturnStep);
		}
	}
	if (!grabbed)
		showCursor(kPlainCursor);

	if (surface != NULL)
		cairo_surface_destroy(surface);
	display->Unroute(window);
	xcb_destroy_window(connection, window);
	xcb_flush(connection);
	return cancel ? B_CANCELED : B_OK;
}

bool X11Drag::_AskDrop(X11Connection* display, X11Connection::Queue& queue, xcb_window_t target, xcb_window_t window,
	int16 x, int16 y, uint32* sequence)
{
	uint32 data[5] = {uint32(kDrop), window, (uint32(uint16(x)) << 16) | uint16(y), ++*sequence, 0};
	Send(display, target, display->AtomOf(X11Connection::kDrag), data);
	xcb_flush(display->Get());
	bigtime_t end = system_time() + kDropAnswerTimeout;
	while (system_time() < end) {
		struct pollfd wait = {queue.FD(), POLLIN, 0};
		poll(&wait, 1, int((end - system_time()) / 1000) + 1);
		for (XcbPointer<xcb_generic_event_t>& event : queue.Take()) {
			if (event == NULL)
				return false;
			if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
				continue;
			auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
			const uint32* answer = message->data.data32;
			if (message->type == display->AtomOf(X11Connection::kDragAnswer) && message->format == 32 &&
				answer[0] == kDrop && answer[3] == *sequence)
				return answer[1] != 0;
		}
	}
	return false;
}

X11Drag::Message X11Drag::Read(const xcb_client_message_event_t* event)
{
	const uint32* data = event->data.data32;
	Message message;
	message.kind = data[0] == kDrop ? kDrop : kOver;
	message.source = data[1];
	message.x = int16(data[2] >> 16);
	message.y = int16(data[2] & 0xffff);
	message.sequence = data[3];
	return message;
}

std::string X11Drag::BytesOf(X11Connection* display, xcb_window_t source)
{
	// A drag's bytes are small: who dragged and what.
	constexpr uint32 kLongest = 65536;
	XcbPointer<xcb_get_property_reply_t> reply = x11_quiet_reply(display->Get(), xcb_get_property_reply,
		xcb_get_property(
			display->Get(), 0, source, display->AtomOf(X11Connection::kDrag), XCB_ATOM_STRING, 0, kLongest / 4));
	if (reply == NULL || reply->format != 8)
		return std::string();
	return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
		size_t(xcb_get_property_value_length(reply.get())));
}

void X11Drag::Answer(X11Connection* display, const Message& message, xcb_window_t window, uint32 answer)
{
	uint32 data[5] = {uint32(message.kind), answer, window, message.sequence, 0};
	Send(display, message.source, display->AtomOf(X11Connection::kDragAnswer), data);
	xcb_flush(display->Get());
}

void X11Drag::_GiveRelease(X11Connection* display, xcb_window_t window, const xcb_button_release_event_t* release)
{
	xcb_connection_t* connection = display->Get();
	// The window may have gone with the drag.
	XcbPointer<xcb_translate_coordinates_reply_t> place = x11_quiet_reply(connection, xcb_translate_coordinates_reply,
		xcb_translate_coordinates(connection, display->Root(), window, release->root_x, release->root_y));
	if (place == NULL)
		return;
	XcbPointer<xcb_button_release_event_t> copy(
		static_cast<xcb_button_release_event_t*>(malloc(sizeof(xcb_generic_event_t) + 4)));
	if (copy == NULL)
		return;
	memcpy(copy.get(), release, sizeof(*release));
	copy->event = window;
	copy->child = XCB_NONE;
	copy->event_x = place->dst_x;
	copy->event_y = place->dst_y;
	copy->same_screen = 1;
	display->Deliver(window, XcbPointer<xcb_generic_event_t>(reinterpret_cast<xcb_generic_event_t*>(copy.release())));
}

} // namespace BPrivate
