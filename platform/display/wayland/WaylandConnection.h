#pragma once

#include "display/EventQueue.h"
#include "display/KeyTracker.h"
#include "display/XkbCompose.h"

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <bitset>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct wl_cursor_theme;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct zwlr_layer_shell_v1;
struct xdg_activation_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct zwp_primary_selection_device_manager_v1;

namespace BPrivate {

class WaylandDataDevice;
class WaylandSelections;
class WaylandWindow;

// What the seat tells one window, handed from the reader to the window's
// thread.
struct WaylandInput {
	enum Kind {
		// The window's own objects have events waiting in its queue.
		kDispatch,
		kPointerEnter,
		kPointerLeave,
		kPointerMotion,
		kButton,
		kWheel,
		kKeyboardEnter,
		kKeyboardLeave,
		kKey,
		kModifiers,
		// An output changed, maybe its scale.
		kOutputChanged,
		// A drag of ours is over the window, or was let go there: its
		// token in text, the number to answer with in code.
		kDragOver,
		kDrop,
		// The connection broke.
		kLost
	};
	Kind kind = kDispatch;
	// Surface coordinates (logical pixels) for the pointer.
	BPoint where;
	// The platform's buttons held, after the event.
	uint32 buttons = 0;
	uint32 modifiers = 0;
	bool down = false;
	// The xkb key code, and what the key means.
	uint32 code = 0;
	XkbKey key;
	float dx = 0, dy = 0;
	// The seat's serial of the event.
	uint32 serial = 0;
	// kKeyboardEnter: the keys already down.
	std::bitset<256> held;
	std::string text;
	// The surface of the window's the event is for: its content's, or
	// its title bar's.
	wl_surface* surface = NULL;
};

// The process's one connection to the compositor, and what every window of
// it shares: the globals, the outputs, the seat with its pointer, keyboard
// and cursor. One thread reads the socket: it handles the process's own
// objects (globals, seat, outputs) itself, hands each window the seat's
// events for its surfaces, and wakes the window whose own queue got events,
// which its thread then dispatches, so that a window's objects are only
// ever touched by its own thread. Key repeat is made here, from the rate
// the compositor gives.
class WaylandConnection {
public:
	typedef EventQueue<WaylandInput> Queue;

	struct Output {
		wl_output* output = NULL;
		uint32 name = 0;
		int32 scale = 1;
		int32 width = 0, height = 0;
		int32 x = 0, y = 0;
	};

	WaylandConnection();
	~WaylandConnection();
	WaylandConnection(const WaylandConnection&) = delete;
	WaylandConnection& operator=(const WaylandConnection&) = delete;

	// Connects to the compositor WAYLAND_DISPLAY names, learns its globals
	// and outputs, and starts the reader; false, with why in Failure(),
	// when none answers or it lacks what a window needs.
	bool Open();
	const std::string& Failure() const { return fFailure; }
	// The name of the display, as WAYLAND_DISPLAY gives it.
	const std::string& Name() const { return fName; }
	bool Broken() const { return fBroken; }
	// Ends the reader; the connection itself goes when disconnect is set.
	void Close(bool disconnect);

	wl_display* Display() const { return fDisplay; }
	wl_compositor* Compositor() const { return fCompositor; }
	wl_subcompositor* Subcompositor() const { return fSubcompositor; }
	wl_shm* Shm() const { return fShm; }
	xdg_wm_base* WmBase() const { return fWmBase; }
	zxdg_decoration_manager_v1* DecorationManager() const { return fDecorationManager; }
	zwlr_layer_shell_v1* LayerShell() const { return fLayerShell; }
	xdg_activation_v1* Activation() const { return fActivation; }
	wp_viewporter* Viewporter() const { return fViewporter; }
	wp_fractional_scale_manager_v1* FractionalScale() const { return fFractionalScale; }
	wl_data_device_manager* DataDeviceManager() const { return fDataDeviceManager; }
	wl_seat* Seat() const { return fSeat; }
	// Drags through the seat; NULL where the compositor has none.
	WaylandDataDevice* DataDevice() const { return fDataDevice; }
	// The clipboard and the primary selection, shared with other programs
	// where the compositor lets us, else kept in the process.
	WaylandSelections* Selections() const { return fSelections; }

	// Flushes what was asked; what the socket cannot take now the reader
	// sends when it can.
	void Flush();

	// The scale of an output, 1 for one not known; the first output's for
	// orFirst.
	int32 OutputScale(wl_output* output, bool orFirst = false);
	// The first output in logical pixels.
	BRect ScreenFrame();

	// The seat's events for the surface go to the window's queue, and its
	// own queue's to a kDispatch there, from now on until Unroute().
	void Route(wl_surface* surface, WaylandWindow* window, Queue* input, wl_event_queue* queue);
	void Unroute(wl_surface* surface);
	// The windows routed to, as many as are open.
	size_t CountRoutes();
	bool IsRouted(wl_surface* surface);
	// Hands an event to the window of the surface, if it is ours.
	void Push(wl_surface* surface, WaylandInput input) { _Push(surface, std::move(input)); }
	// The window of ours a handle names, with fRoutesLock held by the
	// caller's lock; NULL for none.
	WaylandWindow* WindowOf(uint64 handle, std::unique_lock<std::mutex>* lock);
	// The window that last had the keyboard, else the pointer: where a
	// pop-up with no parent opens from. 0 for none.
	uint64 FocusedHandle();

	// The latest serial of a press of a button or key: what a pop-up's
	// grab, a move and an activation are asked with.
	uint32 LastInputSerial() const { return fLastSerial; }
	// The serial of the seat's latest event of any kind for us: what a
	// selection is set with.
	uint32 LatestSerial() const { return fLatestSerial; }

	// The pointer's shape over a surface the pointer entered with serial.
	void ShowCursor(const char* const* names, uint32 serial, int32 scale);

private:
	static const wl_registry_listener kRegistryListener;
	static const wl_seat_listener kSeatListener;
	static const wl_pointer_listener kPointerListener;
	static const wl_keyboard_listener kKeyboardListener;
	static const wl_output_listener kOutputListener;

	static void _Global(void* data, wl_registry* registry, uint32 name, const char* interface, uint32 version);
	static void _GlobalRemove(void* data, wl_registry* registry, uint32 name);
	static void _Capabilities(void* data, wl_seat* seat, uint32 capabilities);

	void _Read();
	// With fRoutesLock held.
	void _PushTo(wl_surface* surface, WaylandInput input);
	void _Push(wl_surface* surface, WaylandInput input);
	void _Lost();
	void _ReportError();
	void _Keymap(int fd, uint32 size);
	void _Key(uint32 serial, uint32 code, bool down);
	XkbKey _Translate(uint32 code);
	uint32 _Modifiers();
	// The next repeat, when one is due: the poll's time-out in ms, -1 for none.
	int _RepeatTimeout();
	void _Repeat();

	wl_display* fDisplay;
	wl_registry* fRegistry;
	wl_compositor* fCompositor;
	wl_subcompositor* fSubcompositor;
	wl_shm* fShm;
	xdg_wm_base* fWmBase;
	zxdg_decoration_manager_v1* fDecorationManager;
	zwlr_layer_shell_v1* fLayerShell;
	xdg_activation_v1* fActivation;
	wp_viewporter* fViewporter;
	wp_fractional_scale_manager_v1* fFractionalScale;
	wl_data_device_manager* fDataDeviceManager;
	zwp_primary_selection_device_manager_v1* fPrimarySelection;
	wl_seat* fSeat;
	uint32 fSeatVersion;
	WaylandDataDevice* fDataDevice;
	WaylandSelections* fSelections;
	std::string fFailure;
	std::string fName;
	std::atomic<bool> fBroken;

	std::mutex fOutputsLock;
	std::vector<Output> fOutputs;

	// The seat, read and changed only on the reader's thread.
	wl_pointer* fPointer;
	wl_keyboard* fKeyboard;
	wl_surface* fPointerFocus;
	wl_surface* fKeyboardFocus;
	BPoint fPointerWhere;
	uint32 fButtons;
	float fWheelX, fWheelY;
	bool fWheelDiscrete;
	xkb_context* fXkb;
	xkb_keymap* fKeymap;
	xkb_state* fState;
	// The state without Control: characters as a program sees them with
	// the command key held.
	xkb_state* fPlainState;
	XkbCompose fCompose;
	int32 fRepeatRate, fRepeatDelay;
	uint32 fRepeatCode;
	bigtime_t fNextRepeat;
	std::atomic<uint32> fLastSerial;
	std::atomic<uint32> fLatestSerial;

	std::thread fReader;
	std::atomic<bool> fStopping;
	UniqueDescriptor fWake;

	struct Routing {
		WaylandWindow* window;
		Queue* input;
		wl_event_queue* queue;
	};
	std::mutex fRoutesLock;
	std::map<wl_surface*, Routing> fRoutes;
	uint64 fLastFocus;

	std::mutex fCursorLock;
	std::map<int32, wl_cursor_theme*> fCursorThemes;
	wl_surface* fCursorSurface;
};

} // namespace BPrivate
