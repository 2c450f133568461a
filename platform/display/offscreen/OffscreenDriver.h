#pragma once

#include "display/DisplayDriver.h"

#include <map>
#include <mutex>
#include <optional>

namespace BPrivate {

class OffscreenWindow;

// No screen and no pointer: a drag has nothing to follow and never drops,
// so the last one started is kept instead, for the tests to look at; what
// a screen would change, a test reports to a window itself.
class B_PRIVATE_EXPORT OffscreenDriver : public DisplayDriver {
public:
	static OffscreenDriver* Default();

	DisplayWindow* CreateWindow(DisplayListener* listener) override;
	std::string Failure() override { return std::string(); }

	status_t StartDrag(DisplayDrag drag, DragEndHandler onEnd) override;

	BRect MainScreenFrame() override { return kFallbackScreenFrame; }

	// The last drag started; false when none started since the last call.
	bool TakeLastDrag(DisplayDrag* drag);
	// Tells one window, on its own thread, that its scale is now this, as
	// a screen of another density would; B_BAD_VALUE for no such window.
	status_t ReportScale(DisplayHandle window, float scale);

private:
	friend class OffscreenWindow;

	DisplayHandle _Add(OffscreenWindow* window);
	void _Remove(DisplayHandle handle);

	std::mutex fLock;
	std::optional<DisplayDrag> fLastDrag;
	DisplayHandle fLastHandle = kNoWindow;
	std::map<DisplayHandle, OffscreenWindow*> fWindows;
};

} // namespace BPrivate
