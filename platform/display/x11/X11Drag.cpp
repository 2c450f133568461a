/*
 * Runs one drag as a polling loop. Track() makes a window at the pointer, then about every ten
 * milliseconds drains events, redraws after an expose and moves the window, until no button is
 * held, the time runs out, cancel is set or the connection fails. It destroys the window before
 * AddressAt() walks the window tree, or the drag's own window would be found under the pointer.
 * The walk works in device pixels, while the drop point is reported in logical ones.
 */
#include "display/x11/X11Drag.h"

#include "display/x11/X11Error.h"
#include "display/x11/X11Scale.h"
#include "display/x11/X11Window.h"

#include <OS.h>

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace BPrivate {

namespace {

const char* kAddressProperty = "_REPLICANTS_MESSENGER";
// A drag nobody ends (a lost button release) gives up after this long.
const bigtime_t kLongestDrag = 120000000;
const int kDeepestWindow = 16;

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
	// The length counts 32-bit units, so 64 reads at most 256 bytes and a longer address would
	// come back cut.
	xcb_get_property_reply_t* reply = xcb_get_property_reply(
		connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_STRING, 0, 64), &error);
	// The window may be gone since the look-up found it.
	if (error == NULL || error->error_code != XCB_WINDOW)
		report_reply_error(error);
	if (reply == NULL)
		return std::string();
	std::string address;
	// A window without the property still gets a reply, with format 0 and no value, and so yields
	// an empty address.
	if (reply->format == 8)
		address.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
	free(reply);
	return address;
}

// The address of the deepest window of ours that holds the point, walking
// down from the root through the window manager's frames.
std::string AddressAt(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property, int16 x, int16 y)
{
	// Each round asks which child of the current window holds the point and steps into it. The
	// first one on the way down that carries an address ends the walk; a window with no child
	// there ends it with an empty string.
	xcb_window_t window = root;
	for (int depth = 0; depth < kDeepestWindow; depth++) {
		xcb_generic_error_t* error = NULL;
		xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
			connection, xcb_translate_coordinates(connection, root, window, x, y), &error);
		report_reply_error(error);
		if (reply == NULL)
			return std::string();
		xcb_window_t child = reply->child;
		free(reply);
		if (child == XCB_WINDOW_NONE)
			return std::string();
		std::string address = ReadAddress(connection, child, property);
		if (!address.empty())
			return address;
		window = child;
	}
	return std::string();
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
	// Both edges of a BRect count: a width of 32 is 33 pixels, which at scale 1.5 makes 49.5 and
	// needs a window 50 wide.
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
	// With no reply the mask is 0, so no button counts as held and the loop below is skipped.
	uint16 mask = pointer != NULL ? pointer->mask : 0;
	free(pointer);

	// Override-redirect: the window manager neither frames nor places it.
	xcb_window_t window = xcb_generate_id(connection);
	// The server takes the values in the order of the mask bits, lowest first: back pixel,
	// override redirect, event mask.
	uint32 values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_EXPOSURE};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16(x - shown.x), int16(y - shown.y),
		width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
		XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
	xcb_map_window(connection, window);
	cairo_surface_t* surface =
		visual != NULL ? cairo_xcb_surface_create(connection, window, visual, width, height) : NULL;
	xcb_flush(connection);

	// Buttons 4 and 5, the wheel, are left out so that they cannot keep a drag going.
	const uint16 kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
	bigtime_t end = system_time() + kLongestDrag;
	bool draw = true;
	while ((mask & kButtons) != 0 && system_time() < end && !cancel && !xcb_connection_has_error(connection)) {
		while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
			if (event->response_type == 0) {
				report_x_error(reinterpret_cast<xcb_generic_error_t*>(event));
			} else if ((event->response_type & 0x7f) == XCB_EXPOSE) {
				draw = true;
			}
			free(event);
		}
		if (draw && surface != NULL) {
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
			// The step through int32 keeps places left of or above the screen: -5 becomes the
			// unsigned value whose bits the server reads as -5 again.
			uint32 position[] = {uint32(int32(x - shown.x)), uint32(int32(y - shown.y))};
			xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
		}
		mask = pointer->mask;
		free(pointer);
	}

	if (surface != NULL) {
		// cairo keeps what it knows of a connection by its address: the
		// connection outlives the drag, and may be opened again later at
		// the same address.
		cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(surface));
		// The reference taken above outlasts the surface, so the device is still there to be
		// finished.
		cairo_surface_destroy(surface);
		if (device != NULL) {
			cairo_device_finish(device);
			cairo_device_destroy(device);
		}
	}
	// Gone before the look-up, so the window under it is found.
	xcb_destroy_window(connection, window);
	xcb_flush(connection);
	if (cancel)
		return B_CANCELED;
	drop->where = BPoint(floorf(x / scale), floorf(y / scale));
	if (property != XCB_ATOM_NONE)
		drop->target = AddressAt(connection, screen->root, property, x, y);
	return B_OK;
}

} // namespace BPrivate
