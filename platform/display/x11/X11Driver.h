#pragma once

#include "display/DisplayDriver.h"

#include <xcb/xcb.h>

#include <atomic>
#include <list>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace BPrivate {

// The X server for the whole process: one connection, opened on first use,
// for the screen, the pointer, drop targets and drags; every window has a
// connection of its own besides. Each drag runs on a thread the driver owns
// and joins: an ended one at the next drag, a running one, cancelled, when
// the driver ends with the process.
class X11Driver : public DisplayDriver {
public:
	// What a drag's thread is called, as find_thread() sees it.
	static constexpr const char* kDragThreadName = "drag";

	static X11Driver* Default();
	~X11Driver() override;

	DisplayWindow* CreateWindow(DisplayListener* listener) override;

	status_t StartDrag(DisplayDrag drag, DropHandler onDrop) override;
	status_t PublishDropTarget(uint32 window, const std::string& address) override;

	BRect MainScreenFrame() override;
	bool QueryPointer(BPoint* screenWhere, uint32* buttons) override;

private:
	struct DragThread {
		std::thread thread;
		bool ended = false;
	};

	X11Driver();

	// The shared connection, opened again when the server dropped it and no
	// drag uses it; false when the server cannot be reached. With fLock held.
	bool _Open();
	void _RunDrag(DragThread* self, DisplayDrag drag, DropHandler onDrop);

	std::mutex fLock;
	xcb_connection_t* fConnection;
	xcb_screen_t* fScreen;
	xcb_atom_t fAddressProperty;
	float fScale;
	std::list<DragThread> fDrags;
	// The process the drag threads run in.
	pid_t fTeam;
	std::atomic<bool> fCancelDrags;
};

} // namespace BPrivate
