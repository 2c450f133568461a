/*
 * Turns xkb key events into the listener's modifier changes and key reports. Handle() first brings
 * the two sets of keys up to date, then sends a modifier key one way and any other key through
 * SpecialKey() or its layout text the other way. HoldAtFocus() and FocusLost() set up and clear
 * those sets as the focus comes and goes, which is what lets Handle() tell a repeat from a press
 * and drop releases of keys pressed elsewhere.
 */
#include "display/KeyTracker.h"

#include <InterfaceDefs.h>

namespace BPrivate {

void KeyTracker::HoldAtFocus(const std::bitset<256>& held)
{
	// Held keys count as down too, so that the next press event of one is reported as a repeat.
	fKeysHeldAtFocus = held;
	fKeysDown |= held;
}

void KeyTracker::FocusLost()
{
	fKeysDown.reset();
	fKeysHeldAtFocus.reset();
}

void KeyTracker::Handle(DisplayListener* listener, uint32 code, bool down, uint32 modifiers, const XkbKey& meaning)
{
	// The sets have room for codes 0 to 255; a higher one is dropped before it can index them.
	if (code >= fKeysDown.size())
		return;
	bool repeat = down && fKeysDown[code];
	// Pressed before this window had the focus: nothing to let go here.
	bool heldRelease = !down && fKeysHeldAtFocus[code];
	// Both flags above are read from the old state, so the sets may change only after them. They
	// change before any of the returns below, so that a key which reports nothing is still
	// tracked.
	fKeysDown[code] = down;
	if (!down)
		fKeysHeldAtFocus[code] = false;

	uint32 modifierBits = ModifierKey(meaning.symbol);
	if (modifierBits != 0) {
		// The event's modifiers may not yet count this key, so its bits are added on a press and
		// taken out on a release.
		uint32 now = down ? (fModifiers | modifiers | modifierBits) : ((fModifiers | modifiers) & ~modifierBits);
		// Locks toggle rather than hold: a press with Caps Lock off gives 0 ^ B_CAPS_LOCK, on, and
		// one with it on clears the bit. A release takes the event's modifiers as they are.
		if ((modifierBits & (B_CAPS_LOCK | B_NUM_LOCK)) != 0)
			now = modifiers ^ (down ? modifierBits : 0);
		fModifiers = now;
		listener->DisplayModifiersChanged(now);
		return;
	}
	fModifiers = modifiers;
	if (heldRelease)
		return;
	// A dead key, or a key within a sequence: the character comes with the
	// press that ends it.
	if (meaning.composing)
		return;

	std::string bytes;
	// xkb codes are the kernel's plus 8: the A key is 38 here and 30 there. SpecialKey() replaces
	// the number for function keys, Menu and Print.
	int32 key = int32(code) - 8;
	if (!SpecialKey(meaning.symbol, &bytes, &key)) {
		// A key with neither text nor a special meaning, or whose text is a control character,
		// reports nothing.
		if (meaning.text.empty() || uint8(meaning.text[0]) < 0x20)
			return;
		bytes = meaning.text;
	}
	// The character without modifiers where there is a plain ASCII one: Shift+A has the bytes "A"
	// and rawChar 'a'. Otherwise it is the first byte, 0xc3 for "é".
	int32 rawChar = uint8(bytes[0]);
	if (meaning.plain > 0 && meaning.plain < 0x80 && bytes.size() == 1 && uint8(bytes[0]) >= 0x20)
		rawChar = int32(meaning.plain);
	// The source and its name live on this stack, so the pointer is good only during the call.
	DisplayKeySource source;
	char name[64] = "";
	xkb_keysym_get_name(meaning.symbol, name, sizeof(name));
	source.symbol = meaning.symbol;
	source.code = code;
	source.name = name;
	listener->DisplayKey(down, bytes.c_str(), key, rawChar, modifiers, repeat, &source);
}

// bytes and key are written only when it returns true, and key only for keys that share
// B_FUNCTION_KEY as their byte.
bool KeyTracker::SpecialKey(xkb_keysym_t sym, std::string* bytes, int32* key)
{
	char byte = 0;
	switch (sym) {
		case XKB_KEY_Return:
		case XKB_KEY_KP_Enter:
			byte = B_ENTER;
			break;
		case XKB_KEY_Escape:
			byte = B_ESCAPE;
			break;
		case XKB_KEY_Tab:
		case XKB_KEY_ISO_Left_Tab:
			byte = B_TAB;
			break;
		case XKB_KEY_BackSpace:
			byte = B_BACKSPACE;
			break;
		case XKB_KEY_Delete:
		case XKB_KEY_KP_Delete:
			byte = B_DELETE;
			break;
		case XKB_KEY_Left:
		case XKB_KEY_KP_Left:
			byte = B_LEFT_ARROW;
			break;
		case XKB_KEY_Right:
		case XKB_KEY_KP_Right:
			byte = B_RIGHT_ARROW;
			break;
		case XKB_KEY_Up:
		case XKB_KEY_KP_Up:
			byte = B_UP_ARROW;
			break;
		case XKB_KEY_Down:
		case XKB_KEY_KP_Down:
			byte = B_DOWN_ARROW;
			break;
		case XKB_KEY_Home:
		case XKB_KEY_KP_Home:
			byte = B_HOME;
			break;
		case XKB_KEY_End:
		case XKB_KEY_KP_End:
			byte = B_END;
			break;
		case XKB_KEY_Page_Up:
		case XKB_KEY_KP_Page_Up:
			byte = B_PAGE_UP;
			break;
		case XKB_KEY_Page_Down:
		case XKB_KEY_KP_Page_Down:
			byte = B_PAGE_DOWN;
			break;
		case XKB_KEY_Insert:
		case XKB_KEY_KP_Insert:
			byte = B_INSERT;
			break;
		default:
			// The symbols F1 to F12 follow one another, so F5 gives B_F1_KEY + 4.
			if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) {
				*bytes = std::string(1, char(B_FUNCTION_KEY));
				*key = B_F1_KEY + int32(sym - XKB_KEY_F1);
				return true;
			}
			if (sym == XKB_KEY_Menu) {
				*bytes = std::string(1, char(B_FUNCTION_KEY));
				*key = kContextMenuKey;
				return true;
			}
			if (sym == XKB_KEY_Print) {
				*bytes = std::string(1, char(B_FUNCTION_KEY));
				*key = B_PRINT_KEY;
				return true;
			}
			return false;
	}
	*bytes = std::string(1, byte);
	return true;
}

// Control stands for the command key and Alt for the option key. Shift, Control and Alt give a
// general bit along with the one for their side.
uint32 KeyTracker::ModifierKey(xkb_keysym_t sym)
{
	switch (sym) {
		case XKB_KEY_Shift_L:
			return B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
		case XKB_KEY_Shift_R:
			return B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
		case XKB_KEY_Control_L:
			return B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
		case XKB_KEY_Control_R:
			return B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
		case XKB_KEY_Alt_L:
		case XKB_KEY_Meta_L:
			return B_OPTION_KEY | B_LEFT_OPTION_KEY;
		case XKB_KEY_Alt_R:
		case XKB_KEY_Meta_R:
		case XKB_KEY_ISO_Level3_Shift:
			return B_OPTION_KEY | B_RIGHT_OPTION_KEY;
		case XKB_KEY_Super_L:
		case XKB_KEY_Super_R:
			return B_MENU_KEY;
		case XKB_KEY_Caps_Lock:
			return B_CAPS_LOCK;
		case XKB_KEY_Num_Lock:
			return B_NUM_LOCK;
		default:
			return 0;
	}
}

} // namespace BPrivate
