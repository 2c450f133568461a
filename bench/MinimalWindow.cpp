// The yardstick of the start benchmark: the least a program of this kind
// does to show a window. It maps one window of the container's size, draws
// it once (the panel grey and a line of text, as our windows have), and
// then only waits for its end.

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Creates and maps the window first, then draws from the event loop in main when the first Expose
// arrives, since X discards what is drawn into a window not yet viewable. The screen's root visual
// serves both the window and the cairo surface, so the two agree on the pixel format.
const char kTitle[] = "Minimal";
const uint16_t kWidth = 381;
const uint16_t kHeight = 281;

xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
	xcb_intern_atom_reply_t* reply =
		xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), NULL);
	// A failed request gives a null reply, which becomes XCB_ATOM_NONE; free accepts null.
	xcb_atom_t atom = reply != NULL ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
	free(reply);
	return atom;
}

xcb_visualtype_t* root_visual(xcb_screen_t* screen)
{
	// The screen names its root visual by id only, while cairo wants the whole structure, so each
	// depth's visuals are searched for that id. The pointer returned lies in the connection's
	// setup data and must not be freed.
	for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0;
		 xcb_depth_next(&depth)) {
		for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
			 xcb_visualtype_next(&visual)) {
			if (visual.data->visual_id == screen->root_visual)
				return visual.data;
		}
	}
	return NULL;
}

void draw(xcb_connection_t* connection, xcb_window_t window, xcb_visualtype_t* visual)
{
	cairo_surface_t* surface = cairo_xcb_surface_create(connection, window, visual, kWidth, kHeight);
	cairo_t* cr = cairo_create(surface);
	cairo_set_source_rgb(cr, 216 / 255.0, 216 / 255.0, 216 / 255.0);
	cairo_paint(cr);
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_font_size(cr, 12);
	cairo_move_to(cr, 20, 40);
	cairo_show_text(cr, "A window drawn once");
	cairo_destroy(cr);
	cairo_surface_flush(surface);
	cairo_surface_destroy(surface);
	// Requests are queued on the connection; without this flush they could stay there while main
	// blocks for the next event.
	xcb_flush(connection);
}

} // namespace

int main()
{
	xcb_connection_t* connection = xcb_connect(NULL, NULL);
	if (xcb_connection_has_error(connection))
		return 1;
	xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
	xcb_window_t window = xcb_generate_id(connection);
	uint32_t values[] = {XCB_EVENT_MASK_EXPOSURE};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, kWidth, kHeight, 0,
		XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, values);
	// Format 8 counts the length in bytes: 7 for "Minimal", without its terminator.
	xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, intern(connection, "_NET_WM_NAME"),
		intern(connection, "UTF8_STRING"), 8, strlen(kTitle), kTitle);
	uint32_t pid = uint32_t(getpid());
	xcb_change_property(
		connection, XCB_PROP_MODE_REPLACE, window, intern(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
	xcb_map_window(connection, window);
	xcb_flush(connection);

	bool drawn = false;
	// A broken connection yields null and ends the loop.
	while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
		// The top bit marks events sent by another client, so 0x8C and 0x0C both count as Expose
		// (12). Later exposures are not redrawn.
		if ((event->response_type & ~0x80) == XCB_EXPOSE && !drawn) {
			draw(connection, window, root_visual(screen));
			drawn = true;
		}
		free(event);
	}
	xcb_disconnect(connection);
	return 0;
}
