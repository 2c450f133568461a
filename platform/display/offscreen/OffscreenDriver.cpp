/*
 * Hands out offscreen windows and keeps the last drag, under fLock, until it is taken.
 */
#include "display/offscreen/OffscreenDriver.h"

#include "display/offscreen/OffscreenWindow.h"

namespace BPrivate {

OffscreenDriver* OffscreenDriver::Default()
{
	static OffscreenDriver sDriver;
	return &sDriver;
}

DisplayWindow* OffscreenDriver::CreateWindow(DisplayListener* listener)
{
	return new OffscreenWindow(listener);
}

status_t OffscreenDriver::StartDrag(DisplayDrag drag, DropHandler)
{
	std::lock_guard<std::mutex> lock(fLock);
	fLastDrag = std::move(drag);
	return B_OK;
}

bool OffscreenDriver::TakeLastDrag(DisplayDrag* drag)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!fLastDrag.has_value())
		return false;
	*drag = std::move(*fLastDrag);
	// Moving the value out leaves the optional engaged, so without the reset the next call would
	// return true again.
	fLastDrag.reset();
	return true;
}

} // namespace BPrivate
