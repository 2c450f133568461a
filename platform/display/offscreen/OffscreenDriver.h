#pragma once

#include "display/DisplayDriver.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace BPrivate {

class OffscreenWindow;

// No screen and no pointer: a drag has nothing to follow and never drops,
// so the last one started is kept instead, for the tests to look at; what
// a screen would change, a test reports to a window itself. The selections
// are the process's own.
class B_PRIVATE_EXPORT OffscreenDriver : public DisplayDriver {
public:
	static OffscreenDriver* Default();

	DisplayWindow* CreateWindow(DisplayListener* listener) override;
	std::string Failure() override { return std::string(); }

	status_t StartDrag(DisplayDrag drag, DragEndHandler onEnd) override;

	BRect MainScreenFrame() override { return kFallbackScreenFrame; }

	status_t SetSelectionText(Selection selection, const std::string& text) override;
	status_t GetSelectionText(Selection selection, std::string* text, bigtime_t timeout) override;

	// The last drag started; false when none started since the last call.
	bool TakeLastDrag(DisplayDrag* drag);
	// Tells one window, on its own thread, that its scale is now this, as
	// a screen of another density would; B_BAD_VALUE for no such window.
	status_t ReportScale(DisplayHandle window, float scale);

	// What a window was last told it is, at its opening or since.
	struct Kind {
		int32 look = 0;
		int32 feel = 0;
		uint32 flags = 0;
		bool dialog = false;
	};
	// False for no such window.
	bool KindOf(DisplayHandle window, Kind* kind);

private:
	friend class OffscreenWindow;

	DisplayHandle _Add(OffscreenWindow* window, const Kind& kind);
	void _Remove(DisplayHandle handle);
	void _SetKind(DisplayHandle handle, const Kind& kind);
	// The window comes in front of the others shown, or leaves them.
	void _Raise(DisplayHandle handle);
	void _Withdraw(DisplayHandle handle);
	bool _IsFront(DisplayHandle handle);

	std::mutex fLock;
	std::optional<DisplayDrag> fLastDrag;
	DisplayHandle fLastHandle = kNoWindow;
	std::map<DisplayHandle, OffscreenWindow*> fWindows;
	std::map<DisplayHandle, Kind> fKinds;
	// The windows shown, the front one last.
	std::vector<DisplayHandle> fOrder;
	std::optional<std::string> fSelections[2];
};

} // namespace BPrivate
