/*
 * Picks the display back end that serves the process and stands in when there is none. Current()
 * asks Chosen() on each call, which weighs the forced choice, then REPLICANTS_DISPLAY, then the
 * display variables, and gives a place in kBackends or a negative number. A negative one leads to
 * sNoDriver, which Chosen() has already told the reason that its Failure() gives. The choice is
 * not kept, so a change of the environment or through ForceBackend() counts from the next call.
 */
#include "display/DisplayDriver.h"

#include "display/PopupPlacement.h"
#include "display/offscreen/OffscreenDriver.h"
#include "display/wayland/WaylandDriver.h"
#include "display/x11/X11Driver.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace BPrivate {

namespace {

// The back ends of this build, by the names REPLICANTS_DISPLAY gives them.
const struct {
	const char* name;
	// A function rather than a pointer, so that setting up the table creates no driver.
	DisplayDriver* (*driver)();
} kBackends[] = {
	{"x11", [] { return static_cast<DisplayDriver*>(X11Driver::Default()); }},
	{"wayland", [] { return static_cast<DisplayDriver*>(WaylandDriver::Default()); }},
	{"offscreen", [] { return static_cast<DisplayDriver*>(OffscreenDriver::Default()); }},
};
// Both values are negative and so never a place in kBackends. sForced holds kAutomatic or a valid
// place, never kUnknown.
constexpr int kAutomatic = -1;
constexpr int kUnknown = -2;

std::atomic<int> sForced(kAutomatic);

int BackendNamed(const char* name)
{
	for (int i = 0; i < int(std::size(kBackends)); i++) {
		if (strcmp(name, kBackends[i].name) == 0)
			return i;
	}
	return kUnknown;
}

// A REPLICANTS_DISPLAY that names no back end of this build: no window
// opens, and each says why.
class NoDriver : public DisplayDriver {
public:
	DisplayWindow* CreateWindow(DisplayListener*) override { return NULL; }
	std::string Failure() override
	{
		std::lock_guard<std::mutex> lock(fLock);
		// A whole message from SetFailure() goes before the one built from the name.
		if (!fFailure.empty())
			return fFailure;
		std::string known;
		for (const auto& backend : kBackends)
			known += std::string(known.empty() ? "" : " or ") + backend.name;
		return "cannot open display: REPLICANTS_DISPLAY=" + fName + " names no display back end; it may be " + known;
	}
	status_t StartDrag(DisplayDrag, DragEndHandler) override { return B_NOT_ALLOWED; }
	BRect MainScreenFrame() override { return kFallbackScreenFrame; }
	status_t SetSelectionText(Selection, const std::string&) override { return B_NOT_ALLOWED; }
	status_t GetSelectionText(Selection, std::string*, bigtime_t) override { return B_ENTRY_NOT_FOUND; }

	void SetName(const char* name)
	{
		std::lock_guard<std::mutex> lock(fLock);
		fName = name;
		// Failure() would otherwise go on giving the older message instead of the one about this
		// name.
		fFailure.clear();
	}
	// No back end was named and none answers.
	void SetFailure(const std::string& failure)
	{
		std::lock_guard<std::mutex> lock(fLock);
		fFailure = failure;
	}

private:
	std::mutex fLock;
	std::string fName;
	std::string fFailure;
};

NoDriver sNoDriver;

int Chosen()
{
	int forced = sForced;
	if (forced != kAutomatic)
		return forced;
	const char* variable = getenv("REPLICANTS_DISPLAY");
	if (variable == NULL || variable[0] == '\0') {
		// A compositor that answers, else the X server; offscreen only when
		// asked for: without a display a program says so.
		const char* wayland = getenv("WAYLAND_DISPLAY");
		// The order matters: a compositor that does not answer falls through to DISPLAY, so a
		// stale WAYLAND_DISPLAY does not keep X11 from being used.
		if (wayland != NULL && wayland[0] != '\0' && WaylandDriver::Default()->Answers())
			return BackendNamed("wayland");
		const char* x11 = getenv("DISPLAY");
		if (x11 == NULL || x11[0] == '\0') {
			sNoDriver.SetFailure(wayland != NULL && wayland[0] != '\0'
					? "cannot open display: WAYLAND_DISPLAY=" + std::string(wayland) +
						" does not answer and DISPLAY is not set"
					: std::string("cannot open display: neither WAYLAND_DISPLAY nor DISPLAY is set"));
			return kUnknown;
		}
		return BackendNamed("x11");
	}
	int named = BackendNamed(variable);
	if (named == kUnknown)
		sNoDriver.SetName(variable);
	return named;
}

} // namespace

BRect DisplayDriver::PlacePopup(const DisplayPopupPlacement& placement, BPoint parentOrigin, float width, float height)
{
	// An anchor with a parent is in the parent's coordinates: left 10 with the parent's content at
	// 100 becomes 110 on the screen. Without a parent it is taken as it is.
	BRect anchor = placement.anchor;
	if (placement.parent != kNoWindow)
		anchor.OffsetBy(parentOrigin);
	return place_popup(placement, anchor, width, height, MainScreenFrame());
}

DisplayDriver* DisplayDriver::Current()
{
	int chosen = Chosen();
	if (chosen < 0)
		return &sNoDriver;
	return kBackends[chosen].driver();
}

void DisplayDriver::ForceBackend(const char* name)
{
	if (name == NULL) {
		sForced = kAutomatic;
		return;
	}
	// A name that is not in the table leaves the earlier choice in force.
	int named = BackendNamed(name);
	if (named >= 0)
		sForced = named;
}

bool DisplayDriver::OffscreenForced()
{
	// Also true when REPLICANTS_DISPLAY names the offscreen back end, not only after
	// ForceBackend().
	return Current() == OffscreenDriver::Default();
}

} // namespace BPrivate
