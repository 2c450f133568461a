/*
 * Picks the process's back end anew on each call: a forced choice first, then REPLICANTS_DISPLAY,
 * then whether DISPLAY names a display. Current() hands out the chosen driver's single instance.
 * Since nothing is cached, ForceBackend() changes what later calls return and leaves windows
 * already made as they are.
 */
#include "display/DisplayDriver.h"

#include "display/offscreen/OffscreenDriver.h"
#include "display/x11/X11Driver.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace BPrivate {

namespace {

enum Backend { kAutomatic, kX11, kOffscreen };

std::atomic<int> sForced(kAutomatic);

Backend Chosen()
{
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

DisplayDriver* DisplayDriver::Current()
{
	if (Chosen() == kX11)
		return X11Driver::Default();
	return OffscreenDriver::Default();
}

DisplayDriver* DisplayDriver::Offscreen()
{
	return OffscreenDriver::Default();
}

void DisplayDriver::ForceBackend(const char* name)
{
	// A name other than the two known ones leaves the earlier choice in place.
	if (name == NULL)
		sForced = kAutomatic;
	else if (strcmp(name, "offscreen") == 0)
		sForced = kOffscreen;
	else if (strcmp(name, "x11") == 0)
		sForced = kX11;
}

bool DisplayDriver::OffscreenForced()
{
	return Chosen() == kOffscreen;
}

} // namespace BPrivate
