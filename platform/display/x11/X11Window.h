#pragma once

#include "display/Display.h"
#include "display/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <bitset>
#include <string>

namespace BPrivate {

// A top-level X window on the process's connection, opened and used by the
// window's thread (or a thread holding the window's lock), which handles
// the events the connection's reader queues for it. Content is copied from
// the backing image through cairo-xcb; the X server never clears the window
// itself, so nothing flickers. On a high-density screen the window is the
// device scale (X11Scale) times larger than its logical frame; every
// coordinate crossing to the server or back is converted.
//
// X11Window.cpp has its life and geometry, X11WindowHints.cpp what it tells
// the window manager, X11WindowEvents.cpp what it makes of its events.
class X11Window : public DisplayWindow {
public:
	X11Window(DisplayListener* listener, X11Connection* connection);
	~X11Window() override;

	// Pointer position in screen coordinates (logical pixels) and buttons
	// held, as of now, asked through any window of the connection.
	static bool QueryPointerOf(
		xcb_connection_t* connection, xcb_window_t window, float scale, BPoint* screenWhere, uint32* buttons);
	// The platform's buttons of an event's state.
	static uint32 ButtonsOf(uint16 state);

	status_t Open(const DisplayWindowSetup& setup) override;
	DisplayDriver* Driver() const override;
	bool IsOffscreen() const override { return false; }
	int FileDescriptor() const override;
	int32 ProcessEvents() override;

	void Map() override;
	void Unmap() override;
	void SetTitle(const char* title) override;
	void MoveResize(BRect frame) override;
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight, uint32 flags) override;
	void SetTransientFor(DisplayHandle window) override;
	void SetKind(int32 look, int32 feel, uint32 flags, bool dialog) override;
	void Present(cairo_surface_t* backing, BRect rect) override;
	float Scale() const override { return fScale; }
	void Flush() override;
	void Activate() override;
	void Minimize(bool minimize) override;
	status_t GrabPointer(bool grab) override;
	status_t GrabKeyboard(bool grab) override;
	uint32 LastPress() const override { return fLastPress; }
	BRect ScreenFrame() const override;
	bool KnowsPosition() const override { return true; }
	// The X window's id.
	DisplayHandle Handle() const override { return fWindow; }
	bool QueryPointer(BPoint* where, uint32* buttons) override;
	// The first window down the window manager's stacking order that is
	// shown and no desk bar or desktop.
	bool IsFront() const override;

private:
	xcb_atom_t _Atom(X11Connection::Atom atom) const { return fDisplay->AtomOf(atom); }
	void _SetHints(const DisplayWindowSetup& setup);
	// What the look, feel and flags tell the window manager: whether the
	// window takes the focus, its type, state and functions. A window the
	// window manager has is asked to change its state; the state of one
	// it has not yet is written for it to read.
	void _SetKind(int32 look, int32 feel, uint32 flags, bool dialog, bool opening);
	void _SetIcon(const std::vector<DisplayIcon>& icons);
	void _SetStrut();
	// Without a window manager that tells its order: whether the window is
	// the top one shown of the screen's own.
	bool _IsTopChild() const;
	void _HandleEvent(xcb_generic_event_t* event);
	// The keys the server says are down now, as held keys of this window.
	void _TakeHeldKeys();
	void _HandleKey(xcb_key_press_event_t* event, bool down);
	void _HandleConfigure(xcb_configure_notify_event_t* event);
	// The device scale changed: the window grows or shrinks on the screen
	// to keep its logical frame, and is drawn again.
	void _Rescale(float scale);
	// A drag's message: where it is over the window, or let go.
	void _HandleDrag(const xcb_client_message_event_t* message);
	void _SendRootMessage(xcb_atom_t type, uint32 data0, uint32 data1);

	// Logical pixels to device pixels and back; each is the identity at
	// scale 1. Positions truncate, as they always did; lengths cover.
	int32 _Device(float logical) const { return int32(logical * fScale); }
	int32 _DeviceLength(int32 pixels) const;
	// A window position from the server: the one _Device() came from.
	int32 _Logical(int32 device) const;
	// A window length from the server, whose device pixels the backing
	// image covers.
	int32 _LogicalLength(int32 device) const;
	// The logical pixel a device pixel (of the pointer, say) lies in.
	BPoint _LogicalPoint(int32 x, int32 y) const;

	DisplayListener* fListener;
	X11Connection* fDisplay;
	// fDisplay's, NULL until the window opens and once the server is gone.
	xcb_connection_t* fConnection;
	xcb_screen_t* fScreen;
	X11Connection::Queue fQueue;
	xcb_window_t fWindow;
	cairo_surface_t* fSurface;
	float fScale;
	BRect fFrame;
	int32 fDeviceWidth, fDeviceHeight;
	float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;
	uint32 fFlags;
	bool fPopup;
	// Asked to be shown, and shown by the window manager (its map seen).
	bool fMapRequested;
	bool fManaged;
	int32 fRole;
	bool fGrabbed;
	uint32 fButtons;
	// The server's time of the last press.
	uint32 fLastPress;
	// The drag window whose bytes were read last, and those bytes.
	xcb_window_t fDragSource;
	std::string fDragBytes;

	KeyTracker fKeys;
};

} // namespace BPrivate
