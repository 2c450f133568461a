/*
 * Answers from a frame read once in the constructor, so a later change of the display does not
 * reach an existing BScreen.
 */
#include <Screen.h>

#include <Window.h>

#include "display/Display.h"
#include "display/DisplayDriver.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <unistd.h>

BScreen::BScreen(BWindow* window) : fValid(false), fColorSpace(B_RGB32)
{
	BPrivate::WindowData* data = window != NULL ? BPrivate::WindowAccess::Data(window) : NULL;
	// A window without a display, or one whose lock fails, gets the main screen's frame.
	if (data != NULL && data->display != NULL && window->Lock()) {
		fFrame = data->display->ScreenFrame();
		window->Unlock();
	} else {
		fFrame = BPrivate::DisplayDriver::Current()->MainScreenFrame();
	}
	fValid = fFrame.IsValid();
}

BScreen::~BScreen()
{}

bool BScreen::IsValid()
{
	return fValid;
}

status_t BScreen::SetToNext()
{
	// One screen: there is no next one.
	return B_ERROR;
}

BRect BScreen::Frame()
{
	return fFrame;
}

color_space BScreen::ColorSpace()
{
	return fColorSpace;
}

rgb_color BScreen::DesktopColor()
{
	return ui_color(B_DESKTOP_COLOR);
}

status_t BScreen::WaitForRetrace()
{
	// Sleeps for one refresh period; it does not synchronise with the display.
	usleep(useconds_t(BPrivate::kDisplayRefresh));
	return B_OK;
}
