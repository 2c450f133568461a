/*
 * Finds one scale factor and caches it for the process under sLock. Of() gathers the override and,
 * if that is no number, the root window's resources; Choose() turns them into a factor and Round()
 * brings it to a permitted step. Again() only drops the cache and goes through Of().
 */
#include "display/x11/X11Scale.h"

#include "display/x11/XcbReply.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace BPrivate {

namespace {

constexpr double kBaseDpi = 96;
constexpr float kLargestScale = 4;
// Resources of a whole desktop can be long; Xft.dpi is near the start.
constexpr uint32 kLongestResources = 65536;

std::mutex sLock;
bool sKnown = false;
float sScale = 1;

// A number and nothing else but blanks around it.
bool ReadNumber(const char* text, double* value)
{
	if (text == NULL)
		return false;
	char* end = NULL;
	double number = strtod(text, &end);
	if (end == text)
		return false;
	while (isspace(uint8(*end)))
		end++;
	// "1.5 " passes and "1.5x" fails. strtod() also accepts "inf" and "nan", which the finite test
	// turns away; *value is untouched on failure.
	if (*end != '\0' || !std::isfinite(number))
		return false;
	*value = number;
	return true;
}

} // namespace

float X11Scale::Of(xcb_connection_t* connection, xcb_screen_t* screen)
{
	std::lock_guard<std::mutex> lock(sLock);
	if (sKnown)
		return sScale;
	const char* override = getenv(kOverride);
	double ignored;
	std::string resources;
	// An override spares the round trip.
	if (!ReadNumber(override, &ignored) && connection != NULL && screen != NULL) {
		// The length is counted in 32-bit units, hence the division by 4.
		XcbPointer<xcb_get_property_reply_t> reply = x11_reply(connection, xcb_get_property_reply,
			xcb_get_property(
				connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kLongestResources / 4));
		if (reply != NULL && reply->format == 8) {
			resources.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
				size_t(xcb_get_property_value_length(reply.get())));
		}
	}
	sScale = Choose(override, resources.c_str());
	// Set even when no resources could be read, so the fallback of 1 also stays until Again().
	sKnown = true;
	return sScale;
}

float X11Scale::Again(xcb_connection_t* connection, xcb_screen_t* screen)
{
	{
		std::lock_guard<std::mutex> lock(sLock);
		// The lock is released before Of(), which takes it again.
		sKnown = false;
	}
	return Of(connection, screen);
}

float X11Scale::Choose(const char* override, const char* resources)
{
	double factor;
	if (ReadNumber(override, &factor))
		return Round(factor);
	double dpi = DpiOf(resources);
	return dpi > 0 ? Round(dpi / kBaseDpi) : 1;
}

double X11Scale::DpiOf(const char* resources)
{
	if (resources == NULL)
		return 0;
	// One resource a line, "name:\tvalue".
	for (const char* line = resources; *line != '\0';) {
		const char* end = strchr(line, '\n');
		std::string text(line, end != NULL ? size_t(end - line) : strlen(line));
		line = end != NULL ? end + 1 : line + text.size();
		size_t colon = text.find(':');
		if (colon == std::string::npos)
			continue;
		std::string name = text.substr(0, colon);
		while (!name.empty() && isspace(uint8(name.back())))
			name.pop_back();
		if (name != "Xft.dpi")
			continue;
		double dpi;
		// The first Xft.dpi line decides, even when its value is unusable.
		return ReadNumber(text.c_str() + colon + 1, &dpi) && dpi > 0 ? dpi : 0;
	}
	return 0;
}

float X11Scale::Round(double factor)
{
	if (!std::isfinite(factor) || factor <= 1)
		return 1;
	// Taking off 0.5 before rounding up sends ties down: 1.75 gives 3 halves, so 1.5, while 1.8
	// gives 3.1, then 4 halves, so 2.
	double halves = std::ceil(factor * 2 - 0.5);
	return std::fmin(kLargestScale, std::fmax(1.0, halves / 2));
}

} // namespace BPrivate
