#pragma once

#include "display/Display.h"
#include "display/KeyTracker.h"
#include "display/wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

struct xdg_surface;
struct xdg_surface_listener;
struct xdg_toplevel;
struct xdg_popup;
struct xdg_positioner;
struct zxdg_toplevel_decoration_v1;
struct zwlr_layer_surface_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct xdg_activation_token_v1;

namespace BPrivate {

class WaylandDecoration;

// A window on the process's compositor connection: a wl_surface with the
// role its setup asks for (a toplevel; a pop-up placed by a positioner from
// its parent; the desk bar or the desktop as a layer surface where the
// compositor has layer-shell), opened and used by the window's thread,
// which also dispatches the window's own event queue. What it shows is
// copied from the backing image into shared-memory buffers, each used again
// only once the compositor released it; a frame waits for the last one's
// callback, and none of this ever blocks on the compositor. The compositor
// places toplevels: their position is the program's own, a hint nobody
// reads, kept consistent within the process; a pop-up's is its parent's
// plus where the compositor put it.
//
// WaylandWindow.cpp has its life, its roles and its geometry,
// WaylandWindowBuffers.cpp what it shows, WaylandWindowInput.cpp what it
// makes of the seat's events.
class WaylandWindow : public DisplayWindow {
public:
	WaylandWindow(DisplayListener* listener, WaylandConnection* connection);
	~WaylandWindow() override;

	// For the connection's reader, which knows windows only by pointer:
	// what never changes once a window opened, or is atomic.
	static uint64 HandleOf(const WaylandWindow* window) { return window->fHandle; }
	static int32 ScaleOf(const WaylandWindow* window) { return int32(ceilf(window->fScale)); }
	static bool IsPopupWindow(const WaylandWindow* window) { return window->fKind == kPopup; }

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
	bool IsFront() const override;
	void Present(cairo_surface_t* backing, BRect rect) override;
	float Scale() const override { return fScale; }
	void Flush() override;
	void Activate() override;
	void Minimize(bool minimize) override;
	status_t GrabPointer(bool grab) override;
	status_t GrabKeyboard(bool grab) override;
	uint32 LastPress() const override { return fLastPress; }
	BRect ScreenFrame() const override;
	bool KnowsPosition() const override { return fKind != kToplevel; }
	DisplayHandle Handle() const override { return fHandle; }
	bool QueryPointer(BPoint* where, uint32* buttons) override;

	// What the pop-ups of this window open from, with the connection's
	// routes locked: its frame as the program knows it, and its role.
	BRect SharedFrame();
	xdg_surface* XdgSurface() const { return fXdgSurface; }
	zwlr_layer_surface_v1* LayerSurface() const { return fLayer; }
	xdg_toplevel* Toplevel() const { return fToplevel; }
	wl_surface* Surface() const { return fSurface; }

private:
	enum Kind { kToplevel, kPopup, kLayer };

	struct Buffer {
		wl_buffer* buffer = NULL;
		void* data = NULL;
		size_t size = 0;
		int32 width = 0, height = 0;
		bool busy = false;
		// Where the window's pixels start in it.
		int32 offset = 0;
		// What of the backing image it lacks, in device pixels.
		BRect stale;
	};
	static constexpr int kBufferCount = 3;

	static const wl_surface_listener kSurfaceListener;
	static const wl_callback_listener kFrameListener;
	static const wl_buffer_listener kBufferListener;
	static const xdg_surface_listener kXdgSurfaceListener;

	// The role, made at Open() and again for a pop-up shown after it was
	// hidden.
	status_t _MakeRole();
	void _MakeToplevel();
	status_t _MakePopup();
	void _MakeLayer();
	void _DropRole();
	// Our own title bar, where the compositor draws none.
	void _Decorate(bool ours);
	// The height of our title bar above the content, 0 for none.
	int32 _BarHeight() const;
	void _SetLimits();
	void _Configured(uint32 serial);
	void _SetFrameShared(BRect frame);
	void _UpdateScale();

	// WaylandWindowBuffers.cpp
	void _Commit();
	Buffer* _FreeBuffer(int32 width, int32 height);
	void _DestroyBuffer(Buffer& buffer);

	// WaylandWindowInput.cpp
	void _HandleInput(WaylandInput& input);
	// Presses on the title bar we draw: a move, or a close.
	void _HandleDecorationInput(WaylandInput& input);
	// The pop-up was dismissed by the compositor: a press outside it, as
	// a menu takes one.
	void _Dismissed();

	int32 _DeviceWidth() const;
	int32 _DeviceHeight() const;

	DisplayListener* fListener;
	WaylandConnection* fConnection;
	wl_display* fDisplay;
	// The window's own queue, which its thread dispatches.
	wl_event_queue* fQueue;
	WaylandConnection::Queue fInput;
	Kind fKind;
	uint64 fHandle;
	wl_surface* fSurface;
	xdg_surface* fXdgSurface;
	xdg_toplevel* fToplevel;
	xdg_popup* fPopup;
	zwlr_layer_surface_v1* fLayer;
	zxdg_toplevel_decoration_v1* fDecoration;
	wp_viewport* fViewport;
	wp_fractional_scale_v1* fFractional;
	wl_callback* fFrameCallback;
	DisplayWindowSetup fSetup;
	std::string fTitle;

	std::atomic<float> fScale;
	// The scale of each output the surface is on; a fractional one, where
	// the compositor tells it, wins.
	std::multiset<wl_output*> fOutputs;
	float fFractionalScale;
	BRect fFrame;
	std::mutex fFrameLock;
	BRect fSharedFrame;
	float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;
	uint32 fFlags;
	DisplayHandle fParent;
	// The size the compositor asked for at the last configure; 0 for ours.
	int32 fPendingWidth, fPendingHeight;
	BPoint fPendingPlace;
	// A pop-up's parent's place when it opened, which its own is from.
	BPoint fParentOrigin;
	// A layer surface's width: the desk bar spans the output and shows the
	// window where the program put it along it.
	int32 fSurfaceWidth;

	bool fWanted;
	bool fConfigured;
	bool fCommitWanted;
	bool fGrabbed;
	Buffer fBuffers[kBufferCount];
	cairo_surface_t* fBacking;
	// What changed since the last commit, in device pixels.
	BRect fDamage;
	// The buffer last shown: a new size or offset is damaged whole.
	int32 fShownWidth, fShownHeight, fShownOffset;
	bool fActive;

	uint32 fButtons;
	BPoint fPointer;
	bool fPointerInside;
	uint32 fLastPress;
	KeyTracker fKeys;
	WaylandDecoration* fDecor;
	BPoint fDecorPointer;
	// The press went down on the close box.
	bool fDecorPress;
};

} // namespace BPrivate
