#pragma once

#include <InterfaceDefs.h>
#include <Point.h>

class BView;

namespace BPrivate {

// The modifiers a shortcut is told apart by; the others (locks, sides)
// never matter.
constexpr uint32 kShortcutModifiers = B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY;

// How soon a press must follow the last one to count as the next click,
// and how near it must be, each way.
constexpr bigtime_t kClickSpeed = 500000;
constexpr float kClickDistance = 4;

// A shortcut's modifiers as a window keeps them: the command key always.
constexpr uint32 shortcut_modifiers(uint32 modifiers)
{
	return (modifiers & kShortcutModifiers) | B_COMMAND_KEY;
}

// A shortcut's key as a window keeps it: lower case for ASCII letters.
uint32 shortcut_key(uint32 key);

// Whether the key the view's window is handling is a held key's repeat:
// what a key presses or chooses, it does once however long it is held.
B_PRIVATE_EXPORT bool key_repeats(const BView* view);

// The input state of the process, for modifiers() and get_mouse().
void set_input_state(uint32 modifiers, BPoint screenWhere, uint32 buttons);
void set_input_modifiers(uint32 modifiers);

} // namespace BPrivate
