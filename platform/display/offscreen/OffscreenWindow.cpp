/*
 * Answers Map(), Unmap() and Activate() by calling the listener at once, before they return, since
 * no server will send an event back later.
 */
#include "display/offscreen/OffscreenWindow.h"

#include "display/offscreen/OffscreenDriver.h"

namespace BPrivate {

OffscreenWindow::OffscreenWindow(DisplayListener* listener) : fListener(listener)
{}

status_t OffscreenWindow::Open(const DisplayWindowSetup&)
{
	return B_OK;
}

DisplayDriver* OffscreenWindow::Driver() const
{
	return OffscreenDriver::Default();
}

void OffscreenWindow::Map()
{
	fListener->DisplayMapped(true);
}

void OffscreenWindow::Unmap()
{
	fListener->DisplayMapped(false);
}

void OffscreenWindow::Activate()
{
	fListener->DisplayActivated(true);
}

} // namespace BPrivate
