#pragma once

#include <Point.h>
#include <SupportDefs.h>

#include <wayland-client.h>

#include <string>

namespace BPrivate {

class WaylandConnection;

// The title bar we draw ourselves where the compositor draws none: a
// subsurface above the window's content, with its title and a close box.
// A press on the bar moves the window, one on the box asks it to close.
// Made and used by the window's thread.
class WaylandDecoration {
public:
	enum Part { kNowhere, kTitleBar, kCloseBox };

	// The bar's height in logical pixels.
	static constexpr int32 kHeight = 22;

	WaylandDecoration(WaylandConnection* connection, wl_surface* parent, wl_event_queue* queue);
	~WaylandDecoration();

	wl_surface* Surface() const { return fSurface; }
	void SetTitle(const char* title);
	// Drawn again where its width, scale, title or focus changed; committed
	// with the parent's next commit.
	void Show(int32 width, float scale, bool active);
	// What of the bar a point of its surface is on.
	Part PartAt(BPoint where) const;

private:
	static const wl_buffer_listener kBufferListener;

	void _Draw();

	WaylandConnection* fConnection;
	wl_event_queue* fQueue;
	wl_surface* fSurface;
	wl_subsurface* fSubsurface;
	wl_buffer* fBuffer;
	std::string fTitle;
	int32 fWidth;
	float fScale;
	bool fActive;
	bool fDirty;
};

} // namespace BPrivate
