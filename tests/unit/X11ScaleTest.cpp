// The device scale of a high-density screen, from the override variable or
// the Xft.dpi resource, rounded to a whole or half factor.

#include "display/x11/X11Scale.h"

#include <gtest/gtest.h>

#include <cstdlib>

using BPrivate::X11Scale;

namespace {

struct Case {
	const char* override;
	const char* resources;
	float scale;
};

const Case kCases[] = {
	{NULL, "Xft.dpi:\t96\n", 1},
	// A tie goes to the smaller factor: 125 % stays at 1, 175 % at 1.5.
	{NULL, "Xft.dpi:\t120\n", 1},
	{NULL, "Xft.dpi:\t144\n", 1.5},
	{NULL, "Xft.dpi:\t168\n", 1.5},
	{NULL, "Xft.dpi:\t192\n", 2},
	{NULL, "Xft.dpi:\t288\n", 3},
	{NULL, "Xft.dpi:\t200.5", 2},
	{NULL, "Xft.dpi: 150\n", 1.5},
	{NULL, "Xft.dpi:\t72\n", 1},
	{NULL, "Xft.dpi:\t960\n", 4},
	{NULL, "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
	// Missing or unreadable: 1.
	{NULL, NULL, 1},
	{NULL, "", 1},
	{NULL, "Xcursor.size:\t48\n", 1},
	{NULL, "Xft.dpi:\n", 1},
	{NULL, "Xft.dpi:\tlarge\n", 1},
	{NULL, "Xft.dpi:\t192dpi\n", 1},
	{NULL, "Xft.dpi:\t-192\n", 1},
	{NULL, "Xft.dpi:\tnan\n", 1},
	{NULL, "Xft.dpi:\tinf\n", 1},
	{NULL, "Xft.dpiX:\t192\n", 1},
	{NULL, "Other.Xft.dpi:\t192\n", 1},
	{NULL, "\x01\xff:\t\x80\n\n::\n", 1},
	// The override wins when it holds a number, rounded the same way.
	{"2", "Xft.dpi:\t96\n", 2},
	{"1.5", NULL, 1.5},
	{" 3 ", NULL, 3},
	{"1.2", NULL, 1},
	{"1", "Xft.dpi:\t192\n", 1},
	{"0.5", "Xft.dpi:\t192\n", 1},
	{"", "Xft.dpi:\t192\n", 2},
	{"two", "Xft.dpi:\t192\n", 2},
	{"2x", "Xft.dpi:\t144\n", 1.5},
};

TEST(X11ScaleTest, ComesFromTheOverrideOrXftDpiRoundedToAHalf)
{
	for (const Case& c : kCases) {
		EXPECT_EQ(X11Scale::Choose(c.override, c.resources), c.scale)
			<< "override " << (c.override != NULL ? c.override : "(none)") << ", resources "
			<< (c.resources != NULL ? c.resources : "(none)");
	}
}

// The variable itself, read for the process without asking any server.
TEST(X11ScaleTest, TheOverrideVariableStandsWithoutAServer)
{
	setenv(X11Scale::kOverride, "2", 1);
	EXPECT_STREQ(X11Scale::kOverride, "REPLICANTS_SCALE");
	EXPECT_EQ(X11Scale::Of(NULL, NULL), 2);
	// Looked up once: the process keeps it.
	setenv(X11Scale::kOverride, "3", 1);
	EXPECT_EQ(X11Scale::Of(NULL, NULL), 2);
}

} // namespace
