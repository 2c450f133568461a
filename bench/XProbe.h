#pragma once

// Looks at the windows on the X server as a person's eye would: which
// client windows the window manager has, whose they are, whether they are
// mapped, and what their pixels show.

#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

// The grey that both programs' windows, and the yardstick's, are painted
// with.
constexpr uint32 kPanelGrey = 0xd8d8d8;

class XProbe {
public:
	XProbe() : fConnection(xcb_connect(NULL, NULL)), fRoot(0)
	{
		if (xcb_connection_has_error(fConnection))
			return;
		fRoot = xcb_setup_roots_iterator(xcb_get_setup(fConnection)).data->root;
		fClientList = Atom("_NET_CLIENT_LIST");
		fPid = Atom("_NET_WM_PID");
		fName = Atom("_NET_WM_NAME");
		fUtf8 = Atom("UTF8_STRING");
	}

	~XProbe() { xcb_disconnect(fConnection); }

	bool IsReady() const { return fRoot != 0; }

	xcb_atom_t Atom(const char* name)
	{
		xcb_intern_atom_reply_t* reply =
			xcb_intern_atom_reply(fConnection, xcb_intern_atom(fConnection, 0, strlen(name), name), NULL);
		xcb_atom_t atom = reply != NULL ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
		free(reply);
		return atom;
	}

	// The client windows the window manager manages.
	std::vector<xcb_window_t> Clients()
	{
		std::vector<xcb_window_t> windows;
		std::string value = Property(fRoot, fClientList, XCB_ATOM_WINDOW);
		windows.resize(value.size() / sizeof(xcb_window_t));
		memcpy(windows.data(), value.data(), windows.size() * sizeof(xcb_window_t));
		return windows;
	}

	// A managed window of that process with that title; 0 when none.
	xcb_window_t Find(pid_t pid, const std::string& title)
	{
		for (xcb_window_t window : Clients()) {
			std::string owner = Property(window, fPid, XCB_ATOM_CARDINAL);
			if (owner.size() != sizeof(uint32) || *reinterpret_cast<const uint32*>(owner.data()) != uint32(pid))
				continue;
			if (Property(window, fName, fUtf8) == title)
				return window;
		}
		return 0;
	}

	std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
	{
		xcb_get_property_reply_t* reply = xcb_get_property_reply(
			fConnection, xcb_get_property(fConnection, 0, window, property, type, 0, 1 << 16), NULL);
		std::string value;
		if (reply != NULL && reply->type != XCB_ATOM_NONE)
			value.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
		free(reply);
		return value;
	}

	bool IsViewable(xcb_window_t window)
	{
		xcb_get_window_attributes_reply_t* reply =
			xcb_get_window_attributes_reply(fConnection, xcb_get_window_attributes(fConnection, window), NULL);
		bool viewable = reply != NULL && reply->map_state == XCB_MAP_STATE_VIEWABLE;
		free(reply);
		return viewable;
	}

	// The window's pixels as 0xRRGGBB, row by row; empty when it cannot be
	// read (not mapped, gone).
	std::vector<uint32> Pixels(xcb_window_t window, int* width = NULL, int* height = NULL)
	{
		std::vector<uint32> pixels;
		xcb_get_geometry_reply_t* geometry =
			xcb_get_geometry_reply(fConnection, xcb_get_geometry(fConnection, window), NULL);
		if (geometry == NULL)
			return pixels;
		uint16 w = geometry->width;
		uint16 h = geometry->height;
		uint8 depth = geometry->depth;
		free(geometry);
		xcb_get_image_reply_t* image = xcb_get_image_reply(
			fConnection, xcb_get_image(fConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0U), NULL);
		// The 24- and 32-bit visuals keep a pixel in 4 bytes, blue first.
		if (image != NULL && (depth == 24 || depth == 32) && xcb_get_image_data_length(image) >= int(w) * int(h) * 4) {
			const uint8* data = xcb_get_image_data(image);
			pixels.resize(size_t(w) * h);
			for (size_t i = 0; i < pixels.size(); i++)
				pixels[i] = uint32(data[4 * i + 2]) << 16 | uint32(data[4 * i + 1]) << 8 | data[4 * i];
			if (width != NULL)
				*width = w;
			if (height != NULL)
				*height = h;
		}
		free(image);
		return pixels;
	}

	// Drawn as our windows are: mapped, a tenth of it at least in the panel
	// grey, and some dark text on it. A mapped window nobody has drawn yet
	// shows what lay beneath it, the black root.
	bool IsDrawn(xcb_window_t window)
	{
		if (window == 0 || !IsViewable(window))
			return false;
		std::vector<uint32> pixels = Pixels(window);
		if (pixels.empty())
			return false;
		size_t grey = 0;
		bool dark = false;
		for (uint32 pixel : pixels) {
			grey += pixel == kPanelGrey;
			dark = dark || ((pixel >> 16) < 80 && ((pixel >> 8) & 0xff) < 80 && (pixel & 0xff) < 80);
		}
		return dark && grey * 10 >= pixels.size();
	}

	size_t CountPixels(xcb_window_t window, uint32 colour)
	{
		size_t count = 0;
		for (uint32 pixel : Pixels(window))
			count += pixel == colour;
		return count;
	}

private:
	xcb_connection_t* fConnection;
	xcb_window_t fRoot;
	xcb_atom_t fClientList = XCB_ATOM_NONE;
	xcb_atom_t fPid = XCB_ATOM_NONE;
	xcb_atom_t fName = XCB_ATOM_NONE;
	xcb_atom_t fUtf8 = XCB_ATOM_NONE;
};

} // namespace bench
