#pragma once

#include "display/DisplayDriver.h"
#include "display/DriverConnection.h"
#include "display/x11/X11Connection.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace BPrivate {

// The X server for the whole process: the one connection, opened on first
// use, that every window, the screen, the pointer, drop targets and drags
// share. Each drag runs on a thread the driver owns and joins: an ended one
// at the next drag, a running one, cancelled, when the driver ends with the
// process.
class B_PRIVATE_EXPORT X11Driver : public DisplayDriver {
public:
	// What a drag's thread is called, as find_thread() sees it.
	static constexpr const char* kDragThreadName = "drag";

	static X11Driver* Default();
	~X11Driver() override;

	// The connection, opened on first use; NULL when the server cannot be
	// reached.
	X11Connection* Connection();

	DisplayWindow* CreateWindow(DisplayListener* listener) override;
	std::string Failure() override;

	status_t StartDrag(DisplayDrag drag, DragEndHandler onEnd) override;
	// Sets the address property of an X window, of ours or not: what our
	// windows carry for drags to find them by.
	status_t PublishAddress(xcb_window_t window, const std::string& address);

	BRect MainScreenFrame() override;
	status_t SetSelectionText(Selection selection, const std::string& text) override;
	status_t GetSelectionText(Selection selection, std::string* text, bigtime_t timeout) override;
	// Pointer position in screen coordinates and buttons held, as of now.
	bool QueryPointer(BPoint* screenWhere, uint32* buttons);

private:
	struct DragThread {
		std::thread thread;
		bool ended = false;
	};

	X11Driver();

	// With fLock held.
	X11Connection* _Open();
	void _RunDrag(DragThread* self, DisplayDrag drag, DragEndHandler onEnd);

	std::mutex fLock;
	DriverConnection<X11Connection> fConnection;
	std::list<DragThread> fDrags;
	std::atomic<bool> fCancelDrags;
};

} // namespace BPrivate
