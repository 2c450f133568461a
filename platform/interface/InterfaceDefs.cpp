/*
 * Keeps the process's last known modifiers, pointer position and buttons, and answers questions
 * about input, colours and workspaces. set_input_state() and set_input_modifiers() write the
 * state, modifiers() and get_mouse() read it, and one lock covers both sides, so they may run on
 * different threads. The colours come from a fixed table; tint_color() lightens or darkens any
 * colour given to it.
 */
#include <InterfaceDefs.h>

#include <Message.h>
#include <View.h>
#include <Window.h>

#include "interface/InterfaceDefsPrivate.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

namespace {

std::mutex sInputLock;
uint32 sModifiers = 0;
BPoint sPointer(0, 0);
uint32 sButtons = 0;

// Rounds to the nearest whole value: 235.5 becomes 236. The clamp comes first, since converting a
// float outside the range of uint8 is undefined.
uint8 Clamp(float value)
{
	return uint8(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

} // namespace

namespace BPrivate {

void set_input_state(uint32 modifiers, BPoint screenWhere, uint32 buttons)
{
	std::lock_guard<std::mutex> guard(sInputLock);
	sModifiers = modifiers;
	sPointer = screenWhere;
	sButtons = buttons;
}

void set_input_modifiers(uint32 modifiers)
{
	std::lock_guard<std::mutex> guard(sInputLock);
	sModifiers = modifiers;
}

uint32 shortcut_key(uint32 key)
{
	// tolower() is kept to ASCII: 'S' (83) becomes 115, and keys from 128 up pass unchanged.
	return key < 128 ? uint32(tolower(int(key))) : key;
}

bool key_repeats(const BView* view)
{
	// Without a window or a current message there is no key to judge, and the answer is false.
	BMessage* message = view->Window() != NULL ? view->Window()->CurrentMessage() : NULL;
	return message != NULL && message->GetInt32("be:key_repeat", 0) != 0;
}

} // namespace BPrivate

rgb_color ui_color(color_which which)
{
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
		case B_MENU_BACKGROUND_COLOR:
			return make_color(216, 216, 216);
		case B_PANEL_TEXT_COLOR:
		case B_DOCUMENT_TEXT_COLOR:
		case B_CONTROL_TEXT_COLOR:
		case B_MENU_ITEM_TEXT_COLOR:
		case B_MENU_SELECTED_ITEM_TEXT_COLOR:
		case B_TOOLTIP_TEXT_COLOR:
		case B_WINDOW_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_DOCUMENT_BACKGROUND_COLOR:
		case B_CONTROL_BACKGROUND_COLOR:
		case B_SHINE_COLOR:
			return make_color(255, 255, 255);
		case B_CONTROL_BORDER_COLOR:
			return make_color(80, 80, 80);
		case B_CONTROL_HIGHLIGHT_COLOR:
		case B_NAVIGATION_PULSE_COLOR:
			return make_color(0, 0, 229);
		case B_KEYBOARD_NAVIGATION_COLOR:
			return make_color(0, 0, 229);
		case B_SHADOW_COLOR:
			return make_color(0, 0, 0);
		case B_MENU_SELECTED_BACKGROUND_COLOR:
			return make_color(168, 168, 168);
		case B_MENU_SELECTED_BORDER_COLOR:
			return make_color(96, 96, 96);
		case B_TOOLTIP_BACKGROUND_COLOR:
			return make_color(255, 255, 204);
		case B_SUCCESS_COLOR:
			return make_color(0, 128, 0);
		case B_FAILURE_COLOR:
			return make_color(255, 0, 0);
		case B_WINDOW_INACTIVE_TAB_COLOR:
			return make_color(232, 232, 232);
		case B_WINDOW_INACTIVE_TEXT_COLOR:
			return make_color(80, 80, 80);
		case B_DESKTOP_COLOR:
			return make_color(51, 102, 152);
		default:
			// A colour without a case of its own gets the panel's grey.
			return make_color(216, 216, 216);
	}
}

rgb_color keyboard_navigation_color()
{
	return ui_color(B_KEYBOARD_NAVIGATION_COLOR);
}

// Alpha is kept. A channel of 216 gives 236 at tint 0.5 (255 - 39 * 0.5 = 235.5) and 108 at tint
// 1.5. Below 0 or above 2, Clamp() holds the result at the end of the range.
rgb_color tint_color(rgb_color color, float tint)
{
	rgb_color result;
	result.alpha = color.alpha;
	if (tint < 1.0f) {
		// Towards white: 0 is white, 1 the colour itself.
		result.red = Clamp(255 - (255 - color.red) * tint);
		result.green = Clamp(255 - (255 - color.green) * tint);
		result.blue = Clamp(255 - (255 - color.blue) * tint);
	} else {
		// Towards black: 2 is black.
		float keep = 2.0f - tint;
		result.red = Clamp(color.red * keep);
		result.green = Clamp(color.green * keep);
		result.blue = Clamp(color.blue * keep);
	}
	return result;
}

uint32 modifiers()
{
	std::lock_guard<std::mutex> guard(sInputLock);
	return sModifiers;
}

status_t get_mouse(BPoint* screenWhere, uint32* buttons)
{
	// Position and buttons are read under one lock, so they belong together. Either pointer may be
	// NULL.
	std::lock_guard<std::mutex> guard(sInputLock);
	if (screenWhere != NULL)
		*screenWhere = sPointer;
	if (buttons != NULL)
		*buttons = sButtons;
	return B_OK;
}

status_t get_click_speed(bigtime_t* speed)
{
	if (speed == NULL)
		return B_BAD_VALUE;
	*speed = BPrivate::kClickSpeed;
	return B_OK;
}

int32 count_workspaces()
{
	return 1;
}

int32 current_workspace()
{
	return 0;
}
