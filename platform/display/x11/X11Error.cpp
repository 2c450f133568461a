/*
 * Turns X errors into lines on standard error. report_x_error() only reads its argument, which
 * suits errors that arrive as events and are freed by the event loop; report_reply_error() frees
 * it too.
 */
#include "display/x11/X11Error.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace BPrivate {

namespace {

// The core protocol's error codes, from 1.
const char* const kErrorNames[] = {"BadRequest", "BadValue", "BadWindow", "BadPixmap", "BadAtom", "BadCursor",
	"BadFont", "BadMatch", "BadDrawable", "BadAccess", "BadAlloc", "BadColormap", "BadGContext", "BadIDChoice",
	"BadName", "BadLength", "BadImplementation"};

} // namespace

void report_x_error(const xcb_generic_error_t* error)
{
	if (error == NULL)
		return;
	unsigned code = error->error_code;
	// Codes count from 1: code 3 takes entry 2, BadWindow, while 18 is past the table and prints
	// as "error".
	const char* name = code >= 1 && code <= std::size(kErrorNames) ? kErrorNames[code - 1] : "error";
	fprintf(stderr, "X error %s (code %u): request major %u minor %u, resource 0x%x\n", name, code,
		unsigned(error->major_code), unsigned(error->minor_code), unsigned(error->resource_id));
}

void report_reply_error(xcb_generic_error_t* error)
{
	report_x_error(error);
	free(error);
}

} // namespace BPrivate
