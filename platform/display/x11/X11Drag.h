#pragma once

#include <Rect.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

// What a drag shows under the pointer: an outline of a size, or an image
// (premultiplied ARGB32 rows, width * 4 bytes each).
struct X11DragImage {
	int32 width;
	int32 height;
	std::vector<uint32> pixels;
};

// Drag and drop between windows on the X server. Every window of ours
// carries its address in a property; a drag follows the pointer with a
// window of its own until the buttons are released and then reads that
// property from the window under the pointer.
class X11Drag {
public:
	// Sets the address text of one of our windows. Uses a connection of
	// its own, shared by the process.
	static status_t Publish(uint32 window, const std::string& address);

	// Runs until the buttons are up (on the calling thread); offset is the
	// pointer's place in the shown rectangle. The image, offset and *where
	// are in logical pixels, shown at the screen's scale. *where gets the
	// release point in screen coordinates, *address the text of the window
	// there ("" when there is none of ours).
	static status_t Track(const X11DragImage& image, BPoint offset, BPoint* where, std::string* address);
};

} // namespace BPrivate
