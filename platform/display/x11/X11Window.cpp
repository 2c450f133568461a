#include "display/x11/X11Window.h"

#include "display/x11/X11Driver.h"
#include "display/x11/X11Error.h"
#include "display/x11/X11Scale.h"
#include "kernel/ImageList.h"

#include <InterfaceDefs.h>
#include <OS.h>
#include <Window.h>

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb_cursor.h>
#include <xcb/xcb_icccm.h>
// The header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace BPrivate {

namespace {

constexpr uint32 kMaxSize = 32767;
constexpr int kIconSize = 32;

// The window manager's decoration hints: which decorations and which
// functions (close, resize...) a window gets.
struct MotifHints {
	uint32 flags;
	uint32 functions;
	uint32 decorations;
	int32 inputMode;
	uint32 status;
};

enum {
	kMotifFunctions = 1,
	kMotifDecorations = 2,
	kMotifFunctionResize = 2,
	kMotifFunctionMove = 4,
	kMotifFunctionMinimize = 8,
	kMotifFunctionMaximize = 16,
	kMotifFunctionClose = 32,
	kMotifDecorationBorder = 2
};

const char* const kAtomNames[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "_NET_WM_NAME", "UTF8_STRING",
	"_NET_WM_PID", "_NET_WM_ICON", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
	"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DOCK",
	"_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW",
	"_NET_WM_STRUT", "_NET_WM_STRUT_PARTIAL", "_NET_ACTIVE_WINDOW", "_MOTIF_WM_HINTS"};

std::string ProgramName()
{
	std::string path = own_executable();
	if (path.empty())
		return "application";
	return path.substr(path.rfind('/') + 1);
}

// The key's meaning on this platform: its bytes and key code, for the keys
// that have no character of their own. False for any other key.
bool SpecialKey(xkb_keysym_t sym, std::string* bytes, int32* key)
{
	char byte = 0;
	switch (sym) {
		case XKB_KEY_Return:
		case XKB_KEY_KP_Enter:
			byte = B_ENTER;
			break;
		case XKB_KEY_Escape:
			byte = B_ESCAPE;
			break;
		case XKB_KEY_Tab:
		case XKB_KEY_ISO_Left_Tab:
			byte = B_TAB;
			break;
		case XKB_KEY_BackSpace:
			byte = B_BACKSPACE;
			break;
		case XKB_KEY_Delete:
		case XKB_KEY_KP_Delete:
			byte = B_DELETE;
			break;
		case XKB_KEY_Left:
		case XKB_KEY_KP_Left:
			byte = B_LEFT_ARROW;
			break;
		case XKB_KEY_Right:
		case XKB_KEY_KP_Right:
			byte = B_RIGHT_ARROW;
			break;
		case XKB_KEY_Up:
		case XKB_KEY_KP_Up:
			byte = B_UP_ARROW;
			break;
		case XKB_KEY_Down:
		case XKB_KEY_KP_Down:
			byte = B_DOWN_ARROW;
			break;
		case XKB_KEY_Home:
		case XKB_KEY_KP_Home:
			byte = B_HOME;
			break;
		case XKB_KEY_End:
		case XKB_KEY_KP_End:
			byte = B_END;
			break;
		case XKB_KEY_Page_Up:
		case XKB_KEY_KP_Page_Up:
			byte = B_PAGE_UP;
			break;
		case XKB_KEY_Page_Down:
		case XKB_KEY_KP_Page_Down:
			byte = B_PAGE_DOWN;
			break;
		case XKB_KEY_Insert:
		case XKB_KEY_KP_Insert:
			byte = B_INSERT;
			break;
		default:
			if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) {
				*bytes = std::string(1, char(B_FUNCTION_KEY));
				*key = B_F1_KEY + int32(sym - XKB_KEY_F1);
				return true;
			}
			if (sym == XKB_KEY_Menu) {
				*bytes = std::string(1, char(B_FUNCTION_KEY));
				*key = kContextMenuKey;
				return true;
			}
			if (sym == XKB_KEY_Print) {
				*bytes = std::string(1, char(B_FUNCTION_KEY));
				*key = B_PRINT_KEY;
				return true;
			}
			return false;
	}
	*bytes = std::string(1, byte);
	return true;
}

// The modifier bits a modifier key itself stands for; 0 for other keys.
uint32 ModifierKey(xkb_keysym_t sym)
{
	switch (sym) {
		case XKB_KEY_Shift_L:
			return B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
		case XKB_KEY_Shift_R:
			return B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
		case XKB_KEY_Control_L:
			return B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
		case XKB_KEY_Control_R:
			return B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
		case XKB_KEY_Alt_L:
		case XKB_KEY_Meta_L:
			return B_OPTION_KEY | B_LEFT_OPTION_KEY;
		case XKB_KEY_Alt_R:
		case XKB_KEY_Meta_R:
		case XKB_KEY_ISO_Level3_Shift:
			return B_OPTION_KEY | B_RIGHT_OPTION_KEY;
		case XKB_KEY_Super_L:
		case XKB_KEY_Super_R:
			return B_MENU_KEY;
		case XKB_KEY_Caps_Lock:
			return B_CAPS_LOCK;
		case XKB_KEY_Num_Lock:
			return B_NUM_LOCK;
		default:
			return 0;
	}
}

} // namespace

X11Window::X11Window(DisplayListener* listener)
	: fListener(listener),
	  fConnection(NULL),
	  fScreen(NULL),
	  fVisual(NULL),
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
	  fRole(kNormalWindowRole),
	  fGrabbed(false),
	  fButtons(0),
	  fModifiers(0),
	  fKeyboardContext(NULL),
	  fKeymap(NULL),
	  fKeyboardState(NULL),
	  fKeyboardDevice(-1)
{
	memset(fAtoms, 0, sizeof(fAtoms));
}

X11Window::~X11Window()
{
	if (fSurface != NULL) {
		// cairo keeps what it knows of a connection by its address; a later
		// connection at the same address must not find it.
		cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(fSurface));
		cairo_surface_destroy(fSurface);
		if (device != NULL) {
			cairo_device_finish(device);
			cairo_device_destroy(device);
		}
	}
	if (fKeyboardState != NULL)
		xkb_state_unref(fKeyboardState);
	if (fKeymap != NULL)
		xkb_keymap_unref(fKeymap);
	if (fKeyboardContext != NULL)
		xkb_context_unref(fKeyboardContext);
	if (fConnection != NULL) {
		if (fWindow != 0)
			xcb_destroy_window(fConnection, fWindow);
		xcb_flush(fConnection);
		xcb_disconnect(fConnection);
	}
}

DisplayDriver* X11Window::Driver() const
{
	return X11Driver::Default();
}

xcb_connection_t* X11Window::Connect(xcb_screen_t** screen)
{
	int number = 0;
	xcb_connection_t* connection = xcb_connect(NULL, &number);
	if (xcb_connection_has_error(connection)) {
		xcb_disconnect(connection);
		return NULL;
	}
	// A launched program must not inherit it.
	int fd = xcb_get_file_descriptor(connection);
	fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);

	xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
	for (int i = 0; i < number && screens.rem > 0; i++)
		xcb_screen_next(&screens);
	if (screens.rem <= 0) {
		xcb_disconnect(connection);
		return NULL;
	}
	*screen = screens.data;
	return connection;
}

xcb_visualtype_t* X11Window::RootVisual(xcb_screen_t* screen)
{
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

status_t X11Window::Open(const DisplayWindowSetup& setup)
{
	fConnection = Connect(&fScreen);
	if (fConnection == NULL)
		return B_ERROR;
	fVisual = RootVisual(fScreen);
	if (fVisual == NULL)
		return B_ERROR;
	fScale = X11Scale::Of(fConnection, fScreen);
	_InternAtoms();

	fFrame = setup.frame;
	fFlags = setup.flags;
	fPopup = setup.popup;
	fRole = setup.role;
	fMinWidth = setup.minWidth;
	fMaxWidth = setup.maxWidth;
	fMinHeight = setup.minHeight;
	fMaxHeight = setup.maxHeight;
	uint16 width = uint16(std::clamp<int32>(_DeviceLength(fFrame.IntegerWidth() + 1), 1, kMaxSize));
	uint16 height = uint16(std::clamp<int32>(_DeviceLength(fFrame.IntegerHeight() + 1), 1, kMaxSize));
	fDeviceWidth = width;
	fDeviceHeight = height;

	xcb_cursor_context_t* cursorContext = NULL;
	xcb_cursor_t cursor = XCB_NONE;
	if (xcb_cursor_context_new(fConnection, fScreen, &cursorContext) >= 0) {
		cursor = xcb_cursor_load_cursor(cursorContext, "left_ptr");
		xcb_cursor_context_free(cursorContext);
	}

	fWindow = xcb_generate_id(fConnection);
	uint32 events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
		XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
		XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
		XCB_EVENT_MASK_FOCUS_CHANGE;
	// No background: the server never clears what the backing image shows.
	uint32 values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST, setup.popup ? 1u : 0u, events, cursor};
	xcb_create_window(fConnection, XCB_COPY_FROM_PARENT, fWindow, fScreen->root, int16(_Device(fFrame.left)),
		int16(_Device(fFrame.top)), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, fScreen->root_visual,
		XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
			XCB_CW_CURSOR,
		values);
	if (cursor != XCB_NONE)
		xcb_free_cursor(fConnection, cursor);

	_SetHints(setup);
	_SetIcon(setup.icons);
	if (setup.transientFor != 0)
		SetTransientFor(setup.transientFor);
	fSurface = cairo_xcb_surface_create(fConnection, fWindow, fVisual, width, height);
	_SetupKeyboard();
	xcb_flush(fConnection);
	return xcb_connection_has_error(fConnection) ? B_ERROR : B_OK;
}

void X11Window::_InternAtoms()
{
	xcb_intern_atom_cookie_t cookies[kAtomCount];
	for (int i = 0; i < kAtomCount; i++)
		cookies[i] = xcb_intern_atom(fConnection, 0, uint16(strlen(kAtomNames[i])), kAtomNames[i]);
	for (int i = 0; i < kAtomCount; i++) {
		xcb_generic_error_t* error = NULL;
		xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(fConnection, cookies[i], &error);
		report_reply_error(error);
		fAtoms[i] = reply != NULL ? reply->atom : XCB_NONE;
		free(reply);
	}
}

void X11Window::_SetHints(const DisplayWindowSetup& setup)
{
	SetTitle(setup.title.c_str());

	// The instance is the name it was started by (a link in bin/, say), the
	// class the program's own.
	std::string className = ProgramName();
	std::string instance = program_invocation_short_name[0] != '\0' ? program_invocation_short_name : className;
	std::string wmClass = instance + '\0' + className + '\0';
	xcb_icccm_set_wm_class(fConnection, fWindow, uint32(wmClass.size()), wmClass.data());

	xcb_atom_t protocols[] = {fAtoms[kWmDeleteWindow]};
	xcb_icccm_set_wm_protocols(fConnection, fWindow, fAtoms[kWmProtocols], 1, protocols);

	uint32 pid = uint32(getpid());
	xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, fAtoms[kNetWmPid], XCB_ATOM_CARDINAL, 32, 1, &pid);
	char host[256] = {};
	if (gethostname(host, sizeof(host) - 1) == 0) {
		xcb_icccm_set_wm_client_machine(fConnection, fWindow, XCB_ATOM_STRING, 8, uint32(strlen(host)), host);
	}

	xcb_icccm_wm_hints_t hints = {};
	xcb_icccm_wm_hints_set_input(&hints, (setup.flags & B_AVOID_FOCUS) == 0);
	xcb_icccm_wm_hints_set_normal(&hints);
	xcb_icccm_set_wm_hints(fConnection, fWindow, &hints);

	SetSizeLimits(setup.minWidth, setup.maxWidth, setup.minHeight, setup.maxHeight, setup.flags);

	xcb_atom_t type = fAtoms[kNetWmWindowTypeNormal];
	if (setup.popup)
		type = fAtoms[kNetWmWindowTypePopupMenu];
	else if (setup.role == kDockWindowRole)
		type = fAtoms[kNetWmWindowTypeDock];
	else if (setup.role == kDesktopWindowRole)
		type = fAtoms[kNetWmWindowTypeDesktop];
	else if (setup.dialog)
		type = fAtoms[kNetWmWindowTypeDialog];
	else if (setup.look == B_FLOATING_WINDOW_LOOK)
		type = fAtoms[kNetWmWindowTypeUtility];
	xcb_change_property(
		fConnection, XCB_PROP_MODE_REPLACE, fWindow, fAtoms[kNetWmWindowType], XCB_ATOM_ATOM, 32, 1, &type);
	// The state the window manager starts the window in.
	xcb_atom_t state = XCB_NONE;
	if (setup.role == kDockWindowRole)
		state = fAtoms[kNetWmStateAbove];
	else if (setup.role == kDesktopWindowRole)
		state = fAtoms[kNetWmStateBelow];
	else if (setup.feel == B_MODAL_APP_WINDOW_FEEL || setup.feel == B_MODAL_ALL_WINDOW_FEEL ||
		setup.feel == B_MODAL_SUBSET_WINDOW_FEEL)
		state = fAtoms[kNetWmStateModal];
	if (state != XCB_NONE) {
		xcb_change_property(
			fConnection, XCB_PROP_MODE_REPLACE, fWindow, fAtoms[kNetWmState], XCB_ATOM_ATOM, 32, 1, &state);
	}
	_SetStrut();

	// The functions the window has, each named: with "all" set the others
	// would be the ones taken away, which not every window manager reads
	// so, and a dialog would get buttons to minimize and maximize it.
	uint32 functions = kMotifFunctionResize | kMotifFunctionMove | kMotifFunctionMinimize | kMotifFunctionMaximize |
		kMotifFunctionClose;
	if ((setup.flags & B_NOT_CLOSABLE) != 0)
		functions &= ~kMotifFunctionClose;
	if ((setup.flags & B_NOT_MINIMIZABLE) != 0)
		functions &= ~kMotifFunctionMinimize;
	if ((setup.flags & B_NOT_ZOOMABLE) != 0)
		functions &= ~kMotifFunctionMaximize;
	if ((setup.flags & B_NOT_MOVABLE) != 0)
		functions &= ~kMotifFunctionMove;
	if ((setup.flags & B_NOT_RESIZABLE) != 0)
		functions &= ~(kMotifFunctionResize | kMotifFunctionMaximize);
	MotifHints motif = {kMotifFunctions, functions, 0, 0, 0};
	if (setup.look == B_NO_BORDER_WINDOW_LOOK || setup.look == B_BORDERED_WINDOW_LOOK) {
		motif.flags |= kMotifDecorations;
		motif.decorations = setup.look == B_BORDERED_WINDOW_LOOK ? kMotifDecorationBorder : 0;
	}
	xcb_change_property(
		fConnection, XCB_PROP_MODE_REPLACE, fWindow, fAtoms[kMotifWmHints], fAtoms[kMotifWmHints], 32, 5, &motif);
}

void X11Window::_SetStrut()
{
	if (fRole != kDockWindowRole)
		return;
	// The top strip down to the window's bottom edge, across its width:
	// left, right, top, bottom, then the start and end of each along its
	// edge.
	uint32 bottom = uint32(std::max<int32>(_Device(fFrame.bottom + 1), 0));
	uint32 strut[12] = {0, 0, bottom, 0, 0, 0, 0, 0, uint32(std::max<int32>(_Device(fFrame.left), 0)),
		uint32(std::max<int32>(_Device(fFrame.right + 1) - 1, 0)), 0, 0};
	xcb_change_property(
		fConnection, XCB_PROP_MODE_REPLACE, fWindow, fAtoms[kNetWmStrutPartial], XCB_ATOM_CARDINAL, 32, 12, strut);
	xcb_change_property(
		fConnection, XCB_PROP_MODE_REPLACE, fWindow, fAtoms[kNetWmStrut], XCB_ATOM_CARDINAL, 32, 4, strut);
}

void X11Window::_SetIcon(const std::vector<DisplayIcon>& icons)
{
	// Each size as its width, its height and its pixels, one after another.
	std::vector<uint32> property;
	for (const DisplayIcon& icon : icons) {
		property.push_back(uint32(icon.width));
		property.push_back(uint32(icon.height));
		property.insert(property.end(), icon.pixels.begin(), icon.pixels.end());
	}
	if (property.empty()) {
		// A program without an icon: a plain generated one, a blue tile
		// with a lighter frame.
		property.resize(2 + kIconSize * kIconSize);
		property[0] = kIconSize;
		property[1] = kIconSize;
		for (int y = 0; y < kIconSize; y++) {
			for (int x = 0; x < kIconSize; x++) {
				bool edge = x < 2 || y < 2 || x >= kIconSize - 2 || y >= kIconSize - 2;
				property[2 + y * kIconSize + x] = edge ? 0xffc8d8f0u : 0xff3366a0u;
			}
		}
	}
	xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, fAtoms[kNetWmIcon], XCB_ATOM_CARDINAL, 32,
		uint32(property.size()), property.data());
}

void X11Window::_SetupKeyboard()
{
	if (!xkb_x11_setup_xkb_extension(fConnection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
			XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, NULL, NULL, NULL, NULL)) {
		return;
	}
	fKeyboardContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
	if (fKeyboardContext == NULL)
		return;
	fKeyboardDevice = xkb_x11_get_core_keyboard_device_id(fConnection);
	if (fKeyboardDevice < 0)
		return;
	// A held key repeats as presses alone, not as release and press pairs:
	// a program can then tell a repeat from a new press.
	uint32 repeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
	xcb_generic_error_t* error = NULL;
	free(xcb_xkb_per_client_flags_reply(
		fConnection, xcb_xkb_per_client_flags(fConnection, XCB_XKB_ID_USE_CORE_KBD, repeat, repeat, 0, 0, 0), &error));
	report_reply_error(error);
	fKeymap =
		xkb_x11_keymap_new_from_device(fKeyboardContext, fConnection, fKeyboardDevice, XKB_KEYMAP_COMPILE_NO_FLAGS);
	if (fKeymap != NULL)
		fKeyboardState = xkb_x11_state_new_from_device(fKeymap, fConnection, fKeyboardDevice);
}

int X11Window::FileDescriptor() const
{
	if (fConnection == NULL || xcb_connection_has_error(fConnection))
		return -1;
	return xcb_get_file_descriptor(fConnection);
}

int32 X11Window::ProcessEvents()
{
	if (fConnection == NULL)
		return 0;
	int32 count = 0;
	while (xcb_generic_event_t* event = xcb_poll_for_event(fConnection)) {
		_HandleEvent(event);
		free(event);
		count++;
	}
	if (xcb_connection_has_error(fConnection) && fWindow != 0) {
		// The server went away: the window cannot go on.
		fWindow = 0;
		const char* display = getenv("DISPLAY");
		fListener->DisplayLost(display != NULL ? display : "");
	}
	return count;
}

uint32 X11Window::_Modifiers(uint16 state) const
{
	uint32 modifiers = 0;
	if ((state & XCB_MOD_MASK_SHIFT) != 0)
		modifiers |= B_SHIFT_KEY;
	if ((state & XCB_MOD_MASK_CONTROL) != 0)
		modifiers |= B_COMMAND_KEY;
	if ((state & XCB_MOD_MASK_1) != 0)
		modifiers |= B_OPTION_KEY;
	if ((state & XCB_MOD_MASK_4) != 0)
		modifiers |= B_MENU_KEY;
	if ((state & XCB_MOD_MASK_LOCK) != 0)
		modifiers |= B_CAPS_LOCK;
	if ((state & XCB_MOD_MASK_2) != 0)
		modifiers |= B_NUM_LOCK;
	return modifiers;
}

uint32 X11Window::_Buttons(uint16 state)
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
	switch (event->response_type & 0x7f) {
		case 0:
			report_x_error(reinterpret_cast<xcb_generic_error_t*>(event));
			break;
		case XCB_EXPOSE: {
			auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
			// The logical pixels that hold the exposed device pixels.
			BPoint leftTop = _LogicalPoint(expose->x, expose->y);
			BPoint end = _LogicalPoint(expose->x + expose->width - 1, expose->y + expose->height - 1);
			fListener->DisplayExposed(BRect(leftTop, end));
			break;
		}
		case XCB_CONFIGURE_NOTIFY:
			_HandleConfigure(reinterpret_cast<xcb_configure_notify_event_t*>(event));
			break;
		case XCB_MAP_NOTIFY:
			fListener->DisplayMapped(true);
			break;
		case XCB_UNMAP_NOTIFY:
			fListener->DisplayMapped(false);
			break;
		case XCB_FOCUS_IN:
		case XCB_FOCUS_OUT: {
			auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
			if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB ||
				focus->detail == XCB_NOTIFY_DETAIL_POINTER) {
				break;
			}
			bool active = (event->response_type & 0x7f) == XCB_FOCUS_IN;
			// A key let go while another window has the focus is released
			// there: its next press here is no repeat.
			if (!active) {
				fKeysDown.reset();
				fKeysHeldAtFocus.reset();
			} else
				_TakeHeldKeys();
			fListener->DisplayActivated(active);
			break;
		}
		case XCB_BUTTON_PRESS:
		case XCB_BUTTON_RELEASE: {
			auto* button = reinterpret_cast<xcb_button_press_event_t*>(event);
			bool down = (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
			uint32 modifiers = _Modifiers(button->state);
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
			if (bit == 0)
				break;
			// A window manager gives a desk bar or the desktop no focus:
			// clicked, it takes the keyboard itself, so Tab goes on there.
			if (down && (fRole == kDockWindowRole || fRole == kDesktopWindowRole) && (fFlags & B_AVOID_FOCUS) == 0) {
				xcb_set_input_focus(fConnection, XCB_INPUT_FOCUS_POINTER_ROOT, fWindow, button->time);
				xcb_flush(fConnection);
			}
			if (down)
				fButtons |= bit;
			else
				fButtons &= ~bit;
			fListener->DisplayMouse(down ? DisplayListener::kMouseDown : DisplayListener::kMouseUp,
				_LogicalPoint(button->event_x, button->event_y), fButtons, modifiers, system_time());
			break;
		}
		case XCB_MOTION_NOTIFY: {
			auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
			fButtons = _Buttons(motion->state);
			fListener->DisplayMouse(DisplayListener::kMouseMoved, _LogicalPoint(motion->event_x, motion->event_y),
				fButtons, _Modifiers(motion->state), system_time());
			break;
		}
		case XCB_ENTER_NOTIFY:
		case XCB_LEAVE_NOTIFY: {
			auto* crossing = reinterpret_cast<xcb_enter_notify_event_t*>(event);
			if (crossing->mode != XCB_NOTIFY_MODE_NORMAL)
				break;
			bool enter = (event->response_type & 0x7f) == XCB_ENTER_NOTIFY;
			fListener->DisplayMouse(enter ? DisplayListener::kMouseEntered : DisplayListener::kMouseExited,
				_LogicalPoint(crossing->event_x, crossing->event_y), _Buttons(crossing->state),
				_Modifiers(crossing->state), system_time());
			break;
		}
		case XCB_KEY_PRESS:
		case XCB_KEY_RELEASE:
			_HandleKey(reinterpret_cast<xcb_key_press_event_t*>(event), (event->response_type & 0x7f) == XCB_KEY_PRESS);
			break;
		case XCB_CLIENT_MESSAGE: {
			auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
			if (message->type == fAtoms[kWmProtocols] && message->format == 32 &&
				message->data.data32[0] == fAtoms[kWmDeleteWindow]) {
				fListener->DisplayCloseRequested();
			}
			break;
		}
		default:
			break;
	}
}

void X11Window::_HandleConfigure(xcb_configure_notify_event_t* event)
{
	if (event->window != fWindow)
		return;
	int32 x = event->x;
	int32 y = event->y;
	// A real event is relative to the window manager's frame; only the
	// manager's synthetic one is in root coordinates.
	if ((event->response_type & 0x80) == 0) {
		xcb_generic_error_t* error = NULL;
		xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
			fConnection, xcb_translate_coordinates(fConnection, fWindow, fScreen->root, 0, 0), &error);
		report_reply_error(error);
		if (reply != NULL) {
			x = reply->dst_x;
			y = reply->dst_y;
			free(reply);
		}
	}
	x = _Logical(x);
	y = _Logical(y);
	BRect frame(x, y, x + _LogicalLength(event->width) - 1, y + _LogicalLength(event->height) - 1);
	if (event->width != fDeviceWidth || event->height != fDeviceHeight) {
		fDeviceWidth = event->width;
		fDeviceHeight = event->height;
		cairo_xcb_surface_set_size(fSurface, event->width, event->height);
	}
	fFrame = frame;
	fListener->DisplayConfigured(frame);
}

void X11Window::_TakeHeldKeys()
{
	xcb_generic_error_t* error = NULL;
	xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(fConnection, xcb_query_keymap(fConnection), &error);
	report_reply_error(error);
	if (reply == NULL)
		return;
	fKeysHeldAtFocus.reset();
	for (size_t code = 0; code < fKeysHeldAtFocus.size(); code++) {
		if ((reply->keys[code / 8] & (1 << (code % 8))) != 0)
			fKeysHeldAtFocus[code] = true;
	}
	free(reply);
	fKeysDown |= fKeysHeldAtFocus;
}

void X11Window::_HandleKey(xcb_key_press_event_t* event, bool down)
{
	uint32 modifiers = _Modifiers(event->state);
	if (fKeyboardState == NULL)
		return;
	xkb_keycode_t code = event->detail;
	bool repeat = down && fKeysDown[code];
	// Pressed before this window had the focus: nothing to let go here.
	bool heldRelease = !down && fKeysHeldAtFocus[code];
	fKeysDown[code] = down;
	if (!down)
		fKeysHeldAtFocus[code] = false;
	// Characters come without Control: with the command key held a program
	// still sees the letter.
	uint32 locked = event->state & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
	uint32 depressed = event->state & ~(locked | XCB_MOD_MASK_CONTROL) & 0xff;
	xkb_layout_index_t group = (event->state >> 13) & 3;
	xkb_state_update_mask(fKeyboardState, depressed, 0, locked, 0, 0, group);
	xkb_keysym_t sym = xkb_state_key_get_one_sym(fKeyboardState, code);

	uint32 modifierBits = ModifierKey(sym);
	if (modifierBits != 0) {
		uint32 now = down ? (fModifiers | modifiers | modifierBits) : ((fModifiers | modifiers) & ~modifierBits);
		if ((modifierBits & (B_CAPS_LOCK | B_NUM_LOCK)) != 0)
			now = modifiers ^ (down ? modifierBits : 0);
		fModifiers = now;
		fListener->DisplayModifiersChanged(now);
		return;
	}
	fModifiers = modifiers;
	if (heldRelease)
		return;

	std::string bytes;
	int32 key = int32(code) - 8;
	if (!SpecialKey(sym, &bytes, &key)) {
		char text[64] = {};
		int length = xkb_state_key_get_utf8(fKeyboardState, code, text, sizeof(text));
		if (length <= 0 || uint8(text[0]) < 0x20)
			return;
		bytes.assign(text, size_t(length));
	}
	int32 rawChar = uint8(bytes[0]);
	const xkb_keysym_t* plain = NULL;
	if (xkb_keymap_key_get_syms_by_level(fKeymap, code, group, 0, &plain) > 0) {
		uint32 character = xkb_keysym_to_utf32(plain[0]);
		if (character > 0 && character < 0x80 && bytes.size() == 1 && uint8(bytes[0]) >= 0x20)
			rawChar = int32(character);
	}
	DisplayKeySource source;
	char name[64] = "";
	xkb_keysym_get_name(sym, name, sizeof(name));
	source.symbol = sym;
	source.code = code;
	source.name = name;
	fListener->DisplayKey(down, bytes.c_str(), key, rawChar, modifiers, repeat, &source);
}

void X11Window::Map()
{
	if (fConnection == NULL)
		return;
	xcb_map_window(fConnection, fWindow);
	xcb_flush(fConnection);
}

void X11Window::Unmap()
{
	if (fConnection == NULL)
		return;
	xcb_unmap_window(fConnection, fWindow);
	xcb_flush(fConnection);
}

void X11Window::SetTitle(const char* title)
{
	if (fConnection == NULL || title == NULL)
		return;
	uint32 length = uint32(strlen(title));
	xcb_change_property(
		fConnection, XCB_PROP_MODE_REPLACE, fWindow, fAtoms[kNetWmName], fAtoms[kUtf8String], 8, length, title);
	xcb_icccm_set_wm_name(fConnection, fWindow, XCB_ATOM_STRING, 8, length, title);
	xcb_flush(fConnection);
}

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

void X11Window::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight, uint32 flags)
{
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
	fFlags = flags;
	if (fConnection == NULL)
		return;
	// The window manager sees device pixels.
	auto pixels = [this](float size) { return int32(std::clamp<float>((size + 1) * fScale, 1, kMaxSize)); };
	int32 width = _DeviceLength(fFrame.IntegerWidth() + 1);
	int32 height = _DeviceLength(fFrame.IntegerHeight() + 1);
	int32 minW = pixels(minWidth), maxW = pixels(maxWidth);
	int32 minH = pixels(minHeight), maxH = pixels(maxHeight);
	if ((flags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE)) != 0)
		minW = maxW = width;
	if ((flags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE)) != 0)
		minH = maxH = height;

	xcb_size_hints_t hints = {};
	// The position is the program's, and it places the content, not the
	// decorations: static gravity.
	xcb_icccm_size_hints_set_position(&hints, 1, _Device(fFrame.left), _Device(fFrame.top));
	hints.flags |= XCB_ICCCM_SIZE_HINT_P_POSITION;
	xcb_icccm_size_hints_set_size(&hints, 1, width, height);
	hints.flags |= XCB_ICCCM_SIZE_HINT_P_SIZE;
	xcb_icccm_size_hints_set_min_size(&hints, minW, minH);
	xcb_icccm_size_hints_set_max_size(&hints, maxW, maxH);
	xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
	xcb_icccm_set_wm_normal_hints(fConnection, fWindow, &hints);
	xcb_flush(fConnection);
}

void X11Window::SetTransientFor(uint32 window)
{
	if (fConnection == NULL || window == 0)
		return;
	xcb_window_t owner = window;
	xcb_icccm_set_wm_transient_for(fConnection, fWindow, owner);
	xcb_flush(fConnection);
}

void X11Window::Present(cairo_surface_t* backing, BRect rect)
{
	if (fSurface == NULL || backing == NULL)
		return;
	cairo_t* cr = cairo_create(fSurface);
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	// The backing image is at device resolution: its pixels go one to one,
	// over the device pixels that hold the logical ones.
	cairo_scale(cr, fScale, fScale);
	cairo_set_source_surface(cr, backing, 0, 0);
	cairo_identity_matrix(cr);
	double left = floor(rect.left * fScale);
	double top = floor(rect.top * fScale);
	cairo_rectangle(cr, left, top, ceil((rect.right + 1) * fScale) - left, ceil((rect.bottom + 1) * fScale) - top);
	cairo_fill(cr);
	cairo_destroy(cr);
}

BRect X11Window::ScreenFrameOf(const xcb_screen_t* screen, float scale)
{
	return BRect(0, 0, floorf(screen->width_in_pixels / scale) - 1, floorf(screen->height_in_pixels / scale) - 1);
}

int32 X11Window::_DeviceLength(int32 pixels) const
{
	return int32(ceilf(pixels * fScale));
}

int32 X11Window::_Logical(int32 device) const
{
	return int32(lroundf(device / fScale));
}

int32 X11Window::_LogicalLength(int32 device) const
{
	int32 pixels = std::max<int32>(1, _Logical(device));
	if (_DeviceLength(pixels) < device)
		pixels++;
	return pixels;
}

BPoint X11Window::_LogicalPoint(int32 x, int32 y) const
{
	return BPoint(floorf(x / fScale), floorf(y / fScale));
}

void X11Window::Flush()
{
	if (fSurface != NULL)
		cairo_surface_flush(fSurface);
	if (fConnection != NULL)
		xcb_flush(fConnection);
}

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
	_SendRootMessage(fAtoms[kNetActiveWindow], 1, XCB_CURRENT_TIME);
}

void X11Window::Minimize(bool minimize)
{
	if (fConnection == NULL)
		return;
	if (minimize)
		_SendRootMessage(fAtoms[kWmChangeState], XCB_ICCCM_WM_STATE_ICONIC, 0);
	else
		Map();
}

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
	xcb_generic_error_t* error = NULL;
	xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(fConnection,
		xcb_grab_pointer(fConnection, 0, fWindow, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
			XCB_CURRENT_TIME),
		&error);
	report_reply_error(error);
	bool grabbed = reply != NULL && reply->status == XCB_GRAB_STATUS_SUCCESS;
	free(reply);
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
	xcb_generic_error_t* error = NULL;
	xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(fConnection,
		xcb_grab_keyboard(fConnection, 0, fWindow, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), &error);
	report_reply_error(error);
	bool grabbed = reply != NULL && reply->status == XCB_GRAB_STATUS_SUCCESS;
	free(reply);
	return grabbed ? B_OK : B_BUSY;
}

BRect X11Window::ScreenFrame() const
{
	if (fScreen == NULL)
		return kFallbackScreenFrame;
	return ScreenFrameOf(fScreen, fScale);
}

bool X11Window::QueryPointer(BPoint* screenWhere, uint32* buttons)
{
	return fConnection != NULL && QueryPointerOf(fConnection, fWindow, fScale, screenWhere, buttons);
}

bool X11Window::QueryPointerOf(
	xcb_connection_t* connection, xcb_window_t window, float scale, BPoint* screenWhere, uint32* buttons)
{
	xcb_generic_error_t* error = NULL;
	xcb_query_pointer_reply_t* reply =
		xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), &error);
	report_reply_error(error);
	if (reply == NULL)
		return false;
	if (screenWhere != NULL)
		*screenWhere = BPoint(floorf(reply->root_x / scale), floorf(reply->root_y / scale));
	if (buttons != NULL)
		*buttons = _Buttons(reply->mask);
	free(reply);
	return true;
}

} // namespace BPrivate
