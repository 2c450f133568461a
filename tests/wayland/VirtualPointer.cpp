/*
 * Drives a virtual pointer on a Wayland compositor through synchronous requests. The constructor
 * connects, binds the globals and creates the device; if a step fails, fPointer stays NULL and the
 * moves, buttons and wheel do nothing. Click and Drag are built from MoveTo, Press and Release,
 * which each end in _Frame, so one event is handled before the next is sent.
 */
#include "VirtualPointer.h"

#include <OS.h>

#include "wlr-virtual-pointer-unstable-v1-client.h"
#include <wayland-client.h>

#include <cstring>
#include <utility>

namespace wayland {

namespace {

void Global(void* data, wl_registry* registry, uint32 name, const char* interface, uint32)
{
	// Points at the constructor's fSeat and fManager, so binding here fills the members directly.
	auto* pointer = static_cast<std::pair<wl_seat**, zwlr_virtual_pointer_manager_v1**>*>(data);
	// The first seat announced is kept; later ones are passed over.
	if (strcmp(interface, wl_seat_interface.name) == 0 && *pointer->first == NULL)
		*pointer->first = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
	else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
		*pointer->second = static_cast<zwlr_virtual_pointer_manager_v1*>(
			wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void GlobalRemove(void*, wl_registry*, uint32)
{}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

} // namespace

Pointer::Pointer(const std::string& socket, int32 width, int32 height) : fWidth(width), fHeight(height)
{
	fDisplay = wl_display_connect(socket.c_str());
	if (fDisplay == NULL)
		return;
	wl_registry* registry = wl_display_get_registry(fDisplay);
	std::pair<wl_seat**, zwlr_virtual_pointer_manager_v1**> globals(&fSeat, &fManager);
	wl_registry_add_listener(registry, &kRegistryListener, &globals);
	// The globals are announced during this round trip, while the pair on the stack is still alive
	// for the listener.
	wl_display_roundtrip(fDisplay);
	wl_registry_destroy(registry);
	if (fManager == NULL)
		return;
	fPointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(fManager, fSeat);
	wl_display_roundtrip(fDisplay);
	// The seat's clients learn of the new pointer, and make theirs, before
	// it moves: a slow one (under a sanitizer) takes a while.
	snooze(300000);
}

Pointer::~Pointer()
{
	if (fPointer != NULL)
		zwlr_virtual_pointer_v1_destroy(fPointer);
	if (fManager != NULL)
		zwlr_virtual_pointer_manager_v1_destroy(fManager);
	if (fSeat != NULL)
		wl_seat_destroy(fSeat);
	if (fDisplay != NULL) {
		// Destroy requests are only queued until now; the round trip gets them to the compositor
		// before the connection closes.
		wl_display_roundtrip(fDisplay);
		wl_display_disconnect(fDisplay);
	}
}

void Pointer::_Frame()
{
	// The frame marks the preceding events as one group, and the round trip waits until the
	// compositor has processed it.
	zwlr_virtual_pointer_v1_frame(fPointer);
	wl_display_roundtrip(fDisplay);
}

void Pointer::MoveTo(float x, float y)
{
	if (fPointer == NULL)
		return;
	// Fractions are dropped, and the size gives the range the position is scaled against. Event
	// times are a counter advancing by 10, not a clock.
	zwlr_virtual_pointer_v1_motion_absolute(
		fPointer, fTime += 10, uint32(x), uint32(y), uint32(fWidth), uint32(fHeight));
	_Frame();
}

void Pointer::Press(uint32 button)
{
	if (fPointer == NULL)
		return;
	zwlr_virtual_pointer_v1_button(fPointer, fTime += 10, button, WL_POINTER_BUTTON_STATE_PRESSED);
	_Frame();
}

void Pointer::Release(uint32 button)
{
	if (fPointer == NULL)
		return;
	zwlr_virtual_pointer_v1_button(fPointer, fTime += 10, button, WL_POINTER_BUTTON_STATE_RELEASED);
	_Frame();
}

void Pointer::Click(float x, float y, uint32 button)
{
	MoveTo(x, y);
	snooze(50000);
	Press(button);
	snooze(50000);
	Release(button);
}

void Pointer::Drag(BPoint from, BPoint to, int steps)
{
	MoveTo(from.x, from.y);
	snooze(100000);
	Press();
	for (int step = 1; step <= steps; step++) {
		snooze(50000);
		// From x 100 to 200 in 10 steps, step 3 is at 130 and the last exactly at 200.
		MoveTo(from.x + (to.x - from.x) * float(step) / float(steps),
			from.y + (to.y - from.y) * float(step) / float(steps));
	}
	snooze(200000);
	Release();
}

void Pointer::Wheel(int notches)
{
	if (fPointer == NULL)
		return;
	zwlr_virtual_pointer_v1_axis_source(fPointer, WL_POINTER_AXIS_SOURCE_WHEEL);
	// Two notches send an axis value of 20 with a discrete count of 2.
	zwlr_virtual_pointer_v1_axis_discrete(
		fPointer, fTime += 10, WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(10 * notches), notches);
	_Frame();
}

} // namespace wayland
