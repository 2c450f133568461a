/*
 * Gives the whole process one compositor connection and passes on to it what a program asks for:
 * windows, drags, the screen's frame and the two selections. Requests get it through Connection(),
 * which holds fLock just for the opening, so the work that follows runs outside that lock. Where
 * no compositor answers, a request ends in an error or a fallback value.
 */
#include "display/wayland/WaylandDriver.h"

#include "display/wayland/WaylandDataDevice.h"
#include "display/wayland/WaylandSelections.h"
#include "display/wayland/WaylandWindow.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace BPrivate {

WaylandDriver* WaylandDriver::Default()
{
	static WaylandDriver sDriver;
	return &sDriver;
}

WaylandDriver::WaylandDriver() : fToldNoLayerShell(false)
{}

WaylandDriver::~WaylandDriver() = default;

WaylandConnection* WaylandDriver::Connection()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fConnection.Open();
}

bool WaylandDriver::Answers()
{
	return Connection() != NULL;
}

DisplayWindow* WaylandDriver::CreateWindow(DisplayListener* listener)
{
	// The connection may be NULL here; the window takes it as it is, and its Open() then fails
	// with B_ERROR.
	return new WaylandWindow(listener, Connection());
}

std::string WaylandDriver::Failure()
{
	// Opens directly instead of through Connection(), which would lock the same mutex a second
	// time and deadlock.
	std::lock_guard<std::mutex> lock(fLock);
	WaylandConnection* connection = fConnection.Open();
	if (connection == NULL)
		return fConnection.Failure();
	if (connection->Broken())
		return "lost the connection to display " + connection->Name();
	return std::string();
}

status_t WaylandDriver::StartDrag(DisplayDrag drag, DragEndHandler onEnd)
{
	WaylandConnection* connection = Connection();
	if (connection == NULL || connection->Broken() || connection->DataDevice() == NULL)
		return B_NOT_ALLOWED;
	// The drag begins at the press in its window, whose thread, holding
	// the window, asks; the compositor then follows the pointer with it.
	wl_surface* origin = NULL;
	{
		// Lives to the end of this block, so what WindowOf() locked is let go again before the
		// drag starts.
		std::unique_lock<std::mutex> lock;
		WaylandWindow* window = connection->WindowOf(drag.sourceWindow, &lock);
		if (window != NULL)
			origin = window->Surface();
	}
	// A press of 0 means there is none to begin from, so the compositor isn't asked.
	if (origin == NULL || drag.press == 0)
		return B_NOT_ALLOWED;
	return connection->DataDevice()->Start(origin, drag.press, drag, std::move(onEnd));
}

BRect WaylandDriver::MainScreenFrame()
{
	WaylandConnection* connection = Connection();
	if (connection == NULL)
		return kFallbackScreenFrame;
	return connection->ScreenFrame();
}

status_t WaylandDriver::SetSelectionText(Selection selection, const std::string& text)
{
	WaylandConnection* connection = Connection();
	if (connection == NULL)
		return B_ERROR;
	return connection->Selections()->Set(
		selection == kPrimarySelection ? WaylandSelections::kPrimary : WaylandSelections::kClipboard, text);
}

status_t WaylandDriver::GetSelectionText(Selection selection, std::string* text, bigtime_t timeout)
{
	WaylandConnection* connection = Connection();
	if (connection == NULL)
		return B_ERROR;
	return connection->Selections()->Get(
		selection == kPrimarySelection ? WaylandSelections::kPrimary : WaylandSelections::kClipboard, text, timeout);
}

void WaylandDriver::SayNoLayerShell()
{
	// The exchange returns the old value, so of several threads arriving at once just one prints.
	if (fToldNoLayerShell.exchange(true))
		return;
	fprintf(stderr, "%s: the compositor has no layer shell: the desk bar and the desktop are ordinary windows\n",
		program_invocation_short_name);
}

} // namespace BPrivate
