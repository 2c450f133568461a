#pragma once

#include <Window.h>

#include "display/Display.h"
#include "interface/BackingStore.h"
#include "interface/InputRouter.h"
#include "interface/WindowPrivate.h"

#include <atomic>
#include <memory>
#include <string>

class BView;

namespace BPrivate {

// The window's own loop message: waking the loop to draw what another
// thread invalidated.
enum { B_WINDOW_UPDATE = '_WUP' };

// No limit on a window's size, each way.
constexpr float kUnlimited = 32768.0f;

// A window's state beside its looper: the display and its lifecycle, the
// frame and its limits, and the window's two pieces, the backing store and
// the input router. Guarded by the window's lock.
class WindowData : public DisplayListener {
public:
	WindowData(BWindow* window);
	~WindowData();

	BackingStore& Backing() { return fBacking; }
	InputRouter& Input() { return fInput; }
	const InputRouter& Input() const { return fInput; }

	// From Run() on, the window has a thread that draws.
	void SetRunning(bool isRunning);
	// Draws what is invalid and shows what changed: with the next frame, or
	// now.
	void Update(bool now = false);
	// Shows what was drawn, now.
	void Present();
	void ProcessDisplay();
	void ApplySizeLimits();
	// Tells the opened window's display its look, feel and flags again.
	void ApplyKind();
	// Whether the look and feel make a dialog.
	bool IsDialog() const;
	DisplayWindowSetup Setup() const;
	// On the window's thread, as its first message.
	void Open();
	// Shows the opened window on the screen and draws it whole; Unmap
	// takes it off.
	void Map();
	void Unmap();
	// A new frame from the program (request true: tell the display) or
	// from the display; lays out the views and calls the hooks.
	void SetFrame(BRect newFrame, bool request);
	void Pulse();
	void PostInput(BMessage* message);
	void EnsurePulse();
	// Forgets a view that leaves the window wherever its pieces point at it.
	void ForgetView(BView* view);

	void DisplayMouse(MouseKind kind, BPoint where, uint32 buttons, uint32 modifiers, bigtime_t when) override;
	void DisplayWheel(float dx, float dy, uint32 modifiers) override;
	void DisplayKey(bool down, const char* bytes, int32 key, int32 rawChar, uint32 modifiers, bool repeat,
		const DisplayKeySource* source) override;
	void DisplayModifiersChanged(uint32 modifiers) override;
	void DisplayConfigured(BRect frame, bool placed) override;
	void DisplayScaleChanged(float scale) override;
	void DisplayExposed(BRect rect) override;
	void DisplayMapped(bool mapped) override;
	void DisplayActivated(bool active) override;
	void DisplayCloseRequested() override;
	DisplayDropAnswer DisplayDragOver(BPoint where, const std::string& bytes) override;
	bool DisplayDropped(BPoint where, const std::string& bytes) override;
	void DisplayLost(const char* display) override;

private:
	// Before the window first opens: where its frame lies partly off the
	// screen, it moves onto it.
	void _KeepOnScreen();
	// What the backing store shows on: the display while mapped, else none.
	DisplayWindow* _Shown() const;

	BackingStore fBacking;
	InputRouter fInput;

public:
	BWindow* window;
	std::unique_ptr<DisplayWindow> display;
	bool opened;
	bool running;
	bool mapped;
	bool popup;
	DisplayPopupPlacement placement;
	window_role role;
	BWindow* transientOwner;
	// The owner a dialog found when it was placed, kNoWindow for none yet.
	DisplayHandle transientHandle;
	bool transientForFirst;
	// The display window's name, kNoWindow until it opens.
	std::atomic<DisplayHandle> handle;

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

	bigtime_t pulseRate;
	int pulseFD;
	// The display's descriptor while the loop polls it, else -1.
	int displayFD;
};

} // namespace BPrivate
