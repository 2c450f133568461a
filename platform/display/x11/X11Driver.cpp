/*
 * Shares one X connection, guarded by fLock, among the calls for the screen, the pointer, drop
 * targets and drags, which go through _Open() first. A drag follows the pointer on its own thread
 * without the lock, so other calls go on meanwhile. The connection under it therefore has to stay,
 * even when broken, until the drag has ended.
 */
#include "display/x11/X11Driver.h"

#include "display/x11/X11Drag.h"
#include "display/x11/X11Error.h"
#include "display/x11/X11Scale.h"
#include "display/x11/X11Window.h"

#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

namespace BPrivate {

X11Driver* X11Driver::Default()
{
	static X11Driver sDriver;
	return &sDriver;
}

X11Driver::X11Driver()
	: fConnection(NULL), fScreen(NULL), fAddressProperty(XCB_ATOM_NONE), fScale(1), fTeam(getpid()), fCancelDrags(false)
{}

X11Driver::~X11Driver()
{
	fCancelDrags = true;
	std::list<DragThread> drags;
	{
		// The lock is let go before the joins: _RunDrag() takes it to mark its end, and would wait
		// for a destructor that is waiting for it.
		std::lock_guard<std::mutex> lock(fLock);
		drags.swap(fDrags);
	}
	for (DragThread& drag : drags) {
		// A forked child has none of its parent's threads to wait for.
		if (getpid() == fTeam)
			drag.thread.join();
		else
			drag.thread.detach();
	}
	if (fConnection != NULL)
		xcb_disconnect(fConnection);
}

bool X11Driver::_Open()
{
	if (fConnection != NULL && !xcb_connection_has_error(fConnection))
		return true;
	if (fConnection != NULL) {
		// A running drag still uses the broken connection, so it cannot be closed yet and the
		// caller fails for now.
		for (const DragThread& drag : fDrags) {
			if (!drag.ended)
				return false;
		}
		xcb_disconnect(fConnection);
		fConnection = NULL;
		fScreen = NULL;
	}
	fConnection = X11Window::Connect(&fScreen);
	if (fConnection == NULL)
		return false;
	fScale = X11Scale::Of(fConnection, fScreen);
	fAddressProperty = X11Drag::AddressProperty(fConnection);
	return true;
}

DisplayWindow* X11Driver::CreateWindow(DisplayListener* listener)
{
	return new X11Window(listener);
}

status_t X11Driver::StartDrag(DisplayDrag drag, DropHandler onDrop)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!_Open())
		return B_ERROR;
	// An ended drag's thread has nothing left to do but return.
	for (auto it = fDrags.begin(); it != fDrags.end();) {
		if (it->ended) {
			it->thread.join();
			it = fDrags.erase(it);
		} else {
			++it;
		}
	}
	// A list keeps its elements in place, so the pointer given to the thread stays good while
	// other entries come and go.
	DragThread& thread = fDrags.emplace_back();
	thread.thread = std::thread(&X11Driver::_RunDrag, this, &thread, std::move(drag), std::move(onDrop));
	return B_OK;
}

void X11Driver::_RunDrag(DragThread* self, DisplayDrag drag, DropHandler onDrop)
{
	pthread_setname_np(pthread_self(), kDragThreadName);
	// The connection stays while a drag runs: _Open() leaves it alone.
	xcb_connection_t* connection;
	{
		// Waits until StartDrag() lets go of the lock, by which time self->thread is assigned.
		std::lock_guard<std::mutex> lock(fLock);
		connection = fConnection;
	}
	DisplayDrop drop;
	if (X11Drag::Track(connection, drag, fCancelDrags, &drop) == B_OK && onDrop)
		onDrop(drag, drop);
	// Taken only after onDrop, so the handler runs unlocked and may call the driver.
	std::lock_guard<std::mutex> lock(fLock);
	self->ended = true;
}

status_t X11Driver::PublishDropTarget(uint32 window, const std::string& address)
{
	if (window == 0)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> lock(fLock);
	if (!_Open() || fAddressProperty == XCB_ATOM_NONE)
		return B_ERROR;
	// The checked request waits for the server's answer, so a window that no longer exists shows
	// up as an error here.
	xcb_generic_error_t* error = xcb_request_check(fConnection,
		xcb_change_property_checked(fConnection, XCB_PROP_MODE_REPLACE, window, fAddressProperty, XCB_ATOM_STRING, 8,
			uint32(address.size()), address.data()));
	if (error == NULL)
		return B_OK;
	report_reply_error(error);
	return B_ERROR;
}

BRect X11Driver::MainScreenFrame()
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!_Open())
		return kFallbackScreenFrame;
	return X11Window::ScreenFrameOf(fScreen, fScale);
}

bool X11Driver::QueryPointer(BPoint* screenWhere, uint32* buttons)
{
	std::lock_guard<std::mutex> lock(fLock);
	return _Open() && X11Window::QueryPointerOf(fConnection, fScreen->root, fScale, screenWhere, buttons);
}

} // namespace BPrivate
