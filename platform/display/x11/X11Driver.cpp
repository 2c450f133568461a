/*
 * Opens the X connection under fLock on behalf of whichever caller comes first and runs each drag
 * on its own thread. StartDrag() puts an entry in fDrags and starts _RunDrag() on it, which tracks
 * the drag without the lock and marks the entry ended as its last act. The lock guards the list,
 * the ended marks and the opening; requests on the connection are made after it is released.
 */
#include "display/x11/X11Driver.h"

#include "display/x11/X11Drag.h"
#include "display/x11/X11Error.h"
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

X11Driver::X11Driver() : fCancelDrags(false)
{}

X11Driver::~X11Driver()
{
	// Set before the joins below: a drag still tracking returns only when the buttons are up or
	// this flag is set.
	fCancelDrags = true;
	std::list<DragThread> drags;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// The entries are moved out and joined without the lock, since _RunDrag() takes it to
		// finish and would deadlock against a join holding it. Swapping lists keeps each entry's
		// address, so a thread's self stays valid.
		drags.swap(fDrags);
	}
	bool parent = getpid() == fConnection.Team();
	for (DragThread& drag : drags) {
		// A forked child has none of its parent's threads to wait for.
		if (parent)
			drag.thread.join();
		else
			drag.thread.detach();
	}
}

X11Connection* X11Driver::Connection()
{
	std::lock_guard<std::mutex> lock(fLock);
	return _Open();
}

// Takes no lock itself: the callers hold fLock, which is not recursive.
X11Connection* X11Driver::_Open()
{
	return fConnection.Open();
}

DisplayWindow* X11Driver::CreateWindow(DisplayListener* listener)
{
	return new X11Window(listener, Connection());
}

status_t X11Driver::StartDrag(DisplayDrag drag, DragEndHandler onEnd)
{
	std::lock_guard<std::mutex> lock(fLock);
	X11Connection* connection = _Open();
	if (connection == NULL || connection->Broken())
		return B_ERROR;
	// An ended drag's thread has nothing left to do but return.
	for (auto it = fDrags.begin(); it != fDrags.end();) {
		if (it->ended) {
			// Joining with the lock held cannot deadlock: ended is set under this lock, so seeing
			// it means the thread has already let go.
			it->thread.join();
			it = fDrags.erase(it);
		} else {
			++it;
		}
	}
	// A list, because the thread keeps a pointer to its entry while others come and go.
	DragThread& thread = fDrags.emplace_back();
	thread.thread = std::thread(&X11Driver::_RunDrag, this, &thread, std::move(drag), std::move(onEnd));
	return B_OK;
}

void X11Driver::_RunDrag(DragThread* self, DisplayDrag drag, DragEndHandler onEnd)
{
	pthread_setname_np(pthread_self(), kDragThreadName);
	// The connection lives as long as the driver.
	X11Connection* connection;
	{
		std::lock_guard<std::mutex> lock(fLock);
		connection = fConnection.Get();
	}
	bool taken = false;
	// A cancelled or failed drag ends without calling onEnd. The handler runs on the drag's thread
	// with fLock free, so it may call the driver.
	if (X11Drag::Track(connection, drag, fCancelDrags, &taken) == B_OK && onEnd)
		onEnd(taken);
	std::lock_guard<std::mutex> lock(fLock);
	self->ended = true;
}

std::string X11Driver::Failure()
{
	std::lock_guard<std::mutex> lock(fLock);
	X11Connection* connection = _Open();
	if (connection == NULL)
		return fConnection.Failure();
	if (connection->Broken())
		return "lost the connection to display " + std::string(getenv("DISPLAY") != NULL ? getenv("DISPLAY") : "");
	return std::string();
}

status_t X11Driver::PublishAddress(xcb_window_t window, const std::string& address)
{
	X11Connection* connection = Connection();
	if (connection == NULL || connection->Broken())
		return B_ERROR;
	xcb_connection_t* xcb = connection->Get();
	// The checked request waits for the server's verdict, so an error, such as a window that no
	// longer exists, becomes the return value.
	xcb_generic_error_t* error = xcb_request_check(xcb,
		xcb_change_property_checked(xcb, XCB_PROP_MODE_REPLACE, window, connection->AtomOf(X11Connection::kDropAddress),
			XCB_ATOM_STRING, 8, uint32(address.size()), address.data()));
	if (error == NULL)
		return B_OK;
	report_reply_error(error);
	return B_ERROR;
}

BRect X11Driver::MainScreenFrame()
{
	X11Connection* connection = Connection();
	if (connection == NULL)
		return kFallbackScreenFrame;
	return connection->ScreenFrame();
}

status_t X11Driver::SetSelectionText(Selection selection, const std::string& text)
{
	X11Connection* connection = Connection();
	if (connection == NULL || connection->Broken())
		return B_ERROR;
	return connection->Selections().Set(
		selection == kPrimarySelection ? X11Selections::kPrimary : X11Selections::kClipboard, text);
}

status_t X11Driver::GetSelectionText(Selection selection, std::string* text, bigtime_t timeout)
{
	X11Connection* connection = Connection();
	if (connection == NULL || connection->Broken())
		return B_ERROR;
	return connection->Selections().Get(
		selection == kPrimarySelection ? X11Selections::kPrimary : X11Selections::kClipboard, text, timeout);
}

bool X11Driver::QueryPointer(BPoint* screenWhere, uint32* buttons)
{
	X11Connection* connection = Connection();
	return connection != NULL && !connection->Broken() &&
		X11Window::QueryPointerOf(connection->Get(), connection->Root(), connection->Scale(), screenWhere, buttons);
}

} // namespace BPrivate
