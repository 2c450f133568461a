#pragma once

#include "display/Display.h"

namespace BPrivate {

// A window that exists only as its backing image: the views draw into it
// the same way, nothing is shown, and input comes only from what is posted
// to the window.
class OffscreenWindow : public DisplayWindow {
public:
	OffscreenWindow(DisplayListener* listener);

	status_t Open(const DisplayWindowSetup& setup) override;
	DisplayDriver* Driver() const override;
	bool IsOffscreen() const override { return true; }
	int FileDescriptor() const override { return -1; }
	int32 ProcessEvents() override { return 0; }

	void Map() override;
	void Unmap() override;
	void SetTitle(const char*) override {}
	void MoveResize(BRect) override {}
	void SetSizeLimits(float, float, float, float, uint32) override {}
	void SetTransientFor(uint32) override {}
	void Present(cairo_surface_t*, BRect) override {}
	float Scale() const override { return 1; }
	void Flush() override {}
	void Activate() override;
	void Minimize(bool) override {}
	status_t GrabPointer(bool) override { return B_OK; }
	status_t GrabKeyboard(bool) override { return B_OK; }
	BRect ScreenFrame() const override { return kFallbackScreenFrame; }
	uint32 NativeWindow() const override { return 0; }
	bool QueryPointer(BPoint*, uint32*) override { return false; }

private:
	DisplayListener* fListener;
};

} // namespace BPrivate
