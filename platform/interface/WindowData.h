#pragma once

#include <Message.h>
#include <Window.h>

#include "display/Display.h"
#include "interface/WindowPrivate.h"

#include <cairo.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BView;

namespace BPrivate {

// The window's own loop message: waking the loop to draw what another
// thread invalidated.
enum { B_WINDOW_UPDATE = '_WUP' };

// A window's state beside its looper: the display, the backing image, the
// regions waiting to be drawn and shown, and where input goes. Guarded by
// the window's lock.
class WindowData : public DisplayListener {
public:
	struct Shortcut {
		uint32 key;
		uint32 modifiers;
		BMessage* message;
		BHandler* target;
	};

	WindowData(BWindow* window);
	~WindowData();

	// The backing image follows the content size (logical pixels), at the
	// display's scale.
	void ResizeBacking(int32 width, int32 height);
	// The backing image in logical pixels.
	cairo_rectangle_int_t BackingRect() const;
	void InvalidateWindowRect(BRect rect);
	void Touched(BRect rect);
	// Draws what is invalid and shows what changed.
	void Update();
	void Present();
	void ProcessDisplay();
	void ApplySizeLimits();
	DisplayWindowSetup Setup() const;
	// On the window's thread, as its first message.
	void Open();
	void Map();
	// A new frame from the program (request true: tell the display) or
	// from the display; lays out the views and calls the hooks.
	void SetFrame(BRect newFrame, bool request);
	void RouteMouse(BMessage* message);
	void RouteKey(BMessage* message);
	void Pulse();
	BView* ViewAt(BPoint where) const;
	void MoveFocus(bool forward);
	void PostInput(BMessage* message);
	void EnsurePulse();
	// Forgets a view that leaves the window wherever input pointed at it.
	void ForgetView(BView* view);

	void DisplayMouse(MouseKind kind, BPoint where, uint32 buttons, uint32 modifiers, bigtime_t when) override;
	void DisplayWheel(float dx, float dy, uint32 modifiers) override;
	void DisplayKey(bool down, const char* bytes, int32 key, int32 rawChar, uint32 modifiers, bool repeat) override;
	void DisplayModifiersChanged(uint32 modifiers) override;
	void DisplayConfigured(BRect frame) override;
	void DisplayExposed(BRect rect) override;
	void DisplayMapped(bool mapped) override;
	void DisplayActivated(bool active) override;
	void DisplayCloseRequested() override;

	BWindow* window;
	std::unique_ptr<DisplayWindow> display;
	bool opened;
	bool running;
	bool mapped;
	bool popup;
	window_role role;
	BWindow* transientOwner;
	bool transientForFirst;
	std::atomic<uint32> nativeWindow;

	std::string title;
	BRect frame;
	window_type type;
	window_look look;
	window_feel feel;
	uint32 flags;
	uint32 workspaces;
	float minWidth, maxWidth, minHeight, maxHeight;
	float zoomWidth, zoomHeight;
	int32 hideLevel;
	bool active;
	bool minimized;

	cairo_surface_t* backing;
	int32 backingWidth, backingHeight;
	float scale;
	cairo_region_t* invalid;
	cairo_region_t* touched;
	int32 updatesDisabled;
	bool updatePosted;
	bool inUpdate;
	BView* drawingView;
	cairo_t* drawingContext;

	BView* focus;
	BButton* defaultButton;
	BMenuBar* keyMenuBar;
	std::vector<Shortcut> shortcuts;

	BView* capture;
	bool captureUntilUp;
	bool captureInside;
	BView* lastMouseView;
	BPoint lastMouse;
	uint32 buttons;
	uint32 modifiers;
	bigtime_t lastClickTime;
	uint32 lastClickButtons;
	BPoint lastClickWhere;
	int32 clicks;

	bigtime_t pulseRate;
	int pulseFD;
};

// The input state of the process, for modifiers() and get_mouse().
void set_input_state(uint32 modifiers, BPoint screenWhere, uint32 buttons);
void set_input_modifiers(uint32 modifiers);

} // namespace BPrivate
