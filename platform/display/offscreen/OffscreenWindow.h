#pragma once

#include "display/Display.h"
#include "display/EventQueue.h"

#include <atomic>

namespace BPrivate {

// A window that exists only as its backing image: the views draw into it
// the same way, nothing is shown, and input comes only from what is posted
// to the window. Its frame is the one it was given.
class OffscreenWindow : public DisplayWindow {
public:
	OffscreenWindow(DisplayListener* listener);
	~OffscreenWindow() override;

	status_t Open(const DisplayWindowSetup& setup) override;
	DisplayDriver* Driver() const override;
	bool IsOffscreen() const override { return true; }
	int FileDescriptor() const override { return fHandle != kNoWindow ? fQueue.FD() : -1; }
	int32 ProcessEvents() override;

	void Map() override;
	void Unmap() override;
	void SetTitle(const char*) override {}
	void MoveResize(BRect) override {}
	void SetSizeLimits(float, float, float, float, uint32) override {}
	void SetTransientFor(DisplayHandle) override {}
	void SetKind(int32 look, int32 feel, uint32 flags, bool dialog) override;
	void Present(cairo_surface_t*, BRect) override {}
	float Scale() const override { return fScale; }
	void Flush() override {}
	void Activate() override;
	void Minimize(bool minimize) override;
	status_t GrabPointer(bool) override { return B_OK; }
	status_t GrabKeyboard(bool) override { return B_OK; }
	uint32 LastPress() const override { return 0; }
	BRect ScreenFrame() const override { return kFallbackScreenFrame; }
	bool KnowsPosition() const override { return true; }
	DisplayHandle Handle() const override { return fHandle; }
	bool QueryPointer(BPoint*, uint32*) override { return false; }
	bool IsFront() const override;

private:
	friend class OffscreenDriver;

	// From any thread: the scale the window gets on its own.
	void _Report(float scale) { fQueue.Push(scale); }
	// Into the driver's order of windows shown, in front, or out of it.
	void _Restack();

	DisplayListener* fListener;
	DisplayHandle fHandle;
	float fScale;
	bool fMapped;
	bool fMinimized;
	// Scales reported, in turn.
	EventQueue<float> fQueue;
};

} // namespace BPrivate
