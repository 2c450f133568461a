/*
 * Runs the life of one top-level X window: it is created on the shared connection, shown, moved,
 * drawn into and given up, with logical pixels turned into device pixels on the way out. Open()
 * must succeed first; until then, and again once the server is lost, fConnection is NULL and the
 * methods that talk to the server return early. ProcessEvents() empties the queue that the
 * connection's reader fills and notices a lost server. fFrame holds the logical place and
 * fDeviceWidth and fDeviceHeight the size in device pixels, which the cairo surface must match at
 * each resize. Requests are buffered by xcb, so methods flush when the server should act at once,
 * while Present() leaves that to Flush().
 */
#include "display/x11/X11Window.h"

#include "display/x11/X11Driver.h"
#include "display/x11/X11Error.h"

#include <InterfaceDefs.h>
#include <Window.h>

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace BPrivate {

namespace {

// The largest signed 16-bit number. X sends window sizes in 16 bits, so device lengths are clamped
// to this before they are narrowed; it is also the upper limit until Open() brings others.
constexpr uint32 kMaxSize = 32767;

} // namespace

X11Window::X11Window(DisplayListener* listener, X11Connection* connection)
	: fListener(listener),
	  fDisplay(connection),
	  fConnection(NULL),
	  fScreen(NULL),
	  fWindow(0),
	  fSurface(NULL),
	  fScale(1),
	  fDeviceWidth(0),
	  fDeviceHeight(0),
	  fMinWidth(0),
	  fMaxWidth(kMaxSize),
	  fMinHeight(0),
	  fMaxHeight(kMaxSize),
	  fFlags(0),
	  fPopup(false),
	  fMapRequested(false),
	  fManaged(false),
	  fRole(kNormalWindowRole),
	  fGrabbed(false),
	  fButtons(0),
	  fLastPress(0),
	  fDragSource(XCB_NONE)
{}

// The surface goes before the window it draws on. After a lost server ProcessEvents() has set
// fWindow to 0 and fConnection to NULL, so only the surface is left to free here.
X11Window::~X11Window()
{
	if (fSurface != NULL)
		cairo_surface_destroy(fSurface);
	if (fConnection != NULL && fWindow != 0) {
		if (fGrabbed)
			xcb_ungrab_pointer(fConnection, XCB_CURRENT_TIME);
		xcb_destroy_window(fConnection, fWindow);
		xcb_flush(fConnection);
	}
	// Last: a connection with windows routed is never closed under them.
	if (fWindow != 0)
		fDisplay->Unroute(fWindow);
}

DisplayDriver* X11Window::Driver() const
{
	return X11Driver::Default();
}

// Creates the window but does not show it: Map() does that later, so hints, icon and drop address
// are in place before a window manager takes it up. On an early failure fConnection stays NULL and
// the other methods keep refusing.
status_t X11Window::Open(const DisplayWindowSetup& setup)
{
	if (fDisplay == NULL || fDisplay->Broken() || fDisplay->Visual() == NULL)
		return B_ERROR;
	fConnection = fDisplay->Get();
	fScreen = fDisplay->Screen();
	fScale = fDisplay->Scale();

	fFrame = setup.frame;
	fFlags = setup.flags;
	fPopup = setup.popup;
	fRole = setup.role;
	fMinWidth = setup.minWidth;
	fMaxWidth = setup.maxWidth;
	fMinHeight = setup.minHeight;
	fMaxHeight = setup.maxHeight;
	// A BRect includes its last pixel, so a frame from 0 to 99 is 100 pixels long, and 150 device
	// pixels at scale 1.5. X refuses a window of size 0, hence the lower bound of 1.
	uint16 width = uint16(std::clamp<int32>(_DeviceLength(fFrame.IntegerWidth() + 1), 1, kMaxSize));
	uint16 height = uint16(std::clamp<int32>(_DeviceLength(fFrame.IntegerHeight() + 1), 1, kMaxSize));
	fDeviceWidth = width;
	fDeviceHeight = height;

	fWindow = xcb_generate_id(fConnection);
	// Routed before it exists, so that none of its events is missed.
	fDisplay->Route(fWindow, &fQueue);
	// Structure events bring the map, unmap and configure notices from which fManaged and fFrame
	// are kept; without them the window would not learn what the window manager did to it.
	uint32 events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
		XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
		XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
		XCB_EVENT_MASK_FOCUS_CHANGE;
	// No background: the server never clears what the backing image shows.
	uint32 values[] = {
		XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST, setup.popup ? 1u : 0u, events, fDisplay->PlainCursor()};
	// The server reads the values in the order of their mask bits, lowest first, so a new
	// attribute must be put at its right place in the array. Override-redirect keeps the window
	// manager's hands off a pop-up, and north-west gravity keeps the drawn pixels at the top left
	// when the size changes.
	xcb_create_window(fConnection, XCB_COPY_FROM_PARENT, fWindow, fScreen->root, int16(_Device(fFrame.left)),
		int16(_Device(fFrame.top)), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, fScreen->root_visual,
		XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
			XCB_CW_CURSOR,
		values);

	_SetHints(setup);
	_SetIcon(setup.icons);
	// Drags of ours find our windows by their address: the team first.
	if (!setup.popup) {
		// Two decimal numbers with a space between, such as "4242 56623105", stored without a
		// closing zero since the property carries its own length.
		std::string address = std::to_string(getpid()) + " " + std::to_string(fWindow);
		xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, _Atom(X11Connection::kDropAddress),
			XCB_ATOM_STRING, 8, uint32(address.size()), address.data());
	}
	if (setup.transientFor != kNoWindow)
		SetTransientFor(setup.transientFor);
	// Cairo does not follow the size of an X window. It is told here, and again by
	// cairo_xcb_surface_set_size() in MoveResize(), _Rescale() and _HandleConfigure().
	fSurface = cairo_xcb_surface_create(fConnection, fWindow, fDisplay->Visual(), width, height);
	xcb_flush(fConnection);
	// This sees only a broken connection. An error to a single request comes back later, as an
	// event of type 0.
	return xcb_connection_has_error(fConnection) ? B_ERROR : B_OK;
}

// The queue's descriptor, not the connection's own: the connection's reader does the reading from
// the server, and this window waits only for what was queued for it.
int X11Window::FileDescriptor() const
{
	return fConnection != NULL ? fQueue.FD() : -1;
}

// Handles all that is queued and returns how many events that was. An empty entry in the queue
// means that the server is gone; it is not counted, and the events after it in the same batch are
// still handled before the loss is acted on.
int32 X11Window::ProcessEvents()
{
	if (fConnection == NULL)
		return 0;
	int32 count = 0;
	bool lost = false;
	for (XcbPointer<xcb_generic_event_t>& event : fQueue.Take()) {
		if (event == NULL) {
			lost = true;
			continue;
		}
		_HandleEvent(event.get());
		count++;
	}
	// The test of fWindow lets the loss be told only once, as the id is cleared below. Unroute()
	// needs the id, so it comes before that.
	if ((lost || xcb_connection_has_error(fConnection)) && fWindow != 0) {
		// The server went away: the window cannot go on.
		fDisplay->Unroute(fWindow);
		fWindow = 0;
		fConnection = NULL;
		const char* display = getenv("DISPLAY");
		// Told last, when the window is already marked closed, so that calls the listener makes
		// back into it find no connection. DISPLAY may be unset, and then the name is empty.
		fListener->DisplayLost(display != NULL ? display : "");
	}
	return count;
}

void X11Window::Map()
{
	if (fConnection == NULL)
		return;
	xcb_map_window(fConnection, fWindow);
	xcb_flush(fConnection);
	fMapRequested = true;
}

void X11Window::Unmap()
{
	if (fConnection == NULL)
		return;
	xcb_unmap_window(fConnection, fWindow);
	xcb_flush(fConnection);
	fMapRequested = false;
}

// Reached through the kScaleChanged message. The logical frame stays and the device size follows:
// 100 logical pixels go from 100 device pixels at scale 1 to 150 at 1.5. fScale must change first,
// because all the conversions below read it.
void X11Window::_Rescale(float scale)
{
	if (fConnection == NULL || scale == fScale)
		return;
	fScale = scale;
	uint32 values[] = {uint32(_Device(fFrame.left)), uint32(_Device(fFrame.top)),
		uint32(std::clamp<int32>(_DeviceLength(fFrame.IntegerWidth() + 1), 1, kMaxSize)),
		uint32(std::clamp<int32>(_DeviceLength(fFrame.IntegerHeight() + 1), 1, kMaxSize))};
	// The hints in the new pixels first, so that the new size is allowed.
	SetSizeLimits(fMinWidth, fMaxWidth, fMinHeight, fMaxHeight, fFlags);
	xcb_configure_window(fConnection, fWindow,
		XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
	// Noted at once, so that the configure event answering this request finds the same size and
	// leaves the surface alone.
	fDeviceWidth = int32(values[2]);
	fDeviceHeight = int32(values[3]);
	cairo_xcb_surface_set_size(fSurface, fDeviceWidth, fDeviceHeight);
	_SetStrut();
	xcb_flush(fConnection);
	fListener->DisplayScaleChanged(scale);
}

// Takes a logical frame. A move alone leaves the device size and the surface as they are. fFrame
// is set without waiting for the server; the configure event that follows replaces it with what
// the window really got.
void X11Window::MoveResize(BRect frame)
{
	if (fConnection == NULL)
		return;
	bool resized = frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height();
	fFrame = frame;
	uint32 values[] = {uint32(_Device(frame.left)), uint32(_Device(frame.top)),
		uint32(std::clamp<int32>(_DeviceLength(frame.IntegerWidth() + 1), 1, kMaxSize)),
		uint32(std::clamp<int32>(_DeviceLength(frame.IntegerHeight() + 1), 1, kMaxSize))};
	// A fixed size is in the hints too; they must allow the new one first.
	if (resized && (fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE)) != 0)
		SetSizeLimits(fMinWidth, fMaxWidth, fMinHeight, fMaxHeight, fFlags);
	xcb_configure_window(fConnection, fWindow,
		XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
	if (resized) {
		fDeviceWidth = int32(values[2]);
		fDeviceHeight = int32(values[3]);
		cairo_xcb_surface_set_size(fSurface, fDeviceWidth, fDeviceHeight);
	}
	_SetStrut();
	xcb_flush(fConnection);
}

// Copies a part of the backing image, given in logical pixels, to the window. Nothing is sent for
// certain until Flush().
void X11Window::Present(cairo_surface_t* backing, BRect rect)
{
	if (fSurface == NULL || backing == NULL)
		return;
	cairo_t* cr = cairo_create(fSurface);
	// Replaces the window's pixels, alpha included, where the default operator would blend the
	// image over the old content.
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	// The backing image is at device resolution: its pixels go one to one,
	// over the device pixels that hold the logical ones.
	cairo_scale(cr, fScale, fScale);
	// Cairo fixes the source to the scale in force at this call. The identity matrix set next
	// therefore changes only the rectangle, which is given in device pixels.
	cairo_set_source_surface(cr, backing, 0, 0);
	cairo_identity_matrix(cr);
	// Rounded outwards so that no partly covered pixel is left stale: logical 1 to 3 at scale 1.5
	// starts at floor(1.5) = 1 and ends at ceil(4 * 1.5) = 6, which makes device pixels 1 to 5.
	double left = floor(rect.left * fScale);
	double top = floor(rect.top * fScale);
	cairo_rectangle(cr, left, top, ceil((rect.right + 1) * fScale) - left, ceil((rect.bottom + 1) * fScale) - top);
	cairo_fill(cr);
	cairo_destroy(cr);
}

// Rounds up so that the last logical pixel has room: 3 at scale 1.5 is 4.5 and takes 5 device
// pixels.
int32 X11Window::_DeviceLength(int32 pixels) const
{
	return int32(ceilf(pixels * fScale));
}

int32 X11Window::_Logical(int32 device) const
{
	return int32(lroundf(device / fScale));
}

// Takes the nearest length, then one more if that leaves device pixels uncovered. At scale 3, 4
// device pixels give 1.33, so 1; that covers only 3, so the answer is 2. It is never less than 1.
int32 X11Window::_LogicalLength(int32 device) const
{
	int32 pixels = std::max<int32>(1, _Logical(device));
	if (_DeviceLength(pixels) < device)
		pixels++;
	return pixels;
}

// Floors rather than truncates, for the pointer can be left of or above the window during a grab:
// -1 at scale 2 is -0.5 and must become -1, where truncation would give 0, a pixel inside.
BPoint X11Window::_LogicalPoint(int32 x, int32 y) const
{
	return BPoint(floorf(x / fScale), floorf(y / fScale));
}

// The order matters: cairo first turns its pending drawing into xcb requests, and then xcb sends
// them.
void X11Window::Flush()
{
	if (fSurface != NULL)
		cairo_surface_flush(fSurface);
	if (fConnection != NULL)
		xcb_flush(fConnection);
}

// Asks the window manager for something about this window. The message goes to the root with the
// substructure masks because that is where a window manager listens, and its window field says
// which window is meant. The data words not set here are zero.
void X11Window::_SendRootMessage(xcb_atom_t type, uint32 data0, uint32 data1)
{
	xcb_client_message_event_t message = {};
	message.response_type = XCB_CLIENT_MESSAGE;
	message.format = 32;
	message.window = fWindow;
	message.type = type;
	message.data.data32[0] = data0;
	message.data.data32[1] = data1;
	xcb_send_event(fConnection, 0, fScreen->root,
		XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
		reinterpret_cast<const char*>(&message));
	xcb_flush(fConnection);
}

void X11Window::Activate()
{
	if (fConnection == NULL)
		return;
	// Source 1: an application's request.
	_SendRootMessage(_Atom(X11Connection::kNetActiveWindow), 1, XCB_CURRENT_TIME);
}

// By the ICCCM a window is made an icon by a message to the root but brought back simply by
// mapping it.
void X11Window::Minimize(bool minimize)
{
	if (fConnection == NULL)
		return;
	if (minimize)
		_SendRootMessage(_Atom(X11Connection::kWmChangeState), XCB_ICCCM_WM_STATE_ICONIC, 0);
	else
		Map();
}

// Taking the grab waits for the server's answer, as another program may hold the pointer; a
// refusal and a missing reply both give B_BUSY. Releasing needs no answer. fGrabbed lets the
// destructor release a grab still held.
status_t X11Window::GrabPointer(bool grab)
{
	if (fConnection == NULL)
		return B_NOT_ALLOWED;
	if (!grab) {
		xcb_ungrab_pointer(fConnection, XCB_CURRENT_TIME);
		xcb_flush(fConnection);
		fGrabbed = false;
		return B_OK;
	}
	uint16 mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
		XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
	// With owner events off (the first 0) all pointer events are reported to this window and in
	// its coordinates, even with the pointer over another window of this program.
	XcbPointer<xcb_grab_pointer_reply_t> reply = x11_reply(fConnection, xcb_grab_pointer_reply,
		xcb_grab_pointer(fConnection, 0, fWindow, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
			XCB_CURRENT_TIME));
	bool grabbed = reply != NULL && reply->status == XCB_GRAB_STATUS_SUCCESS;
	fGrabbed = grabbed;
	return grabbed ? B_OK : B_BUSY;
}

status_t X11Window::GrabKeyboard(bool grab)
{
	if (fConnection == NULL)
		return B_NOT_ALLOWED;
	if (!grab) {
		xcb_ungrab_keyboard(fConnection, XCB_CURRENT_TIME);
		xcb_flush(fConnection);
		return B_OK;
	}
	XcbPointer<xcb_grab_keyboard_reply_t> reply = x11_reply(fConnection, xcb_grab_keyboard_reply,
		xcb_grab_keyboard(fConnection, 0, fWindow, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
	return reply != NULL && reply->status == XCB_GRAB_STATUS_SUCCESS ? B_OK : B_BUSY;
}

BRect X11Window::ScreenFrame() const
{
	if (fScreen == NULL)
		return kFallbackScreenFrame;
	return fDisplay->ScreenFrame();
}

// Waits for the server's answer. The position is relative to this window's content, unlike that of
// QueryPointerOf(), and either result may be NULL if not wanted.
bool X11Window::QueryPointer(BPoint* where, uint32* buttons)
{
	if (fConnection == NULL)
		return false;
	XcbPointer<xcb_query_pointer_reply_t> reply =
		x11_reply(fConnection, xcb_query_pointer_reply, xcb_query_pointer(fConnection, fWindow));
	if (reply == NULL)
		return false;
	if (where != NULL)
		*where = _LogicalPoint(reply->win_x, reply->win_y);
	if (buttons != NULL)
		*buttons = ButtonsOf(reply->mask);
	return true;
}

namespace {

// A property that is not set comes back with type and format 0, so it counts as not holding the
// atom, just like a missing reply. The value's length is in bytes: 12 bytes are 3 atoms.
bool HasAtom(const xcb_get_property_reply_t* reply, xcb_atom_t atom)
{
	if (reply == NULL || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
		return false;
	const xcb_atom_t* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
	int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
	return std::find(atoms, atoms + count, atom) != atoms + count;
}

} // namespace

// Reads the window manager's list, which runs from bottom to top, and looks for a shown, ordinary
// window above ours. With a dock and a hidden window above, ours is still the front one; one plain
// shown window above makes it false. A window not in the list is not in front.
bool X11Window::IsFront() const
{
	if (fConnection == NULL)
		return false;
	constexpr uint32 kMostWindows = 1 << 16;
	XcbPointer<xcb_get_property_reply_t> stacking = x11_reply(fConnection, xcb_get_property_reply,
		xcb_get_property(fConnection, 0, fScreen->root, _Atom(X11Connection::kNetClientListStacking), XCB_ATOM_WINDOW,
			0, kMostWindows));
	// Without a usable list, the order of the root's own children has to do.
	if (stacking == NULL || stacking->format != 32 || stacking->type != XCB_ATOM_WINDOW)
		return _IsTopChild();
	const xcb_window_t* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(stacking.get()));
	int count = xcb_get_property_value_length(stacking.get()) / int(sizeof(xcb_window_t));
	int ours = int(std::find(windows, windows + count, fWindow) - windows);
	if (ours == count)
		return false;
	// The type and state of ours and of each above it, asked all at once.
	std::vector<xcb_get_property_cookie_t> types, states;
	// All requests go out before the first reply is awaited, so the wait is about one round trip,
	// not two for each window.
	for (int i = ours; i < count; i++) {
		types.push_back(
			xcb_get_property(fConnection, 0, windows[i], _Atom(X11Connection::kNetWmWindowType), XCB_ATOM_ATOM, 0, 32));
		states.push_back(
			xcb_get_property(fConnection, 0, windows[i], _Atom(X11Connection::kNetWmState), XCB_ATOM_ATOM, 0, 32));
	}
	bool front = true;
	// Runs to the end even when the answer is known, so that every request sent has its reply
	// collected. Index 0 is our own window; the later ones can only turn the answer to false.
	for (size_t i = 0; i < types.size(); i++) {
		XcbPointer<xcb_get_property_reply_t> type = x11_window_reply(fConnection, xcb_get_property_reply, types[i]);
		XcbPointer<xcb_get_property_reply_t> state = x11_window_reply(fConnection, xcb_get_property_reply, states[i]);
		bool shown = !HasAtom(state.get(), _Atom(X11Connection::kNetWmStateHidden));
		bool aside = HasAtom(type.get(), _Atom(X11Connection::kNetWmWindowTypeDock)) ||
			HasAtom(type.get(), _Atom(X11Connection::kNetWmWindowTypeDesktop));
		// A window gone since the list was read has no type: it is passed by.
		if (i == 0)
			front = shown;
		else if (type != NULL && shown && !aside)
			front = false;
	}
	return front;
}

bool X11Window::_IsTopChild() const
{
	XcbPointer<xcb_query_tree_reply_t> tree =
		x11_reply(fConnection, xcb_query_tree_reply, xcb_query_tree(fConnection, fScreen->root));
	if (tree == NULL)
		return false;
	const xcb_window_t* children = xcb_query_tree_children(tree.get());
	int count = xcb_query_tree_children_length(tree.get());
	// From the top down, the first shown that is no pop-up.
	for (int i = count - 1; i >= 0; i--) {
		// The server lists children from bottom to top, so reaching ours means that no shown
		// ordinary window lies above it. It still has to be shown itself, which fManaged tells
		// from the map events.
		if (children[i] == fWindow)
			return fManaged;
		XcbPointer<xcb_get_window_attributes_reply_t> attributes = x11_window_reply(
			fConnection, xcb_get_window_attributes_reply, xcb_get_window_attributes(fConnection, children[i]));
		if (attributes != NULL && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
			return false;
	}
	return false;
}

// Static, so the caller gives the scale. It reads the root coordinates, which do not depend on the
// window asked through.
bool X11Window::QueryPointerOf(
	xcb_connection_t* connection, xcb_window_t window, float scale, BPoint* screenWhere, uint32* buttons)
{
	XcbPointer<xcb_query_pointer_reply_t> reply =
		x11_reply(connection, xcb_query_pointer_reply, xcb_query_pointer(connection, window));
	if (reply == NULL)
		return false;
	if (screenWhere != NULL)
		*screenWhere = BPoint(floorf(reply->root_x / scale), floorf(reply->root_y / scale));
	if (buttons != NULL)
		*buttons = ButtonsOf(reply->mask);
	return true;
}

} // namespace BPrivate
