#pragma once

#include "display/EventQueue.h"
#include "display/x11/X11Keyboard.h"
#include "display/x11/X11Selections.h"
#include "display/x11/XcbReply.h"

#include <Rect.h>

#include <xcb/xcb.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace BPrivate {

// The process's one connection to the X server, and what every window of
// it shares: the screen, the atoms, the pointer's shape, the keyboard and
// the scale, each set up once when it opens. One thread reads every event
// and hands each to the queue of the window it is for, so each window's
// thread still handles its own; a window's queue gets a NULL event when
// the connection breaks.
class X11Connection {
public:
	typedef EventQueue<XcbPointer<xcb_generic_event_t>> Queue;

	enum Atom {
		kWmProtocols,
		kWmDeleteWindow,
		kWmChangeState,
		kNetWmName,
		kUtf8String,
		kNetWmPid,
		kNetWmIcon,
		kNetWmWindowType,
		kNetWmWindowTypeNormal,
		kNetWmWindowTypeDialog,
		kNetWmWindowTypeUtility,
		kNetWmWindowTypePopupMenu,
		kNetWmWindowTypeDock,
		kNetWmWindowTypeDesktop,
		kNetWmWindowTypeDnd,
		kNetWmState,
		kNetWmStateModal,
		kNetWmStateAbove,
		kNetWmStateBelow,
		kNetWmStrut,
		kNetWmStrutPartial,
		kNetActiveWindow,
		kNetClientListStacking,
		kNetWmStateHidden,
		kMotifWmHints,
		// What every drop target of ours publishes: its team and handle.
		kDropAddress,
		// A drag's message to the window under it, the property of the
		// drag's window that holds its bytes, and the window's answer.
		kDrag,
		kDragAnswer,
		// What wakes the reader to end it.
		kWake,
		// What a window is told when the device scale changed.
		kScaleChanged,
		// The selections and the forms of text they go in; where ours
		// come to be read.
		kClipboard,
		kTargets,
		kIncr,
		kText,
		kTextPlainUtf8,
		kSelectionData,
		kAtomCount
	};

	X11Connection();
	~X11Connection();
	X11Connection(const X11Connection&) = delete;
	X11Connection& operator=(const X11Connection&) = delete;

	// Connects to the display of DISPLAY and starts the reader; false, with
	// why in Failure(), when the server cannot be reached.
	bool Open();
	// Why Open() failed, in the words the program says it with.
	const std::string& Failure() const { return fFailure; }
	// Ends the reader and, when nothing uses it any more, the connection.
	void Close(bool disconnect);

	xcb_connection_t* Get() const { return fConnection; }
	bool Broken() const { return fConnection == NULL || xcb_connection_has_error(fConnection); }
	xcb_screen_t* Screen() const { return fScreen; }
	xcb_window_t Root() const { return fScreen->root; }
	// The screen's own visual, NULL when it lists none.
	xcb_visualtype_t* Visual() const { return fVisual; }
	xcb_atom_t AtomOf(Atom atom) const { return fAtoms[atom]; }
	// The pointer's shape over our windows, XCB_NONE for the server's own.
	xcb_cursor_t PlainCursor() const { return fPlainCursor; }
	// A cursor by the names a theme knows it by, first found; XCB_NONE for
	// none. Loaded once each.
	xcb_cursor_t CursorNamed(const char* const* names);
	// The device scale, as of now: it follows Xft.dpi in the resources
	// (as xrdb sets them) while the program runs, unless REPLICANTS_SCALE
	// fixes it. Each window is told of a change by an event of type
	// kScaleChanged.
	float Scale() const { return fScale; }
	X11Keyboard& Keyboard() { return fKeyboard; }
	X11Selections& Selections() { return fSelections; }
	// A window of the connection's own, which nobody sees: it holds the
	// selections and is woken through.
	xcb_window_t OwnWindow() const { return fOwnWindow; }
	// The screen in whole logical pixels.
	BRect ScreenFrame() const;

	// Events for the window go to the queue from now on, until Unroute().
	void Route(xcb_window_t window, Queue* queue);
	void Unroute(xcb_window_t window);
	// Hands an event to the window as if the server had sent it; nothing
	// when its events go nowhere.
	void Deliver(xcb_window_t window, XcbPointer<xcb_generic_event_t> event);
	// How many windows and drags have their events routed.
	size_t CountRoutes();

private:
	void _Read();
	// The resources on the root changed: a new scale for every window.
	void _ReadScale();
	static xcb_window_t _WindowOf(const xcb_generic_event_t* event);

	xcb_connection_t* fConnection;
	xcb_screen_t* fScreen;
	xcb_visualtype_t* fVisual;
	xcb_atom_t fAtoms[kAtomCount];
	xcb_cursor_t fPlainCursor;
	std::atomic<float> fScale;
	X11Keyboard fKeyboard;
	X11Selections fSelections;
	std::string fFailure;
	xcb_window_t fOwnWindow;

	std::thread fReader;
	std::atomic<bool> fStopping;
	std::mutex fRoutesLock;
	std::unordered_map<xcb_window_t, Queue*> fRoutes;

	std::mutex fCursorsLock;
	std::unordered_map<std::string, xcb_cursor_t> fCursors;
};

} // namespace BPrivate
