/*
 * Puts a program's window on the compositor as an xdg toplevel, an xdg pop-up or a layer surface.
 * Open() makes the surface, a queue for its events and the role; Map() commits without a buffer,
 * and the compositor's answer reaches _Configured(), which settles the frame, tells the listener
 * and commits the content. These answers are dispatched by ProcessEvents(), after the input routed
 * to the window. Other windows find this one through the connection and read its frame as a locked
 * copy. Once the compositor is lost fDisplay is NULL, which methods test before sending a request.
 */
#include "display/wayland/WaylandWindow.h"

#include "display/wayland/WaylandDecoration.h"
#include "display/wayland/WaylandDriver.h"
#include "kernel/ImageList.h"

#include <InterfaceDefs.h>
#include <Window.h>

#include "display/wayland/LayerShell.h"
#include "fractional-scale-v1-client.h"
#include "viewporter-client.h"
#include "xdg-activation-v1-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace BPrivate {

namespace {

// The largest width or height in pixels; as an upper limit it stands for no limit at all.
constexpr int32 kMaxSize = 32767;

std::atomic<uint64> sLastHandle(0);

// A proxy whose new objects come on the window's own queue.
template <typename T>
T* OnQueue(T* proxy, wl_event_queue* queue)
{
	// The queue is set on the wrapper alone, so the shared proxy keeps its own. An object made
	// through the wrapper is on the window's queue from birth; moving it there afterwards could
	// leave its first events on another queue.
	T* wrapper = static_cast<T*>(wl_proxy_create_wrapper(proxy));
	wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
	return wrapper;
}

template <typename T>
void DropWrapper(T* wrapper)
{
	wl_proxy_wrapper_destroy(wrapper);
}

std::string ProgramName()
{
	std::string path = own_executable();
	if (path.empty())
		return "application";
	// Without a slash rfind() gives npos, and npos + 1 wraps to 0, so the whole name is returned;
	// "/usr/bin/edit" gives "edit".
	return path.substr(path.rfind('/') + 1);
}

int32 Length(float from, float to)
{
	// Both edges belong to the frame, so 0 to 99 is 100 pixels. The clamp keeps an empty or
	// reversed frame at 1, as a size of 0 has a meaning of its own in the protocols.
	return std::clamp<int32>(int32(to - from) + 1, 1, kMaxSize);
}

} // namespace

const wl_surface_listener WaylandWindow::kSurfaceListener = {
	// enter
	[](void* data, wl_surface*, wl_output* output) {
		auto* self = static_cast<WaylandWindow*>(data);
		self->fOutputs.insert(output);
		self->_UpdateScale();
	},
	// leave
	[](void* data, wl_surface*, wl_output* output) {
		auto* self = static_cast<WaylandWindow*>(data);
		auto found = self->fOutputs.find(output);
		// An output that isn't in the set is passed over; the scale is worked out again either
		// way.
		if (found != self->fOutputs.end())
			self->fOutputs.erase(found);
		self->_UpdateScale();
	},
};

const xdg_surface_listener WaylandWindow::kXdgSurfaceListener = {
	[](void* data, xdg_surface*, uint32 serial) { static_cast<WaylandWindow*>(data)->_Configured(serial); },
};

// Only sets the fields: nothing is sent before Open(), and a NULL connection is accepted here and
// refused there.
WaylandWindow::WaylandWindow(DisplayListener* listener, WaylandConnection* connection)
	: fListener(listener),
	  fConnection(connection),
	  fDisplay(NULL),
	  fQueue(NULL),
	  fKind(kToplevel),
	  fHandle(kNoWindow),
	  fSurface(NULL),
	  fXdgSurface(NULL),
	  fToplevel(NULL),
	  fPopup(NULL),
	  fLayer(NULL),
	  fDecoration(NULL),
	  fViewport(NULL),
	  fFractional(NULL),
	  fFrameCallback(NULL),
	  fScale(1),
	  fFractionalScale(0),
	  fMinWidth(0),
	  fMaxWidth(kMaxSize),
	  fMinHeight(0),
	  fMaxHeight(kMaxSize),
	  fFlags(0),
	  fParent(kNoWindow),
	  fPendingWidth(0),
	  fPendingHeight(0),
	  fSurfaceWidth(0),
	  fWanted(false),
	  fConfigured(false),
	  fCommitWanted(false),
	  fGrabbed(false),
	  fBacking(NULL),
	  fShownWidth(0),
	  fShownHeight(0),
	  fShownOffset(0),
	  fActive(false),
	  fButtons(0),
	  fPointerInside(false),
	  fLastPress(0),
	  fDecor(NULL),
	  fDecorPress(false)
{}

WaylandWindow::~WaylandWindow()
{
	// First of all, so that the connection stops routing input to a window that is being taken
	// apart.
	if (fSurface != NULL)
		fConnection->Unroute(fSurface);
	// The title bar's surface hangs below the window's own, so it goes while that one still
	// exists.
	delete fDecor;
	if (fDisplay != NULL) {
		for (Buffer& buffer : fBuffers)
			_DestroyBuffer(buffer);
		if (fFrameCallback != NULL)
			wl_callback_destroy(fFrameCallback);
		// The role's objects must be destroyed before the surface they were made for.
		_DropRole();
		if (fFractional != NULL)
			wp_fractional_scale_v1_destroy(fFractional);
		if (fViewport != NULL)
			wp_viewport_destroy(fViewport);
		if (fSurface != NULL)
			wl_surface_destroy(fSurface);
		fConnection->Flush();
	}
	if (fBacking != NULL)
		cairo_surface_destroy(fBacking);
	// Last: what is still queued for the window's objects goes with it.
	if (fQueue != NULL)
		wl_event_queue_destroy(fQueue);
}

DisplayDriver* WaylandWindow::Driver() const
{
	return WaylandDriver::Default();
}

status_t WaylandWindow::Open(const DisplayWindowSetup& setup)
{
	// The destructor copes with a window that stops here, since fDisplay, fSurface and fQueue are
	// still NULL.
	if (fConnection == NULL || fConnection->Broken())
		return B_ERROR;
	fDisplay = fConnection->Display();
	fSetup = setup;
	fTitle = setup.title;
	fFrame = setup.frame;
	_SetFrameShared(fFrame);
	fFlags = setup.flags;
	fMinWidth = setup.minWidth;
	fMaxWidth = setup.maxWidth;
	fMinHeight = setup.minHeight;
	fMaxHeight = setup.maxHeight;
	fParent = setup.transientFor;

	fKind = kToplevel;
	if (setup.popup)
		fKind = kPopup;
	else if (setup.role == kDockWindowRole || setup.role == kDesktopWindowRole) {
		// Without a layer shell the kind stays kToplevel, and the driver says so once for the
		// process.
		if (fConnection->LayerShell() != NULL)
			fKind = kLayer;
		else
			WaylandDriver::Default()->SayNoLayerShell();
	}

	fQueue = wl_display_create_queue(fDisplay);
	wl_compositor* compositor = OnQueue(fConnection->Compositor(), fQueue);
	fSurface = wl_compositor_create_surface(compositor);
	DropWrapper(compositor);
	if (fSurface == NULL)
		return B_ERROR;
	wl_surface_add_listener(fSurface, &kSurfaceListener, this);
	// Counted up atomically for the whole process, so windows opened on different threads get
	// different handles.
	fHandle = ++sLastHandle;
	// The first output's scale until the surface is on one.
	fScale = float(fConnection->OutputScale(NULL, true));
	// From here on input for the surface is put into fInput, whose descriptor wakes the window's
	// thread.
	fConnection->Route(fSurface, this, &fInput, fQueue);

	// Both are needed: a buffer drawn at a fractional scale fits the logical size only through a
	// viewport.
	if (fConnection->FractionalScale() != NULL && fConnection->Viewporter() != NULL) {
		wp_fractional_scale_manager_v1* manager = OnQueue(fConnection->FractionalScale(), fQueue);
		fFractional = wp_fractional_scale_manager_v1_get_fractional_scale(manager, fSurface);
		DropWrapper(manager);
		static const wp_fractional_scale_v1_listener kFractionalListener = {
			[](void* data, wp_fractional_scale_v1*, uint32 scale) {
				auto* self = static_cast<WaylandWindow*>(data);
				// The protocol counts in 120ths: 180 is a scale of 1.5.
				self->fFractionalScale = float(scale) / 120;
				self->_UpdateScale();
			},
		};
		wp_fractional_scale_v1_add_listener(fFractional, &kFractionalListener, this);
		wp_viewporter* viewporter = OnQueue(fConnection->Viewporter(), fQueue);
		fViewport = wp_viewporter_get_viewport(viewporter, fSurface);
		DropWrapper(viewporter);
	}
	status_t status = _MakeRole();
	fConnection->Flush();
	return status;
}

// Gives the surface its role, from Open() and again from Map() when Unmap() dropped a pop-up's. A
// pop-up without a usable parent becomes a toplevel, and as fKind changes with it, it remains one
// when shown again.
status_t WaylandWindow::_MakeRole()
{
	switch (fKind) {
		case kPopup:
			if (_MakePopup() == B_OK)
				return B_OK;
			// Nothing of ours to open from: a window of its own.
			fKind = kToplevel;
			_MakeToplevel();
			return B_OK;
		case kLayer:
			_MakeLayer();
			return B_OK;
		default:
			_MakeToplevel();
			return B_OK;
	}
}

void WaylandWindow::_MakeToplevel()
{
	xdg_wm_base* base = OnQueue(fConnection->WmBase(), fQueue);
	fXdgSurface = xdg_wm_base_get_xdg_surface(base, fSurface);
	DropWrapper(base);
	xdg_surface_add_listener(fXdgSurface, &kXdgSurfaceListener, this);
	fToplevel = xdg_surface_get_toplevel(fXdgSurface);
	static const xdg_toplevel_listener kToplevelListener = {
		// configure: a size of 0 leaves it to us
		[](void* data, xdg_toplevel*, int32 width, int32 height, wl_array*) {
			// Only noted here. The xdg surface's own configure follows and closes the group, and
			// _Configured() then applies the size.
			auto* self = static_cast<WaylandWindow*>(data);
			self->fPendingWidth = width;
			self->fPendingHeight = height;
		},
		// close
		[](void* data, xdg_toplevel*) { static_cast<WaylandWindow*>(data)->fListener->DisplayCloseRequested(); },
		// configure_bounds, wm_capabilities: not sent at the version bound
		[](void*, xdg_toplevel*, int32, int32) {},
		[](void*, xdg_toplevel*, wl_array*) {},
	};
	xdg_toplevel_add_listener(fToplevel, &kToplevelListener, this);
	xdg_toplevel_set_title(fToplevel, fTitle.c_str());
	// The desktop entry's name, as the compositor and its task bars match
	// a window to its program.
	xdg_toplevel_set_app_id(fToplevel, ProgramName().c_str());
	// The limits, like the title, were kept in fields while there was no toplevel to send them to.
	_SetLimits();
	if (fParent != kNoWindow)
		SetTransientFor(fParent);
	// A pop-up that fell back to a toplevel gets no title bar either.
	bool borderless = fSetup.look == B_NO_BORDER_WINDOW_LOOK || fSetup.popup;
	// With a manager the bar waits for the mode the compositor answers with, which may differ from
	// the one asked for. Without one nobody else will draw it, so a window with a border gets ours
	// at once.
	if (fConnection->DecorationManager() != NULL) {
		zxdg_decoration_manager_v1* manager = OnQueue(fConnection->DecorationManager(), fQueue);
		fDecoration = zxdg_decoration_manager_v1_get_toplevel_decoration(manager, fToplevel);
		DropWrapper(manager);
		static const zxdg_toplevel_decoration_v1_listener kDecorationListener = {
			[](void* data, zxdg_toplevel_decoration_v1*, uint32 mode) {
				auto* self = static_cast<WaylandWindow*>(data);
				// The compositor draws them, or leaves them to us.
				bool ours = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE &&
					self->fSetup.look != B_NO_BORDER_WINDOW_LOOK && !self->fSetup.popup;
				self->_Decorate(ours);
			},
		};
		zxdg_toplevel_decoration_v1_add_listener(fDecoration, &kDecorationListener, this);
		zxdg_toplevel_decoration_v1_set_mode(fDecoration,
			borderless ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE : ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
	} else if (!borderless)
		_Decorate(true);
}

void WaylandWindow::_Decorate(bool ours)
{
	// Calling this again with the same answer changes nothing. Without a subcompositor the window
	// goes without a bar.
	if (ours && fDecor == NULL && fConnection->Subcompositor() != NULL) {
		fDecor = new WaylandDecoration(fConnection, fSurface, fQueue);
		fDecor->SetTitle(fTitle.c_str());
		// Input on the bar arrives at the same window and queue as input on the content.
		fConnection->Route(fDecor->Surface(), this, &fInput, fQueue);
		// The limits sent to the compositor include the bar's height, so they change when it comes
		// or goes.
		_SetLimits();
	} else if (!ours && fDecor != NULL) {
		delete fDecor;
		fDecor = NULL;
		_SetLimits();
	}
}

int32 WaylandWindow::_BarHeight() const
{
	return fDecor != NULL ? WaylandDecoration::kHeight : 0;
}

// Describes to the compositor where the pop-up should open, relative to its parent, and makes it.
// It fails before any role object exists when there is no parent with an xdg or layer surface, so
// _MakeRole() can still choose another role for the same surface.
status_t WaylandWindow::_MakePopup()
{
	DisplayPopupPlacement placement = fSetup.placement;
	DisplayHandle parentHandle = placement.parent;
	BRect anchor = placement.anchor;
	if (parentHandle == kNoWindow) {
		// A pop-up opens from a window: the one the user was at, the anchor
		// from the screen into it.
		parentHandle = fConnection->FocusedHandle();
		// Ends with this block, so the lookup below doesn't meet a lock this thread still holds.
		std::unique_lock<std::mutex> lock;
		WaylandWindow* parent = fConnection->WindowOf(parentHandle, &lock);
		if (parent == NULL)
			return B_ERROR;
		// From the screen into the parent: with the parent at (100, 50), an anchor at (150, 80)
		// becomes (50, 30).
		BPoint origin = parent->SharedFrame().LeftTop();
		anchor.OffsetBy(-origin.x, -origin.y);
	}
	// Held to the end of the method, as the parent's surfaces are used until the pop-up is made.
	std::unique_lock<std::mutex> lock;
	WaylandWindow* parent = fConnection->WindowOf(parentHandle, &lock);
	if (parent == NULL || (parent->XdgSurface() == NULL && parent->LayerSurface() == NULL))
		return B_ERROR;
	BRect parentFrame = parent->SharedFrame();
	fParent = parentHandle;
	fPendingPlace = parentFrame.LeftTop();

	xdg_wm_base* base = OnQueue(fConnection->WmBase(), fQueue);
	xdg_positioner* positioner = xdg_wm_base_create_positioner(base);
	fXdgSurface = xdg_wm_base_get_xdg_surface(base, fSurface);
	DropWrapper(base);
	xdg_surface_add_listener(fXdgSurface, &kXdgSurfaceListener, this);

	int32 width = Length(fFrame.left, fFrame.right);
	int32 height = Length(fFrame.top, fFrame.bottom);
	xdg_positioner_set_size(positioner, width, height);
	// The anchor in the parent, which it may not leave; a point is one
	// pixel each way, its edge where the point's was.
	int32 parentWidth = Length(parentFrame.left, parentFrame.right);
	int32 parentHeight = Length(parentFrame.top, parentFrame.bottom);
	// Each edge is held inside the parent and not before its opposite. In a parent 200 wide, an
	// anchor from -5 to 30 becomes 0 to 30, a rectangle 31 wide.
	int32 left = std::clamp<int32>(int32(floorf(anchor.left)), 0, parentWidth - 1);
	int32 right = std::clamp<int32>(int32(floorf(anchor.right)), left, parentWidth - 1);
	int32 top = std::clamp<int32>(int32(floorf(anchor.top)), 0, parentHeight - 1);
	int32 bottom = int32(floorf(anchor.bottom));
	int32 offsetY = int32(placement.offset.y);
	// A bottom above the top marks a point. With top 40 and bottom 39 the rectangle is one pixel
	// high at 40: its bottom edge is already at 41, while its top edge needs the extra 1 in the
	// offset to get there.
	if (bottom < top) {
		// The edge of a point's anchor, one high, lies below the point.
		if (!placement.fromBottom)
			offsetY += 1;
		bottom = top;
	}
	bottom = std::clamp<int32>(bottom, top, parentHeight - 1);
	xdg_positioner_set_anchor_rect(positioner, left, top, right - left + 1, bottom - top + 1);
	uint32 anchorEdge;
	if (placement.fromBottom)
		anchorEdge = placement.fromRight ? XDG_POSITIONER_ANCHOR_BOTTOM_RIGHT : XDG_POSITIONER_ANCHOR_BOTTOM_LEFT;
	else
		anchorEdge = placement.fromRight ? XDG_POSITIONER_ANCHOR_TOP_RIGHT : XDG_POSITIONER_ANCHOR_TOP_LEFT;
	xdg_positioner_set_anchor(positioner, anchorEdge);
	// The gravity is the direction the pop-up grows in from the anchored corner, independent of
	// which corner that is.
	uint32 gravity;
	if (placement.growsUp)
		gravity = placement.growsLeft ? XDG_POSITIONER_GRAVITY_TOP_LEFT : XDG_POSITIONER_GRAVITY_TOP_RIGHT;
	else
		gravity = placement.growsLeft ? XDG_POSITIONER_GRAVITY_BOTTOM_LEFT : XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT;
	xdg_positioner_set_gravity(positioner, gravity);
	// What the compositor may do when the pop-up doesn't fit on the screen; with no bit set it
	// leaves the place as asked.
	uint32 adjust = 0;
	if ((placement.adjustments & DisplayPopupPlacement::kFlipX) != 0)
		adjust |= XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X;
	if ((placement.adjustments & DisplayPopupPlacement::kFlipY) != 0)
		adjust |= XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y;
	if ((placement.adjustments & DisplayPopupPlacement::kSlideX) != 0)
		adjust |= XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X;
	if ((placement.adjustments & DisplayPopupPlacement::kSlideY) != 0)
		adjust |= XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y;
	if ((placement.adjustments & DisplayPopupPlacement::kResizeY) != 0)
		adjust |= XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_RESIZE_Y;
	xdg_positioner_set_constraint_adjustment(positioner, adjust);
	xdg_positioner_set_offset(positioner, int32(placement.offset.x), offsetY);

	// A layer surface is no xdg surface, so such a parent is passed as NULL here and named by its
	// own request next. That has to happen before the pop-up's first commit.
	fPopup = xdg_surface_get_popup(fXdgSurface, parent->XdgSurface(), positioner);
	if (parent->XdgSurface() == NULL)
		zwlr_layer_surface_v1_get_popup(parent->LayerSurface(), fPopup);
	xdg_positioner_destroy(positioner);
	static const xdg_popup_listener kPopupListener = {
		// configure: where it went, in the parent
		[](void* data, xdg_popup*, int32 x, int32 y, int32 w, int32 h) {
			auto* self = static_cast<WaylandWindow*>(data);
			// Relative to the parent; _Configured() adds the parent's origin to get back to the
			// screen.
			self->fPendingPlace = BPoint(float(x), float(y));
			self->fPendingWidth = w;
			self->fPendingHeight = h;
		},
		// popup_done
		[](void* data, xdg_popup*) { static_cast<WaylandWindow*>(data)->_Dismissed(); },
		// repositioned: never asked for
		[](void*, xdg_popup*, uint32) {},
	};
	xdg_popup_add_listener(fPopup, &kPopupListener, this);
	// The parent's origin as it was at opening; later moves of the parent don't change it.
	fParentOrigin = parentFrame.LeftTop();
	xdg_surface_set_window_geometry(fXdgSurface, 0, 0, width, height);
	return B_OK;
}

void WaylandWindow::_MakeLayer()
{
	bool dock = fSetup.role == kDockWindowRole;
	zwlr_layer_shell_v1* shell = OnQueue(fConnection->LayerShell(), fQueue);
	fLayer = zwlr_layer_shell_v1_get_layer_surface(shell, fSurface, NULL,
		dock ? ZWLR_LAYER_SHELL_V1_LAYER_TOP : ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM,
		dock ? "replicants-desk-bar" : "replicants-desktop");
	DropWrapper(shell);
	static const zwlr_layer_surface_v1_listener kLayerListener = {
		// configure
		[](void* data, zwlr_layer_surface_v1*, uint32 serial, uint32 width, uint32 height) {
			auto* self = static_cast<WaylandWindow*>(data);
			self->fPendingWidth = int32(width);
			self->fPendingHeight = int32(height);
			self->_Configured(serial);
		},
		// closed
		[](void* data, zwlr_layer_surface_v1*) {
			static_cast<WaylandWindow*>(data)->fListener->DisplayCloseRequested();
		},
	};
	zwlr_layer_surface_v1_add_listener(fLayer, &kLayerListener, this);
	// The desk bar spans the top edge, which it keeps for itself, and shows
	// itself where the program put it along it; the desktop is the whole
	// output, under everything.
	uint32 anchor =
		ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
	if (!dock)
		anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
	zwlr_layer_surface_v1_set_anchor(fLayer, anchor);
	int32 height = Length(fFrame.top, fFrame.bottom);
	// A size of 0 lets the compositor choose, which the protocol allows only between two opposite
	// anchored edges: the width for both roles, the height for the desktop alone.
	zwlr_layer_surface_v1_set_size(fLayer, 0, dock ? uint32(height) : 0);
	// The bar's height is kept free of other windows; -1 makes the desktop reach under areas
	// others have reserved.
	zwlr_layer_surface_v1_set_exclusive_zone(fLayer, dock ? height : -1);
	// On-demand focus exists from version 4 of the protocol on. Below that the window takes no
	// keyboard input, as the alternative would be to hold the keyboard exclusively.
	uint32 keyboard = (fFlags & B_AVOID_FOCUS) != 0 ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE
		: wl_proxy_get_version(reinterpret_cast<wl_proxy*>(fLayer)) >= 4
		? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
		: ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
	zwlr_layer_surface_v1_set_keyboard_interactivity(fLayer, keyboard);
}

// Destroys the role but keeps the surface. The order matters to the protocols: the decoration goes
// before its toplevel, and toplevel or pop-up before the xdg surface. The pointers are cleared, so
// a second call does nothing and Map() sees that a role has to be made.
void WaylandWindow::_DropRole()
{
	if (fDecoration != NULL)
		zxdg_toplevel_decoration_v1_destroy(fDecoration);
	fDecoration = NULL;
	if (fToplevel != NULL)
		xdg_toplevel_destroy(fToplevel);
	fToplevel = NULL;
	if (fPopup != NULL)
		xdg_popup_destroy(fPopup);
	fPopup = NULL;
	if (fLayer != NULL)
		zwlr_layer_surface_v1_destroy(fLayer);
	fLayer = NULL;
	if (fXdgSurface != NULL)
		xdg_surface_destroy(fXdgSurface);
	fXdgSurface = NULL;
	fConfigured = false;
	fGrabbed = false;
}

// Answers a configure: acknowledges it, works out the frame for the window's kind, tells the
// listener and commits. The sizes come from the fPending fields, which the role's own events
// filled just before.
void WaylandWindow::_Configured(uint32 serial)
{
	// The acknowledgement has to come before the commit that answers this configure.
	if (fLayer != NULL)
		zwlr_layer_surface_v1_ack_configure(fLayer, serial);
	else if (fXdgSurface != NULL)
		xdg_surface_ack_configure(fXdgSurface, serial);
	// True again after Unmap(), which clears fConfigured, so each showing reports
	// DisplayMapped(true) once.
	bool first = !fConfigured;
	fConfigured = true;
	BRect frame = fFrame;
	bool placed = fKind != kToplevel;
	if (fKind == kPopup) {
		// With the parent's origin at (100, 50) and a place of (10, 20) the pop-up is at (110,
		// 70); a size of 200 by 100 then gives a right edge of 309 and a bottom of 169.
		frame.OffsetTo(fParentOrigin + fPendingPlace);
		if (fPendingWidth > 0 && fPendingHeight > 0) {
			frame.right = frame.left + fPendingWidth - 1;
			frame.bottom = frame.top + fPendingHeight - 1;
		}
	} else if (fKind == kLayer) {
		// Kept for MoveResize(), which has to hold the desk bar inside the same width.
		fSurfaceWidth = fPendingWidth;
		if (fSetup.role == kDesktopWindowRole && fPendingWidth > 0 && fPendingHeight > 0)
			frame = BRect(0, 0, fPendingWidth - 1, fPendingHeight - 1);
		else {
			// Along the top edge where the program put it, whole.
			float width = frame.Width();
			// On a surface 1920 wide, a frame of width 299, which is 300 pixels, may start at 1620
			// at most; asked for 1800 it ends at 1919. A frame wider than the surface starts at 0.
			float left = std::clamp<float>(frame.left, 0, std::max<float>(0, fSurfaceWidth - width - 1));
			frame = BRect(left, 0, left + width, frame.Height());
		}
	} else if (fPendingWidth > 0 && fPendingHeight > _BarHeight()) {
		// The compositor's size is the window's with our title bar.
		frame.right = frame.left + std::clamp<float>(fPendingWidth, fMinWidth + 1, fMaxWidth + 1) - 1;
		// A height of 600 with a bar of 22 leaves 578 for the content, so the bottom is the top
		// plus 577. The limits are in frame terms, one less than pixels, hence the added 1 on
		// both. A pending size of 0 never gets here, and the program's own size stands.
		frame.bottom = frame.top + std::clamp<float>(fPendingHeight - _BarHeight(), fMinHeight + 1, fMaxHeight + 1) - 1;
	}
	// The first configure is reported even when the frame is unchanged, as the listener has heard
	// of none yet.
	if (frame != fFrame || first) {
		fFrame = frame;
		_SetFrameShared(frame);
		fListener->DisplayConfigured(frame, placed);
	}
	if (first)
		fListener->DisplayMapped(true);
	// What waited for the configure goes now, in its size.
	fCommitWanted = true;
	_Commit();
}

int WaylandWindow::FileDescriptor() const
{
	return fDisplay != NULL ? fInput.FD() : -1;
}

// Handles the routed input first and then the events on the window's own queue, and returns how
// many of both there were.
int32 WaylandWindow::ProcessEvents()
{
	if (fDisplay == NULL)
		return 0;
	int32 count = 0;
	bool lost = false;
	for (WaylandInput& input : fInput.Take()) {
		count++;
		if (input.kind == WaylandInput::kLost) {
			lost = true;
			break;
		}
		// Carries no input itself: it is counted, and the queue is dispatched below in any case.
		if (input.kind == WaylandInput::kDispatch)
			continue;
		_HandleInput(input);
	}
	if (!lost) {
		// Runs only what is already queued and doesn't read the socket; a negative result is a
		// fatal error of the connection.
		int dispatched = wl_display_dispatch_queue_pending(fDisplay, fQueue);
		if (dispatched < 0)
			lost = true;
		else
			count += dispatched;
	}
	if (lost) {
		// The compositor went away: the window cannot go on. It stays
		// routed, so that the connection outlives it at the process's end.
		fDisplay = NULL;
		std::string name = fConnection->Name();
		fListener->DisplayLost(name.c_str());
	}
	return count;
}

void WaylandWindow::Map()
{
	if (fDisplay == NULL || fWanted)
		return;
	fWanted = true;
	// Missing after Unmap() took a pop-up's role away. Other kinds keep theirs while hidden.
	if (fXdgSurface == NULL && fLayer == NULL)
		_MakeRole();
	// A menu holds the pointer and the keyboard from the press that opened
	// it; the compositor closes it at a press elsewhere.
	uint32 serial = fConnection->LastInputSerial();
	// The grab must be asked for before the pop-up is mapped, so it precedes the commit below.
	// Without an input serial yet, which 0 stands for, the pop-up opens ungrabbed.
	if (fPopup != NULL && serial != 0 && fConnection->Seat() != NULL) {
		xdg_popup_grab(fPopup, fConnection->Seat(), serial);
		fGrabbed = true;
	}
	// The first commit has no buffer: the compositor answers with a
	// configure, and the window shows once it came.
	wl_surface_attach(fSurface, NULL, 0, 0);
	wl_surface_commit(fSurface);
	fConnection->Flush();
}

// Hides the window by committing an empty surface, and resets what belonged to that showing so
// that the next Map() starts afresh. A window not wanted on the screen is left alone, and its
// listener isn't told twice.
void WaylandWindow::Unmap()
{
	if (fDisplay == NULL || !fWanted)
		return;
	fWanted = false;
	wl_surface_attach(fSurface, NULL, 0, 0);
	wl_surface_commit(fSurface);
	// Content has to wait for a new configure, which then counts as the first.
	fConfigured = false;
	// Nothing shown: the next frame is whole, and waits for no callback of
	// this one.
	fShownWidth = fShownHeight = 0;
	if (fFrameCallback != NULL)
		wl_callback_destroy(fFrameCallback);
	fFrameCallback = NULL;
	// A pop-up shown again is placed again.
	if (fPopup != NULL)
		_DropRole();
	// Marks each buffer as out of date over its whole area, whatever its size.
	for (Buffer& buffer : fBuffers)
		buffer.stale = BRect(0, 0, kMaxSize, kMaxSize);
	fConnection->Flush();
	fListener->DisplayMapped(false);
}

void WaylandWindow::SetTitle(const char* title)
{
	if (title == NULL)
		return;
	// Kept even with no toplevel or bar to show it; _MakeToplevel() and _Decorate() read it later.
	fTitle = title;
	if (fDecor != NULL)
		fDecor->SetTitle(title);
	if (fToplevel == NULL || fDisplay == NULL)
		return;
	xdg_toplevel_set_title(fToplevel, title);
	fConnection->Flush();
}

// Takes the program's frame as far as the window's kind lets it. A toplevel's place is only
// recorded, as xdg-shell has no request to move a window; a desk bar slides along the top edge, a
// pop-up changes its size alone, and the desktop ignores the call.
void WaylandWindow::MoveResize(BRect frame)
{
	if (fDisplay == NULL)
		return;
	// Compared before the frame is adjusted; the adjustments below move it but keep its width and
	// height.
	bool resized = frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height();
	if (fKind == kLayer && fSetup.role == kDesktopWindowRole) {
		// The desktop is the output, whatever the program asks.
		return;
	}
	if (fKind == kLayer) {
		float width = frame.Width();
		// The same rule as in _Configured(), so the bar lands in one place whichever side asks.
		float left = std::clamp<float>(frame.left, 0, std::max<float>(0, fSurfaceWidth - width - 1));
		frame = BRect(left, 0, left + width, frame.Height());
	}
	if (fKind == kPopup) {
		// Where the compositor put it stands; only its size follows.
		frame.OffsetTo(fFrame.LeftTop());
	}
	fFrame = frame;
	_SetFrameShared(frame);
	if (fKind == kLayer && resized && fLayer != NULL) {
		int32 height = Length(frame.top, frame.bottom);
		// The reserved zone follows the height, or windows would leave a gap below the bar or lie
		// beneath it.
		zwlr_layer_surface_v1_set_size(fLayer, 0, uint32(height));
		zwlr_layer_surface_v1_set_exclusive_zone(fLayer, height);
	}
	// A fixed size is expressed as equal minimum and maximum taken from fFrame, so a new frame
	// needs new limits. An ordinary window's limits don't depend on its frame.
	if (resized && (fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE)) != 0)
		_SetLimits();
	if (fKind != kToplevel)
		fListener->DisplayConfigured(frame, true);
}

void WaylandWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight, uint32 flags)
{
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
	fFlags = flags;
	_SetLimits();
	if (fDisplay != NULL)
		fConnection->Flush();
}

// Sends the size limits in pixels, with our title bar included. It reads fFrame, fFlags and the
// bar's height, so a change of any of them calls for it again; without a toplevel there is nothing
// to limit.
void WaylandWindow::_SetLimits()
{
	if (fToplevel == NULL)
		return;
	// Limits count like frames, one less than pixels: 99 means 100. The default maximum of 32767
	// stays at 32767 after the clamp and is sent as 0.
	auto pixels = [](float size) { return std::clamp<int32>(int32(size) + 1, 1, kMaxSize); };
	int32 minW = pixels(fMinWidth), maxW = pixels(fMaxWidth);
	int32 minH = pixels(fMinHeight), maxH = pixels(fMaxHeight);
	// A direction that can't be resized is pinned by making both limits the present size.
	if ((fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE)) != 0)
		minW = maxW = Length(fFrame.left, fFrame.right);
	if ((fFlags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE)) != 0)
		minH = maxH = Length(fFrame.top, fFrame.bottom);
	// 0 is no limit; our title bar is part of the window.
	xdg_toplevel_set_min_size(fToplevel, minW, minH + _BarHeight());
	xdg_toplevel_set_max_size(fToplevel, maxW >= kMaxSize ? 0 : maxW, maxH >= kMaxSize ? 0 : maxH + _BarHeight());
}

void WaylandWindow::SetTransientFor(DisplayHandle window)
{
	// Remembered even if it can't be sent yet; _MakeToplevel() passes it on once there is a
	// toplevel.
	fParent = window;
	if (fToplevel == NULL || window == kNoWindow || fDisplay == NULL)
		return;
	// Held while the parent's toplevel is used. A window can't be its own parent, and one that
	// isn't a toplevel can't be a parent here.
	std::unique_lock<std::mutex> lock;
	WaylandWindow* parent = fConnection->WindowOf(window, &lock);
	if (parent != NULL && parent != this && parent->Toplevel() != NULL) {
		xdg_toplevel_set_parent(fToplevel, parent->Toplevel());
		fConnection->Flush();
	}
}

void WaylandWindow::SetKind(int32, int32, uint32, bool)
{
	// xdg-shell carries neither a window's type nor a modal state; what it
	// does carry, the size limits and the parent, comes through
	// SetSizeLimits and SetTransientFor, which a change of flags calls too.
}

bool WaylandWindow::IsFront() const
{
	// The compositor tells no stacking order: the window with the keyboard
	// is the one it raised last.
	return fDisplay != NULL && fWanted && fActive;
}

// Asks for the focus in two steps: a token is requested now, and its name comes back later as an
// event on the window's queue. Only then is the activation itself sent, so the window isn't in
// front yet when this returns.
void WaylandWindow::Activate()
{
	if (fDisplay == NULL || fConnection->Activation() == NULL)
		return;
	// The compositor moves the focus only for a token of a recent input.
	xdg_activation_v1* activation = OnQueue(fConnection->Activation(), fQueue);
	xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
	DropWrapper(activation);
	static const xdg_activation_token_v1_listener kTokenListener = {
		[](void* data, xdg_activation_token_v1* done, const char* name) {
			auto* self = static_cast<WaylandWindow*>(data);
			if (self->fDisplay != NULL)
				xdg_activation_v1_activate(self->fConnection->Activation(), name, self->fSurface);
			// Each request has a token object of its own, used up by this one event.
			xdg_activation_token_v1_destroy(done);
			self->fConnection->Flush();
		},
	};
	xdg_activation_token_v1_add_listener(token, &kTokenListener, this);
	uint32 serial = fConnection->LastInputSerial();
	// Without a serial the token is still requested, and the compositor decides what it is worth.
	if (serial != 0 && fConnection->Seat() != NULL)
		xdg_activation_token_v1_set_serial(token, serial, fConnection->Seat());
	xdg_activation_token_v1_set_surface(token, fSurface);
	xdg_activation_token_v1_commit(token);
	fConnection->Flush();
}

void WaylandWindow::Minimize(bool minimize)
{
	if (fToplevel == NULL || fDisplay == NULL)
		return;
	// There is no way back but the compositor's own.
	if (minimize)
		xdg_toplevel_set_minimized(fToplevel);
	else
		Activate();
	fConnection->Flush();
}

status_t WaylandWindow::GrabPointer(bool)
{
	// A pop-up grabs as it opens; any other window has the pointer while a
	// button is held in it, which is all the compositor lends.
	return fDisplay != NULL ? B_OK : B_NOT_ALLOWED;
}

status_t WaylandWindow::GrabKeyboard(bool)
{
	return fDisplay != NULL ? B_OK : B_NOT_ALLOWED;
}

BRect WaylandWindow::ScreenFrame() const
{
	return fConnection != NULL ? fConnection->ScreenFrame() : kFallbackScreenFrame;
}

bool WaylandWindow::QueryPointer(BPoint* where, uint32* buttons)
{
	// Only what the window was told: where the pointer last was over it.
	if (fDisplay == NULL)
		return false;
	if (where != NULL)
		*where = fPointer;
	// Buttons count only while the pointer is over the window; the place stays at the last one
	// known. Either result may be left out with NULL.
	if (buttons != NULL)
		*buttons = fPointerInside ? fButtons : 0;
	return true;
}

// A copy taken under fFrameLock, for windows on other threads such as a pop-up placing itself
// against this one. The window's own code uses fFrame without the lock.
BRect WaylandWindow::SharedFrame()
{
	std::lock_guard<std::mutex> lock(fFrameLock);
	return fSharedFrame;
}

// Has to follow each change of fFrame, or pop-ups would be placed against an old one.
void WaylandWindow::_SetFrameShared(BRect frame)
{
	std::lock_guard<std::mutex> lock(fFrameLock);
	fSharedFrame = frame;
}

void WaylandWindow::_UpdateScale()
{
	// A scale from the fractional protocol wins once it came. Until then the largest scale among
	// the surface's outputs counts: across outputs of 1 and 2 the window draws at 2, so it is
	// sharp on both.
	float scale = fFractionalScale;
	if (scale <= 0) {
		int32 most = 0;
		for (wl_output* output : fOutputs)
			most = std::max(most, fConnection->OutputScale(output));
		// On no output, as while hidden, the last scale is kept and not reset.
		if (most == 0)
			return;
		scale = float(most);
	}
	// Entering and leaving outputs often changes nothing, and the listener hears only of a real
	// change.
	if (scale == fScale)
		return;
	fScale = scale;
	fListener->DisplayScaleChanged(scale);
}

} // namespace BPrivate
