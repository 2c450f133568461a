/*
 * Opens the link to the X server, resolves what the windows share, and runs one thread that sorts
 * incoming events into per-window queues. Open() fills in the screen, atoms, scale and own window
 * before it starts that thread, which reads them without a lock. An event is offered to the
 * keyboard, then to the selections; a change of the root's resources updates the scale, and the
 * rest go through fRoutes to the queue registered for their window. fRoutesLock is held during
 * each push, and Close() joins the thread before it disconnects.
 */
#include "display/x11/X11Connection.h"

#include "display/x11/X11Error.h"
#include "display/x11/X11Scale.h"

#include <xcb/xcb_cursor.h>

#include <cairo-xcb.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>

namespace BPrivate {

namespace {

// The order must match enum Atom, since Open() stores the atom for name i in fAtoms[i]:
// "_REPLICANTS_WAKE" is at index 28, as is kWake.
const char* const kAtomNames[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "_NET_WM_NAME", "UTF8_STRING",
	"_NET_WM_PID", "_NET_WM_ICON", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
	"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DOCK",
	"_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DND", "_NET_WM_STATE", "_NET_WM_STATE_MODAL",
	"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW", "_NET_WM_STRUT", "_NET_WM_STRUT_PARTIAL", "_NET_ACTIVE_WINDOW",
	"_NET_CLIENT_LIST_STACKING", "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS", "_REPLICANTS_MESSENGER", "_REPLICANTS_DRAG",
	"_REPLICANTS_DRAG_ANSWER", "_REPLICANTS_WAKE", "_REPLICANTS_SCALE_CHANGED", "CLIPBOARD", "TARGETS", "INCR", "TEXT",
	"text/plain;charset=utf-8", "_REPLICANTS_SELECTION"};
// This catches a missing or extra name, but not two that are swapped.
static_assert(sizeof(kAtomNames) / sizeof(kAtomNames[0]) == X11Connection::kAtomCount);

// What the reader thread is called, as find_thread() sees it.
constexpr const char* kReaderName = "display reader";

} // namespace

X11Connection::X11Connection()
	: fConnection(NULL),
	  fScreen(NULL),
	  fVisual(NULL),
	  fPlainCursor(XCB_NONE),
	  fScale(1),
	  fSelections(this),
	  fOwnWindow(XCB_NONE),
	  fStopping(false)
{
	memset(fAtoms, 0, sizeof(fAtoms));
}

X11Connection::~X11Connection()
{
	Close(true);
}

bool X11Connection::Open()
{
	const char* display = getenv("DISPLAY");
	if (display == NULL || display[0] == '\0') {
		fFailure = "cannot open display: DISPLAY is not set";
		return false;
	}
	int number = 0;
	xcb_connection_t* connection = xcb_connect(NULL, &number);
	// xcb_connect() returns an object even when it fails, so the error is asked for separately and
	// the object still has to be released.
	if (xcb_connection_has_error(connection)) {
		xcb_disconnect(connection);
		fFailure = std::string("cannot open display ") + display;
		return false;
	}
	// A launched program must not inherit it.
	int fd = xcb_get_file_descriptor(connection);
	fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
	xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
	// The display's name picks the screen: ":0.1" gives number 1, so one step is taken. If the
	// list ends first, rem is 0 and Open() fails below.
	for (int i = 0; i < number && screens.rem > 0; i++)
		xcb_screen_next(&screens);
	if (screens.rem <= 0) {
		xcb_disconnect(connection);
		fFailure = std::string("cannot open display ") + display;
		return false;
	}
	// Set only once nothing below can fail the call, so after a failed Open() Close() finds NULL
	// and has nothing to disconnect.
	fConnection = connection;
	fScreen = screens.data;
	for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(fScreen); depth.rem > 0 && fVisual == NULL;
		 xcb_depth_next(&depth)) {
		for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
			 xcb_visualtype_next(&visual)) {
			if (visual.data->visual_id == fScreen->root_visual) {
				fVisual = visual.data;
				break;
			}
		}
	}

	// All requests go out before the first reply is read, so the 36 names cost about one round
	// trip instead of 36.
	xcb_intern_atom_cookie_t cookies[kAtomCount];
	for (int i = 0; i < kAtomCount; i++)
		cookies[i] = xcb_intern_atom(fConnection, 0, uint16(strlen(kAtomNames[i])), kAtomNames[i]);
	for (int i = 0; i < kAtomCount; i++) {
		XcbPointer<xcb_intern_atom_reply_t> reply = x11_reply(fConnection, xcb_intern_atom_reply, cookies[i]);
		fAtoms[i] = reply != NULL ? reply->atom : XCB_NONE;
	}
	fScale = X11Scale::Of(fConnection, fScreen);
	const char* const plain[] = {"left_ptr", NULL};
	fPlainCursor = CursorNamed(plain);

	// Told when the resources change, for a new Xft.dpi.
	uint32 rootEvents[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
	xcb_change_window_attributes(fConnection, fScreen->root, XCB_CW_EVENT_MASK, rootEvents);

	fOwnWindow = xcb_generate_id(fConnection);
	// Told of its property's changes: a selection read in pieces.
	uint32 ownEvents[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
	xcb_create_window(fConnection, XCB_COPY_FROM_PARENT, fOwnWindow, fScreen->root, -1, -1, 1, 1, 0,
		XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, ownEvents);
	xcb_flush(fConnection);
	// Started last, because the reader uses the screen, the atoms and the scale set above.
	fReader = std::thread(&X11Connection::_Read, this);
	return true;
}

// After Close(false) the connection stays usable for requests, and a later Close(true) finds no
// thread to join and only disconnects.
void X11Connection::Close(bool disconnect)
{
	if (fReader.joinable()) {
		// Set before the wake is sent, so the reader sees it when that event arrives. On a broken
		// connection no wake is needed: xcb_wait_for_event() returns NULL by itself.
		fStopping = true;
		if (!Broken()) {
			xcb_client_message_event_t wake = {};
			wake.response_type = XCB_CLIENT_MESSAGE;
			wake.format = 32;
			wake.window = fOwnWindow;
			wake.type = fAtoms[kWake];
			// With an empty event mask the server sends the event to the client that created the
			// window, which is this one.
			xcb_send_event(fConnection, 0, fOwnWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
			xcb_flush(fConnection);
		}
		fReader.join();
	}
	if (!disconnect || fConnection == NULL)
		return;
	// cairo keeps what it knows of a connection by its address: a later
	// connection at the same address must not find it.
	cairo_surface_t* probe = NULL;
	if (fVisual != NULL && !Broken()) {
		probe = cairo_xcb_surface_create(fConnection, fOwnWindow, fVisual, 1, 1);
		cairo_device_t* device = cairo_surface_get_device(probe);
		if (device != NULL)
			cairo_device_finish(device);
		cairo_surface_destroy(probe);
	}
	xcb_disconnect(fConnection);
	fConnection = NULL;
}

// Runs on the reader's thread and takes fRoutesLock itself, so _Read() must not hold it when
// calling.
void X11Connection::_ReadScale()
{
	float scale = X11Scale::Again(fConnection, fScreen);
	if (scale == fScale)
		return;
	// Stored before the events are pushed, so a window that handles one already gets the new value
	// from Scale().
	fScale = scale;
	std::lock_guard<std::mutex> lock(fRoutesLock);
	for (auto& route : fRoutes) {
		// Sized by the generic event, which is larger than a client message, because the queues
		// take it as one.
		XcbPointer<xcb_client_message_event_t> changed(
			static_cast<xcb_client_message_event_t*>(calloc(1, sizeof(xcb_generic_event_t) + 4)));
		if (changed == NULL)
			return;
		changed->response_type = XCB_CLIENT_MESSAGE;
		changed->format = 32;
		changed->window = route.first;
		changed->type = fAtoms[kScaleChanged];
		route.second->Push(XcbPointer<xcb_generic_event_t>(reinterpret_cast<xcb_generic_event_t*>(changed.release())));
	}
}

// The lock is held while loading, so two threads asking for the same names load them once. A
// failure is cached as XCB_NONE too and is not tried again.
xcb_cursor_t X11Connection::CursorNamed(const char* const* names)
{
	std::lock_guard<std::mutex> lock(fCursorsLock);
	std::string key;
	// The newline keeps lists apart: "a", "bc" and "ab", "c" would otherwise share the key "abc".
	for (const char* const* name = names; *name != NULL; name++)
		key += std::string(*name) + '\n';
	auto found = fCursors.find(key);
	if (found != fCursors.end())
		return found->second;
	xcb_cursor_t cursor = XCB_NONE;
	xcb_cursor_context_t* context = NULL;
	if (xcb_cursor_context_new(fConnection, fScreen, &context) >= 0) {
		for (const char* const* name = names; *name != NULL && cursor == XCB_NONE; name++)
			cursor = xcb_cursor_load_cursor(context, *name);
		xcb_cursor_context_free(context);
	}
	fCursors[key] = cursor;
	return cursor;
}

BRect X11Connection::ScreenFrame() const
{
	// A BRect includes its last pixel, hence the - 1: 2560 device pixels at scale 1.5 are 1706
	// whole logical ones, so right is 1705.
	return BRect(0, 0, floorf(fScreen->width_in_pixels / fScale) - 1, floorf(fScreen->height_in_pixels / fScale) - 1);
}

void X11Connection::Route(xcb_window_t window, Queue* queue)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	fRoutes[window] = queue;
}

// Pushes happen under the same lock, so once this returns the reader no longer touches the queue
// and its owner may destroy it.
void X11Connection::Unroute(xcb_window_t window)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	fRoutes.erase(window);
}

void X11Connection::Deliver(xcb_window_t window, XcbPointer<xcb_generic_event_t> event)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	auto found = fRoutes.find(window);
	if (found != fRoutes.end())
		found->second->Push(std::move(event));
}

size_t X11Connection::CountRoutes()
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	return fRoutes.size();
}

xcb_window_t X11Connection::_WindowOf(const xcb_generic_event_t* event)
{
	// The top bit marks events made by xcb_send_event(): a sent client message arrives as 161, and
	// 161 & 0x7f is 33, XCB_CLIENT_MESSAGE.
	switch (event->response_type & 0x7f) {
		case XCB_KEY_PRESS:
		case XCB_KEY_RELEASE:
		case XCB_BUTTON_PRESS:
		case XCB_BUTTON_RELEASE:
		case XCB_MOTION_NOTIFY:
			// These five events share one layout up to this field, so one cast serves them all.
			return reinterpret_cast<const xcb_key_press_event_t*>(event)->event;
		case XCB_ENTER_NOTIFY:
		case XCB_LEAVE_NOTIFY:
			return reinterpret_cast<const xcb_enter_notify_event_t*>(event)->event;
		case XCB_FOCUS_IN:
		case XCB_FOCUS_OUT:
			return reinterpret_cast<const xcb_focus_in_event_t*>(event)->event;
		case XCB_EXPOSE:
			return reinterpret_cast<const xcb_expose_event_t*>(event)->window;
		case XCB_CONFIGURE_NOTIFY:
			return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
		case XCB_MAP_NOTIFY:
			return reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
		case XCB_UNMAP_NOTIFY:
			return reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
		case XCB_CLIENT_MESSAGE:
			return reinterpret_cast<const xcb_client_message_event_t*>(event)->window;
		case XCB_PROPERTY_NOTIFY:
			return reinterpret_cast<const xcb_property_notify_event_t*>(event)->window;
		default:
			return XCB_NONE;
	}
}

void X11Connection::_Read()
{
	// Linux allows 15 characters here, and the name has 14.
	pthread_setname_np(pthread_self(), kReaderName);
	// Compiling the keymap takes a while: here, beside the first window's
	// start, before any key is read.
	fKeyboard.Open(fConnection);
	while (true) {
		XcbPointer<xcb_generic_event_t> event(xcb_wait_for_event(fConnection));
		if (event == NULL) {
			// The server went away: every window finds out from its queue.
			std::lock_guard<std::mutex> lock(fRoutesLock);
			for (auto& route : fRoutes)
				route.second->Push(NULL);
			return;
		}
		// Any event ends the loop once Close() has begun, and that event is dropped.
		if (fStopping)
			return;
		// Type 0 is an error, not an event: requests sent without a check report their failures
		// here.
		if ((event->response_type & 0x7f) == 0) {
			report_x_error(reinterpret_cast<xcb_generic_error_t*>(event.get()));
			continue;
		}
		if (fKeyboard.HandleEvent(event.get()) || fSelections.HandleEvent(event.get()))
			continue;
		if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
			auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
			if (property->window == fScreen->root && property->atom == XCB_ATOM_RESOURCE_MANAGER)
				_ReadScale();
			// A drag routes the root to its own queue, and this keeps property changes out of it.
			if (property->window == fScreen->root)
				continue;
		}
		xcb_window_t window = _WindowOf(event.get());
		if (window == XCB_NONE)
			continue;
		std::lock_guard<std::mutex> lock(fRoutesLock);
		auto found = fRoutes.find(window);
		if (found != fRoutes.end())
			found->second->Push(std::move(event));
	}
}

} // namespace BPrivate
