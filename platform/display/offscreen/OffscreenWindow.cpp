/*
 * Keeps a window that has no screen in step with the driver object: opening registers it there and
 * yields its handle, destruction takes it out again, and showing, hiding, activating or minimizing
 * it moves it in the driver's order. Reported scales wait in a queue until ProcessEvents() hands
 * them to the listener on the thread that calls it.
 */
#include "display/offscreen/OffscreenWindow.h"

#include "display/offscreen/OffscreenDriver.h"

namespace BPrivate {

OffscreenWindow::OffscreenWindow(DisplayListener* listener)
	: fListener(listener), fHandle(kNoWindow), fScale(1), fMapped(false), fMinimized(false)
{}

OffscreenWindow::~OffscreenWindow()
{
	if (fHandle != kNoWindow)
		OffscreenDriver::Default()->_Remove(fHandle);
}

status_t OffscreenWindow::Open(const DisplayWindowSetup& setup)
{
	fHandle = OffscreenDriver::Default()->_Add(this, {setup.look, setup.feel, setup.flags, setup.dialog});
	return B_OK;
}

void OffscreenWindow::SetKind(int32 look, int32 feel, uint32 flags, bool dialog)
{
	if (fHandle != kNoWindow)
		OffscreenDriver::Default()->_SetKind(fHandle, {look, feel, flags, dialog});
}

bool OffscreenWindow::IsFront() const
{
	return fHandle != kNoWindow && OffscreenDriver::Default()->_IsFront(fHandle);
}

DisplayDriver* OffscreenWindow::Driver() const
{
	return OffscreenDriver::Default();
}

int32 OffscreenWindow::ProcessEvents()
{
	int32 count = 0;
	for (float scale : fQueue.Take()) {
		count++;
		// A repeat of the current scale is counted but not passed on: from scale 1, a queue of 1,
		// 2, 2 returns 3 and calls the listener once.
		if (scale == fScale)
			continue;
		fScale = scale;
		fListener->DisplayScaleChanged(scale);
	}
	return count;
}

void OffscreenWindow::Map()
{
	fMapped = true;
	_Restack();
	fListener->DisplayMapped(true);
}

void OffscreenWindow::Unmap()
{
	fMapped = false;
	_Restack();
	fListener->DisplayMapped(false);
}

void OffscreenWindow::Activate()
{
	_Restack();
	fListener->DisplayActivated(true);
}

void OffscreenWindow::Minimize(bool minimize)
{
	fMinimized = minimize;
	_Restack();
}

void OffscreenWindow::_Restack()
{
	// With no window manager, a window shown, restored or activated comes
	// in front, and one hidden or minimized leaves the order.
	if (fMapped && !fMinimized)
		OffscreenDriver::Default()->_Raise(fHandle);
	else
		OffscreenDriver::Default()->_Withdraw(fHandle);
}

} // namespace BPrivate
