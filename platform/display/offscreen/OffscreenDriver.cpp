/*
 * A display back end kept wholly in memory: selections, the last drag, the open windows with their
 * kinds, and their stacking order. Windows enter through _Add(), which gives them the handle the
 * other calls use, and leave through _Remove(). One lock guards all this state.
 */
#include "display/offscreen/OffscreenDriver.h"

#include "display/offscreen/OffscreenWindow.h"

namespace BPrivate {

OffscreenDriver* OffscreenDriver::Default()
{
	// Never destroyed: a window's thread may still leave it as the
	// process ends.
	static OffscreenDriver* sDriver = new OffscreenDriver;
	return sDriver;
}

DisplayWindow* OffscreenDriver::CreateWindow(DisplayListener* listener)
{
	return new OffscreenWindow(listener);
}

status_t OffscreenDriver::StartDrag(DisplayDrag drag, DragEndHandler)
{
	std::lock_guard<std::mutex> lock(fLock);
	// A later drag replaces one that nobody has taken.
	fLastDrag = std::move(drag);
	return B_OK;
}

bool OffscreenDriver::TakeLastDrag(DisplayDrag* drag)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!fLastDrag.has_value())
		return false;
	*drag = std::move(*fLastDrag);
	// A moved-from optional still has a value, so without the reset the next call would hand out
	// an emptied drag.
	fLastDrag.reset();
	return true;
}

status_t OffscreenDriver::SetSelectionText(Selection selection, const std::string& text)
{
	std::lock_guard<std::mutex> lock(fLock);
	fSelections[selection == kPrimarySelection ? 1 : 0] = text;
	return B_OK;
}

status_t OffscreenDriver::GetSelectionText(Selection selection, std::string* text, bigtime_t)
{
	std::lock_guard<std::mutex> lock(fLock);
	const std::optional<std::string>& held = fSelections[selection == kPrimarySelection ? 1 : 0];
	// Text that was set but is empty still counts as held; only a selection never set is not
	// found.
	if (!held.has_value())
		return B_ENTRY_NOT_FOUND;
	*text = *held;
	return B_OK;
}

status_t OffscreenDriver::ReportScale(DisplayHandle handle, float scale)
{
	// Written as a negation so that NaN is refused along with scales below 1.
	if (!(scale >= 1))
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fWindows.find(handle);
	if (found == fWindows.end())
		return B_BAD_VALUE;
	// The lock stays held so that _Remove() cannot take the window out meanwhile. _Report() must
	// therefore not call back into a method here that takes it.
	found->second->_Report(scale);
	return B_OK;
}

DisplayHandle OffscreenDriver::_Add(OffscreenWindow* window, const Kind& kind)
{
	std::lock_guard<std::mutex> lock(fLock);
	// Counts up only, so a removed window's handle is not given to a later one.
	DisplayHandle handle = ++fLastHandle;
	fWindows[handle] = window;
	fKinds[handle] = kind;
	return handle;
}

void OffscreenDriver::_Remove(DisplayHandle handle)
{
	std::lock_guard<std::mutex> lock(fLock);
	fWindows.erase(handle);
	fKinds.erase(handle);
	// The window may never have been raised; erasing a handle that is not there does nothing.
	std::erase(fOrder, handle);
}

void OffscreenDriver::_SetKind(DisplayHandle handle, const Kind& kind)
{
	std::lock_guard<std::mutex> lock(fLock);
	fKinds[handle] = kind;
}

bool OffscreenDriver::KindOf(DisplayHandle handle, Kind* kind)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fKinds.find(handle);
	if (found == fKinds.end())
		return false;
	*kind = found->second;
	return true;
}

void OffscreenDriver::_Raise(DisplayHandle handle)
{
	std::lock_guard<std::mutex> lock(fLock);
	// Taken out first so that a handle stands in the order once, the front at the end: raising 3
	// in 3, 5 gives 5, 3.
	std::erase(fOrder, handle);
	fOrder.push_back(handle);
}

void OffscreenDriver::_Withdraw(DisplayHandle handle)
{
	std::lock_guard<std::mutex> lock(fLock);
	std::erase(fOrder, handle);
}

bool OffscreenDriver::_IsFront(DisplayHandle handle)
{
	std::lock_guard<std::mutex> lock(fLock);
	return !fOrder.empty() && fOrder.back() == handle;
}

} // namespace BPrivate
