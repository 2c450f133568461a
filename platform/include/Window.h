#pragma once

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>

class BButton;
class BMenuBar;
class BMessage;
class BView;

namespace BPrivate {
struct WindowAccess;
class WindowData;
} // namespace BPrivate

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21
};

enum window_look {
	B_BORDERED_WINDOW_LOOK = 20,
	B_NO_BORDER_WINDOW_LOOK = 19,
	B_TITLED_WINDOW_LOOK = 1,
	B_DOCUMENT_WINDOW_LOOK = 11,
	B_MODAL_WINDOW_LOOK = 3,
	B_FLOATING_WINDOW_LOOK = 7
};

enum window_feel {
	B_NORMAL_WINDOW_FEEL = 0,
	B_MODAL_SUBSET_WINDOW_FEEL = 2,
	B_MODAL_APP_WINDOW_FEEL = 1,
	B_MODAL_ALL_WINDOW_FEEL = 3,
	B_FLOATING_SUBSET_WINDOW_FEEL = 5,
	B_FLOATING_APP_WINDOW_FEEL = 4,
	B_FLOATING_ALL_WINDOW_FEEL = 6
};

enum {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_AVOID_FRONT = 0x00000080,
	B_AVOID_FOCUS = 0x00002000,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_OUTLINE_RESIZE = 0x00001000,
	B_NO_WORKSPACE_ACTIVATION = 0x00000100,
	B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000
};

#define B_CURRENT_WORKSPACE 0
#define B_ALL_WORKSPACES 0xffffffff

// A top-level window: a looper with its own thread and its own connection
// to the display, which that thread opens. The views of the window live in
// one tree under an invisible top view that covers the content area.
//
// As on the platform, a new window is hidden and locked by the thread that
// made it, so views can be added before it runs; the first Show() starts
// its thread (Run()), which unlocks it. Show() and Hide() are counted: a
// window hidden twice needs two Show() calls to appear again. A window that
// quits hides, closes its connection and deletes itself.
//
// Every window, alerts and menus included, is one of the application's
// windows (BApplication::CountWindows/WindowAt) from construction to Quit.
class B_EXPORT BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	// Builds the window and every view under "_views"; the archive stays the
	// caller's. Fields it cannot use are skipped.
	BWindow(BMessage* archive);
	virtual ~BWindow();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void Quit();
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	virtual thread_id Run();

	// Hooks.
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces);
	virtual void WorkspaceActivated(int32 workspace, bool state);
	virtual void ScreenChanged(BRect screenSize, color_space depth);
	// Called by the menus, with the window locked, before a menu of this
	// window opens and after the last one closes.
	virtual void MenusBeginning();
	virtual void MenusEnded();
	virtual void Zoom(BPoint origin, float width, float height);
	virtual void Minimize(bool minimize);

	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	bool IsMinimized() const;
	void Activate(bool active = true);
	bool IsActive() const;
	bool IsFront() const;
	void Zoom();

	void SetTitle(const char* title);
	const char* Title() const;

	// The content area in screen coordinates, without the window manager's
	// decorations.
	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dw, float dh);
	void CenterOnScreen();
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
	void SetZoomLimits(float maxWidth, float maxHeight);

	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;

	// Views.
	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	// Through the whole tree.
	BView* FindView(const char* name) const;
	// The deepest visible view under a point in window coordinates.
	BView* FindView(BPoint point) const;
	BView* CurrentFocus() const;
	BView* LastMouseMovedView() const;

	// Keys. The command key is Control. A shortcut sends a copy of the
	// message to the target (the window when NULL) when the key is pressed
	// with B_COMMAND_KEY and the given further modifiers; letters match
	// either case. Shortcuts come before the focus view.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
	void RemoveShortcut(uint32 key, uint32 modifiers);
	bool HasShortcut(uint32 key, uint32 modifiers);

	// Enter, when the focus view does not take it, goes to the default
	// button as KeyDown("\n", 1), which BButton answers by invoking itself.
	void SetDefaultButton(BButton* button);
	BButton* DefaultButton() const;
	// The menu bar that the menu keys (F10, Alt alone) open.
	void SetKeyMenuBar(BMenuBar* bar);
	BMenuBar* KeyMenuBar() const;

	// Drawing.
	bool NeedsUpdate() const;
	// Draws what is invalid now instead of after the current message.
	void UpdateIfNeeded();
	void DisableUpdates();
	void EnableUpdates();
	void BeginViewTransaction();
	void EndViewTransaction();
	void Flush() const;
	void Sync() const;

	// Pulse() of views with B_PULSE_NEEDED; 0 stops it.
	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const;

	window_type Type() const;
	status_t SetType(window_type type);
	window_look Look() const;
	status_t SetLook(window_look look);
	window_feel Feel() const;
	status_t SetFeel(window_feel feel);
	uint32 Flags() const;
	status_t SetFlags(uint32 flags);
	uint32 Workspaces() const;
	void SetWorkspaces(uint32 workspaces);

	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

private:
	friend class BView;
	friend struct BPrivate::WindowAccess;
	friend class BPrivate::WindowData;

	BWindow(const BWindow&) = delete;
	BWindow& operator=(const BWindow&) = delete;

	void _InitWindow(
		BRect frame, const char* title, window_look look, window_feel feel, uint32 flags, uint32 workspace);

	BPrivate::WindowData* fData;
	BView* fTopView;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedWindow1();
	virtual void _ReservedWindow2();
	virtual void _ReservedWindow3();
};
