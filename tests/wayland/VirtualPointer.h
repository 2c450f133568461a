#pragma once

#include <Point.h>
#include <SupportDefs.h>

#include <string>

struct wl_display;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace wayland {

// A pointer of the test's own on the compositor's seat (the virtual pointer
// protocol), alive for a whole test: the seat's pointer comes and goes with
// it. Positions are in the output's logical pixels.
class Pointer {
public:
	// On the compositor whose socket WAYLAND_DISPLAY would name so.
	explicit Pointer(const std::string& socket, int32 width = 1280, int32 height = 1024);
	~Pointer();
	Pointer(const Pointer&) = delete;
	Pointer& operator=(const Pointer&) = delete;

	bool IsValid() const { return fPointer != NULL; }
	void MoveTo(float x, float y);
	// The left button (BTN_LEFT) by default.
	void Press(uint32 button = 0x110);
	void Release(uint32 button = 0x110);
	void Click(float x, float y, uint32 button = 0x110);
	// Moves there in steps with the button held, and lets it go.
	void Drag(BPoint from, BPoint to, int steps = 10);
	// One notch of the wheel, down for a positive count.
	void Wheel(int notches);

private:
	void _Frame();

	wl_display* fDisplay = NULL;
	wl_seat* fSeat = NULL;
	zwlr_virtual_pointer_manager_v1* fManager = NULL;
	zwlr_virtual_pointer_v1* fPointer = NULL;
	int32 fWidth, fHeight;
	uint32 fTime = 0;
};

} // namespace wayland
