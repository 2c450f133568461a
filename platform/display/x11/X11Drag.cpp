#include "display/x11/X11Drag.h"

#include "display/x11/X11Error.h"
#include "display/x11/X11Scale.h"
#include "display/x11/X11Window.h"

#include <OS.h>

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace BPrivate {

namespace {

const char* kAddressProperty = "_REPLICANTS_MESSENGER";
// A drag nobody ends (a lost button release) gives up after this long.
const bigtime_t kLongestDrag = 120000000;
const int kDeepestWindow = 16;
// A refused drag's image goes back in this many steps, this long each.
const int kReturnSteps = 12;
const bigtime_t kReturnStep = 15000;

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
	xcb_generic_error_t* error = NULL;
	xcb_intern_atom_reply_t* reply =
		xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), &error);
	report_reply_error(error);
	if (reply == NULL)
		return XCB_ATOM_NONE;
	xcb_atom_t atom = reply->atom;
	free(reply);
	return atom;
}

std::string ReadAddress(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
	xcb_generic_error_t* error = NULL;
	xcb_get_property_reply_t* reply = xcb_get_property_reply(
		connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_STRING, 0, 64), &error);
	// The window may be gone since the look-up found it.
	if (error == NULL || error->error_code != XCB_WINDOW)
		report_reply_error(error);
	if (reply == NULL)
		return std::string();
	std::string address;
	if (reply->format == 8)
		address.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
	free(reply);
	return address;
}

// The top-level window that holds the point, other than skip (the drag's
// own, which is under the pointer), XCB_WINDOW_NONE for the root: the
// root's children, top first, asked together.
xcb_window_t TopWindowAt(xcb_connection_t* connection, xcb_window_t root, xcb_window_t skip, int16 x, int16 y)
{
	xcb_generic_error_t* error = NULL;
	xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), &error);
	report_reply_error(error);
	if (tree == NULL)
		return XCB_WINDOW_NONE;
	int count = xcb_query_tree_children_length(tree);
	const xcb_window_t* children = xcb_query_tree_children(tree);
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
		xcb_generic_error_t* gone = NULL;
		xcb_get_window_attributes_reply_t* attribute =
			xcb_get_window_attributes_reply(connection, attributes[size_t(i)], &gone);
		free(gone);
		gone = NULL;
		xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, geometries[size_t(i)], &gone);
		free(gone);
		if (found == XCB_WINDOW_NONE && children[i] != skip && attribute != NULL && geometry != NULL &&
			attribute->map_state == XCB_MAP_STATE_VIEWABLE && x >= geometry->x && y >= geometry->y &&
			x < geometry->x + geometry->width + 2 * geometry->border_width &&
			y < geometry->y + geometry->height + 2 * geometry->border_width)
			found = children[i];
		free(attribute);
		free(geometry);
	}
	free(tree);
	return found;
}

// The address of the deepest window of ours that holds the point, walking
// down from the top-level window there through the window manager's frames.
std::string AddressAt(
	xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property, xcb_window_t skip, int16 x, int16 y)
{
	xcb_window_t window = TopWindowAt(connection, root, skip, x, y);
	for (int depth = 0; window != XCB_WINDOW_NONE && depth < kDeepestWindow; depth++) {
		std::string address = ReadAddress(connection, window, property);
		if (!address.empty())
			return address;
		xcb_generic_error_t* error = NULL;
		xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
			connection, xcb_translate_coordinates(connection, root, window, x, y), &error);
		// The window may be gone since the look-up found it.
		if (error == NULL || error->error_code != XCB_WINDOW)
			report_reply_error(error);
		else
			free(error);
		if (reply == NULL)
			return std::string();
		window = reply->child;
		free(reply);
	}
	return std::string();
}

// What the pointer says during a drag, and what it is after.
enum DragCursor { kMoveCursor, kCopyCursor, kRefusedCursor, kPlainCursor, kCursorCount };

// Each by the names a cursor theme knows it by, then the server's own.
const char* const kCursorNames[kCursorCount][4] = {{"dnd-move", "move", "fleur", NULL},
	{"dnd-copy", "copy", "plus", NULL}, {"dnd-no-drop", "no-drop", "X_cursor", NULL}, {"left_ptr", NULL}};

xcb_cursor_t LoadCursor(xcb_cursor_context_t* context, DragCursor kind)
{
	xcb_cursor_t cursor = XCB_NONE;
	for (const char* const* name = kCursorNames[kind]; *name != NULL && cursor == XCB_NONE; name++)
		cursor = xcb_cursor_load_cursor(context, *name);
	return cursor;
}

// Whether a place takes the drag, and how.
enum DropAnswer { kRefused, kTakenAsCopy, kTakenAsMove };

DragCursor CursorFor(DropAnswer answer)
{
	switch (answer) {
		case kTakenAsMove:
			return kMoveCursor;
		case kTakenAsCopy:
			return kCopyCursor;
		default:
			return kRefusedCursor;
	}
}

DropAnswer AnswerAt(const std::vector<DisplayDropZone>& zones, bool everywhere, BPoint where)
{
	if (everywhere)
		return kTakenAsCopy;
	// The last zone is the deepest view.
	for (auto zone = zones.rbegin(); zone != zones.rend(); ++zone) {
		if (zone->frame.Contains(where))
			return zone->move ? kTakenAsMove : kTakenAsCopy;
	}
	return kRefused;
}

void DrawImage(cairo_t* context, const DisplayDrag& drag, int32 width, int32 height, float scale)
{
	cairo_scale(context, scale, scale);
	if (drag.pixels.size() != size_t(width) * height) {
		cairo_set_source_rgb(context, 0.92, 0.92, 0.92);
		cairo_paint(context);
		cairo_set_line_width(context, 1);
		cairo_rectangle(context, 0.5, 0.5, width - 1, height - 1);
		cairo_set_source_rgb(context, 1, 1, 1);
		cairo_stroke_preserve(context);
		const double dashes[] = {3, 3};
		cairo_set_dash(context, dashes, 2, 0);
		cairo_set_source_rgb(context, 0, 0, 0);
		cairo_stroke(context);
		return;
	}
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

xcb_atom_t X11Drag::AddressProperty(xcb_connection_t* connection)
{
	return InternAtom(connection, kAddressProperty);
}

status_t X11Drag::Track(
	xcb_connection_t* connection, const DisplayDrag& drag, const std::atomic<bool>& cancel, DisplayDrop* drop)
{
	drop->target.clear();
	xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
	xcb_visualtype_t* visual = X11Window::RootVisual(screen);
	xcb_atom_t property = AddressProperty(connection);
	// The image and its offset in logical pixels, the window in the device's.
	float scale = X11Scale::Of(connection, screen);
	int32 logicalWidth = int32(drag.rect.Width()) + 1;
	int32 logicalHeight = int32(drag.rect.Height()) + 1;
	int32 width = std::max<int32>(1, int32(ceilf(logicalWidth * scale)));
	int32 height = std::max<int32>(1, int32(ceilf(logicalHeight * scale)));
	BPoint shown(drag.offset.x * scale, drag.offset.y * scale);

	xcb_generic_error_t* error = NULL;
	xcb_query_pointer_reply_t* pointer =
		xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), &error);
	report_reply_error(error);
	int16 x = pointer != NULL ? pointer->root_x : 0;
	int16 y = pointer != NULL ? pointer->root_y : 0;
	uint16 mask = pointer != NULL ? pointer->mask : 0;
	free(pointer);
	const int16 startX = x, startY = y;

	xcb_cursor_t cursors[kCursorCount] = {};
	xcb_cursor_context_t* cursorContext = NULL;
	if (xcb_cursor_context_new(connection, screen, &cursorContext) >= 0) {
		for (int kind = 0; kind < kCursorCount; kind++)
			cursors[kind] = LoadCursor(cursorContext, DragCursor(kind));
		xcb_cursor_context_free(cursorContext);
	}

	// Override-redirect: the window manager neither frames nor places it.
	xcb_window_t window = xcb_generate_id(connection);
	uint32 values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_EXPOSURE, cursors[kMoveCursor]};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16(x - shown.x), int16(y - shown.y),
		width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
		XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
	// Named, and typed as what it is, for whoever looks at the screen.
	static const char kName[] = "drag";
	xcb_change_property(
		connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof(kName) - 1, kName);
	xcb_atom_t typeProperty = InternAtom(connection, "_NET_WM_WINDOW_TYPE");
	xcb_atom_t dndType = InternAtom(connection, "_NET_WM_WINDOW_TYPE_DND");
	if (typeProperty != XCB_ATOM_NONE && dndType != XCB_ATOM_NONE)
		xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, typeProperty, XCB_ATOM_ATOM, 32, 1, &dndType);
	cairo_surface_t* surface =
		visual != NULL ? cairo_xcb_surface_create(connection, window, visual, width, height) : NULL;

	// The pointer that the window the drag started in shows while the
	// button that started it is held, over whatever window it passes, and
	// the drag window's, for a drag with no button held.
	auto showCursor = [&](DragCursor kind) {
		uint32 cursor[] = {cursors[kind]};
		if (cursors[kind] == XCB_NONE)
			return;
		xcb_change_window_attributes(connection, window, XCB_CW_CURSOR, cursor);
		if (drag.sourceWindow != 0)
			xcb_change_window_attributes(connection, drag.sourceWindow, XCB_CW_CURSOR, cursor);
	};

	// What each drop target passed over takes, asked once.
	std::map<std::string, std::vector<DisplayDropZone>> zones;
	auto answerAt = [&](int16 atX, int16 atY) {
		std::string address =
			property != XCB_ATOM_NONE ? AddressAt(connection, screen->root, property, window, atX, atY) : "";
		if (address.empty())
			return std::make_pair(kRefused, address);
		if (drag.zonesOf && zones.find(address) == zones.end())
			zones[address] = drag.zonesOf(address);
		BPoint where(floorf(atX / scale), floorf(atY / scale));
		return std::make_pair(AnswerAt(zones[address], !drag.zonesOf, where), address);
	};

	const uint16 kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
	bigtime_t end = system_time() + kLongestDrag;
	bool draw = true;
	bool moved = true;
	bool mapped = false;
	DropAnswer answer = kRefused;
	std::string target;
	int cursorShown = -1;
	while (!cancel && !xcb_connection_has_error(connection)) {
		if (moved) {
			auto found = answerAt(x, y);
			answer = found.first;
			target = found.second;
			moved = false;
			// The outline only where the drop would be taken.
			if ((answer != kRefused) != mapped) {
				mapped = answer != kRefused;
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
		while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
			if (event->response_type == 0) {
				report_x_error(reinterpret_cast<xcb_generic_error_t*>(event));
			} else if ((event->response_type & 0x7f) == XCB_EXPOSE) {
				draw = true;
			}
			free(event);
		}
		if (draw && mapped && surface != NULL) {
			cairo_t* context = cairo_create(surface);
			DrawImage(context, drag, logicalWidth, logicalHeight, scale);
			cairo_destroy(context);
			cairo_surface_flush(surface);
			draw = false;
		}
		xcb_flush(connection);
		snooze(10000);
		pointer = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), &error);
		report_reply_error(error);
		if (pointer == NULL)
			break;
		if (pointer->root_x != x || pointer->root_y != y) {
			x = pointer->root_x;
			y = pointer->root_y;
			uint32 position[] = {uint32(int32(x - shown.x)), uint32(int32(y - shown.y))};
			xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
			moved = true;
		}
		mask = pointer->mask;
		free(pointer);
	}

	// Let go where nothing takes it, the image goes back where it came
	// from.
	if (!cancel && answer == kRefused && !xcb_connection_has_error(connection)) {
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
	showCursor(kPlainCursor);

	if (surface != NULL) {
		// cairo keeps what it knows of a connection by its address: the
		// connection outlives the drag, and may be opened again later at
		// the same address.
		cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(surface));
		cairo_surface_destroy(surface);
		if (device != NULL) {
			cairo_device_finish(device);
			cairo_device_destroy(device);
		}
	}
	xcb_destroy_window(connection, window);
	for (xcb_cursor_t cursor : cursors) {
		if (cursor != XCB_NONE)
			xcb_free_cursor(connection, cursor);
	}
	xcb_flush(connection);
	if (cancel)
		return B_CANCELED;
	drop->where = BPoint(floorf(x / scale), floorf(y / scale));
	if (answer != kRefused)
		drop->target = target;
	return B_OK;
}

} // namespace BPrivate
