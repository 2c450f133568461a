#pragma once

#include <xcb/xcb.h>

namespace BPrivate {

// Writes an X error to standard error, one line: its code and name, the
// request that failed (major and minor opcode) and the resource it named.
// NULL is no error.
void report_x_error(const xcb_generic_error_t* error);
// The error a reply came with: reported as above, then freed.
void report_reply_error(xcb_generic_error_t* error);

} // namespace BPrivate
