#pragma once

#include "display/x11/X11Error.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace BPrivate {

struct XcbFree {
	void operator()(void* pointer) const { free(pointer); }
};

// What xcb hands over to be freed: a reply, an event, an error.
template <typename T>
using XcbPointer = std::unique_ptr<T, XcbFree>;

// The reply to a request, owned; its error, if any, is written to standard
// error. NULL when the request failed.
template <typename Reply, typename Cookie>
XcbPointer<Reply> x11_reply(
	xcb_connection_t* connection, Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie)
{
	xcb_generic_error_t* error = NULL;
	XcbPointer<Reply> reply(read(connection, cookie, &error));
	report_reply_error(error);
	return reply;
}

// The same, for a request whose failure is no fault (a window gone since it
// was found): its error is freed unseen.
template <typename Reply, typename Cookie>
XcbPointer<Reply> x11_quiet_reply(
	xcb_connection_t* connection, Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie)
{
	xcb_generic_error_t* error = NULL;
	XcbPointer<Reply> reply(read(connection, cookie, &error));
	free(error);
	return reply;
}

// The same, for a request about a window that may be gone since it was
// found: a BadWindow is no fault and goes unseen, any other error is
// written.
template <typename Reply, typename Cookie>
XcbPointer<Reply> x11_window_reply(
	xcb_connection_t* connection, Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie)
{
	xcb_generic_error_t* raw = NULL;
	XcbPointer<Reply> reply(read(connection, cookie, &raw));
	XcbPointer<xcb_generic_error_t> error(raw);
	if (error != NULL && error->error_code != XCB_WINDOW)
		report_x_error(error.get());
	return reply;
}

} // namespace BPrivate
