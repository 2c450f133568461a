/*
 * Connects to a Wayland compositor, binds the globals it offers and turns seat and output events
 * into WaylandInput records for the windows. Open() sets up the connection on the calling thread
 * and then starts a reader thread, whose loop dispatches the default queue, so the listeners run
 * there from then on and push what they make to the queue routed for the surface. The same thread
 * repeats held keys, sends selections and wakes windows whose own event queues have something to
 * dispatch. fRoutesLock guards the routes and the last focus, fOutputsLock the outputs; Close()
 * has to stop the reader before anything is destroyed.
 */
#include "display/wayland/WaylandConnection.h"

#include "display/wayland/WaylandDataDevice.h"
#include "display/wayland/WaylandSelections.h"
#include "display/wayland/WaylandWindow.h"

#include <InterfaceDefs.h>
#include <OS.h>

#include "display/wayland/LayerShell.h"
#include "fractional-scale-v1-client.h"
#include "primary-selection-unstable-v1-client.h"
#include "viewporter-client.h"
#include "xdg-activation-v1-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <linux/input-event-codes.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr const char* kReaderName = "display reader";
// The cursor theme's size at scale 1.
constexpr int32 kCursorSize = 24;

// Binds at the lower of the two versions, since asking for more than is offered is a protocol
// error: offered 6 and wanted 4 binds 4. The wanted version is also a cap for the listeners, as a
// later one may send events they have no entry for.
template <typename T>
T* Bind(wl_registry* registry, uint32 name, const wl_interface* interface, uint32 offered, uint32 wanted)
{
	return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// Answered on the reader thread once it runs, so a window busy on its own thread does not make the
// program look hung to the compositor.
void Ping(void*, xdg_wm_base* base, uint32 serial)
{
	xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener kWmBaseListener = {Ping};

// What the client library says (a protocol error, with the compositor's
// words for it), one line each, as X errors are.
void LogLine(const char* format, va_list arguments)
{
	char line[1024];
	// A longer message is cut at 1023 characters. Line ends at its tail are taken off below
	// because the print adds its own.
	vsnprintf(line, sizeof(line), format, arguments);
	size_t length = strlen(line);
	while (length > 0 && line[length - 1] == '\n')
		line[--length] = '\0';
	fprintf(stderr, "Wayland: %s\n", line);
}

// Any other button, a side button for example, gives 0, at which the button listener drops the
// event.
uint32 ButtonBit(uint32 button)
{
	switch (button) {
		case BTN_LEFT:
			return B_PRIMARY_MOUSE_BUTTON;
		case BTN_RIGHT:
			return B_SECONDARY_MOUSE_BUTTON;
		case BTN_MIDDLE:
			return B_TERTIARY_MOUSE_BUTTON;
		default:
			return 0;
	}
}

} // namespace

const wl_registry_listener WaylandConnection::kRegistryListener = {_Global, _GlobalRemove};

const wl_output_listener WaylandConnection::kOutputListener = {
	// geometry
	[](void* data, wl_output* output, int32 x, int32 y, int32, int32, int32, const char*, const char*, int32) {
		auto* self = static_cast<WaylandConnection*>(data);
		std::lock_guard<std::mutex> lock(self->fOutputsLock);
		for (Output& known : self->fOutputs) {
			if (known.output == output) {
				known.x = x;
				known.y = y;
			}
		}
	},
	// mode
	[](void* data, wl_output* output, uint32 flags, int32 width, int32 height, int32) {
		// An output may list modes it is not in. Only the current one gives the size, in unscaled
		// pixels, that ScreenFrame() works from.
		if ((flags & WL_OUTPUT_MODE_CURRENT) == 0)
			return;
		auto* self = static_cast<WaylandConnection*>(data);
		std::lock_guard<std::mutex> lock(self->fOutputsLock);
		for (Output& known : self->fOutputs) {
			if (known.output == output) {
				known.width = width;
				known.height = height;
			}
		}
	},
	// done: what changed of an output, its scale among it, is told to
	// every window, which looks again at the outputs it is on
	[](void* data, wl_output*) {
		auto* self = static_cast<WaylandConnection*>(data);
		std::lock_guard<std::mutex> lock(self->fRoutesLock);
		for (auto& route : self->fRoutes) {
			WaylandInput input;
			input.kind = WaylandInput::kOutputChanged;
			route.second.input->Push(std::move(input));
		}
	},
	// scale
	[](void* data, wl_output* output, int32 factor) {
		auto* self = static_cast<WaylandConnection*>(data);
		std::lock_guard<std::mutex> lock(self->fOutputsLock);
		// A factor below 1 is kept as 1, since ScreenFrame() divides by it.
		for (Output& known : self->fOutputs) {
			if (known.output == output)
				known.scale = std::max(1, factor);
		}
	},
	// name, description
	[](void*, wl_output*, const char*) {},
	[](void*, wl_output*, const char*) {},
};

const wl_seat_listener WaylandConnection::kSeatListener = {
	_Capabilities,
	[](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener WaylandConnection::kPointerListener = {
	// enter
	[](void* data, wl_pointer*, uint32 serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
		auto* self = static_cast<WaylandConnection*>(data);
		// Two serials are kept: fLatestSerial follows enters, buttons and keys in both directions,
		// while fLastSerial changes only when a button or key goes down.
		self->fLatestSerial = serial;
		self->fPointerFocus = surface;
		// Floored rather than cut toward zero, so a point belongs to the pixel it lies in: 10.75
		// gives 10 and -0.25 gives -1.
		self->fPointerWhere = BPoint(floorf(wl_fixed_to_double(x)), floorf(wl_fixed_to_double(y)));
		WaylandInput input;
		input.kind = WaylandInput::kPointerEnter;
		input.where = self->fPointerWhere;
		input.buttons = self->fButtons;
		input.modifiers = self->_Modifiers();
		input.serial = serial;
		self->_Push(surface, std::move(input));
	},
	// leave
	[](void* data, wl_pointer*, uint32, wl_surface* surface) {
		auto* self = static_cast<WaylandConnection*>(data);
		WaylandInput input;
		input.kind = WaylandInput::kPointerLeave;
		input.where = self->fPointerWhere;
		input.buttons = self->fButtons;
		input.modifiers = self->_Modifiers();
		self->_Push(surface, std::move(input));
		// Cleared only while the focus is still the surface left, so that a focus already moved to
		// another surface stays.
		if (self->fPointerFocus == surface)
			self->fPointerFocus = NULL;
	},
	// motion
	[](void* data, wl_pointer*, uint32, wl_fixed_t x, wl_fixed_t y) {
		auto* self = static_cast<WaylandConnection*>(data);
		self->fPointerWhere = BPoint(floorf(wl_fixed_to_double(x)), floorf(wl_fixed_to_double(y)));
		WaylandInput input;
		input.kind = WaylandInput::kPointerMotion;
		input.where = self->fPointerWhere;
		input.buttons = self->fButtons;
		input.modifiers = self->_Modifiers();
		self->_Push(self->fPointerFocus, std::move(input));
	},
	// button
	[](void* data, wl_pointer*, uint32 serial, uint32, uint32 button, uint32 state) {
		auto* self = static_cast<WaylandConnection*>(data);
		uint32 bit = ButtonBit(button);
		if (bit == 0)
			return;
		bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
		self->fLatestSerial = serial;
		// The button state is changed before the input is built, so a press arrives with its own
		// bit set and a release with it clear.
		if (down) {
			self->fButtons |= bit;
			self->fLastSerial = serial;
		} else
			self->fButtons &= ~bit;
		WaylandInput input;
		input.kind = WaylandInput::kButton;
		input.down = down;
		input.where = self->fPointerWhere;
		input.buttons = self->fButtons;
		input.modifiers = self->_Modifiers();
		input.serial = serial;
		self->_Push(self->fPointerFocus, std::move(input));
	},
	// axis: a notch is 10 units, as the compositors send a wheel's
	[](void* data, wl_pointer*, uint32, uint32 axis, wl_fixed_t value) {
		auto* self = static_cast<WaylandConnection*>(data);
		if (self->fWheelDiscrete)
			return;
		// Smooth scrolling gives fractions of a notch: 15 units are 1.5. They add up until the
		// frame event sends them as one input.
		float notches = float(wl_fixed_to_double(value) / 10);
		if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
			self->fWheelY += notches;
		else
			self->fWheelX += notches;
	},
	// frame: what the axis events of one motion of the wheel add up to
	[](void* data, wl_pointer*) {
		auto* self = static_cast<WaylandConnection*>(data);
		if (self->fWheelX != 0 || self->fWheelY != 0) {
			WaylandInput input;
			input.kind = WaylandInput::kWheel;
			input.dx = self->fWheelX;
			input.dy = self->fWheelY;
			input.modifiers = self->_Modifiers();
			self->_Push(self->fPointerFocus, std::move(input));
		}
		// Reset whether or not something was sent, so the next frame starts from nothing and
		// decides anew whether it is discrete or smooth.
		self->fWheelX = self->fWheelY = 0;
		self->fWheelDiscrete = false;
	},
	// axis_source
	[](void*, wl_pointer*, uint32) {},
	// axis_stop
	[](void*, wl_pointer*, uint32, uint32) {},
	// axis_discrete: whole notches, where the wheel has them
	[](void* data, wl_pointer*, uint32 axis, int32 discrete) {
		auto* self = static_cast<WaylandConnection*>(data);
		// The first discrete event of a frame throws away the smooth values added before it, and
		// axis events after it are ignored. A notch sent as axis 10 and discrete 1, in either
		// order, therefore counts as 1 and not 2.
		if (!self->fWheelDiscrete)
			self->fWheelX = self->fWheelY = 0;
		self->fWheelDiscrete = true;
		if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
			self->fWheelY += float(discrete);
		else
			self->fWheelX += float(discrete);
	},
	// axis_value120, not sent at the version bound
	[](void*, wl_pointer*, uint32, int32) {},
};

const wl_keyboard_listener WaylandConnection::kKeyboardListener = {
	// keymap
	[](void* data, wl_keyboard*, uint32 format, int32 fd, uint32 size) {
		auto* self = static_cast<WaylandConnection*>(data);
		// The descriptor is ours to close whatever the format is; _Keymap() only maps it and
		// leaves it open.
		if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
			self->_Keymap(fd, size);
		close(fd);
	},
	// enter
	[](void* data, wl_keyboard*, uint32 serial, wl_surface* surface, wl_array* keys) {
		auto* self = static_cast<WaylandConnection*>(data);
		self->fLatestSerial = serial;
		self->fKeyboardFocus = surface;
		// A key repeating in the window before does not go on in the new one, which learns what is
		// down from the held set and gets no press for it.
		self->fRepeatCode = 0;
		WaylandInput input;
		input.kind = WaylandInput::kKeyboardEnter;
		input.serial = serial;
		input.modifiers = self->_Modifiers();
		const uint32* key = static_cast<const uint32*>(keys->data);
		for (size_t i = 0; i < keys->size / sizeof(uint32); i++) {
			// The protocol sends evdev codes, and XKB's are higher by 8: key 30 is marked at 38. A
			// code beyond the end of the set is left out.
			if (key[i] + 8 < input.held.size())
				input.held[key[i] + 8] = true;
		}
		self->_Push(surface, std::move(input));
	},
	// leave
	[](void* data, wl_keyboard*, uint32, wl_surface* surface) {
		auto* self = static_cast<WaylandConnection*>(data);
		self->fRepeatCode = 0;
		WaylandInput input;
		input.kind = WaylandInput::kKeyboardLeave;
		self->_Push(surface, std::move(input));
		if (self->fKeyboardFocus == surface)
			self->fKeyboardFocus = NULL;
	},
	// key
	[](void* data, wl_keyboard*, uint32 serial, uint32, uint32 key, uint32 state) {
		static_cast<WaylandConnection*>(data)->_Key(serial, key + 8, state == WL_KEYBOARD_KEY_STATE_PRESSED);
	},
	// modifiers
	[](void* data, wl_keyboard*, uint32, uint32 depressed, uint32 latched, uint32 locked, uint32 group) {
		auto* self = static_cast<WaylandConnection*>(data);
		if (self->fState == NULL)
			return;
		xkb_state_update_mask(self->fState, depressed, latched, locked, 0, 0, group);
		xkb_mod_index_t control = xkb_keymap_mod_get_index(self->fKeymap, XKB_MOD_NAME_CTRL);
		// fPlainState gets the same modifiers without Control, so that _Translate() finds the
		// character and not a control code: Control with C gives "c" and not the byte 3. With
		// Control at index 2 the mask clears bit 4 and keeps the rest; a keymap without Control
		// has nothing to clear.
		xkb_mod_mask_t noControl = control != XKB_MOD_INVALID ? ~(xkb_mod_mask_t(1) << control) : ~xkb_mod_mask_t(0);
		xkb_state_update_mask(
			self->fPlainState, depressed & noControl, latched & noControl, locked & noControl, 0, 0, group);
		WaylandInput input;
		input.kind = WaylandInput::kModifiers;
		input.modifiers = self->_Modifiers();
		self->_Push(self->fKeyboardFocus, std::move(input));
	},
	// repeat_info
	[](void* data, wl_keyboard*, int32 rate, int32 delay) {
		auto* self = static_cast<WaylandConnection*>(data);
		// The rate is in repeats a second and the delay in milliseconds. At a rate of 0, _Key()
		// starts no repeat.
		self->fRepeatRate = std::max(0, rate);
		self->fRepeatDelay = std::max(0, delay);
	},
};

// The repeat values hold until the keyboard reports its own. The wake descriptor is nonblocking,
// so a write from Close() or Flush() cannot hang, and close-on-exec, so programs started from here
// do not inherit it.
WaylandConnection::WaylandConnection()
	: fDisplay(NULL),
	  fRegistry(NULL),
	  fCompositor(NULL),
	  fSubcompositor(NULL),
	  fShm(NULL),
	  fWmBase(NULL),
	  fDecorationManager(NULL),
	  fLayerShell(NULL),
	  fActivation(NULL),
	  fViewporter(NULL),
	  fFractionalScale(NULL),
	  fDataDeviceManager(NULL),
	  fPrimarySelection(NULL),
	  fSeat(NULL),
	  fSeatVersion(0),
	  fDataDevice(NULL),
	  fSelections(NULL),
	  fBroken(false),
	  fPointer(NULL),
	  fKeyboard(NULL),
	  fPointerFocus(NULL),
	  fKeyboardFocus(NULL),
	  fButtons(0),
	  fWheelX(0),
	  fWheelY(0),
	  fWheelDiscrete(false),
	  fXkb(NULL),
	  fKeymap(NULL),
	  fState(NULL),
	  fPlainState(NULL),
	  fRepeatRate(25),
	  fRepeatDelay(600),
	  fRepeatCode(0),
	  fNextRepeat(0),
	  fLastSerial(0),
	  fLatestSerial(0),
	  fStopping(false),
	  fWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
	  fLastFocus(0),
	  fCursorSurface(NULL)
{}

WaylandConnection::~WaylandConnection()
{
	Close(true);
}

// Each failure leaves its reason in fFailure and fDisplay NULL, at which Close() returns early.
// The listeners run on the calling thread during the round trips, before the reader exists.
bool WaylandConnection::Open()
{
	const char* name = getenv("WAYLAND_DISPLAY");
	if (name == NULL || name[0] == '\0') {
		fFailure = "cannot open display: WAYLAND_DISPLAY is not set";
		return false;
	}
	fName = name;
	wl_log_set_handler_client(LogLine);
	// wl_display_connect opens its socket close-on-exec.
	fDisplay = wl_display_connect(NULL);
	if (fDisplay == NULL) {
		fFailure = "cannot open display " + fName;
		return false;
	}
	fRegistry = wl_display_get_registry(fDisplay);
	wl_registry_add_listener(fRegistry, &kRegistryListener, this);
	// The globals, then what the outputs and the seat say of themselves.
	if (wl_display_roundtrip(fDisplay) < 0 || wl_display_roundtrip(fDisplay) < 0) {
		fFailure = "cannot open display " + fName;
		wl_display_disconnect(fDisplay);
		fDisplay = NULL;
		return false;
	}
	// Only these three are required. Another global's pointer stays NULL when the compositor does
	// not offer it, so code that uses one has to check first.
	if (fCompositor == NULL || fShm == NULL || fWmBase == NULL) {
		fFailure = "cannot open display " + fName + ": the compositor has no xdg-shell";
		wl_display_disconnect(fDisplay);
		fDisplay = NULL;
		return false;
	}
	if (fDataDeviceManager != NULL && fSeat != NULL)
		fDataDevice = new WaylandDataDevice(this, fDataDeviceManager, fSeat);
	// Made even without a seat, because _Read() uses it unchecked, while it does check
	// fDataDevice. The thread starts last since its loop uses both objects from its first turn.
	fSelections = new WaylandSelections(this, fSeat != NULL ? fPrimarySelection : NULL);
	fReader = std::thread(&WaylandConnection::_Read, this);
	return true;
}

// Close(false) ends only the reader and leaves the connection and its proxies in place; a later
// Close(true), as in the destructor, destroys them. Repeated calls pass through, as a joined
// thread is no longer joinable and fDisplay is NULL after a full close. It must not run on the
// reader thread, which cannot join itself.
void WaylandConnection::Close(bool disconnect)
{
	if (fReader.joinable()) {
		// Set before the write, so that the reader finds it when the write wakes it from poll().
		// Without the write it could sleep on with no event to end the wait.
		fStopping = true;
		uint64_t one = 1;
		ssize_t written = write(fWake.Get(), &one, sizeof(one));
		(void)written;
		fReader.join();
	}
	if (!disconnect || fDisplay == NULL)
		return;
	// These two go first, while the seat and the managers they were made with still exist.
	delete fSelections;
	fSelections = NULL;
	delete fDataDevice;
	fDataDevice = NULL;
	for (auto& theme : fCursorThemes) {
		if (theme.second != NULL)
			wl_cursor_theme_destroy(theme.second);
	}
	fCursorThemes.clear();
	if (fCursorSurface != NULL)
		wl_surface_destroy(fCursorSurface);
	if (fPointer != NULL)
		wl_pointer_destroy(fPointer);
	if (fKeyboard != NULL)
		wl_keyboard_destroy(fKeyboard);
	for (Output& output : fOutputs)
		wl_output_destroy(output.output);
	fOutputs.clear();
	// The globals, as proxies: none of them is asked to end anything.
	void* globals[] = {fSeat, fPrimarySelection, fDataDeviceManager, fFractionalScale, fViewporter, fActivation,
		fLayerShell, fDecorationManager, fWmBase, fShm, fSubcompositor, fCompositor, fRegistry};
	for (void* global : globals) {
		if (global != NULL)
			wl_proxy_destroy(static_cast<wl_proxy*>(global));
	}
	if (fState != NULL)
		xkb_state_unref(fState);
	if (fPlainState != NULL)
		xkb_state_unref(fPlainState);
	if (fKeymap != NULL)
		xkb_keymap_unref(fKeymap);
	if (fXkb != NULL)
		xkb_context_unref(fXkb);
	// Comes after the proxies are destroyed, since destroying a proxy still uses the display it
	// belongs to.
	wl_display_disconnect(fDisplay);
	fDisplay = NULL;
}

// Called for each global during Open() and again on the reader thread when one appears later. The
// number that ends each Bind() is the highest version the code is written for. Only the first seat
// is used, while every output is added to the list.
void WaylandConnection::_Global(void* data, wl_registry* registry, uint32 name, const char* interface, uint32 version)
{
	auto* self = static_cast<WaylandConnection*>(data);
	std::string kind = interface;
	if (kind == wl_compositor_interface.name)
		self->fCompositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
	else if (kind == wl_subcompositor_interface.name)
		self->fSubcompositor = Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
	else if (kind == wl_shm_interface.name)
		self->fShm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
	else if (kind == xdg_wm_base_interface.name) {
		self->fWmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
		xdg_wm_base_add_listener(self->fWmBase, &kWmBaseListener, self);
	} else if (kind == zxdg_decoration_manager_v1_interface.name)
		self->fDecorationManager =
			Bind<zxdg_decoration_manager_v1>(registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
	else if (kind == zwlr_layer_shell_v1_interface.name)
		self->fLayerShell = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
	else if (kind == xdg_activation_v1_interface.name)
		self->fActivation = Bind<xdg_activation_v1>(registry, name, &xdg_activation_v1_interface, version, 1);
	else if (kind == wp_viewporter_interface.name)
		self->fViewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
	else if (kind == wp_fractional_scale_manager_v1_interface.name)
		self->fFractionalScale =
			Bind<wp_fractional_scale_manager_v1>(registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
	else if (kind == wl_data_device_manager_interface.name)
		self->fDataDeviceManager =
			Bind<wl_data_device_manager>(registry, name, &wl_data_device_manager_interface, version, 3);
	else if (kind == zwp_primary_selection_device_manager_v1_interface.name)
		self->fPrimarySelection = Bind<zwp_primary_selection_device_manager_v1>(
			registry, name, &zwp_primary_selection_device_manager_v1_interface, version, 1);
	else if (kind == wl_seat_interface.name && self->fSeat == NULL) {
		// Kept as the version really bound, the same minimum Bind() takes. The cap of 7 matters to
		// the wheel: from version 8 whole notches come as axis_value120 in place of axis_discrete.
		self->fSeatVersion = std::min(version, 7u);
		self->fSeat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 7);
		wl_seat_add_listener(self->fSeat, &kSeatListener, self);
	} else if (kind == wl_output_interface.name) {
		Output output;
		output.name = name;
		output.output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
		// Listening before the entry is in the list loses nothing, as the output's events are
		// dispatched only after this callback returns. Version 2 is the one that brings the scale
		// and done events.
		wl_output_add_listener(output.output, &kOutputListener, self);
		std::lock_guard<std::mutex> lock(self->fOutputsLock);
		self->fOutputs.push_back(output);
	}
}

// The name is the registry's number for a global, so the removal of something other than an output
// finds no match and changes nothing. The return right after the erase is needed, because the
// iterator is no longer valid then.
void WaylandConnection::_GlobalRemove(void* data, wl_registry*, uint32 name)
{
	auto* self = static_cast<WaylandConnection*>(data);
	std::lock_guard<std::mutex> lock(self->fOutputsLock);
	for (auto it = self->fOutputs.begin(); it != self->fOutputs.end(); ++it) {
		if (it->name == name) {
			wl_output_destroy(it->output);
			self->fOutputs.erase(it);
			return;
		}
	}
}

void WaylandConnection::_Capabilities(void* data, wl_seat* seat, uint32 capabilities)
{
	// The seat has no devices until one exists, and its devices come and go.
	auto* self = static_cast<WaylandConnection*>(data);
	// The event carries the whole set of devices, not a change, so comparing it with the proxies
	// held shows what came or went. The same set sent again does nothing.
	bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
	bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
	if (pointer && self->fPointer == NULL) {
		self->fPointer = wl_seat_get_pointer(seat);
		wl_pointer_add_listener(self->fPointer, &kPointerListener, self);
	} else if (!pointer && self->fPointer != NULL) {
		wl_pointer_destroy(self->fPointer);
		self->fPointer = NULL;
		self->fPointerFocus = NULL;
		// No release will come from a pointer that is gone, so a button held at that moment must
		// not stay set in later input.
		self->fButtons = 0;
	}
	if (keyboard && self->fKeyboard == NULL) {
		self->fKeyboard = wl_seat_get_keyboard(seat);
		wl_keyboard_add_listener(self->fKeyboard, &kKeyboardListener, self);
	} else if (!keyboard && self->fKeyboard != NULL) {
		wl_keyboard_destroy(self->fKeyboard);
		self->fKeyboard = NULL;
		self->fRepeatCode = 0;
		// The window that had the keys hears that they went.
		if (self->fKeyboardFocus != NULL) {
			WaylandInput input;
			input.kind = WaylandInput::kKeyboardLeave;
			// Has to come before the focus is cleared, since _Push() drops input for a NULL
			// surface.
			self->_Push(self->fKeyboardFocus, std::move(input));
			self->fKeyboardFocus = NULL;
		}
	}
}

// Compiles the new keymap before letting go of the old one: when mapping or compiling fails, the
// old keymap and both its states stay in use.
void WaylandConnection::_Keymap(int fd, uint32 size)
{
	void* map = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
	if (map == MAP_FAILED)
		return;
	if (fXkb == NULL)
		fXkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
	fCompose.Open(fXkb);
	// The size may count a null byte at the end of the text. strnlen() keeps it out of what is
	// parsed, and stops at the size if there is none.
	xkb_keymap* keymap = fXkb != NULL
		? xkb_keymap_new_from_buffer(fXkb, static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size),
			  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
		: NULL;
	munmap(map, size);
	if (keymap == NULL)
		return;
	if (fState != NULL)
		xkb_state_unref(fState);
	if (fPlainState != NULL)
		xkb_state_unref(fPlainState);
	if (fKeymap != NULL)
		xkb_keymap_unref(fKeymap);
	fKeymap = keymap;
	// Both states start with no modifier down and are filled by the next modifiers event.
	fState = xkb_state_new(keymap);
	fPlainState = xkb_state_new(keymap);
}

// Control is reported as Command, Alt as Option and the logo key as Menu, so Shift with Control
// gives B_SHIFT_KEY | B_COMMAND_KEY. Before a keymap has come the answer is 0.
uint32 WaylandConnection::_Modifiers()
{
	if (fState == NULL)
		return 0;
	struct {
		const char* name;
		uint32 bits;
	} const kModifiers[] = {{XKB_MOD_NAME_SHIFT, B_SHIFT_KEY}, {XKB_MOD_NAME_CTRL, B_COMMAND_KEY},
		{XKB_MOD_NAME_ALT, B_OPTION_KEY}, {XKB_MOD_NAME_LOGO, B_MENU_KEY}, {XKB_MOD_NAME_CAPS, B_CAPS_LOCK},
		{XKB_MOD_NAME_NUM, B_NUM_LOCK}};
	uint32 modifiers = 0;
	for (const auto& modifier : kModifiers) {
		// A modifier the keymap does not have gives -1, which a test for nonzero would take as
		// held.
		if (xkb_state_mod_name_is_active(fState, modifier.name, XKB_STATE_MODS_EFFECTIVE) > 0)
			modifiers |= modifier.bits;
	}
	return modifiers;
}

// Looks at a key in two ways: the symbol and text follow the modifiers except Control, and the
// plain character is the one at the lowest level of the key's layout, with no modifier at all. On
// a US layout, Shift and Control with A give the symbol A, the text "A" and the plain "a". Without
// a keymap the key comes back as constructed.
XkbKey WaylandConnection::_Translate(uint32 code)
{
	XkbKey key;
	if (fState == NULL)
		return key;
	key.symbol = xkb_state_key_get_one_sym(fPlainState, code);
	char text[64] = {};
	int length = xkb_state_key_get_utf8(fPlainState, code, text, sizeof(text));
	// The length returned is that of the full text even when the buffer was too small, so it is
	// limited to the 63 bytes that fit before the null. A negative length gives an empty text.
	key.text.assign(text, length > 0 ? size_t(std::min<int>(length, sizeof(text) - 1)) : 0);
	const xkb_keysym_t* plain = NULL;
	xkb_layout_index_t layout = xkb_state_key_get_layout(fState, code);
	if (layout != XKB_LAYOUT_INVALID && xkb_keymap_key_get_syms_by_level(fKeymap, code, layout, 0, &plain) > 0)
		key.plain = xkb_keysym_to_utf32(plain[0]);
	return key;
}

// Takes XKB's code, with the 8 already added. Keys that come before a keymap are dropped, as they
// cannot be translated.
void WaylandConnection::_Key(uint32 serial, uint32 code, bool down)
{
	if (fState == NULL)
		return;
	fLatestSerial = serial;
	if (down)
		fLastSerial = serial;
	WaylandInput input;
	input.kind = WaylandInput::kKey;
	input.down = down;
	input.code = code;
	input.key = _Translate(code);
	input.modifiers = _Modifiers();
	input.serial = serial;
	// Modifier keys pass through a sequence without touching it; a key
	// with Control held is a command, not part of a character.
	if (down && KeyTracker::ModifierKey(input.key.symbol) == 0 && (input.modifiers & B_COMMAND_KEY) == 0)
		fCompose.Feed(&input.key);
	_Push(fKeyboardFocus, std::move(input));
	// The compositor leaves repeating a held key to us.
	if (down && fRepeatRate > 0 && xkb_keymap_key_repeats(fKeymap, code)) {
		// Only the key pressed last repeats: hold A, then B, and B takes over; letting go of A
		// changes nothing, and letting go of B does not bring A back. The delay goes from
		// milliseconds to microseconds, 600 to 600000.
		fRepeatCode = code;
		fNextRepeat = system_time() + bigtime_t(fRepeatDelay) * 1000;
	} else if (!down && code == fRepeatCode)
		fRepeatCode = 0;
}

int WaylandConnection::_RepeatTimeout()
{
	if (fRepeatCode == 0 || fKeyboardFocus == NULL)
		return -1;
	bigtime_t wait = fNextRepeat - system_time();
	// Rounded up, so that poll() does not return before the repeat is due: 1500 microseconds wait
	// 2 ms. Rounded down, the last 500 would become 0 and the loop would spin.
	return wait <= 0 ? 0 : int((wait + 999) / 1000);
}

// Runs on each full turn of the loop, whatever ended the wait, so it checks the time itself. The
// key is translated anew, which lets a Shift pressed meanwhile change the character, but unlike
// the press it is not fed to fCompose. At 25 a second the next one is due 40000 microseconds on.
void WaylandConnection::_Repeat()
{
	if (fRepeatCode == 0 || fKeyboardFocus == NULL || system_time() < fNextRepeat)
		return;
	WaylandInput input;
	input.kind = WaylandInput::kKey;
	input.down = true;
	input.code = fRepeatCode;
	input.key = _Translate(fRepeatCode);
	input.modifiers = _Modifiers();
	_Push(fKeyboardFocus, std::move(input));
	// A slow window gets no backlog of repeats: the next one is a step
	// from now.
	fNextRepeat = system_time() + 1000000 / fRepeatRate;
}

void WaylandConnection::_Push(wl_surface* surface, WaylandInput input)
{
	if (surface == NULL)
		return;
	// Held through the push, so Unroute() waits for a push under way, and once it returns no
	// further input reaches that queue through the routes.
	std::lock_guard<std::mutex> lock(fRoutesLock);
	_PushTo(surface, std::move(input));
}

// Needs fRoutesLock held. Input for a surface without a route is dropped, as events can still
// arrive for a window that has just gone.
void WaylandConnection::_PushTo(wl_surface* surface, WaylandInput input)
{
	auto found = fRoutes.find(surface);
	if (found == fRoutes.end())
		return;
	// Keyboard focus or a button, pressed or released, makes this the window that FocusedHandle()
	// prefers.
	if (input.kind == WaylandInput::kKeyboardEnter || input.kind == WaylandInput::kButton)
		fLastFocus = WaylandWindow::HandleOf(found->second.window);
	if (input.kind == WaylandInput::kPointerEnter) {
		static const char* const kPlain[] = {"left_ptr", "default", NULL};
		// A surface has to set its cursor anew after each enter, with the serial of that enter.
		// ShowCursor() takes fCursorLock while fRoutesLock is held here, so code holding
		// fCursorLock must not go on to take fRoutesLock.
		ShowCursor(kPlain, input.serial, WaylandWindow::ScaleOf(found->second.window));
	}
	input.surface = surface;
	found->second.input->Push(std::move(input));
}

// Replaces an earlier route of the same surface. Only the pointers are kept, so the window, its
// input queue and its event queue must live until Unroute() has returned.
void WaylandConnection::Route(wl_surface* surface, WaylandWindow* window, Queue* input, wl_event_queue* queue)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	fRoutes[surface] = Routing{window, input, queue};
}

void WaylandConnection::Unroute(wl_surface* surface)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	fRoutes.erase(surface);
}

bool WaylandConnection::IsRouted(wl_surface* surface)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	return fRoutes.count(surface) != 0;
}

size_t WaylandConnection::CountRoutes()
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	return fRoutes.size();
}

// Hands the lock to the caller still held, also when it returns NULL, so that the window found
// cannot be unrouted while it is used. Until the caller lets go it must not call IsRouted(),
// Route() or others that take the same lock, which is not recursive.
WaylandWindow* WaylandConnection::WindowOf(uint64 handle, std::unique_lock<std::mutex>* lock)
{
	*lock = std::unique_lock<std::mutex>(fRoutesLock);
	for (auto& route : fRoutes) {
		if (WaylandWindow::HandleOf(route.second.window) == handle)
			return route.second.window;
	}
	return NULL;
}

// The last focus counts only while some route still leads to it, since its window may have closed.
// The answer is 0 when nothing but popups is left, or nothing at all.
uint64 WaylandConnection::FocusedHandle()
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	for (auto& route : fRoutes) {
		if (WaylandWindow::HandleOf(route.second.window) == fLastFocus)
			return fLastFocus;
	}
	// Else any normal window of ours.
	for (auto& route : fRoutes) {
		if (!WaylandWindow::IsPopupWindow(route.second.window))
			return WaylandWindow::HandleOf(route.second.window);
	}
	return 0;
}

// With orFirst, a NULL output stands for the first one known. An output not in the list gives 1.
int32 WaylandConnection::OutputScale(wl_output* output, bool orFirst)
{
	std::lock_guard<std::mutex> lock(fOutputsLock);
	if (orFirst && output == NULL && !fOutputs.empty())
		return fOutputs[0].scale;
	for (const Output& known : fOutputs) {
		if (known.output == output)
			return known.scale;
	}
	return 1;
}

// The first output's size divided by its scale, less 1 because a BRect includes its right and
// bottom edges: 3840 by 2160 at scale 2 gives 0, 0, 1919, 1079. Until a size is known, a screen of
// 1280 by 1024 is assumed.
BRect WaylandConnection::ScreenFrame()
{
	std::lock_guard<std::mutex> lock(fOutputsLock);
	if (fOutputs.empty() || fOutputs[0].width <= 0 || fOutputs[0].height <= 0)
		return BRect(0, 0, 1279, 1023);
	const Output& output = fOutputs[0];
	return BRect(0, 0, ceilf(float(output.width) / output.scale) - 1, ceilf(float(output.height) / output.scale) - 1);
}

// The names end with NULL and are tried in order until the theme has one. The requests are only
// queued here: the reader flushes them before it next waits, and another thread needs Flush() to
// send them at once.
void WaylandConnection::ShowCursor(const char* const* names, uint32 serial, int32 scale)
{
	if (fPointer == NULL || fShm == NULL)
		return;
	std::lock_guard<std::mutex> lock(fCursorLock);
	// One theme is kept for each scale. A load that failed leaves NULL in the map and is tried
	// again at the next call.
	wl_cursor_theme*& theme = fCursorThemes[scale];
	if (theme == NULL) {
		const char* size = getenv("XCURSOR_SIZE");
		int32 pixels = size != NULL && atoi(size) > 0 ? atoi(size) : kCursorSize;
		theme = wl_cursor_theme_load(getenv("XCURSOR_THEME"), pixels * scale, fShm);
	}
	wl_cursor* cursor = NULL;
	for (const char* const* name = names; theme != NULL && *name != NULL && cursor == NULL; name++)
		cursor = wl_cursor_theme_get_cursor(theme, *name);
	if (cursor == NULL || cursor->image_count == 0) {
		// No theme: the compositor's own shape.
		return;
	}
	wl_cursor_image* image = cursor->images[0];
	wl_buffer* buffer = wl_cursor_image_get_buffer(image);
	if (fCursorSurface == NULL)
		fCursorSurface = wl_compositor_create_surface(fCompositor);
	// The images were loaded larger by the scale, 48 pixels for a size of 24 at scale 2, and this
	// brings them back to 24. The hotspot below is divided for the same reason: 8 in the image
	// becomes 4 on the surface.
	wl_surface_set_buffer_scale(fCursorSurface, scale);
	wl_surface_attach(fCursorSurface, buffer, 0, 0);
	wl_surface_damage(fCursorSurface, 0, 0, INT32_MAX, INT32_MAX);
	wl_surface_commit(fCursorSurface);
	wl_pointer_set_cursor(
		fPointer, serial, fCursorSurface, int32(image->hotspot_x) / scale, int32(image->hotspot_y) / scale);
}

void WaylandConnection::Flush()
{
	if (fDisplay == NULL || fBroken)
		return;
	// With the socket full, the wake makes the reader flush again and, if that fails too, wait for
	// POLLOUT. Other errors are left for the reader, which meets them in its own calls.
	if (wl_display_flush(fDisplay) < 0 && errno == EAGAIN) {
		// The reader waits until the socket takes the rest.
		uint64_t one = 1;
		ssize_t written = write(fWake.Get(), &one, sizeof(one));
		(void)written;
	}
}

void WaylandConnection::_ReportError()
{
	// A protocol error the client library said already, in LogLine().
	int error = wl_display_get_error(fDisplay);
	// EPIPE and ECONNRESET mean that the compositor closed the connection, which the windows hear
	// from _Lost().
	if (error != 0 && error != EPROTO && error != EPIPE && error != ECONNRESET)
		fprintf(stderr, "Wayland connection error: %s\n", strerror(error));
}

// fBroken is set first, so that Flush() leaves the dead connection alone while the windows are
// being told. _Read() returns after each call, and must not hold fRoutesLock when it calls.
void WaylandConnection::_Lost()
{
	fBroken = true;
	_ReportError();
	std::lock_guard<std::mutex> lock(fRoutesLock);
	for (auto& route : fRoutes) {
		WaylandInput input;
		input.kind = WaylandInput::kLost;
		route.second.input->Push(std::move(input));
	}
}

// Each turn dispatches what is queued, flushes, waits, reads and dispatches again, then sees to
// repeats, the drag token, selections and the windows' queues. A wl_display_prepare_read() that
// succeeded must be followed by a read or a cancel on every path, including those that return, or
// another thread reading the display would wait for this one.
void WaylandConnection::_Read()
{
	pthread_setname_np(pthread_self(), kReaderName);
	// A program that reads a selection or a drag of ours and goes away
	// before the end makes a write fail, not the process end.
	sigset_t pipe;
	sigemptyset(&pipe);
	sigaddset(&pipe, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipe, NULL);
	int fd = wl_display_get_fd(fDisplay);
	bool wantWrite = false;
	while (!fStopping) {
		// Fails while the default queue still holds events. They have to be dispatched before the
		// wait, or poll() could sleep on events that were already read from the socket.
		while (wl_display_prepare_read(fDisplay) != 0) {
			if (wl_display_dispatch_pending(fDisplay) < 0) {
				_Lost();
				return;
			}
		}
		// Requests have to go out before the wait, or the loop could sleep waiting for an answer
		// to something not yet sent.
		if (wl_display_flush(fDisplay) < 0) {
			if (errno != EAGAIN) {
				wl_display_cancel_read(fDisplay);
				_Lost();
				return;
			}
			wantWrite = true;
		} else
			wantWrite = false;
		// And a drag's token as it comes.
		int token = fDataDevice != NULL ? fDataDevice->ReadFD() : -1;
		// And the selections we are sending, as their receivers take them.
		std::vector<pollfd> waits = {
			{fd, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {fWake.Get(), POLLIN, 0}, {token, POLLIN, 0}};
		// The first three entries keep their places, and what is added here from index 3 on goes
		// back to Write() below. poll() skips the token's entry when it is -1.
		fSelections->AddWaits(&waits);
		int timeout = _RepeatTimeout();
		int sending = fSelections->WaitTimeout();
		// A negative value means no limit, so it must not win as the smaller one: 40 and 200 wait
		// 40 ms, -1 and 200 wait 200.
		if (sending >= 0 && (timeout < 0 || sending < timeout))
			timeout = sending;
		int ready = poll(waits.data(), waits.size(), timeout);
		// An interrupted wait is not a loss: nothing is ready, so the turn cancels its read and
		// goes on.
		if (ready < 0 && errno != EINTR) {
			wl_display_cancel_read(fDisplay);
			_Lost();
			return;
		}
		if ((waits[1].revents & POLLIN) != 0) {
			// Reading sets the counter back to 0. Several wakes thus count as one, and the next
			// poll() does not return at once for an old one.
			uint64_t count;
			ssize_t read = ::read(fWake.Get(), &count, sizeof(count));
			(void)read;
		}
		if (fStopping) {
			wl_display_cancel_read(fDisplay);
			return;
		}
		// An error or a hang-up is read as well, because the failing read is what leads to
		// _Lost().
		if ((waits[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
			if (wl_display_read_events(fDisplay) < 0) {
				_Lost();
				return;
			}
		} else
			wl_display_cancel_read(fDisplay);
		if (wl_display_dispatch_pending(fDisplay) < 0) {
			_Lost();
			return;
		}
		_Repeat();
		if (token >= 0 && (waits[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
			fDataDevice->ReadToken();
		fSelections->Write(waits.data() + 3, waits.size() - 3);
		// Each window whose own queue has events dispatches them on its
		// thread: a queue with events is one that cannot be read into.
		std::lock_guard<std::mutex> lock(fRoutesLock);
		for (auto& route : fRoutes) {
			// Succeeds only for an empty queue, and is cancelled at once because it serves as a
			// question, not to read. A window that has not yet dispatched its events is told again
			// on the next turn.
			if (wl_display_prepare_read_queue(fDisplay, route.second.queue) == 0) {
				wl_display_cancel_read(fDisplay);
				continue;
			}
			WaylandInput input;
			input.kind = WaylandInput::kDispatch;
			route.second.input->Push(std::move(input));
		}
	}
}

} // namespace BPrivate
