#include "display/offscreen/OffscreenWindow.h"

#include "display/offscreen/OffscreenDriver.h"

namespace BPrivate {

OffscreenWindow::OffscreenWindow(DisplayListener* listener) : fListener(listener), fHandle(kNoWindow), fScale(1)
{}

OffscreenWindow::~OffscreenWindow()
{
	if (fHandle != kNoWindow)
		OffscreenDriver::Default()->_Remove(fHandle);
}

status_t OffscreenWindow::Open(const DisplayWindowSetup&)
{
	fHandle = OffscreenDriver::Default()->_Add(this);
	return B_OK;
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
		if (scale == fScale)
			continue;
		fScale = scale;
		fListener->DisplayScaleChanged(scale);
	}
	return count;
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
