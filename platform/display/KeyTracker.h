#pragma once

#include "display/Display.h"

#include <SupportDefs.h>

#include <xkbcommon/xkbcommon.h>

#include <bitset>
#include <string>

namespace BPrivate {

// What a key press means, as a back end whose keys are xkb's reads it.
struct XkbKey {
	xkb_keysym_t symbol = XKB_KEY_NoSymbol;
	// UTF-8, as the layout writes it without Control.
	std::string text;
	// The key's symbol on its first level, as a character; 0 for none.
	uint32 plain = 0;
	// A press that begins or goes on with a sequence of the compose table,
	// or breaks one off: it makes no character of its own.
	bool composing = false;
};

// A window's keys, on any back end with xkb key codes: a repeat told from a
// press, keys already down when the window got the focus held for it (their
// repeats are no presses, their release no key up), modifier keys told as
// modifier changes, and every other key reported with its bytes.
class KeyTracker {
public:
	// modifiers are the platform's, as the event tells them.
	void Handle(DisplayListener* listener, uint32 code, bool down, uint32 modifiers, const XkbKey& meaning);
	// Keys down as the window gains the focus.
	void HoldAtFocus(const std::bitset<256>& held);
	// A key let go while another window has the focus is released there:
	// its next press here is no repeat.
	void FocusLost();

	// The modifier bits a modifier key itself stands for; 0 for others.
	static uint32 ModifierKey(xkb_keysym_t symbol);
	// The key's meaning on this platform, for the keys without a character
	// of their own: its bytes and key code. False for any other key.
	static bool SpecialKey(xkb_keysym_t symbol, std::string* bytes, int32* key);

private:
	std::bitset<256> fKeysDown;
	std::bitset<256> fKeysHeldAtFocus;
	uint32 fModifiers = 0;
};

} // namespace BPrivate
