/*
 * Chooses between X11 and offscreen windows. Create, OffscreenForced and MainScreenFrame each ask
 * Chosen() anew, so ForceBackend or a changed environment affects later calls but not windows
 * already made.
 */
#include "display/Display.h"

#include "display/offscreen/OffscreenWindow.h"
#include "display/x11/X11Window.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace BPrivate {

namespace {

enum Backend { kAutomatic, kX11, kOffscreen };

std::atomic<int> sForced(kAutomatic);

Backend Chosen()
{
	// A forced backend wins over REPLICANTS_DISPLAY, which wins over DISPLAY. An unrecognized
	// REPLICANTS_DISPLAY value is ignored.
	int forced = sForced;
	if (forced != kAutomatic)
		return Backend(forced);
	const char* variable = getenv("REPLICANTS_DISPLAY");
	if (variable != NULL && strcmp(variable, "offscreen") == 0)
		return kOffscreen;
	if (variable != NULL && strcmp(variable, "x11") == 0)
		return kX11;
	const char* display = getenv("DISPLAY");
	return display != NULL && display[0] != '\0' ? kX11 : kOffscreen;
}

} // namespace

DisplayWindow* DisplayWindow::Create(DisplayListener* listener)
{
	if (Chosen() == kX11)
		return new X11Window(listener);
	return new OffscreenWindow(listener);
}

void DisplayWindow::ForceBackend(const char* name)
{
	// An unknown name leaves the earlier choice in place.
	if (name == NULL)
		sForced = kAutomatic;
	else if (strcmp(name, "offscreen") == 0)
		sForced = kOffscreen;
	else if (strcmp(name, "x11") == 0)
		sForced = kX11;
}

bool DisplayWindow::OffscreenForced()
{
	// Also true when offscreen is merely the fallback for an unset or empty DISPLAY.
	return Chosen() == kOffscreen;
}

BRect DisplayWindow::MainScreenFrame()
{
	BRect frame;
	if (Chosen() == kX11 && X11Window::MainScreenFrame(&frame))
		return frame;
	return OffscreenWindow::kScreenFrame;
}

} // namespace BPrivate
