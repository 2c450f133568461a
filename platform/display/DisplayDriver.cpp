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
	// Offscreen only when asked for: without a display a program says so.
	return kX11;
}

} // namespace

DisplayDriver* DisplayDriver::Current()
{
	if (Chosen() == kX11)
		return X11Driver::Default();
	return OffscreenDriver::Default();
}

void DisplayDriver::ForceBackend(const char* name)
{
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
