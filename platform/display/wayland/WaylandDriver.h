#pragma once

#include "display/DisplayDriver.h"
#include "display/DriverConnection.h"
#include "display/wayland/WaylandConnection.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace BPrivate {

// The compositor for the whole process: the one connection, opened on first
// use, that every window, the screen and drags share.
class B_PRIVATE_EXPORT WaylandDriver : public DisplayDriver {
public:
	static WaylandDriver* Default();
	~WaylandDriver() override;

	// The connection, opened on first use; NULL when no compositor answers.
	WaylandConnection* Connection();
	// Whether WAYLAND_DISPLAY names a compositor that answers, as the
	// automatic choice of a back end asks.
	bool Answers();

	DisplayWindow* CreateWindow(DisplayListener* listener) override;
	std::string Failure() override;

	status_t StartDrag(DisplayDrag drag, DragEndHandler onEnd) override;

	BRect MainScreenFrame() override;

	status_t SetSelectionText(Selection selection, const std::string& text) override;
	status_t GetSelectionText(Selection selection, std::string* text, bigtime_t timeout) override;

	// Where the compositor has no layer-shell, the desk bar and the desktop
	// are ordinary windows: said once.
	void SayNoLayerShell();

private:
	WaylandDriver();

	std::mutex fLock;
	DriverConnection<WaylandConnection> fConnection;
	std::atomic<bool> fToldNoLayerShell;
};

} // namespace BPrivate
