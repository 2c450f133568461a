#pragma once

#include "display/DisplayDriver.h"

#include <mutex>
#include <optional>

namespace BPrivate {

// No screen and no pointer: a drag has nothing to follow and never drops,
// so the last one started is kept instead, for the tests to look at.
class B_PRIVATE_EXPORT OffscreenDriver : public DisplayDriver {
public:
	static OffscreenDriver* Default();

	DisplayWindow* CreateWindow(DisplayListener* listener) override;

	status_t StartDrag(DisplayDrag drag, DropHandler onDrop) override;
	status_t PublishDropTarget(uint32, const std::string&) override { return B_OK; }

	BRect MainScreenFrame() override { return kFallbackScreenFrame; }
	bool QueryPointer(BPoint*, uint32*) override { return false; }

	// The last drag started; false when none started since the last call.
	bool TakeLastDrag(DisplayDrag* drag);

private:
	std::mutex fLock;
	std::optional<DisplayDrag> fLastDrag;
};

} // namespace BPrivate
